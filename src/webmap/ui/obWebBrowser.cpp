/*
 * Makes one of two browser controls and passes navigation, page calls and saved HTML on to it.
 * Create comes first: until it has run, Navigate and CallJS do nothing. The engine number it
 * stores must match the control it made, because CallJS picks its static_cast by that number
 * alone.
 */
#include "obWebBrowser.h"

#include <QString>

#include "appUi.h"
#include "kyTextBuf.h"
#include "resStrings.h"
#include "resource.h"
#include "uiUtil.h"
#include "webmapUiResource.h"

obWebBrowser::obWebBrowser() = default;

obWebBrowser::~obWebBrowser()
{
  // The QPointer is null if the parent widget has already deleted the control, and this then
  // deletes nothing.
  delete m_pCtrl.data();
}

QWidget* obWebBrowser::Create(int engine, QWidget* parent)
{
  m_nEngine = engine;
  if (engine == 0)
    m_pCtrl = new CCefWebCtrl(this, parent);
  else
    m_pCtrl = new CIeWebCtrl(this, parent);
  uiSetCtlId(m_pCtrl.data(), IDC_WEB_BROWSER);
  return m_pCtrl.data();
}

void obWebBrowser::Navigate(const kyWChar* url)
{
  if (m_pCtrl && (m_nEngine == 0 || m_nEngine == 1))
    m_pCtrl->Navigate(url);
}

bool obWebBrowser::LoadHtml(const kyWStr_C& html, const kyWChar* path)
{
  kyTextBuf_C buf;
  buf.Append(html.GetBuffer(), html.GetLength());
  if (!buf.SaveToFile(path, 2)) {
    kyWStr_C msg = LoadResText(IDS_ERR_WRITE_HTML);
    FillName(msg, path);
    AppMessageBox(msg.GetBuffer(), MB_OK);
    return false;
  }
  kyWStr_C url(u"file:///");
  url.Append(path);
  Navigate(url.GetBuffer());
  return true;
}

void obWebBrowser::CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  if (!m_pCtrl)
    return;
  if (m_nEngine == 0)
    static_cast<CCefWebBrowserV2*>(m_pCtrl.data())->CallJSFunc(function, args);
  else
    static_cast<CIeWebBrowser*>(m_pCtrl.data())->CallJSFunc(function, args);
}
