// JPEG through libjpeg-turbo: decoding and encoding with the libjpeg API,
// lossless transforms with TurboJPEG.
//
// libjpeg reports fatal errors by calling error_exit, which must not return;
// we leave with longjmp back into the function that set the jump. Those
// functions therefore hold nothing with a destructor between setjmp and the
// end of the codec work, and keep what they must free after a jump in the
// error manager's record.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

// A progressive file may split its data into any number of scans, and each
// scan costs a pass over the whole picture; real encoders write a few dozen.
constexpr int kMaxScans = 500;

struct JpegErr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  ImageStatus status;
  char message[JMSG_LENGTH_MAX];
  uint8_t* rowBuf;          // freed after a jump
  unsigned char* outBuf;    // jpeg_mem_dest's buffer, freed after a jump
  unsigned long outSize;
  jpeg_progress_mgr progress;
};

void ErrorExit(j_common_ptr cinfo)
{
  JpegErr* err = reinterpret_cast<JpegErr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->status = cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? ImageStatus::NoMemory : ImageStatus::Corrupt;
  std::longjmp(err->jump, 1);
}

// Warnings are printed by default; we keep quiet, except that a file that
// ends early is refused rather than shown with a grey remainder.
void EmitMessage(j_common_ptr cinfo, int level)
{
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    JpegErr* err = reinterpret_cast<JpegErr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    err->status = ImageStatus::Corrupt;
    std::longjmp(err->jump, 1);
  }
  if (level < 0) cinfo->err->num_warnings++;
}

void Progress(j_common_ptr cinfo)
{
  if (!cinfo->is_decompressor) return;
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    JpegErr* err = reinterpret_cast<JpegErr*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    err->status = ImageStatus::Corrupt;
    std::longjmp(err->jump, 1);
  }
}

void InitErr(JpegErr& err)
{
  std::memset(&err, 0, sizeof err);
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.status = ImageStatus::Ok;
  err.progress.progress_monitor = Progress;
}

inline uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

}  // namespace

ImageResult DecodeJpeg(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  jpeg_decompress_struct cinfo;
  JpegErr err;
  InitErr(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(err.rowBuf);
    out.Clear();
    ImageResult r = ImageResult::Fail(err.status);
    SetDetail(r, err.message);
    return r;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &err.progress;
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return ImageResult::Fail(ImageStatus::Corrupt, "no picture in the JPEG data");
  }
  ImageResult sized = CheckSize(cinfo.image_width, cinfo.image_height, options);
  if (!sized.ok()) {
    jpeg_destroy_decompress(&cinfo);
    return sized;
  }
  if (options.minWidth > 0 || options.minHeight > 0) {
    // The DCT scaling decodes only the low frequencies of each block.
    for (unsigned denom = 8; denom > 1; denom /= 2) {
      if ((cinfo.image_width + denom - 1) / denom >= unsigned(std::max(options.minWidth, 0)) &&
          (cinfo.image_height + denom - 1) / denom >= unsigned(std::max(options.minHeight, 0))) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
        break;
      }
    }
  }
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (!out.Create(int(cinfo.output_width), int(cinfo.output_height), 3)) {
    jpeg_destroy_decompress(&cinfo);
    return ImageResult::Fail(ImageStatus::NoMemory);
  }
  if (cmyk) {
    err.rowBuf = static_cast<uint8_t*>(std::malloc(size_t(cinfo.output_width) * 4));
    if (!err.rowBuf) {
      jpeg_destroy_decompress(&cinfo);
      out.Clear();
      return ImageResult::Fail(ImageStatus::NoMemory);
    }
  }
  // Adobe's encoders store CMYK inverted and say so with their marker.
  bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = int(cinfo.output_scanline);
    JSAMPROW row = cmyk ? err.rowBuf : out.Row(y);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    if (cmyk) {
      uint8_t* d = out.Row(y);
      const uint8_t* s = err.rowBuf;
      for (unsigned x = 0; x < cinfo.output_width; ++x, s += 4, d += 3) {
        unsigned c = s[0], m = s[1], ye = s[2], k = s[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          ye = 255 - ye;
          k = 255 - k;
        }
        d[0] = Mul255(c, k);
        d[1] = Mul255(m, k);
        d[2] = Mul255(ye, k);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(err.rowBuf);
  return ImageResult();
}

ImageResult EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out)
{
  jpeg_compress_struct cinfo;
  JpegErr err;
  InitErr(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(err.outBuf);
    ImageResult r = ImageResult::Fail(err.status == ImageStatus::NoMemory ? ImageStatus::NoMemory
                                                                          : ImageStatus::WriteFailed);
    SetDetail(r, err.message);
    return r;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &err.outBuf, &err.outSize);
  cinfo.image_width = JDIMENSION(image.Width());
  cinfo.image_height = JDIMENSION(image.Height());
  cinfo.input_components = image.Channels();
  // libjpeg-turbo reads RGBA rows directly and ignores the alpha byte.
  cinfo.in_color_space = image.HasAlpha() ? JCS_EXT_RGBA : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.Row(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  bool ok = AppendBytes(out, err.outBuf, err.outSize);
  std::free(err.outBuf);
  return ok ? ImageResult() : ImageResult::Fail(ImageStatus::NoMemory);
}

}  // namespace plat::codec

namespace plat {

ImageResult TransformJpeg(const uint8_t* data, size_t size, JpegTransform op, std::vector<uint8_t>& out,
                          bool trimEdges)
{
  out.clear();
  if (!data || size == 0 || DetectImageFormat(data, size) != ImageFormat::Jpeg)
    return ImageResult::Fail(ImageStatus::UnknownFormat);
  tjhandle h = tjInitTransform();
  if (!h) return ImageResult::Fail(ImageStatus::NoMemory, tjGetErrorStr2(nullptr));
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  unsigned char* src = const_cast<unsigned char*>(data);
  if (tjDecompressHeader3(h, src, (unsigned long)size, &width, &height, &subsamp, &colorspace) != 0) {
    ImageResult r = ImageResult::Fail(ImageStatus::Corrupt, tjGetErrorStr2(h));
    tjDestroy(h);
    return r;
  }
  ImageResult sized = codec::CheckSize(width, height, DecodeOptions());
  if (!sized.ok()) {
    tjDestroy(h);
    return sized;
  }
  static const int kOps[] = {TJXOP_NONE,       TJXOP_HFLIP, TJXOP_VFLIP,  TJXOP_TRANSPOSE,
                             TJXOP_TRANSVERSE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
  tjtransform xform;
  std::memset(&xform, 0, sizeof xform);
  xform.op = kOps[int(op) < 8 ? int(op) : 0];
  xform.options = trimEdges ? TJXOPT_TRIM : TJXOPT_PERFECT;
  unsigned char* dst = nullptr;
  unsigned long dstSize = 0;
  // A warning means damaged data: moving damaged blocks would keep the damage
  // for good, so such a file is refused.
  if (tjTransform(h, src, (unsigned long)size, 1, &dst, &dstSize, &xform, TJFLAG_STOPONWARNING) != 0) {
    const char* why = tjGetErrorStr2(h);
    bool imperfect = !trimEdges && why && std::strstr(why, "perfect");
    ImageResult r = ImageResult::Fail(imperfect ? ImageStatus::Unsupported : ImageStatus::Corrupt, why);
    tjFree(dst);
    tjDestroy(h);
    return r;
  }
  bool ok = codec::AppendBytes(out, dst, dstSize);
  tjFree(dst);
  tjDestroy(h);
  return ok ? ImageResult() : ImageResult::Fail(ImageStatus::NoMemory);
}

}  // namespace plat
