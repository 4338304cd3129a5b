/*
 * Fetches a logger's memory block by block and decodes it into points, two steps that share
 * nothing but a LogStream. ReadAllBlocks arms waitState and bytesExpected under collectLock, sends
 * a request and polls while the reader thread gathers the answer in collected. Attach has to come
 * first, as it starts that thread. DecodeLogDataBlocks needs no port and works on the whole blocks
 * the stream holds.
 */
#include "CLogDataReader.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "devClock.h"
#include "kyEndian.h"
#include "kyAStr.h"

namespace {

constexpr int kPassPauseMs = 50;
// An empty queue gets a second look after this pause before a pass is given up, so a short gap
// inside a block does not cost the longer pause between passes.
constexpr int kQueueGraceMs = 10;
constexpr int kReaderPollMs = 5;

// Record layout.
constexpr int kRecordSize = 46;
// Offsets in bytes. The two floats take four bytes each (15 to 18 and 19 to 22), and the last side
// letter at 45 is the final byte of the record.
constexpr int kDateAt = 0, kTimeAt = 7, kHeightAt = 15, kSpeedAt = 19;
constexpr int kLatAt = 23, kLatSideAt = 33, kLonAt = 34, kLonSideAt = 45;

// Four bytes are enough to tell the 0xFF and 0xAA markers from a point, whose date starts with
// ASCII digits.
bool AllBytes(const uint8_t* p, uint8_t value) { return p[0] == value && p[1] == value && p[2] == value && p[3] == value; }

// The decimal number (optional sign, digits, optional fraction) that starts
// at `at` inside the record; it ends at the first byte that does not belong
// to it, or at the record's end.
double NumberAt(const uint8_t* record, int at)
{
  int i = at;
  bool negative = false;
  if (i < kRecordSize && (record[i] == '-' || record[i] == '+'))
    negative = record[i++] == '-';
  double value = 0;
  for (; i < kRecordSize && record[i] >= '0' && record[i] <= '9'; ++i)
    value = value * 10 + (record[i] - '0');
  if (i < kRecordSize && record[i] == '.') {
    double scale = 0.1;
    for (++i; i < kRecordSize && record[i] >= '0' && record[i] <= '9'; ++i, scale /= 10)
      value += (record[i] - '0') * scale;
  }
  return negative ? -value : value;
}

// The number's integer part; a field of damaged memory may hold more digits
// than a long takes, and those saturate.
long IntegerAt(const uint8_t* record, int at)
{
  const double v = NumberAt(record, at);
  // 9.2e18 lies just under 2^63 (about 9.223e18). Casting a double beyond the range of long is
  // undefined, so such values never reach the cast.
  if (v >= 9.2e18)
    return std::numeric_limits<long>::max();
  if (v <= -9.2e18)
    return std::numeric_limits<long>::min();
  return static_cast<long>(v);
}

// ddmm.mmmm (or dddmm.mmmm) as degrees.
double Degrees(double v)
{
  // For example 4807.038 gives 48 whole degrees and 7.038 minutes, and 7.038 / 60 makes it
  // 48.1173.
  const double degrees = std::trunc(v / 100);
  return degrees + (v - degrees * 100) / 60;
}

// A point record; false when a check refuses it.
bool DecodeRecord(const uint8_t* r, LogPoint_S& point)
{
  const long date = IntegerAt(r, kDateAt);
  const long time = IntegerAt(r, kTimeAt);
  // The date reads as ddmmyy: 150324 gives day 15, month 1503 % 100 = 3 and year 2024. The time is
  // split the same way, so 93015 is 09:30:15.
  const int day = static_cast<int>(date / 10000), month = static_cast<int>((date / 100) % 100);
  const int year = 2000 + static_cast<int>(date % 100);
  const int hour = static_cast<int>(time / 10000), minute = static_cast<int>((time / 100) % 100);
  const int second = static_cast<int>(time % 100);
  double latitude = Degrees(NumberAt(r, kLatAt));
  double longitude = Degrees(NumberAt(r, kLonAt));
  if (r[kLatSideAt] == 'S')
    latitude = -latitude;
  if (r[kLonSideAt] == 'W')
    longitude = -longitude;
  // Only a record with both coordinates at zero is refused as empty; a point on the equator or on
  // the prime meridian passes.
  if (year < 2000 || hour > 23 || minute > 59 || second > 59 || (latitude == 0 && longitude == 0) ||
      longitude < -180 || longitude > 180 || latitude < -90 || latitude > 90)
    return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  point.Clear();
  // timegm takes the fields as UTC, so the result does not depend on the time zone of the
  // computer.
  point.time = static_cast<int64_t>(timegm(&tm));
  point.valid = 1;
  point.latitude = latitude;
  point.longitude = longitude;
  point.height = LeFloat(r + kHeightAt);
  point.speed = LeFloat(r + kSpeedAt);
  return true;
}

}  // namespace

CLogDataReader::CLogDataReader(int vendorType_, int portNumber_, int baud_)
    : vendorType(vendorType_), portNumber(portNumber_), baud(baud_)
{
}

CLogDataReader::~CLogDataReader() { Detach(); }

int CLogDataReader::Attach(CSerialPort* newPort, int newModelId)
{
  if (!newPort || !newPort->IsOpen() || newModelId != kModelId)
    return 1;
  // A different port replaces the old one, which Detach closes and deletes. For the same port only
  // the thread is stopped, since Detach would delete the very port about to be used.
  if (newPort != port)
    Detach();
  else if (readerThread.joinable()) {
    stopReader.store(true, std::memory_order_release);
    readerThread.join();
  }
  port = newPort;
  modelId = newModelId;
  // Relaxed stores suffice here: no reader runs at this point, and starting the thread publishes
  // them to it.
  waitState.store(kIdle, std::memory_order_relaxed);
  bytesExpected = 0;
  if (collected)
    collected->Clear();
  if (!receiveBuffer)
    receiveBuffer.reset(new uint8_t[kAnswerSize]);
  stopReader.store(false, std::memory_order_relaxed);
  readerThread = std::thread([this] { i_ReaderLoop(); });
  return 0;
}

void CLogDataReader::Detach()
{
  // The thread must be joined before the port goes, because the reader uses the port without a
  // lock.
  if (readerThread.joinable()) {
    stopReader.store(true, std::memory_order_release);
    readerThread.join();
    stopReader.store(false, std::memory_order_relaxed);
  }
  if (port) {
    port->Close();
    delete port;
    port = nullptr;
  }
}

void CLogDataReader::i_ReaderLoop()
{
  while (!stopReader.load(std::memory_order_acquire)) {
    i_ReadPass();
    devSleepMs(kPassPauseMs);
  }
}

void CLogDataReader::i_ReadPass()
{
  while (!stopReader.load(std::memory_order_acquire)) {
    int queued = port->BytesWaiting();
    if (queued == 0) {
      devSleepMs(kQueueGraceMs);
      queued = port->BytesWaiting();
    }
    if (queued <= 0)
      return;  // nothing more, or a serial error
    const int n = port->Read(receiveBuffer.get(), static_cast<uint32_t>(queued < kAnswerSize ? queued : kAnswerSize));
    if (n <= 0)
      return;
    i_Collect(receiveBuffer.get(), n);
  }
}

void CLogDataReader::i_Collect(const uint8_t* bytes, int n)
{
  // Held for the whole chunk, so ReadAllBlocks cannot clear or re-arm the collection halfway
  // through it.
  std::lock_guard<std::mutex> guard(collectLock);
  int i = 0;
  while (i < n) {
    const int32_t state = waitState.load(std::memory_order_acquire);
    if ((state & 1) == 0)
      return;  // nobody collects: the bytes are dropped
    if (!collected)
      return;
    // With 100 bytes expected and 150 at hand, 100 are appended and the state goes from 5 to 6;
    // the next turn sees an even state and drops the other 50.
    const int take = bytesExpected < n - i ? bytesExpected : n - i;
    if (take > 0) {
      collected->Append(take, bytes + i);
      bytesExpected -= take;
      i += take;
    }
    if (bytesExpected <= 0)
      waitState.store(state + 1, std::memory_order_release);
  }
}

DeviceResult CLogDataReader::ReadAllBlocks(LogStream& sink, DeviceProgress_S& progress)
{
  const bool reporting = progress.callback != nullptr;
  if (reporting)
    progress.Report(DEVPROG_READ_LOG);
  const int start = progress.pos;
  const int range = progress.max - start;
  DeviceResult result = DEVRES_OK;
  for (int i = 0; i < kBlockCount && result == DEVRES_OK; ++i) {
    if (reporting) {
      // From 0 to 100, block 16 of 32 gives 50. The last block would give 100 and is held at 99,
      // which leaves the maximum to the final report. The 64-bit product cannot overflow.
      int pos = start + static_cast<int>(static_cast<int64_t>(range) * (i + 1) / kBlockCount);
      if (pos > progress.max - 1)
        pos = progress.max - 1;
      if (!progress.ReportAt(pos, DEVPROG_BYTES, i + 1, kBlockCount)) {
        result = DEVRES_CANCELLED;
        break;
      }
    }
    {
      // Armed before the request is written, as bytes that arrive in an even state are lost.
      std::lock_guard<std::mutex> guard(collectLock);
      if (!collected)
        collected.reset(new kyFileBuf_C(kyFileBuf_C::modeSave));
      else
        collected->Clear();
      bytesExpected = kAnswerSize;
      waitState.store(kCollectBlock, std::memory_order_release);
    }
    kyAStr_C request;
    request.Format("$LOG_DATA_READ,%d,%d\r\n", i, i);
    if (port)
      port->Write(request.GetBuffer(), static_cast<uint32_t>(request.GetLength()));  // an error shows as a missing block

    // Cancel is asked on every poll: a logger pulled out would hold it for the
    // whole time-out. A port that has gone ends the wait by itself.
    const int64_t sentAt = devNowMs();
    bool cancelled = false;
    while (waitState.load(std::memory_order_acquire) != kBlockDone && devNowMs() - sentAt <= kBlockTimeoutMs) {
      cancelled = progress.CancelAsked();
      if (cancelled || (port && port->IsGone()))
        break;
      devPollWait(kReaderPollMs);
    }

    // Locked again so that late bytes cannot grow the buffer while it is checked and written.
    std::lock_guard<std::mutex> guard(collectLock);
    const bool whole = waitState.load(std::memory_order_acquire) == kBlockDone && collected->GetUsed() == kAnswerSize;
    // A block that came whole is kept even if a Cancel was seen. Writing kBlockSize bytes leaves
    // off the four at the end of the answer.
    if (!whole || !sink.Write(collected->GetData(), kBlockSize))
      result = cancelled ? DEVRES_CANCELLED : DEVRES_READ_FAILED;
    waitState.store(kIdle, std::memory_order_release);
    bytesExpected = 0;
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_READ_LOG);
  return result;
}

int DecodeLogDataBlocks(LogStream& sink, LogPointBuffer& points)
{
  const int64_t length = sink.GetLength();
  if (length <= 0 || length % CLogDataReader::kBlockSize != 0 || !sink.Seek(0))
    return 0;
  std::vector<uint8_t> block(CLogDataReader::kBlockSize);
  int count = 0;
  while (sink.Read(block.data(), block.size()) == block.size()) {
    // A block starts with two little-endian 16-bit offsets, the first record and the end of the
    // records.
    const uint16_t first = Le16(&block[0]);
    if (first == 0xFFFF)
      continue;  // an empty block
    const int end = Le16(&block[2]);
    bool separator = false;
    // A record must lie inside the block, whatever the header says.
    for (int at = first; at < end && at + kRecordSize <= CLogDataReader::kBlockSize; at += kRecordSize) {
      const uint8_t* record = &block[static_cast<size_t>(at)];
      // Unwritten memory: nothing follows in this block.
      if (AllBytes(record, 0xFF))
        break;
      if (AllBytes(record, 0xAA)) {
        separator = true;
        continue;
      }
      LogPoint_S point;
      // A refused record leaves the separator pending, so the break is passed on to the next good
      // point of the block.
      if (!DecodeRecord(record, point))
        continue;
      ++count;
      points.Append(point, false, separator);
      separator = false;
    }
  }
  return count;
}
