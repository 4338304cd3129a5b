// Matching photos and media to logged track points, and grouping them into
// placemarks, on a real project with generated photos.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>

#include "missingTool.h"
#include "CEventTrigger.h"
#include "CMedia.h"
#include "CPhoto.h"
#include "kyPtrList.h"
#include "photoMarks.h"
#include "photoTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace {

using namespace phototest;

// Index of the fix the photo's bound point came from (-1: unbound).
int BoundIndex(const CPhoto* photo, qelLine_C* const* lines, int lineCount)
{
  const qelWayPoint_C* bound = photo->GetBoundPoint();
  if (!bound) return -1;
  int index = 0;
  for (int l = 0; l < lineCount; ++l) {
    kyPtrList_C points;
    lines[l]->QueryPoints(&points, -1);
    for (kyPtrNode_S* pos = points.GetHeadPosition(); pos; ++index)
      if (points.GetNext(pos) == bound) return index;
  }
  return -2;
}

constexpr int64_t kMin = 60000;  // milliseconds

TEST(PhotoMatch, BindsByTheRules) {
  struct Case {
    const char* what;
    std::vector<Fix> line1;
    std::vector<Fix> line2;
    int64_t shotSeconds;  // camera time from T0
    int bias;             // minutes
    int expected;         // index of the fix over both lines; -1 unbound
  } cases[] = {
      {"exactly the gap away binds", {{-120 * kMin + 0, 10, 50}}, {}, 0, 0, 0},
      {"a millisecond beyond the gap does not", {{-120 * kMin - 1, 10, 50}}, {}, 0, 0, -1},
      {"the earlier point first, though the later is closer", {{0, 10, 50}, {10 * kMin, 10.1, 50}}, {}, 9 * 60, 0, 0},
      {"the later point when the earlier is beyond the gap",
       {{0, 10, 50}, {200 * kMin, 10.1, 50}}, {}, 190 * 60, 0, 1},
      {"an equal time takes the point before it", {{0, 10, 50}, {10 * kMin, 10.1, 50}}, {}, 10 * 60, 0, 0},
      {"after every point: the last", {{0, 10, 50}, {10 * kMin, 10.1, 50}}, {}, 100 * 60, 0, 1},
      {"before every point: the first", {{0, 10, 50}, {10 * kMin, 10.1, 50}}, {}, -100 * 60, 0, 0},
      {"beyond the gap at either end", {{0, 10, 50}}, {}, 121 * 60, 0, -1},
      // A UTC+8 camera: 12:00 on the camera is 04:00 UTC.
      {"camera bias", {{-5 * 60 * kMin, 10, 50}, {-5 * 60 * kMin + 30 * kMin, 10.1, 50}}, {}, -5 * 3600 + 8 * 3600 + 20 * 60,
       -480, 0},
      {"the same photo without the bias is hours away", {{-5 * 60 * kMin, 10, 50}}, {}, -5 * 3600 + 8 * 3600 + 20 * 60,
       0, -1},
      // The second line's points up to the first line's last time are left out:
      // the photo at 5 min would take the second line's point at 4 min otherwise.
      {"overlapping lines keep only later points", {{0, 10, 50}, {20 * kMin, 10.1, 50}},
       {{4 * kMin, 11, 50}, {30 * kMin, 11.1, 50}}, 21 * 60, 0, 1},
      {"points without a log time take no part", {{kNoTime, 9, 50}, {0, 10, 50}}, {}, 60, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    qelLine_C* lines[2] = {f.Track("a", c.line1), nullptr};
    int lineCount = 1;
    if (!c.line2.empty()) lines[lineCount++] = f.Track("b", c.line2);
    f.lib.SetPhotoTimeZoneBias(c.bias);
    CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", c.shotSeconds)).c_str());
    ASSERT_NE(photo, nullptr);
    f.lib.AutoBind();
    EXPECT_EQ(BoundIndex(photo, lines, lineCount), c.expected);
    // A bound photo stands at its point, not between points.
    if (c.expected >= 0) {
      double lat, lon, alt;
      ASSERT_TRUE(photo->GetPosition(&lat, &lon, &alt));
      const kyGeoPoint_S p = photo->GetBoundPoint()->GetCoord();
      EXPECT_EQ(lon, p.lon);
      EXPECT_EQ(lat, p.lat);
    }
  }
}

TEST(PhotoMatch, OneForwardWalkOverSortedPhotos) {
  Fixture f;
  qelLine_C* line = f.Track("a", {{0, 10, 50}, {10 * kMin, 10.01, 50}, {20 * kMin, 10.02, 50}});
  // Added out of order: the run sorts them first.
  CPhoto* late = f.lib.AddPhoto(W(f.PhotoAt("late.jpg", 25 * 60)).c_str());
  CPhoto* early = f.lib.AddPhoto(W(f.PhotoAt("early.jpg", 60)).c_str());
  CPhoto* mid = f.lib.AddPhoto(W(f.PhotoAt("mid.jpg", 11 * 60)).c_str());
  f.lib.AutoBind();
  EXPECT_EQ(BoundIndex(early, &line, 1), 0);
  EXPECT_EQ(BoundIndex(mid, &line, 1), 1);
  EXPECT_EQ(BoundIndex(late, &line, 1), 2);
  EXPECT_EQ(f.lib.GetFirstPhoto(), early);
  EXPECT_EQ(f.lib.GetLastPhoto(), late);
}

TEST(PhotoMatch, MediaUseTheirFileTimeWithoutBias) {
  Fixture f;
  qelLine_C* line = f.Track("a", {{0, 10, 50}, {60 * kMin, 10.5, 50}});
  const std::string clip = f.photos + "/Clip.MOV";
  testenv::WriteText(clip, "not really a movie");
  // Last written 50 minutes after T0, UTC.
  const uint64_t unixTicks = T0() + 50 * kMinute - 116444736000000000ULL;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(unixTicks / kSecond);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);
  f.lib.SetPhotoTimeZoneBias(-480);  // not for media
  EXPECT_EQ(f.lib.AddPhoto(W(clip).c_str()), nullptr);
  ASSERT_EQ(f.lib.GetMediaCount(), 1);
  CMedia* media = f.lib.GetFirstMedia();
  f.lib.AutoBind();
  kyPtrList_C points;
  line->QueryPoints(&points, -1);
  // 50 minutes after the first point: the earlier point is tried first.
  EXPECT_EQ(media->GetBoundPoint(), points.GetHead());
  ASSERT_NE(media->GetPlacemark(), nullptr);
  EXPECT_EQ(A(media->GetPlacemark()->GetName()), "Clip.MOV");
  EXPECT_TRUE(IsAutoBindPlacemark(media->GetPlacemark()));
}

// Two photos bound to points dm metres apart along a meridian.
int PlacemarksFor(double metres)
{
  Fixture f;
  const double dLat = metres / 1000 / (60 * 1.1515 * 1.609344);
  f.Track("a", {{0, 10, 50}, {200 * kMin, 10, 50 + dLat}});
  CPhoto* a = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  CPhoto* b = f.lib.AddPhoto(W(f.PhotoAt("b.jpg", 200 * 60)).c_str());
  f.lib.AutoBind();
  EXPECT_NE(a->GetBoundPoint(), b->GetBoundPoint());
  f.lib.AutoBind();
  EXPECT_NE(a->GetPlacemark(), nullptr);
  return a->GetPlacemark() == b->GetPlacemark() ? 1 : 2;
}

TEST(PhotoMatch, GroupsWithinTheGroupDistance) {
  EXPECT_EQ(PlacemarksFor(30), 1);
  EXPECT_EQ(PlacemarksFor(60), 2);
}

TEST(PhotoMatch, AutomaticPlacemarksAreSavedWithTheCameraIcon) {
  Fixture f;
  f.Track("a", {{0, 10, 50, 12}, {200 * kMin, 10.2, 50, 15}});
  f.lib.AddPhoto(W(f.PhotoAt("one.jpg", 0)).c_str());
  f.lib.AddPhoto(W(f.PhotoAt("two.jpg", 200 * 60)).c_str());
  f.lib.AutoBind();
  ASSERT_EQ(f.Save(), PRJ_OK);

  const std::string autoPOIs =
      "SELECT p.fName || ',' || s.fVSIconName || ',' || (SELECT COUNT(*) FROM VP WHERE VP.fZero=0 AND "
      "VP.fPOIID=p.fID) FROM POI p "
      "JOIN Val v ON v.fStartID=p.fID AND v.fStartType=9 AND v.fZero=0 AND v.fValue='1' "
      "JOIN ValD d ON d.fID=v.fEndID AND d.fName='autobind' AND d.fObjType=3 "
      "JOIN VSTag r ON r.fStartID=p.fID AND r.fStartType=9 AND r.fZero=0 "
      "JOIN VStyle s ON s.fID=r.fEndID WHERE p.fZero=0 ORDER BY p.fName;";
  EXPECT_EQ(QueryRows(f.Db(), autoPOIs), "one.jpg,camera.png,1|two.jpg,camera.png,1");
  // The time of a placemark is its point's log time.
  const uint64_t t = T0() + 200 * kMinute;
  EXPECT_EQ(QueryRows(f.Db(), "SELECT fValue FROM PropInt WHERE fZero=0 AND fName IN ('t1','t2') AND fObjType=9 AND fObjID=(SELECT "
                              "fID FROM POI WHERE fName='two.jpg' AND fZero=0) ORDER BY fName;"),
            std::to_string(int32_t(uint32_t(t >> 32))) + "|" + std::to_string(int32_t(uint32_t(t))));
  // The project holds the icon file.
  EXPECT_TRUE(testenv::FileExists(f.ws + "/p/icon/camera.png"));

  // A second run replaces them: still two, not four.
  f.lib.AutoBind();
  ASSERT_EQ(f.Save(), PRJ_OK);
  EXPECT_EQ(QueryRows(f.Db(), autoPOIs), "one.jpg,camera.png,1|two.jpg,camera.png,1");
}

TEST(PhotoMatch, RenamedPlacemarkTextPassesToTheNextRun) {
  Fixture f;
  f.Track("a", {{0, 10, 50}});
  CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  f.lib.AutoBind();
  qelPOI_C* first = photo->GetPlacemark();
  ASSERT_NE(first, nullptr);
  first->SetName(u"Harbour");
  SetPlacemarkDescription(first, u"Boats");
  f.lib.AutoBind();
  qelPOI_C* second = photo->GetPlacemark();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(A(second->GetName()), "Harbour");
  EXPECT_EQ(A(GetPlacemarkDescription(second)), "Boats");
  EXPECT_TRUE(IsAutoBindPlacemark(second));
}

TEST(PhotoMatch, ManualPlacementsSurvive) {
  Fixture f;
  f.Track("a", {{0, 10, 50}});
  CPhoto* byHand = f.lib.AddPhoto(W(f.PhotoAt("hand.jpg", 0)).c_str());
  CPhoto* matched = f.lib.AddPhoto(W(f.PhotoAt("auto.jpg", 60)).c_str());
  qelPOI_C* home = f.proj->CreatePOI(u"Home", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                     kyGeoPoint_S(20, 40, 0), f.proj->GetWorldMap(), 0);
  byHand->SetPlacemark(home, true);
  EXPECT_TRUE(IsManualBindPlacemark(home));
  f.lib.AutoBind();
  f.lib.AutoBind();
  EXPECT_EQ(byHand->GetPlacemark(), home);
  EXPECT_FALSE(home->IsFree());
  ASSERT_NE(matched->GetPlacemark(), nullptr);
  EXPECT_NE(matched->GetPlacemark(), home);
}

TEST(PhotoMatch, NothingToMatch) {
  // No line has a start time: nothing is bound, the placemarks stay.
  {
    Fixture f;
    f.Track("untimed", {{kNoTime, 10, 50}, {kNoTime, 10.1, 50}});
    JpegTags tags;
    tags.shot = ExifDate(T0());
    tags.gps = true;
    tags.lat = 45;
    tags.lon = 7;
    CPhoto* photo = f.lib.AddPhoto(W(f.Photo("gps.jpg", tags)).c_str());
    ASSERT_NE(photo, nullptr);
    f.lib.AutoBind();
    EXPECT_EQ(photo->GetBoundPoint(), nullptr);
    EXPECT_EQ(photo->GetPlacemark(), nullptr);
  }
  // Timed lines whose points have no log time: nothing is bound, the
  // placemarks are rebuilt from the photos' own positions.
  {
    Fixture f;
    qelLine_C* line = f.Track("untimed", {{kNoTime, 10, 50}});
    line->SetTime(uint32_t(T0() >> 32), uint32_t(T0()));
    JpegTags tags;
    tags.shot = ExifDate(T0());
    tags.gps = true;
    tags.lat = 45.5;
    tags.lon = 7.25;
    CPhoto* photo = f.lib.AddPhoto(W(f.Photo("gps.jpg", tags)).c_str());
    f.lib.AutoBind();
    EXPECT_EQ(photo->GetBoundPoint(), nullptr);
    ASSERT_NE(photo->GetPlacemark(), nullptr);
    EXPECT_NEAR(photo->GetPlacemark()->GetCoord().lat, 45.5, 1e-6);
  }
  // A photo without a shot time never binds; its EXIF position places it.
  {
    Fixture f;
    f.Track("a", {{0, 10, 50}});
    JpegTags tags;
    tags.gps = true;
    tags.lat = -33.8568;
    tags.lon = 151.2153;
    CPhoto* photo = f.lib.AddPhoto(W(f.Photo("nodate.jpg", tags)).c_str());
    if (!photo) {
      // Only exiftool reads a photo without a date.
      MIRELTA_MISSING_TOOL("a photo without a date needs exiftool");
    }
    EXPECT_EQ(photo->GetShotTime(), 0u);
    f.lib.AutoBind();
    EXPECT_EQ(photo->GetBoundPoint(), nullptr);
    ASSERT_NE(photo->GetPlacemark(), nullptr);
    EXPECT_NEAR(photo->GetPlacemark()->GetCoord().lon, 151.2153, 1e-6);
  }
}

// A project opened where a photo's file is missing lists the photo as
// missing and keeps its placemark; later runs (a track read in) must not take
// it away, since nothing here could place it again.
TEST(PhotoMatch, PlacemarksOfPhotosMissingAtOpenOutliveTheRuns) {
  Fixture f;
  f.Track("a", {{0, 10, 50}, {200 * kMin, 10.2, 50}});
  const std::string gone = f.PhotoAt("gone.jpg", 0);
  f.lib.AddPhoto(W(gone).c_str());
  f.lib.AddPhoto(W(f.PhotoAt("here.jpg", 200 * 60)).c_str());
  f.lib.AutoBind();
  ASSERT_EQ(f.Save(), PRJ_OK);
  const std::string live = "SELECT fName FROM POI WHERE fZero=0 ORDER BY fName;";
  ASSERT_EQ(QueryRows(f.Db(), live), "gone.jpg|here.jpg");

  ASSERT_EQ(std::remove(gone.c_str()), 0);
  f.lib.LoadFromProject();
  ASSERT_EQ(f.lib.GetPhotoCount(), 2);
  ASSERT_EQ(f.lib.GetMissingCount(), 1);
  f.lib.AutoBind();
  f.lib.AutoBind();
  ASSERT_EQ(f.Save(), PRJ_OK);
  EXPECT_EQ(QueryRows(f.Db(), live), "gone.jpg|here.jpg");
}

TEST(PhotoMatch, ALineAddedToTheProjectStartsARun) {
  Fixture f;
  CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  qelLine_C* line = f.Track("a", {{0, 10, 50}});
  EXPECT_EQ(photo->GetBoundPoint(), nullptr);
  evDBModified_S ev{DBModLineAdded, f.proj->GetStore()->KeyOf(line), 0};
  CEventTrigger::g_EventTrigger().Fire<DBModified>(0, ev);
  EXPECT_NE(photo->GetBoundPoint(), nullptr);
  EXPECT_NE(photo->GetPlacemark(), nullptr);
}

}  // namespace
