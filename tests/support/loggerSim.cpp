// The simulated logger's pseudo-terminal, thread, clock, fault rules and
// record. What it answers is in loggerSimCommands.cpp.
#include "loggerSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace loggersim {

namespace {

int64_t RealUs()
{
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Longest the thread sleeps without looking at its queue.
constexpr int kMaxPollMs = 100;
// Poll interval while no client holds the port (the master then reports a
// hang-up at once, so it cannot be waited on).
constexpr int kAbsentPollMs = 2;

} // namespace

LoggerSim::LoggerSim(const LoggerSimSettings& settings) : m_set(settings)
{
  m_memory.assign(0x400000, 0xFF);
  m_anchorRealUs = RealUs();

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0)
    return;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Raw from the start: a fresh tty echoes and edits lines, which would send
  // the client's own bytes back to it before it has set its port up. Opening
  // and closing the slave once also puts the master into its hang-up state,
  // which is how the thread tells that no client holds the port.
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    close(master);
    return;
  }
  termios tio{};
  bool ok = tcgetattr(slave, &tio) == 0;
  if (ok) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    ok = tcsetattr(slave, TCSANOW, &tio) == 0;
  }
  close(slave);
  if (!ok || pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(master);
    return;
  }
  m_master = master;
  m_slavePath = name;
  m_opened = true;
  m_thread = std::thread([this] { i_Run(); });
}

LoggerSim::LoggerSim(const LoggerSimSettings& settings, InMemory) : m_set(settings)
{
  m_memory.assign(0x400000, 0xFF);
  m_anchorRealUs = RealUs();
  m_inMemory = true;
  m_clientPresent = true;
  m_nextChatter = i_Now();
}

std::string LoggerSim::TakeInput(const uint8_t* data, size_t size)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    i_Feed(data, size);
  }
  return TakeOutput();
}

std::string LoggerSim::TakeOutput()
{
  std::lock_guard<std::mutex> g(m_lock);
  if (m_hungUp || m_hangupAsked)
    return std::string();
  i_RunDue();
  i_Chatter();
  std::string out;
  out.swap(m_out);
  return out;
}

LoggerSim::~LoggerSim()
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop = true;
  }
  i_Wake();
  if (m_thread.joinable())
    m_thread.join();
  if (m_master >= 0)
    close(m_master);
  if (m_heldSlave >= 0)
    close(m_heldSlave);
  for (int fd : m_wake)
    if (fd >= 0)
      close(fd);
}

std::string LoggerSim::PortsEntry(int comNumber) const
{
  return std::to_string(comNumber) + "=" + m_slavePath;
}

// ---- settings and memory

LoggerSimSettings LoggerSim::Settings() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_set;
}

void LoggerSim::Update(const std::function<void(LoggerSimSettings&)>& change)
{
  std::lock_guard<std::mutex> g(m_lock);
  change(m_set);
}

void LoggerSim::LoadMemory(const LogMemoryBuilder& builder)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_memory = builder.Image();
  m_used = builder.NextWriteAddress();
  m_records = builder.RecordCount();
  m_set.logFormat = builder.Format();
}

void LoggerSim::LoadMemory(const std::vector<uint8_t>& image, uint32_t used, uint32_t records)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_memory = image;
  m_used = used;
  m_records = records;
}

std::vector<uint8_t> LoggerSim::Memory() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_memory;
}

uint32_t LoggerSim::MemoryUsed() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_used;
}

uint32_t LoggerSim::RecordCount() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_records;
}

// ---- record

std::vector<SimReceived> LoggerSim::Received() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_received;
}

std::vector<SimReceived> LoggerSim::ReceivedWith(const std::string& prefix) const
{
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<SimReceived> out;
  for (const SimReceived& r : m_received)
    if (!r.body.empty() && r.body.compare(0, prefix.size(), prefix) == 0)
      out.push_back(r);
  return out;
}

int LoggerSim::CountReceived(const std::string& prefix) const
{
  return int(ReceivedWith(prefix).size());
}

std::vector<SimSent> LoggerSim::Sent() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_sent;
}

void LoggerSim::ClearRecord()
{
  std::lock_guard<std::mutex> g(m_lock);
  m_received.clear();
  m_sent.clear();
  m_epo.clear();
}

bool LoggerSim::WaitForReceived(const std::string& prefix, int count, int realTimeoutMs)
{
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, std::chrono::milliseconds(realTimeoutMs), [&] {
    int n = 0;
    for (const SimReceived& r : m_received)
      if (!r.body.empty() && r.body.compare(0, prefix.size(), prefix) == 0)
        ++n;
    return n >= count;
  });
}

// ---- faults

void LoggerSim::i_AddRule(Rule rule)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_rules.push_back(std::move(rule));
}

void LoggerSim::DropReplies(const std::string& prefix, int times)
{
  i_AddRule({RuleKind::Drop, prefix, times});
}

void LoggerSim::CorruptReplies(const std::string& prefix, int times)
{
  i_AddRule({RuleKind::Corrupt, prefix, times});
}

void LoggerSim::DelayReplies(const std::string& prefix, int64_t simMs, int times)
{
  Rule r{RuleKind::Delay, prefix, times};
  r.delayMs = simMs;
  i_AddRule(std::move(r));
}

void LoggerSim::GarbleReplies(const std::string& prefix, const std::string& garbage, int times)
{
  Rule r{RuleKind::Garble, prefix, times};
  r.garbage = garbage;
  i_AddRule(std::move(r));
}

void LoggerSim::AnswerWith(const std::string& commandPrefix, const std::vector<std::string>& bodies, int times)
{
  Rule r{RuleKind::Answer, commandPrefix, times};
  r.bodies = bodies;
  i_AddRule(std::move(r));
}

void LoggerSim::ClearFaults()
{
  std::lock_guard<std::mutex> g(m_lock);
  m_rules.clear();
  m_silent = false;
  m_epoAckLimit = -1;
}

LoggerSim::Rule* LoggerSim::i_MatchRule(RuleKind kind, const std::string& body)
{
  for (Rule& r : m_rules) {
    if (r.kind != kind || r.times == 0 || body.compare(0, r.prefix.size(), r.prefix) != 0)
      continue;
    if (r.times > 0)
      --r.times;
    return &r;
  }
  return nullptr;
}

void LoggerSim::SendRaw(const std::string& bytes)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_sent.push_back({i_Now(), "", "raw"});
    i_Queue(i_Now(), bytes);
  }
  i_Wake();
}

void LoggerSim::SetSilent(bool silent)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_silent = silent;
}

void LoggerSim::Hangup()
{
  std::unique_lock<std::mutex> g(m_lock);
  if (!m_opened)
    return;
  m_hangupAsked = true;
  g.unlock();
  i_Wake();
  g.lock();
  m_changed.wait(g, [this] { return m_hungUp; });
}

void LoggerSim::SetChatter(int64_t periodMs)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_chatterMs = periodMs;
    m_nextChatter = i_Now();
  }
  i_Wake();
}

void LoggerSim::SetEpoAckLimit(int n)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_epoAckLimit = n;
}

bool LoggerSim::ClientPresent() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_clientPresent;
}

size_t LoggerSim::PendingCount() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_pending.size();
}

bool LoggerSim::InBinaryMode() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_binary;
}

std::vector<SimEpoPacket> LoggerSim::EpoPackets() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_epo;
}

// ---- clock

int64_t LoggerSim::i_Now() const
{
  if (m_clockFn)
    return m_clockFn();
  double us = double(m_anchorSimUs) + double(RealUs() - m_anchorRealUs) * m_speed;
  return int64_t(us / 1000.0);
}

int64_t LoggerSim::NowMs() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return i_Now();
}

void LoggerSim::SetClockSpeed(double speed)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Keep the clock continuous across the change.
    int64_t real = RealUs();
    m_anchorSimUs += int64_t(double(real - m_anchorRealUs) * m_speed);
    m_anchorRealUs = real;
    m_speed = speed < 1.0 ? 1.0 : speed;
  }
  i_Wake();
}

double LoggerSim::ClockSpeed() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_speed;
}

void LoggerSim::SetClockSource(std::function<int64_t()> fn)
{
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_clockFn = std::move(fn);
  }
  i_Wake();
}

// ---- output queue

void LoggerSim::i_Queue(int64_t due, std::string bytes, std::function<void()> action)
{
  Pending p{due, m_seq++, std::move(bytes), std::move(action)};
  auto at = std::upper_bound(m_pending.begin(), m_pending.end(), p,
                             [](const Pending& a, const Pending& b) { return a.due < b.due; });
  m_pending.insert(at, std::move(p));
}

void LoggerSim::i_Reply(const std::string& body, int64_t extraDelayMs)
{
  if (m_silent)
    return;
  int64_t now = i_Now();
  SimSent sent{now, body, ""};
  auto note = [&sent](const char* fault) {
    if (!sent.fault.empty())
      sent.fault += ",";
    sent.fault += fault;
  };
  if (i_MatchRule(RuleKind::Drop, body)) {
    note("dropped");
    m_sent.push_back(sent);
    return;
  }
  bool corrupt = i_MatchRule(RuleKind::Corrupt, body) != nullptr;
  if (corrupt)
    note("corrupted");
  int64_t delay = m_set.replyDelayMs + extraDelayMs;
  if (Rule* r = i_MatchRule(RuleKind::Delay, body)) {
    delay += r->delayMs;
    note("delayed");
  }
  std::string bytes;
  if (Rule* r = i_MatchRule(RuleKind::Garble, body)) {
    bytes = r->garbage;
    note("garbled");
  }
  bytes += FrameSentence(body, corrupt);
  m_sent.push_back(sent);
  i_Queue(now + delay, std::move(bytes));
}

void LoggerSim::i_RunDue()
{
  int64_t now = i_Now();
  while (!m_pending.empty() && m_pending.front().due <= now) {
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    if (p.action)
      p.action();
    if (m_clientPresent && !p.bytes.empty())
      m_out += p.bytes;
  }
}

void LoggerSim::i_Chatter()
{
  if (m_chatterMs <= 0 || !m_clientPresent || m_silent || m_binary || m_out.size() > 1024)
    return;
  int64_t now = i_Now();
  if (now < m_nextChatter)
    return;
  m_nextChatter = now + m_chatterMs;
  m_out += FrameSentence("GPGGA,120000.000,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,");
  m_out += FrameSentence("GPRMC,120000.000,A,4807.0380,N,01131.0000,E,0.02,31.66,010124,,,A");
}

int LoggerSim::i_PollTimeoutMs()
{
  int64_t next = INT64_MAX;
  if (!m_pending.empty())
    next = m_pending.front().due;
  if (m_chatterMs > 0 && m_clientPresent)
    next = std::min(next, m_nextChatter);
  if (next == INT64_MAX)
    return kMaxPollMs;
  int64_t delta = next - i_Now();
  if (delta <= 0)
    return 0;
  if (m_clockFn) // an outside clock's rate is unknown: look often
    return 1;
  double real = std::ceil(double(delta) / m_speed);
  return int(std::min<double>(real, kMaxPollMs));
}

// ---- thread

void LoggerSim::i_Wake()
{
  if (m_wake[1] >= 0) {
    char c = 1;
    ssize_t n = write(m_wake[1], &c, 1);
    (void)n; // a full pipe is already a wake-up
  }
}

void LoggerSim::i_Run()
{
  for (;;) {
    int timeout;
    bool wantWrite;
    bool present;
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_stop)
        return;
      if (m_hangupAsked && !m_hungUp) {
        // The line's number stays taken while the simulator lives: once both
        // ends are closed the kernel gives it to the next pseudo-terminal
        // opened anywhere on the machine, and a port list that still names
        // this line would lead a program to another test's device. A slave
        // descriptor held across the master's close keeps it, and the path
        // still goes away as a pulled out adapter's does.
        m_heldSlave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        close(m_master);
        m_master = -1;
        m_hungUp = true;
        m_clientPresent = false;
        m_pending.clear();
        m_out.clear();
        m_changed.notify_all();
      }
      if (m_hungUp) {
        timeout = -1;
        wantWrite = false;
      } else {
        i_RunDue();
        i_Chatter();
        wantWrite = !m_out.empty();
        timeout = i_PollTimeoutMs();
      }
      present = m_clientPresent;
    }

    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_master, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    bool watchMaster = m_master >= 0 && present;
    if (!watchMaster && m_master >= 0 && (timeout < 0 || timeout > kAbsentPollMs))
      timeout = kAbsentPollMs;
    poll(fds, watchMaster ? 2 : 1, timeout);
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (read(m_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (m_master < 0)
      continue;
    if (!watchMaster) {
      // See whether a client has opened the port meanwhile.
      fds[1].revents = 0;
      poll(&fds[1], 1, 0);
    }
    short ev = fds[1].revents;
    if (ev & POLLIN)
      i_ReadInput();
    if ((ev & POLLHUP) && !(ev & POLLIN)) {
      i_ClientGone();
      continue;
    }
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (!m_clientPresent) {
        m_clientPresent = true;
        m_nextChatter = i_Now();
      }
    }
    if (ev & POLLOUT)
      i_WriteOutput();
  }
}

void LoggerSim::i_ReadInput()
{
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = read(m_master, buf, sizeof buf);
    if (n <= 0)
      return; // EAGAIN: all read; EIO: the client has gone (seen as a hang-up)
    std::lock_guard<std::mutex> g(m_lock);
    i_Feed(buf, size_t(n));
  }
}

void LoggerSim::i_WriteOutput()
{
  std::lock_guard<std::mutex> g(m_lock);
  while (!m_out.empty()) {
    ssize_t n = write(m_master, m_out.data(), m_out.size());
    if (n <= 0)
      return; // the client has not read yet; poll says when it has
    m_out.erase(0, size_t(n));
  }
}

void LoggerSim::i_ClientGone()
{
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_clientPresent)
    return;
  m_clientPresent = false;
  // What the client missed is gone with it, as on a real line; pending
  // actions (an erase under way) still complete.
  m_out.clear();
  for (Pending& p : m_pending)
    p.bytes.clear();
  m_sentenceReader.Reset();
  m_packetReader.Reset();
  // Only the output: the hang-up was seen with nothing left to read, so any
  // input now is newer (a test's sync marker written right after the
  // client closed), and flushing it would lose it.
  tcflush(m_master, TCOFLUSH);
}

void LoggerSim::i_Feed(const uint8_t* data, size_t size)
{
  for (size_t i = 0; i < size; ++i) {
    if (m_binary) {
      WirePacket p;
      if (m_packetReader.Feed(data[i], p))
        i_OnPacket(p);
    } else {
      WireSentence s;
      if (m_sentenceReader.Feed(data[i], s))
        i_OnSentence(s);
    }
  }
}

namespace {
const char kSyncBody[] = "SIMSYNC,";
} // namespace

bool LoggerSim::Sync()
{
  if (m_inMemory)
    return true;  // every byte written has been taken when the write returned
  int number;
  {
    std::lock_guard<std::mutex> g(m_lock);
    number = ++m_syncsSent;
  }
  const int fd = open(m_slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  const std::string frame = FrameSentence(kSyncBody + std::to_string(number));
  const bool written = write(fd, frame.data(), frame.size()) == ssize_t(frame.size());
  close(fd);
  std::unique_lock<std::mutex> g(m_lock);
  return written && m_changed.wait_for(g, std::chrono::milliseconds(testenv::kWaitMs),
                                       [&] { return m_syncsSeen >= number; });
}

void LoggerSim::i_OnSentence(const WireSentence& s)
{
  if (s.checksumOk && s.body.compare(0, sizeof kSyncBody - 1, kSyncBody) == 0) {
    m_syncsSeen = std::stoi(s.body.substr(sizeof kSyncBody - 1));
    m_changed.notify_all();
    return;
  }
  m_received.push_back({i_Now(), s.body, s.checksumOk, {}});
  m_changed.notify_all();
  // A logger ignores a sentence whose checksum does not match.
  if (!s.checksumOk || m_silent)
    return;
  if (Rule* r = i_MatchRule(RuleKind::Answer, s.body)) {
    for (const std::string& b : r->bodies)
      i_Reply(b);
    return;
  }
  i_Handle(s.body);
}

} // namespace loggersim
