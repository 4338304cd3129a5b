// Device glyph fonts: turns destination texts into a table of small
// monochrome character pictures (one per distinct character) and, for every
// text, a string of codes into that table.
//
// Two record layouts exist. 22 bytes hold 11 x 11 pixels column by column:
// bytes 0..10 are columns 0..10 for rows 0..7 (bit 0 = the top row), bytes
// 11..21 the same columns for rows 8..10 in bits 0..2. 32 bytes hold 16 x 16
// pixels row by row: byte 2y + h is row y, pixels 8h..8h+7, the leftmost in
// bit 7. Record 0 is always blank; codes are given out from 1 in order of
// first appearance and are valid for one build only.
//
// The pixels come from a rasteriser interface so that this core stays free
// of any drawing library; the Qt one lives in the destination windows.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kyWStr.h"

// A 20 x 20 picture a character is drawn into.
class destGlyphRaster_V {
public:
  static constexpr int kSize = 20;
  virtual ~destGlyphRaster_V() = default;
  // Fills the whole picture white, then draws ch in black, single line and
  // unclipped, left and top aligned in the rectangle (left, top)-(right, bottom).
  virtual void DrawChar(kyWChar ch, int left, int top, int right, int bottom) = 0;
  // True when the pixel's red component is 0; false outside the picture.
  virtual bool IsInk(int x, int y) const = 0;
};

constexpr int kDestGlyph22Size = 22;
constexpr int kDestGlyph32Size = 32;

// Packs what the raster holds: the 22-byte layout after trimming up to three
// blank columns on the left and rows on the top, the 32-byte one untrimmed.
void destPackGlyph22(const destGlyphRaster_V& raster, uint8_t* record);
void destPackGlyph32(const destGlyphRaster_V& raster, uint8_t* record);

// Draws one character and packs it (the 32-byte variant draws it two pixels
// in from the left).
void destRenderGlyph22(destGlyphRaster_V& raster, kyWChar ch, uint8_t* record);
void destRenderGlyph32(destGlyphRaster_V& raster, kyWChar ch, uint8_t* record);

// One build of a glyph table. The buffer grows with every new character, so
// it always holds record 0 plus one record per code given out.
class destGlyphFont_C {
public:
  // recordSize: kDestGlyph22Size or kDestGlyph32Size.
  destGlyphFont_C(int recordSize, destGlyphRaster_V& raster);

  // Forgets every code and leaves only the blank record 0.
  void Begin();
  // The text with each character replaced by its code; new characters get
  // the next code and are drawn into their record.
  kyWStr_C Encode(const kyWChar* text);

  // Number of codes given out since Begin.
  int GetCount() const { return static_cast<int>(m_codes.size()); }
  int GetRecordSize() const { return m_recordSize; }
  // Record 0 and one record per code, at offset code x record size.
  const std::vector<uint8_t>& GetGlyphs() const { return m_glyphs; }

private:
  int m_recordSize;
  destGlyphRaster_V& m_raster;
  std::unordered_map<kyWChar, int> m_codes;
  std::vector<uint8_t> m_glyphs;
};

// The texts of one destination that a device font encodes.
struct destFontItem_S {
  kyWStr_C name;
  kyWStr_C localName;
  kyWStr_C brief;
  kyWStr_C localBrief;
};

struct destFontResult_S {
  std::vector<kyWStr_C> categories;  // in the order given
  std::vector<kyWStr_C> names;       // one per item
  std::vector<kyWStr_C> briefs;      // one per item; 22-byte fonts only
  int glyphCount = 0;
};

// One whole build: the category names first (the caller passes ids 0 to 4
// for the 22-byte font, 1 to 5 for the 32-byte one), then for each item its
// local name, or its name when that is empty, and for the 22-byte font its
// local brief, or its brief. The glyphs are left in the font.
destFontResult_S destBuildDeviceFont(destGlyphFont_C& font, const std::vector<kyWStr_C>& categories,
                                     const std::vector<destFontItem_S>& items);
