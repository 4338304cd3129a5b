// Fuzzes the JPEG reader (libjpeg-turbo). A decoded file is also turned
// losslessly (the transform the last byte picks); what that gives must decode
// too.
// See image_reader.h for what is fed and checked.
#include "image_reader.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = WithMark(data, size, {plat::ImageFormat::Jpeg}, "\xFF\xD8\xFF", 3);
  plat::Image image;
  const bool decoded = DecodeChecked(bytes, image);
  (void)decoded;
  if (decoded && size >= 1) {
    const auto op = static_cast<plat::JpegTransform>(data[size - 1] % 8);
    std::vector<uint8_t> turned;
    if (plat::TransformJpeg(bytes.data(), bytes.size(), op, turned, (data[size - 1] & 8) != 0).ok()) {
      plat::Image t;
      Check(DecodeChecked(turned, t));
    }
  }
  return 0;
}
