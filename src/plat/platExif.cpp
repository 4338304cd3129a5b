// EXIF block reader and writer (see platExif.h). The block is a little TIFF
// file: an 8-byte header ("II*\0" or "MM\0*" and the offset of IFD0), then
// directories of 12-byte entries (tag, type, count, value or offset of the
// value) that other directories point at through the tags below.
#include "platExif.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platFileOps.h"
#include "platImage.h"
#include "platSaveFile.h"

namespace plat {

namespace {

constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagInteropIfd = 0xA005;
constexpr uint16_t kTagThumbOffset = 0x0201;
constexpr uint16_t kTagThumbLength = 0x0202;
constexpr uint16_t kTagImageWidth = 0x0100;
constexpr uint16_t kTagImageLength = 0x0101;
constexpr size_t kMaxSegment = 65533;  // bytes after a JPEG segment's marker and length

// Bytes of one element that must be swapped as a unit (a rational is two).
int UnitSize(uint16_t type)
{
  switch (type) {
  case kExifShort: case kExifSShort: return 2;
  case kExifLong: case kExifSLong: case kExifFloat: case kExifRational: case kExifSRational: case 13: return 4;
  case kExifDouble: return 8;
  default: return 1;
  }
}

// Copies bytes turning each unit around when the orders differ.
void CopyUnits(const uint8_t* src, size_t size, uint16_t type, bool swap, uint8_t* dst)
{
  const int unit = UnitSize(type);
  if (!swap || unit == 1) {
    std::memcpy(dst, src, size);
    return;
  }
  for (size_t i = 0; i + unit <= size; i += unit)
    for (int k = 0; k < unit; k++) dst[i + k] = src[i + unit - 1 - k];
}

// The bytes a block is read from: held in memory, or (p null) a file read
// through fd a window at a time, so that a TIFF's tags are read where they
// stand without holding the file.
struct Reader {
  Reader(const uint8_t* bytes, size_t size, bool bigEndian, int file = -1) : p(bytes), n(size), be(bigEndian), fd(file) {}
  const uint8_t* p;
  size_t n;
  bool be;
  int fd;
  mutable std::vector<uint8_t> window;
  mutable size_t windowAt = 0;
  mutable bool failed = false;  // the file could not be read

  // The len bytes at `at` (inside n); valid until the next call.
  const uint8_t* At(size_t at, size_t len) const
  {
    if (p) return p + at;
    if (at >= windowAt && len <= window.size() && at - windowAt <= window.size() - len)
      return window.data() + (at - windowAt);
    window.assign(std::min(std::max(len, size_t(64) << 10), n - at), 0);
    windowAt = at;
    for (size_t got = 0; got < len;) {
      const ssize_t r = ::pread(fd, window.data() + got, window.size() - got, off_t(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        // Gone or shrunk under us: what is left reads as zeros.
        failed = true;
        break;
      }
      got += size_t(r);
    }
    return window.data();
  }
  uint16_t U16(size_t at) const
  {
    const uint8_t* q = At(at, 2);
    return be ? uint16_t(q[0] << 8 | q[1]) : uint16_t(q[1] << 8 | q[0]);
  }
  uint32_t U32(size_t at) const
  {
    const uint8_t* q = At(at, 4);
    return be ? (uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3])
              : (uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
  }
};

struct Walk {
  Reader r;
  ExifBlock* out;
  std::vector<uint32_t> visited;
  size_t budget;  // value bytes still allowed: entries may share one large value
  bool thumbs;    // IFD1 is a thumbnail directory (JPEG), not a second page
  bool damaged = false;  // something was left out
};

// Reads one directory; pointer tags lead on to the directories below.
// Returns the offset of the next directory (0 when none).
uint32_t ReadDir(Walk& w, uint32_t off, ExifIfd ifd)
{
  const Reader& r = w.r;
  if (off < 8 || off > r.n || r.n - off < 2 ||
      std::find(w.visited.begin(), w.visited.end(), off) != w.visited.end()) {
    w.damaged = true;
    return 0;
  }
  w.visited.push_back(off);
  const uint32_t count = r.U16(off);
  const size_t fits = (r.n - off - 2) / 12;
  const uint32_t entries = uint32_t(std::min<size_t>(count, fits));
  if (entries < count) w.damaged = true;
  uint32_t thumbOff = 0, thumbLen = 0;
  bool hasThumbOff = false;
  std::vector<std::pair<ExifIfd, uint32_t>> subs;
  for (uint32_t i = 0; i < entries; i++) {
    const size_t e = off + 2 + size_t(i) * 12;
    const uint16_t tag = r.U16(e);
    const uint16_t type = r.U16(e + 2);
    const uint32_t n = r.U32(e + 4);
    const int ts = ExifTypeSize(type);
    if (ts == 0) {
      w.damaged = true;
      continue;
    }
    const uint64_t size = uint64_t(n) * ts;
    size_t at = e + 8;
    if (size > 4) {
      const uint32_t vo = r.U32(e + 8);
      if (vo > r.n || size > r.n - vo) {
        w.damaged = true;
        continue;
      }
      at = vo;
    }
    if (size > w.budget) {
      w.damaged = true;
      continue;
    }
    const bool pointer = ifd == ExifIfd::Ifd0 ? (tag == kTagExifIfd || tag == kTagGpsIfd)
                         : ifd == ExifIfd::Exif ? tag == kTagInteropIfd
                                                 : false;
    if (pointer) {
      if ((type == kExifLong || type == 13) && n == 1)
        subs.push_back({tag == kTagExifIfd ? ExifIfd::Exif : tag == kTagGpsIfd ? ExifIfd::Gps : ExifIfd::Interop,
                        r.U32(at)});
      else
        w.damaged = true;
      continue;
    }
    if (ifd == ExifIfd::Ifd1 && w.thumbs && (tag == kTagThumbOffset || tag == kTagThumbLength)) {
      if (n == 1 && (type == kExifLong || type == kExifShort)) {
        const uint32_t v = type == kExifLong ? r.U32(at) : r.U16(at);
        if (tag == kTagThumbOffset) {
          thumbOff = v;
          hasThumbOff = true;
        } else {
          thumbLen = v;
        }
      }
      continue;
    }
    ExifItem item;
    item.ifd = ifd;
    item.id = tag;
    item.type = type;
    item.count = n;
    item.bytes.resize(size_t(size));
    if (size) CopyUnits(r.At(at, size_t(size)), size_t(size), type, r.be, item.bytes.data());
    w.budget -= size_t(size);
    w.out->items.push_back(std::move(item));
  }
  if (hasThumbOff && thumbLen > 0 && thumbOff <= r.n && thumbLen <= r.n - thumbOff && thumbLen <= w.budget) {
    const uint8_t* thumb = r.At(thumbOff, thumbLen);
    w.out->thumbnail.assign(thumb, thumb + thumbLen);
    w.budget -= thumbLen;
  } else if (hasThumbOff && thumbLen > 0) {
    w.damaged = true;
  }
  uint32_t next = 0;
  const size_t nextAt = off + 2 + size_t(count) * 12;
  if (entries == count && nextAt + 4 <= r.n) next = r.U32(nextAt);
  else w.damaged = true;
  for (const auto& s : subs) ReadDir(w, s.second, s.first);
  return next;
}

// Reads a TIFF structure from the reader's bytes (its order is set here).
// False when the header is not one.
bool ReadTiffBlock(Reader r, ExifBlock& out, bool thumbs, bool* failed = nullptr)
{
  if (r.n < 8) return false;
  const uint8_t* h = r.At(0, 2);
  if (h[0] == 'I' && h[1] == 'I') r.be = false;
  else if (h[0] == 'M' && h[1] == 'M') r.be = true;
  else return false;
  // Entries may share one large value; a long file's values are bounded
  // whatever its length, none is near this.
  const size_t budget = std::min(r.n * 2 + (1u << 20), r.p ? SIZE_MAX : size_t(64) << 20);
  Walk w{std::move(r), &out, {}, budget, thumbs};
  if (w.r.U16(2) != 42) return false;
  out.bigEndian = w.r.be;
  const uint32_t next = ReadDir(w, w.r.U32(4), ExifIfd::Ifd0);
  if (thumbs && next) ReadDir(w, next, ExifIfd::Ifd1);
  out.whole = !w.damaged;
  if (failed) *failed = w.r.failed;
  return true;
}

bool ReadTiffBlock(const uint8_t* p, size_t n, ExifBlock& out, bool thumbs)
{
  return ReadTiffBlock(Reader{p, n, false}, out, thumbs);
}

bool IsSof(uint8_t m)
{
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsExifApp1(const uint8_t* seg, size_t len)
{
  return len >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0;
}

// Walks the segments of a JPEG before its picture data. visit(marker, offset
// of the marker's FF, offset of the payload, payload length) returns false to
// stop. Returns the offset where the walk stopped (SOS, EOI, a damaged
// segment or the end of the bytes).
template <class F>
size_t WalkJpeg(const uint8_t* d, size_t n, F visit)
{
  size_t at = 2;
  while (at + 1 < n) {
    if (d[at] != 0xFF) return at;
    size_t m = at + 1;
    while (m < n && d[m] == 0xFF) m++;  // fill bytes
    if (m >= n) return at;
    const uint8_t marker = d[m];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at = m + 1;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return at;
    if (m + 3 > n) return at;
    const size_t len = size_t(d[m + 1]) << 8 | d[m + 2];
    if (len < 2 || m + 1 + len > n) return at;
    if (!visit(marker, at, m + 3, len - 2)) return at;
    at = m + 1 + len;
  }
  return at;
}

void PutU16(std::vector<uint8_t>& o, size_t at, uint16_t v, bool be)
{
  o[at] = uint8_t(be ? v >> 8 : v);
  o[at + 1] = uint8_t(be ? v : v >> 8);
}

void PutU32(std::vector<uint8_t>& o, size_t at, uint32_t v, bool be)
{
  for (int i = 0; i < 4; i++) o[at + i] = uint8_t(v >> (be ? 24 - 8 * i : 8 * i));
}

struct Entry {
  uint16_t id;
  uint16_t type;
  uint32_t count;
  const std::vector<uint8_t>* bytes;  // null for pointers and thumbnail fields
  uint32_t value;                      // their value
};

// Appends a directory at the end of out (word aligned) with its values after
// it. Offsets are relative to base. Records where each pointer entry's value
// sits so it can be set when its directory is written; returns the offset of
// the directory and sets nextAt to its next-directory field.
size_t EmitDir(std::vector<uint8_t>& out, size_t base, std::vector<Entry> entries, bool be,
               std::vector<std::pair<uint16_t, size_t>>& valueAt, size_t& nextAt)
{
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  if (out.size() & 1) out.push_back(0);
  const size_t dir = out.size();
  const size_t count = entries.size();
  out.resize(dir + 2 + count * 12 + 4, 0);
  PutU16(out, dir, uint16_t(count), be);
  nextAt = dir + 2 + count * 12;
  for (size_t i = 0; i < count; i++) {
    const Entry& e = entries[i];
    const size_t at = dir + 2 + i * 12;
    PutU16(out, at, e.id, be);
    PutU16(out, at + 2, e.type, be);
    PutU32(out, at + 4, e.count, be);
    if (!e.bytes) {
      PutU32(out, at + 8, e.value, be);
      valueAt.push_back({e.id, at + 8});
      continue;
    }
    const size_t size = e.bytes->size();
    if (size <= 4) {
      if (size) CopyUnits(e.bytes->data(), size, e.type, be, &out[at + 8]);
      continue;
    }
    if (out.size() & 1) out.push_back(0);
    const size_t vo = out.size();
    out.resize(vo + size);
    CopyUnits(e.bytes->data(), size, e.type, be, &out[vo]);
    PutU32(out, at + 8, uint32_t(vo - base), be);
  }
  return dir;
}

size_t ValueAt(const std::vector<std::pair<uint16_t, size_t>>& valueAt, uint16_t id)
{
  for (const auto& v : valueAt)
    if (v.first == id) return v.second;
  return 0;
}

std::vector<Entry> EntriesOf(const ExifBlock& b, ExifIfd ifd)
{
  std::vector<Entry> e;
  for (const ExifItem& it : b.items)
    if (it.ifd == ifd && it.bytes.size() == size_t(it.count) * ExifTypeSize(it.type))
      e.push_back({it.id, it.type, it.count, &it.bytes, 0});
  return e;
}

// Appends IFD0 and the directories below it to out, offsets relative to
// base (which wraps for a tail whose bytes follow a file's: index + the
// file's length); returns IFD0's index in out. thumbs: write IFD1 and the thumbnail (JPEG);
// otherwise IFD0's next field gets next.
size_t EmitTree(const ExifBlock& b, std::vector<uint8_t>& out, size_t base, bool be, bool thumbs, uint32_t next)
{
  std::vector<Entry> ifd0 = EntriesOf(b, ExifIfd::Ifd0);
  std::vector<Entry> exif = EntriesOf(b, ExifIfd::Exif);
  const std::vector<Entry> gps = EntriesOf(b, ExifIfd::Gps);
  const std::vector<Entry> interop = EntriesOf(b, ExifIfd::Interop);
  std::vector<Entry> ifd1 = thumbs ? EntriesOf(b, ExifIfd::Ifd1) : std::vector<Entry>();
  if (!interop.empty()) exif.push_back({kTagInteropIfd, kExifLong, 1, nullptr, 0});
  if (!exif.empty()) ifd0.push_back({kTagExifIfd, kExifLong, 1, nullptr, 0});
  if (!gps.empty()) ifd0.push_back({kTagGpsIfd, kExifLong, 1, nullptr, 0});
  const bool thumb = thumbs && !b.thumbnail.empty();
  if (thumb) {
    ifd1.push_back({kTagThumbOffset, kExifLong, 1, nullptr, 0});
    ifd1.push_back({kTagThumbLength, kExifLong, 1, nullptr, uint32_t(b.thumbnail.size())});
  }
  std::vector<std::pair<uint16_t, size_t>> v0, vx, v1, unused;
  size_t next0 = 0, nextX = 0, nextG = 0, nextI = 0, next1 = 0;
  const size_t d0 = EmitDir(out, base, ifd0, be, v0, next0);
  PutU32(out, next0, next, be);
  if (!exif.empty()) {
    const size_t dx = EmitDir(out, base, exif, be, vx, nextX);
    PutU32(out, ValueAt(v0, kTagExifIfd), uint32_t(dx - base), be);
    if (!interop.empty()) {
      const size_t di = EmitDir(out, base, interop, be, unused, nextI);
      PutU32(out, ValueAt(vx, kTagInteropIfd), uint32_t(di - base), be);
    }
  }
  if (!gps.empty()) {
    const size_t dg = EmitDir(out, base, gps, be, unused, nextG);
    PutU32(out, ValueAt(v0, kTagGpsIfd), uint32_t(dg - base), be);
  }
  if (!ifd1.empty()) {
    const size_t d1 = EmitDir(out, base, ifd1, be, v1, next1);
    PutU32(out, next0, uint32_t(d1 - base), be);
    if (thumb) {
      const size_t to = out.size();
      out.insert(out.end(), b.thumbnail.begin(), b.thumbnail.end());
      PutU32(out, ValueAt(v1, kTagThumbOffset), uint32_t(to - base), be);
    }
  }
  return d0;
}

ExifStatus ReadJpeg(const uint8_t* d, size_t n, ExifBlock& out)
{
  bool exifSeen = false;
  WalkJpeg(d, n, [&](uint8_t marker, size_t, size_t payload, size_t len) {
    if (marker == 0xE1 && !exifSeen && IsExifApp1(d + payload, len)) {
      exifSeen = true;
      ExifBlock b;
      if (ReadTiffBlock(d + payload + 6, len - 6, b, true)) {
        out.items = std::move(b.items);
        out.thumbnail = std::move(b.thumbnail);
        out.bigEndian = b.bigEndian;
        out.whole = b.whole;
      } else {
        out.whole = false;
      }
    }
    if (IsSof(marker) && len >= 5) {
      out.height = d[payload + 1] << 8 | d[payload + 2];
      out.width = d[payload + 3] << 8 | d[payload + 4];
      return false;
    }
    return true;
  });
  if (out.width <= 0 || out.height <= 0) return ExifStatus::NotPicture;
  return ExifStatus::Ok;
}

}  // namespace

int ExifTypeSize(uint16_t type)
{
  switch (type) {
  case kExifByte: case kExifAscii: case kExifSByte: case kExifUndefined: return 1;
  case kExifShort: case kExifSShort: return 2;
  case kExifLong: case kExifSLong: case kExifFloat: case 13: return 4;
  case kExifRational: case kExifSRational: case kExifDouble: return 8;
  default: return 0;
  }
}

uint32_t ExifItem::Uint(uint32_t i) const
{
  const int ts = ExifTypeSize(type);
  if ((type != kExifByte && type != kExifShort && type != kExifLong) || i >= count ||
      bytes.size() < size_t(i + 1) * ts)
    return 0;
  const uint8_t* p = bytes.data() + size_t(i) * ts;
  uint32_t v = 0;
  for (int k = ts - 1; k >= 0; k--) v = v << 8 | p[k];
  return v;
}

bool ExifItem::Rational(uint32_t i, uint32_t* num, uint32_t* den) const
{
  *num = *den = 0;
  if (type != kExifRational || i >= count || bytes.size() < size_t(i + 1) * 8) return false;
  const uint8_t* p = bytes.data() + size_t(i) * 8;
  *num = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  *den = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
  return true;
}

bool ExifItem::SRational(uint32_t i, int32_t* num, int32_t* den) const
{
  *num = *den = 0;
  if (type != kExifSRational || i >= count || bytes.size() < size_t(i + 1) * 8) return false;
  const uint8_t* p = bytes.data() + size_t(i) * 8;
  *num = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  *den = int32_t(uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24);
  return true;
}

std::string ExifItem::Text() const
{
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
  return std::string(bytes.begin(), end);
}

const ExifItem* ExifBlock::Find(uint16_t id, uint16_t type) const
{
  // GPS ids are small numbers of their own directory; the others live in
  // IFD0 or the Exif directory.
  for (const ExifItem& it : items) {
    if (it.id != id) continue;
    const bool gpsId = id <= 0x1F;
    if (gpsId ? it.ifd != ExifIfd::Gps : (it.ifd != ExifIfd::Ifd0 && it.ifd != ExifIfd::Exif)) continue;
    return it.type == type ? &it : nullptr;
  }
  return nullptr;
}

const ExifItem* ExifBlock::FindIn(ExifIfd ifd, uint16_t id) const
{
  for (const ExifItem& it : items)
    if (it.ifd == ifd && it.id == id) return &it;
  return nullptr;
}

void ExifBlock::Set(ExifItem item)
{
  for (ExifItem& it : items)
    if (it.ifd == item.ifd && it.id == item.id) {
      it = std::move(item);
      return;
    }
  items.push_back(std::move(item));
}

void ExifBlock::Set(ExifIfd ifd, uint16_t id, uint16_t type, uint32_t count, const void* bytes, size_t size)
{
  ExifItem it;
  it.ifd = ifd;
  it.id = id;
  it.type = type;
  it.count = count;
  it.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  Set(std::move(it));
}

bool ExifBlock::Remove(ExifIfd ifd, uint16_t id)
{
  for (auto i = items.begin(); i != items.end(); ++i)
    if (i->ifd == ifd && i->id == id) {
      items.erase(i);
      return true;
    }
  return false;
}

static ExifStatus TiffPicture(ExifBlock& out);

ExifStatus ReadExif(const uint8_t* data, size_t size, ExifBlock& out)
{
  out = ExifBlock();
  if (!data || size < 4) return ExifStatus::NotPicture;
  if (data[0] == 0xFF && data[1] == 0xD8) {
    out.container = ExifContainer::Jpeg;
    const ExifStatus s = ReadJpeg(data, size, out);
    if (s != ExifStatus::Ok) out = ExifBlock();
    return s;
  }
  if (!ReadTiffBlock(data, size, out, false)) {
    out = ExifBlock();
    return ExifStatus::NotPicture;
  }
  return TiffPicture(out);
}

// The picture's size from a TIFF block just read.
static ExifStatus TiffPicture(ExifBlock& out)
{
  out.container = ExifContainer::Tiff;
  const ExifItem* w = out.FindIn(ExifIfd::Ifd0, kTagImageWidth);
  const ExifItem* h = out.FindIn(ExifIfd::Ifd0, kTagImageLength);
  if (w && h) {
    out.width = int(std::min<uint32_t>(w->Uint(0), 0x7FFFFFFF));
    out.height = int(std::min<uint32_t>(h->Uint(0), 0x7FFFFFFF));
  }
  if (out.width <= 0 || out.height <= 0) {
    out = ExifBlock();
    return ExifStatus::NotPicture;
  }
  return ExifStatus::Ok;
}

// Reads fd from its start: 64 KB, and of a JPEG on until the walk reaches
// its frame header inside what is held. Only a JPEG's metadata stands at its
// start; a TIFF's tags are read where they stand (ReadTiffFile), and of any
// other file nothing more is worth reading. *all tells whether the end was
// reached.
static bool ReadHead(int fd, std::vector<uint8_t>& buf, bool* all)
{
  // More metadata than any camera or editor writes before the frame.
  constexpr size_t kMaxHead = size_t(64) << 20;
  buf.clear();
  *all = false;
  size_t want = 64 * 1024;
  for (;;) {
    size_t have = buf.size();
    buf.resize(want);
    while (have < want) {
      const ssize_t r = ::read(fd, buf.data() + have, want - have);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) {
        *all = true;
        break;
      }
      have += size_t(r);
    }
    buf.resize(have);
    if (*all || buf.size() < 2 || buf[0] != 0xFF || buf[1] != 0xD8 || buf.size() >= kMaxHead) return true;
    // Enough once the walk reaches the frame header inside what we hold,
    // or stops (a damaged segment, the scan) well before its end: a
    // segment is at most 64 KB, so more bytes would not take it further.
    bool sof = false;
    const size_t stop = WalkJpeg(buf.data(), buf.size(), [&](uint8_t m, size_t, size_t, size_t) {
      if (IsSof(m)) sof = true;
      return !sof;
    });
    if (sof || stop + 65540 <= buf.size()) return true;
    want = std::min(buf.size() * 2, kMaxHead);
  }
}

static bool IsTiffHead(const std::vector<uint8_t>& b)
{
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// The size of the open file, or 0.
static size_t FileSize(int fd)
{
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
}

// Reads the metadata of the open file from its start; head holds what
// ReadHead read.
static ExifStatus ReadOpenFile(int fd, ExifBlock& out, std::vector<uint8_t>& head, bool* all)
{
  out = ExifBlock();
  if (!ReadHead(fd, head, all)) return ExifStatus::OpenFailed;
  if (*all || !IsTiffHead(head)) return ReadExif(head.data(), head.size(), out);
  // A TIFF longer than its head: its directories are read where they stand.
  bool failed = false;
  if (!ReadTiffBlock(Reader{nullptr, FileSize(fd), false, fd}, out, false, &failed)) {
    out = ExifBlock();
    return ExifStatus::NotPicture;
  }
  if (failed) {
    out = ExifBlock();
    return ExifStatus::OpenFailed;
  }
  return TiffPicture(out);
}

ExifStatus ReadExifFile(const std::string& path, ExifBlock& out)
{
  out = ExifBlock();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return ExifStatus::OpenFailed;
  std::vector<uint8_t> head;
  bool all;
  const ExifStatus status = ReadOpenFile(fd, out, head, &all);
  ::close(fd);
  return status;
}

// A directory holds at most 65535 entries (two of them may be pointers).
static bool DirsFit(const ExifBlock& b)
{
  size_t n[5] = {};
  for (const ExifItem& it : b.items) n[size_t(it.ifd) % 5]++;
  for (size_t c : n)
    if (c > 65533) return false;
  return true;
}

ExifStatus BuildExifSegment(const ExifBlock& block, std::vector<uint8_t>& out)
{
  out.clear();
  if (!DirsFit(block)) return ExifStatus::TooLarge;
  const bool be = block.bigEndian;
  out = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  const size_t base = out.size();
  out.resize(base + 8);
  out[base] = out[base + 1] = be ? 'M' : 'I';
  PutU16(out, base + 2, 42, be);
  const size_t d0 = EmitTree(block, out, base, be, true, 0);
  PutU32(out, base + 4, uint32_t(d0 - base), be);
  if (out.size() - 2 > kMaxSegment + 2) {
    out.clear();
    return ExifStatus::TooLarge;
  }
  PutU16(out, 2, uint16_t(out.size() - 2), true);
  return ExifStatus::Ok;
}

// Where a new Exif segment goes: in place of the first Exif APP1 before the
// frame, else after SOI and any APP0. Bytes [cut, resume) are dropped.
static bool ExifSpan(const uint8_t* d, size_t n, size_t* cut, size_t* resume)
{
  if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t replaceAt = 0, replaceEnd = 0, insertAt = 0;
  const size_t stop = WalkJpeg(d, n, [&](uint8_t marker, size_t at, size_t payload, size_t len) {
    if (!replaceEnd && marker == 0xE1 && IsExifApp1(d + payload, len)) {
      replaceAt = at;
      replaceEnd = payload + len;
    }
    if (!insertAt && marker != 0xE0) insertAt = at;
    // Metadata stands before the frame: nothing from the frame header on is touched.
    return !IsSof(marker);
  });
  if (!insertAt) insertAt = stop;
  *cut = replaceEnd ? replaceAt : insertAt;
  *resume = replaceEnd ? replaceEnd : insertAt;
  return true;
}

ExifStatus InsertExifSegment(const uint8_t* d, size_t n, const std::vector<uint8_t>& segment,
                             std::vector<uint8_t>& out)
{
  out.clear();
  size_t cut, resume;
  if (!ExifSpan(d, n, &cut, &resume)) return ExifStatus::NotPicture;
  out.reserve(n - (resume - cut) + segment.size());
  out.insert(out.end(), d, d + cut);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), d + resume, d + n);
  return ExifStatus::Ok;
}

ExifStatus WriteExif(const uint8_t* data, size_t size, const ExifBlock& block, std::vector<uint8_t>& out)
{
  out.clear();
  ExifBlock src;
  const ExifStatus rs = ReadExif(data, size, src);
  if (rs != ExifStatus::Ok) return rs;
  if (src.container == ExifContainer::Jpeg) {
    ExifBlock b = block;
    // Keep the order the file had; a file without a block gets the caller's.
    if (!src.items.empty() || !src.thumbnail.empty()) b.bigEndian = src.bigEndian;
    std::vector<uint8_t> seg;
    const ExifStatus s = BuildExifSegment(b, seg);
    if (s != ExifStatus::Ok) return s;
    return InsertExifSegment(data, size, seg, out);
  }
  // TIFF: the new directories go after everything; the old ones stay, unread.
  if (!DirsFit(block)) return ExifStatus::TooLarge;
  const bool be = src.bigEndian;
  Reader r{data, size, be};
  const uint32_t ifd0 = r.U32(4);
  uint32_t next = 0;
  if (ifd0 >= 8 && ifd0 <= size && size - ifd0 >= 2) {
    const size_t nextAt = ifd0 + 2 + size_t(r.U16(ifd0)) * 12;
    if (nextAt + 4 <= size) next = r.U32(nextAt);
  }
  out.assign(data, data + size);
  const size_t d0 = EmitTree(block, out, 0, be, false, next);
  if (out.size() > 0xFFFFFFFFu) {
    out.clear();
    return ExifStatus::TooLarge;
  }
  PutU32(out, 4, uint32_t(d0), be);
  return ExifStatus::Ok;
}

static bool WriteAll(int fd, const uint8_t* p, size_t n)
{
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w, n -= size_t(w);
  }
  return true;
}

// Copies from offset on to end (or the end of in) onto the end of out, in
// the kernel where it can.
static bool CopyRest(int in, off_t offset, int out, off_t end = -1)
{
  bool kernel = true;
  for (;;) {
    const size_t want = end < 0 ? size_t(1) << 30 : std::min<size_t>(size_t(1) << 30, size_t(end - offset));
    if (want == 0) return true;
    if (kernel) {
      const ssize_t n = ::copy_file_range(in, &offset, out, nullptr, want, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
      kernel = false;
    }
    uint8_t buf[1 << 16];
    const ssize_t n = ::pread(in, buf, std::min(sizeof buf, want), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buf, size_t(n))) return false;
    offset += n;
  }
}

// Copies the size bytes of in to the empty out, its holes kept as holes:
// a file the system keeps sparse stays so, and its zeros are never read.
static bool CopyKeepingHoles(int in, size_t size, int out)
{
  for (off_t at = 0;;) {
    const off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole to the end
    if (data < 0) return at == 0 && CopyRest(in, 0, out);  // no holes known here
    const off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || ::lseek(out, data, SEEK_SET) < 0 || !CopyRest(in, data, out, hole)) return false;
    at = hole;
  }
  return ::ftruncate(out, off_t(size)) == 0 && ::lseek(out, off_t(size), SEEK_SET) == off_t(size);
}

// A TIFF with the block's directories after its bytes and its header
// pointed at them, written from file to file: the old directories and the
// pixel data stay where they were, and the file is never held.
static ExifStatus AppendTiffDirs(int in, bool be, const ExifBlock& block, const std::string& outPath)
{
  if (!DirsFit(block)) return ExifStatus::TooLarge;
  const size_t size = FileSize(in);
  if (size < 8) return ExifStatus::NotPicture;
  const Reader r{nullptr, size, be, in};
  const uint32_t ifd0 = r.U32(4);
  uint32_t next = 0;
  if (ifd0 >= 8 && ifd0 <= size && size - ifd0 >= 2) {
    const size_t nextAt = ifd0 + 2 + size_t(r.U16(ifd0)) * 12;
    if (nextAt + 4 <= size) next = r.U32(nextAt);
  }
  if (r.failed) return ExifStatus::OpenFailed;
  // Byte i of tail stands at even + i in the new file, so that the words
  // the directories are aligned to in tail are words of the file; the
  // first byte of an odd file's tail is its last byte, not written.
  const size_t even = size & ~size_t(1);
  std::vector<uint8_t> tail(size - even);
  const size_t d0 = EmitTree(block, tail, size_t(0) - even, be, false, next);
  if (even + tail.size() > 0xFFFFFFFFu) return ExifStatus::TooLarge;
  std::vector<uint8_t> head(4);
  PutU32(head, 0, uint32_t(even + d0), be);
  FileSaver saver;
  if (!saver.Begin(outPath)) return ExifStatus::WriteFailed;
  bool ok = CopyKeepingHoles(in, size, saver.Fd()) && WriteAll(saver.Fd(), tail.data() + (size - even), tail.size() - (size - even));
  while (ok) {
    const ssize_t w = ::pwrite(saver.Fd(), head.data(), head.size(), 4);
    if (w < 0 && errno == EINTR) continue;
    ok = w == ssize_t(head.size());
    break;
  }
  if (!ok) {
    const int err = errno;
    saver.Abort();
    SetLastError(uint32_t(err));
    return ExifStatus::WriteFailed;
  }
  return saver.Commit() ? ExifStatus::Ok : ExifStatus::WriteFailed;
}

ExifStatus WriteExifFile(const std::string& path, const ExifBlock& block, const std::string& outPath)
{
  // Of a JPEG only what stands before the picture data is read; the rest
  // goes from file to file. Photos are large and only their metadata
  // segment changes.
  struct Fd {
    int fd;
    ~Fd()
    {
      if (fd >= 0) ::close(fd);
    }
  } in{OpenRegularFile(path)};
  if (in.fd < 0) return ExifStatus::OpenFailed;
  std::vector<uint8_t> head;
  bool all;
  ExifBlock src;
  const ExifStatus rs = ReadOpenFile(in.fd, src, head, &all);
  if (rs != ExifStatus::Ok) return rs;
  if (src.container != ExifContainer::Jpeg) return AppendTiffDirs(in.fd, src.bigEndian, block, outPath);
  ExifBlock b = block;
  if (!src.items.empty() || !src.thumbnail.empty()) b.bigEndian = src.bigEndian;
  std::vector<uint8_t> seg;
  const ExifStatus s = BuildExifSegment(b, seg);
  if (s != ExifStatus::Ok) return s;
  size_t cut, resume;
  if (!ExifSpan(head.data(), head.size(), &cut, &resume)) return ExifStatus::NotPicture;
  FileSaver saver;
  if (!saver.Begin(outPath)) return ExifStatus::WriteFailed;
  if (!WriteAll(saver.Fd(), head.data(), cut) || !WriteAll(saver.Fd(), seg.data(), seg.size()) ||
      !WriteAll(saver.Fd(), head.data() + resume, head.size() - resume) ||
      (!all && !CopyRest(in.fd, off_t(head.size()), saver.Fd()))) {
    // The reason goes on to the caller: a full disk is worth another try
    // once the files being replaced beside it have given back their room.
    const int err = errno;
    saver.Abort();
    SetLastError(uint32_t(err));
    return ExifStatus::WriteFailed;
  }
  return saver.Commit() ? ExifStatus::Ok : ExifStatus::WriteFailed;
}

size_t JpegFirstSof(const uint8_t* data, size_t size)
{
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  size_t sof = 0;
  WalkJpeg(data, size, [&](uint8_t m, size_t at, size_t, size_t) {
    if (IsSof(m)) sof = at;
    return sof == 0;
  });
  return sof;
}

}  // namespace plat
