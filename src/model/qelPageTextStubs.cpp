// Placeholder bodies of the page-text serialisers, so that the model links
// before the map page writers exist. This file is the only place that holds
// them; the writers replace it whole.
#include "kyWStr.h"
#include "qelRecords.h"

void qelPOI_C::GetBalloonHtml(const kyWChar* photoFolder, kyWStr_C* result) const {
  (void)photoFolder;
  (void)result;
}

bool qelPOI_C::GetMarkerJS(kyWStr_C* result, const kyWChar* mediaBase, bool chinaOffset, int mediaKind,
                           kyPtrList_C* allowedMedia) const {
  (void)mediaBase;
  (void)chinaOffset;
  (void)mediaKind;
  (void)allowedMedia;
  if (result) result->Empty();
  return false;
}
