// Reading a photo's tags: in process from the EXIF block, else through
// exiftool's text listing of a temporary copy. Also the temporary copies and
// the exiftool runs that the writers share.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>

#include "kyFormat.h"
#include "kyMem.h"
#include "kyUnicode.h"
#include "photoMeta.h"
#include "photoMetaInternal.h"
#include "platFileOps.h"
#include "platProcess.h"
#include "platSaveFile.h"

namespace {

constexpr uint16_t kTagGpsLatRef = 1;
constexpr uint16_t kTagGpsLat = 2;
constexpr uint16_t kTagGpsLonRef = 3;
constexpr uint16_t kTagGpsLon = 4;
constexpr uint16_t kTagGpsAltRef = 5;
constexpr uint16_t kTagGpsAlt = 6;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagFlash = 37385;
constexpr uint16_t kTagFocalLength = 37386;
constexpr uint16_t kTagExposureTime = 33434;
constexpr uint16_t kTagFNumber = 33437;
constexpr uint16_t kTagIso = 34855;
constexpr uint16_t kTagExposureBias = 37380;

// The temporary folder: the library's, or one of our own removed at exit.
struct TempFolder {
  // Guards set and own, which photoSetTempFolder and photoTempFolder may touch from different
  // threads.
  std::mutex lock;
  std::string set;
  std::string own;
  ~TempFolder()
  {
    // Only the folder made here is deleted; the one in set belongs to whoever passed it in and
    // stays.
    if (!own.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(own, ec);
    }
  }
};

TempFolder& Temp()
{
  // Built on first use and destroyed at program exit, which is when the destructor clears the
  // folder of our own.
  static TempFolder t;
  return t;
}

// Reads leading digits like the runtime's conversions: blanks, a sign, digits.
long LeadingLong(const std::string& s)
{
  // Reading stops at the first character that is no digit, so "100 abc" gives 100, and text
  // without leading digits gives 0.
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) i++;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i++] - '0');
    if (v > 0x7FFFFFFF) v = int64_t(0x80000000);  // a 32-bit long saturates
  }
  // A saturated v is 2^31 here, one more than the largest 32-bit value. Negated it is exactly the
  // 32-bit minimum; a positive one is cut to the maximum below. So "99999999999" gives 2147483647
  // and "-99999999999" gives -2147483648.
  if (neg) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return long(v);
}

// Gives 0 for a missing item, an index the item does not have or a zero denominator, so callers
// can add up parts without testing each one.
double RationalValue(const plat::ExifItem* it, uint32_t i)
{
  uint32_t n, d;
  if (!it || !it->Rational(i, &n, &d) || d == 0) return 0;
  return double(n) / double(d);
}

kyWStr_C Latin1(const std::string& s)
{
  // Each byte becomes the character of the same number, so no byte sequence is rejected as it
  // could be when decoding UTF-8. Text from exiftool's listing goes through Wide instead.
  std::u16string w;
  for (unsigned char c : s) w.push_back(char16_t(c));
  return kyWStr_C(w.c_str());
}

}  // namespace

namespace photometa {

std::string Utf8(const kyWChar* s)
{
  return kyWcsToUtf8(s);
}

kyWStr_C Wide(const std::string& s)
{
  return kyWStr_C(kyUtf8ToWcs(s.c_str(), ptrdiff_t(s.size())).c_str());
}

bool IsFile(const std::string& path)
{
  // stat follows symbolic links, so a link to a regular file counts as a file; a folder or a
  // missing path does not.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PhotoWritable(const std::string& path)
{
  // The mode bits are tested apart from faccessat because the superuser passes an access check
  // even on a file without any write bit. faccessat then answers for the effective user, not the
  // real one.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void RemoveFile(const std::string& path)
{
  ::unlink(path.c_str());
}

bool SaveScratchCopy(const std::string& path, const void* data, size_t size)
{
  // A null pointer is accepted only with size 0, which saves an empty file.
  if (size && !data) return false;
  plat::FileSaver saver;
  if (!saver.BeginPrivate(path, false)) return false;
  const char* p = static_cast<const char*>(data);
  // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
  // repeated; a result of 0 counts as failure, since repeating it could loop forever.
  for (size_t done = 0; done < size;) {
    const ssize_t w = ::write(saver.Fd(), p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      saver.Abort();
      return false;
    }
    done += size_t(w);
  }
  return saver.Commit();
}

bool CopyFileBytes(const std::string& from, int toFd)
{
  // toFd stays open and remains the caller's to close. On failure it may already hold part of the
  // data, so the caller has to discard the target, as CopyToTemp does.
  const int in = plat::OpenRegularFile(from);
  if (in < 0) return false;
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(in, buf, sizeof buf);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // One read can need several writes; done counts what is out of this block, and the next block
    // is read only when the whole of this one is written.
    for (ssize_t done = 0; done < r;) {
      const ssize_t w = ::write(toFd, buf + done, size_t(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out)
{
  return plat::ReadWholeFile(path, out, size_t(1) << 31);
}

std::string ExifListingName(const std::string& tempName)
{
  const size_t slash = tempName.rfind('/');
  const size_t dot = tempName.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The last dot must lie inside the file name and not start it. "/t/JPEab.tmp" gives
  // "/t/JPEab.exif", while "/a.b/name" and "/t/.tmp" give an empty name.
  if (dot == std::string::npos || dot <= nameStart) return std::string();
  return tempName.substr(0, dot) + ".exif";
}

// Civil date to days since 1601-01-01 (proleptic Gregorian).
int64_t DaysFrom1601(int y, int m, int d)
{
  // Counts the year from March, so January and February belong to the year before and a leap day
  // comes last. That lets one formula give the day of the year for every month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1601-01-01, y is 1600, era 4, yoe 0 and doe 306: 584388 + 306 - 719468 = -134774, which
  // the next line brings to 0.
  const int64_t days1970 = era * 146097 + doe - 719468;
  return days1970 + 134774;  // 1601-01-01 to 1970-01-01
}

bool CivilFromFileTime(uint64_t ft, int* y, int* mo, int* d, int* h, int* mi, int* s)
{
  // FILETIME counts 100-ns units, so ten million make a second; fractions of a second are dropped.
  const int64_t secs = int64_t(ft / 10000000ULL);
  int64_t days = secs / 86400 - 134774;  // since 1970
  const int64_t rem = secs % 86400;
  days += 719468;
  // Inverse of DaysFrom1601, with the same March-based years. For ft 0, days is 584694, era 4, doe
  // 306, yoe 0 and mp 10, which gives day 1, month 1 and, after the step back to January years,
  // 1601.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *mo = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*mo <= 2));
  *h = int(rem / 3600);
  *mi = int(rem / 60 % 60);
  *s = int(rem % 60);
  // The six outputs are filled in either case; they are meant for use only when this is true.
  return *y >= 1601 && *y <= 30827;
}

std::string ExifDateText(uint64_t ft)
{
  int y, mo, d, h, mi, s;
  if (!CivilFromFileTime(ft, &y, &mo, &d, &h, &mi, &s)) return std::string();
  return kyFmtA("%.4d:%.2d:%.2d %.2d:%.2d:%.2d", y, mo, d, h, mi, s);
}

}  // namespace photometa


int32_t ExposureFromSeconds(double x)
{
  // Written as a negated test so that a NaN also ends here, along with zero and negative times.
  if (!(x > 0)) return 0;
  // Times of a second or more are stored as negative whole seconds, shorter ones as the positive
  // denominator of 1/n. So 2.5 s gives -2 and 0.004 s gives 250.
  if (x >= 1) return x >= 2147483647.0 ? -2147483647 : -int32_t(x);
  const double inv = 1 / x;
  int64_t c = inv >= 2147483647.0 ? 2147483647 : int64_t(inv);
  // Moves the denominator to a multiple of ten unless it ends in 5, to undo the rounding of
  // decimal times: 0.0167 s gives 59.88, cut to 59, raised to 60; 0.0012 s gives 833, lowered to
  // 830; 0.008 s stays 125.
  const int64_t r = c % 10;
  if (r > 5) c += 10 - r;
  else if (r > 0 && r < 5) c -= r;
  // Rounding up the capped 2147483647 gives 2147483650, which no longer fits 32 bits; the largest
  // multiple of ten that fits is used instead.
  if (c > 2147483647) c = 2147483640;
  return int32_t(c);
}

uint64_t ParseExifDateTime(const char* text)
{
  if (!text) return 0;
  // "%d:%d:%d %d:%d:%d" as scanf reads it: each number may follow blanks
  // and carry a sign; the blank in the format matches any run of blanks.
  const char* p = text;
  int v[6];
  for (int i = 0; i < 6; i++) {
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    int64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      n = n * 10 + (*p++ - '0');
      // Caps a long run of digits before it can overflow. The cap is above every accepted limit,
      // so such a number is still refused by the range test.
      if (n > 1000000) n = 1000000;
    }
    v[i] = int(neg ? -n : n);
    // Nothing after the seconds is looked at, so fractions or a time zone behind them are ignored.
    if (i == 5) break;
    if (i == 2) {
      while (std::isspace(static_cast<unsigned char>(*p))) p++;
    } else if (*p++ != ':') {
      return 0;
    }
  }
  const int y = v[0], mo = v[1], d = v[2], h = v[3], mi = v[4], s = v[5];
  // Also turns away placeholder dates such as "0000:00:00 00:00:00", which come out as 0, the
  // value for no shot time.
  if (y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The comparison adds 1 to February's 28 days in a leap year: 2000:02:29 passes, 1900:02:29
  // gives 0.
  if (d > kDays[mo - 1] + (mo == 2 && leap)) return 0;
  // No time zone is applied, so the count stands for the camera's own clock. "1601:01:02 00:00:01"
  // is 86401 seconds, or 864010000000 units.
  const int64_t secs = photometa::DaysFrom1601(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return uint64_t(secs) * 10000000ULL;
}

std::string ExifLineValue(const std::string& line, const char* label)
{
  // Only the first colon divides label from value, so the colons inside a date stay in the value.
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return std::string();
  size_t b = 0, e = colon;
  while (b < e && (line[b] == ' ' || line[b] == '\t')) b++;
  while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) e--;
  // The whole label must match, not just its start; otherwise "GPS Altitude Ref" would also be
  // taken for "GPS Altitude".
  if (line.compare(b, e - b, label) != 0) return std::string();
  // The value starts two places after the colon, past the single blank; a line that ends before
  // that has no value.
  if (colon + 2 >= line.size()) return std::string();
  return line.substr(colon + 2);
}

void ExifInfo_S::ParseLine(const std::string& raw)
{
  std::string line = raw;
  // getline removes only the line feed, so a listing with CR LF line ends would leave the CR in
  // the make and model texts.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Empty values leave the fields at their defaults, and a label that comes again overwrites the
  // earlier value. The number conversions expect plain numbers, as the listing has them when
  // exiftool runs with -n.
  std::string v;
  if (!(v = ExifLineValue(line, "Date/Time Original")).empty()) shotTime = ParseExifDateTime(v.c_str());
  if (!(v = ExifLineValue(line, "GPS Latitude")).empty()) lat = kyAtoF(v.c_str()), hasGps = true;
  if (!(v = ExifLineValue(line, "GPS Longitude")).empty()) lon = kyAtoF(v.c_str()), hasGps = true;
  if (!(v = ExifLineValue(line, "GPS Altitude")).empty()) alt = kyAtoF(v.c_str());
  if (!(v = ExifLineValue(line, "GPS Altitude Ref")).empty()) altRef = int32_t(LeadingLong(v));
  if (!(v = ExifLineValue(line, "Orientation")).empty()) orientation = int32_t(LeadingLong(v));
  if (!(v = ExifLineValue(line, "Make")).empty()) make = photometa::Wide(v);
  if (!(v = ExifLineValue(line, "Camera Model Name")).empty()) model = photometa::Wide(v);
  if (!(v = ExifLineValue(line, "Flash")).empty()) flash = (LeadingLong(v) & 3) != 0;
  if (!(v = ExifLineValue(line, "Focal Length")).empty()) focalLength = kyAtoF(v.c_str());
  if (!(v = ExifLineValue(line, "Exposure Time")).empty()) exposure = ExposureFromSeconds(kyAtoF(v.c_str()));
  if (!(v = ExifLineValue(line, "F Number")).empty()) fNumber = kyAtoF(v.c_str());
  if (!(v = ExifLineValue(line, "ISO")).empty()) iso = int32_t(LeadingLong(v));
  if (!(v = ExifLineValue(line, "Exposure Compensation")).empty()) exposureComp = kyAtoF(v.c_str());
}

bool ExifInfo_S::ParseExifText(const kyWChar* tempName)
{
  const std::string listing = photometa::ExifListingName(photometa::Utf8(tempName));
  if (listing.empty()) return false;
  // The listing must already exist beside the copy; this neither runs exiftool nor removes the
  // file afterwards.
  std::ifstream in(listing, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) ParseLine(line);
  return true;
}

const plat::ExifItem* GetExifProperty(const plat::ExifBlock& block, uint16_t id, uint16_t type)
{
  return block.Find(id, type);
}

void photoSetTempFolder(const kyWChar* folder)
{
  TempFolder& t = Temp();
  std::lock_guard<std::mutex> hold(t.lock);
  // Null or an empty text clears the setting, and photoTempFolder then falls back to the folder of
  // our own.
  t.set = folder ? photometa::Utf8(folder) : std::string();
}

kyWStr_C photoTempFolder()
{
  TempFolder& t = Temp();
  std::lock_guard<std::mutex> hold(t.lock);
  if (!t.set.empty()) return photometa::Wide(t.set);
  // Made once and kept for later calls. When mkdtemp fails, own stays empty, the result is empty
  // and the next call tries again; callers must treat an empty folder as failure.
  if (t.own.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirelta-photo-XXXXXX";
    if (::mkdtemp(tpl.data())) t.own = tpl;
  }
  return photometa::Wide(t.own);
}

void exiftoolSetProgram(const kyWChar* program)
{
  plat::ExifTool::Instance().SetProgram(program && *program ? photometa::Utf8(program) : std::string("exiftool"));
}

bool photoReserveTempName(kyWStr_C* tempName)
{
  const std::string folder = photometa::Utf8(photoTempFolder().GetBuffer());
  if (folder.empty()) return false;
  std::string name = folder + "/JPEXXXXXX.tmp";
  // mkstemps replaces the X's in name itself and creates the file in one step, so no two callers
  // get the same name. The 4 is the length of ".tmp", which it leaves in place.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return false;
  ::close(fd);
  // The empty file stays on disk after the close; its presence is what keeps the name taken until
  // the caller removes it.
  if (tempName) *tempName = photometa::Wide(name);
  return true;
}

bool photometa::CopyToTemp(const std::string& path, std::string* tempName)
{
  const std::string folder = photometa::Utf8(photoTempFolder().GetBuffer());
  if (folder.empty()) return false;
  std::string name = folder + "/JPEXXXXXX.tmp";
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return false;
  const bool ok = photometa::CopyFileBytes(path, fd);
  // close comes first in the test so that the descriptor is released whether or not the copy
  // worked. A failed close can mean lost data, so it also drops the copy.
  if (::close(fd) != 0 || !ok) {
    photometa::RemoveFile(name);
    return false;
  }
  *tempName = name;
  return true;
}

bool exiftoolCopyToTemp(const kyWChar* path, kyWStr_C* tempName, kyWStr_C* tempFolder)
{
  std::string name;
  if (!photometa::CopyToTemp(photometa::Utf8(path), &name)) return false;
  // Either output may be null, and both are left untouched when the copy fails. The caller has to
  // remove the copy.
  if (tempName) *tempName = photometa::Wide(name);
  if (tempFolder) *tempFolder = photoTempFolder();
  return true;
}

bool exiftoolCopyBack(const kyWChar* tempName, const kyWChar* path)
{
  // Saved over the photo through a temporary file beside it, so the photo
  // is never half written and keeps its mode.
  std::vector<uint8_t> bytes;
  const std::string temp = photometa::Utf8(tempName);
  if (!photometa::ReadFileBytes(temp, bytes)) return false;
  // The copy is removed only after the photo is saved; when reading or saving fails it remains,
  // still holding the changed bytes.
  if (!plat::SaveFileBytes(photometa::Utf8(path), bytes.data(), bytes.size())) return false;
  photometa::RemoveFile(temp);
  return true;
}

bool exiftoolRun(const std::vector<std::string>& args, const kyWChar* workDir)
{
  (void)workDir;
  return plat::ExifTool::Instance().Run(args);
}

bool exiftoolRunTemp(const std::vector<std::string>& args)
{
  return exiftoolRun(args, nullptr);
}

kyWStr_C MakeRotatedName(const kyWChar* path)
{
  const std::string p = photometa::Utf8(path);
  const size_t slash = p.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = p.rfind('.');
  // A dot in a folder name or at the start of the file name does not count as an extension:
  // "/p/a.jpg" gives "/p/a.r.jpg", "/p/.hid" gives "/p/.hid.r".
  if (dot == std::string::npos || dot <= nameStart) return photometa::Wide(p + ".r");
  return photometa::Wide(p.substr(0, dot) + ".r" + p.substr(dot));
}

void CPhotoMeta::FormatAltitude(double metres, kyWStr_C& value, kyWStr_C& unit) const
{
  // The conversion cuts toward zero and does not round: 123.9 gives "123".
  value = kyWStr_C(kyFmtW(u"%d", int(metres)).c_str());
  unit = u"m";
}

bool CPhotoMeta::ReadMetadata(const kyWChar* path)
{
  // The in-process reader also fails on a readable picture that has no original date, so such
  // photos go to exiftool too. The second reader sets the path and turns anew.
  if (ReadExifGdiplus(path)) return true;
  return ReadExifTool(path);
}

bool CPhotoMeta::ReadExifGdiplus(const kyWChar* path)
{
  // Set before anything can fail, so the record points at the new path with no turns even when
  // this returns false.
  m_strPath = path;
  m_nTurns = 0;
  ReleaseDisplayImage();
  plat::ExifBlock b;
  if (plat::ReadExifFile(photometa::Utf8(path), b) != plat::ExifStatus::Ok || b.width <= 0 || b.height <= 0)
    return false;
  const plat::ExifItem* it = GetExifProperty(b, photometa::kTagDateTimeOriginal, plat::kExifAscii);
  // Only a missing date item sends the photo on to exiftool. One that is there but holds no valid
  // date sets the shot time to 0 and the read still succeeds.
  if (!it) return false;
  m_ftShot = ParseExifDateTime(it->Text().c_str());
  // The latitude reference decides whether there is a position at all; without it the coordinates
  // are left alone and both flags go off. A missing longitude reference counts as east.
  if (const plat::ExifItem* latRef = GetExifProperty(b, kTagGpsLatRef, plat::kExifAscii)) {
    const plat::ExifItem* lonRef = GetExifProperty(b, kTagGpsLonRef, plat::kExifAscii);
    const double latSign = latRef->Text().compare(0, 1, "S") == 0 ? -1 : 1;
    const double lonSign = lonRef && lonRef->Text().compare(0, 1, "W") == 0 ? -1 : 1;
    auto dms = [&](uint16_t id) {
      const plat::ExifItem* v = GetExifProperty(b, id, plat::kExifRational);
      if (!v) return 0.0;
      // Degrees, minutes and seconds are three rationals: 47, 30 and 36 give 47 + 0.5 + 0.01 =
      // 47.51, made negative for "S" or "W".
      return RationalValue(v, 0) + RationalValue(v, 1) / 60 + RationalValue(v, 2) / 3600;
    };
    m_dLat = dms(kTagGpsLat) * latSign;
    m_dLon = dms(kTagGpsLon) * lonSign;
    // The photo's own altitude is kept, so a photo that keeps its position
    // writes it back unchanged.
    const plat::ExifItem* altRef = b.FindIn(plat::ExifIfd::Gps, kTagGpsAltRef);
    const plat::ExifItem* alt = b.FindIn(plat::ExifIfd::Gps, kTagGpsAlt);
    // The reference holds 1 for an altitude below sea level, so 12 m with reference 1 becomes -12.
    // A missing reference means above.
    const bool below = altRef && altRef->type == plat::kExifByte && altRef->Uint(0) == 1;
    m_dAlt = alt && alt->type == plat::kExifRational ? RationalValue(alt, 0) * (below ? -1 : 1) : 0;
    m_bHasPos = m_bHasExifGps = true;
  } else {
    m_bHasPos = m_bHasExifGps = false;
  }
  // A picture stored upright is never turned.
  if (b.width > b.height)
    if (const plat::ExifItem* o = GetExifProperty(b, photometa::kTagOrientation, plat::kExifShort))
      m_nOrientation = int32_t(o->Uint(0));
  // From here on a tag that is missing, of another type or with a zero denominator leaves its
  // member as it was.
  if (const plat::ExifItem* v = GetExifProperty(b, kTagMake, plat::kExifAscii)) m_strMake = Latin1(v->Text());
  if (const plat::ExifItem* v = GetExifProperty(b, kTagModel, plat::kExifAscii)) m_strModel = Latin1(v->Text());
  if (const plat::ExifItem* v = GetExifProperty(b, kTagFlash, plat::kExifShort)) m_bFlash = (v->Uint(0) & 3) != 0;
  uint32_t n, d;
  if (const plat::ExifItem* v = GetExifProperty(b, kTagFocalLength, plat::kExifRational))
    if (v->Rational(0, &n, &d) && d) m_dFocalLength = double(n) / d;
  if (const plat::ExifItem* v = GetExifProperty(b, kTagExposureTime, plat::kExifRational))
    if (v->Rational(0, &n, &d) && d) m_nExposure = ExposureFromSeconds(double(n) / d);
  if (const plat::ExifItem* v = GetExifProperty(b, kTagFNumber, plat::kExifRational))
    if (v->Rational(0, &n, &d) && d) m_dFNumber = double(n) / d;
  if (const plat::ExifItem* v = GetExifProperty(b, kTagIso, plat::kExifShort)) m_nISO = int32_t(v->Uint(0));
  int32_t sn, sd;
  if (const plat::ExifItem* v = GetExifProperty(b, kTagExposureBias, plat::kExifSRational))
    if (v->SRational(0, &sn, &sd) && sd) m_dExposureBias = double(sn) / sd;
  return true;
}

bool CPhotoMeta::ReadExifTool(const kyWChar* path)
{
  m_strPath = path;
  m_nTurns = 0;
  ReleaseDisplayImage();
  plat::ImageInfo info;
  // Asks for the picture's size first, so a file that is no readable picture fails without an
  // exiftool run; the size is needed again for the orientation.
  if (!plat::ProbeImageFile(photometa::Utf8(path), info).ok() || info.width <= 0 || info.height <= 0) return false;
  // exiftool reads the photo where it stands: its tags are found by seeking,
  // and a copy would read and write the whole file (a scan of gigabytes).
  std::string listing;
  // -n makes exiftool list plain numbers in place of descriptive texts, which ParseLine relies on
  // for coordinates, orientation and flash.
  if (!plat::ExifTool::Instance().Run({"-n", plat::ExifTool::FileArg(photometa::Utf8(path))}, &listing) ||
      listing.empty())
    return false;
  ExifInfo_S info2;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) info2.ParseLine(line);
  m_ftShot = info2.shotTime;
  // The altitude is taken only together with a position. An alt of 12 with altRef 1 gives -12, and
  // an alt already at -12 is kept.
  if (info2.hasGps) {
    m_dLat = info2.lat;
    m_dLon = info2.lon;
    // The listing's altitude is signed already when exiftool combined it
    // with its reference.
    m_dAlt = info2.alt < 0 || info2.altRef != 1 ? info2.alt : -info2.alt;
    m_bHasPos = m_bHasExifGps = true;
  } else {
    m_bHasPos = m_bHasExifGps = false;
  }
  // As in the in-process reader, only a picture wider than high takes the orientation; otherwise
  // the member keeps its value.
  if (info.width > info.height) m_nOrientation = info2.orientation;
  m_strMake = info2.make;
  m_strModel = info2.model;
  m_bFlash = info2.flash;
  m_dFocalLength = info2.focalLength;
  m_nExposure = info2.exposure;
  m_dFNumber = info2.fNumber;
  m_nISO = info2.iso;
  m_dExposureBias = info2.exposureComp;
  return true;
}
