// Coordinate text: parsing typed latitudes and longitudes and formatting them
// through percent templates.
#include "CGeoCoord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr char kDirectiveLetters[] = "HDMSChdmsc%";
// One directive prints at most this many characters.
constexpr int kMaxDirectiveOut = 127;
// Added before splitting so that binary fractions just below a whole unit
// (25.5 stored as 25.4999...) do not lose a unit.
constexpr double kSplitEpsilon = 0.00000001;
constexpr int kDefaultPrecision = 6;

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%...X" directive of a format template.
struct Directive {
  const char* start = nullptr;  // the '%'
  const char* end = nullptr;    // one past the letter
  char letter = 0;
  // The flags, width and precision between '%' and the letter form a printf
  // directive we can use; otherwise the directive is copied unchanged.
  bool usable = false;
  char conv[24] = {};  // "%" flags width .precision, without the conversion
  int precision = -1;  // -1 when none is given
};

// Reads the directive that starts at p (*p == '%'); false when no directive
// letter follows anywhere in the rest of the template.
bool ReadDirective(const char* p, Directive& d) {
  const char* q = p + 1;
  while (*q && !std::strchr(kDirectiveLetters, *q)) ++q;
  if (!*q) return false;
  d = Directive();
  d.start = p;
  d.end = q + 1;
  d.letter = *q;

  // Flags (each kept once), width, precision and length modifiers, which we
  // drop since the argument type is ours. Anything else ('*', '$', letters)
  // makes the directive unusable: it must never reach printf as a
  // directive that reads further arguments.
  const char* s = p + 1;
  bool flag[5] = {};
  static constexpr char kFlags[] = "-+ #0";
  for (; s < q; ++s) {
    const char* f = std::strchr(kFlags, *s);
    if (!f) break;
    flag[f - kFlags] = true;
  }
  int width = -1;
  for (; s < q && IsDigit(*s); ++s) {
    width = (width < 0 ? 0 : width) * 10 + (*s - '0');
    if (width > kMaxDirectiveOut) width = kMaxDirectiveOut;
  }
  if (s < q && *s == '.') {
    ++s;
    d.precision = 0;
    for (; s < q && IsDigit(*s); ++s) {
      d.precision = d.precision * 10 + (*s - '0');
      if (d.precision > kMaxDirectiveOut) d.precision = kMaxDirectiveOut;
    }
  }
  while (s < q && (*s == 'l' || *s == 'h' || *s == 'L')) ++s;
  d.usable = (s == q);
  if (!d.usable) return true;

  char* o = d.conv;
  *o++ = '%';
  for (int i = 0; i < 5; ++i)
    if (flag[i]) *o++ = kFlags[i];
  std::string nums;
  if (width >= 0) nums += std::to_string(width);
  if (d.precision >= 0) nums += "." + std::to_string(d.precision);
  std::memcpy(o, nums.data(), nums.size());  // at most 7 characters
  o[nums.size()] = 0;
  return true;
}

// True when printf with the precision would print v (0 <= v <= 60) as 60:
// that is where a unit must carry into the next larger one.
bool PrintsSixty(double v, int precision) {
  char fmt[16];
  kySPrintfA(fmt, sizeof fmt, "%%.%df", precision);
  char buf[kMaxDirectiveOut + 32];
  kySPrintfA(buf, sizeof buf, fmt, v);
  return buf[0] == '6' && buf[1] == '0' && (buf[2] == 0 || buf[2] == '.');
}

}  // namespace

// The degrees, minutes and seconds that one format call shows.
struct CGeoCoord::Split {
  int deg = 0;
  int min = 0;
  int sec = 0;
  double minFrac = 0.0;
  double secFrac = 0.0;
};

// ---- Construction ------------------------------------------------------------

CGeoCoord::CGeoCoord(double value, GeoCoordKind kind, const char* format) : m_kind(kind), m_value(value) {
  FormatText(format);
}

CGeoCoord::CGeoCoord(const char* text, GeoCoordKind kind) : m_kind(kind), m_text(text) { ParseText(nullptr); }

CGeoCoord::CGeoCoord(const char* text, const char* format, GeoCoordKind kind) : m_kind(kind), m_text(text) {
  ParseText(format);
}

CGeoCoord::CGeoCoord(const char* hemisphere, const char* degrees, const char* minutes, const char* seconds) {
  std::string t;
  if (hemisphere) t += hemisphere;
  if (degrees) t += degrees;
  if (minutes && *minutes) {
    t += ' ';
    t += minutes;
  }
  if (seconds && *seconds) {
    t += ' ';
    t += seconds;
  }
  m_text = t.c_str();
  ParseText(nullptr);
}

CGeoCoord::CGeoCoord(char hemisphere, int degrees, int minutes, int seconds, const char* format) {
  const int sign = HemisphereSign(hemisphere, &m_kind);
  m_value = (degrees + minutes / 60.0 + seconds / 3600.0) * sign;
  FormatText(format);
}

// ---- Access ------------------------------------------------------------------

void CGeoCoord::Parse(const char* text, const char* format, GeoCoordKind kind) {
  m_kind = kind;
  m_text = text;
  ParseText(format);
}

kyAStr_C CGeoCoord::Format(const char* format) {
  FormatText(format);
  return m_text;
}

void CGeoCoord::Reset() {
  m_kind = GeoCoordNone;
  m_text.Empty();
  m_value = 0.0;
}

void CGeoCoord::SetValue(double value) {
  m_value = value;
  FormatText(nullptr);
}

void CGeoCoord::SetValue(double value, const char* format, GeoCoordKind kind) {
  m_kind = kind;
  m_value = value;
  FormatText(format);
}

void CGeoCoord::SetText(const char* text) {
  m_text = text;
  ParseText(nullptr);
}

// ---- Parts of the value ------------------------------------------------------

char CGeoCoord::GetHemisphere() const {
  if (m_kind == GeoCoordLatitude) return m_value >= 0 ? 'N' : 'S';
  return m_value >= 0 ? 'E' : 'W';
}

int CGeoCoord::GetDegrees() const { return (int)(std::fabs(m_value) + kSplitEpsilon); }

double CGeoCoord::GetMinutesFraction() const {
  const double x = std::fabs(m_value) + kSplitEpsilon;
  return (x - (int)x) * 60.0;
}

int CGeoCoord::GetMinutes() const { return (int)GetMinutesFraction(); }

double CGeoCoord::GetSecondsFraction() const {
  const double x = std::fabs(m_value) * 60.0 + kSplitEpsilon;
  return (x - (int)x) * 60.0;
}

int CGeoCoord::GetSeconds() const { return (int)(GetSecondsFraction() + 0.5); }

int CGeoCoord::HemisphereSign(char letter, GeoCoordKind* kind) {
  GeoCoordKind k;
  int sign = 1;
  switch (letter) {
    case 'E': k = GeoCoordLongitude; break;
    case 'W': k = GeoCoordLongitude; sign = -1; break;
    case 'N': k = GeoCoordLatitude; break;
    case 'S': k = GeoCoordLatitude; sign = -1; break;
    default: return 1;
  }
  if (kind) *kind = k;
  return sign;
}

// ---- Formatting --------------------------------------------------------------

// Splits the absolute value for one template. Whole seconds round; the
// rounding of the finest unit the template shows carries into the larger
// units, so no part ever reads 60. Degrees and minutes follow the same
// rounding even when seconds are formatted by a separate call ("%D", then
// "%M'%S"), as the displays do.
CGeoCoord::Split CGeoCoord::i_Split(const char* format) const {
  bool wholeSec = false, fracSec = false, fracMin = false;
  int secPrec = kMaxDirectiveOut, minPrec = kMaxDirectiveOut;
  for (const char* p = format; *p;) {
    Directive d;
    if (*p != '%') {
      ++p;
      continue;
    }
    if (!ReadDirective(p, d)) break;
    p = d.end;
    if (!d.usable) continue;
    const int prec = d.precision < 0 ? kDefaultPrecision : d.precision;
    if (d.letter == 'S') wholeSec = true;
    if (d.letter == 's') {
      fracSec = true;
      if (prec < secPrec) secPrec = prec;  // the coarsest rounding decides
    }
    if (d.letter == 'm') {
      fracMin = true;
      if (prec < minPrec) minPrec = prec;
    }
  }

  const double a = std::fabs(m_value);
  Split r;
  if (fracMin && !wholeSec && !fracSec) {
    // Decimal minutes are the finest unit.
    double deg = std::floor(a + kSplitEpsilon);
    double mf = (a + kSplitEpsilon - deg) * 60.0;
    if (PrintsSixty(mf, minPrec)) {
      deg += 1.0;
      mf = 0.0;
    }
    r.deg = (int)deg;
    r.min = (int)mf;
    r.minFrac = mf;
    r.secFrac = (mf - r.min) * 60.0;
    r.sec = (int)(r.secFrac + 0.5);
    return r;
  }

  // Seconds are the finest unit (also for "%D" or "%M" alone).
  const double tm = a * 60.0 + kSplitEpsilon;
  double minutes = std::floor(tm);
  double sf = (tm - minutes) * 60.0;
  bool carry = false;
  if ((wholeSec || !fracSec) && sf + 0.5 >= 60.0) carry = true;
  if (fracSec && PrintsSixty(sf, secPrec)) carry = true;
  if (carry) {
    minutes += 1.0;
    sf = 0.0;
  }
  const long long m = (long long)minutes;
  r.deg = (int)(m / 60);
  r.min = (int)(m % 60);
  r.secFrac = sf;
  r.sec = (int)(sf + 0.5);
  r.minFrac = r.min + sf / 60.0;
  return r;
}

void CGeoCoord::FormatText(const char* format) {
  // The same bounds hold for latitudes: only the sign and letter differ.
  if (!CheckRange(std::fabs(m_value), 0.0, 0.0)) return;
  if (!format || !*format) format = kDefaultFormat;

  const Split parts = i_Split(format);
  std::string out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    Directive d;
    if (!ReadDirective(p, d)) {
      out += p;  // no directive letter follows: the rest is plain text
      break;
    }
    p = d.end;
    if (d.letter == '%') {
      out += '%';
      continue;
    }
    if (d.letter == 'H' || d.letter == 'h') {
      out += GetHemisphere();
      continue;
    }
    if (!d.usable) {
      out.append(d.start, d.end);
      continue;
    }
    char conv[sizeof d.conv + 2];
    const size_t n = std::strlen(d.conv);
    std::memcpy(conv, d.conv, n);
    conv[n + 1] = 0;
    char buf[kMaxDirectiveOut + 1];
    switch (d.letter) {
      case 'D':
      case 'C':
      case 'M':
      case 'S': {
        conv[n] = 'd';
        int v = parts.deg;
        if (d.letter == 'C') v = (int)m_value;
        if (d.letter == 'M') v = parts.min;
        if (d.letter == 'S') v = parts.sec;
        kySPrintfA(buf, sizeof buf, conv, v);
        break;
      }
      default: {
        conv[n] = 'f';
        double v = std::fabs(m_value);
        if (d.letter == 'c') v = m_value;
        if (d.letter == 'm') v = parts.minFrac;
        if (d.letter == 's') v = parts.secFrac;
        kySPrintfA(buf, sizeof buf, conv, v);
        break;
      }
    }
    out += buf;
  }
  m_text = out.c_str();
}

// ---- Parsing -----------------------------------------------------------------

double CGeoCoord::ReadNumber(const char*& p) {
  while (*p && !IsNumberChar(*p)) ++p;
  if (!*p) return 0.0;
  const char* begin = p;
  while (IsNumberChar(*p)) ++p;
  // from_chars takes the longest leading part that forms a number ("1.2.3"
  // reads 1.2) and never looks at the locale.
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(begin, p, v, std::chars_format::fixed);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large when a non-zero digit precedes the point, else too small.
    for (const char* c = begin; c < r.ptr && *c != '.'; ++c)
      if (*c != '0') return HUGE_VAL;
    return 0.0;
  }
  return v;
}

void CGeoCoord::AccumulateDigit(double& whole, char digit) { whole = whole * 10.0 + (digit - '0'); }

void CGeoCoord::ParseText(const char* format) {
  const char* t = m_text.GetBuffer();
  if (!*t) {
    SetInvalid();
    return;
  }
  int sign = 1;
  double deg = 0.0, min = 0.0, sec = 0.0;
  if (!format || !*format) {
    const char* letter = t;
    while (*letter && !std::strchr("NSEW", *letter)) ++letter;
    if (*letter) {
      sign = HemisphereSign(*letter, &m_kind);
    } else {
      const char* b = t;
      while (*b == ' ' || *b == '\t') ++b;
      if (*b == '-') sign = -1;
    }
    const char* p = t;
    deg = ReadNumber(p);
    min = ReadNumber(p);
    sec = ReadNumber(p);
  } else {
    // Field 0 degrees, 1 minutes, 2 seconds: whole part, then fraction digits
    // kept as an integer over a power of ten so that "456" is exactly .456.
    double whole[3] = {}, fracNum[3] = {};
    int fracDigits[3] = {};
    const size_t n = std::min(std::strlen(format), std::strlen(t));
    for (size_t i = 0; i < n; ++i) {
      const char f = format[i], c = t[i];
      if (f == 'H' || f == 'h') {
        sign = HemisphereSign(c, &m_kind);
        continue;
      }
      const char* fields = "DMSdms";
      const char* k = std::strchr(fields, f);
      if (!k || !IsDigit(c)) continue;
      const int field = (int)(k - fields) % 3;
      if (k - fields < 3) {
        AccumulateDigit(whole[field], c);
      } else if (fracDigits[field] < 17) {  // further digits lie below double precision
        AccumulateDigit(fracNum[field], c);
        ++fracDigits[field];
      }
    }
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = whole[i] + fracNum[i] / std::pow(10.0, fracDigits[i]);
    deg = v[0];
    min = v[1];
    sec = v[2];
  }
  if (!CheckRange(deg, min, sec)) return;
  m_value = (deg + min / 60.0 + sec / 3600.0) * sign;
}

bool CGeoCoord::CheckRange(double degrees, double minutes, double seconds) {
  // Written as positive tests so that NaN fails them too.
  if (degrees >= 0.0 && degrees <= 180.0 && minutes >= 0.0 && minutes <= 60.0 && seconds >= 0.0 &&
      seconds <= 60.0)
    return true;
  SetInvalid();
  return false;
}

void CGeoCoord::SetInvalid() {
  m_kind = GeoCoordInvalid;
  m_text.Empty();
  m_value = 0.0;
}

kyAStr_C CGeoCoord::DisplayText(double value, GeoCoordKind kind, bool dms)
{
  CGeoCoord c(value, kind, "%c");
  kyAStr_C out = c.Format(dms ? "%D" : "%c");
  out.Append("\xC2\xB0");
  if (dms)
    out.Append(c.Format("%M'%S\"%H").GetBuffer());
  return out;
}
