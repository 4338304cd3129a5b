// Trace log: the bytes on disk, flushing, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "appTestUtil.h"
#include "debugLog.h"
#include "testEnv.h"

using apptest::U16;
using apptest::Utf16Le;

TEST(DebugLogFile, LinesAreUtf16WithCrLfAndReachTheDiskAtOnce)
{
  testenv::TempDir dir;
  const std::string path = dir.file("debug.log");
  DebugLogFile_C log;
  ASSERT_TRUE(log.Open(U16(path).c_str()));
  log.Write(u">>CmyPOIDoc::NewProject\n");
  // A text without a final LF is continued by the next one.
  log.Write(u">>half ");
  log.Write(u"line \u00e9\n");
  EXPECT_EQ(testenv::ReadBytes(path),
            Utf16Le(u">> Start debug dumping\r\n>>CmyPOIDoc::NewProject\r\n>>half line \u00e9\r\n"));
  log.Close();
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
  testenv::WriteText(dir.file("state"), "a file where the folder should be");
  DebugLogFile_C log;
  EXPECT_FALSE(log.Open(U16(dir.file("state/debug.log")).c_str()));
  log.Write(u">>step\n");
  log.Close();
  EXPECT_FALSE(log.IsOpen());
}

TEST(DebugLogDeathTest, ProcessLogIsInTheStateFolderAndEndsAtExit)
{
  testenv::TempDir dir;
  testenv::ScopedEnv state("MIRELTA_STATE_DIR", dir.path().c_str());
  EXPECT_EXIT(
      {
        WriteDebugLog(u">>After ProcessRegressCmdArgs\n");
        TraceToDebugLog(u">>step");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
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
