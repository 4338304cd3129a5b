// The frame's "Export Project" command through the action registry, against
// the real project manager and document with scripted file dialogs.
#include <gtest/gtest.h>

#include <QAction>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "../testArchive.h"
#include "CMainFrame.h"
#include "CPrjMgrDlg.h"
#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "prjShellWiring.h"
#include "resStrings.h"
#include "testEnv.h"
#include "uiShellHooks.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

constexpr unsigned kExportProject = 32790;

kyWStr_C W(const std::string& utf8)
{
  return uiKyStr(QString::fromStdString(utf8));
}

class MainFrameExport : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui_);
    InstallProjectShell();
    uiShellHooks().initProjectManager(W(dir_.file("ws")).GetBuffer(), W(dir_.file("app")).GetBuffer());
    archive_ = dir_.file("Trip.obm");
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive_, "Trip", 1));
    doc_ = GetShellDocument();
    ASSERT_NE(doc_, nullptr);
    // No application frame and no map windows here.
    hooktest::FillStandIns(doc_->Views());
    hooktest::FillMapViews(*doc_);
    frame_ = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame_->OnCreate());
    ui_.ClearShown();
  }
  void TearDown() override
  {
    frame_.reset();
    SetResLanguage(kLangEnglishUS);
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    SetAppUi(nullptr);
  }

  bool Enabled()
  {
    CActionRegistry* actions = frame_->GetActions();
    actions->UpdateAll();
    return actions->Action(kExportProject)->isEnabled();
  }

  // The names in the test's folder.
  std::set<std::string> Entries() const
  {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.insert(e.path().filename().string());
    return names;
  }

  testenv::TempDir dir_;
  ScriptedUi_C ui_;
  std::string archive_;
  CmyPOIDoc* doc_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameExport, AsksForTheArchiveEveryTime)
{
  EXPECT_FALSE(Enabled()) << "no project open";
  ASSERT_TRUE(uiShellHooks().openProject(W(archive_).GetBuffer()));
  ASSERT_EQ(uiQStr(doc_->GetArchivePath()).toStdString(), archive_);
  EXPECT_TRUE(Enabled());
  const auto original = testenv::ReadBytes(archive_);
  const std::set<std::string> before = Entries();
  ui_.ClearShown();

  // Cancelled: nothing is written, not even to the archive the project came from.
  ui_.QueueCancel();
  EXPECT_TRUE(frame_->GetActions()->Route(kExportProject));
  ASSERT_EQ(ui_.GetShown().size(), 1u);
  EXPECT_EQ(ui_.GetShown()[0].kind, ScriptedUi_C::PromptFiles);
  EXPECT_EQ(uiQStr(ui_.GetShown()[0].caption), "Project File (*.obm)|*.obm||");
  EXPECT_EQ(testenv::ReadBytes(archive_), original);
  EXPECT_EQ(Entries(), before);

  // A target chosen: the archive is written there and the project takes its name.
  const std::string target = dir_.file("Copy.obm");
  ui_.QueuePaths({W(target)});
  EXPECT_TRUE(frame_->GetActions()->Route(kExportProject));
  EXPECT_EQ(ui_.PendingAnswers(), 0);
  const auto written = testenv::ReadBytes(target);
  ASSERT_GT(written.size(), 4u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 2), "PK");
  EXPECT_EQ(testenv::ReadBytes(archive_), original);
  EXPECT_EQ(uiQStr(CProjectMgr::g_PrjMgr().GetActivePrjName()), "Copy");
  EXPECT_EQ(uiQStr(doc_->GetArchivePath()).toStdString(), target);

  // Once more: the dialog comes again although the project now has an archive.
  ui_.ClearShown();
  ui_.QueueCancel();
  EXPECT_TRUE(frame_->GetActions()->Route(kExportProject));
  EXPECT_EQ(ui_.GetShown().size(), 1u);
}

// Open, Save As, Export Project and the project manager's import choose the
// same files: one type name, in the interface language.
TEST_F(MainFrameExport, ProjectArchivesHaveOneTypeNameInEveryChooserAndLanguage)
{
  ASSERT_TRUE(uiShellHooks().openProject(W(archive_).GetBuffer()));
  struct Case {
    kyLangId lang;
    const char* filter;
  } cases[] = {{kLangEnglishUS, "Project File (*.obm)|*.obm||"},
               {0x0407, "Projektdatei (*.obm)|*.obm||"},
               {0x0411, "プロジェクト ファイル (*.obm)|*.obm||"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    const std::pair<const char*, std::function<void()>> choosers[] = {
        {"open", [this] { doc_->OnFileOpen(); }},
        {"save as", [this] { doc_->OnFileSaveAs(); }},
        {"export", [this] { EXPECT_TRUE(frame_->GetActions()->Route(kExportProject)); }},
        {"project manager's import", [] { EXPECT_TRUE(CPrjMgrDlg().ImportArchives().IsEmpty()); }}};
    for (const auto& [name, choose] : choosers) {
      ui_.ClearShown();
      ui_.QueueCancel();
      choose();
      ASSERT_EQ(ui_.GetShown().size(), 1u) << c.lang << " " << name;
      EXPECT_EQ(uiQStr(ui_.GetShown()[0].caption), QString::fromUtf8(c.filter)) << c.lang << " " << name;
    }
  }
}

}  // namespace
