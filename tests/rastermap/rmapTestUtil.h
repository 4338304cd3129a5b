// Helpers of the raster map tests: small generated pictures and calibration
// files in a fresh folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MapCalib.h"

namespace rmaptest {

// A PNG of one colour; false when it could not be written.
bool WritePng(const std::string& path, int width, int height, uint8_t r = 200, uint8_t g = 30, uint8_t b = 30);

// A .gmi text: header, picture name, size, the point lines and any extra
// lines as given.
std::string GmiText(const std::string& image, int width, int height, const std::vector<MapCalibPoint_S>& points,
                    const std::string& extra = "");

// An OziExplorer 2.2 .map text (WGS 84, Latitude/Longitude) naming the
// picture as written, with the points and blank point lines up to 30.
std::string OziText(const std::string& image, const std::vector<MapCalibPoint_S>& points);
// One point line in OziExplorer's layout.
std::string OziPointLine(int index, const MapCalibPoint_S& p);

}  // namespace rmaptest
