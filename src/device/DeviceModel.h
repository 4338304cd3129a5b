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

// The one model of vendor type 3 that speaks the wrapped log family.
constexpr int kWrappedModelId = 20;

// One row; sixteen capability bytes, each 0 or 1, in this order.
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
};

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
