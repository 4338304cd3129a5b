// Help commands: what each records and opens, and the installation's overrides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CRegistry.h"
#include "appServices.h"
#include "appTestUtil.h"
#include "helpCmdObj.h"
#include "optStore.h"
#include "platRegistry.h"
#include "shellHelpers.h"
#include "testEnv.h"

using apptest::U16;
using apptest::U8;

namespace {

// Targets passed to RecordOpen, in order. It is global because the opener is a plain function with
// no object to keep them in.
std::vector<std::string> g_opened;

// Takes the place of the desktop's opener, so a test sees the target without starting a program.
// True reports a successful opening.
bool RecordOpen(const kyWChar* target)
{
  g_opened.push_back(U8(target));
  return true;
}

void SetBundle(const kyWChar* name, const kyWChar* value)
{
  // Writes one override as an installation would. Values pile up within a test, but do not reach
  // the next one, whose fixture has its own config folder.
  CRegistry reg(CREG_CREATE);
  reg.Open(u"Software\\Vantoria Applications\\Mirelta\\Bundle", HKEY_LOCAL_MACHINE);
  reg[name] = value;
}

class HelpCmd : public ::testing::Test {
protected:
  void SetUp() override
  {
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    // Closed after the variable is set, so that the next registry access opens its stores under
    // the new folder.
    plat::CloseRegistryStores();
    SetShellOpenFn(RecordOpen);
    g_opened.clear();
    SetAppUi(&ui_);
  }
  void TearDown() override
  {
    // The user interface, the opener and the about hook are process-wide. They are unset here
    // because ui_ dies with the fixture and a later test would still find them.
    SetAppUi(nullptr);
    SetShellOpenFn(nullptr);
    appServices().showAboutDialog = nullptr;
    plat::CloseRegistryStores();
    config_.reset();
  }
  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> config_;
  ScriptedUi_C ui_;
};

}  // namespace

TEST_F(HelpCmd, EachCommandRecordsOpensAndAnswersTrue)
{
  g_HelpCmdObj()->RegisterCommands();
  // Static, because the lambda below captures nothing and can count only in a variable with static
  // storage.
  static int abouts = 0;
  appServices().showAboutDialog = [] { ++abouts; };
  const std::string record = dir_.file("cmdLog.cmd");
  // The null second name means that no dump file is wanted, only the record file.
  g_CmdRegistry()->OpenRecordFiles(U16(record).c_str(), nullptr);
  for (const char16_t* name : {u"showUserManual", u"showOnlineSupport", u"showSoftwareUpdate", u"aboutProg"}) {
    kyJson_C none;
    ASSERT_TRUE(g_CmdRegistry()->Dispatch(name, &none)) << U8(name);
    EXPECT_EQ(g_CmdRegistry()->GetLastStatus(), CmdDone);
  }
  g_CmdRegistry()->CloseRecordFiles();
  EXPECT_EQ(testenv::ReadBytes(record),
            apptest::Utf16Le(u"showUserManual();\r\r\nshowOnlineSupport();\r\r\n"
                             u"showSoftwareUpdate();\r\r\naboutProg();\r\r\n"));
  // No manual ships in the data folder: it is said, not opened.
  EXPECT_EQ(apptest::ShownMessages(ui_), (std::vector<std::string>{"The user manual " +
                                                                    std::string(MIRELTA_SOURCE_DATA_DIR) +
                                                                    "/users_manual.pdf was not found."}));
  // Four commands ran but only two targets were opened: the manual ended in a message and
  // aboutProg called the dialog hook.
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_EQ(g_opened[0], U8(helpCmdObj_C::DefaultSupportAddress()));
  EXPECT_EQ(g_opened[1], U8(helpCmdObj_C::DefaultUpdateAddress()));
  EXPECT_EQ(abouts, 1);

  // When nothing can be opened, still "true".
  SetShellOpenFn([](const kyWChar*) { return false; });
  EXPECT_EQ(g_HelpCmdObj()->AboutProg().status, CmdDone);
  EXPECT_EQ(g_HelpCmdObj()->ShowUserManual().status, CmdDone);
}

// The desktop's opener fails unseen on a manual that is not there: the
// command says so instead, and opens what is there (or an address, which
// only the opener can try).
TEST_F(HelpCmd, ManualThatIsNotThereIsSaidNotOpened)
{
  // 1033 is US English, the language whose manual is looked up under the UsersManual_EN value set
  // in the loop.
  optSetDisplayLanguage(1033);
  const std::string manual = dir_.file("manual.pdf");
  testenv::WriteText(manual, "%PDF-1.4");
  const std::string missing = dir_.file("gone.pdf");
  const struct {
    std::string value;
    bool opened;
  } cases[] = {
      {manual, true},
      {missing, false},
      {dir_.path(), false},  // a folder is no manual
      {"https://example.org/manual.pdf", true},
  };
  for (const auto& c : cases) {
    SetBundle(u"UsersManual_EN", U16(c.value).c_str());
    g_opened.clear();
    ui_.ClearShown();
    EXPECT_EQ(g_HelpCmdObj()->ShowUserManual().status, CmdDone) << c.value;
    // Either the target is opened or the message is shown, never both. The folder case shows that
    // a path which merely exists is not enough.
    EXPECT_EQ(g_opened, c.opened ? std::vector<std::string>{c.value} : std::vector<std::string>{}) << c.value;
    EXPECT_EQ(apptest::ShownMessages(ui_),
              c.opened ? std::vector<std::string>{}
                       : std::vector<std::string>{"The user manual " + c.value + " was not found."});
  }
}

TEST_F(HelpCmd, InstallationOverridesThePages)
{
  // Only the support page is overridden, so the update page must still open its default: each page
  // is looked up by itself.
  SetBundle(u"OnlineSupport", u"https://example.org/support");
  g_HelpCmdObj()->ShowOnlineSupport();
  g_HelpCmdObj()->ShowSoftwareUpdate();
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.org/support",
                                                U8(helpCmdObj_C::DefaultUpdateAddress())}));
}

TEST_F(HelpCmd, ManualOfTheInterfaceLanguage)
{
  // No key: the file beside the program in every language.
  for (uint16_t lang : {0, 1033, 1031, 2052}) {
    optSetDisplayLanguage(lang);
    // The name is appended to the folder as it stands, so the folder passed in carries its own
    // final slash.
    EXPECT_EQ(U8(helpCmdObj_C::GetUserManualPath(u"/opt/m/").GetBuffer()), "/opt/m/users_manual.pdf") << lang;
  }
  // German asks for its own value only, never the English one.
  SetBundle(u"UsersManual_EN", u"/doc/en.pdf");
  optSetDisplayLanguage(1031);
  EXPECT_EQ(U8(helpCmdObj_C::GetUserManualPath(u"/opt/m/").GetBuffer()), "/opt/m/users_manual.pdf");
  SetBundle(u"UsersManual_German", u"/doc/de.pdf");
  EXPECT_EQ(U8(helpCmdObj_C::GetUserManualPath(u"/opt/m/").GetBuffer()), "/doc/de.pdf");
  // 1034 and 3082 both stand for Spanish, but only 3082 is shown below with the Spanish value
  // name. Here 1034 gets the English manual, as 0 does.
  for (uint16_t lang : {0, 1033, 1034}) {
    optSetDisplayLanguage(lang);
    EXPECT_EQ(U8(helpCmdObj_C::GetUserManualPath(u"/opt/m/").GetBuffer()), "/doc/en.pdf") << lang;
  }
  EXPECT_EQ(U8(helpCmdObj_C::UserManualValue(3082)), "UsersManual_Spanish");
  // 1028 is Chinese as used in Taiwan, hence the value name for traditional characters.
  EXPECT_EQ(U8(helpCmdObj_C::UserManualValue(1028)), "UsersManual_TC");
}

TEST(ShellOpen, RefusesWhatCouldPassForAnOption)
{
  // This test has no fixture, so it installs, clears and removes the recording opener itself.
  SetShellOpenFn(RecordOpen);
  g_opened.clear();
  // A command-line opener would read a target with a leading dash as one of its options.
  EXPECT_FALSE(ShellOpen(u"--help"));
  EXPECT_FALSE(ShellOpen(u""));
  EXPECT_FALSE(ShellOpen(nullptr));
  EXPECT_TRUE(ShellOpen(u"/doc/a.pdf"));
  SetShellOpenFn(nullptr);
  // The three refused targets are absent, so they were turned away before the opener was called.
  EXPECT_EQ(g_opened, (std::vector<std::string>{"/doc/a.pdf"}));
}
