// Fuzzes our own BMP reader.
// See image_reader.h for what is fed and checked.
#include "image_reader.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = WithMark(data, size, {plat::ImageFormat::Bmp}, "BM", 2);
  // The reader takes a file from 26 bytes on.
  if (bytes.size() < 26) bytes.resize(26);
  plat::Image image;
  const bool decoded = DecodeChecked(bytes, image);
  (void)decoded;
  return 0;
}
