// Media items and photo records: kinds, times and their texts, the record in
// the project, placemark links, thumbnails and the shared display image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include "CMedia.h"
#include "CPhoto.h"
#include "kyPtrList.h"
#include "photoMarks.h"
#include "photoTestUtil.h"
#include "photoTimeText.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

using namespace phototest;

// Sets both the access and the modification time of the file to ft, a count of 100-nanosecond
// ticks. The file must exist already and ft must not lie before 1970, because the subtraction is
// unsigned and would wrap.
void SetMTime(const std::string& path, uint64_t ft)
{
  const uint64_t unixTicks = ft - 116444736000000000ULL;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(unixTicks / kSecond);
  // Only whole seconds are written, so a later read gives exactly ft only when ft has no fraction
  // of a second.
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // A failed assertion here leaves this helper only; the calling test runs on with the file's old
  // time.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(MediaItem, KnownKinds) {
  struct Case {
    const char* ext;
    bool media;
    bool movie;
  } cases[] = {
      {"MOV", true, true}, {"mp4", true, true}, {"wma", true, false}, {"dvr-ms", true, false},
      {"mpge", true, false}, {"", false, false},
      // What the add-files dialog offers and the player plays; not the DVD's
      // menus nor a download package, which hold nothing to play.
      {"mp3", true, false}, {"MPEG", true, false}, {"aiff", true, false}, {"aifc", true, false},
      {"mpe", true, false}, {"vob", true, false}, {"ifo", false, false}, {"wmd", false, false},
  };
  for (const Case& c : cases) {
    // The empty extension also drops the dot, giving "/nowhere/Clip". No such file exists, so the
    // kind can come from the name alone.
    CMedia m(W(std::string("/nowhere/Clip") + (*c.ext ? "." : "") + c.ext).c_str(), 0, 0, nullptr);
    EXPECT_EQ(m.IsMediaFile(), c.media) << c.ext;
    EXPECT_EQ(m.IsMovie(), c.movie) << c.ext;
    // A file that cannot be read has time 0.
    EXPECT_EQ(m.GetTime(), 0u);
  }
}

TEST(MediaItem, RecordTimeAndTexts) {
  Fixture f;
  const std::string clip = f.photos + "/Clip.MOV";
  testenv::WriteText(clip, "x");
  // The time is set after the text is written, since writing would move it again, and before the
  // item is built, which is expected to report it.
  SetMTime(clip, Ft(2012, 7, 14, 10, 0, 0));
  CMedia m(W(clip).c_str(), 0, -60, nullptr);
  EXPECT_EQ(m.GetTime(), Ft(2012, 7, 14, 10, 0, 0));
  EXPECT_EQ(A(m.GetFileName()), "Clip.MOV");
  ASSERT_NE(m.GetFileRecord(), nullptr);
  EXPECT_EQ(m.GetFileRecord()->GetKind(), 7);
  EXPECT_EQ(A(m.GetFileRecord()->GetPath()), clip);
  EXPECT_EQ(m.GetFileRecord()->GetData(), &m);
  // Display bias -60: 10:00 UTC shows 11:00 (the tests run in the C locale).
  EXPECT_EQ(A(m.GetLocalTimeText()), "11:00:00");
  EXPECT_EQ(A(m.GetDateText()), "Saturday, 14 July 2012");
  // One hour is added to the item's own time, so the shown 11:00:00 becomes 12:00:00.
  m.ShiftTime(int64_t(60 * kMinute));
  EXPECT_EQ(A(m.GetLocalTimeText()), "12:00:00");
  // The file itself is not touched.
  EXPECT_EQ(CMedia::ReadFileTime(W(clip).c_str()), Ft(2012, 7, 14, 10, 0, 0));

  qelPOI_C* poi = f.proj->CreatePOI(u"Here", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(1, 2, 0),
                                    f.proj->GetWorldMap(), 0);
  m.SetPlacemark(poi);
  EXPECT_EQ(CMedia::FromObject(poi), &m);
  // Passing null takes the link away, and it has to be gone from both ends: the placemark no
  // longer leads to the item, and the record lists no placemark.
  m.SetPlacemark(nullptr);
  EXPECT_EQ(CMedia::FromObject(poi), nullptr);
  EXPECT_EQ(m.GetFileRecord()->GetFirstLinkedPOI(), nullptr);
}

TEST(PhotoTimeText, OutOfTheCalendarIsEmpty) {
  EXPECT_EQ(A(FormatTimeOfDay(Ft(2012, 7, 14, 9, 5, 33))), "09:05:33");
  // Tick 0 is a real date, the first day of the count, and must not be taken for a missing time.
  EXPECT_EQ(A(FormatLongDate(0)), "Monday, 1 January 1601");
  EXPECT_TRUE(FormatTimeOfDay(~uint64_t(0)).IsEmpty());
  // The smallest value with the top bit set, which is negative when read as a signed 64-bit
  // number.
  EXPECT_TRUE(FormatLongDate(0x8000000000000000ULL).IsEmpty());
}

TEST(PhotoRecord, ReadsRegistersAndLinks) {
  // Declared before the photo, so it is destroyed after it: the project outlives the object its
  // record points to.
  Fixture f;
  JpegTags tags;
  tags.shot = "2012:07:14 09:05:33";
  tags.gps = true;
  // 25 degrees 2 minutes is 25.03333 when rounded, hence the wider tolerance below; 121 degrees 33
  // minutes 36 seconds is exactly 121.56.
  tags.lat = 25 + 2.0 / 60;
  tags.lon = 121 + 33.0 / 60 + 36.0 / 3600;
  tags.model = "Cam 1";
  CPhoto photo(W(f.Photo("a.jpg", tags)).c_str(), -480, 0, nullptr);
  ASSERT_TRUE(photo.IsMetadataRead());
  EXPECT_EQ(photo.GetShotTime(), T0());
  // The bias is added to the shot time to get UTC: 09:05:33 with -480 minutes gives 01:05:33.
  EXPECT_EQ(photo.GetUtcTime(), T0() - 480 * kMinute);
  EXPECT_TRUE(photo.HasExifPosition());
  double lat, lon, alt;
  ASSERT_TRUE(photo.GetPosition(&lat, &lon, &alt));
  EXPECT_NEAR(lat, 25.03333, 1e-4);
  EXPECT_NEAR(lon, 121.56, 1e-6);
  EXPECT_EQ(alt, 0);
  EXPECT_EQ(A(photo.GetModel()), "Cam 1");
  // Bias -480, display 0: eight hours earlier; the date is the shot's.
  EXPECT_EQ(A(photo.GetLocalTimeText()), "01:05:33");
  EXPECT_EQ(A(photo.GetDateText()), "Saturday, 14 July 2012");

  qelMedia_C* rec = photo.GetFileRecord();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->GetKind(), 5);
  EXPECT_EQ(A(rec->GetName()), "a.jpg");
  EXPECT_EQ(rec->GetData(), &photo);
  // The file name is the given prefix, the record's ID and ".jpg", so it cannot be formed without
  // a record.
  EXPECT_EQ(A(photo.MakeThumbnailFile(u"p")), "p" + std::to_string(rec->GetID()) + ".jpg");
  photo.SetComment(u"Sunset");
  EXPECT_EQ(A(rec->GetTitle()), "Sunset");

  qelPOI_C* poi = f.proj->CreatePOI(u"Here", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(1, 2, 0),
                                    f.proj->GetWorldMap(), 0);
  qelPOI_C* other = f.proj->CreatePOI(u"There", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                      kyGeoPoint_S(1, 2, 0), f.proj->GetWorldMap(), 0);
  photo.SetPlacemark(poi, false);
  // The second link replaces the first instead of joining it. With false, neither placemark counts
  // as bound by hand.
  photo.SetPlacemark(other, false);
  EXPECT_EQ(CPhoto::FromObject(other), &photo);
  EXPECT_EQ(CPhoto::FromObject(poi), nullptr);  // exclusive
  EXPECT_FALSE(IsManualBindPlacemark(other));
  // Linking the same placemark again with true changes how the link is marked, and the mark can be
  // read from the photo and from the placemark.
  photo.SetPlacemark(other, true);
  EXPECT_TRUE(photo.IsManualPlaced());
  EXPECT_TRUE(IsManualBindPlacemark(other));

  // Nothing has been stored yet, so the answer is false and no output is needed.
  EXPECT_FALSE(photo.GetFacebookInfo(nullptr, nullptr, nullptr));
  photo.SetFacebookInfo(u"1", u"src", u"th");
  kyWStr_C id, src, th;
  EXPECT_TRUE(photo.GetFacebookInfo(&id, &src, &th));
  EXPECT_EQ(A(id) + A(src) + A(th), "1srcth");
}

TEST(PhotoRecord, NotAPhotoHasNoRecord) {
  Fixture f;
  // The name says JPEG but the content is text: the extension alone must not earn a record.
  const std::string text = f.photos + "/notes.jpg";
  testenv::WriteText(text, "not a picture");
  CPhoto photo(W(text).c_str(), 0, 0, nullptr);
  EXPECT_FALSE(photo.IsMetadataRead());
  EXPECT_EQ(photo.GetFileRecord(), nullptr);
  EXPECT_TRUE(photo.MakeThumbnailFile(u"p").IsEmpty());
  kyPtrList_C files;
  EXPECT_EQ(f.proj->QueryMedia(&files, 0), 0);
  // Without a record only the photo changes.
  EXPECT_TRUE(photo.SetComment(u"x"));
  EXPECT_EQ(A(photo.GetComment()), "x");
}

TEST(PhotoRecord, ThumbnailAndDisplayImage) {
  Fixture f;
  JpegTags tags;
  tags.shot = "2012:07:14 09:05:33";
  tags.width = 400;
  tags.height = 300;
  CPhoto a(W(f.Photo("a.jpg", tags)).c_str(), 0, 0, nullptr);
  tags.width = 300;
  tags.height = 400;
  CPhoto b(W(f.Photo("b.jpg", tags)).c_str(), 0, 0, nullptr);

  const plat::Image* thumb = a.GetThumbnail(120);
  ASSERT_NE(thumb, nullptr);
  // The height is fixed and the width follows the shape: 400 * 120 / 300 = 160, and for the
  // portrait 300 * 120 / 400 = 90.
  EXPECT_EQ(thumb->Width(), 160);
  EXPECT_EQ(thumb->Height(), 120);
  // The first height wins.
  EXPECT_EQ(a.GetThumbnail(60), thumb);
  const plat::Image* portrait = b.GetThumbnail(120);
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->Width(), 90);

  const plat::Image& shown = a.GetDisplayImage();
  EXPECT_EQ(shown.Width(), 400);
  EXPECT_EQ(&a.GetDisplayImage(), &shown);
  // The 300 proves that b gets its own picture and not the 400 wide one just shown for a.
  EXPECT_EQ(b.GetDisplayImage().Width(), 300);
  b.ReleaseDisplayImage();
  // Releasing is not final: the next request has to supply the picture again.
  EXPECT_EQ(b.GetDisplayImage().Width(), 300);
}

TEST(PhotoRecord, SidewaysPictureIsTurnedInAWorkingCopy) {
  Fixture f;
  JpegTags tags;
  tags.shot = ExifDate(T0());
  tags.width = 64;
  tags.height = 48;
  // In EXIF, orientation 6 means the stored picture needs a quarter turn clockwise to stand
  // upright, so 64 x 48 becomes 48 x 64.
  tags.orientation = 6;
  const std::string path = f.Photo("side.jpg", tags);
  // Read before the photo is built, because building it already makes the turned copy; the bytes
  // are compared afterwards to show that the user's file was left alone.
  const auto before = testenv::ReadBytes(path);
  CPhoto photo(W(path).c_str(), 0, 0, nullptr);
  ASSERT_TRUE(photo.IsMetadataRead());
  EXPECT_EQ(A(photo.GetOrgPath()), path);
  // After turning, the two paths part: m_strPath leads to the upright copy, while GetOrgPath still
  // gives the user's file.
  EXPECT_NE(A(photo.m_strPath), path);
  plat::ImageInfo info;
  ASSERT_TRUE(plat::ProbeImageFile(A(photo.m_strPath), info).ok());
  EXPECT_EQ(info.width, 48);
  EXPECT_EQ(info.height, 64);
  EXPECT_EQ(testenv::ReadBytes(path), before);
  // The record names the photo file, not the working copy.
  EXPECT_EQ(A(photo.GetFileRecord()->GetPath()), path);
}

}  // namespace
