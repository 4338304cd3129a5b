/*
 * Passes the browser's events on to the dialog's Web() object, which decides what to load next.
 * Null texts and addresses are handed on as empty strings.
 */
#include "CManageFacebookPrjWebView.h"

#include "CUpload2FacebookWeb.h"

bool CManageFacebookPrjWebView::OnPageCommand(const kyWChar* text, bool* cancel)
{
  bool handled = false;
  const bool taken = m_owner.Web().OnPageCommand(kyWStr_C(text ? text : u""), &handled);
  // A page command never becomes a navigation of the page.
  if (handled && cancel)
    *cancel = true;
  return taken;
}

bool CManageFacebookPrjWebView::ReloadPage()
{
  m_owner.Web().BuildPage();
  return true;
}

void CManageFacebookPrjWebView::OnNavigateComplete(const kyWChar* url)
{
  m_owner.Web().OnNavigateComplete(kyWStr_C(url ? url : u""));
}

std::unique_ptr<ManagePrjWebView_I> fbMakeManageView(CManageFacebookPrjDlg& dlg)
{
  auto view = std::make_unique<CManageFacebookPrjWebView>(dlg);
  // Create comes first, because fbAllowRemoteScripts changes nothing while the browser has no
  // control.
  view->Create(1, &dlg);
  fbAllowRemoteScripts(*view);
  return view;
}
