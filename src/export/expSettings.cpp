// Exporter settings and their defaults.
#include "expSettings.h"

#include "kyWStr.h"

namespace {

// Holds three process-wide strings, each created with its default on the first call of its
// accessor function, so callers do not depend on static initialization order. The getters return
// pointers into these strings, so fetch them again after a set or reset.
constexpr const kyWChar* kDefaultIconHost = u"http://maps.google.com";
constexpr const kyWChar* kDefaultCompany = u"Mirelta";
constexpr const kyWChar* kDefaultWebAddress = u"https://example.org/mirelta";

kyWStr_C& IconHost()
{
  static kyWStr_C s(kDefaultIconHost);
  return s;
}
kyWStr_C& Company()
{
  static kyWStr_C s(kDefaultCompany);
  return s;
}
kyWStr_C& WebAddress()
{
  static kyWStr_C s(kDefaultWebAddress);
  return s;
}

}  // namespace

void expSetKmlIconHost(const kyWChar* host)
{
  IconHost().Assign(host);
  IconHost().TrimRight(u'/');
}
const kyWChar* expGetKmlIconHost() { return IconHost().GetBuffer(); }

void expSetGpxV4Creator(const kyWChar* company, const kyWChar* webAddress)
{
  Company().Assign(company);
  WebAddress().Assign(webAddress);
}
const kyWChar* expGetGpxV4Company() { return Company().GetBuffer(); }
const kyWChar* expGetGpxV4WebAddress() { return WebAddress().GetBuffer(); }

void expResetSettings()
{
  // Needs no trimming, as the default host has no final slash.
  IconHost().Assign(kDefaultIconHost);
  Company().Assign(kDefaultCompany);
  WebAddress().Assign(kDefaultWebAddress);
}
