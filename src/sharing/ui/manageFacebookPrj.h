// The uploaded-projects manager's work apart from the browser: sign-in,
// the page that lists the user's trips (its scripts come from the web
// application), the page commands and the deletion of a trip. The dialog
// with the browser view (the web map's classes) supplies navigate and
// loadHtml and passes the browser's navigations and "cmd" texts in.
#pragma once

#include <functional>

#include "kyWStr.h"

class kyJson_C;

class CManageFacebookPrjWeb {
public:
  kyWStr_C m_strAccessToken;  // never traced nor written into a page
  kyWStr_C m_strUserId;

  // The browser: go to a URL; write the text to the file and show it.
  std::function<void(const kyWStr_C& url)> navigate;
  std::function<bool(const kyWStr_C& text, const kyWStr_C& path)> loadHtml;
  // The open project's folder; empty without one (the page then goes to
  // the state folder).
  std::function<kyWStr_C()> projectFolder;

  // Signed out: the sign-in; else the page under the next file name.
  void BuildPage();
  void SignIn();
  // Takes the token from the exact login-success page and shows the page;
  // when the token yields no user id it stays, and does not sign in again
  // by itself.
  void OnNavigateComplete(const kyWStr_C& url);
  bool OnPageCommand(const kyWStr_C& text, bool* handled);
  bool OnInitWeb();
  bool OnUserDeletePrj(const kyJson_C* argument);
  void ResetAccessToken() { m_strAccessToken.Empty(); }

  // The page text (engine 1 unless told).
  kyWStr_C PageText(int engine = 1) const;
  // "ManageFacebookPrjTempFile%d.htm": 0 to 4 in turn, shared by all.
  static kyWStr_C NextPageName();
  static void SetPageSeq(int seq);
  static kyWStr_C SignInUrl();
};
