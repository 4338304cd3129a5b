// The codec entry points behind DecodeImage and EncodeImage, one file each;
// only the image layer includes this.
#pragma once

#include <cstdint>
#include <vector>

#include "platImage.h"

namespace plat::codec {

// TooLarge when the dimensions break the limits, Corrupt when they are not
// positive; Ok otherwise. Readers call it before taking any pixel memory.
ImageResult CheckSize(int64_t width, int64_t height, const DecodeOptions& options);
// Copies the text into the result's detail buffer, cut to fit.
void SetDetail(ImageResult& result, const char* text);
// Appends n bytes; false (and nothing appended) when memory runs out.
bool AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t n);

ImageResult DecodeJpeg(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options);
ImageResult EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);
ImageResult DecodePng(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options);
ImageResult EncodePng(const Image& image, std::vector<uint8_t>& out);
ImageResult DecodeTiff(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options);
// The same from an open file of size bytes, read where libtiff seeks.
ImageResult DecodeTiffFile(int fd, size_t size, Image& out, const DecodeOptions& options);
ImageResult EncodeTiff(const Image& image, std::vector<uint8_t>& out);
ImageResult DecodeGif(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options);
// codestream: a bare JPEG-2000 codestream rather than a JP2 file.
ImageResult DecodeJp2(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options,
                      bool codestream);
ImageResult DecodeBmp(const uint8_t* data, size_t size, Image& out, const DecodeOptions& options);
ImageResult EncodeBmp(const Image& image, std::vector<uint8_t>& out);

}  // namespace plat::codec
