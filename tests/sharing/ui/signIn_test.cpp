// The Flickr and locr sign-in dialogs against the loopback fakes: the three
// presses and the pages they open, what is stored and made active, and the
// messages of refused or failed requests.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CFlickrAuthDlg.h"
#include "CLocrAuthDlg.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "resStrings.h"
#include "serviceFakes.h"
#include "shellHelpers.h"
#include "stringTableScope.h"
#include "testEnv.h"

namespace {

using loopback::ScriptedHttpServer;

// RecordOpen is a free function and cannot reach the fixture, so the list is global and the
// fixture's constructor empties it for each test.
std::vector<std::string> g_opened;
// Returning true tells the caller that the page was opened, though no browser starts.
bool RecordOpen(const kyWChar* target)
{
  g_opened.push_back(kyWcsToUtf8(target));
  return true;
}

std::string U8(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

// Each test begins with no stored accounts, no recorded pages and a scripted message box. The
// destructor unhooks both globals before the ui member is destroyed, so neither is left pointing
// at a finished test.
struct SignIn : ::testing::Test {
  SignIn()
  {
    g_opened.clear();
    SetShellOpenFn(&RecordOpen);
    SetAppUi(&ui);
    optSetFlickrAccounts({}, u"");
    optSetLocrAccounts({}, u"");
  }
  ~SignIn() override
  {
    SetShellOpenFn(nullptr);
    SetAppUi(nullptr);
  }
  // Only the texts, in the order shown; tests that care about icons or buttons read the type from
  // ui.GetShown() themselves.
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(U8(s.text));
    return out;
  }
  ScriptedUi_C ui;
};

// Every byte of the program's settings files.
std::string SettingsBytes()
{
  std::string all;
  // The variable must be set, since a string cannot be built from a null pointer.
  const std::string root = std::getenv("MIRELTA_CONFIG_DIR");
  // The files are joined in no fixed order, which is enough for searching a text that lies within
  // one file.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  return all;
}

// Little-endian UTF-16 for ASCII input: "45" becomes the bytes 34 00 35 00. The result holds zero
// bytes, so it has to stay a std::string with its length; a C string would end after the first
// character.
std::string Utf16Bytes(const char* ascii)
{
  std::string out;
  for (const char* p = ascii; *p; ++p) {
    out += *p;
    out += '\0';
  }
  return out;
}

}  // namespace

// The first press fetches the frob and opens the authorization page, the second trades the frob
// for a token, stores the account and opens the map page, and the third closes the dialog.
TEST_F(SignIn, FlickrThreePressesStoreTheAccountAndOpenBothPages)
{
  // The server keeps a reference to the fake, and the options need the server's address, so the
  // three are declared in this order and destroyed in reverse. The dialog is given no address, so
  // it comes last.
  sharetest::FlickrFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};

  CFlickrAuthDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Flickr Authorization"));
  EXPECT_EQ(dlg.Text1()->text(),
            QStringLiteral("'Mirelta' requires your authorization before it can upload your photos on Flickr."));
  // The caption is taken before the first press and after each of the next two, which gives
  // Continue, Continue, Complete.
  std::vector<QString> labels{dlg.OkButton()->text()};
  dlg.OkButton()->click();
  labels.push_back(dlg.OkButton()->text());
  ASSERT_EQ(g_opened.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(g_opened[0].rfind(server.Url() + "/web/services/auth/?api_key=", 0), 0u) << g_opened[0];
  EXPECT_NE(g_opened[0].find("frob=72157601-5f3a"), std::string::npos);
  kyWStr_C active;
  // Opening the authorization page stores nothing yet; the account appears only with the second
  // press.
  EXPECT_TRUE(optGetFlickrAccounts(active).empty());

  dlg.OkButton()->click();
  labels.push_back(dlg.OkButton()->text());
  EXPECT_EQ(labels, (std::vector<QString>{"Continue", "Continue", "Complete"}));
  ASSERT_EQ(g_opened.size(), 2u);
  // The user id contains an @, which the address carries as %40.
  EXPECT_EQ(g_opened[1], server.Url() + "/web/12037949754%40N01/map/");
  EXPECT_EQ(dlg.Text2()->text(), QStringLiteral("Once you're done. click the 'Complete' button below."));
  const auto& stored = optGetFlickrAccounts(active);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(U8(active), "Bees");
  EXPECT_EQ(U8(stored[0].token), "45-76598454353455");
  // The token is sealed in the store.
  const std::string bytes = SettingsBytes();
  // The token is searched for both as plain bytes and as UTF-16, since either form in a settings
  // file would reveal it.
  EXPECT_EQ(bytes.find("45-76598454353455"), std::string::npos);
  EXPECT_EQ(bytes.find(Utf16Bytes("45-76598454353455")), std::string::npos);

  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_TRUE(ui.GetShown().empty());
}

TEST_F(SignIn, FlickrKnownAccountStaysAsStoredAndBecomesActive)
{
  // The first entry has the name that the fake signs in, and the second is the active one. The
  // test can thus tell a kept token from a replaced one and see the active account move.
  std::vector<CFlickrAuth_C> known(2);
  known[0].username = u"Bees";
  known[0].token = u"old-token";
  known[1].username = u"anna";
  optSetFlickrAccounts(known, u"anna");

  sharetest::FlickrFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  CFlickrAuthDlg dlg;
  // Two presses are enough, because the account is handled on the second; the closing press is
  // left out.
  dlg.OnOK();
  dlg.OnOK();
  kyWStr_C active;
  const auto& stored = optGetFlickrAccounts(active);
  ASSERT_EQ(stored.size(), 2u);
  // The fake issued a different token, yet the stored one is kept.
  EXPECT_EQ(U8(stored[0].token), "old-token");
  EXPECT_EQ(U8(active), "Bees");
}

TEST_F(SignIn, FlickrFailedRequestsEndTheDialogWithTheirMessage)
{
  {
    // Nobody listens: no reply.
    sharetest::TestOptions options{"http://127.0.0.1:1"};
    CFlickrAuthDlg dlg;
    // Even the request for the frob gets no reply, so the first press ends the dialog and no page
    // opens.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Server no response!"}));
    EXPECT_TRUE(g_opened.empty());
  }
  ui.ClearShown();
  {
    // The service's usual refusal, status 200 with stat="fail": its own
    // words follow ours, for the frob (first press) as for the token (the
    // user did not grant access).
    for (const char* refused : {"flickr.auth.getFrob", "flickr.auth.getToken"}) {
      sharetest::FlickrFake fake;
      ScriptedHttpServer server{[&](const loopback::HttpRequest& req) {
        // Only the named method is refused and the rest goes to the fake, so the dialog advances
        // normally up to that request.
        if (req.QueryValue("method") == refused)
          return loopback::HttpReply::Xml("<rsp stat=\"fail\"><err code=\"108\" msg=\"Invalid frob\"/></rsp>");
        return fake(req);
      }};
      sharetest::TestOptions options{server.Url()};
      CFlickrAuthDlg dlg;
      dlg.OnOK();
      // With getFrob refused, the first press has already ended the dialog; with getToken refused,
      // it takes the second press to reach the refusal.
      if (dlg.result() != -1)
        dlg.OnOK();
      EXPECT_EQ(dlg.result(), -1) << refused;
      EXPECT_EQ(Shown(), (std::vector<std::string>{"Failed to do Flickr authorization!\n\nInvalid frob"})) << refused;
      // The mask leaves only the icon bits, so the buttons of the message do not matter here.
      EXPECT_EQ(ui.GetShown().at(0).type & MB_ICONMASK, unsigned(MB_ICONERROR));
      kyWStr_C active;
      EXPECT_TRUE(optGetFlickrAccounts(active).empty());
      ui.ClearShown();
    }
  }
  ui.ClearShown();
  {
    // A refusal with an error status: the service's own words follow ours,
    // or the status when the reply holds none (a token with an error status
    // is no token).
    sharetest::FlickrFake fake;
    // Three of the four cases below end in this text, since their replies hold no refusal words
    // that the dialog can quote.
    const std::string refused = "Failed to do Flickr authorization!\n\nThe service refused the request (HTTP status 500).";
    const struct {
      const char* what;
      bool token;  // the service's token reply, else this one
      loopback::HttpReply reply;
      std::string shown;
    } cases[] = {
        {"the service's refusal", false,
         loopback::HttpReply::Xml("<rsp stat=\"fail\"><err code=\"98\" msg=\"Login failed\"/></rsp>"),
         "Failed to do Flickr authorization!\n\nLogin failed"},
        {"a token", true, loopback::HttpReply(), refused},
        {"a blank reply", false, loopback::HttpReply::Text(""), refused},
        {"a proxy's page", false, loopback::HttpReply::Text("<html><body><h1>Bad Gateway</h1></body></html>"), refused},
    };
    for (const auto& c : cases) {
      ScriptedHttpServer server{[&](const loopback::HttpRequest& req) {
        // The frob request still succeeds, so every case fails at the second press.
        if (req.QueryValue("method") != "flickr.auth.getToken")
          return fake(req);
        loopback::HttpReply reply = c.token ? fake(req) : c.reply;
        // Set after the reply is chosen, so the fake's valid token also goes out with status 500
        // and must not be accepted.
        reply.status = 500;
        return reply;
      }};
      sharetest::TestOptions options{server.Url()};
      CFlickrAuthDlg dlg;
      dlg.OnOK();
      dlg.OnOK();
      EXPECT_EQ(dlg.result(), -1) << c.what;
      EXPECT_EQ(Shown(), (std::vector<std::string>{c.shown})) << c.what;
      kyWStr_C active;
      EXPECT_TRUE(optGetFlickrAccounts(active).empty()) << c.what;
      // The messages pile up in ui across the cases, and the exact comparison above would fail on
      // leftovers.
      ui.ClearShown();
    }
  }
}

// One dialog goes through all three attempts: a refusal leaves it open with its entries, so the
// next attempt only changes the password.
TEST_F(SignIn, LocrChecksTheAccountBeforeStoringIt)
{
  sharetest::LocrFake fake;
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  CLocrAuthDlg dlg;
  EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);

  // Empty password: said, nothing sent.
  dlg.NameEdit()->setText("walker");
  dlg.OnOK();
  // The missing password is noticed before any request, even the one for the signature.
  EXPECT_EQ(server.Count(), 0u);
  // Wrong password: refused, the entries stay.
  dlg.PasswordEdit()->setText("wrong");
  dlg.OnOK();
  EXPECT_EQ(dlg.PasswordEdit()->text(), QStringLiteral("wrong"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Account name or password can not be empty.", "Invalid Account"}));
  EXPECT_EQ(ui.GetShown()[0].type, unsigned(MB_OK));
  kyWStr_C active;
  EXPECT_TRUE(optGetLocrAccounts(active).empty());

  // Right: appended even when the name is stored already, and made active.
  std::vector<CLocrAuth_C> known(2);
  // The same name with another password: unlike the Flickr sign-in, which keeps the stored entry,
  // this one adds a third beside it.
  known[0].username = u"walker";
  known[0].password = u"older";
  known[1].username = u"other";
  optSetLocrAccounts(known, u"other");
  dlg.PasswordEdit()->setText("s3cret");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  const auto& stored = optGetLocrAccounts(active);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(U8(stored[2].password), "s3cret");
  // Two entries now share this name, so the check shows the active name but not which of the two
  // is meant.
  EXPECT_EQ(U8(active), "walker");
  EXPECT_EQ(SettingsBytes().find(Utf16Bytes("s3cret")), std::string::npos);
}

// Named in the interface language.
TEST_F(SignIn, LocrNetworkFailuresAreNamed)
{
  // Each language expects two texts, one from each block in the loop: the first when the signature
  // request fails, the second when the account check does.
  struct Case {
    kyLangId lang;
    std::vector<std::string> shown;
  } cases[] = {
      {kLangEnglishUS, {"ERROR", "SERVER NO RESPONSE"}},
      {0x0407, {"FEHLER", "SERVER ANTWORTET NICHT"}},
      {0x0419, {"ОШИБКА", "СЕРВЕР НЕ ОТВЕЧАЕТ"}},
  };
  const EnglishAtEnd_C english;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // Set before the dialogs are made, so both of them work in this language from the start.
    SetResLanguage(c.lang);
    ui.ClearShown();
    {
      sharetest::TestOptions options{"http://127.0.0.1:1"};
      CLocrAuthDlg dlg;
      dlg.NameEdit()->setText("walker");
      dlg.PasswordEdit()->setText("s3cret");
      dlg.OnOK();
    }
    {
      // The signature comes, the account check does not answer.
      sharetest::LocrFake fake;
      ScriptedHttpServer server{[&](const loopback::HttpRequest& req) {
        // The connection is closed only for the account check; the signature request is answered
        // by the fake, which brings the dialog to the second kind of failure.
        if (req.path == "/api/get_account_xml.php")
          return loopback::HttpReply::Of(loopback::HttpReply::Close);
        return fake(req);
      }};
      sharetest::TestOptions options{server.Url()};
      CLocrAuthDlg dlg;
      dlg.NameEdit()->setText("walker");
      dlg.PasswordEdit()->setText("s3cret");
      dlg.OnOK();
      EXPECT_NE(dlg.result(), IDOK);
    }
    // Compared once after both blocks, so the order of the two messages counts as well.
    EXPECT_EQ(Shown(), c.shown);
  }
}
