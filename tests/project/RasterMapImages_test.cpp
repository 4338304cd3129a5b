/*
 * Runs raster maps through their whole life: a picture file becomes a grid folder of numbered JPEG
 * tiles, an index, a thumbnail and a full picture, and a map record names that folder. Project
 * wires the real grid store and database to a recording message window and a small host that
 * creates and deletes the records. Released grid folders stay on disk until the store commits, so
 * tests commit before they check which folders are left. Pictures are painted in four coloured
 * quadrants, which lets a single pixel tell what part of the picture a tile or thumbnail came
 * from.
 */
#include "RasterMapImages.h"

#include "ImageGridStore.h"
#include "kyUnicode.h"
#include "platImage.h"
#include "prjImageGrid.h"
#include "prjMessageUI.h"
#include "qelSchema.h"
#include "qelStore.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
// Takes a raw pointer, unlike W, and reads null as an empty string.
std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }

// Keeps the texts in order instead of showing them, so tests can check both the wording and that
// nothing was shown.
struct RecordingUI : prjMessageUI_I {
  void ShowMessage(const kyWChar* text) override { shown.push_back(A(text)); }
  std::vector<std::string> shown;
};

// Plays the program that owns the map records. A null store stands for no open project, and
// CreateMap then gives null. DeleteMap needs a store; it removes just the record and notes the
// deleteObjects flag for the test to check.
struct StoreHost : RasterMapHost_I {
  qelMap_C* CreateMap(const kyWChar* name, const kyWChar* file) override
  {
    return store ? store->CreateMap(qelUT_Map, name, file, nullptr, 0) : nullptr;
  }
  void DeleteMap(qelMap_C* map, bool deleteObjects) override
  {
    deletedWithObjects = deleteObjects;
    store->DeleteObject(map);
  }
  qelStore_C* store = nullptr;
  bool deletedWithObjects = false;
};

// Four quadrants of red, green, blue and white: tiles and levels can be
// checked for where their pixels came from.
const uint8_t kQuad[4][3] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 210}, {240, 240, 240}};

// Gives an index into kQuad: 0 top left, 1 top right, 2 bottom left, 3 bottom right. In a 500 x
// 300 picture the borders lie at x 250 and y 150, so the point 260,160 is in quadrant 3.
int QuadrantAt(int x, int y, int w, int h) { return (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1); }

void WritePicture(const std::string& path, int w, int h, plat::ImageFormat format = plat::ImageFormat::Png)
{
  plat::Image img;
  ASSERT_TRUE(img.Create(w, h, 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(img.Pixel(x, y), kQuad[QuadrantAt(x, y, w, h)], 3);
  ASSERT_TRUE(plat::SaveImageFile(img, path, format).ok());
}

// ASSERT macros need a function that returns void, so a failed load is only recorded here and the
// image is handed back as it is.
plat::Image Load(const std::string& path)
{
  plat::Image img;
  plat::ImageResult r = plat::LoadImageFile(path, img);
  EXPECT_TRUE(r.ok()) << path << ": " << r.detail;
  return img;
}

std::pair<int, int> SizeOf(const std::string& path)
{
  plat::Image img = Load(path);
  return {img.Width(), img.Height()};
}

// A margin of 24 per channel lets JPEG losses pass. Two different quadrant colours are at least
// 180 apart in some channel, so they cannot be mixed up.
bool Near(const uint8_t* p, const uint8_t* q) { return std::abs(p[0] - q[0]) < 24 && std::abs(p[1] - q[1]) < 24 && std::abs(p[2] - q[2]) < 24; }

// Goes through raw bytes so that the "\r\n" in an index file is compared exactly.
std::string ReadText(const std::string& path)
{
  auto b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// A missing folder and an empty one both give an empty set.
std::set<std::string> Names(const std::string& folder)
{
  std::set<std::string> out;
  if (!fs::is_directory(folder)) return out;
  for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// Both ends are included: 1 to 6 gives six names.
std::set<std::string> TileNames(int first, int last)
{
  std::set<std::string> out;
  for (int n = first; n <= last; ++n) out.insert("image_" + std::to_string(n) + ".jpg");
  return out;
}

// An open project as the project manager sets it up: one "imagegrid" folder
// for saved and working grids, a real project database for the map records.
struct Project {
  Project()
  {
    // The project folder must exist before the database file is opened in it, and the host gets
    // its store only after that.
    folder = dir.file("proj");
    grids = folder + "/imagegrid";
    fs::create_directories(folder);
    store.SetMode(1);
    store.SetSavedFolder(W(grids + "/").c_str());
    store.SetWorkingFolder(W(grids).c_str());
    store.Load();
    db = std::make_unique<qelStore_C>();
    EXPECT_TRUE(db->Open(qelTableList, W(folder + "/obuser.poi").c_str(), nullptr));
    host.store = db.get();
  }
  ~Project() { db->Close(); }
  // Makes parent folders too, so "sub/area.png" can give a second picture with an already used
  // title.
  std::string Picture(const std::string& name, int w, int h)
  {
    std::string path = dir.file(name);
    fs::create_directories(fs::path(path).parent_path());
    WritePicture(path, w, h);
    return path;
  }
  std::string Grid(const qelMap_C* map) { return A(store.GetFolderPath(map->GetFile(), true).GetBuffer()); }

  testenv::TempDir dir;
  std::string folder, grids;
  ImageGridStore_C store;
  std::unique_ptr<qelStore_C> db;
  StoreHost host;
  RecordingUI ui;
  // Declared last because it holds the addresses of the members above: it is made after them and
  // destroyed before them.
  RasterMapImages_C images{&store, &ui, &host};
};

}  // namespace

// ---- Grid folders ---------------------------------------------------------------

TEST(RasterMapImages, GridFilesIndexAndThumbnailBySize)
{
  // Tiles measure 240 x 240 except in the last column and row, which take what is left: 500 pixels
  // make widths of 240, 240 and 20, and 300 pixels make heights of 240 and 60.
  struct Case {
    int w, h;
    int tiles;            // over all levels
    // The second line holds the next unused tile number, the number of levels, the tile size, and
    // the picture's width and height. With 26 tiles on two levels it therefore starts with "27 2
    // 240".
    const char* index;    // exact bytes
    // The longer side shrinks to 240 and the other follows: 300 * 240 / 500 = 144.
    std::pair<int, int> thumb;
    std::vector<std::pair<int, std::pair<int, int>>> tileSizes;
  } cases[] = {
    // 3 x 2 tiles; halving gives 37500 pixels, so one level.
    {500, 300, 6, "1\r\n7 1 240 500 300", {240, 144},
     {{1, {240, 240}}, {3, {20, 240}}, {4, {240, 60}}, {6, {20, 60}}}},
    // Level 0 has 5 x 4 tiles; level 1 (500 x 400) has 3 x 2, numbered 21 to 26.
    {1000, 800, 26, "1\r\n27 2 240 1000 800", {240, 192},
     {{5, {40, 240}}, {20, {40, 80}}, {21, {240, 240}}, {23, {20, 240}}, {26, {20, 160}}}},
    // Smaller than the thumbnail: it keeps its size.
    {200, 150, 1, "1\r\n2 1 240 200 150", {200, 150}, {{1, {200, 150}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Project p;
    std::string picture = p.Picture("pic" + std::to_string(c.w) + ".png", c.w, c.h);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int error = -1;
    qelMap_C* map = p.images.InsertRasterMap(W(picture).c_str(), &error);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(error, 0);
    std::string name = "pic" + std::to_string(c.w);
    EXPECT_EQ(A(map->GetName()), name);
    EXPECT_EQ(A(map->GetFile()), name);
    std::string grid = p.Grid(map);
    EXPECT_EQ(grid, p.grids + "/" + name);

    // The whole folder is compared, so a tile too many fails as well as one too few.
    std::set<std::string> expect = TileNames(1, c.tiles);
    expect.insert({"full", "thumbnail.jpg", "index"});
    EXPECT_EQ(Names(grid), expect);
    EXPECT_EQ(ReadText(grid + "/index"), c.index);
    EXPECT_EQ(SizeOf(grid + "/thumbnail.jpg"), c.thumb);
    EXPECT_EQ(SizeOf(grid + "/full"), std::make_pair(c.w, c.h));
    for (auto& [n, size] : c.tileSizes)
      EXPECT_EQ(SizeOf(grid + "/image_" + std::to_string(n) + ".jpg"), size) << "tile " << n;
    EXPECT_TRUE(p.ui.shown.empty());
  }
}

TEST(RasterMapImages, TilesAndLevelsShowTheRightPartOfThePicture)
{
  Project p;
  std::string picture = p.Picture("quad.png", 1000, 800);
  int error = 0;
  qelMap_C* map = p.images.InsertRasterMap(W(picture).c_str(), &error);
  ASSERT_NE(map, nullptr);
  std::string grid = p.Grid(map);
  // Level 0: tile 1 is top left, tile 5 top right, tile 16 bottom left, tile 20 bottom right.
  for (auto [n, quadrant] : {std::pair{1, 0}, {5, 1}, {16, 2}, {20, 3}, {21, 0}, {23, 1}, {24, 2}, {26, 3}}) {
    // The centre is probed because a tile can span two quadrants: tile 21 covers rows 0 to 239 of
    // level 1, whose colours change at row 200. Its centre at 120,120 is still in the top left
    // one.
    plat::Image tile = Load(grid + "/image_" + std::to_string(n) + ".jpg");
    EXPECT_TRUE(Near(tile.Pixel(tile.Width() / 2, tile.Height() / 2), kQuad[quadrant])) << "tile " << n;
  }
  plat::Image full = Load(grid + "/full");
  EXPECT_TRUE(Near(full.Pixel(900, 700), kQuad[3]));
  plat::Image thumb = Load(grid + "/thumbnail.jpg");
  EXPECT_TRUE(Near(thumb.Pixel(10, 10), kQuad[0]));
  EXPECT_TRUE(Near(thumb.Pixel(230, 180), kQuad[3]));
}

TEST(RasterMapImages, MissingFullPictureIsRebuiltFromTheTiles)
{
  Project p;
  std::string picture = p.Picture("lake.png", 500, 300);
  int error = 0;
  qelMap_C* map = p.images.InsertRasterMap(W(picture).c_str(), &error);
  ASSERT_NE(map, nullptr);
  std::string grid = p.Grid(map);
  fs::remove(grid + "/full");
  // Asking for the path is what rebuilds the file; only tiles and index are left to make it from.
  std::string full = A(p.images.GetMapImagePath(map).GetBuffer());
  EXPECT_EQ(full, grid + "/full");
  ASSERT_TRUE(fs::exists(full));
  plat::Image img = Load(full);
  ASSERT_EQ(img.Width(), 500);
  ASSERT_EQ(img.Height(), 300);
  // The four corners fall in different tiles, and 260,160 lies just past the middle, inside a tile
  // that holds all four colours.
  for (auto [x, y] : {std::pair{5, 5}, {499, 0}, {0, 299}, {499, 299}, {260, 160}})
    EXPECT_TRUE(Near(img.Pixel(x, y), kQuad[QuadrantAt(x, y, 500, 300)])) << x << "," << y;

  // An index that cannot be trusted rebuilds nothing.
  for (const char* index : {"2\r\n7 1 240 500 300", "1\r\n7 1 0 500 300", "1\r\n7 1 240 500",
                            "1\r\n7 1 1 100000 100000", "1\r\n7 1 240 -5 300"}) {
    // The full picture must go before each round, or its presence would prove nothing. The bad
    // indexes have another first line, a tile size of 0, no height, a size far beyond what six
    // tiles can cover, and a negative width.
    fs::remove(full);
    ASSERT_TRUE(testenv::WriteText(grid + "/index", index));
    p.images.GetMapImagePath(map);
    EXPECT_FALSE(fs::exists(full)) << index;
  }
}

// ---- Failures --------------------------------------------------------------------

TEST(RasterMapImages, UnreadablePictureShowsItsPathAndMakesNoMap)
{
  Project p;
  std::string bad = p.dir.file("notes %s %d.png");
  ASSERT_TRUE(testenv::WriteText(bad, "not a picture"));
  std::string missing = p.dir.file("missing.jpg");
  for (const std::string& path : {bad, missing}) {
    // Reset for each path, so the 4 of the first cannot pass for the second.
    int error = 0;
    EXPECT_EQ(p.images.InsertRasterMap(W(path).c_str(), &error), nullptr);
    EXPECT_EQ(error, 4);
  }
  ASSERT_EQ(p.ui.shown.size(), 2u);
  EXPECT_EQ(p.ui.shown[0], "Can not open image file " + bad);  // put in, not used as a format
  EXPECT_EQ(p.ui.shown[1], "Can not open image file " + missing);
  EXPECT_EQ(p.db->GetFirst(qelUT_Map), nullptr);
  // The grids made for them are released and go with the next save.
  EXPECT_FALSE(p.store.IsNameTaken(u"notes %s %d", true));
  p.store.Commit();
  EXPECT_EQ(Names(p.grids), std::set<std::string>{});

  // A picture but no open project: no map, error 4, no message.
  p.host.store = nullptr;
  int error = 0;
  // This picture can be read; the failure comes from the host's CreateMap, so the message count
  // stays at the two from above.
  EXPECT_EQ(p.images.InsertRasterMap(W(p.Picture("ok.png", 50, 40)).c_str(), &error), nullptr);
  EXPECT_EQ(error, 4);
  EXPECT_EQ(p.ui.shown.size(), 2u);
}

// ---- Replacing and deleting -----------------------------------------------------------

TEST(RasterMapImages, ReplaceKeepsTheOldGridUntilTheNewOneIsMade)
{
  Project p;
  int error = 0;
  qelMap_C* map = p.images.InsertRasterMap(W(p.Picture("Area.png", 300, 200)).c_str(), &error);
  ASSERT_NE(map, nullptr);
  p.store.Commit();

  // A picture that cannot be read: the map keeps its grid, before and after saving.
  std::string broken = p.dir.file("Area.jpg");
  ASSERT_TRUE(testenv::WriteText(broken, "no picture"));
  // The new grid is made under its own name first, and the map's file name changes only on
  // success.
  EXPECT_EQ(p.images.ReplaceMapImage(map, W(broken).c_str()), 4);
  EXPECT_EQ(A(map->GetFile()), "Area");
  p.store.Commit();
  EXPECT_TRUE(fs::exists(p.grids + "/Area/full"));
  EXPECT_TRUE(fs::exists(A(p.images.GetMapImagePath(map).GetBuffer())));
  EXPECT_EQ(p.ui.shown.size(), 1u);

  // A picture of the same title: a new grid beside the old one, then the old one goes.
  WritePicture(broken, 600, 500, plat::ImageFormat::Jpeg);
  EXPECT_EQ(p.images.ReplaceMapImage(map, W(broken).c_str()), 0);
  // "Area" is still held by the old grid while the new one gets its name, hence the number. The
  // failed attempt before it left no claim on "Area1".
  EXPECT_EQ(A(map->GetFile()), "Area1");
  p.store.Commit();
  EXPECT_EQ(Names(p.grids), std::set<std::string>{"Area1"});
  EXPECT_EQ(SizeOf(A(p.images.GetMapImagePath(map).GetBuffer())), std::make_pair(600, 500));
  // The record was saved at once.
  int32_t id = map->fID;
  p.db->Close();
  ASSERT_TRUE(p.db->Open(qelTableList, W(p.folder + "/obuser.poi").c_str(), nullptr));
  // Looked up by the id noted before closing, so what is checked is the record read back from the
  // file.
  auto* again = static_cast<qelMap_C*>(p.db->GetObject(qelUT_Map, id));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(A(again->GetFile()), "Area1");
}

TEST(RasterMapImages, DeletedMapsGridGoesAndItsNameCanServeANewMap)
{
  Project p;
  int error = 0;
  qelMap_C* map = p.images.InsertRasterMap(W(p.Picture("Area.png", 300, 200)).c_str(), &error);
  ASSERT_NE(map, nullptr);
  p.store.Commit();
  // From here the map's name differs from its grid's, so the deletion below has to find the grid
  // by the record's file name.
  EXPECT_EQ(p.images.RenameMap(map, u"Lake district"), 0);
  EXPECT_EQ(A(map->GetName()), "Lake district");

  EXPECT_EQ(p.images.DeleteRasterMap(map, true), 0);
  EXPECT_TRUE(p.host.deletedWithObjects);
  EXPECT_EQ(p.db->GetFirst(qelUT_Map), nullptr);
  // A new picture of the same title before saving takes the name again.
  qelMap_C* next = p.images.InsertRasterMap(W(p.Picture("sub/area.png", 500, 300)).c_str(), &error);
  ASSERT_NE(next, nullptr);
  // Grid names are unique without regard to case, so "area" without a number shows that "Area" was
  // released.
  EXPECT_EQ(A(next->GetFile()), "area");
  p.store.Commit();
  EXPECT_EQ(Names(p.grids), std::set<std::string>{"area"});
  // These are the sizes of the new picture; the deleted map's was 300 x 200.
  EXPECT_EQ(ReadText(p.grids + "/area/index"), "1\r\n7 1 240 500 300");
}

// ---- The older layout ---------------------------------------------------------------

TEST(RasterMapImages, OlderImageFolderConvertsToGridsAndBack)
{
  Project p;
  std::string images = p.folder + "/image";
  fs::create_directories(images);
  WritePicture(images + "/a.png", 500, 300);
  WritePicture(images + "/b.bmp", 200, 150, plat::ImageFormat::Bmp);
  ASSERT_TRUE(testenv::WriteText(images + "/readme.txt", "skipped: not a picture kind"));
  ASSERT_TRUE(testenv::WriteText(images + "/c.jpg", "skipped: cannot be read"));
  fs::create_directories(p.grids + "/stale");

  p.images.i_ConvertImageFolder(W(p.folder).c_str());
  // Each grid keeps the full file name with its extension, which the way back needs to choose a
  // format. The stale folder is gone, so converting clears out earlier grids.
  EXPECT_EQ(Names(p.grids), (std::set<std::string>{"a.png", "b.bmp"}));
  std::set<std::string> expect = TileNames(1, 6);
  expect.insert({"thumbnail.jpg", "index"});  // no "full": made when first asked for
  EXPECT_EQ(Names(p.grids + "/a.png"), expect);
  EXPECT_EQ(ReadText(p.grids + "/a.png/index"), "1\r\n7 1 240 500 300");
  EXPECT_EQ(ReadText(p.grids + "/b.bmp/index"), "1\r\n2 1 240 200 150");

  // Back to the older layout: grids named after picture files become those
  // files in their format; a grid named by allocation has no extension and
  // is skipped.
  fs::remove_all(images);
  // The store's last load came before the conversion, when there were no grids yet.
  p.store.Load();
  int error = 0;
  qelMap_C* lake = p.images.InsertRasterMap(W(p.Picture("Lake.png", 300, 200)).c_str(), &error);
  ASSERT_NE(lake, nullptr);
  EXPECT_EQ(A(lake->GetFile()), "Lake");
  p.images.i_ExportGridImages(W(p.folder).c_str());
  EXPECT_EQ(Names(images), (std::set<std::string>{"a.png", "b.bmp"}));
  auto a = testenv::ReadBytes(images + "/a.png");
  auto b = testenv::ReadBytes(images + "/b.bmp");
  // The format is read from the bytes, so tile data merely saved under a ".png" name would fail.
  EXPECT_EQ(plat::DetectImageFormat(a.data(), a.size()), plat::ImageFormat::Png);
  EXPECT_EQ(plat::DetectImageFormat(b.data(), b.size()), plat::ImageFormat::Bmp);
  plat::Image back = Load(images + "/a.png");
  ASSERT_EQ(back.Width(), 500);
  // The grid of a.png had no full picture, so these pixels come from its tiles. The point 400,250
  // lies in the bottom right quadrant.
  EXPECT_TRUE(Near(back.Pixel(400, 250), kQuad[3]));

  // Without an "imagegrid" folder nothing happens, not even the "image" folder.
  testenv::TempDir empty;
  p.images.i_ExportGridImages(W(empty.path()).c_str());
  EXPECT_FALSE(fs::exists(empty.file("image")));
}

TEST(RasterMapImages, ImageKindsByExtension)
{
  struct Case {
    const char16_t* ext;
    int kind;
  } cases[] = {{u"bmp", 1}, {u"GIF", 2}, {u"jpg", 3}, {u"JPEG", 3}, {u"png", 4},  {u"ico", 5},
               {u"Tif", 6}, {u"tiff", 6}, {u"tga", 7}, {u"pcx", 8}, {u"wbmp", 9}, {u"emf", 10},
               {u"j2k", 11}, {u"j2c", 12}, {u"pgx", 13}, {u"ppm", 14}, {u"ras", 15}, {u"txt", 0},
               {u"", 0},    {u".png", 0}, {u"jpgx", 0}};
  // The extension must match as a whole, without its dot and in either case; anything else, null
  // included, gives 0. Spellings such as "jpg" and "jpeg" share a kind, while "j2k" and "j2c" do
  // not.
  for (const Case& c : cases) EXPECT_EQ(GetImageTypeByExt(c.ext), c.kind) << A(c.ext);
  EXPECT_EQ(GetImageTypeByExt(nullptr), 0);
}
