// Test entry point: gives each test process a fresh folder and a known
// environment, so no test reads or writes the developer's own settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testenv {
void SetProcessRoot(const std::string& root);
}

namespace {

// TearDown runs after the last test. The folder stays when MIRELTA_KEEP_TEST_DIRS is set to any
// value, even an empty one. Googletest owns the registered instance and deletes it.
class RootCleanup : public ::testing::Environment {
public:
  explicit RootCleanup(std::string root) : root_(std::move(root)) {}
  void TearDown() override
  {
    if (!std::getenv("MIRELTA_KEEP_TEST_DIRS")) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
  }

private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv)
{
  // An empty TMPDIR counts as unset; used as it is, it would put the folder directly below "/".
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string templ = base + "/mirelta-test-XXXXXX";
  // mkdtemp makes the folder and replaces the X's inside the string's own buffer, so templ is the
  // real path only after this call.
  if (!mkdtemp(templ.data())) {
    perror("mkdtemp");
    return 2;
  }
  const std::string root = templ;
  testenv::SetProcessRoot(root);

  auto set = [](const char* name, const std::string& value) { setenv(name, value.c_str(), 1); };
  set("HOME", root + "/home");
  set("XDG_CONFIG_HOME", root + "/home/.config");
  set("XDG_STATE_HOME", root + "/home/.local/state");
  set("XDG_DATA_HOME", root + "/home/.local/share");
  set("XDG_CACHE_HOME", root + "/home/.cache");
  set("XDG_DOCUMENTS_DIR", root + "/home/Documents");
  set("MIRELTA_STATE_DIR", root + "/state");
  set("MIRELTA_CONFIG_DIR", root + "/config");
  set("MIRELTA_DATA_DIR", MIRELTA_SOURCE_DATA_DIR);
  set("TZ", "UTC");
  set("LC_ALL", "C");
  unsetenv("LANG");
  // The C library may already hold another zone, so the UTC set above is read in before any test
  // runs.
  tzset();
  std::filesystem::create_directories(root + "/home/Documents");

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RootCleanup(root));
  return RUN_ALL_TESTS();
}
