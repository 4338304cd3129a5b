// PNG through libpng. libpng leaves a failed call with longjmp to the jump
// set in png_jmpbuf; as with JPEG, the functions that set it hold nothing
// with a destructor and keep what they must free in a plain record.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

// Reads and writes PNG in memory, with libpng calling back for bytes and for errors. Each
// direction has a plain record that serves as both I/O and error pointer, so the callbacks can
// leave a status and message there before they jump. DecodePng and EncodePng pick these up in
// their setjmp branch, release the libpng structs and build the result. Decoding brings the
// various PNG layouts to 8-bit RGB or RGBA and lets libpng write straight into the image's rows.
struct PngRead {
  const uint8_t* data;
  size_t size;
  size_t pos;
  ImageStatus status;
  char message[128];
  png_bytep* rows;  // freed after a jump
};

struct PngWrite {
  std::vector<uint8_t>* out;
  bool full;
  char message[128];
};

// libpng wants exactly n bytes or an error, so a short read cannot be passed on. png_error does
// not return, which keeps the copy from running past the input.
void ReadBytes(png_structp png, png_bytep dst, png_size_t n)
{
  PngRead* in = static_cast<PngRead*>(png_get_io_ptr(png));
  if (n > in->size - in->pos) {
    in->status = ImageStatus::Corrupt;
    png_error(png, "file ends early");
  }
  std::memcpy(dst, in->data + in->pos, n);
  in->pos += n;
}

void ReadError(png_structp png, png_const_charp message)
{
  PngRead* in = static_cast<PngRead*>(png_get_error_ptr(png));
  std::strncpy(in->message, message ? message : "", sizeof in->message - 1);
  in->message[sizeof in->message - 1] = 0;
  // A status already set by ReadBytes stands. Otherwise the message text is the only hint to the
  // cause, and one that mentions memory is reported as NoMemory.
  if (in->status == ImageStatus::Ok)
    in->status = message && std::strstr(message, "memory") ? ImageStatus::NoMemory : ImageStatus::Corrupt;
  png_longjmp(png, 1);
}

void WriteBytes(png_structp png, png_bytep src, png_size_t n)
{
  PngWrite* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  // The flag is set before png_error jumps away, so that EncodePng can tell exhausted memory from
  // other write failures.
  if (!AppendBytes(*w->out, src, n)) {
    w->full = true;
    png_error(png, "out of memory");
  }
}

void WriteError(png_structp png, png_const_charp message)
{
  PngWrite* w = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::strncpy(w->message, message ? message : "", sizeof w->message - 1);
  w->message[sizeof w->message - 1] = 0;
  png_longjmp(png, 1);
}

// Passed as the warning handler, since libpng's default one prints to stderr.
void Quiet(png_structp, png_const_charp) {}

}  // namespace

ImageResult DecodePng(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  PngRead in;
  std::memset(&in, 0, sizeof in);
  in.data = data;
  in.size = size;
  // ReadError assigns a status only while this one is Ok.
  in.status = ImageStatus::Ok;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, ReadError, Quiet);
  if (!png) return ImageResult::Fail(ImageStatus::NoMemory);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  // Errors from the calls below land here, so the jump has to be set before the first of them.
  // rows is null until it is allocated, and freeing null does nothing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(in.rows);
    out.Clear();
    ImageResult r = ImageResult::Fail(in.status == ImageStatus::Ok ? ImageStatus::Corrupt : in.status);
    SetDetail(r, in.message);
    return r;
  }
  png_set_read_fn(png, &in, ReadBytes);
  // Row memory is taken only from png_read_update_info on, after our check.
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  ImageResult sized = CheckSize(width, height, options);
  if (!sized.ok()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return sized;
  }
  // Taken before the transforms are applied, while it still describes the file's own layout.
  int colorType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  // Grey gains two channels here: plain grey becomes RGB, and grey with alpha, stored or expanded
  // from tRNS, becomes RGBA.
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Has to be requested before png_read_update_info; png_read_image then makes the passes of an
  // interlaced file itself.
  png_set_interlace_handling(png);
  // From here on the channel count and bit depth describe the transformed rows, which is what the
  // image is created from.
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ImageResult::Fail(ImageStatus::Unsupported, "unexpected PNG pixel layout");
  }
  if (!out.Create(int(width), int(height), channels)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  // The pointer table lives in the record, not in a local, so that the setjmp branch can free it.
  in.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!in.rows) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.Clear();
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  // The pointers lead into out's own pixels, so out must not be recreated or cleared until
  // png_read_image is done.
  for (png_uint_32 y = 0; y < height; ++y) in.rows[y] = out.Row(int(y));
  png_read_image(png, in.rows);
  // Reads the chunks after the pixels; an error there still jumps back and discards the finished
  // picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(in.rows);
  return ImageResult();
}

ImageResult EncodePng(const Image& image, std::vector<uint8_t>& out)
{
  PngWrite w;
  std::memset(&w, 0, sizeof w);
  w.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, WriteError, Quiet);
  if (!png) return ImageResult::Fail(ImageStatus::NoMemory);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  // The partial output stays with the caller's vector, as WriteBytes appends to it directly while
  // encoding runs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ImageResult r = ImageResult::Fail(w.full ? ImageStatus::NoMemory : ImageStatus::WriteFailed);
    SetDetail(r, w.message);
    return r;
  }
  png_set_write_fn(png, &w, WriteBytes, nullptr);
  // The colour type has to agree with the bytes per pixel in image.Row: four with alpha, three
  // without.
  png_set_IHDR(png, info, png_uint_32(image.Width()), png_uint_32(image.Height()), 8,
               image.HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Without interlacing one pass is enough, with rows handed over from top to bottom.
  for (int y = 0; y < image.Height(); ++y) png_write_row(png, image.Row(y));
  // Flushes the remaining compressed data and writes the closing chunk, without which the file
  // would be incomplete.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return ImageResult();
}

}  // namespace plat::codec
