/*
 * Lets the user view and delete uploaded trips through a page shown in a host's browser. BuildPage
 * is the centre: without a token and user id it starts the sign-in, otherwise it produces the page
 * and hands it to loadHtml. A completed sign-in and a successful deletion both lead back to it,
 * the first through OnNavigateComplete, the second through the page command userDeletePrj. The
 * host's callbacks are optional, and each is tested before it is called.
 */
#include "manageFacebookPrj.h"

#include <memory>
#include <string>

#include "WebApi.h"
#include "appUi.h"
#include "facebookWebCore.h"
#include "kyJson.h"
#include "kyJsonReader.h"
#include "kyUnicode.h"
#include "platDirs.h"
#include "resource.h"
#include "shareOptions.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// One counter for the whole process, because NextPageName is static and several managers may draw
// names from it.
int g_nManagePrjPageSeq = 0;

// A folder as the page's scripts take it: "/" separators and a "/" at the end.
kyWStr_C SlashFolder(const std::string& folder)
{
  kyWStr_C f = kyWStrFromUtf8(folder);
  f.Replace(u"\\", u"/");
  // The empty test comes first, so the index of the last character is never -1. C:\Trips becomes
  // C:/Trips/, and an empty folder becomes a single slash.
  if (f.IsEmpty() || f.GetBuffer()[f.GetLength() - 1] != u'/')
    f.Append(u"/");
  return f;
}

}  // namespace

kyWStr_C CManageFacebookPrjWeb::SignInUrl()
{
  const SharingOptions_I& o = GetSharingOptions();
  // The return address comes from fbLoginSuccessUrl, the same one OnNavigateComplete checks
  // against through fbIsLoginSuccessPage, so the two stay in step.
  return kyWStrFromUtf8(o.GetFacebookGraphUrl() + "/oauth/authorize?client_id=" + o.GetFacebookAppId() +
                        "&redirect_uri=" + kyWcsToUtf8(fbLoginSuccessUrl().GetBuffer()) +
                        "&type=user_agent&display=popup&scope=publish_stream");
}

void CManageFacebookPrjWeb::SetPageSeq(int seq)
{
  g_nManagePrjPageSeq = seq;
}

kyWStr_C CManageFacebookPrjWeb::NextPageName()
{
  kyWStr_C name = kyWStrFromUtf8("ManageFacebookPrjTempFile" + std::to_string(g_nManagePrjPageSeq) + ".htm");
  // The comparison also covers numbers set through SetPageSeq, which checks no range: after 7 has
  // been used once, 8 is past the limit and the next name has number 0.
  g_nManagePrjPageSeq = g_nManagePrjPageSeq + 1 >= 5 ? 0 : g_nManagePrjPageSeq + 1;
  return name;
}

kyWStr_C CManageFacebookPrjWeb::PageText(int engine) const
{
  const std::string root = GetSharingOptions().GetWebAppUrl();
  const kyWStr_C ext = kyWStrFromUtf8(root + "/webApp/extJS/ext-3.2.1");
  const kyWStr_C product = kyWStrFromUtf8(root + "/webApp/Mirelta/V3.0");
  kyWStr_C p;
  auto add = [&p](std::initializer_list<kyWStr_C> parts) {
    for (const kyWStr_C& s : parts)
      p.AppendStr(s);
  };
  add({u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
       u"'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'> \n"});
  add({u"<html xmlns='http://www.w3.org/1999/xhtml' xmlns:fb='http://www.facebook.com/2008/fbml'> \n"});
  add({u"<head>\n"});
  add({u"<link rel='stylesheet' type='text/css' href='", ext, u"/resources/css/ext-all.css'> \n"});
  add({u"<link rel='stylesheet' type='text/css' href='", product, u"/js/facebook/manageFacebookPrjUI.css'> \n"});
  add({u"<script type='text/javascript' src='", ext, u"/adapter/ext/ext-base.js'></script> \n"});
  add({u"<script type='text/javascript' src='", ext, u"/ext-all.js'></script> \n"});
  add({u"<script type='text/javascript' src='", ext, u"/examples/ux/DataView-more.js'></script> \n"});
  add({u"<script type='text/javascript' src='", product, u"/js/facebook/historyView.js'></script> \n"});
  add({u"<script type='text/javascript' src='", product, u"/js/facebook/manageFacebookPrjUI.js'></script> \n"});
  add({u"<script type='text/javascript'> \n", u"//<![CDATA[ \n"});
  // Values placed in script strings go through fbJsText, so a quote or backslash in a path or a
  // translated caption cannot end the string early.
  add({u"var gvoProdPath = '", fbJsText(SlashFolder(plat::DataDir())), u"'; \n"});
  add({u"var gvoExtJSPath = '", fbJsText(ext), u"';\n"});
  add({u"var gWebServerPath = '", fbJsText(kyWStrFromUtf8(root)), u"';"});
  add({u"var gUserID = '", fbJsText(m_strUserId), u"';\n"});
  add({u"var strCapDelete = '", fbJsText(uiLoadKyString(IDS_DELETE)), u"';\n"});
  // The head end closes the script and CDATA section opened above and adds the engine line, so it
  // has to come directly after the last variable.
  add({kyWStr_C(fbPageHeadEnd(engine).c_str()), kyWStr_C(fbPageBodyEnd().c_str())});
  return p;
}

void CManageFacebookPrjWeb::SignIn()
{
  if (navigate)
    navigate(SignInUrl());
}

void CManageFacebookPrjWeb::BuildPage()
{
  CWaitCursor wait;
  // Both values are needed: the page is written with the user id, and a deletion sends it.
  // ResetAccessToken clears only the token, so a remaining id alone does not count as signed in.
  if (m_strAccessToken.IsEmpty() || m_strUserId.IsEmpty()) {
    SignIn();
    return;
  }
  // An unset callback and an empty folder are treated alike: the page goes to the state folder.
  kyWStr_C folder = projectFolder ? projectFolder() : kyWStr_C();
  std::string dir = folder.IsEmpty() ? plat::StateDir() : kyWcsToUtf8(folder.GetBuffer());
  // The folder has to exist before loadHtml is asked to write the page into it.
  plat::MakeDirs(dir);
  kyWStr_C path = SlashFolder(dir);
  path.AppendStr(NextPageName());
  if (loadHtml)
    loadHtml(PageText(1), path);
}

void CManageFacebookPrjWeb::OnNavigateComplete(const kyWStr_C& url)
{
  if (!fbIsLoginSuccessPage(url))
    return;
  kyWStr_C token;
  // A missing token and an empty one both end here, with the earlier token and user id left as
  // they were.
  if (!fbTokenOfUrl(url, token, false) || token.IsEmpty())
    return;
  m_strAccessToken = token;
  m_strUserId = fbGetUserId(m_strAccessToken);
  // Without a user id the page would only sign in again, and again.
  if (!m_strUserId.IsEmpty())
    BuildPage();
}

bool CManageFacebookPrjWeb::OnInitWeb()
{
  if (m_strAccessToken.IsEmpty())
    AppMessageBox(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer(), MB_OK);
  return true;
}

bool CManageFacebookPrjWeb::OnUserDeletePrj(const kyJson_C* argument)
{
  // Every path of this method returns true, which means that the command was dealt with and not
  // that a trip was deleted. A missing prjID reads as empty and ends with a message before
  // anything is asked or sent.
  const kyWStr_C id = fbJsonMemberText(argument, u"prjID");
  if (id.IsEmpty()) {
    AppMessageBox(uiLoadKyString(IDS_FB_EMPTY_PROJECT_ID).GetBuffer(), MB_OK);
    return true;
  }
  if (AppMessageBox(uiLoadKyString(IDS_ASK_DELETE_TRIP).GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return true;
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiDeleteProject(id.GetBuffer(), m_strUserId.GetBuffer(), answer, &status);
  // Only the result is read, but a refusal (an error status or error object)
  // deleted nothing: say what the service said.
  const bool refused = rc == 0 && fbIsRefusal(answer, status);
  if (refused)
    AppMessageBox(fbRefusalText(answer, status).GetBuffer(), MB_OK);
  if (rc != 0 || refused) {
    AppMessageBox(uiLoadKyString(IDS_FB_DELETE_PROJECT_FAILED).GetBuffer(), MB_OK);
    return true;
  }
  // The page is produced again under the next file name, so its list is loaded afresh after the
  // deletion.
  BuildPage();
  return true;
}

bool CManageFacebookPrjWeb::OnPageCommand(const kyWStr_C& text, bool* handled)
{
  kyWStr_C name, argument;
  if (!fbSplitPageCommand(text, name, argument))
    return false;
  if (handled)
    *handled = true;
  kyJsonReader_C reader;
  // The parsed value is owned here and lent to the handler as a plain pointer, which is valid only
  // for the duration of that call.
  std::unique_ptr<kyJson_C> value(reader.Parse(argument.GetBuffer(), argument.GetLength()));
  if (name == u"onInitWeb")
    return OnInitWeb();
  if (name == u"userDeletePrj")
    return OnUserDeletePrj(value.get());
  // An unknown name returns false although handled is already true, so the host can tell it from
  // text that is no command at all.
  return false;
}
