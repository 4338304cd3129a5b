// EXIF block reader and writer: hand-made blocks in both byte orders, damaged
// blocks, and files written by us read back by exiftool and exiv2.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "missingTool.h"
#include "photoFixtures.h"
#include "platExif.h"
#include "platFileOps.h"
#include "platImage.h"
#include "testEnv.h"

using namespace phototest;
using plat::ExifBlock;
using plat::ExifIfd;
using plat::ExifStatus;

namespace {

// A TIFF structure built entry by entry in either byte order.
struct TiffBytes {
  // True for "MM" blocks, high byte first. U16 and U32 follow it, and the tests set it once per
  // block.
  bool be;
  std::vector<uint8_t> b;
  explicit TiffBytes(bool bigEndian) : be(bigEndian)
  {
    // The last four header bytes hold 8, the offset of IFD0, so the first call of Dir has to come
    // before any Data for its directory to land there.
    b = be ? std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8} : std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0};
  }
  void U16(size_t at, uint16_t v)
  {
    // Overwrites bytes that must already exist; 0x0112 becomes 01 12 in a big-endian block and 12
    // 01 in a little-endian one.
    b[at] = uint8_t(be ? v >> 8 : v), b[at + 1] = uint8_t(be ? v : v >> 8);
  }
  void U32(size_t at, uint32_t v)
  {
    // Byte i takes the shift 24 - 8i in big-endian order and 8i in little-endian order, so the
    // first byte written is the highest or the lowest one.
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (be ? 24 - 8 * i : 8 * i));
  }
  // A directory at the end with the entries {tag, type, count, value or offset}.
  size_t Dir(const std::vector<std::array<uint32_t, 4>>& entries, uint32_t next = 0)
  {
    const size_t at = b.size();
    // Two bytes of count, twelve per entry and four for the link to the next directory: four
    // entries take 2 + 48 + 4 = 54 bytes, so a first directory at 8 ends at 62.
    b.resize(at + 2 + entries.size() * 12 + 4);
    U16(at, uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); i++) {
      const size_t e = at + 2 + i * 12;
      U16(e, uint16_t(entries[i][0]));
      U16(e + 2, uint16_t(entries[i][1]));
      U32(e + 4, entries[i][2]);
      // A single SHORT stands in the first two of the four value bytes. Written with U32 in a
      // big-endian block it would land in the last two and read as 0. The other two bytes are zero
      // from the resize.
      if (entries[i][1] == plat::kExifShort && entries[i][2] == 1) U16(e + 8, uint16_t(entries[i][3]));
      else U32(e + 8, entries[i][3]);
    }
    // A link of 0 ends the chain of directories.
    U32(at + 2 + entries.size() * 12, next);
    return at;
  }
  // Appends a value and returns its offset. Since that is known only after the directory is laid
  // out, callers write an entry with 0 first and patch the offset in later.
  size_t Data(const std::vector<uint8_t>& bytes)
  {
    const size_t at = b.size();
    b.insert(b.end(), bytes.begin(), bytes.end());
    return at;
  }
  // The block as a JPEG's APP1 segment in a tiny JPEG.
  std::vector<uint8_t> InJpeg() const
  {
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> pic;
    // The 16 x 8 picture gives the tests a size to find even when the block itself is damaged.
    plat::EncodeImage(Picture(16, 8), plat::ImageFormat::Jpeg, pic);
    // The APP1 marker, two bytes kept free for the length, and the "Exif" signature with two
    // zeros. Offsets inside the block count from the byte after these ten.
    std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), b.begin(), b.end());
    // The length counts its own two bytes but not the marker, and it is big-endian whatever the
    // order of the block. A block of 62 bytes makes a segment of 72 and a length of 70, stored as
    // 00 46.
    seg[2] = uint8_t((seg.size() - 2) >> 8), seg[3] = uint8_t(seg.size() - 2);
    plat::InsertExifSegment(pic.data(), pic.size(), seg, jpeg);
    return jpeg;
  }
};

}  // namespace

TEST(PlatExif, ReadsBothByteOrdersAndKeepsValuesLittleEndian)
{
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    TiffBytes t(be);
    // Entries 0x8769 and 0x8825 point to the Exif and GPS directories. Their offsets, and that of
    // the text, are 0 until those parts have been appended.
    const size_t ifd0 = t.Dir({{271, 2, 6, 0}, {274, 3, 1, 6}, {0x8769, 4, 1, 0}, {0x8825, 4, 1, 0}});
    const size_t make = t.Data({'A', 'B', 'C', 'D', 'E', 0});
    // The value field of entry i stands at directory + 2 + 12 * i + 8, hence the 24 and 36 used
    // below for the third and fourth entries.
    t.U32(ifd0 + 2 + 8, uint32_t(make));
    const size_t exif = t.Dir({{36867, 2, 20, 0}, {33434, 5, 1, 0}});
    t.U32(ifd0 + 2 + 24 + 8, uint32_t(exif));
    const size_t date = t.Data(std::vector<uint8_t>({'2', '0', '1', '2', ':', '0', '7', ':', '1', '4', ' ', '0', '9',
                                                     ':', '0', '5', ':', '3', '3', 0}));
    t.U32(exif + 2 + 8, uint32_t(date));
    // A rational is two 32-bit numbers, too long for the entry itself. Room is made first, then 1
    // and 250 are written in the block's own order.
    const size_t rat = t.Data(std::vector<uint8_t>(8, 0));
    t.U32(rat, 1), t.U32(rat + 4, 250);
    t.U32(exif + 2 + 12 + 8, uint32_t(rat));
    const size_t gps = t.Dir({{1, 2, 2, 0}});
    // Two bytes of text fit into the entry, so there is no offset to patch. Text has no byte
    // order: 'S' goes first in both kinds of block, and the zero after it ends the text.
    t.b[gps + 2 + 8] = 'S';
    t.U32(ifd0 + 2 + 36 + 8, uint32_t(gps));

    ExifBlock block;
    const std::vector<uint8_t> jpeg = t.InJpeg();
    ASSERT_EQ(plat::ReadExif(jpeg.data(), jpeg.size(), block), ExifStatus::Ok);
    EXPECT_EQ(block.container, plat::ExifContainer::Jpeg);
    EXPECT_EQ(block.bigEndian, be);
    // The block holds no size tags, so these numbers have to come from the JPEG's frame header.
    EXPECT_EQ(block.width, 16);
    EXPECT_EQ(block.height, 8);
    ASSERT_NE(block.Find(271, plat::kExifAscii), nullptr);
    EXPECT_EQ(block.Find(271, plat::kExifAscii)->Text(), "ABCDE");
    EXPECT_EQ(block.Find(274, plat::kExifShort)->Uint(0), 6u);
    EXPECT_EQ(block.Find(36867, plat::kExifAscii)->Text(), "2012:07:14 09:05:33");
    uint32_t n, d;
    // Numbers must come out the same for both byte orders, although the bytes in the two files
    // differ.
    ASSERT_TRUE(block.Find(33434, plat::kExifRational)->Rational(0, &n, &d));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(d, 250u);
    EXPECT_EQ(block.Find(1, plat::kExifAscii)->Text(), "S");
    // A tag counts only with the expected type.
    EXPECT_EQ(block.Find(274, plat::kExifLong), nullptr);
    EXPECT_EQ(block.Find(36867, plat::kExifShort), nullptr);
  }
}

TEST(PlatExif, DamagedBlocksStayInsideTheirBytes)
{
  struct Case {
    const char* name;
    std::function<void(TiffBytes&)> build;
    // How many items must survive the damage. Entries that lead to another directory are not
    // counted as items.
    size_t items;
  };
  // The overflowing count asks for 0x40000000 rationals of 8 bytes, which is 2^33 bytes and wraps
  // to 0 in 32 bits. A size worked out in 32 bits would pass for a value that fits into its entry.
  const std::vector<Case> cases = {
    {"directory pointing at itself", [](TiffBytes& t) {
       // The directory stands at 8, and both its link and its Exif pointer lead back to 8. The
       // reader has to stop and must not add the text a second time.
       const size_t d = t.Dir({{271, 2, 2, 0x41}, {0x8769, 4, 1, 8}}, 8);
       (void)d;
     }, 1},
    {"value offset past the end", [](TiffBytes& t) { t.Dir({{271, 2, 100, 0xFFFFFF00}, {272, 2, 2, 0x42}}); }, 1},
    {"count that overflows", [](TiffBytes& t) { t.Dir({{33434, 5, 0x40000000, 8}}); }, 0},
    {"unknown type", [](TiffBytes& t) { t.Dir({{274, 99, 1, 1}}); }, 0},
    {"more entries than bytes", [](TiffBytes& t) {
       t.Dir({{274, 3, 1, 1}});
       // Raises the count in place from 1 to 5000. The one entry whose twelve bytes are really
       // there is still read.
       t.U16(8, 5000);
     }, 1},
    {"IFD0 offset past the end", [](TiffBytes& t) { t.U32(4, 0x7FFFFFF0); }, 0},
    {"Exif pointer of the wrong type", [](TiffBytes& t) { t.Dir({{0x8769, 3, 1, 8}}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool be : {false, true}) {
      TiffBytes t(be);
      c.build(t);
      const std::vector<uint8_t> jpeg = t.InJpeg();
      ExifBlock block;
      // Damage inside the block is not an error for the caller: the result stays Ok, with fewer
      // items and the picture's size intact.
      ASSERT_EQ(plat::ReadExif(jpeg.data(), jpeg.size(), block), ExifStatus::Ok);
      EXPECT_EQ(block.items.size(), c.items);
      EXPECT_EQ(block.width, 16);
    }
  }
  // Unterminated text is taken as far as it goes.
  TiffBytes t(false);
  // The little-endian value is stored as 41 42 43 00, but the count of 3 leaves the zero out, so
  // the text has to end by its count.
  t.Dir({{271, 2, 3, 0x00434241}});
  const std::vector<uint8_t> jpeg = t.InJpeg();
  ExifBlock block;
  ASSERT_EQ(plat::ReadExif(jpeg.data(), jpeg.size(), block), ExifStatus::Ok);
  EXPECT_EQ(block.Find(271, plat::kExifAscii)->Text(), "ABC");
}

TEST(PlatExif, PicturesWithoutSizeOrHeaderAreNoPictures)
{
  const std::vector<uint8_t> good = Jpeg(40, 30, CameraBlock("2012:07:14 09:05:33"));
  ExifBlock block;
  // The last difference is unsigned and can wrap to a huge number for a short file; the min below
  // brings any such cut back to the frame header.
  for (size_t cut : {size_t(0), size_t(3), size_t(20), good.size() - good.size() / 2 - 900}) {
    SCOPED_TRACE(cut);
    // Truncated before the frame header: no size, no picture.
    const size_t sof = plat::JpegFirstSof(good.data(), good.size());
    ASSERT_GT(sof, 0u);
    const size_t n = std::min(cut, sof);
    EXPECT_EQ(plat::ReadExif(good.data(), n, block), ExifStatus::NotPicture);
    // A refused picture must not leave items behind in the caller's block.
    EXPECT_TRUE(block.items.empty());
  }
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  EXPECT_EQ(plat::ReadExif(text.data(), text.size(), block), ExifStatus::NotPicture);
  testenv::TempDir dir;
  // A file that can't be opened is told apart from one that opens but holds no picture.
  EXPECT_EQ(plat::ReadExifFile(dir.file("missing.jpg"), block), ExifStatus::OpenFailed);
}

TEST(PlatExif, WriterKeepsPixelsAndItemsAndOutsideReadersAgree)
{
  testenv::TempDir dir;
  // An empty path skips that tool's checks further down, while the checks made by our own reader
  // run either way.
  const std::string exiftool = testenv::CrossCheckTool("exiftool");
  const std::string exiv2 = testenv::CrossCheckTool("exiv2");
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    ExifBlock cam = CameraBlock("2012:07:14 09:05:33", 6, be);
    cam.thumbnail = Jpeg(16, 12, ExifBlock());
    // Tag number 0 is a real tag in the GPS directory, so the writer and reader can't use 0 to
    // mean "no tag".
    const uint8_t ver[4] = {2, 2, 0, 0};
    cam.Set(ExifIfd::Gps, 0, plat::kExifByte, 4, ver, 4);
    const std::vector<uint8_t> plain = Jpeg(64, 48, ExifBlock());
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(plat::WriteExif(plain.data(), plain.size(), cam, jpeg), ExifStatus::Ok);
    const size_t sof0 = plat::JpegFirstSof(plain.data(), plain.size());
    const size_t sof1 = plat::JpegFirstSof(jpeg.data(), jpeg.size());
    ASSERT_GT(sof1, 0u);
    // The segments before the frame header differ in length, so each file is compared from its own
    // header on. Giving both ends makes a difference in length fail too.
    EXPECT_TRUE(std::equal(plain.begin() + sof0, plain.end(), jpeg.begin() + sof1, jpeg.end()));

    ExifBlock back;
    ASSERT_EQ(plat::ReadExif(jpeg.data(), jpeg.size(), back), ExifStatus::Ok);
    // Every item comes back (within a directory they stand in tag order).
    ASSERT_EQ(back.items.size(), cam.items.size());
    for (const plat::ExifItem& it : cam.items) {
      // The search names the directory because tag numbers are unique only within one: number 1
      // means different things in the GPS and interoperability directories.
      const plat::ExifItem* got = back.FindIn(it.ifd, it.id);
      ASSERT_NE(got, nullptr) << it.id;
      EXPECT_EQ(got->type, it.type);
      EXPECT_EQ(got->bytes, it.bytes) << it.id;
    }
    EXPECT_EQ(back.thumbnail, cam.thumbnail);

    // A second write of the same block changes nothing.
    std::vector<uint8_t> again;
    // The input already carries a block, so equal bytes show that the writer replaces the old
    // segment and doesn't add a second one. They also show that its layout is stable.
    ASSERT_EQ(plat::WriteExif(jpeg.data(), jpeg.size(), back, again), ExifStatus::Ok);
    EXPECT_EQ(again, jpeg);

    const std::string file = dir.file(be ? "mm.jpg" : "ii.jpg");
    ASSERT_TRUE(testenv::WriteBytes(file, std::vector<unsigned char>(jpeg.begin(), jpeg.end())));
    if (!exiftool.empty()) {
      EXPECT_EQ(ExifToolTag(exiftool, file, "DateTimeOriginal", dir.path()), "2012:07:14 09:05:33");
      EXPECT_EQ(ExifToolTag(exiftool, file, "Orientation", dir.path()), "6");
      EXPECT_EQ(ExifToolTag(exiftool, file, "ExposureTime", dir.path()), "0.008");
      // Minus two thirds to ten digits: a rational with a sign has to be written as a signed type,
      // or it would read as a huge positive number.
      EXPECT_EQ(ExifToolTag(exiftool, file, "ExposureCompensation", dir.path()), "-0.6666666667");
      EXPECT_EQ(ExifToolTag(exiftool, file, "Make", dir.path()), "Mirelta");
      EXPECT_EQ(ExifToolTag(exiftool, file, "ThumbnailLength", dir.path()), std::to_string(cam.thumbnail.size()));
      // The file must keep the byte order of the block it was given.
      EXPECT_EQ(ExifToolTag(exiftool, file, "ExifByteOrder", dir.path()), be ? "MM" : "II");
      // No warnings about the structure.
      EXPECT_EQ(ExifToolTag(exiftool, file, "Warning", dir.path()), "");
    }
    if (!exiv2.empty()) {
      const std::string pv = ToolOutput({exiv2, "-pv", file}, dir.path());
      EXPECT_NE(pv.find("DateTimeOriginal"), std::string::npos) << pv;
      EXPECT_NE(pv.find("2012:07:14 09:05:33"), std::string::npos) << pv;
      EXPECT_NE(pv.find("GPSVersionID"), std::string::npos) << pv;
    }
  }
}

TEST(PlatExif, TiffGetsNewDirectoriesAppendedAndKeepsItsPixels)
{
  testenv::TempDir dir;
  std::vector<uint8_t> tiff;
  ASSERT_TRUE(plat::EncodeImage(Picture(30, 20), plat::ImageFormat::Tiff, tiff).ok());
  ExifBlock block;
  ASSERT_EQ(plat::ReadExif(tiff.data(), tiff.size(), block), ExifStatus::Ok);
  EXPECT_EQ(block.container, plat::ExifContainer::Tiff);
  EXPECT_EQ(block.width, 30);
  EXPECT_EQ(block.height, 20);
  // The date is added to the block read from this TIFF, not to an empty one, so the writer also
  // gets what the reader found.
  SetText(block, ExifIfd::Exif, 36867, "2001:02:03 04:05:06");
  std::vector<uint8_t> out;
  ASSERT_EQ(plat::WriteExif(tiff.data(), tiff.size(), block, out), ExifStatus::Ok);
  ASSERT_GT(out.size(), tiff.size());
  // The first eight bytes are left out because the header's last four hold the offset of IFD0,
  // which has to move to the appended directory. Everything after them stays in place, so offsets
  // to the pixel data remain valid.
  EXPECT_TRUE(std::equal(tiff.begin() + 8, tiff.end(), out.begin() + 8));
  plat::Image a, b;
  ASSERT_TRUE(plat::DecodeImage(tiff.data(), tiff.size(), a).ok());
  ASSERT_TRUE(plat::DecodeImage(out.data(), out.size(), b).ok());
  ASSERT_EQ(a.Width(), b.Width());
  // Rows are compared one at a time over width * 3 bytes, which are the pixels; the test doesn't
  // rely on rows following each other without a gap.
  for (int y = 0; y < a.Height(); y++) EXPECT_EQ(std::memcmp(a.Row(y), b.Row(y), size_t(a.Width()) * 3), 0);
  ExifBlock back;
  ASSERT_EQ(plat::ReadExif(out.data(), out.size(), back), ExifStatus::Ok);
  EXPECT_EQ(back.Find(36867, plat::kExifAscii)->Text(), "2001:02:03 04:05:06");
  const std::string file = dir.file("p.tif");
  ASSERT_TRUE(testenv::WriteBytes(file, std::vector<unsigned char>(out.begin(), out.end())));
  const std::string exiftool = testenv::CrossCheckTool("exiftool");
  if (!exiftool.empty()) {
    EXPECT_EQ(ExifToolTag(exiftool, file, "DateTimeOriginal", dir.path()), "2001:02:03 04:05:06");
  }
}

TEST(PlatExif, ReadsWhatExiftoolWrote)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  testenv::TempDir dir;
  const std::string file = dir.file("cam.jpg");
  const std::vector<uint8_t> jpeg = Jpeg(80, 60, ExifBlock());
  ASSERT_TRUE(testenv::WriteBytes(file, std::vector<unsigned char>(jpeg.begin(), jpeg.end())));
  // The "#" after Orientation hands exiftool the raw number 8 instead of a description, and
  // -overwrite_original keeps it from leaving a backup beside the file.
  ASSERT_NE(ToolOutput({exiftool, "-overwrite_original", "-DateTimeOriginal=2012:07:14 09:05:33",
                        "-GPSLatitudeRef=N", "-GPSLatitude=25.0333333", "-GPSLongitudeRef=E",
                        "-GPSLongitude=121.56", "-Make=Maker", "-Orientation#=8", "-ISO=400", file},
                       dir.path()),
            "<failed>");
  ExifBlock b;
  ASSERT_EQ(plat::ReadExifFile(file, b), ExifStatus::Ok);
  EXPECT_EQ(b.width, 80);
  EXPECT_EQ(b.Find(36867, plat::kExifAscii)->Text(), "2012:07:14 09:05:33");
  EXPECT_EQ(b.Find(1, plat::kExifAscii)->Text(), "N");
  EXPECT_EQ(b.Find(274, plat::kExifShort)->Uint(0), 8u);
  EXPECT_EQ(b.Find(34855, plat::kExifShort)->Uint(0), 400u);
  ASSERT_NE(b.Find(2, plat::kExifRational), nullptr);
  // A latitude is stored as degrees, minutes and seconds, one rational each; 25.0333333 is about
  // 25 degrees 2 minutes.
  EXPECT_EQ(b.Find(2, plat::kExifRational)->count, 3u);
}

TEST(PlatImageProbe, SizesFromHeadersAndReducedJpegDecode)
{
  testenv::TempDir dir;
  for (plat::ImageFormat f : {plat::ImageFormat::Jpeg, plat::ImageFormat::Png, plat::ImageFormat::Tiff,
                              plat::ImageFormat::Bmp}) {
    SCOPED_TRACE(plat::ImageFormatName(f));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::EncodeImage(Picture(123, 45), f, bytes).ok());
    // The name has no extension and is used again for each format, so the format has to be found
    // from the bytes.
    const std::string file = dir.file("p");
    ASSERT_TRUE(testenv::WriteBytes(file, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    plat::ImageInfo info;
    ASSERT_TRUE(plat::ProbeImageFile(file, info).ok());
    EXPECT_EQ(info.format, f);
    EXPECT_EQ(info.width, 123);
    EXPECT_EQ(info.height, 45);
  }
  const std::vector<uint8_t> big = Jpeg(800, 600, ExifBlock());
  struct Case {
    int minW, minH, w, h;
  } cases[] = {{0, 0, 800, 600}, {100, 75, 100, 75}, {101, 75, 200, 150}, {400, 1, 400, 300}, {801, 0, 800, 600}};
  // The decoder may shrink the picture by a power of two as long as both sides still reach the
  // minimum. 100 x 75 is met by 800 x 600 divided by 8; a width of 101 is not, so the result is a
  // quarter, 200 x 150. Zero asks for no reduction, and a minimum above the real size gives the
  // full picture, not an enlarged one.
  for (const Case& c : cases) {
    plat::DecodeOptions opt;
    opt.minWidth = c.minW;
    opt.minHeight = c.minH;
    plat::Image img;
    ASSERT_TRUE(plat::DecodeImage(big.data(), big.size(), img, opt).ok());
    EXPECT_EQ(img.Width(), c.w) << c.minW;
    EXPECT_EQ(img.Height(), c.h) << c.minW;
  }
}

TEST(PlatExif, FileWriterGivesTheBytesOfTheWriterInMemory)
{
  // The file writer reads a JPEG only up to its frame header and copies the
  // rest file to file: pictures whose data runs far past what it reads, a
  // header longer than its first read, one read whole, and a TIFF.
  testenv::TempDir dir;
  plat::Image noise;
  ASSERT_TRUE(noise.Create(640, 480, 3));
  uint32_t x = 12345;
  // A fixed start value gives the same noise on every run, and the top byte is taken because the
  // low bits of such a generator repeat quickly. Noise hardly compresses, which makes the file
  // large.
  for (int y = 0; y < noise.Height(); y++)
    for (int c = 0; c < noise.Width() * 3; c++) noise.Row(y)[c] = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> big, tiff;
  plat::EncodeOptions q100;
  q100.jpegQuality = 100;
  ASSERT_TRUE(plat::EncodeImage(noise, plat::ImageFormat::Jpeg, big, q100).ok());
  // Guards the test itself: with a smaller file the "large picture" case would no longer reach
  // past the part that is read into memory.
  ASSERT_GT(big.size(), size_t(300) << 10);
  ASSERT_TRUE(plat::EncodeImage(Picture(30, 20), plat::ImageFormat::Tiff, tiff).ok());
  ExifBlock bigThumb = CameraBlock("2012:07:14 09:05:33");
  // Only the length matters here. The cut JPEG is no whole picture, but the writer stores the
  // thumbnail as plain bytes.
  bigThumb.thumbnail = big;
  bigThumb.thumbnail.resize(60000);  // the segment holds 64 KiB at most
  std::vector<uint8_t> longHead;
  ASSERT_EQ(plat::WriteExif(big.data(), big.size(), bigThumb, longHead), ExifStatus::Ok);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
    {"large picture", big},
    {"long header", longHead},
    {"small picture", Jpeg(64, 48, CameraBlock("2001:01:01 00:00:00"))},
    {"TIFF", tiff},
    {"TIFF of an odd length", [&] {
       // TIFF directories start at even offsets, so after an odd length a filler byte is due
       // before the new ones. Both writers must handle it alike.
       std::vector<uint8_t> odd = tiff;
       odd.push_back(0);
       return odd;
     }()},
  };
  ExifBlock block = CameraBlock("2012:07:14 09:05:33");
  const uint8_t ver[4] = {2, 2, 0, 0};
  block.Set(ExifIfd::Gps, 0, plat::kExifByte, 4, ver, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> want;
    // The writer in memory gives the expected bytes; both ways of writing to a file are measured
    // against it.
    ASSERT_EQ(plat::WriteExif(c.bytes.data(), c.bytes.size(), block, want), ExifStatus::Ok);
    const std::string src = dir.file("src"), copy = dir.file("copy"), same = dir.file("same");
    ASSERT_TRUE(testenv::WriteBytes(src, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end())));
    ASSERT_TRUE(testenv::WriteBytes(same, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end())));
    ASSERT_EQ(plat::WriteExifFile(src, block, copy), ExifStatus::Ok);
    // Source and target are the same path, so the source must not be cut short or replaced before
    // all of it has been copied.
    ASSERT_EQ(plat::WriteExifFile(same, block, same), ExifStatus::Ok);
    EXPECT_TRUE(testenv::ReadBytes(copy) == std::vector<unsigned char>(want.begin(), want.end()));
    EXPECT_TRUE(testenv::ReadBytes(same) == std::vector<unsigned char>(want.begin(), want.end()));
    EXPECT_TRUE(testenv::ReadBytes(src) == std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
  }
  EXPECT_EQ(plat::WriteExifFile(dir.file("none"), block, dir.file("out")), ExifStatus::OpenFailed);
}

// A TIFF far longer than its tags (a scan; here a real picture and then a
// hole): its tags are read where they stand, its picture where libtiff
// seeks, and new tags are written after a copy from file to file that keeps
// its holes, none of it holding the file.
TEST(PlatExif, ALongTiffIsNeverHeld)
{
  testenv::TempDir dir;
  const std::string src = dir.file("scan.tif"), out = dir.file("tagged.tif");
  std::vector<uint8_t> tiff;
  // Its directory stands past the first 64 KB.
  ASSERT_TRUE(plat::EncodeImage(Picture(400, 300), plat::ImageFormat::Tiff, tiff).ok());
  ASSERT_TRUE(testenv::WriteBytes(src, std::vector<unsigned char>(tiff.begin(), tiff.end())));
  constexpr off_t kLength = off_t(768) << 20;
  // Lengthening the file this way adds a hole: it reads as zeros up to 768 MiB but takes up hardly
  // any disk space.
  ASSERT_EQ(::truncate(src.c_str(), kLength), 0);
  // 128 MiB, a sixth of the file's length, leaves ample room for a 400 x 300 picture but none for
  // the file as a whole.
  constexpr long kBoundKb = 128 * 1024;
  // Reading tags, decoding and writing are measured one by one, each with objects of its own, so a
  // high peak can be traced to one step.
  EXPECT_LE(testenv::ChildPeakKb([&] {
              ExifBlock b;
              return plat::ReadExifFile(src, b) == ExifStatus::Ok && b.width == 400;
            }),
            kBoundKb);
  EXPECT_LE(testenv::ChildPeakKb([&] {
              plat::Image img;
              return plat::LoadImageFile(src, img).ok() && img.Width() == 400;
            }),
            kBoundKb);
  // The tags are read again inside the measured step, and its result is passed on through the file
  // at out, which is checked below.
  EXPECT_LE(testenv::ChildPeakKb([&] {
              ExifBlock b;
              if (plat::ReadExifFile(src, b) != ExifStatus::Ok) return false;
              SetText(b, ExifIfd::Exif, 36867, "2012:07:14 09:05:33");
              return plat::WriteExifFile(src, b, out) == ExifStatus::Ok;
            }),
            kBoundKb);
  ExifBlock back;
  ASSERT_EQ(plat::ReadExifFile(out, back), ExifStatus::Ok);
  ASSERT_NE(back.Find(36867, plat::kExifAscii), nullptr);
  EXPECT_EQ(back.Find(36867, plat::kExifAscii)->Text(), "2012:07:14 09:05:33");
  EXPECT_EQ(back.width, 400);
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_GT(st.st_size, kLength);
  // st_blocks counts units of 512 bytes, so this is the space really taken: under 64 MiB for a
  // file longer than 768 MiB.
  EXPECT_LT(st.st_blocks * 512, off_t(64) << 20) << "the hole was written out";
  plat::Image a, b;
  ASSERT_TRUE(plat::DecodeImage(tiff.data(), tiff.size(), a).ok());
  ASSERT_TRUE(plat::LoadImageFile(out, b).ok());
  ASSERT_EQ(b.Width(), a.Width());
  // The reference is decoded from the bytes as they were before the file was lengthened and
  // tagged.
  for (int y = 0; y < a.Height(); y++) EXPECT_EQ(std::memcmp(a.Row(y), b.Row(y), size_t(a.Width()) * 3), 0);
}

TEST(PlatExif, ReadersTakeRegularFilesOnly)
{
  testenv::TempDir dir;
  namespace fs = std::filesystem;
  ASSERT_TRUE(testenv::WriteText(dir.file("plain.jpg"), "not a picture"));
  fs::create_symlink(dir.file("plain.jpg"), dir.file("link.jpg"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
  // A link is judged by what it leads to: the one to a plain file opens, this one to a device does
  // not.
  fs::create_symlink("/dev/zero", dir.file("zero.jpg"));
  fs::create_directory(dir.file("folder.jpg"));
  struct Case {
    const char* name;
    int error;  // 0: opens
  } cases[] = {{"plain.jpg", 0}, {"link.jpg", 0}, {"pipe.jpg", EINVAL}, {"zero.jpg", EINVAL},
               {"folder.jpg", EISDIR}, {"missing.jpg", ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    // A successful call doesn't reset errno, so it is cleared to keep an earlier round's value out
    // of the comparison.
    errno = 0;
    const int fd = plat::OpenRegularFile(path);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
    if (fd >= 0) ::close(fd);
    std::FILE* f = plat::FopenRegular(path);
    EXPECT_EQ(f != nullptr, c.error == 0);
    if (f) std::fclose(f);
    if (c.error == 0) continue;
    // The photo readers on top fail at once rather than block or read on.
    std::vector<uint8_t> bytes;
    // Opening a pipe without a writer can block, and /dev/zero has no end. With 2 GiB allowed, the
    // limit would not stop a reader early.
    EXPECT_FALSE(plat::ReadWholeFile(path, bytes, size_t(1) << 31));
    plat::ExifBlock block;
    EXPECT_EQ(plat::ReadExifFile(path, block), plat::ExifStatus::OpenFailed);
    plat::ImageInfo info;
    EXPECT_FALSE(plat::ProbeImageFile(path, info).ok());
  }
}
