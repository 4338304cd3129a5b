// The options store: every user option that outlives a run, as named values
// under "Software\Vantoria Applications\Mirelta\OptionsSetting" of the
// current user's registry, one getter and one setter per option, plus four
// composite options (log options of the logging modes, default destination
// categories, Flickr and locr accounts).
//
// Every call opens the key, reads or writes, and closes it again. Integers and
// booleans are written as REG_SZ decimal text and read back also from
// REG_DWORD; a missing value or key gives the option's default. Account
// secrets (the Flickr token, the locr password) are stored sealed for the
// current user (plat/platSecrets.h), never as plain text.
//
// Used from the user-interface thread only; the composite getters refill one
// process-wide container each and return it, so a caller copies what it keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "CFlickrAuth.h"
#include "kyWStr.h"

class CRegEntry;

// The stored options of one logging mode (0 General, 1 Car, 2 Cycling, 3 Hiking).
struct DataLogOption_S {
  bool periodChecked = false;
  bool distanceChecked = false;
  bool speedChecked = false;
  int32_t auxPeriod = 0;    // carried into the device settings, not stored
  int32_t period = 0;       // seconds
  int32_t auxDistance = 0;  // not stored
  int32_t distance = 0;     // metres
  int32_t auxSpeed = 0;     // not stored
  int32_t speed = 0;        // km/h
};

constexpr int kGPSLogModeCount = 4;

// The options key path.
kyWStr_C optGetKeyPath();

kyWStr_C optGetWorkspaceLocation();
void optSetWorkspaceLocation(const kyWChar* folder);
// Standard name of a time zone; the computer's zone when missing or empty.
kyWStr_C optGetPresetPhotoTimeZone();
void optSetPresetPhotoTimeZone(const kyWChar* stdName);
bool optGetPhotoDaylightSaving();
void optSetPhotoDaylightSaving(bool on);
kyWStr_C optGetPresetDispTimeZone();
void optSetPresetDispTimeZone(const kyWChar* stdName);
int optGetDaylightSaving();
void optSetDaylightSaving(int on);
// 0 metric, 1 imperial.
int optGetDistanceUnit();
void optSetDistanceUnit(int unit);
// 0 degrees, minutes and seconds; 1 decimal degrees.
int optGetLatLongUnit();
void optSetLatLongUnit(int unit);
int optGetMaxDiffPhotoTime();
void optSetMaxDiffPhotoTime(int minutes);
int optGetMaxKMZPhotoSize();
void optSetMaxKMZPhotoSize(int pixels);
int optGetMaxFBPhotoSize();
void optSetMaxFBPhotoSize(int pixels);
bool optGetGPSAutoScan();
void optSetGPSAutoScan(bool on);
int optGetGPSComPort();
void optSetGPSComPort(int port);
int optGetGPSBaudRate();
void optSetGPSBaudRate(int baud);
int optGetGPSLogMode();
void optSetGPSLogMode(int mode);
// 0 when none was chosen yet.
uint16_t optGetDisplayLanguage();
void optSetDisplayLanguage(uint16_t lang);
bool optGetUseChinaGoogleMap();
void optSetUseChinaGoogleMap(bool on);
// 0 global, 1 Korean, 2 Russian; without a stored value chosen by the user's
// interface language (not written back).
int optGetGoogleMapServerID();
void optSetGoogleMapServerID(int id);
bool optGetPreloadDestFile();
void optSetPreloadDestFile(bool on);
int optGetSeparateTrackMinute();
void optSetSeparateTrackMinute(int gap);
// 0 minutes, 1 seconds.
int optGetSeparateTrackTimeUnit();
void optSetSeparateTrackTimeUnit(int unit);
int optGetGroupPhotoDistance();
void optSetGroupPhotoDistance(int metres);
// Port map entries on top of the ports found on the machine, in the form
// "3=/dev/ttyUSB0;5=/dev/pts/7|description" (see plat/platPortMap.h).
kyWStr_C optGetGPSPortMap();
void optSetGPSPortMap(const kyWChar* map);
// The exiftool program the photo code runs: a path or a name on PATH
// ("exiftool" when none is stored).
kyWStr_C optGetExifToolPath();
void optSetExifToolPath(const kyWChar* program);
// Where the AGPS data comes from: the FTP folder and its account (loggers of
// vendor types 3 and 17), and the web server (vendor type 5). The password is
// stored sealed like the account secrets; "" until one is configured.
kyWStr_C optGetAGPSFtpUrl();
void optSetAGPSFtpUrl(const kyWChar* url);
kyWStr_C optGetAGPSFtpUser();
void optSetAGPSFtpUser(const kyWChar* user);
kyWStr_C optGetAGPSFtpPassword();
void optSetAGPSFtpPassword(const kyWChar* password);
kyWStr_C optGetAGPSHttpUrl();
void optSetAGPSHttpUrl(const kyWChar* url);
// Online sharing: service URLs, the application's key and id, the CA bundle,
// by the names the sharing options give them ("FlickrApiUrl", "LocrUrl",
// "HttpCaBundle", ...); def when missing. The Flickr shared secret
// ("FlickrApiSecret") is stored sealed; "" until one is configured.
kyWStr_C optGetSharingText(const kyWChar* name, const kyWChar* def);
void optSetSharingText(const kyWChar* name, const kyWChar* text);
kyWStr_C optGetFlickrApiSecret();
void optSetFlickrApiSecret(const kyWChar* secret);
kyWStr_C optGetGoogleAPIKEY();
void optSetGoogleAPIKEY(const kyWChar* key);
int optGetGoogleMapEngine();
void optSetGoogleMapEngine(int engine);

// The units the panes show with are also held by the application object,
// which hears of a change through AppServices_S::unitChanged (latLong false:
// the distance unit); the program shell installs it.
typedef void (*optUnitSink_T)(bool latLong, int unit);
void optSetUnitSink(optUnitSink_T sink);

// Four elements with the stored values; a mode without a stored key keeps its
// built-in defaults, a value missing from an existing mode's key reads 0.
std::vector<DataLogOption_S>& optGetGPSLogOptions();
// Stores elements 0 to 3; a shorter list stores nothing.
void optSetGPSLogOptions(const std::vector<DataLogOption_S>& options);
// The built-in defaults in four elements (the list is made four long).
void optDefaultGPSLogOptions(std::vector<DataLogOption_S>& options);

// Exactly five stored names, else the six built-in ones.
std::vector<kyWStr_C>& optGetDefaultCategory();
// Stores the first five names; a shorter list stores nothing.
void optSetDefaultCategory(const std::vector<kyWStr_C>& names);

// The stored accounts in list order and the active account's name (the first
// account when none is stored).
std::vector<CFlickrAuth_C>& optGetFlickrAccounts(kyWStr_C& activeName);
// Replaces every stored account and the active name.
void optSetFlickrAccounts(const std::vector<CFlickrAuth_C>& accounts, const kyWChar* activeName);
std::vector<CLocrAuth_C>& optGetLocrAccounts(kyWStr_C& activeName);
void optSetLocrAccounts(const std::vector<CLocrAuth_C>& accounts, const kyWChar* activeName);

// A secret value of an open key: a sealed value opened, a plain one (written
// by an earlier version) as it stands; "" when a sealed value cannot be opened.
kyWStr_C optReadSecret(CRegEntry& entry);
// Seals the secret and stores it; when it cannot be sealed nothing is stored
// and an older value of the name is deleted. An empty secret is stored empty.
void optWriteSecret(CRegEntry& entry, const kyWChar* secret);
