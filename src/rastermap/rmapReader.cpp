/*
 * Turns a calibration text file into a picture record: the text is parsed into pixel-to-degree
 * points, the picture it names is found and its header probed, and a calibration fitted to the
 * points gives the geographic bounds. The two load functions at the end run these steps in that
 * order, and the first one that fails gives null. The parsers read line by line through
 * rmapReadLine, whose empty string serves as both blank line and end of file, so their loops stop
 * on it. The calibration structure is the only thing passed from parsing to the later steps, and
 * no pixels are decoded.
 */
#include "rmapReader.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

constexpr int kMaxLineBytes = 4095;
// Bounds the point loops on endless input. The border of a .gmi file may still add two, so 255
// points and a border give 257.
constexpr size_t kMaxPoints = 256;

// The fields between delimiters; runs of delimiters count as one, so empty
// fields are dropped, while a field of blanks is kept.
std::vector<std::string> Tokens(const std::string& line, char delim)
{
  // For example ";;a; ;b" split at ';' gives "a", " " and "b".
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == delim)
      ++i;
    if (i >= line.size())
      break;
    size_t j = line.find(delim, i);
    if (j == std::string::npos)
      j = line.size();
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

size_t SkipBlanks(const std::string& s)
{
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
    ++i;
  return i;
}

// Leading blanks, a sign, the leading digits: "12.7" is 12, no digits 0.
// Values beyond 32 bits are clamped, as the runtime's long conversion did.
int ParseInt(const std::string& s)
{
  size_t i = SkipBlanks(s);
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    neg = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping at each digit keeps v * 10 from overflowing however long the number is. The bound
    // is 2^31, one above the largest int, so that "-2147483648" comes out exactly; the positive
    // side is cut to 2147483647 below.
    if (v > (1LL << 31))
      v = 1LL << 31;
  }
  v = neg ? -v : v;
  if (v > std::numeric_limits<int>::max())
    v = std::numeric_limits<int>::max();
  return int(v);
}

// A decimal with a full stop whatever the locale; leading blanks and a sign
// allowed, no digits give 0. "nan" and "inf" read as such (the caller
// refuses them).
double ParseDouble(const std::string& s)
{
  size_t i = SkipBlanks(s);
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    neg = s[i++] == '-';
  double v = 0;
  const char* first = s.data() + i;
  // from_chars ignores the locale but takes no leading plus, which is why the sign is consumed by
  // hand above.
  const auto r = std::from_chars(first, s.data() + s.size(), v);
  // The infinity makes the parser's Finite test refuse the whole file, where a 0 would pass as a
  // valid coordinate.
  if (r.ec == std::errc::result_out_of_range)
    v = std::numeric_limits<double>::infinity();
  else if (r.ec != std::errc())
    v = 0;
  return neg ? -v : v;
}

bool HasDigit(const std::string& s)
{
  for (char c : s)
    if (c >= '0' && c <= '9')
      return true;
  return false;
}

bool Finite(const MapCalibPoint_S& p) { return std::isfinite(p.lon) && std::isfinite(p.lat); }

std::string Slashes(std::string s)
{
  for (char& c : s)
    if (c == '\\')
      c = '/';
  return s;
}

bool IsRegularFile(const std::string& path)
{
  // stat follows symbolic links, so a link to a regular file counts as one.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  // A file directly under the root keeps its slash: "/a.map" gives "/", while a bare "a.map" gives
  // ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// ASCII letters only; the bytes of other UTF-8 characters must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Calibration files are opened only when they are regular files, so a FIFO
// or a device named *.gmi cannot block the folder scan.
FilePtr OpenText(const std::string& path)
{
  if (!IsRegularFile(path))
    return nullptr;
  return FilePtr(std::fopen(path.c_str(), "rb"));
}

}  // namespace

std::string rmapReadLine(FILE* file)
{
  char buf[kMaxLineBytes + 1];
  if (!file || !std::fgets(buf, sizeof buf, file))
    return std::string();
  // The terminator written by fgets is below 0x20, so the scan stops there at the latest. A line
  // whose first byte is outside the range comes back empty, just like the end of the file.
  size_t n = 0;
  while (n < size_t(kMaxLineBytes) && buf[n] >= 0x20 && buf[n] <= 0x7E)
    ++n;
  return std::string(buf, n);
}

bool rmapParseGmi(FILE* file, rmapCalibFile_S& out)
{
  out = rmapCalibFile_S();
  if (rmapReadLine(file).find("Calibration data file") == std::string::npos)
    return false;
  out.image = rmapReadLine(file);
  if (out.image.empty())
    return false;
  out.width = ParseInt(rmapReadLine(file));
  out.height = ParseInt(rmapReadLine(file));
  if (out.width <= 0 || out.height <= 0)
    return false;
  bool border = false;
  while (out.points.size() < kMaxPoints) {
    const std::string line = rmapReadLine(file);
    if (line.find("Border") != std::string::npos) {
      border = true;
      break;
    }
    // At the end of the file the empty line has no fields, so the loop ends here.
    const std::vector<std::string> t = Tokens(line, ';');
    if (t.size() < 4)
      break;
    out.points.push_back({ParseInt(t[0]), ParseInt(t[1]), ParseDouble(t[2]), ParseDouble(t[3])});
  }
  if (border) {
    const std::vector<std::string> t = Tokens(rmapReadLine(file), ';');
    if (t.size() >= 4) {
      // The border line holds each coordinate pair in the opposite order to the point lines, hence
      // the swapped indexes. Its corners count as ordinary points, so a border alone reaches the
      // two points needed.
      out.points.push_back({0, 0, ParseDouble(t[1]), ParseDouble(t[0])});
      out.points.push_back({out.width, out.height, ParseDouble(t[3]), ParseDouble(t[2])});
    }
  }
  for (const MapCalibPoint_S& p : out.points)
    if (!Finite(p))
      return false;
  return out.points.size() >= 2;
}

bool rmapParseOzi(FILE* file, rmapCalibFile_S& out)
{
  out = rmapCalibFile_S();
  if (rmapReadLine(file).find("OziExplorer Map Data File") == std::string::npos)
    return false;
  if (rmapReadLine(file).empty())  // the title
    return false;
  out.image = rmapReadLine(file);
  if (out.image.empty())
    return false;
  std::string line;
  for (;;) {
    line = rmapReadLine(file);
    // Also what ends the search at the end of the file; a blank line before Point01 therefore
    // refuses the file.
    if (line.empty())
      return false;
    if (line.find("Point01") != std::string::npos)
      break;
  }
  while (out.points.size() < kMaxPoints) {
    const std::vector<std::string> t = Tokens(line, ',');
    // Unused points have a blank x field, which Tokens keeps, so the digit test ends the list at
    // the first of them.
    if (t.size() < 12 || !HasDigit(t[2]))
      break;
    MapCalibPoint_S p;
    p.x = ParseInt(t[2]);
    p.y = ParseInt(t[3]);
    // Degrees and minutes are added before the hemisphere sets the sign: 52 and 30.0 with S give
    // -52.5, whereas negating the degrees alone would give -51.5.
    p.lat = ParseInt(t[6]) + ParseDouble(t[7]) / 60.0;
    if (t[8].find('S') != std::string::npos)
      p.lat = -p.lat;
    p.lon = ParseInt(t[9]) + ParseDouble(t[10]) / 60.0;
    if (t[11].find('W') != std::string::npos)
      p.lon = -p.lon;
    if (!Finite(p))
      return false;
    out.points.push_back(p);
    line = rmapReadLine(file);
  }
  return out.points.size() >= 2;
}

std::string rmapResolveOziImage(const std::string& mapPath, const std::string& written)
{
  const std::string path = Slashes(written);
  const std::string folder = FolderOf(mapPath);
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const bool absolute = drive || (!path.empty() && path[0] == '/');
  // Not checked for existence here; rmapProbeImage refuses a missing picture.
  if (!absolute)
    return folder + "/" + path;
  if (!drive && IsRegularFile(path))
    return path;
  // "C:\Maps\Area.JPG" is looked up as "Area.JPG", and an entry "area.jpg" is returned in the
  // folder's own spelling, which a case-sensitive file system needs.
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty())
    return std::string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameIgnoringCase(entry, name))
      return folder + "/" + entry;
  }
  return std::string();
}

bool rmapProbeImage(const std::string& path, int& width, int& height)
{
  width = height = 0;
  if (path.empty() || !IsRegularFile(path))
    return false;
  plat::ImageInfo info;
  if (!plat::ProbeImageFile(path, info))
    return false;
  // The sides are known to be positive before the casts, and the product is taken in 64 bits so
  // that it cannot wrap.
  if (info.width <= 0 || info.height <= 0 || info.width > plat::kMaxImageSide ||
      info.height > plat::kMaxImageSide || uint64_t(info.width) * uint64_t(info.height) > plat::kMaxImagePixels)
    return false;
  width = info.width;
  height = info.height;
  return true;
}

std::unique_ptr<RasterMapImage_S> rmapBuildImage(const std::string& imagePath, int width, int height,
                                                 const std::vector<MapCalibPoint_S>& points)
{
  // Each call fits a fresh calibration to all points, so a second attempt carries nothing over
  // from the first.
  auto fit = [&](bool acrossDateLine, double& lonLeft, double& latTop, double& lonRight, double& latBottom) {
    auto calib = std::make_unique<MapCalib_C>();
    for (const MapCalibPoint_S& p : points)
      calib->AddPoint(p.x, p.y, acrossDateLine && p.lon < 0 ? p.lon + 360 : p.lon, p.lat);
    // An empty unique_ptr rather than nullptr, because both returns of the lambda must deduce the
    // same type.
    if (!calib->Recalc())
      return std::unique_ptr<MapCalib_C>();
    calib->PixelToGeo(0, 0, lonLeft, latTop);
    calib->PixelToGeo(width, height, lonRight, latBottom);
    return calib;
  };
  auto img = std::make_unique<RasterMapImage_S>();
  std::unique_ptr<MapCalib_C> calib = fit(false, img->lonLeft, img->latTop, img->lonRight, img->latBottom);
  if (!calib)
    return nullptr;
  // A map across 180 degrees has its eastern points at negative longitudes,
  // which turns it inside out (its right edge west of its left one). Taken
  // past 180 (181 for -179) it runs the short way.
  if (!(img->lonRight > img->lonLeft)) {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::unique_ptr<MapCalib_C> c = fit(true, left, top, right, bottom);
    // The shifted fit replaces the first only if it puts the edges in order within one turn. With
    // no negative longitudes the shift changes nothing, so the first fit stays.
    if (c && right > left && right - left < 360) {
      calib = std::move(c);
      img->lonLeft = left;
      img->latTop = top;
      img->lonRight = right;
      img->latBottom = bottom;
    }
  }
  if (!std::isfinite(img->lonLeft) || !std::isfinite(img->latTop) || !std::isfinite(img->lonRight) ||
      !std::isfinite(img->latBottom))
    return nullptr;
  img->calib = std::move(calib);
  img->imagePath = imagePath;
  img->width = width;
  img->height = height;
  return img;
}

std::unique_ptr<RasterMapImage_S> rmapLoadGmi(const std::string& path)
{
  FilePtr f = OpenText(path);
  rmapCalibFile_S cal;
  if (!f || !rmapParseGmi(f.get(), cal))
    return nullptr;
  const std::string imagePath = FolderOf(path) + "/" + Slashes(cal.image);
  int w, h;
  // The probe runs first and sets w and h. The size must match the file's because the points and
  // the border corner are pixel positions in a picture of that size.
  if (!rmapProbeImage(imagePath, w, h) || w != cal.width || h != cal.height)
    return nullptr;
  return rmapBuildImage(imagePath, w, h, cal.points);
}

std::unique_ptr<RasterMapImage_S> rmapLoadOzi(const std::string& path)
{
  FilePtr f = OpenText(path);
  rmapCalibFile_S cal;
  if (!f || !rmapParseOzi(f.get(), cal))
    return nullptr;
  // An empty result needs no test here, since the probe refuses an empty path. This format's
  // parser fills in no size, so the probed one is used as it is.
  const std::string imagePath = rmapResolveOziImage(path, cal.image);
  int w, h;
  if (!rmapProbeImage(imagePath, w, h))
    return nullptr;
  return rmapBuildImage(imagePath, w, h, cal.points);
}
