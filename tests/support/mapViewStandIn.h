// A map window side for a document whose tests show no raster map: it makes
// no window, so the document keeps no map window either.
#pragma once

#include "CmyPOIDoc.h"

namespace hooktest {

class NoMapWindows_C : public MapWindows_I {
public:
  void* Create(qelMap_C*, const kyWChar*) override { return nullptr; }
  void Place(void*, void*) override {}
  void SetUp(void*, qelMap_C*) override {}
  bool Load(void*, qelMap_C*, const kyWChar*) override { return false; }
  bool HasImage(void*) override { return false; }
  void Show(void*) override {}
  void FitToWindow(void*) override {}
  void Update(void*) override {}
  void Close(void*, bool) override {}
};

// Puts it in unless the document has a window side already.
inline void FillMapViews(CmyPOIDoc& doc)
{
  static NoMapWindows_C none;
  if (!doc.MapViews().windows)
    doc.MapViews().windows = &none;
}

}  // namespace hooktest
