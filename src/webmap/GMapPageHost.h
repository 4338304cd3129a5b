// The built-in web host of the map pages: a small HTTP server on 127.0.0.1
// (a free port, a thread of its own, POSIX sockets) that serves the web
// application's files under "/QEL/webApp/RQ_V1.2.2/Quorvel/", takes page
// uploads at "/api/QEL/uploadHtmlFile.php" (multipart: proj_id, proj_type
// "Mirelta", file) and serves them as "/userData/QEL/Mirelta/<id>.html".
// It answers only requests whose Host names its own address and whose path
// begins with this run's secret ("/<secret>/...", part of BaseUrl), keeps the
// last five pages, and refuses uploads over 64 MiB.
// Any local user can connect, so the secret is checked on the request line
// before a header is read: a request without it is answered 404 and closed
// at once, and only the upload route reads a body. One thread serves every
// connection through non-blocking sockets; a connection must send its
// request line within kRequestLineMs and end within the overall deadline, and
// at kMaxClients the oldest connection still without a request line is
// dropped, so that clients without the secret cannot crowd out the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The web application's path on its host.
extern const char kGMapWebAppPath[];

// The given number of bytes from the system's random source as lower-case
// hex digits; empty when the source fails.
std::string gmapRandomHex(size_t bytes);

class GMapPageHost {
public:
  GMapPageHost();
  ~GMapPageHost();
  GMapPageHost(const GMapPageHost&) = delete;
  GMapPageHost& operator=(const GMapPageHost&) = delete;

  // The process's host, started on first use with the data folder's "web".
  static GMapPageHost& g_Host();

  // Serves the folder (which holds "web/..."); false when no port could be
  // had. A started host keeps running.
  bool Start(const std::string& webRoot);
  void Stop();
  // "http://127.0.0.1:<port>/<secret>"; empty until started. Everything the
  // host serves or takes lies under it.
  std::string BaseUrl() const;
  // The random text only this run knows (hex digits).
  const std::string& Secret() const { return m_secret; }
  // The time one connection may take, request and answer together.
  void SetRequestDeadline(int ms) { m_deadlineMs = ms; }
  uint16_t Port() const { return m_port; }

  // The map API's script address the map script loads (served to it as
  // the global gvsMapApiUrl).
  void SetApiAddress(const std::string& url);

  // How many pages it holds (at most five).
  size_t PageCount() const;

  static constexpr size_t kMaxUpload = 64u << 20;
  static constexpr size_t kKeptPages = 5;
  static constexpr int kMaxClients = 64;
  static constexpr int kRequestDeadlineMs = 20000;
  static constexpr int kRequestLineMs = 2000;

  // The reply to one whole request (head and body); exposed for the fuzz
  // target.
  std::string HandleRequest(const std::string& request);
  // Parses a multipart/form-data body; false when malformed. Exposed for
  // the fuzz target.
  static bool ParseMultipart(const std::string& body, const std::string& boundary,
                             std::map<std::string, std::string>* fields);

private:
  struct Conn;
  void i_Run();
  void i_Accept(std::vector<std::unique_ptr<Conn>>& conns);
  // Reads what the connection has sent and moves it on; false when it ends.
  bool i_Read(Conn& c);
  bool i_TakeRequestLine(Conn& c);
  bool i_TakeHead(Conn& c);
  bool i_Send(Conn& c);
  bool i_HasSecret(const std::string& target) const;
  std::string i_Answer(const std::string& method, const std::string& target, const std::string& host,
                       const std::string& contentType, const std::string& body);

  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  uint16_t m_port = 0;
  std::string m_root;
  std::thread m_thread;
  std::string m_secret;
  std::atomic<int> m_deadlineMs{kRequestDeadlineMs};
  mutable std::mutex m_lock;
  std::string m_apiAddress;
  std::deque<std::pair<std::string, std::string>> m_pages;  // id, bytes
};
