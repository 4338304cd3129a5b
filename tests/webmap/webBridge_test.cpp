// The bridge texts between the program and its pages: what counts as a page
// command, the engine-1 appData rule, script call texts, the load error
// page and the decoding of command addresses.
#include <gtest/gtest.h>

#include "webBridge.h"
#include "webmapTestUtil.h"

using webtest::A;

TEST(WebBridge, PageCommandIsTheExactFirstToken)
{
  struct Case {
    const char16_t* text;
    bool command;
  };
  const Case cases[] = {
      {u"cmd:onInitGMap", true}, {u"cmd", true},          {u":::cmd:x", true},  {u"Cmd:x", false},
      {u"CMD:ReloadGoogleMapPage", false}, {u"cmdx:y", false}, {u"http://cmd", false}, {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(webIsPageCommand(c.text), c.command) << A(c.text);
  EXPECT_FALSE(webIsPageCommand(nullptr));
}

TEST(WebBridge, IeCommandTakesAppDataBeforeTheAddress)
{
  WebCmdPick_S p = webPickIeCommand(u"cmd:go", u"cmd:onSelectPOI:9:4");
  EXPECT_TRUE(p.deliver);
  EXPECT_EQ(A(p.text), "cmd:onSelectPOI:9:4");
  p = webPickIeCommand(u"cmd:go", u"");
  EXPECT_TRUE(p.deliver);
  EXPECT_EQ(A(p.text), "cmd:go");
  // appData that is no command: nothing is handed on, nor cancelled.
  p = webPickIeCommand(u"cmd:go", u"hello");
  EXPECT_TRUE(p.isCommandUrl);
  EXPECT_FALSE(p.deliver);
  p = webPickIeCommand(u"http://x/", u"cmd:a");
  EXPECT_FALSE(p.isCommandUrl);
  EXPECT_FALSE(p.deliver);
}

TEST(WebBridge, CallScriptText)
{
  EXPECT_EQ(A(webBuildCallScript(u"F", {kyWStr_C(u"a"), kyWStr_C(u"b")})),
            "{ var arg0 = 'a'; \nvar arg1 = 'b'; \nF(arg0, arg1); }");
  EXPECT_EQ(A(webBuildCallScript(u"F", {})), "{ F(); }");
  // Quotes, backslashes and line breaks are escaped; trailing breaks dropped.
  EXPECT_EQ(A(webBuildCallScript(u"g", {kyWStr_C(u"it's a\\b\nc\r\n\n")})),
            "{ var arg0 = 'it\\'s a\\\\b\\nc'; \ng(arg0); }");
}

TEST(WebBridge, DataUriAndErrorPage)
{
  // "\xfb\xff" gives Base64 "+/8=": all three special characters encoded.
  EXPECT_EQ(webMakeDataUri("\xfb\xff", "text/html"), "data:text/html;base64,%2B%2F8%3D");
  EXPECT_EQ(webMakeDataUri("abc", "text/plain"), "data:text/plain;base64,YWJj");
  EXPECT_EQ(webLoadErrorHtml("http://x/", "gone", -3), "");
  EXPECT_EQ(webLoadErrorHtml("http://x/?a=<b>&c", "\"bad\" <i>", -105),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL http://x/?a=&lt;b&gt;&amp;c with error "
            "&quot;bad&quot; &lt;i&gt; (-105).</h2></body></html>");
}

TEST(WebBridge, CommandAddressIsDecodedOnceAsUtf8)
{
  EXPECT_EQ(A(webDecodeCommandUrl("cmd:UserAddPOI:1:2:Caf%C3%A9:false:a%3Ab")), "cmd:UserAddPOI:1:2:Café:false:a:b");
  EXPECT_EQ(A(webDecodeCommandUrl("cmd:x:%2541")), "cmd:x:%41");
  EXPECT_EQ(A(webDecodeCommandUrl("cmd:x:%zz%4")), "cmd:x:%zz%4");
}
