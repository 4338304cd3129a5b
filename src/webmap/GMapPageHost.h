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
// connection through non-blocking sockets. A connection must send its whole
// request head (line and headers) within kRequestHeadMs and end within the
// overall deadline; at kMaxClients the connection that has waited longest on
// its client is dropped (one that has not shown the secret first), and the
// listener is read at the bound too, so that no number of clients, with the
// secret or without, can keep the page's own requests out. Answers go out
// from the file or the kept page as they stand, piece by piece as the client
// takes them: a large answer costs neither a copy nor the thread's time.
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
  // The time a connection has to send its request line and headers.
  void SetRequestHeadDeadline(int ms) { m_headMs = ms; }
  uint16_t Port() const { return m_port; }

  // The map API's script address the map script loads (served to it as
  // the global gvsMapApiUrl).
  void SetApiAddress(const std::string& url);
  // The line the map script shows on the page when the map API cannot be
  // loaded (served to it as the global gvsMapApiFail, in the program's
  // language).
  void SetApiFailText(const std::u16string& text);

  // How many pages it holds (at most five).
  size_t PageCount() const;

  static constexpr size_t kMaxUpload = 64u << 20;
  static constexpr size_t kKeptPages = 5;
  static constexpr int kMaxClients = 64;
  static constexpr int kRequestDeadlineMs = 20000;
  static constexpr int kRequestHeadMs = 2000;

  // The reply to one whole request (head and body) as one text; exposed for
  // the fuzz target.
  std::string HandleRequest(const std::string& request);
  // Parses a multipart/form-data body; false when malformed. Exposed for
  // the fuzz target.
  static bool ParseMultipart(const std::string& body, const std::string& boundary,
                             std::map<std::string, std::string>* fields);

private:
  struct Conn;
  // An answer: its head (with any small body), then the bytes of a kept page
  // or of an open file (owned; closed with the answer).
  struct Answer {
    Answer() = default;
    Answer(std::string h, std::shared_ptr<const std::string> p = nullptr) : head(std::move(h)), page(std::move(p)) {}
    std::string head;
    std::shared_ptr<const std::string> page;
    int file = -1;
    uint64_t fileSize = 0;
  };
  void i_Run();
  void i_Accept(std::vector<std::unique_ptr<Conn>>& conns);
  // Reads what the connection has sent and moves it on; false when it ends.
  bool i_Read(Conn& c);
  bool i_TakeRequestLine(Conn& c);
  bool i_TakeHead(Conn& c);
  bool i_Send(Conn& c);
  bool i_HasSecret(const std::string& target) const;
  Answer i_Handle(const std::string& request);
  Answer i_Answer(const std::string& method, const std::string& target, const std::string& host,
                  const std::string& contentType, const std::string& body);

  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  uint16_t m_port = 0;
  std::string m_root;
  std::thread m_thread;
  std::string m_secret;
  std::atomic<int> m_deadlineMs{kRequestDeadlineMs};
  std::atomic<int> m_headMs{kRequestHeadMs};
  mutable std::mutex m_lock;
  std::string m_apiAddress;
  std::string m_apiFailLiteral;  // the text as a script string's inside, ASCII only
  // id, bytes; an answer being sent shares the bytes, so a newer upload
  // never pulls them from under it.
  std::deque<std::pair<std::string, std::shared_ptr<const std::string>>> m_pages;
};
