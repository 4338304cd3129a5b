/*
 * Drives RegistryStore, a tree of keys and typed values kept in an SQLite file, and checks the
 * results through the same store, a second store on the same file or SQLite itself. Each test
 * makes its TempDir before its stores, so the folder outlives them and no file is shared between
 * tests. A value can be set only in a key that exists, so CreateKey comes before Set. Tests of
 * what reaches the disk destroy the first store in an inner block before looking at the file. The
 * last test uses the process-wide stores instead, with CloseRegistryStores() around them.
 */
#include "platDirs.h"
#include "platRegistry.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sqlite3.h>

using plat::RegistryStore;
using plat::RegValue;

namespace {

// Four levels deep, so a single CreateKey has to make the three parents as well; the case test
// below looks for them.
const std::u16string kOpt = u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting";

// Splits each unit low byte first, whatever the byte order of the host: u"bob" becomes 62 00 6F 00
// 62 00 00 00. An empty string still gives the two zero bytes.
std::vector<uint8_t> Bytes(const std::u16string& s)  // UTF-16LE with its NUL
{
  std::vector<uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// The length is in bytes, not characters, and for a string it includes the terminator, which must
// therefore come back from GetValue too.
bool Set(RegistryStore& r, const std::u16string& key, const std::u16string& name, uint32_t type,
         const std::vector<uint8_t>& data)
{
  return r.SetValue(key, name, type, data.data(), data.size());
}

// Keeps the order in which the store returns the values. A key that is missing gives an empty list
// just as a key without values does, so a test that must tell them apart checks the key
// separately.
std::vector<std::u16string> Names(RegistryStore& r, const std::u16string& key)
{
  std::vector<RegValue> v;
  std::vector<std::u16string> names;
  if (r.GetValues(key, v))
    for (auto& x : v)
      names.push_back(x.name);
  return names;
}

}  // namespace

TEST(RegistryStore, ValuesOfEveryTypePersistAcrossReopen)
{
  testenv::TempDir dir;
  const std::string file = dir.file("HKEY_CURRENT_USER.db");
  const std::u16string longText(5000, u'x');  // far beyond the old 1023-character limit
  // Serves as both a value name and its data. The quote would end an SQL string literal if the
  // text were pasted into a statement; as a bound value it is ordinary text.
  const std::u16string hostile = u"it's'); DROP TABLE regkey;--";
  // Strings one after another, each with its own NUL, then one more NUL to end the list: 10 bytes
  // for anna, 8 for bob and 2 for the end, 20 in all. A store that stopped at the first NUL would
  // lose bob.
  std::vector<uint8_t> multi = Bytes(u"anna");
  auto more = Bytes(u"bob");
  multi.insert(multi.end(), more.begin(), more.end());
  multi.push_back(0);
  multi.push_back(0);
  const std::vector<uint8_t> dword = {7, 0, 0, 0};
  const std::vector<uint8_t> binary = {0, 1, 2, 0xFF};
  {
    RegistryStore r(file);
    ASSERT_TRUE(r.persistent());
    ASSERT_TRUE(r.CreateKey(kOpt));
    EXPECT_TRUE(Set(r, kOpt, u"Language", plat::kRegSz, Bytes(u"Deutsch")));
    EXPECT_TRUE(Set(r, kOpt, u"Units", plat::kRegDword, dword));
    EXPECT_TRUE(Set(r, kOpt, u"Blob", plat::kRegBinary, binary));
    EXPECT_TRUE(Set(r, kOpt, u"Accounts", plat::kRegMultiSz, multi));
    EXPECT_TRUE(Set(r, kOpt, u"Long", plat::kRegSz, Bytes(longText)));
    EXPECT_TRUE(Set(r, kOpt, hostile, plat::kRegSz, Bytes(hostile)));
    // A null pointer with length 0 is a valid empty value. It must be found again after the
    // reopen, not be taken for a missing one.
    EXPECT_TRUE(r.SetValue(kOpt, u"Empty", plat::kRegBinary, nullptr, 0));
    // Replacing a value keeps its place.
    EXPECT_TRUE(Set(r, kOpt, u"Language", plat::kRegSz, Bytes(u"English")));
  }
  RegistryStore r(file);
  // The order is that of first creation, not of the alphabet or the last write: Language stays
  // first although it was written last.
  EXPECT_EQ(Names(r, kOpt), (std::vector<std::u16string>{u"Language", u"Units", u"Blob", u"Accounts",
                                                          u"Long", hostile, u"Empty"}));
  RegValue v;
  ASSERT_TRUE(r.GetValue(kOpt, u"Language", v));
  EXPECT_EQ(v.type, plat::kRegSz);
  EXPECT_EQ(v.data, Bytes(u"English"));
  ASSERT_TRUE(r.GetValue(kOpt, u"Units", v));
  EXPECT_EQ(v.type, plat::kRegDword);
  EXPECT_EQ(v.data, dword);
  ASSERT_TRUE(r.GetValue(kOpt, u"Blob", v));
  EXPECT_EQ(v.data, binary);
  ASSERT_TRUE(r.GetValue(kOpt, u"Accounts", v));
  EXPECT_EQ(v.type, plat::kRegMultiSz);
  EXPECT_EQ(v.data, multi);
  ASSERT_TRUE(r.GetValue(kOpt, u"Long", v));
  EXPECT_EQ(v.data, Bytes(longText));
  ASSERT_TRUE(r.GetValue(kOpt, hostile, v));
  EXPECT_EQ(v.data, Bytes(hostile));
  ASSERT_TRUE(r.GetValue(kOpt, u"Empty", v));
  EXPECT_TRUE(v.data.empty());
  // Deleting ignores case as well; the second call returns false because nothing is left to
  // delete.
  EXPECT_TRUE(r.DeleteValue(kOpt, u"units"));
  EXPECT_FALSE(r.DeleteValue(kOpt, u"units"));
  EXPECT_FALSE(r.GetValue(kOpt, u"Units", v));
}

TEST(RegistryStore, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling)
{
  testenv::TempDir dir;
  RegistryStore r(dir.file("s.db"));
  ASSERT_TRUE(r.CreateKey(kOpt));
  EXPECT_TRUE(r.KeyExists(u"SOFTWARE\\vantoria applications\\MIRELTA\\optionssetting"));
  EXPECT_TRUE(r.KeyExists(u"Software\\Vantoria Applications"));
  // Only the beginning of the component "Vantoria Applications", so it names no key.
  EXPECT_FALSE(r.KeyExists(u"Software\\Vantoria"));
  EXPECT_TRUE(r.KeyExists(u""));  // the root itself

  // Creating the key again in another spelling makes nothing new.
  ASSERT_TRUE(r.CreateKey(u"software\\VANTORIA APPLICATIONS\\Ölwechsel"));
  std::vector<std::u16string> subs;
  ASSERT_TRUE(r.SubKeys(u"SOFTWARE", subs));
  EXPECT_EQ(subs, std::vector<std::u16string>{u"Vantoria Applications"});
  // subs still holds the result of the call before; the exact comparison passes only if SubKeys
  // replaces the contents and does not append.
  ASSERT_TRUE(r.SubKeys(u"Software\\Vantoria Applications", subs));
  EXPECT_EQ(subs, (std::vector<std::u16string>{u"Mirelta", u"Ölwechsel"}));
  // Ö lies outside ASCII, so folding A to Z alone, as SQLite's NOCASE does, would not find this
  // key.
  EXPECT_TRUE(r.KeyExists(u"software\\vantoria applications\\ÖLWECHSEL"));

  ASSERT_TRUE(Set(r, kOpt, u"ZoomLevel", plat::kRegDword, {1, 0, 0, 0}));
  // Writes to the existing value: the data becomes 2, while the name keeps the spelling it was
  // created with.
  ASSERT_TRUE(Set(r, kOpt, u"ZOOMLEVEL", plat::kRegDword, {2, 0, 0, 0}));
  EXPECT_EQ(Names(r, kOpt), std::vector<std::u16string>{u"ZoomLevel"});
  RegValue v;
  ASSERT_TRUE(r.GetValue(kOpt, u"zoomlevel", v));
  EXPECT_EQ(v.data[0], 2);
}

TEST(RegistryStore, DeleteKeyRemovesTheWholeTreeAndOnlyIt)
{
  testenv::TempDir dir;
  const std::string file = dir.file("s.db");
  {
    RegistryStore r(file);
    ASSERT_TRUE(r.CreateKey(u"App\\Frame\\Bars\\Bar1"));
    ASSERT_TRUE(r.CreateKey(u"App\\Frame\\Menus"));
    // A sibling whose name begins with "Frame". Deleting by bare text prefix, without regard to
    // the separator, would take it too.
    ASSERT_TRUE(r.CreateKey(u"App\\Framework"));
    ASSERT_TRUE(Set(r, u"App\\Frame\\Bars\\Bar1", u"Pos", plat::kRegDword, {1, 0, 0, 0}));
    ASSERT_TRUE(Set(r, u"App\\Frame", u"Size", plat::kRegDword, {1, 0, 0, 0}));
    ASSERT_TRUE(Set(r, u"App\\Framework", u"Keep", plat::kRegDword, {1, 0, 0, 0}));

    EXPECT_TRUE(r.DeleteKey(u"app\\FRAME"));
    EXPECT_FALSE(r.KeyExists(u"App\\Frame"));
    EXPECT_FALSE(r.KeyExists(u"App\\Frame\\Bars\\Bar1"));
    EXPECT_TRUE(r.KeyExists(u"App\\Framework"));
    EXPECT_FALSE(r.DeleteKey(u"App\\Frame"));  // already gone
    EXPECT_FALSE(r.DeleteKey(u""));            // the root stays
    // A key created again under the old name starts empty.
    ASSERT_TRUE(r.CreateKey(u"App\\Frame\\Bars\\Bar1"));
    EXPECT_TRUE(Names(r, u"App\\Frame\\Bars\\Bar1").empty());
    EXPECT_TRUE(r.DeleteKey(u"App\\Frame"));
  }
  RegistryStore r(file);
  EXPECT_FALSE(r.KeyExists(u"App\\Frame"));
  EXPECT_EQ(Names(r, u"App\\Framework"), std::vector<std::u16string>{u"Keep"});
  // Nothing of the deleted tree is left in the file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM regkey), (SELECT count(*) FROM regvalue)",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 2);  // App, Framework
  // Only Keep remains; Pos and Size went with their keys, although SQLite would let orphaned rows
  // stay unseen.
  EXPECT_EQ(sqlite3_column_int(st, 1), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(RegistryStore, MissingKeysRefuseValues)
{
  testenv::TempDir dir;
  RegistryStore r(dir.file("s.db"));
  std::vector<RegValue> values;
  std::vector<std::u16string> subs;
  RegValue v;
  // Setting a value does not create its key, and the last check shows that no parent was left
  // behind either.
  EXPECT_FALSE(Set(r, u"No\\Such", u"x", plat::kRegDword, {1, 0, 0, 0}));
  EXPECT_FALSE(r.GetValues(u"No\\Such", values));
  EXPECT_FALSE(r.GetValue(u"No\\Such", u"x", v));
  EXPECT_FALSE(r.SubKeys(u"No\\Such", subs));
  EXPECT_FALSE(r.KeyExists(u"No"));
}

TEST(RegistryStore, SeesChangesMadeThroughAnotherConnection)
{
  testenv::TempDir dir;
  RegistryStore a(dir.file("s.db"));
  // Both stores are open before K exists, so b can know of it only by reading what a wrote later,
  // not from a copy loaded at opening.
  RegistryStore b(dir.file("s.db"));  // stands for a second running instance
  ASSERT_TRUE(a.CreateKey(u"K"));
  ASSERT_TRUE(Set(a, u"K", u"v", plat::kRegDword, {5, 0, 0, 0}));
  RegValue v;
  ASSERT_TRUE(b.GetValue(u"k", u"V", v));
  EXPECT_EQ(v.data[0], 5);
  ASSERT_TRUE(b.DeleteKey(u"K"));
  EXPECT_FALSE(a.KeyExists(u"K"));
}

TEST(RegistryStore, UnusableFileFallsBackToMemoryAndIsLeftAlone)
{
  testenv::TempDir dir;
  const std::string file = dir.file("broken.db");
  // Has no SQLite header, so it cannot be opened as a database.
  const std::string junk(4096, 'j');
  ASSERT_TRUE(testenv::WriteText(file, junk));
  {
    RegistryStore r(file);
    EXPECT_FALSE(r.persistent());
    ASSERT_TRUE(r.CreateKey(u"K"));
    ASSERT_TRUE(Set(r, u"K", u"v", plat::kRegDword, {5, 0, 0, 0}));
    EXPECT_EQ(Names(r, u"K"), std::vector<std::u16string>{u"v"});
  }
  // Read after the store is gone, so a write made while closing would show up as well.
  auto bytes = testenv::ReadBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), junk);
}

TEST(RegistryStore, StoreAndItsWalFilesArePrivate)
{
  testenv::TempDir dir;
  // Under this mask a file created with 0666 would end up 0644, so the 0600 below must come from
  // the store.
  const mode_t oldMask = ::umask(022);
  // A new store, and one an earlier version left readable by others.
  const std::string fresh = dir.file("new.db"), earlier = dir.file("earlier.db");
  { RegistryStore r(earlier); }
  ::chmod(earlier.c_str(), 0644);
  for (const std::string& file : {fresh, earlier}) {
    SCOPED_TRACE(file);
    RegistryStore r(file);
    ASSERT_TRUE(r.persistent());
    ASSERT_TRUE(r.CreateKey(u"K"));
    ASSERT_TRUE(Set(r, u"K", u"token", plat::kRegSz, Bytes(u"prot1:secret")));
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat st;
      // Checked while r is open and has written, since SQLite normally removes the -wal and -shm
      // files when the last connection closes.
      ASSERT_EQ(::stat((file + suffix).c_str(), &st), 0) << suffix;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  ::umask(oldMask);
}

TEST(RegistryStore, ProcessStoresLiveInTheConfigFolder)
{
  testenv::TempDir dir;
  testenv::ScopedEnv cfg("MIRELTA_CONFIG_DIR", dir.path().c_str());
  // Closed after the folder is redirected, so that the next Registry call opens its store there
  // and not where an earlier one was.
  plat::CloseRegistryStores();
  EXPECT_EQ(plat::Registry(plat::RegRoot::None), nullptr);
  RegistryStore* cu = plat::Registry(plat::RegRoot::CurrentUser);
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(cu->file(), dir.file("HKEY_CURRENT_USER.db"));
  EXPECT_NE(plat::Registry(plat::RegRoot::LocalMachine), cu);
  ASSERT_TRUE(cu->CreateKey(u"K"));
  plat::CloseRegistryStores();
  // Asks for the store again instead of using cu, which belongs to the stores just closed; K must
  // come from the file.
  EXPECT_TRUE(plat::Registry(plat::RegRoot::CurrentUser)->KeyExists(u"K"));
  plat::CloseRegistryStores();
}
