/*
 * Connects the GPS device code and the AGPS download to the options store. Two constant objects
 * read the store on each query and return texts as UTF-8. The port map is instead read once at
 * installation and handed over as text, so a later change in the store does not pass through here
 * until the installer runs again.
 */
#include "devOptions.h"

#include <algorithm>
#include <string>

#include "AgpsDownload.h"
#include "DeviceOptions.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "platPortMap.h"

namespace {

std::string Utf8(const kyWStr_C& text)
{
  return kyWcsToUtf8(text.GetBuffer());
}

class AppDeviceOptions_C : public DeviceOptions_I {
public:
  bool GetGPSAutoScan() const override { return optGetGPSAutoScan(); }
  int GetGPSComPort() const override { return optGetGPSComPort(); }
};

class AppAgpsOptions_C : public AgpsOptions_I {
public:
  std::string GetAgpsFtpUrl() const override { return Utf8(optGetAGPSFtpUrl()); }
  std::string GetAgpsFtpUser() const override { return Utf8(optGetAGPSFtpUser()); }
  std::string GetAgpsFtpPassword() const override
  {
    kyWStr_C secret = optGetAGPSFtpPassword();
    // Converted before the buffer is zeroed, or the result would be empty.
    std::string out = Utf8(secret);
    // Only the caller's copy stays in memory.
    if (secret.GetLength() > 0)
      std::fill_n(const_cast<kyWChar*>(secret.GetBuffer()), secret.GetLength(), u'\0');
    return out;
  }
  std::string GetAgpsHttpUrl() const override { return Utf8(optGetAGPSHttpUrl()); }
};

const AppDeviceOptions_C g_deviceOptions;
const AppAgpsOptions_C g_agpsOptions;

}  // namespace

void devInstallAppOptions()
{
  SetDeviceOptions(&g_deviceOptions);
  SetAgpsOptions(&g_agpsOptions);
  plat::SetPortMapSetting(Utf8(optGetGPSPortMap()));
}

void devRemoveAppOptions()
{
  SetDeviceOptions(nullptr);
  SetAgpsOptions(nullptr);
  plat::SetPortMapSetting(std::string());
}
