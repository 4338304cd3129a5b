// The body every image reader target shares: the input is a picture file of
// the target's format, decoded through the image layer's public entry point
// with small limits.
//
// So that mutations stay with the reader under test, an input that does not
// start with one of the format's marks gets the first mark written over its
// first bytes.
//
// Checked beyond "no crash":
// - a decoded picture is within the limits, 3 or 4 channels, rows on 4-byte
//   boundaries, every byte readable; a failure leaves the image empty with a
//   failure status;
// - decoding again gives the same result and the same pixels;
// - a picture one pixel wider than a tighter limit allows is refused as too
//   large;
// - a decoded picture written as PNG reads back with the same pixels.
// Each target may add its own checks through FUZZ_IMAGE_EXTRA.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platImage.h"

namespace fuzzimage {

inline bool SamePixels(const plat::Image& a, const plat::Image& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() != b.Channels()) return false;
  const size_t row = size_t(a.Width()) * size_t(a.Channels());
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), row) != 0) return false;
  return true;
}

// Decodes with the checks above; the input with its mark in `bytes`.
inline bool DecodeChecked(const std::vector<uint8_t>& bytes, plat::Image& image)
{
  plat::DecodeOptions options;
  options.maxSide = 1024;
  options.maxPixels = 1u << 18;
  const plat::ImageResult r = plat::DecodeImage(bytes.data(), bytes.size(), image, options);
  Check(std::memchr(r.detail, 0, sizeof r.detail) != nullptr);
  if (!r.ok()) {
    Check(image.IsEmpty() && r.status != plat::ImageStatus::Ok);
    return false;
  }
  Check(!image.IsEmpty());
  const int w = image.Width(), h = image.Height();
  Check(w >= 1 && h >= 1 && w <= options.maxSide && h <= options.maxSide);
  Check(uint64_t(w) * uint64_t(h) <= options.maxPixels);
  Check(image.Channels() == 3 || image.Channels() == 4);
  Check(image.Stride() % 4 == 0 && image.Stride() >= size_t(w) * size_t(image.Channels()));
  unsigned sum = 0;
  for (int y = 0; y < h; ++y) sum += image.Row(y)[0] + image.Row(y)[size_t(w) * image.Channels() - 1];
  (void)sum;

  plat::Image again;
  const plat::ImageResult r2 = plat::DecodeImage(bytes.data(), bytes.size(), again, options);
  Check(r2.ok() && SamePixels(image, again));

  if (w > 1) {
    plat::DecodeOptions tight = options;
    tight.maxSide = w - 1;
    plat::Image small;
    const plat::ImageResult r3 = plat::DecodeImage(bytes.data(), bytes.size(), small, tight);
    Check(r3.status == plat::ImageStatus::TooLarge && small.IsEmpty());
  }

  std::vector<uint8_t> png;
  Check(plat::EncodeImage(image, plat::ImageFormat::Png, png).ok());
  plat::Image back;
  Check(plat::DecodeImage(png.data(), png.size(), back, options).ok() && SamePixels(image, back));
  return true;
}

// The input, with the format's mark in front when it has none of them.
inline std::vector<uint8_t> WithMark(const uint8_t* data, size_t size, std::initializer_list<plat::ImageFormat> formats,
                                     const char* mark, size_t markSize)
{
  std::vector<uint8_t> bytes(data, data + size);
  const plat::ImageFormat f = plat::DetectImageFormat(data, size);
  for (plat::ImageFormat want : formats)
    if (f == want) return bytes;
  if (bytes.size() < markSize) bytes.resize(markSize);
  std::memcpy(bytes.data(), mark, markSize);
  return bytes;
}

}  // namespace fuzzimage
