#include "LogMemoryDownload.h"

#include <cstring>
#include <mutex>

#include "LoggerReplies.h"
#include "LoggerSettingsSeq.h"
#include "devClock.h"
#include "kyByteBuf.h"

namespace {

// Wait states of a chunk read: asked, complete, acknowledged with data missing.
constexpr int kMainChunkWait = 159;
constexpr int kWrappedChunkWait = 143;
// Bytes per data reply.
constexpr int kMtkDataBytes = 2048;
constexpr int kZevDataBytes = 128;
constexpr int kDownloadPollMs = 5;

constexpr int kFastBaud = 460800;
constexpr int kFastestBaud = 921600;
constexpr int kJomiraBaud = 115200;
const char kJomira[] = "GL-Jomira";

// Guards the chunk fields and chunkBuffer between an engine's reader thread
// and the thread that reads the chunk. Chunk reads are short and engines few:
// one lock serves all.
std::mutex g_chunkLock;

bool Is(const kyAStr_C& field, const char* text) { return std::strcmp(field.GetBuffer(), text) == 0; }

// A data reply <address>,<data> (fields 3 and 4): appended when it carries
// exactly `bytes` bytes (one extra digit is ignored) for the address expected
// next, and the chunk read still waits in `wait`.
void AppendData(CLoggerProtocol& e, int wait, int bytes)
{
  const kyAStr_C& data = e.Field(4);
  if (data.GetLength() != 2 * bytes && data.GetLength() != 2 * bytes + 1)
    return;
  const uint32_t address = static_cast<uint32_t>(HexToInt(e.Field(3)));
  std::lock_guard<std::mutex> guard(g_chunkLock);
  if (e.CurrentWait() != wait || !e.Chunk().buffer || address != e.Chunk().next)
    return;
  HexToBytes(data, e.Chunk().hex, bytes);
  if (e.Chunk().buffer->Append(bytes, e.Chunk().hex))
    e.Chunk().next += static_cast<uint32_t>(bytes);
}

// Moves the chunk read on from `wait`: + 1 when every byte came, + 2 when some are missing.
void CompleteChunk(CLoggerProtocol& e, int wait)
{
  int next;
  {
    std::lock_guard<std::mutex> guard(g_chunkLock);
    next = e.Chunk().next > e.Chunk().end ? wait + 1 : wait + 2;
  }
  e.MoveWait(wait, next);
}

// PMTK182,8 data replies and the acknowledgement PMTK001,182,7,3; true when
// the sentence belonged to the chunk read.
bool OnMtkChunk(CLoggerProtocol& e, int wait)
{
  if (e.CurrentWait() != wait)
    return false;
  const kyAStr_C& address = e.Field(1);
  if (Is(address, "PMTK182") && e.FieldCount() == 4 && Is(e.Field(2), "8")) {
    AppendData(e, wait, kMtkDataBytes);
    return true;
  }
  if (Is(address, "PMTK001") && e.FieldCount() >= 4 && e.Field(2).ToInt() == 182 && e.Field(3).ToInt() == 7 &&
      e.Field(4).ToInt() == 3) {
    CompleteChunk(e, wait);
    return true;
  }
  return false;
}

void MainMtk(CLoggerProtocol& e)
{
  if (!OnMtkChunk(e, kMainChunkWait) && LoggerMainReplies()->onMtk)
    LoggerMainReplies()->onMtk(e);
}

void MainZev(CLoggerProtocol& e)
{
  if (LoggerMainReplies()->onZev)
    LoggerMainReplies()->onZev(e);
}

void MainWexlan(CLoggerProtocol& e)
{
  if (LoggerMainReplies()->onWexlan)
    LoggerMainReplies()->onWexlan(e);
}

void WrappedMtk(CLoggerProtocol& e)
{
  if (!OnMtkChunk(e, kWrappedChunkWait) && LoggerWrappedReplies()->onMtk)
    LoggerWrappedReplies()->onMtk(e);
}

// PZEV182,8 replies of 128 bytes; the last one of the chunk completes it.
void WrappedZev(CLoggerProtocol& e)
{
  if (e.CurrentWait() == kWrappedChunkWait && Is(e.Field(1), "PZEV182") && e.FieldCount() == 4 &&
      Is(e.Field(2), "8")) {
    AppendData(e, kWrappedChunkWait, kZevDataBytes);
    bool complete;
    {
      std::lock_guard<std::mutex> guard(g_chunkLock);
      complete = e.Chunk().buffer && e.Chunk().next > e.Chunk().end;
    }
    if (complete)
      e.AckWait(kWrappedChunkWait);
    return;
  }
  if (LoggerWrappedReplies()->onZev)
    LoggerWrappedReplies()->onZev(e);
}

void WrappedWexlan(CLoggerProtocol& e)
{
  if (LoggerWrappedReplies()->onWexlan)
    LoggerWrappedReplies()->onWexlan(e);
}

const LoggerReplyHandlers_S kMain = {MainMtk, MainZev, MainWexlan};
const LoggerReplyHandlers_S kWrapped = {WrappedMtk, WrappedZev, WrappedWexlan};

// The chunk read of both families: `request` is the command address and
// sub-command ("PMTK182,7"), `wait` the chunk's wait state.
int ReadChunk(CLoggerProtocol& e, uint32_t start, LogStream& file, const char* request, int wait)
{
  if (!e.IsAttached())
    return DEVRES_READ_FAILED;
  {
    std::lock_guard<std::mutex> guard(g_chunkLock);
    delete e.Chunk().buffer;
    e.Chunk().buffer = new kyFileBuf_C(kyFileBuf_C::modeSave);
    e.Chunk().start = start;
    e.Chunk().next = start;
    e.Chunk().end = start + kLogChunkSize - 1;
  }
  const uint32_t end = start + kLogChunkSize;
  kyAStr_C body;
  auto ask = [&](uint32_t from, bool again) {
    body.Format("%s,%X,%X", request, from, end - from);
    e.BeginWait(wait);
    e.SendSentence(e.FrameSentence(body), again);
  };
  auto next = [&] {
    std::lock_guard<std::mutex> guard(g_chunkLock);
    return e.Chunk().next;
  };

  ask(start, false);
  int tries = kChunkTries;
  uint32_t lastSeen = start;
  int64_t sentAt = devNowMs();
  bool complete = false;
  bool cancelled = false;
  for (;;) {
    const int state = e.CurrentWait();
    if (state == wait + 1) {
      complete = true;
      break;
    }
    // Asked on every poll: a logger pulled out mid-chunk would otherwise hold
    // Cancel for all the re-requests' time-outs.
    if (e.Cancelled()) {
      cancelled = true;
      break;
    }
    // A logger pulled out answers no re-request: the read failed.
    if (e.LineGone())
      break;
    if (state == wait + 2) {
      // Acknowledged with data missing: ask for the rest, unless nothing has
      // come for too many tries.
      const uint32_t cur = next();
      if (cur < lastSeen)
        break;
      if (cur == lastSeen) {
        if (tries == 0)
          break;
        --tries;
      } else {
        tries = kChunkTries;
        lastSeen = cur;
      }
      ask(cur, true);
      sentAt = devNowMs();
    } else if (devNowMs() - sentAt > kChunkTimeoutMs) {
      // Neither data nor acknowledgement for a while.
      if (tries == 0)
        break;
      const uint32_t cur = next();
      tries = cur == lastSeen ? tries - 1 : kChunkTries;
      lastSeen = cur;
      ask(cur, true);
      sentAt = devNowMs();
    }
    devPollWait(kDownloadPollMs);
  }
  e.EndWait();

  int result = cancelled ? DEVRES_CANCELLED : DEVRES_READ_FAILED;
  std::lock_guard<std::mutex> guard(g_chunkLock);
  // A chunk that could not be stored whole is a failed chunk too.
  if (complete && e.Chunk().buffer->GetUsed() == static_cast<int>(kLogChunkSize) &&
      file.Write(e.Chunk().buffer->GetData(), kLogChunkSize))
    result = DEVRES_OK;
  delete e.Chunk().buffer;
  e.Chunk().buffer = nullptr;
  e.Chunk().start = e.Chunk().end = e.Chunk().next = 0;
  return result;
}

// The position of a chunk at `done` of `total`: inside [start, max - 1].
int ChunkPosition(int start, int max, uint32_t done, uint32_t total)
{
  int pos = start;
  if (total > 0)
    pos = start + static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * (max - start));
  if (pos > max - 1)
    pos = max - 1;
  return pos < start ? start : pos;
}

DeviceResult DownloadFinish(DeviceProgress_S& p, DeviceResult result)
{
  p.pos = p.max;
  p.Report(DEVPROG_READ_LOG);
  return result;
}

void TakeDeviceName(const DeviceSettings_S& settings, kyAStr_C& deviceName)
{
  if (settings.deviceNameRead == 1 && !settings.deviceName.IsEmpty())
    deviceName = settings.deviceName;
}

// The rest of a firmware text after `skip` characters as a version in
// thousandths ("1.94" gives 1940); 0 when it does not start with a number.
int VersionAfter(const char* text, size_t skip)
{
  if (std::strlen(text) < skip)
    return 0;
  const char* p = text + skip;
  long whole = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p, digits = true)
    whole = whole < 1000000 ? whole * 10 + (*p - '0') : whole;
  int fraction = 0;
  if (*p == '.') {
    int scale = 100;
    for (++p; *p >= '0' && *p <= '9'; ++p, digits = true) {
      fraction += (*p - '0') * scale;
      scale /= 10;
    }
  }
  return digits ? static_cast<int>(whole * 1000 + fraction) : 0;
}

}  // namespace

const LoggerReplyHandlers_S* LogDownloadMainReplies() { return &kMain; }
const LoggerReplyHandlers_S* LogDownloadWrappedReplies() { return &kWrapped; }

int UseLogDownloadReplies(CLoggerProtocol& e)
{
  if (!e.IsAttached())
    return DEVRES_NO_CONNECTION;
  const bool wrapped = e.IsWrappedFamily();
  const int modelId = e.ModelId();
  LoggerTransport_I* transport = e.CallerTransport();
  CSerialPort* port = e.ReleasePort();
  e.SetReplyHandlers(&kMain, &kWrapped);
  const int r = transport ? e.AttachTransport(transport, modelId, wrapped)
                          : wrapped ? e.AttachWrapped(port, modelId) : e.Attach(port, modelId);
  if (r != 0 && port) {
    port->Close();
    delete port;
  }
  return r;
}

int ReadLogChunk(CLoggerProtocol& e, uint32_t address, LogStream& file)
{
  return ReadChunk(e, address, file, "PMTK182,7", kMainChunkWait);
}

int ReadLogChunkWrapped(CLoggerProtocol& e, uint32_t address, LogStream& file)
{
  return ReadChunk(e, address, file, "PZEV182,7", kWrappedChunkWait);
}

uint32_t LogDownloadLastAddress(uint32_t memoryUsed, uint32_t memorySize)
{
  const uint32_t a = (memoryUsed + 0xFFFE) & ~0xFFFFu;
  return a + 0xFFFF < memorySize ? a + 0xFFFF : a - 1;
}

bool IsFastDownloadFirmware(const char* firmware)
{
  if (!firmware || !*firmware)
    return false;
  // The version stands after the marker when the text starts with it, which
  // is where the loggers put it.
  if (std::strstr(firmware, "B-core_"))
    return VersionAfter(firmware, 7) >= 1100;
  if (std::strstr(firmware, "M-core_"))
    return VersionAfter(firmware, 7) >= 2000;
  if (std::strstr(firmware, "Mcore_"))
    return VersionAfter(firmware, 6) >= 2000;
  return std::strstr(firmware, kJomira) != nullptr;
}

namespace {

// How a download ends when the settings read before the memory failed: a
// Cancel is no failure, and a logger quiet or pulled out failed the read, as
// it does during a chunk.
DeviceResult SettingsReadEnd(CLoggerProtocol& e, DeviceResult result)
{
  if (e.Cancelled())
    return DEVRES_CANCELLED;
  return result == DEVRES_NO_ANSWER || e.LineGone() ? DEVRES_READ_FAILED : result;
}

}  // namespace

DeviceResult DownloadLogMemory(CLoggerProtocol& e, LogStream& file, DeviceSettings_S& settings,
                               DeviceProgress_S& progress, kyAStr_C& deviceName)
{
  const int start = progress.pos;
  const int max = progress.max;
  const LoggerCancelScope_C cancelScope(e, progress);
  progress.Report(DEVPROG_READ_LOG);
  DeviceProgress_S silent;
  DeviceResult result = ReadSettingsSeq(e, settings, silent);
  if (result != DEVRES_OK)
    return SettingsReadEnd(e, result);
  TakeDeviceName(settings, deviceName);
  if (settings.logRecordCount < 1)
    return DownloadFinish(progress, DEVRES_OK);
  if (UseLogDownloadReplies(e) != 0)
    return DownloadFinish(progress, DEVRES_NO_CONNECTION);

  // The logger stops logging while its memory is read.
  e.SetLogSwitch(false);
  const uint32_t memorySize = e.MemorySize();
  const uint32_t last = LogDownloadLastAddress(static_cast<uint32_t>(settings.memoryUsed), memorySize);
  const bool jomira = settings.firmware.Find(kJomira) >= 0;

  bool read = true;
  e.SetPacedSend(IsFastDownloadFirmware(settings.firmware.GetBuffer()));
  if (e.IsPacedSend()) {
    const int speed = jomira ? kFastestBaud : kFastBaud;
    e.SetDeviceBaud(speed);
    result = e.SetLinkSpeed(speed);
    if (result != DEVRES_OK) {
      e.SetPacedSend(false);
      read = false;
    }
  }

  if (read) {
    uint32_t address = 0;
    do {
      if (!progress.ReportAt(ChunkPosition(start, max, address, last), DEVPROG_BYTES, static_cast<int>(address),
                             static_cast<int>(last + 1))) {
        result = DEVRES_CANCELLED;
        break;
      }
      result = ReadLogChunk(e, address, file);
      if (result != DEVRES_OK)
        break;
      address += kLogChunkSize;
    } while (address < last);
  }

  // Wrap-around: the sector after the one being written holds older data
  // (not erased) once the logger has gone round; then read the rest too.
  if (read && result == DEVRES_OK && last + 1 < memorySize) {
    const int64_t length = file.GetLength();
    uint8_t probe[2] = {0xFF, 0xFF};
    if (length - 0x10000 > 0 && file.Seek(length - 0x10000) && file.Read(probe, 2) == 2 &&
        !(probe[0] == 0xFF && probe[1] == 0xFF)) {
      const int wrapStart = start + static_cast<int>(static_cast<int64_t>(max - start) * last / memorySize);
      progress.SetRange(wrapStart, max);
      file.SeekToEnd();
      progress.Report(DEVPROG_READ_LOG);
      for (uint32_t address = last + 1; address < memorySize - 1; address += kLogChunkSize) {
        if (!progress.ReportAt(ChunkPosition(wrapStart, max, address, memorySize - 1), DEVPROG_BYTES,
                               static_cast<int>(address), static_cast<int>(memorySize))) {
          result = DEVRES_CANCELLED;
          break;
        }
        result = ReadLogChunk(e, address, file);
        if (result != DEVRES_OK)
          break;
      }
    } else {
      file.SeekToEnd();
    }
  }

  if (e.IsPacedSend()) {
    const int speed = jomira ? kJomiraBaud : e.BaudRate();
    e.SetDeviceBaud(speed);
    e.SetLinkSpeed(speed);
    e.SetPacedSend(false);
  }
  e.SetLogSwitch(true);
  return DownloadFinish(progress, result);
}

DeviceResult DownloadLogWrapped(CLoggerProtocol& e, LogStream& file, DeviceSettings_S& settings,
                                DeviceProgress_S& progress, kyAStr_C& deviceName)
{
  const int start = progress.pos;
  const int max = progress.max;
  const LoggerCancelScope_C cancelScope(e, progress);
  progress.Report(DEVPROG_READ_LOG);
  DeviceProgress_S silent;
  DeviceResult result = ReadSettingsWrapped(e, settings, silent);
  if (result != DEVRES_OK)
    return SettingsReadEnd(e, result);
  TakeDeviceName(settings, deviceName);
  if (settings.logRecordCount < 1 || settings.memoryUsed <= 1)
    return DownloadFinish(progress, DEVRES_OK);
  if (UseLogDownloadReplies(e) != 0)
    return DownloadFinish(progress, DEVRES_NO_CONNECTION);

  // The wrapped family's log starts at 0x10000.
  const uint32_t base = 0x10000;
  const uint32_t last = ((static_cast<uint32_t>(settings.memoryUsed) + 0xFFFE) & ~0xFFFFu) - 1;
  if (last > base) {
    for (uint32_t address = base; address < last; address += kLogChunkSize) {
      if (!progress.ReportAt(ChunkPosition(start, max, address - base, last - base), DEVPROG_BYTES,
                             static_cast<int>(address - base), static_cast<int>(last + 1 - base))) {
        result = DEVRES_CANCELLED;
        break;
      }
      result = ReadLogChunkWrapped(e, address, file);
      if (result != DEVRES_OK)
        break;
    }
  }
  return DownloadFinish(progress, result);
}
