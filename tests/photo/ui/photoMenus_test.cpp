// The photo menus and toolbar twins in the main frame: the rules that enable
// them, the dialogs they ask through, and the panes the frame gets.
#include <QAction>
#include <QAbstractButton>
#include <QToolBar>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "CMainFrame.h"
#include "CMedia.h"
#include "CPhoto.h"
#include "CPhotoPanes.h"
#include "photoUiInstall.h"
#include "photoUiResource.h"
#include "photoUiTestUtil.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "skinScope.h"
#include "uiTestApp.h"

namespace fs = std::filesystem;

namespace {

using namespace phototest;

struct FrameFixture : UiFixture {
  std::unique_ptr<CMainFrame> frame;
  FrameFixture()
  {
    InstallPhotoUi();
    frame = std::make_unique<CMainFrame>(false);
    EXPECT_TRUE(frame->OnCreate());
    ui.ClearShown();
  }
  ~FrameFixture() { frame.reset(); }
  bool Enabled(unsigned id)
  {
    frame->GetActions()->UpdateAll();
    return frame->GetActions()->Action(id)->isEnabled();
  }
};

TEST(PhotoMenus, EnableRules) {
  FrameFixture f;
  const unsigned withProject[] = {ID_ADD_FROM_FOLDER, ID_TB_ADD_FROM_FOLDER, ID_ADD_FROM_FILES,
                                  ID_TB_ADD_FROM_FILES, ID_VIEW_IN_GOOGLE_EARTH, ID_TB_GOOGLE_EARTH,
                                  ID_EXPORT_KMZ, ID_TB_EXPORT_KMZ};
  const unsigned withPhoto[] = {ID_WRITE_GPS_INFO, ID_TB_WRITE_GPS_INFO, ID_STAMP_PHOTO};
  const unsigned withPhotoOrMedia[] = {ID_SHIFT_PHOTO_TIME, ID_TB_SHIFT_PHOTO_TIME};
  for (unsigned id : withProject)
    EXPECT_TRUE(f.Enabled(id)) << id;
  for (unsigned id : withPhoto)
    EXPECT_FALSE(f.Enabled(id)) << id;
  for (unsigned id : withPhotoOrMedia)
    EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_FALSE(f.Enabled(ID_REMOVE_PHOTO));

  testenv::WriteText(f.photos + "/a.wav", "RIFF");
  f.lib.AddMedia(W(f.photos + "/a.wav").c_str());
  for (unsigned id : withPhotoOrMedia)
    EXPECT_TRUE(f.Enabled(id)) << id;
  EXPECT_FALSE(f.Enabled(ID_WRITE_GPS_INFO));

  f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  for (unsigned id : withPhoto)
    EXPECT_TRUE(f.Enabled(id)) << id;
  EXPECT_TRUE(f.Enabled(ID_REMOVE_PHOTO));  // the first photo became current

  f.lib.Clear();
  f.mgr.CloseActiveProject();
  for (unsigned id : withProject)
    EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_FALSE(f.Enabled(ID_SHIFT_PHOTO_TIME));
}

TEST(PhotoMenus, HandlersAskThenRunTheCommands) {
  FrameFixture f;
  QTabWidget* tabs = f.frame->GetRightTabs();
  ASSERT_NE(photoUiViewerPane(), nullptr);
  EXPECT_EQ(tabs->indexOf(photoUiViewerPane()), 2);
  EXPECT_EQ(tabs->indexOf(photoUiListPane()), 3);

  f.PhotoAt("a.jpg", 0);
  f.PhotoAt("b.jpg", 60);
  // Cancelled folder choice: nothing.
  f.frame->GetActions()->Route(ID_ADD_FROM_FOLDER);
  ASSERT_EQ(f.ui.GetShown().size(), 1u);
  EXPECT_EQ(f.ui.GetShown()[0].kind, ScriptedUi_C::PromptFolder);
  EXPECT_EQ(A(f.ui.GetShown()[0].text), "Select Folder:");
  EXPECT_EQ(f.lib.GetPhotoCount(), 0);
  f.ui.QueuePaths({W(f.photos).c_str()});
  f.frame->GetActions()->Route(ID_TB_ADD_FROM_FOLDER);
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(tabs->currentIndex(), 3);  // the photo list

  // The remove buttons' request reaches the frame's Remove Photo command.
  ASSERT_NE(f.lib.GetCurPhoto(), nullptr);
  const kyWStr_C current = f.lib.GetCurPhoto()->GetOrgPath();
  photoUiRequestRemove();
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  EXPECT_EQ(f.lib.FindPhoto(current.GetBuffer()), nullptr);

  // Stamp asks first; No does nothing.
  f.ui.ClearShown();
  f.ui.QueueButton(IDNO);
  BusRecorder bus;
  f.frame->GetActions()->Route(ID_STAMP_PHOTO);
  ASSERT_EQ(f.ui.GetShown().size(), 1u);
  EXPECT_EQ(f.ui.GetShown()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(bus.Count(PhotoChange), 0);
  // Yes stamps every photo (the file as it was is kept) and tells the panes.
  f.ui.QueueButton(IDYES);
  f.frame->GetActions()->Route(ID_STAMP_PHOTO);
  EXPECT_EQ(bus.Count(PhotoChange, 2), 1);
  EXPECT_TRUE(fs::exists(A(f.lib.GetFirstPhoto()->GetOrgPath()) + "_original"));

  // Export as KMZ through the save dialog and the project command.
  f.ui.ClearShown();
  const std::string kmz = f.dir.file("trip.kmz");
  f.ui.QueuePaths({W(kmz).c_str()});
  f.frame->GetActions()->Route(ID_TB_EXPORT_KMZ);
  ASSERT_FALSE(f.ui.GetShown().empty());
  EXPECT_EQ(A(f.ui.GetShown()[0].caption), "Google Earth KMZ File (*.kmz)|*.kmz||");
  EXPECT_TRUE(fs::exists(kmz));

  // Google Earth through the desktop's opener.
  static std::vector<std::string> opened;
  SetShellOpenFn([](const kyWChar* target) {
    opened.push_back(A(target));
    return true;
  });
  f.frame->GetActions()->Route(ID_VIEW_IN_GOOGLE_EARTH);
  SetShellOpenFn(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "track.kml");
  f.lib.JoinPreviews();
}

// What the menus run on the photos' files leaves out the photos whose files
// are missing (kept since the opening, or gone since) and names them once,
// after doing its work on the photos that are there.
TEST(PhotoMenus, MenusThatNeedTheFilesNameThePhotosWhoseFilesAreMissing) {
  FrameFixture f;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60), c = f.PhotoAt("c.jpg", 120);
  for (const std::string& path : {a, b, c})
    ASSERT_NE(f.lib.AddPhoto(W(path).c_str()), nullptr);
  // b.jpg is away when the project opens, c.jpg goes away afterwards.
  fs::rename(b, f.dir.file("b.jpg"));
  f.lib.LoadFromProject();
  ASSERT_EQ(f.lib.GetPhotoCount(), 3);
  ASSERT_EQ(f.lib.GetMissingCount(), 1);
  fs::rename(c, f.dir.file("c.jpg"));
  static std::vector<std::string> opened;
  SetShellOpenFn([](const kyWChar* target) {
    opened.push_back(A(target));
    return true;
  });
  struct Case {
    const char* what;
    unsigned id;
    std::function<void()> answer;
    std::function<bool()> done;
  };
  const std::string kmz = f.dir.file("trip.kmz");
  const Case cases[] = {
      {"stamp", ID_STAMP_PHOTO, [&] { f.ui.QueueButton(IDYES); },
       [&] { return fs::exists(a + "_original") && !fs::exists(c); }},
      {"KMZ", ID_TB_EXPORT_KMZ, [&] { f.ui.QueuePaths({W(kmz).c_str()}); }, [&] { return fs::exists(kmz); }},
      {"Google Earth", ID_VIEW_IN_GOOGLE_EARTH, [] {}, [] { return opened.size() == 1; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    f.ui.ClearShown();
    k.answer();
    f.frame->GetActions()->Route(k.id);
    EXPECT_TRUE(k.done());
    std::vector<std::string> warnings;
    for (const auto& shown : f.ui.GetShown())
      if (shown.type == unsigned(MB_OK | MB_ICONWARNING))
        warnings.push_back(A(shown.text));
    EXPECT_EQ(warnings,
              std::vector<std::string>{"The files of 2 photo(s) are missing, which were left out: b.jpg, c.jpg"});
  }
  SetShellOpenFn(nullptr);
  f.lib.JoinPreviews();
}

// The media and KMZ file dialogs name their filters in the interface
// language; the patterns stay as they are.
TEST(PhotoMenus, MediaAndKmzFileDialogsNameTheirFiltersInTheInterfaceLanguage) {
  FrameFixture f;
  struct Case {
    kyLangId lang;
    const char* media;
    const char* all;
    const char* kmz;
  } cases[] = {{0x0409, "Media File (all media type)", "All files", "Google Earth KMZ File"},
               {0x0407, "Mediendateien (alle Medientypen)", "Alle Dateien", "Google Earth-KMZ-Datei"},
               {0x0411, "メディア ファイル (すべての種類)", "すべてのファイル", "Google Earth KMZ ファイル"},
               {0x0419, "Медиафайлы (все типы)", "Все файлы", "Файл KMZ Google Earth"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    f.ui.ClearShown();
    f.frame->GetActions()->Route(ID_TB_ADD_FROM_FILES);
    ASSERT_EQ(f.ui.GetShown().size(), 1u) << c.lang;
    const std::string filter = A(f.ui.GetShown()[0].caption);
    EXPECT_EQ(filter.substr(0, filter.find("|*.BMP;")), c.media) << c.lang;
    EXPECT_NE(filter.find(std::string("*.mov;*.mp4|BMP (*.BMP;*.DIB;*.RLE)|")), std::string::npos) << c.lang;
    EXPECT_EQ(filter.substr(filter.find("|*.PNG|") + 7), std::string(c.all) + "|*.*||") << c.lang;
    f.ui.ClearShown();
    f.frame->GetActions()->Route(ID_TB_EXPORT_KMZ);
    ASSERT_EQ(f.ui.GetShown().size(), 1u) << c.lang;
    EXPECT_EQ(A(f.ui.GetShown()[0].caption), std::string(c.kmz) + " (*.kmz)|*.kmz||") << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

// A photo button of the toolbar looks disabled when it is: its picture, as
// the user sees it in the program's skin, stands out from the button far
// less than when enabled.
TEST(PhotoMenus, ToolbarButtonsLookDisabledWhenTheyAre) {
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  FrameFixture f;
  const unsigned ids[] = {ID_TB_SHIFT_PHOTO_TIME, ID_TB_WRITE_GPS_INFO};
  auto button = [&](unsigned id) -> QAbstractButton* {
    for (QToolBar* bar : f.frame->findChildren<QToolBar*>())
      if (auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(f.frame->GetActions()->Action(id))))
        return b;
    return nullptr;
  };
  int disabled[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(button(ids[i]), nullptr) << ids[i];
    EXPECT_FALSE(f.Enabled(ids[i])) << ids[i];
    disabled[i] = PictureContrast(button(ids[i]));
  }
  f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(f.Enabled(ids[i])) << ids[i];
    EXPECT_LT(disabled[i], PictureContrast(button(ids[i])) * 0.6) << ids[i];
  }
}

}  // namespace
