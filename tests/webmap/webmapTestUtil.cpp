/*
 * Provides what the web map tests run against: a project in temporary folders, a host that records
 * page calls and dialogs, and a small upload server on the loopback address. A Project points the
 * shared project manager at its own folders and document, so two of them alive at once would
 * disturb each other. The server works on its own thread, and the page and requests it keeps are
 * written under its lock. HttpGet is a bare client for fetching from a loopback port.
 */
#include "webmapTestUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>

#include "kyGeo.h"
#include "loopbackServers.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace webtest {

Project::Project(bool open) : ws(dir.file("ws")), app(dir.file("app"))
{
  fs::create_directories(app + "/icon");
  fs::copy_file(std::string(MIRELTA_SOURCE_ROOT) + "/res/icon/user_create.png", app + "/icon/user_create.png");
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(W(ws).c_str());
  mgr.SetAppFolder(W(app).c_str());
  mgr.SetDocument(&doc);
  // Poi and Track use proj, which is set only here, so they need a Project built with open set to
  // true.
  if (open) {
    kyWStr_C name(u"p");
    int code = -1;
    mgr.CreateNewProject(name, code, true);
    proj = mgr.GetActiveProj();
  }
}

Project::~Project()
{
  // The manager outlives this object, so it must let go of doc before the members are destroyed.
  CProjectMgr::g_PrjMgr().CloseActiveProject();
  CProjectMgr::g_PrjMgr().SetDocument(nullptr);
}

std::string Project::Folder() const
{
  std::string f = A(CProjectMgr::g_PrjMgr().GetActivePrjFolder());
  // Trailing slashes are cut so that callers can append "/name": "/ws/p/" becomes "/ws/p".
  while (!f.empty() && f.back() == '/')
    f.pop_back();
  return f;
}

qelPOI_C* Project::Poi(const std::string& name, double lat, double lon)
{
  return proj->CreatePOI(W(name).c_str(), CProjectMgr::g_PrjMgr().GetPlaceMarkType(), kyIntPoint_S(0, 0),
                         kyGeoPoint_S(lon, lat, kyGeoUnset), proj->GetWorldMap(), 0);
}

qelLine_C* Project::Track(const std::string& name, const std::vector<std::pair<double, double>>& latLon)
{
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  qelLine_C* line = proj->CreateLine(W(name).c_str(), type, nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  // Each point goes in behind the one returned before, which keeps the order of latLon. The pairs
  // hold latitude first, while kyGeoPoint_S takes longitude first.
  for (const auto& p : latLon)
    after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(p.second, p.first, 0),
                                        nullptr, after, 0, 0, 0, 0, 0);
  return line;
}

void Host::CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  Call c{A(function), {}};
  for (const kyWStr_C& a : args)
    c.args.push_back(A(a));
  calls.push_back(c);
}

bool Host::MoveRasterMap(double lon, double lat, int zoom)
{
  // Without a document the call fails and moved keeps its former value.
  if (!document)
    return false;
  moved = {lon, lat, double(zoom)};
  return true;
}

bool Host::RunPlacemarkDialog(qelPOI_C*)
{
  dialogs.push_back("264");
  return okAnswer;
}

bool Host::RunDestinationDialog(qelPOI_C*, bool isNew)
{
  dialogs.push_back(isNew ? "311 new" : "311");
  return okAnswer;
}

UploadHost::UploadHost()
{
  // Listening starts before the thread does, so port_ is set and clients can connect once the
  // constructor returns.
  listen_ = loopback::ListenLoopback(port_);
  thread_ = std::thread([this] { Run(); });
}

UploadHost::~UploadHost()
{
  // The thread must end before its socket is closed; when idle, it sees stop_ within one 50 ms
  // poll.
  stop_ = true;
  thread_.join();
  ::close(listen_);
}

void UploadHost::Run()
{
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0)
      continue;
    const int c = ::accept(listen_, nullptr, nullptr);
    if (c >= 0) {
      Serve(c);
      ::close(c);
    }
  }
}
void UploadHost::Serve(int c)
{
  std::string req;
  char buf[65536];
  size_t need = std::string::npos;
  // need stays at npos until the blank line after the headers is found, then becomes the full
  // request size. With the blank line at 96 and a Content-Length of 20 it is 96 + 4 + 20 = 120.
  while (req.size() < need) {
    pollfd p{c, POLLIN, 0};
    if (::poll(&p, 1, testenv::kWaitMs) <= 0)
      return;
    const ssize_t n = ::read(c, buf, sizeof buf);
    if (n <= 0)
      break;
    req.append(buf, size_t(n));
    const size_t end = req.find("\r\n\r\n");
    if (end != std::string::npos && need == std::string::npos) {
      const size_t cl = req.find("Content-Length: ");
      need = end + 4 + (cl != std::string::npos && cl < end ? std::stoul(req.substr(cl + 16)) : 0);
    }
  }
  std::string body = "0";
  if (req.rfind("GET /userData/", 0) == 0) {
    std::lock_guard<std::mutex> g(lock_);
    body = page_;
  } else if (req.rfind("POST ", 0) == 0) {
    const size_t at = req.find("filename=");
    // A missing mark passes npos on to end, and page_ then keeps the page uploaded before.
    const size_t start = at == std::string::npos ? at : req.find("\r\n\r\n", at);
    const size_t end = start == std::string::npos ? start : req.find("\r\n--", start + 4);
    std::lock_guard<std::mutex> g(lock_);
    if (end != std::string::npos)
      page_ = req.substr(start + 4, end - start - 4);
  }
  {
    // The request is stored before the reply is sent, so a client that has its answer can count on
    // finding it recorded.
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(req);
  }
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)!::write(c, reply.data(), reply.size());
}


std::string HttpGet(uint16_t port, const std::string& target, const std::string& host)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return "";
  }
  const std::string h = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
  const std::string req = "GET " + target + " HTTP/1.1\r\nHost: " + h + "\r\nConnection: close\r\n\r\n";
  (void)!send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[8192];
  ssize_t n;
  // The request asks for the connection to be closed, so reading to the end of the stream yields
  // the whole reply, headers included.
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
    out.append(buf, size_t(n));
  close(fd);
  return out;
}

}  // namespace webtest
