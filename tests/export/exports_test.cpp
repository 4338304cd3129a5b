// The export operations over the fixture project, compared byte for byte
// with checked-in expected files, and their rules that the files show.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "exportFixture.h"
#include "exportTestUtil.h"
#include "expDisplayBias.h"
#include "GMapV2PageWriter.h"
#include "missingTool.h"
#include "qelExportDrivers.h"
#include "qelPOIProj.h"
#include "qelRecords.h"

using exptest::ExpectGolden;
using exptest::ExportFixture;
using exptest::ReadText;
using exptest::W;

namespace {

// Local times in the files (KML descriptions, CSV local columns) use a zone
// that is not UTC.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Every test below gets one time zone, one freshly built project and a temporary folder. Out gives
// a file name there in the 16-bit form the exporters take, OutPath the same name as UTF-8. tz
// stands before fx because members are built in order of declaration and destroyed in reverse, so
// the zone holds while the project is built and until after it is gone. Swapping the two would
// build the project in the machine's own zone.
struct Exports : ::testing::Test {
  testenv::ScopedTz tz{kZone};
  ExportFixture fx;
  std::u16string Out(const std::string& name) { return W(fx.dir.file(name)); }
  std::string OutPath(const std::string& name) { return fx.dir.file(name); }
};

TEST_F(Exports, Gpx)
{
  ASSERT_TRUE(qelProj_ExportGpx(fx.proj.get(), Out("fixture.gpx").c_str(), &fx.lines, 0));
  ExpectGolden(OutPath("fixture.gpx"), "gpx/fixture.gpx");
}

TEST_F(Exports, Nmea)
{
  ASSERT_TRUE(qelProj_ExportNmea(fx.proj.get(), Out("fixture.nmea").c_str(), &fx.lines));
  ExpectGolden(OutPath("fixture.nmea"), "nmea/fixture.nmea");
}

TEST_F(Exports, TrackKml)
{
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), Out("track.kml").c_str(), &fx.lines, true, false, false));
  ExpectGolden(OutPath("track.kml"), "kml/track.kml");
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), Out("simple.kml").c_str(), &fx.lines, true, true, true));
  ExpectGolden(OutPath("simple.kml"), "kml/track_simplified.kml");
  // The first flag governs the way points: with it off, neither their icon nor their section may
  // leave a trace in the file.
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), Out("bare.kml").c_str(), &fx.lines, false, false, false));
  const std::string bare = ReadText(OutPath("bare.kml"));
  EXPECT_EQ(bare.find("wpIcon"), std::string::npos);
  EXPECT_EQ(bare.find("WayPoints"), std::string::npos);
}

// KML orders a colour as alpha, blue, green, red with two digits each, so red 16 (0x10) lands in
// the last pair. The leading zeros matter: without padding the value would shrink to the two
// digits 10.
TEST_F(Exports, StyleColourHasEightHexDigits)
{
  qelVStyle_C* style = fx.proj->CreateObjStyle(fx.untimed);
  style->SetFColor(0x10, true);  // red 16, no green, blue or alpha
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), Out("c.kml").c_str(), &fx.lines, false, false, false));
  EXPECT_NE(ReadText(OutPath("c.kml")).find("<color>00000010</color>"), std::string::npos);
}

TEST_F(Exports, PoiKml)
{
  ASSERT_TRUE(qelProj_ExportPOIKml(fx.proj.get(), Out("poi.kml").c_str(), u"photo", u"icon"));
  ExpectGolden(OutPath("poi.kml"), "kml/poi.kml");
}

TEST_F(Exports, CsvWithPoiFile)
{
  // One call writes two files, the track points under the given name and the POIs under the same
  // name with _poi before the extension. The last argument is the offset of local time in minutes,
  // here one hour.
  ASSERT_TRUE(qelProj_ExportCsv(fx.proj.get(), Out("fixture.csv").c_str(), &fx.lines, 60));
  ExpectGolden(OutPath("fixture.csv"), "csv/fixture.csv");
  ExpectGolden(OutPath("fixture_poi.csv"), "csv/fixture_poi.csv");
  // The fixture puts the untimed track first, so the timed one at the head shows that the caller's
  // own list was sorted, not a copy.
  EXPECT_EQ(fx.lines.GetHead(), fx.timed) << "the list is left in start-time order";
}

TEST_F(Exports, LocalTimeFollowsTheDisplayBias)
{
  // The bias is what must be added to local time to reach UTC, so a zone ahead of UTC has a
  // negative one. The offset the exporters take has the opposite sign: -480 becomes 480.
  struct Source : expDisplayBiasSource_I {
    int GetDisplayTimeZoneBias() const override { return -480; }  // UTC+8
  } source;
  EXPECT_EQ(expGetDisplayTzMinutes(), 0) << "no source";
  expSetDisplayBiasSource(&source);
  // The offset is read and the source cleared before the first check that can end the test. The
  // source lives on this stack, so its registered pointer must not outlive the test body.
  const int tz = expGetDisplayTzMinutes();
  expSetDisplayBiasSource(nullptr);
  EXPECT_EQ(tz, 480);
  ASSERT_TRUE(qelProj_ExportCsv(fx.proj.get(), Out("bias.csv").c_str(), &fx.lines, tz));
  // 7:05:09.040 UTC plus 480 minutes is 15:05:09.040 on the same day. Date and time parts carry no
  // leading zeros, while the milliseconds keep three digits.
  EXPECT_NE(ReadText(OutPath("bias.csv")).find(",2009/3/5,7:5:9.040,2009/3/5,15:5:9.040,"), std::string::npos);
}

TEST_F(Exports, CsvLayouts)
{
  ASSERT_TRUE(qelProj_ExportCsvLayout1(fx.proj.get(), Out("layout1.csv").c_str(), &fx.lines, 0));
  ExpectGolden(OutPath("layout1.csv"), "csv/layout1.csv");
  ASSERT_TRUE(qelProj_ExportCsvLayout2(fx.proj.get(), Out("layout2.csv").c_str(), &fx.lines, 0));
  ExpectGolden(OutPath("layout2.csv"), "csv/layout2.csv");
}

TEST_F(Exports, Plt)
{
  ASSERT_TRUE(qelProj_ExportPlt(fx.proj.get(), Out("fixture.plt").c_str(), &fx.lines));
  ExpectGolden(OutPath("fixture.plt"), "plt/fixture.plt");
}

TEST_F(Exports, EmptySelectionWritesNothing)
{
  kyPtrList_C none;
  qelProj_C* p = fx.proj.get();
  EXPECT_FALSE(qelProj_ExportGpx(p, Out("e.gpx").c_str(), &none, 0));
  EXPECT_FALSE(qelProj_ExportNmea(p, Out("e.nmea").c_str(), &none));
  EXPECT_FALSE(qelProj_ExportTrackKml(p, Out("e.kml").c_str(), &none, true, false, false));
  EXPECT_FALSE(qelProj_ExportCsv(p, Out("e.csv").c_str(), &none, 0));
  EXPECT_FALSE(qelProj_ExportPoiCsv(p, Out("e_poi.csv").c_str(), &none, 0));
  EXPECT_FALSE(qelProj_ExportCsvLayout1(p, Out("e1.csv").c_str(), &none, 0));
  EXPECT_FALSE(qelProj_ExportCsvLayout2(p, Out("e2.csv").c_str(), &none, 0));
  EXPECT_FALSE(qelProj_ExportPlt(p, Out("e.plt").c_str(), &none));
  // A false result alone would not rule out an empty file left on disk, so each target is looked
  // up as well.
  for (const char* name : {"e.gpx", "e.nmea", "e.kml", "e.csv", "e_poi.csv", "e1.csv", "e2.csv", "e.plt"})
    EXPECT_FALSE(testenv::FileExists(OutPath(name))) << name;
}

// The formats treat a track without times differently: GPX writes it without time elements, NMEA
// has no sentence to write and fails, and CSV succeeds with no data rows.
TEST_F(Exports, UntimedLinesOnly)
{
  kyPtrList_C drawn;
  drawn.AddTail(fx.untimed);
  ASSERT_TRUE(qelProj_ExportGpx(fx.proj.get(), Out("u.gpx").c_str(), &drawn, 0));
  EXPECT_EQ(ReadText(OutPath("u.gpx")).find("<time>"), std::string::npos);
  EXPECT_FALSE(qelProj_ExportNmea(fx.proj.get(), Out("u.nmea").c_str(), &drawn)) << "nothing to write";
  ASSERT_TRUE(qelProj_ExportCsv(fx.proj.get(), Out("u.csv").c_str(), &drawn, 0));
  const std::string csv = ReadText(OutPath("u.csv"));
  // The first line break being the last two bytes means that the file holds a single line.
  EXPECT_EQ(csv.find("\r\n"), csv.size() - 2) << "the header alone";
}

TEST_F(Exports, PoiCsvPathIsNotLimitedInLength)
{
  // A path far beyond the old fixed buffer of 512 characters.
  const std::string folder = fx.dir.file(std::string(200, 'd'));
  const std::string deeper = folder + "/" + std::string(200, 'e');
  ASSERT_TRUE(testenv::WriteText(fx.dir.file("x"), "x"));
  std::error_code ec;
  // Each folder name has 200 characters, below the usual limit of 255 bytes for one name, so only
  // the whole path is long.
  std::filesystem::create_directories(deeper + "/" + std::string(200, 'f'), ec);
  const std::string csv = deeper + "/" + std::string(200, 'f') + "/trip.csv";
  ASSERT_GT(csv.size(), 600u);
  ASSERT_TRUE(qelProj_ExportCsv(fx.proj.get(), W(csv).c_str(), &fx.lines, 0));
  // The companion name is derived from the long path, so this file exists only if the path was
  // carried over uncut.
  EXPECT_TRUE(testenv::FileExists(deeper + "/" + std::string(200, 'f') + "/trip_poi.csv"));
}

TEST_F(Exports, GermanLocaleKeepsTheDecimalPoint)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  if (!de.ok())
    MIRELTA_MISSING_TOOL("de_DE.UTF-8 is not installed");
  // German writes a comma as decimal separator, which would spoil KML coordinates and add columns
  // to a CSV row. Comparing with the same expected files as the tests above shows that the locale
  // does not reach the numbers.
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), Out("de.kml").c_str(), &fx.lines, true, false, false));
  ExpectGolden(OutPath("de.kml"), "kml/track.kml");
  ASSERT_TRUE(qelProj_ExportCsv(fx.proj.get(), Out("de.csv").c_str(), &fx.lines, 60));
  ExpectGolden(OutPath("de.csv"), "csv/fixture.csv");
}

TEST_F(Exports, PoiProjectHandleForwardsEachExport)
{
  // The fixture's database, opened again through a project handle on its folder.
  ASSERT_TRUE(fx.proj->Close());
  // The fixture's raw pointers and its line list are not used past this point. Lines and POIs are
  // queried again from the reopened project.
  fx.proj.reset();
  qelPOIProj_C handle;
  const std::u16string folder = W(fx.dir.path());
  qelProj_C* proj = handle.Create(folder.c_str(), 0);
  ASSERT_NE(proj, nullptr);
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  GMapPageOption_S page;

  // Each export once through the handle and once straight, into files of the
  // same name in two folders: the bytes must agree. The arguments are chosen
  // so that a swapped or dropped one changes the file.
  using Run = std::function<bool(qelPOIProj_C*, qelProj_C*, const std::u16string&, kyPtrList_C*)>;
  // Exactly one of handle and project is passed to run: a non-null handle selects the forwarding
  // method, a null one the free function. The type is std::function because the page row captures
  // pois and page, which a plain function pointer could not hold.
  struct Row {
    const char* file;
    Run run;
  } rows[] = {
      {"poi.kml",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C*) {
         return h ? h->ExportKML(f.c_str(), u"photo", u"icon") : qelProj_ExportPOIKml(p, f.c_str(), u"photo", u"icon");
       }},
      {"page.html",
       [&](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportGMapHtml(f.c_str(), l, &pois, &page, u"media")
                  : qelProj_ExportGMapHtml(p, f.c_str(), l, &pois, &page, u"media");
       }},
      {"t.gpx",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportGPX(f.c_str(), l, 4) : qelProj_ExportGpx(p, f.c_str(), l, 4);
       }},
      {"t.nmea",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportNMEA(f.c_str(), l) : qelProj_ExportNmea(p, f.c_str(), l);
       }},
      {"t.kml",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportKML2(f.c_str(), l, true, false, true)
                  : qelProj_ExportTrackKml(p, f.c_str(), l, true, false, true);
       }},
      {"t.plt",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportPLT(f.c_str(), l) : qelProj_ExportPlt(p, f.c_str(), l);
       }},
      {"t.csv",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         return h ? h->ExportCSV(f.c_str(), l, 60) : qelProj_ExportCsv(p, f.c_str(), l, 60);
       }},
      {"t2.csv",
       [](qelPOIProj_C* h, qelProj_C* p, const std::u16string& f, kyPtrList_C* l) {
         // The numbering differs between the two sides: the handle's ExportCSV2 corresponds to
         // layout 1.
         return h ? h->ExportCSV2(f.c_str(), l, 60) : qelProj_ExportCsvLayout1(p, f.c_str(), l, 60);
       }},
  };
  std::filesystem::create_directories(OutPath("handle"));
  std::filesystem::create_directories(OutPath("straight"));
  std::filesystem::create_directories(OutPath("closed"));
  // Create is not called on this handle, so it stands for one that was never opened.
  qelPOIProj_C closed;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // A fresh list each time: the CSV exports sort it.
    kyPtrList_C a, b, c;
    proj->QueryLines(&a, nullptr, true);
    proj->QueryLines(&b, nullptr, true);
    // With both tracks in the list, the exports that sort have an order to settle.
    ASSERT_EQ(a.GetCount(), 2);
    const std::string viaHandle = "handle/" + std::string(r.file), straight = "straight/" + std::string(r.file);
    ASSERT_TRUE(r.run(&handle, nullptr, Out(viaHandle), &a));
    ASSERT_TRUE(r.run(nullptr, proj, Out(straight), &b));
    const std::string expected = ReadText(OutPath(straight));
    // ReadText gives an empty string for a file it cannot read, so without this check two missing
    // files would compare as equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ReadText(OutPath(viaHandle)), expected);
    // A handle that is not open exports nothing.
    EXPECT_FALSE(r.run(&closed, nullptr, Out("closed/" + std::string(r.file)), &c));
  }
  // The folder must have no entry at all, so even an empty file from a refused export would show.
  EXPECT_TRUE(std::filesystem::is_empty(OutPath("closed")));
  // After Close the handle that worked above must refuse too, just like the one never opened.
  handle.Close();
  kyPtrList_C none;
  EXPECT_FALSE(handle.ExportGPX(Out("after.gpx").c_str(), &none, 0));
}

}  // namespace
