/*
 * Hosts the web map in the main frame and links the map logic in m_core to the browser control,
 * the location pane, the dialogs and the raster map. InstallWebMap registers InstallFrameView,
 * which later makes the view and its control, records the view in g_view and ties its life to the
 * control's. Page commands go through OnPageCommand to m_core, whose requests come back through
 * the host methods here, some of which forward to gmapViewServices(). The start page and the
 * load-failure page are local files shown by file address.
 */
#include "CGoogleMapView.h"

#include <QLabel>
#include <QUrl>
#include <QWebEngineView>

#include "CMainFrame.h"
#include "CProjectMgr.h"
#include "CRegistry.h"
#include "appServices.h"
#include "appUi.h"
#include "kyTextBuf.h"
#include "resource.h"
#include "uiStrings.h"

namespace {
CGoogleMapView* g_view = nullptr;
}  // namespace

GMapViewServices_S& gmapViewServices()
{
  static GMapViewServices_S services;
  return services;
}

CGoogleMapView::CGoogleMapView() : m_core(this) {}

CGoogleMapView::~CGoogleMapView()
{
  // The test keeps the end of some other view from clearing the pointer to the installed one.
  if (g_view == this)
    g_view = nullptr;
}

QWidget* CGoogleMapView::Create(int, QWidget* parent)
{
  m_core.InitViewState();
  QWidget* ctrl = obWebBrowser::Create(0, parent);
  m_tip.Create(ctrl);
  return ctrl;
}

void CGoogleMapView::ShowInitPage()
{
  kyWStr_C logo;
  CRegistry reg(CREG_OPENONLY);
  if (reg.Open(u"Software\\Vantoria Applications\\Mirelta\\Bundle", HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE)) {
    logo = static_cast<const kyWChar*>(reg[u"LogoFileName"]);
    reg.Close();
  }
  // A key that cannot be opened leaves logo empty too, so that case also ends at the blank page.
  if (logo.IsEmpty()) {
    Navigate(u"about:blank");
    return;
  }
  kyWStr_C folder = CProjectMgr::g_PrjMgr().GetAppFolder();
  // With slashes throughout, one test finds a missing separator: C:\App becomes C:/App, then
  // C:/App/googleMap_init_en.htm, which QUrl turns into a file address.
  folder.Replace(u"\\", u"/");
  if (folder.GetLength() && folder.GetBuffer()[folder.GetLength() - 1] != u'/')
    folder.Append(u"/");
  folder.Append(u"googleMap_init_en.htm");
  const QString url = QUrl::fromLocalFile(QString::fromUtf16(folder.GetBuffer())).toString();
  Navigate(reinterpret_cast<const kyWChar*>(url.utf16()));
}

int& gmapFailPageCounter()
{
  static int counter = 0;
  return counter;
}

bool CGoogleMapView::ShowConnectFailPage()
{
  // Escaping keeps an ampersand or angle bracket in a string resource from being read as markup.
  auto text = [](unsigned id) {
    QString s = uiLoadString(id).toHtmlEscaped();
    return s.toStdU16String();
  };
  // The button sends the page command that rewrites and reloads the map.
  const std::u16string html = u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                              u"<title>Mirelta</title></head><body><h2>" +
                              text(IDS_KQ_MAP_LOAD_FAILED) +
                              u"</h2><p><button type=\"button\" onclick=\"window.location.href='cmd:ReloadGoogleMapPage';"
                              u"\">" +
                              text(IDS_KQ_MAP_RELOAD) + u"</button></p></body></html>";
  kyWStr_C path = CProjectMgr::g_PrjMgr().GetActivePrjFolder();
  // The page belongs to the open project's folder; without one it is not written.
  if (path.GetLength() == 0)
    return false;
  if (path.GetBuffer()[path.GetLength() - 1] != u'/')
    path.Append(u"/");
  // The number is used before it is stepped, so names run 0, 1, 2, 3, 4 and then 0 again; in one
  // folder the sixth page overwrites the first. The step stands even when saving fails.
  int& counter = gmapFailPageCounter();
  kyWStr_C name;
  name.Format(u"FailConnectGoogleMapTemp%d.htm", counter);
  counter = (counter + 1) % 5;
  path.AppendStr(name);
  kyTextBuf_C buf;
  buf.Append(html.c_str(), int(html.size()));
  if (!buf.SaveToFile(path.GetBuffer(), 2))
    return false;
  const QString url = QUrl::fromLocalFile(QString::fromUtf16(path.GetBuffer())).toString();
  Navigate(reinterpret_cast<const kyWChar*>(url.utf16()));
  return true;
}

void CGoogleMapView::ShowToolTip(const kyWStr_C& text) { m_tip.Show(QString::fromUtf16(text.GetBuffer())); }

bool CGoogleMapView::OnPageCommand(const kyWChar* text, bool* cancel)
{
  bool handled = false;
  // Read afresh for each command, so a manager set or replaced after the view was made is the one
  // used.
  m_core.SetDestMgr(gmapViewServices().destMgr.Get());
  const bool taken = m_core.OnPageCommand(text, &handled);
  // cancel may be null and is set but not cleared here; the return value is m_core's separate
  // answer.
  if (handled && cancel)
    *cancel = true;
  return taken;
}

void CGoogleMapView::GetClientSize(int* width, int* height) const
{
  // Without a control, or with one that has no width yet, the caller still gets a usable size.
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
  // repaint draws at once instead of waiting for the event loop, so the text also shows during
  // long work.
  pane->repaint();
  return true;
}

bool CGoogleMapView::MoveRasterMap(double lon, double lat, int zoom)
{
  return gmapViewServices().moveRasterMap(lon, lat, zoom);
}

bool CGoogleMapView::RunPlacemarkDialog(qelPOI_C* poi)
{
  return gmapViewServices().placemarkDialog(poi);
}

bool CGoogleMapView::RunDestinationDialog(qelPOI_C* poi, bool isNew)
{
  return gmapViewServices().destinationDialog(poi, isNew);
}

void CGoogleMapView::ShowMessage(const kyWStr_C& text)
{
  AppMessageBox(text.GetBuffer(), MB_OK);
}

void CGoogleMapView::SetWaitCursor(bool on)
{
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
    // The control is already being destroyed, so the view lets go of it before it is deleted; its
    // destructor then clears g_view.
    view->ReleaseCtrl();
    delete view;
  });
  frame.SetWebMapView(static_cast<QWebEngineView*>(ctrl));
}

}  // namespace

void InstallWebMap()
{
  uiAddFrameCommandInstaller(&InstallFrameView);
  // g_view is looked up when the command runs, so before and after the frame's life the command
  // does nothing. A null offsetOption counts as false.
  appServices().writeMapPage = [](int, const int* offsetOption) {
    if (g_view)
      g_view->WriteMapPage(nullptr, offsetOption ? *offsetOption != 0 : false);
  };
}
