// The destination list dialog on a real project, offscreen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "../destTestUtil.h"
#include "CDestGridListWnd.h"
#include "CDestListDlg.h"
#include "CDestMgr.h"
#include "CTagSelectorDlg.h"
#include "destListActions.h"
#include "CEventTrigger.h"
#include "appUi.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using desttest::A;

namespace {

// Categories registered before the three destinations are made, and again when a test wants a
// reload.
const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// Tallies bus events while it lives. The bus keeps a pointer to it, so it must stay in place until
// the destructor unsubscribes.
struct Counts {
  int modified = 0, deleted = 0, imported = 0;
  int32_t id = 0;
  Counts()
  {
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* user) {
          auto* self = static_cast<Counts*>(user);
          if (event == DBModified) {
            ++self->modified;
            // Adds 1 when the comparison holds, so deletions are counted in modified and in
            // deleted.
            self->deleted += static_cast<evDBModified_S*>(data)->kind == DBModPOIDeleted;
          } else if (event == DestinationFileImport) {
            ++self->imported;
          }
        },
        this);
  }
  ~Counts() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

class DestListDlg : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    mgr.RegisterSchema(kBuiltIn, false);
    // The tests count on this order: Harbour is row 0, Museum row 1 and Pier row 2. "sea" is
    // shared by Harbour and Pier, so a tag filter can keep two of three.
    mgr.CreateDest(u"Harbour", u"Hotels", u"sea food", 3, u"b1", u"d1", 1, 2);
    mgr.CreateDest(u"Museum", u"Venues", u"art", 4, u"b2", u"d2", 3, 4);
    mgr.CreateDest(u"Pier", u"Venues", u"sea", 1, u"b3", u"pier side", 5, 6);
  }
  void TearDown() override { SetAppUi(nullptr); }
  template <typename W>
  W* Ctl(QWidget* w, int id)
  {
    // Gives null for a missing control without recording a failure.
    return w->findChild<W*>(uiCtlName(id));
  }
  QStringList Names(CDestListDlg& dlg)
  {
    QStringList out;
    QStandardItemModel* m = dlg.Grid()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
      out << m->item(r, 1)->text();
    return out;
  }
  // Replaces the selection with whole rows and makes the first one given the current row, which
  // GetFocusedItem then returns. The list must not be empty, since its first entry is read.
  void SelectRows(CDestListDlg& dlg, std::initializer_list<int> rows)
  {
    dlg.Grid()->clearSelection();
    for (int row : rows)
      dlg.Grid()->selectionModel()->select(dlg.Grid()->Model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves only the current cell; otherwise it could change the rows just selected.
    dlg.Grid()->selectionModel()->setCurrentIndex(dlg.Grid()->Model()->index(*rows.begin(), 1),
                                                  QItemSelectionModel::NoUpdate);
  }

  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
};

}  // namespace

TEST_F(DestListDlg, SearchAndTagFiltersNeverActTogether)
{
  CDestListDlg dlg;
  QListWidget* tags = Ctl<QListWidget>(&dlg, 1312);
  ASSERT_EQ(tags->count(), 3);  // sea, food, art
  EXPECT_EQ(Names(dlg), QStringList({"Harbour", "Museum", "Pier"}));
  tags->item(0)->setSelected(true);
  // Selecting an item from code is not a click, so the handler is called by hand.
  dlg.OnTagListClick();
  EXPECT_EQ(Names(dlg), QStringList({"Harbour", "Pier"}));
  // setText alone has to start the search, and lower case "museum" finds "Museum".
  Ctl<QLineEdit>(&dlg, 1226)->setText("museum");  // typing clears the tag
  EXPECT_TRUE(tags->selectedItems().isEmpty());
  EXPECT_EQ(Names(dlg), QStringList({"Museum"}));
  tags->item(2)->setSelected(true);  // art: clicking a tag clears the search
  dlg.OnTagListClick();
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1226)->text(), "");
  EXPECT_EQ(Names(dlg), QStringList({"Museum"}));
  dlg.OnClearTagFilter();
  EXPECT_EQ(Names(dlg).size(), 3);
}

TEST_F(DestListDlg, ClosingTheProjectEmptiesTheListAndItsTags)
{
  CDestListDlg dlg;
  ASSERT_EQ(Names(dlg).size(), 3);
  // The dialog stays open, so it has to let go of the project's items by itself.
  CProjectMgr::g_PrjMgr().CloseActiveProject();
  EXPECT_EQ(Names(dlg), QStringList());
  EXPECT_EQ(Ctl<QListWidget>(&dlg, 1312)->count(), 0);
  EXPECT_EQ(dlg.Grid()->GetFocusedItem(), nullptr);
}

TEST_F(DestListDlg, InPlaceEditsWriteToTheDestinationShownWhenTypingBegan)
{
  CDestListDlg dlg;
  Counts counts;
  SelectRows(dlg, {0});
  // Loads the destination into the edit boxes, as the check of "d1" shows.
  dlg.SelectPOI(dlg.Grid()->GetFocusedItem()->GetPOIKey());
  QPlainTextEdit* description = Ctl<QPlainTextEdit>(&dlg, 1205);
  EXPECT_EQ(description->toPlainText(), "d1");
  EXPECT_FALSE(dlg.IsTimerActive(CDestListDlg::kDescriptionTimer));  // shown, not typed
  description->setPlainText("new words");
  EXPECT_TRUE(dlg.IsTimerActive(CDestListDlg::kDescriptionTimer));
  // Another row is chosen before the timer ran out: the typed text still
  // belongs to Harbour.
  CDestItem* harbour = dlg.Grid()->GetFocusedItem();
  // Keeps the key, so the destination is looked up afresh after the write instead of trusting an
  // old pointer.
  const qelObjKey_S harbourKey = harbour->GetPOIKey();
  // The handler is called directly, which saves waiting for the real timer.
  dlg.OnTimer(CDestListDlg::kDescriptionTimer);
  EXPECT_EQ(counts.modified, 1);
  EXPECT_EQ(A(mgr.FindByPOI(qelResolveAs<qelPOI_C>(harbourKey, qelUT_POI))->GetDescription()), "new words");

  // A brief holding U+4E2D is refused with message 301.
  ui.ClearShown();
  QLineEdit* brief = Ctl<QLineEdit>(&dlg, 1227);
  // Key code 0 with a text: the line edit inserts the text of the event, so any character can be
  // typed without a matching key.
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x4E2D)));
  QApplication::sendEvent(brief, &typed);
  EXPECT_TRUE(dlg.IsTimerActive(CDestListDlg::kBriefTimer));
  dlg.OnTimer(CDestListDlg::kBriefTimer);
  EXPECT_EQ(ui.GetShown().size(), 1u);
  // Still the one change from the description; the refused brief was not written.
  EXPECT_EQ(counts.modified, 1);

  // Two rows selected: the boxes empty and disable, and emptying them
  // writes nothing.
  SelectRows(dlg, {0, 1});
  dlg.UpdateButtons();
  EXPECT_EQ(brief->text(), "");
  EXPECT_FALSE(brief->isEnabled());
  // Boxes emptied by the dialog do not count as typing, so no write of empty tags is pending.
  EXPECT_FALSE(dlg.IsTimerActive(CDestListDlg::kTagsTimer));
}

TEST_F(DestListDlg, PendingEditIsSavedToItsRowBeforeTheSelectionChanges)
{
  CDestListDlg dlg;
  QLineEdit* brief = Ctl<QLineEdit>(&dlg, 1227);
  QPlainTextEdit* description = Ctl<QPlainTextEdit>(&dlg, 1205);
  // Selects the row to read its key, so the selection is changed afterwards.
  auto keyOf = [&](int row) {
    SelectRows(dlg, {row});
    return dlg.Grid()->GetFocusedItem()->GetPOIKey();
  };
  // Goes from the key to the manager's current item on each call, so the checks read stored data
  // and not the edit boxes.
  auto itemOf = [&](const qelObjKey_S& key) { return mgr.FindByPOI(qelResolveAs<qelPOI_C>(key, qelUT_POI)); };
  auto typeInto = [](QWidget* box, const QString& text) {
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &typed);
  };
  const qelObjKey_S harbour = keyOf(0), museum = keyOf(1);

  // Typed into Harbour, then Museum picked before the timer ran out.
  SelectRows(dlg, {0});
  dlg.SelectPOI(harbour);
  // Behind the two characters of "b1", so typing x gives "b1x".
  brief->setCursorPosition(2);
  typeInto(brief, "x");
  description->moveCursor(QTextCursor::End);
  typeInto(description, "y");
  // If no edit were pending here, the checks below would not show that a change of row saves it.
  ASSERT_TRUE(dlg.IsTimerActive(CDestListDlg::kBriefTimer));
  SelectRows(dlg, {1});
  // Moving the boxes to Museum must first write the pending texts to Harbour.
  dlg.SelectPOI(museum);
  EXPECT_EQ(A(itemOf(harbour)->GetBrief()), "b1x");
  EXPECT_EQ(A(itemOf(harbour)->GetDescription()), "d1y");
  EXPECT_EQ(A(itemOf(museum)->GetBrief()), "b2");
  EXPECT_EQ(A(itemOf(museum)->GetDescription()), "d2");
  EXPECT_EQ(brief->text(), "b2");
  // Both edits are saved, so their timers must stop; otherwise they would fire later with Museum's
  // texts in the boxes.
  EXPECT_FALSE(dlg.IsTimerActive(CDestListDlg::kBriefTimer));
  EXPECT_FALSE(dlg.IsTimerActive(CDestListDlg::kDescriptionTimer));

  // Typed into Museum, then two rows selected: the boxes empty, the typed
  // text is Museum's.
  brief->setCursorPosition(2);
  typeInto(brief, "z");
  SelectRows(dlg, {0, 1});
  // Two selected rows empty the boxes, so the z has to be saved to Museum before that, as "b2z".
  dlg.UpdateButtons();
  EXPECT_EQ(brief->text(), "");
  EXPECT_EQ(A(itemOf(museum)->GetBrief()), "b2z");
  EXPECT_EQ(A(itemOf(harbour)->GetBrief()), "b1x");
}

TEST_F(DestListDlg, TagPickedWithTheSelectorIsSaved)
{
  CDestListDlg dlg;
  SelectRows(dlg, {0});
  const qelObjKey_S harbour = dlg.Grid()->GetFocusedItem()->GetPOIKey();
  dlg.SelectPOI(harbour);
  // Queued before the click, because the click returns only after the selector has closed. The
  // lambda runs while the selector is open, picks the tag and closes it with reject().
  QTimer::singleShot(0, [] {
    auto* selector = qobject_cast<QDialog*>(uitest::TopLevel("dlg_320"));
    ASSERT_NE(selector, nullptr);
    auto* list = selector->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> art = list->findItems("art", Qt::MatchExactly);
    ASSERT_EQ(art.size(), 1);
    list->setCurrentItem(art[0]);
    static_cast<CTagSelectorDlg*>(selector)->OnListClick();
    selector->reject();
  });
  Ctl<QPushButton>(&dlg, 1310)->click();
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1228)->text(), "sea food art");
  // The text came from the selector and not from the keyboard, yet it must start the tag timer or
  // it would never be saved.
  ASSERT_TRUE(dlg.IsTimerActive(CDestListDlg::kTagsTimer));
  dlg.OnTimer(CDestListDlg::kTagsTimer);
  EXPECT_EQ(A(mgr.FindByPOI(qelResolveAs<qelPOI_C>(harbour, qelUT_POI))->GetTagText()), "sea food art");
}

TEST_F(DestListDlg, RemoveImportExportAndReloads)
{
  const std::string file = p.dir.file("all.dst");
  const std::string answers = p.dir.file("answers.txt");
  // Answers in the order they are used: OnExport takes the dialog reply and the first file,
  // OnRemove the "yes", and OnImport the two files split by a bar.
  std::ofstream(answers) << "dialog 313: ok\nfiles: " << file << "\nyes\nfiles: " << file << "|" << file << "\n";
  FileScriptedUi_C fui;
  ASSERT_TRUE(fui.Load(QString::fromStdString(answers), QString::fromStdString(p.dir.file("shown.txt"))));
  SetAppUi(&fui);
  CDestListDlg dlg;
  Counts counts;
  // Exports before anything is removed, so the file holds all three destinations.
  dlg.OnExport();
  ASSERT_TRUE(std::filesystem::exists(file));

  SelectRows(dlg, {0, 2});
  EXPECT_TRUE(Ctl<QToolButton>(&dlg, 1306)->isEnabled());  // the buttons follow the selection
  dlg.OnRemove();
  EXPECT_EQ(counts.deleted, 2);
  EXPECT_EQ(Names(dlg), QStringList({"Museum"}));

  dlg.OnImport();  // the same file twice: twice the destinations
  // One event for the whole import, although two files were read.
  EXPECT_EQ(counts.imported, 1);
  // Museum was left, and the file adds three destinations each time: 1 + 3 + 3 = 7.
  EXPECT_EQ(Names(dlg).size(), 7);
  // fui is a local object, so the global pointer goes back to the fixture's ui before fui is
  // destroyed.
  SetAppUi(&ui);

  // A reload of the manager's items refills the grid with the new ones.
  mgr.RegisterSchema(kBuiltIn, false);
  std::vector<CDestItem*> all;
  mgr.GetAllDests(all);
  dlg.Grid()->selectAll();
  std::vector<CDestItem*> shown;
  dlg.Grid()->GetSelectedItems(shown);
  // Equal pointers in equal order: the grid holds the new items and none from before the reload.
  EXPECT_EQ(shown, all);
}

// Import and export choose destination files under one filter whose type
// names speak the interface language.
TEST_F(DestListDlg, FileChoosersNameTheirTypesInTheInterfaceLanguage)
{
  struct Case {
    kyLangId lang;
    // Pairs of a type name and its pattern split by bars, with two bars at the end. Only the type
    // names change with the language.
    const char* filter;
  } cases[] = {{kLangEnglishUS, "Destination File (*.dst)|*.dst|All Files|*.*||"},
               {0x0407, "Zieldatei (*.dst)|*.dst|Alle Dateien|*.*||"},
               {0x0411, "目的地ファイル (*.dst)|*.dst|すべてのファイル|*.*||"},
               {0x0419, "Файл пунктов назначения (*.dst)|*.dst|Все файлы|*.*||"}};
  // One dialog serves all languages, so the filter must be built at each call and not once at
  // construction.
  CDestListDlg dlg;
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    // Cancelling ends the chooser without a file, so nothing is imported and only the filter it
    // was given is looked at.
    ui.QueueCancel();
    dlg.OnImport();
    ui.QueueCancel();
    // The chooser must come up even with no destinations to export.
    destExportToChosenFile({});
    // One chooser from the import and one from the export; the loop below then holds both to the
    // same filter.
    ASSERT_EQ(ui.GetShown().size(), 2u) << c.lang;
    for (const auto& shown : ui.GetShown())
      EXPECT_EQ(A(shown.caption), c.filter) << c.lang;
  }
  // The language setting outlives the test, so English is put back.
  SetResLanguage(kLangEnglishUS);
}
