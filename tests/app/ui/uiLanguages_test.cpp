// The interface languages with the program's own tables: every entry of the
// Options list relabels the main frame at once, and Qt's own texts follow
// the system's language.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "CMainFrame.h"
#include "COptionsDlg.h"
#include "appServices.h"
#include "optStore.h"
#include "resStrings.h"
#include "testEnv.h"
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
  }
  void TearDown() override
  {
    frame_.reset();
    appServices() = AppServices_S();
    SetTimeZoneProvider(nullptr);
    SetResLanguage(kLangEnglishUS);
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
  }
  EXPECT_GE(translated, 1);
  EXPECT_EQ(frame_->menuBar()->actions().at(0)->text(), "&File");
  EXPECT_EQ(frame_->findChild<QLabel*>("pane_0")->text(), "Ready");
}

TEST_F(Languages, QtsOwnButtonsFollowTheSystemLanguage)
{
  struct Case {
    const char* locale;
    bool loaded;
    const char* cancel;
  } cases[] = {
      {"de_DE.UTF-8", true, "Abbrechen"}, {"zh_TW.UTF-8", true, "取消"}, {"ja_JP.UTF-8", true, "キャンセル"},
      {"C", false, "Cancel"},             {"sv_SE.UTF-8", false, "Cancel"}, {"", false, "Cancel"},
  };
  testenv::ScopedEnv messages("LC_MESSAGES", nullptr);
  testenv::ScopedEnv lang("LANG", nullptr);
  for (const Case& c : cases) {
    testenv::ScopedEnv all("LC_ALL", c.locale);
    EXPECT_EQ(uiInstallQtTranslation(), c.loaded) << c.locale;
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QString::fromUtf8(c.cancel)) << c.locale;
  }
}

}  // namespace
