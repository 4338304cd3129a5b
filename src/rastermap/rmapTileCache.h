// Decoded parts of large JPEG map pictures, held as square tiles per level of
// reduction within a memory bound. The raster layer (rmapLayer.h) asks for
// the part of a picture a paint shows; missing tiles are decoded in one pass
// of the windowed reader (rmapJpegWindow.h) together with a margin of tiles
// around the view (three quarters of the view on each side, within half the
// bound), so that panning draws from tiles already decoded. The least
// recently drawn tiles give way when the bound is reached.
//
// A level here is the decoder's DCT scale: level k is the picture at
// 1 / 2^k, k from 0 to 3, exactly as a whole decode at that scale gives it.
// Smaller pictures, other formats and JPEGs the windowed reader does not
// take keep the layer's whole-picture path. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "platImage.h"
#include "rmapJpegWindow.h"
#include "rmapReader.h"

class rmapTileCache_C {
public:
  // Half the bound holds a 1920 x 1080 view at 1:1 with its whole margin.
  static constexpr size_t kDefaultLimit = size_t(96) << 20;
  static constexpr int kDefaultTileSide = 128;
  // The coarsest level the decoder reaches by DCT scaling (1/8).
  static constexpr int kMaxLevel = 3;

  explicit rmapTileCache_C(size_t limitBytes = kDefaultLimit, int tileSide = kDefaultTileSide);

  // Whether the picture is drawn from tiles at the level: a windowable JPEG
  // of the size its calibration says, whose whole copy at that level would
  // take more than a quarter of the bound.
  bool Tiled(const RasterMapImage_S& image, int level);

  // The part [left, right) x [top, bottom) of the picture at the level (in
  // that level's pixels, cut to its size), put together from tiles; valid
  // until the next call. Null when nothing of it lies inside or the picture
  // does not decode; a picture that fails is marked decodeFailed and its
  // tiles are dropped.
  const plat::Image* Window(RasterMapImage_S& image, int level, int left, int top, int right, int bottom);

  size_t BytesHeld() const { return m_held; }
  size_t Limit() const { return m_limit; }
  // Decoding passes run so far.
  int Passes() const { return m_passes; }

private:
  // Tile coordinates, end exclusive.
  struct Box {
    int x0, y0, x1, y1;
  };
  using Key = std::tuple<const RasterMapImage_S*, int, int, int>;  // picture, level, tile x, tile y
  struct Tile {
    plat::Image px;
    uint64_t used = 0;
  };

  size_t TileBytes(const RasterMapImage_S& image, int level, int tx, int ty) const;
  size_t BoxBytes(const RasterMapImage_S& image, int level, const Box& b) const;
  // Decodes the missing tiles of `need` and of a margin around it in one
  // pass (view: the size of the part asked for).
  bool Fill(RasterMapImage_S& image, int level, const Box& need, int viewW, int viewH);
  // Drops the least recently used tiles, never those of `keep` (the picture,
  // level and box a paint needs), until `room` more bytes fit the bound.
  void Evict(size_t room, const RasterMapImage_S* keepImage, int keepLevel, const Box* keep);
  void Drop(const RasterMapImage_S& image);

  size_t m_limit;
  int m_side;
  size_t m_held = 0;
  uint64_t m_clock = 0;
  int m_passes = 0;
  std::map<Key, Tile> m_tiles;
  // Per picture: windowable and of the calibrated size.
  std::map<const RasterMapImage_S*, bool> m_probes;
  plat::Image m_window;
};
