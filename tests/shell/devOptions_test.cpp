// The device code's settings from the options store: defaults from an empty
// store, stored values seen through the device interfaces, the FTP password
// sealed in the store file, and the port map option reaching plat's port map.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AgpsDownload.h"
#include "CDeviceSession.h"
#include "DeviceOptions.h"
#include "devOptions.h"
#include "optStore.h"
#include "platPortMap.h"
#include "platRegistry.h"
#include "platSecrets.h"
#include "platTtyEnum.h"
#include "testEnv.h"

namespace {

class DevOptions : public ::testing::Test {
protected:
  void SetUp() override
  {
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    // Only the ports the options name: no machine ports, no test entries.
    oldSysfs_ = plat::SysfsRoot();
    plat::SetSysfsRoot(dir_.file("nosysfs"));
  }
  void TearDown() override
  {
    devRemoveAppOptions();
    plat::SetSysfsRoot(oldSysfs_);
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    config_.reset();
  }

  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> config_;
  testenv::ScopedEnv noPorts_{"MIRELTA_PORTS", nullptr};
  std::string oldSysfs_;
};

bool Contains(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& part)
{
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::vector<unsigned char> Utf16LeBytes(const std::string& ascii)
{
  std::vector<unsigned char> out;
  for (char c : ascii) {
    out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
  }
  return out;
}

}  // namespace

TEST_F(DevOptions, EmptyStoreGivesTheDeviceCodesBuiltInValues)
{
  const DeviceOptions_I builtInDevice;
  const AgpsOptions_I builtInAgps;
  devInstallAppOptions();

  const DeviceOptions_I& dev = GetDeviceOptions();
  EXPECT_EQ(dev.GetGPSAutoScan(), builtInDevice.GetGPSAutoScan());
  EXPECT_EQ(dev.GetGPSComPort(), builtInDevice.GetGPSComPort());

  const AgpsOptions_I& agps = GetAgpsOptions();
  EXPECT_EQ(agps.GetAgpsFtpUrl(), builtInAgps.GetAgpsFtpUrl());
  EXPECT_EQ(agps.GetAgpsFtpUser(), builtInAgps.GetAgpsFtpUser());
  EXPECT_EQ(agps.GetAgpsFtpPassword(), builtInAgps.GetAgpsFtpPassword());
  EXPECT_EQ(agps.GetAgpsHttpUrl(), builtInAgps.GetAgpsHttpUrl());

  EXPECT_TRUE(plat::ComPorts().empty());
}

TEST_F(DevOptions, StoredValuesReachTheDeviceCode)
{
  devInstallAppOptions();
  optSetGPSAutoScan(false);
  optSetGPSComPort(7);
  optSetAGPSFtpUrl(u"ftp://127.0.0.1:2121/epo/");
  optSetAGPSFtpUser(u"tester");
  optSetAGPSHttpUrl(u"http://127.0.0.1:8080");

  // Read on every call: a change after installing is seen at once.
  CDeviceSession session;
  session.InitFromOptions(nullptr, nullptr);
  EXPECT_FALSE(session.autoScan);
  EXPECT_EQ(session.comPort, 7);

  const AgpsOptions_I& agps = GetAgpsOptions();
  EXPECT_EQ(agps.GetAgpsFtpUrl(), "ftp://127.0.0.1:2121/epo/");
  EXPECT_EQ(agps.GetAgpsFtpUser(), "tester");
  EXPECT_EQ(agps.GetAgpsHttpUrl(), "http://127.0.0.1:8080");

  // Removing empties both entries: nothing falls back to built-in values.
  devRemoveAppOptions();
  EXPECT_FALSE(deviceOptionHooks().device);
  EXPECT_FALSE(deviceOptionHooks().agps);
}

TEST_F(DevOptions, FtpPasswordIsStoredSealedAndReadBack)
{
  devInstallAppOptions();
  optSetAGPSFtpPassword(u"qzxwvk");
  EXPECT_EQ(GetAgpsOptions().GetAgpsFtpPassword(), "qzxwvk");

  // Sealed in the store, in the cache as on disk.
  plat::RegistryStore* store = plat::Registry(plat::RegRoot::CurrentUser);
  std::vector<plat::RegValue> values;
  store->GetValues(optGetKeyPath().GetBuffer(), values);
  bool found = false;
  for (const plat::RegValue& v : values) {
    if (v.name != u"AGPSFtpPassword")
      continue;
    found = true;
    std::u16string text;
    for (size_t i = 0; i + 1 < v.data.size(); i += 2)
      text += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
    EXPECT_TRUE(plat::IsProtectedSecret(text));
  }
  EXPECT_TRUE(found);

  plat::CloseRegistryStores();
  const std::vector<unsigned char> file =
      testenv::ReadBytes(dir_.file("config") + "/" + plat::RegistryFileName(plat::RegRoot::CurrentUser));
  ASSERT_FALSE(file.empty());
  EXPECT_FALSE(Contains(file, Utf16LeBytes("qzxwvk")));
  EXPECT_FALSE(Contains(file, std::vector<unsigned char>{'q', 'z', 'x', 'w', 'v', 'k'}));

  // Read back after the store was opened again, and cleared with an empty text.
  EXPECT_EQ(GetAgpsOptions().GetAgpsFtpPassword(), "qzxwvk");
  optSetAGPSFtpPassword(u"");
  EXPECT_EQ(GetAgpsOptions().GetAgpsFtpPassword(), "");
}

TEST_F(DevOptions, PortMapOptionReachesThePortMap)
{
  optSetGPSPortMap(u"COM5=/dev/pts/41;12=/dev/pts/42|CP210x USB to UART Bridge;junk");
  devInstallAppOptions();

  const std::vector<plat::ComPort> ports = plat::ComPorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].number, 5);
  EXPECT_EQ(ports[0].path, "/dev/pts/41");
  EXPECT_EQ(ports[1].number, 12);
  EXPECT_EQ(ports[1].description, "CP210x USB to UART Bridge");
  EXPECT_EQ(plat::ComPortPath(12), "/dev/pts/42");

  // Test entries still come on top of the option's.
  {
    testenv::ScopedEnv env("MIRELTA_PORTS", "5=/dev/pts/77");
    EXPECT_EQ(plat::ComPortPath(5), "/dev/pts/77");
  }

  // Installing again takes a changed option; removing forgets the map.
  optSetGPSPortMap(u"3=/dev/ttyUSB9");
  devInstallAppOptions();
  EXPECT_EQ(plat::ComPortPath(3), "/dev/ttyUSB9");
  EXPECT_EQ(plat::ComPortPath(5), "");
  devRemoveAppOptions();
  EXPECT_EQ(plat::ComPortPath(3), "");
}
