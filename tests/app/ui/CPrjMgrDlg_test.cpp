// The Project Manager dialog over a workspace of names, and the Rename and
// Save As dialogs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "CPrjMgrDlg.h"
#include "CRenameDlg.h"
#include "appUi.h"
#include "resStrings.h"
#include "testEnv.h"
#include "uiShellHooks.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// These tests drive the project dialogs without a real workspace or user: an in-memory backend
// records what it is asked to do, and a scripted UI supplies the answers to prompts and keeps what
// was shown. The fixture installs both globally before each test and detaches them afterwards.
// Answers must be queued before the step that prompts for them. The manager dialog is run modally
// and inspected from a timer callback, while the Rename and Save As dialogs are constructed and
// clicked directly, with no modal loop.
class Workspace_C : public PrjMgrBackend_V {
public:
  std::vector<kyWStr_C> GetProjectList() override { return projects; }
  kyWStr_C GetActivePrjName() override { return active; }
  bool OpenProject(const kyWChar* name) override
  {
    opened.push_back(name);
    return true;
  }
  bool DeleteProject(const kyWChar* name) override
  {
    deleted.push_back(name);
    // Names match exactly here, case included, and the active name is left alone even when its
    // project goes.
    std::erase_if(projects, [name](const kyWStr_C& p) { return p == kyWStr_C(name); });
    return true;
  }
  kyWStr_C ImportProjectArchive(const kyWChar* archive) override
  {
    // The project takes the archive's title.
    QString title = uiQStr(archive).section('/', -1).section('.', 0, 0);
    // For "/data/Beta.obm" the last '/' section is "Beta.obm" and its first '.' section is "Beta".
    // The name is appended without a check for duplicates, so the backend's order is the import
    // order.
    projects.push_back(uiKyStr(title));
    return uiKyStr(title);
  }
  void ExportProject(const kyWChar* name) override { exported.push_back(name); }

  std::vector<kyWStr_C> projects;
  kyWStr_C active;
  std::vector<kyWStr_C> opened, deleted, exported;
};

class ProjectDialogs : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui_);
    SetPrjMgrBackend(&workspace_);
  }
  // The globals point at members of this fixture, so they are detached before those die. The hooks
  // are reset because a test's lambda may capture its locals by reference.
  void TearDown() override
  {
    SetPrjMgrBackend(nullptr);
    SetAppUi(nullptr);
    uiShellHooks() = ShellHooks_S();
  }

  // Runs the dialog; while it is up, look() sees it and then it is closed
  // with its Close button unless look() ended it.
  int RunWhileShown(CPrjMgrDlg& dlg, std::function<void(CPrjMgrDlg&)> look)
  {
    shown_ = false;
    // The timer fires only once an event loop runs, so shown_ stays false when DoModal() returns
    // without starting one.
    QTimer::singleShot(0, &dlg, [&] {
      shown_ = true;
      look(dlg);
      // A look() that clicks Open has already ended the dialog; Close is pressed only if it is
      // still up.
      if (dlg.isVisible())
        Ctl<QPushButton>(dlg, 8)->click();
    });
    return dlg.DoModal();
  }

  template <typename W>
  static W* Ctl(QWidget& dlg, int id)
  {
    // Gives null when no child has both this name and type W. Callers dereference the result
    // unchecked, so id and widget type must match the dialog.
    return dlg.findChild<W*>(uiCtlName(id));
  }
  static QString Selected(QWidget& dlg)
  {
    auto items = Ctl<QListWidget>(dlg, 1033)->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
  }
  std::vector<std::string> Messages()
  {
    // Texts come in the order shown, since the last ClearShown() if there was one.
    std::vector<std::string> out;
    for (const auto& s : ui_.GetShown())
      out.push_back(uiQStr(s.text).toStdString());
    return out;
  }

  ScriptedUi_C ui_;
  Workspace_C workspace_;
  bool shown_ = false;
};

TEST_F(ProjectDialogs, ImportModeWithCancelShowsNoDialog)
{
  ui_.QueueCancel();
  CPrjMgrDlg dlg;
  dlg.m_bImportFirst = true;
  EXPECT_EQ(RunWhileShown(dlg, [](CPrjMgrDlg&) {}), CPrjMgrDlg::ResultCancelled);
  EXPECT_FALSE(shown_);
  // The flag is used up even by a cancelled import.
  EXPECT_FALSE(dlg.m_bImportFirst);
}

TEST_F(ProjectDialogs, ImportingTwoArchivesSelectsTheSecond)
{
  workspace_.projects = {u"Alpha"};
  // One prompt returns both paths. Beta is imported last but sorts between Alpha and Zeta, so
  // selecting the first or last row would fail the test.
  ui_.QueuePaths({u"/data/Zeta.obm", u"/data/Beta.obm"});
  CPrjMgrDlg dlg;
  dlg.m_bImportFirst = true;
  QString selected;
  EXPECT_EQ(RunWhileShown(dlg, [&](CPrjMgrDlg& d) { selected = Selected(d); }), CPrjMgrDlg::ResultClosed);
  EXPECT_TRUE(shown_);
  EXPECT_EQ(selected, "Beta");
  ASSERT_EQ(ui_.GetShown().size(), 1u);
  EXPECT_EQ(uiQStr(ui_.GetShown()[0].caption), "Project File (*.obm)|*.obm||");
}

TEST_F(ProjectDialogs, ListSelectsTheActiveProjectIgnoringCaseAndButtonsFollowTheSelection)
{
  // Stored unsorted, so the expected Alpha, Trip, Walk shows that the dialog sorts.
  workspace_.projects = {u"Walk", u"Alpha", u"Trip"};
  workspace_.active = u"alpha";
  CPrjMgrDlg dlg;
  QStringList items;
  bool openEnabled = false;
  RunWhileShown(dlg, [&](CPrjMgrDlg& d) {
    auto* list = Ctl<QListWidget>(d, 1033);
    for (int i = 0; i < list->count(); ++i)
      items << list->item(i)->text();
    // Read before the selection is cleared, since the button is disabled after that.
    openEnabled = Ctl<QPushButton>(d, 1035)->isEnabled();
    EXPECT_EQ(Selected(d), "Alpha");
    list->clearSelection();
    for (int id : {1035, 1036, 1037, 1039})
      EXPECT_FALSE(Ctl<QPushButton>(d, id)->isEnabled()) << id;
    EXPECT_TRUE(Ctl<QPushButton>(d, 1038)->isEnabled());
  });
  EXPECT_EQ(items, (QStringList{"Alpha", "Trip", "Walk"}));
  EXPECT_TRUE(openEnabled);
}

TEST_F(ProjectDialogs, EmptyWorkspaceLeavesOnlyImportAndClose)
{
  CPrjMgrDlg dlg;
  RunWhileShown(dlg, [&](CPrjMgrDlg& d) {
    EXPECT_EQ(Selected(d), QString());
    for (int id : {1035, 1036, 1037, 1039})
      EXPECT_FALSE(Ctl<QPushButton>(d, id)->isEnabled()) << id;
    EXPECT_TRUE(Ctl<QPushButton>(d, 1038)->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(d, 8)->isEnabled());
  });
}

TEST_F(ProjectDialogs, DeleteAsksFirstAndOpenClosesTheDialog)
{
  workspace_.projects = {u"Alpha", u"Trip"};
  workspace_.active = u"Trip";
  // Answers are used in order: No for the first delete click, Yes for the second.
  ui_.QueueButton(IDNO);
  ui_.QueueButton(IDYES);
  CPrjMgrDlg dlg;
  const int result = RunWhileShown(dlg, [&](CPrjMgrDlg& d) {
    Ctl<QPushButton>(d, 1037)->click();
    EXPECT_TRUE(workspace_.deleted.empty()) << "answered No";
    Ctl<QPushButton>(d, 1037)->click();
    // The backend still reports Trip as active, a name no longer in the list, so the selection has
    // to fall on the remaining project.
    EXPECT_EQ(Selected(d), "Alpha") << "the list is filled again";
    Ctl<QPushButton>(d, 1039)->click();
    Ctl<QPushButton>(d, 1035)->click();
  });
  EXPECT_EQ(result, CPrjMgrDlg::ResultClosed);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Are you sure you want to delete Trip?",
                                                   "Are you sure you want to delete Trip?"}));
  EXPECT_EQ(ui_.GetShown()[0].type, static_cast<unsigned>(MB_YESNO));
  // ASSERT rather than EXPECT, because the next line indexes the first element.
  ASSERT_EQ(workspace_.deleted.size(), 1u);
  EXPECT_EQ(uiQStr(workspace_.deleted[0]), "Trip");
  ASSERT_EQ(workspace_.exported.size(), 1u);
  EXPECT_EQ(uiQStr(workspace_.exported[0]), "Alpha");
  ASSERT_EQ(workspace_.opened.size(), 1u);
  EXPECT_EQ(uiQStr(workspace_.opened[0]), "Alpha");
}

TEST_F(ProjectDialogs, RenameStartsWithTheOldNameAndReturnsWhatIsEntered)
{
  CRenameDlg keep(u"Track 1");
  auto* edit = Ctl<QLineEdit>(keep, 1226);
  EXPECT_EQ(edit->text(), "Track 1");
  // The whole name is selected, so typing replaces it.
  EXPECT_EQ(edit->selectedText(), "Track 1");
  EXPECT_EQ(keep.windowTitle(), "Rename");
  Ctl<QPushButton>(keep, 1)->click();
  EXPECT_EQ(keep.result(), QDialog::Accepted);
  EXPECT_EQ(uiQStr(keep.GetNewName()), "Track 1");

  CRenameDlg cancelled(u"Track 1");
  Ctl<QLineEdit>(cancelled, 1226)->setText("Other");
  Ctl<QPushButton>(cancelled, 2)->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
  // The typed "Other" is dropped on Cancel; an empty name is what tells the caller.
  EXPECT_TRUE(cancelled.GetNewName().IsEmpty());
}

TEST_F(ProjectDialogs, NameDialogsRefuseAnEmptyNameAndThePrompt)
{
  // A save that would succeed, so a refusal can only come from the name check.
  uiShellHooks().saveProjectAs = [](const kyWChar*) { return true; };
  for (const char* text : {"", "<Enter Name>"}) {
    ui_.ClearShown();
    CRenameDlg rename(u"Old");
    Ctl<QLineEdit>(rename, 1226)->setText(text);
    Ctl<QPushButton>(rename, 1)->click();
    CSaveAsDlg saveAs;
    Ctl<QLineEdit>(saveAs, 1004)->setText(text);
    Ctl<QPushButton>(saveAs, 1)->click();
    // A QDialog's result starts as Rejected, so this shows only that the name was not accepted.
    EXPECT_NE(rename.result(), QDialog::Accepted) << text;
    EXPECT_NE(saveAs.result(), QDialog::Accepted) << text;
    EXPECT_EQ(Messages(), (std::vector<std::string>{"You must give a name.", "You must give a name."}))
        << text;
  }
}

// Rename says it in the system's language, Save As in the chosen one.
TEST_F(ProjectDialogs, RenameRefusesInTheSystemsLanguageSaveAsInTheChosenOne)
{
  struct Case {
    const char* locale;
    kyLangId chosen;
    // Expected texts in click order, Rename first. The two languages differ within each case, so a
    // dialog using the wrong source fails.
    std::vector<std::string> shown;
  } cases[] = {
      {"de_DE.UTF-8", kLangEnglishUS, {"Sie müssen einen Namen angeben.", "You must give a name."}},
      {"C", 0x0407, {"You must give a name.", "Sie müssen einen Namen angeben."}},
  };
  // LC_ALL outranks LC_MESSAGES and LANG; these are cleared so that the machine's own settings
  // play no part.
  testenv::ScopedEnv messages("LC_MESSAGES", nullptr);
  testenv::ScopedEnv lang("LANG", nullptr);
  for (const Case& c : cases) {
    testenv::ScopedEnv all("LC_ALL", c.locale);
    SetResLanguage(c.chosen);
    ui_.ClearShown();
    CRenameDlg rename(u"Old");
    Ctl<QLineEdit>(rename, 1226)->setText("");
    Ctl<QPushButton>(rename, 1)->click();
    CSaveAsDlg saveAs;
    Ctl<QLineEdit>(saveAs, 1004)->setText("");
    Ctl<QPushButton>(saveAs, 1)->click();
    EXPECT_EQ(Messages(), c.shown) << c.locale;
  }
  // The chosen language is global and TearDown() does not restore it, while other tests expect
  // English texts.
  SetResLanguage(kLangEnglishUS);
}

TEST_F(ProjectDialogs, SaveAsStaysOpenSilentlyWhenTheSaveFails)
{
  std::vector<QString> names;
  // Captured by reference, so changing it later changes what the hook returns.
  bool succeed = false;
  uiShellHooks().saveProjectAs = [&](const kyWChar* name) {
    names.push_back(uiQStr(name));
    return succeed;
  };
  CSaveAsDlg dlg;
  auto* edit = Ctl<QLineEdit>(dlg, 1004);
  EXPECT_EQ(edit->text(), "<Enter Name>");
  EXPECT_EQ(edit->selectedText(), "<Enter Name>");
  edit->setText("Holiday");
  Ctl<QPushButton>(dlg, 1)->click();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(ui_.GetShown().empty());
  succeed = true;
  Ctl<QPushButton>(dlg, 1)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The failed attempt kept the entered name, so the second click passes it again.
  EXPECT_EQ(names, (std::vector<QString>{"Holiday", "Holiday"}));
}

}  // namespace
