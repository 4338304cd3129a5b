// The NMEA module of the live position receiver: a table of serial ports
// with a reader thread each, and the byte-wise framing and parsing of NMEA
// 0183 sentences (GGA, GSA, RMC, GLL, VTG). The same framing serves a feed of
// NMEA text without a port.
//
// Sentences whose checksum does not match their body are dropped whole: a
// receiver on a noisy cable must not move the position to a corrupted fix.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "CSerialPort.h"

enum NmeaKind { NMEA_GGA = 0, NMEA_GSA = 1, NMEA_GSV = 2, NMEA_RMC = 3, NMEA_GLL = 4, NMEA_VTG = 5, NMEA_RAW = 6 };

struct NmeaTime_S {
  int hour = 0, minute = 0, second = 0, fraction = 0;
};

struct NmeaCoord_S {
  int degrees = 0, minutes = 0, fraction = 0; // fraction: four digits of minutes
  char hemisphere = 0;
  // degrees + (minutes + fraction / 10000) / 60, negative for "S" and "W".
  double Degrees() const;
};

struct NmeaGGA_S {
  NmeaTime_S time;
  NmeaCoord_S lat, lon;
  int fixQuality = 0;
  int satellites = 0;
  double hdop = 0;
  double altitude = 0;
};

struct NmeaRMC_S {
  NmeaTime_S time;
  char status = 0;
  NmeaCoord_S lat, lon;
  double speedKnots = 0;
  double course = 0;
  int day = 0, month = 0, year = 0; // two-digit year
};

struct NmeaGLL_S {
  NmeaCoord_S lat, lon;
  NmeaTime_S time;
  char status = 0;
  char mode = 0;
};

struct NmeaVTG_S {
  double trueTrack = 0;
  int trueUnit = 0;
  double magTrack = 0;
  int magUnit = 0;
  double knots = 0;
  int knotsUnit = 0;
  double kmh = 0;
  int kmhUnit = 0;
  char mode = 0;
};

// GSA's dilutions; a field the sentence leaves empty is marked absent.
struct NmeaGSA_S {
  double pdop = 0, hdop = 0, vdop = 0;
  bool hasPdop = false, hasHdop = false, hasVdop = false;
};

struct NmeaFraming_S;
// kind NMEA_RAW: record is the sentence text (NUL-terminated, "$" through the
// checksum); other kinds: the parsed record; GSV: nullptr.
typedef void (*NmeaSentenceFn)(NmeaFraming_S* state, int kind, const void* record, void* user);

// The framing state machine: bytes in, sentences out.
struct NmeaFraming_S {
  static constexpr int kBufferSize = 512;
  enum Handler { Wait, Body, Checksum1, Checksum2 };

  Handler handler = Wait;
  int pos = 0;
  char buffer[kBufferSize] = {};
  char checksum[2] = {};
  NmeaSentenceFn callback = nullptr;
  void* user = nullptr;
  std::atomic<bool> enabled{false};
  // Remembered across sentences: RMC's last status, the last latitude fraction
  // (GGA and RMC) and the last RMC speed.
  char lastStatus = 0;
  int lastLatFraction = -1;
  double lastRmcSpeed = 0;
  bool hasRmcSpeed = false;
  std::atomic<int> checksumErrors{0};

  void Reset(NmeaSentenceFn fn, void* userData);
  // One byte through the current handler.
  void Byte(uint8_t b);
  void Bytes(const uint8_t* bytes, size_t count);

private:
  void i_Dispatch();
};

// Parsers of one sentence ("$" through the checksum); false for another type.
bool NmeaParseGGA(const char* sentence, NmeaGGA_S& out);
bool NmeaParseRMC(const char* sentence, NmeaRMC_S& out, char previousStatus);
bool NmeaParseGLL(const char* sentence, NmeaGLL_S& out);
bool NmeaParseVTG(const char* sentence, NmeaVTG_S& out);
bool NmeaParseGSA(const char* sentence, NmeaGSA_S& out);

// One entry of a port's write queue.
struct HsComWriteEntry_S {
  static constexpr uint32_t kMaxBytes = 2048;
  uint32_t length = 0;
  uint8_t bytes[kMaxBytes] = {};
};

// One port of the table.
struct HsComPort_S {
  static constexpr int kWriteQueueSize = 10;

  int index = -1;
  std::atomic<bool> inUse{false};
  CSerialPort port;
  COMMTIMEOUTS savedTimeouts;
  COMMTIMEOUTS timeouts;
  DCB dcb;
  void* user = nullptr;       // the framing state the bytes go to
  std::thread reader;
  std::thread writer;
  std::atomic<bool> stop{false};
  // The write queue, a ring: the writer takes entries at writeRead while it
  // differs from writeWrite. Whoever puts an entry in advances writeWrite
  // under writeLock and notifies writeRequest.
  HsComWriteEntry_S writeQueue[kWriteQueueSize];
  int writeRead = 0;
  int writeWrite = 0;
  std::mutex writeLock;
  std::condition_variable writeRequest;
};

constexpr int kHsComPorts = 255;

enum HsComResult {
  HSCOM_OK = 0,
  HSCOM_BAD_ARGUMENT = 1,
  HSCOM_OPEN_FAILED = 2,
  HSCOM_IN_USE = 4,
  HSCOM_TIMEOUTS_FAILED = 8,
  HSCOM_SET_STATE_FAILED = 10,
  HSCOM_GET_STATE_FAILED = 11,
  HSCOM_DTR_FAILED = 12,
  HSCOM_QUEUES_FAILED = 13,
  HSCOM_THREAD_FAILED = 14,
};

// Opens port index (0 for COM1) at 4800 baud, 8N1, and starts its reader,
// which hands every byte to the framing state `user` while it is enabled, and
// its writer, which sends the entries of the write queue.
int HsCOMOpenPort(int index, NmeaFraming_S* user, HsComPort_S** out, uint32_t* sysError);
// Stops and joins the reader and the writer, lowers DTR, restores the time-outs found at open, purges
// and closes the port. Nothing for a record that is not in use.
void HsCOMClosePort(HsComPort_S* port);

// The process-wide framing state. A negative index selects feed mode; else
// the port is opened. 0 on success with the state, 1 when the port fails.
int NmeaParserInit(int index, NmeaSentenceFn callback, NmeaFraming_S** out, void* user = nullptr);
// Bytes of a feed; 0 when no feed is set up, else the count.
int NmeaParserFeed(const void* bytes, size_t count);
// Closes the port that NmeaParserInit opened, if any.
void NmeaParserClose();

NmeaFraming_S& NmeaProcessFraming();
// Debugger output of the module (stderr).
void HsDebugOut(const char* text);
