/*
 * Keeps the placemark marks and the description as values attached to a POI. Getters and setters
 * share one path: MarkDef finds the value definition in the active project, then the value is
 * looked up on the POI through that definition. A null POI or a missing definition makes the
 * setters do nothing and the getters answer false or an empty text.
 */
#include "photoMarks.h"

#include "CPhoto.h"
#include "CProjectMgr.h"
#include "kyMem.h"
#include "photoProject.h"
#include "qelRecords.h"
#include "qelProj.h"

namespace {

constexpr uint8_t kTextKind = 3;
constexpr uint8_t kDescriptionKind = 12;

qelValDef_C* MarkDef(const kyWChar* name, uint8_t kind, int flag)
{
  CProjectMgr* mgr = photoPrjMgr();
  if (!mgr->GetActiveProj())
    return nullptr;
  return mgr->GetValDef(mgr->GetPlaceMarkType(), name, kind, flag);
}

void SetText(qelPOI_C* poi, qelValDef_C* def, const kyWChar* text)
{
  if (!poi || !def)
    return;
  // An existing value is changed in place, so marking the same placemark again adds no second
  // value.
  if (qelValue_C* v = def->FindPOIValue(poi))
    v->SetText(text);
  else if (qelProj_C* proj = photoActiveProj())
    proj->CreateValue(text, poi, def);
}

bool IsSet(const qelPOI_C* poi, const kyWChar* name)
{
  if (!poi)
    return false;
  // The kind and flag match those the two mark setters pass, so a test asks for the same
  // definition they wrote through.
  qelValDef_C* def = MarkDef(name, kTextKind, 1);
  qelValue_C* v = def ? def->FindPOIValue(poi) : nullptr;
  return v && kyWcsEqual(v->GetText(), u"1");
}

}  // namespace

void SetAutoBindMark(qelPOI_C* poi)
{
  SetText(poi, MarkDef(u"autobind", kTextKind, 1), u"1");
}

void SetManualBindMark(qelPOI_C* poi)
{
  SetText(poi, MarkDef(u"manualbind", kTextKind, 1), u"1");
}

bool IsAutoBindPlacemark(const qelPOI_C* poi)
{
  return IsSet(poi, u"autobind");
}

bool IsManualBindPlacemark(const qelPOI_C* poi)
{
  return IsSet(poi, u"manualbind");
}

kyWStr_C GetPlacemarkDescription(const qelPOI_C* poi)
{
  qelValDef_C* def = poi ? MarkDef(u"Description", kDescriptionKind, 0) : nullptr;
  qelValue_C* v = def ? def->FindPOIValue(poi) : nullptr;
  return kyWStr_C(v ? v->GetText() : nullptr);
}

void SetPlacemarkDescription(qelPOI_C* poi, const kyWChar* text)
{
  SetText(poi, MarkDef(u"Description", kDescriptionKind, 0), text);
}

void TakePlacemarkText(const qelPOI_C* poi, CPhoto* photo)
{
  if (!poi || !photo)
    return;
  kyWStr_C desc = GetPlacemarkDescription(poi);
  photo->SetKeptText(poi->GetName(), desc.GetBuffer());
}
