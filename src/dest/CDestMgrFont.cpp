// The manager's side of the device glyph fonts: which texts are encoded and
// where the encoded texts are kept.
#include "CDestMgr.h"
#include "destGlyphFont.h"

// The table has ten slots, ids 0 to 9. Other ids are ignored here and read back as an empty text
// in GetEncodedCategory.
void CDestMgr::SetEncodedCategory(int id, const kyWStr_C& text)
{
  if (id >= 0 && id < 10)
    m_encodedCategories[id] = text;
}

kyWStr_C CDestMgr::GetEncodedCategory(int id) const
{
  return id >= 0 && id < 10 ? m_encodedCategories[id] : kyWStr_C();
}

// Collects the texts, has them encoded in one build and hands the results back to the categories
// and items. Both fonts store into the same places, so a later build with the other font replaces
// the codes of the ids and names it covers.
int CDestMgr::i_BuildDeviceFont(bool font22, const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs,
                                destGlyphRaster_V& raster)
{
  destGlyphFont_C font(font22 ? kDestGlyph22Size : kDestGlyph32Size, raster);
  const int first = font22 ? 0 : 1;
  std::vector<kyWStr_C> categories;
  for (int id = first; id < first + 5; ++id)
    categories.push_back(GetCategoryName(id));
  std::vector<destFontItem_S> texts;
  // kept grows in step with texts, so result i belongs to kept[i] even when items held nulls.
  std::vector<CDestItem*> kept;
  for (CDestItem* item : items) {
    if (!item)
      continue;
    destFontItem_S t;
    t.name = item->GetName();
    t.localName = item->GetLocalName();
    if (font22) {
      t.brief = item->GetBrief();
      t.localBrief = item->GetLocalBrief();
    }
    texts.push_back(t);
    kept.push_back(item);
  }
  const destFontResult_S r = destBuildDeviceFont(font, categories, texts);
  // Results count from 0 but ids from first: in the 32-byte font result 0 goes to id 1 and result
  // 4 to id 5.
  for (size_t i = 0; i < r.categories.size(); ++i)
    SetEncodedCategory(first + int(i), r.categories[i]);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i < r.names.size())
      kept[i]->SetEncodedName(r.names[i]);
    if (font22 && i < r.briefs.size())
      kept[i]->SetEncodedBrief(r.briefs[i]);
  }
  // Copied out because the font, which owns the table, ends with this call.
  glyphs = font.GetGlyphs();
  return r.glyphCount;
}

int CDestMgr::BuildDeviceFont22(const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs,
                                destGlyphRaster_V& raster)
{
  return i_BuildDeviceFont(true, items, glyphs, raster);
}

int CDestMgr::BuildDeviceFont32(const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs,
                                destGlyphRaster_V& raster)
{
  return i_BuildDeviceFont(false, items, glyphs, raster);
}
