// NmeaWriter_C: timed track points as NMEA 0183 sentences, four per fix
// (GPRMC, GPGGA, GPGLL and a fixed GPGSA), so that a recorded track can be
// replayed by software that reads a receiver. Times are UTC with the seconds
// cut (not rounded) to hundredths; the text is plain ASCII, held in memory or
// streamed (StreamTo), saved once.
#pragma once

#include <cstdint>

#include "expTextOut.h"
#include "kyWStr.h"

class NmeaWriter_C {
public:
  NmeaWriter_C() = default;
  ~NmeaWriter_C() = default;
  NmeaWriter_C(const NmeaWriter_C&) = delete;
  NmeaWriter_C& operator=(const NmeaWriter_C&) = delete;

  // alt in metres, speed in km/h, course in degrees.
  void AddFix(double lat, double lon, double alt, double speed, double course, uint32_t timeHigh,
              uint32_t timeLow);
  // UTF-8 without mark; true when the file was written (an empty buffer
  // writes nothing and answers false).
  bool Save(const kyWChar* path);

  // "ddmm.mmmm,N" / "dddmm.mmmm,E": the degrees, then always two integer
  // digits of minutes with four decimals. Pointers into latText / lonText.
  const kyWChar* FormatLat(double degrees);
  const kyWChar* FormatLon(double degrees);
  // The two upper-case hex digits of the XOR of the body's low bytes into
  // out; false (out emptied) for an empty body.
  static bool Checksum(const kyWChar* body, kyWStr_C* out);

  // Streams the text to a temporary file beside path from now on; Save
  // then renames it over the path. False (all kept in memory) when no
  // temporary file could be made.
  bool StreamTo(const kyWChar* path) { return buf.StreamTo(path, kyTextEncUtf8); }
  // While streaming only the text not yet written out.
  const kyTextBuf_C& GetBuffer() const { return buf; }

private:
  struct Clock_S {
    int hour = 0, minute = 0, second = 0, centis = 0;
    int day = 0, month = 0, year = 0;
  };
  void WriteRMC(const Clock_S& t, double speed, double course);
  void WriteGGA(const Clock_S& t, double alt);
  void WriteGLL(const Clock_S& t);
  void WriteGSA();
  // Frames `body` as "$body*hh" CR LF into buf.
  void i_Frame();
  void i_Format(kyWStr_C* out, double degrees, bool lat);

  expTextOut_C buf;
  kyWStr_C body;
  kyWStr_C minutesText; // kept, so that a fix allocates nothing
  kyWStr_C latText;
  kyWStr_C lonText;
  kyWStr_C timeText;
};
