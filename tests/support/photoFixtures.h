// Test photos made on the spot (never downloaded samples) and the outside
// readers that check what our code wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "missingTool.h"
#include "platExif.h"
#include "platImage.h"
#include "toolRunner.h"

namespace phototest {

// The outside checker's path; the test is skipped without it, unless CI
// asks for every tool (then it fails).
#define PHOTO_NEED_TOOL(var, name) MIRELTA_NEED_TOOL(var, name)

// A picture with a gradient and a bright corner block (top left), so turns
// and sizes can be told apart.
inline plat::Image Picture(int w, int h)
{
  plat::Image img;
  img.Create(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = img.Pixel(x, y);
      const bool corner = x < w / 4 && y < h / 4;
      p[0] = corner ? 250 : uint8_t(x * 200 / w);
      p[1] = corner ? 250 : uint8_t(y * 200 / h);
      p[2] = corner ? 250 : 40;
    }
  return img;
}

inline std::vector<uint8_t> Le(std::initializer_list<uint32_t> rationals)
{
  std::vector<uint8_t> o;
  for (uint32_t v : rationals)
    for (int i = 0; i < 4; i++) o.push_back(uint8_t(v >> (8 * i)));
  return o;
}

inline void SetText(plat::ExifBlock& b, plat::ExifIfd ifd, uint16_t id, const std::string& text)
{
  b.Set(ifd, id, plat::kExifAscii, uint32_t(text.size() + 1), text.c_str(), text.size() + 1);
}

inline void SetShort(plat::ExifBlock& b, plat::ExifIfd ifd, uint16_t id, uint16_t v)
{
  const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
  b.Set(ifd, id, plat::kExifShort, 1, bytes, 2);
}

// A camera's usual tags: make, model, orientation, shot time, exposure data.
inline plat::ExifBlock CameraBlock(const std::string& shot, int orientation = 1, bool bigEndian = false)
{
  using plat::ExifIfd;
  plat::ExifBlock b;
  b.bigEndian = bigEndian;
  SetText(b, ExifIfd::Ifd0, 271, "Mirelta");
  SetText(b, ExifIfd::Ifd0, 272, "TestCam 1");
  SetShort(b, ExifIfd::Ifd0, 274, uint16_t(orientation));
  if (!shot.empty()) SetText(b, ExifIfd::Exif, 36867, shot);
  const auto exposure = Le({1, 125});
  b.Set(ExifIfd::Exif, 33434, plat::kExifRational, 1, exposure.data(), exposure.size());
  const auto fnum = Le({28, 10});
  b.Set(ExifIfd::Exif, 33437, plat::kExifRational, 1, fnum.data(), fnum.size());
  SetShort(b, ExifIfd::Exif, 34855, 200);
  SetShort(b, ExifIfd::Exif, 37385, 9);
  const auto focal = Le({50, 1});
  b.Set(ExifIfd::Exif, 37386, plat::kExifRational, 1, focal.data(), focal.size());
  const auto bias = Le({uint32_t(-2), 3});
  b.Set(ExifIfd::Exif, 37380, plat::kExifSRational, 1, bias.data(), bias.size());
  return b;
}

// A JPEG of w x h with the block (none when it has no items).
inline std::vector<uint8_t> Jpeg(int w, int h, const plat::ExifBlock& block, int quality = 90)
{
  std::vector<uint8_t> bytes, out;
  plat::EncodeOptions opt;
  opt.jpegQuality = quality;
  plat::EncodeImage(Picture(w, h), plat::ImageFormat::Jpeg, bytes, opt);
  if (block.items.empty() && block.thumbnail.empty()) return bytes;
  if (plat::WriteExif(bytes.data(), bytes.size(), block, out) != plat::ExifStatus::Ok) return {};
  return out;
}

// Runs a checker and gives its standard output.
inline std::string ToolOutput(const std::vector<std::string>& argv, const std::string& scratchDir)
{
  const std::string out = scratchDir + "/tool.out", err = scratchDir + "/tool.err";
  if (testenv::RunTool(argv, out, err) != 0) return "<failed>";
  std::string text;
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The value exiftool prints for a tag with -n -s3 (trailing line feed cut).
inline std::string ExifToolTag(const std::string& exiftool, const std::string& file, const std::string& tag,
                               const std::string& scratchDir)
{
  std::string v = ToolOutput({exiftool, "-n", "-s3", "-" + tag, file}, scratchDir);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

}  // namespace phototest
