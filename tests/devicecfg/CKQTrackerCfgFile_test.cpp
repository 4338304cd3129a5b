// The tracker's settings file: the header and length checks, the masked
// password fields, fields read without a NUL, and a save that leaves the old
// file whole when it fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "CKQTrackerCfgFile.h"
#include "platFileOps.h"
#include "testEnv.h"
#include "trackerCfgFixture.h"

namespace {

std::vector<uint8_t> Read(const std::string& path)
{
  return testenv::ReadBytes(path);
}

}  // namespace

TEST(TrackerCfgFile, LoadUnmasksAndSaveGivesBackTheSameFile)
{
  testenv::TempDir dir;
  const std::string path = dir.file("Tracker.cfg");
  const trackerfix::File f = trackerfix::Typical();
  ASSERT_TRUE(testenv::WriteBytes(path, f.b));
  KQTrackerConfig_S rec;
  ASSERT_EQ(CKQTrackerCfgFile::Load(rec, path), 0);
  EXPECT_EQ(std::string(rec.GetText(kq::kDevicePassword, 32).GetBuffer()), "1234");
  EXPECT_EQ(std::string(rec.GetText(kq::kScPassword, 32).GetBuffer()), "scpw");
  EXPECT_EQ(std::string(rec.GetText(kq::kUserName, 64).GetBuffer()), "Jo\xe9l");
  EXPECT_EQ(rec.GetInt(kq::kFence2), -16777208);
  ASSERT_EQ(CKQTrackerCfgFile::Save(rec, path), 0);
  EXPECT_EQ(Read(path), f.b);
  // The record stays plain after a save.
  EXPECT_EQ(std::string(rec.GetText(kq::kDevicePassword, 32).GetBuffer()), "1234");
}

TEST(TrackerCfgFile, RefusesOtherSizesAndTagsButNotOtherHeaderWords)
{
  testenv::TempDir dir;
  const std::string path = dir.file("Tracker.cfg");
  struct Case {
    const char* what;
    size_t size;
    int word;
    uint32_t value;
    int result;
  } cases[] = {{"one byte short", 4787, -1, 0, 11},     {"one byte long", 4789, -1, 0, 11},
               {"another tag", 4788, 0, 0xFFF0F0FE, 11}, {"another second word", 4788, 1, 7, 0},
               {"another length word", 4788, 2, 9, 0},   {"empty", 0, -1, 0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trackerfix::File f = trackerfix::Typical();
    if (c.word >= 0)
      f.Int(-12 + 4 * c.word, static_cast<int32_t>(c.value));
    f.b.resize(c.size, 0);
    ASSERT_TRUE(testenv::WriteBytes(path, f.b));
    KQTrackerConfig_S rec;
    EXPECT_EQ(CKQTrackerCfgFile::Load(rec, path), c.result);
  }
  KQTrackerConfig_S rec;
  EXPECT_EQ(CKQTrackerCfgFile::Load(rec, dir.file("missing.cfg")), 11);
  EXPECT_EQ(CKQTrackerCfgFile::Load(rec, dir.path()), 11);
}

TEST(TrackerCfgFile, TextFieldsStayInsideTheirWidth)
{
  KQTrackerConfig_S rec;
  std::memset(rec.bytes + kq::kMmsPort, 'x', 8);
  rec.bytes[kq::kMmsPort + 8] = 'y';  // the next field's first byte
  EXPECT_EQ(std::string(rec.GetText(kq::kMmsPort, 8).GetBuffer()), "xxxxxxxx");
  // An unchanged text leaves the field as it is; a new one takes at most
  // width - 1 bytes, a NUL and zeros.
  rec.SetText(kq::kMmsPort, 8, "xxxxxxxx");
  EXPECT_EQ(rec.bytes[kq::kMmsPort + 7], 'x');
  rec.SetText(kq::kMmsPort, 8, "123456789");
  EXPECT_EQ(std::string(rec.GetText(kq::kMmsPort, 8).GetBuffer()), "1234567");
  EXPECT_EQ(rec.bytes[kq::kMmsPort + 8], 'y');
  rec.SetText(kq::kMmsPort, 8, "80");
  EXPECT_EQ(rec.bytes[kq::kMmsPort + 7], 0);
  // Fields that would reach past the record give nothing.
  EXPECT_EQ(rec.GetInt(KQTrackerConfig_S::kSize - 2), 0);
  EXPECT_EQ(rec.GetText(KQTrackerConfig_S::kSize - 4, 8).GetLength(), 0);
}

TEST(TrackerCfgFile, AFailedSaveLeavesTheOldFileWhole)
{
  testenv::TempDir dir;
  const std::string path = dir.file("Tracker.cfg");
  const trackerfix::File f = trackerfix::Typical();
  ASSERT_TRUE(testenv::WriteBytes(path, f.b));
  KQTrackerConfig_S rec;
  ASSERT_EQ(CKQTrackerCfgFile::Load(rec, path), 0);
  rec.SetText(kq::kUserName, 64, "Changed");
  {
    plat::FailingFileOps fail;
    fail.FailOn(plat::FailingFileOps::kRename);
    plat::ScopedFiles scoped(fail);
    EXPECT_EQ(CKQTrackerCfgFile::Save(rec, path), 11);
  }
  EXPECT_EQ(Read(path), f.b);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  // A folder that is gone (the drive pulled out).
  EXPECT_EQ(CKQTrackerCfgFile::Save(rec, dir.file("gone/Tracker.cfg")), 11);
}
