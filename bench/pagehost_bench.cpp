// The built-in map page host answering the page's own requests amid floods of
// other local clients, each of them reconnected as soon as the host drops it:
// - clients without its secret: a third idle, a third trickling a request
//   line, a third posting 64 MiB bodies;
// - clients holding the secret that trickle header lines and never end them;
// - clients holding the secret that ask for a 60 MB page and never read it.
// Reported per request: the time to the whole answer (mean and "max_ms"), and
// the growth of the process's peak resident size over the run
// ("hwm_growth_MiB"). The goals: answers within a second under every flood,
// and less than 100 MiB growth at 100 clients without the secret.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GMapPageHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in KiB.
long StatusKiB(const char* field)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0)
      return std::atol(line.c_str() + std::string(field).size());
  return 0;
}

int ConnectTo(uint16_t port, bool wait)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && (wait || errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the clients of a crowd do.
enum class Flood {
  NoSecret,     // a third idle, a third trickling a request line, a third posting
  SecretHeads,  // the secret's request line, then header bytes trickled for ever
  UnreadPages,  // the secret's request for a large page, never read
};

// The clients of a flood, kept at their number by a thread of their own.
class Crowd {
public:
  Crowd(uint16_t port, int count, Flood flood = Flood::NoSecret, const std::string& target = std::string())
      : m_port(port), m_clients(size_t(count))
  {
    const std::string host = "\r\nHost: 127.0.0.1:" + std::to_string(port);
    m_body = "POST /api/QEL/uploadHtmlFile.php HTTP/1.1" + host +
             "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 67108864\r\n\r\n";
    m_opening = "GET " + target + " HTTP/1.1" + host + "\r\n";
    m_request = m_opening + "\r\n";
    for (size_t i = 0; i < m_clients.size(); ++i)
      m_clients[i].kind = flood == Flood::NoSecret ? int(i % 3) : flood == Flood::SecretHeads ? 3 : 4;
    m_thread = std::thread([this] { Run(); });
  }
  ~Crowd()
  {
    m_stop = true;
    m_thread.join();
    for (Client& c : m_clients)
      if (c.fd >= 0)
        close(c.fd);
  }
  long Reconnects() const { return m_reconnects.load(); }

private:
  struct Client {
    int fd = -1;
    int kind = 0;  // idle, trickling, posting, trickling headers, unread
    size_t sent = 0;
  };

  void Run()
  {
    const std::string chunk(64 << 10, 'x');
    auto lastDrip = Clock::now();
    while (!m_stop) {
      const bool drip = Clock::now() - lastDrip > std::chrono::milliseconds(100);
      if (drip)
        lastDrip = Clock::now();
      for (Client& c : m_clients) {
        if (c.fd < 0) {
          c.fd = ConnectTo(m_port, false);
          c.sent = 0;
          ++m_reconnects;
          continue;
        }
        char buf[512];
        // An unread client reads nothing, so it does not see the host go: the
        // run is shorter than the host's overall deadline.
        const ssize_t r = c.kind == 4 ? -1 : recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        bool gone = c.kind != 4 && (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN));
        const std::string& opening = c.kind == 4 ? m_request : m_opening;
        if (!gone && (c.kind == 3 || c.kind == 4) && c.sent < opening.size()) {
          const ssize_t n = send(c.fd, opening.data() + c.sent, opening.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
          gone = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN;
          if (n > 0)
            c.sent += size_t(n);
        } else if (!gone && c.kind == 3 && drip) {
          gone = send(c.fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN;
        }
        if (!gone && c.kind == 1 && drip) {
          const char* text = c.sent < 5 ? &"GET /"[c.sent] : "a";
          gone = send(c.fd, text, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN;
          c.sent += !gone;
        }
        if (!gone && c.kind == 2) {
          const std::string& data = c.sent < m_body.size() ? m_body : chunk;
          const size_t off = c.sent < m_body.size() ? c.sent : 0;
          const ssize_t n = send(c.fd, data.data() + off, data.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
          gone = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
          if (n > 0)
            c.sent += size_t(n);
        }
        if (gone) {
          close(c.fd);
          c.fd = -1;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  uint16_t m_port;
  std::vector<Client> m_clients;
  std::string m_body;
  std::string m_opening;  // request line and host, the head not ended
  std::string m_request;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_reconnects{0};
  std::thread m_thread;
};

// The whole answer to one of the page's requests; empty when none came.
std::string Ask(uint16_t port, const std::string& target)
{
  const int fd = ConnectTo(port, true);
  if (fd < 0)
    return "";
  const std::string req =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  (void)!send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[8192];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0)
      break;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return out;
}

// The page's own requests amid a flood of the given clients.
void RunAmid(benchmark::State& state, Flood flood)
{
  GMapPageHost host;
  if (!host.Start(MIRELTA_RES_DIR)) {
    state.SkipWithError("no port");
    return;
  }
  std::string bigPage;
  if (flood == Flood::UnreadPages) {
    // A 60 MB page, kept by the host as the program uploads it.
    const std::string port = std::to_string(host.Port());
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"proj_id\"\r\n\r\nbig1"
                             "\r\n--b\r\nContent-Disposition: form-data; name=\"proj_type\"\r\n\r\nMirelta"
                             "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"u.html\"\r\n\r\n" +
                             std::string(60u << 20, 'x') + "\r\n--b--\r\n";
    if (host.HandleRequest("POST /" + host.Secret() + "/api/QEL/uploadHtmlFile.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                           port + "\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n" + body)
            .rfind("HTTP/1.1 200", 0) != 0) {
      state.SkipWithError("the page was not taken");
      return;
    }
    bigPage = "/" + host.Secret() + "/userData/QEL/Mirelta/big1.html";
  }
  // The peak starts again from here (Linux 4.0 on).
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rssBefore = StatusKiB("VmRSS:");
  const std::string file = "/" + host.Secret() + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png";
  double maxMs = 0;
  long reconnects = 0;
  {
    Crowd crowd(host.Port(), int(state.range(0)), flood, flood == Flood::UnreadPages ? bigPage : file);
    // The crowd gathers before the first request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto _ : state) {
      const auto t0 = Clock::now();
      const std::string reply = Ask(host.Port(), file);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (reply.rfind("HTTP/1.1 200", 0) != 0) {
        state.SkipWithError("the page's request went unanswered");
        break;
      }
      state.SetIterationTime(ms / 1000.0);
      maxMs = std::max(maxMs, ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reconnects = crowd.Reconnects();
  }
  state.counters["max_ms"] = maxMs;
  state.counters["hwm_growth_MiB"] = double(StatusKiB("VmHWM:") - rssBefore) / 1024.0;
  state.counters["reconnects"] = double(reconnects);
  host.Stop();
}

void BM_PageRequestAmidClientsWithoutTheSecret(benchmark::State& state) { RunAmid(state, Flood::NoSecret); }
void BM_PageRequestAmidSecretHoldersTricklingHeaders(benchmark::State& state) { RunAmid(state, Flood::SecretHeads); }
void BM_PageRequestAmidUnreadLargePages(benchmark::State& state) { RunAmid(state, Flood::UnreadPages); }

}  // namespace

BENCHMARK(BM_PageRequestAmidClientsWithoutTheSecret)
    ->Arg(0)
    ->Arg(100)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PageRequestAmidSecretHoldersTricklingHeaders)
    ->Arg(64)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PageRequestAmidUnreadLargePages)
    ->Arg(40)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
