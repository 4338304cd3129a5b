// Windows bitmaps, our own reader and writer. Read: the core (12-byte) and
// info headers up to version 5, 1, 4 and 8 bits with a palette, 16, 24 and 32
// bits, plain or with bit-field masks, bottom-up or top-down. Compressed
// (RLE, embedded JPEG or PNG) bitmaps are refused as unsupported. Written:
// 24 bits for RGB, 32 bits with an alpha mask (version 4 header) for RGBA.
// Every field is read with explicit little-endian helpers and every offset
// is checked against the data before it is used.
#include <cstring>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

// The compression values DecodeBmp accepts; EncodeBmp writes the first two.
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v)
{
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// One channel of a bit-field mask: where it starts and how many bits it has.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  void Set(uint32_t m)
  {
    mask = m;
    shift = bits = 0;
    if (!m) return;
    // A zero mask has to return before this loop, which ends only at a set bit. Mask 0x7C00 gives
    // shift 10 and bits 5.
    while (!(m & 1)) {
      m >>= 1;
      ++shift;
    }
    while (m & 1) {
      m >>= 1;
      ++bits;
    }
  }
  uint8_t Get(uint32_t v) const
  {
    if (!bits) return 0;
    uint32_t x = (v & mask) >> shift;
    // Wide channels keep their top 8 bits, so a 10-bit value is shifted right by 2.
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    // Narrow channels are stretched so that the largest value becomes 255: with 5 bits, 31 gives
    // 255 and 16 gives 131.
    return uint8_t(x * 255 / ((1u << bits) - 1));
  }
};

}  // namespace

// Works in one pass: header, masks, palette, then pixels. Each check that can refuse the data
// comes before the pixel loop, which therefore tests no bounds itself.
ImageResult DecodeBmp(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  // 26 is the 14-byte file header plus the smallest (12-byte) info header, so the fixed reads
  // below stay inside the data.
  if (size < 26) return ImageResult::Fail(ImageStatus::Corrupt, "bitmap header cut short");
  uint32_t pixelOffset = Le32(data + 10);
  uint32_t headerSize = Le32(data + 14);
  if (headerSize < 12 || uint64_t(14) + headerSize > size)
    return ImageResult::Fail(ImageStatus::Corrupt, "bitmap header cut short");
  const uint8_t* h = data + 14;
  // 64 bits wide, so that negating the lowest 32-bit height cannot overflow.
  int64_t width, height;
  unsigned bits;
  uint32_t compression = kBiRgb, colorsUsed = 0;
  // Core headers hold width and height as unsigned 16-bit values, so they cannot be top-down, and
  // their palette entries take 3 bytes instead of 4.
  bool core = headerSize < 16;
  if (core) {
    width = Le16(h + 4);
    height = Le16(h + 6);
    bits = Le16(h + 10);
  } else {
    if (headerSize < 40 && headerSize != 16 && headerSize != 64)
      return ImageResult::Fail(ImageStatus::Unsupported, "bitmap header size");
    width = int32_t(Le32(h + 4));
    height = int32_t(Le32(h + 8));
    bits = Le16(h + 14);
    // The shorter headers end before these fields, which then keep their defaults: no compression
    // and a full palette.
    if (headerSize >= 20) compression = Le32(h + 16);
    if (headerSize >= 36) colorsUsed = Le32(h + 32);
  }
  bool topDown = height < 0;
  if (topDown) height = -height;
  ImageResult sized = CheckSize(width, height, options);
  if (!sized.ok()) return sized;

  // Masks follow a 40-byte header; later headers hold them themselves.
  Field red, green, blue, alpha;
  // Where the palette starts; masks that follow a 40-byte header push it further back.
  size_t paletteAt = 14 + size_t(headerSize);
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bits != 16 && bits != 32) return ImageResult::Fail(ImageStatus::Corrupt, "bit fields need 16 or 32 bits");
    const uint8_t* m = h + 40;
    size_t masks = compression == kBiAlphaBitfields ? 4 : 3;
    if (headerSize == 40) {
      if (paletteAt + masks * 4 > size) return ImageResult::Fail(ImageStatus::Corrupt, "bitmap masks cut short");
      paletteAt += masks * 4;
    } else if (headerSize < 40 + masks * 4) {
      return ImageResult::Fail(ImageStatus::Unsupported, "bitmap header size");
    }
    red.Set(Le32(m));
    green.Set(Le32(m + 4));
    blue.Set(Le32(m + 8));
    // With three masks, a fourth is read only if the header reaches byte 56, where the alpha mask
    // ends; a 52-byte header stops after blue.
    if (masks == 4 || headerSize >= 56) alpha.Set(Le32(m + 12));
  } else if (compression != kBiRgb) {
    return ImageResult::Fail(ImageStatus::Unsupported, "compressed bitmap");
  } else if (bits == 16) {
    red.Set(0x7C00);
    green.Set(0x03E0);
    blue.Set(0x001F);
  } else if (bits == 32) {
    // Alpha stays unset here, so the fourth byte of a plain 32-bit pixel is ignored and the result
    // is RGB.
    red.Set(0x00FF0000);
    green.Set(0x0000FF00);
    blue.Set(0x000000FF);
  }
  // Must come before the palette code, which shifts by bits and takes any depth up to 8 as
  // indexed.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return ImageResult::Fail(ImageStatus::Unsupported, "bitmap bit depth");

  uint8_t palette[256][3];
  // Pixels may index past a short palette; those entries stay black.
  std::memset(palette, 0, sizeof palette);
  if (bits <= 8) {
    uint32_t count = colorsUsed ? colorsUsed : (1u << bits);
    // Keeps the copy below within the 256 entries, whatever count the header claims.
    if (count > (1u << bits)) count = 1u << bits;
    size_t entry = core ? 3 : 4;
    if (paletteAt > size || (size - paletteAt) / entry < count)
      return ImageResult::Fail(ImageStatus::Corrupt, "bitmap palette cut short");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = data + paletteAt + i * entry;
      palette[i][0] = p[2];
      palette[i][1] = p[1];
      palette[i][2] = p[0];
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
  uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
  // Dividing instead of multiplying avoids overflow; it needs a width of at least 1, or rowBytes
  // would be 0.
  if (pixelOffset > size || (size - pixelOffset) / rowBytes < uint64_t(height))
    return ImageResult::Fail(ImageStatus::Corrupt, "bitmap pixels cut short");
  bool hasAlpha = alpha.bits > 0;
  if (!out.Create(int(width), int(height), hasAlpha ? 4 : 3)) return ImageResult::Fail(ImageStatus::NoMemory);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* s = data + pixelOffset + size_t(y) * rowBytes;
    uint8_t* d = out.Row(int(topDown ? y : height - 1 - y));
    for (int64_t x = 0; x < width; ++x, d += out.Channels()) {
      switch (bits) {
      case 1:
      case 4:
      case 8: {
        unsigned perByte = 8 / bits;
        unsigned byte = s[x / perByte];
        // The leftmost pixel sits in the highest bits: at 4 bits, even x shifts by 4 and odd x by
        // 0.
        unsigned shift = 8 - bits * (unsigned(x % perByte) + 1);
        unsigned index = (byte >> shift) & ((1u << bits) - 1);
        std::memcpy(d, palette[index], 3);
        break;
      }
      case 24:
        d[0] = s[x * 3 + 2];
        d[1] = s[x * 3 + 1];
        d[2] = s[x * 3];
        break;
      default: {
        uint32_t v = bits == 16 ? Le16(s + x * 2) : Le32(s + x * 4);
        d[0] = red.Get(v);
        d[1] = green.Get(v);
        d[2] = blue.Get(v);
        if (hasAlpha) d[3] = alpha.Get(v);
        break;
      }
      }
    }
  }
  return ImageResult();
}

// Writes no palette, so the pixels directly follow the header, at byte 54 for RGB and 122 for
// RGBA.
ImageResult EncodeBmp(const Image& image, std::vector<uint8_t>& out)
{
  bool rgba = image.HasAlpha();
  uint32_t headerSize = rgba ? 108 : 40;
  unsigned bits = rgba ? 32 : 24;
  uint64_t rowBytes = ((uint64_t(image.Width()) * bits + 31) / 32) * 4;
  uint64_t pixelOffset = 14 + headerSize;
  uint64_t total = pixelOffset + rowBytes * uint64_t(image.Height());
  // The file size field holds only 32 bits.
  if (total > 0xFFFFFFFFu) return ImageResult::Fail(ImageStatus::TooLarge, "bitmap over 4 GiB");
  try {
    // The zero fill also supplies the row padding and every header field not set below.
    out.assign(size_t(total), 0);
  } catch (...) {
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, uint32_t(total));
  Put32(p + 10, uint32_t(pixelOffset));
  uint8_t* h = p + 14;
  Put32(h, headerSize);
  Put32(h + 4, uint32_t(image.Width()));
  Put32(h + 8, uint32_t(image.Height()));  // positive: rows bottom-up
  Put16(h + 12, 1);
  Put16(h + 14, bits);
  Put32(h + 16, rgba ? kBiBitfields : kBiRgb);
  Put32(h + 20, uint32_t(rowBytes * uint64_t(image.Height())));
  Put32(h + 24, 2835);  // 72 dpi
  Put32(h + 28, 2835);
  // These masks lie inside the 108-byte header, where DecodeBmp looks for them, and match the B,
  // G, R, A byte order written below.
  if (rgba) {
    Put32(h + 40, 0x00FF0000);
    Put32(h + 44, 0x0000FF00);
    Put32(h + 48, 0x000000FF);
    Put32(h + 52, 0xFF000000);
    Put32(h + 56, 0x73524742);  // 'sRGB'
  }
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* s = image.Row(y);
    // Set afresh for each row, which skips the padding and puts the top row last.
    uint8_t* d = p + pixelOffset + size_t(image.Height() - 1 - y) * rowBytes;
    for (int x = 0; x < image.Width(); ++x, s += image.Channels()) {
      *d++ = s[2];
      *d++ = s[1];
      *d++ = s[0];
      if (rgba) *d++ = s[3];
    }
  }
  return ImageResult();
}

}  // namespace plat::codec
