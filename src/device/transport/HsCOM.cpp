/*
 * Moves NMEA bytes from a serial port or a caller's feed through one state machine, which checks a
 * sentence's checksum and hands its text, then a parsed record for the known types, to a callback.
 * With a port the callback runs on the reader thread; with a feed it runs inside NmeaParserFeed on
 * the calling thread. A second thread of the port drains its write queue. NmeaParserInit joins the
 * threads of an earlier port before it resets the shared framing state. Opening configures the
 * line before starting the threads, and closing joins them before it touches the port again.
 */
#include "HsCOM.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "devClock.h"
#include "kyFormat.h"

namespace {

constexpr int kReadChunk = 2048;
// How long one read waits before the reader looks at its stop flag again.
constexpr uint32_t kReadStepMs = 500;
constexpr uint32_t kWriteWaitMs = 1000;

// The fields of a sentence from the type ("GPGGA", field 0) to the "*".
std::vector<std::string_view> SplitFields(const char* sentence)
{
  // The views point into the sentence and copy nothing, so they must not outlive its text.
  std::vector<std::string_view> fields;
  const char* p = sentence;
  if (*p == '$')
    ++p;
  const char* start = p;
  for (;; ++p) {
    if (*p == ',' || *p == '*' || *p == '\0') {
      // Empty fields are kept, so a field's index is the same whether earlier ones are filled or
      // not: "$GPGLL,,N*" gives "GPGLL", "" and "N".
      fields.emplace_back(start, static_cast<size_t>(p - start));
      if (*p != ',')
        break;
      start = p + 1;
    }
  }
  return fields;
}

std::string_view Field(const std::vector<std::string_view>& f, size_t i)
{
  // Lets the parsers ask for trailing fields that a short sentence lacks; they read as empty.
  return i < f.size() ? f[i] : std::string_view();
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// Digits from `at`, `count` of them; a missing or non-digit character counts 0.
int Digits(std::string_view s, size_t at, size_t count)
{
  int v = 0;
  // A missing position still multiplies by ten, which pads on the right: "038" read with count 4
  // gives 380, and "5" gives 5000.
  for (size_t i = at; i < at + count; ++i)
    v = v * 10 + ((i < s.size() && IsDigit(s[i])) ? s[i] - '0' : 0);
  return v;
}

// A decimal number, locale-free; 0 for an empty or malformed field.
double Real(std::string_view s)
{
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+'))
    negative = s[i++] == '-';
  double v = 0;
  // Reading stops at the first character that does not fit and keeps what came before: "-12.5x"
  // gives 12, then 5 * 0.1 more, then the sign, so -12.5. A unit letter gives 0.
  for (; i < s.size() && IsDigit(s[i]); ++i)
    v = v * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    double scale = 0.1;
    for (++i; i < s.size() && IsDigit(s[i]); ++i, scale /= 10)
      v += (s[i] - '0') * scale;
  }
  return negative ? -v : v;
}

// The integer part; a field of more digits than an int holds saturates.
int Int(std::string_view s)
{
  const double v = Real(s);
  // The range is tested before the cast, because converting an out-of-range double to int is
  // undefined.
  if (v >= 2147483647.0)
    return 2147483647;
  if (v <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int>(v);
}

char Char(std::string_view s)
{
  return s.empty() ? 0 : s[0];
}

NmeaTime_S Time(std::string_view s)
{
  NmeaTime_S t;
  if (s.empty())
    return t;
  // "123519.25" gives 12, 35, 19 and fraction 25. The fraction holds the digits as a plain integer
  // without their count, so ".5" gives 5 and ".50" gives 50.
  t.hour = Digits(s, 0, 2);
  t.minute = Digits(s, 2, 2);
  t.second = Digits(s, 4, 2);
  // Digits of the fraction beyond the ninth are passed over: an int holds no more.
  if (s.size() > 6 && s[6] == '.')
    for (size_t i = 7; i < s.size() && i < 16 && IsDigit(s[i]); ++i)
      t.fraction = t.fraction * 10 + (s[i] - '0');
  return t;
}

// "ddmm.ffff" (latitude, degreeDigits 2) or "dddmm.ffff" (longitude, 3); the
// fraction is taken as four digits, padded or cut.
NmeaCoord_S Coord(std::string_view s, std::string_view hemisphere, size_t degreeDigits)
{
  NmeaCoord_S c;
  c.hemisphere = Char(hemisphere);
  if (s.empty())
    return c;
  // "4807.038" with two degree digits gives degrees 48, minutes 7 and fraction 380; Degrees()
  // turns that into 48 + 7.038 / 60, about 48.1173.
  c.degrees = Digits(s, 0, degreeDigits);
  c.minutes = Digits(s, degreeDigits, 2);
  size_t dot = s.find('.');
  if (dot != std::string_view::npos)
    c.fraction = Digits(s, dot + 1, 4);
  return c;
}

bool IsType(const char* sentence, const char* type)
{
  // Skips "$" and the two talker letters, so GPGGA and GNGGA both match "GGA". The length test
  // comes first to keep the comparison inside the text.
  return std::strlen(sentence) >= 6 && std::memcmp(sentence + 3, type, 3) == 0;
}

HsComPort_S* Ports()
{
  // Made on first use and kept for the process: a reader may still be
  // winding down while static objects are destroyed.
  static HsComPort_S* ports = new HsComPort_S[kHsComPorts];
  return ports;
}

void ReaderAndStatusProc(HsComPort_S* rec)
{
  uint8_t buffer[kReadChunk];
  bool reported = false;
  while (!rec->stop.load(std::memory_order_acquire)) {
    int n = rec->port.Read(buffer, sizeof buffer);
    if (n < 0) {
      // A run of failures is reported once; the next successful read arms the message again. The
      // sleep keeps a failing port from spinning the thread.
      if (!reported)
        HsDebugOut("ReadFile in ReaderAndStatusProc\n");
      reported = true;
      devSleepMs(50);
      continue;
    }
    reported = false;
    auto* framing = static_cast<NmeaFraming_S*>(rec->user);
    // A read that returns no bytes just leads back to the stop test.
    if (n > 0 && framing && framing->enabled.load(std::memory_order_acquire))
      framing->Bytes(buffer, static_cast<size_t>(n));
  }
}

// Sends the write queue's entries in order; waits for requests in steps so
// that a stop is seen even without a notification.
void HsCOMWriterProc(HsComPort_S* rec)
{
  HsComWriteEntry_S entry;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(rec->writeLock);
      while (rec->writeRead == rec->writeWrite && !rec->stop.load(std::memory_order_acquire))
        rec->writeRequest.wait_for(lock, std::chrono::milliseconds(kReadStepMs));
      // Stop wins over queued work: entries still in the ring are not sent.
      if (rec->stop.load(std::memory_order_acquire))
        return;
      // The entry is copied out under the lock, so its slot can be refilled while the slow port
      // write runs unlocked.
      entry = rec->writeQueue[rec->writeRead];
      // Equal indexes mean empty, so the ring of ten slots can hold nine waiting entries.
      rec->writeRead = (rec->writeRead + 1) % HsComPort_S::kWriteQueueSize;
    }
    const uint32_t length = std::min(entry.length, HsComWriteEntry_S::kMaxBytes);
    // A failed entry is reported and not tried again; the loop goes on to the next.
    if (rec->port.Write(entry.bytes, length) < 0)
      HsDebugOut("WriteFile\n");
  }
}

void StopThreads(HsComPort_S* rec)
{
  {
    std::lock_guard<std::mutex> lock(rec->writeLock);
    // Set under writeLock so that the change cannot fall between the writer's test and its wait,
    // where the notification would be lost and the writer would sleep out its step.
    rec->stop.store(true, std::memory_order_release);
  }
  rec->writeRequest.notify_all();
  // A thread that was not started is not joinable and is skipped, which the failure path of
  // HsCOMOpenPort relies on. A thread cannot join itself, so a sentence callback on the reader
  // thread must not close its port.
  if (rec->writer.joinable())
    rec->writer.join();
  if (rec->reader.joinable())
    rec->reader.join();
}

NmeaFraming_S g_framing;
bool g_feedMode = false;
HsComPort_S* g_parserPort = nullptr;

} // namespace

void HsDebugOut(const char* text)
{
  std::fputs(text, stderr);
}

double NmeaCoord_S::Degrees() const
{
  double v = degrees + (minutes + fraction / 10000.0) / 60.0;
  return (hemisphere == 'S' || hemisphere == 'W') ? -v : v;
}

// ---- framing ---------------------------------------------------------------

void NmeaFraming_S::Reset(NmeaSentenceFn fn, void* userData)
{
  // Must run while no thread is feeding bytes, since these fields have no lock.
  handler = Wait;
  pos = 0;
  std::memset(buffer, 0, sizeof buffer);
  checksum[0] = checksum[1] = 0;
  callback = fn;
  user = userData;
  lastStatus = 0;
  lastLatFraction = -1;
  lastRmcSpeed = 0;
  hasRmcSpeed = false;
  checksumErrors.store(0);
  // Stored last with release order, so a thread that sees true also sees the fields set above.
  enabled.store(true, std::memory_order_release);
}

void NmeaFraming_S::Bytes(const uint8_t* bytes, size_t count)
{
  // State carries over between calls, so a sentence may be split across reads at any byte.
  for (size_t i = 0; i < count; ++i)
    Byte(bytes[i]);
}

void NmeaFraming_S::Byte(uint8_t b)
{
  const char c = static_cast<char>(b);
  // A "$" never occurs inside a sentence: one that does starts the next
  // sentence, so a line cut short does not take the following one with it.
  if (c == '$') {
    pos = 0;
    buffer[pos++] = c;
    handler = Body;
    return;
  }
  // Drops what lies between sentences, such as the CR and LF after a checksum.
  if (handler == Wait)
    return;
  // Room for the character and the closing NUL: at most 511 characters.
  if (pos >= kBufferSize - 1) {
    // An overlong sentence is dropped, and the rest of it is ignored until the next "$".
    pos = 0;
    handler = Wait;
    return;
  }
  buffer[pos++] = c;
  switch (handler) {
  case Body:
    if (c == '*')
      handler = Checksum1;
    break;
  case Checksum1:
    checksum[0] = c;
    handler = Checksum2;
    break;
  case Checksum2:
    checksum[1] = c;
    // The room test above leaves pos at 511 at most here, so the NUL fits.
    buffer[pos] = '\0';
    i_Dispatch();
    pos = 0;
    handler = Wait;
    break;
  case Wait:
    break;
  }
}

void NmeaFraming_S::i_Dispatch()
{
  // The XOR of everything between "$" and "*".
  uint8_t sum = 0;
  // The text ends in "*" and two digits, so index pos - 3 is the "*". For "$A*41" pos is 5, the
  // loop covers index 1 alone, and the sum is 0x41, which matches.
  for (int i = 1; i < pos - 3; ++i)
    sum ^= static_cast<uint8_t>(buffer[i]);
  int hi = kyHexDigitValue(static_cast<unsigned char>(checksum[0]));
  int lo = kyHexDigitValue(static_cast<unsigned char>(checksum[1]));
  // A NUL adds nothing to the XOR, so line noise of zero bytes passes the
  // checksum; the parsers would see the sentence cut at the first of them.
  if (hi < 0 || lo < 0 || ((hi << 4) | lo) != sum || std::memchr(buffer, 0, static_cast<size_t>(pos)) != nullptr) {
    checksumErrors.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (!callback)
    return;
  // The raw text goes out first, for types without a parser too. It lives in the framing buffer
  // and the records below on the stack, so a callback must copy what it wants to keep.
  callback(this, NMEA_RAW, buffer, user);
  if (IsType(buffer, "GGA")) {
    NmeaGGA_S r;
    NmeaParseGGA(buffer, r);
    callback(this, NMEA_GGA, &r, user);
  } else if (IsType(buffer, "GSA")) {
    NmeaGSA_S r;
    NmeaParseGSA(buffer, r);
    callback(this, NMEA_GSA, &r, user);
  } else if (IsType(buffer, "GSV")) {
    callback(this, NMEA_GSV, nullptr, user);
  } else if (IsType(buffer, "RMC")) {
    NmeaRMC_S r;
    NmeaParseRMC(buffer, r, lastStatus);
    // Remembered so that a later RMC with an empty status field takes over this one.
    lastStatus = r.status;
    callback(this, NMEA_RMC, &r, user);
  } else if (IsType(buffer, "GLL")) {
    NmeaGLL_S r;
    NmeaParseGLL(buffer, r);
    callback(this, NMEA_GLL, &r, user);
  } else if (IsType(buffer, "VTG")) {
    NmeaVTG_S r;
    NmeaParseVTG(buffer, r);
    callback(this, NMEA_VTG, &r, user);
  }
}

// ---- parsers ---------------------------------------------------------------

bool NmeaParseGGA(const char* sentence, NmeaGGA_S& r)
{
  // The type is tested before any field is written, so a refused sentence leaves the record as it
  // was.
  if (!IsType(sentence, "GGA"))
    return false;
  auto f = SplitFields(sentence);
  r.time = Time(Field(f, 1));
  r.lat = Coord(Field(f, 2), Field(f, 3), 2);
  r.lon = Coord(Field(f, 4), Field(f, 5), 3);
  r.fixQuality = Digits(Field(f, 6), 0, 1);
  r.satellites = Field(f, 7).empty() ? 0 : Int(Field(f, 7));
  r.hdop = Real(Field(f, 8));
  r.altitude = Real(Field(f, 9));
  return true;
}

bool NmeaParseRMC(const char* sentence, NmeaRMC_S& r, char previousStatus)
{
  if (!IsType(sentence, "RMC"))
    return false;
  auto f = SplitFields(sentence);
  r.time = Time(Field(f, 1));
  r.status = Field(f, 2).empty() ? previousStatus : Char(Field(f, 2));
  r.lat = Coord(Field(f, 3), Field(f, 4), 2);
  r.lon = Coord(Field(f, 5), Field(f, 6), 3);
  r.speedKnots = Real(Field(f, 7));
  r.course = Real(Field(f, 8));
  std::string_view date = Field(f, 9);
  // An empty date leaves day, month and year untouched; "230394" gives 23, 3 and 94.
  if (!date.empty()) {
    r.day = Digits(date, 0, 2);
    r.month = Digits(date, 2, 2);
    r.year = Digits(date, 4, 2);
  }
  return true;
}

bool NmeaParseGLL(const char* sentence, NmeaGLL_S& r)
{
  if (!IsType(sentence, "GLL"))
    return false;
  auto f = SplitFields(sentence);
  r.lat = Coord(Field(f, 1), Field(f, 2), 2);
  r.lon = Coord(Field(f, 3), Field(f, 4), 3);
  r.time = Time(Field(f, 5));
  r.status = Char(Field(f, 6));
  // A sentence without the mode field gives 0 here.
  r.mode = Char(Field(f, 7));
  return true;
}

bool NmeaParseVTG(const char* sentence, NmeaVTG_S& r)
{
  if (!IsType(sentence, "VTG"))
    return false;
  auto f = SplitFields(sentence);
  // Unit letters read as numbers give 0.
  r.trueTrack = Real(Field(f, 1));
  r.trueUnit = Int(Field(f, 2));
  r.magTrack = Real(Field(f, 3));
  r.magUnit = Int(Field(f, 4));
  r.knots = Real(Field(f, 5));
  r.knotsUnit = Int(Field(f, 6));
  r.kmh = Real(Field(f, 7));
  r.kmhUnit = Int(Field(f, 8));
  r.mode = Char(Field(f, 9));
  return true;
}

bool NmeaParseGSA(const char* sentence, NmeaGSA_S& r)
{
  if (!IsType(sentence, "GSA"))
    return false;
  auto f = SplitFields(sentence);
  // Mode, fix type, twelve satellite slots, then PDOP, HDOP, VDOP.
  r.hasPdop = !Field(f, 15).empty();
  // The flags tell an empty field from a real zero, since Real returns 0 for both.
  r.hasHdop = !Field(f, 16).empty();
  r.hasVdop = !Field(f, 17).empty();
  r.pdop = Real(Field(f, 15));
  r.hdop = Real(Field(f, 16));
  r.vdop = Real(Field(f, 17));
  return true;
}

// ---- ports -----------------------------------------------------------------

int HsCOMOpenPort(int index, NmeaFraming_S* user, HsComPort_S** out, uint32_t* sysError)
{
  if (index < 0 || index >= kHsComPorts || !out || !sysError)
    return HSCOM_BAD_ARGUMENT;
  HsComPort_S* rec = &Ports()[index];
  if (rec->inUse.load(std::memory_order_acquire))
    return HSCOM_IN_USE;
  rec->index = index;
  *sysError = 0;
  // Ports are numbered from 1, so index 0 opens COM1.
  if (!rec->port.Open(index + 1, 4800, NoParity, 8, OneStopBit, NoFlowControl)) {
    *sysError = rec->port.LastError().m_dwError;
    return HSCOM_OPEN_FAILED;
  }
  // For failures once the port is open: the error is read before Close, which could replace it.
  auto fail = [&](int result) {
    *sysError = rec->port.LastError().m_dwError;
    rec->port.Close();
    return result;
  };
  // The current state is read first, so settings not assigned below keep their values.
  if (!rec->port.GetState(rec->dcb))
    return fail(HSCOM_GET_STATE_FAILED);
  rec->dcb.BaudRate = 4800;
  rec->dcb.ByteSize = 8;
  rec->dcb.Parity = NOPARITY;
  rec->dcb.StopBits = ONESTOPBIT;
  // Output is held while the device keeps CTS low; the write time-out bounds that wait.
  rec->dcb.fOutxCtsFlow = true;
  rec->dcb.fOutxDsrFlow = false;
  rec->dcb.fDtrControl = DTR_CONTROL_ENABLE;
  rec->dcb.fDsrSensitivity = false;
  rec->dcb.fOutX = false;
  rec->dcb.fInX = false;
  rec->dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!rec->port.SetState(rec->dcb))
    return fail(HSCOM_SET_STATE_FAILED);
  if (!rec->port.GetTimeouts(rec->savedTimeouts))
    return fail(HSCOM_TIMEOUTS_FAILED);
  rec->timeouts = COMMTIMEOUTS();
  // A read ends once a gap of more than 1 ms follows a byte, or after kReadStepMs on a silent
  // line, so data arrives promptly and the stop flag is still looked at.
  rec->timeouts.ReadIntervalTimeout = 1;
  rec->timeouts.ReadTotalTimeoutConstant = kReadStepMs;
  // A write that the line does not take within a second is given up.
  rec->timeouts.WriteTotalTimeoutConstant = kWriteWaitMs;
  if (!rec->port.SetTimeouts(rec->timeouts))
    return fail(HSCOM_TIMEOUTS_FAILED);
  if (!rec->port.Setup(2048, 2048))
    return fail(HSCOM_QUEUES_FAILED);
  if (!rec->port.SetDTR())
    return fail(HSCOM_DTR_FAILED);
  rec->user = user;
  // An earlier close leaves stop true, and the new threads would exit at once. This and user must
  // be set before the threads start.
  rec->stop.store(false, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(rec->writeLock);
    // Discards entries left over from an earlier use of the record.
    rec->writeRead = rec->writeWrite = 0;
  }
  try {
    rec->reader = std::thread(ReaderAndStatusProc, rec);
    rec->writer = std::thread(HsCOMWriterProc, rec);
  } catch (const std::system_error& e) {
    // The reader, when it started, is stopped with the port.
    *sysError = static_cast<uint32_t>(e.code().value());
    StopThreads(rec);
    rec->port.Close();
    return HSCOM_THREAD_FAILED;
  }
  // Marked in use only when both threads run. The reader may already have delivered sentences by
  // now, so the callback must be ready before the open.
  rec->inUse.store(true, std::memory_order_release);
  *out = rec;
  return HSCOM_OK;
}

void HsCOMClosePort(HsComPort_S* rec)
{
  if (!rec || !rec->inUse.load(std::memory_order_acquire))
    return;
  rec->inUse.store(false, std::memory_order_release);
  // Both threads must be gone before the port is closed and user is cleared, as they use them
  // without a lock.
  StopThreads(rec);
  rec->port.ClearDTR();
  rec->port.SetTimeouts(rec->savedTimeouts);
  rec->port.ClearWriteBuffer();
  rec->port.ClearReadBuffer();
  rec->port.Close();
  rec->user = nullptr;
}

// ---- the process-wide parser -----------------------------------------------

NmeaFraming_S& NmeaProcessFraming()
{
  return g_framing;
}

int NmeaParserInit(int index, NmeaSentenceFn callback, NmeaFraming_S** out, void* user)
{
  // Joins an earlier port's reader, so the reset below cannot race with it.
  NmeaParserClose();
  g_framing.enabled.store(false, std::memory_order_release);
  g_framing.Reset(callback, user);
  g_feedMode = index < 0;
  if (index >= 0) {
    HsComPort_S* rec = nullptr;
    uint32_t err = 0;
    int rc = HsCOMOpenPort(index, &g_framing, &rec, &err);
    if (rc != HSCOM_OK) {
      // HsCOMOpenPort has already cleaned up after itself here, g_parserPort stays null and *out
      // is not written.
      HsDebugOut(kyFmtA("HsCOMOpenPort rc=0x%x err=0x%x\n", rc, err).c_str());
      return 1;
    }
    g_parserPort = rec;
  }
  if (out)
    *out = &g_framing;
  return 0;
}

int NmeaParserFeed(const void* bytes, size_t count)
{
  if (!g_feedMode || !bytes)
    return 0;
  // While the framing is disabled the bytes are dropped but still counted as taken.
  if (g_framing.enabled.load(std::memory_order_acquire))
    g_framing.Bytes(static_cast<const uint8_t*>(bytes), count);
  return static_cast<int>(count);
}

void NmeaParserClose()
{
  if (g_parserPort) {
    // Returns after the reader is joined, so no callback from this port follows.
    HsCOMClosePort(g_parserPort);
    g_parserPort = nullptr;
  }
  g_feedMode = false;
}
