// The logger model table: for each firm whose loggers are served (the vendor
// type), the model names a logger reports and what each model can do. Row 0
// of each sub-table is the firm's generic model (id 0); ids are stable
// numbers other code tests directly. Row order is not id order, and a model
// may appear under two names (aliases share an id).
#pragma once

#include <cstdint>

typedef int DeviceVendorType;

enum : int {
  VENDOR_ZEV = 3, // the firm this edition is built for; every connection uses it
  VENDOR_VYN = 5,
  VENDOR_YOV = 13,
  VENDOR_BELKONA = 17,
  VENDOR_ZUB = 23,
  VENDOR_PELMAR = 24,
};

// What restoring the factory settings sends after PMTK182,9.
enum DeviceDefaultsKind : uint8_t {
  DEFAULTS_NONE = 0,               // nothing more
  DEFAULTS_COMMAND = 1,            // the proprietary defaults command
  DEFAULTS_WEXLAN = 2,             // PZEVWexlanB,9
  DEFAULTS_FORMAT_AND_CRITERIA = 3,  // an empty log format and the widest criteria
  DEFAULTS_CRITERIA = 4,           // the widest criteria only
};

// One row; sixteen capability bytes, each 0 or 1, in this order, then the
// command dialects only a few models speak.
struct DeviceModel_S {
  int32_t id;        // -1 ends a sub-table
  const char* name;  // the name the logger reports
  uint8_t hasModeRecords;
  uint8_t hasItem011;
  uint8_t hasFastLog;
  uint8_t hasAgps;
  uint8_t hasVibration;
  uint8_t hasBuzzer;
  uint8_t hasPassword;
  uint8_t hasDeviceName;
  uint8_t hasSchedule;
  uint8_t hasItem020;
  uint8_t flag10;    // tested by nothing
  uint8_t hasModeQuery;
  uint8_t hasItem005;
  uint8_t mtkLogFamily;
  uint8_t flag14;    // tested by nothing
  uint8_t flag15;    // tested by nothing

  uint8_t wrappedFamily;     // speaks the wrapped log family (PZEV182 in place of PMTK182)
  uint8_t textCriteria;      // criteria as text items (PZEV000 and PZEV182,SEC/DIS/SPD)
  uint8_t textTimeKeptInMode1;  // fast logging in mode 1 leaves the text time alone
  uint8_t wexlanItems;       // switches and values behind PZEVWexlanB
  uint8_t fastSwitch;        // fast logging by its own switch (PZEV394,7), interval in tenths
  uint8_t altVibration;      // a second vibration switch (PZEV394,11)
  uint8_t modeFastLogging;   // fast logging beside the mode records (PZEV365)
  uint8_t plainModeRecords;  // mode records without the speed fields, always with vibration
  uint8_t vibrationOffByDefault;  // the reset leaves vibration off
  uint8_t defaults;          // DeviceDefaultsKind
};

// The capabilities of (vendor type, model id); a model the table does not
// know has none.
const DeviceModel_S& DeviceModelCaps(int vendorType, int modelId);

// The row of (vendor type, model id): the first in stored order, so an alias
// gives its first name. Null for id -1, a vendor type without a sub-table or
// an id no row has.
const DeviceModel_S* FindDeviceModel(int vendorType, int modelId);

// The vendor's sub-table (ends with a row of id -1), null when there is none.
const DeviceModel_S* GetDeviceModelTable(int vendorType);

// The model id a logger's identification text stands for, -1 when none: the
// full names (rows 1 on) compared without regard to letter case; failing
// that, a text that begins with row 0's name (letter case as written) is the
// firm's generic model.
int MatchModelName(int vendorType, const char* modelText);

// For vendor type 3 whether the text contains "ZEV", for 17 "BELKONA"
// (case-sensitive); false for any other vendor type.
bool IsVendorModelText(const char* modelText, int vendorType);
