// Fuzzes the TIFF reader (libtiff).
// See image_reader.h for what is fed and checked.
#include "image_reader.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = WithMark(data, size, {plat::ImageFormat::Tiff}, "II*\0", 4);
  plat::Image image;
  const bool decoded = DecodeChecked(bytes, image);
  (void)decoded;
  return 0;
}
