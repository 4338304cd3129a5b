// Photo metadata: reading tags in process and through exiftool, writing GPS
// and shot time both ways, rotated working copies, the stamp and resized
// copies. Test photos are made here; exiftool and exiv2 read the results.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "missingTool.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "photoFixtures.h"
#include "photoMeta.h"
#include "platProcess.h"
#include "testEnv.h"

using namespace phototest;
using plat::ExifBlock;
using plat::ExifIfd;

// fontconfig keeps its caches for the life of the process; the leak checker
// of the sanitizer build would count them.
extern "C" const char* __lsan_default_suppressions()
{
  // LeakSanitizer calls this hook by name and reads the string as one rule per line. A leak is
  // dropped when the pattern after "leak:" matches a frame of the stack that allocated it.
  return "leak:libfontconfig\n";
}

namespace {

// Fills in the hooks that CPhotoMeta leaves to its owner, so the metadata code runs without a
// window. Two hooks only count their calls, one hands out a picture the test sets, and two give
// fixed texts.
class TestPhoto : public CPhotoMeta {
public:
  // Calls of ReleaseDisplayImage. A single ReadMetadata is expected to raise it to exactly 1.
  int released = 0;
  // Calls of DiscardThumbnail. After AutoRotate the tests ask for at least one, not for an exact
  // number.
  int discarded = 0;
  // While this is empty GetThumbnail answers null, which is how the test gets SaveThumbnailFile to
  // fail before it sets a picture.
  plat::Image thumb;

protected:
  void ReleaseDisplayImage() override { released++; }
  void DiscardThumbnail() override { discarded++; }
  // The wanted size is ignored. The pointer leads into this object, so it is good only while the
  // photo lives.
  const plat::Image* GetThumbnail(int) override { return thumb.IsEmpty() ? nullptr : &thumb; }
  // Both texts are constants: they do not follow m_ftShot, the locale or the time zone of the
  // machine.
  kyWStr_C GetDateText() const override { return kyWStr_C(u"14 July 2012"); }
  kyWStr_C GetLocalTimeText() const override { return kyWStr_C(u"09:05:33"); }
};

// The pointer from W(x).c_str() lives until the end of the full expression. Use it as a call
// argument or to assign a string, never to fill a pointer variable.
std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

std::vector<uint8_t> Bytes(const std::string& path)
{
  const auto b = testenv::ReadBytes(path);
  return std::vector<uint8_t>(b.begin(), b.end());
}

// ASSERT_TRUE needs a function that returns void. When it fails it leaves Put only; the calling
// test is marked as failed but runs on.
void Put(const std::string& path, const std::vector<uint8_t>& bytes)
{
  ASSERT_TRUE(testenv::WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

// Turns Unix seconds into 100-nanosecond ticks since 1601, the unit of m_ftShot. 1342256733, for
// instance, is 2012-07-14 09:05:33 with no time zone applied.
uint64_t Ft(int64_t unixSeconds)
{
  return uint64_t(unixSeconds) * 10000000ULL + kyFileTimeEpoch1970;
}

// The JPEG data from the first frame header on.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& jpeg)
{
  // Metadata segments stand before the frame header, so two files with equal results here have the
  // same picture data even if their Exif blocks differ. Offset 0 means that no frame header was
  // found, since a JPEG opens with another marker there; the result is then empty.
  const size_t sof = plat::JpegFirstSof(jpeg.data(), jpeg.size());
  return sof ? std::vector<uint8_t>(jpeg.begin() + sof, jpeg.end()) : std::vector<uint8_t>();
}

// A camera block with orientation 6 plus a position given as whole degrees, minutes and seconds:
// {121, 33, 36} stands for 121 + 33/60 + 36/3600 = 121.56. An empty list leaves out the value but
// still writes its reference letter.
ExifBlock GpsBlock(const std::string& shot, const char* latRef, std::initializer_list<uint32_t> lat,
                   const char* lonRef, std::initializer_list<uint32_t> lon)
{
  ExifBlock b = CameraBlock(shot, 6);
  SetText(b, ExifIfd::Gps, 1, latRef);
  // An Exif rational is a numerator and a denominator, so a whole number x goes in as the pair x,
  // 1.
  auto pairs = [](std::initializer_list<uint32_t> v) {
    std::vector<uint8_t> o;
    for (uint32_t x : v) {
      const auto r = Le({x, 1});
      o.insert(o.end(), r.begin(), r.end());
    }
    return o;
  };
  const auto la = pairs(lat), lo = pairs(lon);
  // The count is fixed at 3, so a list must hold three numbers or none.
  if (lat.size()) b.Set(ExifIfd::Gps, 2, plat::kExifRational, 3, la.data(), la.size());
  SetText(b, ExifIfd::Gps, 3, lonRef);
  if (lon.size()) b.Set(ExifIfd::Gps, 4, plat::kExifRational, 3, lo.data(), lo.size());
  return b;
}

// A quarter turn clockwise, to compare with a turned picture.
bool photometaTestTurn(const plat::Image& src, plat::Image& dst)
{
  // A quarter turn swaps the sides: a 64 x 48 picture needs a target of 48 x 64. Three bytes per
  // pixel are copied, so the source must have three channels as well.
  if (!dst.Create(src.Height(), src.Width(), 3)) return false;
  // Source row y becomes target column Height - 1 - y. With a height of 48 the top left pixel (0,
  // 0) lands at (47, 0), the top right.
  for (int y = 0; y < src.Height(); y++)
    for (int x = 0; x < src.Width(); x++) std::memcpy(dst.Pixel(src.Height() - 1 - y, x), src.Pixel(x, y), 3);
  return true;
}

// Counts the direct entries of dir, folders included, without going down into them. A folder that
// does not exist throws instead of giving 0.
size_t FilesIn(const std::string& dir)
{
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, n++;
  return n;
}

// Gives each test a fresh folder for its photos, with the program's temporary folder as a
// subfolder of it. The exiftool program and the temporary folder are settings of the whole
// process, so SetUp and TearDown both set them and no test sees what the one before it chose.
class PhotoMeta : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // Qt keeps references to argc and argv for as long as the application object lives, so they
    // are static and the name is a writable array.
    static int argc = 1;
    static char name[] = "test_photoMeta";
    static char* argv[] = {name, nullptr};
    // A process may hold just one application object, so one that exists already is used as it is.
    if (!QGuiApplication::instance()) {
      // Qt reads the platform name when the application is constructed, so it must be set before
      // the next line. The offscreen platform needs no display.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = new QGuiApplication(argc, argv);
    }
  }
  void SetUp() override
  {
    // Kept apart from the photos, so that a test can ask for an empty temporary folder while its
    // photos lie one level up.
    tmp_ = dir_.file("tmp");
    std::filesystem::create_directory(tmp_);
    photoSetTempFolder(W(tmp_).c_str());
    exiftoolSetProgram(u"exiftool");
  }
  // Runs also after a test that ended at a failed ASSERT, so a program set by NoExiftool or a
  // script does not reach the next test.
  void TearDown() override
  {
    exiftoolSetProgram(u"exiftool");
    photoSetTempFolder(nullptr);
  }
  // Names a program that does not exist in the test's own folder, so starting exiftool fails. It
  // holds until exiftoolSetProgram is called again.
  void NoExiftool() { exiftoolSetProgram(W(dir_.file("no-exiftool")).c_str()); }
  // Writes the photo into the test's folder and returns its path in UTF-8. The loops use the same
  // name again, and a later call then replaces the earlier content.
  std::string Photo(const std::string& name, const std::vector<uint8_t>& bytes)
  {
    const std::string p = dir_.file(name);
    Put(p, bytes);
    return p;
  }
  // Set at most once by SetUpTestSuite and never deleted, so the application lasts until the
  // process ends.
  static QGuiApplication* app_;
  testenv::TempDir dir_;
  std::string tmp_;
};

QGuiApplication* PhotoMeta::app_ = nullptr;

}  // namespace

// A plain TEST without the fixture: text parsing needs neither Qt nor a temporary folder nor
// exiftool.
TEST(PhotoMetaText, ShotTimesExposuresAndListingLines)
{
  // A result of 0 means no usable date. Extra blanks between date and time are accepted, while a
  // day the month lacks, hour 24, a missing time and a year before 1601 are not. 2000-02-29 is
  // real because 2000 is divisible by 400; 2013-02-29 is not.
  struct DateCase {
    const char* text;
    uint64_t want;
  } dates[] = {
    {"2012:07:14 09:05:33", Ft(1342256733)},
    {"2012:07:14   09:05:33", Ft(1342256733)},
    {"2000:02:29 00:00:00", Ft(951782400)},
    {"0000:00:00 00:00:00", 0},
    {"2012:13:01 00:00:00", 0},
    {"2013:02:29 00:00:00", 0},
    {"2012:02:30 00:00:00", 0},
    {"1600:12:31 23:59:59", 0},
    {"2012:07:14 24:00:00", 0},
    {"2012:07:14", 0},
    {"    ", 0},
    {"", 0},
  };
  for (const DateCase& c : dates) EXPECT_EQ(ParseExifDateTime(c.text), c.want) << c.text;
  // One day after the start of the count: 86400 s x 10000000 ticks. The first instant of 1601
  // would itself be 0 and could not be told from a missing date.
  EXPECT_EQ(ParseExifDateTime("1601:01:02 00:00:00"), 864000000000ULL);

  // One signed number holds both kinds of exposure: a second or longer is negative seconds (2.5
  // gives -2), shorter is the denominator (1/60 gives 60). Uneven denominators are rounded, 1/333
  // to 330 and 1/8 to 10, and 1/3 comes out as 0.
  struct ExposureCase {
    double seconds;
    int32_t want;
  } exposures[] = {{2.5, -2}, {1, -1}, {1.0 / 125, 125}, {1.0 / 60, 60}, {1.0 / 8, 10},
                   {1.0 / 320, 320}, {1.0 / 333, 330}, {1.0 / 3, 0}, {1.0 / 4000, 4000}};
  for (const ExposureCase& c : exposures) EXPECT_EQ(ExposureFromSeconds(c.seconds), c.want) << c.seconds;

  // One object takes the lines one after the other, as it would a whole listing. Lines it cannot
  // use must leave the values from the other lines alone.
  ExifInfo_S info;
  for (const char* line : {
         "ExifTool Version Number         : 12.57",
         "ISO                             : 200",
         "Flash                           : 16",
         "Exposure Time                   : 0.004",
         "Focal Length                    : 50.0 mm",
         "GPS Latitude                    : -33.8568",
         "Make                            :",
         "no label on this line",
         "Camera Model Name               : X: 2\r",
         "Exposure Compensation           : -0.67 EV",
         "F Number                        : 2.8",
         "Date/Time Original              : 2012:07:14 09:05:33",
         "Orientation                     : words",
       })
    info.ParseLine(line);
  EXPECT_EQ(info.iso, 200);
  // Bit 0 of the Exif flash value says whether the flash fired. It is clear in 16 and set in 9,
  // the value used further down.
  EXPECT_FALSE(info.flash);
  // 0.004 s is 1/250.
  EXPECT_EQ(info.exposure, 250);
  EXPECT_DOUBLE_EQ(info.focalLength, 50);
  EXPECT_DOUBLE_EQ(info.lat, -33.8568);
  // The latitude line alone is enough to set this; no longitude was given.
  EXPECT_TRUE(info.hasGps);
  EXPECT_TRUE(info.make.IsEmpty());
  // Only the first colon parts label from value, so the one inside the model name stays. The
  // carriage return at the end is dropped.
  EXPECT_EQ(std::u16string(info.model.GetBuffer()), u"X: 2");
  EXPECT_DOUBLE_EQ(info.exposureComp, -0.67);
  EXPECT_DOUBLE_EQ(info.fNumber, 2.8);
  EXPECT_EQ(info.shotTime, Ft(1342256733));
  // A value that does not begin with a number reads as 0.
  EXPECT_EQ(info.orientation, 0);
  info.ParseLine("Flash : 9");
  info.ParseLine("ISO : 400 (the last one wins)");
  info.ParseLine("ISO:812");  // no blank after the colon: the first digit is lost
  EXPECT_TRUE(info.flash);
  EXPECT_EQ(info.iso, 12);
  // No value is expected from this line. The parser only has to get through a label of 100000
  // characters.
  info.ParseLine(std::string(100000, 'x') + " : 1");
  // Blanks around the label are ignored, but the rest must match whole and in the same case:
  // neither "ISO Speed" nor "iso" passes for "ISO". No match gives an empty text.
  EXPECT_EQ(ExifLineValue("  ISO  : 100", "ISO"), "100");
  EXPECT_EQ(ExifLineValue("ISO Speed : 100", "ISO"), "");
  EXPECT_EQ(ExifLineValue("iso : 100", "ISO"), "");

  // These paths must fail: a name without an extension, a name whose only dot is its first
  // character, and a file that does not exist.
  EXPECT_FALSE(info.ParseExifText(u"/no/dot/name"));
  EXPECT_FALSE(info.ParseExifText(u"/dir/.hidden"));
  EXPECT_FALSE(info.ParseExifText(u"/no/such/file.tmp"));
  // The mark goes before the last dot of the file name. The dot in the folder name "b.c" must not
  // be taken for it.
  EXPECT_EQ(std::u16string(MakeRotatedName(u"/a/b.c/photo.JPG").GetBuffer()), u"/a/b.c/photo.r.JPG");
}

TEST_F(PhotoMeta, ReadsTagsInProcessWithTheirTypesAndOrientationRule)
{
  // Wider than high with orientation 6, so the picture still has to be turned and the value is
  // kept. The portrait further down has the same tag but is higher than wide, and its orientation
  // reads as 0.
  const std::string p =
    Photo("land.jpg", Jpeg(80, 60, GpsBlock("2012:07:14 09:05:33", "N", {25, 2, 0}, "E", {121, 33, 36})));
  TestPhoto photo;
  ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
  EXPECT_EQ(photo.released, 1);
  EXPECT_EQ(photo.m_ftShot, Ft(1342256733));
  // 25 degrees and 2 minutes: 25 + 2/60.
  EXPECT_NEAR(photo.m_dLat, 25.033333, 1e-6);
  EXPECT_NEAR(photo.m_dLon, 121.56, 1e-9);
  EXPECT_TRUE(photo.m_bHasPos && photo.m_bHasExifGps);
  // The block has no altitude tag, which reads as sea level.
  EXPECT_EQ(photo.m_dAlt, 0);
  EXPECT_EQ(photo.m_nOrientation, 6);
  EXPECT_EQ(std::u16string(photo.m_strMake.GetBuffer()), u"Mirelta");
  EXPECT_EQ(std::u16string(photo.m_strModel.GetBuffer()), u"TestCam 1");
  EXPECT_TRUE(photo.m_bFlash);
  EXPECT_DOUBLE_EQ(photo.m_dFocalLength, 50);
  EXPECT_EQ(photo.m_nExposure, 125);
  EXPECT_DOUBLE_EQ(photo.m_dFNumber, 2.8);
  EXPECT_EQ(photo.m_nISO, 200);
  EXPECT_NEAR(photo.m_dExposureBias, -2.0 / 3, 1e-12);

  // Stored upright: never turned. A reference without a latitude: position 0.
  ExifBlock b = GpsBlock("2012:07:14 09:05:33", "S", {}, "W", {});
  const std::string q = Photo("portrait.jpg", Jpeg(60, 80, b));
  TestPhoto upright;
  ASSERT_TRUE(upright.ReadMetadata(W(q).c_str()));
  EXPECT_EQ(upright.m_nOrientation, 0);
  EXPECT_TRUE(upright.m_bHasPos);
  EXPECT_EQ(upright.m_dLat, 0);

  // Wrong types do not count: a LONG orientation, a SHORT date.
  ExifBlock wrong = CameraBlock("");
  // A LONG takes four bytes, low byte first, so this is the number 6: a good orientation in a type
  // the reader must not accept.
  const uint8_t six[4] = {6, 0, 0, 0};
  wrong.Set(ExifIfd::Ifd0, 274, plat::kExifLong, 1, six, 4);
  const uint8_t s2[2] = {1, 0};
  wrong.Set(ExifIfd::Exif, 36867, plat::kExifShort, 1, s2, 2);
  // With exiftool at hand a file without a usable shot time could still be read, as the next test
  // shows. Without it the in-process result decides.
  NoExiftool();
  TestPhoto notPhoto;
  EXPECT_FALSE(notPhoto.ReadMetadata(W(Photo("wrong.jpg", Jpeg(80, 60, wrong))).c_str()));
  EXPECT_FALSE(notPhoto.ReadMetadata(W(dir_.file("missing.jpg")).c_str()));
  testenv::WriteText(dir_.file("text.jpg"), "not a picture");
  EXPECT_FALSE(notPhoto.ReadMetadata(W(dir_.file("text.jpg")).c_str()));
}

TEST_F(PhotoMeta, ReadsThroughExiftoolWhenTheBlockHasNoShotTime)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  ExifBlock b = CameraBlock("");
  b.Set(ExifIfd::Gps, 1, plat::kExifAscii, 2, "S", 2);
  // 33 degrees, 51 minutes, 24 seconds as three rationals. With the reference "S" it must come out
  // negative, at about -33.856667.
  const auto lat = Le({33, 1, 51, 1, 24, 1});
  b.Set(ExifIfd::Gps, 2, plat::kExifRational, 3, lat.data(), lat.size());
  // Quotes, a dollar sign, backticks, blanks and a letter outside ASCII would all be changed or
  // split if the path went through a shell or a wrong encoding.
  const std::string p = Photo("no date 'q' $x `y` \xC3\xA4.jpg", Jpeg(80, 60, b));
  TestPhoto photo;
  // A value left from before. Reading a photo without a date must put it back to 0, not leave it
  // standing.
  photo.m_ftShot = 77;
  ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
  EXPECT_EQ(photo.m_ftShot, 0u);
  EXPECT_EQ(std::u16string(photo.m_strMake.GetBuffer()), u"Mirelta");
  EXPECT_EQ(photo.m_nISO, 200);
  EXPECT_EQ(photo.m_nExposure, 125);
  EXPECT_NEAR(photo.m_dLat, -(33 + 51 / 60.0 + 24 / 3600.0), 1e-6);
  EXPECT_TRUE(photo.m_bHasExifGps);
  EXPECT_EQ(photo.m_nOrientation, 1);
  // Neither the copy nor exiftool's listing stays behind: a later copy of
  // the same name would otherwise find this photo's listing.
  EXPECT_EQ(FilesIn(tmp_), 0u);

  // Without exiftool the same file is no photo; so is one exiftool cannot read.
  testenv::TempDir scripts;
  // A program that starts, ends at once with status 0 and answers nothing. A good exit status
  // alone must not count as metadata read.
  const std::string quits = scripts.file("quits");
  testenv::WriteText(quits, "#!/bin/sh\nexit 0\n");
  ::chmod(quits.c_str(), 0755);
  for (const std::string& program : {dir_.file("no-exiftool"), quits}) {
    exiftoolSetProgram(W(program).c_str());
    TestPhoto none;
    EXPECT_FALSE(none.ReadMetadata(W(p).c_str()));
    EXPECT_EQ(FilesIn(tmp_), 0u);
  }
}

TEST_F(PhotoMeta, WritesGpsThroughExiftoolAndInProcessUnderGermanLocale)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  // German writes a decimal comma. A coordinate formatted or parsed by the locale's rules would
  // become "33,8568" or stop at 33, on either way of writing.
  testenv::ScopedLocale german("de_DE.UTF-8");
  if (!german.ok()) MIRELTA_MISSING_TOOL("de_DE.UTF-8 is not installed");
  const std::string exiv2 = testenv::CrossCheckTool("exiv2");
  // The same checks run for both ways of writing; they differ only in how finely the altitude is
  // stored.
  for (bool withExiftool : {true, false}) {
    SCOPED_TRACE(withExiftool ? "exiftool" : "in process");
    if (withExiftool) exiftoolSetProgram(u"exiftool");
    else NoExiftool();
    const std::vector<uint8_t> before = Jpeg(64, 48, CameraBlock("2012:07:14 09:05:33"));
    const std::string p = Photo(withExiftool ? "a b.jpg" : "c d.jpg", before);
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    photo.m_dLat = -33.8568, photo.m_dLon = 151.2153, photo.m_dAlt = -2.4;
    // Read from the file and never changed: nothing is written.
    photo.m_bHasPos = true;
    ASSERT_TRUE(photo.WriteGps());
    EXPECT_EQ(Bytes(p), before);
    photo.m_bPosChanged = true;
    ASSERT_TRUE(photo.WriteGps());
    // A successful write clears the flag, so the next WriteGps leaves the file alone until the
    // position changes again.
    EXPECT_FALSE(photo.m_bPosChanged);
    EXPECT_TRUE(photo.m_bHasExifGps);
    const std::vector<uint8_t> after = Bytes(p);
    EXPECT_EQ(Frame(after), Frame(before));
    EXPECT_EQ(FilesIn(tmp_), 0u);
    const std::string d = dir_.path();
    EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLatitudeRef", d), "S");
    EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLongitudeRef", d), "E");
    // Exif rationals have no sign, so a height below the sea is reference 1 with the plain value
    // 2.4.
    EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSAltitudeRef", d), "1");
    EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSVersionID", d), "2 2 0 0");
    EXPECT_EQ(ExifToolTag(exiftool, p, "DateTimeOriginal", d), "2012:07:14 09:05:33");
    if (withExiftool) {
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLatitude", d), "33.8568");
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLongitude", d), "151.2153");
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSAltitude", d), "2.4");
    } else {
      ExifBlock b;
      ASSERT_EQ(plat::ReadExif(after.data(), after.size(), b), plat::ExifStatus::Ok);
      // Collects numerators and denominators in turn until Rational refuses the index. A tag that
      // is missing gives an empty list, so the comparison fails without a null pointer being used.
      auto rationals = [&](uint16_t id) {
        std::vector<uint32_t> v;
        const plat::ExifItem* it = b.Find(id, plat::kExifRational);
        uint32_t n, dd;
        for (uint32_t i = 0; it && it->Rational(i, &n, &dd); i++) v.push_back(n), v.push_back(dd);
        return v;
      };
      // Seconds in ten-thousandths: whole seconds would be up to 31 m off.
      EXPECT_EQ(rationals(2), (std::vector<uint32_t>{33, 1, 51, 1, 244800, 10000}));
      EXPECT_EQ(rationals(4), (std::vector<uint32_t>{151, 1, 12, 1, 550800, 10000}));
      // The in-process writer stores whole metres: 2.4 becomes 2/1.
      EXPECT_EQ(rationals(6), (std::vector<uint32_t>{2, 1}));
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLatitude", d), "33.8568");
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLongitude", d), "151.2153");
    }
    // A second, independent reader, used only where it is installed.
    if (!exiv2.empty()) {
      const std::string pv = ToolOutput({exiv2, "-pv", p}, d);
      EXPECT_NE(pv.find("GPSLatitudeRef"), std::string::npos) << pv;
      // The blanks are the columns of exiv2's listing: tag name, type, count, value.
      EXPECT_NE(pv.find("GPSAltitudeRef              Byte        1  1"), std::string::npos) << pv;
    }
  }
  // Zero is south and west.
  NoExiftool();
  const std::string z = Photo("zero.jpg", Jpeg(32, 16, CameraBlock("2012:07:14 09:05:33")));
  TestPhoto zero;
  zero.m_strOrgPath = W(z).c_str();
  // Both flags are needed: a position must exist, and it must have changed since it was read.
  zero.m_bHasPos = zero.m_bPosChanged = true;
  ASSERT_TRUE(zero.WriteGps());
  ExifBlock zb;
  ASSERT_EQ(plat::ReadExifFile(z, zb), plat::ExifStatus::Ok);
  EXPECT_EQ(zb.Find(1, plat::kExifAscii)->Text(), "S");
  EXPECT_EQ(zb.Find(3, plat::kExifAscii)->Text(), "W");
  // Altitude 0 counts as above sea level, unlike latitude and longitude 0, which fall on the south
  // and west side.
  EXPECT_EQ(zb.Find(5, plat::kExifByte)->Uint(0), 0u);
}

TEST_F(PhotoMeta, ShiftsTheShotTimeBothWaysInJpegAndTiff)
{
  // An empty path means exiftool is not installed. The in-process half still runs then, only
  // without the cross-check.
  const std::string exiftool = testenv::CrossCheckTool("exiftool");
  for (bool tiff : {false, true}) {
    for (bool withExiftool : {true, false}) {
      SCOPED_TRACE(std::string(tiff ? "TIFF, " : "JPEG, ") + (withExiftool ? "exiftool" : "in process"));
      if (withExiftool && exiftool.empty()) continue;
      if (withExiftool) exiftoolSetProgram(u"exiftool");
      else NoExiftool();
      // Half an hour before the new year, so that one hour more has to carry through day, month
      // and year.
      std::vector<uint8_t> before = Jpeg(64, 48, CameraBlock("2012:12:31 23:30:00"));
      if (tiff) {
        std::vector<uint8_t> plain, tagged;
        ASSERT_TRUE(plat::EncodeImage(Picture(64, 48), plat::ImageFormat::Tiff, plain).ok());
        // A TIFF keeps the picture's own tags in the same directories as the metadata. The block
        // is therefore read from the file and the date added to it, instead of writing a new
        // block.
        ExifBlock b;
        ASSERT_EQ(plat::ReadExif(plain.data(), plain.size(), b), plat::ExifStatus::Ok);
        SetText(b, ExifIfd::Exif, 36867, "2012:12:31 23:30:00");
        ASSERT_EQ(plat::WriteExif(plain.data(), plain.size(), b, tagged), plat::ExifStatus::Ok);
        before = tagged;
      }
      const std::string p = Photo(tiff ? "shift.tif" : "shift.jpg", before);
      TestPhoto photo;
      photo.m_strOrgPath = W(p).c_str();
      ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
      const uint64_t shot = photo.m_ftShot;
      // 36000000000 ticks of 100 nanoseconds are 3600 seconds, one hour.
      ASSERT_TRUE(photo.WriteDateTime(36000000000LL));
      EXPECT_EQ(photo.m_ftShot, shot + 36000000000ULL);
      ExifBlock b;
      ASSERT_EQ(plat::ReadExifFile(p, b), plat::ExifStatus::Ok);
      EXPECT_EQ(b.Find(36867, plat::kExifAscii)->Text(), "2013:01:01 00:30:00");
      if (!tiff) {
        // Only a JPEG has a frame header to compare from. The decoded rows below cover both
        // formats.
        EXPECT_EQ(Frame(Bytes(p)), Frame(before));
      }
      plat::Image a, c;
      ASSERT_TRUE(plat::DecodeImage(before.data(), before.size(), a).ok());
      ASSERT_TRUE(plat::LoadImageFile(p, c).ok());
      // Compares width x 3 bytes of a row, so filler bytes at the end of a row do not matter.
      for (int y = 0; y < a.Height(); y++) ASSERT_EQ(std::memcmp(a.Row(y), c.Row(y), size_t(a.Width()) * 3), 0);
      if (!exiftool.empty()) {
        EXPECT_EQ(ExifToolTag(exiftool, p, "DateTimeOriginal", dir_.path()), "2013:01:01 00:30:00");
      }
      // Two hours back from the shifted time, which leaves one hour less than the first shot time.
      // Shifts build on the current value, not on the one first read.
      ASSERT_TRUE(photo.WriteDateTime(-36000000000LL * 2));
      EXPECT_EQ(photo.m_ftShot, shot - 36000000000ULL);
    }
  }
}

TEST_F(PhotoMeta, SidewaysPicturesGetAnUprightWorkingCopy)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  // 64 x 48 divides evenly into JPEG blocks of 8 or 16 pixels and can be turned without decoding.
  // 50 x 30 does not, so it has to be recoded.
  struct Case {
    const char* name;
    int w, h, orientation;
    bool besidePhoto;  // the recode path puts the copy beside the photo
  } cases[] = {{"lossless", 64, 48, 6, false}, {"off the block grid", 50, 30, 6, true},
               {"counter-clockwise", 64, 48, 8, false}};
  // The working copies are the program's own, whatever the umask.
  struct Umask {
    // With a umask of 0 the system takes no permission bits away, so a mode of 0600 can only come
    // from the program. The destructor restores the old mask even when an ASSERT leaves the test
    // early.
    mode_t old = ::umask(0);
    ~Umask() { ::umask(old); }
  } anyMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = Jpeg(c.w, c.h, CameraBlock("2012:07:14 09:05:33", c.orientation));
    const std::string p = Photo(std::string("turn ") + c.name + ".jpg", before);
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
    ASSERT_EQ(photo.m_nOrientation, c.orientation);
    photo.AutoRotate();
    EXPECT_GE(photo.discarded, 1);
    const std::string w = kyWcsToUtf8(photo.m_strPath.GetBuffer());
    ASSERT_NE(w, p);
    // rfind with position 0 asks whether the path begins with the text. The temporary folder lies
    // inside the test folder too, but its path goes on with "/tmp", not with "/turn", so the two
    // places cannot be confused.
    EXPECT_EQ(w.rfind(c.besidePhoto ? dir_.path() + "/turn" : tmp_ + "/", 0), 0u) << w;
    EXPECT_NE(w.find(".r."), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat(w.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Bytes(p), before);
    plat::Image img;
    ASSERT_TRUE(plat::LoadImageFile(w, img).ok());
    // A quarter turn swaps the sides: 64 x 48 becomes 48 x 64.
    EXPECT_EQ(img.Width(), c.h);
    EXPECT_EQ(img.Height(), c.w);
    // The bright corner of the top left ends at the top right (clockwise)
    // or the bottom left (counter-clockwise).
    const uint8_t* corner = c.orientation == 6 ? img.Pixel(img.Width() - 2, 1) : img.Pixel(1, img.Height() - 2);
    EXPECT_GT(corner[2], 200);
    // The pixels now stand upright, so the copied tags must say 1. If the photo's own 6 were
    // carried over, a viewer would turn the copy once more.
    EXPECT_EQ(ExifToolTag(exiftool, w, "Orientation", dir_.path()), "1");
    EXPECT_EQ(ExifToolTag(exiftool, w, "Make", dir_.path()), "Mirelta");
    EXPECT_EQ(ExifToolTag(exiftool, w, "DateTimeOriginal", dir_.path()), "2012:07:14 09:05:33");
  }
  // Off the grid and no exiftool: the tag copy fails, the photo stays as it was.
  NoExiftool();
  const std::string p = Photo("noexif.jpg", Jpeg(50, 30, CameraBlock("2012:07:14 09:05:33", 6)));
  TestPhoto photo;
  photo.m_strOrgPath = photo.m_strPath = W(p).c_str();
  EXPECT_FALSE(photo.RotateFile(kPhotoRotateCW));
}

// Turns add up, whether the picture can be turned without loss or is
// recoded (off the block grid, a TIFF): two turns right stand it on its head,
// and a turn left after them leaves it one turn right.
TEST_F(PhotoMeta, TurnsOfAPhotoAddUp)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  struct Case {
    const char* name;
    plat::ImageFormat format;
    int w, h;
  } cases[] = {{"lossless.jpg", plat::ImageFormat::Jpeg, 64, 48},
               {"off the grid.jpg", plat::ImageFormat::Jpeg, 50, 30},
               {"picture.tif", plat::ImageFormat::Tiff, 50, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::EncodeImage(Picture(c.w, c.h), c.format, bytes).ok());
    const std::string p = Photo(c.name, bytes);
    TestPhoto photo;
    photo.m_strOrgPath = photo.m_strPath = W(p).c_str();
    // Where the bright corner of the top left stands after each turn.
    auto corner = [&](bool right, bool bottom, int w, int h) {
      plat::Image img;
      const std::string shown = kyWcsToUtf8(photo.m_strPath.GetBuffer());
      ASSERT_TRUE(plat::LoadImageFile(shown, img).ok()) << shown;
      ASSERT_EQ(img.Width(), w);
      ASSERT_EQ(img.Height(), h);
      EXPECT_GT(img.Pixel(right ? w - 2 : 1, bottom ? h - 2 : 1)[2], 200) << shown;
    };
    // The corner goes from top left to top right, then to bottom right, then back to top right
    // with the turn left. The sides swap at each step: h x w, w x h, h x w.
    ASSERT_TRUE(photo.RotateFile(kPhotoRotateCW));
    corner(true, false, c.h, c.w);
    ASSERT_TRUE(photo.RotateFile(kPhotoRotateCW));
    corner(true, true, c.w, c.h);
    ASSERT_TRUE(photo.RotateFile(kPhotoRotateCCW));
    corner(true, false, c.h, c.w);
    // Turning changes only the working copy; the photo's own file stays byte for byte the same.
    EXPECT_EQ(Bytes(p), bytes);
    // A stamp writes the photo as it stands: the working picture is the
    // stamped one, still turned by the user's turns.
    ASSERT_TRUE(photo.StampGps(true, false));
    plat::Image stamped, turned, shown;
    ASSERT_TRUE(plat::LoadImageFile(p, stamped).ok());
    ASSERT_TRUE(photometaTestTurn(stamped, turned));
    ASSERT_TRUE(plat::LoadImageFile(kyWcsToUtf8(photo.m_strPath.GetBuffer()), shown).ok());
    // The sum of the differences over all channels. The shown picture was recoded, so it need only
    // be close: for 50 x 30 that is 4500 values, with a total below 18000.
    double off = 0;
    for (int y = 0; y < c.w; y++)
      for (int x = 0; x < c.h; x++)
        for (int k = 0; k < 3; k++) off += std::abs(int(shown.Pixel(x, y)[k]) - int(turned.Pixel(x, y)[k]));
    EXPECT_LT(off / (c.w * c.h * 3), 4);
  }
}

// The recode path's copy beside the photo never takes the place of a file of
// the user's of that name, nor writes through a link there; its own copy, of
// this run or byte for byte an earlier run's, it keeps using.
TEST_F(PhotoMeta, UprightCopyBesideThePhotoLeavesTheUsersFileOfItsName)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  // What lies at the name of the copy before the turn under test: nothing, a file or a link of the
  // user's, or a copy from an earlier turn in one of several states. kThisRun starts with nothing
  // there and turns the photo twice more.
  enum There { kNothing, kUsers, kLink, kThisRun, kEarlierRun, kEarlierTagged, kRewritten };
  struct Case {
    const char* name;
    const char* file;
    bool tiff;
    There there;
    // False means that the name is taken by something that is not the program's, and the copy must
    // go to the temporary folder.
    bool besidePhoto;
  } cases[] = {{"nothing there", "plain.tif", true, kNothing, true},
               {"the user's file", "edited.jpg", false, kUsers, false},
               {"the user's file, TIFF", "edited.tif", true, kUsers, false},
               {"a link to the user's file", "linked.jpg", false, kLink, false},
               {"this run's copy, turned again", "again.jpg", false, kThisRun, true},
               {"an earlier run's copy", "earlier.tif", true, kEarlierRun, true},
               {"an earlier run's copy, its photo tagged since", "tagged.jpg", false, kEarlierTagged, true},
               {"an earlier run's copy the user wrote over", "rewritten.jpg", false, kRewritten, false},
               {"names outside ASCII", "Fähre 渡し.jpg", false, kUsers, false}};
  // Another size and another date than the test photo, so a copy of the program's cannot be
  // mistaken for it.
  const std::vector<uint8_t> users = Jpeg(40, 40, CameraBlock("2001:01:01 10:00:00"));
  // Without marks on files only the bytes tell an earlier run's copy.
  const std::string probe = Photo("probe", {});
  // Not all file systems take user attributes, so this tries to set one on a scratch file.
  const bool marks = ::lsetxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Once the photo has new tags, a fresh copy differs from the earlier one, so comparing bytes
    // cannot tell whose it is. Without marks the case has no answer.
    if (c.there == kEarlierTagged && !marks) continue;
    // 50 x 30 is off the block grid, which sends the JPEG cases down the recode path.
    std::vector<uint8_t> before = Jpeg(50, 30, CameraBlock("2012:07:14 09:05:33", 6));
    if (c.tiff) {
      std::vector<uint8_t> plain;
      ASSERT_TRUE(plat::EncodeImage(Picture(50, 30), plat::ImageFormat::Tiff, plain).ok());
      ExifBlock b;
      ASSERT_EQ(plat::ReadExif(plain.data(), plain.size(), b), plat::ExifStatus::Ok);
      SetText(b, ExifIfd::Ifd0, 271, "Mirelta");
      SetShort(b, ExifIfd::Ifd0, 274, 6);
      before.clear();
      ASSERT_EQ(plat::WriteExif(plain.data(), plain.size(), b, before), plat::ExifStatus::Ok);
    }
    const std::string p = Photo(c.file, before);
    const std::string beside = kyWcsToUtf8(MakeRotatedName(W(p).c_str()).GetBuffer());
    const std::string target = dir_.file(std::string("elsewhere ") + c.file);
    if (c.there == kUsers) Put(beside, users);
    if (c.there == kLink) {
      Put(target, users);
      std::filesystem::create_symlink(target, beside);
    }
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
    if (c.there == kEarlierRun || c.there == kEarlierTagged || c.there == kRewritten) {
      // Made by another photo object, then changed as the next run finds it:
      // copied back in place (a new file of the same bytes, no mark); or
      // renamed away and back (a new change time, the mark kept), and the
      // photo tagged since; or written over in place by the user.
      TestPhoto first;
      // The orientation is set by hand here; this object never reads the photo.
      first.m_strOrgPath = first.m_strPath = W(p).c_str();
      first.m_nOrientation = 6;
      first.AutoRotate();
      if (c.there == kEarlierRun) std::filesystem::copy_file(beside, beside + ".keep");
      else std::filesystem::rename(beside, beside + ".keep");
      std::filesystem::rename(beside + ".keep", beside);
      if (c.there == kEarlierTagged) {
        // With -q exiftool prints nothing when all went well, so empty output stands for success.
        ASSERT_EQ(ToolOutput({exiftool, "-q", "-overwrite_original", "-Artist=Ana", p}, dir_.path()), "");
      }
      if (c.there == kRewritten) {
        // Opening with trunc empties the same file instead of making a new one. A mark on the file
        // survives this, so a mark alone does not prove that the bytes are still the program's.
        std::ofstream(beside, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(users.data()), std::streamsize(users.size()));
      }
    }
    // The bytes just before the turn under test, or an empty list when nothing is there yet, as
    // for kThisRun.
    const std::vector<uint8_t> found = std::filesystem::exists(beside) ? Bytes(beside) : std::vector<uint8_t>();
    photo.AutoRotate();
    if (c.there == kThisRun) {
      // Turned back and on again: the copy beside is written over twice.
      ASSERT_EQ(kyWcsToUtf8(photo.m_strPath.GetBuffer()), beside);
      EXPECT_TRUE(photo.RotateFile(kPhotoRotateCCW));
      EXPECT_TRUE(photo.RotateFile(kPhotoRotateCW));
    }
    const std::string w = kyWcsToUtf8(photo.m_strPath.GetBuffer());
    if (c.besidePhoto) {
      EXPECT_EQ(w, beside);
    } else {
      EXPECT_EQ(w.rfind(tmp_ + "/", 0), 0u) << w;
    }
    // In the tagged case exiftool itself changed the photo above, so only the other cases can be
    // held against the first bytes.
    if (c.there != kEarlierTagged) {
      EXPECT_EQ(Bytes(p), before);
    }
    if (c.there == kUsers || c.there == kRewritten) {
      EXPECT_EQ(Bytes(beside), users);
    }
    if (c.there == kLink) {
      EXPECT_TRUE(std::filesystem::is_symlink(beside));
      EXPECT_EQ(Bytes(target), users);
    }
    if (c.there == kEarlierRun || c.there == kEarlierTagged || c.there == kThisRun) {
      // Found again as it was, or rewritten by the second turn or for the
      // photo's new tags.
      EXPECT_EQ(Bytes(beside) == found, c.there == kEarlierRun);
    }
    if (c.there == kEarlierTagged) {
      // The new tag shows up in the working copy only if the copy was made again from the photo as
      // it is now.
      EXPECT_EQ(ExifToolTag(exiftool, w, "Artist", dir_.path()), "Ana");
    }
    plat::Image img;
    ASSERT_TRUE(plat::LoadImageFile(w, img).ok());
    EXPECT_EQ(img.Width(), 30);
    EXPECT_EQ(img.Height(), 50);
    EXPECT_EQ(ExifToolTag(exiftool, w, "Orientation", dir_.path()), "1");
    EXPECT_EQ(ExifToolTag(exiftool, w, "Make", dir_.path()), "Mirelta");
  }
}

TEST_F(PhotoMeta, StampKeepsTheUnstampedPhotoOnce)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  // A name that ends in a blank goes to exiftool in a run of its own.
  for (int orientation : {1, 6}) {
    SCOPED_TRACE(orientation);
    const std::vector<uint8_t> before = Jpeg(800, 600, CameraBlock("2012:07:14 09:05:33", orientation));
    const std::string p = Photo(orientation == 1 ? "stamp $me.jpg " : "stamp6.jpg", before);
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
    photo.m_dLat = -33.8568, photo.m_dLon = 151.2153, photo.m_dAlt = -2.4;
    photo.m_bHasPos = true;
    ASSERT_TRUE(photo.StampGps(true, true));
    EXPECT_EQ(Bytes(p + "_original"), before);
    // Kept to show further down that the second stamp did write the photo again.
    const std::vector<uint8_t> once = Bytes(p);
    plat::Image img;
    ASSERT_TRUE(plat::LoadImageFile(p, img).ok());
    // The stamped file is saved upright, so the photo with orientation 6 changes from 800 x 600 to
    // 600 x 800.
    EXPECT_EQ(img.Width(), orientation == 6 ? 600 : 800);
    // The grey box lies over the bottom right corner, inside the picture
    // however it was turned; the top left stays as it was.
    plat::Image plain, upright;
    ASSERT_TRUE(plat::DecodeImage(before.data(), before.size(), plain).ok());
    if (orientation == 6) {
      ASSERT_TRUE(photometaTestTurn(plain, upright));
    }
    // The stamped picture has to be held against the photo turned the same way, or its corners
    // would not match.
    const plat::Image& ref = orientation == 6 ? upright : plain;
    const uint8_t* box = img.Pixel(img.Width() - 24, img.Height() - 24);
    const uint8_t* was = ref.Pixel(ref.Width() - 24, ref.Height() - 24);
    // The box must change this spot clearly, by more than 20 over two channels. The corner below
    // may move by less than 12, the room left for the loss of recoding.
    EXPECT_GT(std::abs(int(box[2]) - int(was[2])) + std::abs(int(box[0]) - int(was[0])), 20);
    EXPECT_LT(std::abs(int(img.Pixel(5, 5)[0]) - int(ref.Pixel(5, 5)[0])), 12);
    EXPECT_EQ(ExifToolTag(exiftool, p, "DateTimeOriginal", dir_.path()), "2012:07:14 09:05:33");
    EXPECT_EQ(ExifToolTag(exiftool, p, "Orientation", dir_.path()), "1");
    // The object must follow the file: with a 6 left here the upright picture would be turned
    // again.
    EXPECT_EQ(photo.m_nOrientation, 1);
    // A second stamp replaces only the photo.
    ASSERT_TRUE(photo.StampGps(true, false));
    // The kept file must still be the photo before any stamp. If the second run put its input
    // there, the unstamped picture would be lost.
    EXPECT_EQ(Bytes(p + "_original"), before);
    EXPECT_NE(Bytes(p), once);
    EXPECT_FALSE(testenv::FileExists(p + "_s"));
    EXPECT_FALSE(testenv::FileExists(p + "_s_original"));
  }
  NoExiftool();
  const std::vector<uint8_t> before = Jpeg(100, 80, CameraBlock("2012:07:14 09:05:33"));
  const std::string p = Photo("nostamp.jpg", before);
  TestPhoto photo;
  photo.m_strOrgPath = W(p).c_str();
  // Without exiftool the tags cannot be carried over, so the stamp fails as a whole: the photo
  // keeps its bytes and neither a working file nor a kept original appears.
  EXPECT_FALSE(photo.StampGps(true, true));
  EXPECT_EQ(Bytes(p), before);
  EXPECT_FALSE(testenv::FileExists(p + "_s"));
  EXPECT_FALSE(testenv::FileExists(p + "_original"));
}

TEST_F(PhotoMeta, StampLeavesTheUsersHiddenFilesBesideThePhoto)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  const std::string p = Photo("IMG_1.jpg", Jpeg(320, 240, CameraBlock("2012:07:14 09:05:33")));
  // Named like temporaries of the photo or of its kept original, and older
  // than this process.
  const char* users[] = {".IMG_1.jpg.before/IMG_1.jpg", ".IMG_1.jpg.backup", ".IMG_1.jpg_original.Ab3xYz",
                         ".notes.txt.backup/notes.txt", ".x.tmp123", "IMG_1.jpg_s"};
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
  for (const char* n : users) {
    const std::filesystem::path f = dir_.file(n);
    std::filesystem::create_directories(f.parent_path());
    Put(f.string(), {'m', 'i', 'n', 'e'});
    ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), old, 0), 0);
    // The folder's time is set after the file was written, since making an entry in a folder
    // renews its time.
    ASSERT_EQ(::utimensat(AT_FDCWD, f.parent_path().c_str(), old, 0), 0);
  }
  TestPhoto photo;
  photo.m_strOrgPath = W(p).c_str();
  ASSERT_TRUE(photo.ReadMetadata(W(p).c_str()));
  photo.m_dLat = -33.8568, photo.m_dLon = 151.2153, photo.m_dAlt = 12;
  photo.m_bHasPos = true;
  ASSERT_TRUE(photo.StampGps(true, true));
  for (const char* n : users) EXPECT_EQ(Bytes(dir_.file(n)), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << n;
  // A stamp that fails (no exiftool to carry the tags over) leaves them too,
  // and no working copy of its own.
  NoExiftool();
  EXPECT_FALSE(photo.StampGps(true, false));
  for (const char* n : users) EXPECT_EQ(Bytes(dir_.file(n)), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << n;
  // Looks through the whole photo folder, since a leftover working copy would lie beside the
  // photo.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find("mirelta-tmp"), std::string::npos) << e.path();
}

TEST_F(PhotoMeta, ResizedCopiesKeepTheExifBlock)
{
  struct Case {
    // n limits the longer side and the other follows: 4000 x 3000 at 800 becomes 800 x 600. A
    // picture already smaller, such as 640 x 480, is not enlarged.
    int w, h, n, wantW, wantH;
  } cases[] = {{4000, 3000, 800, 800, 600}, {3000, 4000, 800, 600, 800}, {640, 480, 800, 640, 480}};
  const std::string exiftool = testenv::CrossCheckTool("exiftool");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    ExifBlock b = CameraBlock("2012:07:14 09:05:33");
    // A thumbnail of its own, so the test can tell that the block's thumbnail is carried over byte
    // for byte and not made anew.
    b.thumbnail = Jpeg(160, 120, ExifBlock());
    const std::string p = Photo("big.jpg", Jpeg(c.w, c.h, b));
    TestPhoto photo;
    photo.m_strPath = photo.m_strOrgPath = W(p).c_str();
    const std::string dest = dir_.file("copy.jpg");
    ASSERT_TRUE(photo.SaveResizedCopy(W(dest).c_str(), c.n));
    plat::ImageInfo info;
    ASSERT_TRUE(plat::ProbeImageFile(dest, info).ok());
    EXPECT_EQ(info.width, c.wantW);
    EXPECT_EQ(info.height, c.wantH);
    ExifBlock got;
    ASSERT_EQ(plat::ReadExifFile(dest, got), plat::ExifStatus::Ok);
    EXPECT_EQ(got.Find(36867, plat::kExifAscii)->Text(), "2012:07:14 09:05:33");
    EXPECT_EQ(got.thumbnail, b.thumbnail);
    if (!exiftool.empty()) {
      EXPECT_EQ(ExifToolTag(exiftool, dest, "DateTimeOriginal", dir_.path()), "2012:07:14 09:05:33");
      EXPECT_EQ(ExifToolTag(exiftool, dest, "ImageSize", dir_.path()),
                std::to_string(c.wantW) + " " + std::to_string(c.wantH));
    }
  }
  const std::string p = Photo("same.jpg", Jpeg(64, 48, CameraBlock("2012:07:14 09:05:33")));
  TestPhoto photo;
  photo.m_strPath = W(p).c_str();
  // A limit of 0 means no resizing, and the copy is the file itself, byte for byte.
  ASSERT_TRUE(photo.SaveResizedCopy(W(dir_.file("same copy.jpg")).c_str(), 0));
  EXPECT_EQ(Bytes(dir_.file("same copy.jpg")), Bytes(p));
  testenv::WriteText(dir_.file("t.png"), "x");
  photo.m_strPath = W(dir_.file("t.png")).c_str();
  EXPECT_FALSE(photo.SaveResizedCopy(W(dir_.file("x.jpg")).c_str(), 100));

  // thumb is still empty, so there is nothing to save and the call must fail.
  EXPECT_FALSE(photo.SaveThumbnailFile(W(dir_.file("thumb.jpg")).c_str()));
  photo.thumb = Picture(160, 120);
  {
    // A thumbnail is the program's own, whatever the umask.
    const mode_t old = ::umask(0);
    ASSERT_TRUE(photo.SaveThumbnailFile(W(dir_.file("thumb.jpg")).c_str()));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(dir_.file("thumb.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  plat::ImageInfo info;
  ASSERT_TRUE(plat::ProbeImageFile(dir_.file("thumb.jpg"), info).ok());
  EXPECT_EQ(info.format, plat::ImageFormat::Jpeg);
  EXPECT_EQ(info.width, 160);
}

namespace photometa {
// Declared by hand, so it must be kept in step with the definition in namespace photometa; with
// other parameters the test does not link.
bool CopyTagsInto(const std::string& from, const std::string& to);
}

// Every entry under root, relative to it, sorted.
static std::vector<std::string> Tree(const std::string& root)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    names.push_back(std::filesystem::relative(e.path(), root).string());
  // The order in which a folder is walked is not fixed, so without sorting the comparisons would
  // depend on the file system.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PhotoMeta, ExiftoolTakesFolderAndFileNamesAsTheyStand)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  testenv::TempDir scratch;
  // exiftool reads "%d", "%f", "%e", "%s" in an output or source name as
  // parts of the input's name; a name may also begin with "-" or hold a line
  // feed (which the argument stream cannot carry) or bytes that are no UTF-8.
  const std::string folders[] = {"trip%final", "per%dcent%e", "-lead", "line\nfeed"};
  const std::string files[] = {"a%f.jpg", "-x.jpg", "b\nc%s.jpg", "plain.jpg"};
  // Numbers the folders, so that each case has a root of its own and Tree sees nothing from the
  // cases before.
  int n = 0;
  for (const std::string& folder : folders) {
    for (const std::string& file : files) {
      SCOPED_TRACE(folder + "/" + file);
      const std::string root = dir_.file("names" + std::to_string(n++));
      std::filesystem::create_directories(root + "/" + folder);
      const std::string p = root + "/" + folder + "/" + file;
      Put(p, Jpeg(32, 16, CameraBlock("2012:07:14 09:05:33")));
      TestPhoto photo;
      photo.m_strOrgPath = W(p).c_str();
      photo.m_dLat = 10.5, photo.m_dLon = 20.25, photo.m_dAlt = 3;
      photo.m_bHasPos = photo.m_bPosChanged = true;
      // Calls the exiftool writer directly. WriteGps could fall back to writing in process and
      // hide that exiftool did not cope with the name.
      ASSERT_TRUE(photo.WriteGpsExifTool());
      EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSLatitude", scratch.path()), "10.5");
      // The folder and the photo and nothing else: no backup, and no output under a name that came
      // from a "%" code taken as a pattern.
      EXPECT_EQ(Tree(root), (std::vector<std::string>{folder, folder + "/" + file}));
    }
  }
  // The source of copied tags is read as a pattern too.
  for (const std::string& name : {std::string("trip%final/a%f.jpg"), std::string("\xff\xfe%d/-x.jpg"),
                                  std::string("plain/b.jpg")}) {
    SCOPED_TRACE(name);
    const std::string root = dir_.file("copy" + std::to_string(n++));
    const std::string from = root + "/" + name, to = root + "/to.jpg";
    std::filesystem::create_directories(std::filesystem::path(from).parent_path());
    Put(from, Jpeg(32, 16, CameraBlock("2012:07:14 09:05:33")));
    Put(to, Jpeg(32, 16, ExifBlock()));
    // A file of the user's named like exiftool's backup of the target stays.
    ASSERT_TRUE(testenv::WriteText(to + "_original", "the user's"));
    ASSERT_TRUE(photometa::CopyTagsInto(from, to));
    EXPECT_EQ(ExifToolTag(exiftool, to, "DateTimeOriginal", scratch.path()), "2012:07:14 09:05:33");
    const auto kept = testenv::ReadBytes(to + "_original");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's");
    const std::string top = name.substr(0, name.find('/'));
    std::vector<std::string> expected{top, name, "to.jpg", "to.jpg_original"};
    // The folder names fall before or after "to.jpg" depending on the case, so the list is sorted
    // the same way as the one from Tree.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(root), expected);
    EXPECT_EQ(FilesIn(tmp_), 0u);
  }
}

// The block of a JPEG file, little-endian as CameraBlock writes it: where
// its TIFF header starts.
static size_t TiffStart(const std::vector<uint8_t>& jpeg)
{
  // These six bytes introduce the block in a JPEG, and the TIFF header follows right after them.
  // Offsets inside the block count from that header. A result of 0 means there is no block, as a
  // real start is at least 6.
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0};
  const auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(exif), std::end(exif));
  return at == jpeg.end() ? 0 : size_t(at - jpeg.begin()) + 6;
}

static uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
  // Lowest byte first. The caller must make sure that at + 3 still lies inside b.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  // Writes the lowest byte first: 0xFFFFFF00 is stored as 00 FF FF FF.
  for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(PhotoMeta, PhotosOwnAltitudeIsReadAndWrittenBack)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  struct Case {
    const char* name;
    // A numerator and a denominator: {25, 2} is 12.5 metres.
    std::vector<uint32_t> alt;  // empty: no altitude tag
    int ref;                    // -1: no reference tag
    double want;
  } cases[] = {
    {"below sea level", {30, 1}, 1, -30},
    {"above, in halves", {25, 2}, 0, 12.5},
    {"no reference", {7, 1}, -1, 7},
    {"no altitude", {}, 1, 0},
  };
  for (const Case& c : cases) {
    for (bool inProcess : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inProcess ? ", in process" : ", exiftool"));
      ExifBlock b = GpsBlock(inProcess ? "2012:07:14 09:05:33" : "", "N", {25, 2, 0}, "E", {121, 33, 36});
      if (!c.alt.empty()) {
        const auto a = Le({c.alt[0], c.alt[1]});
        b.Set(ExifIfd::Gps, 6, plat::kExifRational, 1, a.data(), a.size());
      }
      if (c.ref >= 0) {
        const uint8_t ref = uint8_t(c.ref);
        b.Set(ExifIfd::Gps, 5, plat::kExifByte, 1, &ref, 1);
      }
      const std::string p = Photo("alt.jpg", Jpeg(32, 16, b));
      TestPhoto photo;
      photo.m_strOrgPath = W(p).c_str();
      // Calls the two readers directly, so that neither can step in for the other and hide a wrong
      // altitude.
      ASSERT_TRUE(inProcess ? photo.ReadExifGdiplus(W(p).c_str()) : photo.ReadExifTool(W(p).c_str()));
      EXPECT_TRUE(photo.m_bHasPos);
      EXPECT_DOUBLE_EQ(photo.m_dAlt, c.want);
    }
  }
  // A photo that keeps its own position (outside every track) writes its
  // own altitude back.
  const std::string p = Photo("kept.jpg", Jpeg(32, 16, GpsBlock("2012:07:14 09:05:33", "N", {25, 2, 0}, "E",
                                                               {121, 33, 36})));
  // Adds an altitude of 30 m below sea level to a file that had none, by reading its block,
  // extending it and writing it back to the same path.
  ExifBlock b;
  ASSERT_EQ(plat::ReadExifFile(p, b), plat::ExifStatus::Ok);
  const auto a = Le({30, 1});
  const uint8_t below = 1;
  b.Set(ExifIfd::Gps, 6, plat::kExifRational, 1, a.data(), a.size());
  b.Set(ExifIfd::Gps, 5, plat::kExifByte, 1, &below, 1);
  ASSERT_EQ(plat::WriteExifFile(p, b, p), plat::ExifStatus::Ok);
  TestPhoto photo;
  photo.m_strOrgPath = W(p).c_str();
  ASSERT_TRUE(photo.ReadExifGdiplus(W(p).c_str()));
  // The matching sets the position it read (SetPosition marks it changed).
  photo.m_bPosChanged = true;
  ASSERT_TRUE(photo.WriteGps());
  // The sign must survive the round trip: read as -30, written as reference 1 with the value 30.
  EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSAltitudeRef", dir_.path()), "1");
  EXPECT_EQ(ExifToolTag(exiftool, p, "GPS:GPSAltitude", dir_.path()), "30");
}

TEST_F(PhotoMeta, InProcessWriterLeavesADamagedBlockAlone)
{
  NoExiftool();
  const std::vector<uint8_t> good = Jpeg(32, 16, CameraBlock("2012:07:14 09:05:33"));
  const size_t tiff = TiffStart(good);
  ASSERT_GT(tiff, 0u);
  // Bytes 4 to 7 of the TIFF header hold the offset of the first directory, counted from the
  // header. Adding tiff makes it a position in the file.
  const size_t ifd0 = tiff + Get32(good, tiff + 4);
  const uint16_t count = uint16_t(good[ifd0] | good[ifd0 + 1] << 8);
  // The IFD0 entry with the tag, from its start.
  auto entry = [&](uint16_t tag) {
    // The directory is a two-byte count followed by entries of 12 bytes: tag (2), type (2), count
    // (4), value or offset (4). The result is a position in the whole file, with 0 for a tag that
    // is not there.
    for (size_t i = 0; i < count; i++) {
      const size_t e = ifd0 + 2 + i * 12;
      if ((good[e] | good[e + 1] << 8) == tag) return e;
    }
    return size_t(0);
  };
  // Both tags must be found, since the damage below writes at a distance from their entries and a
  // 0 would spoil the start of the file instead.
  ASSERT_NE(entry(271), 0u);
  ASSERT_NE(entry(34665), 0u);
  struct Case {
    const char* name;
    // Changes one field of a good file. Entry + 8 is the offset of a value too long to fit in the
    // entry, entry + 2 is the type, and the first two bytes of the directory are its count, which
    // 0x7FFF raises far beyond what the block holds.
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
    {"a value outside the block", [&](std::vector<uint8_t>& b) { Put32(b, entry(271) + 8, 0xFFFFFF00u); }},
    {"the Exif directory outside the block", [&](std::vector<uint8_t>& b) { Put32(b, entry(34665) + 8, 0xFFFFFF00u); }},
    {"more entries than the block holds", [&](std::vector<uint8_t>& b) { b[ifd0] = 0xFF, b[ifd0 + 1] = 0x7F; }},
    {"an entry of no known type", [&](std::vector<uint8_t>& b) { b[entry(271) + 2] = 99; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    ExifBlock b;
    ASSERT_EQ(plat::ReadExif(bytes.data(), bytes.size(), b), plat::ExifStatus::Ok);
    // Reading still succeeds with what could be made out; whole tells that something was left
    // behind. The writers must heed it, because a block rebuilt from such a reading would lack the
    // rest.
    EXPECT_FALSE(b.whole);
    const std::string p = Photo("damaged.jpg", bytes);
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    photo.m_dLat = 10.5, photo.m_dLon = 20.25;
    photo.m_bHasPos = photo.m_bPosChanged = true;
    photo.m_ftShot = ParseExifDateTime("2012:07:14 09:05:33");
    EXPECT_FALSE(photo.WriteGps());
    EXPECT_FALSE(photo.WriteDateTime(600000000LL));
    EXPECT_EQ(Bytes(p), bytes);
  }
  ExifBlock b;
  ASSERT_EQ(plat::ReadExif(good.data(), good.size(), b), plat::ExifStatus::Ok);
  // The counter-check: the same block without damage counts as whole.
  EXPECT_TRUE(b.whole);
}

TEST_F(PhotoMeta, ReadOnlyPhotosAreLeftAsTheyAre)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  for (mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0555)}) {
    for (bool withExiftool : {true, false}) {
      // The mode shows up in decimal in a failure message: 0444 reads as 292, 0400 as 256 and 0555
      // as 365.
      SCOPED_TRACE(std::to_string(mode) + (withExiftool ? " exiftool" : " in process"));
      if (withExiftool) exiftoolSetProgram(u"exiftool");
      else NoExiftool();
      const std::vector<uint8_t> before = Jpeg(32, 16, CameraBlock("2012:07:14 09:05:33"));
      const std::string p = Photo(withExiftool ? "ro1.jpg" : "ro2.jpg", before);
      // The mode is loosened again at the end of the pass, because the next mode writes a photo of
      // the same name.
      ASSERT_EQ(::chmod(p.c_str(), mode), 0);
      TestPhoto photo;
      photo.m_strOrgPath = W(p).c_str();
      photo.m_dLat = 10.5, photo.m_dLon = 20.25;
      photo.m_bHasPos = photo.m_bPosChanged = true;
      photo.m_ftShot = ParseExifDateTime("2012:07:14 09:05:33");
      // Replacing a file by renaming another over it needs write permission on the folder only, so
      // the system would not stop it. The refusal has to come from looking at the photo's own
      // mode.
      EXPECT_FALSE(photo.WriteGps());
      EXPECT_FALSE(photo.WriteDateTime(600000000LL));
      EXPECT_FALSE(photo.StampGps(true, true));
      EXPECT_EQ(Bytes(p), before);
      struct stat st;
      ASSERT_EQ(::stat(p.c_str(), &st), 0);
      // The mode must come through the refused writes unchanged too.
      EXPECT_EQ(st.st_mode & 0777, mode);
      EXPECT_FALSE(std::filesystem::exists(p + "_original"));
      ::chmod(p.c_str(), 0644);
    }
  }
}

// A resident exiftool that runs body at each -execute with $out the -o
// file and $in the photo, then reports one file made.
static std::string FakeWriter(const std::string& body)
{
  // The script reads one argument per line. The line after "-o" becomes out, and in ends up as the
  // last line before "-execute". The end of "-execute7" is cut out to answer "{ready7}", the sign
  // that a command is done. body is put in front of an echo, so it must be empty or end in a
  // semicolon.
  return "while read -r l; do\n"
         "  case $l in\n"
         "    -execute*) " + body + "echo '    1 image files created'; echo \"{ready${l#-execute}}\";;\n"
         "    *) [ \"$prev\" = -o ] && out=$l; in=$l;;\n"
         "  esac\n"
         "  prev=$l\n"
         "done\n";
}

TEST_F(PhotoMeta, BrokenExiftoolFallsBackToWritingInProcess)
{
  testenv::TempDir scripts;
  // Writes a shell script, makes it executable and returns its path, ready for exiftoolSetProgram.
  auto script = [&](const char* name, const std::string& body) {
    const std::string path = scripts.file(name);
    testenv::WriteText(path, std::string("#!/bin/sh\n") + body);
    ::chmod(path.c_str(), 0755);
    return path;
  };
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
    {"missing", scripts.file("none")},
    {"exits without writing", script("quits", "exit 0\n")},
    {"answers without writing", script("idle", "while read -r l; do case $l in -execute*) echo \"{ready${l#-execute}}\";; esac; done\n")},
    {"hangs", script("hangs", "exec sleep 1000\n")},
    // With -o exiftool makes its output even when it refuses a value, and
    // says so only in a warning; a report of a file it never made is no
    // file either.
    {"writes but refuses a value", script("warns", FakeWriter("cp \"$in\" \"$out\"; "
                                                               "echo 'Warning: Error converting value for "
                                                               "GPS:GPSLatitude (ValueConvInv)' >&2; "))},
    {"reports a file it never made", script("claims", FakeWriter(""))},
  };
  // Keeps the hanging program from holding up the test for its 1000 seconds of sleep.
  plat::ExifTool::Instance().SetTimeoutMs(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exiftoolSetProgram(W(c.program).c_str());
    const std::vector<uint8_t> before = Jpeg(64, 48, CameraBlock("2012:07:14 09:05:33"));
    const std::string p = Photo("fallback.jpg", before);
    TestPhoto photo;
    photo.m_strOrgPath = W(p).c_str();
    photo.m_dLat = 10.5, photo.m_dLon = -20.25, photo.m_dAlt = 3;
    photo.m_bHasPos = photo.m_bPosChanged = true;
    photo.m_ftShot = ParseExifDateTime("2012:07:14 09:05:33");
    // True in every case: whatever goes wrong with the program, the in-process writer has to
    // finish the job.
    ASSERT_TRUE(photo.WriteGps());
    ASSERT_TRUE(photo.WriteDateTime(600000000LL));
    ExifBlock b;
    ASSERT_EQ(plat::ReadExifFile(p, b), plat::ExifStatus::Ok);
    // Find gives null for a tag that is missing, so this is asserted before the pointer is used.
    ASSERT_NE(b.Find(1, plat::kExifAscii), nullptr);
    EXPECT_EQ(b.Find(1, plat::kExifAscii)->Text(), "N");
    EXPECT_EQ(b.Find(3, plat::kExifAscii)->Text(), "W");
    // 600000000 ticks are 60 seconds, added exactly once: a failed exiftool run followed by the
    // fallback must not shift the time twice.
    EXPECT_EQ(b.Find(36867, plat::kExifAscii)->Text(), "2012:07:14 09:06:33");
    EXPECT_EQ(Frame(Bytes(p)), Frame(before));
    EXPECT_EQ(FilesIn(tmp_), 0u);
    // Nothing of the runs stays beside the photo.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_NE(e.path().filename().string().rfind(".fallback.jpg.", 0), 0u) << e.path();
  }
  // The exiftool object is shared by the whole process, so later tests get a longer limit again.
  plat::ExifTool::Instance().SetTimeoutMs(60000);
}
