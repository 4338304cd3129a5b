// Reading a window of a large JPEG map picture without decoding the rest:
// libjpeg-turbo skips the rows above the window (entropy decoding only, no
// inverse DCT or colour conversion) and converts only the columns of the
// window (jpeg_crop_scanline). The rows come out one at a time, so the caller
// puts them where they belong (the tile cache, rmapTileCache.h) and no copy of
// the whole window is ever held here.
//
// The pixels are those of a whole decode at the same scale by the image layer
// (platImage.h): the same library settings, and a margin of one iMCU left and
// right of the window is decoded and dropped, because the smooth chroma
// upsampling treats the edges of a cropped row as the picture's edges.
//
// Only sequential JPEGs in a colour space that converts to RGB are read this
// way: a progressive file holds every scan's coefficients of the whole picture
// in memory anyway, and CMYK needs the image layer's conversion. Such files,
// and files that do not end in an end-of-image marker (cut short), are left
// to the whole decode, which refuses the cut ones as before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platImage.h"

struct rmapJpegInfo_S {
  int width = 0;
  int height = 0;
  // A sequential JPEG with RGB output, complete to its end-of-image marker.
  bool windowable = false;
};

// The header of the JPEG file; false when it is no JPEG or cannot be read.
bool rmapJpegProbe(const std::string& path, rmapJpegInfo_S& out);

// The size of the picture decoded at 1 / 2^scaleLog2 (0 .. 3), as libjpeg
// rounds it: up.
inline int rmapScaledSide(int side, int scaleLog2) { return (side + (1 << scaleLog2) - 1) >> scaleLog2; }

// Decodes columns [left, right) of rows [top, bottom) of the picture at
// 1 / 2^scaleLog2 (coordinates at that scale, inside the scaled picture)
// and hands each row to the sink: y and the row's RGB bytes from column
// left. Unsupported for a file that is not windowable; the codec's failure
// (Corrupt for damage met on the way) otherwise.
using rmapJpegRowSink = std::function<void(int y, const uint8_t* rgb)>;
plat::ImageResult rmapJpegDecodeWindow(const std::string& path, int scaleLog2, int left, int top, int right,
                                       int bottom, const rmapJpegRowSink& sink);
