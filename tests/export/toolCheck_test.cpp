// Independent readers check the exported files: xmllint validates the GPX
// file against the GPX 1.1 schema and the other XML files for being well
// formed; gpsbabel reads GPX, KML, NMEA and PLT back. Each check is skipped
// when its program is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exportFixture.h"
#include "exportTestUtil.h"
#include "missingTool.h"
#include "qelExportDrivers.h"
#include "qelRecords.h"
#include "toolRunner.h"

using exptest::ExportFixture;
using testenv::FindProgram;
using testenv::RunTool;
using exptest::W;

namespace {

// Each export is written into the fixture's directory, handed to an outside program, and judged by
// that program's exit code or by the positions it reads back. LinePoints and the fixture's POIs
// give the expected positions, ReadBack runs gpsbabel and parses its CSV output, and ExpectSame
// compares the two lists index by index. The expected lists therefore have to be put together in
// the order in which each format writes its points. Each read uses its own scratch prefix, so the
// output of one run is not mistaken for that of another.
struct Pos {
  double lat, lon;
};

std::vector<Pos> LinePoints(qelLine_C* line, bool timedOnly)
{
  std::vector<Pos> v;
  for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
    uint32_t h, l;
    // GetLogTime is asked only when timedOnly is set; its result decides, and the values left in h
    // and l are not used.
    if (!timedOnly || pt->GetLogTime(&h, &l, nullptr))
      v.push_back({pt->fLatitude, pt->fLongitude});
  }
  return v;
}

void Append(std::vector<Pos>& to, const std::vector<Pos>& more) { to.insert(to.end(), more.begin(), more.end()); }

// gpsbabel's reading of a file as unicsv rows: latitude and longitude.
std::vector<Pos> ReadBack(const std::string& babel, const std::vector<std::string>& input, const std::string& file,
                          const std::string& what, const std::string& scratch)
{
  // what is -t for tracks or -w for waypoints and selects which kind of data gpsbabel handles.
  std::vector<std::string> argv = {babel, what};
  argv.insert(argv.end(), input.begin(), input.end());
  argv.insert(argv.end(), {"-f", file, "-o", "unicsv", "-F", scratch + ".csv"});
  const int rc = RunTool(argv, scratch + ".out", scratch + ".err");
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failed run without a CSV file the result is empty, and ExpectSame then reports the
  // size as well. input must not be empty, since its last entry names the format here.
  EXPECT_EQ(rc, 0) << "gpsbabel " << input.back() << " " << file;
  std::vector<Pos> v;
  std::ifstream in(scratch + ".csv");
  std::string line;
  // -1 stands for a column not found. Unless both are found in the header row, the loop below
  // reads nothing and the result stays empty.
  int latCol = -1, lonCol = -1;
  if (std::getline(in, line)) {
    const auto head = testenv::SplitCsv(line);
    for (size_t i = 0; i < head.size(); ++i) {
      if (head[i] == "Latitude") latCol = static_cast<int>(i);
      if (head[i] == "Longitude") lonCol = static_cast<int>(i);
    }
  }
  while (latCol >= 0 && lonCol >= 0 && std::getline(in, line)) {
    const auto f = testenv::SplitCsv(line);
    // A row too short for both columns is dropped, so f is not indexed past its end; with columns
    // 1 and 2 a row needs three fields. The dropped row shows up later as a size mismatch.
    if (static_cast<int>(f.size()) > std::max(latCol, lonCol))
      v.push_back({std::strtod(f[latCol].c_str(), nullptr), std::strtod(f[lonCol].c_str(), nullptr)});
  }
  return v;
}

void ExpectSame(const std::vector<Pos>& got, const std::vector<Pos>& want, double tolerance, const std::string& what)
{
  // ASSERT leaves the function when the sizes differ, so the loop cannot index want past its end.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].lat, want[i].lat, tolerance) << what << " point " << i;
    EXPECT_NEAR(got[i].lon, want[i].lon, tolerance) << what << " point " << i;
  }
}

struct ToolCheck : ::testing::Test {
  ExportFixture fx;
  std::string Path(const std::string& name) { return fx.dir.file(name); }
};

TEST_F(ToolCheck, XmllintAcceptsTheFiles)
{
  const std::string xmllint = FindProgram("xmllint");
  if (xmllint.empty())
    MIRELTA_MISSING_TOOL("xmllint is not installed");
  ASSERT_TRUE(qelProj_ExportGpx(fx.proj.get(), W(Path("a.gpx")).c_str(), &fx.lines, 0));
  // The exit code must be 0; RunTool's -1 for a program that did not start or ran too long fails
  // here too. --nonet keeps xmllint from fetching anything over the network.
  EXPECT_EQ(RunTool({xmllint, "--noout", "--nonet", "--schema", EXPORT_SCHEMA_FILE, Path("a.gpx")}, Path("x.out"),
                    Path("x.err")),
            0)
      << testenv::ReadBytes(Path("x.err")).size() << " bytes of complaints in " << Path("x.err");
  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), W(Path("a.kml")).c_str(), &fx.lines, true, false, true));
  ASSERT_TRUE(qelProj_ExportPOIKml(fx.proj.get(), W(Path("p.kml")).c_str(), u"photo", u"icon"));
  for (const char* name : {"a.kml", "p.kml"})
    EXPECT_EQ(RunTool({xmllint, "--noout", "--nonet", Path(name)}, Path("x.out"), Path("x.err")), 0) << name;
}

TEST_F(ToolCheck, GpsbabelReadsTheFilesBack)
{
  const std::string babel = FindProgram("gpsbabel");
  if (babel.empty())
    MIRELTA_MISSING_TOOL("gpsbabel is not installed");
  // Only points with a log time; the NMEA and PLT checks expect exactly these, although fx.lines
  // is what gets exported.
  const std::vector<Pos> timed = LinePoints(fx.timed, true);
  const std::vector<Pos> untimedAll = LinePoints(fx.untimed, false);

  ASSERT_TRUE(qelProj_ExportGpx(fx.proj.get(), W(Path("a.gpx")).c_str(), &fx.lines, 0));
  std::vector<Pos> gpxTracks = untimedAll;  // list order
  Append(gpxTracks, LinePoints(fx.timed, false));
  // Six decimals are written, so rounding moves a coordinate by at most 5e-7 degrees; the
  // tolerance is just above that.
  ExpectSame(ReadBack(babel, {"-i", "gpx"}, Path("a.gpx"), "-t", Path("g1")), gpxTracks, 5.1e-7, "GPX tracks");
  const std::vector<Pos> pois = {{fx.cafe->fRealLati, fx.cafe->fRealLong},
                                 {fx.summit->fRealLati, fx.summit->fRealLong}};
  // In GPX the bridge comes before the cafe and the summit, while in the KML file below it comes
  // last.
  std::vector<Pos> gpxWpts = {{fx.bridge->fRealLati, fx.bridge->fRealLong}};
  Append(gpxWpts, pois);
  ExpectSame(ReadBack(babel, {"-i", "gpx"}, Path("a.gpx"), "-w", Path("g2")), gpxWpts, 5.1e-7, "GPX waypoints");

  ASSERT_TRUE(qelProj_ExportTrackKml(fx.proj.get(), W(Path("a.kml")).c_str(), &fx.lines, true, false, false));
  std::vector<Pos> kmlTracks = LinePoints(fx.timed, false);  // start-time order
  Append(kmlTracks, untimedAll);
  ExpectSame(ReadBack(babel, {"-i", "kml"}, Path("a.kml"), "-t", Path("k1")), kmlTracks, 5.1e-7, "KML lines");
  // In this KML file the timed track points are placemarks of their own, so a waypoint read
  // returns them ahead of the POIs.
  std::vector<Pos> kmlMarks = timed;
  Append(kmlMarks, pois);
  kmlMarks.push_back({fx.bridge->fRealLati, fx.bridge->fRealLong});
  ExpectSame(ReadBack(babel, {"-i", "kml"}, Path("a.kml"), "-w", Path("k2")), kmlMarks, 5.1e-7, "KML placemarks");

  // gpsbabel pairs a fix's GGA with the RMC that follows it, so each kind of
  // sentence is read on its own. Minutes carry four decimals.
  ASSERT_TRUE(qelProj_ExportNmea(fx.proj.get(), W(Path("a.nmea")).c_str(), &fx.lines));
  // Half of the last decimal is 0.00005 minutes, or about 8.3e-7 degrees, so this tolerance is
  // wider than for the formats written in degrees.
  ExpectSame(ReadBack(babel, {"-i", "nmea,gpgga=0"}, Path("a.nmea"), "-t", Path("n1")), timed, 2e-6, "NMEA RMC");
  // A GGA sentence has a time but no date, so the date is passed to the reader as an option.
  ExpectSame(ReadBack(babel, {"-i", "nmea,gprmc=0,date=20090305"}, Path("a.nmea"), "-t", Path("n2")), timed, 2e-6,
             "NMEA GGA");

  ASSERT_TRUE(qelProj_ExportPlt(fx.proj.get(), W(Path("a.plt")).c_str(), &fx.lines));
  ExpectSame(ReadBack(babel, {"-i", "ozi"}, Path("a.plt"), "-t", Path("o1")), timed, 5.1e-7, "PLT");
}

}  // namespace
