// The Options dialog: what it shows from the options store, the record its
// OK leaves, the language change that applies at once, and the text fields'
// numbers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <set>
#include <string>

#include "COptionsDlg.h"
#include "appServices.h"
#include "hookStandIns.h"
#include "kyCmdRegistry.h"
#include "optStore.h"
#include "platRegistry.h"
#include "resStrings.h"
#include "stringTableScope.h"
#include "testEnv.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// A fixed list of two zones, given with New York first so that sorting shows, and Berlin as the
// current zone, so that results do not depend on the machine's own zone.
class Zones_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    TimeZoneRec_S r;
    TZI_S t;
    SetTimeZoneRec(r, u"(UTC-05:00) New York", u"Eastern Standard Time", u"Eastern Standard Time", t);
    list.push_back(r);
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time", t);
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"W. Europe Standard Time"; }
};

// Turns a recorded file of two-byte characters into plain text by keeping the low byte of each
// pair, which is right for ASCII text only.
std::string RecordText(const std::string& path)
{
  std::vector<unsigned char> b = testenv::ReadBytes(path);
  std::string out;
  // Starts at 2 to skip the byte order mark; the bytes FF FE 74 00 give "t". The test on i + 1
  // drops an odd last byte.
  for (size_t i = 2; i + 1 < b.size(); i += 2)
    out.push_back(static_cast<char>(b[i]));
  return out;
}

class OptionsDlg : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Without this key every option reads as its default, so no test sees what an earlier one or
    // the user stored.
    plat::Registry(plat::RegRoot::CurrentUser)
        ->DeleteKey(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting");
    SetTimeZoneProvider(&zones_);
    SetResLanguage(kLangEnglishUS);
    AppServices_S& s = appServices();
    // The two hooks only count their calls. They capture the fixture, so TearDown has to replace
    // the services before it is destroyed.
    s.resetLocalizedResources = [this] { ++relabels_; };
    s.writeMapPage = [this](int, const int*) { ++mapPages_; };
    // The photo manager and the document are not here.
    hooktest::FillStandIns(s);
  }
  void TearDown() override
  {
    appServices() = AppServices_S();
    // The provider was set as a bare pointer to zones_, which dies with the fixture.
    SetTimeZoneProvider(nullptr);
    SetResLanguage(kLangEnglishUS);
  }

  // Finds a control by the object name made from its number. A missing control or one of another
  // type fails the test here, but null is still returned, because gtest's ASSERT macros work only
  // in functions that return void.
  template <typename W>
  static W* Ctl(QWidget* dlg, int id)
  {
    W* w = dlg->findChild<W*>(uiCtlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }

  Zones_C zones_;
  int relabels_ = 0;
  int mapPages_ = 0;
};

TEST_F(OptionsDlg, EmptyRegistryShowsTheDefaultsAndOkRecordsThemAll)
{
  COptionsDlg dlg;
  EXPECT_EQ(dlg.objectName(), "dlg_170");
  EXPECT_EQ(dlg.windowTitle(), "Options");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1138)->currentText(), "Metric");
  EXPECT_TRUE(Ctl<QRadioButton>(&dlg, 1139)->isChecked());
  EXPECT_FALSE(Ctl<QRadioButton>(&dlg, 1140)->isChecked());
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1175)->text(), "60");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1233)->currentText(), "minutes");
  // The dialog is never put on the screen, so isVisible() would be false for every control;
  // isHidden() is true only for one hidden on its own account.
  EXPECT_TRUE(Ctl<QLabel>(&dlg, 1177)->isHidden());
  // The provider gives New York first, so Berlin at index 0 proves the list was reordered.
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1145)->itemText(0), "(UTC+01:00) Berlin") << "sorted";
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1145)->currentText(), "(UTC+01:00) Berlin") << "the computer's zone";
  EXPECT_FALSE(Ctl<QCheckBox>(&dlg, 1373)->isChecked());
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1172)->text(), "120");
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1179)->text(), "50");
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1169)->text(), "240");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1318)->currentData().toInt(), 0) << "an English interface: global";
  EXPECT_FALSE(Ctl<QCheckBox>(&dlg, 1259)->isChecked());
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->currentText(), "English");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->count(), 15);
  EXPECT_TRUE(Ctl<QCheckBox>(&dlg, 1274)->isHidden());
  EXPECT_EQ(Ctl<QCheckBox>(&dlg, 1274)->size(), QSize(0, 0));

  testenv::TempDir dir;
  const std::string record = dir.file("options.cmd");
  // Opened only now, so that the record holds what OK writes and nothing from building the dialog.
  g_CmdRegistry()->OpenRecordFiles(kyWStr_C(record.c_str()).GetBuffer(), nullptr);
  Ctl<QPushButton>(&dlg, 1)->click();
  // Closed before the file is read back, so that the whole record is in it.
  g_CmdRegistry()->CloseRecordFiles();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The zone goes in by its standard name, not the text shown in the list, and the language stays
  // "0" although the list shows English: showing a default does not turn it into a choice.
  EXPECT_EQ(RecordText(record),
            "toolOptions( { \"chinaGoogleMap\" : \"false\" , \"displayLanguage\" : \"0\" , "
            "\"flickrAccount\" : \"\" , \"groupPhotoDistance\" : \"50\" , \"kmzMaxPhotoEdgeSize\" : "
            "\"240\" , \"latlng\" : \"dms\" , \"maxPhotoDiffTime\" : \"120\" , \"photoTimeZone\" : "
            "\"W. Europe Standard Time\" , \"preloadDestFile\" : \"false\" , "
            "\"separateTrackInterval\" : \"60\" , \"unit\" : \"metric\" } );\r\r\n");
}

TEST_F(OptionsDlg, ShowsStoredValuesAndOkStoresWhatTheControlsHold)
{
  // A sink that ignores the unit change. It captures nothing, so it may outlive this test.
  optSetUnitSink([](bool, int) {});
  // The store is filled before the dialog is built, because the constructor is what reads it into
  // the controls.
  optSetDistanceUnit(1);
  optSetLatLongUnit(1);
  optSetSeparateTrackTimeUnit(1);
  optSetPresetPhotoTimeZone(u"Eastern Standard Time");
  optSetPhotoDaylightSaving(true);
  optSetGoogleMapServerID(2);
  optSetUseChinaGoogleMap(true);
  optSetDisplayLanguage(1031);
  COptionsDlg dlg;
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1138)->currentText(), "Imperial");
  EXPECT_TRUE(Ctl<QRadioButton>(&dlg, 1140)->isChecked());
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1233)->currentText(), "seconds");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1145)->currentText(), "(UTC-05:00) New York");
  EXPECT_TRUE(Ctl<QCheckBox>(&dlg, 1373)->isChecked());
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1318)->currentText(), "maps.google.ru");
  EXPECT_TRUE(Ctl<QCheckBox>(&dlg, 1259)->isChecked());
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->currentText(), "Deutsch / German (Germany)");

  // Numbers are the leading digits of a text; none give 0.
  Ctl<QLineEdit>(&dlg, 1175)->setText("12abc");
  Ctl<QLineEdit>(&dlg, 1172)->setText("");
  // A leading minus sign counts as part of the number and there is no lower limit, so -7 is stored
  // as it is.
  Ctl<QLineEdit>(&dlg, 1179)->setText("-7");
  Ctl<QRadioButton>(&dlg, 1139)->click();
  Ctl<QComboBox>(&dlg, 1138)->setCurrentIndex(0);
  Ctl<QPushButton>(&dlg, 1)->click();
  // The typed number is stored unconverted: the unit is still seconds, yet "12abc" gives 12 here.
  EXPECT_EQ(optGetSeparateTrackMinute(), 12);
  EXPECT_EQ(optGetMaxDiffPhotoTime(), 0);
  EXPECT_EQ(optGetGroupPhotoDistance(), -7);
  EXPECT_EQ(optGetLatLongUnit(), 0);
  EXPECT_EQ(optGetDistanceUnit(), 0);
  EXPECT_EQ(optGetSeparateTrackTimeUnit(), 1);
  EXPECT_EQ(optGetGoogleMapServerID(), 2);
}

// Qt's zone data names several zones alike (five "Eastern Standard Time",
// three "Greenwich Mean Time"): the list still tells each zone apart, and OK
// without a touch keeps whichever zone is stored.
TEST_F(OptionsDlg, OkWithoutATouchKeepsEveryStoredZoneAndNoTwoZonesReadTheSame)
{
  SetTimeZoneProvider(nullptr);
  TimeZoneList_T zones;
  ASSERT_TRUE(LoadTimeZoneList(zones));
  // Guards against a pass that proves nothing: with a short or empty list the checks below would
  // hold trivially.
  ASSERT_GT(zones.size(), 100u);
  {
    COptionsDlg dlg;
    QComboBox* list = Ctl<QComboBox>(&dlg, 1145);
    ASSERT_EQ(static_cast<size_t>(list->count()), zones.size());
    // insert() reports false for a text already in the set, so the first repeated entry fails by
    // name.
    std::set<QString> texts;
    for (int i = 0; i < list->count(); ++i)
      EXPECT_TRUE(texts.insert(list->itemText(i)).second) << list->itemText(i).toStdString();
  }
  // Every zone through OK, the list read from the system once above and
  // handed to each dialog as it is.
  class Loaded_C : public TimeZoneProvider_V {
  public:
    // Keeps a reference, so the list must outlive the provider; LoadZones hands each dialog its
    // own copy.
    explicit Loaded_C(const TimeZoneList_T& zones) : zones_(zones) {}
    bool LoadZones(TimeZoneList_T& list) override
    {
      list = zones_;
      return true;
    }
    // No current zone is named, so a dialog that lost the stored zone could not land on the right
    // one through this fallback.
    std::u16string CurrentStdName() override { return u""; }

  private:
    const TimeZoneList_T& zones_;
  } loaded(zones);
  SetTimeZoneProvider(&loaded);
  for (const TimeZoneRec_S& zone : zones) {
    const std::u16string key = zone.stdName;
    optSetPresetPhotoTimeZone(key.c_str());
    COptionsDlg dlg;
    Ctl<QPushButton>(&dlg, 1)->click();
    EXPECT_EQ(std::u16string(optGetPresetPhotoTimeZone().GetBuffer()), key)
        << QString::fromStdU16String(key).toStdString();
  }
}

// The photo time zone as the options store holds it, not as the getter
// reads it (an empty text reads as the computer's zone).
std::u16string StoredPhotoZone()
{
  plat::RegValue v;
  // A missing value gives a text that no zone has, so the comparison fails with a readable
  // message.
  if (!plat::Registry(plat::RegRoot::CurrentUser)
           ->GetValue(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting", u"PresetPhotoTimeZone", v))
    return u"<missing>";
  std::u16string text;
  // Joins two bytes, low one first, into a character: 47 00 becomes 0x0047, "G". Trailing zeros
  // are cut off afterwards, since the stored data may include the terminator.
  for (size_t i = 0; i + 1 < v.data.size(); i += 2)
    text.push_back(static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8));
  while (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return text;
}

// With this computer's zones: a stored zone that its list lacks (one of
// another computer's table, or one Qt's data no longer maps) or spells in
// another case is shown, and OK without a touch leaves the store as it was.
TEST_F(OptionsDlg, OkWithoutATouchKeepsAStoredZoneTheListLacksOrSpellsOtherwise)
{
  SetTimeZoneProvider(nullptr);
  TimeZoneList_T zones;
  ASSERT_TRUE(LoadTimeZoneList(zones));
  // Compares exactly, case included, and gives an empty text for a zone the list lacks.
  auto displayOf = [&zones](const char16_t* key) {
    for (const TimeZoneRec_S& z : zones)
      if (std::u16string(z.stdName) == key)
        return QString::fromStdU16String(z.displayName);
    return QString();
  };
  const QString greenwich = displayOf(u"Greenwich Standard Time");
  ASSERT_FALSE(greenwich.isEmpty());
  // Qt maps Kamchatka to "Russia Time Zone 11" and has no Mid-Atlantic.
  ASSERT_TRUE(displayOf(u"Mid-Atlantic Standard Time").isEmpty());
  // The first two cases need zones that are really absent; if the list had them, the extra entry
  // would go untested.
  ASSERT_TRUE(displayOf(u"Kamchatka Standard Time").isEmpty());
  struct Case {
    const char16_t* stored;
    QString shown;  // empty: the stored name, as an entry of its own
  } cases[] = {
      {u"Mid-Atlantic Standard Time", QString()},
      {u"Kamchatka Standard Time", QString()},
      {u"greenwich standard time", greenwich},
      {u"Greenwich Standard Time", greenwich},
  };
  for (const Case& c : cases) {
    const QString stored = QString::fromStdU16String(c.stored);
    SCOPED_TRACE(stored.toStdString());
    optSetPresetPhotoTimeZone(c.stored);
    COptionsDlg dlg;
    QComboBox* list = Ctl<QComboBox>(&dlg, 1145);
    EXPECT_EQ(list->currentText().toStdString(), (c.shown.isEmpty() ? stored : c.shown).toStdString());
    // A stored name the list lacks adds one entry; one that differs only in case selects the
    // existing entry and adds none.
    EXPECT_EQ(static_cast<size_t>(list->count()), zones.size() + (c.shown.isEmpty() ? 1 : 0));
    Ctl<QPushButton>(&dlg, 1)->click();
    // Reads the raw value, so "greenwich standard time" must come back in lower case although the
    // entry shown belongs to the list's own spelling.
    EXPECT_EQ(StoredPhotoZone(), std::u16string(c.stored));
  }
  // Another pick stores that zone's own name.
  optSetPresetPhotoTimeZone(u"Mid-Atlantic Standard Time");
  COptionsDlg dlg;
  QComboBox* list = Ctl<QComboBox>(&dlg, 1145);
  list->setCurrentIndex(list->findText(greenwich));
  Ctl<QPushButton>(&dlg, 1)->click();
  EXPECT_EQ(StoredPhotoZone(), u"Greenwich Standard Time");
}

TEST_F(OptionsDlg, LatLongButtonsKeepExactlyOneChecked)
{
  COptionsDlg dlg;
  auto* dms = Ctl<QRadioButton>(&dlg, 1139);
  auto* deg = Ctl<QRadioButton>(&dlg, 1140);
  deg->click();
  EXPECT_TRUE(deg->isChecked());
  EXPECT_FALSE(dms->isChecked());
  deg->click();
  EXPECT_TRUE(deg->isChecked()) << "a second click keeps the choice";
  // GetOptions() reflects the buttons at once, without OK.
  EXPECT_EQ(dlg.GetOptions().latlng, 1);
}

TEST_F(OptionsDlg, LanguageChangeAppliesAtOnceAndStaysAfterCancel)
{
  const char german[] = "61194\tOptionen\n61188\tMinuten\n61196\tAbbrechen\n";
  // 0x0407 is 1031, the language picked below. The size leaves out the literal's closing zero, and
  // the table has to stay registered while the dialog fetches its texts.
  const StringTableScope_C table(0x0407, german, sizeof german - 1);
  ASSERT_TRUE(table.Registered());
  // Starts from another language, so that picking 1031 is a real change and asks for a new map
  // page.
  optSetDisplayLanguage(1033);
  {
    COptionsDlg dlg;
    QComboBox* lang = Ctl<QComboBox>(&dlg, 1232);
    lang->setCurrentIndex(lang->findData(1031));
    // Qt emits activated only when a user picks an entry, not from setCurrentIndex(), so the test
    // emits it itself.
    emit lang->activated(lang->currentIndex());
    EXPECT_EQ(optGetDisplayLanguage(), 1031);
    EXPECT_EQ(GetResLanguage(), 1031);
    EXPECT_EQ(relabels_, 1);
    EXPECT_EQ(mapPages_, 1);
    EXPECT_EQ(dlg.windowTitle(), "Optionen");
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1233)->currentText(), "Minuten");
    EXPECT_EQ(Ctl<QPushButton>(&dlg, 2)->text(), "Abbrechen");

    // The language already stored: texts again, no new map page.
    emit lang->activated(lang->currentIndex());
    EXPECT_EQ(relabels_, 2);
    EXPECT_EQ(mapPages_, 1);
    Ctl<QPushButton>(&dlg, 2)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  // Cancel has closed the dialog, and the language stored at the moment of the pick is still
  // there.
  EXPECT_EQ(optGetDisplayLanguage(), 1031);
}

TEST_F(OptionsDlg, WithoutAStoredLanguageTheUsersOneIsShown)
{
  struct Case {
    const char* locale;
    const char* shown;
  } cases[] = {
      {"de_DE.UTF-8", "Deutsch / German (Germany)"},
      {"C", "English"},
  };
  for (const Case& c : cases) {
    // 0 stands for no stored language, which makes the dialog turn to the locale.
    optSetDisplayLanguage(0);
    // Set before the dialog is built, as the constructor picks the entry. LC_ALL overrides the
    // other locale variables, so the machine's own settings do not matter.
    testenv::ScopedEnv lang("LC_ALL", c.locale);
    COptionsDlg dlg;
    EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->currentText(), c.shown) << c.locale;
  }
}

}  // namespace
