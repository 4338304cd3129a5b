// Writing GPS position and shot time into a photo file, rotated working
// copies and resized copies. exiftool writes first; when it cannot, the EXIF
// block is rewritten in process. Either way only the metadata changes and the
// photo is replaced by a rename, never left half written: exiftool writes its
// result straight into the temporary file beside the photo.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "kyFormat.h"
#include "photoMeta.h"
#include "photoMetaInternal.h"
#include "platProcess.h"
#include "platSaveFile.h"

namespace {

// Seconds of a position are written in ten-thousandths: 3 mm on the
// ground, finer than the 1e-6 degrees of a stored position.
constexpr uint32_t kSecondParts = 10000;

void PutLe32(std::vector<uint8_t>& o, uint32_t v)
{
  for (int i = 0; i < 4; i++) o.push_back(uint8_t(v >> (8 * i)));
}

// Whole degrees, whole minutes and seconds in ten-thousandths of an
// absolute value in degrees, as three rationals.
std::vector<uint8_t> DmsRationals(double v)
{
  const uint64_t perDegree = uint64_t(3600) * kSecondParts;
  const uint64_t parts = v > 0 ? uint64_t(std::llround(std::min(v, 360.0) * double(perDegree))) : 0;
  const uint64_t rest = parts % perDegree;
  std::vector<uint8_t> o;
  PutLe32(o, uint32_t(parts / perDegree)), PutLe32(o, 1);
  PutLe32(o, uint32_t(rest / (60 * kSecondParts))), PutLe32(o, 1);
  PutLe32(o, uint32_t(rest % (60 * kSecondParts))), PutLe32(o, kSecondParts);
  return o;
}

std::vector<uint8_t> WholeRational(double v)
{
  std::vector<uint8_t> o;
  PutLe32(o, uint32_t(std::trunc(std::min(v, 4294967295.0))));
  PutLe32(o, 1);
  return o;
}

// The photo's own block, for the in-process writers: only one read whole is
// written back, a damaged one would lose what the reader left out.
bool ReadWholeBlock(const std::string& photo, plat::ExifBlock& b)
{
  return plat::ReadExifFile(photo, b) == plat::ExifStatus::Ok && b.whole;
}

void SetOrientationOne(plat::ExifBlock& b)
{
  const uint8_t one[2] = {1, 0};
  b.Set(plat::ExifIfd::Ifd0, photometa::kTagOrientation, plat::kExifShort, 1, one, 2);
}

// Orientation 1 in the file's own block, written in place of it.
bool MarkUpright(const std::string& path)
{
  plat::ExifBlock b;
  if (plat::ReadExifFile(path, b) != plat::ExifStatus::Ok) return false;
  SetOrientationOne(b);
  return plat::WriteExifFile(path, b, path) == plat::ExifStatus::Ok;
}

// What a file was when this run wrote it: one replaced or changed since (a
// new inode or change time) is no longer ours. A link is never ours.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t changed = 0;
  int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

bool StampOf(const std::string& path, FileStamp& s)
{
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  s = {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
       int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// A later run knows its copy by a mark on the file holding the copy's
// modification time and size: any write since changes the time. Where the
// file system keeps no marks, only this run's record and the bytes tell.
constexpr const char* kCopyMark = "user.mirelta.upright";

std::string MarkOf(const FileStamp& s)
{
  return std::to_string(s.modified) + " " + std::to_string(s.size);
}

bool Marked(const std::string& path, const FileStamp& s)
{
  char buf[64];
  const ssize_t n = ::lgetxattr(path.c_str(), kCopyMark, buf, sizeof buf);
  return n > 0 && std::string(buf, size_t(n)) == MarkOf(s);
}

// The upright copies this run wrote beside their photos: only these and the
// marked ones of earlier runs are written over there. Any thread that loads
// photos may turn one.
struct OwnCopies {
  std::mutex lock;
  std::map<std::string, FileStamp> files;
};

OwnCopies& Own()
{
  static OwnCopies own;
  return own;
}

bool IsOwnCopy(const std::string& path)
{
  FileStamp now;
  if (!StampOf(path, now)) return false;
  if (Marked(path, now)) return true;
  OwnCopies& own = Own();
  std::lock_guard<std::mutex> hold(own.lock);
  const auto it = own.files.find(path);
  return it != own.files.end() && it->second == now;
}

void NoteOwnCopy(const std::string& path)
{
  FileStamp now;
  const bool ok = StampOf(path, now);
  if (ok) {
    const std::string mark = MarkOf(now);
    ::lsetxattr(path.c_str(), kCopyMark, mark.data(), mark.size(), 0);
    StampOf(path, now);  // the mark changed the change time
  }
  OwnCopies& own = Own();
  std::lock_guard<std::mutex> hold(own.lock);
  if (ok) own.files[path] = now;
  else own.files.erase(path);
}

// Takes the name when nothing of any kind has it yet.
bool ClaimFreeName(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SameBytes(const std::string& a, const std::string& b)
{
  FileStamp sa, sb;
  if (!StampOf(a, sa) || !StampOf(b, sb) || sa.size != sb.size) return false;
  std::vector<uint8_t> x, y;
  return photometa::ReadFileBytes(a, x) && photometa::ReadFileBytes(b, y) && x == y;
}

// The quarter turns clockwise a rotation code makes.
int QuarterTurns(int code)
{
  return code == kPhotoRotateCCW ? 3 : 1;
}

plat::JpegTransform TransformFor(int code)
{
  return code == kPhotoRotateCCW ? plat::JpegTransform::Rotate270 : plat::JpegTransform::Rotate90;
}

// Tags that describe a TIFF's own pixel layout: a copy keeps its own.
bool IsTiffLayoutTag(uint16_t id)
{
  switch (id) {
  case 254: case 255: case 256: case 257: case 258: case 259: case 262: case 266: case 273: case 277:
  case 278: case 279: case 284: case 317: case 320: case 322: case 323: case 324: case 325: case 338:
  case 339: case 340: case 341: case 530: case 531: case 532:
    return true;
  default:
    return false;
  }
}

// Whether exiftool made its output file with every value given: an output
// file is made (with -o) even when a value is refused, which exiftool reports
// only as a warning.
bool ExifToolCreated(const std::string& out, const std::string& err)
{
  for (size_t at = 0; at < err.size();) {
    const size_t end = std::min(err.find('\n', at), err.size());
    const size_t text = err.find_first_not_of(" \t", at);
    if (text < end && (err.compare(text, 8, "Warning:") == 0 || err.compare(text, 6, "Error:") == 0)) return false;
    at = end + 1;
  }
  bool created = false;
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size());
    std::string line = out.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, std::string::npos, "1 image files created") == 0) created = true;
    at = end + 1;
  }
  return created;
}

std::string DirOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// exiftool writes the photo with the tag arguments into the temporary file
// beside it (-o), which then takes its place. exiftool reads the -o name as
// a pattern: a folder whose name holds a "%" is reached by a run inside the
// private folder with the name relative to it.
bool ExifToolWriteOver(const std::string& photo, std::vector<std::string> args)
{
  plat::FileSaver saver;
  if (!saver.BeginForWriter(photo)) return false;
  const std::string& temp = saver.Path();
  const bool literal = plat::ExifTool::PatternSafe(temp);
  const std::string name = "./" + NameOf(temp);
  if (!literal && !plat::ExifTool::PatternSafe(name)) return false;
  args.insert(args.end(), {"-o", literal ? temp : name, plat::ExifTool::FileArg(photo)});
  std::string out, err;
  plat::ExifTool& tool = plat::ExifTool::Instance();
  const bool ran = literal ? tool.Run(args, &out, &err) : tool.RunIn(DirOf(temp), args, &out, &err);
  if (!ran || !ExifToolCreated(out, err)) return false;
  return saver.Commit();
}

}  // namespace

namespace photometa {

bool TurnQuarter(const plat::Image& src, bool clockwise, plat::Image& dst)
{
  if (!dst.Create(src.Height(), src.Width(), src.Channels())) return false;
  const int c = src.Channels();
  const int w = src.Width(), h = src.Height();
  // Tile by tile, so the column-wise writes stay in the cache; a pixel's few
  // bytes are copied inline (a copy call per pixel costs more than the copy).
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < h; y0 += kTile) {
    const int y1 = std::min(h, y0 + kTile);
    for (int x0 = 0; x0 < w; x0 += kTile) {
      const int x1 = std::min(w, x0 + kTile);
      for (int y = y0; y < y1; y++) {
        const uint8_t* s = src.Pixel(x0, y);
        const int nx = clockwise ? h - 1 - y : y;
        for (int x = x0; x < x1; x++, s += c) {
          uint8_t* d = dst.Pixel(nx, clockwise ? x : w - 1 - x);
          for (int k = 0; k < c; k++) d[k] = s[k];
        }
      }
    }
  }
  return true;
}

bool CopyTagsInto(const std::string& from, const std::string& to)
{
  // The source is read as a pattern: one whose name holds a "%" is read
  // from a copy in the temporary folder, named relative to it.
  const std::string target = plat::ExifTool::FileArg(to);
  if (!plat::ExifTool::PatternSafe(from)) {
    std::string t;
    if (!CopyToTemp(from, &t)) return false;
    const bool ran = plat::ExifTool::Instance().RunIn(
      DirOf(t), {"-overwrite_original", "-TagsFromFile", "./" + NameOf(t), "-all:all", target});
    RemoveFile(t);
    if (!ran) return false;
  } else if (!exiftoolRunTemp(
               {"-overwrite_original", "-TagsFromFile", plat::ExifTool::FileArg(from), "-all:all", target})) {
    return false;
  }
  // No backup is made, so none is removed: a "_original" beside the target
  // may be the user's.
  // The copied Orientation would turn the upright picture again.
  MarkUpright(to);
  return true;
}

}  // namespace photometa

bool CPhotoMeta::WriteGps()
{
  if (!m_bHasPos || !m_bPosChanged) return true;
  if (WriteGpsExifTool()) return true;
  return WriteGpsGdiplus();
}

bool CPhotoMeta::WriteGps(plat::SaveBatch& batch, std::function<void(bool ok)> done)
{
  const bool hadGps = m_bHasExifGps, changed = m_bPosChanged;
  return batch.Add(photometa::Utf8(m_strOrgPath.GetBuffer()), [this] { return WriteGps(); },
                   [this, hadGps, changed, done = std::move(done)](bool ok) {
                     if (!ok) {
                       m_bHasExifGps = hadGps;
                       m_bPosChanged = changed;
                     }
                     if (done) done(ok);
                   });
}

bool CPhotoMeta::WriteGpsExifTool()
{
  if (!m_bHasPos || !m_bPosChanged) return true;
  ReleaseDisplayImage();
  // The altitude reference goes as a number: exiftool reads the text "1" as
  // "above sea level".
  const std::vector<std::string> args = {
    "-GPSVersionID=2.2.0.0",
    kyFmtA("-GPSLatitudeRef=%s", m_dLat > 0 ? "N" : "S"),
    kyFmtA("-GPSLatitude=%f", std::fabs(m_dLat)),
    kyFmtA("-GPSLongitudeRef=%s", m_dLon > 0 ? "E" : "W"),
    kyFmtA("-GPSLongitude=%f", std::fabs(m_dLon)),
    kyFmtA("-GPSAltitudeRef#=%s", m_dAlt >= 0 ? "0" : "1"),
    kyFmtA("-GPSAltitude=%f", std::fabs(m_dAlt)),
  };
  const std::string p = photometa::Utf8(m_strOrgPath.GetBuffer());
  if (!photometa::PhotoWritable(p) || !ExifToolWriteOver(p, args)) return false;
  m_bHasExifGps = true;
  m_bPosChanged = false;
  return true;
}

bool CPhotoMeta::WriteGpsGdiplus()
{
  if (!m_bHasPos || !m_bPosChanged) return true;
  ReleaseDisplayImage();
  const std::string p = photometa::Utf8(m_strOrgPath.GetBuffer());
  plat::ExifBlock b;
  if (!photometa::PhotoWritable(p) || !ReadWholeBlock(p, b)) return false;
  const char latRef[2] = {m_dLat > 0 ? 'N' : 'S', 0};
  const char lonRef[2] = {m_dLon > 0 ? 'E' : 'W', 0};
  const uint8_t altRef = m_dAlt >= 0 ? 0 : 1;
  const std::vector<uint8_t> latR = DmsRationals(std::fabs(m_dLat));
  const std::vector<uint8_t> lonR = DmsRationals(std::fabs(m_dLon));
  const std::vector<uint8_t> altR = WholeRational(std::fabs(m_dAlt));
  const uint8_t version[4] = {2, 2, 0, 0};
  using plat::ExifIfd;
  b.Set(ExifIfd::Gps, 1, plat::kExifAscii, 2, latRef, 2);
  b.Set(ExifIfd::Gps, 3, plat::kExifAscii, 2, lonRef, 2);
  b.Set(ExifIfd::Gps, 5, plat::kExifByte, 1, &altRef, 1);
  b.Set(ExifIfd::Gps, 2, plat::kExifRational, 3, latR.data(), latR.size());
  b.Set(ExifIfd::Gps, 4, plat::kExifRational, 3, lonR.data(), lonR.size());
  b.Set(ExifIfd::Gps, 6, plat::kExifRational, 1, altR.data(), altR.size());
  b.Set(ExifIfd::Gps, 0, plat::kExifByte, 4, version, 4);
  if (plat::WriteExifFile(p, b, p) != plat::ExifStatus::Ok) return false;
  m_bHasExifGps = true;
  m_bPosChanged = false;
  return true;
}

bool CPhotoMeta::WriteDateTime(int64_t span)
{
  if (WriteDateExifTool(span)) return true;
  return WriteDateGdiplus(span);
}

bool CPhotoMeta::WriteDateExifTool(int64_t span)
{
  ReleaseDisplayImage();
  const uint64_t shot = m_ftShot + uint64_t(span);
  const std::string text = photometa::ExifDateText(shot);
  if (text.empty()) return false;
  const std::string p = photometa::Utf8(m_strOrgPath.GetBuffer());
  if (!photometa::PhotoWritable(p) || !ExifToolWriteOver(p, {"-DateTimeOriginal=" + text})) return false;
  m_ftShot = shot;
  return true;
}

bool CPhotoMeta::WriteDateGdiplus(int64_t span)
{
  const uint64_t shot = m_ftShot + uint64_t(span);
  const std::string text = photometa::ExifDateText(shot);
  if (text.empty()) return false;
  ReleaseDisplayImage();
  const std::string p = photometa::Utf8(m_strOrgPath.GetBuffer());
  plat::ExifBlock b;
  if (!photometa::PhotoWritable(p) || !ReadWholeBlock(p, b)) return false;
  b.Set(plat::ExifIfd::Exif, photometa::kTagDateTimeOriginal, plat::kExifAscii, 20, text.c_str(), 20);
  if (plat::WriteExifFile(p, b, p) != plat::ExifStatus::Ok) return false;
  m_ftShot = shot;
  return true;
}

bool CPhotoMeta::RotateFile(int code)
{
  // A refused lossless turn sets the working path back to the photo; the
  // recode turns the picture shown, so that turns add up as the lossless
  // ones do.
  const kyWStr_C shown = m_strPath;
  const int32_t turns = m_nTurns;
  if (RotateLossless(code)) return true;
  m_strPath = shown;
  m_nTurns = turns;
  return RotateRecode(code);
}

bool CPhotoMeta::RotateLossless(int code)
{
  ReleaseDisplayImage();
  DiscardThumbnail();
  // The picture is read where it stands (nothing here writes it), and only
  // a JPEG, up to its end; the unique temporary name only names the turned
  // copy.
  std::vector<uint8_t> in, out;
  kyWStr_C temp;
  if (!plat::ReadJpegFile(photometa::Utf8(m_strPath.GetBuffer()), in, size_t(1) << 31) ||
      !photoReserveTempName(&temp))
    return false;
  const std::string t = photometa::Utf8(temp.GetBuffer());
  bool ok = true;
  // A size off the block grid is refused here and takes the recode path.
  ok = ok && plat::TransformJpeg(in.data(), in.size(), TransformFor(code), out, false).ok();
  plat::ExifBlock b;
  std::vector<uint8_t> marked;
  if (ok && plat::ReadExif(out.data(), out.size(), b) == plat::ExifStatus::Ok) {
    SetOrientationOne(b);
    if (plat::WriteExif(out.data(), out.size(), b, marked) == plat::ExifStatus::Ok) out.swap(marked);
  }
  const kyWStr_C rotated = MakeRotatedName(temp.GetBuffer());
  ok = ok && photometa::SaveScratchCopy(photometa::Utf8(rotated.GetBuffer()), out.data(), out.size());
  photometa::RemoveFile(t);
  if (!ok) {
    m_strPath = m_strOrgPath;
    m_nTurns = 0;
    return false;
  }
  m_strPath = rotated;
  m_nTurns = (m_nTurns + QuarterTurns(code)) % 4;
  return true;
}

bool CPhotoMeta::RotateRecode(int code)
{
  ReleaseDisplayImage();
  DiscardThumbnail();
  kyWStr_C temp, folder;
  std::string src = photometa::Utf8(m_strPath.GetBuffer());
  const bool copied = exiftoolCopyToTemp(m_strPath.GetBuffer(), &temp, &folder);
  if (copied) src = photometa::Utf8(temp.GetBuffer());
  plat::Image img, turned;
  plat::ImageInfo info;
  const bool loaded = plat::ProbeImageFile(src, info).ok() &&
                      (info.format == plat::ImageFormat::Jpeg || info.format == plat::ImageFormat::Tiff) &&
                      plat::LoadImageFile(src, img).ok();
  if (copied) photometa::RemoveFile(src);
  if (!loaded) return false;
  // A working copy, made again from its photo when lost: no sync.
  std::vector<uint8_t> bytes;
  if (!photometa::TurnQuarter(img, code != kPhotoRotateCCW, turned) ||
      !plat::EncodeImage(turned, info.format, bytes, plat::EncodeOptions()).ok()) {
    m_strPath = m_strOrgPath;
    m_nTurns = 0;
    return false;
  }
  // The copy goes beside the photo, where the folder scan and the removal
  // know it, unless a file of the user's has that name: that one is left as
  // it is and the copy goes to the temporary folder, as a lossless turn's.
  const kyWStr_C beside = MakeRotatedName(m_strOrgPath.GetBuffer());
  const std::string b = photometa::Utf8(beside.GetBuffer());
  const bool own = IsOwnCopy(b);
  const bool claimed = !own && ClaimFreeName(b);
  const bool ours = own || claimed;
  kyWStr_C rotated = beside, reserved;
  if (!ours) {
    if (!photoReserveTempName(&reserved)) {
      m_strPath = m_strOrgPath;
      m_nTurns = 0;
      return false;
    }
    rotated = MakeRotatedName(reserved.GetBuffer());
  }
  const std::string r = photometa::Utf8(rotated.GetBuffer());
  // Marked at each step, so that a run stopped halfway leaves a file the
  // next run knows as its own.
  if (claimed) NoteOwnCopy(b);
  const bool saved = photometa::SaveScratchCopy(r, bytes.data(), bytes.size());
  if (!reserved.IsEmpty()) photometa::RemoveFile(photometa::Utf8(reserved.GetBuffer()));
  if (!saved) {
    if (claimed) photometa::RemoveFile(r);
    m_strPath = m_strOrgPath;
    m_nTurns = 0;
    return false;
  }
  if (ours) NoteOwnCopy(b);
  m_strPath = rotated;
  m_nTurns = (m_nTurns + QuarterTurns(code)) % 4;
  const bool tagged = photometa::CopyTagsInto(photometa::Utf8(m_strOrgPath.GetBuffer()), r);
  if (ours) {
    NoteOwnCopy(b);
  } else if (SameBytes(r, b)) {
    // Byte for byte what would be written there: an earlier run's copy,
    // nothing of the user's is in it.
    photometa::RemoveFile(r);
    m_strPath = beside;
    NoteOwnCopy(b);
  }
  return tagged;
}

void CPhotoMeta::i_FollowTurnedFile(int fileTurns)
{
  const int left = ((m_nTurns - fileTurns) % 4 + 4) % 4;
  // The copy beside the photo shows the file as it was: it goes, and is
  // made again from the file when a turn is still wanted, so that the folder
  // holds no copy its photo does not use.
  const kyWStr_C beside = MakeRotatedName(m_strOrgPath.GetBuffer());
  const std::string b = photometa::Utf8(beside.GetBuffer());
  const bool stale = m_strPath == beside && IsOwnCopy(b);
  ReleaseDisplayImage();
  DiscardThumbnail();
  m_strPath = m_strOrgPath;
  m_nTurns = 0;
  if (stale) {
    photometa::RemoveFile(b);
    NoteOwnCopy(b);
  }
  if (left == 3) {
    RotateFile(kPhotoRotateCCW);
    return;
  }
  for (int i = 0; i < left && RotateFile(kPhotoRotateCW); i++) {
  }
}

void CPhotoMeta::AutoRotate()
{
  if (m_nOrientation == 6) RotateFile(kPhotoRotateCW);
  else if (m_nOrientation == 8) RotateFile(kPhotoRotateCCW);
}

bool CPhotoMeta::SaveResizedCopy(const kyWChar* destination, int n) const
{
  const std::string w = photometa::Utf8(m_strPath.GetBuffer());
  const std::string dest = photometa::Utf8(destination);
  if (n <= 0) {
    std::vector<uint8_t> bytes;
    return photometa::ReadFileBytes(w, bytes) && plat::SaveFileBytes(dest, bytes.data(), bytes.size());
  }
  plat::ImageInfo info;
  if (!plat::ProbeImageFile(w, info).ok() || info.width <= 0 || info.height <= 0) return false;
  if (info.format != plat::ImageFormat::Jpeg && info.format != plat::ImageFormat::Tiff) return false;
  int tw = info.width, th = info.height;
  if (tw > th && tw > n) {
    th = int(int64_t(n) * th / tw);
    tw = n;
  } else if (tw <= th && th > n) {
    tw = int(int64_t(n) * tw / th);
    th = n;
  }
  tw = std::max(tw, 1), th = std::max(th, 1);
  plat::DecodeOptions opt;
  opt.minWidth = tw;
  opt.minHeight = th;
  plat::Image img, sized;
  if (!plat::LoadImageFile(w, img, opt).ok()) return false;
  const plat::Image* out = &img;
  if (img.Width() != tw || img.Height() != th) {
    if (!plat::Resample(img, tw, th, sized).ok()) return false;
    out = &sized;
  }
  std::vector<uint8_t> encoded, withExif;
  plat::EncodeOptions enc;
  enc.jpegQuality = 100;
  if (!plat::EncodeImage(*out, info.format, encoded, enc).ok()) return false;
  plat::ExifBlock b;
  if (plat::ReadExifFile(w, b) == plat::ExifStatus::Ok && (!b.items.empty() || !b.thumbnail.empty())) {
    if (info.format == plat::ImageFormat::Tiff) {
      std::vector<plat::ExifItem> keep;
      plat::ExifBlock own;
      plat::ReadExif(encoded.data(), encoded.size(), own);
      for (plat::ExifItem& it : b.items)
        if (!(it.ifd == plat::ExifIfd::Ifd0 && IsTiffLayoutTag(it.id))) own.Set(std::move(it));
      b = std::move(own);
    }
    if (plat::WriteExif(encoded.data(), encoded.size(), b, withExif) == plat::ExifStatus::Ok) encoded.swap(withExif);
  }
  return plat::SaveFileBytes(dest, encoded.data(), encoded.size());
}

bool CPhotoMeta::SaveThumbnailFile(const kyWChar* destination)
{
  const plat::Image* thumb = GetThumbnail(120);
  if (!thumb || thumb->IsEmpty()) return false;
  plat::EncodeOptions enc;
  enc.jpegQuality = 100;
  // A thumbnail is made again from its photo: it needs no sync.
  std::vector<uint8_t> bytes;
  return plat::EncodeImage(*thumb, plat::ImageFormat::Jpeg, bytes, enc).ok() &&
         photometa::SaveScratchCopy(photometa::Utf8(destination), bytes.data(), bytes.size());
}
