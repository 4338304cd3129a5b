// Where the online services are and the application's credentials with them.
// The sharing code reads these through SharingOptions_I, whose source the
// application installs (it reads the options store; the Flickr shared secret
// is stored sealed), and the program's start-up check sees that it did. The
// methods' own values are the built-in ones. URLs carry scheme and
// port and end without "/". The API secret is a secret: it never reaches a
// trace, an error text or a plain file.
#pragma once

#include <string>
#include <vector>

#include "kyHook.h"

class SharingOptions_I {
public:
  virtual ~SharingOptions_I() = default;
  virtual std::string GetFlickrApiUrl() const { return "https://api.flickr.com"; }
  virtual std::string GetFlickrWebUrl() const { return "https://www.flickr.com"; }
  virtual std::string GetLocrUrl() const { return "https://www.locr.com"; }
  virtual std::string GetFacebookGraphUrl() const { return "https://graph.facebook.com"; }
  virtual std::string GetFacebookWebUrl() const { return "https://www.facebook.com"; }
  virtual std::string GetFacebookSdkUrl() const { return "https://connect.facebook.net"; }
  // The maker's web application, the partner site and the maker's own site.
  virtual std::string GetWebAppUrl() const { return "https://apps.vantoria.example"; }
  virtual std::string GetPartnerUrl() const { return "https://maps.partner.example"; }
  virtual std::string GetFirmSiteUrl() const { return "https://www.vantoria.example"; }
  // No key, secret or application id ships with the program: they are configured.
  virtual std::string GetFlickrApiKey() const { return ""; }
  virtual std::string GetFlickrApiSecret() const { return ""; }
  virtual std::string GetFacebookAppId() const { return ""; }
  // A PEM file of trusted authorities; empty: the system store.
  virtual std::string GetHttpCaBundle() const { return ""; }
  // One line (UTF-8) about a failed exchange for the trace log; it holds no
  // URL, token, key or secret.
  virtual void TraceFailure(const std::string& line) const { (void)line; }
  // Values that the exchanges of the moment carry and that no trace may hold
  // (a page's unguessable id, the secret of the host taking it), beside the
  // request's own secrets; every trace of a reply's words blots them out.
  virtual std::vector<std::string> GetTraceSecrets() const { return {}; }
};

// sharing: the installed source; not owned.
#define SHARING_OPTION_HOOKS_ENTRIES(X) X(sharing, const SharingOptions_I*)
struct SharingOptionHooks_S {
  KY_HOOKS("SharingOptionHooks_S", SHARING_OPTION_HOOKS_ENTRIES)
};
SharingOptionHooks_S& sharingOptionHooks();

// A caller may swap in another source for a while and put the old one back.
void SetSharingOptions(const SharingOptions_I* options);
// The installed source; the process stops when none is.
const SharingOptions_I& GetSharingOptions();
