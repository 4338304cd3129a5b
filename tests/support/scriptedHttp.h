// A scripted HTTP server on 127.0.0.1 for the web-service tests. It records
// every request's raw bytes (headers and body) before it answers, and answers
// what the test's handler scripts: a status and body, after a delay, or
// silence, a closed connection, a redirect, an endless chunked body, or a
// Content-Length that lies. One connection at a time, "Connection: close".
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

struct HttpRequest {
  std::string raw;  // everything received, headers and body
  std::string method, target, path, query, body;
  // The value of a header (case-insensitive name), empty when absent.
  std::string Header(const std::string& name) const;
  // The value of name=value in the query, percent-decoded; empty when absent.
  std::string QueryValue(const std::string& name) const;
};

struct HttpReply {
  enum Mode { Normal, Silence, Close, Endless, LyingLength };
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::string> headers;  // extra header lines, without CR LF
  Mode mode = Normal;
  int delayMs = 0;  // before anything is sent

  static HttpReply Text(std::string body, int status = 200)
  {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static HttpReply Xml(std::string body)
  {
    HttpReply r = Text(std::move(body));
    r.contentType = "text/xml; charset=utf-8";
    return r;
  }
  static HttpReply Redirect(const std::string& location)
  {
    HttpReply r = Text("<html>moved</html>", 302);
    r.headers.push_back("Location: " + location);
    return r;
  }
  static HttpReply Of(Mode mode)
  {
    HttpReply r;
    r.mode = mode;
    return r;
  }
};

std::string PercentDecode(const std::string& text);

class ScriptedHttpServer {
public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;
  explicit ScriptedHttpServer(Handler handler);
  ~ScriptedHttpServer();
  bool ok() const { return listen_ >= 0; }
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<HttpRequest> Requests() const;
  size_t Count() const;

private:
  void Run();
  void Serve(int fd);
  bool Send(int fd, const std::string& bytes);

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // One thread a connection; done once its connection is closed.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections_;  // the accepting thread's own
  std::mutex handlerMutex_;              // the handler answers one request at a time
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
};

// A self-signed certificate for 127.0.0.1 made with openssl(1) in folder;
// false when openssl is missing or fails. certPath is also the test CA.
bool MakeTestCertificate(const std::string& folder, std::string& certPath, std::string& keyPath);

// openssl s_server on 127.0.0.1 answering every request with its status page.
class TlsServer {
public:
  TlsServer(const std::string& certPath, const std::string& keyPath);
  ~TlsServer();
  bool ok() const { return listening_; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
  int port_ = 0;
  int pid_ = -1;
  bool listening_ = false;
};

}  // namespace loopback
