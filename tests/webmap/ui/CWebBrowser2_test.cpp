// The browser controls of both engines in the real engine: which navigations
// count as page commands and from where, the engine-1 appData rule, script
// calls, the load error page, LoadHtml and refused pop-ups.
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include <filesystem>
#include <fstream>

#include "kyUnicode.h"
#include "obWebBrowser.h"
#include "resStrings.h"
#include "scriptedUiScope.h"
#include "webSchemes.h"
#include "webmapTestUtil.h"
#include "testEnv.h"
#include "webUiTestUtil.h"

using webuitest::Eval;
using webuitest::WaitTrue;

namespace {

std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }

class Recorder : public obWebBrowser {
public:
  bool OnPageCommand(const kyWChar* text, bool* cancel) override
  {
    commands.push_back(A(text));
    if (setCancel)
      *cancel = true;
    return true;
  }
  bool ReloadPage() override { return true; }
  void OnNavigateComplete(const kyWChar* url) override { completed.push_back(A(url)); }
  std::vector<std::string> commands, completed;
  bool setCancel = true;
};

std::string ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Loads the page through LoadHtml and waits until it is there.
bool Load(Recorder& r, const std::string& path, const std::string& body)
{
  const std::u16string html = kyUtf8ToWcs(("<html><body>" + body + "<p id='done'>x</p></body></html>").c_str());
  if (!r.LoadHtml(kyWStr_C(html.c_str()), kyUtf8ToWcs(path.c_str()).c_str()))
    return false;
  return WaitTrue(r.GetCtrl()->page(), "!!document.getElementById('done')");
}

}  // namespace

TEST(WebBrowser, EngineZeroTakesCommandsOnlyFromItsOwnMainFrame)
{
  testenv::TempDir dir;
  Recorder r;
  r.CallJS(u"f", {});  // before Create: nothing happens
  r.Create(0, nullptr);
  ASSERT_TRUE(Load(r, dir.file("a.htm"), "<div id='appData'>cmd:other</div>"));
  QWebEnginePage* page = r.GetCtrl()->page();
  const QString before = page->url().toString();
  Eval(page, "location.href='cmd:onSelectPOI:9:%C3%A9#frag'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.commands.size() == 1; }));
  EXPECT_EQ(r.commands[0], "cmd:onSelectPOI:9:é#frag");
  EXPECT_EQ(page->url().toString(), before);
  // Script calls: arguments arrive unchanged.
  Eval(page, "window.got = null; window.f = function(a, b, c) { window.got = [a, b, c].join('|'); }");
  r.CallJS(u"f", {kyWStr_C(u"a'b"), kyWStr_C(u"c\\d"), kyWStr_C(u"e\nf\n")});
  EXPECT_TRUE(WaitTrue(page, "window.got === \"a'b|c\\\\d|e\\nf\""));
  // A frame's command is dropped; so is a pop-up.
  Eval(page, "var i = document.createElement('iframe'); i.srcdoc = \"<a id=l href='cmd:fromFrame'>x</a>\";"
             "i.onload = function(){ i.contentDocument.getElementById('l').click(); window.frameDone = true; };"
             "document.body.appendChild(i);");
  ASSERT_TRUE(WaitTrue(page, "window.frameDone === true"));
  Eval(page, "window.open('cmd:fromPopup')");
  // A text over 64 KiB is dropped.
  Eval(page, "location.href = 'cmd:big:' + 'a'.repeat(70000)");
  Eval(page, "location.href='cmd:last'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.commands.size() == 2; }));
  EXPECT_EQ(r.commands[1], "cmd:last");
  EXPECT_TRUE(r.completed.empty());
}

TEST(WebBrowser, EngineZeroCommandsFromAnotherPageAreDropped)
{
  testenv::TempDir dir;
  Recorder r;
  r.Create(0, nullptr);
  ASSERT_TRUE(Load(r, dir.file("a.htm"), "<a id='go' href='b.htm'>b</a>"));
  std::ofstream(dir.file("b.htm")) << "<html><body><p id='b'>b</p></body></html>";
  QWebEnginePage* page = r.GetCtrl()->page();
  Eval(page, "document.getElementById('go').click()");
  ASSERT_TRUE(WaitTrue(page, "!!document.getElementById('b')"));
  // The control judges a command by the page's committed address, which can
  // reach this process after the new document's first script answers.
  ASSERT_TRUE(uitest::PumpUntil([&] { return page->url().fileName() == QLatin1String("b.htm"); }));
  Eval(page, "location.href='cmd:fromElsewhere'");
  // Back on its own page the control takes commands again, in order.
  r.Navigate(kyUtf8ToWcs(("file://" + dir.file("a.htm")).c_str()).c_str());
  ASSERT_TRUE(WaitTrue(page, "!!document.getElementById('go')"));
  ASSERT_TRUE(uitest::PumpUntil([&] { return page->url().fileName() == QLatin1String("a.htm"); }));
  Eval(page, "location.href='cmd:after'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return !r.commands.empty(); }));
  EXPECT_EQ(r.commands, (std::vector<std::string>{"cmd:after"}));
}

TEST(WebBrowser, EngineOneUsesAppDataAndTheOwnersCancel)
{
  testenv::TempDir dir;
  Recorder r;
  r.Create(1, nullptr);
  ASSERT_TRUE(Load(r, dir.file("a.htm"), "<div id='appData'>cmd:fromAppData:1</div>"));
  EXPECT_FALSE(r.completed.empty());
  QWebEnginePage* page = r.GetCtrl()->page();
  Eval(page, "location.href='cmd:fromUrl'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.commands.size() == 1; }));
  EXPECT_EQ(r.commands[0], "cmd:fromAppData:1");
  Eval(page, "document.getElementById('appData').innerText = ''; location.href='cmd:fromUrl'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.commands.size() == 2; }));
  EXPECT_EQ(r.commands[1], "cmd:fromUrl");
  // Engine 1's script calls report a missing function once the page answered.
  auto* ie = static_cast<CIeWebBrowser*>(r.GetCtrl());
  CWebPage loose;
  EXPECT_FALSE(loose.CallScript0(u"f"));
  EXPECT_EQ(A(loose.m_strError.GetBuffer()), "JSCall Error:\nCannot GetScript");
  r.CallJS(u"noSuchFunction", {});
  EXPECT_TRUE(uitest::PumpUntil([&] { return ie->m_page.m_strError.GetLength() > 0; }));
  EXPECT_EQ(A(ie->m_page.m_strError.GetBuffer()), "JSCall Error:\nUnknown name.");
  Eval(page, "window.f = function(a, b, c) { window.got = a + b + c; }");
  r.CallJS(u"f", {kyWStr_C(u"a"), kyWStr_C(u"b"), kyWStr_C(u"c")});
  EXPECT_TRUE(WaitTrue(page, "window.got === 'abc'"));
}

TEST(WebBrowser, LoadHtmlAndTheErrorPage)
{
  testenv::TempDir dir;
  testui::ScriptedUiScope ui;
  Recorder r;
  r.Create(0, nullptr);
  const std::string path = dir.file("page.htm");
  ASSERT_TRUE(Load(r, path, "\xc3\xa4"));
  EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(r.GetCtrl()->page()->url().toString().toStdString(), "file://" + path);
  // A failed load shows the error page with the address escaped.
  r.Navigate(u"http://127.0.0.1:9/x?a=1&b=2");
  QWebEnginePage* page = r.GetCtrl()->page();
  ASSERT_TRUE(WaitTrue(page, "document.body && document.body.innerHTML.indexOf('Failed to load URL') >= 0"));
  EXPECT_TRUE(Eval(page, "document.body.innerText").contains("http://127.0.0.1:9/x?a=1&b=2 with error"));
  // A file that cannot be written is not shown; the user is told.
  EXPECT_TRUE(ui->GetShown().empty());
  EXPECT_FALSE(r.LoadHtml(kyWStr_C(u"x"), u"/nonexistent-dir/x.htm"));
  ASSERT_EQ(ui->GetShown().size(), 1u);
  EXPECT_EQ(A(ui->GetShown()[0].text.GetBuffer()), "Failed to write out the html file: /nonexistent-dir/x.htm");
  // In the interface language.
  SetResLanguage(0x0407);
  EXPECT_FALSE(r.LoadHtml(kyWStr_C(u"x"), u"/nonexistent-dir/x.htm"));
  SetResLanguage(kLangEnglishUS);
  ASSERT_EQ(ui->GetShown().size(), 2u);
  EXPECT_EQ(A(ui->GetShown()[1].text.GetBuffer()),
            "Die HTML-Datei konnte nicht geschrieben werden: /nonexistent-dir/x.htm");
}

TEST(WebBrowser, MediaSchemeServesOnlyTheProjectsFiles)
{
  webtest::Project p;
  const std::string inside = p.Folder() + "/photo.jpg";
  std::ofstream(inside) << "x";
  testenv::TempDir other;
  std::ofstream(other.file("secret.txt")) << "x";
  std::filesystem::create_symlink(other.file("secret.txt"), p.Folder() + "/link.txt");
  EXPECT_TRUE(webMediaPathAllowed(inside));
  EXPECT_FALSE(webMediaPathAllowed(other.file("secret.txt")));
  EXPECT_FALSE(webMediaPathAllowed(p.Folder() + "/../../" + "ws/p/photo.jpg/../../../x"));
  EXPECT_FALSE(webMediaPathAllowed(p.Folder() + "/link.txt"));
  EXPECT_FALSE(webMediaPathAllowed("/etc/passwd"));
}
