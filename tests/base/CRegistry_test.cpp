/*
 * Checks a registry class whose entries act as a cache over stores kept in files. The fixture
 * points the stores at a temporary folder, and a test writes through entries, closes the stores
 * with Restart and reads the values back through a new CRegistry. Indexing by name finds or
 * creates an entry; assigning to it changes the cache and, if a key is open with write access, the
 * store as well. Much of the code separates these two layers by checking what outlives a restart
 * or a change made through a second object.
 */
#include "CRegistry.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const kyWChar* const kOpt = u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting";

// Each test gets its own registry files.
class Registry : public ::testing::Test {
protected:
  // The variable has to be set before the stores are closed, so that the next access opens files
  // in the new folder and not ones left open by an earlier test.
  void SetUp() override
  {
    env_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.path().c_str());
    plat::CloseRegistryStores();
  }
  void TearDown() override { plat::CloseRegistryStores(); }

  // Reopens the stores from their files, as a new process would.
  static void Restart() { plat::CloseRegistryStores(); }

  // Declared before env_ and so destroyed after it: the variable is put down before the folder it
  // names. TearDown has closed the stores by then.
  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> env_;
};

// Copies up to the first NUL, so a multi-string entry read this way would give its first string
// alone.
std::u16string Text(CRegEntry& e)
{
  return std::u16string(static_cast<const kyWChar*>(e));
}

}  // namespace

// The sizes are chosen to pass fixed buffers: a text of 3000 characters, a name of 300, and a list
// of 300 strings with 10 characters each including the NUL. A value cut short on the way in or out
// would fail the comparison.
TEST_F(Registry, ValuesWrittenThroughEntriesSurviveARestartWhole)
{
  const std::u16string longText(3000, u'a');
  const std::u16string longName(300, u'N');
  {
    CRegistry reg(CREG_CREATE);
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER, KEY_READ | KEY_WRITE));
    reg[u"Language"] = u"Deutsch";
    reg[u"Units"] = 3u;
    reg[u"Long"] = longText.c_str();
    reg[longName.c_str()] = 1;
    const unsigned char blob[] = {1, 0, 0xFF};
    reg[u"Blob"].SetBinary(blob, 3);
    CRegEntry& accounts = reg[u"Accounts"];
    accounts.SetMulti(u"\0", 2);
    // An index equal to the count appends, so the list grows by one string per turn. The last
    // letter repeats every 26: for i = 299 it is 299 % 26 = 13, the 'n' expected after the
    // restart.
    for (int i = 0; i < 300; ++i)  // well beyond 2048 characters in all
      accounts.MultiSetAt(accounts.MultiCount(), (u"account-" + std::u16string(1, u'a' + i % 26)).c_str());
    EXPECT_EQ(accounts.MultiCount(), 300);
  }
  Restart();
  CRegistry reg(CREG_OPENONLY);
  // The path is spelled in another case, and an open-only object still finds the key that the
  // first block created.
  ASSERT_TRUE(reg.Open(u"software\\vantoria applications\\mirelta\\OPTIONSSETTING", HKEY_CURRENT_USER));
  EXPECT_EQ(Text(reg[u"language"]), u"Deutsch");
  EXPECT_EQ(reg[u"Language"].GetType(), REG_SZ);
  EXPECT_EQ(static_cast<int>(reg[u"Units"]), 3);
  EXPECT_EQ(reg[u"Units"].GetType(), REG_DWORD);
  EXPECT_TRUE(reg[u"Long"].exists);
  EXPECT_EQ(Text(reg[u"Long"]), longText);
  EXPECT_TRUE(reg[longName.c_str()].exists);
  unsigned char blob[8] = {};
  EXPECT_EQ(reg[u"Blob"].GetBinaryLength(), 3);
  EXPECT_EQ(reg[u"Blob"].GetBinary(blob, 8), 3);
  EXPECT_EQ(blob[2], 0xFF);
  CRegEntry& accounts = reg[u"Accounts"];
  ASSERT_TRUE(accounts.IsMultiString());
  ASSERT_EQ(accounts.MultiCount(), 300);
  EXPECT_EQ(std::u16string(accounts.MultiGetAt(0)), u"account-a");
  EXPECT_EQ(std::u16string(accounts.MultiGetAt(299)), u"account-n");
  // One past the last string gives an empty text and not null, so the result can be copied without
  // a check.
  EXPECT_EQ(std::u16string(accounts.MultiGetAt(300)), u"");
  EXPECT_FALSE(reg[u"Missing"].exists);
  EXPECT_EQ(static_cast<int>(reg[u"Missing"]), 0);
  EXPECT_EQ(Text(reg[u"Missing"]), u"");
}

// The int reading is decimal, so "0x1A" stops at the x and gives 0. The unsigned reading takes the
// base from the prefix: 26 for "0x1A", 8 for "010", and 0 for "09" because 9 is no octal digit.
// The bool follows the int, so "0x1A" is false although its unsigned value is 26. Numbers out of
// range stop at the limit of their type.
TEST_F(Registry, TextsConvertToNumbersAsTheCLibraryDoes)
{
  struct Case {
    const kyWChar* text;
    int asInt;
    uint32_t asUnsigned;
    bool asBool;
  } cases[] = {
    {u"42abc", 42, 42, true},         {u"0x1A", 0, 26, false},
    {u"010", 10, 8, true},            {u"  -5", -5, 0xFFFFFFFB, true},
    {u"abc", 0, 0, false},            {u"", 0, 0, false},
    {u"0", 0, 0, false},              {u"+7", 7, 7, true},
    {u"99999999999", 2147483647, 0xFFFFFFFF, true},
    {u"-99999999999", -2147483647 - 1, 0xFFFFFFFF, true},
    {u"0x", 0, 0, false},             {u"09", 9, 0, true},
  };
  CRegistry reg;  // never opened: entries hold their values alone
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The same entry serves all rows, so an assignment also has to replace what an earlier text
    // was converted to.
    CRegEntry& e = reg[u"v"];
    e = c.text;
    EXPECT_EQ(static_cast<int>(e), c.asInt) << "case " << i;
    EXPECT_EQ(static_cast<uint32_t>(e), c.asUnsigned) << "case " << i;
    EXPECT_EQ(static_cast<bool>(e), c.asBool) << "case " << i;
  }
  CRegEntry& n = reg[u"n"];
  n = 7u;
  EXPECT_EQ(Text(n), u"7");
  EXPECT_EQ(static_cast<int>(n), 7);
  n = 4294967295u;
  EXPECT_EQ(Text(n), u"4294967295");
  // The 32 bits are kept and read as signed, so the largest unsigned value becomes -1.
  EXPECT_EQ(static_cast<int>(n), -1);
  EXPECT_TRUE(n.exists);
  CRegEntry& none = reg[u"none"];
  EXPECT_FALSE(none.exists);
  EXPECT_EQ(static_cast<int>(none), 0);
  EXPECT_FALSE(static_cast<bool>(none));
}

// The reference zoom is held across Open calls to show that reopening the same key refreshes
// entries in place. It is not used after the switch to another path, which drops the entries.
TEST_F(Registry, NamesMatchWithoutCaseAndReopeningKeepsOrDropsTheCache)
{
  CRegistry reg(CREG_CREATE);
  ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
  CRegEntry& zoom = reg[u"ZoomLevel"];
  zoom = 5u;
  EXPECT_EQ(&reg[u"zoomlevel"], &zoom);
  // Looking a name up is enough to create its entry, so the count is 2 although one value was
  // stored.
  reg[u"LocalOnly"];  // an entry without a value
  EXPECT_EQ(reg.GetEntryCount(), 2);

  // Another object changes the value and deletes one.
  {
    CRegistry other;
    ASSERT_TRUE(other.Open(kOpt, HKEY_CURRENT_USER));
    other[u"ZOOMLEVEL"] = 9u;
    other[u"Extra"] = u"x";
  }
  // The same path in another spelling keeps the entries and refreshes them.
  ASSERT_TRUE(reg.Open(u"SOFTWARE\\Vantoria Applications\\Mirelta\\OptionsSetting", HKEY_CURRENT_USER));
  EXPECT_EQ(&reg[u"ZoomLevel"], &zoom);
  EXPECT_EQ(static_cast<int>(zoom), 9);
  // ZoomLevel, LocalOnly and the newly found Extra. LocalOnly stays although the store has no such
  // value.
  EXPECT_EQ(reg.GetEntryCount(), 3);
  EXPECT_EQ(Text(reg[u"extra"]), u"x");

  // A value deleted behind the cache's back keeps its old content there.
  {
    CRegistry other;
    ASSERT_TRUE(other.Open(kOpt, HKEY_CURRENT_USER));
    EXPECT_TRUE(other[u"Extra"].Delete());
    EXPECT_FALSE(other[u"Extra"].exists);
  }
  ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
  // Reopening brings in the values it finds but does not clear entries whose value is gone. Code
  // that must notice a deletion cannot rely on a reopened object.
  EXPECT_EQ(Text(reg[u"Extra"]), u"x");

  // Another path empties the cache.
  ASSERT_TRUE(reg.Open(u"Software\\Vantoria Applications\\Mirelta\\Other", HKEY_CURRENT_USER));
  EXPECT_EQ(reg.GetEntryCount(), 0);
  // The lookup makes a fresh entry for the new path, so the 9 from the old key must not show
  // through.
  EXPECT_FALSE(reg[u"ZoomLevel"].exists);
}

// The order matters: the key has to be missing while the open-only object is tried, and is created
// afterwards. A failed Open leaves the object usable as a cache, so its entry takes the name
// although nothing is stored.
TEST_F(Registry, OpenOnlyNeverCreatesAKey)
{
  const kyWChar* key = u"Software\\Vantoria Applications\\Mirelta\\Accounts";
  EXPECT_FALSE(CRegistry::KeyExists(key, HKEY_CURRENT_USER));
  CRegistry readOnly(CREG_OPENONLY);
  EXPECT_FALSE(readOnly.Open(key, HKEY_CURRENT_USER));
  EXPECT_FALSE(readOnly.IsOpen());
  readOnly[u"Name"] = u"cache only";  // reaches the entry alone
  EXPECT_TRUE(readOnly[u"Name"].exists);
  EXPECT_FALSE(readOnly[u"Name"].Delete());
  EXPECT_FALSE(CRegistry::KeyExists(key, HKEY_CURRENT_USER));
  EXPECT_FALSE(readOnly.SubKeyExists(u"x"));

  CRegistry create(CREG_CREATE);
  ASSERT_TRUE(create.Open(key, HKEY_CURRENT_USER));
  EXPECT_TRUE(CRegistry::KeyExists(u"software\\VANTORIA applications\\mirelta\\accounts", HKEY_CURRENT_USER));
  // Creating the deep path also created its parents, but under this root alone, as the next check
  // shows.
  EXPECT_TRUE(CRegistry::KeyExists(u"Software", HKEY_CURRENT_USER));
  EXPECT_FALSE(CRegistry::KeyExists(key, HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(CRegistry::KeyExists(key, plat::RegRoot::None));
  // The name set on the unopened object stayed in that object and did not reach the new key.
  EXPECT_FALSE(create[u"Name"].exists);

  CRegistry parent;
  ASSERT_TRUE(parent.Open(u"Software\\Vantoria Applications\\Mirelta", HKEY_CURRENT_USER));
  EXPECT_TRUE(parent.SubKeyExists(u"ACCOUNTS"));
  EXPECT_FALSE(parent.SubKeyExists(u"Nothing"));
  parent.Close();
  // Subkeys are looked up below the open key, so a closed object answers false even for a subkey
  // that exists.
  EXPECT_FALSE(parent.SubKeyExists(u"Accounts"));
}

TEST_F(Registry, WritesNeedAnOpenKeyWithWriteAccess)
{
  {
    CRegistry reg(CREG_CREATE);
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
    reg[u"A"] = u"stored";
  }
  {
    CRegistry reg;
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER, KEY_READ));
    reg[u"A"] = u"read-only key";
    EXPECT_FALSE(reg[u"A"].Delete());
    // Opened again with the default access, which allows writing, so that the lost write to B is
    // due to Close and not to the access rights.
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
    reg.Close();
    reg[u"B"] = u"closed key";
    EXPECT_EQ(Text(reg[u"B"]), u"closed key");
  }
  Restart();
  CRegistry reg;
  ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER, KEY_READ));
  // The read-only assignment changed the entry and not the store, so the first text is back after
  // the restart.
  EXPECT_EQ(Text(reg[u"A"]), u"stored");
  EXPECT_FALSE(reg[u"B"].exists);
}

TEST_F(Registry, MultiStringListsEditAndCopy)
{
  CRegistry reg(CREG_CREATE);
  ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
  CRegEntry& list = reg[u"Accounts"];
  list.SetMulti(u"\0", 2);  // cleared
  EXPECT_TRUE(list.IsMultiString());
  EXPECT_EQ(list.MultiCount(), 0);
  EXPECT_EQ(list.MultiLength(), 0);
  list.MultiSetAt(0, u"anna");
  list.MultiSetAt(1, u"bob");
  list.MultiSetAt(2, u"cy");
  list.MultiSetAt(1, u"ben");  // replaces
  // An index below the count replaces, one equal to it appends, and 7 lies beyond the 3 strings
  // and changes nothing.
  list.MultiSetAt(7, u"ignored");
  EXPECT_EQ(list.MultiCount(), 3);
  // The length counts the NUL of each string and the final one: anna 5, ben 4, cy 3, plus 1 makes
  // 13. An empty list has length 0.
  EXPECT_EQ(list.MultiLength(), 5 + 4 + 3 + 1);

  kyWChar buf[16];
  list.GetMulti(buf, 16);
  EXPECT_EQ(std::u16string(buf, 13), std::u16string(u"anna\0ben\0cy\0\0", 13));
  // GetMulti copies whole strings and keeps room for the final NUL: 5 + 4 + 1 fills the ten
  // places, and cy is left out rather than cut. With five places not even anna fits, since it
  // needs 6.
  list.GetMulti(buf, 10);  // room for two strings and the final NUL
  EXPECT_EQ(std::u16string(buf, 10), std::u16string(u"anna\0ben\0\0", 10));
  list.GetMulti(buf, 5);  // "anna" and its NUL would leave no room for the final one
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(std::u16string(static_cast<const kyWChar*>(list), 13), std::u16string(u"anna\0ben\0cy\0\0", 13));

  // A list without its final NUL reads the same.
  CRegEntry& other = reg[u"Other"];
  other.SetMulti(u"x\0yz", 4);
  EXPECT_EQ(other.MultiCount(), 2);
  EXPECT_EQ(std::u16string(other.MultiGetAt(1)), u"yz");
  other = list;
  EXPECT_EQ(other.MultiCount(), 3);
  // Removed from the source after the copy. The copy must still hold three strings after the
  // restart, while this list holds two.
  list.MultiRemoveAt(0);

  // The first object is still alive here, so the edits must have reached the store as they were
  // made and not when the object is destroyed.
  Restart();
  CRegistry again;
  ASSERT_TRUE(again.Open(kOpt, HKEY_CURRENT_USER));
  EXPECT_EQ(again[u"Accounts"].MultiCount(), 2);
  EXPECT_EQ(std::u16string(again[u"Accounts"].MultiGetAt(0)), u"ben");
  EXPECT_EQ(again[u"Other"].MultiCount(), 3);
  EXPECT_EQ(std::u16string(again[u"Other"].MultiGetAt(2)), u"cy");
  kyWChar small[1] = {u'x'};
  again[u"Other"].GetMulti(small, 1);
  EXPECT_EQ(small[0], 0);
  kyWChar notMulti[4] = {u'x', u'x', u'x', u'x'};
  // An entry that holds no list still writes an empty text, so the buffer does not keep its old
  // content.
  again[u"Missing"].GetMulti(notMulti, 4);
  EXPECT_EQ(notMulti[0], 0);
}

TEST_F(Registry, CopyingAnEntryWritesItUnderTheTargetName)
{
  CRegistry src;  // a cache-only source
  src[u"Text"] = u"hello";
  const unsigned char bytes[] = {9, 8};
  src[u"Bin"].SetBinary(bytes, 2);
  {
    CRegistry reg(CREG_CREATE);
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
    // An entry without a value is copied as a number 0 that does exist, so the target gains a
    // value its source did not have.
    reg[u"FromNothing"] = src[u"NoValue"];
    reg[u"FromText"] = src[u"Text"];
    reg[u"FromBin"] = src[u"Bin"];
    CRegEntry& self = reg[u"FromText"];
    CRegEntry& same = reg[u"FromText"];
    ASSERT_EQ(&self, &same);
    // Both names refer to one entry. The copy must not clear the target before reading the source,
    // or hello would be lost.
    self = same;
  }
  Restart();
  CRegistry reg;
  ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
  EXPECT_TRUE(reg[u"FromNothing"].exists);
  EXPECT_EQ(reg[u"FromNothing"].GetType(), REG_DWORD);
  EXPECT_EQ(static_cast<uint32_t>(reg[u"FromNothing"]), 0u);
  EXPECT_EQ(Text(reg[u"FromText"]), u"hello");
  EXPECT_EQ(reg[u"FromBin"].GetBinaryLength(), 2);
  // Binary bytes read as UTF-16LE text: 09 08 is U+0809.
  EXPECT_EQ(Text(reg[u"FromBin"]), u"\u0809");
  // Setting zero bytes does not create a value, so the entry still counts as missing.
  reg[u"Zero"].SetBinary(bytes, 0);
  EXPECT_FALSE(reg[u"Zero"].exists);
}

TEST_F(Registry, DeleteKeyTakesTheWholeTreeAndNothingElse)
{
  // Only backslashes separate keys, so the blanks, the dash and the colon belong to a single name.
  const kyWChar* app = u"Software\\Vantoria - MireltaApp: 1.2.8";
  {
    CRegistry reg(CREG_CREATE);
    ASSERT_TRUE(reg.Open(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Recent File List",
                         HKEY_CURRENT_USER));
    reg[u"File1"] = u"a.obm";
    ASSERT_TRUE(reg.Open(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Workspace\\Bars",
                         HKEY_CURRENT_USER));
    reg[u"Bar0"] = 1u;
    ASSERT_TRUE(reg.Open(kOpt, HKEY_CURRENT_USER));
    reg[u"Keep"] = 1u;
  }
  CRegistry reg;
  ASSERT_TRUE(reg.Open(app, HKEY_CURRENT_USER));
  // Removes the open key with the subkeys below it and closes the object. A second call returns
  // false because there is nothing left to delete.
  EXPECT_TRUE(reg.DeleteKey());
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_FALSE(CRegistry::KeyExists(app, HKEY_CURRENT_USER));
  EXPECT_FALSE(reg.DeleteKey());  // gone already

  // A registry never opened on a path deletes nothing.
  CRegistry empty;
  EXPECT_FALSE(empty.DeleteKey());
  Restart();
  // Asked after a restart, so the answer comes from the files: the subtree must be gone there too,
  // while the key beside it keeps its value.
  EXPECT_FALSE(CRegistry::KeyExists(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Workspace", HKEY_CURRENT_USER));
  CRegistry keep;
  ASSERT_TRUE(keep.Open(kOpt, HKEY_CURRENT_USER));
  EXPECT_TRUE(keep[u"Keep"].exists);
}
