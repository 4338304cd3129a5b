// What the Facebook wizard's browser page does apart from the browser: the
// sign-in address, catching the token on the login-success page, the
// upload page's text, the page commands and the user id. The browser page
// (with the web map's browser classes) calls these and holds a publisher.
#pragma once

#include <functional>
#include <string>

#include "fbPageInput.h"
#include "kyWStr.h"

class CFacebookPublisher;
class kyJson_C;

// The OAuth user-agent sign-in address and the login-success page.
kyWStr_C fbSignInUrl();
kyWStr_C fbLoginSuccessUrl();
// Exactly the configured login-success page: scheme, host, port and path.
bool fbIsLoginSuccessPage(const kyWStr_C& url);

enum class FbNavigate {
  OtherPage,   // not the login-success page: nothing done
  SignedIn,    // the token and the user id are set: start the upload
  EmptyToken,  // the token parameter has no value: traced only
  Denied,      // the user refused: cancel the wizard
  NoToken,     // neither: traced and the URL shown
};
// After every completed navigation of the browser page.
FbNavigate fbOnNavigateComplete(const kyWStr_C& url, CFacebookPublisher& publisher);

// The user's Facebook id from Graph "me" (empty on any failure, after the
// message the answer rule shows).
kyWStr_C fbGetUserId(const kyWStr_C& accessToken);

// The upload page. The token is never written into the file: the page gets
// it afterwards through fbTokenScript run in the loaded page. Values go into
// script strings escaped, and into attributes with the markup characters
// escaped. engine 0 is the Chromium engine, 1 the other one.
kyWStr_C fbUploadPageText(const kyWStr_C& programPath, int engine);
// What the upload page and the manager's page share: the browser engine's
// line and the end of the head, and the page's end with its command form.
std::u16string fbPageHeadEnd(int engine);
std::u16string fbPageBodyEnd();
// The pages' program path: the data folder, which holds
// web/js/facebook/obFacebookUI.js and .css.
kyWStr_C fbProgramPath();
kyWStr_C fbTokenScript(const kyWStr_C& accessToken);
// The text escaped for a JavaScript string literal in the page's script, "]]>"
// broken up so that it cannot end a CDATA section.
kyWStr_C fbJsText(const kyWStr_C& s);
// "Upload2FacebookTempFile%d.htm": 0 to 4 in turn.
kyWStr_C fbNextTempPageName();

// A "cmd" text of the page: true when a handler of the table accepted it;
// handled is set for any "cmd" text. Only "onInitWeb" and "userPostMessage"
// are known; an argument that is not a JSON object reads as empty members.
bool fbOnPageCommand(const kyWStr_C& text, bool* handled, CFacebookPublisher& publisher);

