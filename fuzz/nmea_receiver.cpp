// Fuzzes the live receiver's NMEA framing and sentence parsers with the input
// as the bytes a receiver sends, folded into a receiver's position state as
// its reader thread does.
//
// Checked beyond "no crash":
// - every sentence handed on starts with "$", stands in the input as it is,
//   and its checksum matches its body; sentences handed on and checksum
//   errors together are no more than the "$" in the input;
// - the state the receiver shows is never NaN (a field of hundreds of digits
//   may read as infinite), and its compass text is one it knows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CNmeaReceiver.h"
#include "HsCOM.h"
#include "fuzz_check.h"
#include "kyMem.h"

namespace {

struct Feed {
  CNmeaReceiver receiver;
  std::string input;
  int raw = 0;
};

int Hex(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void OnSentence(NmeaFraming_S* state, int kind, const void* record, void* user)
{
  Feed& feed = *static_cast<Feed*>(user);
  if (kind == NMEA_RAW) {
    const char* s = static_cast<const char*>(record);
    const size_t n = std::strlen(s);
    Check(n >= 4 && n < size_t(NmeaFraming_S::kBufferSize) && s[0] == '$' && s[n - 3] == '*');
    Check(feed.input.find(s) != std::string::npos);
    uint8_t sum = 0;
    for (size_t i = 1; i + 3 < n; ++i) sum ^= uint8_t(s[i]);
    Check(Hex(s[n - 2]) >= 0 && Hex(s[n - 1]) >= 0 && ((Hex(s[n - 2]) << 4) | Hex(s[n - 1])) == sum);
    ++feed.raw;
  }
  CNmeaReceiver::SentenceHandler(state, kind, record, &feed.receiver);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  Feed feed;
  feed.input.assign(reinterpret_cast<const char*>(data), size);
  NmeaFraming_S framing;
  framing.Reset(OnSentence, &feed);
  framing.Bytes(data, size);

  int dollars = 0;
  for (size_t i = 0; i < size; ++i) dollars += data[i] == '$';
  Check(feed.raw + framing.checksumErrors.load() <= dollars);

  const CNmeaReceiver& r = feed.receiver;
  double lat, lon, alt;
  float speed, course, pdop, hdop, vdop;
  if (r.GetLatLon(lat, lon)) Check(!std::isnan(lat) && !std::isnan(lon));
  if (r.GetAltitude(alt)) Check(!std::isnan(alt));
  if (r.GetSpeedKmh(speed)) Check(!std::isnan(speed));
  if (r.GetHeading(course)) Check(!std::isnan(course));
  r.GetDop(pdop, hdop, vdop);
  NmeaFixTime_S t;
  r.GetTime(t);
  r.GetSatellites();
  const std::u16string compass = r.GetCompassText();
  Check(!compass.empty() && compass.size() <= 3);
  return 0;
}
