/*
 * Runs small HTTP and TLS servers on the loopback address for tests. An accepting thread gives
 * each connection a thread of its own, which reads one request, passes it to the handler, records
 * it and then sends the reply the handler chose. The stop flag is polled about every 20 ms in the
 * socket waits, so destruction can end a connection that is stuck on its client. Destruction joins
 * the accepting thread, which first joins the connection threads, and only then closes the
 * listening socket. The TLS side runs openssl as a child process with a certificate made
 * beforehand.
 */
#include "scriptedHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "loopbackServers.h"
#include "testWait.h"
#include "toolRunner.h"

namespace loopback {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return s;
}

const char* Reason(int status)
{
  switch (status) {
  case 200: return "OK";
  case 302: return "Found";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

}  // namespace

// "a%20b" gives "a b", while a "%" with fewer than two characters after it is copied as it stands.
// A "+" is not turned into a space.
std::string PercentDecode(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HttpRequest::Header(const std::string& name) const
{
  const std::string want = Lower(name) + ":";
  // The search starts at the CR LF that ends the request line, so that line is never taken for a
  // header, and stops at the blank line, so body text is not matched either. The first match wins.
  const size_t end = raw.find("\r\n\r\n");
  size_t pos = raw.find("\r\n");
  while (pos != std::string::npos && pos < end) {
    const size_t next = raw.find("\r\n", pos + 2);
    const std::string line = raw.substr(pos + 2, next - pos - 2);
    if (Lower(line.substr(0, want.size())) == want) {
      size_t v = want.size();
      while (v < line.size() && line[v] == ' ')
        ++v;
      return line.substr(v);
    }
    pos = next;
  }
  return std::string();
}

std::string HttpRequest::QueryValue(const std::string& name) const
{
  size_t pos = 0;
  // The last pair sets pos to size + 1, which ends the loop. An empty query gets one pass with an
  // empty pair.
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string::npos)
      amp = query.size();
    const std::string pair = query.substr(pos, amp - pos);
    const size_t eq = pair.find('=');
    // The name is compared undecoded; only the value is decoded. A pair without "=" matches by its
    // whole text and gives an empty value.
    if (pair.substr(0, eq) == name)
      return eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
    pos = amp + 1;
  }
  return std::string();
}

ScriptedHttpServer::ScriptedHttpServer(Handler handler) : handler_(std::move(handler))
{
  listen_ = ListenLoopback(port_);
  // Started in the body, when all members the thread uses are already constructed.
  if (listen_ >= 0)
    thread_ = std::thread([this] { Run(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listen_ >= 0)
    ::close(listen_);
}

// Returns a copy, since connection threads may append as soon as the lock is released.
std::vector<HttpRequest> ScriptedHttpServer::Requests() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t ScriptedHttpServer::Count() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void ScriptedHttpServer::Run()
{
  // Each connection is served on its own: a browser opens connections
  // ahead of its requests and may leave one idle, which must not hold up
  // the program's own requests behind it.
  const auto reap = [this](bool all) {
    // Only the accepting thread touches connections_, so it needs no lock. Without all, just the
    // threads that have set their done flag are joined, so accepting does not wait for a slow
    // connection.
    std::erase_if(connections_, [all](Connection& c) {
      if (!all && !c.done->load())
        return false;
      c.thread.join();
      return true;
    });
  };
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0)
      continue;
    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
      continue;
    reap(false);
    // Shared with the thread because the vector may move its Connection elements while the thread
    // still has to set the flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections_.push_back({std::thread([this, c, done] {
                              Serve(c);
                              ::close(c);
                              *done = true;
                            }),
                            done});
  }
  // The connection threads use this object, so all of them must end before the destructor can go
  // on.
  reap(true);
}

bool ScriptedHttpServer::Send(int fd, const std::string& bytes)
{
  for (size_t done = 0; done < bytes.size();) {
    pollfd p{fd, POLLOUT, 0};
    if (stop_ || ::poll(&p, 1, 20) < 0)
      return false;
    // A poll that timed out leaves revents at zero and goes round again, which rechecks stop_.
    if (!(p.revents & POLLOUT)) {
      if (p.revents & (POLLERR | POLLHUP))
        return false;
      continue;
    }
    // MSG_NOSIGNAL makes a client's hang-up a plain error here; SIGPIPE would by default end the
    // test process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

// Returns without calling the handler or recording anything when the request does not arrive
// whole. The caller closes the descriptor.
void ScriptedHttpServer::Serve(int c)
{
  HttpRequest req;
  char buf[65536];
  // Reads more bytes into req.raw; false when the peer went or the test ends.
  const auto readMore = [&]() {
    // The time limit applies to each wait for more bytes, not to the request as a whole.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testenv::kWaitMs);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{c, POLLIN, 0};
      const int r = ::poll(&p, 1, 20);
      if (r < 0)
        return false;
      if (r == 0)
        continue;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0)
        return false;
      req.raw.append(buf, size_t(n));
      return true;
    }
    return false;
  };
  size_t headEnd;
  while ((headEnd = req.raw.find("\r\n\r\n")) == std::string::npos)
    if (!readMore())
      return;
  const std::string line = req.raw.substr(0, req.raw.find("\r\n"));
  const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = req.target.find('?');
  req.path = req.target.substr(0, q);
  req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
  // A client that sent this header may hold its body back until the interim answer comes, so it
  // must go out before the body is read.
  if (Lower(req.Header("Expect")) == "100-continue" && !Send(c, "HTTP/1.1 100 Continue\r\n\r\n"))
    return;
  const size_t bodyStart = headEnd + 4;
  if (Lower(req.Header("Transfer-Encoding")) == "chunked") {
    for (;;) {
      // Decode what has arrived; wait for more until the last chunk is in.
      std::string body;
      // Each pass decodes again from the start of the body, so a chunk cut off by the last read
      // needs no saved state.
      size_t pos = bodyStart;
      bool complete = false;
      for (;;) {
        const size_t eol = req.raw.find("\r\n", pos);
        if (eol == std::string::npos)
          break;
        const size_t size = std::strtoul(req.raw.substr(pos, eol - pos).c_str(), nullptr, 16);
        if (size == 0) {
          // The zero chunk counts as the end only once another CR LF has arrived after its size
          // line.
          complete = req.raw.find("\r\n", eol + 2) != std::string::npos;
          break;
        }
        if (req.raw.size() < eol + 2 + size + 2)
          break;
        body.append(req.raw, eol + 2, size);
        // For "5", CR LF, "hello", CR LF, eol is pos + 1 and the next size line starts at pos +
        // 10.
        pos = eol + 2 + size + 2;
      }
      if (complete) {
        req.body = body;
        break;
      }
      if (!readMore())
        return;
    }
  } else {
    // Without the header the length is 0 and the body stays empty.
    const size_t length = std::strtoul(req.Header("Content-Length").c_str(), nullptr, 10);
    while (req.raw.size() < bodyStart + length)
      if (!readMore())
        return;
    req.body = req.raw.substr(bodyStart, length);
  }
  HttpReply reply;
  {
    // mutex_ is taken only after the handler returns, so a handler may call Requests() or Count();
    // its own request is not in them yet. Holding handlerMutex_ across both steps keeps the record
    // in the order of the handler's calls.
    std::lock_guard<std::mutex> answering(handlerMutex_);
    reply = handler_ ? handler_(req) : HttpReply::Text("", 404);
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req);
  }
  // Slept with no lock held, so other connections are answered meanwhile. The sleep does not watch
  // stop_, so destruction waits it out.
  if (reply.delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
  head += "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
  for (const std::string& h : reply.headers)
    head += h + "\r\n";
  switch (reply.mode) {
  case HttpReply::Normal:
    Send(c, head + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
    break;
  case HttpReply::Silence:
    // Holds the connection without a byte until the client gives up.
    while (!stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0 && ::read(c, buf, sizeof buf) <= 0)
        break;
    }
    break;
  case HttpReply::Close:
    break;
  case HttpReply::Endless: {
    if (!Send(c, head + "Transfer-Encoding: chunked\r\n\r\n"))
      break;
    // The size line is hexadecimal: 10000 is 65536, the length of the data after it.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    while (Send(c, chunk)) {
    }
    break;
  }
  case HttpReply::LyingLength:
    // Promises more than it sends, then hangs up.
    Send(c, head + "Content-Length: " + std::to_string(reply.body.size() + 1000) + "\r\n\r\n" + reply.body);
    break;
  }
}

bool MakeTestCertificate(const std::string& folder, std::string& certPath, std::string& keyPath)
{
  certPath = folder + "/test-ca.pem";
  keyPath = folder + "/test-key.pem";
  // The address is given as a subject alternative name because clients check an IP address there,
  // and CA:TRUE lets the same file serve as the trusted root. The key is left unencrypted, so no
  // passphrase is asked for.
  return testenv::RunTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyPath,
                           "-out", certPath, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                           "subjectAltName=IP:127.0.0.1", "-addext", "basicConstraints=critical,CA:TRUE"},
                          "/dev/null", "/dev/null") == 0;
}

TlsServer::TlsServer(const std::string& certPath, const std::string& keyPath)
{
  // Opened only to obtain a port number, then closed so that openssl can bind that port itself.
  const int probe = ListenLoopback(port_);
  if (probe < 0)
    return;
  ::close(probe);
  pid_ = testenv::StartTool({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_),
                             "-cert", certPath, "-key", keyPath, "-www", "-quiet"},
                            "/dev/null", "/dev/null");
  if (pid_ < 0)
    return;
  // The child needs a moment before it accepts, so ok() turns true only after a connection has
  // succeeded.
  listening_ = testenv::WaitUntil([&] { return CanConnect(port_); });
}

TlsServer::~TlsServer()
{
  // The guard matters: kill with -1 would signal every process the user may signal. Waiting
  // afterwards leaves no zombie behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace loopback
