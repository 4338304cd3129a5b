// The picture type, format detection, the dispatch to the codecs, file
// reading and replacing writes, and cropping.
#include "platImage.h"
#include "platExif.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platFileOps.h"
#include "platSaveFile.h"
#include "platImageCodecs.h"

namespace plat {

// ---- Results ----------------------------------------------------------------

ImageResult ImageResult::Fail(ImageStatus status, const char* detail)
{
  ImageResult r;
  r.status = status;
  if (detail) codec::SetDetail(r, detail);
  return r;
}

const char* ImageStatusText(ImageStatus status)
{
  switch (status) {
  case ImageStatus::Ok: return "ok";
  case ImageStatus::BadArgument: return "bad argument";
  case ImageStatus::OpenFailed: return "cannot read the file";
  case ImageStatus::WriteFailed: return "cannot write the file";
  case ImageStatus::UnknownFormat: return "unknown image format";
  case ImageStatus::Unsupported: return "unsupported image variant";
  case ImageStatus::Corrupt: return "damaged or truncated image";
  case ImageStatus::TooLarge: return "image too large";
  case ImageStatus::NoMemory: return "out of memory";
  }
  return "unknown error";
}

const char* ImageFormatName(ImageFormat format)
{
  switch (format) {
  case ImageFormat::Bmp: return "BMP";
  case ImageFormat::Gif: return "GIF";
  case ImageFormat::Jpeg: return "JPEG";
  case ImageFormat::Png: return "PNG";
  case ImageFormat::Tiff: return "TIFF";
  case ImageFormat::Jp2: return "JP2";
  case ImageFormat::J2k: return "J2K";
  case ImageFormat::Unknown: break;
  }
  return "unknown";
}

namespace codec {

// The options can tighten the built-in limits but not loosen them, since the smaller of the two
// counts. The sides are tested before the product, so the multiplication works on bounded values.
ImageResult CheckSize(int64_t width, int64_t height, const DecodeOptions& options)
{
  if (width <= 0 || height <= 0) return ImageResult::Fail(ImageStatus::Corrupt, "empty picture");
  int64_t maxSide = options.maxSide < kMaxImageSide ? options.maxSide : kMaxImageSide;
  uint64_t maxPixels = options.maxPixels < kMaxImagePixels ? options.maxPixels : kMaxImagePixels;
  if (width > maxSide || height > maxSide || uint64_t(width) * uint64_t(height) > maxPixels)
    return ImageResult::Fail(ImageStatus::TooLarge);
  return ImageResult();
}

void SetDetail(ImageResult& result, const char* text)
{
  // Text too long for the fixed buffer is cut, with one byte kept for the closing zero. A null
  // text gives an empty detail.
  size_t n = text ? std::strlen(text) : 0;
  if (n >= sizeof(result.detail)) n = sizeof(result.detail) - 1;
  if (n) std::memcpy(result.detail, text, n);
  result.detail[n] = 0;
}

// Turns a failed allocation into false, with out left as it was. With n at 0, bytes may be null.
bool AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t n)
{
  if (n == 0) return true;
  try {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace codec

// ---- Image ------------------------------------------------------------------

Image::~Image() { Clear(); }

Image::Image(Image&& other) noexcept
    : data_(other.data_), width_(other.width_), height_(other.height_), channels_(other.channels_),
      stride_(other.stride_)
{
  // The emptied source no longer owns the pixels, so its destructor frees nothing.
  other.data_ = nullptr;
  other.width_ = other.height_ = other.channels_ = 0;
  other.stride_ = 0;
}

Image& Image::operator=(Image&& other) noexcept
{
  // Without this test, moving a picture onto itself would free its own pixels in Clear.
  if (this != &other) {
    Clear();
    data_ = other.data_;
    width_ = other.width_;
    height_ = other.height_;
    channels_ = other.channels_;
    stride_ = other.stride_;
    other.data_ = nullptr;
    other.width_ = other.height_ = other.channels_ = 0;
    other.stride_ = 0;
  }
  return *this;
}

// The old pixels go first, so a refused size or a failed allocation leaves an empty picture, not
// the former one. The new pixels start as zeros, alpha and row padding included.
bool Image::Create(int width, int height, int channels)
{
  Clear();
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  if (uint64_t(width) * uint64_t(height) > kMaxImagePixels) return false;
  if (channels != 3 && channels != 4) return false;
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 3 channels take 15 bytes and get a
  // stride of 16.
  size_t stride = (size_t(width) * channels + 3) & ~size_t(3);
  data_ = static_cast<uint8_t*>(std::calloc(size_t(height), stride));
  if (!data_) return false;
  width_ = width;
  height_ = height;
  channels_ = channels;
  stride_ = stride;
  return true;
}

bool Image::CopyFrom(const Image& other)
{
  if (this == &other) return true;
  if (other.IsEmpty()) {
    Clear();
    return true;
  }
  if (!Create(other.width_, other.height_, other.channels_)) return false;
  // One copy does for all rows, padding included, because the stride follows from width and
  // channels alone and is therefore the same in both pictures.
  std::memcpy(data_, other.data_, stride_ * size_t(height_));
  return true;
}

void Image::Clear()
{
  std::free(data_);
  data_ = nullptr;
  width_ = height_ = channels_ = 0;
  stride_ = 0;
}

// Packs the pixels from 4 to 3 channels within the same block, then shortens the block. A picture
// without alpha, or an empty one, is left alone.
void Image::DropAlpha()
{
  if (channels_ != 4) return;
  // The narrower stride follows the same rounding as Create, which CopyFrom relies on: a row 5
  // pixels wide goes from 20 bytes to 16.
  size_t stride = (size_t(width_) * 3 + 3) & ~size_t(3);
  // Each target byte lies at or before its source byte, so a forward walk
  // never overwrites a pixel it still has to read.
  for (int y = 0; y < height_; ++y) {
    const uint8_t* s = data_ + size_t(y) * stride_;
    uint8_t* d = data_ + size_t(y) * stride;
    for (int x = 0; x < width_; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
    // Clears old pixel bytes out of the new padding. It ends no later than the next source row
    // begins, so no unread pixel is touched.
    for (size_t pad = size_t(width_) * 3; pad < stride; ++pad) data_[size_t(y) * stride + pad] = 0;
  }
  channels_ = 3;
  stride_ = stride;
  // If realloc fails, the old block is still valid and merely larger than needed, so the picture
  // stays usable.
  void* smaller = std::realloc(data_, stride_ * size_t(height_));
  if (smaller) data_ = static_cast<uint8_t*>(smaller);
}

// Writes pixels only, not row padding; the alpha value is ignored for a picture of 3 channels.
void Image::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < width_; ++x, p += channels_) {
      p[0] = r;
      p[1] = g;
      p[2] = b;
      if (channels_ == 4) p[3] = a;
    }
  }
}

// ---- Formats ------------------------------------------------------------------

ImageFormat DetectImageFormat(const uint8_t* data, size_t size)
{
  if (!data) return ImageFormat::Unknown;
  // The length is passed in because some signatures contain zero bytes, where a string comparison
  // would stop early. Data shorter than a signature does not match it.
  auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ImageFormat::Gif;
  // Both byte orders are accepted, for classic TIFF (the asterisk) and for BigTIFF (the plus
  // sign).
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return ImageFormat::Tiff;
  if (starts("\0\0\0\x0CjP  \r\n\x87\n", 12)) return ImageFormat::Jp2;
  if (starts("\xFF\x4F\xFF\x51", 4)) return ImageFormat::J2k;
  // Two letters are a weak signature, so a minimum size is asked for as well. ProbeSmall depends
  // on it: it reads a BMP's height from bytes 22 to 25 without a length check of its own.
  if (starts("BM", 2) && size >= 26) return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

bool CanEncode(ImageFormat format)
{
  // Must agree with the cases EncodeImage handles; a format added in one place belongs in the
  // other.
  return format == ImageFormat::Bmp || format == ImageFormat::Jpeg || format == ImageFormat::Png ||
         format == ImageFormat::Tiff;
}

// The bytes decide which codec runs; no file name or extension is consulted.
ImageResult DecodeImage(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  out.Clear();
  ImageResult r;
  switch (DetectImageFormat(data, size)) {
  case ImageFormat::Jpeg: r = codec::DecodeJpeg(data, size, out, options); break;
  case ImageFormat::Png: r = codec::DecodePng(data, size, out, options); break;
  case ImageFormat::Gif: r = codec::DecodeGif(data, size, out, options); break;
  case ImageFormat::Tiff: r = codec::DecodeTiff(data, size, out, options); break;
  case ImageFormat::Jp2: r = codec::DecodeJp2(data, size, out, options, false); break;
  case ImageFormat::J2k: r = codec::DecodeJp2(data, size, out, options, true); break;
  case ImageFormat::Bmp: r = codec::DecodeBmp(data, size, out, options); break;
  case ImageFormat::Unknown: r = ImageResult::Fail(ImageStatus::UnknownFormat); break;
  }
  // A codec may have filled part of the picture before it failed, so a failure hands back an empty
  // one.
  if (!r.ok()) out.Clear();
  return r;
}

namespace {

// Reads the size straight from fixed places in the header, without decoding. out.format must
// already be set by detection on the same bytes.
ImageResult ProbeSmall(const uint8_t* d, size_t n, ImageInfo& out)
{
  // The top bytes are widened to unsigned before the shift, as a set high bit would not fit a
  // signed int. Bytes 00 00 02 80 give 640.
  auto be32 = [&](size_t at) { return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | d[at + 2] << 8 | d[at + 3]; };
  auto le32 = [&](size_t at) { return uint32_t(d[at + 3]) << 24 | uint32_t(d[at + 2]) << 16 | d[at + 1] << 8 | d[at]; };
  int64_t w = 0, h = 0;
  switch (out.format) {
  case ImageFormat::Png:
    // The signature takes 8 bytes and the first chunk's length and type another 8, so the width
    // stands at 16 and the height at 20, ending at byte 24.
    if (n < 24) return ImageResult::Fail(ImageStatus::Corrupt);
    w = be32(16), h = be32(20);
    break;
  case ImageFormat::Gif:
    if (n < 10) return ImageResult::Fail(ImageStatus::Corrupt);
    // Low byte first: 40 01 in hexadecimal gives 0x0140, a width of 320.
    w = d[6] | d[7] << 8, h = d[8] | d[9] << 8;
    break;
  case ImageFormat::Bmp:
    w = int32_t(le32(18)), h = int32_t(le32(22));
    // A negative height marks rows stored from the top down; the size is its absolute value. In 64
    // bits even the lowest 32-bit value can be negated.
    if (h < 0) h = -h;
    break;
  default: return ImageResult::Fail(ImageStatus::Unsupported);
  }
  // Checked while still 64 bits wide, since a PNG's unsigned 32-bit side could turn negative once
  // narrowed to int.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return ImageResult::Fail(ImageStatus::Corrupt);
  out.width = int(w), out.height = int(h);
  return ImageResult();
}

}  // namespace

// Fills in format and size, taking the cheapest way each format allows. After a failure the format
// may be set while the size is not.
ImageResult ProbeImage(const uint8_t* data, size_t size, ImageInfo& out)
{
  out = ImageInfo();
  out.format = DetectImageFormat(data, size);
  switch (out.format) {
  case ImageFormat::Unknown: return ImageResult::Fail(ImageStatus::UnknownFormat);
  case ImageFormat::Jpeg:
  case ImageFormat::Tiff: {
    ExifBlock b;
    // The size of a JPEG stands behind segments of varying length, and that of a TIFF in a
    // directory placed anywhere, so the Exif reader finds them.
    if (ReadExif(data, size, b) != ExifStatus::Ok) return ImageResult::Fail(ImageStatus::Corrupt);
    out.width = b.width, out.height = b.height;
    return ImageResult();
  }
  case ImageFormat::Jp2:
  case ImageFormat::J2k: {
    // No header reader of our own: the codec decodes.
    Image img;
    ImageResult r = DecodeImage(data, size, img);
    if (r.ok()) out.width = img.Width(), out.height = img.Height();
    return r;
  }
  default: return ProbeSmall(data, size, out);
  }
}

ImageResult ProbeImageFile(const std::string& path, ImageInfo& out)
{
  out = ImageInfo();
  // Enough for the longest signature (12 bytes) and for the furthest header field ProbeSmall reads
  // (up to byte 25).
  uint8_t head[32] = {};
  FILE* f = FopenRegular(path);
  if (!f) return ImageResult::Fail(ImageStatus::OpenFailed, std::strerror(errno));
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  out.format = DetectImageFormat(head, n);
  if (out.format == ImageFormat::Jpeg || out.format == ImageFormat::Tiff) {
    ExifBlock b;
    // Opens the file again by its path, because the 32 bytes read above seldom reach the size.
    const ExifStatus s = ReadExifFile(path, b);
    if (s != ExifStatus::Ok)
      return ImageResult::Fail(s == ExifStatus::OpenFailed ? ImageStatus::OpenFailed : ImageStatus::Corrupt);
    out.width = b.width, out.height = b.height;
    return ImageResult();
  }
  if (out.format == ImageFormat::Unknown) return ImageResult::Fail(ImageStatus::UnknownFormat);
  if (out.format == ImageFormat::Jp2 || out.format == ImageFormat::J2k) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, size_t(1) << 31)) return ImageResult::Fail(ImageStatus::OpenFailed);
    // The whole picture is decoded just to learn its size, so this path costs far more time and
    // memory than the others.
    return ProbeImage(bytes.data(), bytes.size(), out);
  }
  return ProbeSmall(head, n, out);
}

namespace {

// Reads a JPEG from its start up to its end marker: what follows it (a
// camera's trailer, padding) is no part of the picture. The end of the
// file ends it too, and the decoder then says what it makes of it.
bool ReadJpegStream(int fd, std::vector<uint8_t>& out, size_t maxBytes)
{
  // Reads in pieces of up to 1 MiB and walks the markers as they arrive. The position and the scan
  // flag outlast a piece, so a marker or segment split between two reads is picked up again once
  // more bytes are there.
  out.clear();
  // Starts past the two-byte start marker, which both callers have checked beforehand.
  size_t at = 2;       // the next marker, or the scan's next byte
  bool scan = false;   // inside entropy-coded data
  for (bool end = false; !end;) {
    // Reaching the limit without having found the end is an error. Below it, the next piece is at
    // least one byte, so a read of 0 can only mean the end of the file.
    if (out.size() >= maxBytes) {
      errno = EFBIG;
      return false;
    }
    const size_t have = out.size();
    const size_t chunk = std::min<size_t>(size_t(1) << 20, maxBytes - have);
    try {
      out.resize(have + chunk);
    } catch (...) {
      errno = ENOMEM;
      return false;
    }
    ssize_t n;
    do n = ::read(fd, out.data() + have, chunk);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    out.resize(have + size_t(n));
    if (n == 0) return true;
    while (!end) {
      if (scan) {
        // A marker in the scan is FF and anything but a stuffed 00 or a restart.
        while (at + 1 < out.size() && !(out[at] == 0xFF && out[at + 1] != 0 && out[at + 1] != 0xFF &&
                                         (out[at + 1] < 0xD0 || out[at + 1] > 0xD7)))
          at++;
        // The last byte may be the first half of a marker, so the position stays on it until the
        // next read.
        if (at + 1 >= out.size()) break;
        scan = false;
        continue;
      }
      while (at + 1 < out.size() && out[at] == 0xFF && out[at + 1] == 0xFF) at++;  // fill bytes
      if (at + 1 >= out.size()) break;
      if (out[at] != 0xFF) {
        end = true;  // damaged: the decoder judges what came before
        break;
      }
      const uint8_t m = out[at + 1];
      // The end marker itself is kept: the position moves past its two bytes before the data is
      // cut there.
      if (m == 0xD9) {
        at += 2;
        end = true;
        break;
      }
      // These markers stand alone, with no length after them; reading one would take picture data
      // for a segment size.
      if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
        at += 2;
        continue;
      }
      if (at + 4 > out.size()) break;
      const size_t len = size_t(out[at + 2]) << 8 | out[at + 3];
      // The length counts its own two bytes but not the marker's. FF E0 00 10 gives 16, so the
      // position moves on by 18. It may land beyond the bytes read so far; the loop then reads on
      // until they catch up.
      at += 2 + len;
      // Compressed data follows the header of a scan. A progressive picture has several scans, so
      // the walk switches back and forth between the two modes.
      scan = m == 0xDA;
    }
    if (end) out.resize(std::min(at, out.size()));
  }
  return true;
}

}  // namespace

bool ReadJpegFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes)
{
  out.clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  uint8_t head[3] = {};
  ssize_t n;
  // pread leaves the file position at 0, so ReadJpegStream still gets the picture from its first
  // byte.
  do n = ::pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  bool ok = n == ssize_t(sizeof head) && DetectImageFormat(head, sizeof head) == ImageFormat::Jpeg;
  // A file that was read but is no JPEG gets an error code of its own; a failed read keeps the
  // system's.
  if (!ok && n >= 0) errno = EINVAL;
  ok = ok && ReadJpegStream(fd, out, maxBytes);
  // Saved because close may change errno, which tells the caller why the read failed.
  const int err = errno;
  ::close(fd);
  if (!ok) {
    out.clear();
    errno = err;
  }
  return ok;
}

ImageResult LoadImageFile(const std::string& path, Image& out, const DecodeOptions& options)
{
  out.Clear();
  // A compressed picture within the pixel limits never needs more than this.
  constexpr size_t kMaxBytes = size_t(1) << 31;
  const int fd = OpenRegularFile(path);
  if (fd < 0) return ImageResult::Fail(ImageStatus::OpenFailed, std::strerror(errno));
  uint8_t head[32] = {};
  ssize_t n;
  do n = ::pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  // A failed read counts as no bytes and so as an unknown format. The file then goes through
  // ReadWholeFile, which reports the error if it persists.
  const ImageFormat format = DetectImageFormat(head, n > 0 ? size_t(n) : 0);
  ImageResult r;
  std::vector<uint8_t> bytes;
  struct stat st;
  // A TIFF skips the byte buffer, and with it the 2 GiB limit that holds for the other formats.
  // Should fstat fail, it is read whole like them.
  if (format == ImageFormat::Tiff && ::fstat(fd, &st) == 0) {
    // Its strips are read where they stand.
    r = codec::DecodeTiffFile(fd, size_t(st.st_size), out, options);
  } else if (format == ImageFormat::Jpeg ? !ReadJpegStream(fd, bytes, kMaxBytes) : !ReadWholeFile(path, bytes, kMaxBytes)) {
    // Both readers leave errno set on failure, and running out of memory is told apart from a file
    // that cannot be read.
    r = ImageResult::Fail(errno == ENOMEM ? ImageStatus::NoMemory : ImageStatus::OpenFailed, std::strerror(errno));
  } else {
    r = DecodeImage(bytes.data(), bytes.size(), out, options);
  }
  ::close(fd);
  return r;
}

ImageResult EncodeImage(const Image& image, ImageFormat format, std::vector<uint8_t>& out,
                        const EncodeOptions& options)
{
  out.clear();
  if (image.IsEmpty()) return ImageResult::Fail(ImageStatus::BadArgument, "empty picture");
  ImageResult r;
  switch (format) {
  case ImageFormat::Jpeg: {
    // Out-of-range qualities are pulled to the nearest limit instead of refused: 0 becomes 1 and
    // 250 becomes 100.
    int q = options.jpegQuality < 1 ? 1 : options.jpegQuality > 100 ? 100 : options.jpegQuality;
    r = codec::EncodeJpeg(image, q, out);
    break;
  }
  case ImageFormat::Png: r = codec::EncodePng(image, out); break;
  case ImageFormat::Tiff: r = codec::EncodeTiff(image, out); break;
  case ImageFormat::Bmp: r = codec::EncodeBmp(image, out); break;
  default: r = ImageResult::Fail(ImageStatus::Unsupported, "no writer for this format"); break;
  }
  // Drops whatever an encoder wrote before failing, so a caller cannot store half a file.
  if (!r.ok()) out.clear();
  return r;
}

ImageResult SaveImageFile(const Image& image, const std::string& path, ImageFormat format,
                          const EncodeOptions& options, bool durable)
{
  std::vector<uint8_t> bytes;
  // Encoding finishes in memory before the path is touched, so a picture that cannot be encoded
  // leaves an existing file as it was.
  ImageResult r = EncodeImage(image, format, bytes, options);
  if (!r.ok()) return r;
  if (!WriteFileReplacing(path, bytes.data(), bytes.size(), durable))
    return ImageResult::Fail(ImageStatus::WriteFailed, std::strerror(int(LastError())));
  return r;
}

// ---- Files ------------------------------------------------------------------

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, bool durable)
{
  return SaveFileBytes(path, data, size, durable);
}

// Reads as many bytes as the file had when it was opened; what is appended meanwhile is left out.
// An empty file succeeds with an empty buffer. On failure out is empty and errno holds the reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes)
{
  out.clear();
  int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ok = false;
  }
  // Tested before the buffer is sized, so a huge file costs no memory.
  if (ok && uint64_t(st.st_size) > maxBytes) {
    errno = EFBIG;
    ok = false;
  }
  if (ok) {
    try {
      out.resize(size_t(st.st_size));
    } catch (...) {
      errno = ENOMEM;
      ok = false;
    }
  }
  size_t got = 0;
  while (ok && got < out.size()) {
    // One read may return less than was asked for, so the loop goes on from where the last one
    // stopped.
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the file shrank while we read it
      ok = false;
      break;
    }
    got += size_t(n);
  }
  int err = errno;
  ::close(fd);
  if (!ok) {
    out.clear();
    errno = err;
  }
  return ok;
}

// ---- Crop ---------------------------------------------------------------------

ImageResult Crop(const Image& src, int left, int top, int right, int bottom, Image& dst)
{
  // Creating the target frees its pixels first, which would destroy the source before it was
  // copied.
  if (&src == &dst) return ImageResult::Fail(ImageStatus::BadArgument, "source and target are one picture");
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > src.Width()) right = src.Width();
  if (bottom > src.Height()) bottom = src.Height();
  if (src.IsEmpty() || left >= right || top >= bottom) {
    dst.Clear();
    return ImageResult::Fail(ImageStatus::BadArgument, "rectangle outside the picture");
  }
  // The cut rectangle is no larger than the source, which already met the size limits, so a
  // failure here means memory ran out.
  if (!dst.Create(right - left, bottom - top, src.Channels())) return ImageResult::Fail(ImageStatus::NoMemory);
  size_t n = size_t(right - left) * src.Channels();
  // Goes row by row because the strides usually differ. Only pixels are copied; the target's
  // padding keeps its zeros.
  for (int y = top; y < bottom; ++y) std::memcpy(dst.Row(y - top), src.Pixel(left, y), n);
  return ImageResult();
}

}  // namespace plat
