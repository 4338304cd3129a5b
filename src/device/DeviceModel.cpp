/*
 * Holds the capability tables of the known logger models, one per vendor, and looks models up by
 * id or by reported name. Row expands a compact string of '0' and '1' into a full record, and each
 * table closes with kEnd, whose negative id stops the scans. Typically MatchModelName turns a
 * device's text into an id and DeviceModelCaps turns that id into a row. The data is constant and
 * static, so returned pointers and references stay valid throughout the program.
 */
#include "DeviceModel.h"

#include <cstring>

namespace {

// Dialects only a few models speak (the columns after the sixteen bytes).
enum : uint32_t {
  // These bits exist only as an argument of Row, which spreads them into one byte each; a new bit
  // needs its own line there.
  CAP_WRAPPED = 1u << 0,
  CAP_TEXT_CRITERIA = 1u << 1,
  CAP_TEXT_TIME_KEPT = 1u << 2,
  CAP_WEXLAN = 1u << 3,
  CAP_FAST_SWITCH = 1u << 4,
  CAP_ALT_VIBRATION = 1u << 5,
  CAP_MODE_FAST_LOG = 1u << 6,
  CAP_PLAIN_MODE = 1u << 7,
  CAP_VIBRATION_OFF = 1u << 8,
};

// Models with mode records restore their defaults by command, the others
// by an empty format and the widest criteria, unless the row says otherwise.
constexpr uint8_t kDefaultsByRecords = 0xFF;

// flags: the thirteen named capabilities as '0'/'1', in the order
// modeRecords item011 fastLog agps vibration buzzer password deviceName
// schedule item020 modeQuery item005 mtkLogFamily; flag10 apart.
constexpr DeviceModel_S Row(int id, const char* name, const char* f, uint8_t flag10 = 0, uint32_t caps = 0,
                            uint8_t defaults = kDefaultsByRecords)
{
  // The values are matched to the fields by position, so this order must follow the declaration of
  // DeviceModel_S. The string needs all thirteen characters, and flag10 goes between f[9] and
  // f[10]. For ZEV_ZorindPROs, "1001111100001" sets modeRecords, agps, vibration, buzzer,
  // password, deviceName and mtkLogFamily, and the leading '1' selects DEFAULTS_COMMAND.
  return DeviceModel_S{id,
                       name,
                       uint8_t(f[0] == '1'),
                       uint8_t(f[1] == '1'),
                       uint8_t(f[2] == '1'),
                       uint8_t(f[3] == '1'),
                       uint8_t(f[4] == '1'),
                       uint8_t(f[5] == '1'),
                       uint8_t(f[6] == '1'),
                       uint8_t(f[7] == '1'),
                       uint8_t(f[8] == '1'),
                       uint8_t(f[9] == '1'),
                       flag10,
                       uint8_t(f[10] == '1'),
                       uint8_t(f[11] == '1'),
                       uint8_t(f[12] == '1'),
                       0,
                       0,
                       uint8_t((caps & CAP_WRAPPED) != 0),
                       uint8_t((caps & CAP_TEXT_CRITERIA) != 0),
                       uint8_t((caps & CAP_TEXT_TIME_KEPT) != 0),
                       uint8_t((caps & CAP_WEXLAN) != 0),
                       uint8_t((caps & CAP_FAST_SWITCH) != 0),
                       uint8_t((caps & CAP_ALT_VIBRATION) != 0),
                       uint8_t((caps & CAP_MODE_FAST_LOG) != 0),
                       uint8_t((caps & CAP_PLAIN_MODE) != 0),
                       uint8_t((caps & CAP_VIBRATION_OFF) != 0),
                       defaults != kDefaultsByRecords ? defaults
                       : f[0] == '1'                  ? uint8_t(DEFAULTS_COMMAND)
                                                      : uint8_t(DEFAULTS_FORMAT_AND_CRITERIA)};
}

// DEFAULTS_NONE is passed explicitly, because the leading '0' would otherwise select
// DEFAULTS_FORMAT_AND_CRITERIA.
constexpr DeviceModel_S kEnd = Row(-1, nullptr, "0000000000000", 0, 0, DEFAULTS_NONE);
// Stands in for an unknown model: every capability is off, so code that tests flags needs no null
// check.
constexpr DeviceModel_S kNoModel = kEnd;

constexpr uint8_t kNone = DEFAULTS_NONE, kCommand = DEFAULTS_COMMAND, kCriteria = DEFAULTS_CRITERIA;

// Columns:                            mi fa vb pd sc mq 5  mtk
//                                     |  |  |  |  |  |  |  |
const DeviceModel_S kVendor3[] = {
    Row(0, "ZEV",              "0000000000001"),
    Row(1, "ZEV_ZorindPROs",   "1001111100001"),
    Row(2, "ZEV_ZorindPROj",   "0011111100001"),
    Row(3, "ZEV_ZorindPRO",    "0001110100001"),
    Row(4, "ZEV_ZorindA+",     "0001000100001"),
    Row(5, "ZUB_ZorindA+",     "0001000100001"),
    Row(6, "ZEV_PelmarG",      "0010000000001"),
    Row(7, "ZEV_Quisto",       "0101000100001", 0, 0, kNone),
    Row(8, "ZEV_QuistoLite",   "0101000100001", 0, 0, kNone),
    Row(9, "ZEV_QuistoLiteH",  "0111000100001", 0, 0, kNone),
    Row(10, "ZEV_Vardel",      "0111001100001"),
    Row(11, "ZEV_Tobrin",      "0011000000001"),
    Row(12, "ZEV_HarlexLite",  "1001101100001"),
    Row(13, "ZEV_HarlexE",     "1001101100001"),
    Row(14, "ZEV_HarlexEH",    "1011101100001"),
    Row(15, "Ombrel",          "1001001100001", 0, CAP_PLAIN_MODE),
    Row(16, "ZEV_Suvano",      "1001101100001"),
    Row(21, "GL-Jomira",       "0010011100001", 0, CAP_FAST_SWITCH | CAP_ALT_VIBRATION, kCommand),
    Row(17, "ZEV_Draxil",      "0101001100001"),
    Row(18, "ZEV_Fennor",      "0000000000001"),
    Row(19, "ZEV_FennorE",     "1011101100001", 0, CAP_MODE_FAST_LOG),
    Row(20, "ZEV_VardelC",     "1011101100000", 0, CAP_WRAPPED),
    kEnd,
};

// Ids 1 and 7 appear twice, for two spellings of a name. A lookup by id returns the first row, so
// both rows of a pair must carry the same flags. The rows need not be in id order, but the first
// must stay the vendor's general name, which MatchModelName uses as a prefix.
const DeviceModel_S kVendor5[] = {
    Row(0, "VYN",              "0000000000001", 0, 0, kCriteria),
    Row(1, "VYN_YaltorX",      "0001000100001", 0, 0, kCriteria),
    Row(1, "VYNYaltor",        "0001000100001", 0, 0, kCriteria),
    Row(2, "TR-YaltorXT",      "0001110111011", 1, CAP_VIBRATION_OFF, kCriteria),
    Row(3, "BT-YaltorXT",      "0001110111001", 0, CAP_VIBRATION_OFF, kCriteria),
    Row(4, "BT-YaltorEX2",     "0011110100101", 1, CAP_TEXT_CRITERIA | CAP_TEXT_TIME_KEPT, kCommand),
    Row(5, "BT-YaltorEX1",     "0011110100101", 1, CAP_TEXT_CRITERIA, kCriteria),
    Row(6, "BT-YaltorEX",      "0011110100101", 1, CAP_TEXT_CRITERIA, kCriteria),
    Row(8, "BT-RuskelST",      "0011000100001", 1, 0, kCriteria),
    Row(7, "VYN_Ruskel",       "0001000100001", 0, 0, kCriteria),
    Row(7, "VYNRuskel",        "0001000100001", 0, 0, kCriteria),
    Row(9, "CR-Wexlan",        "0001010100011", 0, CAP_WEXLAN, DEFAULTS_WEXLAN),
    Row(10, "CR-WexlanP",      "0001110100011", 0, CAP_WEXLAN, DEFAULTS_WEXLAN),
    Row(11, "CR-WexlanP1",     "0001110100011", 0, CAP_WEXLAN, DEFAULTS_WEXLAN),
    Row(12, "BT-Brivon",       "0000000000000", 0, 0, kCriteria),
    kEnd,
};

// Neither row names its defaults, so YOV gets DEFAULTS_FORMAT_AND_CRITERIA and YOVs, with mode
// records, DEFAULTS_COMMAND.
const DeviceModel_S kVendor13[] = {
    Row(0, "YOV",              "0001000100001"),
    Row(1, "YOVs",             "1001111100001"),
    kEnd,
};

const DeviceModel_S kVendor17[] = {
    Row(0, "BELKONA",          "0101000100001", 0, 0, kNone),
    Row(1, "BELKONAHarlexE",   "1001101100001"),
    Row(2, "QUENDOVARIX",      "0001000000001", 0, 0, kNone),
    kEnd,
};

const DeviceModel_S kVendor23[] = {
    Row(0, "ZUB",              "0000000000001"),
    Row(1, "ZUB_ZorindA+",     "0001000100001"),
    kEnd,
};

// With a single model, the exact comparison in MatchModelName finds no rows and only the prefix
// test can match.
const DeviceModel_S kVendor24[] = {
    Row(0, "ZEV_PelmarG",      "0010000000001"),
    kEnd,
};

// Folds only ASCII letters, so the locale has no influence. Texts of different length differ at
// the shorter one's terminating zero, which keeps the loop inside both. Neither pointer may be
// null.
bool EqualNoCase(const char* a, const char* b)
{
  for (;; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z')
      ca = char(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z')
      cb = char(cb - 'A' + 'a');
    if (ca != cb)
      return false;
    if (!ca)
      return true;
  }
}

} // namespace

// Gives the first row of the vendor's table, to be read up to the row with a negative id, or null
// for a vendor without a table.
const DeviceModel_S* GetDeviceModelTable(int vendorType)
{
  switch (vendorType) {
  case VENDOR_ZEV: return kVendor3;
  case VENDOR_VYN: return kVendor5;
  case VENDOR_YOV: return kVendor13;
  case VENDOR_BELKONA: return kVendor17;
  case VENDOR_ZUB: return kVendor23;
  case VENDOR_PELMAR: return kVendor24;
  default: return nullptr;
  }
}

const DeviceModel_S* FindDeviceModel(int vendorType, int modelId)
{
  if (modelId == -1)
    return nullptr;
  const DeviceModel_S* row = GetDeviceModelTable(vendorType);
  // A null table skips the loop, so an unknown vendor and an unknown id both end in null.
  for (; row && row->id >= 0; ++row)
    if (row->id == modelId)
      return row;
  return nullptr;
}

// Never fails: an unknown model gives kNoModel, which a caller can tell from a real row by its id
// of -1.
const DeviceModel_S& DeviceModelCaps(int vendorType, int modelId)
{
  const DeviceModel_S* row = FindDeviceModel(vendorType, modelId);
  return row ? *row : kNoModel;
}

// Compares the whole text without regard to case against the specific names, then falls back to
// the first row's name as a case-sensitive prefix. For VENDOR_VYN, "vynruskel" gives 7,
// "VYN_Other" gives 0 and "vyn" gives -1.
int MatchModelName(int vendorType, const char* modelText)
{
  const DeviceModel_S* table = GetDeviceModelTable(vendorType);
  if (!table || !modelText)
    return -1;
  int id = -1;
  // Every equal row sets the id; aliases carry the same id anyway.
  for (const DeviceModel_S* row = table + 1; row->id >= 0; ++row)
    if (EqualNoCase(modelText, row->name))
      id = row->id;
  // Runs only when no specific name matched; otherwise the general id would replace the exact one.
  if (id < 0 && strncmp(modelText, table[0].name, strlen(table[0].name)) == 0)
    id = table[0].id;
  return id;
}

// Accepts the vendor's mark anywhere in the text, in capitals only. Vendors other than these two
// give false whatever the text says.
bool IsVendorModelText(const char* modelText, int vendorType)
{
  if (!modelText)
    return false;
  if (vendorType == VENDOR_ZEV)
    return strstr(modelText, "ZEV") != nullptr;
  if (vendorType == VENDOR_BELKONA)
    return strstr(modelText, "BELKONA") != nullptr;
  return false;
}
