/*
 * Turns texts into glyph codes while drawing each distinct character once into a growing table of
 * packed records. destBuildDeviceFont resets the font and feeds it the texts in a fixed order;
 * Encode gives out the codes and has new characters drawn in the shared raster and packed at once,
 * since the next character overwrites the picture.
 */
#include "destGlyphFont.h"

#include <cstring>

namespace {

// Blank columns (or rows) before the first inked one among the first three,
// looking at the first 15 pixels across.
int LeadingBlank(const destGlyphRaster_V& raster, bool columns)
{
  // Ink is looked for in no more than three lines, so a character starting at column 5 gives 3 and
  // is packed from column 3 on.
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 15; ++b) {
      if (columns ? raster.IsInk(a, b) : raster.IsInk(b, a))
        return a;
    }
  }
  return 3;
}

}  // namespace

void destPackGlyph22(const destGlyphRaster_V& raster, uint8_t* record)
{
  const int left = LeadingBlank(raster, true);
  const int top = LeadingBlank(raster, false);
  std::memset(record, 0, kDestGlyph22Size);
  for (int x = 0; x < 11; ++x) {
    for (int r = 0; r < 11; ++r) {
      if (!raster.IsInk(left + x, top + r))
        continue;
      // Rows 8 to 10 go to the second half of the record: column 4, row 9 sets bit 1 of byte 15.
      if (r < 8)
        record[x] = uint8_t(record[x] | (1u << r));
      else
        record[11 + x] = uint8_t(record[11 + x] | (1u << (r - 8)));
    }
  }
}

void destPackGlyph32(const destGlyphRaster_V& raster, uint8_t* record)
{
  std::memset(record, 0, kDestGlyph32Size);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Pixel x 10, y 3 falls in byte 7 and sets 0x80 >> 2, which is 0x20.
      if (raster.IsInk(x, y))
        record[2 * y + x / 8] = uint8_t(record[2 * y + x / 8] | (0x80u >> (x % 8)));
    }
  }
}

void destRenderGlyph22(destGlyphRaster_V& raster, kyWChar ch, uint8_t* record)
{
  raster.DrawChar(ch, 0, 0, destGlyphRaster_V::kSize, destGlyphRaster_V::kSize);
  destPackGlyph22(raster, record);
}

void destRenderGlyph32(destGlyphRaster_V& raster, kyWChar ch, uint8_t* record)
{
  raster.DrawChar(ch, 2, 0, 18, destGlyphRaster_V::kSize);
  destPackGlyph32(raster, record);
}

// A size other than 32 is taken as 22. The raster is held by reference and must outlive the font.
destGlyphFont_C::destGlyphFont_C(int recordSize, destGlyphRaster_V& raster)
    : m_recordSize(recordSize == kDestGlyph32Size ? kDestGlyph32Size : kDestGlyph22Size), m_raster(raster)
{
  Begin();
}

void destGlyphFont_C::Begin()
{
  m_codes.clear();
  m_glyphs.assign(size_t(m_recordSize), 0);
}

kyWStr_C destGlyphFont_C::Encode(const kyWChar* text)
{
  kyWStr_C out;
  for (const kyWChar* p = text; p && *p; ++p) {
    auto it = m_codes.find(*p);
    int code;
    if (it != m_codes.end()) {
      code = it->second;
    } else {
      // Texts end at their first 0, so at most 65535 distinct characters
      // occur and every code fits a character.
      code = GetCount() + 1;
      // "ABA" becomes codes 1, 2, 1 and, with 22-byte records, leaves 66 bytes. The record's
      // address is taken after the resize, which may move the buffer.
      m_codes.emplace(*p, code);
      m_glyphs.resize(size_t(code + 1) * size_t(m_recordSize), 0);
      uint8_t* record = m_glyphs.data() + size_t(code) * size_t(m_recordSize);
      if (m_recordSize == kDestGlyph32Size)
        destRenderGlyph32(m_raster, *p, record);
      else
        destRenderGlyph22(m_raster, *p, record);
    }
    out.AppendChar(kyWChar(code));
  }
  return out;
}

destFontResult_S destBuildDeviceFont(destGlyphFont_C& font, const std::vector<kyWStr_C>& categories,
                                     const std::vector<destFontItem_S>& items)
{
  destFontResult_S out;
  // Drops codes of an earlier build, so that they start at 1 again with the categories.
  font.Begin();
  for (const kyWStr_C& category : categories)
    out.categories.push_back(font.Encode(category.GetBuffer()));
  for (const destFontItem_S& item : items) {
    const kyWStr_C& name = item.localName.IsEmpty() ? item.name : item.localName;
    // An entry is added even for an empty text, which keeps names and briefs in step with the
    // items.
    out.names.push_back(font.Encode(name.GetBuffer()));
    if (font.GetRecordSize() == kDestGlyph22Size) {
      const kyWStr_C& brief = item.localBrief.IsEmpty() ? item.brief : item.localBrief;
      out.briefs.push_back(font.Encode(brief.GetBuffer()));
    }
  }
  out.glyphCount = font.GetCount();
  return out;
}
