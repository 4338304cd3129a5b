/*
 * Carries the sign-in, upload page and page commands of a browser-hosted Facebook upload without
 * touching the browser itself. The host opens the sign-in address and passes finished navigations
 * to fbOnNavigateComplete, which stores the token and user id in the caller's publisher. The host
 * then loads the text of fbUploadPageText and runs fbTokenScript in it, and the page's commands
 * come back through fbOnPageCommand to the same publisher. Apart from the temporary page counter,
 * the functions keep no state of their own.
 */
#include "facebookWebCore.h"

#include <memory>
#include <string>
#include <vector>

#include "HttpMethod.h"
#include "WebApi.h"
#include "appUi.h"
#include "debugLog.h"
#include "facebookPublish.h"
#include "fbPageInput.h"
#include "kyJson.h"
#include "kyJsonReader.h"
#include "kyUnicode.h"
#include "platDirs.h"
#include "resource.h"
#include "shareOptions.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

std::u16string U(const kyWStr_C& s)
{
  return std::u16string(s.GetBuffer(), size_t(s.GetLength()));
}

// A value inside a single- or double-quoted attribute.
kyWStr_C Attr(const kyWStr_C& s)
{
  // Each source character is mapped once into a new string, so the ampersand of an inserted entity
  // is not escaped a second time. Both quote characters are covered because the caller may use
  // either one around the attribute.
  std::u16string out;
  for (char16_t c : U(s)) {
    switch (c) {
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    case u'"': out += u"&quot;"; break;
    case u'\'': out += u"&#39;"; break;
    default: out += c;
    }
  }
  return kyWStr_C(out.c_str());
}


}  // namespace

kyWStr_C fbLoginSuccessUrl()
{
  // This one address serves both as redirect_uri in the sign-in request and as the page
  // fbIsLoginSuccessPage looks for. If the two differed, the return from the sign-in would never
  // be recognised.
  return kyWStrFromUtf8(GetSharingOptions().GetFacebookWebUrl() + "/connect/login_success.html");
}

kyWStr_C fbSignInUrl()
{
  const SharingOptions_I& o = GetSharingOptions();
  return kyWStrFromUtf8(o.GetFacebookGraphUrl() + "/oauth/authorize?client_id=" + o.GetFacebookAppId() +
                        "&redirect_uri=" + kyWcsToUtf8(fbLoginSuccessUrl().GetBuffer()) +
                        "&type=user_agent&display=popup&scope=user_photos,photo_upload,publish_stream,"
                        "status_update,create_note,read_stream,email,create_event,rsvp_event");
}

bool fbIsLoginSuccessPage(const kyWStr_C& url)
{
  return fbIsSamePage(url, fbLoginSuccessUrl());
}

kyWStr_C fbGetUserId(const kyWStr_C& accessToken)
{
  // Without a token there is nothing to ask the service with, so the user gets a message and the
  // result is empty, before any request is made.
  if (accessToken.IsEmpty()) {
    AppMessageBox(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer(), MB_OK);
    return kyWStr_C();
  }
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiFbGetMe(accessToken.GetBuffer(), answer, &status);
  std::vector<kyWStr_C> v;
  // One key is asked for, and its text is expected as the first entry of v. The read of v[0] has
  // no size check, so it relies on fbReadAnswer leaving an entry there on failure too.
  fbReadAnswer(rc, answer, {u"id"}, v, status);
  return v[0];
}

FbNavigate fbOnNavigateComplete(const kyWStr_C& url, CFacebookPublisher& publisher)
{
  WriteDebugLog(u">>OnNavigateComplete\nURL=> ");
  // Any page may come by: only where it is goes to the trace.
  WriteDebugLog(fbUrlForTrace(url).GetBuffer());
  WriteDebugLog(u"\n");
  if (!fbIsLoginSuccessPage(url))
    return FbNavigate::OtherPage;
  kyWStr_C token;
  // A token parameter that is present but empty is told apart from one that is absent: the first
  // ends as EmptyToken, the second goes on to the refusal check below. In both cases the publisher
  // keeps what it had.
  if (fbTokenOfUrl(url, token)) {
    if (token.IsEmpty()) {
      WriteDebugLog(u">>AccessToken is empty!\n");
      return FbNavigate::EmptyToken;
    }
    WriteDebugLog(u">>AccessToken=\n");
    // The token is stored first because the id lookup reads it from the publisher. SignedIn
    // follows from the token alone; a lookup that yields an empty id does not change the result.
    publisher.m_strAccessToken = token;
    publisher.m_strUserId = fbGetUserId(publisher.m_strAccessToken);
    return FbNavigate::SignedIn;
  }
  const std::u16string text = U(url);
  // The refusal is searched for anywhere in the address, but only after the page has matched and
  // no token was found.
  if (text.find(u"error_reason=user_denied") != std::u16string::npos)
    return FbNavigate::Denied;
  WriteDebugLog(u">>Can't find AccessToken\n");
  AppMessageBox(fbUrlWithoutToken(url).GetBuffer(), MB_OK);
  return FbNavigate::NoToken;
}

kyWStr_C fbUploadPageText(const kyWStr_C& programPath, int engine)
{
  const SharingOptions_I& o = GetSharingOptions();
  // Backslashes become slashes and one closing slash is ensured, since the paths below are
  // appended without a leading one: C:\Data gives C:/Data/. Testing for empty first keeps the
  // last-character index from being -1.
  kyWStr_C prog = programPath;
  prog.Replace(u"\\", u"/");
  if (prog.IsEmpty() || prog.GetBuffer()[prog.GetLength() - 1] != u'/')
    prog.Append(u"/");
  const kyWStr_C ext = kyWStrFromUtf8(o.GetWebAppUrl() + "/webApp/extJS/ext-3.2.1");
  // These forms are for attributes only. The script variables further down take the plain prog and
  // ext through fbJsText, because entities are not decoded inside an HTML script element.
  const kyWStr_C extA = Attr(ext), progA = Attr(prog);
  std::u16string p;
  auto add = [&p](std::initializer_list<std::u16string> parts) {
    for (const auto& s : parts)
      p += s;
  };
  add({u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
       u"'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'> \n"});
  add({u"<html xmlns='http://www.w3.org/1999/xhtml' xmlns:fb='",
       U(Attr(kyWStrFromUtf8(o.GetFacebookWebUrl() + "/2008/fbml"))), u"'> \n"});
  add({u"<head>\n"});
  add({u"<link rel='stylesheet' type='text/css' href='", U(extA), u"/resources/css/ext-all.css'> \n"});
  add({u"<link rel='stylesheet' type='text/css' href='", U(progA), u"web/js/facebook/obFacebookUI.css'> \n"});
  add({u"<script type='text/javascript' src='", U(extA), u"/adapter/ext/ext-base.js'></script> \n"});
  add({u"<script type='text/javascript' src='", U(extA), u"/ext-all.js'></script> \n"});
  add({u"<script type='text/javascript' src='", U(extA), u"/examples/ux/DataView-more.js'></script> \n"});
  add({u"<script src='", U(Attr(kyWStrFromUtf8(o.GetFacebookSdkUrl() + "/en_US/all.js"))), u"'></script> \n"});
  add({u"<link rel='stylesheet' type='text/css' href='", U(extA),
       u"/examples/ux/fileuploadfield/css/fileuploadfield.css'> \n"});
  add({u"<script type='text/javascript' src='", U(extA),
       u"/examples/ux/fileuploadfield/FileUploadField.js'></script> \n"});
  add({u"<script type='text/javascript' src='", U(progA), u"web/js/facebook/obFacebookUI.js'></script> \n"});
  // The script and its CDATA section stay open from here until fbPageHeadEnd closes them, so only
  // script lines may be added in between.
  add({u"<script type='text/javascript'> \n", u"//<![CDATA[ \n"});
  add({u"var gvoProdPath = '", U(fbJsText(prog)), u"'; \n"});
  add({u"var gvoExtJSPath = '", U(fbJsText(ext)), u"';\n"});
  // The token reaches the loaded page by a script call, never the file.
  add({u"var gvoAccessToken = '';\n"});
  add({fbPageHeadEnd(engine)});
  add({u"<div id='fi-form'></div> \n", u"<div id='fb-root'></div>\n"});
  add({fbPageBodyEnd()});
  return kyWStr_C(p.c_str());
}

std::u16string fbPageHeadEnd(int engine)
{
  // A value other than 0 or 1 adds no gBrowserEngine line, but the closing of script and head and
  // the opening of body follow in every case.
  std::u16string p;
  if (engine == 0)
    p += u"gBrowserEngine = 'CHROME'; \n";
  else if (engine == 1)
    p += u"gBrowserEngine = 'IE'; \n";
  p += u"//]]> \n</script> \n</head>\n<body>\n";
  return p;
}

std::u16string fbPageBodyEnd()
{
  // The name showContextMenu is not defined in this text; it must exist by the time this line
  // runs, or the assignment fails with a script error.
  return u"<script type='text/javascript'> \n\t//<![CDATA[ \n\t\tdocument.oncontextmenu=showContextMenu; \n"
         u"\t//]]> \n</script> \n"
         u"<div style='visibility: hidden; width: 0px; height: 0px'>\n"
         u"<form id='appCmdForm' name='appCmdForm' method='POST' enctype='text/plain' action='' accept-charset='UTF-8' "
         u">  \n"
         u"\t<div id='appData' visible='false'></div>  \n</form></div>\n"
         u"</body>\n</html>\n";
}

kyWStr_C fbProgramPath()
{
  return kyWStrFromUtf8(plat::DataDir());
}

kyWStr_C fbJsText(const kyWStr_C& s)
{
  kyWStr_C out = s;
  out.EscapeJs();
  // This has to follow EscapeJs, so that the backslash inserted here is not itself escaped.
  // JavaScript reads \x3E back as the closing angle bracket, which leaves the value of the string
  // unchanged.
  out.Replace(u"]]>", u"]]\\x3E");
  return out;
}

kyWStr_C fbTokenScript(const kyWStr_C& accessToken)
{
  // There is no var here: the script assigns the global that the upload page declares as an empty
  // string, so it has to run after that page has loaded.
  kyWStr_C s(u"gvoAccessToken = '");
  s.AppendStr(fbJsText(accessToken));
  s.Append(u"';");
  return s;
}

kyWStr_C fbNextTempPageName()
{
  static int counter = 0;
  kyWStr_C name(kyUtf8ToWcs(("Upload2FacebookTempFile" + std::to_string(counter) + ".htm").c_str()).c_str());
  // The name is built before the counter moves, so the first call gives number 0. After 4 the sum
  // is 5 and the counter returns to 0, which means the sixth call reuses the first name.
  counter = counter + 1 == 5 ? 0 : counter + 1;
  return name;
}

bool fbOnPageCommand(const kyWStr_C& text, bool* handled, CFacebookPublisher& publisher)
{
  kyWStr_C name, argument;
  // Text that is not a page command leaves handled untouched. Past this point handled is true even
  // when the name turns out to be unknown and the function returns false.
  if (!fbSplitPageCommand(text, name, argument))
    return false;
  if (handled)
    *handled = true;
  const std::u16string arg = U(argument);
  kyJsonReader_C reader;
  std::unique_ptr<kyJson_C> value(reader.Parse(arg.c_str(), static_cast<int>(arg.size())));
  auto member = [&value](const kyWChar* n) { return fbJsonMemberText(value.get(), n); };
  if (name == u"onInitWeb") {
    if (publisher.m_strAccessToken.IsEmpty())
      AppMessageBox(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer(), MB_OK);
    return true;
  }
  if (name == u"userPostMessage") {
    // The result of the post is not passed on: true tells the host that the command was known, not
    // that the message was published.
    publisher.PostToWall(member(u"Message"), member(u"HtmlLink"), member(u"PictureLink"), member(u"Name"),
                         member(u"Description"));
    return true;
  }
  return false;
}
