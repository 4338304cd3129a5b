// Coordinate text: free-form and positional parsing, template formatting,
// rounding carries, range errors and locale independence.
#include "CGeoCoord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testEnv.h"

namespace {

// Takes magnitudes; callers put the minus sign before the whole sum, so that minutes and seconds
// count in the same direction as the degrees.
double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

// Copies into a std::string so that comparisons look at characters and not at pointers.
std::string Text(const CGeoCoord& c) { return c.GetText().GetBuffer(); }

// A refused coordinate loses its kind, text and value together, so nothing of an earlier or
// half-read value remains.
void ExpectInvalid(const CGeoCoord& c, const std::string& what) {
  EXPECT_EQ(c.GetKind(), GeoCoordInvalid) << what;
  EXPECT_EQ(Text(c), "") << what;
  EXPECT_EQ(c.GetValue(), 0.0) << what;
}

struct ParseCase {
  const char* text;
  const char* format;  // null or "": free form
  // The kind to assume when the text names none. A capital hemisphere letter replaces it: "-12 E"
  // goes in as a latitude and comes out as a longitude.
  GeoCoordKind kindIn;
  double value;
  GeoCoordKind kind;  // GeoCoordInvalid: must be refused
};

// The sign covers the whole sum, so "-12 30" is -(12 + 30/60) = -12.5. In a positional format a
// capital part letter takes whole digits and a small one continues with decimals: HDDDMMmmm cuts
// E12130456 into E, 121 and 30.456. Minutes and seconds may reach 60 and the total 180, but
// nothing beyond.
TEST(GeoCoordParse, Table) {
  const ParseCase cases[] = {
      // Free form: letter, minus sign, up to three numbers.
      {"12 30 W", "", GeoCoordNone, -12.5, GeoCoordLongitude},
      {"-12 30", "", GeoCoordLatitude, -12.5, GeoCoordLatitude},
      {" \t-12 30", nullptr, GeoCoordLatitude, -12.5, GeoCoordLatitude},
      {"12.5 w", "", GeoCoordLongitude, 12.5, GeoCoordLongitude},  // lower case is no hemisphere
      {"-12 E", "", GeoCoordLatitude, 12.0, GeoCoordLongitude},     // the letter beats the sign
      {"33\xC2\xB0" "52'10\"S", "", GeoCoordNone, -Dms(33, 52, 10), GeoCoordLatitude},
      {"N 25 30 15.5", "", GeoCoordNone, Dms(25, 30, 15.5), GeoCoordLatitude},
      {"E121.5", "", GeoCoordNone, 121.5, GeoCoordLongitude},
      {"SE 12", "", GeoCoordNone, -12.0, GeoCoordLatitude},  // first letter decides
      {"x-5", "", GeoCoordNone, 5.0, GeoCoordNone},          // minus not first
      {"1.2.3 4", "", GeoCoordNone, Dms(1.2, 4, 0), GeoCoordNone},
      {".5", "", GeoCoordNone, 0.5, GeoCoordNone},
      {"1 2 3 4", "", GeoCoordNone, Dms(1, 2, 3), GeoCoordNone},  // a fourth number is ignored
      {"N", "", GeoCoordNone, 0.0, GeoCoordLatitude},
      {"90.5 N", "", GeoCoordNone, 90.5, GeoCoordLatitude},  // latitudes are not held to 90
      {"180 0 0", "", GeoCoordNone, 180.0, GeoCoordNone},
      {"45 60 60", "", GeoCoordNone, Dms(45, 60, 60), GeoCoordNone},  // 60 is still accepted
      // Positional.
      {"E12130456", "HDDDMMmmm", GeoCoordNone, Dms(121, 30.456, 0), GeoCoordLongitude},
      {"S335210", "HDDMMSS", GeoCoordNone, -Dms(33, 52, 10), GeoCoordLatitude},
      {"s335210", "hDDMMSS", GeoCoordLongitude, Dms(33, 52, 10), GeoCoordLongitude},
      {"W12", "HDDDMM", GeoCoordNone, -12.0, GeoCoordLongitude},  // text shorter than the format
      {"12.50", "DD.dd", GeoCoordNone, 12.5, GeoCoordNone},
      {"1a2", "DDD", GeoCoordNone, 12.0, GeoCoordNone},        // non-digit skipped
      {"4530.25", "DDMM.ss", GeoCoordNone, Dms(45, 30, 0.25), GeoCoordNone},
      {"12 30 45", "DD?MM?SS", GeoCoordNone, Dms(12, 30, 45), GeoCoordNone},
      // Refused.
      {"", "", GeoCoordLatitude, 0, GeoCoordInvalid},
      {"", "DD", GeoCoordLatitude, 0, GeoCoordInvalid},
      {"45 61", "", GeoCoordNone, 0, GeoCoordInvalid},
      {"45 0 60.01", "", GeoCoordNone, 0, GeoCoordInvalid},
      {"180.0001", "", GeoCoordNone, 0, GeoCoordInvalid},
      {"N1261", "HDDMM", GeoCoordNone, 0, GeoCoordInvalid},
      {"181", "DDD", GeoCoordNone, 0, GeoCoordInvalid},
  };
  for (const ParseCase& c : cases) {
    const std::string what = std::string("'") + c.text + "' format '" + (c.format ? c.format : "(null)") + "'";
    // The object starts with the same kind that Parse receives, so a row does not depend on an
    // earlier one.
    CGeoCoord g(c.kindIn);
    g.Parse(c.text, c.format, c.kindIn);
    if (c.kind == GeoCoordInvalid) {
      ExpectInvalid(g, what);
      continue;
    }
    EXPECT_NEAR(g.GetValue(), c.value, 1e-12) << what;
    EXPECT_EQ(g.GetKind(), c.kind) << what;
    EXPECT_EQ(Text(g), c.text) << what;  // the typed text is kept
  }
}

// 400 nines exceed the largest double, about 1.8e308, so the conversion must not let an infinite
// or cut-off number pass as degrees. The positional case needs as many D's as digits to read the
// whole run.
TEST(GeoCoordParse, OversizedNumbersAreRefused) {
  const std::string nines(400, '9');
  ExpectInvalid(CGeoCoord(nines.c_str(), GeoCoordNone), "free form");
  ExpectInvalid(CGeoCoord(nines.c_str(), std::string(400, 'D').c_str(), GeoCoordNone), "positional");
  // Tiny numbers read as zero, long fractions keep their value.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  // The value is 1e-401, below the smallest double above zero. It reads as 0 and stays a valid
  // coordinate, unlike the oversized number.
  CGeoCoord t(tiny.c_str(), GeoCoordNone);
  EXPECT_EQ(t.GetKind(), GeoCoordNone);
  EXPECT_EQ(t.GetValue(), 0.0);
  // The text ends after the degree digit, so the sixty decimal places in the format find nothing
  // to read and add nothing.
  CGeoCoord f("1", ("D" + std::string(60, 'd')).c_str(), GeoCoordNone);
  EXPECT_EQ(f.GetValue(), 1.0);
  // One followed by sixty fives is 1.555..., which is 1 + 5/9 to the precision of a double.
  CGeoCoord g(("1" + std::string(60, '5')).c_str(), ("D" + std::string(60, 'd')).c_str(), GeoCoordNone);
  EXPECT_NEAR(g.GetValue(), 1.0 + 5.0 / 9.0, 1e-15);
}

TEST(GeoCoordParse, SetTextAndTextConstructors) {
  CGeoCoord c(GeoCoordLatitude);
  // SetText falls back on the kind the object already has, so the first text stays a latitude
  // until the W in the next one changes it.
  c.SetText("12 30");
  EXPECT_EQ(c.GetKind(), GeoCoordLatitude);
  EXPECT_DOUBLE_EQ(c.GetValue(), 12.5);
  c.SetText("12 30 W");  // a letter sets the kind
  EXPECT_TRUE(c.IsLongitude());
  EXPECT_DOUBLE_EQ(c.GetValue(), -12.5);

  // The letter is joined directly to the degrees, and the other parts follow after one blank. An
  // empty or null part adds no blank, which is why the text ends at "30". The joined text is then
  // parsed like typed input.
  CGeoCoord n("N", "25", "30", "");
  EXPECT_EQ(Text(n), "N25 30");
  EXPECT_DOUBLE_EQ(n.GetValue(), 25.5);
  EXPECT_TRUE(n.IsLatitude());
  CGeoCoord p("", "25", "30", nullptr);
  EXPECT_EQ(Text(p), "25 30");
  EXPECT_DOUBLE_EQ(p.GetValue(), 25.5);
  EXPECT_EQ(p.GetKind(), GeoCoordNone);
  CGeoCoord s("S", "33", "52", "10");
  EXPECT_EQ(Text(s), "S33 52 10");
  EXPECT_DOUBLE_EQ(s.GetValue(), -Dms(33, 52, 10));

  c.Reset();
  EXPECT_EQ(c.GetKind(), GeoCoordNone);
  EXPECT_EQ(Text(c), "");
  EXPECT_EQ(c.GetValue(), 0.0);
}

struct FormatCase {
  double value;
  GeoCoordKind kind;
  const char* format;
  const char* text;
};

TEST(GeoCoordFormat, Table) {
  const FormatCase cases[] = {
      // The displays: default, decimal degrees, and degrees then the rest.
      {25.5, GeoCoordLatitude, "", "N25 30.000001"},
      {25.5, GeoCoordLatitude, nullptr, "N25 30.000001"},
      {-25.5, GeoCoordLongitude, "%H%D %m", "W25 30.000001"},
      {25.033, GeoCoordLatitude, "%c", "25.033000"},
      {-122.25, GeoCoordLongitude, "%c", "-122.250000"},
      {-33.8568, GeoCoordLatitude, "%D", "33"},
      {-33.8568, GeoCoordLatitude, "%M'%S\"%H", "51'24\"S"},
      {25.033, GeoCoordLatitude, "%M'%S\"%H", "1'59\"N"},
      {-122.25, GeoCoordLongitude, "%M'%S\"%H", "15'0\"W"},
      {-180, GeoCoordLongitude, "%H%D", "W180"},
      {180, GeoCoordLongitude, "%H%D %M %S", "E180 0 0"},
      {0, GeoCoordLatitude, "%H", "N"},
      {-0.5, GeoCoordNone, "%H", "W"},  // not a latitude: E/W
      {5.5, GeoCoordLatitude, "%h", "N"},
      // Each directive, flags, width and precision.
      {-12.5, GeoCoordLatitude, "%C|%c|%D|%d", "-12|-12.500000|12|12.500000"},
      {5.5, GeoCoordLatitude, "%02D", "05"},
      {5.5, GeoCoordLatitude, "%-4D|", "5   |"},
      {5.5, GeoCoordLatitude, "%+.2c", "+5.50"},
      {25.5, GeoCoordLatitude, "%.3m", "30.000"},
      {25.5, GeoCoordLatitude, "%05.1m", "030.0"},
      {Dms(10, 20, 30.25), GeoCoordLatitude, "%D %M %.2s", "10 20 30.25"},
      {Dms(10, 20, 30.25), GeoCoordLatitude, "%lD %.2lm", "10 20.50"},  // length modifiers dropped
      {5.5, GeoCoordLatitude, "100%%", "100%"},
      {5.5, GeoCoordLatitude, "%5.1%", "%"},
      {5.5, GeoCoordLatitude, "no directive", "no directive"},
      {5.5, GeoCoordLatitude, "%H ends with %", "N ends with %"},
      {5.5, GeoCoordLatitude, "50% off", "50% off"},
      // Unusable specifications are copied, never handed to printf.
      {5.5, GeoCoordLatitude, "%*D", "%*D"},
      {5.5, GeoCoordLatitude, "%1$D|%H", "%1$D|N"},
      {5.5, GeoCoordLatitude, "%xx d", "%xx d"},
      // Rounding carries: no part ever shows 60.
      {Dms(10, 59, 59.9995), GeoCoordLatitude, "%D %M %S", "11 0 0"},
      {Dms(10, 59, 59.9995), GeoCoordLatitude, "%D", "11"},
      {Dms(10, 59, 59.9995), GeoCoordLatitude, "%M'%S", "0'0"},
      {Dms(10, 30, 59.6), GeoCoordLatitude, "%D %M %S", "10 31 0"},
      {Dms(10, 30, 59.4), GeoCoordLatitude, "%D %M %S", "10 30 59"},
      {-Dms(179, 59, 59.7), GeoCoordLongitude, "%H%D %M %S", "W180 0 0"},
      {Dms(10, 59, 59.97), GeoCoordLatitude, "%D %M %.1s", "11 0 0.0"},
      {Dms(10, 59, 59.94), GeoCoordLatitude, "%D %M %.1s", "10 59 59.9"},
      {Dms(10, 59, 59.97), GeoCoordLatitude, "%D %M %.2s", "10 59 59.97"},
      {Dms(12, 59.96, 0), GeoCoordLatitude, "%D %.1m", "13 0.0"},
      {Dms(12, 59.96, 0), GeoCoordLatitude, "%D %.2m", "12 59.96"},
      {Dms(12, 59.9999996, 0), GeoCoordLatitude, "", "N13 0.000000"},
  };
  for (const FormatCase& c : cases) {
    const std::string what = std::string("format '") + (c.format ? c.format : "(null)") + "' value " +
                             std::to_string(c.value);
    CGeoCoord g(c.value, c.kind, c.format);
    // The constructor and a later Format call must agree. The value is compared exactly, because
    // the nudge and the carry belong to the text and must not reach the stored number.
    EXPECT_EQ(Text(g), c.text) << what;
    EXPECT_EQ(std::string(g.Format(c.format).GetBuffer()), c.text) << what;
    EXPECT_EQ(g.GetValue(), c.value) << what;
  }
}

// The literals are split after \xB0 because a hex escape takes in the hex digits that follow it,
// and the next character here is a digit. With true the text shows parts and a letter, with false
// signed decimal degrees. For 25.0478 the parts are 0.0478 * 60 = 2.868 minutes and 0.868 * 60 =
// 52.08 seconds.
TEST(GeoCoordFormat, DisplayTextInBothUnits) {
  // A value just below a whole degree carries into the degrees.
  EXPECT_STREQ(CGeoCoord::DisplayText(25.0478, GeoCoordLatitude, true).GetBuffer(), "25\xC2\xB0" "2'52\"N");
  EXPECT_STREQ(CGeoCoord::DisplayText(-121.9999999, GeoCoordLongitude, true).GetBuffer(), "122\xC2\xB0" "0'0\"W");
  EXPECT_STREQ(CGeoCoord::DisplayText(-33.8677789, GeoCoordLatitude, false).GetBuffer(), "-33.867779\xC2\xB0");
}

TEST(GeoCoordFormat, OneDirectiveIsCappedAt127Characters) {
  CGeoCoord g(25.5, GeoCoordLatitude, "%200D|%.300m|");
  const std::string t = Text(g);
  const size_t bar = t.find('|');
  ASSERT_NE(bar, std::string::npos);
  EXPECT_EQ(bar, 127u);
  // The width is reduced to 127 before printing, so the digits remain at the right edge. Cutting a
  // field of 200 after printing would leave blanks alone.
  EXPECT_EQ(t.substr(120, 7), "     25");
  EXPECT_EQ(t.size(), 127u + 1 + 127 + 1);
  // The second directive starts after the first bar, at 128, and is capped on its own. Its leading
  // digits survive and the surplus decimals go.
  EXPECT_EQ(t.substr(128, 9), "30.000000");
}

TEST(GeoCoordFormat, OutOfRangeValuesBecomeInvalid) {
  ExpectInvalid(CGeoCoord(181.0, GeoCoordLongitude, "%c"), "181");
  // The limit has no tolerance: a ten-millionth of a degree beyond 180 is already refused.
  ExpectInvalid(CGeoCoord(-180.0000001, GeoCoordLongitude, ""), "-180.0000001");
  // NaN compares false with every number, so a plain test for "greater than 180" would not catch
  // it.
  ExpectInvalid(CGeoCoord(NAN, GeoCoordLatitude, "%D"), "NaN");
  ExpectInvalid(CGeoCoord(INFINITY, GeoCoordLatitude, "%D"), "infinity");

  CGeoCoord c(10.0, GeoCoordLatitude, "%D");
  c.SetValue(200);
  ExpectInvalid(c, "SetValue(200)");
  // An invalid object can be used again, but it has lost its kind, so this call passes a new one.
  // The next SetValue then keeps that longitude.
  c.SetValue(-45.25, "%c", GeoCoordLongitude);
  EXPECT_EQ(Text(c), "-45.250000");
  EXPECT_TRUE(c.IsLongitude());
  c.SetValue(12.0);  // default format, kind kept
  EXPECT_EQ(Text(c), "E12 0.000001");
  EXPECT_TRUE(c.IsLongitude());
}

TEST(GeoCoordFormat, LetterAndNumbersConstructor) {
  CGeoCoord s('S', 33, 52, 10, "%D");
  EXPECT_DOUBLE_EQ(s.GetValue(), -Dms(33, 52, 10));
  EXPECT_TRUE(s.IsLatitude());
  EXPECT_EQ(Text(s), "33");
  // A letter that is no hemisphere leaves the kind open and the value positive instead of making
  // the coordinate invalid.
  CGeoCoord x('x', 33, 52, 10, "%D");
  EXPECT_EQ(x.GetKind(), GeoCoordNone);
  EXPECT_DOUBLE_EQ(x.GetValue(), Dms(33, 52, 10));
  ExpectInvalid(CGeoCoord('E', 181, 0, 0, "%D"), "E181");
}

// The part getters work on the magnitude, and the sign shows in the hemisphere alone. GetSeconds
// rounds 59.9995 to 60 without touching the minutes, so joining raw parts can show 60 where Format
// would carry.
TEST(GeoCoordFormat, PartsOfAValue) {
  CGeoCoord c(-Dms(10, 59, 59.9995), GeoCoordLatitude, "%c");
  EXPECT_EQ(c.GetHemisphere(), 'S');
  EXPECT_EQ(c.GetDegrees(), 10);
  EXPECT_EQ(c.GetMinutes(), 59);
  EXPECT_EQ(c.GetSeconds(), 60);  // the raw part; the formatter carries it
  EXPECT_NEAR(c.GetSecondsFraction(), 59.9995, 1e-6);
  CGeoCoord h(25.5, GeoCoordLatitude, "%c");
  // The nudge comes from this getter: 30.0000006 is what the default format rounds to 30.000001.
  EXPECT_NEAR(h.GetMinutesFraction(), 30.0000006, 1e-9);
}

TEST(GeoCoordLocale, DecimalPointUnderGermanLocale) {
  // This locale writes a decimal comma, which the C library's printf and strtod would follow. The
  // test needs the locale installed and stops here without it.
  testenv::ScopedLocale de("de_DE.UTF-8");
  ASSERT_TRUE(de.ok());
  CGeoCoord c(-12.5, GeoCoordLatitude, "%c %H%D %.3m");
  EXPECT_EQ(Text(c), "-12.500000 S12 30.000");
  CGeoCoord p("12.75 E", GeoCoordNone);
  EXPECT_DOUBLE_EQ(p.GetValue(), 12.75);
  CGeoCoord q("12,5 E", GeoCoordNone);  // a comma separates numbers, it is no decimal mark
  EXPECT_DOUBLE_EQ(q.GetValue(), 12.0 + 5.0 / 60.0);
}

}  // namespace
