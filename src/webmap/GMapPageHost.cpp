#include "GMapPageHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>


const char kGMapWebAppPath[] = "/QEL/webApp/RQ_V1.2.2/Quorvel/";

namespace {

constexpr size_t kMaxHeader = 16 * 1024;
constexpr size_t kSecretBytes = 16;
// The most one connection is given per turn of the serving thread, so that a
// fast reader of a large answer does not hold up the others.
constexpr size_t kSendPerTurn = 1u << 20;

const char kUploadPath[] = "/api/QEL/uploadHtmlFile.php";
const char kPagePrefix[] = "/userData/QEL/Mirelta/";

std::string Lower(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return s;
}

std::string ReplyHead(int status, const char* reason, const std::string& type, uint64_t length)
{
  std::ostringstream o;
  o << "HTTP/1.1 " << status << ' ' << reason << "\r\nContent-Type: " << type << "\r\nContent-Length: " << length
    << "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  return o.str();
}

std::string Reply(int status, const char* reason, const std::string& type, const std::string& body)
{
  return ReplyHead(status, reason, type, body.size()) + body;
}

std::string NotFound() { return Reply(404, "Not Found", "text/plain", "not found\n"); }

const char* MimeOf(const std::string& path)
{
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(path.substr(dot + 1));
  if (ext == "js")
    return "text/javascript; charset=utf-8";
  if (ext == "css")
    return "text/css; charset=utf-8";
  if (ext == "png")
    return "image/png";
  if (ext == "gif")
    return "image/gif";
  if (ext == "jpg" || ext == "jpeg")
    return "image/jpeg";
  if (ext == "html" || ext == "htm")
    return "text/html; charset=utf-8";
  return "application/octet-stream";
}

// A page id: letters and digits only (the program's own are 32 hex digits).
bool PlainId(const std::string& s)
{
  if (s.empty() || s.size() > 64)
    return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  return true;
}

// Equal texts, in a time that does not tell how much of them matched.
bool SameSecret(const std::string& given, const std::string& secret)
{
  if (secret.empty() || given.size() != secret.size())
    return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < secret.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}


// Only plain names made of safe characters, joined by single slashes.
bool SafeRelativePath(const std::string& p)
{
  if (p.empty() || p.front() == '/')
    return false;
  std::string part;
  std::istringstream in(p);
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == "." || part == "..")
      return false;
    for (char c : part)
      if (!(std::isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-'))
        return false;
  }
  return true;
}

}  // namespace

std::string gmapRandomHex(size_t bytes)
{
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n <= 0)
      return std::string();
    got += size_t(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

GMapPageHost::GMapPageHost() : m_secret(gmapRandomHex(kSecretBytes)) {}

// One connection as the serving thread sees it: what has come in, what is
// still to go out, and how far the request has got.
struct GMapPageHost::Conn {
  using Clock = std::chrono::steady_clock;
  enum Phase { Line, Head, Body, Answer };
  explicit Conn(int f) : fd(f) {}
  ~Conn()
  {
    close(fd);
    if (answer.file >= 0)
      close(answer.file);
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  Clock::time_point Due() const { return phase == Line || phase == Head ? std::min(headDue, due) : due; }
  // Something is still to go out.
  bool Pending() const
  {
    return sent < out.size() || (answer.page && pageSent < answer.page->size()) ||
           (answer.file >= 0 && uint64_t(fileSent) < answer.fileSize);
  }
  void Queue(const std::string& text)
  {
    if (sent == out.size()) {
      out.clear();
      sent = 0;
    }
    out += text;
  }
  void Finish(GMapPageHost::Answer&& a)
  {
    Queue(a.head);
    a.head.clear();
    answer = std::move(a);
    a.file = -1;
    std::string().swap(in);
    phase = Answer;
  }

  int fd;
  Phase phase = Line;
  Clock::time_point headDue, due;
  // The last byte that came in or went out: the connection that has waited
  // longest on its client makes room at the bound.
  Clock::time_point moved;
  // It has had a turn to be read since it was taken.
  bool polled = false;
  std::string in;
  size_t need = 0;      // head and body together, once the head is in
  bool upload = false;  // the one route that reads a body
  std::string out;
  size_t sent = 0;
  GMapPageHost::Answer answer;
  size_t pageSent = 0;
  off_t fileSent = 0;
};

GMapPageHost::~GMapPageHost() { Stop(); }

GMapPageHost& GMapPageHost::g_Host()
{
  static GMapPageHost host;
  return host;
}

bool GMapPageHost::Start(const std::string& webRoot)
{
  if (m_listen >= 0)
    return true;
  if (m_secret.empty())
    return false;
  m_root = webRoot;
  if (!m_root.empty() && m_root.back() != '/')
    m_root += '/';
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  // A long queue: while connections pour in, the page's own waits there
  // instead of having its connection attempt dropped and retried a second later.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  m_port = ntohs(addr.sin_port);
  m_listen = fd;
  m_thread = std::thread([this] { i_Run(); });
  return true;
}

void GMapPageHost::Stop()
{
  if (m_listen < 0)
    return;
  const char b = 1;
  (void)!write(m_wake[1], &b, 1);
  if (m_thread.joinable())
    m_thread.join();
  close(m_listen);
  close(m_wake[0]);
  close(m_wake[1]);
  m_listen = -1;
  m_wake[0] = m_wake[1] = -1;
  m_port = 0;
}

std::string GMapPageHost::BaseUrl() const
{
  return m_listen < 0 ? std::string() : "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_secret;
}

void GMapPageHost::SetApiAddress(const std::string& url)
{
  std::lock_guard<std::mutex> g(m_lock);
  m_apiAddress = url;
}

void GMapPageHost::SetApiFailText(const std::u16string& text)
{
  // Everything but plain letters, digits and blanks is written as \uXXXX, so
  // no text can end the string or the script, whatever the script's charset.
  std::string literal;
  for (char16_t c : text) {
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ') {
      literal += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
      literal += hex;
    }
  }
  std::lock_guard<std::mutex> g(m_lock);
  m_apiFailLiteral = std::move(literal);
}

size_t GMapPageHost::PageCount() const
{
  std::lock_guard<std::mutex> g(m_lock);
  return m_pages.size();
}

// "/<secret>/..." only: other local users cannot reach the pages.
bool GMapPageHost::i_HasSecret(const std::string& target) const
{
  const std::string path = target.substr(0, target.find('?'));
  const size_t cut = m_secret.size() + 1;
  return path.size() > cut && path[0] == '/' && path[cut] == '/' && SameSecret(path.substr(1, m_secret.size()), m_secret);
}

void GMapPageHost::i_Run()
{
  using Clock = std::chrono::steady_clock;
  std::vector<std::unique_ptr<Conn>> conns;  // in the order they came
  std::vector<pollfd> p;
  for (;;) {
    const auto now = Clock::now();
    std::erase_if(conns, [&](const std::unique_ptr<Conn>& c) { return now >= c->Due(); });
    auto next = Clock::time_point::max();
    for (const auto& c : conns)
      next = std::min(next, c->Due());
    p.clear();
    p.push_back({m_wake[0], POLLIN, 0});
    // Read even at the bound: a newcomer makes room (i_Accept).
    p.push_back({m_listen, POLLIN, 0});
    for (const auto& c : conns)
      p.push_back({c->fd, short((c->phase != Conn::Answer ? POLLIN : 0) | (c->Pending() ? POLLOUT : 0)), 0});
    int timeout = -1;
    if (!conns.empty()) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
      timeout = int(std::min<long long>(ms, 60000)) + 1;
    }
    if (poll(p.data(), p.size(), timeout) < 0)
      continue;
    if (p[0].revents)
      return;
    // Connections already open go first: a request line that has arrived is
    // read before a newcomer can push its connection out.
    for (size_t i = 0; i < conns.size(); ++i) {
      Conn& c = *conns[i];
      c.polled = true;
      const short ev = p[i + 2].revents;
      if (!ev)
        continue;
      bool keep = true;
      if (c.phase != Conn::Answer && (ev & (POLLIN | POLLHUP | POLLERR)))
        keep = i_Read(c);
      if (keep && c.Pending())
        keep = i_Send(c);
      if (!keep)
        conns[i].reset();
    }
    std::erase(conns, nullptr);
    if (p[1].revents & POLLIN)
      i_Accept(conns);
  }
}

void GMapPageHost::i_Accept(std::vector<std::unique_ptr<Conn>>& conns)
{
  // A few per turn, so that the open connections are read in between.
  for (int n = 0; n < kMaxClients / 4; ++n) {
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
      return;
    // At the bound the connection that has waited longest on its client goes,
    // whatever it has sent: first one that had its turn and still has not
    // shown the secret, then any. Clients that hold connections open, with
    // the secret or without, cannot keep the page's requests out; a newcomer
    // taken in the same turn, not yet read, is the last to go.
    if (conns.size() >= size_t(kMaxClients)) {
      auto victim = conns.end();
      for (int pass = 0; pass < 2 && victim == conns.end(); ++pass)
        for (auto it = conns.begin(); it != conns.end(); ++it)
          if ((pass == 1 || ((*it)->phase == Conn::Line && (*it)->polled)) &&
              (victim == conns.end() || (*it)->moved < (*victim)->moved))
            victim = it;
      conns.erase(victim);
    }
    const auto now = std::chrono::steady_clock::now();
    const int deadline = m_deadlineMs.load();
    auto c = std::make_unique<Conn>(fd);
    c->headDue = now + std::chrono::milliseconds(m_headMs.load());
    c->due = now + std::chrono::milliseconds(deadline);
    c->moved = now;
    conns.push_back(std::move(c));
  }
}

bool GMapPageHost::i_Read(Conn& c)
{
  char buf[16384];
  // Never more than the head may hold, or than the announced body.
  size_t room = sizeof buf;
  if (c.phase == Conn::Body)
    room = std::min(room, c.need - c.in.size());
  else
    room = std::min(room, kMaxHeader + 1 - c.in.size());
  const ssize_t n = recv(c.fd, buf, room, 0);
  if (n < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (n == 0)
    return false;
  c.moved = std::chrono::steady_clock::now();
  c.in.append(buf, size_t(n));
  if (c.phase == Conn::Line && !i_TakeRequestLine(c))
    return false;
  if (c.phase == Conn::Head && !i_TakeHead(c))
    return false;
  if (c.phase == Conn::Body && c.in.size() >= c.need) {
    c.in.resize(c.need);
    c.Finish(i_Handle(c.in));
  }
  return true;
}

// The secret is checked before anything else is read, and decides at once.
bool GMapPageHost::i_TakeRequestLine(Conn& c)
{
  const size_t eol = c.in.find('\n');
  if (eol == std::string::npos)
    return c.in.size() <= kMaxHeader;
  std::istringstream line(c.in.substr(0, eol));
  std::string method, target;
  line >> method >> target;
  if (!i_HasSecret(target)) {
    c.Finish({NotFound()});
    return true;
  }
  const std::string path = target.substr(0, target.find('?'));
  c.upload = method == "POST" && path.compare(m_secret.size() + 1, std::string::npos, kUploadPath) == 0;
  c.phase = Conn::Head;
  return true;
}

bool GMapPageHost::i_TakeHead(Conn& c)
{
  const size_t headerEnd = c.in.find("\r\n\r\n");
  if (headerEnd == std::string::npos)
    return c.in.size() <= kMaxHeader;
  // Any body sent with another request stays unread.
  if (!c.upload) {
    c.in.resize(headerEnd + 4);
    c.Finish(i_Handle(c.in));
    return true;
  }
  const std::string head = Lower(c.in.substr(0, headerEnd));
  const size_t cl = head.find("\r\ncontent-length:");
  size_t length = 0;
  if (cl != std::string::npos)
    length = std::strtoull(head.c_str() + cl + 17, nullptr, 10);
  if (length > kMaxUpload) {
    c.Finish({Reply(413, "Payload Too Large", "text/plain", "too large\n")});
    return true;
  }
  c.need = headerEnd + 4 + length;
  // A client that asks first (curl does for large bodies) is told to go on.
  if (head.find("\r\nexpect: 100-continue") != std::string::npos && c.in.size() < c.need)
    c.Queue("HTTP/1.1 100 Continue\r\n\r\n");
  c.phase = Conn::Body;
  return true;
}

// Sends what the socket takes now (up to kSendPerTurn): the queued text, then
// the kept page or the file as they stand. False when the connection is to
// end (its answer is out, or the client went away).
bool GMapPageHost::i_Send(Conn& c)
{
  size_t budget = kSendPerTurn;
  while (c.Pending() && budget > 0) {
    ssize_t n;
    if (c.sent < c.out.size()) {
      n = send(c.fd, c.out.data() + c.sent, std::min(budget, c.out.size() - c.sent), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        c.sent += size_t(n);
    } else if (c.answer.page && c.pageSent < c.answer.page->size()) {
      n = send(c.fd, c.answer.page->data() + c.pageSent, std::min(budget, c.answer.page->size() - c.pageSent),
               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        c.pageSent += size_t(n);
    } else {
      n = sendfile(c.fd, c.answer.file, &c.fileSent,
                   size_t(std::min<uint64_t>(budget, c.answer.fileSize - uint64_t(c.fileSent))));
      // A file that got shorter since its length was sent: the answer
      // cannot be whole.
      if (n == 0)
        return false;
    }
    if (n < 0)
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.moved = std::chrono::steady_clock::now();
    budget -= size_t(n);
  }
  return c.Pending() || c.phase != Conn::Answer;
}

std::string GMapPageHost::HandleRequest(const std::string& data)
{
  Answer a = i_Handle(data);
  std::string out = std::move(a.head);
  if (a.page)
    out += *a.page;
  if (a.file >= 0) {
    char buf[65536];
    uint64_t left = a.fileSize;
    while (left > 0) {
      const ssize_t n = read(a.file, buf, size_t(std::min<uint64_t>(left, sizeof buf)));
      if (n <= 0)
        break;
      out.append(buf, size_t(n));
      left -= uint64_t(n);
    }
    close(a.file);
  }
  return out;
}

GMapPageHost::Answer GMapPageHost::i_Handle(const std::string& data)
{
  const size_t headerEnd = data.find("\r\n\r\n");
  if (headerEnd == std::string::npos)
    return {Reply(400, "Bad Request", "text/plain", "bad request\n")};
  // Request line and the two headers that matter.
  const std::string head = data.substr(0, headerEnd);
  std::istringstream in(head);
  std::string method, target, version, line, host, contentType;
  in >> method >> target >> version;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    const std::string name = Lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ')
      value.erase(0, 1);
    if (name == "host")
      host = value;
    else if (name == "content-type")
      contentType = value;
  }
  return i_Answer(method, target, host, contentType, data.substr(headerEnd + 4));
}

bool GMapPageHost::ParseMultipart(const std::string& body, const std::string& boundary,
                                  std::map<std::string, std::string>* fields)
{
  if (boundary.empty())
    return false;
  const std::string delim = "--" + boundary;
  size_t pos = body.find(delim);
  if (pos == std::string::npos)
    return false;
  for (;;) {
    pos += delim.size();
    if (body.compare(pos, 2, "--") == 0)
      return true;
    if (body.compare(pos, 2, "\r\n") != 0)
      return false;
    pos += 2;
    const size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos)
      return false;
    const std::string partHead = body.substr(pos, headEnd - pos);
    const size_t next = body.find("\r\n" + delim, headEnd + 4);
    if (next == std::string::npos)
      return false;
    const size_t n = partHead.find("name=\"");
    if (n != std::string::npos) {
      const size_t e = partHead.find('"', n + 6);
      if (e == std::string::npos)
        return false;
      (*fields)[partHead.substr(n + 6, e - n - 6)] = body.substr(headEnd + 4, next - headEnd - 4);
    }
    pos = next + 2;
  }
}

GMapPageHost::Answer GMapPageHost::i_Answer(const std::string& method, const std::string& target,
                                            const std::string& host, const std::string& contentType,
                                            const std::string& body)
{
  // Pages of other sites must not reach the host through a name that
  // points at this machine.
  if (host != "127.0.0.1:" + std::to_string(m_port))
    return {Reply(400, "Bad Request", "text/plain", "bad host\n")};
  if (!i_HasSecret(target))
    return {NotFound()};
  std::string path = target.substr(0, target.find('?'));
  path.erase(0, m_secret.size() + 1);
  if (method == "POST" && path == kUploadPath) {
    const size_t b = contentType.find("boundary=");
    std::string boundary = b == std::string::npos ? "" : contentType.substr(b + 9);
    if (!boundary.empty() && boundary.front() == '"')
      boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    std::map<std::string, std::string> f;
    if (!ParseMultipart(body, boundary, &f) || !PlainId(f["proj_id"]) || f["proj_type"] != "Mirelta" ||
        !f.count("file"))
      return {Reply(400, "Bad Request", "text/plain", "bad upload\n")};
    auto bytes = std::make_shared<const std::string>(std::move(f["file"]));
    std::lock_guard<std::mutex> g(m_lock);
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
      if (it->first == f["proj_id"]) {
        m_pages.erase(it);
        break;
      }
    m_pages.emplace_back(f["proj_id"], std::move(bytes));
    while (m_pages.size() > kKeptPages)
      m_pages.pop_front();
    return {Reply(200, "OK", "text/plain", "0")};
  }
  if (method != "GET")
    return {Reply(405, "Method Not Allowed", "text/plain", "no\n")};
  if (path.rfind(kPagePrefix, 0) == 0) {
    std::string name = path.substr(sizeof kPagePrefix - 1);
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".html") != 0)
      return {NotFound()};
    name.resize(name.size() - 5);
    if (!PlainId(name))
      return {NotFound()};
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& page : m_pages)
      if (page.first == name)
        return {ReplyHead(200, "OK", "text/html; charset=utf-8", page.second->size()), page.second};
    return {NotFound()};
  }
  if (path.rfind(kGMapWebAppPath, 0) == 0) {
    const std::string rel = path.substr(std::strlen(kGMapWebAppPath));
    if (!SafeRelativePath(rel) || rel.rfind("web/", 0) != 0)
      return {NotFound()};
    const int fd = open((m_root + rel).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      return {NotFound()};
    // A folder opens too, and a device or a pipe would stall the thread: only
    // files are served.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return {NotFound()};
    }
    // The map script learns where the map API is.
    std::string prefix;
    if (rel == "web/js/gmapV3/gmapviewV3_1.js") {
      std::string api, fail;
      {
        std::lock_guard<std::mutex> g(m_lock);
        api = m_apiAddress;
        fail = m_apiFailLiteral;
      }
      std::string quoted;
      for (char c : api)
        if (c != '\'' && c != '\\' && c != '<' && c != '\n' && c != '\r')
          quoted += c;
      prefix = "var gvsMapApiUrl = '" + quoted + "';\nvar gvsMapApiFail = '" + fail + "';\n";
    }
    Answer a{ReplyHead(200, "OK", MimeOf(rel), prefix.size() + uint64_t(st.st_size)) + prefix};
    a.file = fd;
    a.fileSize = uint64_t(st.st_size);
    return a;
  }
  return {NotFound()};
}
