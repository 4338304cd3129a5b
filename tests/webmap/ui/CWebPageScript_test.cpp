// The script caller: two- and three-argument calls, the document's script
// texts, error texts, and the reader of script functions.
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include <cerrno>

#include "CWebBrowser2.h"
#include "kyUnicode.h"
#include "webUiTestUtil.h"

using webuitest::Eval;
using webuitest::WaitTrue;

namespace {
// A null buffer is read as empty text, so the converter never gets a null pointer.
std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer() ? s.GetBuffer() : u""); }
}  // namespace

TEST(WebPageScript, CallsInOrderAndReadsTheDocumentsScripts)
{
  CWebPage page;
  QWebEnginePage* doc = nullptr;
  // No document is attached yet, so these calls must fail, and the dispatch request leaves its
  // reason in m_strError.
  EXPECT_FALSE(page.GetScriptDispatch(&doc));
  EXPECT_EQ(A(page.m_strError), "JSCall Error:\nNULL pointer");
  EXPECT_FALSE(page.GetScriptElements(nullptr));
  EXPECT_FALSE(page.CallScript2(u"f", kyWStr_C(u"a"), kyWStr_C(u"b")));

  QWebEnginePage engine;
  engine.setHtml("<html><body><script>var got = ''; function f(a, b, c) { got = [a, b, c].join('|'); }</script>"
                 "<script>/* second */</script></body></html>",
                 QUrl("file:///script.htm"));
  // setHtml returns before the page has loaded, so the test waits until f exists before it
  // attaches and calls.
  ASSERT_TRUE(WaitTrue(&engine, "typeof f === 'function'"));
  ASSERT_TRUE(page.AttachDocument(&engine));
  ASSERT_TRUE(page.GetScriptDispatch(&doc));
  EXPECT_EQ(doc, &engine);
  // The second argument is b followed by both kinds of quote and a backslash; it arrives whole
  // only if each is escaped in the script text.
  ASSERT_TRUE(page.CallScript3(u"f", kyWStr_C(u"a"), kyWStr_C(u"b'\"\\"), kyWStr_C(u"c")));
  EXPECT_TRUE(WaitTrue(&engine, "got === 'a|b\\'\"\\\\|c'"));
  // With two arguments c is undefined in f, and join writes undefined as empty text, hence the bar
  // at the end of 'x|y|'.
  ASSERT_TRUE(page.CallScript2(u"f", kyWStr_C(u"x"), kyWStr_C(u"y")));
  EXPECT_TRUE(WaitTrue(&engine, "got === 'x|y|'"));

  std::vector<kyWStr_C> texts;
  bool answered = false;
  // A true result only means the request was accepted. The texts come later through the callback,
  // so they are read after answered is set.
  ASSERT_TRUE(page.GetScriptElements([&](const std::vector<kyWStr_C>& t) {
    texts = t;
    answered = true;
  }));
  ASSERT_TRUE(uitest::PumpUntil([&] { return answered; }));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(A(texts[1]), "/* second */");
}

TEST(WebPageScript, SystemErrorTexts)
{
  EXPECT_EQ(A(CWebPage::GetSystemErrorText(ENOENT)), "No such file or directory");
  EXPECT_EQ(A(CWebPage::GetSystemErrorText(987654)), "FormatMessage Netive Error");
}

TEST(WebPageScript, ScanFindsEachFunctionInTurn)
{
  kyWStr_C script(u"var a = 1; /* function hidden(x) */\r\n"
                  u"function first(one, two ,three) { return 1; }\n"
                  u"\tfunction second() {}\n"
                  u"function  third( only ) {}");
  struct Want {
    const char* name;
    std::vector<std::string> params;
  } want[] = {{"first", {"one", "two", "three"}}, {"second", {}}, {"third", {"only"}}, {"", {}}};
  // Each call goes on behind the function found before, so the rows must keep the script's order.
  // The last row expects an empty name and no parameters once none is left.
  for (const Want& w : want) {
    // The stale entry shows that a scan clears the list first, even for a function without
    // parameters.
    std::vector<kyWStr_C> params{kyWStr_C(u"stale")};
    const kyWStr_C name = CWebPage::ScanScriptFunctions(script, params);
    EXPECT_EQ(A(name), w.name);
    std::vector<std::string> got;
    for (const kyWStr_C& p : params)
      got.push_back(A(p));
    EXPECT_EQ(got, w.params) << w.name;
  }
  // Tokens skip blanks and comments and take the rest of the text with them.
  kyWStr_C text(u"  /* c1 */ /*c2*/alpha\tbeta");
  EXPECT_EQ(A(CWebPage::NextToken(text)), "alpha");
  EXPECT_EQ(A(CWebPage::NextToken(text)), "beta");
  EXPECT_EQ(A(CWebPage::NextToken(text)), "");
}
