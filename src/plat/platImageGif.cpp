// GIF through giflib, reading only: the first picture of the file on its
// logical screen. We walk the records ourselves rather than let giflib read
// the whole file (DGifSlurp), so the size of a frame is checked before its
// pixels are read and later frames cost nothing.
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include "platImageCodecs.h"

namespace plat::codec {

namespace {

// Turns the first picture of a GIF held in memory into an RGB or RGBA image. giflib pulls its
// input through ReadMem, which advances a cursor living on DecodeGif's stack for as long as the
// file is open. The decoder walks records until an image descriptor turns up, remembering a
// transparent index from the control blocks before it, then settles the canvas size and copies
// rows through the colour map. Failures after a successful open go through GifFail, which closes
// the file, so nothing may touch gif after that call.
struct GifMem {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands over what is left when fewer than n bytes remain; giflib takes the short count as a failed
// read. Since take is capped at the remainder, pos never passes size and the subtraction cannot
// wrap.
int ReadMem(GifFileType* gif, GifByteType* dst, int n)
{
  GifMem* m = static_cast<GifMem*>(gif->UserData);
  if (n <= 0) return 0;
  size_t take = size_t(n) < m->size - m->pos ? size_t(n) : m->size - m->pos;
  std::memcpy(dst, m->data + m->pos, take);
  m->pos += take;
  return int(take);
}

ImageResult GifFail(GifFileType* gif, ImageStatus status, const char* why)
{
  // The code and its text are fetched before DGifCloseFile, which frees gif. An out-of-memory code
  // from giflib overrides the status the caller asked for.
  int code = gif ? gif->Error : 0;
  const char* text = why ? why : GifErrorString(code);
  ImageResult r = ImageResult::Fail(code == D_GIF_ERR_NOT_ENOUGH_MEM ? ImageStatus::NoMemory : status, text);
  int ignored = 0;
  if (gif) DGifCloseFile(gif, &ignored);
  return r;
}

}  // namespace

ImageResult DecodeGif(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options)
{
  GifMem mem{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&mem, ReadMem, &error);
  if (!gif) return ImageResult::Fail(ImageStatus::Corrupt, GifErrorString(error));
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifFail(gif, ImageStatus::Corrupt, nullptr);
    if (type == TERMINATE_RECORD_TYPE) return GifFail(gif, ImageStatus::Corrupt, "no picture in the GIF file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GifFail(gif, ImageStatus::Corrupt, nullptr);
      // ext[0] is the byte count of the block and its payload starts at ext + 1. A later control
      // block replaces the index of an earlier one, and a block without transparency sets it back
      // to -1.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks have to be drained, or the next DGifGetRecordType would start in
      // the middle of this extension.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GifFail(gif, ImageStatus::Corrupt, nullptr);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return GifFail(gif, ImageStatus::Corrupt, nullptr);
    break;
  }

  const GifImageDesc& desc = gif->Image;
  // A picture's own colour map takes precedence over the one shared by the file.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0 || !map->Colors)
    return GifFail(gif, ImageStatus::Corrupt, "GIF picture without colours");
  // The canvas grows to hold a frame that sticks out of the screen: Left 90 and Width 20 on a
  // screen 100 wide give 110. That keeps the writes through out.Pixel inside the image.
  int64_t right = int64_t(desc.Left) + desc.Width, bottom = int64_t(desc.Top) + desc.Height;
  int64_t width = gif->SWidth > right ? gif->SWidth : right;
  int64_t height = gif->SHeight > bottom ? gif->SHeight : bottom;
  ImageResult sized = CheckSize(width, height, options);
  // An empty frame on a normal screen passes CheckSize, because the screen supplies the
  // dimensions, so it is caught here.
  if (sized.ok() && (desc.Width <= 0 || desc.Height <= 0)) sized = ImageResult::Fail(ImageStatus::Corrupt);
  if (!sized.ok()) return GifFail(gif, sized.status, "GIF picture size");

  bool alpha = transparent >= 0 && transparent < map->ColorCount;
  if (!out.Create(int(width), int(height), alpha ? 4 : 3)) return GifFail(gif, ImageStatus::NoMemory, "");
  if (!alpha) {
    // Uncovered parts of the screen show the background colour.
    const ColorMapObject* global = gif->SColorMap;
    if (global && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < global->ColorCount) {
      const GifColorType& c = global->Colors[gif->SBackGroundColor];
      out.Fill(c.Red, c.Green, c.Blue);
    }
  }
  GifPixelType* line = static_cast<GifPixelType*>(std::malloc(size_t(desc.Width)));
  if (!line) {
    out.Clear();
    return GifFail(gif, ImageStatus::NoMemory, "");
  }
  // Interlaced pictures come in four passes over every 8th, 8th, 4th and 2nd row.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
    // Rows arrive in stored order and row is where each belongs. For an interlaced height of 10
    // the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    for (int row = start; row < desc.Height; row += step) {
      if (DGifGetLine(gif, line, desc.Width) == GIF_ERROR) {
        std::free(line);
        out.Clear();
        return GifFail(gif, ImageStatus::Corrupt, nullptr);
      }
      uint8_t* d = out.Pixel(desc.Left, desc.Top + row);
      for (int x = 0; x < desc.Width; ++x, d += out.Channels()) {
        int index = line[x];
        if (index == transparent) continue;  // stays transparent
        // Pixel values can exceed a small map, such as index 7 with 4 colours; they take colour 0
        // instead of reading past the table.
        const GifColorType& c = map->Colors[index < map->ColorCount ? index : 0];
        d[0] = c.Red;
        d[1] = c.Green;
        d[2] = c.Blue;
        if (alpha) d[3] = 255;
      }
    }
  }
  std::free(line);
  int ignored = 0;
  DGifCloseFile(gif, &ignored);
  return ImageResult();
}

}  // namespace plat::codec
