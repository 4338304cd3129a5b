// Fuzzes the tracker settings file reader with the input as the file's bytes.
//
// Checked beyond "no crash":
// - only a 4788-byte input with the file tag loads;
// - a loaded record written out again gives the input back, apart from the
//   two header words the reader does not examine;
// - every text field read stays within its width.
#include <cstdint>
#include <cstring>

#include "CKQTrackerCfgFile.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  KQTrackerConfig_S rec;
  const int res = CKQTrackerCfgFile::LoadBytes(rec, data, size);
  const bool tagged = size == static_cast<size_t>(kq::kFileSize) && data[0] == 0xFF && data[1] == 0xF0 &&
                      data[2] == 0xF0 && data[3] == 0xFF;
  Check((res == 0) == tagged);
  if (res != 0)
    return 0;
  static uint8_t out[kq::kFileSize];
  CKQTrackerCfgFile::ToBytes(rec, out);
  Check(std::memcmp(out, data, 4) == 0);
  Check(std::memcmp(out + 12, data + 12, KQTrackerConfig_S::kSize) == 0);
  const struct {
    int offset, width;
  } texts[] = {{kq::kUserName, 64}, {kq::kSosMessage, 256}, {kq::kDevicePassword, 32}, {kq::kMmsPort, 8},
               {kq::kScPassword, 32}, {kq::kGprsPassword, 32}};
  for (const auto& t : texts)
    Check(rec.GetText(t.offset, t.width).GetLength() <= t.width);
  return 0;
}
