// The Facebook publishing run against a loopback stand-in of Graph and the
// web application, on real photos of a project: the requests in order, the
// captions and copies, the ids on the photos' records, the trace lines, and
// how error answers stop (or do not stop) the run.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CPDlg.h"
#include "CPhoto.h"
#include "appUi.h"
#include "debugLog.h"
#include "facebookPublish.h"
#include "facebookWebCore.h"
#include "facebookWizard.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "shellHelpers.h"
#include "stringTableScope.h"
#include "tripPage.h"
#include "uiTestApp.h"
#include "kyUnicode.h"
#include "photoTestUtil.h"
#include "resStrings.h"
#include "serviceFakes.h"
#include "testEnv.h"
#include "uploadWizards.h"

namespace {

using namespace phototest;
using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;
namespace fs = std::filesystem;

constexpr char kToken[] = "EAAB-secret-token-77";

// Graph and the web application, answering as they do.
struct FacebookFake {
  std::mutex lock;
  std::vector<std::string> calls;  // method and path
  std::vector<std::vector<sharetest::Part>> forms;
  std::string postAnswer = "{\"id\": \"123_456\"}";
  std::string linkAnswer = "{\"link\": \"https://app.example/trip/42\"}";
  std::string albumAnswer = "  {\"id\": \"alb1\"}";
  int photos = 0;
  // Paths answered with this status and body instead.
  std::map<std::string, std::pair<int, std::string>> refusals;
  HttpReply operator()(const HttpRequest& req)
  {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(req.method + " " + req.path);
    forms.push_back(sharetest::ParseMultipart(req));
    const std::string& p = req.path;
    if (const auto it = refusals.find(p); it != refusals.end())
      return HttpReply::Text(it->second.second, it->second.first);
    if (p == "/facebookApp/api_v3/requestHtmlLink.php")
      return HttpReply::Text(linkAnswer);
    if (p == "/graph/me")
      return HttpReply::Text("{\"id\": \"1000042\"}");
    if (p == "/graph/me/albums")
      return HttpReply::Text(albumAnswer);
    if (p == "/graph/alb1/photos")
      return HttpReply::Text("{\"id\": \"ph" + std::to_string(++photos) + "\"}");
    if (p.rfind("/graph/ph", 0) == 0) {
      const std::string n = p.substr(9);
      return HttpReply::Text("{\"source\": \"https://fb.example/s" + n + ".jpg\", \"picture\": \"https://fb.example/t" +
                             n + ".jpg\"}");
    }
    if (p == "/facebookApp/api_v3/uploadGMapFile.php")
      return HttpReply::Text("{\"link\": \"https://app.example/trip/42.htm\"}");
    if (p == "/facebookApp/api_v3/uploadPictureLink.php")
      return HttpReply::Text("{\"photoLink\": \"https://app.example/pic/42.jpg\"}");
    if (p == "/graph/me/feed")
      return HttpReply::Text(postAnswer);
    if (p == "/facebookApp/api_v3/updateProject.php")
      return HttpReply::Text("ok");
    return HttpReply::Text("<html>not found</html>", 404);
  }
  std::string Field(size_t call, const std::string& name)
  {
    std::lock_guard<std::mutex> g(lock);
    const sharetest::Part* part = sharetest::FindPart(forms.at(call), name);
    return part ? part->value : "<none>";
  }
  size_t Find(const std::string& call)
  {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call)
        return i;
    return size_t(-1);
  }
};

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FacebookPublish : ::testing::Test {
  FacebookPublish() : tmpEnv("TMPDIR", tmp.path().c_str())
  {
    SetAppUi(&ui);
    // The trip page in the map page's first language.
    fbMapLanguageIndex() = [] { return 0; };
    CPDlgRunner::SetShowDelay(0);
    pub.m_strAccessToken = kyUtf8ToWcs(kToken).c_str();
    pub.m_strUserId = u"1000042";
    pub.m_strAlbumName = u"Lake trip";
    pub.prepareTripPage = [this](const kyWStr_C& file, const kyWStr_C& base, const std::vector<qelLine_C*>&,
                                 const std::vector<CPhoto*>&) {
      pageBase = A(base);
      std::ofstream(A(file)) << "<html/>";
      return true;
    };
    pub.openFacebookAndClose = [this] { ++opened; };
    pub.prepare2SendMsg = [this](const kyWStr_C& link, const kyWStr_C& picture) {
      pageLink = link;
      pictureLink = picture;
    };
  }
  ~FacebookPublish() override
  {
    uploadProgressHook() = nullptr;
    fbMapLanguageIndex() = nullptr;
    SetAppUi(nullptr);
  }
  CPhoto* Add(const std::string& name)
  {
    CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt(name, 60 * ++added)).c_str());
    EXPECT_NE(photo, nullptr);
    return photo;
  }
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(A(s.text));
    return out;
  }

  FacebookFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  testenv::TempDir tmp;
  testenv::ScopedEnv tmpEnv;
  ScriptedUi_C ui;
  Fixture f;
  CFacebookPublisher pub;
  int added = 0;
  int opened = 0;
  std::string pageBase;
  kyWStr_C pageLink, pictureLink;
};

}  // namespace

TEST_F(FacebookPublish, TwoPhotosThenTheTripPageThenTheWallPost)
{
  CPhoto* a = Add("a.jpg");
  CPhoto* b = Add("b.jpg");
  b->SetComment(u"Pier \"7\"\nat dusk");
  std::vector<std::string> lines;
  std::vector<std::string> copies;
  uploadProgressHook() = [&](CPDlgRunner& progress, int) {
    lines.push_back(progress.GetDialog()->GetText(2).toStdString());
  };
  pub.DoUploadPhotos({}, {a, b}, 640);
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_EQ(lines, (std::vector<std::string>{"Uploading 1 of 2 photos", "Uploading 2 of 2 photos"}));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "GET /facebookApp/api_v3/requestHtmlLink.php", "POST /graph/me/albums",
                            "POST /graph/alb1/photos", "GET /graph/ph1", "POST /graph/alb1/photos", "GET /graph/ph2",
                            "POST /facebookApp/api_v3/uploadGMapFile.php",
                            "POST /facebookApp/api_v3/uploadPictureLink.php"}));
  EXPECT_EQ(fake.Field(1, "name"), "Lake trip");
  EXPECT_EQ(fake.Field(2, "message"), "Show photo on map: https://app.example/trip/42 \r\n \r\n ");
  EXPECT_EQ(fake.Field(4, "message"), "Show photo on map: https://app.example/trip/42 \r\n \r\n Pier \"7\"\nat dusk");
  EXPECT_EQ(fake.Field(6, "fbUserId"), "1000042");
  EXPECT_EQ(fake.Field(6, "gmapFileLink"), "https://app.example/trip/42");
  EXPECT_EQ(fake.Field(6, "htmlVer"), "3.0");
  EXPECT_EQ(fake.Field(7, "pictureLink"), "https://fb.example/t1.jpg");
  EXPECT_EQ(pageBase, server.Url() + "/webApp/Mirelta/V3.0");
  EXPECT_EQ(A(pageLink), "https://app.example/trip/42.htm");
  EXPECT_EQ(A(pictureLink), "https://app.example/pic/42.jpg");
  // The copies were made in a private folder, which is gone.
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_NE(e.path().filename().string().rfind("mirelta-upload-", 0), 0u) << e.path();

  ASSERT_EQ(f.Save(), 0);
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='fbID' AND fZero=0 ORDER BY fValue;"),
            "ph1|ph2");
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='fbThumb' AND fZero=0 ORDER BY fValue;"),
            "https://fb.example/t1.jpg|https://fb.example/t2.jpg");
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='fbSrc' AND fZero=0 ORDER BY fValue;"),
            "https://fb.example/s1.jpg|https://fb.example/s2.jpg");

  // The post, registered with the name and description made safe for a
  // script string, then Facebook opens.
  ASSERT_TRUE(pub.PostToWall(u"Great day", pageLink, pictureLink, u"Lake 'trip'", u"Line\nbreak"));
  const size_t update = fake.Find("POST /facebookApp/api_v3/updateProject.php");
  ASSERT_NE(update, size_t(-1));
  EXPECT_EQ(fake.Field(update, "fbPostId"), "123_456");
  EXPECT_EQ(fake.Field(update, "projectName"), "Lake \\'trip\\'");
  EXPECT_EQ(fake.Field(update - 1, "message"), "Great day");
  EXPECT_EQ(opened, 1);

  // The trace has the steps and never the token.
  const std::string log = ReadFile(A(DebugLogPath()));
  const std::u16string log16(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  for (const char16_t* line : {u">DoUploadPhotos()\r\n", u">>_CreateAlbum()\r\n", u">>_UploadPhoto()\r\n",
                               u">>_GetPhotoLink()\r\n", u">>_UploadGMapHtm2Server\r\n",
                               u">>pSheet->Prepare2SendMsg\r\n"})
    EXPECT_NE(log16.find(line), std::u16string::npos) << A(line);
  EXPECT_EQ(log16.find(kyUtf8ToWcs(kToken)), std::u16string::npos);
  EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(FacebookPublish, NoPhotoMakesNoAlbumAndSendsNoPicture)
{
  pub.DoUploadPhotos({}, {}, 720);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"GET /facebookApp/api_v3/requestHtmlLink.php",
                                                  "POST /facebookApp/api_v3/uploadGMapFile.php"}));
  EXPECT_TRUE(pictureLink.IsEmpty());
  ASSERT_TRUE(pub.PostToWall(u"", pageLink, pictureLink, u"p", u""));
  EXPECT_EQ(fake.Field(fake.Find("POST /facebookApp/api_v3/updateProject.php"), "pictureLink"), "<none>");
}

TEST_F(FacebookPublish, ErrorAnswersStopTheRunAndAreShownAsText)
{
  CPhoto* a = Add("a.jpg");
  CPhoto* b = Add("b.jpg");
  // The second photo's file is gone: its copy fails, and no request is made
  // for it; the first photo keeps its ids.
  fs::remove(fs::path(f.photos) / "b.jpg");
  pub.DoUploadPhotos({}, {a, b}, 720);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Failed to upload photo!"}));
  EXPECT_EQ(fake.photos, 1);
  EXPECT_EQ(fake.Find("POST /facebookApp/api_v3/uploadGMapFile.php"), size_t(-1));
  kyWStr_C id;
  EXPECT_TRUE(a->GetFacebookInfo(&id, nullptr, nullptr));
  EXPECT_EQ(A(id), "ph1");

  // The trip-page link is missing: the post is not attempted.
  ui.ClearShown();
  EXPECT_FALSE(pub.PostToWall(u"m", kyWStr_C(), kyWStr_C(), u"n", u"d"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Html URL is empty!"}));

  // An error object from Graph: shown, nothing registered, Facebook not opened.
  ui.ClearShown();
  fake.postAnswer = "{\"error\": {\"message\": \"(#200) <b>denied</b>\", \"code\": 200}}";
  EXPECT_FALSE(pub.PostToWall(u"m", u"https://app.example/trip/42.htm", kyWStr_C(), u"n", u"d"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{fake.postAnswer}));
  EXPECT_EQ(fake.Find("POST /facebookApp/api_v3/updateProject.php"), size_t(-1));
  EXPECT_EQ(opened, 0);

  // An HTML page for an answer: shown as text, cut when huge.
  ui.ClearShown();
  fake.linkAnswer = "<html>" + std::string(10000, 'x') + "</html>";
  EXPECT_FALSE(pub.UploadPhotos({a}, 720));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].substr(0, 7), "<html>x");
  EXPECT_LT(Shown()[0].size(), 5000u);
}

// Graph and the web application send their refusals with error statuses:
// each step shows what the service said and fails; nothing is taken for an
// answer, nothing passes in silence.
TEST_F(FacebookPublish, ErrorStatusesAreShownAsFailures)
{
  CPhoto* a = Add("a.jpg");
  const std::string folder = tmp.path() + "/copies";
  fs::create_directories(folder);
  const std::string graphError =
      "{\"error\": {\"message\": \"Error validating access token: Session has expired\", \"type\": \"OAuthException\", "
      "\"code\": 190}}";
  for (int status : {400, 500}) {
    SCOPED_TRACE(status);
    for (const char* path : {"/graph/me", "/graph/me/albums", "/graph/alb1/photos", "/graph/ph1", "/graph/me/feed"})
      fake.refusals[path] = {status, graphError};
    const std::vector<std::string> said = {graphError};
    ui.ClearShown();
    EXPECT_TRUE(fbGetUserId(kyUtf8ToWcs(kToken).c_str()).IsEmpty());
    EXPECT_EQ(Shown(), said);
    ui.ClearShown();
    EXPECT_TRUE(pub.CreateAlbum(u"Lake trip").IsEmpty());
    EXPECT_EQ(Shown(), said);
    ui.ClearShown();
    EXPECT_TRUE(pub.UploadPhoto(u"alb1", a, folder, 640).IsEmpty());
    EXPECT_EQ(Shown(), said);
    ui.ClearShown();
    kyWStr_C source, picture;
    EXPECT_FALSE(pub.GetPhotoLink(u"ph1", source, picture));
    EXPECT_EQ(Shown(), said);
    ui.ClearShown();
    EXPECT_FALSE(pub.PostToWall(u"m", u"https://app.example/trip/42.htm", kyWStr_C(), u"n", u"d"));
    EXPECT_EQ(Shown(), said);
    EXPECT_EQ(fake.Find("POST /facebookApp/api_v3/updateProject.php"), size_t(-1));
    EXPECT_EQ(opened, 0);
  }
  fake.refusals.clear();

  // A gateway's HTML page: shown, and the run stops before any album.
  const std::string gateway = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  fake.refusals["/facebookApp/api_v3/requestHtmlLink.php"] = {502, gateway};
  ui.ClearShown();
  const size_t calls = fake.calls.size();
  EXPECT_FALSE(pub.UploadPhotos({a}, 640));
  EXPECT_EQ(Shown(), (std::vector<std::string>{gateway}));
  EXPECT_EQ(fake.calls.size(), calls + 1) << "no album after the failed link";

  // An error page is no answer even when it holds the member read; a blank
  // one is named by its status.
  fake.refusals["/facebookApp/api_v3/uploadGMapFile.php"] = {500, "{\"link\": \"https://app.example/half.htm\"}"};
  ui.ClearShown();
  kyWStr_C link;
  std::ofstream(A(CFacebookPublisher::TripPageFile())) << "<html/>";
  EXPECT_FALSE(pub.UploadGMapHtm2Server(CFacebookPublisher::TripPageFile(), link));
  EXPECT_TRUE(link.IsEmpty());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"{\"link\": \"https://app.example/half.htm\"}"}));
  fake.refusals["/facebookApp/api_v3/updateProject.php"] = {502, ""};
  ui.ClearShown();
  EXPECT_FALSE(pub.PostToWall(u"m", u"https://app.example/trip/42.htm", kyWStr_C(), u"n", u"d"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"The service refused the request (HTTP status 502)."}));
  EXPECT_NE(fake.Find("POST /facebookApp/api_v3/updateProject.php"), size_t(-1));
  EXPECT_EQ(opened, 0) << "the post was not registered: no success";
}

// What the run says of a refused photo, a blank error page, a missing
// trip-page link and a missing token, in the interface language; the status
// goes into the translated text by substitution.
TEST_F(FacebookPublish, FailuresSpeakTheInterfaceLanguage)
{
  CPhoto* a = Add("a.jpg");
  fake.refusals["/graph/alb1/photos"] = {500, ""};
  struct Case {
    kyLangId lang;
    std::vector<std::string> refusedPhoto;
    std::string noPage, noToken;
  } cases[] = {
      {kLangEnglishUS,
       {"The service refused the request (HTTP status 500).", "Failed to upload photo!"},
       "Html URL is empty!",
       "AccessToken is null!"},
      {0x0407,
       {"Der Dienst hat die Anfrage abgelehnt (HTTP-Status 500).", "Das Foto konnte nicht hochgeladen werden!"},
       "Die HTML-Adresse ist leer!",
       "Kein Zugriffstoken vorhanden!"},
      {0x0419,
       {"Служба отклонила запрос (HTTP-статус 500).", "Не удалось загрузить фото!"},
       "Пустой HTML-адрес!",
       "Нет маркера доступа!"},
  };
  const EnglishAtEnd_C english;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    SetResLanguage(c.lang);
    pub.m_strAccessToken = kyUtf8ToWcs(kToken).c_str();
    ui.ClearShown();
    EXPECT_FALSE(pub.UploadPhotos({a}, 640));
    EXPECT_EQ(Shown(), c.refusedPhoto);
    ui.ClearShown();
    EXPECT_FALSE(pub.PostToWall(u"m", kyWStr_C(), kyWStr_C(), u"n", u"d"));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.noPage});
    pub.m_strAccessToken = kyWStr_C();
    ui.ClearShown();
    EXPECT_FALSE(pub.PostToWall(u"m", u"https://app.example/trip/42.htm", kyWStr_C(), u"n", u"d"));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.noToken});
  }
}

namespace {

std::vector<std::string> g_opened;
bool RecordOpen(const kyWChar* target)
{
  g_opened.push_back(kyWcsToUtf8(target));
  return true;
}

// The browser of page 370: on every build it "signs in" at once, as the
// login-success redirect would, unless told to refuse.
class FakeWebPage : public FacebookWebPage_I {
public:
  explicit FakeWebPage(CUpload2FacebookDlg& page) : page_(page) {}
  QWidget* GetWidget() override { return &view_; }
  void BuildPage(CFacebookPublisher& publisher) override
  {
    ++builds;
    if (!publisher.m_strAccessToken.IsEmpty())
      return;
    std::string url = kyWcsToUtf8(fbLoginSuccessUrl().GetBuffer());
    url += deny ? "?error_reason=user_denied" : std::string("#access_token=") + kToken + "&expires_in=60";
    page_.OnNavigateComplete(kyUtf8ToWcs(url.c_str()).c_str());
  }
  static inline int builds = 0;
  static inline bool deny = false;

private:
  CUpload2FacebookDlg& page_;
  QWidget view_;
};

}  // namespace

TEST_F(FacebookPublish, WizardRunsThePagesThenPublishesOnceAfterSignIn)
{
  SetShellOpenFn(&RecordOpen);
  g_opened.clear();
  FakeWebPage::builds = 0;
  FakeWebPage::deny = false;
  fbWebPageFactory() = [](CUpload2FacebookDlg& page) { return std::make_unique<FakeWebPage>(page); };
  f.Track("Morning", {{0, 8.0, 47.0}, {60000, 8.01, 47.0}});
  CPhoto* a = Add("a.jpg");
  qelPOI_C* poi = f.proj->CreatePOI(u"a.jpg", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(8.01, 47, 0),
                                    f.proj->GetWorldMap(), 0);
  a->SetPlacemark(poi, false);

  CUpload2FacebookWizard wizard(f.mgr, f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));
  wizard.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(wizard.GetActivePage(), &wizard.m_EditCommentPage);
  wizard.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));
  wizard.m_SendMsgPage.MessageEdit()->setPlainText("Great day");
  wizard.m_SendMsgPage.DescriptionEdit()->setPlainText("By the lake");
  wizard.OnCommand(ID_WIZFINISH);
  EXPECT_EQ(wizard.GetActivePage(), &wizard.m_UploadPage);
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_DISABLEDFINISH));
  EXPECT_EQ(FakeWebPage::builds, 1);
  // The run waits until the browser's handling has returned.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"GET /graph/me"}));
  ASSERT_TRUE(uitest::PumpUntil([&] { return wizard.IsEnded(); }));
  EXPECT_EQ(wizard.GetResult(), IDOK);
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "GET /graph/me", "GET /facebookApp/api_v3/requestHtmlLink.php", "POST /graph/me/albums",
                            "POST /graph/alb1/photos", "GET /graph/ph1", "POST /facebookApp/api_v3/uploadGMapFile.php",
                            "POST /facebookApp/api_v3/uploadPictureLink.php", "POST /graph/me/feed",
                            "POST /facebookApp/api_v3/updateProject.php"}));
  EXPECT_EQ(fake.Field(2, "name"), "p");
  EXPECT_EQ(fake.Field(5, "fbUserId"), "1000042");
  EXPECT_EQ(fake.Field(7, "message"), "Great day");
  EXPECT_EQ(fake.Field(7, "link"), "https://app.example/trip/42.htm");
  EXPECT_EQ(fake.Field(8, "pictureLink"), "https://app.example/pic/42.jpg");
  EXPECT_EQ(g_opened, (std::vector<std::string>{"https://www.facebook.com"}));

  // The trip page that went up: ours, with the track and no token.
  const std::string page = ReadFile(A(CFacebookPublisher::TripPageFile()));
  EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(page.find("'name':\"Morning\""), std::string::npos);
  EXPECT_NE(page.find("var gTripInfo = 'By the lake';"), std::string::npos);
  EXPECT_EQ(page.find(kToken), std::string::npos);
  const std::string log = ReadFile(A(DebugLogPath()));
  const std::u16string log16(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_NE(log16.find(u">Upload2Facebook()\r\n"), std::string::npos);
  EXPECT_NE(log16.find(u">>DoPostMessage\r\n>EndDialog()\r\n"), std::string::npos);
  EXPECT_EQ(log16.find(kyUtf8ToWcs(kToken)), std::u16string::npos);

  fbWebPageFactory() = nullptr;
  SetShellOpenFn(nullptr);
}

TEST_F(FacebookPublish, WizardClosesAfterAFailedRunAndCancelsOnRefusal)
{
  SetShellOpenFn(&RecordOpen);
  g_opened.clear();
  FakeWebPage::deny = false;
  fbWebPageFactory() = [](CUpload2FacebookDlg& page) { return std::make_unique<FakeWebPage>(page); };
  CPhoto* a = Add("a.jpg");
  qelPOI_C* poi = f.proj->CreatePOI(u"a.jpg", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(8.01, 47, 0),
                                    f.proj->GetWorldMap(), 0);
  a->SetPlacemark(poi, false);
  fake.albumAnswer = "{\"error\": {\"message\": \"no\"}}";
  {
    CUpload2FacebookWizard wizard(f.mgr, f.lib);
    wizard.Init();
    ASSERT_TRUE(wizard.Start());
    // Finish is disabled on the first page; on the message page it leads
    // to the sign-in.
    wizard.OnCommand(ID_WIZFINISH);
    EXPECT_EQ(wizard.GetActivePage(), &wizard.m_SelPhotoPage);
    wizard.OnCommand(ID_WIZNEXT);
    wizard.OnCommand(ID_WIZNEXT);
    wizard.OnCommand(ID_WIZFINISH);
    ASSERT_TRUE(uitest::PumpUntil([&] { return wizard.IsEnded(); }));
    EXPECT_EQ(wizard.GetResult(), ID_WIZFINISH);
    EXPECT_EQ(Shown(), (std::vector<std::string>{fake.albumAnswer, "Can't get album id!", "Html URL is empty!"}));
    EXPECT_TRUE(g_opened.empty());
  }
  {
    FakeWebPage::deny = true;
    const size_t before = fake.calls.size();
    CUpload2FacebookWizard wizard(f.mgr, f.lib);
    wizard.Init();
    ASSERT_TRUE(wizard.Start());
    wizard.SetActivePage(2);
    wizard.OnCommand(ID_WIZFINISH);
    EXPECT_TRUE(wizard.IsEnded());
    EXPECT_EQ(wizard.GetResult(), IDCANCEL);
    uitest::Pump(0);
    EXPECT_EQ(fake.calls.size(), before);
  }
  FakeWebPage::deny = false;
  fbWebPageFactory() = nullptr;
  SetShellOpenFn(nullptr);
}
