// The GSM tracker's settings file "Tracker.cfg": a 12-byte header (tag
// 0xFFF0F0FF, 0x01020304, the record length) and one 4776-byte record of
// fixed fields, little-endian. The two password fields are kept masked in the
// file and plain in memory. Fields are reached by offset; bytes nobody
// edits go back as they were loaded.
#pragma once

#include <cstdint>
#include <string>

#include "kyAStr.h"

struct KQTrackerConfig_S {
  static constexpr int kSize = 4776;
  uint8_t bytes[kSize] = {};

  // Little-endian 32-bit field at a record offset.
  int32_t GetInt(int offset) const;
  void SetInt(int offset, int32_t value);
  // A text field of width bytes: up to the first NUL, never past the width.
  kyAStr_C GetText(int offset, int width) const;
  // Stores at most width - 1 bytes, a NUL and zeros. A text equal to what
  // GetText gives leaves the field's bytes (those after the NUL too) alone.
  void SetText(int offset, int width, const char* text);
};

// Record offsets of the fields the tracker pages edit.
namespace kq {
constexpr int kUserName = 4, kSosMessage = 68, kLanguage = 324, kTimeZoneCode = 328, kTimeZoneOffset = 332;
constexpr int kDistanceUnit = 340, kImageWidth = 344, kImageHeight = 348, kImageCount = 352;
constexpr int kDevicePassword = 356, kMmsApn = 420, kMmsUrl = 452, kMmsIp = 532, kMmsPort = 564;
constexpr int kMmsUser = 572, kMmsPassword = 636;
constexpr int kPowerOnTone = 3740, kPowerOffTone = 3744, kShutDownMode = 3748;
constexpr int kPhone1 = 732, kPhoneWidth = 32, kPhoneCount = 20, kAllowAllPhones = 2012;
constexpr int kFence1 = 2016, kFence2 = 2068;  // centre lon, lat, radius, enabled, status word
constexpr int kReportInterval = 2536, kReportOn = 2540;
constexpr int kTimedReport1 = 2544, kTimedReportSize = 76;  // weekday mask, time, enabled
constexpr int kScIp = 3304, kScPort = 3336, kScUser = 3344, kScPassword = 3408, kScEnabled = 3472;
constexpr int kGprsApn = 3476, kGprsUser = 3508, kGprsPassword = 3572, kScProtocol = 3604, kScInterval = 3608;
constexpr uint32_t kFileTag = 0xFFF0F0FFu;
constexpr int kFileSize = 12 + KQTrackerConfig_S::kSize;
}  // namespace kq

class CKQTrackerCfgFile {
public:
  // Fills the record: 0, or 11 when the file cannot be read, is not 4788
  // bytes long or has another tag (the record is then unusable).
  static int Load(KQTrackerConfig_S& record, const std::string& path);
  // The same from bytes in memory.
  static int LoadBytes(KQTrackerConfig_S& record, const uint8_t* data, size_t size);
  // Writes the file through a temporary file beside it that takes its name
  // only when every write and the close succeeded: 0, or 11 with the old
  // file untouched. The record stays plain.
  static int Save(const KQTrackerConfig_S& record, const std::string& path);
  // The file's bytes for a record.
  static void ToBytes(const KQTrackerConfig_S& record, uint8_t out[kq::kFileSize]);
};
