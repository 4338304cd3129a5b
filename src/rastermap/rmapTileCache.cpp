/*
 * Serves rectangular views of large JPEG pictures from square decoded tiles kept under a byte
 * limit. Tiled decides whether a picture takes this route; Window cuts the request to the picture,
 * has Fill decode what is missing and copies the tiles into one output image. Fill, Evict and Drop
 * keep m_held equal to the bytes of the stored tiles, and m_clock stamps them so that the longest
 * unused go first. Window returns a pointer to m_window, so the next call overwrites the previous
 * result.
 */
#include "rmapTileCache.h"

#include <algorithm>
#include <cstring>

namespace {

// Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15, then 16.
size_t RowBytes(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

}  // namespace

rmapTileCache_C::rmapTileCache_C(size_t limitBytes, int tileSide)
    : m_limit(limitBytes), m_side(std::max(16, tileSide))
{
}

bool rmapTileCache_C::Tiled(const RasterMapImage_S& image, int level)
{
  // Checked first, so that rmapScaledSide sees only levels 0 to 3 and positive sides here.
  if (image.decodeFailed || level < 0 || level > kMaxLevel || image.width <= 0 || image.height <= 0)
    return false;
  const int w = rmapScaledSide(image.width, level), h = rmapScaledSide(image.height, level);
  // With the default limit of 96 MiB the threshold is 24 MiB: a 3000 x 3000 level takes 27,000,000
  // bytes and goes on to the probe, a 1500 x 1500 level takes 6,750,000 and is refused.
  if (RowBytes(w) * size_t(h) <= m_limit / 4)
    return false;
  // Both outcomes are remembered under the picture's address, so a failed probe is not repeated at
  // each paint.
  auto it = m_probes.find(&image);
  if (it == m_probes.end()) {
    rmapJpegInfo_S info;
    const bool tiled = rmapJpegProbe(image.imagePath, info) && info.windowable && info.width == image.width &&
                       info.height == image.height;
    it = m_probes.emplace(&image, tiled).first;
  }
  return it->second;
}

size_t rmapTileCache_C::TileBytes(const RasterMapImage_S& image, int level, int tx, int ty) const
{
  const int w = rmapScaledSide(image.width, level), h = rmapScaledSide(image.height, level);
  // The last column and row are cut short: at side 128 and width 300, tile 2 is 300 - 256 = 44
  // pixels wide, 132 bytes a row.
  return RowBytes(std::min(m_side, w - tx * m_side)) * size_t(std::min(m_side, h - ty * m_side));
}

size_t rmapTileCache_C::BoxBytes(const RasterMapImage_S& image, int level, const Box& b) const
{
  const int w = rmapScaledSide(image.width, level), h = rmapScaledSide(image.height, level);
  const int pw = std::min(w, b.x1 * m_side) - b.x0 * m_side, ph = std::min(h, b.y1 * m_side) - b.y0 * m_side;
  return RowBytes(pw) * size_t(ph);
}

const plat::Image* rmapTileCache_C::Window(RasterMapImage_S& image, int level, int left, int top, int right,
                                           int bottom)
{
  if (image.decodeFailed)
    return nullptr;
  const int w = rmapScaledSide(image.width, level), h = rmapScaledSide(image.height, level);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, w);
  bottom = std::min(bottom, h);
  if (left >= right || top >= bottom)
    return nullptr;
  // The end is exclusive: at side 128, right = 256 gives 255 / 128 + 1 = 2, while 257 gives 3.
  const Box need{left / m_side, top / m_side, (right - 1) / m_side + 1, (bottom - 1) / m_side + 1};
  // Raised before Fill, which stamps the new tiles with it, so this view's tiles count as the
  // newest.
  ++m_clock;
  bool complete = true;
  for (int ty = need.y0; ty < need.y1 && complete; ++ty)
    for (int tx = need.x0; tx < need.x1 && complete; ++tx)
      complete = m_tiles.count(Key(&image, level, tx, ty)) != 0;
  if (!complete && !Fill(image, level, need, right - left, bottom - top))
    return nullptr;
  if (m_window.Width() != right - left || m_window.Height() != bottom - top || m_window.Channels() != 3)
    if (!m_window.Create(right - left, bottom - top, 3))
      return nullptr;
  for (int ty = need.y0; ty < need.y1; ++ty)
    for (int tx = need.x0; tx < need.x1; ++tx) {
      // at() relies on Fill having stored each missing tile of need and on its Evict call having
      // spared those already held.
      Tile& t = m_tiles.at(Key(&image, level, tx, ty));
      t.used = m_clock;
      const int x0 = std::max(left, tx * m_side), x1 = std::min(right, tx * m_side + t.px.Width());
      const int y0 = std::max(top, ty * m_side), y1 = std::min(bottom, ty * m_side + t.px.Height());
      for (int y = y0; y < y1; ++y)
        std::memcpy(m_window.Pixel(x0 - left, y - top), t.px.Pixel(x0 - tx * m_side, y - ty * m_side),
                    size_t(x1 - x0) * 3);
    }
  // A view larger than the bound keeps it only by giving its own tiles up.
  Evict(0, nullptr, 0, nullptr);
  return &m_window;
}

bool rmapTileCache_C::Fill(RasterMapImage_S& image, int level, const Box& need, int viewW, int viewH)
{
  const int w = rmapScaledSide(image.width, level), h = rmapScaledSide(image.height, level);
  const int tilesX = (w + m_side - 1) / m_side, tilesY = (h + m_side - 1) / m_side;
  // The margin: three quarters of the view on every side, less while the
  // box would take more than half the bound. Skipping the rows above costs
  // the same for a narrow box as for a wide one, so one pass with a margin is
  // far cheaper than a pass for each step of a pan; the margin stays moderate
  // because every decoded pixel is fresh memory to fill.
  const size_t budget = std::max(m_limit / 2, BoxBytes(image, level, need));
  // Margins are whole tiles, rounded up: a view 1000 wide asks for 750 pixels, which at side 128
  // is 6 tiles.
  int mx = (viewW * 3 / 4 + m_side - 1) / m_side, my = (viewH * 3 / 4 + m_side - 1) / m_side;
  Box box = need;
  for (;;) {
    box = {std::max(0, need.x0 - mx), std::max(0, need.y0 - my), std::min(tilesX, need.x1 + mx),
           std::min(tilesY, need.y1 + my)};
    // The budget is at least the size of need and the loop also stops at zero margins, so
    // shrinking never cuts into need.
    if ((mx == 0 && my == 0) || BoxBytes(image, level, box) <= budget)
      break;
    (mx >= my ? mx : my) -= 1;
  }
  // The missing tiles and the box around them that the pass decodes.
  Box miss{box.x1, box.y1, box.x0, box.y0};
  size_t room = 0;
  for (int ty = box.y0; ty < box.y1; ++ty)
    for (int tx = box.x0; tx < box.x1; ++tx)
      if (!m_tiles.count(Key(&image, level, tx, ty))) {
        // miss starts inside out, so the first missing tile sets all four sides. Window calls Fill
        // only when a tile of need is missing, so there is one.
        miss = {std::min(miss.x0, tx), std::min(miss.y0, ty), std::max(miss.x1, tx + 1), std::max(miss.y1, ty + 1)};
        room += TileBytes(image, level, tx, ty);
      }
  // Room is made before the new tiles are allocated. Held tiles of the margin may go here too,
  // which is why the loop below looks in m_tiles again.
  Evict(room, &image, level, &need);
  const int mw = miss.x1 - miss.x0;
  std::vector<plat::Image> fresh(size_t(mw) * size_t(miss.y1 - miss.y0));
  for (int ty = miss.y0; ty < miss.y1; ++ty)
    for (int tx = miss.x0; tx < miss.x1; ++tx)
      if (!m_tiles.count(Key(&image, level, tx, ty)) &&
          !fresh[size_t(ty - miss.y0) * mw + size_t(tx - miss.x0)].Create(
              std::min(m_side, w - tx * m_side), std::min(m_side, h - ty * m_side), 3))
        return false;
  const int left = miss.x0 * m_side, top = miss.y0 * m_side;
  const plat::ImageResult r = rmapJpegDecodeWindow(
      image.imagePath, level, left, top, std::min(w, miss.x1 * m_side), std::min(h, miss.y1 * m_side),
      [&](int y, const uint8_t* rgb) {
        // y counts from the top of the level: at side 128, row 300 is row 44 of tile row 2. Tiles
        // already held have an empty image in fresh and are skipped.
        const size_t row = size_t(y / m_side - miss.y0) * mw;
        const int ry = y % m_side;
        for (int i = 0; i < mw; ++i) {
          plat::Image& t = fresh[row + size_t(i)];
          if (!t.IsEmpty())
            std::memcpy(t.Row(ry), rgb + size_t(i) * m_side * 3, size_t(t.Width()) * 3);
        }
      });
  ++m_passes;
  if (!r.ok()) {
    // The mark makes later calls of Tiled and Window return early, so the picture's tiles would
    // only take up room.
    image.decodeFailed = true;
    Drop(image);
    return false;
  }
  for (int ty = miss.y0; ty < miss.y1; ++ty)
    for (int tx = miss.x0; tx < miss.x1; ++tx) {
      plat::Image& px = fresh[size_t(ty - miss.y0) * mw + size_t(tx - miss.x0)];
      if (px.IsEmpty())
        continue;
      // Counted before the move takes px away. The key is new to the map, so no bytes are counted
      // twice.
      m_held += px.Stride() * size_t(px.Height());
      Tile& t = m_tiles[Key(&image, level, tx, ty)];
      t.px = std::move(px);
      t.used = m_clock;
    }
  return true;
}

// The limit can still be exceeded afterwards when keep is set, because the tiles in that box are
// not candidates.
void rmapTileCache_C::Evict(size_t room, const RasterMapImage_S* keepImage, int keepLevel, const Box* keep)
{
  if (m_held + room <= m_limit)
    return;
  std::vector<std::pair<uint64_t, Key>> order;
  order.reserve(m_tiles.size());
  for (const auto& [key, tile] : m_tiles) {
    const auto& [img, level, tx, ty] = key;
    if (keep && img == keepImage && level == keepLevel && tx >= keep->x0 && tx < keep->x1 && ty >= keep->y0 &&
        ty < keep->y1)
      continue;
    order.emplace_back(tile.used, key);
  }
  // Oldest stamp first; tiles last drawn by the same view share a stamp and go in key order.
  std::sort(order.begin(), order.end());
  for (const auto& [used, key] : order) {
    if (m_held + room <= m_limit)
      break;
    auto it = m_tiles.find(key);
    m_held -= it->second.px.Stride() * size_t(it->second.px.Height());
    m_tiles.erase(it);
  }
}

void rmapTileCache_C::Drop(const RasterMapImage_S& image)
{
  for (auto it = m_tiles.begin(); it != m_tiles.end();)
    if (std::get<0>(it->first) == &image) {
      m_held -= it->second.px.Stride() * size_t(it->second.px.Height());
      it = m_tiles.erase(it);
    } else {
      ++it;
    }
}
