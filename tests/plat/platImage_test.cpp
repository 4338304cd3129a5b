/*
 * Exercises an image layer end to end: encoding, decoding, file saving and loading, cropping,
 * resampling and JPEG transforms. The helpers paint small synthetic pictures and turn them into
 * encoded bytes, either through the layer's own encoder or directly through the GIF, JPEG-2000,
 * JPEG and TIFF libraries for inputs it does not write itself. The tests feed those bytes, whole,
 * cut short or patched, back through the decoder and compare pixels or the returned status. A rule
 * checked throughout is that a refused decode leaves the output image empty. Tests share no state;
 * those that need files make their own temporary directory.
 */
#include "platImage.h"

#include "platFileOps.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <openjpeg.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using plat::DecodeImage;
using plat::EncodeImage;
using plat::Image;
using plat::ImageFormat;
using plat::ImageStatus;

namespace {

using Bytes = std::vector<uint8_t>;

// A smooth picture whose pixels all differ: colours along both axes, and (for
// RGBA) an alpha that changes along the diagonal, down to 0 in one corner.
Image Gradient(int w, int h, int channels)
{
  Image img;
  EXPECT_TRUE(img.Create(w, h, channels));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      // The last column reaches exactly 255: with w = 37, x = 36 gives 36 * 255 / 36. The fallback
      // divisor of 1 avoids dividing by zero for a picture one pixel wide, where x is 0 anyway.
      p[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = uint8_t(x * y * 255 / (w > 1 && h > 1 ? (w - 1) * (h - 1) : 1));
      if (channels == 4) p[3] = uint8_t((x + y) * 255 / (w + h - 2 > 0 ? w + h - 2 : 1));
    }
  return img;
}

// Largest difference of any channel; -1 when sizes or channels differ.
int MaxDiff(const Image& a, const Image& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() != b.Channels()) return -1;
  int worst = 0;
  // Goes row by row and stops at width times channels, so padding bytes at the end of a row never
  // count as a difference. The bytes are promoted to int before subtracting, so a negative
  // difference survives until abs.
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < a.Width() * a.Channels(); ++i) worst = std::max(worst, std::abs(a.Row(y)[i] - b.Row(y)[i]));
  return worst;
}

// Encodes with default options. A failure is recorded but does not stop the test, so the caller
// then carries on with whatever bytes were produced.
Bytes Encode(const Image& img, ImageFormat f)
{
  Bytes out;
  plat::ImageResult r = EncodeImage(img, f, out);
  EXPECT_TRUE(r.ok()) << plat::ImageFormatName(f) << ": " << r.detail;
  return out;
}

// ---- Pictures in formats the layer only reads, made with the libraries' own writers.

int GifWrite(GifFileType* gif, const GifByteType* p, int n)
{
  // UserData is the pointer handed to EGifOpen, here the Bytes being filled. Returning n tells
  // giflib that everything was written; a smaller count would be taken as a write error.
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), p, p + n);
  return n;
}

// 7 x 5 pixels, index (x + y) % 4 of a four-colour map; index 3 transparent
// when asked; rows stored interlaced when asked.
Bytes MakeGif(bool interlace, bool transparent)
{
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Graphics control extensions belong to the 89a version of GIF, so the version is chosen before
  // the screen description, which is when the header goes out.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 7, 5, 8, 0, map);
  if (transparent) {
    GraphicsControlBlock gcb = {};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows it, so it has to be written
    // before the image description.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  EGifPutImageDesc(gif, 0, 0, 7, 5, interlace, nullptr);
  // giflib stores lines in the order they are handed over, so the interlaced order is produced
  // here. For 5 rows the passes give row 0, then 4, then 2, then 1 and 3. Without interlacing, a
  // single pass runs from row 0 in steps of 1.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlace ? 4 : 1); ++pass)
    for (int y = interlace ? kStart[pass] : 0; y < 5; y += interlace ? kStep[pass] : 1) {
      GifPixelType line[7];
      // The value depends on the real row y and not on the order of writing, so both variants
      // describe the same picture and a misplaced row shows up as wrong colours.
      for (int x = 0; x < 7; ++x) line[x] = GifPixelType((x + y) % 4);
      EGifPutLine(gif, line, 7);
    }
  // Closing writes the trailer through GifWrite, so it must come before out is returned. The
  // colour map stays the caller's, as giflib made its own copy, and is freed separately.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// A growable file in memory for OpenJPEG's stream callbacks. It needs a position apart from the
// size because the JP2 writer goes back to fill in box lengths once they are known.
struct OpjOut {
  Bytes bytes;
  size_t pos = 0;
};
OPJ_SIZE_T OpjWrite(void* buf, OPJ_SIZE_T n, void* user)
{
  OpjOut* o = static_cast<OpjOut*>(user);
  // Grows only when the write passes the end; otherwise bytes are overwritten in place. With 12
  // bytes held and pos 10, writing 4 grows the buffer to 14 and replaces the last two.
  if (o->pos + n > o->bytes.size()) o->bytes.resize(o->pos + n);
  std::memcpy(o->bytes.data() + o->pos, buf, n);
  o->pos += n;
  return n;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user)
{
  OpjOut* o = static_cast<OpjOut*>(user);
  o->pos += size_t(n);
  // Skipped bytes must exist in the buffer even if nothing is written there later, so the gap is
  // filled with zeros.
  if (o->pos > o->bytes.size()) o->bytes.resize(o->pos);
  return n;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T n, void* user)
{
  // The offset is absolute. The buffer is not resized here, since OpjWrite and OpjSkip extend it
  // from whatever position they find.
  static_cast<OpjOut*>(user)->pos = size_t(n);
  return OPJ_TRUE;
}

// A lossless JPEG-2000 file (or bare codestream) of an RGB picture.
Bytes MakeJp2(const Image& img, bool codestream)
{
  opj_image_cmptparm_t parms[3];
  // Zeroing also sets the origin to 0 and the samples to unsigned; the loop then fills in only
  // what differs from that. A dx and dy of 1 mean that no component is subsampled.
  std::memset(parms, 0, sizeof parms);
  for (auto& p : parms) {
    p.dx = p.dy = 1;
    p.w = OPJ_UINT32(img.Width());
    p.h = OPJ_UINT32(img.Height());
    p.prec = 8;
  }
  opj_image_t* oi = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
  // opj_image_create sets up the components but not the area of the whole image, so the far corner
  // is set by hand. Left at 0, the encoder would see an empty picture.
  oi->x1 = OPJ_UINT32(img.Width());
  oi->y1 = OPJ_UINT32(img.Height());
  // Turns interleaved pixels into one plane of ints per component, with no row padding. Only three
  // channels are read, so an alpha channel would be ignored.
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      for (int c = 0; c < 3; ++c) oi->comps[c].data[y * img.Width() + x] = img.Pixel(x, y)[c];
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;  // one lossless layer
  params.tcp_rates[0] = 0;
  params.cp_disto_alloc = 1;
  params.numresolution = 2;  // the default of 6 needs pictures of 32 pixels and more
  opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_set_error_handler(codec, [](const char* m, void*) { ADD_FAILURE() << m; }, nullptr);
  EXPECT_TRUE(opj_setup_encoder(codec, &params, oi));
  OpjOut out;
  opj_stream_t* s = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(s, &out, nullptr);
  opj_stream_set_write_function(s, OpjWrite);
  opj_stream_set_skip_function(s, OpjSkip);
  opj_stream_set_seek_function(s, OpjSeek);
  // The three calls must run in this order, and && stops at the first that fails. opj_end_compress
  // flushes what the stream still buffers, so out is complete only after it.
  bool ok = opj_start_compress(codec, oi, s) && opj_encode(codec, s) && opj_end_compress(codec, s);
  EXPECT_TRUE(ok);
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  opj_image_destroy(oi);
  return out.bytes;
}

// A JPEG made by TurboJPEG from packed pixels of the given format.
Bytes MakeTurboJpeg(const uint8_t* pixels, int w, int h, int pixelFormat, int subsamp)
{
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // With a null buffer TurboJPEG allocates the output itself, which is why it is released with
  // tjFree after copying. The pitch of 0 means rows packed without padding, and 95 is the quality.
  EXPECT_EQ(tjCompress2(t, pixels, w, 0, h, pixelFormat, &buf, &size, subsamp, 95, 0), 0) << tjGetErrorStr2(t);
  Bytes out(buf, buf + size);
  tjFree(buf);
  tjDestroy(t);
  return out;
}

// A TIFF whose directory claims the given size, with a few bytes of pixels.
Bytes MakeTiffHeader(uint32_t w, uint32_t h, const std::string& path)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // One strip covers the whole picture, so a single raw write is enough to make a complete
  // directory, however large the claimed size.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  uint8_t few[16] = {};
  // The raw call stores the bytes as given, without matching them to the strip's size. The file
  // therefore stays tiny even when it claims 200000 x 200000 pixels.
  TIFFWriteRawStrip(tif, 0, few, sizeof few);
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  // Read back only after TIFFClose, when everything has reached the disk.
  auto b = testenv::ReadBytes(path);
  return Bytes(b.begin(), b.end());
}

// The bitwise CRC-32 that PNG puts at the end of each chunk, used to make a patched header pass
// the checksum test.
uint32_t Crc(const uint8_t* p, size_t n)
{
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only for set bits, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
  }
  return ~c;
}

// PNG stores its integers with the highest byte first: 300000 becomes 00 04 93 E0.
void PutBe32(uint8_t* p, uint32_t v)
{
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

// ---- Round trips --------------------------------------------------------------

TEST(PlatImage, EncodeDecodeRoundTripsPerFormat)
{
  // JPEG appears only with 3 channels: it drops alpha, so an RGBA source would come back with
  // another channel count and MaxDiff would return -1.
  struct Case {
    ImageFormat format;
    int channels;
    int tolerance;  // JPEG is lossy; the rest must come back exactly
  } cases[] = {
    {ImageFormat::Png, 3, 0},  {ImageFormat::Png, 4, 0},  {ImageFormat::Bmp, 3, 0}, {ImageFormat::Bmp, 4, 0},
    {ImageFormat::Tiff, 3, 0}, {ImageFormat::Tiff, 4, 0}, {ImageFormat::Jpeg, 3, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(plat::ImageFormatName(c.format)) + " channels " + std::to_string(c.channels));
    // An odd width exercises row padding in every format.
    Image src = Gradient(37, 23, c.channels);
    Bytes bytes = Encode(src, c.format);
    EXPECT_EQ(plat::DetectImageFormat(bytes.data(), bytes.size()), c.format);
    Image back;
    plat::ImageResult r = DecodeImage(bytes.data(), bytes.size(), back);
    ASSERT_TRUE(r.ok()) << r.detail;
    // 37 RGB pixels take 111 bytes, so a decoded row needs at least one byte of padding to meet
    // this.
    EXPECT_EQ(back.Stride() % 4, 0u);
    int diff = MaxDiff(src, back);
    // Checked on its own because the -1 for mismatched pictures would pass the upper limit below.
    EXPECT_GE(diff, 0) << "size or channels changed";
    EXPECT_LE(diff, c.tolerance);
  }
}

TEST(PlatImage, JpegDropsAlphaAndHonoursQuality)
{
  Image src = Gradient(64, 48, 4);
  Bytes hi, lo;
  ASSERT_TRUE(EncodeImage(src, ImageFormat::Jpeg, hi).ok());
  plat::EncodeOptions low;
  low.jpegQuality = 10;
  ASSERT_TRUE(EncodeImage(src, ImageFormat::Jpeg, lo, low).ok());
  // Both streams come from the same picture, so only the quality setting can make the second one
  // smaller.
  EXPECT_LT(lo.size(), hi.size());
  Image back;
  ASSERT_TRUE(DecodeImage(hi.data(), hi.size(), back).ok());
  EXPECT_EQ(back.Channels(), 3);
  EXPECT_EQ(back.Width(), 64);
}

TEST(PlatImage, ReadsFormatsMadeElsewhere)
{
  // GIF: interlaced rows land in their places; the transparent index gives alpha 0.
  for (bool interlace : {false, true}) {
    Bytes gif = MakeGif(interlace, true);
    Image img;
    plat::ImageResult r = DecodeImage(gif.data(), gif.size(), img);
    ASSERT_TRUE(r.ok()) << r.detail;
    // Must stop the test when it fails: the loop below reads p[3], which in a 3-channel picture
    // would belong to the next pixel.
    ASSERT_EQ(img.Channels(), 4);
    static const uint8_t kColors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        int index = (x + y) % 4;
        const uint8_t* p = img.Pixel(x, y);
        // For a transparent pixel only alpha is checked; the colour beneath it is left open.
        if (index == 3) {
          EXPECT_EQ(p[3], 0) << x << "," << y;
        } else {
          EXPECT_EQ(p[3], 255);
          EXPECT_EQ(std::memcmp(p, kColors[index], 3), 0) << "interlace " << interlace << " at " << x << "," << y;
        }
      }
  }
  Bytes opaque = MakeGif(false, false);
  Image gifRgb;
  ASSERT_TRUE(DecodeImage(opaque.data(), opaque.size(), gifRgb).ok());
  // Without a transparent index there is no need for alpha, and the picture is expected as plain
  // RGB.
  EXPECT_EQ(gifRgb.Channels(), 3);

  // JPEG-2000, as a JP2 file and as a bare codestream, lossless.
  Image src = Gradient(19, 11, 3);
  for (bool codestream : {false, true}) {
    Bytes j2 = MakeJp2(src, codestream);
    EXPECT_EQ(plat::DetectImageFormat(j2.data(), j2.size()), codestream ? ImageFormat::J2k : ImageFormat::Jp2);
    Image back;
    plat::ImageResult r = DecodeImage(j2.data(), j2.size(), back);
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(MaxDiff(src, back), 0);
  }

  // Grey and Adobe CMYK JPEGs come out as RGB.
  uint8_t grey[16 * 8];
  for (int i = 0; i < 16 * 8; ++i) grey[i] = 200;
  Bytes g = MakeTurboJpeg(grey, 16, 8, TJPF_GRAY, TJSAMP_GRAY);
  Image gi;
  ASSERT_TRUE(DecodeImage(g.data(), g.size(), gi).ok());
  ASSERT_EQ(gi.Channels(), 3);
  EXPECT_NEAR(gi.Pixel(3, 3)[0], 200, 2);
  EXPECT_NEAR(gi.Pixel(3, 3)[2], 200, 2);
  // Inverted as Adobe stores it: 255 is no ink. Left half red, right half white.
  uint8_t cmyk[16 * 8 * 4];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // The channels are C, M, Y, K. On the left, full magenta and yellow with no cyan or black
      // make red; on the right there is no ink at all. The border at x = 8 falls between 8 x 8
      // blocks, and 4:4:4 keeps full colour resolution, so the halves do not bleed into each
      // other.
      uint8_t* p = cmyk + (y * 16 + x) * 4;
      p[0] = 255;
      p[1] = x < 8 ? 0 : 255;
      p[2] = x < 8 ? 0 : 255;
      p[3] = 255;
    }
  Bytes c = MakeTurboJpeg(cmyk, 16, 8, TJPF_CMYK, TJSAMP_444);
  Image ci;
  ASSERT_TRUE(DecodeImage(c.data(), c.size(), ci).ok());
  EXPECT_NEAR(ci.Pixel(2, 4)[0], 255, 6);
  EXPECT_NEAR(ci.Pixel(2, 4)[1], 0, 6);
  EXPECT_NEAR(ci.Pixel(2, 4)[2], 0, 6);
  EXPECT_NEAR(ci.Pixel(13, 4)[1], 255, 6);
}

TEST(PlatImage, FilesAreReplacedOnlyWhenWrittenWhole)
{
  testenv::TempDir dir;
  std::string target = dir.file("map.png");
  Image a = Gradient(20, 10, 3);
  ASSERT_TRUE(plat::SaveImageFile(a, target, ImageFormat::Png).ok());
  Image back;
  ASSERT_TRUE(plat::LoadImageFile(target, back).ok());
  EXPECT_EQ(MaxDiff(a, back), 0);
  auto before = testenv::ReadBytes(target);

  // A rename that fails leaves the old file and no temporary file.
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kRename);
  {
    // The failing operations are in force only inside these braces, so the later checks do not run
    // against them.
    plat::ScopedFiles scope(failing);
    Image b = Gradient(30, 30, 3);
    plat::ImageResult r = plat::SaveImageFile(b, target, ImageFormat::Png);
    EXPECT_EQ(r.status, ImageStatus::WriteFailed);
  }
  EXPECT_EQ(testenv::ReadBytes(target), before);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  // Only the target may remain; a temporary file left behind would make this 2.
  EXPECT_EQ(files, 1);

  EXPECT_EQ(plat::SaveImageFile(a, dir.file("missing/x.png"), ImageFormat::Png).status, ImageStatus::WriteFailed);
  // GIF can be read but not written, so the call is refused because of the format, before the path
  // matters.
  EXPECT_EQ(plat::SaveImageFile(a, target, ImageFormat::Gif).status, ImageStatus::Unsupported);
  EXPECT_EQ(plat::LoadImageFile(dir.file("none.png"), back).status, ImageStatus::OpenFailed);
  EXPECT_EQ(plat::LoadImageFile(dir.path(), back).status, ImageStatus::OpenFailed);
  // back still held the picture loaded at the start, so this shows that a failed load clears the
  // old contents.
  EXPECT_TRUE(back.IsEmpty());
}

// ---- Hostile input ----------------------------------------------------------------

TEST(PlatImage, TruncatedAndDamagedInputIsRefused)
{
  Image src = Gradient(40, 30, 3);
  Image srcA = Gradient(40, 30, 4);
  struct Named {
    const char* name;
    Bytes bytes;
  } files[] = {
    {"jpeg", Encode(src, ImageFormat::Jpeg)}, {"png", Encode(srcA, ImageFormat::Png)},
    {"bmp", Encode(src, ImageFormat::Bmp)},   {"tiff", Encode(src, ImageFormat::Tiff)},
    {"gif", MakeGif(true, true)},             {"jp2", MakeJp2(src, false)},
    {"j2k", MakeJp2(src, true)},
  };
  for (const Named& f : files) {
    SCOPED_TRACE(f.name);
    // Cuts in the middle of the data, near its end, and within or just after the headers.
    for (size_t keep : {f.bytes.size() / 2, f.bytes.size() * 9 / 10, size_t(20)}) {
      Image img;
      plat::ImageResult r = DecodeImage(f.bytes.data(), keep, img);
      EXPECT_FALSE(r.ok()) << "kept " << keep << " of " << f.bytes.size();
      EXPECT_TRUE(img.IsEmpty());
    }
    // Damage anywhere may or may not be noticed, but never crashes or reads
    // outside the data (the sanitizer build watches this).
    Bytes damaged = f.bytes;
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated. It is not
    // reset between rounds, so each round continues the sequence.
    unsigned seed = 12345;
    for (int round = 0; round < 150; ++round) {
      // Starts again from the intact bytes, so damage does not pile up from one round to the next.
      damaged = f.bytes;
      for (int k = 0; k < 4; ++k) {
        seed = seed * 1103515245 + 12345;
        // The mask lies between 1 and 255 and never 0, so every XOR changes the byte it hits.
        damaged[(seed >> 8) % damaged.size()] ^= uint8_t(1 + ((seed >> 20) % 255));
      }
      Image img;
      plat::ImageResult r = DecodeImage(damaged.data(), damaged.size(), img);
      // Either outcome is accepted, but the status and the image must agree: success comes with
      // pixels, failure with an empty image.
      if (r.ok()) {
        EXPECT_FALSE(img.IsEmpty());
      } else {
        EXPECT_TRUE(img.IsEmpty());
      }
    }
  }
  Image img;
  EXPECT_EQ(DecodeImage(nullptr, 0, img).status, ImageStatus::UnknownFormat);
  const uint8_t text[] = "just some text, no picture";
  EXPECT_EQ(DecodeImage(text, sizeof text, img).status, ImageStatus::UnknownFormat);
}

// A grey TIFF whose directory marks an extra sample as alpha but stores one
// sample per pixel: the alpha must never be read from beyond the row (the
// sanitizer build watches this).
TEST(PlatImage, TiffAlphaThatIsNotStoredIsNotReadPastTheRow)
{
  testenv::TempDir dir;
  const std::string path = dir.file("alpha.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // One extra sample is declared while SamplesPerPixel is also 1, which leaves no separate sample
  // for the grey value. The write is asserted because without this tag the test would check
  // nothing.
  const uint16_t kinds[1] = {EXTRASAMPLE_ASSOCALPHA};
  ASSERT_EQ(TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds), 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
  uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  TIFFWriteRawStrip(tif, 0, pixels, sizeof pixels);
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  const auto bytes = testenv::ReadBytes(path);

  Image img;
  plat::ImageResult r = DecodeImage(bytes.data(), bytes.size(), img);
  // Reading the grey and refusing the file are both acceptable; the point is that the two rows of
  // 4 bytes are not overrun.
  if (r.ok()) {
    EXPECT_EQ(img.Width(), 4);
    EXPECT_EQ(img.Height(), 2);
  } else {
    EXPECT_TRUE(img.IsEmpty());
  }
}

TEST(PlatImage, AbsurdDimensionsAreRefusedFromTheHeader)
{
  testenv::TempDir dir;
  Image small = Gradient(16, 16, 3);
  std::vector<std::pair<const char*, Bytes>> files;

  // JPEG: the frame header (SOF0) says 65000 x 65000.
  Bytes jpeg = Encode(small, ImageFormat::Jpeg);
  // Starts after the two-byte start marker. From the FF C0 marker, two bytes of length and one of
  // precision come first, then height at i + 5 and width at i + 7, high byte first: FD E8 is
  // 65000.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFD;
      jpeg[i + 6] = jpeg[i + 8] = 0xE8;
      break;
    }
  files.push_back({"jpeg", jpeg});

  // PNG: IHDR says 300000 x 300000, with a correct checksum.
  Bytes png = Encode(small, ImageFormat::Png);
  PutBe32(&png[16], 300000);
  PutBe32(&png[20], 300000);
  // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
  // stored at offset 29. With a stale value the file could be refused as damaged and not for its
  // size.
  PutBe32(&png[29], Crc(&png[12], 17));
  files.push_back({"png", png});

  // BMP: width 1 << 30.
  Bytes bmp = Encode(small, ImageFormat::Bmp);
  // The width is stored low byte first at offset 18, so 0x40 in the last byte gives 1 << 30. At 3
  // bytes per pixel a row would no longer fit in a signed 32-bit integer.
  bmp[18] = 0;
  bmp[19] = 0;
  bmp[20] = 0;
  bmp[21] = 0x40;
  files.push_back({"bmp", bmp});

  // GIF: screen and frame of 65535 x 65535.
  Bytes gif = MakeGif(false, false);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  // The header and screen description take 13 bytes and the four-colour map 12. The frame
  // description starts with 0x2C, followed by left and top, then width at i + 5 and height at i +
  // 7.
  for (size_t i = 13 + 12; i + 9 < gif.size(); ++i)
    if (gif[i] == 0x2C) {
      gif[i + 5] = gif[i + 6] = gif[i + 7] = gif[i + 8] = 0xFF;
      break;
    }
  files.push_back({"gif", gif});

  files.push_back({"tiff", MakeTiffHeader(200000, 200000, dir.file("big.tif"))});

  for (auto& [name, bytes] : files) {
    Image img;
    plat::ImageResult r = DecodeImage(bytes.data(), bytes.size(), img);
    EXPECT_EQ(r.status, ImageStatus::TooLarge) << name << ": " << r.detail;
    EXPECT_TRUE(img.IsEmpty());
  }

  // The limits can be lowered per call.
  plat::DecodeOptions tight;
  // The picture is 16 x 16, or 256 pixels. Sides of 15 and a total of 255 refuse it while 16 and
  // 256 let it through, so both limits are inclusive.
  tight.maxSide = 15;
  Bytes ok = Encode(small, ImageFormat::Png);
  Image img;
  EXPECT_EQ(DecodeImage(ok.data(), ok.size(), img, tight).status, ImageStatus::TooLarge);
  tight.maxSide = 16;
  tight.maxPixels = 255;
  EXPECT_EQ(DecodeImage(ok.data(), ok.size(), img, tight).status, ImageStatus::TooLarge);
  tight.maxPixels = 256;
  EXPECT_TRUE(DecodeImage(ok.data(), ok.size(), img, tight).ok());

  // img still holds the picture decoded just above, so the last check shows that refused sizes and
  // channel counts leave no old pixels behind.
  EXPECT_FALSE(img.Create(plat::kMaxImageSide + 1, 1, 3));
  EXPECT_FALSE(img.Create(0, 5, 3));
  EXPECT_FALSE(img.Create(5, 5, 2));
  EXPECT_TRUE(img.IsEmpty());
}

// ---- Crop and resample ----------------------------------------------------------

TEST(PlatImage, CropCutsToThePicture)
{
  Image src = Gradient(50, 40, 3);
  Image part;
  // The arguments are left, top, right and bottom, the last two exclusive: columns 10 to 29 give a
  // width of 20, and the last pixel kept is (29, 24).
  ASSERT_TRUE(plat::Crop(src, 10, 5, 30, 25, part).ok());
  EXPECT_EQ(part.Width(), 20);
  EXPECT_EQ(part.Height(), 20);
  EXPECT_EQ(std::memcmp(part.Pixel(0, 0), src.Pixel(10, 5), 3), 0);
  EXPECT_EQ(std::memcmp(part.Pixel(19, 19), src.Pixel(29, 24), 3), 0);
  // Beyond the edge: cut short, as the last tiles of a grid are.
  ASSERT_TRUE(plat::Crop(src, 40, 30, 60, 60, part).ok());
  EXPECT_EQ(part.Width(), 10);
  EXPECT_EQ(part.Height(), 10);
  // A left edge equal to the width leaves nothing after cutting, and equal left and right edges
  // are empty from the start; both are errors, not empty pictures.
  EXPECT_EQ(plat::Crop(src, 50, 0, 60, 10, part).status, ImageStatus::BadArgument);
  EXPECT_EQ(plat::Crop(src, 5, 5, 5, 10, part).status, ImageStatus::BadArgument);
}

TEST(PlatImage, ResampleSizesAndColours)
{
  // Shrinking weights each source pixel by the area it covers: for 3 to 2, the first result is (0
  // * 1 + 90 * 0.5) / 1.5 = 30. Growing interpolates between pixel centres: for 2 to 4, the second
  // result lies a quarter of the way from 0 to 255, about 64.
  struct Case {
    std::vector<int> src;
    int width;
    std::vector<int> expect;
  } cases[] = {
    {{0, 100, 200, 50}, 2, {50, 125}},         // halving averages pairs
    {{0, 90, 180}, 2, {30, 150}},              // 1.5 : 1, the middle pixel split in halves
    {{10, 20, 30, 40, 50, 60}, 1, {35}},       // everything into one
    {{0, 255}, 4, {0, 64, 191, 255}},          // growing interpolates, ends held
    {{7, 8, 9}, 3, {7, 8, 9}},                 // same size: unchanged
  };
  for (const Case& c : cases) {
    Image src;
    ASSERT_TRUE(src.Create(int(c.src.size()), 1, 3));
    for (size_t i = 0; i < c.src.size(); ++i) std::memset(src.Pixel(int(i), 0), c.src[i], 3);
    Image dst;
    ASSERT_TRUE(plat::Resample(src, c.width, 1, dst).ok());
    ASSERT_EQ(dst.Width(), c.width);
    for (int i = 0; i < c.width; ++i) EXPECT_NEAR(dst.Pixel(i, 0)[0], c.expect[size_t(i)], 1) << "pixel " << i;
  }

  // Sizes in both directions, and a flat colour stays flat.
  for (auto [w, h] : {std::pair{250, 150}, {240, 144}, {1, 1}, {600, 7}, {3, 900}}) {
    Image src;
    ASSERT_TRUE(src.Create(500, 300, 3));
    // The colour must come back exactly, so the weights for each result pixel have to add up to
    // one in both directions, also for uneven ratios and when one side grows while the other
    // shrinks.
    src.Fill(12, 200, 99);
    Image dst;
    ASSERT_TRUE(plat::Resample(src, w, h, dst).ok());
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}}) {
      const uint8_t* p = dst.Pixel(x, y);
      EXPECT_EQ(p[0], 12);
      EXPECT_EQ(p[1], 200);
      EXPECT_EQ(p[2], 99);
    }
  }

  // A 2 x 2 checker halves to its mean in both directions at once.
  Image checker;
  ASSERT_TRUE(checker.Create(2, 2, 3));
  std::memset(checker.Pixel(0, 0), 0, 3);
  std::memset(checker.Pixel(1, 1), 0, 3);
  std::memset(checker.Pixel(1, 0), 200, 3);
  std::memset(checker.Pixel(0, 1), 200, 3);
  Image one;
  ASSERT_TRUE(plat::Resample(checker, 1, 1, one).ok());
  EXPECT_EQ(one.Pixel(0, 0)[0], 100);

  // Transparent pixels carry no colour into their neighbours.
  Image rgba;
  ASSERT_TRUE(rgba.Create(2, 1, 4));
  uint8_t* p = rgba.Pixel(0, 0);
  // The second pixel is never written, so the test counts on Create starting it at zero. Colour is
  // weighted by alpha: red stays 255, where a plain average would give about 128, while alpha
  // itself averages to 127.5 and rounds to 128.
  p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;  // opaque red beside transparent black
  ASSERT_TRUE(plat::Resample(rgba, 1, 1, one).ok());
  EXPECT_EQ(one.Pixel(0, 0)[0], 255);
  EXPECT_EQ(one.Pixel(0, 0)[1], 0);
  EXPECT_EQ(one.Pixel(0, 0)[3], 128);

  Image empty;
  EXPECT_EQ(plat::Resample(empty, 4, 4, one).status, ImageStatus::BadArgument);
  EXPECT_EQ(plat::Resample(checker, 0, 4, one).status, ImageStatus::BadArgument);
}

// ---- Lossless JPEG transforms --------------------------------------------------------

TEST(PlatImage, JpegRotationMovesBlocksWithoutReencoding)
{
  // 32 x 16: four 8 x 16 bands, red, green, blue, white from the left.
  Image src;
  ASSERT_TRUE(src.Create(32, 16, 3));
  static const uint8_t kBands[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) std::memcpy(src.Pixel(x, y), kBands[x / 8], 3);
  Bytes jpeg = Encode(src, ImageFormat::Jpeg);
  Image original;
  ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), original).ok());

  // A wide tolerance, enough to tell the bands apart while allowing for JPEG loss near their
  // borders.
  auto close = [](const uint8_t* p, const uint8_t* q) {
    return std::abs(p[0] - q[0]) <= 40 && std::abs(p[1] - q[1]) <= 40 && std::abs(p[2] - q[2]) <= 40;
  };
  // The red band's middle starts at (4, 8). Turning clockwise sends (x, y) to (15 - y, x), here
  // (7, 4), and turning the other way to (y, 31 - x), here (8, 27). The table may be a pixel off,
  // which stays well inside the band.
  struct Case {
    plat::JpegTransform op;
    int w, h;
    int redX, redY;  // where the red band's middle ends up
  } cases[] = {
    {plat::JpegTransform::Rotate90, 16, 32, 8, 4},    // clockwise: the left band goes to the top
    {plat::JpegTransform::Rotate270, 16, 32, 8, 27},
    {plat::JpegTransform::Rotate180, 32, 16, 27, 8},
    {plat::JpegTransform::FlipHorizontal, 32, 16, 27, 8},
    {plat::JpegTransform::None, 32, 16, 4, 8},
  };
  for (const Case& c : cases) {
    Bytes turned;
    plat::ImageResult r = plat::TransformJpeg(jpeg.data(), jpeg.size(), c.op, turned);
    ASSERT_TRUE(r.ok()) << r.detail;
    Image img;
    ASSERT_TRUE(DecodeImage(turned.data(), turned.size(), img).ok());
    EXPECT_EQ(img.Width(), c.w);
    EXPECT_EQ(img.Height(), c.h);
    EXPECT_TRUE(close(img.Pixel(c.redX, c.redY), kBands[0])) << int(c.op);
  }

  // Turning twice by 90 degrees gives the same blocks as 180: no generation loss.
  Bytes once, twice, half;
  ASSERT_TRUE(plat::TransformJpeg(jpeg.data(), jpeg.size(), plat::JpegTransform::Rotate90, once).ok());
  ASSERT_TRUE(plat::TransformJpeg(once.data(), once.size(), plat::JpegTransform::Rotate90, twice).ok());
  ASSERT_TRUE(plat::TransformJpeg(jpeg.data(), jpeg.size(), plat::JpegTransform::Rotate180, half).ok());
  Image a, b;
  ASSERT_TRUE(DecodeImage(twice.data(), twice.size(), a).ok());
  ASSERT_TRUE(DecodeImage(half.data(), half.size(), b).ok());
  EXPECT_EQ(MaxDiff(a, b), 0);

  // Edges that are not whole blocks: trimmed, or refused when asked to be perfect.
  Bytes odd = Encode(Gradient(37, 21, 3), ImageFormat::Jpeg);
  Bytes out;
  // The last argument says whether partial blocks may be cut off. With false, a picture that
  // cannot be turned exactly is refused.
  EXPECT_EQ(plat::TransformJpeg(odd.data(), odd.size(), plat::JpegTransform::Rotate90, out, false).status,
            ImageStatus::Unsupported);
  ASSERT_TRUE(plat::TransformJpeg(odd.data(), odd.size(), plat::JpegTransform::Rotate90, out, true).ok());
  Image trimmed;
  ASSERT_TRUE(DecodeImage(out.data(), out.size(), trimmed).ok());
  EXPECT_EQ(trimmed.Width(), 16);  // 21 rows trimmed to whole 16-row blocks
  // Only the source's bottom edge has to be whole, because it becomes the left edge. The partial
  // blocks on the right end up at the bottom, where JPEG allows them, so all 37 columns survive.
  EXPECT_EQ(trimmed.Height(), 37);

  EXPECT_FALSE(plat::TransformJpeg(jpeg.data(), jpeg.size() / 2, plat::JpegTransform::Rotate90, out).ok());
  Bytes png = Encode(src, ImageFormat::Png);
  // A valid PNG is still an unknown format here, since this function works on JPEG data only.
  EXPECT_EQ(plat::TransformJpeg(png.data(), png.size(), plat::JpegTransform::Rotate90, out).status,
            ImageStatus::UnknownFormat);
}
