#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "kySys.h"
#include "kyUnicode.h"
#include "testEnv.h"

namespace {

std::string U8(const kyWChar* s) { return s ? kyWcsToUtf8(s) : std::string("(null)"); }
std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

std::string ExePath()
{
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The only test of this program that keeps a system object: one per process.
TEST(kySys, LearnsWhereTheProgramLives)
{
  testenv::TempDir data;
  testenv::TempDir state;
  testenv::ScopedEnv d("MIRELTA_DATA_DIR", data.path().c_str());
  testenv::ScopedEnv s("MIRELTA_STATE_DIR", (state.path() + "/sub/").c_str());

  const int before = kySys_C::GetCount();
  kySys_C sys;
  EXPECT_EQ(kySys_C::GetCount(), before + 1);

  const std::string exe = ExePath();
  const size_t slash = exe.rfind('/');
  EXPECT_EQ(U8(sys.GetModuleDir()), exe.substr(0, slash + 1));
  EXPECT_EQ(U8(sys.GetModuleName()), exe.substr(slash + 1));
  EXPECT_EQ(U8(sys.GetDataDir()), data.path() + "/");
  // Exactly one final separator, and the state folder exists.
  EXPECT_EQ(U8(sys.GetStateDir()), state.path() + "/sub/");
  EXPECT_TRUE(kyPathSplit_C(sys.GetStateDir()).IsDirectory());
  EXPECT_EQ(U8(sys.GetDate()), "2006/07/30");
  EXPECT_NE(sys.GetNotice(), nullptr);
}

TEST(kySysDeathTest, SecondObjectIsAFailedCheck)
{
  EXPECT_DEATH(
      {
        dup2(2, 1);  // the message goes to standard output
        kySys_C first;
        kySys_C second;
      },
      "Assertion failed in file base.kyUtil.kySys.sys, line 38\\.");
}

TEST(kySys, FolderBuffers)
{
  const std::string exe = ExePath();
  EXPECT_EQ(U8(kyGetModuleDir()), exe.substr(0, exe.rfind('/') + 1));

  testenv::TempDir dir;
  {
    testenv::ScopedEnv d("MIRELTA_DATA_DIR", dir.path().c_str());
    testenv::ScopedEnv s("MIRELTA_STATE_DIR", (dir.path() + "/state").c_str());
    EXPECT_EQ(U8(kyGetDataDir()), dir.path() + "/");
    const kyWChar* st = kyGetStateDir();
    EXPECT_EQ(U8(st), dir.path() + "/state/");
    EXPECT_TRUE(testenv::FileExists(dir.path() + "/state"));

    // Per-thread buffers: another thread's call leaves this thread's result.
    const kyWChar* mine = kyGetDataDir();
    std::thread([] {
      testenv::ScopedEnv other("MIRELTA_DATA_DIR", "/elsewhere");
      kyGetDataDir();
    }).join();
    EXPECT_EQ(U8(mine), dir.path() + "/");

    // A folder that does not fit the buffer leaves it as it was.
    std::string huge = "/" + std::string(1100, 'x');
    testenv::ScopedEnv big("MIRELTA_DATA_DIR", huge.c_str());
    EXPECT_EQ(U8(kyGetDataDir()), dir.path() + "/");
  }
}

TEST(kySys, FileWrappers)
{
  testenv::TempDir dir;
  const std::u16string sub = W(dir.file("sub"));
  EXPECT_TRUE(kyMakeDir(sub.c_str()));
  EXPECT_FALSE(kyMakeDir(sub.c_str())) << "exists already";
  EXPECT_FALSE(kyMakeDir(W(dir.file("no/such")).c_str()));
  EXPECT_FALSE(kyMakeDir(nullptr));

  // Names cross to the system as UTF-8.
  const std::u16string name = sub + u"/caf\u00E9 \xD83D\xDE00.txt";
  FILE* f = kyFOpen(name.c_str(), u"wt");
  ASSERT_NE(f, nullptr);
  const unsigned char bytes[] = {0xFF, 0xFE, 'A', 0, 0x0A, 0, 'z'};
  std::fwrite(bytes, 1, sizeof bytes, f);
  EXPECT_EQ(kyFClose(f), 0);
  EXPECT_TRUE(testenv::FileExists(dir.file("sub/caf\xC3\xA9 \xF0\x9F\x98\x80.txt")));

  // "t" and ",ccs=" are ignored: reading is untranslated.
  f = kyFOpen(name.c_str(), u"rt, ccs=UTF-16LE");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kyGetWc(f), 0xFEFF);
  EXPECT_EQ(kyGetWc(f), u'A');
  EXPECT_EQ(kyGetWc(f), 0x000A);
  EXPECT_EQ(kyGetWc(f), EOF) << "a single byte left is not a code unit";
  EXPECT_EQ(kyGetC(f), EOF);
  kyFClose(f);
  f = kyFOpen(name.c_str(), u"r");
  EXPECT_EQ(kyGetC(f), 0xFF);
  kyFClose(f);
  EXPECT_EQ(kyFOpen(W(dir.file("missing")).c_str(), u"r"), nullptr);
  EXPECT_EQ(kyFClose(nullptr), 0);

  EXPECT_FALSE(kyRemoveDir(sub.c_str())) << "not empty";
  EXPECT_FALSE(kyDeleteFile(sub.c_str())) << "a folder is no file";
  EXPECT_TRUE(kyDeleteFile(name.c_str()));
  EXPECT_FALSE(kyDeleteFile(name.c_str()));
  EXPECT_TRUE(kyRemoveDir(sub.c_str()));
  EXPECT_FALSE(kyRemoveDir(sub.c_str()));
}

TEST(kySys, ClockIsMonotonicMilliseconds)
{
  // Bracketed by the standard monotonic clock: kyClock's step can be no
  // longer than the time that really passed around it, however long a loaded
  // machine stalls, and no shorter than the sleep.
  const auto before = std::chrono::steady_clock::now();
  int64_t a = kyClock();
  usleep(20000);
  int64_t b = kyClock();
  const auto passed = std::chrono::steady_clock::now() - before;
  EXPECT_GE(a, 0);
  EXPECT_GE(b - a, 19);
  EXPECT_LE(b - a, std::chrono::duration_cast<std::chrono::milliseconds>(passed).count() + 1);
}

TEST(kyPathSplit, NamesOfPaths)
{
  struct Case {
    const char16_t* path;
    const char* withExt;
    const char* withoutExt;
  };
  const Case cases[] = {
      {u"/dir/archive.tar.gz", "archive.tar.gz", "archive"},
      {u"/dir/.profile", ".profile", ".profile"},
      {u"/dir/.a.b", ".a.b", ".a.b"},
      {u"/dir/a.b", "a.b", "a"},
      {u"/some.dir/file", "file", "file"},  // a dot in a folder name is never used
      {u"plain.txt", "plain.txt", "plain"},
      {u"/dir/", "", ""},
      {u"", "(null)", "(null)"},
  };
  for (const Case& c : cases) {
    kyPathSplit_C p(c.path);
    EXPECT_EQ(U8(p.GetFileName(false)), c.withExt) << U8(c.path);
    EXPECT_EQ(U8(p.GetFileName(true)), c.withoutExt) << U8(c.path);
  }
  // The separator is the caller's choice.
  kyPathSplit_C win(u"C:\\dir\\archive.tar.gz", u'\\');
  EXPECT_EQ(U8(win.GetFileName(true)), "archive");
  EXPECT_EQ(kyPathSplit_C(nullptr).GetFileName(false), nullptr);

  // The name buffer holds 511 code units.
  std::u16string longName = u"/d/" + std::u16string(511, u'n');
  EXPECT_EQ(kyWcsLen(kyPathSplit_C(longName.c_str()).GetFileName(false)), 511);
  longName += u'n';
  EXPECT_EQ(kyPathSplit_C(longName.c_str()).GetFileName(false), nullptr);
}

TEST(kyPathSplit, ExistingFilesAndFolders)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("file.txt"), "0123456789"));
  const std::u16string folder = W(dir.path());
  const std::u16string file = W(dir.file("file.txt"));
  const std::u16string missing = W(dir.file("missing.txt"));

  kyPathSplit_C f(file.c_str());
  EXPECT_TRUE(f.IsFile());
  EXPECT_FALSE(f.IsDirectory());
  EXPECT_EQ(f.GetNameStart(), static_cast<int>(folder.size()) + 1);
  EXPECT_EQ(U8(f.GetDirectory()), dir.path() + "/");
  EXPECT_EQ(f.GetFileSize(), 10u);

  kyPathSplit_C d(folder.c_str());
  EXPECT_TRUE(d.IsDirectory());
  EXPECT_FALSE(d.IsFile());
  EXPECT_EQ(d.GetNameStart(), -1);
  EXPECT_EQ(U8(d.GetDirectory()), "");
  EXPECT_EQ(d.GetFileSize(), 0u);

  kyPathSplit_C m(missing.c_str());
  EXPECT_FALSE(m.IsFile());
  EXPECT_FALSE(m.IsDirectory());
  EXPECT_EQ(m.GetNameStart(), -1);
  EXPECT_EQ(U8(m.GetDirectory()), "");
  EXPECT_EQ(m.GetFileSize(), 0u);

  // A file in the current folder has no separator: name start 0, no folder.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  kyPathSplit_C rel(u"file.txt");
  EXPECT_EQ(rel.GetNameStart(), 0);
  EXPECT_EQ(U8(rel.GetDirectory()), "");
  ASSERT_EQ(chdir(testenv::ProcessRoot().c_str()), 0);

  EXPECT_FALSE(kyPathSplit_C(nullptr).IsFile());
  EXPECT_FALSE(kyPathSplit_C(u"").IsDirectory());
}

}  // namespace
