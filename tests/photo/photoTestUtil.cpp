/*
 * Builds what the photo tests run on: small JPEGs with chosen EXIF tags, and a project in a
 * temporary workspace with a photo library on it. Times are counts of 100 ns since 1601, made from
 * calendar fields and turned back into EXIF text by two inverse day calculations, so a photo's tag
 * and a track point given the same offset from T0 agree to the second. Fixture creates its folders
 * and icons before the project and takes things down in reverse order. QueryRows reads the
 * database file on its own connection, so it sees only what was saved.
 */
#include "photoTestUtil.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "IconMgr.h"
#include "kyFileTime.h"
#include "photoProject.h"
#include "platExif.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace phototest {

namespace {

// Days from 1601-01-01 of a Gregorian date (the civil-from-days inverse).
int64_t DaysFrom1601(int y, int m, int d)
{
  // Years are counted from March, so the leap day is the last of its year and needs no special
  // case.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2012-07-14: era 5, yoe 12, doy 135, doe 4518, so 730485 + 4518 - 584694 = 150309 days.
  return era * 146097 + doe - 584694;  // 584694: days from 0000-03-01 to 1601-01-01
}

void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Degrees as three little-endian rationals (d/1, m/1, s*100/100).
std::vector<uint8_t> Dms(double deg)
{
  // The sign is dropped here; the caller stores it as the N/S or E/W letter. Seconds keep four
  // decimals: -33.8568 gives 33/1, 51/1 and 244800/10000.
  std::vector<uint8_t> b;
  const double a = deg < 0 ? -deg : deg;
  const uint32_t d = uint32_t(a);
  const uint32_t m = uint32_t((a - d) * 60);
  const double s = ((a - d) * 60 - m) * 60;
  PutU32(b, d);
  PutU32(b, 1);
  PutU32(b, m);
  PutU32(b, 1);
  PutU32(b, uint32_t(s * 10000 + 0.5));
  PutU32(b, 10000);
  return b;
}

void SetAscii(plat::ExifBlock& block, plat::ExifIfd ifd, uint16_t id, const std::string& text)
{
  // EXIF counts the closing NUL of a text, so "N" has length 2; c_str() supplies that byte.
  block.Set(ifd, id, plat::kExifAscii, uint32_t(text.size() + 1), text.c_str(), text.size() + 1);
}

}  // namespace

// The date must not be before 1601: a negative count would wrap in the unsigned cast.
uint64_t Ft(int year, int month, int day, int hour, int minute, int second)
{
  const int64_t secs = DaysFrom1601(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return uint64_t(secs) * kSecond;
}

// Inverse of Ft; parts of a second are cut off.
std::string ExifDate(uint64_t ft)
{
  int64_t secs = int64_t(ft / kSecond);
  int64_t days = secs / 86400;
  secs %= 86400;
  // Civil from days (days since 0000-03-01).
  const int64_t z = days + 584694;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0: doy 135 gives mp 4, hence July, and day 135 - 122 + 1 = 14.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", int(y), int(m), int(d), int(secs / 3600),
                int(secs / 60 % 60), int(secs % 60));
  return buf;
}

uint64_t T0()
{
  return Ft(2012, 7, 14, 9, 5, 33);
}

bool MakeJpeg(const std::string& path, const JpegTags& tags)
{
  plat::Image img;
  if (!img.Create(tags.width, tags.height, 3)) return false;
  img.Fill(tags.colour[0], tags.colour[1], tags.colour[2]);
  std::vector<uint8_t> jpeg;
  if (!plat::EncodeImage(img, plat::ImageFormat::Jpeg, jpeg).ok()) return false;
  plat::ExifBlock block;
  if (!tags.model.empty()) SetAscii(block, plat::ExifIfd::Ifd0, 272, tags.model);
  if (tags.orientation) {
    const uint16_t o = uint16_t(tags.orientation);
    block.Set(plat::ExifIfd::Ifd0, 274, plat::kExifShort, 1, &o, 2);
  }
  if (!tags.shot.empty()) SetAscii(block, plat::ExifIfd::Exif, 36867, tags.shot);
  if (tags.gps) {
    SetAscii(block, plat::ExifIfd::Gps, 1, tags.lat < 0 ? "S" : "N");
    std::vector<uint8_t> lat = Dms(tags.lat), lon = Dms(tags.lon);
    block.Set(plat::ExifIfd::Gps, 2, plat::kExifRational, 3, lat.data(), lat.size());
    SetAscii(block, plat::ExifIfd::Gps, 3, tags.lon < 0 ? "W" : "E");
    block.Set(plat::ExifIfd::Gps, 4, plat::kExifRational, 3, lon.data(), lon.size());
  }
  std::vector<uint8_t> out;
  // Without tags the encoded JPEG is written as it is, with no EXIF block added.
  if (block.items.empty())
    out = jpeg;
  else if (plat::WriteExif(jpeg.data(), jpeg.size(), block, out) != plat::ExifStatus::Ok)
    return false;
  return testenv::WriteBytes(path, std::vector<unsigned char>(out.begin(), out.end()));
}

Fixture::Fixture() : ws(dir.file("ws")), app(dir.file("app")), photos(dir.file("photos"))
{
  fs::create_directories(app + "/icon");
  fs::create_directories(photos);
  for (const char* icon : {"camera.png", "media.png"})
    fs::copy_file(std::string(MIRELTA_SOURCE_ROOT) + "/res/icon/" + icon, app + "/icon/" + icon);
  mgr.SetWorkspaceFolder(W(ws).c_str());
  mgr.SetAppFolder(W(app).c_str());
  mgr.SetDocument(&doc);
  photoSetPrjMgr(&mgr);
  kyWStr_C name(u"p");
  int code = -1;
  mgr.CreateNewProject(name, code, true);
  proj = mgr.GetActiveProj();
}

Fixture::~Fixture()
{
  // The library is emptied while the project its photos have records in is still open, and the
  // manager's pointer is withdrawn before mgr is destroyed.
  lib.Clear();
  mgr.CloseActiveProject();
  photoSetPrjMgr(nullptr);
}

qelLine_C* Fixture::Track(const std::string& name, const std::vector<Fix>& fixes)
{
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  qelLine_C* line = proj->CreateLine(W(name).c_str(), type, nullptr, nullptr);
  bool timed = false;
  for (const Fix& f : fixes) {
    kyGeoPoint_S coord(f.lon, f.lat, f.alt);
    // Tested before the multiplication below, which would overflow for kNoTime.
    if (f.ms == kNoTime) {
      qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), coord, nullptr, nullptr, 0, 0, 0, 0, 0);
      continue;
    }
    // Milliseconds to 100 ns units. A negative offset works too, as the unsigned sum wraps back to
    // a time before T0.
    const uint64_t t = T0() + uint64_t(f.ms * 10000);
    qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), coord, nullptr, uint32_t(t >> 32), uint32_t(t), 0,
                              nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!timed) line->SetTime(uint32_t(t >> 32), uint32_t(t));
    timed = true;
  }
  return line;
}

std::string Fixture::Photo(const std::string& name, const JpegTags& tags)
{
  const std::string path = photos + "/" + name;
  MakeJpeg(path, tags);
  return path;
}

// An offset of 60 gives the tag "2012:07:14 09:06:33"; a negative one gives an earlier time.
std::string Fixture::PhotoAt(const std::string& name, int64_t seconds)
{
  JpegTags tags;
  tags.shot = ExifDate(T0() + uint64_t(seconds * int64_t(kSecond)));
  return Photo(name, tags);
}

int Fixture::Save()
{
  // Set first so that the save does not depend on whether the test's own changes marked the
  // project.
  mgr.SetModified(true);
  return mgr.SaveProject();
}

// A NULL counts as empty text: rows a, NULL, b give "a||b". Empty values before the first
// non-empty one leave no separator. A database that cannot be opened gives an empty string, like a
// query without rows.
std::string QueryRows(const std::string& db, const std::string& sql)
{
  std::string out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        if (!out.empty()) out += "|";
        out += t ? reinterpret_cast<const char*>(t) : "";
      }
    } else {
      out = std::string("SQL error: ") + sqlite3_errmsg(h);
    }
    // Finalized before the close, which SQLite refuses while a statement is open; after a failed
    // prepare st is null and this does nothing.
    sqlite3_finalize(st);
  }
  // Also needed after a failed open, since SQLite usually hands out a handle even then.
  sqlite3_close(h);
  return out;
}

}  // namespace phototest
