// The exiftool program the options store names reaches the photo code.
#include <gtest/gtest.h>

#include <memory>

#include "optStore.h"
#include "photoMeta.h"
#include "photoOptions.h"
#include "platProcess.h"
#include "platRegistry.h"
#include "testEnv.h"

namespace {

class PhotoOptions : public ::testing::Test {
protected:
  void SetUp() override
  {
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    plat::CloseRegistryStores();
  }
  void TearDown() override
  {
    exiftoolSetProgram(nullptr);
    plat::CloseRegistryStores();
    config_.reset();
  }

  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> config_;
};

TEST_F(PhotoOptions, ExifToolPathReachesThePhotoCode)
{
  // Nothing stored: the program on PATH.
  exiftoolSetProgram(u"/elsewhere/exiftool");
  photoInstallAppOptions();
  EXPECT_EQ(plat::ExifTool::Instance().Program(), "exiftool");

  optSetExifToolPath(u"/opt/Image Tools/exiftool");
  photoInstallAppOptions();
  EXPECT_EQ(plat::ExifTool::Instance().Program(), "/opt/Image Tools/exiftool");

  // A value cleared in the store falls back to PATH, not to an empty name.
  optSetExifToolPath(u"");
  photoInstallAppOptions();
  EXPECT_EQ(plat::ExifTool::Instance().Program(), "exiftool");
}

}  // namespace
