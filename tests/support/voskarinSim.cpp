/*
 * Plays the receiver's side of the link in a thread that the constructor starts when the
 * pseudo-terminal opened. Run gathers bytes, cuts packets out of them, logs them and passes those
 * with a right checksum to Handle, which answers from the device state through Answer and
 * AnswerData, where several of the fault knobs act. config_ guards the device state and is held
 * while a command is handled; mutex_ guards only the log, so a test can read the log meanwhile.
 */
#include "voskarinSim.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "testWait.h"

namespace testenv {

namespace {

// The payload of a test's marker packet: no id the device knows.
const VoskarinSim::Bytes kSyncPayload = {0xFE, 'S', 'Y', 'N', 'C'};

// The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 would not fit
// an int. Bytes 00 00 01 00 give 0x10000.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void Put32(VoskarinSim::Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

VoskarinSim::VoskarinSim()
{
  if (pty_.ok())
    thread_ = std::thread([this] { Run(); });
}

VoskarinSim::~VoskarinSim()
{
  // poll in Run waits 20 ms at most, so the thread notices the flag without traffic; it must have
  // ended before the members it uses go away.
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
}

void VoskarinSim::StoreRing(const Bytes& data)
{
  std::lock_guard<std::recursive_mutex> lock(config_);
  memory.assign(memSize, 0xEE);
  // The read pointer has to lie inside the ring. With the default base and size and readPtr
  // 0x17FFE, three bytes go to offsets 0x7FFE, 0x7FFF and 0, and writePtr becomes 0x10001. Data of
  // exactly memSize bytes brings writePtr back to readPtr, which looks like an empty ring.
  uint32_t at = readPtr - memBase;
  for (uint8_t b : data) {
    memory[at] = b;
    at = (at + 1) % memSize;
  }
  writePtr = memBase + at;
}

void VoskarinSim::SetWaypoints(std::vector<Bytes> records)
{
  std::lock_guard<std::recursive_mutex> lock(config_);
  waypointStore = std::move(records);
  waypoints = uint16_t(waypointStore.size());
}

void VoskarinSim::SetRoutes(std::vector<Bytes> records)
{
  std::lock_guard<std::recursive_mutex> lock(config_);
  routeStore = std::move(records);
  routes = uint8_t(routeStore.size());
}

// Length and checksum go low byte first, and the checksum is the payload's byte sum cut to 15
// bits. The payload 0C becomes A0 A2 01 00 0C 0C 00 B0 B3, eight bytes more than the payload.
VoskarinSim::Bytes VoskarinSim::Frame(const Bytes& payload, bool badChecksum)
{
  Bytes out{0xA0, 0xA2, uint8_t(payload.size() & 0xFF), uint8_t(payload.size() >> 8)};
  unsigned sum = 0;
  for (uint8_t b : payload) {
    out.push_back(b);
    sum += b;
  }
  sum &= 0x7FFF;
  if (badChecksum)
    sum ^= 0x0001;
  out.push_back(uint8_t(sum & 0xFF));
  out.push_back(uint8_t(sum >> 8));
  out.push_back(0xB0);
  out.push_back(0xB3);
  return out;
}

void VoskarinSim::WriteRaw(const Bytes& bytes) { pty_.Write(bytes.data(), bytes.size()); }

std::vector<VoskarinSim::Received> VoskarinSim::Log()
{
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<uint8_t> VoskarinSim::Ids()
{
  std::vector<uint8_t> ids;
  for (const Received& r : Log())
    ids.push_back(r.payload.empty() ? 0 : r.payload[0]);
  return ids;
}

int VoskarinSim::CountId(uint8_t id)
{
  int n = 0;
  for (uint8_t i : Ids())
    n += (i == id);
  return n;
}

bool VoskarinSim::Sync()
{
  // Read before the marker is sent; read later, the count could already include it and the wait
  // would run to its deadline.
  const int before = syncs_;
  const int fd = open(pty_.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const Bytes frame = Frame(kSyncPayload);
  const bool written = write(fd, frame.data(), frame.size()) == ssize_t(frame.size());
  close(fd);
  return written && WaitUntil([&] { return syncs_ > before; });
}

void VoskarinSim::Run()
{
  // Kept across reads, because a packet may arrive in pieces and one read may bring several.
  Bytes buf;
  while (!stop_) {
    leash_.Turn();
    pollfd p{pty_.master(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
      continue;
    uint8_t chunk[4096];
    ssize_t n = read(pty_.master(), chunk, sizeof chunk);
    if (n <= 0)
      continue;
    leash_.HostSent();
    buf.insert(buf.end(), chunk, chunk + n);
    // Take every whole packet off the front; skip noise.
    for (;;) {
      size_t start = 0;
      // The scan stops at the last byte and keeps it, as it may be the 0xA0 of a start mark whose
      // 0xA2 has not been read yet.
      while (start + 1 < buf.size() && !(buf[start] == 0xA0 && buf[start + 1] == 0xA2))
        ++start;
      buf.erase(buf.begin(), buf.begin() + long(start));
      if (buf.size() < 4)
        break;
      size_t len = buf[2] | (buf[3] << 8);
      if (buf.size() < len + 8)
        break;
      Bytes payload(buf.begin() + 4, buf.begin() + 4 + long(len));
      unsigned sum = 0;
      for (uint8_t b : payload)
        sum += b;
      bool okSum = (sum & 0x7FFF) == unsigned(buf[4 + len] | (buf[5 + len] << 8));
      bool okEnd = buf[6 + len] == 0xB0 && buf[7 + len] == 0xB3;
      // The checks above read buf, so they come before this erase. A packet with wrong end marks
      // is dropped whole, neither logged nor answered.
      buf.erase(buf.begin(), buf.begin() + long(len + 8));
      if (!okEnd)
        continue;
      if (okSum && payload == kSyncPayload) {
        ++syncs_;  // a test's marker, no packet of the device
        continue;
      }
      {
        // Logged before it is handled, so a test that has seen the answer finds the command in the
        // log. Packets with a wrong checksum are logged too, but get no answer.
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back({payload, okSum, std::chrono::steady_clock::now()});
      }
      if (okSum && !payload.empty()) {
        std::lock_guard<std::recursive_mutex> lock(config_);
        Handle(payload);
      }
    }
  }
}

void VoskarinSim::Answer(const Bytes& payload)
{
  if (silent)
    return;
  Bytes out;
  if (garbageBefore)
    out = {0x55, 0xA0, 0x01, 0xB0};
  bool bad = false;
  // Only data answers (0x03) use up the counter; acknowledgements go out intact in between.
  if (!payload.empty() && payload[0] == 0x03 && corruptAnswers > 0) {
    --corruptAnswers;
    bad = true;
  }
  Bytes framed = Frame(payload, bad);
  out.insert(out.end(), framed.begin(), framed.end());
  WriteRaw(out);
}

void VoskarinSim::AnswerData(const Bytes& args)
{
  if (ackForData) {
    Answer({0x0C});
    return;
  }
  Bytes p{0x03};
  p.insert(p.end(), args.begin(), args.end());
  Answer(p);
}

void VoskarinSim::Handle(const Bytes& payload)
{
  const uint8_t* a = payload.data() + 1;
  size_t n = payload.size() - 1;
  switch (payload[0]) {
  case 0xD6:
  case 0xD8:
    Answer({0x0C});
    break;
  case 0x37:
  case 0x35:
  case 0x3C:
  case 0x3D:
  case 0x28:
  case 0x24:
    HandleLists(payload[0], a, n);
    break;
  case 0x1B:
    erased = true;
    // Erasing empties the ring by making the pointers equal; the bytes in memory stay.
    readPtr = writePtr;
    Answer({0x0C});
    break;
  case 0x43:
    // The last argument byte is not part of the name; n is tested first because n - 1 would wrap
    // to a huge length.
    name.assign(reinterpret_cast<const char*>(a), n ? n - 1 : 0);
    Answer({0x0C});
    break;
  case 0x20: {
    Bytes d(32, 0);
    // The counts come from their own fields, not from the lists, so that a test can report other
    // numbers.
    d[0] = uint8_t(waypoints);
    d[1] = uint8_t(waypoints >> 8);
    d[2] = routes;
    for (int i = 0; i < 4; ++i)
      d[8 + i] = uint8_t(infoWord >> (8 * i));
    for (size_t i = 0; i < name.size() && i < 16; ++i)
      d[16 + i] = uint8_t(name[i]);
    AnswerData(d);
    break;
  }
  case 0x1C: {
    Bytes d;
    Put32(d, memBase);
    Put32(d, memSize);
    Put32(d, readPtr);
    Put32(d, writePtr);
    AnswerData(d);
    break;
  }
  case 0x14: {
    if (n < 7)
      break;
    uint32_t addr = Le32(a);
    size_t len = a[4] | (a[5] << 8);
    Bytes d;
    for (size_t i = 0; i < len; ++i) {
      // In 64 bits an address below memBase wraps to a huge offset and fails the size test, so
      // reads outside the memory give 0.
      uint64_t off = uint64_t(addr) + i - memBase;
      d.push_back(off < memory.size() ? memory[off] : 0);
    }
    if (shortReadAnswer && !d.empty())
      d.pop_back();
    // Framed here and not through AnswerData, so a corrupted read leaves corruptAnswers untouched
    // and gets no noise in front.
    if (corruptReads > 0) {
      --corruptReads;
      d.insert(d.begin(), 0x03);
      if (!silent)
        WriteRaw(Frame(d, true));
      break;
    }
    AnswerData(d);
    break;
  }
  case 0x0C:
    break;  // the host's acknowledgement of a block
  default:
    break;
  }
}

void VoskarinSim::HandleLists(uint8_t id, const uint8_t* a, size_t n)
{
  switch (id) {
  case 0x37:
    waypointStore.clear();
    waypoints = 0;
    nextWaypointIndex = 0;
    Answer({0x0C});
    break;
  case 0x35:
    routeStore.clear();
    routes = 0;
    Answer({0x0C});
    break;
  case 0x3C: {
    // Counts every add command from 1 and is not restarted by a clear; the default 0 therefore
    // matches none. A refused waypoint is not stored and takes no index.
    if (++waypointAdds_ == refuseWaypointAt) {
      Answer({0x0C});
      break;
    }
    Bytes record(a, a + n);
    if (record.size() >= 4) {
      record[2] = uint8_t(nextWaypointIndex);
      record[3] = uint8_t(nextWaypointIndex >> 8);
    }
    waypointStore.push_back(record);
    waypoints = uint16_t(waypointStore.size());
    AnswerData({uint8_t(nextWaypointIndex), uint8_t(nextWaypointIndex >> 8)});
    ++nextWaypointIndex;
    break;
  }
  case 0x3D:
    routeStore.emplace_back(a, a + n);
    routes = uint8_t(routeStore.size());
    AnswerData({uint8_t(routeStore.size() - 1)});
    break;
  case 0x28:
  case 0x24: {
    if (n < 4)
      break;
    const uint32_t first = Le32(a);
    // Only 0x28 can ask for several records; 0x24, or a request without a count, gets one.
    const uint32_t count = id == 0x28 && n >= 6 ? uint32_t(a[4] | (a[5] << 8)) : 1;
    const std::vector<Bytes>& store = id == 0x28 ? waypointStore : routeStore;
    Bytes d;
    // Comparing i - first avoids the overflow that first + count could have. First 2 and count 3
    // in a list of 4 give records 2 and 3.
    for (uint32_t i = first; i < store.size() && i - first < count; ++i)
      d.insert(d.end(), store[i].begin(), store[i].end());
    if (d.empty()) {
      Answer({0x0C});  // nothing there
      break;
    }
    if (shortListAnswer)
      d.pop_back();
    AnswerData(d);
    break;
  }
  default:
    break;
  }
}

}  // namespace testenv
