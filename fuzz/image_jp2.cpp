// Fuzzes the JPEG 2000 reader (OpenJPEG), JP2 files and bare codestreams.
// See image_reader.h for what is fed and checked.
#include "image_reader.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = WithMark(data, size, {plat::ImageFormat::Jp2, plat::ImageFormat::J2k}, "\xFF\x4F\xFF\x51", 4);
  plat::Image image;
  const bool decoded = DecodeChecked(bytes, image);
  (void)decoded;
  return 0;
}
