#include "CGoogleMapView.h"

#include <QLabel>
#include <QWebEngineView>

#include "CMainFrame.h"
#include "appServices.h"
#include "appUi.h"

namespace {
CGoogleMapView* g_view = nullptr;
}  // namespace

GMapViewServices_S& gmapViewServices()
{
  static GMapViewServices_S services;
  return services;
}

CGoogleMapView::CGoogleMapView() : m_core(this)
{
  m_core.SetDestMgr(gmapViewServices().destMgr);
}

CGoogleMapView::~CGoogleMapView()
{
  if (g_view == this)
    g_view = nullptr;
}

QWidget* CGoogleMapView::Create(int, QWidget* parent)
{
  m_core.InitViewState();
  return obWebBrowser::Create(0, parent);
}

bool CGoogleMapView::OnPageCommand(const kyWChar* text, bool* cancel)
{
  bool handled = false;
  m_core.SetDestMgr(gmapViewServices().destMgr);
  const bool taken = m_core.OnPageCommand(text, &handled);
  if (handled && cancel)
    *cancel = true;
  return taken;
}

void CGoogleMapView::GetClientSize(int* width, int* height) const
{
  if (m_pCtrl && m_pCtrl->width() > 0) {
    *width = m_pCtrl->width();
    *height = m_pCtrl->height();
  } else {
    *width = 800;
    *height = 600;
  }
}

bool CGoogleMapView::SetLocationText(const kyWStr_C& text)
{
  CMainFrame* frame = GetMainFrame();
  QLabel* pane = frame ? frame->GetLocationPane() : nullptr;
  if (!pane)
    return false;
  pane->setText(QString::fromUtf16(text.GetBuffer()));
  pane->repaint();
  return true;
}

bool CGoogleMapView::MoveRasterMap(double lon, double lat, int zoom)
{
  if (gmapViewServices().moveRasterMap)
    return gmapViewServices().moveRasterMap(lon, lat, zoom);
  return appServices().hasDocument && appServices().hasDocument();
}

bool CGoogleMapView::RunPlacemarkDialog(qelPOI_C* poi)
{
  return gmapViewServices().placemarkDialog ? gmapViewServices().placemarkDialog(poi) : true;
}

bool CGoogleMapView::RunDestinationDialog(qelPOI_C* poi, bool isNew)
{
  return gmapViewServices().destinationDialog && gmapViewServices().destinationDialog(poi, isNew);
}

void CGoogleMapView::ShowMessage(const kyWStr_C& text)
{
  if (GetAppUi())
    GetAppUi()->MessageBox(text.GetBuffer(), nullptr, MB_OK);
}

void CGoogleMapView::SetWaitCursor(bool on)
{
  if (!GetAppUi())
    return;
  if (on)
    GetAppUi()->BeginWaitCursor();
  else
    GetAppUi()->EndWaitCursor();
}

CGoogleMapView* gmapGetView() { return g_view; }


namespace {

// The frame's "Google Map" page gets the view's browser.
void InstallFrameView(CMainFrame& frame, CCmdTarget&)
{
  if (!frame.WantsBrowser())
    return;
  auto* view = new CGoogleMapView();
  QWidget* ctrl = view->Create(0, frame.GetLeftTabs());
  g_view = view;
  // The view lives as long as its control: the frame owns the control.
  QObject::connect(ctrl, &QObject::destroyed, [view] {
    view->ReleaseCtrl();
    delete view;
  });
  frame.SetWebMapView(static_cast<QWebEngineView*>(ctrl));
}

}  // namespace

void InstallWebMap()
{
  uiAddFrameCommandInstaller(&InstallFrameView);
  appServices().writeMapPage = [](int, const int* offsetOption) {
    if (g_view)
      g_view->WriteMapPage(nullptr, offsetOption ? *offsetOption != 0 : false);
  };
}
