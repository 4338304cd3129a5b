// Files dropped on the main frame open as the document, through the same
// project shell as an archive named on the command line: a real archive made
// by the project manager, a drop synthesized as the window system sends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../testArchive.h"
#include "CMainFrame.h"
#include "CMedia.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "CTrackListDlg.h"
#include "CmyPOIDoc.h"
#include "appServices.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "photoFixtures.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "prjCmdObj.h"
#include "prjServices.h"
#include "prjShellWiring.h"
#include "prjZip.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiResource.h"
#include "testEnv.h"
#include "uiShellHooks.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

kyWStr_C W(const std::string& utf8)
{
  return uiKyStr(QString::fromStdString(utf8));
}

class MainFrameDrop : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui_);
    InstallProjectShell();
    uiShellHooks().initProjectManager(W(dir_.file("ws")).GetBuffer(), W(dir_.file("app")).GetBuffer());
    archive_ = dir_.file("Trip.obm");
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive_, "Trip", 0));
    doc_ = GetShellDocument();
    ASSERT_NE(doc_, nullptr);
    // No application frame and no map windows here.
    hooktest::FillStandIns(doc_->Views());
    hooktest::FillMapViews(*doc_);
    ASSERT_TRUE(uiShellHooks().newProject(u"New Project"));
    frame_ = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame_->OnCreate());
    // As start-up does once the frame is shown.
    frame_->setAcceptDrops(true);
    ui_.ClearShown();
  }
  void TearDown() override
  {
    frame_.reset();
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    SetAppUi(nullptr);
  }

  // Drags the URLs over the window and drops them; whether the window took
  // the drag.
  bool Drop(const QList<QUrl>& urls)
  {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_.get(), &enter);
    if (!enter.isAccepted())
      return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    uitest::Pump(20);
    return true;
  }

  // A change the next save must carry.
  void AddPoi()
  {
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    ASSERT_NE(mgr.GetActiveProj(), nullptr);
    mgr.GetActiveProj()->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(1, 1), kyGeoPoint_S(11, 47, 900),
                                   nullptr, 0);
    doc_->SetModifiedFlag(true);
  }

  static std::string Active()
  {
    return uiQStr(CProjectMgr::g_PrjMgr().GetActivePrjName()).toStdString();
  }

  // The sound archive unpacked, changed by change (given the folder), and
  // packed again as name; empty when a step failed.
  template <typename Change>
  std::string Repacked(const std::string& name, Change change)
  {
    const std::string unpacked = dir_.file("unpacked-" + name);
    std::filesystem::create_directories(unpacked);
    prjZipReader_C in;
    if (!in.Open(W(archive_).GetBuffer()))
      return "";
    for (int i = 0; i < in.GetCount() && in.GoTo(i); ++i)
      if (!in.ExtractCurrent(W(unpacked).GetBuffer()))
        return "";
    in.Close();
    if (!change(unpacked))
      return "";
    const std::string out = dir_.file(name);
    prjZipWriter_C zip;
    if (!zip.Create(W(out).GetBuffer()) ||
        !CProjectMgr::i_ZipAddFolder(&zip, W(unpacked + "/").GetBuffer(), u"", 1) || !zip.Close())
      return "";
    return out;
  }

  testenv::TempDir dir_;
  ScriptedUi_C ui_;
  std::string archive_;
  CmyPOIDoc* doc_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameDrop, DroppedArchiveOpensAsTheDocument)
{
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(archive_))}));
  EXPECT_EQ(Active(), "Trip");
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  ASSERT_NE(proj, nullptr);
  // The archive's content: its one POI.
  kyPtrList_C types;
  proj->QueryChildTypes(&types, nullptr);
  int pois = 0;
  for (kyPtrNode_S* pos = types.GetHeadPosition(); pos;) {
    kyPtrList_C list;
    static_cast<qelType_C*>(types.GetNext(pos))->QueryPOIs(&list);
    pois += list.GetCount();
  }
  EXPECT_EQ(pois, 1);
  EXPECT_EQ(uiQStr(doc_->GetTitle()), "Trip");
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_TRUE(ui_.GetShown().empty()) << "nothing modified: no question";
}

TEST_F(MainFrameDrop, ModifiedProjectIsOfferedForSavingFirst)
{
  const struct Case {
    int answer;
    const char* active;
  } cases[] = {
      {IDCANCEL, "New Project"},  // the user keeps the project
      {IDNO, "Trip"},             // gives it up
  };
  for (const Case& c : cases) {
    // A fresh project each time: the changes the last case kept are let go
    // (a new project would otherwise ask about them first).
    doc_->SetModifiedFlag(false);
    ASSERT_TRUE(uiShellHooks().newProject(u"New Project"));
    doc_->SetModifiedFlag(true);
    ui_.ClearShown();
    ui_.QueueButton(c.answer);
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(archive_))}));
    EXPECT_EQ(Active(), c.active) << c.answer;
    ASSERT_EQ(ui_.GetShown().size(), 1u) << c.answer;
    EXPECT_EQ(ui_.GetShown()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(doc_->IsModified(), c.answer == IDCANCEL);
  }
}

TEST_F(MainFrameDrop, AModifiedProjectIsSavedToItsOwnArchiveNeverToTheOneBeingOpened)
{
  const std::string other = dir_.file("Other.obm");
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(other, "Other", 1));
  const std::vector<unsigned char> otherBytes = testenv::ReadBytes(other);
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(archive_))}));
  ASSERT_EQ(Active(), "Trip");
  const std::vector<unsigned char> tripBytes = testenv::ReadBytes(archive_);

  // Imported through the project list without being opened: a later save
  // still goes to the open project's archive.
  ASSERT_EQ(uiQStr(g_PrjCmdObj()->ImportProjectArchive(W(other).GetBuffer(), false)), "Other");
  AddPoi();
  ui_.ClearShown();
  doc_->OnFileSave();
  EXPECT_EQ(testenv::ReadBytes(other), otherBytes);
  EXPECT_NE(testenv::ReadBytes(archive_), tripBytes);
  EXPECT_TRUE(ui_.GetShown().empty()) << "saved without a file choice";

  // Opened by command while modified: the question names the open project
  // and Yes saves it to its own archive before the other one opens.
  doc_->SetModifiedFlag(true);
  ui_.QueueButton(IDYES);
  g_PrjCmdObj()->OpenProject(W(other).GetBuffer());
  ASSERT_EQ(ui_.GetShown().size(), 1u);
  EXPECT_NE(uiQStr(ui_.GetShown()[0].text).indexOf("Trip"), -1) << uiQStr(ui_.GetShown()[0].text).toStdString();
  EXPECT_EQ(uiQStr(ui_.GetShown()[0].text).indexOf("Other"), -1);
  EXPECT_EQ(testenv::ReadBytes(other), otherBytes);
  EXPECT_TRUE(Active().rfind("Other", 0) == 0) << Active();

  // From now on saving goes to the archive that was opened.
  const std::vector<unsigned char> tripSaved = testenv::ReadBytes(archive_);
  AddPoi();
  doc_->OnFileSave();
  EXPECT_EQ(testenv::ReadBytes(archive_), tripSaved);
  EXPECT_NE(testenv::ReadBytes(other), otherBytes);
}

TEST_F(MainFrameDrop, AnArchiveWithoutItsDatabaseFailsToOpenAndSaysSo)
{
  // The sound archive repacked without its database.
  const std::string broken = Repacked("Broken.obm", [](const std::string& unpacked) {
    return std::filesystem::remove(unpacked + "/obuser.poi");
  });
  ASSERT_FALSE(broken.empty());
  const std::vector<unsigned char> bytes = testenv::ReadBytes(broken);

  EXPECT_NE(g_PrjCmdObj()->OpenProject(W(broken).GetBuffer()).status, CmdDone);
  ASSERT_EQ(ui_.GetShown().size(), 1u);
  EXPECT_EQ(uiQStr(ui_.GetShown()[0].text).toStdString(), "Failed to open project - Broken.");
  EXPECT_EQ(CProjectMgr::g_PrjMgr().GetActiveProj(), nullptr);
  EXPECT_EQ(testenv::ReadBytes(broken), bytes);
}

// An archive whose database carries a trigger of its own (one that would
// empty the POIs on the first point move) fails to open through the window
// before anything of it runs, and its one message names the trigger.
TEST_F(MainFrameDrop, AnArchiveWithATriggerOfItsOwnFailsToOpenAndSaysSo)
{
  const std::string hostile = Repacked("Hostile.obm", [](const std::string& unpacked) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open((unpacked + "/obuser.poi").c_str(), &db) == SQLITE_OK;
    const bool made = opened && sqlite3_exec(db, "CREATE TRIGGER t AFTER UPDATE ON WP BEGIN DELETE FROM POI; END;",
                                             nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
  });
  ASSERT_FALSE(hostile.empty());
  const std::vector<unsigned char> bytes = testenv::ReadBytes(hostile);

  EXPECT_NE(g_PrjCmdObj()->OpenProject(W(hostile).GetBuffer()).status, CmdDone);
  ASSERT_EQ(ui_.GetShown().size(), 1u);
  // The message says what in the database kept it from opening.
  EXPECT_EQ(uiQStr(ui_.GetShown()[0].text).toStdString(),
            "Failed to open project - Hostile.\nIts database holds an object this program does not make: trigger t.");
  EXPECT_EQ(CProjectMgr::g_PrjMgr().GetActiveProj(), nullptr);
  EXPECT_EQ(testenv::ReadBytes(hostile), bytes);
}

TEST_F(MainFrameDrop, OnlyLocalFilesAreTaken)
{
  EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.com/Trip.obm"))}));
  EXPECT_FALSE(Drop({}));
  EXPECT_EQ(Active(), "New Project");

  // Of a mixed drop the local file opens.
  ASSERT_TRUE(Drop({QUrl(QStringLiteral("https://example.com/Other.obm")),
                    QUrl::fromLocalFile(QString::fromStdString(archive_))}));
  EXPECT_EQ(Active(), "Trip");
  EXPECT_TRUE(ui_.GetShown().empty());
}

// The shell puts the photo library behind the commands' photo entries and
// the display bias, seeds the icon pool, and has the document load the
// library when a project opens.
TEST_F(MainFrameDrop, PhotoLibraryIsWiredIn)
{
  EXPECT_TRUE(testenv::FileExists(dir_.file("app/icon/camera.png")));
  EXPECT_TRUE(testenv::FileExists(dir_.file("app/icon/media.png")));
  EXPECT_TRUE(testenv::FileExists(dir_.file("app/icon/destination.png")));

  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  ASSERT_TRUE(appServices().setMaxTimeDiff);
  appServices().setMaxTimeDiff(45);
  EXPECT_EQ(lib.GetMaxTimeDiff(), 45);
  appServices().setGroupPhotoDistance(80);
  EXPECT_EQ(lib.m_nGroupDistance, 80);
  uiShellHooks().setDisplayTimeZoneBias(-60);
  ASSERT_TRUE(prjServices().displayTimeZoneBias);
  EXPECT_EQ(prjServices().displayTimeZoneBias(), -60);
  EXPECT_EQ(lib.GetDisplayTimeZoneBias(), -60);
  uiShellHooks().setDisplayTimeZoneBias(0);

  // A media file recorded in the project is in the library once it opens.
  const std::string clip = dir_.file("clip.avi");
  testenv::WriteText(clip, "x");
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  ASSERT_NE(proj, nullptr);
  proj->CreateFile(u"clip.avi", W(clip).GetBuffer(), 7, nullptr, nullptr);
  ASSERT_TRUE(doc_->Hooks().projectLoaded);
  doc_->Hooks().projectLoaded();
  EXPECT_EQ(lib.GetMediaCount(), 1);
  // Saving under a new name reopens the project; the library follows.
  ASSERT_TRUE(uiShellHooks().saveProjectAs(u"Renamed"));
  EXPECT_EQ(lib.GetMediaCount(), 1);
  // A new project starts the library empty.
  ASSERT_TRUE(uiShellHooks().newProject(u"Another"));
  EXPECT_EQ(lib.GetMediaCount(), 0);
}

// The menu commands that open a project with no play command of their own
// (Convert, Import Project and its Open, a drop), and Save As to a file,
// leave the photo and media library as opening the archive afresh gives it,
// and the track pane's slide show stops at the project's photo.
TEST_F(MainFrameDrop, EveryOpeningLoadsThePhotoLibraryOfTheProjectOpened)
{
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  auto library = [&lib] {
    std::vector<std::string> names;
    for (CPhoto* p = lib.GetFirstPhoto(); p; p = p->m_pNext)
      names.push_back(uiQStr(p->GetFileName()).toStdString());
    for (CMedia* m = lib.GetFirstMedia(); m; m = m->m_pNext)
      names.push_back(uiQStr(m->GetFileName()).toStdString());
    return names;
  };
  // The photo the slide show of the project's track stops at first.
  auto slideShow = [] {
    std::string shown;
    kyPtrList_C lines;
    qelProj_C* open = CProjectMgr::g_PrjMgr().GetActiveProj();
    if (!open || open->QueryLines(&lines, nullptr, true) == 0)
      return std::string("(no track)");
    CTrackListDlg pane;
    pane.OnInitDialog();
    pane.UpdateContents(true);
    pane.SelectTrack(static_cast<qelLine_C*>(lines.GetHead()));
    pane.GetSlideShowBox()->setChecked(true);
    const int32_t id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* user) {
          if (event == PhotoSelect)
            if (const CPhoto* p = EventData<PhotoSelect>(data)->photo)
              *static_cast<std::string*>(user) = uiQStr(p->GetFileName()).toStdString();
        },
        &shown);
    pane.OnPlay();
    for (int tick = 0; tick < 10 && shown.empty(); ++tick)
      pane.OnTimer();
    pane.OnPlay();
    CEventTrigger::g_EventTrigger().Unsubscribe(id);
    return shown;
  };
  // A photo and a sound in the library of "Photos", packed alone in a folder.
  const std::string folder = dir_.file("in"), archive = folder + "/Photos.obm", out = dir_.file("out");
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(out);
  const std::string jpg = dir_.file("a.jpg"), clip = dir_.file("clip.avi");
  // Shot before the track: the slide show stops at it first.
  testenv::WriteBytes(jpg, phototest::Jpeg(64, 48, phototest::CameraBlock("2000:01:01 00:00:00")));
  testenv::WriteText(clip, "x");
  ASSERT_TRUE(uiShellHooks().newProject(u"Photos"));
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  ASSERT_NE(proj, nullptr);
  proj->CreateFile(u"a.jpg", W(jpg).GetBuffer(), 5, nullptr, nullptr);
  proj->CreateFile(u"clip.avi", W(clip).GetBuffer(), 7, nullptr, nullptr);
  qelLine_C* track = proj->CreateLine(u"Walk", CProjectMgr::g_PrjMgr().GetRouteType(), nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  for (int i = 0; i < 3; ++i) {
    kyFileTime_S time;
    time.Set(1236236709 + i * 60, 0);
    after = qelLine_C::AddLoggedPoint(proj, track, kyIntPoint_S(i, 0), kyGeoPoint_S(8.5 + i * 0.001, 47.25, 400),
                                      nullptr, time.high, time.low, 5.0, after, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  // Its start time, as a logged track has it: the slide show runs along it.
  kyFileTime_S begun;
  begun.Set(1236236709, 0);
  track->SetTime(begun.high, begun.low);
  ASSERT_EQ(CProjectMgr::g_PrjMgr().SaveProject(), 0);
  ASSERT_EQ(CProjectMgr::g_PrjMgr().ExportProjectArchive(u"Photos", W(archive).GetBuffer()), 0);
  ASSERT_TRUE(uiShellHooks().openProject(W(archive).GetBuffer()));
  const std::vector<std::string> fresh = library();
  ASSERT_EQ(fresh, (std::vector<std::string>{"a.jpg", "clip.avi"}));
  ASSERT_EQ(slideShow(), "a.jpg");

  // Runs the frame's command; answer acts on its modal dialog once it shows.
  auto run = [this](unsigned command, std::function<void(QDialog*)> answer) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        poll.stop();
        answer(dlg);
      }
    });
    poll.start(5);
    EXPECT_TRUE(frame_->GetActions()->Route(command));
    uitest::Pump(20);
  };
  auto click = [](QDialog* dlg, int id) {
    auto* b = dlg->findChild<QPushButton*>(uiCtlName(id));
    ASSERT_NE(b, nullptr);
    b->click();
  };
  // The project manager after an import, with the project named picked.
  auto openInManager = [click](const char* project) {
    return [click, project](QDialog* dlg) {
      auto* list = dlg->findChild<QListWidget*>(uiCtlName(IDC_PRJMGR_LIST));
      ASSERT_NE(list, nullptr);
      const QList<QListWidgetItem*> items = list->findItems(QString::fromLatin1(project), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      list->setCurrentItem(items[0]);
      click(dlg, IDC_PRJMGR_OPEN);
    };
  };
  const struct {
    const char* what;
    const char* project;  // open afterwards
    std::function<void()> change;
  } changes[] = {
      // Opened afresh, then saved as another file: the project it reopens
      // as.
      {"save as to a file", "B",
       [&] {
         ASSERT_TRUE(uiShellHooks().openProject(W(archive).GetBuffer()));
         EXPECT_EQ(g_PrjCmdObj()->ExportProject(u"Photos", W(out + "/B.obm").GetBuffer()).status, CmdDone);
       }},
      {"drop", "Photos", [&] { EXPECT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(archive))})); }},
      // The folder's archives to CSV files: the last one stays open.
      {"convert", "Photos",
       [&] {
         run(ID_CONVERT_OBM, [&](QDialog* dlg) {
           dlg->findChild<QLineEdit*>(uiCtlName(IDC_CONVERT_SOURCE))->setText(QString::fromStdString(folder));
           dlg->findChild<QLineEdit*>(uiCtlName(IDC_CONVERT_TARGET))->setText(QString::fromStdString(out));
           click(dlg, IDC_BUTTON_OK);
         });
       }},
      // The archive imported, then opened by its name in the workspace (as
      // the project manager opens any project there: the program keeps no
      // recent-file list).
      {"import, then open", "Photos",
       [&] {
         ui_.QueuePaths({W(archive)});
         run(ID_IMPORT_PROJECT, openInManager("Photos"));
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(uiShellHooks().newProject(u"Elsewhere"));
    ASSERT_TRUE(library().empty());
    c.change();
    EXPECT_EQ(Active(), c.project);
    EXPECT_EQ(library(), fresh);
    EXPECT_EQ(slideShow(), "a.jpg");
  }
}

}  // namespace
