#include "rmapJpegWindow.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we
// leave with longjmp back into the function that set the jump, so that
// function holds nothing with a destructor between setjmp and the end of the
// codec work, and what it must free after a jump sits in this record.
struct JpegErr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  plat::ImageStatus status;
  char message[JMSG_LENGTH_MAX];
  FILE* file;
  uint8_t* row;
};

void ErrorExit(j_common_ptr cinfo)
{
  JpegErr* err = reinterpret_cast<JpegErr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->status = cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? plat::ImageStatus::NoMemory : plat::ImageStatus::Corrupt;
  std::longjmp(err->jump, 1);
}

// Quiet, except that data ending early is an error, as in the image layer.
void EmitMessage(j_common_ptr cinfo, int level)
{
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    JpegErr* err = reinterpret_cast<JpegErr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    err->status = plat::ImageStatus::Corrupt;
    std::longjmp(err->jump, 1);
  }
  if (level < 0)
    cinfo->err->num_warnings++;
}

void InitErr(JpegErr& err)
{
  std::memset(&err, 0, sizeof err);
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.status = plat::ImageStatus::Ok;
}

void Release(JpegErr& err)
{
  if (err.file)
    std::fclose(err.file);
  std::free(err.row);
  err.file = nullptr;
  err.row = nullptr;
}

plat::ImageResult Failed(JpegErr& err)
{
  plat::ImageResult r = plat::ImageResult::Fail(err.status);
  const size_t n = std::min(std::strlen(err.message), sizeof r.detail - 1);
  std::memcpy(r.detail, err.message, n);
  r.detail[n] = 0;
  return r;
}

bool Windowable(const jpeg_decompress_struct& cinfo)
{
  return !cinfo.progressive_mode && cinfo.jpeg_color_space != JCS_CMYK && cinfo.jpeg_color_space != JCS_YCCK;
}

// A complete file ends with the end-of-image marker, possibly followed by a
// little padding; the last few kilobytes are searched for it.
bool EndsWithEoi(FILE* file)
{
  constexpr long kTail = 4096;
  if (std::fseek(file, 0, SEEK_END) != 0)
    return false;
  const long size = std::ftell(file);
  if (size < 4)
    return false;
  const long from = std::max(0L, size - kTail);
  unsigned char tail[kTail];
  if (std::fseek(file, from, SEEK_SET) != 0)
    return false;
  const size_t n = std::fread(tail, 1, size_t(size - from), file);
  for (size_t i = n; i >= 2; --i)
    if (tail[i - 2] == 0xFF && tail[i - 1] == 0xD9)
      return true;
  return false;
}

// Opens the file, reads its header and runs work(cinfo, err) with libjpeg's
// errors caught. An error leaves work's frames by longjmp, so they hold
// nothing with a destructor; what must be freed goes into err.
template <class Work>
plat::ImageResult WithHeader(const std::string& path, Work&& work)
{
  jpeg_decompress_struct cinfo;
  JpegErr err;
  InitErr(err);
  cinfo.err = &err.pub;
  err.file = std::fopen(path.c_str(), "rb");
  if (!err.file)
    return plat::ImageResult::Fail(plat::ImageStatus::OpenFailed);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    Release(err);
    return Failed(err);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, err.file);
  const plat::ImageResult r = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK
                                  ? work(cinfo, err)
                                  : plat::ImageResult::Fail(plat::ImageStatus::Corrupt, "no picture in the JPEG data");
  jpeg_destroy_decompress(&cinfo);
  Release(err);
  return r;
}

}  // namespace

bool rmapJpegProbe(const std::string& path, rmapJpegInfo_S& out)
{
  out = rmapJpegInfo_S();
  return WithHeader(path, [&](jpeg_decompress_struct& cinfo, JpegErr& err) {
           out.width = int(cinfo.image_width);
           out.height = int(cinfo.image_height);
           out.windowable = Windowable(cinfo) && EndsWithEoi(err.file);
           return plat::ImageResult();
         })
      .ok();
}

plat::ImageResult rmapJpegDecodeWindow(const std::string& path, int scaleLog2, int left, int top, int right,
                                       int bottom, const rmapJpegRowSink& sink)
{
  if (scaleLog2 < 0 || scaleLog2 > 3 || left < 0 || top < 0 || right <= left || bottom <= top)
    return plat::ImageResult::Fail(plat::ImageStatus::BadArgument);
  return WithHeader(path, [&](jpeg_decompress_struct& cinfo, JpegErr& err) {
    if (!Windowable(cinfo))
      return plat::ImageResult::Fail(plat::ImageStatus::Unsupported, "progressive or CMYK JPEG");
    // The image layer's settings but for the scale: RGB out, default IDCT and
    // smooth upsampling.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1u << scaleLog2;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (unsigned(right) > cinfo.output_width || unsigned(bottom) > cinfo.output_height)
      return plat::ImageResult::Fail(plat::ImageStatus::BadArgument, "window outside the picture");
    const int imcuW = cinfo.max_h_samp_factor * cinfo.min_DCT_scaled_size;
    JDIMENSION xoff = JDIMENSION(std::max(0, left - imcuW));
    JDIMENSION width = JDIMENSION(std::min(int(cinfo.output_width), right + imcuW)) - xoff;
    jpeg_crop_scanline(&cinfo, &xoff, &width);
    err.row = static_cast<uint8_t*>(std::malloc(size_t(cinfo.output_width) * 3));
    if (!err.row)
      return plat::ImageResult::Fail(plat::ImageStatus::NoMemory);
    // Skipped rows cost their entropy decoding only; the decoder keeps the
    // upsampling context of the first row read after them.
    if (top > 0)
      jpeg_skip_scanlines(&cinfo, JDIMENSION(top));
    const uint8_t* from = err.row + size_t(left - int(xoff)) * 3;
    while (cinfo.output_scanline < unsigned(bottom)) {
      const int y = int(cinfo.output_scanline);
      JSAMPROW row = err.row;
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
        return plat::ImageResult::Fail(plat::ImageStatus::Corrupt, "rows missing");
      sink(y, from);
    }
    return plat::ImageResult();
  });
}
