// "Read Device Log" end to end against the simulated logger and the block
// logger: the raw copy in the project folder, its name, the points handed to
// the import step, and what a cancel, an empty log or a missing logger leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLogDownload.h"
#include "blockLoggerFake.h"
#include "deviceOpsTestUtil.h"
#include "hookStandIns.h"

using namespace loggersim;
using devops::SimInMemory;

namespace {

// Points one second apart, moving north. A sector of 0x10000 bytes takes 1912 of them, so 3000
// points end in the second of the 64 sectors of the default memory.
LogMemoryBuilder Filled(uint32_t points, uint32_t memorySize = 0x400000)
{
  LogMemoryBuilder b(memorySize);
  for (uint32_t i = 0; i < points; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    p.latitude = 48.1 + i * 1e-5;
    p.longitude = 11.5;
    b.AddPoint(p);
  }
  return b;
}

// "yyyymmdd_hhmmss.bin"
bool IsCopyName(const std::string& name)
{
  // The length comes first because the later tests index up to name[14] and compare from 15: 8
  // digits, "_", 6 digits and ".bin" make 19. A numbered name such as "20240303_070509_1.bin" has
  // 21 characters and is refused, so this fits only the first copy of a second.
  if (name.size() != 19 || name[8] != '_' || name.compare(15, 4, ".bin") != 0)
    return false;
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14})
    if (name[i] < '0' || name[i] > '9')
      return false;
  return true;
}

// Returns a copy, because the buffer belongs to a temporary kyAStr_C that is gone when the
// function returns.
std::string Utf8(const kyWStr_C& w) { return std::string(kyAStr_C(w.GetBuffer()).GetBuffer()); }

// Callers pass Wide(...).GetBuffer() straight into a call. The temporary lives until that whole
// expression ends, so the pointer stays good during the call but must not be kept.
kyWStr_C Wide(const std::string& s) { return kyWStr_C(s.c_str()); }

// What the import step was handed.
struct Imported {
  // Stays 0 when the download ends before the import step, which is how the tests below tell that
  // nothing was imported.
  int calls = 0;
  int points = 0;
  std::string name;
  LogPoint_S first;

  LogImportFn Fn()
  {
    // Captures this, so the Imported object must stay in place and outlive the download.
    return [this](LogPointBuffer& buffer, const kyAStr_C& deviceName, DeviceProgress_S& progress) {
      ++calls;
      points = buffer.GetCount();
      name = deviceName.GetBuffer();
      // Needs at least one point. The download does not call the import step for a log without
      // points, as the tests for empty logs check.
      first = buffer.GetAt(0);
      // The download leaves the last tenth of the progress to the import step, which closes it
      // with the report at 100 below.
      EXPECT_EQ(progress.pos, 90);
      EXPECT_EQ(progress.max, 100);
      progress.ReportAt(progress.max, DEVPROG_LINE, 1);
      return DeviceResult(DEVRES_OK);
    };
  }
};

}  // namespace

TEST(DeviceLogDownload, CopyKeptDecodedAndImported)
{
  // The copy's name uses local time, while the points must stay in UTC: the first one is still
  // expected at 1700000000 under this zone.
  testenv::ScopedTz tz("Europe/Berlin");
  for (bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "memory wrapped around" : "memory partly used");
    testenv::TempDir project;
    LoggerSimSettings set;
    set.deviceName = "Hiker";
    SimInMemory on(set);
    LogMemoryBuilder b(0x400000);
    b.SetOverwrite(wrapped);
    // 64 sectors of 1912 points hold 122368, so 125368 points run past the end and overwrite the
    // oldest sectors. The assertion on Wrapped below guards this sum.
    const uint32_t count = wrapped ? 64 * 1912 + 3000 : 3000;
    for (uint32_t i = 0; i < count; ++i) {
      LogMemPoint p;
      p.utc = 1700000000 + i;
      p.latitude = 48.1 + i * 1e-6;
      p.longitude = 11.5;
      b.AddPoint(p);
    }
    ASSERT_EQ(b.Wrapped(), wrapped);
    on.sim.LoadMemory(b);
    devops::ProgressLog log;
    CDeviceSession session = on.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
    Imported got;
    DeviceSettings_S settings;
    kyWStr_C copy;
    const kyWStr_C prefix = Wide(project.path() + "/");
    EXPECT_EQ(DownloadLog(session, prefix.GetBuffer(), &settings, got.Fn(), &copy), DEVRES_OK);

    // An assertion because the next line cuts the folder off with substr, which throws if the path
    // is shorter than that.
    ASSERT_EQ(Utf8(copy).rfind(project.path() + "/", 0), 0u) << Utf8(copy);
    EXPECT_TRUE(IsCopyName(Utf8(copy).substr(project.path().size() + 1))) << Utf8(copy);
    const std::vector<unsigned char> bytes = testenv::ReadBytes(Utf8(copy));
    const std::vector<uint8_t> memory = on.sim.Memory();
    // A partly used memory is copied only up to 0x30000, three of its 64 sectors. A wrapped one is
    // copied whole, since its points lie in every sector. Equal sizes also keep the comparison
    // below inside memory.
    ASSERT_EQ(bytes.size(), wrapped ? memory.size() : 0x30000u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.begin()));
    EXPECT_EQ(got.calls, 1);
    if (wrapped) {
      // The 3000 extra points refill one sector and put 1088 into the next. With 63 full sectors
      // that makes 121544; missing one full sector would leave 119632 and fail.
      EXPECT_GT(got.points, 120000);  // every sector holds points
    } else {
      EXPECT_EQ(got.points, 3000);
      EXPECT_EQ(got.first.time, 1700000000);
    }
    EXPECT_EQ(got.name, "Hiker");
    EXPECT_EQ(settings.logRecordCount, static_cast<int>(b.RecordCount()));
    EXPECT_EQ(settings.deviceName, kyAStr_C("Hiker"));
    EXPECT_EQ(log.seen.back().code, DEVPROG_LINE);  // the import step's report ends it
    EXPECT_EQ(session.progress.pos, 100);
  }
}

TEST(DeviceLogDownload, EmptyLogKeepsAnEmptyCopyAndGives13)
{
  testenv::TempDir project;
  SimInMemory on;
  CDeviceSession session = on.Session();
  Imported got;
  kyWStr_C copy;
  EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/").GetBuffer(), nullptr, got.Fn(), &copy), DEVRES_NO_DATA);
  EXPECT_EQ(got.calls, 0);
  // The path is handed back although the result is DEVRES_NO_DATA. The check that the file exists
  // is needed too, as an empty byte list alone would not show it.
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_TRUE(testenv::FileExists(Utf8(copy)));
  EXPECT_TRUE(testenv::ReadBytes(Utf8(copy)).empty());
}

TEST(DeviceLogDownload, LowPrecisionLogIsNotTakenForAnEmptyOne)
{
  testenv::TempDir project;
  SimInMemory on;
  // The top bit of the format marks the log as low precision. Its 50 points have good fixes, so
  // the result has to say that the layout cannot be read and not that there is no data.
  LogMemoryBuilder b(0x400000, kLogDefaultFormat | 0x80000000u);
  for (uint32_t i = 0; i < 50; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    p.latitude = 48.1;
    p.longitude = 11.5;
    b.AddPoint(p);
  }
  on.sim.LoadMemory(b);
  CDeviceSession session = on.Session();
  Imported got;
  EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/").GetBuffer(), nullptr, got.Fn()), DEVRES_UNREAD_LAYOUT);
  EXPECT_EQ(got.calls, 0);
}

TEST(DeviceLogDownload, LogWithoutAUsablePointGives13)
{
  // Erased flash reads all ones, its sector headers too; a log whose records
  // all lack a fix holds records but no point either.
  LogMemoryBuilder noFix(0x400000);
  for (uint32_t i = 0; i < 40; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    // Every record gets this value, so all 40 count in RecordCount but none becomes a point.
    p.valid = 0x0001;
    noFix.AddPoint(p);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    // used and records are what the logger reports, whatever the image holds. The second case
    // claims 500 records in three sectors of 0xFF bytes, so the result must come from the decoded
    // bytes and not from the count.
    uint32_t used;
    uint32_t records;
  } cases[] = {
      {"erased, one sector reported used", std::vector<uint8_t>(0x400000, 0xFF), 0x10000, 0},
      {"erased, records reported", std::vector<uint8_t>(0x400000, 0xFF), 0x30000, 500},
      {"records without a fix", noFix.Image(), noFix.NextWriteAddress(), noFix.RecordCount()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::TempDir project;
    SimInMemory on;
    on.sim.LoadMemory(c.image, c.used, c.records);
    CDeviceSession session = on.Session();
    Imported got;
    EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/").GetBuffer(), nullptr, got.Fn()), DEVRES_NO_DATA);
    EXPECT_EQ(got.calls, 0);
  }
}

TEST(DeviceLogDownload, CancelImportsNothingAndKeepsOnlyWholeChunks)
{
  testenv::TempDir project;
  SimInMemory on;
  LogMemoryBuilder b = Filled(3000);
  on.sim.LoadMemory(b);
  devops::ProgressLog log;
  CDeviceSession session = on.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
  // The search's three reports and the download's start, then chunks 0 and 8000; the third chunk is refused.
  log.cancelAt = 6;
  Imported got;
  kyWStr_C copy;
  EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/").GetBuffer(), nullptr, got.Fn(), &copy),
            DEVRES_CANCELLED);
  EXPECT_EQ(got.calls, 0);
  const std::vector<unsigned char> bytes = testenv::ReadBytes(Utf8(copy));
  const std::vector<uint8_t> memory = on.sim.Memory();
  // Two chunks of 0x8000 bytes each. The refused third leaves no partial data behind, so what is
  // kept is an exact start of the memory.
  ASSERT_EQ(bytes.size(), 0x10000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.begin()));
  // Even a cancelled run ends with a report at 100, so the position does not tell success from a
  // cancel; only the result does.
  EXPECT_EQ(log.seen.back().pos, 100);
}

TEST(DeviceLogDownload, WithoutCopyOrLogger)
{
  // A folder that is not there: the bytes go to memory, the download works.
  {
    testenv::TempDir project;
    SimInMemory on;
    LogMemoryBuilder b = Filled(100);
    on.sim.LoadMemory(b);
    CDeviceSession session = on.Session();
    Imported got;
    // Not empty beforehand, so the check below proves that DownloadLog cleared the path and did
    // not just leave it alone.
    kyWStr_C copy = u"unset";
    EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/missing/").GetBuffer(), nullptr, got.Fn(), &copy),
              DEVRES_OK);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(got.points, 100);
    // No prefix at all, and no import step.
    EXPECT_EQ(DownloadLog(session, nullptr, nullptr, nullptr), DEVRES_OK);
  }
  // No logger: the search's result, and the copy made before the search stays empty.
  {
    testenv::TempDir project;
    // The port number is mapped to a path where nothing exists, so there is no device to open.
    testenv::ScopedEnv ports("MIRELTA_PORTS", (std::to_string(devops::kCom) + "=" + project.path() + "/nothing").c_str());
    CDeviceSession session;
    session.Init(VENDOR_ZEV, false, devops::kCom, nullptr, nullptr);
    kyWStr_C copy;
    EXPECT_EQ(DownloadLog(session, Wide(project.path() + "/").GetBuffer(), nullptr, nullptr, &copy),
              DEVRES_NO_CONNECTION);
    EXPECT_TRUE(testenv::FileExists(Utf8(copy)));
    EXPECT_TRUE(testenv::ReadBytes(Utf8(copy)).empty());
  }
}

TEST(DeviceLogDownload, WrappedFamilyAndBlockModel)
{
  testenv::TempDir project;
  const kyWStr_C prefix = Wide(project.path() + "/");
  {
    LoggerSimSettings set;
    set.modelName = "ZEV_VardelC";
    // A setting of the simulated logger, not the wrapped memory of the first test: 2500 points
    // reach only the second of the 128 sectors loaded below.
    set.wrapped = true;
    set.flashText = "1C2017";
    SimInMemory on(set);
    // More than one sector's worth is needed. 2500 points leave 588 after the first 1912, while
    // 1912 or fewer would leave nothing to import.
    on.sim.LoadMemory(Filled(2500, 0x800000));
    CDeviceSession session = on.Session();
    Imported got;
    EXPECT_EQ(DownloadLog(session, prefix.GetBuffer(), nullptr, got.Fn()), DEVRES_OK);
    EXPECT_EQ(got.points, 2500 - 1912);  // its log starts with the second sector
  }
  {
    const hooktest::ScopedIdlePump pump;  // nothing to keep alive while it waits
    devScopedClockSpeed_C clock(1);
    devops::BlockLogger logger(devops::BlockMemory(300));
    testenv::ScopedEnv ports("MIRELTA_PORTS", logger.PortEntry(devops::kCom).c_str());
    CDeviceSession session;
    session.Init(VENDOR_VYN, false, devops::kCom, nullptr, nullptr);
    Imported got;
    kyWStr_C copy;
    EXPECT_EQ(DownloadLog(session, prefix.GetBuffer(), nullptr, got.Fn(), &copy), DEVRES_OK);
    EXPECT_EQ(got.points, 300);
    EXPECT_EQ(got.first.time, 1718452800);  // 2024-06-15 12:00:00 UTC
    // The block logger is read whole however little it holds: 32 requests of 0x10000 bytes, 2 MiB
    // in all, for 300 points.
    EXPECT_EQ(testenv::ReadBytes(Utf8(copy)).size(), 32u * 0x10000);
    EXPECT_EQ(logger.Requests(), 32);
  }
}

TEST(DeviceLogDownload, RawCopyNamesNeverReplaceACopy)
{
  testenv::ScopedTz tz("Europe/Berlin");
  testenv::TempDir project;
  const kyWStr_C prefix = Wide(project.path() + "/");
  // 06:05:09 in UTC, so the expected name depends on the zone set above. Month, day, hour, minute
  // and second are all below ten and show the padding with zeros.
  const int64_t morning = 1709445909;  // 2024-03-03 07:05:09 in Berlin
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    LogFileStream file;
    kyWStr_C path;
    // The same second and folder three times: each later call finds the earlier names taken and
    // moves on to the next number.
    ASSERT_TRUE(CreateRawCopy(prefix.GetBuffer(), morning, file, path));
    names.push_back(Utf8(path).substr(project.path().size() + 1));
    EXPECT_TRUE(file.Write("x", 1));
  }
  EXPECT_EQ(names, std::vector<std::string>({"20240303_070509.bin", "20240303_070509_1.bin", "20240303_070509_2.bin"}));
  // Had the later passes been appended to the first file, it would hold 3 bytes.
  EXPECT_EQ(testenv::ReadBytes(project.file("20240303_070509.bin")).size(), 1u);

  // 1 November and 11 January no longer share a name.
  LogFileStream a, c;
  kyWStr_C pathA, pathC;
  // Without padding, both dates would read 2024111: 2024, 11, 1 and 2024, 1, 11. Both times are
  // 23:00 UTC on the day before, so these names need the Berlin zone too.
  ASSERT_TRUE(CreateRawCopy(prefix.GetBuffer(), 1730415600, a, pathA));  // 2024-11-01 00:00:00
  ASSERT_TRUE(CreateRawCopy(prefix.GetBuffer(), 1704927600, c, pathC));  // 2024-01-11 00:00:00
  EXPECT_EQ(Utf8(pathA).substr(project.path().size() + 1), "20241101_000000.bin");
  EXPECT_EQ(Utf8(pathC).substr(project.path().size() + 1), "20240111_000000.bin");

  LogFileStream none;
  kyWStr_C nonePath;
  // A missing folder is not created but reported as false, and DownloadLog then goes on without a
  // copy.
  EXPECT_FALSE(CreateRawCopy(Wide(project.path() + "/missing/").GetBuffer(), morning, none, nonePath));
}
