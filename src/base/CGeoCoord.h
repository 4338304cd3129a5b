// CGeoCoord: one latitude or longitude as signed decimal degrees and as text.
//
// Parsing takes what a user or a web page typed: free form (a hemisphere
// letter or a minus sign, then up to three numbers read as degrees, minutes
// and seconds) or position by position against a template such as
// "HDDDMMmmm". Formatting fills a template of percent directives:
//
//   %H %h  hemisphere letter (N/S for a latitude, E/W otherwise), upper case
//   %D     whole degrees        %d  absolute decimal degrees (printf %f)
//   %M     whole minutes        %m  decimal minutes (printf %f)
//   %S     rounded seconds      %s  decimal seconds (printf %f)
//   %C     signed whole degrees %c  signed decimal degrees (printf %f)
//   %%     a percent sign
//
// Flags, width and precision between '%' and the letter are used as printf
// uses them ("%02D", "%.3m"). The degrees, minutes and seconds shown are one
// consistent split of the value, rounded at the finest unit the template
// shows, so a value just below a whole minute shows 0 seconds of the next
// minute rather than 60 seconds. A template without seconds or decimal
// minutes rounds at whole seconds too, so that "%D" and "%M'%S" formatted by
// separate calls agree. Parsing and formatting are locale-free.
#pragma once

#include <cstdint>

#include "kyAStr.h"

// 0 not set, 1 longitude, 2 latitude, 3 invalid.
typedef int32_t GeoCoordKind;
enum : GeoCoordKind {
  GeoCoordNone = 0,
  GeoCoordLongitude = 1,
  GeoCoordLatitude = 2,
  GeoCoordInvalid = 3,
};

class CGeoCoord {
public:
  // The format used wherever none is given.
  static constexpr const char* kDefaultFormat = "%H%D %m";

  CGeoCoord() = default;
  explicit CGeoCoord(GeoCoordKind kind) : m_kind(kind) {}
  CGeoCoord(double value, GeoCoordKind kind, const char* format);
  // Free-form parse.
  CGeoCoord(const char* text, GeoCoordKind kind);
  CGeoCoord(const char* text, const char* format, GeoCoordKind kind);
  // Joins "<hemisphere><degrees> <minutes> <seconds>" (empty parts and their
  // blanks left out) and parses it free form; the kind comes from the letter.
  CGeoCoord(const char* hemisphere, const char* degrees, const char* minutes, const char* seconds);
  // Sign and kind from the letter (see HemisphereSign), then formatted.
  CGeoCoord(char hemisphere, int degrees, int minutes, int seconds, const char* format);
  CGeoCoord(const CGeoCoord& other) = default;
  CGeoCoord& operator=(const CGeoCoord& other) = default;

  // Stores kind and text, then parses (empty format: free form).
  void Parse(const char* text, const char* format, GeoCoordKind kind);
  // Formats with the format (empty: the default) and returns the text.
  kyAStr_C Format(const char* format);
  // The value as the windows and pages show it, in UTF-8: degrees, minutes
  // and seconds ("12\u00B034'56\"N") or signed decimal degrees
  // ("12.582222\u00B0").
  static kyAStr_C DisplayText(double value, GeoCoordKind kind, bool dms);
  double GetValue() const { return m_value; }
  void Reset();

  kyAStr_C GetText() const { return m_text; }
  // Stores the value and formats it with the default format; the kind stays.
  void SetValue(double value);
  void SetValue(double value, const char* format, GeoCoordKind kind);
  // Stores the text and parses it free form; a hemisphere letter sets the kind.
  void SetText(const char* text);
  GeoCoordKind GetKind() const { return m_kind; }
  bool IsLongitude() const { return m_kind == GeoCoordLongitude; }
  bool IsLatitude() const { return m_kind == GeoCoordLatitude; }

  // Parts of the value, as plain arithmetic on the absolute value (1e-8 degree
  // is added before splitting to absorb binary fractions just below a whole
  // unit). GetSeconds can be 60; the formatter carries that into the minutes.
  char GetHemisphere() const;
  int GetDegrees() const;
  double GetMinutesFraction() const;
  int GetMinutes() const;
  double GetSecondsFraction() const;
  int GetSeconds() const;

  // E: +1 longitude, W: -1 longitude, N: +1 latitude, S: -1 latitude; any
  // other character gives +1 and leaves *kind as it is. kind may be NULL.
  static int HemisphereSign(char letter, GeoCoordKind* kind);

private:
  struct Split;

  void FormatText(const char* format);
  void ParseText(const char* format);
  // Makes the coordinate invalid and returns false when a part is out of range.
  bool CheckRange(double degrees, double minutes, double seconds);
  void SetInvalid();
  Split i_Split(const char* format) const;
  // Reads the next run of digits and points from p on; 0 when none is left.
  static double ReadNumber(const char*& p);
  static void AccumulateDigit(double& whole, char digit);

  GeoCoordKind m_kind = GeoCoordNone;
  kyAStr_C m_text;
  double m_value = 0.0;
};
