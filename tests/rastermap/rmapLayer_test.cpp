// The raster layer: loading a folder, drawing order, the skip rules, and the
// pixels drawn (whole, clipped and from reduced copies).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>

#include "platImage.h"
#include "rmapJpegWindow.h"
#include "rmapLayer.h"
#include "rmapTestUtil.h"
#include "testEnv.h"

namespace {

constexpr int kZoom = 10;
constexpr int kW = 400, kH = 300;
const QRgb kBack = qRgb(242, 239, 233);

// A JPEG with detail in brightness and colour everywhere, so that a pixel
// taken from the wrong place or upsampled without its neighbours shows.
bool PatternJpeg(const std::string& path, int w, int h)
{
  plat::Image img;
  if (!img.Create(w, h, 3))
    return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t((x * 7 + y * 13) % 256);
      p[2] = ((x / 5 + y / 3) % 2) ? 230 : 20;
    }
  return plat::SaveImageFile(img, path, plat::ImageFormat::Jpeg).ok();
}

struct Window : MapDrawWindow_I {
  QSize size{kW, kH};
  QSize ClientSize() const override { return size; }
};

class RMapLayer : public ::testing::Test {
protected:
  testenv::TempDir dir;
  Window window;
  MapCoordSys_C view;  // the window's view: centre (0, 0), level 10

  RMapLayer() { view.SetView(0, 0, kZoom, kW, kH); }

  // A .gmi of a w x h picture (colour, or a left/right split when split is
  // set) whose corners fall on the client pixels (x1, y1) and (x2, y2).
  void Map(const std::string& name, int w, int h, QRgb colour, int x1, int y1, int x2, int y2,
           bool split = false)
  {
    plat::Image img;
    ASSERT_TRUE(img.Create(w, h, 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb c = split && x >= w / 2 ? qRgb(255, 255, 255) : (split ? qRgb(0, 0, 0) : colour);
        uint8_t* p = img.Pixel(x, y);
        p[0] = uint8_t(qRed(c));
        p[1] = uint8_t(qGreen(c));
        p[2] = uint8_t(qBlue(c));
      }
    ASSERT_TRUE(plat::SaveImageFile(img, dir.file(name + ".png"), plat::ImageFormat::Png));
    Gmi(name, name + ".png", w, h, x1, y1, x2, y2);
  }

  // The .gmi of a w x h picture whose corners fall on the client pixels
  // (x1, y1) and (x2, y2).
  void Gmi(const std::string& name, const std::string& image, int w, int h, int x1, int y1, int x2, int y2)
  {
    // Half a pixel in, so truncation lands on the pixel meant.
    const double d = view.degX[kZoom];
    const double lonL = view.leftLon + (x1 + 0.5) * d, lonR = view.leftLon + (x2 + 0.5) * d;
    const double latT = view.topLat - (y1 + 0.5) * d, latB = view.topLat - (y2 + 0.5) * d;
    ASSERT_TRUE(testenv::WriteText(
        dir.file(name + ".gmi"),
        rmaptest::GmiText(image, w, h, {{0, 0, lonL, latT}, {w, 0, lonR, latT}, {0, h, lonL, latB}})));
  }

  QImage Paint(CRMapView& layer, QRect clip = QRect(0, 0, kW, kH))
  {
    QImage out(kW, kH, QImage::Format_RGB32);
    out.fill(kBack);
    QPainter p(&out);
    layer.SetView(&window, kyGeoPoint_S(0, 0, kyGeoUnset), kZoom);
    layer.Draw(p, clip);
    return out;
  }
};

TEST_F(RMapLayer, FolderLoadingAndCoarseFirstOrder)
{
  // A coarse map over the whole window and a fine one in the middle; the fine
  // one is drawn over the coarse one whatever the load order.
  Map("a_fine", 100, 100, qRgb(0, 200, 0), 150, 100, 250, 200);
  Map("z_coarse", 40, 30, qRgb(200, 0, 0), 0, 0, 400, 300);
  // A sub-folder named like a calibration file is not entered.
  ASSERT_EQ(::mkdir(dir.file("sub.gmi").c_str(), 0755), 0);
  ASSERT_TRUE(testenv::WriteText(dir.file("sub.gmi/x.gmi"), "Calibration data file\n"));
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 2);
  ASSERT_EQ(layer.Sorted().size(), 2u);
  EXPECT_GT((layer.Sorted()[0]->lonRight - layer.Sorted()[0]->lonLeft) / layer.Sorted()[0]->width,
            (layer.Sorted()[1]->lonRight - layer.Sorted()[1]->lonLeft) / layer.Sorted()[1]->width);
  const QImage out = Paint(layer);
  EXPECT_EQ(out.pixel(200, 150), qRgb(0, 200, 0));
  EXPECT_EQ(out.pixel(20, 20), qRgb(200, 0, 0));
  EXPECT_EQ(out.pixel(390, 290), qRgb(200, 0, 0));
}

TEST_F(RMapLayer, GmiAndMapInOneFolder)
{
  Map("fine", 100, 100, qRgb(0, 200, 0), 150, 100, 250, 200);
  ASSERT_TRUE(rmaptest::WritePng(dir.file("coarse.png"), 40, 30, 200, 0, 0));
  const double d = view.degX[kZoom];
  ASSERT_TRUE(testenv::WriteText(dir.file("coarse.map"),
                                 rmaptest::OziText("C:\\Maps\\coarse.png",
                                                   {{0, 0, view.leftLon + 0.5 * d, view.topLat - 0.5 * d},
                                                    {40, 0, view.leftLon + 400.5 * d, view.topLat - 0.5 * d},
                                                    {0, 30, view.leftLon + 0.5 * d, view.topLat - 300.5 * d}})));
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 2);
  EXPECT_EQ(layer.Sorted()[0]->width, 40);  // the .map one is coarser
  const QImage out = Paint(layer);
  EXPECT_EQ(out.pixel(200, 150), qRgb(0, 200, 0));
  // OziExplorer's minutes have four decimals: stay clear of the edges.
  EXPECT_EQ(out.pixel(10, 10), qRgb(200, 0, 0));
}

TEST_F(RMapLayer, EmptyOrMissingFolderDrawsNothing)
{
  CRMapView missing(dir.file("none"));
  CRMapView empty(dir.path());
  for (CRMapView* layer : {&missing, &empty}) {
    EXPECT_EQ(layer->GetImageCount(), 0);
    const QImage out = Paint(*layer);
    EXPECT_EQ(out.pixel(200, 150), kBack);
  }
}

TEST_F(RMapLayer, SkipRules)
{
  const struct {
    const char* name;
    int w, h, x1, y1, x2, y2;
    bool drawn;
    char touch = 0;  // 'L': right edge on the view's left edge, 'T': bottom on its top
  } cases[] = {
      {"nine_by_fifty", 9, 50, 100, 100, 109, 150, true},
      {"nine_by_nine", 9, 9, 100, 100, 109, 109, false},
      {"magnified_30", 100, 10, 0, 0, 3099, 300, true},   // 3099 / 100 = 30
      {"magnified_31", 100, 10, 0, 0, 3100, 300, false},  // 31
      {"touches_left", 10, 10, -50, 100, 0, 150, false, 'L'},
      {"overlaps_left", 10, 10, -50, 100, 2, 150, true},
      {"touches_top", 10, 10, 100, -60, 150, 0, false, 'T'},
      {"overlaps_top", 10, 10, 100, -60, 150, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::TempDir one;
    Map(c.name, c.w, c.h, qRgb(0, 0, 200), c.x1, c.y1, c.x2, c.y2);
    CRMapView layer(dir.path());
    std::rename(dir.file(std::string(c.name) + ".gmi").c_str(), one.file("x.gmi").c_str());
    ASSERT_EQ(layer.GetImageCount(), 1);
    // Exact touching is set on the bounds: file numbers would round.
    if (c.touch == 'L')
      layer.Sorted()[0]->lonRight = view.leftLon;
    if (c.touch == 'T')
      layer.Sorted()[0]->latBottom = view.topLat;
    QImage out(kW, kH, QImage::Format_RGB32);
    out.fill(kBack);
    QPainter p(&out);
    layer.SetView(&window, kyGeoPoint_S(0, 0, kyGeoUnset), kZoom);
    EXPECT_EQ(layer.DrawMapImage(p, QRect(0, 0, kW, kH), *layer.Sorted()[0]), c.drawn);
  }
}

TEST_F(RMapLayer, AMapAcross180DegreesIsDrawnFromEitherSide)
{
  // 0.2 degrees wide, from 179.9 east to 179.9 west.
  ASSERT_TRUE(rmaptest::WritePng(dir.file("dateline.png"), 100, 50, 0, 0, 200));
  ASSERT_TRUE(testenv::WriteText(
      dir.file("dateline.gmi"),
      rmaptest::GmiText("dateline.png", 100, 50,
                        {{0, 0, 179.9, 0.05}, {100, 0, -179.9, 0.05}, {0, 50, 179.9, -0.05}})));
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 1);
  for (double centre : {180.0, -180.0, 179.95, -179.95}) {
    SCOPED_TRACE(centre);
    QImage out(kW, kH, QImage::Format_RGB32);
    out.fill(kBack);
    QPainter p(&out);
    layer.SetView(&window, kyGeoPoint_S(centre, 0, kyGeoUnset), kZoom);
    EXPECT_TRUE(layer.DrawMapImage(p, QRect(0, 0, kW, kH), *layer.Sorted()[0]));
    p.end();
    EXPECT_EQ(out.pixel(200, 150), qRgb(0, 0, 200));
  }
}

TEST_F(RMapLayer, DrawsOnlyTheClipAndFromReducedCopies)
{
  // 2000 x 1000, black left half and white right half, shown 200 x 100.
  Map("big", 2000, 1000, 0, 100, 100, 300, 200, true);
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 1);
  QImage out = Paint(layer, QRect(0, 0, 250, 300));
  EXPECT_EQ(qRed(out.pixel(150, 150)), 0);
  EXPECT_EQ(qRed(out.pixel(240, 150)), 255);
  EXPECT_EQ(out.pixel(260, 150), kBack);  // outside the clip
  // Halvings down to 250 wide, the smallest not below the 200 shown.
  const RasterMapImage_S& img = *layer.Sorted()[0];
  ASSERT_EQ(img.reduced.size(), 3u);
  EXPECT_EQ(img.reduced.back().Width(), 250);

  // Magnified: a 20 x 10 picture at 200 x 100, left half black.
  testenv::TempDir small;
  Map("small", 20, 10, 0, 100, 100, 300, 200, true);
  std::rename(dir.file("big.gmi").c_str(), small.file("big.gmi").c_str());
  CRMapView magnified(dir.path());
  ASSERT_EQ(magnified.GetImageCount(), 1);
  out = Paint(magnified);
  EXPECT_EQ(qRed(out.pixel(110, 150)), 0);
  EXPECT_EQ(qRed(out.pixel(290, 150)), 255);
  EXPECT_TRUE(magnified.Sorted()[0]->reduced.empty());
}

TEST_F(RMapLayer, ReducedJpegIsDecodedAtAReducedScale)
{
  // A 2000 x 1000 JPEG (dark left half) shown 200 x 100: decoded straight at
  // 1/8, the full picture never.
  plat::Image img;
  ASSERT_TRUE(img.Create(2000, 1000, 3));
  img.Fill(250, 250, 250);
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x)
      img.Pixel(x, y)[0] = img.Pixel(x, y)[1] = img.Pixel(x, y)[2] = 10;
  ASSERT_TRUE(plat::SaveImageFile(img, dir.file("j.jpg"), plat::ImageFormat::Jpeg));
  Gmi("j", "j.jpg", 2000, 1000, 100, 100, 300, 200);
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 1);
  QImage out = Paint(layer);
  EXPECT_LT(qRed(out.pixel(150, 150)), 40);
  EXPECT_GT(qRed(out.pixel(250, 150)), 220);
  const RasterMapImage_S& j = *layer.Sorted()[0];
  EXPECT_TRUE(j.pixels.IsEmpty());
  ASSERT_EQ(j.reduced.size(), 3u);
  EXPECT_TRUE(j.reduced[0].IsEmpty());
  EXPECT_EQ(j.reduced[2].Width(), 250);

  // Shown at 1:1 the whole picture is decoded after all.
  Gmi("j", "j.jpg", 2000, 1000, -900, 100, 1100, 1100);
  CRMapView full(dir.path());
  out = Paint(full);
  EXPECT_EQ(full.Sorted()[0]->pixels.Width(), 2000);
  EXPECT_LT(qRed(out.pixel(50, 150)), 40);
  EXPECT_GT(qRed(out.pixel(150, 150)), 220);
}

TEST_F(RMapLayer, NullWindowKeepsTheViewAndBrokenPicturesDrawNothing)
{
  Map("m", 40, 30, qRgb(0, 0, 200), 100, 100, 200, 200);
  CRMapView layer(dir.path());
  ASSERT_EQ(layer.GetImageCount(), 1);
  layer.SetView(&window, kyGeoPoint_S(0, 0, kyGeoUnset), kZoom);
  layer.SetView(nullptr, kyGeoPoint_S(50, 50, kyGeoUnset), 3);
  QImage out(kW, kH, QImage::Format_RGB32);
  out.fill(kBack);
  {
    QPainter p(&out);
    layer.Draw(p, QRect(0, 0, kW, kH));
  }
  EXPECT_EQ(out.pixel(150, 150), qRgb(0, 0, 200));

  // A picture cut short after its header reads at load and fails at its
  // first draw: nothing is drawn, then or later.
  std::vector<unsigned char> bytes = testenv::ReadBytes(dir.file("m.png"));
  bytes.resize(bytes.size() / 2);
  CRMapView fresh(dir.path());
  ASSERT_TRUE(testenv::WriteBytes(dir.file("m.png"), bytes));
  ASSERT_EQ(fresh.GetImageCount(), 1);
  for (int i = 0; i < 2; ++i) {
    out.fill(kBack);
    QPainter p(&out);
    fresh.SetView(&window, kyGeoPoint_S(0, 0, kyGeoUnset), kZoom);
    EXPECT_FALSE(fresh.DrawMapImage(p, QRect(0, 0, kW, kH), *fresh.Sorted()[0]));
    EXPECT_EQ(out.pixel(150, 150), kBack);
  }
}

TEST_F(RMapLayer, RegistryForwardsToItsLayer)
{
  Map("m", 40, 30, qRgb(0, 0, 200), 100, 100, 200, 200);
  MapLayerMgr_C mgr(std::make_unique<CRMapView>(dir.path()));
  ASSERT_EQ(mgr.GetLayerCount(), 1);
  QImage out(kW, kH, QImage::Format_RGB32);
  out.fill(kBack);
  QPainter p(&out);
  mgr.SetViewAll(&window, kyGeoPoint_S(0, 0, kyGeoUnset), kZoom);
  mgr.DrawAll(p, QRect(0, 0, kW, kH));
  EXPECT_EQ(out.pixel(150, 150), qRgb(0, 0, 200));
}

TEST(RMapJpegWindow, WindowsHaveTheWholeDecodesPixels)
{
  // Odd sides, so the last blocks are partial; 4:2:0 chroma, so the smooth
  // upsampling needs the neighbours of every window edge.
  testenv::TempDir dir;
  const int w = 333, h = 251;
  ASSERT_TRUE(PatternJpeg(dir.file("p.jpg"), w, h));
  rmapJpegInfo_S info;
  ASSERT_TRUE(rmapJpegProbe(dir.file("p.jpg"), info));
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_TRUE(info.windowable);
  for (int scale = 0; scale <= 3; ++scale) {
    SCOPED_TRACE(scale);
    plat::DecodeOptions opt;
    opt.minWidth = rmapScaledSide(w, scale);
    opt.minHeight = rmapScaledSide(h, scale);
    plat::Image whole;
    ASSERT_TRUE(plat::LoadImageFile(dir.file("p.jpg"), whole, opt));
    ASSERT_EQ(whole.Width(), opt.minWidth);
    const int sw = whole.Width(), sh = whole.Height();
    // left, top, right, bottom
    const int cases[][4] = {
        {0, 0, sw, sh},                        // all of it
        {0, 0, sw / 3, sh / 4},                // top-left corner
        {sw - sw / 3, sh - sh / 4, sw, sh},    // bottom-right corner
        {sw - 1, 0, sw, sh},                   // last column
        {0, sh - 1, sw, sh},                   // last row
        {sw / 3 + 1, sh / 3 + 3, sw / 2 + 5, sh / 2 + 7},  // inside, off the blocks
        {0, sh / 2 + 1, sw, sh / 2 + 2},       // one row, whole width
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " - " << c[2] << "," << c[3]);
      int rows = 0, mismatched = 0, next = c[1];
      const plat::ImageResult r = rmapJpegDecodeWindow(dir.file("p.jpg"), scale, c[0], c[1], c[2], c[3],
                                                       [&](int y, const uint8_t* rgb) {
                                                         mismatched += y != next++;
                                                         mismatched += std::memcmp(rgb, whole.Pixel(c[0], y),
                                                                                   size_t(c[2] - c[0]) * 3) != 0;
                                                         ++rows;
                                                       });
      ASSERT_TRUE(r.ok()) << r.detail;
      EXPECT_EQ(rows, c[3] - c[1]);
      EXPECT_EQ(mismatched, 0);
    }
  }
  EXPECT_EQ(rmapJpegDecodeWindow(dir.file("p.jpg"), 0, 0, 0, w + 1, h, [](int, const uint8_t*) {}).status,
            plat::ImageStatus::BadArgument);

  // A file cut short is left to the whole decode, which refuses it; a PNG is
  // no JPEG at all.
  std::vector<unsigned char> bytes = testenv::ReadBytes(dir.file("p.jpg"));
  bytes.resize(bytes.size() * 2 / 3);
  ASSERT_TRUE(testenv::WriteBytes(dir.file("cut.jpg"), bytes));
  ASSERT_TRUE(rmapJpegProbe(dir.file("cut.jpg"), info));
  EXPECT_FALSE(info.windowable);
  ASSERT_TRUE(rmaptest::WritePng(dir.file("p.png"), 40, 30));
  EXPECT_FALSE(rmapJpegProbe(dir.file("p.png"), info));
}

TEST_F(RMapLayer, LargeJpegIsDrawnFromTilesWithinTheBound)
{
  // 1600 x 1000 against a 3 MB bound with 64-pixel tiles: near 1:1 and at
  // half size the picture is decoded by tiles (its whole copies would take
  // more than a quarter of the bound), at a quarter whole.
  ASSERT_TRUE(PatternJpeg(dir.file("t.jpg"), 1600, 1000));
  constexpr size_t kLimit = size_t(3) << 20;
  const struct {
    const char* name;
    int x1, y1, x2, y2;
    bool tiled;
  } cases[] = {
      {"top-left corner at 1:1", 150, 120, 1750, 1120, true},
      {"bottom-right corner at 1:1", -1350, -850, 250, 150, true},
      {"inside at 0.93", -300, -200, 1188, 730, true},
      {"at 0.4, from the 1/2 level", -100, -50, 540, 350, true},
      {"at 0.2, from the 1/4 level", 40, 50, 360, 250, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gmi("t", "t.jpg", 1600, 1000, c.x1, c.y1, c.x2, c.y2);
    CRMapView whole(dir.path()), tiled(dir.path());
    ASSERT_EQ(tiled.GetImageCount(), 1);
    tiled.Tiles() = rmapTileCache_C(kLimit, 64);
    const QImage expected = Paint(whole);
    const QImage got = Paint(tiled);
    EXPECT_EQ(tiled.Tiles().Passes() > 0, c.tiled);
    EXPECT_EQ(whole.Tiles().Passes(), 0);
    EXPECT_EQ(tiled.Sorted()[0]->pixels.IsEmpty() && tiled.Sorted()[0]->reduced.empty(), c.tiled);
    EXPECT_LE(tiled.Tiles().BytesHeld(), kLimit);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        differ += got.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(got.pixel(std::max(c.x1, 0) + 5, std::max(c.y1, 0) + 5), kBack);
  }
}

TEST_F(RMapLayer, PanningReusesTilesAndKeepsTheBound)
{
  ASSERT_TRUE(PatternJpeg(dir.file("t.jpg"), 1600, 1000));
  constexpr size_t kLimit = size_t(3) << 20;
  Gmi("t", "t.jpg", 1600, 1000, -600, -350, 1000, 650);
  CRMapView layer(dir.path());
  layer.Tiles() = rmapTileCache_C(kLimit, 64);
  QImage out(kW, kH, QImage::Format_RGB32);
  auto paintAt = [&](int dx, int dy) {
    out.fill(kBack);
    QPainter p(&out);
    kyGeoPoint_S centre(dx * view.degX[kZoom], -dy * view.degX[kZoom], kyGeoUnset);
    layer.SetView(&window, centre, kZoom);
    layer.Draw(p, QRect(0, 0, kW, kH));
  };
  paintAt(0, 0);
  ASSERT_EQ(layer.Tiles().Passes(), 1);
  // Panning within the margin decoded around the first view decodes nothing.
  for (int step = 1; step <= 4; ++step)
    paintAt(step * 20, step * 10);
  EXPECT_EQ(layer.Tiles().Passes(), 1);
  // Across the whole picture and back: new passes, old tiles given up.
  for (int dx = -800; dx <= 800; dx += 200)
    for (int dy : {-500, 500}) {
      paintAt(dx, dy);
      EXPECT_LE(layer.Tiles().BytesHeld(), kLimit);
      EXPECT_GT(layer.Tiles().BytesHeld(), 0u);
    }
  EXPECT_GT(layer.Tiles().Passes(), 2);
  EXPECT_TRUE(layer.Sorted()[0]->pixels.IsEmpty());
}

}  // namespace
