// The web map view's logic on a real project: start values of the page,
// publishing through the built-in host, the page command dispatcher and
// the change events that reach the page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "CEventTrigger.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "GMapPageHost.h"
#include "GMapView.h"
#include "MapCoordSys.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "platFileOps.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "scriptedHttp.h"
#include "testEnv.h"
#include "testWait.h"
#include "webmapTestUtil.h"

namespace fs = std::filesystem;
using namespace webtest;

namespace {

std::string ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }


struct Listener {
  Listener() { id = CEventTrigger::g_EventTrigger().Subscribe(&Listener::On, this); }
  ~Listener() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
  static void On(int32_t sender, int32_t event, void* data, void* self)
  {
    auto* l = static_cast<Listener*>(self);
    l->events.push_back({sender, event});
    if (event == POISelect)
      l->poi = EventData<POISelect>(data)->poi;
  }
  int32_t id;
  std::vector<std::pair<int32_t, int32_t>> events;
  qelObjKey_S poi;
};

class FakeDest : public GMapDestMgr_I {
public:
  explicit FakeDest(Project& p) : prj(p) {}
  kyWStr_C GetCategoryName(int) override { return kyWStr_C(u"Default"); }
  void* CreateDest(const kyWChar* name, const kyWChar* category, const kyWChar*, int, const kyWChar*,
                   const kyWChar* description, double lat, double lon) override
  {
    created.push_back(A(name) + "|" + A(category) + "|" + A(description));
    poi = prj.Poi(A(name), lat, lon);
    return poi;
  }
  qelPOI_C* GetPOI(void* item) override { return static_cast<qelPOI_C*>(item); }
  void DeleteDest(void* item) override
  {
    static_cast<qelPOI_C*>(item)->Delete();
    ++deleted;
  }
  Project& prj;
  qelPOI_C* poi = nullptr;
  std::vector<std::string> created;
  int deleted = 0;
};

}  // namespace

TEST(GMapView, StartValuesOfThePage)
{
  Project p;
  Host host;
  GMapViewCore view(&host);
  g_MapCoordSys().SetView(121.5, 25.1, 12, 640, 480);
  // An empty project without photos and state starts on the default place.
  std::string page = A(view.BuildPageText(nullptr));
  EXPECT_TRUE(Has(page, "\"startLat\" : 45 ,") && Has(page, "\"startLon\" : 10 ,") && Has(page, "\"zoomLevel\" : 2 "));
  // A state takes zoom (at most 15) and centre; the page keeps mapType 0.
  page = A(view.BuildPageText(u"1:18:25.1:121.5:0:true"));
  EXPECT_TRUE(Has(page, "\"zoomLevel\" : 15 ") && Has(page, "\"startLat\" : 25.1 ,") && Has(page, "\"startLon\" : 121.5 ,"));
  EXPECT_TRUE(Has(page, "\"mapType\" : 0 ") && Has(page, "\"callByReload\" : false "));
  // A state of five fields is ignored: the shared view decides.
  p.Poi("A", 1, 2);
  page = A(view.BuildPageText(u"1:18:25.1:121.5:0"));
  EXPECT_TRUE(Has(page, "\"zoomLevel\" : 12 ") && Has(page, "\"startLat\" : 25.1 ,"));
  EXPECT_TRUE(Has(page, "\tgvoaMarkers = [\n{"));
}

TEST(GMapView, ThePageWithTheHostsSecretIsTheUsersAlone)
{
  // Under the usual umask the page and the scratch folder of its hosted
  // copy are readable by the user only.
  testenv::TempDir tmp;
  testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
  Project p;
  p.Poi("Alpha", 47.5, 8.5);
  Host host;
  GMapViewCore view(&host);
  gmapPageFileCounter() = 0;
  const mode_t oldMask = ::umask(022);
  view.WriteMapPage(nullptr, false);
  ::umask(oldMask);
  ASSERT_EQ(host.urls.size(), 1u);
  auto mode = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(p.Folder() + "/GMapV3TmpFile0.htm"), 0600);
  int folders = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    if (e.is_directory()) {
      ++folders;
      EXPECT_EQ(mode(e.path().string()), 0700) << e.path();
    }
  EXPECT_GE(folders, 1);
}

TEST(GMapView, AScratchFolderThatCannotBeMadeStopsTheUploadAndTouchesNothing)
{
  // A full disk: the numbered folder cannot be made. The user's own files in
  // the temporary folder stay, and the user is told.
  testenv::TempDir tmp;
  testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
  ASSERT_TRUE(testenv::WriteText(tmp.file("mine.txt"), "the user's"));
  fs::create_directories(tmp.file("work/sub"));
  ASSERT_TRUE(testenv::WriteText(tmp.file("work/sub/notes"), "n"));
  Project p;
  p.Poi("Alpha", 47.5, 8.5);
  Host host;
  GMapViewCore view(&host);
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kCreateDir, tmp.path(), 0, ENOSPC);
  {
    plat::ScopedFiles scoped(failing);
    view.WriteMapPage(nullptr, false);
  }
  EXPECT_EQ(ReadFile(tmp.file("mine.txt")), "the user's");
  EXPECT_EQ(ReadFile(tmp.file("work/sub/notes")), "n");
  EXPECT_FALSE(fs::exists(tmp.file("1")));
  EXPECT_TRUE(host.urls.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(Has(host.messages[0], "Fail to create directory - " + tmp.file("1"))) << host.messages[0];
}

// A map page that cannot be written (a full disk) is said in the interface
// language, with the page's path.
TEST(GMapView, APageThatCannotBeWrittenIsSaidInTheInterfaceLanguage)
{
  testenv::TempDir tmp;
  testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
  Project p;
  const struct {
    kyLangId lang;
    const char* said;
  } langs[] = {{kLangEnglishUS, "Failed to write out the html file: "},
               {0x0407, "Die HTML-Datei konnte nicht geschrieben werden: "},
               {0x0804, "\xe6\x97\xa0\xe6\xb3\x95\xe5\x86\x99\xe5\x85\xa5 HTML \xe6\x96\x87\xe4\xbb\xb6\xef\xbc\x9a"}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.lang);
    SetResLanguage(l.lang);
    Host host;
    GMapViewCore view(&host);
    gmapPageFileCounter() = 0;
    plat::FailingFileOps failing;
    failing.FailOn(plat::FailingFileOps::kRename, "GMapV3TmpFile0.htm", 0, ENOSPC);
    {
      plat::ScopedFiles scoped(failing);
      view.WriteMapPage(nullptr, false);
    }
    EXPECT_TRUE(host.urls.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{l.said + p.Folder() + "/GMapV3TmpFile0.htm"});
  }
  SetResLanguage(kLangEnglishUS);
}

TEST(GMapView, PublishesThroughTheBuiltInHost)
{
  Project p;
  p.Poi("Alpha", 47.5, 8.5);
  p.Track("T1", {{47.0, 8.0}, {47.1, 8.1}, {47.2, 8.2}});
  Host host;
  GMapViewCore view(&host);
  gmapPageFileCounter() = 0;
  view.WriteMapPage(nullptr, false);
  ASSERT_EQ(host.urls.size(), 1u);
  EXPECT_TRUE(view.IsPageWritten());
  const std::string local = ReadFile(p.Folder() + "/GMapV3TmpFile0.htm");
  ASSERT_GE(local.size(), 3u);
  EXPECT_EQ(local.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_TRUE(Has(local, "Alpha"));
  // The hosted page is the file's bytes, at the address the view went to:
  // under the run's secret, with an id of 128 random bits.
  const std::string base = GMapPageHost::g_Host().BaseUrl();
  const std::string origin = "http://127.0.0.1:" + std::to_string(GMapPageHost::g_Host().Port());
  ASSERT_EQ(base, origin + "/" + GMapPageHost::g_Host().Secret());
  ASSERT_EQ(host.urls[0].rfind(base + "/userData/QEL/Mirelta/", 0), 0u);
  EXPECT_EQ(host.urls[0].size(), base.size() + std::string("/userData/QEL/Mirelta/").size() + 32 + 5);
  const std::string reply = HttpGet(GMapPageHost::g_Host().Port(), host.urls[0].substr(origin.size()));
  EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), local);
  // The scratch copies are gone once the upload answered.
  size_t scratch = 0;
  for (const auto& e : fs::recursive_directory_iterator(p.dir.path()))
    scratch += e.path().filename() == "upload.html";
  EXPECT_EQ(scratch, 0u);
  // Six writes: the sixth reuses the first name; the host keeps five pages.
  for (int i = 0; i < 5; ++i)
    view.WriteMapPage(nullptr, false);
  EXPECT_EQ(gmapPageFileCounter(), 1);
  EXPECT_EQ(GMapPageHost::g_Host().PageCount(), 5u);
  EXPECT_EQ(HttpGet(GMapPageHost::g_Host().Port(), host.urls[0].substr(origin.size())).substr(9, 3), "404");
  EXPECT_NE(host.urls[1], host.urls[2]);
}

TEST(GMapView, OlderPageIsWrittenLocallyAndShownFromTheFile)
{
  Host host;
  {
    // Without a project nothing is written.
    GMapViewCore none(&host);
    EXPECT_FALSE(none.WriteLocalMapPage(nullptr));
    EXPECT_TRUE(host.urls.empty());
  }
  Project p;
  p.Poi("Alpha", 47.5, 8.5);
  p.Track("T1", {{47.0, 8.0}, {47.1, 8.1}, {47.2, 8.2}});
  GMapViewCore view(&host);
  gmapLocalPageFileCounter() = 4;
  ASSERT_TRUE(view.WriteLocalMapPage(nullptr));
  EXPECT_EQ(gmapLocalPageFileCounter(), 0);
  const std::string path = p.Folder() + "/GoogleMapViewTempFile4.htm";
  ASSERT_EQ(host.urls, std::vector<std::string>{"file://" + path});
  const std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += bytes[i + 1] == 0 ? bytes[i] : '?';
  EXPECT_TRUE(Has(text, "<!-- saved from url=(0014)about:internet -->"));
  EXPECT_TRUE(Has(text, "Alpha"));
  EXPECT_TRUE(Has(text, "gvoInitOption"));
  // The published page is not touched.
  EXPECT_FALSE(view.IsPageWritten());
}

TEST(GMapView, DeadUploadHostShowsNothing)
{
  Project p;
  Host host;
  GMapViewCore view(&host);
  optSetSharingText(u"WebMapUploadUrl", u"http://127.0.0.1:9");
  view.WriteMapPage(nullptr, false);
  optSetSharingText(u"WebMapUploadUrl", u"");
  EXPECT_TRUE(host.urls.empty());
  EXPECT_TRUE(view.IsPageWritten());
}

// An upload host that refuses hosts no page: the view says why in the
// service's words alone (a plain reply's first line), never the rest of a
// reply that echoes the request, masked as the trace masks it; and every
// trace line, the transport's own included, keeps the refusal with every
// secret blotted out.
TEST(GMapView, RefusedUploadIsSaidTracedAndNotShown)
{
  Project p;
  struct Tracing : SharingOptions_I {
    void TraceFailure(const std::string& line) const override { traced.push_back(line); }
    mutable std::vector<std::string> traced;
  } options;
  hooktest::ScopedEntry<const SharingOptions_I*> entry{sharingOptionHooks().sharing, &options};
  const std::string refused = "The service refused the request (HTTP status ";
  const struct {
    int status;
    // "ID" stands for the page's id, "HOST" for the page host's secret,
    // "ECHO" for the request's fields
    std::string body;
    std::string shown;
  } cases[] = {
      {507, "Upload quota exceeded", "Upload quota exceeded"},
      {200, R"({"error": {"message": "No room for page ID, session=s3cr3t"}, "request": "ECHO"})",
       "No room for page ***, session=***"},
      {500, "Internal error on page ID  \r\nrequest: ECHO\nfile: http://127.0.0.1:1/HOST/web/x.js\n/home/u/.local\n",
       "Internal error on page ***"},
      {400, R"({"error": {"message": "Bad page ID from /HOST/, session=s3cr3t"}})", "Bad page *** from /***/, session=***"},
      {400, R"( {"error": "Bad page ID", "request": {"fields": "ECHO"}})", "Bad page ***"},
      {200, R"({"error": {"code": 5}, "request": "ECHO"})", refused + "200)."},
      {403, "<html><body>Forbidden: ECHO</body></html>", refused + "403)."},
      {502, " \r\n", refused + "502)."},
  };
  for (const auto& c : cases) {
    std::string id;
    loopback::ScriptedHttpServer upload([&](const loopback::HttpRequest& r) {
      const std::string field = "name=\"proj_id\"\r\n\r\n";
      const size_t at = r.body.find(field);
      if (at != std::string::npos)
        id = r.body.substr(at + field.size(), r.body.find("\r\n", at + field.size()) - at - field.size());
      std::string body = c.body;
      for (size_t i = body.find("ECHO"); i != std::string::npos; i = body.find("ECHO"))
        body.replace(i, 4, "proj_id=" + id + "&proj_type=Mirelta&session=s3cr3t");
      for (size_t i = body.find("ID"); i != std::string::npos; i = body.find("ID"))
        body.replace(i, 2, id);
      for (size_t i = body.find("HOST"); i != std::string::npos; i = body.find("HOST"))
        body.replace(i, 4, GMapPageHost::g_Host().Secret());
      return loopback::HttpReply::Text(body, c.status);
    });
    Host host;
    GMapViewCore view(&host);
    options.traced.clear();
    optSetSharingText(u"WebMapUploadUrl", kyWStr_C(kyUtf8ToWcs(upload.Url().c_str()).c_str()).GetBuffer());
    view.WriteMapPage(nullptr, false);
    optSetSharingText(u"WebMapUploadUrl", u"");
    ASSERT_EQ(upload.Count(), 1u);
    ASSERT_EQ(id.size(), 32u) << c.body;
    EXPECT_TRUE(host.urls.empty()) << c.body;
    EXPECT_EQ(host.messages, (std::vector<std::string>{c.shown})) << c.body;

    std::vector<std::string> lines;
    for (const std::string& line : options.traced)
      if (line.rfind(">>Map page upload refused: ", 0) == 0)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << c.body << testing::PrintToString(options.traced);
    EXPECT_EQ(lines[0].rfind(">>Map page upload refused: status " + std::to_string(c.status) + ", the service said: ",
                             0),
              0u)
        << lines[0];
    ASSERT_EQ(GMapPageHost::g_Host().Secret().size(), 32u);
    for (const std::string& line : options.traced) {
      EXPECT_FALSE(Has(line, id)) << line;
      EXPECT_FALSE(Has(line, GMapPageHost::g_Host().Secret())) << line;
      EXPECT_FALSE(Has(line, "s3cr3t")) << line;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
    if (c.shown.find("refused the request") == std::string::npos) {
      EXPECT_TRUE(Has(lines[0], c.shown.substr(0, 8))) << lines[0];
    }
    // A 4xx with the service's message: the transport's line says it too.
    if (c.status == 400 && c.body[0] == '{') {
      EXPECT_TRUE(std::any_of(options.traced.begin(), options.traced.end(), [](const std::string& line) {
        return line.rfind(">>HTTP request failed: status 400, the service said: Bad page *** from /***/", 0) == 0;
      })) << testing::PrintToString(options.traced);
    }
  }
}

TEST(GMapView, SettingsRefuseOtherSchemes)
{
  optSetSharingText(u"WebMapAppUrl", u"file:///etc");
  optSetSharingText(u"WebMapUploadUrl", u"https://up.example");
  const GMapSettings_S s = gmapReadSettings();
  EXPECT_EQ(s.webAppUrl, "");
  EXPECT_EQ(s.uploadUrl, "https://up.example");
  optSetSharingText(u"WebMapAppUrl", u"");
  optSetSharingText(u"WebMapUploadUrl", u"");
}

TEST(GMapPageHost, AnswersOnlyItsOwnRequests)
{
  GMapPageHost h;
  ASSERT_TRUE(h.Start(MIRELTA_SOURCE_ROOT "/res"));
  const uint16_t port = h.Port();
  const std::string secret = h.Secret();
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_NE(secret, GMapPageHost().Secret()) << "a secret of its own for every host";
  const std::string s = "/" + secret;
  std::string near = secret;
  near.back() = near.back() == '0' ? '1' : '0';
  EXPECT_EQ(HttpGet(port, s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png").substr(9, 3), "200");
  struct Case {
    std::string target, host, status;
  };
  const Case cases[] = {
      {s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png", "evil.example", "400"},
      {s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/../icon/user_create.png", "", "404"},
      {s + "/QEL/webApp/RQ_V1.2.2/Quorvel/icon/user_create.png", "", "404"},
      {s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl", "", "404"},
      {s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js", "", "404"},
      {s + "/userData/QEL/Mirelta/12-b.html", "", "404"},
      {s + "/userData/QEL/Mirelta/123.html", "", "404"},
      {s + "/etc/passwd", "", "404"},
      // Without the run's secret nothing is served.
      {"/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png", "", "404"},
      {"/" + near + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png", "", "404"},
      {"/" + secret.substr(0, 31) + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png", "", "404"},
      {s + "0/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png", "", "404"},
      {s, "", "404"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HttpGet(port, c.target, c.host).substr(9, 3), c.status) << c.target;
  // Uploads: only plain ids of the type "Mirelta", and only under the secret.
  auto upload = [&](const std::string& id, const std::string& type, const std::string& prefix) {
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"proj_id\"\r\n\r\n" + id +
                             "\r\n--b\r\nContent-Disposition: form-data; name=\"proj_type\"\r\n\r\n" + type +
                             "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"u.html\"\r\n\r\n"
                             "<p>x</p>\r\n--b--\r\n";
    return h.HandleRequest("POST " + prefix + "/api/QEL/uploadHtmlFile.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(port) +
                           "\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n" + body)
        .substr(9, 3);
  };
  EXPECT_EQ(upload("1234", "Mirelta", s), "200");
  EXPECT_EQ(upload("9f0e1d2c3b4a59687766554433221100", "Mirelta", s), "200");
  EXPECT_EQ(upload("12/34", "Mirelta", s), "400");
  EXPECT_EQ(upload("../x", "Mirelta", s), "400");
  EXPECT_EQ(upload("1234", "Other", s), "400");
  EXPECT_EQ(upload("1234", "Mirelta", ""), "404");
  EXPECT_EQ(upload("1234", "Mirelta", "/" + near), "404");
  EXPECT_NE(HttpGet(port, s + "/userData/QEL/Mirelta/1234.html").find("<p>x</p>"), std::string::npos);
  EXPECT_EQ(HttpGet(port, "/userData/QEL/Mirelta/1234.html").substr(9, 3), "404");
  EXPECT_EQ(h.PageCount(), 2u);
  std::map<std::string, std::string> f;
  EXPECT_TRUE(GMapPageHost::ParseMultipart("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n--b--\r\n", "b", &f));
  EXPECT_EQ(f["a"], "x");
  EXPECT_FALSE(GMapPageHost::ParseMultipart("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx", "b", &f));
}

namespace {

int Connect(uint16_t port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the host sends until it closes the connection (or the deadline), and
// the connection closed.
std::string ReadToClose(int fd)
{
  std::string out;
  char buf[8192];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, testenv::kWaitMs) <= 0)
      break;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return out;
}

// The whole answer to one request, or empty when none came within the deadline.
std::string Ask(uint16_t port, const std::string& target)
{
  const int fd = Connect(port);
  if (fd < 0)
    return "";
  const std::string req =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  (void)!send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  return ReadToClose(fd);
}

}  // namespace

// Clients that send nothing, or a byte now and then, hold no one else up.
TEST(GMapPageHost, SlowClientsBlockNoOne)
{
  GMapPageHost h;
  ASSERT_TRUE(h.Start(MIRELTA_SOURCE_ROOT "/res"));
  const std::string file = "/" + h.Secret() + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png";
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    const int fd = Connect(h.Port());
    ASSERT_GE(fd, 0);
    if (i % 2)
      (void)!send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    idle.push_back(fd);
  }
  EXPECT_EQ(Ask(h.Port(), file).substr(0, 15), "HTTP/1.1 200 OK");
  for (int fd : idle)
    close(fd);
  h.Stop();
}

// A connection ends at its deadlines whatever it sends: the whole request
// head, line and headers, by the head deadline, the secret or not; the
// exchange, body included, by the overall one.
TEST(GMapPageHost, AConnectionEndsAtItsDeadlineWhateverItSends)
{
  const int kLong = 3600 * 1000;
  struct Case {
    const char* what;
    int headMs, overallMs;
    std::string opening;  // sent at once; then one byte at a time
  };
  GMapPageHost h;
  ASSERT_TRUE(h.Start(MIRELTA_SOURCE_ROOT "/res"));
  const std::string s = "/" + h.Secret();
  const std::string hostLine = "\r\nHost: 127.0.0.1:" + std::to_string(h.Port());
  const Case cases[] = {
      {"a request line without the secret", 300, kLong, "G"},
      {"headers after the secret's request line", 300, kLong,
       "GET " + s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png HTTP/1.1" + hostLine + "\r\nX: "},
      {"an upload body", kLong, 300,
       "POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine +
           "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 1000000\r\n\r\n"},
  };
  for (const Case& c : cases) {
    h.SetRequestHeadDeadline(c.headMs);
    h.SetRequestDeadline(c.overallMs);
    const int drip = Connect(h.Port());
    ASSERT_GE(drip, 0);
    ASSERT_EQ(send(drip, c.opening.data(), c.opening.size(), MSG_NOSIGNAL), ssize_t(c.opening.size()));
    bool closed = false;
    EXPECT_TRUE(testenv::WaitUntil([&] {
      if (send(drip, "a", 1, MSG_NOSIGNAL) != 1)
        return closed = true;
      pollfd p{drip, POLLIN, 0};
      char ch;
      if (poll(&p, 1, 50) > 0 && recv(drip, &ch, 1, MSG_DONTWAIT) <= 0)
        return closed = true;
      return false;
    })) << c.what;
    EXPECT_TRUE(closed) << c.what;
    close(drip);
  }
  h.Stop();
}

namespace {

// A connection begun without waiting for it: a host that takes no more
// connections leaves it pending instead of holding the test up.
int ConnectNoWait(uint16_t port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Connected(int fd)
{
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  return poll(&p, 1, 0) > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// True once the host has ended the connection (end of stream or reset);
// what it answered before is added to *got.
bool Ended(int fd, std::string* got)
{
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      got->append(buf, size_t(n));
      continue;
    }
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
}

// Sends what the socket takes now; false once the host has closed it.
bool SendSome(int fd, const std::string& data, size_t* off)
{
  while (*off < data.size()) {
    const ssize_t n = send(fd, data.data() + *off, data.size() - *off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0)
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    *off += size_t(n);
  }
  return true;
}

// One request written whole on a blocking connection; the answer up to the
// host's close.
std::string Exchange(uint16_t port, const std::string& request)
{
  const int fd = Connect(port);
  if (fd < 0)
    return "";
  size_t off = 0;
  while (off < request.size()) {
    const ssize_t n = send(fd, request.data() + off, request.size() - off, MSG_NOSIGNAL);
    if (n <= 0)
      break;
    off += size_t(n);
  }
  return ReadToClose(fd);
}

}  // namespace

// A hundred clients without the secret (idle, trickling a request line, or
// posting big bodies) hold up none of the page's own requests and get no
// body read: an answer or a close comes at once to each request line. No
// deadline frees a place here: at the connection bound a newcomer pushes out
// the connection that has waited longest.
TEST(GMapPageHost, ClientsWithoutTheSecretCrowdOutNoOne)
{
  GMapPageHost h;
  ASSERT_TRUE(h.Start(MIRELTA_SOURCE_ROOT "/res"));
  // Only the checks on the request line and the bound may end these connections.
  h.SetRequestDeadline(3600 * 1000);
  h.SetRequestHeadDeadline(3600 * 1000);
  const uint16_t port = h.Port();
  std::string near = h.Secret();
  near.back() = near.back() == '0' ? '1' : '0';
  enum Kind { Idle, Trickle, Post };
  struct Client {
    int fd = -1;
    Kind kind = Idle;
    std::string bytes;
    size_t sent = 0;
    std::string got;
    bool ended = false;
  };
  const std::string body(64 << 10, 'x');
  std::vector<Client> clients(100);
  for (size_t i = 0; i < clients.size(); ++i) {
    Client& c = clients[i];
    c.kind = Kind(i % 3);
    c.fd = ConnectNoWait(port);
    ASSERT_GE(c.fd, 0);
    if (c.kind == Trickle)
      c.bytes = "GET /" + std::string(60000, 'a');
    else if (c.kind == Post)
      c.bytes = "POST " + std::string(i % 2 ? "/" + near : "") + "/api/QEL/uploadHtmlFile.php HTTP/1.1\r\nHost: 127.0.0.1:" +
                std::to_string(port) +
                "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 67108864\r\n\r\n" + body;
  }
  ASSERT_TRUE(testenv::WaitUntil([&] {
    return std::all_of(clients.begin(), clients.end(), [](const Client& c) { return Connected(c.fd); });
  })) << "the host takes every connection";
  // Tricklers send their first bytes, posters all they have.
  for (Client& c : clients)
    if (c.kind != Idle)
      (void)SendSome(c.fd, c.bytes.substr(0, c.kind == Trickle ? 5 : c.bytes.size()), &c.sent);

  const std::string s = "/" + h.Secret();
  EXPECT_EQ(Ask(port, s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png").substr(0, 15),
            "HTTP/1.1 200 OK");
  // The upload route still takes the program's own body.
  const std::string page = "--b\r\nContent-Disposition: form-data; name=\"proj_id\"\r\n\r\nab12"
                           "\r\n--b\r\nContent-Disposition: form-data; name=\"proj_type\"\r\n\r\nMirelta"
                           "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"u.html\"\r\n\r\n<p>" +
                           body + "</p>\r\n--b--\r\n";
  const std::string hostLine = "\r\nHost: 127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(Exchange(port, "POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine +
                               "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\n\r\n" + page)
                .substr(0, 15),
            "HTTP/1.1 200 OK");
  EXPECT_NE(Ask(port, s + "/userData/QEL/Mirelta/ab12.html").find("<p>" + body + "</p>"), std::string::npos);

  // Every poster's connection ends on its request line, its body unread;
  // the others that were pushed out were told nothing either.
  ASSERT_TRUE(testenv::WaitUntil([&] {
    bool all = true;
    for (Client& c : clients) {
      if (!c.ended)
        c.ended = Ended(c.fd, &c.got);
      if (!c.ended && c.kind == Post)
        c.ended = !SendSome(c.fd, c.bytes, &c.sent);
      all = all && (c.ended || c.kind != Post);
    }
    return all;
  })) << "connections without the secret are held";
  for (const Client& c : clients) {
    EXPECT_TRUE(c.got.empty() || c.got.rfind("HTTP/1.1 404", 0) == 0) << c.got;
    close(c.fd);
  }
  h.Stop();
}

namespace {

// The goal is an answer within a second; this bound is several times that, so
// that only a host which waits on the flood misses it (figures in
// bench/pagehost_bench).
constexpr auto kPromptAnswer = std::chrono::seconds(5) * testenv::kTimeScale;

// The page's own request, answered whole, and how long it took.
std::string TimedAsk(uint16_t port, const std::string& target, std::chrono::steady_clock::duration* took)
{
  const auto t0 = std::chrono::steady_clock::now();
  std::string reply = Ask(port, target);
  *took = std::chrono::steady_clock::now() - t0;
  return reply;
}

// A file of that many zero bytes, without writing them.
void SparseFile(const std::string& path, off_t size)
{
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, uintmax_t(size));
}

}  // namespace

// Clients holding the secret cannot hold up the page's own requests either:
// neither a full bound of them trickling header lines for ever (no deadline
// frees a place here, the newcomer pushes out the one that has waited
// longest), nor 40 that ask for a 60 MB answer, a kept page or a file, and
// read none of it. The answers go out whole to those who read them.
TEST(GMapPageHost, ClientsHoldingTheSecretHoldUpNoOne)
{
  testenv::TempDir tmp;
  const std::string root = tmp.path() + "/root";
  fs::create_directories(root + "/web/js/imgctrl/images");
  fs::copy_file(MIRELTA_SOURCE_ROOT "/res/web/js/imgctrl/images/locate.png",
                root + "/web/js/imgctrl/images/locate.png");
  const off_t kBig = off_t(60) << 20;
  SparseFile(root + "/web/big.html", kBig);
  GMapPageHost h;
  ASSERT_TRUE(h.Start(root));
  h.SetRequestDeadline(3600 * 1000);
  h.SetRequestHeadDeadline(3600 * 1000);
  const uint16_t port = h.Port();
  const std::string s = "/" + h.Secret();
  const std::string hostLine = "\r\nHost: 127.0.0.1:" + std::to_string(port);
  const std::string small = s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png";
  const std::string page = "--b\r\nContent-Disposition: form-data; name=\"proj_id\"\r\n\r\nbig1"
                           "\r\n--b\r\nContent-Disposition: form-data; name=\"proj_type\"\r\n\r\nMirelta"
                           "\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"u.html\"\r\n\r\n" +
                           std::string(size_t(kBig), 'x') + "\r\n--b--\r\n";
  ASSERT_EQ(h.HandleRequest("POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine +
                            "\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n" + page)
                .substr(0, 15),
            "HTTP/1.1 200 OK");

  struct Flood {
    const char* what;
    int clients;
    std::string request;  // sent whole at once
    bool readBack;        // one asker reads its answer at the end
    char fill;            // the bytes of that answer's body
  };
  const Flood floods[] = {
      {"header lines never ended", GMapPageHost::kMaxClients, "GET " + small + " HTTP/1.1" + hostLine + "\r\nX-",
       false, 0},
      {"a kept page unread", 40, "GET " + s + "/userData/QEL/Mirelta/big1.html HTTP/1.1" + hostLine + "\r\n\r\n",
       true, 'x'},
      {"a file unread", 40,
       "GET " + s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/big.html HTTP/1.1" + hostLine + "\r\n\r\n", true, '\0'},
  };
  for (const Flood& f : floods) {
    std::vector<int> crowd;
    for (int i = 0; i < f.clients; ++i) {
      const int fd = Connect(port);
      ASSERT_GE(fd, 0) << f.what;
      ASSERT_EQ(send(fd, f.request.data(), f.request.size(), MSG_NOSIGNAL), ssize_t(f.request.size())) << f.what;
      crowd.push_back(fd);
    }
    for (int round = 0; round < 3; ++round) {
      std::chrono::steady_clock::duration took{};
      EXPECT_EQ(TimedAsk(port, small, &took).substr(0, 15), "HTTP/1.1 200 OK") << f.what;
      EXPECT_LT(took, kPromptAnswer) << f.what;
      if (f.clients < GMapPageHost::kMaxClients)
        continue;
      // Keep the bound full: the pushed-out client comes back.
      const int fd = Connect(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(send(fd, f.request.data(), f.request.size(), MSG_NOSIGNAL), ssize_t(f.request.size()));
      crowd.push_back(fd);
    }
    if (!f.readBack) {
      for (int fd : crowd)
        close(fd);
      continue;
    }
    // The last asker reads after all: its answer is whole and as kept.
    const std::string got = ReadToClose(crowd.back());
    crowd.pop_back();
    const size_t body = got.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << f.what;
    EXPECT_NE(got.find("\r\nContent-Length: " + std::to_string(kBig) + "\r\n"), std::string::npos) << f.what;
    EXPECT_EQ(got.size() - body - 4, size_t(kBig)) << f.what;
    EXPECT_EQ(got.find_first_not_of(f.fill, body + 4), std::string::npos) << f.what;
    for (int fd : crowd)
      close(fd);
  }
  h.Stop();
}

// Only the upload route reads a body, and only up to its bound: other
// requests are answered without waiting for the body they announce.
TEST(GMapPageHost, ReadsABodyOnlyWhereOneBelongs)
{
  GMapPageHost h;
  ASSERT_TRUE(h.Start(MIRELTA_SOURCE_ROOT "/res"));
  h.SetRequestDeadline(3600 * 1000);
  const uint16_t port = h.Port();
  const std::string s = "/" + h.Secret();
  const std::string hostLine = "\r\nHost: 127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string head, status;
  };
  const Case cases[] = {
      {"GET " + s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png HTTP/1.1" + hostLine +
           "\r\nContent-Length: 1000000",
       "200"},
      {"POST " + s + "/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/images/locate.png HTTP/1.1" + hostLine +
           "\r\nContent-Length: 1000000",
       "405"},
      {"POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine + "\r\nContent-Length: " +
           std::to_string(GMapPageHost::kMaxUpload + 1),
       "413"},
      {"POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine + "\r\nContent-Length: 99999999999999999999",
       "413"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Exchange(port, c.head + "\r\n\r\n").substr(0, 12), "HTTP/1.1 " + c.status) << c.head;
  // The upload route asks for its body when the client waits to be asked.
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string head = "POST " + s + "/api/QEL/uploadHtmlFile.php HTTP/1.1" + hostLine +
                           "\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  std::string got;
  ASSERT_TRUE(testenv::WaitUntil([&] {
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0)
      got.append(buf, size_t(n));
    return got.find("\r\n\r\n") != std::string::npos || n == 0;
  }));
  EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
  close(fd);
  h.Stop();
}

TEST(GMapView, CommandTable)
{
  Project p;
  qelPOI_C* poi = p.Poi("P", 10, 20);
  Host host;
  GMapViewCore view(&host);
  struct Case {
    const char16_t* text;
    bool answer, handled;
  };
  const Case cases[] = {
      {u"cmd:onInitGMap", true, true},        {u"cmd:handleScriptError:boom", false, true},
      {u"cmd:mapMouseMove:1:2:3", false, true}, {u"Cmd:onInitGMap", false, false},
      {u"cmd", false, true},                  {u"cmd:POISaveAsTarget:99999", true, true},
      {u"cmd:UserAddPOI:1", false, true},       {u"cmd:UserAddDest:1:2", false, true},
      {u"cmd:UserAddPOI:abc:def", false, true}, {u"cmd:UserAddPOI:95:1", false, true}, {u"cmd:onSelectPOI:9:77777", true, true},
      {u"cmd:onSelectPOI:x:y", true, true},     {u"cmd:nothing", false, true},
  };
  for (const Case& c : cases) {
    bool handled = false;
    EXPECT_EQ(view.OnPageCommand(c.text, &handled), c.answer) << A(c.text);
    EXPECT_EQ(handled, c.handled) << A(c.text);
  }
  EXPECT_TRUE(host.dialogs.empty());
  // onInitLayout answers on the page.
  bool handled = false;
  EXPECT_TRUE(view.OnPageCommand(u"cmd:onInitLayout", &handled));
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back().fn, "enableDestinationNormal");
  // Property commands open their dialogs for known POIs only.
  kyWStr_C cmd;
  cmd.Format(u"cmd:POIProperyEdit:%d", poi->GetID());
  EXPECT_TRUE(view.OnPageCommand(cmd.GetBuffer(), &handled));
  cmd.Format(u"cmd:DestProperyEdit:%d", poi->GetID());
  EXPECT_TRUE(view.OnPageCommand(cmd.GetBuffer(), &handled));
  EXPECT_TRUE(view.OnPageCommand(u"cmd:POIProperyEdit:424242", &handled));
  EXPECT_EQ(host.dialogs, (std::vector<std::string>{"264", "311"}));
  // wndZoomTo moves the raster map unchanged; without a document it declines.
  EXPECT_TRUE(view.OnPageCommand(u"cmd:wndZoomTo:30.5:114.25:9", &handled));
  EXPECT_EQ(host.moved, (std::vector<double>{114.25, 30.5, 9}));
  host.document = false;
  EXPECT_FALSE(view.OnPageCommand(u"cmd:wndZoomTo:30.5:114.25:9", &handled));
}

TEST(GMapView, CommandsThatNeedAProjectDeclineWithout)
{
  Project p(false);
  Host host;
  GMapViewCore view(&host);
  for (const char16_t* text : {u"cmd:onSelectPOI:9:1", u"cmd:POIProperyEdit:1", u"cmd:UserAddPOI:1:2",
                               u"cmd:POISaveAsTarget:1", u"cmd:DestProperyEdit:1"}) {
    bool handled = false;
    EXPECT_FALSE(view.OnPageCommand(text, &handled)) << A(text);
    EXPECT_TRUE(handled);
  }
  EXPECT_TRUE(host.dialogs.empty());
}

TEST(GMapView, SelectFromThePageFiresWithTheViewAsSender)
{
  Project p;
  qelPOI_C* poi = p.Poi("P", 10, 20);
  Host host;
  GMapViewCore view(&host);
  Listener l;
  kyWStr_C cmd;
  cmd.Format(u"cmd:onSelectPOI:9:%d", poi->GetID());
  bool handled = false;
  EXPECT_TRUE(view.OnPageCommand(cmd.GetBuffer(), &handled));
  ASSERT_EQ(l.events.size(), 1u);
  EXPECT_EQ(l.events[0], std::make_pair(view.GetEventId(), int32_t(POISelect)));
  EXPECT_EQ(l.poi, poi->GetKey());
  // The view does not hear its own event back.
  EXPECT_TRUE(host.calls.empty());
}

// A placemark whose photo file is missing (kept in the project for the day it
// is back) shows no picture on the map: the page has no thumbnail for it.
TEST(GMapView, APhotoWhoseFileIsMissingShowsNoPicture)
{
  Project p;
  qelPOI_C* poi = p.Poi("Spot", 47.5, 8.25);
  const std::string path = p.dir.file("away/gone.jpg");
  qelMedia_C* rec = p.proj->CreateFile(u"gone.jpg", W(path).c_str(), 5, nullptr, poi);
  ASSERT_NE(rec, nullptr);
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  lib.LoadFromProject();
  ASSERT_EQ(lib.GetMissingCount(), 1);
  Host host;
  GMapViewCore view(&host);
  const std::string page = A(view.BuildPageText(nullptr));
  EXPECT_TRUE(Has(page, "'name':'Spot'")) << page;
  EXPECT_TRUE(Has(page, "'photos':[],")) << page;
  EXPECT_FALSE(Has(page, "/p" + std::to_string(rec->GetID()) + ".jpg")) << page;
  lib.Clear();
}

TEST(GMapView, UserAddPOIKeepsOrDropsThePOI)
{
  Project p;
  Host host;
  GMapViewCore view(&host);
  bool handled = false;
  EXPECT_TRUE(view.OnPageCommand(u"cmd:UserAddPOI:47.5:8.25:Hut:true:first <b>line</b>:second", &handled));
  EXPECT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(view.GetSaveAsDestCalls(), 1);
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back().fn, "onAddPOI");
  EXPECT_TRUE(Has(host.calls.back().args[0], "Hut"));
  kyPtrList_C pois;
  p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  ASSERT_EQ(pois.GetCount(), 1);
  qelPOI_C* made = static_cast<qelPOI_C*>(pois.GetHead());
  EXPECT_EQ(A(made->GetName()), "Hut");
  EXPECT_DOUBLE_EQ(made->fRealLati, 47.5);
  EXPECT_DOUBLE_EQ(made->fRealLong, 8.25);

  // Cancel removes it again and tells the page nothing.
  host.okAnswer = false;
  host.calls.clear();
  EXPECT_TRUE(view.OnPageCommand(u"cmd:UserAddPOI:1:2", &handled));
  EXPECT_TRUE(host.calls.empty());
  kyPtrList_C after;
  p.proj->QueryPOIs(&after, nullptr, kyGeoQuad_C());
  EXPECT_EQ(after.GetCount(), 1);
}

TEST(GMapView, UserAddDestGoesThroughTheDestinationManager)
{
  Project p;
  Host host;
  FakeDest dest(p);
  GMapViewCore view(&host);
  view.SetDestMgr(&dest);
  bool handled = false;
  EXPECT_TRUE(view.OnPageCommand(u"cmd:UserAddDestStar:10:20:a <i>b</i>:c", &handled));
  ASSERT_EQ(dest.created.size(), 1u);
  EXPECT_EQ(dest.created[0].substr(0, 23), "My Destination|Default|");
  EXPECT_EQ(host.dialogs, (std::vector<std::string>{"311 new"}));
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back().fn, "onAddDest");
  host.okAnswer = false;
  EXPECT_TRUE(view.OnPageCommand(u"cmd:UserAddDest:10:20", &handled));
  EXPECT_EQ(dest.deleted, 1);
}

TEST(GMapView, EventsReachThePage)
{
  Project p;
  qelPOI_C* poi = p.Poi("P", 10, 20);
  Host host;
  GMapViewCore view(&host);
  CEventTrigger& bus = CEventTrigger::g_EventTrigger();
  bus.Fire<POISelect>(0, evPOISelect_S{poi->GetKey(), 1});
  bus.Fire<POISelect>(0, evPOISelect_S{poi->GetKey(), 0});
  bus.Fire<DBModified>(0, evDBModified_S{DBModPOIDeleted, qelObjKey_S(), 4711});
  bus.Fire<DBModified>(0, evDBModified_S{DBModRecord, qelObjKey_S(), 0});
  bus.Fire<LiveGpsUpdate>(0, evLiveGpsUpdate_S{1.5, 2.5, 359});
  bus.Fire<PositionSelect>(0, evPositionSelect_S{qelObjKey_S(), 8.5, 47.25});
  ASSERT_EQ(host.calls.size(), 5u);
  EXPECT_EQ(host.calls[0].fn, "onSelectPOI");
  EXPECT_EQ(host.calls[0].args, (std::vector<std::string>{"9", std::to_string(poi->GetID())}));
  EXPECT_EQ(host.calls[1].fn, "onDelPOI");
  EXPECT_EQ(host.calls[1].args, (std::vector<std::string>{"4711"}));
  EXPECT_EQ(host.calls[2].fn, "appReload");
  EXPECT_EQ(host.calls[3].args, (std::vector<std::string>{"1.50000000", "2.50000000", "0"}));
  EXPECT_EQ(host.calls[4].args, (std::vector<std::string>{"47.25000000", "8.50000000"}));
  // A photo list change before any page was written rewrites the page.
  host.calls.clear();
  bus.Fire<PhotoChange>(0, 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.urls.size(), 1u);
  bus.Fire<PhotoChange>(0, 0);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].fn, "appReload");
}

TEST(GMapView, HeadingSectorsAndZoomCall)
{
  struct Case {
    double heading;
    int sector;
  };
  for (const Case& c : {Case{0, 0}, Case{22.5, 1}, Case{67.4, 1}, Case{180, 4}, Case{337.4, 7}, Case{337.5, 0},
                        Case{359, 0}, Case{-10, 0}})
    EXPECT_EQ(GMapViewCore::HeadingSector(c.heading), c.sector) << c.heading;
  Host host;
  GMapViewCore view(&host);
  view.CallWndZoomTo(0, 0, 0);
  EXPECT_TRUE(host.calls.empty());
  view.CallWndZoomTo(8.5, 47.25, 30);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].args, (std::vector<std::string>{"47.25000000", "8.50000000", "20"}));
}

TEST(GMapView, MouseMoveWritesTheLocationPane)
{
  Project p;
  Host host;
  GMapViewCore view(&host);
  optSetUnitSink([](bool, int) {});
  optSetLatLongUnit(0);
  bool handled = false;
  EXPECT_TRUE(view.OnPageCommand(u"cmd:mapMouseMove:47.5:-8.25", &handled));
  EXPECT_EQ(host.location, "Latitude: 47°30'0\"N \t Longitude: 8°15'0\"W            ");
}
