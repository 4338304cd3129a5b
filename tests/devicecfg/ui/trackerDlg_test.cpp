// The GSM tracker's settings dialog on the offscreen platform over a
// temporary drive laid out as the tracker's: the pages filled from the file,
// OK writing it back with only the normalised fields changed, typed
// passwords masked in the file, the exact file name, a failing save, and the
// geo-fence page's commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

#include "../../app/appTestUtil.h"
#include "CConfigDeviceKQTrackerDlg.h"
#include "optStore.h"
#include "platFileOps.h"
#include "resource.h"
#include "testEnv.h"
#include "trackerCfgFixture.h"
#include "missingTool.h"
#include "toolRunner.h"
#include <set>
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// Each test starts from a temporary drive holding a Tracker.cfg and a scripted UI that stands in
// for the user. SetUp writes the fixture's bytes to that drive and names it in
// MIRELTA_REMOVABLE_ROOTS, where the dialog looks for it. The file tests queue their steps before
// DoModal, then compare the outcome with the fixture through the raw bytes, a reloaded record or
// the messages shown. The geo-fence test runs no modal loop: it initialises the dialog directly
// and feeds commands to its page.
class TrackerDlg : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    drive = dir.file("drive");
    folder = drive + "/Tracker/Setting/Config";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir.file("other"));
    ASSERT_TRUE(testenv::WriteBytes(folder + "/Tracker.cfg", fixture.b));
    // The empty folder comes first in the list, so the search has to go past a root without a
    // tracker before it reaches the drive. The variable is held in a member because it must
    // outlast SetUp.
    roots = std::make_unique<testenv::ScopedEnv>("MIRELTA_REMOVABLE_ROOTS", (dir.file("other") + ":" + drive).c_str());
    // The geo-fence map loads no map API here (its engine tests serve one).
    optSetSharingText(u"GoogleMapApiUrl", apptest::U16("file://" + dir.file("no-map-api.js")).c_str());
  }
  void TearDown() override
  {
    optSetSharingText(u"GoogleMapApiUrl", u"");
    // The application UI points at a member of this fixture, so it has to be withdrawn before the
    // fixture is destroyed.
    SetAppUi(nullptr);
    uitest::Pump();
  }

  void Queue(std::vector<const char*> steps) { apptest::QueueDialog(ui, IDD_KQ_TRACKER, steps); }

  std::vector<std::string> Messages() const { return apptest::ShownMessages(ui); }

  std::vector<unsigned char> File() const { return testenv::ReadBytes(folder + "/Tracker.cfg"); }

  FileScriptedUi_C ui;
  testenv::TempDir dir;
  std::string drive, folder;
  std::unique_ptr<testenv::ScopedEnv> roots;
  // SetUp has already written these bytes when a test body starts. A test that changes the fixture
  // must write the file again for the dialog to see the change.
  trackerfix::File fixture = trackerfix::Typical();
};

}  // namespace

TEST_F(TrackerDlg, OkWithoutEditsWritesTheFileBackNormalised)
{
  Queue({"ok"});
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  // The pages showed the file.
  EXPECT_EQ(dlg.m_personal.findChild<QLineEdit*>(uiCtlName(1226))->text(), QString::fromUtf8("Jo\u00e9l"));
  EXPECT_EQ(dlg.m_personal.findChild<QComboBox*>(uiCtlName(1318))->currentText(),
            QStringLiteral("(GMT+08:00) Taipei"));
  EXPECT_EQ(dlg.m_personal.findChild<QComboBox*>(uiCtlName(1379))->currentIndex(), -1);  // APN of no preset
  EXPECT_EQ(dlg.m_report.findChild<QComboBox*>(uiCtlName(1454))->currentIndex(), 2);
  EXPECT_EQ(dlg.m_service.findChild<QComboBox*>(uiCtlName(1232))->currentIndex(), -1);
  EXPECT_EQ(dlg.m_personal.findChild<QLineEdit*>(uiCtlName(1384))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dlg.m_service.findChild<QLineEdit*>(uiCtlName(1229))->echoMode(), QLineEdit::Password);
  trackerfix::File expected = fixture;
  expected.Int(332, 80000);   // the zone's own offset
  expected.Int(2548, 73000);  // seconds dropped
  expected.Int(2536, 120);    // whole minutes
  const std::vector<unsigned char> written = File();
  ASSERT_EQ(written.size(), 4788u);
  // The header is compared with literals and not only with the fixture, so a mistake shared by the
  // fixture and the writer would still show.
  EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + 12),
            (std::vector<unsigned char>{0xFF, 0xF0, 0xF0, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xA8, 0x12, 0x00, 0x00}));
  // ASSERT stops at the first differing byte and names its offset, so a shifted field gives one
  // failure and not thousands.
  for (size_t i = 0; i < written.size(); ++i)
    ASSERT_EQ(written[i], expected.b[i]) << "file offset " << i;
}

TEST_F(TrackerDlg, TypedPasswordIsStoredMaskedAndComesBack)
{
  Queue({"ctl_1376=s3cret", "ctl_1382=http://mms.x/", "ok"});
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  const std::vector<unsigned char> written = File();
  // The six bytes from 12 + 356 = 368 up to 374 would read s3cret if the text were stored as
  // typed. Loading the record below must give the plain text back.
  EXPECT_NE(std::string(written.begin() + 12 + 356, written.begin() + 12 + 362), "s3cret");
  KQTrackerConfig_S rec;
  ASSERT_EQ(CKQTrackerCfgFile::Load(rec, folder + "/Tracker.cfg"), 0);
  EXPECT_EQ(std::string(rec.GetText(kq::kDevicePassword, 32).GetBuffer()), "s3cret");
  // No step types this password, so it shows that one left alone survives the rewrite.
  EXPECT_EQ(std::string(rec.GetText(kq::kScPassword, 32).GetBuffer()), "scpw");
  EXPECT_EQ(std::string(rec.GetText(kq::kMmsUrl, 80).GetBuffer()), "http://mms.x/");
}

TEST_F(TrackerDlg, OnlyTheExactFileNameCounts)
{
  std::filesystem::rename(folder + "/Tracker.cfg", folder + "/tracker.cfg");
  Queue({"ok"});
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  // A missing file ends the dialog silently, unlike a file of the wrong size, which gives a
  // message.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(ui.PendingAnswers(), 1);  // never shown
  EXPECT_TRUE(dlg.GetToolPath().empty());
}

TEST_F(TrackerDlg, AFileOfAnotherSizeGivesTheMessage)
{
  // One byte short is enough to be refused; the content before it is unchanged.
  fixture.b.pop_back();
  ASSERT_TRUE(testenv::WriteBytes(folder + "/Tracker.cfg", fixture.b));
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to connect GPS module!"});
}

TEST_F(TrackerDlg, AFailingSaveKeepsTheOldFileAndTheDialogOpen)
{
  plat::FailingFileOps fail;
  // Only the tracker's file: the map page beside the dialog is written as usual.
  fail.FailOn(plat::FailingFileOps::kRename, "Tracker.cfg");
  plat::ScopedFiles scoped(fail);
  // The cancel step can only be used if the failed OK left the dialog open. It also makes the
  // result Rejected.
  Queue({"ctl_1382=http://mms.x/", "ok", "cancel"});
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to connect GPS module!"});
  EXPECT_EQ(File(), fixture.b);
}

TEST_F(TrackerDlg, GeoFenceCommandsMoveOnlyTheFencesTheyName)
{
  optSetUnitSink([](bool, int) {});
  optSetLatLongUnit(1);
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  // The fences must be loaded from the file before any command arrives, so nothing below makes
  // sense if this fails.
  ASSERT_TRUE(dlg.OnInitDialog());
  CConfigDeviceKQ_GeoFenceDlg& page = dlg.m_geoFence;
  std::vector<std::string> calls;
  // Stands in for the map: each fence the page wants drawn becomes one line of text, so the checks
  // can count and compare them.
  page.showFence = [&](int fence, double lat, double lon, int radius, bool enabled) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %.8f %.8f %d %s", fence, lat, lon, radius, enabled ? "true" : "false");
    calls.push_back(buf);
  };
  // taken tells whether the page handles the address itself, calls how many fences it draws. A
  // malformed or unknown cmd: address is still taken but draws nothing; only the ordinary web
  // address is passed on. The two good commands come last because the checks after the loop read
  // the state they leave.
  struct Case {
    const char* url;
    bool taken;
    size_t calls;
  } cases[] = {
      {"cmd:AddFence1:25.0478", true, 0},           // a token short
      {"cmd:AddFence1:25.0478:121.5319:9", true, 0},  // a token more
      {"cmd:AddFence1:95:121", true, 0},           // beyond the pole
      {"cmd:AddFence1:abc:121", true, 0},
      {"cmd:NoSuchCommand:1:2", true, 0},
      {"http://example.invalid/x", false, 0},
      {"cmd:AddFence1:25.0478:121.5319", true, 1},
      {"cmd:UpdateFencePnt2:-33.8677789:121.5654321", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    calls.clear();
    EXPECT_EQ(page.OnPageCommand(QString::fromLatin1(c.url)), c.taken);
    EXPECT_EQ(calls.size(), c.calls);
  }
  EXPECT_EQ(page.Fence(1).lat, 25.0478);
  EXPECT_TRUE(page.Fence(1).enabled);
  EXPECT_FALSE(page.Fence(2).enabled);  // moved, still disabled
  calls.clear();
  // The same position is sent again because the loop cleared the earlier calls; an unchanged fence
  // is still drawn.
  page.OnPageCommand(QStringLiteral("cmd:AddFence1:25.0478:121.5319"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "1 25.04780000 121.53190000 300 true");
  // rfind with position 0 tests only the start of the label, so whatever follows the latitude is
  // left open.
  EXPECT_EQ(page.findChild<QLabel*>(uiCtlName(1472))->text().toStdString().rfind("Latitude: 25.0478", 0), 0u);
  calls.clear();
  page.OnPageCommand(QStringLiteral("cmd:onInitGMap"));
  // Both fences are drawn when the map starts, although fence 2 is still disabled.
  EXPECT_EQ(calls.size(), 2u);
  // Fence 2 placed anew is written truncated toward zero; fence 1 moved too.
  KQTrackerConfig_S rec;
  // GetConfig works on an existing record, so the saved one is loaded first.
  ASSERT_EQ(CKQTrackerCfgFile::Load(rec, folder + "/Tracker.cfg"), 0);
  page.OnPageCommand(QStringLiteral("cmd:AddFence2:-33.8677789:121.5654321"));
  page.GetConfig(rec);
  // Degrees are stored times 100000, longitude first. 121.5654321 gives 12156543, and -33.8677789
  // gives -3386777, where rounding would give -3386778.
  EXPECT_EQ(rec.GetInt(kq::kFence2), 12156543);
  EXPECT_EQ(rec.GetInt(kq::kFence2 + 4), -3386777);
  EXPECT_EQ(rec.GetInt(kq::kFence2 + 16), 0);  // status word of a changed fence
  EXPECT_EQ(rec.GetInt(kq::kFence1), 12153190);
}

TEST_F(TrackerDlg, PasswordPromptTakesOnlyTheExactText)
{
  // Wrong case and a missing letter each cost one message and leave the prompt open, so the third
  // try is the one accepted.
  std::vector<kyWStr_C> steps = {u"ctl_1227=Secret", u"ok", u"ctl_1227=secre", u"ok", u"ctl_1227=secret", u"ok"};
  ui.QueueDialog(IDD_KQ_PASSWORD, steps);
  CConfigDeviceKQ_CheckPassword dlg(QStringLiteral("secret"), nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Incorrect Password!", "Incorrect Password!"}));
  // An empty expected password takes an empty entry; Cancel ends whatever was typed.
  ui.QueueDialog(IDD_KQ_PASSWORD, {u"ok"});
  CConfigDeviceKQ_CheckPassword empty(QString(), nullptr);
  EXPECT_EQ(empty.DoModal(), QDialog::Accepted);
  ui.QueueDialog(IDD_KQ_PASSWORD, {u"ctl_1227=secret", u"cancel"});
  // The right password is typed here, so only the cancel can cause the rejection.
  CConfigDeviceKQ_CheckPassword cancelled(QStringLiteral("secret"), nullptr);
  EXPECT_EQ(cancelled.DoModal(), QDialog::Rejected);
}

TEST_F(TrackerDlg, GeoFenceMapPageIsWellFormedUtf16AndCyclesItsNames)
{
  std::vector<std::string> names;
  std::string last;
  for (int i = 0; i < 6; ++i) {
    // last ends up as the path of the sixth page, which is the one read and validated below.
    last = kqWriteGeoFenceMapPage();
    ASSERT_FALSE(last.empty());
    names.push_back(std::filesystem::path(last).filename().string());
  }
  // The counter is the process's: the sixth page takes the first one's name.
  EXPECT_EQ(names[5], names[0]);
  // Five distinct names and a sixth equal to the first make a cycle of exactly five, wherever the
  // counter stood when the test began.
  std::set<std::string> distinct(names.begin(), names.begin() + 5);
  EXPECT_EQ(distinct.size(), 5u);
  for (const std::string& n : names)
    EXPECT_EQ(n.rfind("GeoFenceMapTempFile", 0), 0u) << n;
  const std::vector<unsigned char> bytes = testenv::ReadBytes(last);
  ASSERT_GT(bytes.size(), 4u);
  // FF FE is the byte-order mark of little-endian UTF-16.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  std::string ascii;
  // Starts after the mark and keeps the low byte of each unit, which comes first. That is exact
  // for ASCII, and the searches below look for nothing else.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    ascii += static_cast<char>(bytes[i]);
  EXPECT_NE(ascii.find("web/js/gmap/geoFenceGMap.js"), std::string::npos);
  EXPECT_NE(ascii.find("window.onload = mapMain;"), std::string::npos);
  const std::string xmllint = testenv::FindProgram("xmllint");
  if (xmllint.empty())
    MIRELTA_MISSING_TOOL("xmllint is not installed");
  // --nonet keeps xmllint from fetching anything over the network. The lambda runs only on failure
  // and adds the tool's own error text to the report.
  EXPECT_EQ(testenv::RunTool({xmllint, "--noout", "--nonet", last}, dir.file("out.txt"), dir.file("err.txt")), 0)
      << [&] {
           const std::vector<unsigned char> e = testenv::ReadBytes(dir.file("err.txt"));
           return std::string(e.begin(), e.end());
         }();
}
