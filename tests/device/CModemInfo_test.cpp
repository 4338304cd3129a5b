// The modem inventory and the registry access class, on a registry store in a
// fresh folder.
#include "CModemInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "CRegistryEx.h"
#include "PortDiscovery.h"
#include "platRegistry.h"
#include "testEnv.h"

using testenv::ScopedEnv;
using testenv::TempDir;

namespace {

// The constructor body runs after the members are set up, so the stores are closed once the
// variable already points at the new folder, and the next access opens them there. The destructor
// body runs before the members go, so the stores are closed while the folder still exists. Without
// both calls, values from one test could show up in the next.
class RegistryFixture : public ::testing::Test {
protected:
  RegistryFixture() { plat::CloseRegistryStores(); }
  ~RegistryFixture() override { plat::CloseRegistryStores(); }

  // Must stay declared before m_config, which takes its path. Members are destroyed in reverse
  // order, so the folder outlives the variable that names it.
  TempDir m_dir;
  ScopedEnv m_config{"MIRELTA_CONFIG_DIR", m_dir.path().c_str()};
};

// The path comes from CModemInfo itself, so the keys written here are the ones the class later
// reads.
kyWStr_C SlotPath(int slot) { return CModemInfo().GetModemKeyPath(slot); }

// Creates the slot's key with text values (name, value pairs).
void AddModem(int slot, std::initializer_list<std::pair<const kyWChar*, const kyWChar*>> values)
{
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with an
  // incomplete modem.
  CRegistryEx key;
  ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE, SlotPath(slot).GetBuffer()));
  for (const auto& v : values)
    ASSERT_TRUE(key.Write(v.first, v.second));
}

// Writes a 28-byte DCB whose first byte is its own length and whose speed is a little-endian
// 32-bit number at offset 4. For 115200 (0x0001C200), bytes 4 to 7 become 00 C2 01 00.
void SetDcbBaud(int slot, uint32_t baud)
{
  uint8_t dcb[28] = {28};
  for (int i = 0; i < 4; ++i)
    dcb[4 + i] = static_cast<uint8_t>(baud >> (8 * i));
  ASSERT_TRUE(plat::Registry(plat::RegRoot::LocalMachine)
                  ->SetValue(SlotPath(slot).GetBuffer(), u"DCB", plat::kRegBinary, dcb, sizeof dcb));
}

// The settings go into a subkey of the slot's key, apart from values such as Model and AttachedTo.
void AddSettings(int slot, std::initializer_list<std::pair<const kyWChar*, const kyWChar*>> values)
{
  kyWStr_C path = SlotPath(slot);
  path.Append(u"\\Settings");
  CRegistryEx key;
  ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE, path.GetBuffer()));
  for (const auto& v : values)
    ASSERT_TRUE(key.Write(v.first, v.second));
}

class Names : public ModemNameList_I {
public:
  void ResetContent() override { items.clear(); }
  void AddString(const kyWChar* text) override { items.emplace_back(text); }
  // Starts with an entry that no modem has, so the comparison after FillListBox fails if the list
  // is not reset first.
  std::vector<std::u16string> items{u"stale"};
};

// Slot 0: a modem on COM12 at 115200; slot 1: an IP virtual modem; slot 2: a
// plug-and-play modem whose port is found through the Enum tree; slot 3: a
// modem with a non-standard speed and reset NONE; slot 5: a modem without a port.
class Modems : public RegistryFixture {
protected:
  // The base class is built first, so these keys land in the fresh folder. Slot 4 is left out,
  // which makes a gap that the enumeration has to pass to reach slot 5.
  Modems()
  {
    AddModem(0, {{u"Model", u"Standard 56000 bps Modem"}, {u"AttachedTo", u"COM12"}, {u"Reset", u"ATZ"}});
    SetDcbBaud(0, 115200);
    AddModem(1, {{u"Model", u"RAS IP Virtual Modem #2"}, {u"AttachedTo", u"COM9"}});
    AddModem(2, {{u"Model", u"PnP Modem"}});
    AddModem(3, {{u"Model", u"Odd Speed Modem"}, {u"AttachedTo", u"COM4"}, {u"Reset", u"none"}});
    SetDcbBaud(3, 14400);
    AddModem(5, {{u"Model", u"Portless Modem"}});
    // One key object serves both devices: each CreateKey moves it on, so Driver and PORTNAME
    // belong to the second device only. The first has no values, and the search must continue past
    // it. The Driver text ends in the slot number, 0002, which ties COM7 to slot 2.
    CRegistryEx key;
    EXPECT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE, u"Enum\\USB\\VID_0001\\5&1"));
    EXPECT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE, u"Enum\\USB\\VID_0002\\6&2"));
    EXPECT_TRUE(key.Write(u"Driver", u"modem\\0002"));
    EXPECT_TRUE(key.Write(u"PORTNAME", u"COM7"));
  }
};

}  // namespace

TEST_F(Modems, ListsInstalledModems)
{
  CModemInfo modems;
  // Slots 0, 2, 3 and 5 count. The IP virtual modem in slot 1 does not, and the list below leaves
  // it out too.
  EXPECT_EQ(modems.GetModemCount(), 4);
  EXPECT_TRUE(modems.GetFirstModemName() == u"Standard 56000 bps Modem");
  Names names;
  modems.FillListBox(names);
  EXPECT_EQ(names.items, (std::vector<std::u16string>{u"Standard 56000 bps Modem", u"PnP Modem", u"Odd Speed Modem",
                                                      u"Portless Modem"}));
  EXPECT_TRUE(modems.GetModemName(4).IsEmpty());
}

TEST_F(Modems, FindsPortsAndSpeeds)
{
  CModemInfo modems;
  // The index is the slot number, not the position in the filled list: PnP Modem is second in the
  // list but has index 2. A modem without a port gives 0.
  EXPECT_EQ(modems.GetPortByIndex(0), 12);
  EXPECT_EQ(modems.GetPortByIndex(2), 7);
  EXPECT_EQ(modems.GetPortByIndex(5), 0);
  EXPECT_EQ(modems.FindModemIndex(u"standard 56000 BPS modem"), 0);
  EXPECT_EQ(modems.FindModemIndex(u"PnP Modem"), 2);
  // This modem is listed, yet the search by name gives -1 for it, just as for an unknown name,
  // because it has no port.
  EXPECT_EQ(modems.FindModemIndex(u"Portless Modem"), -1);
  EXPECT_EQ(modems.FindModemIndex(u""), -1);
  EXPECT_FALSE(modems.HasModem(u"Nothing"));
  EXPECT_EQ(modems.GetPortByName(u"PnP Modem"), 7);

  EXPECT_EQ(modems.GetMaxBaudRate(u"Standard 56000 bps Modem"), 115200);
  // 14400 is stored but is not an accepted speed, so the result is 0, the same as for a missing
  // DCB.
  EXPECT_EQ(modems.GetMaxBaudRate(u"Odd Speed Modem"), 0);
  EXPECT_EQ(modems.GetMaxBaudRate(u"PnP Modem"), 0);  // no DCB value

  EXPECT_TRUE(modems.GetResetCommand(u"Standard 56000 bps Modem") == u"ATZ");
  EXPECT_TRUE(modems.GetResetCommand(u"Odd Speed Modem").IsEmpty());

  // The result counts the ports added, not the final size. Slot 0 adds 12, slot 1 adds 9, slot 2
  // finds 7 already present, slot 3 adds 4 and slot 5 has nothing to add. Existing entries keep
  // their place at the front.
  std::vector<uint32_t> ports{7};
  EXPECT_EQ(FindModemPorts(u"Modem", ports), 3);  // the virtual modem's port too; 7 only once
  EXPECT_EQ(ports, (std::vector<uint32_t>{7, 12, 9, 4}));
}

TEST_F(Modems, BuildsTheInitString)
{
  // The pieces are joined in a fixed order whatever the order of the values: timers, speaker,
  // error control, compression, flow control, modulation, blind dialling. The <#> is replaced by a
  // number, giving S7=60 and S30=0. Low volume puts L1 before the dial mode M1, while off uses M0
  // without a volume.
  AddSettings(0, {{u"CallSetupFailTimer", u"S7=<#>"},
                  {u"InactivityTimeout", u"S30=<#>"},
                  {u"SpeakerMode_Dial", u"M1"},
                  {u"SpeakerMode_OFF", u"M0"},
                  {u"SpeakerVolume_Low", u"L1"},
                  {u"SpeakerVolume_High", u"L3"},
                  {u"ErrorControl_On", u"\\N3"},
                  {u"Compression_On", u"%C1"},
                  {u"FlowControl_Hard", u"&K3"},
                  {u"Modulation_CCITT", u"B0"},
                  {u"Blind_Off", u"X4"}});
  AddSettings(2, {{u"SpeakerMode_Dial", u"M1"}, {u"SpeakerMode_OFF", u"M0"}});
  CModemInfo modems;
  const kyWChar* m0 = u"Standard 56000 bps Modem";
  struct Case {
    const kyWChar* model;
    int mode;
    const kyWChar* init;
  } cases[] = {
      {m0, CModemInfo::kSpeakerNone, u"ATS7=60S30=0\\N3%C1&K3B0X4<cr>"},
      {m0, CModemInfo::kSpeakerOff, u"ATS7=60S30=0M0\\N3%C1&K3B0X4<cr>"},
      {m0, CModemInfo::kSpeakerLow, u"ATS7=60S30=0L1M1\\N3%C1&K3B0X4<cr>"},
      {m0, CModemInfo::kSpeakerMedium, u"ATS7=60S30=0M1\\N3%C1&K3B0X4<cr>"},  // no medium value: M1 only
      {m0, CModemInfo::kSpeakerHigh, u"ATS7=60S30=0L3M1\\N3%C1&K3B0X4<cr>"},
      // Without volume values: low gives the dial mode alone, medium nothing.
      {u"PnP Modem", CModemInfo::kSpeakerLow, u"ATM1<cr>"},
      {u"PnP Modem", CModemInfo::kSpeakerMedium, u"AT<cr>"},
      {u"Unknown", CModemInfo::kSpeakerOff, u"AT<cr>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(modems.BuildInitString(c.model, c.mode).GetBuffer()), std::u16string(c.init))
        << c.mode;
  EXPECT_EQ(modems.CountSpeakerVolumes(m0), 2);
  EXPECT_TRUE(modems.HasSpeakerModes(m0));
}

TEST_F(RegistryFixture, RegistryExRoundTripsEveryKind)
{
  CRegistryEx key;
  ASSERT_TRUE(key.CreateKey(HKEY_CURRENT_USER, u"Software\\Test\\Kinds"));
  ASSERT_TRUE(key.Write(u"Text", u"Gr\u00fc\u00dfe"));
  ASSERT_TRUE(key.Write(u"Number", -5));
  EXPECT_EQ(key.Write(u"Dword", 7u), CRegistryEx::kOk);
  ASSERT_TRUE(key.Write(u"Point", kyIntPoint_S(3, -4)));
  EXPECT_EQ(key.GetResult().type, 2u);
  kyIntRect_S rect;
  rect.min = kyIntPoint_S(1, 2);
  rect.max = kyIntPoint_S(30, 40);
  ASSERT_TRUE(key.Write(u"Rect", rect));
  // The empty middle string must not end the list early, and the comma in the last must not split
  // it; the size check of 3 below covers both.
  ASSERT_TRUE(key.Write(u"Strings", std::vector<kyWStr_C>{kyWStr_C(u"a"), kyWStr_C(u""), kyWStr_C(u"b,c")}));
  ASSERT_TRUE(key.Write(u"Words", std::vector<uint16_t>{1, 0xFFFF}));
  ASSERT_TRUE(key.Write(u"Bytes", std::vector<uint8_t>{}));

  // A second object reads everything back, so the values must come from the store. The lower-case
  // path and the upper-case TEXT show that key and value names ignore case.
  CRegistryEx again;
  ASSERT_TRUE(again.Open(HKEY_CURRENT_USER, u"software\\test\\kinds"));
  kyWStr_C text;
  ASSERT_TRUE(again.Read(u"TEXT", text));
  EXPECT_TRUE(text == u"Gr\u00fc\u00dfe");
  int number = 0;
  ASSERT_TRUE(again.Read(u"Number", number));
  EXPECT_EQ(number, -5);
  kyIntPoint_S point;
  ASSERT_TRUE(again.Read(u"Point", point));
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, -4);
  kyIntRect_S back;
  ASSERT_TRUE(again.Read(u"Rect", back));
  EXPECT_EQ(back.min.x, 1);
  EXPECT_EQ(back.min.y, 2);
  EXPECT_EQ(back.max.x, 30);
  EXPECT_EQ(back.max.y, 40);
  std::vector<kyWStr_C> strings;
  ASSERT_TRUE(again.Read(u"Strings", strings));
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_TRUE(strings[2] == u"b,c");
  // Filled beforehand with more elements than were stored, so a Read that appended or left a tail
  // would show. The byte array below does the same for an empty value, which still reads
  // successfully.
  std::vector<uint16_t> words{9, 9, 9};
  ASSERT_TRUE(again.Read(u"Words", words));
  EXPECT_EQ(words, (std::vector<uint16_t>{1, 0xFFFF}));
  std::vector<uint8_t> bytes{1};
  ASSERT_TRUE(again.Read(u"Bytes", bytes));
  EXPECT_TRUE(bytes.empty());

  std::vector<kyWStr_C> names;
  ASSERT_TRUE(again.EnumValues(u"", names));
  // Text, Number, Dword, Point, Rect, Strings, Words and Bytes make eight; the empty Bytes still
  // counts as a value.
  EXPECT_EQ(names.size(), 8u);
}

TEST_F(RegistryFixture, RegistryExFailuresAreStatuses)
{
  CRegistryEx key;
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, u"Software\\Missing"));
  EXPECT_EQ(key.GetResult().status, CRegistryEx::kNotFound);
  // Preset so that the check further down can show that failed reads leave the output alone.
  kyWStr_C text(u"kept");
  // The failed Open left no key open, so the status is an invalid handle, not a missing value.
  EXPECT_FALSE(key.Read(u"Any", text));
  EXPECT_EQ(key.GetResult().status, CRegistryEx::kInvalidHandle);

  ASSERT_TRUE(key.CreateKey(HKEY_CURRENT_USER, u"Software\\Limits"));
  std::u16string longText(100, u'x');  // 202 bytes with its terminator
  ASSERT_TRUE(key.Write(u"Long", longText.c_str()));
  EXPECT_FALSE(key.Read(u"Long", text));
  EXPECT_EQ(key.GetResult().status, CRegistryEx::kMoreData);
  EXPECT_TRUE(text == u"kept");
  // With its terminator this takes 200 bytes and still fits, while the 202 bytes above did not,
  // which pins the limit from both sides.
  ASSERT_TRUE(key.Write(u"Fits", std::u16string(99, u'y').c_str()));
  EXPECT_TRUE(key.Read(u"Fits", text));
  EXPECT_EQ(text.GetLength(), 99);

  EXPECT_FALSE(key.Read(u"Nothing", text));
  EXPECT_EQ(key.GetResult().status, CRegistryEx::kNotFound);
  std::vector<uint32_t> dwords;
  EXPECT_FALSE(key.Read(u"Fits", dwords));  // a text is not an array
  EXPECT_EQ(key.GetResult().status, CRegistryEx::kInvalidData);

  EXPECT_TRUE(key.VerifyValue(u"Fits"));
  EXPECT_TRUE(key.DeleteValue(u"Fits"));
  EXPECT_FALSE(key.VerifyValue(u"Fits"));
  // The key is deleted by root and path while the object still has it open.
  EXPECT_TRUE(key.DeleteKey(HKEY_CURRENT_USER, u"Software\\Limits"));
  EXPECT_FALSE(key.VerifyKey(HKEY_CURRENT_USER, u"Software\\Limits"));
}
