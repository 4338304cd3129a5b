// Trace log: the bytes on disk, flushing, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "appTestUtil.h"
#include "debugLog.h"
#include "testEnv.h"

using apptest::U16;
using apptest::Utf16Le;

// The file is read back while the log is still open, so the first comparison holds only if the
// text is on disk by the time Write returns.
TEST(DebugLogFile, LinesAreUtf16WithCrLfAndReachTheDiskAtOnce)
{
  testenv::TempDir dir;
  const std::string path = dir.file("debug.log");
  DebugLogFile_C log;
  ASSERT_TRUE(log.Open(U16(path).c_str()));
  // The LF given here is expected on disk as CR LF. The start line before it comes from Open.
  log.Write(u">>CmyPOIDoc::NewProject\n");
  // A text without a final LF is continued by the next one.
  log.Write(u">>half ");
  log.Write(u"line \u00e9\n");
  EXPECT_EQ(testenv::ReadBytes(path),
            Utf16Le(u">> Start debug dumping\r\n>>CmyPOIDoc::NewProject\r\n>>half line \u00e9\r\n"));
  log.Close();
  // Kept so that the Write after Close can be shown to leave the closed file byte for byte as it
  // was.
  const auto closed = testenv::ReadBytes(path);
  EXPECT_EQ(closed,
            Utf16Le(u">> Start debug dumping\r\n>>CmyPOIDoc::NewProject\r\n>>half line \u00e9\r\n"
                    u">> End of debug dumping\r\n"));
  // Nothing after the end.
  log.Write(u"late\n");
  EXPECT_EQ(testenv::ReadBytes(path), closed);
}

TEST(DebugLogFile, ASecondRunReplacesTheFile)
{
  testenv::TempDir dir;
  const std::string path = dir.file("debug.log");
  {
    DebugLogFile_C first;
    first.Open(U16(path).c_str());
    // This line makes the first file longer than the second, so an Open that overwrote without
    // truncating would leave a tail of it behind.
    first.Write(u">>first run with a long line\n");
    first.Close();
  }
  DebugLogFile_C second;
  second.Open(U16(path).c_str());
  second.Close();
  EXPECT_EQ(testenv::ReadBytes(path), Utf16Le(u">> Start debug dumping\r\n>> End of debug dumping\r\n"));
}

TEST(DebugLogFile, UnwritableFolderLeavesTheLogSilent)
{
  testenv::TempDir dir;
  // A plain file in the folder's place makes every path below it fail, even for root, whom
  // permission bits would not stop.
  testenv::WriteText(dir.file("state"), "a file where the folder should be");
  DebugLogFile_C log;
  EXPECT_FALSE(log.Open(U16(dir.file("state/debug.log")).c_str()));
  log.Write(u">>step\n");
  log.Close();
  EXPECT_FALSE(log.IsOpen());
}

TEST(DebugLogFile, TheTraceIsTheUsersAloneAndNeverFollowsALink)
{
  // 0600 whatever the umask, also over a wider file of an older run; a link
  // put in its place is refused and what it points at stays as it was.
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    testenv::TempDir dir;
    ASSERT_TRUE(testenv::WriteText(dir.file("old.log"), "an older run's"));
    // A creation mode has no effect on a file that already exists, so 0600 on old.log can only
    // come from an explicit change of mode.
    ASSERT_EQ(::chmod(dir.file("old.log").c_str(), 0644), 0);
    // The umask belongs to the whole process. It is put back before the ASSERT, which could
    // otherwise leave the test with it still changed.
    const mode_t oldMask = ::umask(mask);
    DebugLogFile_C fresh, old;
    const bool opened = fresh.Open(U16(dir.file("debug.log")).c_str()) && old.Open(U16(dir.file("old.log")).c_str());
    ::umask(oldMask);
    ASSERT_TRUE(opened);
    for (const char* name : {"debug.log", "old.log"}) {
      struct stat st;
      ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
  }
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("mine.txt"), "the user's"));
  ASSERT_EQ(::chmod(dir.file("mine.txt").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(dir.file("mine.txt").c_str(), dir.file("debug.log").c_str()), 0);
  DebugLogFile_C log;
  EXPECT_FALSE(log.Open(U16(dir.file("debug.log")).c_str()));
  // Both content and mode are compared, since following the link could have emptied the file or
  // narrowed it to 0600.
  const auto kept = testenv::ReadBytes(dir.file("mine.txt"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("mine.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(DebugLogDeathTest, ProcessLogIsInTheStateFolderAndEndsAtExit)
{
  testenv::TempDir dir;
  testenv::ScopedEnv state("MIRELTA_STATE_DIR", dir.path().c_str());
  // The statement runs in a child process that inherits the variable. The parent reads the file
  // only after that child has ended.
  EXPECT_EXIT(
      {
        WriteDebugLog(u">>After ProcessRegressCmdArgs\n");
        TraceToDebugLog(u">>step");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Nothing closes the log explicitly, so the end line must come from std::exit. It follows
  // ">>step" directly because that text had no LF.
  EXPECT_EQ(testenv::ReadBytes(dir.file("debug.log")),
            Utf16Le(u">> Start debug dumping\r\n>>After ProcessRegressCmdArgs\r\n>>step"
                    u">> End of debug dumping\r\n"));
}

TEST(DebugLogDeathTest, ReadOnlyStateFolderRunsNormally)
{
  testenv::TempDir dir;
  testenv::WriteText(dir.file("state"), "x");
  testenv::ScopedEnv state("MIRELTA_STATE_DIR", dir.file("state").c_str());
  EXPECT_EXIT(
      {
        WriteDebugLog(u">>step\n");
        CloseDebugLog();
        WriteDebugLog(u">>after the end\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}
