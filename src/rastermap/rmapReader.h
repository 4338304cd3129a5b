// Readers of the two raster map calibration formats found in the raster map
// folder: the program's own ".gmi" files and OziExplorer ".map" files. A
// reader turns one file into a RasterMapImage_S (picture path and size,
// calibration, geographic bounds); the picture's pixels are decoded later,
// at its first draw (rmapLayer.h).
//
// Every failure (header, size, picture, too few points, a fit that gives no
// finite bounds) only means "skip this file": the readers return null and
// report nothing. Lines are read as the program always read them: at most
// 4095 bytes at a time, cut at the first byte outside 0x20-0x7E.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MapCalib.h"
#include "platImage.h"

struct RasterMapImage_S {
  std::unique_ptr<MapCalib_C> calib;
  std::string imagePath;  // UTF-8
  int width = 0;
  int height = 0;
  // Pixel (0, 0) and pixel (width, height) through the calibration; a rotated
  // map is drawn north-up inside these bounds.
  double lonLeft = 0, lonRight = 0;
  double latTop = 0, latBottom = 0;

  // Decoded at the first draw that needs it and kept; a picture that does
  // not decode then is never tried again. A large JPEG shown near full size
  // is not decoded here but by parts, into the layer's tile cache
  // (rmapTileCache.h), which sets decodeFailed too.
  plat::Image pixels;
  bool decodeTried = false;
  bool decodeFailed = false;
  // Reduced copies: reduced[k] is 1 / 2^(k+1) of the picture (empty until a
  // draw needs it). A JPEG shown reduced is decoded straight at 1/2, 1/4 or
  // 1/8 (the decoder's DCT scaling); further halvings are box-filtered.
  std::vector<plat::Image> reduced;
};

// One line of at most 4095 bytes (longer lines come in pieces), up to its
// first byte outside 0x20-0x7E; empty at the end of the file.
std::string rmapReadLine(FILE* file);

// What a calibration file says, before its picture is looked at.
struct rmapCalibFile_S {
  std::string image;  // as written in the file
  int width = 0;      // .gmi only: the size the picture must have
  int height = 0;
  std::vector<MapCalibPoint_S> points;
};

// Line-level parsers (the fuzz target drives them over memory).
bool rmapParseGmi(FILE* file, rmapCalibFile_S& out);
bool rmapParseOzi(FILE* file, rmapCalibFile_S& out);

// The picture a .map file names: the path when it exists; a relative path
// against the .map file's folder; a missing absolute one (a Windows drive
// path too) by its file name in that folder, matched without regard to case.
// Empty when nothing is found.
std::string rmapResolveOziImage(const std::string& mapPath, const std::string& written);

// The picture's size when it is a regular file whose header reads and whose
// size lies within the image layer's limits.
bool rmapProbeImage(const std::string& path, int& width, int& height);

// Readers of whole files (UTF-8 paths); null when the file is to be skipped.
std::unique_ptr<RasterMapImage_S> rmapLoadGmi(const std::string& path);
std::unique_ptr<RasterMapImage_S> rmapLoadOzi(const std::string& path);
// The record for a picture of that size and those points; null when the
// calibration gives no finite bounds.
std::unique_ptr<RasterMapImage_S> rmapBuildImage(const std::string& imagePath, int width, int height,
                                                 const std::vector<MapCalibPoint_S>& points);
