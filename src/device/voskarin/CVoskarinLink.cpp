/*
 * Speaks a framed, checksummed request and answer protocol with a device on a serial port.
 * Commands run on the caller's thread: i_Command clears the reply state, queues a frame and polls
 * a flag, while the reader thread writes queued frames to the port and turns received bytes into
 * replies. One command may be outstanding at a time, because the reply buffer and its flags are
 * shared and carry no command number. Connect has to succeed before commands get answers, and the
 * reader is joined before the port is closed or its speed changed. The operations near the end
 * combine these commands and report progress.
 */
#include "CVoskarinLink.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VoskarinRecords.h"
#include "devClock.h"
#include "platDirs.h"
#include "platFileOps.h"

namespace {

constexpr uint8_t kIdData = 0x03;
constexpr uint8_t kIdAck = 0x0C;
// Least device time between two sends. On a quiet line polled every 50 ms, a packet queued right
// behind another is held back at the first poll and leaves at the second, about 100 ms later.
constexpr int64_t kSendGapMs = 80;
constexpr int64_t kVoskarinPollMs = 50;

// Answers that fail their checksum are asked for again this many times.
constexpr int kReadAttempts = 3;

// In the program's own state folder (never a fixed name in the shared
// temporary folder), made private and never through a link.
FILE* OpenVoskarinTrace()
{
  // O_TRUNC empties the trace of an earlier link, so the file holds the packets of the latest
  // traced one.
  return plat::FopenPrivate(plat::StateDir() + "/VOSKARIN_COM_LOG.txt", O_RDWR | O_TRUNC, "w+b");
}

}  // namespace

// The sum may wrap at 16 bits without harm, since the mask keeps just the low 15. For 200 bytes of
// 0xFF the sum is 51000, which is returned as 51000 - 32768 = 18232.
uint16_t VoskarinChecksum(const uint8_t* payload, size_t n)
{
  uint16_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum = uint16_t(sum + payload[i]);
  return uint16_t(sum & 0x7FFF);
}

// Layout: A0 A2, payload length, payload, checksum, B0 B3. Length and checksum cover the payload
// alone, so the payload {D6} gets length 1 and checksum 0xD6. The length field has 16 bits, which
// limits a payload to 65535 bytes.
VoskarinBytes VoskarinFrame(const VoskarinBytes& payload)
{
  VoskarinBytes packet{0xA0, 0xA2};
  VoskarinPutU16(packet, uint16_t(payload.size()));
  packet.insert(packet.end(), payload.begin(), payload.end());
  VoskarinPutU16(packet, VoskarinChecksum(payload.data(), payload.size()));
  packet.push_back(0xB0);
  packet.push_back(0xB3);
  return packet;
}

CVoskarinLink::CVoskarinLink(int vendorType, int portNumber, int baud, bool trace)
    : m_vendorType(vendorType), m_portNumber(portNumber), m_baud(baud)
{
  if (trace)
    m_trace = OpenVoskarinTrace();  // no trace when it cannot be created
}

CVoskarinLink::~CVoskarinLink()
{
  // A reader that ended by itself after a failed write is still joinable, and destroying a
  // joinable std::thread ends the program, so the thread is tested as well as the port. The trace
  // is closed last because the reader writes to it.
  if (m_port || m_thread.joinable())
    Disconnect();
  i_ClearSendQueue();
  if (m_trace)
    std::fclose(m_trace);
}

// ---- framing and the reader thread

void CVoskarinLink::SendPacket(const VoskarinBytes& payload)
{
  VoskarinBytes packet = VoskarinFrame(payload);
  std::lock_guard<std::mutex> lock(m_queueMutex);
  m_sendQueue.push_back(std::move(packet));
}

// Returns true only when at least one whole packet came out of the framer; bytes that complete
// none give false, which ends the loop in i_Poll.
bool CVoskarinLink::i_ReadPackets()
{
  int waiting = m_port->BytesWaiting();
  if (waiting > kBufferSize)
    waiting = kBufferSize;
  if (waiting <= 0)
    return false;
  const int got = m_port->Read(m_readBuffer, uint32_t(waiting));
  if (got <= 0)
    return false;  // a failed read is ignored; the next poll reads again
  bool any = false;
  for (const VoskarinBytes& packet : m_framer.Feed(m_readBuffer, size_t(got))) {
    Receive(packet);
    any = true;
  }
  return any;
}

void CVoskarinLink::Receive(const VoskarinBytes& packet)
{
  // A packet is its id, its data and two checksum bytes, so fewer than three bytes can't hold even
  // an id. For 03 11 22 plus checksum, n is 3, the checksum must be 0x36 and the reply data
  // becomes 11 22.
  if (packet.size() < 3)
    return;
  size_t n = packet.size() - 2;
  // A corrupted answer must never reach the caller as data: it is dropped and
  // the waiting command told at once, so it can ask again or fail.
  if (VoskarinChecksum(packet.data(), n) != Le16(packet.data() + n)) {
    // Only an id that still reads as data or acknowledgement ends the wait; a damaged packet with
    // another id is dropped and the wait goes on. The flag is raised last, so a waiter that sees
    // it also sees the corrupt mark and the new count.
    if (packet[0] == kIdData || packet[0] == kIdAck) {
      m_badPackets.fetch_add(1, std::memory_order_acq_rel);
      m_replyCorrupt.store(true, std::memory_order_release);
      m_replyFlag.store(true, std::memory_order_release);
    }
    return;
  }
  if (packet[0] == kIdData) {
    {
      // The data is stored before the flag goes up; the other way round, a waiting command could
      // wake, find no data and fail.
      std::lock_guard<std::mutex> lock(m_replyMutex);
      m_replyData.assign(packet.begin() + 1, packet.begin() + long(n));
      m_hasReplyData = true;
    }
    m_replyFlag.store(true, std::memory_order_release);
  } else if (packet[0] == kIdAck) {
    m_replyFlag.store(true, std::memory_order_release);
  }
}

bool CVoskarinLink::TakeReply(VoskarinBytes& data)
{
  std::lock_guard<std::mutex> lock(m_replyMutex);
  if (!m_hasReplyData)
    return false;
  // The swap leaves the caller's old bytes in the member, hence the clear. A reply can be taken
  // once; a second call returns false.
  data.swap(m_replyData);
  m_replyData.clear();
  m_hasReplyData = false;
  return true;
}

void CVoskarinLink::i_Poll()
{
  if (m_stop.load(std::memory_order_acquire) || !m_port)
    return;
  bool completed;
  // Each round sends at most one packet, and further rounds follow while whole packets keep
  // arriving, so a busy line is drained without a 50 ms pause between packets.
  do {
    completed = i_ReadPackets();
    i_SendQueued();
  } while (completed);
}

void CVoskarinLink::i_SendQueued()
{
  int64_t now = devNowMs();
  VoskarinBytes packet;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_sendQueue.empty() || now - m_lastSend < kSendGapMs)
      return;
    packet = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
  }
  // Called after the queue lock is released: a failed write makes i_WritePacket clear the queue,
  // which takes that same mutex and would deadlock. It also lets callers queue packets during a
  // slow write.
  i_WritePacket(packet);
  m_lastSend = now;
}

void CVoskarinLink::i_WritePacket(const VoskarinBytes& packet)
{
  m_lastSend = devNowMs();
  if (m_trace) {
    std::fwrite("OUT->", 1, 5, m_trace);
    std::fwrite(packet.data(), 1, packet.size(), m_trace);
    std::fflush(m_trace);
  }
  // A short count is treated like an error, because a partly sent frame can't be continued by the
  // next packet.
  if (m_port->Write(packet.data(), uint32_t(packet.size())) != int(packet.size())) {
    // The line is gone: stop; waiting commands run into their time-outs.
    i_ClearSendQueue();
    m_stop.store(true, std::memory_order_release);
  }
}

void CVoskarinLink::i_ReaderThreadProc()
{
  while (!m_stop.load(std::memory_order_acquire)) {
    i_Poll();
    devSleepMs(kVoskarinPollMs);
  }
}

// The previous thread must have been joined: assigning to a joinable std::thread ends the program.
// i_StopReader sees to that, even for a reader that stopped itself.
void CVoskarinLink::i_StartReader()
{
  m_stop.store(false, std::memory_order_release);
  m_thread = std::thread([this] { i_ReaderThreadProc(); });
}

void CVoskarinLink::i_StopReader()
{
  if (m_thread.joinable()) {
    m_stop.store(true, std::memory_order_release);
    m_thread.join();
  }
  m_stop.store(false, std::memory_order_release);
}

void CVoskarinLink::i_ClearSendQueue()
{
  std::lock_guard<std::mutex> lock(m_queueMutex);
  m_sendQueue.clear();
}

// Runs while no reader exists, since the framer and m_lastSend are used by the reader without a
// lock. Packets still queued are discarded, not sent later.
void CVoskarinLink::i_ResetReceiver()
{
  m_framer.Reset();
  m_lastSend = 0;
  i_ClearSendQueue();
  m_replyFlag.store(false, std::memory_order_release);
  m_replyCorrupt.store(false, std::memory_order_release);
  std::lock_guard<std::mutex> lock(m_replyMutex);
  m_replyData.clear();
  m_hasReplyData = false;
}

// ---- commands

bool CVoskarinLink::i_WaitReply(int64_t waitMs)
{
  int64_t start = devNowMs();
  // The time is checked before each nap, so a wait can overrun by about one poll: with 1000 ms, a
  // check at exactly 1000 still naps once more. The flag is read again at the end to catch an
  // answer that came during that nap.
  while (!m_replyFlag.load(std::memory_order_acquire) && devNowMs() - start <= waitMs)
    devPollWait(kVoskarinPollMs);
  return m_replyFlag.load(std::memory_order_acquire);
}

int CVoskarinLink::i_Command(const VoskarinBytes& payload, int64_t waitMs, Answer answer, size_t size,
                             VoskarinBytes* data)
{
  // Everything left from an earlier command is cleared before the packet is queued. Clearing
  // afterwards could wipe out a quick answer, and not clearing would let a late old answer pass
  // for this one.
  m_replyFlag.store(false, std::memory_order_release);
  m_replyCorrupt.store(false, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    m_replyData.clear();
    m_hasReplyData = false;
  }
  SendPacket(payload);
  if (answer == Answer::None) {
    // Nobody confirms the send, so this gives the reader about two polls to take the packet from
    // the queue. Disconnect relies on it, as it stops the reader right after SyncNoWait.
    devSleepMs(100);
    return DEVRES_OK;
  }
  bool flag = i_WaitReply(waitMs);
  if (!flag || m_replyCorrupt.load(std::memory_order_acquire))
    return DEVRES_NO_ANSWER;
  // Any accepts an acknowledgement as well as data, and leaves the data, if there was some, to be
  // cleared by the next command.
  if (answer == Answer::Any)
    return DEVRES_OK;
  VoskarinBytes reply;
  if (!TakeReply(reply))
    return DEVRES_NO_ANSWER;  // an acknowledgement where data was expected
  if (answer == Answer::DataExact ? reply.size() != size : reply.size() < size)
    return DEVRES_NO_ANSWER;
  if (data)
    data->swap(reply);
  return DEVRES_OK;
}

int CVoskarinLink::Sync() { return i_Command({0xD6}, 1000, Answer::Any, 0, nullptr); }
int CVoskarinLink::Confirm() { return i_Command({0xD8}, 5000, Answer::Any, 0, nullptr); }
int CVoskarinLink::SyncNoWait() { return i_Command({0xD6}, 0, Answer::None, 0, nullptr); }
int CVoskarinLink::SendAck() { return i_Command({0x0C}, 0, Answer::None, 0, nullptr); }

int CVoskarinLink::QueryInfo()
{
  VoskarinBytes d;
  // The exact length of 32 is what makes the fixed offsets below valid. Nothing in m_settings
  // changes when the command fails.
  int r = i_Command({0x20}, 5000, Answer::DataExact, 32, &d);
  if (r != DEVRES_OK)
    return r;
  m_settings.waypointCount = Le16(&d[0]);
  m_settings.routeCount = d[2];
  m_settings.infoWord = int32_t(Le32(&d[8]));
  size_t len = 0;
  // The name fills bytes 16 to 31 and has no terminator when all 16 are used, so the length is
  // bounded as well as ended by a zero.
  while (len < 16 && d[16 + len] != 0)
    ++len;
  m_settings.deviceName = kyAStr_C(reinterpret_cast<const char*>(&d[16]), 0, int(len), true);
  m_settings.deviceNameRead = 1;
  return DEVRES_OK;
}

int CVoskarinLink::QueryWaypoints(VoskarinBytes& file, uint32_t first, uint16_t count)
{
  VoskarinBytes p{0x28};
  VoskarinPutU32(p, first);
  VoskarinPutU16(p, count);
  p.push_back(1);
  VoskarinBytes d;
  int r = i_Command(p, 5000, Answer::DataAtLeast, 1, &d);
  if (r == DEVRES_OK)
    file.insert(file.end(), d.begin(), d.end());
  return r;
}

int CVoskarinLink::AddWaypoint(const VoskarinBytes& record, int& index)
{
  // A record of another size is refused before anything is sent. On failure index keeps the value
  // the caller gave it.
  if (record.size() != 32)
    return DEVRES_NO_ANSWER;
  VoskarinBytes p{0x3C};
  p.insert(p.end(), record.begin(), record.end());
  VoskarinBytes d;
  int r = i_Command(p, 5000, Answer::DataExact, 2, &d);
  if (r == DEVRES_OK)
    index = Le16(d.data());
  return r;
}

int CVoskarinLink::ClearWaypoints() { return i_Command({0x37, 0x00, 0x00, 0xF0, 0x00}, 5000, Answer::Any, 0, nullptr); }

int CVoskarinLink::QueryRoute(VoskarinBytes& file, uint32_t route)
{
  if (route > 19)
    return DEVRES_NO_ANSWER;
  VoskarinBytes p{0x24};
  VoskarinPutU32(p, route);
  p.insert(p.end(), {0x00, 0x00, 0x01});
  VoskarinBytes d;
  int r = i_Command(p, 5000, Answer::DataAtLeast, 32, &d);
  if (r == DEVRES_OK) {
    // Makes each appended route exactly kVoskarinRouteSize long: a shorter answer is filled up
    // with 0xFF and a longer one is cut. Routes can then be found in the file by multiplying,
    // whatever the device sent.
    VoskarinBytes record(kVoskarinRouteSize, 0xFF);
    std::copy(d.begin(), d.begin() + long(std::min(d.size(), kVoskarinRouteSize)), record.begin());
    file.insert(file.end(), record.begin(), record.end());
  }
  return r;
}

int CVoskarinLink::AddRoute(const VoskarinBytes& record, int& index)
{
  VoskarinBytes p{0x3D};
  p.insert(p.end(), record.begin(), record.end());
  VoskarinBytes d;
  int r = i_Command(p, 5000, Answer::DataExact, 1, &d);
  if (r == DEVRES_OK)
    index = d[0];
  return r;
}

int CVoskarinLink::ClearRoutes() { return i_Command({0x35, 0x00, 0x00, 0xF0, 0x00}, 5000, Answer::Any, 0, nullptr); }

int CVoskarinLink::QueryMemoryInfo()
{
  VoskarinBytes d;
  int r = i_Command({0x1C}, 5000, Answer::DataExact, 16, &d);
  if (r != DEVRES_OK)
    return r;
  uint32_t base = Le32(&d[0]), size = Le32(&d[4]);
  uint32_t rd = Le32(&d[8]), wr = Le32(&d[12]);
  // A size beyond any real memory, or a ring that leaves the address space
  // or does not hold its own pointers, is not an answer to trust.
  if (size > kMaxMemorySize || uint64_t(base) + size > 0xFFFFFFFFull)
    return DEVRES_NO_ANSWER;
  // The read pointer has to lie inside the ring, but the write pointer may also stand one past its
  // end, as it does when the last byte has just been written. With size 0 the pointers aren't
  // checked.
  if (size > 0 && (rd < base || rd - base >= size || wr < base || wr - base > size))
    return DEVRES_NO_ANSWER;
  m_settings.memoryBase = int32_t(base);
  m_settings.memorySpan = int32_t(size);
  m_settings.readPointer = int32_t(rd);
  m_settings.writePointer = int32_t(wr);
  // With size 1000, read offset 800 and write offset 200 the data wraps: 1000 + 200 - 800 = 400
  // bytes, or 40 percent. Equal pointers give 0. The product is taken in 64 bits because a large
  // size times 100 would overflow 32.
  if (size == 0)
    m_settings.memoryUsedPercent = -1;  // unknown
  else if (wr >= rd)
    m_settings.memoryUsedPercent = int32_t(uint64_t(wr - rd) * 100 / size);
  else
    m_settings.memoryUsedPercent = int32_t(uint64_t(size + wr - rd) * 100 / size);
  return DEVRES_OK;
}

int CVoskarinLink::ReadMemory(VoskarinBytes& file, uint32_t address, uint16_t length)
{
  VoskarinBytes p{0x14};
  VoskarinPutU32(p, address);
  VoskarinPutU16(p, length);
  p.push_back(0);
  VoskarinBytes d;
  int r = i_Command(p, 10000, Answer::DataExact, length, &d);
  if (r != DEVRES_OK)
    return r;
  // Bytes are appended only after an answer of the full length, so a failed read leaves the file
  // as it was and can be repeated. The acknowledgement follows each block and adds its 100 ms
  // wait.
  file.insert(file.end(), d.begin(), d.end());
  SendAck();
  return DEVRES_OK;
}

int CVoskarinLink::EraseMemory() { return i_Command({0x1B}, 5000, Answer::Any, 0, nullptr); }

int CVoskarinLink::SetName(const char* name)
{
  VoskarinBytes p{0x43};
  // Sends at most 12 characters and then a zero; an empty name sends the zero alone. The name must
  // not be null.
  for (int i = 0; name[i] && i < 12; ++i)
    p.push_back(uint8_t(name[i]));
  p.push_back(0);
  return i_Command(p, 5000, Answer::Any, 0, nullptr);
}

// ---- connection

int CVoskarinLink::i_Handshake()
{
  // The second Sync is sent only when the first got no answer. The result of Confirm is ignored,
  // so a device that answers Sync alone still counts as connected.
  if (Sync() != DEVRES_OK && Sync() != DEVRES_OK)
    return DEVRES_UNKNOWN_DEVICE;
  Confirm();
  return DEVRES_OK;
}

DeviceResult CVoskarinLink::Connect(DeviceProgress_S& progress)
{
  if (m_port)
    Disconnect();
  progress.Report(DEVPROG_SCAN_PORT, int(m_portNumber));
  DeviceResult result;
  m_port = new CSerialPort;
  if (!m_port->Open(m_portNumber, uint32_t(m_baud), NoParity, 8, OneStopBit, NoFlowControl, false)) {
    delete m_port;
    m_port = nullptr;
    result = DEVRES_NO_CONNECTION;
  } else {
    // Settings, receiver state and the bad packet count are reset before the reader starts, while
    // no other thread can touch them. The reader must run before the handshake, because it sends
    // the queued packets and receives the answers.
    m_settings.Reset();
    i_ResetReceiver();
    m_badPackets.store(0, std::memory_order_release);
    i_StartReader();
    devSleepMs(500);
    result = i_Handshake();
    if (result != DEVRES_OK)
      Disconnect();
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_SCAN_PORT, int(m_portNumber));
  return result;
}

void CVoskarinLink::Disconnect()
{
  // The farewell packet needs a reader to send it, so it comes before the stop. The port is
  // deleted only after the join, as the reader uses m_port without a lock.
  if (m_port && m_thread.joinable())
    SyncNoWait();
  i_StopReader();
  {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    m_replyData.clear();
    m_hasReplyData = false;
  }
  if (m_port) {
    m_port->Close();
    delete m_port;
    m_port = nullptr;
  }
}

int CVoskarinLink::SetBaudRate(int baud)
{
  // The reader is stopped so that it can't read or write while the speed changes. It starts again
  // even when the change failed, so the link goes on at the old speed; m_baud changes only on
  // success.
  i_StopReader();
  int result = 0;
  DCB dcb;
  if (!m_port || !m_port->GetState(dcb))
    result = 1;
  else {
    dcb.BaudRate = uint32_t(baud);
    if (!m_port->SetState(dcb))
      result = 1;
    else
      m_baud = baud;
  }
  i_ResetReceiver();
  if (m_port) {
    i_StartReader();
    devSleepMs(300);
  }
  return result;
}

// ---- operations

DeviceResult CVoskarinLink::ReadStatus(DeviceSettings_S& out, DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_READ_STATUS);
  m_settings.portNumber = m_portNumber;
  DeviceResult result = QueryInfo();
  if (result == DEVRES_OK) {
    // Moves halfway through what is left, for example from 0 to 50 of 100, since one of the two
    // queries is done. A cancel here skips the memory query, and out is filled only when both
    // succeeded.
    progress.pos += (progress.max - progress.pos) / 2;
    if (!progress.Report(DEVPROG_READ_STATUS))
      result = DEVRES_CANCELLED;
  }
  if (result == DEVRES_OK)
    result = QueryMemoryInfo();
  if (result == DEVRES_OK)
    out.CopyFrom(m_settings);
  progress.pos = progress.max;
  progress.Report(DEVPROG_READ_STATUS);
  return result;
}

DeviceResult CVoskarinLink::SetDeviceName(DeviceSettings_S& wanted, DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CONFIGURE);
  DeviceSettings_S device;
  // The status read gets its own progress object, so it doesn't drive the caller's bar to the end
  // before the name is sent.
  DeviceProgress_S own;
  DeviceResult result = ReadStatus(device, own);
  if (result == DEVRES_OK && device.deviceNameRead == 1 && !wanted.deviceName.IsEmpty() &&
      std::strcmp(wanted.deviceName.GetBuffer(), device.deviceName.GetBuffer()) != 0) {
    std::string name(wanted.deviceName.GetBuffer());
    if (name.size() > 12)
      name.resize(12);
    result = SetName(name.c_str());
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_CONFIGURE);
  return result;
}

DeviceResult CVoskarinLink::i_ReadStretch(VoskarinBytes& file, uint32_t pos, uint32_t last,
                                          DeviceProgress_S& progress, double step, double& position,
                                          uint32_t& bytesRead, uint32_t total)
{
  // pos <= last: the stretch's last byte is read too.
  uint64_t p = pos;
  while (p <= last) {
    // The last block is cut to what remains: a stretch of kBlockSize + 1 bytes is read as one full
    // block and one of a single byte. The 64-bit p keeps the sum from wrapping near the top of the
    // address space.
    uint32_t count = (p + kBlockSize > uint64_t(last) + 1) ? uint32_t(last - p + 1) : uint32_t(kBlockSize);
    int r = DEVRES_NO_ANSWER;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      int badBefore = BadPackets();
      r = ReadMemory(file, uint32_t(p), uint16_t(count));
      if (r == DEVRES_OK || BadPackets() == badBefore)
        break;  // only a corrupted answer is asked for again
    }
    if (r != DEVRES_OK)
      return r;
    p += count;
    bytesRead += count;
    // Kept as a double across blocks and stretches, because a step is often below 1: about 0.25
    // for 400 blocks on a scale of 100, which an integer would drop. The cap at max - 1 leaves the
    // final value to the caller.
    position += step;
    if (position > progress.max - 1)
      position = progress.max - 1;
    progress.pos = int32_t(position);
    if (!progress.Report(DEVPROG_BYTES, int(bytesRead), int(total)))
      return DEVRES_CANCELLED;
  }
  return DEVRES_OK;
}

DeviceResult CVoskarinLink::ReadTrackMemory(VoskarinBytes& file, DeviceSettings_S& status,
                                            DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_READ_LOG);
  DeviceProgress_S own;
  DeviceResult result = ReadStatus(status, own);
  if (result == DEVRES_OK) {
    uint32_t b = uint32_t(status.memoryBase), s = uint32_t(status.memorySpan);
    uint32_t r = uint32_t(status.readPointer), w = uint32_t(status.writePointer);
    // Equal pointers mean an empty log: nothing is read and the result stays DEVRES_OK.
    if (r != w) {
      if (s == 0) {
        result = DEVRES_NO_ANSWER;  // data claimed in a memory of no size
      } else {
        uint32_t e = b + s - 1;
        // A write pointer at the base means the data ends at the ring's end.
        uint32_t l = (w == b) ? e : w - 1;
        size_t startSize = file.size();
        double position = progress.pos;
        // The data wraps when its last byte lies below the read pointer. With base 0x1000, size
        // 0x100, read 0x10C0 and write 0x1040, e is 0x10FF and l is 0x103F: 64 bytes up to the
        // end, then 64 from the base, 128 in total. That order keeps the bytes in the sequence in
        // which they were written.
        if (l < r) {
          uint32_t total = (e - r) + (l - b) + 2;
          double step = double(progress.max - progress.pos) / (total / kBlockSize + 1);
          uint32_t done = 0;
          result = i_ReadStretch(file, r, e, progress, step, position, done, total);
          if (result == DEVRES_OK)
            result = i_ReadStretch(file, b, l, progress, step, position, done, total);
        } else {
          uint32_t total = l - r + 1;
          double step = double(progress.max - progress.pos) / (total / kBlockSize + 1);
          uint32_t done = 0;
          result = i_ReadStretch(file, r, l, progress, step, position, done, total);
        }
        // Measured from startSize, since the file may have held data before the call. The bytes
        // read stay in the file even when the result turns into DEVRES_READ_FAILED.
        if (result == DEVRES_OK && (file.size() - startSize) % 32 != 0)
          result = DEVRES_READ_FAILED;
      }
    }
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_READ_LOG);
  return result;
}

DeviceResult CVoskarinLink::EraseTrackMemory(DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CLEAR_LOG);
  DeviceResult result = EraseMemory();
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  return result;
}

// ---- waypoint and route transfer

bool CVoskarinLink::i_Step(DeviceProgress_S& progress, int step, int code)
{
  // Stops one short of max, so the bar reaches its end only when the operation itself sets it.
  // False means the user cancelled.
  progress.pos = std::min(progress.pos + step, progress.max - 1);
  return progress.Report(code);
}

DeviceResult CVoskarinLink::i_WriteRecords(const VoskarinBytes& records, size_t size, DeviceProgress_S& progress,
                                           VoskarinBytes& indices)
{
  progress.Report(DEVPROG_UPLOAD_DEST);
  // Whole records only; trailing bytes that don't fill one are left out.
  const size_t n = records.size() / size;
  DeviceResult result = DEVRES_OK;
  size_t given = 0;
  // Nothing to send is no step to take.
  const int step = n == 0 ? 0 : int((progress.max - progress.pos) / int64_t(n));
  for (size_t i = 0; i < n && result == DEVRES_OK; ++i) {
    if (!i_Step(progress, step, DEVPROG_UPLOAD_DEST)) {
      result = DEVRES_CANCELLED;
      break;
    }
    const VoskarinBytes record(records.begin() + long(i * size), records.begin() + long((i + 1) * size));
    int index = -1;
    // The record size picks the command, so callers must pass one of the two size constants.
    result = size == kVoskarinRouteSize ? AddRoute(record, index) : AddWaypoint(record, index);
    if (result != DEVRES_OK)
      index = -1;
    // Each record tried adds one entry: the index the device gave, or -1 for the failed record
    // that ends the loop. After a failure or a cancel, indices therefore has fewer entries than
    // there were records, unless the last one failed.
    VoskarinPutU32(indices, uint32_t(int32_t(index)));
    ++given;
  }
  if (result == DEVRES_OK && given != n)
    result = DEVRES_READ_FAILED;
  progress.pos = progress.max;
  progress.Report(DEVPROG_UPLOAD_DEST);
  return result;
}

DeviceResult CVoskarinLink::WriteWaypoints(const VoskarinBytes& records, DeviceProgress_S& progress,
                                           VoskarinBytes& indices)
{
  return i_WriteRecords(records, kVoskarinWaypointSize, progress, indices);
}

DeviceResult CVoskarinLink::WriteRoutes(const VoskarinBytes& records, DeviceProgress_S& progress,
                                        VoskarinBytes& indices)
{
  return i_WriteRecords(records, kVoskarinRouteSize, progress, indices);
}

DeviceResult CVoskarinLink::ReadWaypoints(VoskarinBytes& records, const DeviceSettings_S& status,
                                          DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_UPLOAD_DEST);
  const int32_t count = status.waypointCount;
  // Sized for the batches of 32 read below: 70 waypoints are asked for as 32, 32 and 6, and on a
  // scale of 100 the step is 100 / (70 / 32 + 1) = 33.
  const int step = count <= 0 ? 0 : int((progress.max - progress.pos) / (count / 32 + 1));
  DeviceResult result = DEVRES_OK;
  for (int32_t start = 0; start < count && result == DEVRES_OK; start += 32) {
    const int32_t n = std::min<int32_t>(32, count - start);
    if (!i_Step(progress, step, DEVPROG_READ_LOG)) {
      result = DEVRES_CANCELLED;
      break;
    }
    const size_t before = records.size();
    result = QueryWaypoints(records, uint32_t(start), uint16_t(n));
    // A short answer's partial record would shift every later one.
    records.resize(before + (records.size() - before) / kVoskarinWaypointSize * kVoskarinWaypointSize);
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_UPLOAD_DEST);
  return result;
}

DeviceResult CVoskarinLink::ReadRoutes(VoskarinBytes& records, const DeviceSettings_S& status,
                                       DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_UPLOAD_DEST);
  const int32_t count = status.routeCount;
  const int step = count <= 0 ? 0 : int((progress.max - progress.pos) / count);
  DeviceResult result = DEVRES_OK;
  // One request per route. QueryRoute accepts numbers 0 to 19, so a count above 20 ends the loop
  // with DEVRES_NO_ANSWER, with the routes read until then still in records.
  for (int32_t route = 0; route < count && result == DEVRES_OK; ++route) {
    if (!i_Step(progress, step, DEVPROG_READ_LOG)) {
      result = DEVRES_CANCELLED;
      break;
    }
    result = QueryRoute(records, uint32_t(route));
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_UPLOAD_DEST);
  return result;
}

DeviceResult CVoskarinLink::DeleteAllWaypoints(DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CLEAR_LOG);
  // A single command covers the whole list, so there is no point at which to cancel, and the bar
  // reaches max whether or not it succeeded.
  DeviceResult result = ClearWaypoints();
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  return result;
}

DeviceResult CVoskarinLink::DeleteAllRoutes(DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CLEAR_LOG);
  DeviceResult result = ClearRoutes();
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  return result;
}
