// TIFF through libtiff, from and to memory. Messages go to per-file handlers
// (libtiff's global ones would print to the terminal), and no single
// allocation of the library may exceed a bound, so a hostile header cannot
// make it take gigabytes for a strip.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

constexpr tmsize_t kMaxSingleAlloc = tmsize_t(256) << 20;

struct TiffMem {
  const uint8_t* data = nullptr;  // reading
  int fd = -1;                    // reading a file where libtiff seeks, not held
  std::vector<uint8_t>* out = nullptr;  // writing
  size_t size = 0;
  size_t pos = 0;
  bool full = false;
  char message[160] = "";
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n)
{
  TiffMem* m = static_cast<TiffMem*>(h);
  if ((!m->data && m->fd < 0) || n < 0 || m->pos >= m->size) return 0;
  size_t take = size_t(n) < m->size - m->pos ? size_t(n) : m->size - m->pos;
  if (m->fd >= 0) {
    size_t got = 0;
    while (got < take) {
      const ssize_t r = ::pread(m->fd, static_cast<uint8_t*>(buf) + got, take - got, off_t(m->pos + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
    }
    m->pos += got;
    return tmsize_t(got);
  }
  std::memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return tmsize_t(take);
}

tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n)
{
  TiffMem* m = static_cast<TiffMem*>(h);
  if (!m->out || n < 0) return -1;
  size_t end = m->pos + size_t(n);
  try {
    if (end > m->out->size()) m->out->resize(end);
  } catch (...) {
    m->full = true;
    return -1;
  }
  if (n) std::memcpy(m->out->data() + m->pos, buf, size_t(n));
  m->pos = end;
  if (end > m->size) m->size = end;
  return n;
}

toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
  TiffMem* m = static_cast<TiffMem*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  uint64_t target = base + off;
  // Offsets are unsigned: a negative step wraps around and lands far beyond
  // anything held in memory, where every seek is refused.
  if (target > (uint64_t(1) << 36)) return toff_t(-1);
  m->pos = size_t(target);
  return target;
}

toff_t MemSize(thandle_t h) { return static_cast<TiffMem*>(h)->size; }
int MemClose(thandle_t) { return 0; }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
  TiffMem* m = static_cast<TiffMem*>(user);
  if (!m->message[0]) {
    int n = module ? std::snprintf(m->message, sizeof m->message, "%s: ", module) : 0;
    if (n < 0 || size_t(n) >= sizeof m->message) n = 0;
    std::vsnprintf(m->message + n, sizeof m->message - size_t(n), fmt, ap);
  }
  return 1;  // handled: the global handler stays silent
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenMem(TiffMem& mem, const char* mode)
{
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxSingleAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &mem);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &mem);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
                                MemUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

ImageResult Failed(ImageStatus status, const TiffMem& mem)
{
  return ImageResult::Fail(mem.full ? ImageStatus::NoMemory : status, mem.message);
}

// Stored 8-bit samples, one strip row at a time: spp samples per pixel, the
// first `colours` of them grey or RGB, then alpha when `alpha` is set
// (colours multiplied by it when `associated` is set, which we undo).
ImageResult ReadStrips(TIFF* tif, uint32_t width, uint32_t height, uint16_t spp, uint16_t colours, bool alpha,
                       bool associated, Image& out)
{
  tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize < tmsize_t(width) * spp) return ImageResult::Fail(ImageStatus::Corrupt, "TIFF row size");
  std::vector<uint8_t> line;
  try {
    line.resize(size_t(lineSize));
  } catch (...) {
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  if (!out.Create(int(width), int(height), alpha ? 4 : 3)) return ImageResult::Fail(ImageStatus::NoMemory);
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) != 1) {
      out.Clear();
      return ImageResult::Fail(ImageStatus::Corrupt);
    }
    const uint8_t* s = line.data();
    uint8_t* d = out.Row(int(y));
    for (uint32_t x = 0; x < width; ++x, s += spp, d += out.Channels()) {
      d[0] = s[0];
      d[1] = s[colours == 3 ? 1 : 0];
      d[2] = s[colours == 3 ? 2 : 0];
      if (!alpha) continue;
      unsigned a = s[colours];
      d[3] = uint8_t(a);
      if (associated && a != 0 && a != 255)
        for (int i = 0; i < 3; ++i) d[i] = uint8_t(std::min(255u, (d[i] * 255u + a / 2) / a));
    }
  }
  return ImageResult();
}

}  // namespace

namespace {

ImageResult DecodeTiffFrom(TiffMem& mem, Image& out, const DecodeOptions& options)
{
  TIFF* tif = OpenMem(mem, "rm");
  if (!tif) return Failed(ImageStatus::Corrupt, mem);
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  ImageResult r = CheckSize(width, height, options);
  char why[1024] = "";
  if (r.ok() && !TIFFRGBAImageOK(tif, why)) r = ImageResult::Fail(ImageStatus::Unsupported, why);
  if (!r.ok()) {
    TIFFClose(tif);
    return r;
  }
  uint16_t extraCount = 0, spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0xFFFF;
  // Alpha as libtiff's RGBA reader takes it: the first extra sample when it is
  // marked as alpha, or an unmarked one beside three colour samples.
  uint16_t alphaKind = extraCount > 0 && extraTypes ? extraTypes[0] : 0xFFFF;
  bool alpha = alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA ||
               (alphaKind == EXTRASAMPLE_UNSPECIFIED && spp > 3);
  bool grey = photometric == PHOTOMETRIC_MINISBLACK;
  uint16_t colours = grey ? 1 : 3;
  // 8-bit RGB or grey in strips is read as stored; the RGBA reader, which
  // handles everything else, hands back colours multiplied by alpha.
  // Alpha is the sample after the colours: a file that marks an extra sample
  // as alpha without storing one goes to the RGBA reader too.
  if (bps == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) &&
      (photometric == PHOTOMETRIC_RGB || grey) && spp >= colours + (alpha ? 1 : 0) && spp <= colours + extraCount) {
    r = ReadStrips(tif, width, height, spp, colours, alpha, alphaKind != EXTRASAMPLE_UNASSALPHA, out);
    if (!r.ok() && r.status != ImageStatus::NoMemory) r = Failed(ImageStatus::Corrupt, mem);
    TIFFClose(tif);
    return r;
  }
  if (!out.Create(int(width), int(height), 4)) {
    TIFFClose(tif);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  // RGBA rows of exactly width * 4 bytes: libtiff fills them as 32-bit words.
  uint32_t* raster = reinterpret_cast<uint32_t*>(out.Row(0));
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
    TIFFClose(tif);
    out.Clear();
    return Failed(ImageStatus::Corrupt, mem);
  }
  TIFFClose(tif);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = out.Row(int(y));
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      unsigned a = TIFFGetA(v);
      unsigned c[3] = {TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)};
      for (int i = 0; i < 3; ++i) {
        if (alpha && a != 0 && a != 255) c[i] = (c[i] * 255 + a / 2) / a > 255 ? 255 : (c[i] * 255 + a / 2) / a;
        p[i] = uint8_t(c[i]);
      }
      p[3] = uint8_t(a);
    }
  }
  if (!alpha) out.DropAlpha();
  return ImageResult();
}

}  // namespace

ImageResult DecodeTiff(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  TiffMem mem;
  mem.data = data;
  mem.size = size;
  return DecodeTiffFrom(mem, out, options);
}

ImageResult DecodeTiffFile(int fd, size_t size, Image& out, const DecodeOptions& options)
{
  TiffMem mem;
  mem.fd = fd;
  mem.size = size;
  return DecodeTiffFrom(mem, out, options);
}

ImageResult EncodeTiff(const Image& image, std::vector<uint8_t>& out)
{
  std::vector<uint8_t> row;
  try {
    row.resize(size_t(image.Width()) * image.Channels());
  } catch (...) {
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  TiffMem mem;
  mem.out = &out;
  TIFF* tif = OpenMem(mem, "w");
  if (!tif) return Failed(ImageStatus::WriteFailed, mem);
  uint16_t channels = uint16_t(image.Channels());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.Width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.Height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (channels == 4) {
    uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  bool ok = true;
  for (int y = 0; ok && y < image.Height(); ++y) {
    // The predictor works in the buffer it is given: hand it a copy.
    std::memcpy(row.data(), image.Row(y), row.size());
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  if (ok) ok = TIFFFlush(tif) == 1;
  TIFFClose(tif);
  if (!ok) {
    out.clear();
    return Failed(ImageStatus::WriteFailed, mem);
  }
  return ImageResult();
}

}  // namespace plat::codec
