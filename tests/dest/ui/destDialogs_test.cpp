// The tag selector and the category name dialog over small stand-ins for
// the destination manager, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>
#include <string>

#include "CEditCategoryDlg.h"
#include "CTagSelectorDlg.h"
#include "appUi.h"
#include "optStore.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// Tag names and the tag text syntax: blanks and tabs separate, double
// quotes group, an unclosed quote runs to the end.
class Tags_C : public destTagSource_V {
public:
  // Public, so a test can change the names after a dialog has read them.
  std::vector<kyWStr_C> names;
  void GetTagNames(std::vector<kyWStr_C>& out) override { out = names; }
  // Appends to tokens without clearing it. The text "Fast food" x, with its quotes, gives the two
  // tokens Fast food and x.
  void SplitTags(const kyWChar* text, std::vector<kyWStr_C>& tokens) override
  {
    std::u16string s(text);
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
      // Blanks at the end of the text bring i to its size, and no further token may be started
      // there.
      if (i >= s.size())
        break;
      size_t end;
      std::u16string token;
      if (s[i] == u'"') {
        end = s.find(u'"', i + 1);
        // Takes what lies between the quotes: for "Fast food" at i = 0 the closing quote is at 10,
        // so 10 - 0 - 1 = 9 characters are copied from position 1.
        token = s.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1);
        // Scanning goes on right behind the closing quote, so no blank is needed before the next
        // token.
        i = end == std::u16string::npos ? s.size() : end + 1;
      } else {
        // Only a blank or tab ends a plain token; a quote in the middle of a word stays part of
        // it.
        end = s.find_first_of(u" \t", i);
        token = s.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
        i = end == std::u16string::npos ? s.size() : end;
      }
      // A pair of quotes with nothing between them gives no token.
      if (!token.empty())
        tokens.push_back(kyWStr_C(token.c_str()));
    }
  }
};

class Categories_C : public destCategorySource_V {
public:
  // The index is the category id. The sixth name, id 5, has no box in the dialog.
  std::vector<QString> names{"default", "Venues", "Restaurants", "Hotels", "Transportation", "Others"};
  // Counts calls of SetCategoryName, so a test can tell "never stored" from "stored the same text
  // again".
  int writes = 0;
  int GetCategoryCount() override { return int(names.size()); }
  kyWStr_C GetCategoryName(int id) override
  {
    // An id out of range gives an empty name, which lets the dialog ask for all its ids even when
    // the project has fewer.
    return id >= 0 && id < int(names.size()) ? uiKyStr(names[size_t(id)]) : kyWStr_C();
  }
  void SetCategoryName(const kyWChar* name, int id) override
  {
    ++writes;
    // at() throws for an id that does not exist; a negative id turns into a huge index and throws
    // too. The vector never grows here.
    names.at(size_t(id)) = uiQStr(name);
  }
};

// Finds a control by its type and the object name made from its id. A missing one is recorded as a
// failure but null is still returned, so use this only for controls that must exist.
template <typename W>
W* Ctl(QWidget* dlg, int id)
{
  W* w = dlg->findChild<W*>(uiCtlName(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Sends a full left click through sendEvent, so its effects are there on return without running an
// event loop. In the release the left button is the cause but no longer among the held buttons,
// hence Qt::NoButton.
void ClickAt(QWidget* viewport, QPoint at)
{
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QApplication::sendEvent(viewport, &release);
}

class DestDialogs : public ::testing::Test {
protected:
  void SetUp() override { SetAppUi(&ui); }
  // ui dies with the fixture, so the global pointer to it is cleared first.
  void TearDown() override { SetAppUi(nullptr); }
  ScriptedUi_C ui;
};

}  // namespace

TEST_F(DestDialogs, TagSelectorAppendsTheClickedName)
{
  Tags_C tags;
  tags.names = {kyWStr_C(u"Food"), kyWStr_C(u"Cafe"), kyWStr_C(u"Fast food")};
  QLineEdit owner;
  CTagSelectorDlg dlg(&owner, tags);
  // Shown before any click, because the clicks are aimed at the laid-out rectangles of the rows.
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Tag Selector");
  EXPECT_EQ(Ctl<QPushButton>(&dlg, 1273)->text(), "Close");
  QListWidget* list = Ctl<QListWidget>(&dlg, 1327);
  ASSERT_EQ(list->count(), 3);

  auto click = [&](int row) {
    ClickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
  };
  // The owner text is set anew for each case, so the cases do not build on each other. The third
  // and fourth both click row 0 and both must append, so clicking the row that is already selected
  // has to count. A name with a blank goes in quoted, or it would be read back as two tokens.
  struct Case {
    const char* before;
    int row;
    const char* after;
  } cases[] = {
      {"Food", 1, "Food Cafe"},
      {"Food Cafe", 1, "Food Cafe"},  // present: nothing added
      {"", 0, "Food"},                // no leading blank
      {"food", 0, "food Food"},       // tokens match with case
      {"Food", 2, "Food \"Fast food\""},
      {"\"Fast food\" x", 2, "\"Fast food\" x"},
  };
  for (const Case& c : cases) {
    owner.setText(c.before);
    click(c.row);
    EXPECT_EQ(owner.text(), c.after) << c.before << " + row " << c.row;
  }

  // A click beside the names changes nothing.
  owner.setText("Food");
  // The last case left a row selected, and OnListClick would find it.
  list->clearSelection();
  ClickAt(list->viewport(), QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2));
  // Called directly as well, so the handler itself is tried with no row selected.
  dlg.OnListClick();
  EXPECT_EQ(owner.text(), "Food");

  // Close hides the selector and keeps it, with the names it was made with.
  tags.names.clear();
  Ctl<QPushButton>(&dlg, 1273)->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  dlg.show();
  // The source is empty by now, so three rows prove that showing the dialog again does not reread
  // the names.
  EXPECT_EQ(list->count(), 3);
}

TEST_F(DestDialogs, TagSelectorOutlivesItsOwner)
{
  Tags_C tags;
  tags.names = {kyWStr_C(u"Food")};
  // Held by pointer so that it can be destroyed while the dialog still lives.
  auto owner = std::make_unique<QLineEdit>();
  CTagSelectorDlg dlg(owner.get(), tags);
  QListWidget* list = Ctl<QListWidget>(&dlg, 1327);
  // With a row chosen, the missing owner is the only thing that can stop the handler.
  list->setCurrentRow(0);
  owner.reset();
  dlg.OnListClick();  // no owner: nothing happens
  SUCCEED();
}

TEST_F(DestDialogs, CategoryNamesShowTheFirstFive)
{
  Categories_C cats;
  CEditCategoryDlg dlg(cats);
  EXPECT_EQ(dlg.windowTitle(), "Edit Category Name");
  EXPECT_EQ(Ctl<QPushButton>(&dlg, 1273)->text(), "Set As Default");
  EXPECT_EQ(Ctl<QPushButton>(&dlg, 1)->text(), "OK");
  EXPECT_EQ(Ctl<QPushButton>(&dlg, 2)->text(), "Cancel");
  const char* shown[] = {"default", "Venues", "Restaurants", "Hotels", "Transportation"};
  // Box 1226 + i edits category id i, and label 1308 + i counts from 1: id 0 reads "1.".
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1226 + i)->text(), shown[i]);
    EXPECT_EQ(Ctl<QLabel>(&dlg, 1308 + i)->text(), QString("%1.").arg(i + 1));
  }
  // Searched directly, since Ctl would record the expected absence as a failure.
  EXPECT_EQ(dlg.findChild<QLineEdit*>(uiCtlName(1231)), nullptr);

  // A project with fewer categories shows empty boxes for the missing ids.
  cats.names.resize(3);
  CEditCategoryDlg fewer(cats);
  // Box 1229 stands for id 3, while only ids 0 to 2 are left.
  EXPECT_EQ(Ctl<QLineEdit>(&fewer, 1229)->text(), "");
}

TEST_F(DestDialogs, CategoryNamesAreCheckedBeforeAnyIsStored)
{
  // The length limit lies between 15 and 16 characters. U+00E9 passes and U+4E2D does not.
  struct Case {
    const char* name;
    QString text;
    bool valid;
  } cases[] = {
      {"15 characters", QString(15, 'x'), true},
      {"16 characters", QString(16, 'x'), false},
      {"empty", "", false},
      {"Latin-1 letter", QString::fromUtf16(u"Caf\u00e9"), true},
      {"CJK character", QString::fromUtf16(u"\u4e2d"), false},
  };
  for (const Case& c : cases) {
    Categories_C cats;
    CEditCategoryDlg dlg(cats);
    dlg.show();
    Ctl<QLineEdit>(&dlg, 1226)->setText("First");
    // The text under test goes into id 2, behind a valid new name in id 0. A dialog that stored
    // each name as it checked it would already have written "First" when it met the bad one.
    Ctl<QLineEdit>(&dlg, 1228)->setText(c.text);
    ui.ClearShown();
    Ctl<QPushButton>(&dlg, 1)->click();
    if (c.valid) {
      EXPECT_TRUE(ui.GetShown().empty()) << c.name;
      EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
      EXPECT_EQ(cats.names[0], "First") << c.name;
      EXPECT_EQ(cats.names[2], c.text) << c.name;
      EXPECT_EQ(cats.names[5], "Others") << c.name;
      continue;
    }
    // ASSERT, because the first message is read next.
    ASSERT_EQ(ui.GetShown().size(), 1u) << c.name;
    EXPECT_EQ(uiQStr(ui.GetShown()[0].text),
              "Empty name or invalid string(only English or Digit is vaild for the name field). Please input the "
              "name again.");
    EXPECT_EQ(ui.GetShown()[0].type, unsigned(MB_OK));
    EXPECT_TRUE(dlg.isVisible()) << c.name;
    // Not even the valid names before the refused one are stored.
    EXPECT_EQ(cats.writes, 0) << c.name;
    EXPECT_EQ(cats.names[0], "default") << c.name;
    // The refused text is left selected, so typing replaces it. For the empty case both sides are
    // "".
    EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1228)->selectedText(), c.text) << c.name;
  }
}

TEST_F(DestDialogs, SetAsDefaultStoresTheNamesForNewProjects)
{
  Categories_C cats;
  {
    CEditCategoryDlg dlg(cats);
    dlg.show();
    // The last box holds the bad name, so the four valid ones before it must be held back too.
    Ctl<QLineEdit>(&dlg, 1230)->setText(QString::fromUtf16(u"\u4e2d"));
    Ctl<QPushButton>(&dlg, 1273)->click();
    // Refused: nothing stored anywhere and Cancel still there.
    EXPECT_EQ(cats.writes, 0);
    // Six names before anything was stored, five afterwards; the size shows whether the defaults
    // were written.
    EXPECT_EQ(optGetDefaultCategory().size(), 6u);
    EXPECT_TRUE(Ctl<QPushButton>(&dlg, 2)->isEnabled());

    const char* names[] = {"Home", "Work", "Food", "Sleep", "Trains"};
    for (int i = 0; i < 5; ++i)
      Ctl<QLineEdit>(&dlg, 1226 + i)->setText(names[i]);
    Ctl<QPushButton>(&dlg, 1273)->click();
    // The project has the new names by now, so Cancel is no longer offered, yet the dialog stays
    // open.
    EXPECT_FALSE(Ctl<QPushButton>(&dlg, 2)->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(cats.names[4], "Trains");
    EXPECT_EQ(cats.names[5], "Others");  // passed along, ignored by the store
    const std::vector<kyWStr_C> stored = optGetDefaultCategory();
    ASSERT_EQ(stored.size(), 5u);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(uiQStr(stored[size_t(i)]), names[i]);
  }

  // Cancel stores nothing.
  CEditCategoryDlg dlg(cats);
  dlg.show();
  Ctl<QLineEdit>(&dlg, 1226)->setText("Changed");
  Ctl<QPushButton>(&dlg, 2)->click();
  // "Home" comes from the Set As Default step above; "Changed" was typed but never stored.
  EXPECT_EQ(cats.names[0], "Home");
}

TEST_F(DestDialogs, CategoryDialogKeepsItsPlace)
{
  Categories_C cats;
  {
    CEditCategoryDlg dlg(cats);
    dlg.show();
    dlg.resize(520, 310);
    // The size must be kept when the dialog is cancelled, not only after OK.
    dlg.reject();
  }
  CEditCategoryDlg again(cats);
  // Read without showing the dialog, so the size has to be restored during construction.
  EXPECT_EQ(again.size(), QSize(520, 310));
}
