// The archive-to-CSV dialog against the real project manager: archives made
// in a temporary workspace, converted by the dialog, CSV files read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../testArchive.h"
#include "CConvertObmFileDlg.h"
#include "CPDlg.h"
#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "prjCmdObj.h"
#include "testEnv.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace fs = std::filesystem;

namespace {

kyWStr_C W(const std::string& utf8)
{
  return uiKyStr(QString::fromStdString(utf8));
}

std::string N(const kyWStr_C& s)
{
  return uiQStr(s).toStdString();
}

// The scripted interface, plus a look at the progress window each time an
// archive is being opened (the conversion shows the wait cursor for it).
class TestUi_C : public ScriptedUi_C {
public:
  void BeginWaitCursor() override
  {
    // The base class counts first, so the depth below includes this call. Only the outermost wait
    // cursor has depth 1; nested ones do not run the hook again.
    ScriptedUi_C::BeginWaitCursor();
    if (GetWaitDepth() == 1 && onOpen)
      onOpen();
  }
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial, kyWStr_C& chosen) override
  {
    // Noted before the scripted answer is taken, so cancelled pickers are listed too.
    initials.push_back(uiQStr(initial).toStdString());
    return ScriptedUi_C::ChooseFolder(title, root, initial, chosen);
  }

  std::function<void()> onOpen;
  std::vector<std::string> initials;
};

// The conversion owns its progress window, so the tests look for it among the top-level widgets.
// Null means that none exists, which is also how a test sees that it is gone.
CPDlg* ProgressWindow()
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = dynamic_cast<CPDlg*>(w))
      return dlg;
  return nullptr;
}

std::vector<std::string> Names(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& file)
{
  const auto bytes = testenv::ReadBytes(file);
  std::vector<std::string> lines;
  std::string line;
  // Splits at line feeds and drops carriage returns, so "a\r\nb" gives "a" and "b". Empty lines in
  // between are kept.
  for (unsigned char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  // A last line without a line feed still counts, while a file that ends with one gets no extra
  // empty line.
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

class ConvertObm : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    // Without a delay the progress window can appear even during a short conversion; TearDown sets
    // the delay to 1000.
    CPDlgRunner::SetShowDelay(0);
    InitPrjMgr(W(dir.file("ws")).GetBuffer(), W(dir.file("app")).GetBuffer());
    InstallPrjServices();
    AttachPrjServices();
    // The manager receives a pointer to a member of the fixture, so TearDown has to take it back.
    CProjectMgr::g_PrjMgr().SetDocument(&doc);
    hooktest::FillStandIns(doc.Views());
    hooktest::FillStandIns(doc.Hooks());
    hooktest::FillMapViews(doc);
    g_PrjCmdObj()->RegisterCommands();
    fs::create_directories(in);
    fs::create_directories(out);
  }
  void TearDown() override
  {
    // The project is closed while its document and the scripted interface are still in place; both
    // are detached afterwards.
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
    // The bias outlives a test, and the first one changes it.
    SetPrjDisplayTimeZoneBias(0);
    CPDlgRunner::SetShowDelay(1000);
    SetAppUi(nullptr);
  }

  // Fills the fields, shows the dialog and presses OK; whether it closed.
  bool RunOk(CConvertObmFileDlg& dlg, const std::string& source, const std::string& target)
  {
    dlg.findChild<QLineEdit*>(uiCtlName(1226))->setText(QString::fromStdString(source));
    dlg.findChild<QLineEdit*>(uiCtlName(1227))->setText(QString::fromStdString(target));
    // Shown before the click, because a dialog that was never visible would pass for one that
    // closed.
    dlg.show();
    // The click returns once its handler has finished, so the files can be checked right after
    // RunOk.
    dlg.findChild<QPushButton*>(uiCtlName(1))->click();
    uitest::Pump();
    return !dlg.isVisible();
  }

  std::vector<std::string> Messages() const
  {
    // This local hides the fixture's folder of the same name. Folder pickers are skipped, so only
    // message prompts count.
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      if (s.kind == ScriptedUi_C::PromptMessage)
        out.push_back(N(s.text));
    return out;
  }

  // Declared before the two folders because their initialisers use it.
  testenv::TempDir dir;
  const std::string in = dir.file("in");
  const std::string out = dir.file("out");
  TestUi_C ui;
  CmyPOIDoc doc;
};

TEST_F(ConvertObm, EveryArchiveOfTheFolderItselfBecomesACsvFileWithItsPoiFile)
{
  apptest::MakeProjectArchive(in + "/a.obm", "a", 2);
  apptest::MakeProjectArchive(in + "/b.obm", "b", 1);
  // Nothing below the folder is converted, nor a folder whose name matches.
  fs::create_directories(in + "/c");
  apptest::MakeProjectArchive(in + "/c/deep.obm", "deep", 1);
  fs::create_directories(in + "/d.obm");
  testenv::WriteBytes(in + "/notes.txt", {'x'});
  // Local time is UTC minus the bias, so -60 turns 07:05:09 into 08:05:09 in the rows below.
  SetPrjDisplayTimeZoneBias(-60);

  std::vector<std::string> progress;
  ui.onOpen = [&progress] {
    CPDlg* p = ProgressWindow();
    // Inside a lambda a failed assertion leaves only the lambda; the shorter progress list then
    // fails the comparison further down.
    ASSERT_NE(p, nullptr);
    progress.push_back(p->GetTitle().toStdString() + "|" + p->Line(1)->text().toStdString() + "|" +
                       p->Line(2)->text().toStdString() + "|" + std::to_string(p->Progress()->value()));
  };
  CConvertObmFileDlg dlg;
  // Typed with a trailing separator: the target paths get two.
  EXPECT_TRUE(RunOk(dlg, in, out + "/"));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  EXPECT_EQ(Names(out), (std::vector<std::string>{"a.csv", "a_poi.csv", "b.csv", "b_poi.csv"}));
  // The value is read as each archive is being opened: with none of two done it is 0, with one of
  // two it is 50.
  EXPECT_EQ(progress, (std::vector<std::string>{
                          "Convert obm files...|Convert obm files...|Convert a.obm to a.csv...|0",
                          "Convert obm files...|Convert obm files...|Convert b.obm to b.csv...|50"}));
  // Every point of every track, local time an hour after UTC.
  const std::vector<std::string> a = Lines(out + "/a.csv");
  // Two tracks of three points and the header make 2 * 3 + 1 = 7 lines; b.csv, with one track, has
  // 4.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].rfind("INDEX,", 0), 0u) << a[0];
  // The UTC date and time come first, then the local ones, all without leading zeros.
  EXPECT_NE(a[1].find(",2009/3/5,7:5:9,2009/3/5,8:5:9,"), std::string::npos) << a[1];
  EXPECT_EQ(Lines(out + "/b.csv").size(), 4u);

  // The last archive stays open; nothing went wrong, so nothing was said.
  EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName()), "b");
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(ConvertObm, ArchivesThatDoNotOpenOrHoldNoTrackGiveNoFileAndTheLoopGoesOn)
{
  // The leading digits put both failing archives before the good one by name, so the good one
  // shows that the loop went on.
  testenv::WriteBytes(in + "/0broken.obm", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'});
  apptest::MakeProjectArchive(in + "/1empty.obm", "1empty", 0);
  apptest::MakeProjectArchive(in + "/2good.obm", "2good", 1);

  CConvertObmFileDlg dlg;
  EXPECT_TRUE(RunOk(dlg, in, out));
  // The archive without tracks leaves neither a CSV nor a POI file, and it adds no message.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"2good.csv", "2good_poi.csv"}));
  // The open command reported the broken archive itself, once.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName()), "2good");
}

TEST_F(ConvertObm, CancelDuringTheFirstArchiveStopsBeforeTheSecond)
{
  apptest::MakeProjectArchive(in + "/a.obm", "a", 1);
  apptest::MakeProjectArchive(in + "/b.obm", "b", 1);
  ui.onOpen = [] {
    CPDlg* p = ProgressWindow();
    ASSERT_NE(p, nullptr);
    // Pressed as the user can: once the window is on the screen. The bound
    // only keeps a broken build from hanging; a loaded machine may be slow.
    for (int i = 0; i < 6000 && !p->isVisible(); ++i)
      uitest::Pump(5);
    ASSERT_TRUE(p->isVisible());
    p->Button()->click();
  };
  CConvertObmFileDlg dlg;
  // Cancelling still closes the dialog as accepted, and the archive being opened at that moment is
  // converted to the end.
  EXPECT_TRUE(RunOk(dlg, in, out));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"a.csv", "a_poi.csv"}));
  EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName()), "a");
}

TEST_F(ConvertObm, AnEmptyFieldDoesNothingAndKeepsTheDialogOpen)
{
  apptest::MakeProjectArchive(in + "/a.obm", "a", 1);
  const struct {
    std::string source, target;
  } cases[] = {{"", out}, {in, ""}, {"", ""}};
  for (const auto& c : cases) {
    bool opened = false;
    ui.onOpen = [&opened] { opened = true; };
    // A new dialog for each case, so no field keeps text from the one before.
    CConvertObmFileDlg dlg;
    EXPECT_FALSE(RunOk(dlg, c.source, c.target)) << c.source << " -> " << c.target;
    EXPECT_FALSE(opened);
    EXPECT_TRUE(Names(out).empty());
  }
  // An empty field is passed over without a message.
  EXPECT_TRUE(ui.GetShown().empty());
}

TEST_F(ConvertObm, TheModifiedProjectIsOfferedForSavingFirstAndCancelConvertsNothing)
{
  apptest::MakeProjectArchive(in + "/a.obm", "a", 1);
  // Made after the archive, since MakeProjectArchive closes the project it worked on.
  g_PrjCmdObj()->NewProject(u"Mine");
  doc.SetModifiedFlag(true);

  // Queued before OK is pressed, because the question is asked and answered within the click.
  ui.QueueButton(IDCANCEL);
  CConvertObmFileDlg kept;
  EXPECT_FALSE(RunOk(kept, in, out));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Mine"), std::string::npos) << Messages()[0];
  EXPECT_TRUE(Names(out).empty());
  EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName()), "Mine");
  EXPECT_TRUE(doc.IsModified());

  // Declining to save lets the conversion replace the project.
  ui.ClearShown();
  // The document is still modified after the cancelled run, so the question comes again and needs
  // its own answer.
  ui.QueueButton(IDNO);
  CConvertObmFileDlg converted;
  EXPECT_TRUE(RunOk(converted, in, out));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"a.csv", "a_poi.csv"}));
  EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName()), "a");
}

TEST_F(ConvertObm, BrowseReplacesTheFieldOnlyWhenAFolderIsChosen)
{
  CConvertObmFileDlg dlg;
  auto* source = dlg.findChild<QLineEdit*>(uiCtlName(1226));
  auto* target = dlg.findChild<QLineEdit*>(uiCtlName(1227));
  source->setText(QString::fromStdString(in));

  // Answers the next picker only. Button 1273 belongs to the source field and 1365 to the target
  // field.
  ui.QueuePaths({W(out)});
  dlg.findChild<QPushButton*>(uiCtlName(1273))->click();
  EXPECT_EQ(source->text().toStdString(), out);
  ui.QueueCancel();
  dlg.findChild<QPushButton*>(uiCtlName(1365))->click();
  EXPECT_EQ(target->text(), QString());
  ui.QueuePaths({W(in)});
  dlg.findChild<QPushButton*>(uiCtlName(1365))->click();
  EXPECT_EQ(target->text().toStdString(), in);
  ui.QueueCancel();
  dlg.findChild<QPushButton*>(uiCtlName(1273))->click();
  EXPECT_EQ(source->text().toStdString(), out);

  // Each picker starts at its field's text, under the same title.
  EXPECT_EQ(ui.initials, (std::vector<std::string>{in, "", "", out}));
  // Of the four pickers, the target's two both started empty because the first was cancelled; the
  // source's last one started at the folder chosen before.
  for (const auto& s : ui.GetShown())
    EXPECT_EQ(N(s.text), "Select Folder:");
}

}  // namespace
