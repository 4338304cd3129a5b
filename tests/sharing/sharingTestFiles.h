// Real JPEG files for the upload tests, made with the image layer.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platImage.h"

namespace sharetest {

// A w x h JPEG with a gradient; its bytes, empty on failure.
inline std::string MakeJpeg(const std::string& path, int w = 64, int h = 48)
{
  plat::Image image;
  if (!image.Create(w, h, 3))
    return std::string();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.Pixel(x, y);
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t(x ^ y);
    }
  std::vector<uint8_t> bytes;
  if (!plat::EncodeImage(image, plat::ImageFormat::Jpeg, bytes).ok())
    return std::string();
  const std::string text(bytes.begin(), bytes.end());
  std::ofstream(path, std::ios::binary) << text;
  return text;
}

}  // namespace sharetest
