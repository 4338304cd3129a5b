// The simple options: one named value each under the options key.
#include "optStore.h"

#include "CRegistry.h"
#include "appServices.h"
#include "optStoreKeys.h"
#include "resStrings.h"
#include "timeZoneList.h"

namespace {

// Opens the key without creating it; a missing key leaves every value missing.
class OptReader {
public:
  // Reading must not create the key, hence CREG_OPENONLY; SetText is where a first write creates
  // it.
  OptReader() { m_reg.Open(optKeyPath, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE); }
  ~OptReader() { m_reg.Close(); }
  // The caller must convert the returned entry while the reader still lives, since the destructor
  // closes the key. Null stands for a missing value and is what makes the getters fall back to
  // their defaults.
  CRegEntry* Find(const kyWChar* name)
  {
    CRegEntry& e = m_reg[name];
    return e.exists ? &e : nullptr;
  }

private:
  CRegistry m_reg{CREG_OPENONLY};
};

// The default applies only when the value is missing. A stored 0 is returned as 0, so a stored
// MaxDiffPhotoTime of 0 does not turn back into 120.
int GetInt(const kyWChar* name, int def)
{
  OptReader r;
  CRegEntry* e = r.Find(name);
  return e ? static_cast<int>(*e) : def;
}

// Every nonzero number counts as true, so 1 and -1 read the same; the setters write just 1 or 0.
bool GetBool(const kyWChar* name, bool def)
{
  OptReader r;
  CRegEntry* e = r.Find(name);
  return e ? static_cast<int>(*e) != 0 : def;
}

kyWStr_C GetText(const kyWChar* name, const kyWChar* def)
{
  OptReader r;
  CRegEntry* e = r.Find(name);
  // The string is built before r is destroyed and closes the key, so the entry's text is still
  // there to read. An existing but empty value is returned as empty, not as def.
  return kyWStr_C(e ? static_cast<const kyWChar*>(*e) : def);
}

// Null is stored as an empty text and does not delete the value, so a later GetText finds it and
// skips its default. When the key cannot be opened nothing is written, and the caller is not told.
void SetText(const kyWChar* name, const kyWChar* text)
{
  CRegistry reg(CREG_CREATE);
  if (reg.Open(optKeyPath, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
    reg[name] = text ? text : u"";
  reg.Close();
}

// Goes through SetText, so numbers and texts share one way of writing: 720 is stored as the text
// "720" and GetInt converts it back.
void SetInt(const kyWChar* name, int value)
{
  kyWStr_C text;
  text.Format(u"%d", value);
  SetText(name, text.GetBuffer());
}

kyWStr_C ZoneOrCurrent(const kyWChar* name)
{
  // With "" as the default, a missing value and an empty one end up the same. Storing null or an
  // empty zone therefore returns the option to the computer's zone, which is asked for again at
  // each call and not written back.
  kyWStr_C zone = GetText(name, u"");
  return zone.IsEmpty() ? GetCurrentTimeZoneStdName() : zone;
}

}  // namespace

kyWStr_C optGetKeyPath() { return kyWStr_C(optKeyPath); }

kyWStr_C optGetWorkspaceLocation() { return GetText(u"Workspace_Location", u""); }
void optSetWorkspaceLocation(const kyWChar* folder) { SetText(u"Workspace_Location", folder); }

kyWStr_C optGetPresetPhotoTimeZone() { return ZoneOrCurrent(u"PresetPhotoTimeZone"); }
void optSetPresetPhotoTimeZone(const kyWChar* stdName) { SetText(u"PresetPhotoTimeZone", stdName); }
bool optGetPhotoDaylightSaving() { return GetBool(u"PhotoDaylightSaving", false); }
void optSetPhotoDaylightSaving(bool on) { SetInt(u"PhotoDaylightSaving", on ? 1 : 0); }
kyWStr_C optGetPresetDispTimeZone() { return ZoneOrCurrent(u"PresetDispTimeZone"); }
void optSetPresetDispTimeZone(const kyWChar* stdName) { SetText(u"PresetDispTimeZone", stdName); }
int optGetDaylightSaving() { return GetInt(u"DaylightSaving", 0); }
void optSetDaylightSaving(int on) { SetInt(u"DaylightSaving", on); }

int optGetDistanceUnit() { return GetInt(u"DistanceUnit", 0); }
void optSetDistanceUnit(int unit)
{
  SetInt(u"DistanceUnit", unit);
  // The value is stored first, so a sink that reads the option back gets the new unit. The sink is
  // called even if the write failed.
  appServices().unitChanged(false, unit);
}
int optGetLatLongUnit() { return GetInt(u"LatLongUnit", 0); }
void optSetLatLongUnit(int unit)
{
  SetInt(u"LatLongUnit", unit);
  // Same order as for the distance unit; true tells the sink that the latitude and longitude
  // format changed.
  appServices().unitChanged(true, unit);
}
// One sink is held at a time, and a later call replaces the earlier one.
void optSetUnitSink(optUnitSink_T sink) { appServices().unitChanged = sink; }

int optGetMaxDiffPhotoTime() { return GetInt(u"MaxDiffPhotoTime", 120); }
void optSetMaxDiffPhotoTime(int minutes) { SetInt(u"MaxDiffPhotoTime", minutes); }
int optGetMaxKMZPhotoSize() { return GetInt(u"MaxKMZPhotoSize", 240); }
void optSetMaxKMZPhotoSize(int pixels) { SetInt(u"MaxKMZPhotoSize", pixels); }
int optGetMaxFBPhotoSize() { return GetInt(u"MaxFBPhotoSize", 720); }
void optSetMaxFBPhotoSize(int pixels) { SetInt(u"MaxFBPhotoSize", pixels); }

bool optGetGPSAutoScan() { return GetBool(u"GPSAutoScan", true); }
void optSetGPSAutoScan(bool on) { SetInt(u"GPSAutoScan", on ? 1 : 0); }
int optGetGPSComPort() { return GetInt(u"GPSComPort", 2); }
void optSetGPSComPort(int port) { SetInt(u"GPSComPort", port); }
int optGetGPSBaudRate() { return GetInt(u"GPSBaudRate", 9600); }
void optSetGPSBaudRate(int baud) { SetInt(u"GPSBaudRate", baud); }
int optGetGPSLogMode() { return GetInt(u"GPSLogMode", 0); }
void optSetGPSLogMode(int mode) { SetInt(u"GPSLogMode", mode); }

// The cast keeps the low 16 bits, so a stored 65537 would read as 1. Values written by the setter
// always fit.
uint16_t optGetDisplayLanguage() { return static_cast<uint16_t>(GetInt(u"DisplayLanguage", 0)); }
void optSetDisplayLanguage(uint16_t lang) { SetInt(u"DisplayLanguage", lang); }

bool optGetUseChinaGoogleMap() { return GetBool(u"UseChinaGoogleMap", false); }
void optSetUseChinaGoogleMap(bool on) { SetInt(u"UseChinaGoogleMap", on ? 1 : 0); }
int optGetGoogleMapServerID()
{
  OptReader r;
  // A stored value wins even when it is 0, so a user who chose the global server keeps it on a
  // Korean system. That is why GetInt with a fixed default is not used here.
  if (CRegEntry* e = r.Find(u"GoogleMapServerID"))
    return static_cast<int>(*e);
  // Only the primary part of the language id counts, so regional variants share a server: 1042
  // reduces to 18 and 1049 to 25.
  switch (kyPrimaryLang(GetUserDefaultUILanguage())) {
    case 18: return 1;  // Korean
    case 25: return 2;  // Russian
    default: return 0;
  }
}
void optSetGoogleMapServerID(int id) { SetInt(u"GoogleMapServerID", id); }

bool optGetPreloadDestFile() { return GetBool(u"PreloadDestFile", false); }
void optSetPreloadDestFile(bool on) { SetInt(u"PreloadDestFile", on ? 1 : 0); }
int optGetSeparateTrackMinute() { return GetInt(u"SeparateTrackMinute", 60); }
void optSetSeparateTrackMinute(int gap) { SetInt(u"SeparateTrackMinute", gap); }
// The unit is stored apart from the gap, and changing it converts nothing: a gap of 60 goes from
// 60 minutes to 60 seconds unless the caller sets both.
int optGetSeparateTrackTimeUnit() { return GetInt(u"SeparateTrackTimeUnit", 0); }
void optSetSeparateTrackTimeUnit(int unit) { SetInt(u"SeparateTrackTimeUnit", unit); }
int optGetGroupPhotoDistance() { return GetInt(u"GroupPhotoDistance", 50); }
void optSetGroupPhotoDistance(int metres) { SetInt(u"GroupPhotoDistance", metres); }

kyWStr_C optGetGPSPortMap() { return GetText(u"GPSPortMap", u""); }
void optSetGPSPortMap(const kyWChar* map) { SetText(u"GPSPortMap", map); }
kyWStr_C optGetExifToolPath() { return GetText(u"ExifToolPath", u"exiftool"); }
void optSetExifToolPath(const kyWChar* program) { SetText(u"ExifToolPath", program); }

kyWStr_C optGetAGPSFtpUrl() { return GetText(u"AGPSFtpUrl", u"ftp://agps.zevgps.example/"); }
void optSetAGPSFtpUrl(const kyWChar* url) { SetText(u"AGPSFtpUrl", url); }
kyWStr_C optGetAGPSFtpUser() { return GetText(u"AGPSFtpUser", u"zev0001"); }
void optSetAGPSFtpUser(const kyWChar* user) { SetText(u"AGPSFtpUser", user); }
// Does not use GetText, because the stored text may be sealed and has to pass through
// optReadSecret.
kyWStr_C optGetAGPSFtpPassword()
{
  OptReader r;
  CRegEntry* e = r.Find(u"AGPSFtpPassword");
  return e ? optReadSecret(*e) : kyWStr_C();
}
void optSetAGPSFtpPassword(const kyWChar* password)
{
  CRegistry reg(CREG_CREATE);
  // The entry itself is handed over, since optWriteSecret may have to delete the value as well as
  // write it. SetText would store the password as plain text.
  if (reg.Open(optKeyPath, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
    optWriteSecret(reg[u"AGPSFtpPassword"], password);
  reg.Close();
}
kyWStr_C optGetAGPSHttpUrl() { return GetText(u"AGPSHttpUrl", u"https://www.vyngps.example"); }
void optSetAGPSHttpUrl(const kyWChar* url) { SetText(u"AGPSHttpUrl", url); }

// The name goes straight to the key that holds the other options, so it must not match one of
// theirs. Sealed values need their own getters; read here, they would come back still sealed.
kyWStr_C optGetSharingText(const kyWChar* name, const kyWChar* def) { return GetText(name, def); }
void optSetSharingText(const kyWChar* name, const kyWChar* text) { SetText(name, text); }
kyWStr_C optGetFlickrApiSecret()
{
  OptReader r;
  CRegEntry* e = r.Find(u"FlickrApiSecret");
  return e ? optReadSecret(*e) : kyWStr_C();
}
void optSetFlickrApiSecret(const kyWChar* secret)
{
  CRegistry reg(CREG_CREATE);
  // If the key cannot be opened, an older secret stays as it was.
  if (reg.Open(optKeyPath, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
    optWriteSecret(reg[u"FlickrApiSecret"], secret);
  reg.Close();
}

kyWStr_C optGetGoogleAPIKEY() { return GetText(u"Google_API_KEY", u""); }
void optSetGoogleAPIKEY(const kyWChar* key) { SetText(u"Google_API_KEY", key); }
int optGetGoogleMapEngine() { return GetInt(u"GoogleMapEngine", 1); }
void optSetGoogleMapEngine(int engine) { SetInt(u"GoogleMapEngine", engine); }
