// The calibration fit and the .gmi and .map readers, with generated pictures;
// the .map corners are checked against gdalinfo where it is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "MapCalib.h"
#include "missingTool.h"
#include "rmapReader.h"
#include "rmapTestUtil.h"
#include "testEnv.h"
#include "toolRunner.h"

namespace {

using rmaptest::GmiText;
using rmaptest::OziText;
using rmaptest::WritePng;

// An affine pixel -> position map to generate exact point sets from.
struct Affine {
  // lonX and lonY are the degrees of longitude per pixel to the right and per pixel down; latX and
  // latY are the same for latitude. lon0 and lat0 are the position of pixel (0, 0).
  double lon0, lonX, lonY, lat0, latX, latY;
  MapCalibPoint_S At(int x, int y) const { return {x, y, lon0 + lonX * x + lonY * y, lat0 + latX * x + latY * y}; }
};

// Without cross terms longitude depends on x alone and latitude on y alone; latY is negative
// because y grows downwards. Pixel (200, 100) lies at -0.2 + 0.3 = 0.1 and 51.5 - 0.1 = 51.4.
const Affine kNorthUp{-0.2, 0.0015, 0, 51.5, 0, -0.001};
// Both cross terms are set, so a fit that mixes up or drops them shows. Pixel (200, 100) lies at
// -0.2 + 0.3 + 0.03 = 0.13 and 51.5 + 0.04 - 0.1 = 51.44.
const Affine kRotated{-0.2, 0.0015, 0.0003, 51.5, 0.0002, -0.001};

// Keeps the order of the pixels, which matters to the tests that depend on which point comes
// first.
std::vector<MapCalibPoint_S> Points(const Affine& a, std::initializer_list<std::pair<int, int>> px)
{
  std::vector<MapCalibPoint_S> out;
  for (auto [x, y] : px)
    out.push_back(a.At(x, y));
  return out;
}

// Recalc is not called here. Tests that go straight to PixelToGeo therefore also check that the
// fit is there without an explicit call.
MapCalib_C Calib(const std::vector<MapCalibPoint_S>& pts)
{
  MapCalib_C c;
  for (const auto& p : pts)
    c.AddPoint(p.x, p.y, p.lon, p.lat);
  return c;
}

TEST(MapCalib, ThreeOrMorePointsOnOneAffineTransformReproduceIt)
{
  // The points are exact, so a triple that can be solved gives the same transform as the others,
  // and three, four or six points must lead to one result.
  const std::vector<std::vector<MapCalibPoint_S>> sets = {
      Points(kRotated, {{0, 0}, {200, 0}, {0, 100}}),
      Points(kRotated, {{0, 0}, {200, 0}, {0, 100}, {200, 100}}),
      Points(kRotated, {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}}),
  };
  for (const auto& pts : sets) {
    SCOPED_TRACE(pts.size());
    MapCalib_C c = Calib(pts);
    // (300, 200) and (-40, 500) lie outside the calibrated area, so extrapolation is checked as
    // well as the points themselves.
    for (auto [x, y] : {std::pair{0, 0}, {300, 200}, {57, 13}, {-40, 500}}) {
      double lon, lat;
      c.PixelToGeo(x, y, lon, lat);
      const MapCalibPoint_S want = kRotated.At(x, y);
      EXPECT_NEAR(lon, want.lon, 1e-9) << x << "," << y;
      EXPECT_NEAR(lat, want.lat, 1e-9) << x << "," << y;
      int px, py;
      c.GeoToPixel(want.lon, want.lat, px, py);
      // GeoToPixel gives whole pixels, so a tiny error in the position can tip the result to the
      // neighbouring pixel; one pixel of difference is allowed.
      EXPECT_NEAR(px, x, 1);
      EXPECT_NEAR(py, y, 1);
    }
  }
}

TEST(MapCalib, TwoPointsGiveASimilarityNorthUpBelowThreeDegrees)
{
  // 1 km east per 100 px at 45 degrees; the second point is 2 degrees off east.
  const double cosLat = std::cos(45.0 * 3.141592653589793 / 180);
  const double rot = 2.0 * 3.141592653589793 / 180;
  MapCalib_C c;
  c.AddPoint(0, 0, 10.0, 45.0);
  c.AddPoint(100, 0, 10.0 + 0.01 * std::cos(rot) / cosLat, 45.0 + 0.01 * std::sin(rot));
  ASSERT_TRUE(c.Recalc());
  // Compared exactly: the 2 degrees are dropped altogether, not merely reduced.
  EXPECT_EQ(c.GetRotation(), 0.0);
  EXPECT_EQ(c.latPerPx, 0.0);  // north-up: no cross terms
  double lon, lat;
  // Both points lie on row 0 and say nothing about the direction down the picture. The similarity
  // supplies it: straight down keeps the longitude and lowers the latitude.
  c.PixelToGeo(0, 100, lon, lat);
  EXPECT_NEAR(lon, 10.0, 1e-12);
  EXPECT_LT(lat, 45.0);

  // 10 degrees of rotation are kept.
  const double rot10 = 10.0 * 3.141592653589793 / 180;
  MapCalib_C r;
  r.AddPoint(0, 0, 10.0, 45.0);
  r.AddPoint(100, 0, 10.0 + 0.01 * std::cos(rot10) / cosLat, 45.0 + 0.01 * std::sin(rot10));
  ASSERT_TRUE(r.Recalc());
  EXPECT_NEAR(r.GetRotation(), rot10, 1e-3);
  r.PixelToGeo(100, 0, lon, lat);
  // The second point lies 0.01 * sin 10 = 0.00174 degrees north of the first. Had the rotation
  // been dropped, the latitude would be 45.0 here, far outside the tolerance.
  EXPECT_NEAR(lat, 45.0 + 0.01 * std::sin(rot10), 1e-4);
}

TEST(MapCalib, ReferencePointsFirstBelowFiveNearestFromFive)
{
  // Points off one transform, so the reference point shows in the result.
  const double off[6] = {0, 0.004, -0.003, 0.002, 0.005, -0.001};
  const std::pair<int, int> px[6] = {{0, 0}, {200, 0}, {0, 100}, {200, 100}, {400, 0}, {400, 100}};
  // Repeats the expected calculation for the longitude: start at one reference point and add the
  // fitted slopes times the pixel offset. It reads the coefficients from c, so it is used after
  // PixelToGeo, when the fit is in place.
  auto estimate = [](MapCalib_C& c, const MapCalibPoint_S& ref, int x, int y) {
    return ref.lon + (x - ref.x) * c.lonPerPx + (y - ref.y) * c.lonPerPy;
  };
  std::vector<MapCalibPoint_S> pts;
  for (int i = 0; i < 6; ++i) {
    pts.push_back(kNorthUp.At(px[i].first, px[i].second));
    pts.back().lon += off[i];
  }
  // Four points: always from point 0, even at the last point's own pixel.
  MapCalib_C four = Calib({pts[0], pts[1], pts[2], pts[5]});
  double lon, lat;
  four.PixelToGeo(400, 100, lon, lat);
  EXPECT_DOUBLE_EQ(lon, estimate(four, pts[0], 400, 100));
  // Makes sure the check above can tell the two apart: the result must differ visibly from point
  // 5's own longitude, which a nearest-point choice would have returned.
  EXPECT_GT(std::fabs(lon - pts[5].lon), 1e-4);

  // Six points: at a point's own pixel the nearest is that point alone (the
  // next is far: not below three times 0), so its position comes back.
  MapCalib_C six = Calib(pts);
  // In squared pixels the nearest distance is 0 and the next 100 * 100 = 10000, which is not below
  // 3 * 0, so no second estimate is mixed in.
  six.PixelToGeo(200, 100, lon, lat);
  EXPECT_DOUBLE_EQ(lon, pts[3].lon);
  // Between points 1 (200, 0) and 3 (200, 100) at equal distances: the later
  // one is the nearest, the earlier the second, and both estimates are averaged.
  six.PixelToGeo(200, 50, lon, lat);
  EXPECT_DOUBLE_EQ(lon, (estimate(six, pts[3], 200, 50) + estimate(six, pts[1], 200, 50)) / 2);
  // Near point 4 with point 5 more than sqrt(3) times farther: point 4 alone.
  six.PixelToGeo(400, 10, lon, lat);
  EXPECT_DOUBLE_EQ(lon, estimate(six, pts[4], 400, 10));
}

TEST(MapCalib, AddPointOverwritesSamePixelOrSamePosition)
{
  MapCalib_C c;
  c.AddPoint(0, 0, 1, 2);
  c.AddPoint(10, 10, 3, 4);
  c.AddPoint(0, 0, 5, 6);     // same pixel
  c.AddPoint(20, 20, 3, 4);   // same position as the second
  // The third call rewrote the first entry and the fourth the second, leaving (0, 0) at 5, 6 and
  // (20, 20) at 3, 4. Overwriting keeps an entry's index.
  ASSERT_EQ(c.GetCount(), 2);
  int x, y;
  double lon, lat;
  ASSERT_TRUE(c.GetPoint(0, x, y, lon, lat));
  EXPECT_EQ(lon, 5);
  ASSERT_TRUE(c.GetPoint(1, x, y, lon, lat));
  EXPECT_EQ(x, 20);
  EXPECT_FALSE(c.GetPoint(2, x, y, lon, lat));
  EXPECT_TRUE(c.RemovePoint(20, 20));
  EXPECT_FALSE(c.RemovePoint(20, 20));
  // One point is left, which fixes neither scale nor direction.
  EXPECT_FALSE(c.IsUsable());
}

TEST(MapCalib, DegenerateTriplesAreLeftOutAndAllDegenerateFails)
{
  // Collinear pixels and positions: no triple solves.
  MapCalib_C line = Calib(Points(kNorthUp, {{0, 0}, {100, 100}, {200, 200}}));
  EXPECT_FALSE(line.Recalc());
  // One good triple among degenerate ones: the fit is that triple's.
  MapCalib_C mixed = Calib(Points(kRotated, {{0, 0}, {100, 100}, {200, 200}, {0, 100}}));
  ASSERT_TRUE(mixed.Recalc());
  // The points all lie on kRotated, so whichever triples solve agree on its coefficients. The
  // diagonal triple has to be left out, since its zero determinant would bring infinities or NaN
  // into the fit.
  EXPECT_NEAR(mixed.lonPerPx, kRotated.lonX, 1e-12);
  EXPECT_NEAR(mixed.latPerPy, kRotated.latY, 1e-12);
  EXPECT_TRUE(std::isfinite(mixed.pxPerLon));
  // Fewer than two points, or two at one pixel.
  MapCalib_C none;
  EXPECT_FALSE(none.Recalc());
}

TEST(MapCalib, GreatCircle)
{
  // One degree of arc is 60 nautical miles, times 1.1515 statute miles, times 1.609344 km: about
  // 111.19 km.
  EXPECT_NEAR(MapGreatCircleKm(0, 0, 0, 1), 60 * 1.1515 * 1.609344, 1e-6);
  // The exact comparison also catches a NaN, which equals nothing.
  EXPECT_EQ(MapGreatCircleKm(8.5, 47.3, 8.5, 47.3), 0.0);
}

// ---- line reading ---------------------------------------------------------

std::string ReadLines(const std::string& bytes, int n)
{
  // The size is passed along, so a zero byte in the text does not end the stream. The stream only
  // reads, which makes the const_cast harmless, and it is closed before bytes can go away.
  FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  std::string out;
  for (int i = 0; i < n; ++i)
    out += "[" + rmapReadLine(f) + "]";
  std::fclose(f);
  return out;
}

TEST(RMapReadLine, CutsAtTheFirstNonPrintableByteAndSplitsLongLines)
{
  // The tab cuts the line and "cd" is dropped up to the newline. The fourth read is past the end
  // and gives an empty line, shown as "[]".
  EXPECT_EQ(ReadLines("ab\tcd\nef\r\ngh", 4), "[ab][ef][gh][]");
  EXPECT_EQ(ReadLines("caf\xc3\xa9.png\n", 2), "[caf][]");
  // The length 5 is needed: built from the literal alone, the string would stop at the zero byte.
  EXPECT_EQ(ReadLines(std::string("a\0b\nc", 5), 2), "[a][c]");
  const std::string longLine = std::string(5000, 'x') + "\nnext\n";
  // A piece holds at most 4095 characters and the next read carries on where it ended: 5000 = 4095
  // + 905, with nothing lost.
  EXPECT_EQ(ReadLines(longLine, 3), "[" + std::string(4095, 'x') + "][" + std::string(905, 'x') + "][next]");
}

// ---- .gmi -----------------------------------------------------------------

class RMapFiles : public ::testing::Test {
protected:
  testenv::TempDir dir;
  std::string Write(const std::string& name, const std::string& text)
  {
    EXPECT_TRUE(testenv::WriteText(dir.file(name), text));
    return dir.file(name);
  }
};

std::vector<MapCalibPoint_S> ThreeNorthUp() { return Points(kNorthUp, {{0, 0}, {40, 0}, {0, 30}}); }

TEST_F(RMapFiles, GmiPointsBorderAndOverrides)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  // Three point lines, Border and a border line (latitude first): five points.
  auto img = rmapLoadGmi(Write("a.gmi", GmiText("m.png", 40, 30, Points(kRotated, {{5, 5}, {35, 5}, {5, 25}}),
                                                "Border\n51.5;-0.2;51.47;-0.14\n")));
  ASSERT_TRUE(img);
  // The border line holds top latitude, left longitude, bottom latitude and right longitude. It
  // adds two points after the three lines: pixel (0, 0) and pixel (40, 30), which is width and
  // height, not the last pixel (39, 29).
  ASSERT_EQ(img->calib->GetCount(), 5);
  int x, y;
  double lon, lat;
  img->calib->GetPoint(3, x, y, lon, lat);
  EXPECT_EQ((std::vector<double>{double(x), double(y), lon, lat}), (std::vector<double>{0, 0, -0.2, 51.5}));
  img->calib->GetPoint(4, x, y, lon, lat);
  EXPECT_EQ((std::vector<double>{double(x), double(y), lon, lat}), (std::vector<double>{40, 30, -0.14, 51.47}));
  EXPECT_EQ(img->width, 40);
  EXPECT_EQ(img->imagePath, dir.file("m.png"));

  // A border line of three tokens is ignored.
  img = rmapLoadGmi(Write("b.gmi", GmiText("m.png", 40, 30, ThreeNorthUp(), "Border\n51.5;-0.2;51.47\n")));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->calib->GetCount(), 3);
  // The bounds are the corner pixels through the fit.
  EXPECT_NEAR(img->lonLeft, -0.2, 1e-12);
  EXPECT_NEAR(img->latTop, 51.5, 1e-12);
  // The right edge is pixel 40, one past the last column: -0.2 + 0.06 = -0.14.
  EXPECT_NEAR(img->lonRight, -0.2 + 40 * 0.0015, 1e-12);
  EXPECT_NEAR(img->latBottom, 51.5 - 30 * 0.001, 1e-12);
}

TEST_F(RMapFiles, GmiPointLineParsing)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  // An empty field is skipped; "12.7" as an integer is 12; extra tokens ignored.
  auto img = rmapLoadGmi(Write("a.gmi", "Calibration data file\nm.png\n40\n30\n10;;20;5.5;47.25\n12.7; 3 ;6.5;48.25;x;y\n"));
  ASSERT_TRUE(img);
  int x, y;
  double lon, lat;
  img->calib->GetPoint(0, x, y, lon, lat);
  EXPECT_EQ((std::vector<double>{double(x), double(y), lon, lat}), (std::vector<double>{10, 20, 5.5, 47.25}));
  img->calib->GetPoint(1, x, y, lon, lat);
  EXPECT_EQ((std::vector<double>{double(x), double(y), lon, lat}), (std::vector<double>{12, 3, 6.5, 48.25}));
}

TEST_F(RMapFiles, GmiPointLimits)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  // AddPoint overwrites an entry with the same pixel or position, so a duplicate would lower the
  // counts checked below. Point 40 shares longitude -0.14 with the lower right corner but has
  // latitude 51.49 instead of 51.47.
  std::vector<MapCalibPoint_S> many;
  // Pixels and positions distinct from each other and from the border corners.
  for (int i = 1; i <= 256; ++i)
    many.push_back({i, (i * 7) % 30, -0.2 + 0.0015 * i, 51.5 - 0.001 * ((i * 7) % 30)});
  const std::string border = "Border\n51.5;-0.2;51.47;-0.14\n";
  // 256 point lines: the border is not read.
  auto img = rmapLoadGmi(Write("a.gmi", GmiText("m.png", 40, 30, many, border)));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->calib->GetCount(), 256);
  // 255 point lines and a border: both corners are added.
  many.pop_back();
  img = rmapLoadGmi(Write("b.gmi", GmiText("m.png", 40, 30, many, border)));
  ASSERT_TRUE(img);
  // The limit of 256 is on the point lines: 255 leave room to read the border, whose two corners
  // then bring the total to 257.
  EXPECT_EQ(img->calib->GetCount(), 257);
}

TEST_F(RMapFiles, BadGmiFilesAreSkipped)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  ASSERT_TRUE(WritePng(dir.file("big.png"), 40, 31));
  // The PNG signature is right but no image data follows, so checking the first bytes is not
  // enough to reject it.
  ASSERT_TRUE(testenv::WriteText(dir.file("corrupt.png"), "\x89PNG\r\n\x1a\nthis is no picture"));
  ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0755), 0);
  // Opening a FIFO for reading blocks until someone writes to it, so a reader that opened one
  // would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo.gmi").c_str(), 0644), 0);
  const auto pts = ThreeNorthUp();
  // The cases change one thing each. "nan" and "inf" add a bad line after three good points: a
  // single number that is not finite rejects the whole file, not just its line.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "Calibration file\nm.png\n40\n30\n0;0;1;2\n10;10;2;1\n"},
      {"empty name", GmiText("", 40, 30, pts)},
      {"size differs", GmiText("big.png", 40, 30, pts)},
      {"zero width", GmiText("m.png", 0, 30, pts)},
      {"one point, no border", GmiText("m.png", 40, 30, {pts[0]})},
      {"missing picture", GmiText("none.png", 40, 30, pts)},
      {"corrupt picture", GmiText("corrupt.png", 40, 30, pts)},
      {"folder", GmiText("folder.png", 40, 30, pts)},
      {"fifo", GmiText("fifo.png", 40, 30, pts)},
      {"name cut at non-ASCII", GmiText("m\xc3\xa9.png", 40, 30, pts)},
      {"nan", GmiText("m.png", 40, 30, pts, "5;5;nan;51\n")},
      {"inf", GmiText("m.png", 40, 30, pts, "5;5;1;-inf\n")},
      {"collinear", GmiText("m.png", 40, 30, Points(kNorthUp, {{0, 0}, {10, 10}, {20, 20}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(rmapLoadGmi(Write("t.gmi", c.text)));
  }
  ASSERT_TRUE(testenv::WriteText(dir.file("m\xc3\xa9.png"), ""));
  EXPECT_FALSE(rmapLoadGmi(dir.file("fifo.gmi")));  // not opened: would block
  EXPECT_FALSE(rmapLoadGmi(dir.file("absent.gmi")));
}

// ---- .map -----------------------------------------------------------------

TEST_F(RMapFiles, OziPointFields)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  const std::string head =
      "OziExplorer Map Data File Version 2.2\nT\nm.png\nskipped\n";
  // Degrees and minutes are separate fields, latitude first: 51 + 28.8 / 60 = 51.48 and 7 + 30 /
  // 60 = 7.5. S and W turn the sign, and degrees are cut to whole numbers, so 51.9 counts as 51.
  const struct {
    const char* line;
    double lon, lat;
  } cases[] = {
      {"Point01,xy,  0,  0,in, deg,  51, 28.8000,N,   7, 30.0000,E, grid", 7.5, 51.48},
      {"Point01,xy,  0,  0,in, deg,  51, 28.8000,S,   7, 30.0000,W, grid", -7.5, -51.48},
      {"Point01,xy,  0,  0,in, deg,  51.9, 28.8000,N,   7.9, 30.0000,E, grid", 7.5, 51.48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = head + c.line + "\nPoint02,xy, 40, 30,in, deg, 50, 0,N, 8, 0,E, grid\n"
                             "Point03,xy,   ,   ,in, deg,   ,  ,N,  ,  ,E, grid\n"
                             "Point04,xy, 20, 20,in, deg, 49, 0,N, 9, 0,E, grid\n";
    auto img = rmapLoadOzi(Write("a.map", text));
    ASSERT_TRUE(img);
    // Point03 is blank: the list ends there.
    EXPECT_EQ(img->calib->GetCount(), 2);
    int x, y;
    double lon, lat;
    img->calib->GetPoint(0, x, y, lon, lat);
    EXPECT_NEAR(lon, c.lon, 1e-12);
    EXPECT_NEAR(lat, c.lat, 1e-12);
  }
}

TEST_F(RMapFiles, OziPictureLookup)
{
  ASSERT_TRUE(WritePng(dir.file("Chart.PNG"), 40, 30));
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_TRUE(WritePng(dir.file("sub/rel.png"), 40, 30));
  const auto pts = ThreeNorthUp();
  // x.map is not written until the loads at the end; the lookups before that need only its folder.
  const std::string mapPath = dir.file("x.map");
  // The folder of a Windows path means nothing here, so the file name alone is looked for beside
  // the .map file, ignoring case.
  EXPECT_EQ(rmapResolveOziImage(mapPath, "C:\\Maps\\chart.png"), dir.file("Chart.PNG"));
  EXPECT_EQ(rmapResolveOziImage(mapPath, "/no/such/folder/CHART.png"), dir.file("Chart.PNG"));
  EXPECT_EQ(rmapResolveOziImage(mapPath, dir.file("sub/rel.png")), dir.file("sub/rel.png"));
  // Backslashes count as separators, and a relative path starts at the .map file's folder.
  EXPECT_EQ(rmapResolveOziImage(mapPath, "sub\\rel.png"), dir.file("sub/rel.png"));
  EXPECT_EQ(rmapResolveOziImage(mapPath, "C:\\Maps\\other.png"), "");
  EXPECT_TRUE(rmapLoadOzi(Write("x.map", OziText("C:\\Maps\\chart.png", pts))));
  EXPECT_TRUE(rmapLoadOzi(Write("x.map", OziText("sub\\rel.png", pts))));
  EXPECT_FALSE(rmapLoadOzi(Write("x.map", OziText("C:\\Maps\\other.png", pts))));
}

TEST_F(RMapFiles, BadOziFilesAreSkipped)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  const auto pts = ThreeNorthUp();
  // The cases start from a text that loads and spoil one place. If a searched text is not there,
  // find gives npos and replace or insert throws, so a case cannot quietly test the unchanged
  // file.
  std::string noTitle = OziText("m.png", pts);
  noTitle.replace(noTitle.find("Test map"), 8, "");
  std::string noPoints = OziText("m.png", pts);
  noPoints.replace(noPoints.find("Point01"), 7, "Punkt01");
  std::string gap = OziText("m.png", pts);
  gap.insert(gap.find("Reserved 1"), "\n");
  std::string nanLat = OziText("m.png", pts);
  // Replaces the eight characters of the minutes with eight others; the comma and the N stay, so
  // the remaining fields keep their places.
  nanLat.replace(nanLat.find(" 30.0000,N"), 8, "     nan");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "Ozi Map\nT\nm.png\nPoint01,xy,0,0,in,deg,1,0,N,1,0,E\n"},
      {"empty title", noTitle},
      {"empty picture", OziText("", pts)},
      {"no Point01", noPoints},
      {"empty line before Point01", gap},
      {"one point", OziText("m.png", {pts[0]})},
      {"nan minutes", nanLat},
      {"collinear", OziText("m.png", Points(kNorthUp, {{0, 0}, {10, 10}, {20, 20}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(rmapLoadOzi(Write("t.map", c.text)));
  }
}

TEST_F(RMapFiles, OziStopsAfter256Points)
{
  ASSERT_TRUE(WritePng(dir.file("m.png"), 40, 30));
  std::string text = OziText("m.png", {});
  // 300 point lines with distinct pixels and positions before the blank ones.
  std::string lines;
  for (int i = 0; i < 300; ++i)
    lines += rmaptest::OziPointLine(1 + i, kRotated.At(i, i * i % 97));
  // Inserts before the blank Point01 line, because the first blank point ends the list. The
  // varying y keeps the points off one straight line.
  text.replace(text.find("Point01"), 0, lines);
  auto img = rmapLoadOzi(Write("a.map", text));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->calib->GetCount(), 256);
}

// The corners gdalinfo prints for a .map file: Upper Left and Lower Right.
bool GdalCorners(const std::string& mapPath, const std::string& outDir, double& ulLon, double& ulLat,
                 double& lrLon, double& lrLat, bool& hasTransform)
{
  const std::string out = outDir + "/gdal.out", err = outDir + "/gdal.err";
  // On failure hasTransform keeps the caller's value, which the collinear check at the end of the
  // next test relies on.
  if (testenv::RunTool({testenv::FindProgram("gdalinfo"), mapPath}, out, err) != 0)
    return false;
  std::ifstream in(out);
  std::string line;
  hasTransform = false;
  bool ul = false, lr = false;
  while (std::getline(in, line)) {
    // North-up transforms print an origin, rotated ones the whole transform.
    if (line.rfind("Origin =", 0) == 0 || line.rfind("GeoTransform =", 0) == 0)
      hasTransform = true;
    // A blank in the format matches any run of blanks, so the padding gdalinfo prints does not
    // matter. Corners are also printed without a transform, then in pixels, which is why
    // hasTransform is reported separately.
    if (line.rfind("Upper Left", 0) == 0)
      ul = std::sscanf(line.c_str(), "Upper Left (%lf,%lf)", &ulLon, &ulLat) == 2;
    if (line.rfind("Lower Right", 0) == 0)
      lr = std::sscanf(line.c_str(), "Lower Right (%lf,%lf)", &lrLon, &lrLat) == 2;
  }
  return ul && lr;
}

TEST_F(RMapFiles, OziCornersAgreeWithGdal)
{
  if (testenv::FindProgram("gdalinfo").empty())
    MIRELTA_MISSING_TOOL("gdalinfo is not installed");
  // The picture is larger than the calibrated area, which ends at (200, 100), so the lower right
  // corner is extrapolated. For the north-up sets it lies at -0.2 + 0.45 = 0.25 and 51.5 - 0.2 =
  // 51.3.
  const int w = 300, h = 200;
  const struct {
    const char* name;
    std::vector<MapCalibPoint_S> pts;
  } sets[] = {
      {"three", Points(kNorthUp, {{0, 0}, {200, 0}, {0, 100}})},
      {"four", Points(kNorthUp, {{0, 0}, {200, 0}, {0, 100}, {200, 100}})},
      {"six rotated", Points(kRotated, {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}})},
  };
  for (const auto& s : sets) {
    SCOPED_TRACE(s.name);
    const std::string name = std::string(s.name) == "three" ? "three" : (s.pts.size() == 4 ? "four" : "six");
    ASSERT_TRUE(WritePng(dir.file(name + ".png"), w, h));
    const std::string path = Write(name + ".map", OziText("C:\\Maps\\" + name + ".png", s.pts));
    auto img = rmapLoadOzi(path);
    ASSERT_TRUE(img);
    double ulLon, ulLat, lrLon, lrLat;
    bool hasTransform;
    ASSERT_TRUE(GdalCorners(path, dir.path(), ulLon, ulLat, lrLon, lrLat, hasTransform));
    ASSERT_TRUE(hasTransform);
    EXPECT_NEAR(img->lonLeft, ulLon, 1e-7);
    EXPECT_NEAR(img->latTop, ulLat, 1e-7);
    EXPECT_NEAR(img->lonRight, lrLon, 1e-7);
    EXPECT_NEAR(img->latBottom, lrLat, 1e-7);
  }
  // A collinear set: gdalinfo gives only the control points, and we skip the map.
  ASSERT_TRUE(WritePng(dir.file("line.png"), w, h));
  const std::string path =
      Write("line.map", OziText("C:\\Maps\\line.png", Points(kNorthUp, {{0, 0}, {100, 100}, {200, 200}})));
  double a, b, c, d;
  // Starts as true so that a gdalinfo that fails to run makes the check below fail instead of
  // passing unnoticed.
  bool hasTransform = true;
  GdalCorners(path, dir.path(), a, b, c, d, hasTransform);
  EXPECT_FALSE(hasTransform);
  EXPECT_FALSE(rmapLoadOzi(path));
}

}  // namespace
