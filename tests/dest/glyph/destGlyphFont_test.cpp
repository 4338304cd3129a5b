// Glyph packing and the per-build character codes, on synthetic glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "destGlyphFont.h"

namespace {

typedef std::vector<std::pair<int, int>> Pixels;

// Draws each character as a fixed set of pixels placed at the rectangle's
// top-left corner; counts what it is asked to draw.
class FakeRaster : public destGlyphRaster_V {
public:
  std::map<kyWChar, Pixels> shapes;
  std::vector<kyWChar> drawn;

  void DrawChar(kyWChar ch, int left, int top, int, int) override
  {
    drawn.push_back(ch);
    for (auto& row : ink)
      row.assign(kSize, false);
    for (auto [x, y] : shapes[ch]) {
      if (left + x < kSize && top + y < kSize)
        ink[top + y][left + x] = true;
    }
  }
  bool IsInk(int x, int y) const override
  {
    return x >= 0 && y >= 0 && x < kSize && y < kSize && ink[y][x];
  }

private:
  std::vector<std::vector<bool>> ink = std::vector<std::vector<bool>>(kSize, std::vector<bool>(kSize));
};

std::u16string Str(const kyWStr_C& s) { return std::u16string(s.GetBuffer(), size_t(s.GetLength())); }

}  // namespace

TEST(DestGlyphPack, Record22TrimsUpToThreeMarginsAndSplitsRows)
{
  struct Case {
    const char* name;
    Pixels pixels;
    std::vector<std::pair<int, uint8_t>> bytes;  // every non-zero byte
  } cases[] = {
      {"top-left pixel", {{0, 0}}, {{0, 0x01}}},
      {"margins of two are trimmed", {{2, 2}, {3, 10}}, {{0, 0x01}, {12, 0x01}}},
      // Row 8 after trimming lands in byte 11 + x, bit 0; row 10 in bit 2.
      {"rows 8 to 10 in the second half", {{0, 8}, {1, 10}, {1, 0}}, {{1, 0x01}, {11, 0x01}, {12, 0x04}}},
      // Ink first at column 5, row 5: both margins stop at three.
      {"margins stop at three", {{5, 5}}, {{2, 0x04}}},
      // Ink at (0, 14) keeps the left margin at 0 but lies below row 10.
      {"margin looks at the first 15 rows", {{0, 14}, {4, 4}}, {{4, 0x02}}},
      // Ink only below row 14 does not count for the left margin.
      {"row 15 does not count for the left margin", {{0, 15}, {1, 0}}, {{0, 0x01}}},
      {"column 11 and row 11 fall outside", {{0, 0}, {11, 0}, {0, 11}}, {{0, 0x01}}},
  };
  for (const Case& c : cases) {
    FakeRaster raster;
    raster.shapes[u'x'] = c.pixels;
    uint8_t record[kDestGlyph22Size];
    std::memset(record, 0xAA, sizeof record);
    destRenderGlyph22(raster, u'x', record);
    uint8_t want[kDestGlyph22Size] = {};
    for (auto [at, v] : c.bytes)
      want[at] = v;
    EXPECT_EQ(std::vector<uint8_t>(record, record + 22), std::vector<uint8_t>(want, want + 22)) << c.name;
  }
}

TEST(DestGlyphPack, Record32RowsAndBitsWithoutTrimming)
{
  FakeRaster raster;
  // Drawn two pixels in: shape pixel 0 lands in column 2.
  raster.shapes[u'x'] = {{0, 0}, {6, 0}, {7, 3}, {13, 15}, {14, 15}, {0, 16}};
  uint8_t record[kDestGlyph32Size];
  destRenderGlyph32(raster, u'x', record);
  uint8_t want[kDestGlyph32Size] = {};
  want[0] = 0x20;       // column 2, row 0
  want[1] = 0x80;       // column 8 is the first pixel of the second byte
  want[2 * 3 + 1] = 0x40;   // column 9 of row 3
  want[2 * 15 + 1] = 0x01;  // column 15 of row 15; column 16 is outside
  EXPECT_EQ(std::vector<uint8_t>(record, record + 32), std::vector<uint8_t>(want, want + 32));
}

TEST(DestGlyphFont, CodesPerBuildInOrderOfFirstAppearance)
{
  FakeRaster raster;
  raster.shapes[u'a'] = {{0, 0}};
  raster.shapes[u'b'] = {{1, 1}};
  raster.shapes[u'\u00e9'] = {{2, 0}};
  destGlyphFont_C font(kDestGlyph22Size, raster);

  // A character of a category name keeps its code in later names and briefs
  // and is drawn once.
  EXPECT_EQ(Str(font.Encode(u"ab")), std::u16string({1, 2}));
  EXPECT_EQ(Str(font.Encode(u"b\u00e9a")), std::u16string({2, 3, 1}));
  EXPECT_EQ(Str(font.Encode(u"")), u"");
  EXPECT_EQ(Str(font.Encode(nullptr)), u"");
  EXPECT_EQ(font.GetCount(), 3);
  EXPECT_EQ(raster.drawn, (std::vector<kyWChar>{u'a', u'b', u'\u00e9'}));

  const std::vector<uint8_t>& glyphs = font.GetGlyphs();
  ASSERT_EQ(glyphs.size(), 4u * kDestGlyph22Size);
  EXPECT_EQ(std::vector<uint8_t>(glyphs.begin(), glyphs.begin() + 22), std::vector<uint8_t>(22, 0));
  EXPECT_EQ(glyphs[22 * 1 + 0], 0x01);  // a: top-left
  EXPECT_EQ(glyphs[22 * 2 + 0], 0x01);  // b: its one-pixel margins are trimmed

  // A new build starts at 1 again and draws again.
  font.Begin();
  EXPECT_EQ(font.GetCount(), 0);
  EXPECT_EQ(font.GetGlyphs().size(), size_t(kDestGlyph22Size));
  EXPECT_EQ(Str(font.Encode(u"ba")), std::u16string({1, 2}));
  EXPECT_EQ(raster.drawn.size(), 5u);
}

TEST(DestGlyphFont, ManyDistinctCharactersKeepTheBufferSized)
{
  FakeRaster raster;
  destGlyphFont_C font(kDestGlyph32Size, raster);
  std::u16string text;
  for (kyWChar c = 1; c <= 3000; ++c)
    text.push_back(c);
  kyWStr_C encoded = font.Encode(text.c_str());
  ASSERT_EQ(encoded.GetLength(), 3000);
  EXPECT_EQ(encoded.GetBuffer()[2999], 3000);
  EXPECT_EQ(font.GetGlyphs().size(), 3001u * kDestGlyph32Size);
}

TEST(DestGlyphFont, WholeBuildTakesLocalTextsAndCategoriesFirst)
{
  FakeRaster raster;
  auto item = [](const char16_t* name, const char16_t* local, const char16_t* brief, const char16_t* localBrief) {
    return destFontItem_S{kyWStr_C(name), kyWStr_C(local), kyWStr_C(brief), kyWStr_C(localBrief)};
  };
  const std::vector<destFontItem_S> items = {item(u"ab", u"", u"x", u"cz"), item(u"q", u"ca", u"", u"")};
  const std::vector<kyWStr_C> categories = {kyWStr_C(u"c"), kyWStr_C(u"")};

  destGlyphFont_C font22(kDestGlyph22Size, raster);
  destFontResult_S r = destBuildDeviceFont(font22, categories, items);
  // c from the category keeps code 1 in the local brief and the local name.
  EXPECT_EQ(Str(r.categories[0]), std::u16string({1}));
  EXPECT_EQ(Str(r.categories[1]), u"");
  ASSERT_EQ(r.names.size(), 2u);
  EXPECT_EQ(Str(r.names[0]), std::u16string({2, 3}));  // name: no local name
  EXPECT_EQ(Str(r.briefs[0]), std::u16string({1, 4}));  // local brief wins
  EXPECT_EQ(Str(r.names[1]), std::u16string({1, 2}));  // local name wins
  EXPECT_EQ(Str(r.briefs[1]), u"");
  EXPECT_EQ(r.glyphCount, 4);

  // The 32-byte font encodes no briefs.
  destGlyphFont_C font32(kDestGlyph32Size, raster);
  r = destBuildDeviceFont(font32, categories, items);
  EXPECT_TRUE(r.briefs.empty());
  EXPECT_EQ(r.glyphCount, 3);
  EXPECT_EQ(font32.GetGlyphs().size(), 4u * kDestGlyph32Size);
}
