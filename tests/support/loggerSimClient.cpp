/*
 * Opens the slave side of the simulated line and exchanges framed sentences, binary packets or raw
 * bytes with it. Bytes from the line enter through i_Fill, which appends them to m_in; Next and
 * NextPacket feed them from there to their own stateful readers, while Drain and ReadUntil take
 * them unparsed. These calls share that one buffer, so what one leaves is what the next one sees.
 * The descriptor does not block: waiting is done in poll against a deadline on the steady clock.
 */
#include "loggerSimClient.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace loggersim {

namespace {

int64_t NowMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LoggerSimClient::LoggerSimClient(const std::string& path)
{
  // O_NOCTTY keeps the line from becoming the test process's controlling terminal, and O_NONBLOCK
  // leaves the waiting to poll.
  m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0)
    return;
  termios tio{};
  // Without raw mode the terminal layer could echo replies back to the simulator, translate CR and
  // LF, and hold input until a line is complete.
  if (tcgetattr(m_fd, &tio) == 0) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(m_fd, TCSANOW, &tio);
  }
}

LoggerSimClient::~LoggerSimClient()
{
  Close();
}

void LoggerSimClient::Close()
{
  if (m_fd >= 0)
    close(m_fd);
  m_fd = -1;
}

bool LoggerSimClient::SendRaw(const std::string& bytes)
{
  size_t done = 0;
  int64_t end = NowMs() + testenv::kWaitMs;
  while (m_fd >= 0 && done < bytes.size()) {
    ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN)
      return false;
    if (NowMs() > end)
      return false;
    pollfd p{m_fd, POLLOUT, 0};
    poll(&p, 1, 10);
  }
  return done == bytes.size();
}

bool LoggerSimClient::Send(const std::string& body)
{
  return SendRaw(FrameSentence(body));
}

bool LoggerSimClient::i_Fill(int realTimeoutMs)
{
  if (m_fd < 0)
    return false;
  pollfd p{m_fd, POLLIN, 0};
  if (poll(&p, 1, realTimeoutMs < 0 ? 0 : realTimeoutMs) <= 0)
    return false;
  char buf[4096];
  ssize_t n = read(m_fd, buf, sizeof buf);
  if (n > 0) {
    m_in.append(buf, size_t(n));
    return true;
  }
  // Nothing was read but the line is alive; callers check their deadline and try again.
  if (n < 0 && errno == EAGAIN)
    return true;
  m_hungUp = true;
  return false;
}

bool LoggerSimClient::Next(WireSentence& out, int realTimeoutMs)
{
  int64_t end = NowMs() + realTimeoutMs;
  for (;;) {
    // Feeding stops at the byte that completes a sentence, so later bytes stay in m_in, even for
    // NextPacket after a switch of mode.
    while (!m_in.empty()) {
      uint8_t b = uint8_t(m_in[0]);
      m_in.erase(0, 1);
      if (m_reader.Feed(b, out))
        return true;
    }
    int64_t left = end - NowMs();
    if (left <= 0 || !i_Fill(int(left)))
      return false;
  }
}

bool LoggerSimClient::WaitFor(const std::string& prefix, WireSentence& out, int realTimeoutMs)
{
  int64_t end = NowMs() + realTimeoutMs;
  for (;;) {
    int64_t left = end - NowMs();
    if (left <= 0 || !Next(out, int(left)))
      return false;
    if (out.body.compare(0, prefix.size(), prefix) == 0)
      return true;
  }
}

std::string LoggerSimClient::Ask(const std::string& body, const std::string& replyPrefix, int realTimeoutMs)
{
  WireSentence s;
  if (!Send(body) || !WaitFor(replyPrefix, s, realTimeoutMs))
    return "";
  return s.body;
}

bool LoggerSimClient::NextPacket(WirePacket& out, int realTimeoutMs)
{
  int64_t end = NowMs() + realTimeoutMs;
  for (;;) {
    while (!m_in.empty()) {
      uint8_t b = uint8_t(m_in[0]);
      m_in.erase(0, 1);
      if (m_packets.Feed(b, out))
        return true;
    }
    int64_t left = end - NowMs();
    if (left <= 0 || !i_Fill(int(left)))
      return false;
  }
}

std::string LoggerSimClient::Drain(int realTimeoutMs)
{
  int64_t end = NowMs() + realTimeoutMs;
  // Collects for the whole time allowed, ending sooner only when the line fails.
  for (;;) {
    int64_t left = end - NowMs();
    if (left <= 0 || !i_Fill(int(left)))
      break;
  }
  std::string all;
  all.swap(m_in);
  return all;
}

std::string LoggerSimClient::ReadUntil(const std::string& until, int realTimeoutMs)
{
  int64_t end = NowMs() + realTimeoutMs;
  size_t at;
  // Searching the whole buffer finds a text split across two reads.
  while ((at = m_in.find(until)) == std::string::npos) {
    int64_t left = end - NowMs();
    if (left <= 0 || !i_Fill(int(left))) {
      std::string all;
      all.swap(m_in);
      return all;
    }
  }
  std::string head = m_in.substr(0, at + until.size());
  m_in.erase(0, at + until.size());
  return head;
}

} // namespace loggersim
