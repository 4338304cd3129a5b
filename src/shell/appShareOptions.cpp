/*
 * Answers the sharing code's questions about its settings from the options store. Most getters
 * pass an option name and the base class's value to one helper, which converts the default to
 * UTF-16 for the store and the answer back to UTF-8. The Flickr secret takes its own path through
 * a separate store call and names no default here. A single constant object does the work, and
 * installing it hands over its address.
 */
#include "appShareOptions.h"

#include <algorithm>
#include <string>

#include "debugLog.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "shareOptions.h"

namespace {

// If nothing is stored under LocrUrl, for example, the caller gets back the base class's URL after
// both conversions.
std::string Option(const char16_t* name, const std::string& builtIn)
{
  const std::u16string def = kyUtf8ToWcs(builtIn.c_str());
  return kyWcsToUtf8(optGetSharingText(name, def.c_str()).GetBuffer());
}

class AppSharingOptions_C : public SharingOptions_I {
public:
  // The base class must be named in the inner call, here and in the getters below; a plain call
  // would be dispatched to this override again and recurse without end.
  std::string GetFlickrApiUrl() const override { return Option(u"FlickrApiUrl", SharingOptions_I::GetFlickrApiUrl()); }
  std::string GetFlickrWebUrl() const override { return Option(u"FlickrWebUrl", SharingOptions_I::GetFlickrWebUrl()); }
  std::string GetLocrUrl() const override { return Option(u"LocrUrl", SharingOptions_I::GetLocrUrl()); }
  std::string GetFacebookGraphUrl() const override
  {
    return Option(u"FacebookGraphUrl", SharingOptions_I::GetFacebookGraphUrl());
  }
  std::string GetFacebookWebUrl() const override
  {
    return Option(u"FacebookWebUrl", SharingOptions_I::GetFacebookWebUrl());
  }
  std::string GetFacebookSdkUrl() const override
  {
    return Option(u"FacebookSdkUrl", SharingOptions_I::GetFacebookSdkUrl());
  }
  std::string GetWebAppUrl() const override { return Option(u"WebAppUrl", SharingOptions_I::GetWebAppUrl()); }
  std::string GetPartnerUrl() const override { return Option(u"PartnerUrl", SharingOptions_I::GetPartnerUrl()); }
  std::string GetFirmSiteUrl() const override { return Option(u"FirmSiteUrl", SharingOptions_I::GetFirmSiteUrl()); }
  std::string GetFlickrApiKey() const override { return Option(u"FlickrApiKey", SharingOptions_I::GetFlickrApiKey()); }
  std::string GetFlickrApiSecret() const override
  {
    kyWStr_C secret = optGetFlickrApiSecret();
    // The conversion has to come before the fill below, which would otherwise leave only an empty
    // text to convert.
    std::string out = kyWcsToUtf8(secret.GetBuffer());
    // Only the caller's copy stays in memory.
    if (secret.GetLength() > 0)
      std::fill_n(const_cast<kyWChar*>(secret.GetBuffer()), secret.GetLength(), u'\0');
    return out;
  }
  std::string GetFacebookAppId() const override
  {
    return Option(u"FacebookAppId", SharingOptions_I::GetFacebookAppId());
  }
  std::string GetHttpCaBundle() const override { return Option(u"HttpCaBundle", SharingOptions_I::GetHttpCaBundle()); }
  void TraceFailure(const std::string& line) const override { WriteDebugLog(kyUtf8ToWcs(line.c_str()).c_str()); }
};

// Static storage keeps the installed pointer valid after the installing function returns.
const AppSharingOptions_C g_sharingOptions;

}  // namespace

void shareInstallAppOptions() { SetSharingOptions(&g_sharingOptions); }

void shareRemoveAppOptions() { SetSharingOptions(nullptr); }
