#include "platDirs.h"
#include "testEnv.h"

#include <gtest/gtest.h>

TEST(PlatDirs, OverridesThenXdgFallbacks)
{
  testenv::TempDir dir;
  {
    testenv::ScopedEnv st("MIRELTA_STATE_DIR", (dir.path() + "/st/").c_str());
    EXPECT_EQ(plat::StateDir(), dir.path() + "/st");
    EXPECT_TRUE(testenv::FileExists(dir.path() + "/st"));
  }
  {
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
