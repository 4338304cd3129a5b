// Helpers of the photo library tests: a real project in a fresh workspace
// (the icon pool holding the program's camera and media icons), a library
// working on it, tracks of logged points and small generated JPEGs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "docStandIn.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "testEnv.h"

class qelLine_C;
class qelProj_C;

namespace phototest {

inline std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
inline std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }
inline std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

constexpr uint64_t kSecond = 10000000ULL;
constexpr uint64_t kMinute = 60 * kSecond;

// FILETIME count of a calendar time, and back to "YYYY:MM:DD hh:mm:ss".
uint64_t Ft(int year, int month, int day, int hour, int minute, int second);
std::string ExifDate(uint64_t ft);
// 2012-07-14 09:05:33, the base of the tests' times.
uint64_t T0();

struct JpegTags {
  int width = 64;
  int height = 48;
  std::string shot;  // DateTimeOriginal; empty: none
  bool gps = false;
  double lat = 0;
  double lon = 0;
  int orientation = 0;  // 0: no tag
  std::string model;
  uint8_t colour[3] = {120, 130, 140};  // R, G, B of every pixel
};
// A JPEG of one colour (grey unless told) carrying the given EXIF tags.
bool MakeJpeg(const std::string& path, const JpegTags& tags);

// A track point: time offset from T0 in milliseconds (kNoTime: no motion
// sample) and position.
constexpr int64_t kNoTime = INT64_MIN;
struct Fix {
  int64_t ms;
  double lon;
  double lat;
  double alt = 0;
};

using Doc = testenv::DocStandIn;

// A workspace with an open project "p" and a library on it.
struct Fixture {
  Fixture();
  ~Fixture();

  // A line of the fixes; its start time is the first timed fix's (none
  // without a timed fix).
  qelLine_C* Track(const std::string& name, const std::vector<Fix>& fixes);
  // A JPEG in the photo folder; returns its path.
  std::string Photo(const std::string& name, const JpegTags& tags);
  // A photo shot at T0 + seconds (camera time).
  std::string PhotoAt(const std::string& name, int64_t seconds);
  std::string Db() const { return ws + "/p/obuser.poi"; }
  // Saves the project (its SQLite file) now.
  int Save();

  testenv::TempDir dir;
  std::string ws, app, photos;
  Doc doc;
  CProjectMgr mgr;
  qelProj_C* proj = nullptr;
  CPhotoManager lib;
};

// The first column of each row of a query on the database file, joined by "|".
std::string QueryRows(const std::string& db, const std::string& sql);

}  // namespace phototest
