// The shared export fixture.
#include "exportFixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "exportTestUtil.h"
#include "golden.h"
#include "qelRecords.h"

namespace exptest {

namespace {

// Builds one small project in a temporary folder for export tests to share: two tracks, four
// places and the links between them. Several names carry quotes, angle brackets, ampersands, ]]>
// or non-ASCII letters, which an exporter has to escape or encode. Types come first, then tracks,
// then places, because later records take pointers to earlier ones. MapPos scales degrees by 1000
// and rounds, so 48.1014 becomes 48101. ExpectGolden then compares an exported file with its
// stored counterpart.
kyIntPoint_S MapPos(double lon, double lat)
{
  return kyIntPoint_S(static_cast<int32_t>(std::lround(lon * 1000)), static_cast<int32_t>(std::lround(lat * 1000)));
}

}  // namespace

ExportFixture::ExportFixture()
{
  proj = std::make_unique<qelProj_C>(&log);
  const std::u16string path = W(dir.file("obuser.poi"));
  if (!proj->Open(path.c_str())) {
    // GoogleTest's ASSERT macros cannot be used in a constructor, so the failure is recorded and
    // the rest skipped. proj is already set, so the destructor still calls Close.
    ADD_FAILURE() << "the fixture project does not open";
    return;
  }
  qelType_C* poiType = proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, false);
  qelType_C* lineType = proj->CreateType(u"Route", u"route.png", nullptr, nullptr, qelUT_Line, false);
  qelValDef_C* note = proj->CreateValDef(u"Note", poiType, 0, nullptr, false);

  // The logged track: a fix every 10.25 s, wobbling so that the level of
  // detail drops some points.
  timed = proj->CreateLine(u"Tour d'\u00c9t\u00e9 & <Co>", lineType, nullptr, nullptr);
  const kyFileTime_S start = Utc(2009, 3, 5, 7, 5, 9, 40);
  int64_t startSec = 0;
  uint32_t startMs = 0;
  start.ToTime64(&startSec, &startMs);
  qelWayPoint_C* logged[8] = {};
  qelWayPoint_C* after = nullptr;
  // Points 3 and 6 stray by 0.0004 and 0.0003 degrees, the others by at most 0.00002.
  const double wobble[8] = {0, 0.00002, -0.00001, 0.0004, 0.00001, -0.00002, 0.0003, 0};
  for (int i = 0; i < 8; ++i) {
    const double lon = 11.5 + i * 0.001;
    const double lat = 48.1 + i * 0.0007 + wobble[i];
    // Carries surplus milliseconds into seconds: with startMs 40 and i = 3, ms is 30790, which
    // adds 30 s and leaves 790 ms.
    const int64_t ms = startMs + i * 10250;
    kyFileTime_S t;
    t.Set(startSec + ms / 1000, static_cast<uint32_t>(ms % 1000));
    after = qelLine_C::AddLoggedPoint(proj.get(), timed, MapPos(lon, lat), kyGeoPoint_S(lon, lat, 500.5 + i),
                                      nullptr, t.high, t.low, 36.0 + i * 1.5, after, 0, 0, 0, 0,
                                      i == 3 ? -2 : 0, 0.01 * i, -0.02 * i, 0.98);
    // Kept because the links made further down need points 2 and 6.
    logged[i] = after;
  }
  // An import stores the start time with the track.
  timed->SetTime(start.high, start.low);
  // The drawn track: no motion samples, one point without an altitude.
  untimed = proj->CreateLine(u"Weg \"B\" ]]> Stra\u00dfe", lineType, nullptr, nullptr);
  qelWayPoint_C* drawn[5] = {};
  after = nullptr;
  for (int i = 0; i < 5; ++i) {
    const double lon = 11.6 + i * 0.002;
    const double lat = 48.2 - i * 0.001;
    after = qelLine_C::InsertPointAfter(proj.get(), untimed, MapPos(lon, lat),
                                        kyGeoPoint_S(lon, lat, i == 2 ? kyGeoUnset : 450.0 - i), nullptr, after, 0,
                                        0, 0, 0, 0);
    drawn[i] = after;
  }
  // Called once both tracks have all their points.
  timed->BuildZoomLevels();
  untimed->BuildZoomLevels();

  // Only the logged track gets a style of its own, so exports meet a styled and an unstyled one.
  qelVStyle_C* lineStyle = proj->CreateObjStyle(timed);
  lineStyle->SetFColorRGBA(255, 16, 0, 255);
  lineStyle->SetWidth(3);

  cafe = proj->CreatePOI(u"Caf\u00e9 <1> & \"Bar\"", poiType, MapPos(11.502, 48.1014),
                         kyGeoPoint_S(11.502, 48.1014, 502.0), nullptr, 0);
  const kyFileTime_S cafeTime = Utc(2009, 3, 5, 7, 5, 30);
  cafe->SetTime(cafeTime.high, cafeTime.low);
  qelVStyle_C* cafeStyle = proj->CreateObjStyle(cafe);
  cafeStyle->SetIconName(u"cafe.png");
  proj->CreateValue(u"Open <late> & early", cafe, note);
  proj->CreateFile(u"p1.jpg", u"/photos/p1.jpg", 5, u"Terrace & view", cafe);

  summit = proj->CreatePOI(u"Gipfel ]]> \u00dc", poiType, MapPos(11.506, 48.1045),
                           kyGeoPoint_S(11.506, 48.1045, kyGeoUnset), nullptr, 0);
  bridge = proj->CreatePOI(u"Br\u00fccke", poiType, MapPos(11.6, 48.2), kyGeoPoint_S(11.6, 48.2, 449.0), nullptr, 0);
  // Has no position and no link to a track.
  lonely = proj->CreatePOI(u"Lonely", poiType, kyIntPoint_S(), kyGeoPoint_S(), nullptr, 0);

  // Each linked place lies at its track point: logged[6] is at 11.506, 48.1 + 0.0042 + 0.0003 =
  // 48.1045, just where summit stands.
  proj->CreateVPAtPoint(u"vp1", nullptr, timed, cafe, logged[2]);
  proj->CreateVPAtPoint(u"vp2", nullptr, timed, summit, logged[6]);
  proj->CreateVPAtPoint(u"vp3", nullptr, untimed, bridge, drawn[0]);

  // The list runs opposite to the order of creation.
  lines.AddTail(untimed);
  lines.AddTail(timed);
}

ExportFixture::~ExportFixture()
{
  if (proj)
    proj->Close();
}

void ExpectGolden(const std::string& file, const std::string& relative)
{
  testenv::ExpectGolden(file, std::string(EXPORT_GOLDEN_DIR) + "/" + relative);
}

}  // namespace exptest
