// Image layer: stands in for GDI+ bitmaps and the imaging kit (CxImage) the
// program was written against. An 8-bit RGB or RGBA picture in memory, read
// from and written to the usual file formats through the codec libraries
// (libjpeg-turbo, libpng, libtiff, giflib, OpenJPEG; BMP is our own), cropped
// and resampled by our own code, and JPEG files turned losslessly through
// TurboJPEG.
//
// Differences from the facilities it replaces:
// - the format of a file is always taken from its content, never from its name;
// - pictures with absurd dimensions are refused before any pixel memory is
//   taken (see DecodeOptions); damaged or truncated files are refused, never
//   shown half-decoded;
// - GIF, JPEG-2000 codestreams and JP2 files are read but not written;
// - every call reports failure through its result: nothing throws, nothing
//   ends the process, and a failed call leaves no half-written file behind.
//
// Rows run from the top; pixels are R, G, B (and A) bytes; every row starts
// on a 4-byte boundary, so the pixels can be wrapped by a QImage later
// without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The largest picture any reader accepts: a side and a pixel count.
constexpr int kMaxImageSide = 1 << 17;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 29;

enum class ImageFormat : uint8_t { Unknown = 0, Bmp, Gif, Jpeg, Png, Tiff, Jp2, J2k };

enum class ImageStatus : uint8_t {
  Ok = 0,
  BadArgument,    // an empty picture, a rectangle or size outside the picture
  OpenFailed,     // the file cannot be read
  WriteFailed,    // the file cannot be written
  UnknownFormat,  // the content is no picture of a known format
  Unsupported,    // a known format in a variant we do not handle
  Corrupt,        // damaged or truncated content
  TooLarge,       // dimensions beyond the limits
  NoMemory,
};

// What a call did: a status and, on failure, the codec's own words when it
// gave any (a fixed buffer, so the codecs' error exits need no allocation).
struct ImageResult {
  ImageStatus status = ImageStatus::Ok;
  char detail[160] = "";

  bool ok() const { return status == ImageStatus::Ok; }
  explicit operator bool() const { return ok(); }
  static ImageResult Fail(ImageStatus status, const char* detail = nullptr);
};

const char* ImageStatusText(ImageStatus status);
const char* ImageFormatName(ImageFormat format);

class Image {
public:
  Image() = default;
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  // Copies are explicit (CopyFrom): pictures are large.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // width x height pixels of 3 (RGB) or 4 (RGBA) channels, all bytes 0.
  // False for a size outside 1 .. kMaxImageSide or beyond kMaxImagePixels,
  // other channel counts, or no memory; the image is then empty.
  bool Create(int width, int height, int channels);
  bool CopyFrom(const Image& other);
  void Clear();
  // Drops the alpha channel of an RGBA picture in place; an RGB one is left alone.
  void DropAlpha();
  // Every pixel set to the colour (alpha ignored for RGB).
  void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

  bool IsEmpty() const { return data_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Channels() const { return channels_; }
  bool HasAlpha() const { return channels_ == 4; }
  // Bytes from one row to the next (a multiple of 4).
  size_t Stride() const { return stride_; }
  uint8_t* Row(int y) { return data_ + size_t(y) * stride_; }
  const uint8_t* Row(int y) const { return data_ + size_t(y) * stride_; }
  uint8_t* Pixel(int x, int y) { return Row(y) + size_t(x) * channels_; }
  const uint8_t* Pixel(int x, int y) const { return Row(y) + size_t(x) * channels_; }

private:
  uint8_t* data_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 0;
  size_t stride_ = 0;
};

struct DecodeOptions {
  // Pictures wider or higher than maxSide, or with more than maxPixels
  // pixels, are refused (TooLarge) as soon as their header is read.
  int maxSide = kMaxImageSide;
  uint64_t maxPixels = kMaxImagePixels;
  // JPEG only: decode at the smallest of the scales 1/8, 1/4, 1/2 and 1 (the
  // decoder's DCT scaling, far cheaper than decoding whole) that still gives
  // at least minWidth x minHeight pixels; 0 x 0 decodes at full size.
  int minWidth = 0;
  int minHeight = 0;
};

// What a picture's header says, read without decoding any pixel.
struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;
  int height = 0;
};

struct EncodeOptions {
  int jpegQuality = 90;  // 1 .. 100
};

// The format the bytes start with; Unknown when none matches.
ImageFormat DetectImageFormat(const uint8_t* data, size_t size);
// True for the formats EncodeImage writes (BMP, JPEG, PNG, TIFF).
bool CanEncode(ImageFormat format);

// Decodes the picture (the first one of a multi-picture file). Grey pictures
// come out as RGB; RGBA only when the file has transparency. On failure the
// image is empty.
ImageResult DecodeImage(const uint8_t* data, size_t size, Image& out,
                        const DecodeOptions& options = DecodeOptions());
// The format and size from the header (JPEG SOF, PNG IHDR, TIFF IFD0, GIF
// screen, BMP header); Corrupt or UnknownFormat when they cannot be told.
ImageResult ProbeImage(const uint8_t* data, size_t size, ImageInfo& out);
// The same for a file, reading only as much of it as the header needs.
ImageResult ProbeImageFile(const std::string& path, ImageInfo& out);
// Reads the whole file (a UTF-8 path) and decodes it.
ImageResult LoadImageFile(const std::string& path, Image& out,
                          const DecodeOptions& options = DecodeOptions());

// JPEG drops the alpha channel; the others keep it.
ImageResult EncodeImage(const Image& image, ImageFormat format, std::vector<uint8_t>& out,
                        const EncodeOptions& options = EncodeOptions());
// Encodes and saves through a FileSaver (platSaveFile.h; the rename through
// Files(), so tests can make it fail); the target is untouched unless
// everything succeeded. Without durable the file is not synced (working
// copies such as image tiles).
ImageResult SaveImageFile(const Image& image, const std::string& path, ImageFormat format,
                          const EncodeOptions& options = EncodeOptions(), bool durable = true);
// Saves the bytes the same way, only when every byte is out.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, bool durable = true);
// The whole file; false when it cannot be read or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);
// A JPEG's bytes from its start up to its end marker (or the file's end):
// what follows is no part of the picture and is not read. False, with
// errno EINVAL, for a file that is no JPEG.
bool ReadJpegFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);

// The part [left, right) x [top, bottom) of the picture, cut to the picture's
// edges; BadArgument when nothing of it lies inside.
ImageResult Crop(const Image& src, int left, int top, int right, int bottom, Image& dst);

// The picture at a new size. Each direction that shrinks averages the source
// pixels by the area each target pixel covers (a box filter, so halving
// averages pairs exactly); a direction that grows interpolates linearly.
// Alpha weights the colours, so transparent pixels do not darken the edges.
ImageResult Resample(const Image& src, int width, int height, Image& dst);

// Lossless JPEG operations (the DCT blocks are moved, never re-encoded).
enum class JpegTransform : uint8_t {
  None = 0,
  FlipHorizontal,
  FlipVertical,
  Transpose,
  Transverse,
  Rotate90,   // clockwise
  Rotate180,
  Rotate270,
};
// trimEdges: blocks at the right or bottom edge that cannot be transformed
// are dropped (the picture may lose up to 15 pixels there); without it such a
// picture is refused (Unsupported). Markers (EXIF and the like) are kept.
ImageResult TransformJpeg(const uint8_t* data, size_t size, JpegTransform op, std::vector<uint8_t>& out,
                          bool trimEdges = true);

}  // namespace plat
