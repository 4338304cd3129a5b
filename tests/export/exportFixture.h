// One small project built through the model's operations, shared by the
// export tests: two tracks (one logged with times, one drawn without),
// via points with POIs, own styles, a value, a photo, and names holding
// '&', '<', quotes, "]]>" and letters outside ASCII.
#pragma once

#include <memory>
#include <string>

#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "testEnv.h"

namespace exptest {

struct ExportFixture {
  ExportFixture();
  ~ExportFixture();

  testenv::TempDir dir;
  kyWStr_C log;
  std::unique_ptr<qelProj_C> proj;
  qelLine_C* timed = nullptr;    // "Tour d'Été & <Co>", 8 logged points
  qelLine_C* untimed = nullptr;  // "Weg "B" ]]> Straße", 5 drawn points
  qelPOI_C* cafe = nullptr;
  qelPOI_C* summit = nullptr;
  qelPOI_C* bridge = nullptr;
  qelPOI_C* lonely = nullptr;    // no via point, no valid position
  // The untimed track first, so that ordering by time shows.
  kyPtrList_C lines;
};

// testenv::ExpectGolden against tests/export/golden/<relative>.
void ExpectGolden(const std::string& file, const std::string& relative);

}  // namespace exptest
