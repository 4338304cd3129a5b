// The interface languages with the program's own tables: every entry of the
// Options list relabels the main frame at once, a language in use that the
// list does not offer stays, and Qt's own texts follow the program's
// language, English where the program has no table, with the program's own
// button words where Qt has no translation or its translation lacks the
// button's text; the time-zone and language lists show whole names, and
// Options fits a 1024x768 screen in every language.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QDockWidget>
#include <QFile>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CActionRegistry.h"
#include "CConvertObmFileDlg.h"
#include "CMainFrame.h"
#include "COptionsDlg.h"
#include "appServices.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "optStore.h"
#include "platDirs.h"
#include "resStrings.h"
#include "colourContrast.h"
#include "skinScope.h"
#include "testEnv.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

class OneZone_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    TimeZoneRec_S r;
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time", TZI_S());
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"W. Europe Standard Time"; }
};

// The table files of the Options list's languages.
const std::map<int, std::string> kTags = {
    {1033, "en"}, {2052, "zh_CN"}, {1028, "zh_TW"}, {1054, "th"}, {1029, "cs"},
    {1043, "nl"}, {1036, "fr"},    {1031, "de"},    {1040, "it"}, {1041, "ja"},
    {1046, "pt"}, {1049, "ru"},    {1026, "bg"},    {3082, "es"}, {1055, "tr"}};

// The texts of a table file as written (the ids read here have no escapes);
// empty when the language has no table.
std::map<unsigned, QString> FileTexts(const std::string& tag)
{
  std::map<unsigned, QString> texts;
  std::ifstream in(std::filesystem::path(MIRELTA_STRINGS_DIR) / (tag + ".txt"));
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos)
      continue;
    texts.emplace(std::stoul(line.substr(0, tab)), QString::fromStdString(line.substr(tab + 1)));
  }
  return texts;
}

class Languages : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetTimeZoneProvider(&zones_);
    SetResLanguage(kLangEnglishUS);
    optSetDisplayLanguage(kLangEnglishUS);
    AppServices_S& s = appServices();
    s.resetLocalizedResources = [this] { frame_->ResetLocalizedResources(); };
    s.writeMapPage = [](int, const int*) {};
    // The photo manager and the document are not here.
    hooktest::FillStandIns(s);
  }
  void TearDown() override
  {
    frame_.reset();
    appServices() = AppServices_S();
    SetTimeZoneProvider(nullptr);
    SetResLanguage(kLangEnglishUS);
    uiInstallQtTranslation(kLangEnglishUS);
  }

  OneZone_C zones_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(Languages, EachOptionsEntryRelabelsTheFrameAtOnceAndEntryZeroBringsEnglishBack)
{
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  frame_->Reset();
  const std::map<unsigned, QString> english = FileTexts("en");
  COptionsDlg dlg;
  auto* combo = dlg.findChild<QComboBox*>(uiCtlName(1232));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 15);
  auto* distance = dlg.findChild<QComboBox*>(uiCtlName(1138));
  ASSERT_NE(distance, nullptr);
  const int unit = distance->currentIndex();
  int translated = 0;
  for (int entry = 1; entry <= combo->count(); ++entry) {
    const int index = entry % combo->count();  // entry 0 last
    const int lang = combo->itemData(index).toInt();
    ASSERT_EQ(kTags.count(lang), 1u) << lang;
    std::map<unsigned, QString> texts = FileTexts(kTags.at(lang));
    translated += !texts.empty() && lang != 1033;
    if (texts.empty())
      texts = english;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    ASSERT_EQ(optGetDisplayLanguage(), lang);

    const std::string at = kTags.at(lang);
    EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), texts[46000]) << at;
    EXPECT_EQ(frame_->menuBar()->actions().at(4)->text(), texts[46004]) << at;
    EXPECT_EQ(frame_->GetRightTabs()->tabText(0), texts[245]) << at;
    EXPECT_EQ(frame_->GetLeftTabs()->tabText(1), texts[114]) << at;
    EXPECT_EQ(frame_->findChild<QLabel*>(uiCtlName(1127))->text(), texts[115]) << at;
    EXPECT_EQ(frame_->findChild<QCheckBox*>(uiCtlName(1129))->text(), texts[378]) << at;
    EXPECT_EQ(frame_->findChild<QLabel*>("pane_0")->text(), texts[57345]) << at;
    EXPECT_EQ(dlg.windowTitle(), texts[61194]) << at;
    EXPECT_EQ(frame_->findChild<QDockWidget*>(uiCtlName(32783))->windowTitle(), texts[96]) << at;
    EXPECT_EQ(frame_->GetLocationPane()->text(), texts[32810]) << at;
    EXPECT_EQ(distance->itemText(0), texts[93]) << at;
    EXPECT_EQ(distance->itemText(1), texts[94]) << at;
    EXPECT_EQ(distance->currentIndex(), unit) << at;
    EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1374))->text(), texts[39280]) << at;
    EXPECT_EQ(dlg.findChild<QCheckBox*>(uiCtlName(1274))->text().toStdString(), texts[39450].toStdString()) << at;
    // The toolbar's own commands (no menu item names them): their labels
    // follow with their tooltips, the part of the text after its line feed.
    for (unsigned id : {32998u, 32999u, 33000u, 33001u, 33003u, 33004u, 33006u}) {
      const QString tip = texts[id].section(QStringLiteral("\\n"), 1);
      ASSERT_FALSE(tip.isEmpty()) << at << " " << id;
      QAction* action = frame_->GetActions()->Action(id);
      EXPECT_EQ(action->toolTip(), tip) << at << " " << id;
      EXPECT_EQ(action->text(), tip) << at << " " << id;
    }
    // File > Convert obm Files: every text of the dialog.
    {
      CConvertObmFileDlg convert;
      EXPECT_EQ(convert.windowTitle().toStdString(), texts[39430].toStdString()) << at;
      EXPECT_EQ(convert.findChild<QGroupBox*>()->title().toStdString(), texts[39430].toStdString()) << at;
      QStringList shown;
      for (QLabel* label : convert.findChildren<QLabel*>())
        shown << label->text();
      for (QPushButton* button : convert.findChildren<QPushButton*>())
        shown << button->text();
      shown.sort();
      QStringList expected{texts[39431], texts[39432], texts[39433], texts[39433], texts[61195], texts[61196]};
      expected.sort();
      EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString()) << at;
    }
    // A right click on the toolbar or the menu bar: a named row for the
    // toolbar and one for the panes' bar, nothing else.
    {
      std::unique_ptr<QMenu> menu(frame_->createPopupMenu());
      ASSERT_NE(menu, nullptr) << at;
      QStringList rows;
      for (QAction* row : menu->actions())
        if (row->isVisible() && !row->isSeparator())
          rows << row->text();
      rows.sort();
      QStringList expected{texts[39442], texts[96]};
      expected.sort();
      EXPECT_EQ(rows.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString()) << at;
      EXPECT_FALSE(rows.contains(QStringLiteral("Wnd Tabs"))) << at;
      for (const QString& row : rows)
        EXPECT_FALSE(row.trimmed().isEmpty()) << at;
    }
  }
  EXPECT_GE(translated, 1);
  EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), "&File");
  EXPECT_EQ(frame_->findChild<QLabel*>("pane_0")->text(), "Ready");
}

// The system speaks German; Qt's own buttons speak the program's language.
TEST_F(Languages, QtsOwnButtonsFollowTheProgramsLanguageNotTheSystems)
{
  testenv::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
  auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove('&');
  };
  optSetDisplayLanguage(1036);
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  EXPECT_EQ(cancel(), "Annuler");
  QFileDialog files;
  files.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(files.labelText(QFileDialog::Reject).remove('&'), "Annuler");

  // A choice in Options switches Qt's texts with the program's.
  COptionsDlg dlg;
  auto* combo = dlg.findChild<QComboBox*>(uiCtlName(1232));
  ASSERT_NE(combo, nullptr);
  const int japanese = combo->findData(1041);
  combo->setCurrentIndex(japanese);
  emit combo->activated(japanese);
  EXPECT_EQ(cancel(), QString::fromUtf8("キャンセル"));

  // Without a translation of Qt's (Thai) Qt speaks English, not the system's German.
  struct Case {
    kyLangId lang;
    bool loaded;
    const char* cancel;
  } cases[] = {{1028, true, "取消"}, {1042, true, "취소"}, {1033, true, "Cancel"}, {1054, false, "Cancel"}};
  for (const Case& c : cases) {
    EXPECT_EQ(uiInstallQtTranslation(c.lang), c.loaded) << c.lang;
    EXPECT_EQ(cancel(), QString::fromUtf8(c.cancel)) << c.lang;
  }
}

// Korean, Polish and Slovak have tables but no entry of their own: in use,
// the list shows them, and OK, or picking the entry shown, keeps them.
TEST_F(Languages, ALanguageInUseThatTheListDoesNotOfferIsShownAndKept)
{
  struct Case {
    kyLangId lang;
    const char* tag;
    kyLangId shown;
    const char* english;
  } cases[] = {{1042, "ko", 1042, "Korean"},
               {1045, "pl", 1045, "Polish"},
               {1051, "sk", 1051, "Slovak"},
               {0x0816, "pt", 1046, "Portuguese"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    optSetDisplayLanguage(c.lang);
    frame_ = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame_->OnCreate());
    const QString file = FileTexts(c.tag)[46000];
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(frame_->menuBar()->actions().at(0)->text(), file);
    for (bool pick : {false, true}) {
      COptionsDlg dlg;
      auto* combo = dlg.findChild<QComboBox*>(uiCtlName(1232));
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->currentData().toInt(), c.shown);
      EXPECT_TRUE(combo->currentText().contains(QLatin1String(c.english))) << combo->currentText().toStdString();
      if (pick)
        emit combo->activated(combo->currentIndex());
      dlg.accept();
      EXPECT_EQ(optGetDisplayLanguage(), pick ? c.shown : c.lang);
      EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), file);
    }
    frame_.reset();
  }
}

// Danish has no table: the program speaks English, and Qt's buttons and
// file dialog must not speak Danish beside it.
TEST_F(Languages, ASystemLanguageWithoutATableGivesEnglishQtTextsToo)
{
  testenv::ScopedEnv all("LC_ALL", nullptr);
  testenv::ScopedEnv messages("LC_MESSAGES", nullptr);
  testenv::ScopedEnv lang("LANG", "da_DK.UTF-8");
  ASSERT_EQ(GetUserDefaultUILanguage(), 0x0406);
  optSetDisplayLanguage(0);
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), "&File");
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");
  EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Yes");
  QFileDialog files;
  files.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(files.labelText(QFileDialog::Reject).remove('&'), "Cancel");
}

// The buttons of the program's message box, read while it is up, as the
// user reads them.
QStringList BoxButtons(unsigned type)
{
  QStringList texts;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    poll.stop();
    for (QAbstractButton* b : box->buttons())
      texts << b->text();
    box->reject();
  });
  poll.start(10);
  AppMessageBox(u"Weiter?", type);
  texts.sort();
  return texts;
}

// Qt has no Thai: the program's own boxes still show Thai buttons, from its
// tables, never Qt's English.
TEST_F(Languages, WhereQtHasNoTranslationTheBoxesTakeTheirButtonsFromTheTables)
{
  InstallAppUi();
  const std::map<unsigned, QString> thai = FileTexts("th");
  optSetDisplayLanguage(1054);
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  ASSERT_EQ(uiQtTextLanguage(), kLangEnglishUS);
  struct Case {
    unsigned type;
    std::vector<unsigned> ids;
  } cases[] = {{MB_YESNOCANCEL, {259, 260, 61196}}, {MB_YESNO, {259, 260}}, {MB_OKCANCEL, {61195, 61196}},
               {MB_OK, {61195}}};
  for (const Case& c : cases) {
    QStringList expected;
    for (unsigned id : c.ids)
      expected << thai.at(id);
    expected.sort();
    EXPECT_EQ(BoxButtons(c.type), expected) << c.type;
  }
  // German has Qt's translation, whose Yes keeps its access key.
  frame_.reset();
  optSetDisplayLanguage(1031);
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  EXPECT_EQ(BoxButtons(MB_YESNO), (QStringList{"&Ja", "&Nein"}));
}

// The Cancel button of the program's file and folder dialogs, read while
// each is up.
QStringList FileDialogCancels()
{
  QStringList texts;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    poll.stop();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    texts << (buttons && buttons->button(QDialogButtonBox::Cancel) ? buttons->button(QDialogButtonBox::Cancel)->text()
                                                                   : QStringLiteral("<none>"));
    dialog->reject();
  });
  testenv::TempDir dir;
  const kyWStr_C folder(dir.path().c_str());
  FileDialog_S files;
  files.initialDir = folder;
  files.filter = u"All files (*.*)|*.*||";
  std::vector<kyWStr_C> chosen;
  poll.start(10);
  GetAppUi()->ChooseFiles(files, chosen);
  kyWStr_C chosenFolder;
  poll.start(10);
  GetAppUi()->ChooseFolder(u"", u"", folder.GetBuffer(), chosenFolder);
  return texts;
}

// Qt's translation may lack some of the buttons' texts (Debian's Slovak has
// neither Yes nor No nor the standard Cancel): a box's buttons and the file
// dialogs' Cancel then take the tables' words, one text at a time, and Qt's
// wherever it has them.
TEST_F(Languages, EachButtonTextQtsTranslationLacksComesFromTheTables)
{
  InstallAppUi();
  struct Case {
    kyLangId lang;
    const char* tag;
    QStringList box;  // Yes, No, Cancel, sorted
    const char* cancel;
  } cases[] = {
      {1051, "sk", {QString::fromUtf8("Nie"), QString::fromUtf8("Zrušiť"), QString::fromUtf8("Áno")}, "Zrušiť"},
      {1031, "de", {"&Ja", "&Nein", "Abbrechen"}, "Abbrechen"},
      {1045, "pl", {"&Nie", "&Tak", "Anuluj"}, "Anuluj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    frame_.reset();
    optSetDisplayLanguage(c.lang);
    frame_ = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame_->OnCreate());
    ASSERT_EQ(uiQtTextLanguage(), c.lang) << "Qt's translation is installed";
    EXPECT_EQ(BoxButtons(MB_YESNOCANCEL).join(QLatin1Char('|')).toStdString(),
              c.box.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(FileDialogCancels().join(QLatin1Char('|')).toStdString(), std::string(c.cancel) + "|" + c.cancel);
  }
}

class LongZones_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    TimeZoneRec_S r;
    SetTimeZoneRec(r, u"(UTC+00:00) Coordinated Universal Time", u"UTC", u"Coordinated Universal Time", TZI_S());
    list.push_back(r);
    SetTimeZoneRec(r, u"(UTC-03:00) St. Pierre & Miquelon Standard Time", u"Saint Pierre Standard Time",
                   u"Saint Pierre Standard Time", TZI_S());
    list.push_back(r);
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time", TZI_S());
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"Coordinated Universal Time"; }
};

// The toolbar's and the Options dialog's time-zone boxes, in the program's
// skin, show every zone's name whole, chosen and in the list dropped down.
// Options' box is as wide as its dialog allows on a small screen: a chosen
// name it cannot show whole is its tooltip.
TEST_F(Languages, TimeZoneBoxesShowWholeNames)
{
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  LongZones_C zones;
  SetTimeZoneProvider(&zones);
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  frame_->show();
  COptionsDlg dlg;
  dlg.show();
  for (QComboBox* combo : {frame_->findChild<QComboBox*>(uiCtlName(1128)), dlg.findChild<QComboBox*>(uiCtlName(1145))}) {
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    SCOPED_TRACE(combo->objectName().toStdString());
    const QFontMetrics boxMetrics(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
      combo->setCurrentIndex(i);
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.currentText = combo->currentText();
      const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      const int textWidth = boxMetrics.horizontalAdvance(combo->currentText());
      if (combo->objectName() == uiCtlName(1145) && field.width() < textWidth)
        EXPECT_EQ(combo->toolTip(), combo->currentText());
      else
        EXPECT_GE(field.width(), textWidth) << combo->currentText().toStdString();
    }
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(uitest::PumpUntil([view] { return view->isVisible(); }));
    const QFontMetrics listMetrics(view->font());
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_GE(view->viewport()->width(), listMetrics.horizontalAdvance(combo->itemText(i)))
          << combo->itemText(i).toStdString();
    combo->hidePopup();
  }
}

}  // namespace

namespace {

// Whether the list's own painter draws the item whole in the list's width:
// drawn that wide it is the left part of the item drawn three times as wide
// (a shortened name shows "..." where the whole one goes on).
bool DrawnWhole(QAbstractItemView* view, const QModelIndex& index)
{
  const int width = view->viewport()->width();
  const int height = view->visualRect(index).height();
  auto draw = [&](int w) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.rect = QRect(0, 0, w, height);
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QImage picture(w, height, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    QPainter painter(&picture);
    view->itemDelegateForIndex(index)->paint(&painter, option, index);
    painter.end();
    return picture;
  };
  return draw(width) == draw(3 * width).copy(0, 0, width, height);
}

using testenv::Contrast;

// In a window of 800x600 the toolbar puts its last items (the daylight check
// among them) behind its overflow button: in the skin that button's sign
// stands out from the bar at least 4.5 to 1, as a text would.
TEST_F(Languages, TheToolbarsOverflowButtonIsReadableInTheSkinAt800x600)
{
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  frame_ = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame_->OnCreate());
  frame_->show();
  frame_->resize(800, 600);
  auto* overflow = frame_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(overflow, nullptr);
  ASSERT_TRUE(uitest::PumpUntil([overflow] { return overflow->isVisible(); }));
  uitest::Pump();
  // As the window draws it, on the bar behind it.
  const QImage picture = frame_->grab(QRect(overflow->mapTo(frame_.get(), QPoint(0, 0)), overflow->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ++counts[picture.pixel(x, y) & 0xFFFFFF];
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most)
      std::tie(background, most) = std::make_pair(colour, n);
  double contrast = 0;
  int sign = 0;
  for (const auto& [colour, n] : counts) {
    contrast = std::max(contrast, Contrast(colour, background));
    sign += Contrast(colour, background) >= 3 ? n : 0;
  }
  EXPECT_GE(contrast, 4.5) << QColor(background).name().toStdString();
  // A sign, not a stray pixel.
  EXPECT_GE(sign, 8);
}

// Options, in the skin, with the computer's own zones and each language:
// the whole dialog and every button on a 1024x768 screen (under a title
// bar), and its language and zone lists dropped down show whole names.
TEST_F(Languages, OptionsFitsA1024x768ScreenAndItsListsShowWholeNames)
{
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  SetTimeZoneProvider(nullptr);
  std::map<int, std::string> tags = kTags;
  tags.insert({{1042, "ko"}, {1045, "pl"}, {1051, "sk"}});
  for (const auto& [lang, tag] : tags) {
    SCOPED_TRACE(tag);
    SetResLanguage(static_cast<kyLangId>(lang));
    optSetDisplayLanguage(static_cast<kyLangId>(lang));
    COptionsDlg dlg;
    // The size it asks for, and the size it opens at: Qt opens a window at
    // most two thirds of the screen wide and high, but never smaller than
    // its layout's minimum.
    dlg.ensurePolished();
    const QSize natural = dlg.sizeHint();
    EXPECT_LE(natural.width(), 1024);
    EXPECT_LE(natural.height(), 768 - 30);
    dlg.show();
    ASSERT_TRUE(uitest::PumpUntil([&dlg] { return dlg.isVisible(); }));
    EXPECT_LE(dlg.width(), 1024);
    EXPECT_LE(dlg.height(), 768 - 30);
    const QImage picture = dlg.grab().toImage();
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
      if (!button->isVisible())
        continue;
      const QRect at(button->mapTo(&dlg, QPoint(0, 0)), button->size());
      EXPECT_TRUE(QRect(QPoint(0, 0), QSize(1024, 768 - 30)).contains(at)) << button->text().toStdString();
      // The button is drawn in the picture: its face holds more than one colour.
      const QImage face = picture.copy(at & picture.rect());
      bool drawn = false;
      for (int y = 0; y < face.height() && !drawn; ++y)
        for (int x = 1; x < face.width() && !drawn; ++x)
          drawn = face.pixel(x, y) != face.pixel(0, y);
      EXPECT_TRUE(drawn) << button->text().toStdString();
    }
    for (int id : {1232, 1145}) {
      auto* combo = dlg.findChild<QComboBox*>(uiCtlName(id));
      ASSERT_NE(combo, nullptr);
      combo->showPopup();
      QAbstractItemView* view = combo->view();
      ASSERT_TRUE(uitest::PumpUntil([view] { return view->isVisible(); }));
      for (int i = 0; i < combo->count(); ++i)
        EXPECT_TRUE(DrawnWhole(view, view->model()->index(i, 0))) << id << " " << combo->itemText(i).toStdString();
      combo->hidePopup();
    }
  }
}

}  // namespace
