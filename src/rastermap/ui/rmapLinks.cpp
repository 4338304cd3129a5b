#include "rmapLinks.h"

#include <QDialog>
#include <QIcon>

#include "CGoogleMapView.h"
#include "CMainAreaMapWnd.h"
#include "CObjPopupInfoWnd.h"
#include "CPlacemarkPropDlg.h"
#include "appServices.h"
#include "mapView.h"
#include "objInfoPages.h"
#include "photoCmdObj.h"
#include "qelObj.h"
#include "rmapUiInstall.h"

namespace {

constexpr uint8_t kPoiType = 9;
constexpr uint8_t kLineType = 11;

// The web map's balloon behind the raster view's popup interface. The
// object is kept by its key: the view refreshes the popup long after it set
// the object, and the record may be gone by then.
class InfoPopup_C : public MapInfoPopup_I {
public:
  explicit InfoPopup_C(QWidget* view) : m_view(view) {}

  void ClearIcon() override { m_wnd.SetIcon(QIcon()); }
  void SetObject(qelObj_C* obj) override { m_obj = obj ? obj->GetKey() : qelObjKey_S(); }
  QString BuildPage(qelObj_C* obj, int latLongUnit) override
  {
    kyWStr_C html;
    if (obj && obj->GetUserType() == kPoiType) {
      CPoiInfoStylize page(obj);
      page.unit = latLongUnit;
      page.GetHtml(html, 0);
    } else if (obj && obj->GetUserType() == kLineType) {
      CRouteInfoStylize page(obj);
      page.GetHtml(html, 0);
    }
    return QString::fromUtf16(html.GetBuffer());
  }
  void SetContentSize(int width, int height) override { m_wnd.m_fixedSize = QSize(width, height); }
  void Show(const QRect& anchor, bool noDelay) override
  {
    m_wnd.SetObject(qelResolve(m_obj));
    m_wnd.Show(m_view, anchor, noDelay);
  }
  void RefreshInfo(bool navigate) override
  {
    m_wnd.SetObject(qelResolve(m_obj));
    m_wnd.RefreshInfo(navigate);
  }
  bool IsShown() const override { return m_wnd.IsShown(); }
  void Hide() override { m_wnd.Hide(); }

private:
  QWidget* m_view;
  qelObjKey_S m_obj;
  CObjPopupInfoWnd m_wnd;
};

}  // namespace

std::unique_ptr<MapInfoPopup_I> rmapMakeInfoPopup(QWidget* view)
{
  return std::make_unique<InfoPopup_C>(view);
}

void InstallRasterMapLinks()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;

  RasterMapHooks_S& hooks = rmapHooks();
  hooks.callWndZoomTo = [](double lon, double lat, int zoom) {
    if (CGoogleMapView* view = gmapGetView())
      view->Core().CallWndZoomTo(lon, lat, zoom);
  };
  hooks.makeInfoPopup = rmapMakeInfoPopup;

  GMapViewServices_S& web = gmapViewServices();
  web.placemarkDialog = [](qelPOI_C* poi) {
    CPlacemarkPropDlg dlg(poi, nullptr);
    return dlg.DoModal() == QDialog::Accepted;
  };
  // The page's wndZoomTo: declined without a document; with one, the raster
  // map window (when there is one) moves to the page's position.
  web.moveRasterMap = [](double lon, double lat, int zoom) {
    if (!appServices().hasDocument())
      return false;
    if (CMainAreaMapWnd* wnd = GetRasterMapWnd())
      wnd->ZoomTo(kyGeoPoint_S(lon, lat, kyGeoUnset), zoom);
    return true;
  };

  // Through the command object, so that each is recorded and runs alone.
  PlacemarkPhotoCmds_S& photos = rmapPhotoCmds();
  photos.attachPhoto = [](qelPOI_C* poi, const std::vector<kyWStr_C>& paths) {
    return int(g_PhotoCmdObj()->AttachPhoto(poi, paths).status);
  };
  photos.detachPhoto = [](const std::vector<CPhoto*>& list) {
    return int(g_PhotoCmdObj()->DetachPhoto(list).status);
  };
}
