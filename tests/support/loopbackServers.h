// Loopback servers for download tests: a small HTTP server on a
// thread of its own, and Debian's pyftpdlib started as a child process. Both
// listen on 127.0.0.1 only.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testWait.h"
#include "toolRunner.h"


namespace loopback {

// A listening socket on 127.0.0.1 and a free port (0: none).
inline int ListenLoopback(int& port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname below reads back which one it was.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

inline bool CanConnect(int port)
{
  // If no socket can be had, connect fails on the descriptor -1 and the answer is simply false.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Serves fixed bodies by path; anything else is 404. Records the paths asked.
class HttpServer {
public:
  explicit HttpServer(std::map<std::string, std::string> files) : files_(std::move(files))
  {
    // The thread starts in the constructor's body, when the members declared after thread_, such
    // as the mutex and the request list, already exist.
    listen_ = ListenLoopback(port_);
    if (listen_ >= 0)
      thread_ = std::thread([this] { Run(); });
  }
  ~HttpServer()
  {
    // Run notices the flag after its current poll or request. The socket is closed only after the
    // join, so the thread cannot poll a descriptor that is already closed.
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (listen_ >= 0)
      ::close(listen_);
  }
  bool ok() const { return listen_ >= 0; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() const
  {
    // The server thread may be appending meanwhile, so the caller gets a copy made under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

private:
  void Run()
  {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      // The 50 ms limit is what lets the loop look at stop_ again when no client comes.
      if (::poll(&p, 1, 50) <= 0)
        continue;
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        // Clients are served one after another on this thread; others wait in the listen queue.
        Serve(c);
        ::close(c);
      }
    }
  }
  void Serve(int c)
  {
    std::string request;
    char buf[1024];
    // A request counts as complete at the blank line after its headers, or once 16384 bytes are
    // in.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      pollfd p{c, POLLIN, 0};
      // Limits each wait for more data, so a silent client cannot hold the thread, and with it the
      // destructor, for good.
      if (::poll(&p, 1, testenv::kWaitMs) <= 0)
        return;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0)
        return;
      request.append(buf, size_t(n));
    }
    // In "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from 4,
    // "/a.bin".
    const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
    const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the lookup and the reply: paths that get a 404 are listed too, and a
      // client that has its answer finds its path in Requests().
      requests_.push_back(path);
    }
    const auto it = files_.find(path);
    std::string reply;
    if (it == files_.end())
      reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    else
      reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second;
    // One write may take only part of the reply, so it goes on from where the last one stopped.
    for (size_t done = 0; done < reply.size();) {
      const ssize_t n = ::write(c, reply.data() + done, reply.size() - done);
      if (n <= 0)
        return;
      done += size_t(n);
    }
  }

  std::map<std::string, std::string> files_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards requests_ only; files_ is not changed after construction and is read without it.
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Debian's pyftpdlib serving one folder to one account on 127.0.0.1 (to
// anonymous logins when the user is empty), without TLS. With a log path the
// commands it receives are logged there.
class FtpServer {
public:
  static bool Available()
  {
    return testenv::RunTool({"/usr/bin/python3", "-c", "import pyftpdlib"}, "/dev/null", "/dev/null") == 0;
  }

  FtpServer(const std::string& folder, const std::string& user, const std::string& password,
            const std::string& logPath = "/dev/null")
  {
    // This socket serves only to find a free port number. It is closed before the child starts,
    // since the child has to bind the same port.
    const int probe = ListenLoopback(port_);
    if (probe < 0)
      return;
    ::close(probe);
    std::vector<std::string> args = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1",
                                     "-p", std::to_string(port_), "-d", folder, "-D"};
    if (!user.empty())
      args.insert(args.end(), {"-u", user, "-P", password});
    pid_ = testenv::StartTool(args, "/dev/null", logPath);
    if (pid_ < 0)
      return;
    // The child needs time to start, so ok() turns true only when a connection to the port has
    // succeeded.
    listening_ = testenv::WaitUntil([&] { return CanConnect(port_); });
  }
  ~FtpServer()
  {
    // The check matters because kill with -1 would signal every process it may reach. waitpid then
    // reaps the child, so no zombie stays behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return listening_; }
  std::string Url() const { return "ftp://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
  int port_ = 0;
  pid_t pid_ = -1;
  bool listening_ = false;
};

}  // namespace loopback
