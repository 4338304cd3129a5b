// Fuzzes the raster map calibration readers (.gmi and .map) and the fit they
// feed. Input: byte 0 picks the format (bit 0: .map); the rest is the file.
//
// Checked beyond "no crash":
// - a line never holds more than 4095 bytes nor any byte outside 0x20-0x7E;
// - an accepted file has 2 to 258 points, all with finite positions;
// - a record built from them has finite bounds (or is refused).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "rmapReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  const bool ozi = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (text.empty())
    text = " ";

  FILE* f = fmemopen(text.data(), text.size(), "rb");
  Check(f != nullptr);
  for (int i = 0; i < 64; ++i) {
    const std::string line = rmapReadLine(f);
    Check(line.size() <= 4095);
    for (char c : line)
      Check(c >= 0x20 && c <= 0x7E);
  }
  std::fclose(f);

  f = fmemopen(text.data(), text.size(), "rb");
  Check(f != nullptr);
  rmapCalibFile_S cal;
  const bool ok = ozi ? rmapParseOzi(f, cal) : rmapParseGmi(f, cal);
  std::fclose(f);
  if (!ok)
    return 0;
  Check(cal.points.size() >= 2 && cal.points.size() <= 258);
  for (const MapCalibPoint_S& p : cal.points)
    Check(std::isfinite(p.lon) && std::isfinite(p.lat));
  auto img = rmapBuildImage("x.png", cal.width > 0 ? cal.width : 100, cal.height > 0 ? cal.height : 100, cal.points);
  if (img) {
    Check(std::isfinite(img->lonLeft) && std::isfinite(img->lonRight));
    Check(std::isfinite(img->latTop) && std::isfinite(img->latBottom));
    int x, y;
    img->calib->GeoToPixel(img->lonLeft, img->latTop, x, y);
  }
  return 0;
}
