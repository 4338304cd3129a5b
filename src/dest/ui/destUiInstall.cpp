#include "destUiInstall.h"

#include <QDialog>

#include <list>

#include "CDestMgr.h"
#include "CDestinationProgDlg.h"
#include "CGoogleMapView.h"
#include "qelRecords.h"
#include "uiAppUi.h"

namespace {

// The web map holds the handle of a destination it made across the modal
// dialog, and the manager may rebuild its items meanwhile (the dialog loads
// them): a handle stands for the destination's placemark and the item is
// looked up again on every use.
class WebMapDests_C : public GMapDestMgr_I {
public:
  kyWStr_C GetCategoryName(int category) override { return CDestMgr::g_DestMgr().GetCategoryName(category); }

  void* CreateDest(const kyWChar* name, const kyWChar* category, const kyWChar* tags, int rating,
                   const kyWChar* brief, const kyWChar* description, double lat, double lon) override
  {
    CDestItem* item = CDestMgr::g_DestMgr().CreateDest(name, category, tags, rating, brief, description, lat, lon);
    if (!item)
      return nullptr;
    m_made.push_back(item->GetPOIKey());
    return &m_made.back();
  }

  qelPOI_C* GetPOI(void* handle) override
  {
    CDestItem* item = i_Find(handle);
    return item ? item->GetPOI() : nullptr;
  }

  void DeleteDest(void* handle) override
  {
    if (CDestItem* item = i_Find(handle))
      CDestMgr::g_DestMgr().DeleteDest(item);
    m_made.remove_if([handle](const qelObjKey_S& key) { return &key == handle; });
  }

private:
  CDestItem* i_Find(void* handle)
  {
    for (const qelObjKey_S& key : m_made)
      if (&key == handle) {
        qelPOI_C* poi = qelResolveAs<qelPOI_C>(key, qelUT_POI);
        return poi ? CDestMgr::g_DestMgr().FindByPOI(poi) : nullptr;
      }
    return nullptr;
  }

  std::list<qelObjKey_S> m_made;
};

}  // namespace

GMapDestMgr_I& destWebMapManager()
{
  static WebMapDests_C dests;
  return dests;
}

void InstallDestUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;

  GMapViewServices_S& web = gmapViewServices();
  web.destMgr = &destWebMapManager();
  web.destinationDialog = [](qelPOI_C* poi, bool isNew) {
    CDestinationProgDlg dlg(poi, isNew);
    return uiExecDialog(dlg) == QDialog::Accepted;
  };
}
