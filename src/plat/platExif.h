// Photo metadata blocks: our own reader and writer of the EXIF block of JPEG
// and TIFF files, standing in for the property items GDI+ exposes (an item is
// an id, a type, a count and the value bytes).
//
// Reading takes the APP1 "Exif" segment of a JPEG or the header of a TIFF
// file, either byte order, and walks IFD0, the Exif and GPS directories, the
// interoperability directory and IFD1 (the thumbnail). The reader stays
// inside its bytes: a directory is visited once, an entry whose value lies
// outside the block is dropped, and a damaged block gives no items rather
// than a failure of the whole file. The picture's size and format come from
// its header (JPEG SOF, TIFF ImageWidth/ImageLength); no pixel is decoded.
//
// Item values are kept in little-endian order whatever the file's order, as
// GDI+ hands them out on the machines the program was written for; the writer
// turns them back into the order of the file it writes.
//
// Writing keeps every item and its order, changes or adds only what the
// caller set, and rewrites only the metadata: in a JPEG the APP1 Exif segment
// is replaced (or inserted after SOI and APP0), every other byte is copied;
// in a TIFF the new directories are appended to the file and the header is
// pointed at them, the old ones and the pixel data stay where they were.
// Pixels are never re-encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Value types of TIFF/EXIF entries (the numbers the files and GDI+ use).
enum ExifType : uint16_t {
  kExifByte = 1,
  kExifAscii = 2,
  kExifShort = 3,
  kExifLong = 4,
  kExifRational = 5,
  kExifSByte = 6,
  kExifUndefined = 7,
  kExifSShort = 8,
  kExifSLong = 9,
  kExifSRational = 10,
  kExifFloat = 11,
  kExifDouble = 12,
};
// Bytes of one value of the type; 0 for an unknown type.
int ExifTypeSize(uint16_t type);

// The directory an item belongs to.
enum class ExifIfd : uint8_t { Ifd0 = 0, Exif, Gps, Interop, Ifd1 };

struct ExifItem {
  ExifIfd ifd = ExifIfd::Ifd0;
  uint16_t id = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;  // count values, little-endian

  // The i-th value; 0 (or 0/0) when the item has fewer values or another type.
  uint32_t Uint(uint32_t i = 0) const;  // BYTE, SHORT, LONG
  bool Rational(uint32_t i, uint32_t* num, uint32_t* den) const;  // RATIONAL
  bool SRational(uint32_t i, int32_t* num, int32_t* den) const;   // SRATIONAL
  // ASCII text up to its first NUL (or the end of the bytes: unterminated
  // text is taken as far as it goes).
  std::string Text() const;
};

enum class ExifContainer : uint8_t { None = 0, Jpeg, Tiff };

struct ExifBlock {
  ExifContainer container = ExifContainer::None;
  bool bigEndian = false;  // byte order of the block as read (and written)
  int width = 0;           // picture size from the header; 0 when unknown
  int height = 0;
  std::vector<ExifItem> items;       // in the order of the file
  std::vector<uint8_t> thumbnail;    // IFD1's JPEG thumbnail, when there is one
  // Every directory, entry and the thumbnail were read as the file holds
  // them; false when the reader left anything out of a damaged block (a
  // block written back from it would lose that part).
  bool whole = true;

  // The item with the id and type in IFD0, the Exif or the GPS directory (the
  // ids GDI+ shows without a thumbnail prefix); null when it is missing or
  // has another type: a tag counts only with its expected type.
  const ExifItem* Find(uint16_t id, uint16_t type) const;
  const ExifItem* FindIn(ExifIfd ifd, uint16_t id) const;
  // Replaces the item with the same directory and id, or appends it.
  void Set(ExifItem item);
  void Set(ExifIfd ifd, uint16_t id, uint16_t type, uint32_t count, const void* bytes, size_t size);
  bool Remove(ExifIfd ifd, uint16_t id);
};

enum class ExifStatus : uint8_t {
  Ok = 0,
  OpenFailed,   // the file cannot be read
  NotPicture,   // neither JPEG nor TIFF, or its header is damaged
  WriteFailed,  // the new file cannot be written
  TooLarge,     // the block would not fit a JPEG segment
};

// Reads a JPEG or TIFF held in memory. NotPicture when it is neither or
// gives no size; a picture without (or with a damaged) EXIF block is Ok with
// no items.
ExifStatus ReadExif(const uint8_t* data, size_t size, ExifBlock& out);
// Reads a file (UTF-8 path). Of a JPEG only the segments before the picture
// data are read, of a TIFF its header and the directories and values where
// they stand; of any other file no more than its first 64 KB.
ExifStatus ReadExifFile(const std::string& path, ExifBlock& out);

// The file's bytes with the block in place of its metadata (JPEG or TIFF, as
// the bytes are). The block's container and byte order are taken from the
// bytes, not from the block.
ExifStatus WriteExif(const uint8_t* data, size_t size, const ExifBlock& block, std::vector<uint8_t>& out);
// The APP1 segment of the block (marker, length, "Exif\0\0", TIFF header and
// directories), for pictures written from pixels that should carry it.
ExifStatus BuildExifSegment(const ExifBlock& block, std::vector<uint8_t>& out);
// A JPEG's bytes with its Exif APP1 replaced by the segment (or the segment
// inserted when it has none).
ExifStatus InsertExifSegment(const uint8_t* jpeg, size_t size, const std::vector<uint8_t>& segment,
                             std::vector<uint8_t>& out);
// Reads path, writes the block into its bytes and saves the result over
// outPath (a temporary file beside it renamed over it, see platSaveFile.h).
// The file is copied from file to file, never held: only a JPEG's head or a
// TIFF's new directories pass through memory.
ExifStatus WriteExifFile(const std::string& path, const ExifBlock& block, const std::string& outPath);

// Offset of the first SOF marker of a JPEG (the start of what metadata writes
// never touch) or 0 when there is none.
size_t JpegFirstSof(const uint8_t* data, size_t size);

}  // namespace plat
