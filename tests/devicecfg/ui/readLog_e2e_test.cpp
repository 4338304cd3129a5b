// The mirelta program reading a simulated logger found by the port search,
// run whole on the offscreen platform with scripted answers: what lands in
// the project (checked against gpsbabel's own decode of the memory), the
// prompts, the recorded commands and the stored connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../../app/ui/e2eProbeEnv.h"
#include "../../app/ui/e2eProcess.h"
#include "../../project/prjTestUtil.h"
#include "prjZip.h"
#include "kyUnicode.h"
#include "loggerSim.h"
#include "missingTool.h"
#include "platRegistry.h"
#include "toolRunner.h"

using namespace loggersim;
using e2e::Narrow;
using e2e::Utf16;

namespace {

constexpr uint32_t kStart = 1700000000;

// Two runs 61 minutes apart, one point marked with the button.
LogMemoryBuilder TwoRuns()
{
  LogMemoryBuilder b;
  for (int run = 0; run < 2; ++run)
    for (int i = 0; i < 6; ++i) {
      LogMemPoint p;
      p.utc = kStart + static_cast<uint32_t>(run * 61 * 60 + i * 5);
      p.latitude = 48.1 + run * 0.01 + i * 1e-4;
      p.longitude = 11.5 + i * 1e-4;
      p.height = 500 + i;
      p.speed = 10;
      if (run == 1 && i == 3)
        p.rcr = 0x0008;
      b.AddPoint(p);
    }
  return b;
}

class ReadLogE2E : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    ASSERT_TRUE(sim_.IsOpen());
    ports_ = std::make_unique<testenv::ScopedEnv>(
        "MIRELTA_PORTS", ("5=" + sim_.SlavePath() + "|CP210x USB to UART Bridge").c_str());
    archive_ = dir_.file("Out.obm");
  }

  // The options store keeps numbers as text or as dwords.
  int StoredInt(const char16_t* name)
  {
    plat::CloseRegistryStores();
    plat::RegValue v;
    if (!plat::Registry(plat::RegRoot::CurrentUser)
             ->GetValue(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting", name, v))
      return -1;
    if (v.type == plat::kRegDword && v.data.size() == 4)
      return v.data[0] | v.data[1] << 8 | v.data[2] << 16 | v.data[3] << 24;
    std::string text;
    for (size_t i = 0; i + 1 < v.data.size() && v.data[i]; i += 2)
      text.push_back(static_cast<char>(v.data[i]));
    return text.empty() ? -1 : std::stoi(text);
  }

  // Plays the commands, then writes the project to an archive and unpacks it.
  int Play(const std::string& commands)
  {
    const std::string play = dir_.file("play.cmd");
    const std::string exportLine =
        "exportProject( { \"exportFileName\" : \"" + archive_ + "\" , \"projectName\" : \"New Project\" } );\r\r\n";
    testenv::WriteBytes(play, Utf16(commands + "saveProject();\r\r\n" + exportLine + "exitProg();\r\r\n"));
    const int rc = Run({"-play:" + play});
    project_ = dir_.file("project");
    std::filesystem::create_directories(project_);
    std::filesystem::remove_all(project_);
    std::filesystem::create_directories(project_);
    prjZipReader_C zip;
    if (zip.Open(kyUtf8ToWcs(archive_.c_str()).c_str()))
      for (int i = 0; i < zip.GetCount(); ++i)
        if (zip.GoTo(i) && !zip.IsFolder())
          zip.ExtractCurrent(kyUtf8ToWcs(project_.c_str()).c_str());
    std::filesystem::remove(archive_);
    return rc;
  }

  // A logger 81 % full: the program reads it (about 3.4 MB over the simulated
  // port, so each answer is its own test) and then offers to clear it.
  void ReadNearlyFull(const std::string& answer, bool erased)
  {
    const int percent = 81;
    const LogMemoryBuilder runs = TwoRuns();
    sim_.LoadMemory(runs.Image(), static_cast<uint32_t>(0x400000ull * percent / 100 + 1), runs.RecordCount());
    testenv::WriteText(answers_, "ok\ndialog 287: ok\n" + answer + "\nok\n");
    ASSERT_EQ(Play("gpsReadLog();\r\r\n"), 0);
    EXPECT_NE(Shown().find("almost full (" + std::to_string(percent) + "% used)"), std::string::npos) << Shown();
    EXPECT_EQ(Record().find("gpsClearLog();") != std::string::npos, erased) << Record();
    EXPECT_EQ(sim_.CountReceived("PMTK182,6") > 0, erased);
  }

  std::string Db() const { return project_ + "/obuser.poi"; }
  long long Tracks() const { return prjtest::QueryInt(Db(), "SELECT COUNT(*) FROM Line WHERE fZero=0;"); }
  std::string Record() const { return Narrow(testenv::ReadBytes(State("cmdLog.cmd"))); }

  std::string BinFile() const
  {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(project_, ec))
      if (e.path().extension() == ".bin")
        return e.path().string();
    return std::string();
  }

  LoggerSim sim_;
  std::unique_ptr<testenv::ScopedEnv> ports_;
  std::string archive_, project_;
};

}  // namespace

TEST_F(ReadLogE2E, TwoRunsAndTheMarkLandInTheProject)
{
  const LogMemoryBuilder runs = TwoRuns();
  sim_.LoadMemory(runs);
  testenv::WriteText(answers_, "ok\ndialog 287: ok\n");
  ASSERT_EQ(Play("gpsReadLog();\r\r\n"), 0);
  EXPECT_NE(Record().find("gpsReadLog();\r\r\n"), std::string::npos) << Record();
  EXPECT_NE(Shown().find("xmessage\t4000040\tPlease connect to data logger"), std::string::npos) << Shown();
  EXPECT_NE(Shown().find("dialog\t287\t"), std::string::npos) << Shown();

  // The raw copy holds the memory as read.
  const std::string bin = BinFile();
  ASSERT_FALSE(bin.empty());
  const std::vector<unsigned char> copy = testenv::ReadBytes(bin);
  const std::vector<uint8_t> used = runs.UsedImage();
  ASSERT_GE(copy.size(), used.size());
  EXPECT_TRUE(std::equal(used.begin(), used.end(), copy.begin()));

  ASSERT_EQ(Tracks(), 2);
  EXPECT_EQ(prjtest::QueryInt(Db(), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);
  const std::string ours = prjtest::TrackPointsText(Db());

  // gpsbabel's decode of the same memory.
  const std::string gpsbabel = testenv::FindProgram("gpsbabel");
  if (gpsbabel.empty())
    MIRELTA_MISSING_TOOL("gpsbabel is not installed");
  ASSERT_TRUE(runs.SaveFile(dir_.file("image.bin")));
  ASSERT_EQ(testenv::RunTool({gpsbabel, "-t", "-i", "mtk-bin", "-f", dir_.file("image.bin"), "-o", "unicsv", "-F",
                              dir_.file("babel.csv")},
                             dir_.file("out.txt"), dir_.file("err.txt")),
            0);
  const std::string theirs = testenv::UnicsvPoints(dir_.file("babel.csv"));
  EXPECT_EQ(ours, theirs);

  // The port the logger answered on and the link speed are stored.
  EXPECT_EQ(StoredInt(u"GPSComPort"), 5);
  EXPECT_EQ(StoredInt(u"GPSBaudRate"), 115200);
}

TEST_F(ReadLogE2E, LoggerPulledOutMidReadSaysTheReadFailedAndTheNextReadGoesOn)
{
  // Two loggers on the search's ports. The first is pulled out (its end of
  // the line closed) while the program waits for the second chunk of its
  // memory; a second read then finds the other one. Both loggers keep time
  // on one clock, so their records show how long the program held on to the
  // first: a re-request would have come 12 s after the chunk was asked for.
  const auto clock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  sim_.SetClockSource(clock);
  LoggerSim other;
  ASSERT_TRUE(other.IsOpen());
  other.SetClockSource(clock);
  sim_.LoadMemory(TwoRuns());
  other.LoadMemory(TwoRuns());
  const std::string request = "PMTK182,7,8000";
  sim_.IgnoreCommands(request);
  testenv::ScopedEnv ports("MIRELTA_PORTS", ("5=" + sim_.SlavePath() + "|CP210x USB to UART Bridge;6=" +
                                             other.SlavePath() + "|CP210x USB to UART Bridge")
                                                .c_str());
  std::thread pullOut([this, &request] {
    if (sim_.WaitForReceived(request, 1, testenv::kWaitMs))
      sim_.Hangup();
  });
  testenv::WriteText(answers_, "ok\nok\nok\ndialog 287: ok\n");
  const int rc = Play("gpsReadLog();\r\r\ngpsReadLog();\r\r\n");
  pullOut.join();
  ASSERT_EQ(rc, 0);

  // The first read says its own failure, once, before the second read asks.
  const std::string shown = Shown();
  const std::string failed = "message\t10\tFailed to read data from GPS module!\n";
  const size_t at = shown.find(failed);
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown.find("\nmessage\t", at + 1), std::string::npos) << shown;
  EXPECT_NE(shown.find("xmessage\t4000040\tPlease connect", at), std::string::npos) << shown;
  EXPECT_NE(shown.find("dialog\t287\t", at), std::string::npos) << shown;

  // Given up at the hang-up, not after the re-requests: the second logger
  // was asked who it is before a first re-request would have been due.
  const std::vector<SimReceived> asked = sim_.ReceivedWith(request);
  const std::vector<SimReceived> next = other.ReceivedWith("PZEV000");
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_FALSE(next.empty());
  EXPECT_LT(next.front().atMs - asked.front().atMs, 12000);

  // Both loggers hold the same runs: the failed read added nothing, the
  // second brought its two runs and its mark.
  EXPECT_EQ(Tracks(), 2);
  EXPECT_EQ(prjtest::QueryInt(Db(), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);
  EXPECT_EQ(StoredInt(u"GPSComPort"), 6);
}

TEST_F(ReadLogE2E, CancelledSelectionAndEmptyLogLeaveNoTracks)
{
  sim_.LoadMemory(TwoRuns());
  testenv::WriteText(answers_, "ok\ndialog 287: cancel\n");
  ASSERT_EQ(Play("gpsReadLog();\r\r\n"), 0);
  EXPECT_EQ(Tracks(), 0);

  LoggerSim empty;
  testenv::ScopedEnv ports("MIRELTA_PORTS", ("5=" + empty.SlavePath() + "|CP210x USB to UART Bridge").c_str());
  testenv::WriteText(answers_, "ok\n");
  ASSERT_EQ(Play("gpsReadLog();\r\r\n"), 0);
  EXPECT_NE(Shown().find("message\t30\tNo data in device."), std::string::npos) << Shown();
  EXPECT_EQ(Shown().find("dialog\t287"), std::string::npos);
  EXPECT_EQ(Tracks(), 0);
}

TEST_F(ReadLogE2E, NearlyFullLoggerIsClearedWhenAnsweredOk)
{
  ReadNearlyFull("ok", true);
}

TEST_F(ReadLogE2E, NearlyFullLoggerIsKeptWhenTheBoxIsTicked)
{
  ReadNearlyFull("ok+check", false);
}

TEST_F(ReadLogE2E, ProtectedLoggerTakesTheLoginInUpperCase)
{
  sim_.Update([](LoggerSimSettings& s) {
    s.modelName = "ZEV_ZorindPROs";
    s.firmware = "M-core_1.94,001B,ZEV_ZorindPROs,1.0";
    s.protection = true;
    s.user = "ABC";
    s.password = "PW";
  });
  sim_.LoadMemory(TwoRuns());
  testenv::WriteText(answers_, "ok\ndialog 365: ctl_1194=abc; ctl_1227=pw; ok\ndialog 287: ok\n");
  ASSERT_EQ(Play("gpsReadLog();\r\r\n"), 0);
  EXPECT_EQ(sim_.CountReceived("PZEV182,10,1,ABC,PW"), 1);
  EXPECT_EQ(Tracks(), 2);
}

TEST_F(ReadLogE2E, RecordedConfigurationReplaysTheSameLineAndSentences)
{
  const std::string line =
      "gpsConfigGPS( { \"autoHotStart\" : \"false\" , \"autoScan\" : \"true\" , \"logFullMode\" : \"overwrite\" , "
      "\"logMode\" : \"Cycling\" , \"minDist\" : \"25\" , \"minTime\" : \"3\" , \"supportDeviceName\" : "
      "\"false\" } );\r\r\n";
  std::vector<std::string> sent[2];
  const LoggerSimSettings fresh = sim_.Settings();
  for (auto& run : sent) {
    // The same logger each time: the replay must say what the first run said.
    sim_.Update([&fresh](LoggerSimSettings& s) { s = fresh; });
    sim_.ClearRecord();
    ASSERT_EQ(Play(line), 0);
    EXPECT_EQ(Record().substr(0, line.size()), line);
    for (const SimReceived& r : sim_.Received())
      if (r.body.rfind("PMTK182,1,", 0) == 0 || r.body.rfind("PZEV", 0) == 0)
        run.push_back(r.body);
  }
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_EQ(sim_.Settings().period, 30);
  EXPECT_EQ(sim_.Settings().distance, 250);
}

TEST_F(ReadLogE2E, ClearDeviceLogCancelledMidEraseEndsAtOnceWithoutAWord)
{
  // The logger takes the first erase and never answers it; the user presses
  // Cancel on the progress window while the program waits for the erase
  // (up to 80 s). A second Clear Device Log then finds the logger answering.
  sim_.LoadMemory(TwoRuns());
  const std::string erase = "PMTK182,6,1";
  sim_.IgnoreCommands(erase, 1);
  const std::string when = dir_.file("press-now"), pressed = dir_.file("pressed.txt");
  const char* asan = std::getenv("ASAN_OPTIONS");
  testenv::ScopedEnv preload("LD_PRELOAD", MIRELTA_PROGRESS_PRESS);
  // The preload comes before the sanitizer's own library.
  testenv::ScopedEnv asanOptions("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str());
  testenv::ScopedEnv pressWhen("MIRELTA_PRESS_WHEN", when.c_str());
  testenv::ScopedEnv pressOut("MIRELTA_PRESS_OUT", pressed.c_str());
  std::thread press([this, &erase, &when] {
    if (sim_.WaitForReceived(erase, 1, testenv::kWaitMs))
      testenv::WriteText(when, "now\n");
  });
  testenv::WriteText(answers_, "ok\n");
  const int rc = Play("gpsClearLog();\r\r\ngpsClearLog();\r\r\n");
  press.join();
  ASSERT_EQ(rc, 0);

  // The window was there, its button read Cancel, and it was pressed.
  const std::vector<unsigned char> caption = testenv::ReadBytes(pressed);
  EXPECT_EQ(std::string(caption.begin(), caption.end()), "Cancel\n");
  // The cancelled clear said nothing; the second one says the log is empty.
  const std::string shown = Shown();
  const std::string emptied = "message\t40\tData log storage is empty now!\n";
  EXPECT_EQ(shown.find("message\t"), shown.find(emptied)) << shown;
  EXPECT_NE(shown.find(emptied), std::string::npos) << shown;
  EXPECT_EQ(shown.find("message\t", shown.find(emptied) + 1), std::string::npos) << shown;
  // Given up at the press, not at the end of the erase's wait: the second
  // erase went out well before the first would have timed out.
  const std::vector<SimReceived> erases = sim_.ReceivedWith(erase);
  ASSERT_EQ(erases.size(), 2u);
  EXPECT_LT(erases[1].atMs - erases[0].atMs, 80000);
  EXPECT_NE(Record().find("gpsClearLog();\r\r\ngpsClearLog();"), std::string::npos) << Record();
}

TEST_F(ReadLogE2E, ReturnInConfigGpsAppliesOkAndKeepsTheLog)
{
  // File > Config GPS with the generic logger, as the user picks it from the
  // menu; Return in its window where the keyboard starts, then Return again
  // on whatever asks next (an unanswered box takes its default button, as
  // Return would).
  const LogMemoryBuilder runs = TwoRuns();
  sim_.LoadMemory(runs);
  const uint32_t used = sim_.MemoryUsed();
  ASSERT_GT(used, 0u);
  const e2e::ProbeEnv probing(dir_.file("probe.txt"), false);
  testenv::ScopedEnv run("MIRELTA_PROBE_RUN", "cmd_32997");
  testenv::WriteText(answers_, "dialog 297: return; return\n");
  ASSERT_EQ(Play(""), 0);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("dialog\t297\t"), std::string::npos) << shown;
  EXPECT_NE(shown.find("step\treturn\tok"), std::string::npos) << shown;
  // OK wrote the settings (the name last) and closed the window.
  EXPECT_NE(shown.find("end\t297\t1"), std::string::npos) << shown;
  EXPECT_EQ(sim_.CountReceived("PZEV002,1,"), 1);
  // Nothing was erased or reset: the logger still holds its log.
  EXPECT_EQ(shown.find("Reset device"), std::string::npos) << shown;
  EXPECT_EQ(sim_.CountReceived("PMTK182,6"), 0);
  EXPECT_EQ(sim_.MemoryUsed(), used);
}
