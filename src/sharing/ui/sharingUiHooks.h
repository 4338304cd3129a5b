// What the sharing windows take from the web map above them: the browser
// views of the Facebook wizard's sign-in page and of the uploaded-projects
// manager, and the map page's language for the trip page. The sharing
// installer fills them; the program's start-up check sees that it did.
#pragma once

#include <memory>

#include "kyHook.h"

class CManageFacebookPrjDlg;
class CUpload2FacebookDlg;
class FacebookWebPage_I;
class ManagePrjWebView_I;

// webPage: the browser view of page 370; manageView: the manager's;
// mapLanguageIndex: the map page's language index (0 is English).
#define SHARING_UI_HOOKS_ENTRIES(X)                                                \
  X(webPage, std::unique_ptr<FacebookWebPage_I>(CUpload2FacebookDlg & page))       \
  X(manageView, std::unique_ptr<ManagePrjWebView_I>(CManageFacebookPrjDlg & dlg)) \
  X(mapLanguageIndex, int())
struct SharingUiHooks_S {
  KY_HOOKS("SharingUiHooks_S", SHARING_UI_HOOKS_ENTRIES)
};
SharingUiHooks_S& sharingUiHooks();
