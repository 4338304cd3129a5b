// CModemInfo: the modems installed on the computer, from the modem device
// class in the local-machine registry, and what the registry says about one of
// them by its model name: its COM port, highest standard line speed, reset
// command and an AT initialisation string built from its stored settings.
//
// Slots 0 to 9 are the keys "0000" to "0009" below the class key. Every call
// reads the registry afresh; every failure is silent (empty text, port 0,
// speed 0, slot -1).
#pragma once

#include "CRegistry.h"
#include "kyWStr.h"

// A list control the names go into (a combo box or list box of the caller).
class ModemNameList_I {
public:
  virtual ~ModemNameList_I() = default;
  virtual void ResetContent() = 0;
  virtual void AddString(const kyWChar* text) = 0;
};

class CModemInfo {
public:
  enum { kSlots = 10 };
  // Speaker modes of BuildInitString.
  enum { kSpeakerNone = -1, kSpeakerOff = 0, kSpeakerLow = 1, kSpeakerMedium = 2, kSpeakerHigh = 3 };

  CModemInfo() = default;
  virtual ~CModemInfo() = default;

  // Installed modems (a model name that is not empty and not an "IP Virtual
  // Modem") among the slots.
  int GetModemCount();
  // The "Model" value of the slot; empty when missing.
  kyWStr_C GetModemName(int slot);
  kyWStr_C GetFirstModemName();
  // Empty the list, then add every installed modem's name in slot order.
  void FillComboBox(ModemNameList_I& list);
  void FillListBox(ModemNameList_I& list);

  // The first slot whose model name equals the name (letter case ignored)
  // and whose port is above 0; -1 for none or an empty name.
  int FindModemIndex(const kyWChar* name);
  bool HasModem(const kyWChar* name) { return FindModemIndex(name) != -1; }
  int GetPortByName(const kyWChar* name);
  // "AttachedTo" (COM3 gives 3), else the "PORTNAME" of the plug-and-play
  // device whose "Driver" is Modem\<slot>; 0 when unknown.
  int GetPortByIndex(int slot);
  // The baud rate of the "DCB" value when it is a standard rate, else 0.
  int GetMaxBaudRate(const kyWChar* name);
  // The "Reset" value; NONE in any letter case gives an empty text.
  kyWStr_C GetResetCommand(const kyWChar* name);
  kyWStr_C BuildInitString(const kyWChar* name, int speakerMode);
  bool HasSpeakerModes(const kyWChar* name);
  int CountSpeakerVolumes(const kyWChar* name);

  kyWStr_C GetModemKeyPath(int slot);
  static kyWStr_C FormatIndex(int slot);
  static kyWStr_C GetClassGuid();
  kyWStr_C ReadRegString(HKEY root, const kyWChar* path, const kyWChar* name, const kyWChar* def);
  kyWStr_C ReadFirstSubkeyName(HKEY root, const kyWChar* path);

private:
  static bool i_Installed(const kyWStr_C& name);
  kyWStr_C i_Setting(int slot, const kyWChar* name);
  void i_Fill(ModemNameList_I& list);
};
