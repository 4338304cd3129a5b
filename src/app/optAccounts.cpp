// The composite options: log options per logging mode, the default
// destination categories, and the Flickr and locr accounts with their secrets.
#include <string>

#include "CRegistry.h"
#include "optStore.h"
#include "optStoreKeys.h"
#include "platSecrets.h"

namespace {

constexpr uint32_t kRead = KEY_QUERY_VALUE;
// Writing includes the right to create sub keys, because the setters open their keys with
// CREG_CREATE.
constexpr uint32_t kWrite = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Builds a path below the options key: SubPath(u"GPSLogOptions", u"2") gives optKeyPath followed
// by "\GPSLogOptions\2". Without a name it stops at the first level.
kyWStr_C SubPath(const kyWChar* sub, const kyWChar* name = nullptr)
{
  kyWStr_C path(optKeyPath);
  path.Append(u"\\");
  path.Append(sub);
  if (name) {
    path.Append(u"\\");
    path.Append(name);
  }
  return path;
}

kyWStr_C ModeName(int mode)
{
  kyWStr_C s;
  s.Format(u"%d", mode);
  return s;
}

int ReadInt(CRegistry& reg, const kyWChar* name)
{
  CRegEntry& e = reg[name];
  // A missing value reads as 0, so callers cannot tell it from a stored zero.
  return e.exists ? static_cast<int>(e) : 0;
}

kyWStr_C ReadText(CRegistry& reg, const kyWChar* name)
{
  CRegEntry& e = reg[name];
  return kyWStr_C(e.exists ? static_cast<const kyWChar*>(e) : u"");
}

void WriteInt(CRegistry& reg, const kyWChar* name, int value)
{
  kyWStr_C text;
  // Numbers are stored as decimal text: 5 is written as "5", and ReadInt relies on the entry's
  // conversion to get the int back.
  text.Format(u"%d", value);
  reg[name] = text.GetBuffer();
}

// The active name, the name list and one sub key per account, as both
// account kinds store them.
struct AccountKeys_S {
  // The first two name values directly in the options key; listKey names a sub key there that
  // holds one further key per account, called after its username.
  const kyWChar* activeValue;
  const kyWChar* listValue;
  const kyWChar* listKey;
};

const AccountKeys_S kFlickrKeys = {u"FlickrActiveAccountName", u"FlickrAccountNameList",
                                   u"FlickrAccountList"};
const AccountKeys_S kLocrKeys = {u"LocrActiveAccountName", u"LocrAccountNameList", u"LocrAccountList"};

// Calls read(sub key) for each listed account whose key opens, in list order.
template <typename ReadFn>
void ReadAccounts(const AccountKeys_S& keys, kyWStr_C& activeName, ReadFn read)
{
  CRegistry reg(CREG_OPENONLY);
  reg.Open(optKeyPath, HKEY_CURRENT_USER, kRead);
  // The caller's name is replaced in every case, also when no account is listed, and is empty if
  // none was stored.
  activeName = ReadText(reg, keys.activeValue);
  CRegEntry& names = reg[keys.listValue];
  if (!names.exists || !names.IsMultiString())
    return;
  for (int i = 0; i < names.MultiCount(); ++i) {
    const kyWChar* name = names.MultiGetAt(i);
    CRegistry sub(CREG_OPENONLY);
    // A name whose sub key does not open is passed over, so the result may be shorter than the
    // stored list.
    if (!sub.Open(SubPath(keys.listKey, name).GetBuffer(), HKEY_CURRENT_USER, kRead))
      continue;
    // With no active name stored, the first account that opens becomes the active one. A stored
    // name is kept as it is, without a check that it is in the list.
    if (activeName.IsEmpty())
      activeName = name;
    read(sub);
  }
}

// Replaces every stored account: write(sub key, i) stores account i.
template <typename Account, typename WriteFn>
void WriteAccounts(const AccountKeys_S& keys, const std::vector<Account>& accounts,
                   const kyWChar* activeName, WriteFn write)
{
  CRegistry reg(CREG_CREATE);
  // This test comes before any change, so if the options key cannot be opened, the stored accounts
  // stay as they were.
  if (!reg.Open(optKeyPath, HKEY_CURRENT_USER, kWrite))
    return;
  reg[keys.activeValue] = activeName ? activeName : u"";
  CRegistry old(CREG_OPENONLY);
  old.Open(SubPath(keys.listKey).GetBuffer(), HKEY_CURRENT_USER, kWrite);
  // The old account keys must go before the loop writes the new ones: deleted afterwards, the
  // fresh accounts would go with them, and not deleted, an account dropped from the list would
  // keep its key and its stored secret.
  old.DeleteKey();
  CRegEntry& names = reg[keys.listValue];
  // Two zeros form an empty multi-string, so the list starts over and does not grow on top of the
  // old names.
  names.SetMulti(u"\0\0", 2);
  for (const Account& a : accounts) {
    // Writing at the index MultiCount() appends, which keeps the order of the vector. The username
    // is both the list entry and the sub key's name, so usernames must differ: two equal ones
    // would share one key.
    names.MultiSetAt(names.MultiCount(), a.username.GetBuffer());
    CRegistry sub(CREG_CREATE);
    // If the sub key cannot be made, the name stays listed without data, and ReadAccounts skips it
    // on the next read.
    if (sub.Open(SubPath(keys.listKey, a.username.GetBuffer()).GetBuffer(), HKEY_CURRENT_USER, kWrite))
      write(sub, a);
  }
}

}  // namespace

// ---- Secrets ------------------------------------------------------------------

kyWStr_C optReadSecret(CRegEntry& entry)
{
  if (!entry.exists)
    return kyWStr_C();
  std::u16string plain;
  plat::UnprotectSecret(static_cast<const kyWChar*>(entry), plain);
  kyWStr_C out(plain.c_str());
  std::fill(plain.begin(), plain.end(), u'\0');
  return out;
}

void optWriteSecret(CRegEntry& entry, const kyWChar* secret)
{
  // An empty secret is stored as an empty value, without sealing.
  if (!secret || !*secret) {
    entry = u"";
    return;
  }
  std::u16string sealed;
  // When sealing fails the value is removed, so optReadSecret later returns an empty text and not
  // an older secret left from before.
  if (plat::ProtectSecret(secret, sealed))
    entry = sealed.c_str();
  else
    entry.Delete();  // never the secret in the clear
}

// ---- Log options ----------------------------------------------------------------

void optDefaultGPSLogOptions(std::vector<DataLogOption_S>& options)
{
  // The vector only ever grows here; elements past kGPSLogModeCount keep their values.
  if (options.size() < kGPSLogModeCount)
    options.resize(kGPSLogModeCount);
  // periodChecked, distanceChecked, speedChecked, period, distance, speed
  static const int kDefaults[kGPSLogModeCount][6] = {
      {1, 0, 0, 5, 0, 0},    // General
      {1, 1, 1, 3, 10, 5},   // Car
      {1, 1, 0, 5, 5, 0},    // Cycling
      {1, 1, 0, 10, 1, 0},   // Hiking
  };
  // The row index is the mode number: mode 1 gets all three boxes checked with period 3, distance
  // 10 and speed 5. If kGPSLogModeCount is raised without a new row, the added mode gets zeros and
  // nothing checked.
  for (int m = 0; m < kGPSLogModeCount; ++m) {
    DataLogOption_S& o = options[static_cast<size_t>(m)];
    o.periodChecked = kDefaults[m][0] != 0;
    o.distanceChecked = kDefaults[m][1] != 0;
    o.speedChecked = kDefaults[m][2] != 0;
    o.period = kDefaults[m][3];
    o.distance = kDefaults[m][4];
    o.speed = kDefaults[m][5];
  }
}

std::vector<DataLogOption_S>& optGetGPSLogOptions()
{
  // One vector serves every call and is filled anew each time, so a reference kept from an earlier
  // call shows the new values, and changes made through it are lost unless they are stored first.
  static std::vector<DataLogOption_S> options;
  options.clear();
  options.resize(kGPSLogModeCount);
  optDefaultGPSLogOptions(options);
  for (int m = 0; m < kGPSLogModeCount; ++m) {
    CRegistry reg(CREG_OPENONLY);
    if (!reg.Open(SubPath(u"GPSLogOptions", ModeName(m).GetBuffer()).GetBuffer(), HKEY_CURRENT_USER,
                  kRead))
      continue;
    DataLogOption_S& o = options[static_cast<size_t>(m)];
    // The defaults last only for a mode whose key does not open. Once it opens, each missing value
    // reads as 0: a key holding just GPSLogPeriod "7" gives period 7 with nothing checked.
    o.periodChecked = ReadInt(reg, u"GPSLogPeriodChecked") != 0;
    o.distanceChecked = ReadInt(reg, u"GPSLogDistanceChecked") != 0;
    o.speedChecked = ReadInt(reg, u"GPSLogSpeedChecked") != 0;
    o.period = ReadInt(reg, u"GPSLogPeriod");
    o.distance = ReadInt(reg, u"GPSLogDistance");
    o.speed = ReadInt(reg, u"GPSLogSpeed");
  }
  return options;
}

void optSetGPSLogOptions(const std::vector<DataLogOption_S>& options)
{
  // A vector with too few modes is refused as a whole, before anything is written.
  if (options.size() < kGPSLogModeCount)
    return;
  // Each mode has a key of its own, so one that cannot be opened is skipped and the others are
  // still stored.
  for (int m = 0; m < kGPSLogModeCount; ++m) {
    CRegistry reg(CREG_CREATE);
    if (!reg.Open(SubPath(u"GPSLogOptions", ModeName(m).GetBuffer()).GetBuffer(), HKEY_CURRENT_USER,
                  kWrite))
      continue;
    const DataLogOption_S& o = options[static_cast<size_t>(m)];
    WriteInt(reg, u"GPSLogPeriodChecked", o.periodChecked ? 1 : 0);
    WriteInt(reg, u"GPSLogDistanceChecked", o.distanceChecked ? 1 : 0);
    WriteInt(reg, u"GPSLogSpeedChecked", o.speedChecked ? 1 : 0);
    WriteInt(reg, u"GPSLogPeriod", o.period);
    WriteInt(reg, u"GPSLogDistance", o.distance);
    WriteInt(reg, u"GPSLogSpeed", o.speed);
  }
}

// ---- Default categories ---------------------------------------------------------

std::vector<kyWStr_C>& optGetDefaultCategory()
{
  static std::vector<kyWStr_C> names;
  names.clear();
  {
    CRegistry reg(CREG_OPENONLY);
    reg.Open(optKeyPath, HKEY_CURRENT_USER, kRead);
    for (int i = 0; i < 5; ++i) {
      kyWStr_C value;
      // Gives the value names DefaultCategory0 to DefaultCategory4, the same ones that
      // optSetDefaultCategory writes.
      value.Format(u"%s%d", u"DefaultCategory", i);
      CRegEntry& e = reg[value.GetBuffer()];
      if (e.exists)
        names.emplace_back(static_cast<const kyWChar*>(e));
    }
  }
  // The stored names count only as a full set: if one of the five is missing, the four that were
  // read are dropped and the built-in names are used.
  if (names.size() != 5) {
    names.clear();
    for (const kyWChar* n : {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"})
      names.emplace_back(n);
  }
  return names;
}

void optSetDefaultCategory(const std::vector<kyWStr_C>& names)
{
  // Storing fewer would leave a set that optGetDefaultCategory could mix with older values or
  // reject, so nothing is written.
  if (names.size() < 5)
    return;
  CRegistry reg(CREG_CREATE);
  if (!reg.Open(optKeyPath, HKEY_CURRENT_USER, kWrite))
    return;
  for (int i = 0; i < 5; ++i) {
    kyWStr_C value;
    value.Format(u"%s%d", u"DefaultCategory", i);
    reg[value.GetBuffer()] = names[static_cast<size_t>(i)].GetBuffer();
  }
}

// ---- Accounts -------------------------------------------------------------------

std::vector<CFlickrAuth_C>& optGetFlickrAccounts(kyWStr_C& activeName)
{
  // The static vector is refilled by each call, so an earlier reference changes with it. The
  // callback appends one account per sub key that opens, which keeps the stored order.
  static std::vector<CFlickrAuth_C> accounts;
  accounts.clear();
  ReadAccounts(kFlickrKeys, activeName, [](CRegistry& sub) {
    CFlickrAuth_C a;
    a.nsid = ReadText(sub, u"FlickrAccount_nsid");
    a.username = ReadText(sub, u"FlickrAccount_username");
    a.fullname = ReadText(sub, u"FlickrAccount_fullname");
    // The token is the only field that goes through the secret functions; the others are stored as
    // plain text.
    a.token = optReadSecret(sub[u"FlickrAccount_token"]);
    a.perms = ReadText(sub, u"FlickrAccount_perms");
    accounts.push_back(std::move(a));
  });
  return accounts;
}

void optSetFlickrAccounts(const std::vector<CFlickrAuth_C>& accounts, const kyWChar* activeName)
{
  WriteAccounts(kFlickrKeys, accounts, activeName, [](CRegistry& sub, const CFlickrAuth_C& a) {
    sub[u"FlickrAccount_nsid"] = a.nsid;
    // Repeats the name that WriteAccounts gave to the sub key. The reader takes the username from
    // this value, not from the key's name.
    sub[u"FlickrAccount_username"] = a.username;
    sub[u"FlickrAccount_fullname"] = a.fullname;
    optWriteSecret(sub[u"FlickrAccount_token"], a.token.GetBuffer());
    sub[u"FlickrAccount_perms"] = a.perms;
  });
}

std::vector<CLocrAuth_C>& optGetLocrAccounts(kyWStr_C& activeName)
{
  static std::vector<CLocrAuth_C> accounts;
  accounts.clear();
  // Follows the same path as the Flickr accounts with other value names; here the password is the
  // sealed field.
  ReadAccounts(kLocrKeys, activeName, [](CRegistry& sub) {
    CLocrAuth_C a;
    a.username = ReadText(sub, u"LocrAccount_username");
    a.password = optReadSecret(sub[u"LocrAccount_password"]);
    accounts.push_back(std::move(a));
  });
  return accounts;
}

void optSetLocrAccounts(const std::vector<CLocrAuth_C>& accounts, const kyWChar* activeName)
{
  WriteAccounts(kLocrKeys, accounts, activeName, [](CRegistry& sub, const CLocrAuth_C& a) {
    sub[u"LocrAccount_username"] = a.username;
    // Must stay paired with optReadSecret in optGetLocrAccounts: a password assigned directly
    // would be stored in the clear and then unsealed on reading.
    optWriteSecret(sub[u"LocrAccount_password"], a.password.GetBuffer());
  });
}
