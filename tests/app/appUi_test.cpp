// The scripted user interface and the folder picker built on it.
#include <gtest/gtest.h>

#include <string>

#include "appTestUtil.h"
#include "appUi.h"
#include "shellHelpers.h"
#include "testEnv.h"

using apptest::U16;
using apptest::U8;

TEST(ScriptedUi, AnswersFromTheQueueThenDefaults)
{
  ScriptedUi_C ui;
  // The queued answer wins over the default, which for this box would be Yes.
  ui.QueueButton(IDNO);
  EXPECT_EQ(ui.MessageBox(u"Save changes to Trip?", u"Mirelta", MB_YESNOCANCEL), IDNO);
  struct Case {
    unsigned type;
    // With nothing queued the answer is the default button: the first, unless MB_DEFBUTTON2 or
    // MB_DEFBUTTON3 names another. The icon flag does not change it.
    int answer;
  } defaults[] = {{MB_OK, IDOK},
                  {MB_OKCANCEL, IDOK},
                  {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                  {MB_YESNO | MB_ICONQUESTION, IDYES},
                  {MB_YESNO | MB_DEFBUTTON2, IDNO},
                  {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
  for (const Case& c : defaults)
    EXPECT_EQ(ui.MessageBox(u"q", u"c", c.type), c.answer) << c.type;
  // One queued answer and six defaults: both kinds are recorded.
  ASSERT_EQ(ui.GetShown().size(), 7u);
  EXPECT_EQ(U8(ui.GetShown()[0].text.GetBuffer()), "Save changes to Trip?");
  EXPECT_EQ(ui.GetShown()[0].type, static_cast<unsigned>(MB_YESNOCANCEL));
}

TEST(ScriptedUi, FileChoices)
{
  ScriptedUi_C ui;
  FileDialog_S open;
  open.title = u"Open Project";
  open.filter = u"Project File (*.obm)|*.obm||";
  std::vector<kyWStr_C> chosen;
  // The 2 is the filter the user is taken to have picked, and it comes back in open.filterIndex.
  ui.QueuePaths({kyWStr_C(u"/a.obm"), kyWStr_C(u"/b.obm")}, 2);
  ASSERT_TRUE(ui.ChooseFiles(open, chosen));
  ASSERT_EQ(chosen.size(), 1u);  // a single-file dialog gives one
  EXPECT_EQ(U8(chosen[0].GetBuffer()), "/a.obm");
  EXPECT_EQ(open.filterIndex, 2);
  ui.QueueCancel();
  EXPECT_FALSE(ui.ChooseFiles(open, chosen));
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(ui.ChooseFiles(open, chosen));  // nothing queued: cancelled
  // Cancelled prompts are recorded as well, so three calls leave three entries.
  EXPECT_EQ(ui.GetShown().size(), 3u);
  EXPECT_EQ(ui.GetShown()[0].kind, ScriptedUi_C::PromptFiles);
  EXPECT_EQ(U8(ui.GetShown()[0].caption.GetBuffer()), "Project File (*.obm)|*.obm||");
}

TEST(BrowseForFolder, ChosenCancelledOrNotAFolder)
{
  testenv::TempDir dir;
  ScriptedUi_C ui;
  SetAppUi(&ui);
  kyWStr_C out(u"before");

  ui.QueuePaths({kyWStr_C(U16(dir.path()).c_str())});
  EXPECT_EQ(BrowseForFolder(out, u"Add Media", nullptr, nullptr, u"/tmp"), 1);
  EXPECT_EQ(U8(out.GetBuffer()), dir.path());

  // An answer that is no folder leaves the output as it was.
  testenv::WriteText(dir.file("f.txt"), "x");
  ui.QueuePaths({kyWStr_C(U16(dir.file("f.txt")).c_str())});
  EXPECT_EQ(BrowseForFolder(out, u"Add Media", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(U8(out.GetBuffer()), dir.path());

  ui.QueueCancel();
  // Returns 0 just as the non-folder answer did, but here the output is emptied. The return value
  // alone does not tell the two apart.
  EXPECT_EQ(BrowseForFolder(out, u"Add Media", nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(out.IsEmpty());
  // ui is a local, so the global pointer to it has to be cleared before the test ends.
  SetAppUi(nullptr);
  EXPECT_EQ(ui.GetShown()[0].kind, ScriptedUi_C::PromptFolder);
  EXPECT_EQ(U8(ui.GetShown()[0].text.GetBuffer()), "Add Media");
}

TEST(RedrawMapView, CallsTheInstalledRepaintAndStopsWithoutOne)
{
  // In this style the death test's child process runs the test binary afresh instead of continuing
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Static because the lambda below captures nothing and could not reach an ordinary local.
  static int calls = 0;
  SetRedrawMapViewFn([] { ++calls; });
  RedrawMapView();
  EXPECT_EQ(calls, 1);
  // No repaint installed is a wiring fault, not "nothing to repaint".
  SetRedrawMapViewFn(nullptr);
  // The call dies in the child process, and the pattern is matched against what that child wrote
  // to stderr.
  EXPECT_DEATH(RedrawMapView(), "hook AppServices_S::redrawMapView is empty");
}
