// Fuzzes the coordinate parser and formatter with typed text, positional
// templates and format templates.
//
// Input: byte 0 picks the kind (none, longitude or latitude) and whether the
// rest holds a positional template (bit 2). The rest is "text", or "template NUL text".
// The rest is also used as a format template.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "CGeoCoord.h"

namespace {

void CheckInvariants(const CGeoCoord& c) {
  if (c.GetKind() == GeoCoordInvalid) {
    Check(c.GetText().GetLength() == 0);
    Check(c.GetValue() == 0.0);
  }
  Check(std::isfinite(c.GetValue()));
  // At most 180 degrees, 60 minutes and 60 seconds.
  Check(std::fabs(c.GetValue()) <= 180.0 + 1.0 + 1.0 / 60.0 + 1e-9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const GeoCoordKind kind = (data[0] & 3) % 3;  // 3 is ours to set
  const bool positional = (data[0] & 4) != 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* whole = rest.c_str();  // up to the first NUL

  std::string format, text = whole;
  if (positional) {
    const size_t nul = rest.find('\0');
    format = whole;
    text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  }

  CGeoCoord c(kind);
  c.Parse(text.c_str(), format.c_str(), kind);
  CheckInvariants(c);
  if (c.GetKind() != GeoCoordInvalid) Check(c.GetText().GetLength() == (int)std::strlen(text.c_str()));

  // The input as a format template for the parsed value.
  CGeoCoord f(c.GetValue(), kind, whole);
  CheckInvariants(f);
  // Plain characters copy one to one, a directive prints at most 127; an
  // empty template stands for the default one.
  const int templateLen = *whole ? (int)std::strlen(whole) : (int)std::strlen(CGeoCoord::kDefaultFormat);
  Check(f.GetText().GetLength() <= 127 * templateLen);

  // Whole degrees, minutes and seconds never read 60 and read back within
  // half a second.
  const double v = c.GetValue();
  if (std::fabs(v) <= 180.0) {
    CGeoCoord dms(v, GeoCoordLatitude, "%D %M %S");
    const kyAStr_C t = dms.GetText();
    CGeoCoord back(t.GetBuffer(), GeoCoordNone);
    Check(back.GetKind() == GeoCoordNone);
    Check(std::fabs(back.GetValue() - std::fabs(v)) <= 0.5 / 3600.0 + 1e-9);
    const kyAStr_C m = dms.Format("%M"), s = dms.Format("%S");
    Check(std::atoi(m.GetBuffer()) < 60 && std::atoi(s.GetBuffer()) < 60);
  }
  return 0;
}
