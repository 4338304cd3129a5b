/*
 * Runs the serial dialogue with the device on two threads that meet in m_wait. A command clears
 * the old answer, stores the wait state for the answer it expects, writes its bytes and polls
 * until the state is 0. The reader thread passes incoming bytes through the framer, stores
 * finished lines and replies under the mutex, and then moves the state on. Connect must succeed
 * first, since it starts the reader and its device check fills the memory size that
 * ReadTrackMemory relies on. Public operations leave the progress at its maximum on most paths,
 * even after a failure.
 */
#include "CKestoraLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devClock.h"
#include "platDirs.h"
#include "platFileOps.h"
#include "kyEndian.h"

namespace {

constexpr uint8_t kNak = 0x15, kAck = 0x06;
// A block whose checksum fails is asked for again (NAK) this many times.
constexpr int kBlockAttempts = 3;

// In the program's own state folder (never a fixed name in the shared
// temporary folder), made private and never through a link.
FILE* OpenKestoraTrace()
{
  return plat::FopenPrivate(plat::StateDir() + "/KESTORA_COM_LOG.txt", O_RDWR | O_TRUNC, "w+b");
}

bool BeginsWith(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

}  // namespace

CKestoraLink::CKestoraLink(int vendorType, int portNumber, int baud, bool trace)
    : m_vendorType(vendorType), m_portNumber(portNumber), m_baud(baud)
{
  if (trace)
    m_trace = OpenKestoraTrace();
}

CKestoraLink::~CKestoraLink()
{
  // The reader thread writes to the trace, so it has to be joined here before the file is closed.
  Disconnect();
  if (m_trace)
    std::fclose(m_trace);
}

// ---- receiver

std::vector<std::string> CKestoraLink::Lines()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::vector<std::string>(m_received.begin(), m_received.end());
}

std::vector<uint8_t> CKestoraLink::Reply()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reply;
}

void CKestoraLink::i_ReadInput()
{
  int waiting = m_port->BytesWaiting();
  // An empty port gets one more look after 10 ms, which spares a pass when bytes are just
  // arriving.
  if (waiting == 0) {
    devSleepMs(10);
    waiting = m_port->BytesWaiting();
  }
  if (waiting <= 0)
    return;
  if (waiting > kBufferSize)
    waiting = kBufferSize;
  const int got = m_port->Read(m_readBuffer, uint32_t(waiting));
  if (got <= 0)
    return;
  if (m_trace)
    std::fwrite(m_readBuffer, 1, size_t(got), m_trace);
  int wait = m_wait.load(std::memory_order_acquire);
  KestoraFramer::Output out;
  const int after = m_framer.Feed(m_readBuffer, size_t(got), wait, out);
  // The answer is stored before the state moves on below. Once i_Wait sees 0, Lines and Reply
  // therefore already hold the complete answer.
  if (!out.lines.empty() || out.replied) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.insert(m_received.end(), out.lines.begin(), out.lines.end());
    if (out.replied)
      m_reply = std::move(out.reply);
  }
  // Only the state this read started from is moved on: a command that gave
  // up and started another keeps its own.
  if (after != wait)
    m_wait.compare_exchange_strong(wait, after, std::memory_order_acq_rel);
}

void CKestoraLink::i_ReaderThreadProc()
{
  while (!m_stop.load(std::memory_order_acquire)) {
    if (m_port)
      i_ReadInput();
    devSleepMs(5);
  }
}

// ---- commands

void CKestoraLink::i_ClearReceived()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.clear();
  m_reply.clear();
}

bool CKestoraLink::SendCommand(const uint8_t* bytes, int n, bool raw)
{
  uint8_t buf[512] = {};
  int len = 0;
  if (!raw)
    buf[len++] = '$';
  // The payload stops at length 509 so that CR and LF still fit in the 512 bytes. A command '3'
  // goes out as the four bytes "$3", CR, LF; a raw command gets no framing.
  for (int i = 0; i < n && len < 509; ++i)
    buf[len++] = bytes[i];
  if (!raw) {
    buf[len++] = '\r';
    buf[len++] = '\n';
  }
  // A failed write is reported to the command, which then fails.
  return m_port && m_port->Write(buf, uint32_t(len)) == len;
}

bool CKestoraLink::i_Wait(int64_t waitMs, int64_t pollMs, DeviceProgress_S* progress)
{
  const int64_t start = devNowMs();
  int polls = 0;
  while (m_wait.load(std::memory_order_acquire) != 0 && devNowMs() - start <= waitMs) {
    devPollWait(pollMs);
    if (progress)
      progress->ReportPosition(++polls % 100, DEVPROG_CLEAR_LOG);
  }
  // The state is read once more, so an answer that arrived during the last poll still counts after
  // the time has run out.
  return m_wait.load(std::memory_order_acquire) == 0;
}

int CKestoraLink::QueryMemory()
{
  i_ClearReceived();
  // The state must be set before the command is sent, because the framer drops bytes that arrive
  // in state 0. From 4 it goes to 2 after the "OK!" line and to 0 after the four size bytes.
  m_wait.store(4, std::memory_order_release);
  const uint8_t cmd = '3';
  if (!SendCommand(&cmd, 1, false) || !i_Wait(1000, 50))
    return DEVRES_NO_ANSWER;
  std::vector<std::string> lines = Lines();
  std::vector<uint8_t> reply = Reply();
  if (lines.size() != 1 || !BeginsWith(lines[0], "OK!") || reply.size() != 4)
    return DEVRES_NO_ANSWER;
  const uint32_t used = Be32(reply.data());
  // The cap keeps a huge answer from turning negative; it stays above kMemorySize, so
  // ReadTrackMemory refuses it. The percentage is computed in 64 bits: 2097152 bytes used gives
  // 50.
  m_settings.memoryUsed = int32_t(used > 0x7FFFFFFF ? 0x7FFFFFFF : used);
  m_settings.memoryUsedPercent = int32_t(uint64_t(m_settings.memoryUsed) * 100 / kMemorySize);
  return DEVRES_OK;
}

int CKestoraLink::StartTransfer()
{
  i_ClearReceived();
  m_wait.store(1, std::memory_order_release);
  const uint8_t cmd = m_vendorType == 5 ? '9' : '1';
  if (!SendCommand(&cmd, 1, false) || !i_Wait(1000, 5))
    return DEVRES_NO_ANSWER;
  std::vector<std::string> lines = Lines();
  return lines.size() == 1 && BeginsWith(lines[0], "OK!") ? DEVRES_OK : DEVRES_NO_ANSWER;
}

// The count tells the caller how to go on: 128 means data was appended, 0 with DEVRES_OK is the
// end of the transfer, and -1 is a bad checksum worth another request. A count of 0 with
// DEVRES_NO_ANSWER is a timeout, a failed write or an unusable reply, which ReadTrackMemory does
// not retry.
int CKestoraLink::RequestBlock(bool first, std::vector<uint8_t>& file, int& count, bool nak)
{
  count = 0;
  i_ClearReceived();
  m_framer.ClearCollected();
  m_wait.store(5, std::memory_order_release);
  const uint8_t cmd = (first || nak) ? kNak : kAck;
  if (!SendCommand(&cmd, 1, true) || !i_Wait(1000, 5))
    return DEVRES_NO_ANSWER;
  std::vector<uint8_t> reply = Reply();
  if (reply.size() == 10 && reply[0] == KestoraFramer::kEot)
    return DEVRES_OK;
  if (reply.size() != 132)
    return DEVRES_NO_ANSWER;
  // Data bytes 3 to 130 are summed modulo 256 and compared with byte 131. A block of 128 bytes
  // 0xFF sums to 32640, so its checksum is 0x80.
  uint8_t sum = 0;
  for (int i = 3; i < 131; ++i)
    sum = uint8_t(sum + reply[size_t(i)]);
  if (sum != reply[131]) {
    ++m_badBlocks;
    count = -1;  // corrupted: the caller asks for it again
    return DEVRES_NO_ANSWER;
  }
  file.insert(file.end(), reply.begin() + 3, reply.begin() + 131);
  count = kBlockData;
  return DEVRES_OK;
}

void CKestoraLink::EndTransfer()
{
  const uint8_t cmd[2] = {kNak, kAck};
  SendCommand(cmd, 2, true);
  devSleepMs(50);
}

int CKestoraLink::EraseMemory(DeviceProgress_S* progress)
{
  i_ClearReceived();
  // State 3 expects two lines: "OK!" moves it to 1 and "FINISH" to 0. The device gets up to 150
  // seconds, polled every 200 ms.
  m_wait.store(3, std::memory_order_release);
  const uint8_t cmd = '2';
  if (!SendCommand(&cmd, 1, false) || !i_Wait(150000, 200, progress))
    return DEVRES_NO_ANSWER;
  std::vector<std::string> lines = Lines();
  return lines.size() == 2 && BeginsWith(lines[0], "OK!") && BeginsWith(lines[1], "FINISH") ? DEVRES_OK
                                                                                          : DEVRES_NO_ANSWER;
}

// ---- connection and operations

bool CKestoraLink::CheckDevice() { return QueryMemory() == DEVRES_OK || QueryMemory() == DEVRES_OK; }

DeviceResult CKestoraLink::Connect(DeviceProgress_S& progress)
{
  if (m_port)
    Disconnect();
  progress.Report(DEVPROG_SCAN_PORT, int(m_portNumber));
  DeviceResult result = DEVRES_OK;
  m_port = new CSerialPort;
  if (!m_port->Open(m_portNumber, uint32_t(m_baud), NoParity, 8, OneStopBit, NoFlowControl, false)) {
    delete m_port;
    m_port = nullptr;
    result = DEVRES_NO_CONNECTION;
  } else {
    // All state shared with the reader is reset before the thread starts, so nothing from an
    // earlier connection reaches the first command.
    m_settings.Reset();
    m_framer.Reset();
    m_wait.store(0, std::memory_order_release);
    i_ClearReceived();
    m_stop.store(false, std::memory_order_release);
    m_thread = std::thread([this] { i_ReaderThreadProc(); });
    devSleepMs(500);
    if (!CheckDevice()) {
      result = DEVRES_UNKNOWN_DEVICE;
      Disconnect();
    }
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_SCAN_PORT, int(m_portNumber));
  return result;
}

void CKestoraLink::Disconnect()
{
  // The reader uses m_port without a lock, so it must have ended before the port is closed and
  // deleted. Calling this with no open connection does no harm: both parts are skipped.
  if (m_thread.joinable()) {
    m_stop.store(true, std::memory_order_release);
    m_thread.join();
  }
  m_stop.store(false, std::memory_order_release);
  i_ClearReceived();
  if (m_port) {
    m_port->Close();
    delete m_port;
    m_port = nullptr;
  }
}

DeviceResult CKestoraLink::ReadStatus(DeviceSettings_S& out, DeviceProgress_S& progress)
{
  // Nothing is sent to the device; these are the values the last QueryMemory stored.
  out.CopyFrom(m_settings);
  progress.pos = progress.max;
  progress.Report(DEVPROG_READ_STATUS);
  return DEVRES_OK;
}

DeviceResult CKestoraLink::ReadTrackMemory(std::vector<uint8_t>& file, DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_READ_LOG);
  DeviceResult result = DEVRES_OK;
  const int64_t used = m_settings.memoryUsed;
  if (used > int64_t(kMemorySize)) {
    result = DEVRES_NO_ANSWER;  // more than the device can hold: not an answer to trust
  } else if (used > 0) {
    // The block count only scales the progress. With 1280 bytes used and a range of 0 to 90 it
    // gives 10 blocks and a step of 9; the end of the transfer comes from the device's end reply.
    int64_t blocks = used / kBlockData;
    if (blocks < 1)
      blocks = 1;
    const double step = double(progress.max - progress.pos) / double(blocks);
    const int start = progress.pos;
    double position = progress.pos;
    if (StartTransfer() != DEVRES_OK)
      return DEVRES_NO_ANSWER;
    int count = 0;
    bool first = true;
    // The first request is itself a NAK. The initial try counts as an attempt, so a corrupted
    // block is repeated at most twice, and any other failure ends the loop at once.
    for (int attempt = 0;; ++attempt) {
      result = RequestBlock(first, file, count, !first);
      if (result == DEVRES_OK || count != -1 || attempt + 1 >= kBlockAttempts)
        break;
      first = false;
    }
    int64_t received = 0;
    int loop = 0;
    // The transfer never runs past the memory the device has.
    const int64_t maxBlocks = kMemorySize / kBlockData;
    int64_t totalBlocks = count > 0 ? 1 : 0;
    while (result == DEVRES_OK && count != 0) {
      if (totalBlocks >= maxBlocks) {
        result = DEVRES_NO_ANSWER;
        break;
      }
      for (int attempt = 0;; ++attempt) {
        // The plain request is an ACK, which accepts the previous block and asks for the next;
        // after a bad checksum a NAK asks for the same one again.
        result = RequestBlock(false, file, count, attempt > 0);
        if (result == DEVRES_OK || count != -1 || attempt + 1 >= kBlockAttempts)
          break;
      }
      if (result != DEVRES_OK)
        break;
      if (count > 0)
        ++totalBlocks;
      received += count;
      position += step;
      progress.pos = int32_t(position > progress.max ? progress.max : position);
      // Reports go out after the 1st, 102nd, 203rd pass and so on, and only there can the user
      // cancel.
      if (loop++ % 101 == 0) {
        int64_t value = start + received * (progress.max - start) / used;
        if (value > progress.max)
          value = progress.max;
        if (!progress.ReportPosition(int(value), DEVPROG_BYTES, int(received), int(used))) {
          result = DEVRES_CANCELLED;
          break;
        }
      }
    }
    // Reached after success, failure and cancellation alike once the transfer has started, so the
    // device is always told to stop.
    EndTransfer();
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_READ_LOG);
  return result;
}

DeviceResult CKestoraLink::EraseTrackMemory(DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CLEAR_LOG);
  DeviceResult result = EraseMemory(progress.callback ? &progress : nullptr);
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  return result;
}
