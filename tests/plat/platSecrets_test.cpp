// Protected secrets: sealed text, the key file, and what cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platDirs.h"
#include "platSecrets.h"
#include "testEnv.h"

namespace {

class PlatSecrets : public ::testing::Test {
protected:
  void SetUp() override
  {
    env_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    plat::ForgetSecretKey();
  }
  void TearDown() override
  {
    env_.reset();
    plat::ForgetSecretKey();
  }
  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> env_;
};

}  // namespace

TEST_F(PlatSecrets, SealedTextOpensToTheSecret)
{
  for (const char16_t* text : {u"p@ss w0rd", u"", u"\u00e9t\u00e9 \U0001F600", u"prot1:not sealed"}) {
    const std::u16string secret(text);
    std::u16string sealed;
    ASSERT_TRUE(plat::ProtectSecret(secret, sealed));
    EXPECT_TRUE(plat::IsProtectedSecret(sealed));
    EXPECT_EQ(sealed.find(secret.empty() ? u"\x01" : secret), std::u16string::npos);
    std::u16string back;
    ASSERT_TRUE(plat::UnprotectSecret(sealed, back));
    EXPECT_EQ(back, secret);
  }
  // A fresh nonce each time: the same secret never seals to the same text.
  std::u16string a, b;
  plat::ProtectSecret(u"token", a);
  plat::ProtectSecret(u"token", b);
  EXPECT_NE(a, b);
}

TEST_F(PlatSecrets, KeyFileIsPrivateAndOutlivesTheProcess)
{
  std::u16string sealed;
  ASSERT_TRUE(plat::ProtectSecret(u"token", sealed));
  struct stat st {};
  ASSERT_EQ(stat(plat::SecretKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // A later run reads the same key.
  plat::ForgetSecretKey();
  std::u16string back;
  ASSERT_TRUE(plat::UnprotectSecret(sealed, back));
  EXPECT_EQ(back, u"token");

  // A key file that others could read is narrowed, not refused.
  chmod(plat::SecretKeyFile().c_str(), 0644);
  plat::ForgetSecretKey();
  ASSERT_TRUE(plat::UnprotectSecret(sealed, back));
  stat(plat::SecretKeyFile().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlatSecrets, PlainLegacyValuesPassThrough)
{
  std::u16string back;
  ASSERT_TRUE(plat::UnprotectSecret(u"old plain token", back));
  EXPECT_EQ(back, u"old plain token");
  EXPECT_FALSE(plat::IsProtectedSecret(u"old plain token"));
  // Reading a plain value never needs the key.
  EXPECT_FALSE(testenv::FileExists(plat::SecretKeyFile()));
}

TEST_F(PlatSecrets, DamagedOrForeignTextDoesNotOpen)
{
  std::u16string sealed;
  ASSERT_TRUE(plat::ProtectSecret(u"token", sealed));
  std::u16string back = u"left over";

  std::u16string flipped = sealed;
  flipped[10] = flipped[10] == u'A' ? u'B' : u'A';
  EXPECT_FALSE(plat::UnprotectSecret(flipped, back));
  EXPECT_TRUE(back.empty());
  for (const std::u16string& bad : {std::u16string(u"prot1:"), std::u16string(u"prot1:abc"),
                                   std::u16string(u"prot1:****"), sealed.substr(0, sealed.size() - 4)})
    EXPECT_FALSE(plat::UnprotectSecret(bad, back));

  // Another user's key (here: a new key) cannot open it.
  std::remove(plat::SecretKeyFile().c_str());
  plat::ForgetSecretKey();
  EXPECT_FALSE(plat::UnprotectSecret(sealed, back));
}

TEST_F(PlatSecrets, NoKeyMeansNothingIsSealed)
{
  // The config folder cannot be made: a file stands in its place.
  testenv::WriteText(dir_.file("config"), "not a folder");
  std::u16string sealed = u"x";
  EXPECT_FALSE(plat::ProtectSecret(u"token", sealed));
  EXPECT_TRUE(sealed.empty());
}
