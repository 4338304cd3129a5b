/*
 * Shows a generated page in an embedded browser and carries fences between it and the owner
 * dialog. A writer function puts the page on disk and the view navigates to the file. Fences go in
 * as script calls with text arguments, and the user's actions come back as "cmd:" navigations. The
 * page's current document is attached to m_page before a script call, since a navigation can
 * replace it.
 */
#include "CGeoFenceMapView.h"

#include <QStringList>
#include <QUrl>
#include <QWebEngineSettings>

#include "CConfigDeviceKQTrackerDlg.h"
#include "appUi.h"
#include "resource.h"
#include "uiStrings.h"
#include "uiUtil.h"

CGeoFenceMapView::CGeoFenceMapView(CConfigDeviceKQ_GeoFenceDlg* owner, QWidget* parent)
    : CIeWebBrowser(parent), m_pOwner(owner)
{
  // The page is a file we write; the map API it loads comes from the map
  // service's host.
  page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

void CGeoFenceMapView::i_ShowFile(const std::string& path)
{
  const QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString();
  Navigate(uiKyStr(url).GetBuffer());
  m_page.AttachDocument(GetDocument());
}

void CGeoFenceMapView::LoadMapPage()
{
  CWaitCursor wait;
  i_WriteAndShow(&kqWriteGeoFenceMapPage);
}

void CGeoFenceMapView::ShowLoadError()
{
  i_WriteAndShow(&kqWriteGeoFenceErrorPage);
}

// Both the navigation and m_pagePath use attempted, so the writer has to fill it on success as
// well; its return value only tells whether the write worked.
void CGeoFenceMapView::i_WriteAndShow(std::string (*write)(std::string* attempted))
{
  // A page that could not be written is reported, and the view still goes
  // to its address.
  std::string attempted;
  const std::string path = write(&attempted);
  m_pagePath = attempted;
  if (path.empty()) {
    kyWStr_C msg;
    msg.Format(uiLoadKyString(IDS_ERR_CREATE_FILE).GetBuffer(), uiKyStr(QString::fromStdString(attempted)).GetBuffer());
    AppMessageBox(msg.GetBuffer(), MB_OK | MB_ICONWARNING);
  }
  i_ShowFile(attempted);
}

void CGeoFenceMapView::NavigateBlank()
{
  Navigate(u"about:blank");
}

void CGeoFenceMapView::i_ShowFence(int fence, double lat, double lon, int radius, bool enabled)
{
  // A fence at exactly 0, 0 counts as not set and is not drawn.
  if (lat == 0.0 && lon == 0.0)
    return;
  m_page.AttachDocument(GetDocument());
  kyWStr_C la, lo, r;
  la.Format(u"%.8f", lat);
  lo.Format(u"%.8f", lon);
  r.Format(u"%d", radius);
  // A page still loading, or without the function, keeps the error text only.
  m_page.CallScriptArgs(fence == 2 ? u"onAddFence2" : u"onAddFence1",
                        {la, lo, r, kyWStr_C(enabled ? u"true" : u"false")});
}

void CGeoFenceMapView::i_ZoomToFence(int fence)
{
  m_page.AttachDocument(GetDocument());
  m_page.CallScript0(fence == 2 ? u"onZoomToFence2" : u"onZoomToFence1");
}

bool CGeoFenceMapView::OnPageCommand(const kyWChar* text, bool* cancel)
{
  const QString url = uiQStr(text ? text : u"");
  // Empty parts are dropped, so ":cmd:x" also starts with the token "cmd".
  const QStringList tokens = url.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (tokens.isEmpty() || tokens[0] != QLatin1String("cmd"))
    return false;
  if (cancel)
    *cancel = true;
  if (tokens.size() == 2 && tokens[1] == QLatin1String("ReloadGoogleMapPage")) {
    LoadMapPage();
    return true;
  }
  m_page.AttachDocument(GetDocument());
  // The owner gets the whole text, not the tokens, and parses it itself.
  if (m_pOwner)
    m_pOwner->OnPageCommand(url);
  return true;
}
