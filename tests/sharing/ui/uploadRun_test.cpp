// The upload runs of the Flickr and locr wizards against the loopback fakes,
// on real photos of a project: what goes on the wire, the scaled copies, the
// ids written back, the private copy folder, cancel, the messages, and the
// menu commands' way through the sign-in to the wizard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CFlickrAuthDlg.h"
#include "CLocrAuthDlg.h"
#include "CPDlg.h"
#include "CPhoto.h"
#include "appUi.h"
#include "missingTool.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "serviceFakes.h"
#include "sharingUiUtil.h"
#include "shellHelpers.h"
#include "stringTableScope.h"
#include "testEnv.h"
#include "toolRunner.h"
#include "uiTestApp.h"
#include "uploadWizards.h"

namespace {

using namespace phototest;
using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;
namespace fs = std::filesystem;

// Takes the place of the shell's opener for each test, so that no address a run wants to open
// starts a browser. It returns true for any address.
bool IgnoreOpen(const kyWChar*)
{
  return true;
}

// The Flickr fake, keeping every uploaded photo's bytes and its form fields.
struct RecordingFlickr {
  // Answers are left to this fake; the wrapper adds the recording in front of it. The mutex member
  // makes the struct uncopyable, which is why the tests hand it to the server through std::ref and
  // read the same object afterwards.
  sharetest::FlickrFake fake;
  std::mutex lock;
  std::vector<std::vector<sharetest::Part>> uploads;
  HttpReply operator()(const HttpRequest& req)
  {
    // An upload is recorded before the fake answers, so one that the fake turns down would be kept
    // as well. Other requests pass through unrecorded.
    if (req.path == "/services/upload/") {
      std::lock_guard<std::mutex> g(lock);
      uploads.push_back(sharetest::ParseMultipart(req));
    }
    return fake(req);
  }
  std::string Field(size_t upload, const std::string& name)
  {
    std::lock_guard<std::mutex> g(lock);
    const sharetest::Part* p = sharetest::FindPart(uploads.at(upload), name);
    return p ? p->value : std::string("<none>");
  }
};

struct UploadRun : ::testing::Test {
  // TMPDIR has to point into the test's own folder before the fixture member is built, because the
  // photo library makes its folder there. The order of the members at the end of the struct sees
  // to that.
  UploadRun() : tmpEnv("TMPDIR", tmp.path().c_str())
  {
    SetAppUi(&ui);
    SetShellOpenFn(&IgnoreOpen);
    // With no delay the progress dialog can show even in a run this short; the cancel test waits
    // for it to be visible.
    CPDlgRunner::SetShowDelay(0);
    optSetFlickrAccounts({}, u"");
    optSetLocrAccounts({}, u"");
  }
  ~UploadRun() override
  {
    // The hooks set by the tests capture their local variables by reference, so none may stay
    // installed once the test body is gone.
    uploadProgressHook() = nullptr;
    SetShellOpenFn(nullptr);
    SetAppUi(nullptr);
  }
  CPhoto* Add(const std::string& name, JpegTags tags = JpegTags{})
  {
    // Each photo is shot one minute after the one before, so the library's order is the order of
    // the calls, which the tests rely on when they speak of the first or second upload. A shot
    // time set by the caller is overwritten.
    tags.shot = ExifDate(T0() + uint64_t(++added) * kMinute);
    CPhoto* photo = f.lib.AddPhoto(W(f.Photo(name, tags)).c_str());
    EXPECT_NE(photo, nullptr) << name;
    return photo;
  }
  void StoreFlickrAccount()
  {
    // One account, stored and made the active one. Its token is what the upload test looks for in
    // the auth_token field.
    std::vector<CFlickrAuth_C> a(1);
    a[0].username = u"Bees";
    a[0].token = u"45-76598454353455";
    optSetFlickrAccounts(a, u"Bees");
  }
  // Through the pages to Finish with the size entry chosen.
  template <class Wizard>
  void RunToFinish(Wizard& wizard, int sizeIndex, const std::function<void()>& onSettings = nullptr)
  {
    // Goes from the selection page to the settings page, then to the account page. A failed ASSERT
    // here leaves just this helper, and the calling test goes on.
    wizard.Init();
    ASSERT_TRUE(wizard.Start());
    wizard.OnCommand(ID_WIZNEXT);
    // Runs between the two Next commands, because the list of items to edit is made when the
    // selection page is left.
    if (onSettings)
      onSettings();
    wizard.OnCommand(ID_WIZNEXT);
    // An index into the account page's size list: 1 is "800 pixels", 5 is "Full Size".
    wizard.m_AccountPage.SizeList()->setCurrentIndex(sizeIndex);
    wizard.OnCommand(ID_WIZFINISH);
  }
  // The modal wizard a command opened, through its pages to Finish; look
  // sees the sheet first.
  static void FinishModalWizard(const std::function<void(CWizardSheet&)>& look = nullptr)
  {
    // Meant to be called from a timer that fires inside the modal loop: the command that opened
    // the sheet does not return until the sheet has ended. The size entry stays at the page's
    // default.
    auto* sheet = dynamic_cast<CWizardSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    if (look)
      look(*sheet);
    sheet->OnCommand(ID_WIZNEXT);
    sheet->OnCommand(ID_WIZNEXT);
    sheet->OnCommand(ID_WIZFINISH);
  }
  // The run's private copy folders left in the temporary folder (the photo
  // library keeps a folder of its own there).
  std::vector<std::string> CopyFolders() const
  {
    // The comparison of rfind with 0 is a test for the prefix, so the library's own folder is
    // passed over. An empty result means that the run has cleaned up.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("mirelta-upload-", 0) == 0)
        left.push_back(e.path().string());
    return left;
  }
  // The message texts in the order they were shown, since the start of the test or the last
  // ClearShown.
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(A(s.text));
    return out;
  }

  // The order matters: the folder exists before TMPDIR names it, and both come before the fixture.
  // Destruction runs the other way, so the fixture is gone before the variable is put back and the
  // folder removed.
  testenv::TempDir tmp;
  testenv::ScopedEnv tmpEnv;
  ScriptedUi_C ui;
  Fixture f;
  int added = 0;
};

}  // namespace

TEST_F(UploadRun, FlickrUploadsScaledCopiesAndWritesTheIdsBack)
{
  RecordingFlickr flickr;
  // Declared after the recorder it refers to, so the server is destroyed first.
  ScriptedHttpServer server{std::ref(flickr)};
  sharetest::TestOptions options{server.Url()};
  StoreFlickrAccount();
  JpegTags big;
  big.width = 3000;
  big.height = 2000;
  big.gps = true;
  big.lat = 47.5;
  big.lon = 8.25;
  Add("big.jpg", big);
  JpegTags small;
  small.width = 640;
  small.height = 480;
  Add("small.jpg", small);

  std::vector<std::string> lines, copies;
  // Called once for each photo here. Text 1 of the dialog is the line with the count, text 2 the
  // path of the copy being sent.
  uploadProgressHook() = [&](CPDlgRunner& progress, int) {
    lines.push_back(progress.GetDialog()->GetText(1).toStdString());
    copies.push_back(progress.GetDialog()->GetText(2).toStdString());
  };
  // The first photo's texts as the user types them on the settings page.
  CUploadPhotoWizard wizard(QStringLiteral("Upload"), f.lib);
  // Setting the text does not store it; that happens when an edit loses the focus, so the handlers
  // are called directly. Just row 0 is highlighted, hence the second photo keeps its file name as
  // title and has no tags.
  auto type = [&wizard] {
    auto& page = wizard.m_PhotoSettingPage;
    page.PhotoList()->item(0)->setSelected(true);
    // Quotes and a backslash, then characters of two, three and four bytes in UTF-8. The last one
    // needs a surrogate pair in UTF-16, so a conversion that handles single units would spoil it.
    page.TitleEdit()->setText(QString::fromUtf8("Pier \"7\" \\ \xC3\x96lberg \xE2\x80\x94 \xF0\x9F\x8C\x8A"));
    page.OnKillFocusTitle();
    page.TagsEdit()->setPlainText("sea\nsunset");
    page.OnKillFocusTags();
  };
  RunToFinish(wizard, 1, type);  // "800 pixels"
  EXPECT_TRUE(wizard.IsEnded());
  EXPECT_TRUE(wizard.IsUploadOK());
  // The streamed part is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_EQ(lines, (std::vector<std::string>{"Uploading photos to Flickr... (1/2)", "Uploading photos to Flickr... (2/2)"}));

  // The copies were made in a private folder of the temporary folder, which
  // is gone with them.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].rfind(tmp.path() + "/mirelta-upload-", 0), 0u) << copies[0];
  EXPECT_EQ(fs::path(copies[0]).filename(), "big.jpg");
  EXPECT_TRUE(CopyFolders().empty());

  // On the wire: public, the account's token, the scaled copy with its GPS tags.
  ASSERT_EQ(flickr.uploads.size(), 2u);
  EXPECT_EQ(flickr.Field(0, "is_public"), "1");
  EXPECT_EQ(flickr.Field(0, "is_friend"), "0");
  EXPECT_EQ(flickr.Field(0, "auth_token"), "45-76598454353455");
  EXPECT_EQ(flickr.Field(0, "title"), "Pier \"7\" \\ \xC3\x96lberg \xE2\x80\x94 \xF0\x9F\x8C\x8A");
  EXPECT_EQ(flickr.Field(0, "tags"), "sea\nsunset");
  EXPECT_EQ(flickr.Field(1, "title"), "small.jpg");
  // Empty tags are left out of the form altogether, not sent as an empty field.
  EXPECT_EQ(flickr.Field(1, "tags"), "<none>");
  const std::string received = tmp.file("received.jpg");
  {
    // The inner block closes the file, so the bytes are on disk before exiftool reads them.
    std::ofstream out(received, std::ios::binary);
    out << flickr.Field(0, "photo");
  }
  const std::string exiftool = testenv::FindProgram("exiftool");
  if (exiftool.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  // -s3 prints bare values, one a line in the order asked for, and -n gives the position as
  // decimal degrees, so the four reads below can take them as plain words.
  ASSERT_EQ(testenv::RunTool({exiftool, "-s3", "-n", "-ImageWidth", "-ImageHeight", "-GPSLatitude", "-GPSLongitude",
                              received},
                             tmp.file("exif.txt"), tmp.file("exif.err")),
            0);
  std::ifstream in(tmp.file("exif.txt"));
  std::string w, h, lat, lon;
  in >> w >> h >> lat >> lon;
  // The longer edge is brought to 800 and the other follows: 2000 * 800 / 3000 = 533.3, so 533.
  EXPECT_EQ(w + "x" + h, "800x533");
  // EXIF keeps degrees, minutes and seconds as fractions, so the value read back may differ
  // slightly.
  EXPECT_NEAR(std::atof(lat.c_str()), 47.5, 1e-4);
  EXPECT_NEAR(std::atof(lon.c_str()), 8.25, 1e-4);
  {
    std::ofstream out(received, std::ios::binary | std::ios::trunc);
    out << flickr.Field(1, "photo");
  }
  ASSERT_EQ(testenv::RunTool({exiftool, "-s3", "-ImageSize", received}, tmp.file("exif.txt"), tmp.file("exif.err")), 0);
  std::ifstream in2(tmp.file("exif.txt"));
  std::string size;
  in2 >> size;
  // Smaller than the chosen 800 pixels, so the photo keeps its size and is not enlarged.
  EXPECT_EQ(size, "640x480");

  // The ids are in the project's file.
  ASSERT_EQ(f.Save(), 0);
  // Two rows joined by "|", one for each photo. They are equal because the fake gives the same id
  // to both uploads.
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='flickrID' AND fZero=0;"),
            "5039412345|5039412345");
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='flickrSrc' AND fZero=0 LIMIT 1;"),
            "https://farm.example/3.jpg");
}

TEST_F(UploadRun, FlickrFailuresAreSaidPerPhotoAndKnownIdsStillWritten)
{
  RecordingFlickr flickr;
  // The upload itself still succeeds and returns an id; just the later call that sets the location
  // is refused.
  flickr.fake.refuseLocation = true;
  ScriptedHttpServer server{std::ref(flickr)};
  sharetest::TestOptions options{server.Url()};
  StoreFlickrAccount();
  CPhoto* a = Add("a.jpg");
  Add("b.jpg");
  // A placemark gives the first photo a position, so its location is set.
  qelPOI_C* poi = f.proj->CreatePOI(u"Mark", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(20, 10, 0),
                                    f.proj->GetWorldMap(), 0);
  // The point takes longitude first, so this is 20 east, 10 north.
  a->SetPlacemark(poi, false);
  // The second photo's file is gone: its copy cannot be made.
  fs::path second = fs::path(f.photos) / "b.jpg";
  // Removed after the library has taken the photo in, so the wizard still lists it and the failure
  // comes during the run. "Full Size" needs the file too, as a copy is made at any size.
  fs::remove(second);

  CUploadPhotoWizard wizard(QStringLiteral("Upload"), f.lib);
  RunToFinish(wizard, 5);  // "Full Size"
  EXPECT_FALSE(wizard.IsUploadOK());
  // One message for each photo, in upload order: the first failure does not stop the run.
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Failed to set the map location of photos on Flickr! Please make sure you already configured "
                         "Flickr map view setting!",
                         "Failed to open image file!"}));
  // Nothing was sent for the missing copy.
  EXPECT_EQ(flickr.uploads.size(), 1u);
  ASSERT_EQ(f.Save(), 0);
  // The id of the first photo is kept although its location was refused; the second photo has
  // none.
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropText WHERE fName='flickrID' AND fZero=0;"), "5039412345");
  EXPECT_TRUE(CopyFolders().empty());
}

TEST_F(UploadRun, CancelDuringPhotoTwoOfFiveSendsTwo)
{
  RecordingFlickr flickr;
  ScriptedHttpServer server{std::ref(flickr)};
  sharetest::TestOptions options{server.Url()};
  StoreFlickrAccount();
  for (const char* n : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"})
    Add(n);
  {
    // Cancel on the sheet: nothing sent, made or said.
    CUploadPhotoWizard sheet(QStringLiteral("Upload"), f.lib);
    sheet.Init();
    ASSERT_TRUE(sheet.Start());
    sheet.OnCommand(ID_WIZNEXT);
    sheet.OnCommand(ID_WIZNEXT);
    sheet.OnCommand(ID_SHEET_CANCEL);
    EXPECT_EQ(sheet.GetResult(), IDCANCEL);
    EXPECT_FALSE(sheet.IsUploadOK());
    EXPECT_TRUE(flickr.uploads.empty());
    EXPECT_TRUE(CopyFolders().empty());
  }
  // The user presses Cancel once the dialog is on the screen.
  uploadProgressHook() = [](CPDlgRunner& progress, int counter) {
    // The counter starts at 1, so the press comes while the second photo is being handled.
    if (counter != 2)
      return;
    // Runs the event loop until the dialog is up, so that the press comes on a visible dialog as a
    // user's would.
    ASSERT_TRUE(uitest::PumpUntil([&] { return progress.GetDialog()->isVisible(); }));
    progress.GetDialog()->Button()->click();
  };
  CUploadPhotoWizard wizard(QStringLiteral("Upload"), f.lib);
  RunToFinish(wizard, 5);
  EXPECT_FALSE(wizard.IsUploadOK());
  // The photo under way when Cancel is pressed still goes out; photos three to five do not. The
  // run counts as not OK, yet the wizard ends without a message.
  EXPECT_EQ(flickr.uploads.size(), 2u);
  EXPECT_TRUE(wizard.IsEnded());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(CopyFolders().empty());
}

TEST_F(UploadRun, LocrSaysInvalidAccountPerPhotoAndCompleteOnlyAfterSuccess)
{
  sharetest::LocrFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  Add("a.jpg");
  Add("b.jpg");
  std::vector<CLocrAuth_C> account(1);
  account[0].username = u"walker";
  account[0].password = u"wrong";
  optSetLocrAccounts(account, u"walker");

  // The opener runs the modal wizard; the timer goes through it to Finish.
  QTimer::singleShot(0, [] { FinishModalWizard(); });
  // Blocks until the wizard has closed. The timer has to be queued before this call, or nothing
  // would drive the sheet.
  uiUploadToLocr(f.lib);
  // A wrong password is reported once for each of the two photos, and no "Complete" follows.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Invalid Account", "Invalid Account"}));

  ui.ClearShown();
  account[0].password = u"s3cret";
  optSetLocrAccounts(account, u"walker");
  QTimer::singleShot(0, [] { FinishModalWizard(); });
  uiUploadToLocr(f.lib);
  // A single closing message for both photos, where a successful Flickr run shows none.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Complete"}));
  EXPECT_EQ(ui.GetShown().at(0).type, unsigned(MB_OK));
}

// A photo the service refuses is named in the interface language.
TEST_F(UploadRun, LocrRefusalSpeaksTheInterfaceLanguage)
{
  sharetest::LocrFake fake;
  fake.refuseUpload = true;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  Add("a.jpg");
  std::vector<CLocrAuth_C> account(1);
  account[0].username = u"walker";
  account[0].password = u"s3cret";
  optSetLocrAccounts(account, u"walker");
  struct Case {
    kyLangId lang;
    const char* shown;
  } cases[] = {{kLangEnglishUS, "ERROR"}, {0x0407, "FEHLER"}, {0x0411, "エラー"}};
  // The language set in the loop is shared state, so English is put back when the test ends,
  // whichever way it leaves.
  const EnglishAtEnd_C english;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    SetResLanguage(c.lang);
    // Without this the messages of the languages before would still be in the list compared below.
    ui.ClearShown();
    QTimer::singleShot(0, [] { FinishModalWizard(); });
    uiUploadToLocr(f.lib);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.shown});
  }
}

TEST_F(UploadRun, FlickrCommandSignsInFirstThenOpensTheWizard)
{
  RecordingFlickr flickr;
  ScriptedHttpServer server{std::ref(flickr)};
  sharetest::TestOptions options{server.Url()};
  Add("a.jpg");

  // Cancelled sign-in: no wizard.
  QTimer::singleShot(0, [] {
    auto* dlg = dynamic_cast<CFlickrAuthDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    // The dialog's Cancel button, found by its control number 2, which is IDCANCEL.
    dlg->findChild<QPushButton*>("ctl_2")->click();
  });
  uiUploadToFlickr(f.lib);
  EXPECT_TRUE(flickr.uploads.empty());
  kyWStr_C active;
  EXPECT_TRUE(optGetFlickrAccounts(active).empty());

  // Three presses, then the wizard to Finish.
  std::vector<QString> captions;
  // No account is stored at this point, so the command opens the sign-in dialog before the wizard.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CFlickrAuthDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < 3; ++i)
      dlg->OkButton()->click();
    // Queued from inside the first timer, so it fires once the sign-in has closed and the wizard
    // runs its own modal loop.
    QTimer::singleShot(0, [&] {
      FinishModalWizard([&](CWizardSheet& sheet) { captions.push_back(sheet.windowTitle()); });
    });
  });
  uiUploadToFlickr(f.lib);
  // Comparing the list also proves that the wizard opened exactly once; a check inside the
  // callback would pass unnoticed if it never ran.
  EXPECT_EQ(captions, (std::vector<QString>{"Upload Photos to Flickr..."}));
  ASSERT_EQ(flickr.uploads.size(), 1u);
  // This token came from the sign-in, as the test stores no account itself.
  EXPECT_EQ(flickr.Field(0, "auth_token"), "45-76598454353455");
}

TEST_F(UploadRun, LocrCommandAsksForTheAccountFirst)
{
  sharetest::LocrFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  Add("a.jpg");
  bool wizardShown = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CLocrAuthDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->NameEdit()->setText("walker");
    dlg->PasswordEdit()->setText("s3cret");
    dlg->OnOK();
    QTimer::singleShot(0, [&] {
      FinishModalWizard([&](CWizardSheet& sheet) {
        wizardShown = true;
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Upload Photos to Locr..."));
      });
    });
  });
  uiUploadToLocr(f.lib);
  // The title check above runs inside the callback, so this flag shows that it was reached at all.
  EXPECT_TRUE(wizardShown);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Complete"}));
  kyWStr_C active;
  // The account typed into the dialog has been stored and made the active one, whose name comes
  // back through the argument.
  EXPECT_EQ(optGetLocrAccounts(active).size(), 1u);
  EXPECT_EQ(A(active), "walker");
}
