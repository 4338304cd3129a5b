/*
 * Checks where the program looks for its state, configuration, documents and data folders under
 * different environment settings, and which modes the folders it makes get. Every case sets its
 * variables through ScopedEnv objects in a block of its own, so the settings of one don't mix with
 * those of the next.
 */
#include "platDirs.h"
#include "platFileOps.h"
#include "testEnv.h"

#include <sys/stat.h>

#include <cerrno>

#include <gtest/gtest.h>

TEST(PlatDirs, OverridesThenXdgFallbacks)
{
  testenv::TempDir dir;
  {
    // The trailing slash has to go from the result, and asking for the folder also creates it.
    testenv::ScopedEnv st("MIRELTA_STATE_DIR", (dir.path() + "/st/").c_str());
    EXPECT_EQ(plat::StateDir(), dir.path() + "/st");
    EXPECT_TRUE(testenv::FileExists(dir.path() + "/st"));
  }
  {
    // Without the override, the XDG folder serves as a parent and the program's own folder name is
    // added to it.
    testenv::ScopedEnv st("MIRELTA_STATE_DIR", nullptr);
    testenv::ScopedEnv x("XDG_STATE_HOME", dir.path().c_str());
    EXPECT_EQ(plat::StateDir(), dir.path() + "/mirelta");
  }
  {
    testenv::ScopedEnv c("MIRELTA_CONFIG_DIR", nullptr);
    testenv::ScopedEnv x("XDG_CONFIG_HOME", nullptr);
    testenv::ScopedEnv h("HOME", dir.path().c_str());
    EXPECT_EQ(plat::ConfigDir(), dir.path() + "/.config/mirelta");
  }
  {
    testenv::ScopedEnv d("XDG_DOCUMENTS_DIR", nullptr);
    testenv::ScopedEnv h("HOME", "/home/someone");
    EXPECT_EQ(plat::DocumentsDir(), "/home/someone/Documents");
  }
  {
    testenv::ScopedEnv d("MIRELTA_DATA_DIR", "/opt/data/");
    EXPECT_EQ(plat::DataDir(), "/opt/data");
  }
}

TEST(PlatDirs, FoldersTheProgramMakesForItselfArePrivate)
{
  // Under the usual umask every level the program makes is the user's
  // alone; a level that was there keeps its mode.
  testenv::TempDir dir;
  // Under mask 022 a plain mkdir with 0777 would give 0755, so the 0700 expected below has to be
  // asked for by the code that makes the folders.
  const mode_t oldMask = ::umask(022);
  // A missing folder gives -1, which fails the mode comparison as well.
  auto mode = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  ASSERT_EQ(::mkdir((dir.path() + "/home").c_str(), 0755), 0);
  {
    testenv::ScopedEnv st("MIRELTA_STATE_DIR", nullptr);
    testenv::ScopedEnv x("XDG_STATE_HOME", nullptr);
    testenv::ScopedEnv h("HOME", (dir.path() + "/home").c_str());
    EXPECT_EQ(plat::StateDir(), dir.path() + "/home/.local/state/mirelta");
  }
  {
    testenv::ScopedEnv c("MIRELTA_CONFIG_DIR", (dir.path() + "/cfg/mirelta/").c_str());
    EXPECT_EQ(plat::ConfigDir(), dir.path() + "/cfg/mirelta");
  }
  EXPECT_TRUE(plat::Files().CreatePrivateDir(dir.path() + "/tmp1"));
  // An existing folder is an error here, so success tells the caller that the folder is new.
  EXPECT_FALSE(plat::Files().CreatePrivateDir(dir.path() + "/tmp1"));
  EXPECT_EQ(plat::LastError(), uint32_t(EEXIST));
  ::umask(oldMask);
  EXPECT_EQ(mode(dir.path() + "/home"), 0755);
  for (const char* made : {"/home/.local", "/home/.local/state", "/home/.local/state/mirelta", "/cfg", "/cfg/mirelta",
                           "/tmp1"})
    EXPECT_EQ(mode(dir.path() + made), 0700) << made;
}
