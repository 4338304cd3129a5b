// JPEG-2000 (JP2 files and bare codestreams) through OpenJPEG, reading only.
// Strict mode makes a truncated codestream an error instead of a picture
// decoded from whatever data arrived.
#include <cstring>

#include <openjpeg.h>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

// Decodes a JPEG-2000 picture from memory to 8-bit RGB or RGBA. OpenJPEG reads, skips and seeks
// through callbacks that share one cursor record, and its error handler leaves the failure text in
// that same record. DecodeJp2 reads the header, checks the dimensions, and then decodes the
// samples, after which Convert maps the components to pixels by way of Sample. The record sits on
// DecodeJp2's stack and has to outlive both the stream and the codec that point to it.
struct Jp2Mem {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[160];
};

// OpenJPEG expects -1, not 0, as the sign that the input has ended. A read that crosses the end
// returns the shorter count first.
OPJ_SIZE_T Jp2MemRead(void* buf, OPJ_SIZE_T n, void* user)
{
  Jp2Mem* m = static_cast<Jp2Mem*>(user);
  if (m->pos >= m->size) return OPJ_SIZE_T(-1);
  size_t take = n < m->size - m->pos ? n : m->size - m->pos;
  std::memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return take;
}

OPJ_OFF_T MemSkip(OPJ_OFF_T n, void* user)
{
  Jp2Mem* m = static_cast<Jp2Mem*>(user);
  // A backward skip past the start is refused and leaves the cursor where it was. A forward one
  // stops at the end and returns the distance really moved.
  if (n < 0) {
    if (size_t(-n) > m->pos) return -1;
    m->pos -= size_t(-n);
    return n;
  }
  size_t step = size_t(n) < m->size - m->pos ? size_t(n) : m->size - m->pos;
  m->pos += step;
  return OPJ_OFF_T(step);
}

OPJ_BOOL Jp2MemSeek(OPJ_OFF_T off, void* user)
{
  Jp2Mem* m = static_cast<Jp2Mem*>(user);
  if (off < 0 || uint64_t(off) > m->size) return OPJ_FALSE;
  m->pos = size_t(off);
  return OPJ_TRUE;
}

void Jp2OnError(const char* msg, void* user)
{
  Jp2Mem* m = static_cast<Jp2Mem*>(user);
  // The first message is kept, since later ones tend to be consequences of it. The copy leaves the
  // last byte of the zeroed buffer alone, so the text stays terminated; trailing line breaks are
  // then cut off.
  if (m->message[0] || !msg) return;
  std::strncpy(m->message, msg, sizeof m->message - 1);
  size_t n = std::strlen(m->message);
  while (n > 0 && (m->message[n - 1] == '\n' || m->message[n - 1] == '\r')) m->message[--n] = 0;
}

void Jp2Quiet(const char*, void*) {}

// A sample scaled to 8 bits.
// x and y count on the reference grid, from the picture's origin.
inline uint8_t Sample(const opj_image_comp_t& c, uint32_t x, uint32_t y)
{
  // Components may be subsampled: the sample covering the pixel.
  uint32_t cx = x / (c.dx ? c.dx : 1), cy = y / (c.dy ? c.dy : 1);
  // The component's origin is counted in its own, already subsampled units, so it is subtracted
  // after the division: x = 5 with dx = 2 and x0 = 1 gives 2 - 1 = 1.
  cx = cx > c.x0 ? cx - c.x0 : 0;
  cy = cy > c.y0 ? cy - c.y0 : 0;
  // Holds the last column or row where the component ends before the picture does. Convert has
  // already refused w or h of 0, for which the - 1 would wrap.
  if (cx >= c.w) cx = c.w - 1;
  if (cy >= c.h) cy = c.h - 1;
  int64_t v = c.data[size_t(cy) * c.w + cx];
  // Signed samples are shifted to start at zero: with 8 bits, -128 becomes 0 and 127 becomes 255.
  // Deeper samples then drop low bits (12 bits: 4095 >> 4 = 255), and shallower ones are stretched
  // to the full range (4 bits: 9 * 255 / 15 = 153).
  if (c.sgnd) v += int64_t(1) << (c.prec - 1);
  if (c.prec > 8)
    v >>= (c.prec - 8);
  else if (c.prec < 8)
    v = v * 255 / ((int64_t(1) << c.prec) - 1);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Adding 0.5 rounds to nearest, as the cast alone would truncate.
inline uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

ImageResult Convert(const opj_image_t* img, Image& out)
{
  uint32_t n = img->numcomps;
  const opj_image_comp_t* c = img->comps;
  for (uint32_t i = 0; i < n && i < 4; ++i) {
    // Sample relies on these checks: it dereferences data, subtracts 1 from w and h, and shifts by
    // amounts derived from prec. Components past the fourth are not read, so they are not tested.
    if (!c[i].data || c[i].w == 0 || c[i].h == 0 || c[i].prec < 1 || c[i].prec > 31)
      return ImageResult::Fail(ImageStatus::Corrupt, "empty JPEG-2000 component");
  }
  if (img->color_space == OPJ_CLRSPC_CMYK || img->color_space == OPJ_CLRSPC_EYCC)
    return ImageResult::Fail(ImageStatus::Unsupported, "JPEG-2000 colour space");
  // One component is grey, two are grey with alpha, three are colour, and from four on the fourth
  // is taken as alpha.
  bool grey = n < 3;
  bool alpha = n == 2 || n >= 4;
  // Colour difference components stored at a lower resolution mean YCC even
  // when the file does not say so.
  bool ycc = !grey && (img->color_space == OPJ_CLRSPC_SYCC || c[1].dx > 1 || c[1].dy > 1);
  int width = int(img->x1 - img->x0), height = int(img->y1 - img->y0);
  if (!out.Create(width, height, alpha ? 4 : 3)) return ImageResult::Fail(ImageStatus::NoMemory);
  for (int row = 0; row < height; ++row) {
    uint8_t* d = out.Row(row);
    // Rows and columns start at the picture's offset on the reference grid, because the component
    // origins subtracted in Sample are measured on that grid too.
    uint32_t y = img->y0 + uint32_t(row);
    for (int col = 0; col < width; ++col, d += out.Channels()) {
      uint32_t x = img->x0 + uint32_t(col);
      if (grey) {
        d[0] = d[1] = d[2] = Sample(c[0], x, y);
      } else if (ycc) {
        // Colour differences are centred on 128, so 128 in both leaves a grey of value Y. With Y =
        // 100 and cr = 50, red is 100 + 70.1, stored as 170.
        double Y = Sample(c[0], x, y), cb = Sample(c[1], x, y) - 128.0, cr = Sample(c[2], x, y) - 128.0;
        d[0] = Clamp(Y + 1.402 * cr);
        d[1] = Clamp(Y - 0.344136 * cb - 0.714136 * cr);
        d[2] = Clamp(Y + 1.772 * cb);
      } else {
        d[0] = Sample(c[0], x, y);
        d[1] = Sample(c[1], x, y);
        d[2] = Sample(c[2], x, y);
      }
      if (alpha) d[3] = Sample(c[grey ? 1 : 3], x, y);
    }
  }
  return ImageResult();
}

}  // namespace

ImageResult DecodeJp2(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options,
                      bool codestream)
{
  Jp2Mem mem;
  // The message must start out empty, because Jp2OnError writes only into an empty one.
  std::memset(&mem, 0, sizeof mem);
  mem.data = data;
  mem.size = size;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!stream) return ImageResult::Fail(ImageStatus::NoMemory);
  opj_stream_set_user_data(stream, &mem, nullptr);
  // OpenJPEG has no other way to learn how many bytes the stream holds.
  opj_stream_set_user_data_length(stream, size);
  opj_stream_set_read_function(stream, Jp2MemRead);
  opj_stream_set_skip_function(stream, MemSkip);
  opj_stream_set_seek_function(stream, Jp2MemSeek);
  opj_codec_t* codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!codec) {
    opj_stream_destroy(stream);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  opj_set_error_handler(codec, Jp2OnError, &mem);
  opj_set_warning_handler(codec, Jp2Quiet, nullptr);
  opj_set_info_handler(codec, Jp2Quiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_image_t* img = nullptr;
  ImageResult r;
  if (!opj_setup_decoder(codec, &params) || !opj_decoder_set_strict_mode(codec, OPJ_TRUE) ||
      !opj_read_header(stream, codec, &img) || !img) {
    r = ImageResult::Fail(ImageStatus::Corrupt, mem.message);
  } else if (img->numcomps < 1 || img->x1 <= img->x0 || img->y1 <= img->y0) {
    r = ImageResult::Fail(ImageStatus::Corrupt, "empty JPEG-2000 picture");
  } else {
    // The header alone gives the size, so an oversized picture is turned away before opj_decode
    // allocates its samples.
    r = CheckSize(int64_t(img->x1) - img->x0, int64_t(img->y1) - img->y0, options);
    if (r.ok() && (!opj_decode(codec, stream, img) || !opj_end_decompress(codec, stream)))
      r = ImageResult::Fail(ImageStatus::Corrupt, mem.message[0] ? mem.message : "JPEG-2000 data");
    if (r.ok()) r = Convert(img, out);
  }
  // Success and failure both end here; img can still be null when the header could not be read.
  if (img) opj_image_destroy(img);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return r;
}

}  // namespace plat::codec
