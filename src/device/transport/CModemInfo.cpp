/*
 * Looks up installed modems and their properties in the Windows registry, where each has a
 * numbered slot below the modem class key. Calls that take a name first turn it into a slot with
 * FindModemIndex and then read that slot's values. Nothing is cached, so each call sees the
 * registry as it is at that moment. Missing keys and values come back as empty text or 0 and are
 * not reported as errors.
 */
#include "CModemInfo.h"

#include "CRegistryEx.h"
#include "kyEndian.h"

namespace {

const kyWChar kClassPath[] = u"SYSTEM\\CurrentControlSet\\Control\\Class\\";

// The number after the first three characters of a port name (COM12 gives 12).
int PortFromName(const kyWStr_C& name)
{
  // Names of three characters or fewer have no number and give 0, which the callers take as "no
  // port".
  if (name.GetLength() <= 3)
    return 0;
  return kyWcsToInt(name.GetBuffer() + 3);
}

}  // namespace

kyWStr_C CModemInfo::FormatIndex(int slot)
{
  // The class key names its subkeys with four digits, so slot 7 is "0007".
  kyWStr_C text;
  text.Format(u"%04d", slot);
  return text;
}

kyWStr_C CModemInfo::GetClassGuid() { return kyWStr_C(u"{4D36E96D-E325-11CE-BFC1-08002BE10318}"); }

kyWStr_C CModemInfo::GetModemKeyPath(int slot)
{
  // Only the class path: the older family's "Services\Class\Modem" layout has
  // no counterpart here.
  kyWStr_C path(kClassPath);
  path.AppendStr(GetClassGuid());
  path.Append(u"\\");
  path.AppendStr(FormatIndex(slot));
  return path;
}

kyWStr_C CModemInfo::ReadRegString(HKEY root, const kyWChar* path, const kyWChar* name, const kyWChar* def)
{
  CRegistryEx key(root);
  kyWStr_C value;
  // A key that cannot be opened and a value that is missing look the same to the caller: both give
  // the default, and a null default gives empty text.
  if (key.Open(root, path) && key.Read(name, value))
    return value;
  return kyWStr_C(def ? def : u"");
}

kyWStr_C CModemInfo::ReadFirstSubkeyName(HKEY root, const kyWChar* path)
{
  CRegistryEx key(root);
  std::vector<kyWStr_C> names;
  if (key.Open(root, path) && key.EnumSubkeys(u"", names) && !names.empty())
    return names.front();
  return kyWStr_C();
}

kyWStr_C CModemInfo::GetModemName(int slot)
{
  return ReadRegString(HKEY_LOCAL_MACHINE, GetModemKeyPath(slot).GetBuffer(), u"Model", u"");
}

bool CModemInfo::i_Installed(const kyWStr_C& name)
{
  // An empty name means an unused slot. Virtual IP modems are left out of the count and the lists
  // wherever that text stands in the name.
  return !name.IsEmpty() && name.Find(u"IP Virtual Modem") < 0;
}

int CModemInfo::GetModemCount()
{
  int count = 0;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (i_Installed(GetModemName(slot)))
      ++count;
  }
  return count;
}

kyWStr_C CModemInfo::GetFirstModemName()
{
  for (int slot = 0; slot < kSlots; ++slot) {
    kyWStr_C name = GetModemName(slot);
    if (i_Installed(name))
      return name;
  }
  return kyWStr_C();
}

void CModemInfo::i_Fill(ModemNameList_I& list)
{
  list.ResetContent();
  for (int slot = 0; slot < kSlots; ++slot) {
    kyWStr_C name = GetModemName(slot);
    if (i_Installed(name))
      list.AddString(name.GetBuffer());
  }
}

void CModemInfo::FillComboBox(ModemNameList_I& list) { i_Fill(list); }

void CModemInfo::FillListBox(ModemNameList_I& list) { i_Fill(list); }

int CModemInfo::GetPortByIndex(int slot)
{
  // The direct entry wins. Only without it is the device searched for under Enum by its driver
  // name, such as "Modem\0003", and the port taken from the PORTNAME value of the key found.
  kyWStr_C attached = ReadRegString(HKEY_LOCAL_MACHINE, GetModemKeyPath(slot).GetBuffer(), u"AttachedTo", u"");
  if (!attached.IsEmpty())
    return PortFromName(attached);
  CRegistryEx machine(HKEY_LOCAL_MACHINE);
  int port = 0;
  if (machine.Open(HKEY_LOCAL_MACHINE, u"")) {
    kyWStr_C driver(u"Modem\\");
    driver.AppendStr(FormatIndex(slot));
    kyWStr_C key = machine.FindKeyByValue(u"Enum", u"Driver", driver.GetBuffer());
    if (!key.IsEmpty()) {
      kyWStr_C name = ReadRegString(HKEY_LOCAL_MACHINE, key.GetBuffer(), u"PORTNAME", u"");
      if (!name.IsEmpty())
        port = PortFromName(name);
    }
    machine.Close();
  }
  return port;
}

int CModemInfo::FindModemIndex(const kyWChar* name)
{
  if (!name || !*name)
    return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    // The name alone is not enough: an entry without a port is passed over, so a later slot with
    // the same name can still match. Slot 0 is a valid result, which is why failure is -1.
    if (kyWcsEqual(GetModemName(slot).GetBuffer(), name, true) && GetPortByIndex(slot) > 0)
      return slot;
  }
  return -1;
}

int CModemInfo::GetPortByName(const kyWChar* name)
{
  int slot = FindModemIndex(name);
  return slot < 0 ? 0 : GetPortByIndex(slot);
}

int CModemInfo::GetMaxBaudRate(const kyWChar* name)
{
  int slot = FindModemIndex(name);
  if (slot < 0)
    return 0;
  CRegistryEx key(HKEY_LOCAL_MACHINE);
  if (!key.Open(HKEY_LOCAL_MACHINE, GetModemKeyPath(slot).GetBuffer()))
    return 0;
  uint8_t dcb[255] = {};
  // The value holds a Windows DCB structure, whose baud rate is the 32-bit number at offset 4, so
  // at least 8 bytes must have been read.
  if (!key.Read(u"DCB", dcb, sizeof dcb) || key.GetResult().size < 8)
    return 0;
  // The bytes 00 C2 01 00 give 115200. A rate outside the list, such as 14400, is reported as 0.
  uint32_t baud = Le32(dcb + 4);
  static const uint32_t kStandard[] = {230400, 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 300, 110};
  for (uint32_t rate : kStandard) {
    if (baud == rate)
      return static_cast<int>(baud);
  }
  return 0;
}

kyWStr_C CModemInfo::GetResetCommand(const kyWChar* name)
{
  int slot = FindModemIndex(name);
  if (slot < 0)
    return kyWStr_C();
  kyWStr_C reset = ReadRegString(HKEY_LOCAL_MACHINE, GetModemKeyPath(slot).GetBuffer(), u"Reset", u"");
  // The word NONE stands for "no reset command" and must not reach the modem as one.
  if (kyWcsEqual(reset.GetBuffer(), u"NONE", true))
    return kyWStr_C();
  return reset;
}

kyWStr_C CModemInfo::i_Setting(int slot, const kyWChar* name)
{
  // Lets callers pass the result of FindModemIndex unchecked; an unknown modem simply has empty
  // settings.
  if (slot < 0)
    return kyWStr_C();
  kyWStr_C path = GetModemKeyPath(slot);
  path.Append(u"\\Settings");
  return ReadRegString(HKEY_LOCAL_MACHINE, path.GetBuffer(), name, u"");
}

bool CModemInfo::HasSpeakerModes(const kyWChar* name)
{
  int slot = FindModemIndex(name);
  return !i_Setting(slot, u"SpeakerMode_Dial").IsEmpty() && !i_Setting(slot, u"SpeakerMode_OFF").IsEmpty();
}

int CModemInfo::CountSpeakerVolumes(const kyWChar* name)
{
  int slot = FindModemIndex(name);
  int count = 0;
  for (const kyWChar* value : {u"SpeakerVolume_Low", u"SpeakerVolume_Med", u"SpeakerVolume_High"}) {
    if (!i_Setting(slot, value).IsEmpty())
      ++count;
  }
  return count;
}

kyWStr_C CModemInfo::BuildInitString(const kyWChar* name, int speakerMode)
{
  // For an unknown modem every setting is empty, so the result is just "AT<cr>".
  const int slot = FindModemIndex(name);
  kyWStr_C init(u"AT");
  kyWStr_C part = i_Setting(slot, u"CallSetupFailTimer");
  // The settings carry "<#>" where a number belongs; it is filled with 60 here and with 0 for the
  // inactivity timeout.
  part.Replace(u"<#>", u"60");
  init.AppendStr(part);
  part = i_Setting(slot, u"InactivityTimeout");
  part.Replace(u"<#>", u"0");
  init.AppendStr(part);
  if (speakerMode != kSpeakerNone && HasSpeakerModes(name)) {
    const kyWStr_C dial = i_Setting(slot, u"SpeakerMode_Dial");
    const bool volumes = CountSpeakerVolumes(name) > 0;
    switch (speakerMode) {
      case kSpeakerOff:
        init.AppendStr(i_Setting(slot, u"SpeakerMode_OFF"));
        break;
      case kSpeakerLow:
        // Low still sends the dial setting when the modem has no volume settings, whereas medium
        // and high then add nothing.
        if (volumes)
          init.AppendStr(i_Setting(slot, u"SpeakerVolume_Low"));
        init.AppendStr(dial);
        break;
      case kSpeakerMedium:
        if (volumes) {
          init.AppendStr(i_Setting(slot, u"SpeakerVolume_Med"));
          init.AppendStr(dial);
        }
        break;
      case kSpeakerHigh:
        if (volumes) {
          init.AppendStr(i_Setting(slot, u"SpeakerVolume_High"));
          init.AppendStr(dial);
        }
        break;
      default:
        break;
    }
  }
  for (const kyWChar* value : {u"ErrorControl_On", u"Compression_On", u"FlowControl_Hard", u"Modulation_CCITT", u"Blind_Off"})
    init.AppendStr(i_Setting(slot, value));
  // Appended as the four characters "<cr>", not as a carriage return, so whoever sends the string
  // has to translate it.
  init.Append(u"<cr>");
  return init;
}
