// The live position receiver: connects the NMEA module to a GPS receiver's
// serial port, folds every sentence into the current position state and tells
// its client about changes.
//
// The state is written on the port's reader thread and read by the accessors
// on the caller's thread; a mutex keeps the two apart. The client callback
// runs on the reader thread without the mutex held, so it may call the
// accessors.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "HsCOM.h"
#include "kyMem.h"

// kind 0: the position state changed (data null); kind 1: a raw sentence
// (data: the sentence as NUL-terminated wide text).
typedef void (*NmeaClientFn)(int kind, void* user, const void* data);

struct NmeaFixTime_S {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CNmeaReceiver {
public:
  enum Flags : uint32_t {
    kTime = 0x001,
    kLat = 0x002,
    kLon = 0x004,
    kSpeed = 0x008,
    kCourse = 0x010,
    kAltitude = 0x040,
    kPdop = 0x100,
    kHdop = 0x200,
    kVdop = 0x400,
    kSatellites = 0x800,
  };

  CNmeaReceiver();
  ~CNmeaReceiver();
  CNmeaReceiver(const CNmeaReceiver&) = delete;
  CNmeaReceiver& operator=(const CNmeaReceiver&) = delete;

  // comNumber above 0: that port; 0: the ports whose driver names
  // "Prolific", else "USB-Serial Cable". True when connected (also when it was).
  bool Connect(int comNumber, NmeaClientFn client, void* user);
  void Disconnect();
  bool IsConnected() const;

  // False and zeros unless the values are valid.
  bool GetLatLon(double& latitude, double& longitude) const;
  bool GetAltitude(double& altitude) const;
  bool GetSpeedKmh(float& speed) const;
  bool GetHeading(float& course) const;
  bool GetTime(NmeaFixTime_S& time) const;
  // "--" without a course, else one of the eight compass points.
  std::u16string GetCompassText() const;
  static const char16_t* CompassText(double course);

  uint32_t GetFlags() const;
  // Dilutions and satellites as stored (flags kPdop..kSatellites say which).
  void GetDop(float& pdop, float& hdop, float& vdop) const;
  int GetSatellites() const;
  // Set by every sentence; the caller clears it once it has looked.
  bool GetUpdated() const;
  void ClearUpdated();
  // Seconds from the connection to the last sentence.
  int64_t GetSecondsToLastSentence() const;
  // Device-clock milliseconds since the last sentence (since the connection
  // while none has come): a receiver that has gone quiet shows here.
  int64_t GetSilenceMs() const;
  bool IsSilent(int64_t timeoutMs) const { return GetSilenceMs() >= timeoutMs; }
  // Sentences dropped for a wrong checksum since the connection.
  int GetChecksumErrors() const;

  // Folds one parsed sentence into the state (the reader thread's handler;
  // also what a feed of NMEA text drives).
  void HandleSentence(NmeaFraming_S* state, int kind, const void* record);
  static void SentenceHandler(NmeaFraming_S* state, int kind, const void* record, void* user);

private:
  void i_Smooth(NmeaFraming_S* state, NmeaCoord_S& lat);
  bool i_FormTime(const NmeaTime_S& t);

  mutable std::mutex m_lock;
  NmeaFraming_S* m_framing = nullptr;
  HsComPort_S* m_port = nullptr;
  NmeaClientFn m_client = nullptr;
  void* m_user = nullptr;
  int m_day = 0, m_month = 0, m_year = -1; // year since 2000; -1: no date yet
  bool m_updated = false;
  uint32_t m_flags = 0;
  NmeaFixTime_S m_time;
  double m_lat = 0, m_lon = 0;
  float m_speed = 0;     // knots
  float m_course = 0;
  float m_altitude = 0;
  float m_pdop = 0, m_hdop = 0, m_vdop = 0;
  int m_satellites = 0;
  int64_t m_connectMs = 0;
  int64_t m_lastSentenceMs = 0;
  int64_t m_secondsToLast = 0;
};

// The process's receiver, made on first use.
CNmeaReceiver& g_NmeaReceiver();
