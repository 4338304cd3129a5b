// The sharing code's settings from the options store: built-in values from an
// empty store, stored values seen at once, the Flickr secret sealed on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "appShareOptions.h"
#include "optStore.h"
#include "platRegistry.h"
#include "platSecrets.h"
#include "shareOptions.h"
#include "testEnv.h"

namespace {

// Each fixture test points the registry store at a temporary directory of its own, so it starts
// with nothing stored. Values go in through the optSet functions and come out through
// GetSharingOptions(), whose source is the hook that shareInstallAppOptions() fills and
// shareRemoveAppOptions() empties. Installing has to come before the first read, because a read
// with the hook empty ends the process.
class ShareOptions : public ::testing::Test {
protected:
  void SetUp() override
  {
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    // Closed after the variable is set, so that the next access opens a store under the new
    // directory and not one left open by an earlier test.
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
  }
  void TearDown() override
  {
    shareRemoveAppOptions();
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    config_.reset();
  }

  // Declared before config_ and so destroyed after it: the directory outlives the variable that
  // names it.
  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> config_;
};

}  // namespace

TEST_F(ShareOptions, StoredValuesReplaceTheBuiltInOnes)
{
  const SharingOptions_I builtIn;
  shareInstallAppOptions();
  EXPECT_EQ(GetSharingOptions().GetFlickrApiUrl(), builtIn.GetFlickrApiUrl());
  EXPECT_EQ(GetSharingOptions().GetFlickrApiSecret(), "");
  EXPECT_EQ(GetSharingOptions().GetHttpCaBundle(), "");

  optSetSharingText(u"LocrUrl", u"http://127.0.0.1:8080");
  optSetSharingText(u"HttpCaBundle", u"/etc/mirelta/ca.pem");
  optSetSharingText(u"FlickrApiKey", u"0123456789abcdef0123456789abcdef");
  EXPECT_EQ(GetSharingOptions().GetLocrUrl(), "http://127.0.0.1:8080");
  EXPECT_EQ(GetSharingOptions().GetHttpCaBundle(), "/etc/mirelta/ca.pem");
  EXPECT_EQ(GetSharingOptions().GetFlickrApiKey(), "0123456789abcdef0123456789abcdef");
  // Never stored here, so it keeps its built-in value while its neighbours change.
  EXPECT_EQ(GetSharingOptions().GetWebAppUrl(), builtIn.GetWebAppUrl());

  // Removing empties the entry: nothing falls back to built-in values.
  shareRemoveAppOptions();
  EXPECT_FALSE(sharingOptionHooks().sharing);
}

TEST_F(ShareOptions, TheFlickrSecretIsStoredSealed)
{
  shareInstallAppOptions();
  optSetFlickrApiSecret(u"fedcba9876543210");
  EXPECT_EQ(GetSharingOptions().GetFlickrApiSecret(), "fedcba9876543210");

  plat::CloseRegistryStores();
  const std::vector<unsigned char> file =
      testenv::ReadBytes(dir_.file("config") + "/" + plat::RegistryFileName(plat::RegRoot::CurrentUser));
  ASSERT_FALSE(file.empty());
  std::vector<unsigned char> plain;
  // The search is for UTF-16LE text: 'f' becomes 66 00, and the 16 characters make 32 bytes.
  for (char c : std::string("fedcba9876543210")) {
    plain.push_back(static_cast<unsigned char>(c));
    plain.push_back(0);
  }
  EXPECT_EQ(std::search(file.begin(), file.end(), plain.begin(), plain.end()), file.end());
  EXPECT_EQ(GetSharingOptions().GetFlickrApiSecret(), "fedcba9876543210") << "reads back after reopening";
}

// Without a source the sharing code stops, naming the entry, rather than
// going on against the built-in services.
TEST(ShareOptionsDeathTest, NoSourceStopsWithTheEntrysName)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    sharingOptionHooks().sharing = nullptr;
    const std::string url = GetSharingOptions().GetLocrUrl();
    // Reached only if the read returns; both exit codes then fail the test, 0 as a normal exit and
    // 1 for want of the message.
    std::exit(url.empty() ? 1 : 0);
  };
  EXPECT_DEATH(run(), "hook SharingOptionHooks_S::sharing is empty");
}
