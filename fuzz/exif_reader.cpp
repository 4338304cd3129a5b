// Fuzzes the EXIF block reader with whole files (JPEG or TIFF bytes), and
// checks what it reads: every item holds exactly its count of values, a
// picture has a size, and the block written back into the same bytes reads
// back as the same items and thumbnail, with the JPEG data from the first
// frame header on left as it was.
//
// Input: the file's bytes as they are. Seeds are small JPEGs and TIFFs in
// both byte orders with IFD0, Exif, GPS and thumbnail directories.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "platExif.h"

namespace {

using Key = std::tuple<int, uint16_t, uint16_t, uint32_t, std::vector<uint8_t>>;

std::vector<Key> Keys(const plat::ExifBlock& b)
{
  std::vector<Key> k;
  for (const plat::ExifItem& it : b.items) k.emplace_back(int(it.ifd), it.id, it.type, it.count, it.bytes);
  std::sort(k.begin(), k.end());
  return k;
}

}  // namespace

// The file reader, which reads a TIFF's directories where they stand and
// no more than a head of anything else, reads what the bytes held in memory
// give.
void CheckFileReader(const uint8_t* data, size_t size, plat::ExifStatus status, const plat::ExifBlock& block)
{
  const int fd = fuzzcheck::MemoryFile("exif", data, size);
  if (fd < 0) return;
  plat::ExifBlock file;
  const plat::ExifStatus s = plat::ReadExifFile("/proc/self/fd/" + std::to_string(fd), file);
  close(fd);
  // Past its first 64 KB a file that is neither JPEG nor TIFF is not read.
  const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  const bool tiff = size >= 4 && (data[0] == 'I' || data[0] == 'M');
  if (size > (64u << 10) && !jpeg && !tiff) return;
  Check(s == status);
  Check(Keys(file) == Keys(block));
  Check(file.thumbnail == block.thumbnail && file.whole == block.whole);
  Check(file.width == block.width && file.height == block.height && file.container == block.container);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  plat::ExifBlock block;
  const plat::ExifStatus status = plat::ReadExif(data, size, block);
  CheckFileReader(data, size, status, block);
  if (status != plat::ExifStatus::Ok) {
    Check(block.items.empty());
    return 0;
  }
  Check(block.width > 0 && block.height > 0);
  for (const plat::ExifItem& it : block.items) {
    Check(it.bytes.size() == size_t(it.count) * size_t(plat::ExifTypeSize(it.type)));
    (void)it.Text();
    uint32_t n, d;
    it.Rational(0, &n, &d);
    (void)it.Uint(it.count ? it.count - 1 : 0);
  }
  std::vector<uint8_t> out;
  if (plat::WriteExif(data, size, block, out) != plat::ExifStatus::Ok) return 0;
  plat::ExifBlock back;
  Check(plat::ReadExif(out.data(), out.size(), back) == plat::ExifStatus::Ok);
  Check(Keys(back) == Keys(block));
  Check(back.thumbnail == block.thumbnail);
  Check(back.width == block.width && back.height == block.height);
  if (block.container == plat::ExifContainer::Jpeg) {
    const size_t a = plat::JpegFirstSof(data, size), b = plat::JpegFirstSof(out.data(), out.size());
    Check(a > 0 && b > 0 && size - a == out.size() - b && std::equal(data + a, data + size, out.data() + b));
  }
  return 0;
}
