#include "prjZip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "NameList.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "platSaveFile.h"

namespace {

constexpr unsigned kBlock = 64 * 1024;
// General purpose flag: the name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;

// The entry name as stored: '/' between the parts.
std::string EntryName(const kyWChar* name)
{
  std::string n = kyWcsToUtf8(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  return n;
}

void DosTime(const struct stat* st, zip_fileinfo& info)
{
  std::time_t t = st ? st->st_mtime : std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {
    // The format starts in 1980.
    tm = std::tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
  }
  info.tmz_date.tm_sec = uInt(tm.tm_sec);
  info.tmz_date.tm_min = uInt(tm.tm_min);
  info.tmz_date.tm_hour = uInt(tm.tm_hour);
  info.tmz_date.tm_mday = uInt(tm.tm_mday);
  info.tmz_date.tm_mon = uInt(tm.tm_mon);
  info.tmz_date.tm_year = uInt(tm.tm_year + 1900);
}

bool OpenEntry(zipFile zf, const std::string& name, const struct stat* st, bool folder, bool large)
{
  zip_fileinfo info{};
  DosTime(st, info);
  // MS-DOS folder attribute, and the Unix mode in the high half.
  if (folder) info.external_fa = 0x10 | (uLong(040755) << 16);
  else info.external_fa = uLong(0100644) << 16;
  return zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 folder ? 0 : Z_DEFLATED, folder ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                 DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0x0314 /* Unix, 2.0 */,
                                 kUtf8NameFlag, large ? 1 : 0) == ZIP_OK;
}

bool IsUtf8(const std::string& s)
{
  const kyUtf8* p = reinterpret_cast<const kyUtf8*>(s.data());
  const kyUtf8* end = p + s.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (!kyIsLegalUtf8Sequence(p, end)) return false;
    int n = (*p >= 0xF0) ? 4 : (*p >= 0xE0) ? 3 : 2;
    p += n;
  }
  return true;
}

// minizip looks for the archive's end record only in the last 65,535 bytes
// of the file, but the record (22 bytes) may be followed by a comment of up
// to 65,535 bytes. Such an archive is read through a view of the file that
// ends with the record: minizip never reads the comment.
constexpr uint64_t kEndRecord = 22;
constexpr uint64_t kMaxComment = 0xFFFF;

// Where the view ends: just past the last end record whose comment runs
// exactly to the end of the file; 0 when there is none.
uint64_t EndOfEndRecord(const std::string& path)
{
  std::FILE* f = plat::FopenRegular(path);
  if (!f) return 0;
  uint64_t result = 0;
  std::vector<unsigned char> tail;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t size = ftello(f);
    const uint64_t n = size < 0 ? 0 : std::min<uint64_t>(uint64_t(size), kEndRecord + kMaxComment);
    tail.resize(n);
    if (n >= kEndRecord && fseeko(f, size - off_t(n), SEEK_SET) == 0 && std::fread(tail.data(), 1, n, f) == n) {
      for (uint64_t at = n - kEndRecord + 1; at-- > 0;) {
        if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6) continue;
        const uint64_t comment = uint64_t(tail[at + 20]) | uint64_t(tail[at + 21]) << 8;
        if (at + kEndRecord + comment == n) {
          result = uint64_t(size) - n + at + kEndRecord;
          break;
        }
      }
    }
  }
  std::fclose(f);
  return result;
}

struct CutFile_S {
  std::FILE* f;
  uint64_t end;
};

voidpf ZCALLBACK CutOpen(voidpf opaque, const void* name, int mode)
{
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !name) return nullptr;
  std::FILE* f = plat::FopenRegular(static_cast<const char*>(name));
  if (!f) return nullptr;
  return new CutFile_S{f, *static_cast<const uint64_t*>(opaque)};
}

uLong ZCALLBACK CutRead(voidpf, voidpf stream, void* buf, uLong size)
{
  auto* c = static_cast<CutFile_S*>(stream);
  const off_t at = ftello(c->f);
  if (at < 0 || uint64_t(at) >= c->end) return 0;
  const uint64_t left = c->end - uint64_t(at);
  return uLong(std::fread(buf, 1, size < left ? size : uLong(left), c->f));
}

uLong ZCALLBACK CutWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK CutTell(voidpf, voidpf stream)
{
  return ZPOS64_T(ftello(static_cast<CutFile_S*>(stream)->f));
}

long ZCALLBACK CutSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
  auto* c = static_cast<CutFile_S*>(stream);
  uint64_t to = offset;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    const off_t at = ftello(c->f);
    if (at < 0) return -1;
    to += uint64_t(at);
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    to += c->end;
  } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
    return -1;
  }
  if (to > uint64_t(INT64_MAX)) return -1;
  return fseeko(c->f, off_t(to), SEEK_SET) == 0 ? 0 : -1;
}

int ZCALLBACK CutClose(voidpf, voidpf stream)
{
  auto* c = static_cast<CutFile_S*>(stream);
  const int r = std::fclose(c->f);
  delete c;
  return r;
}

int ZCALLBACK CutError(voidpf, voidpf stream) { return std::ferror(static_cast<CutFile_S*>(stream)->f); }

}  // namespace

// ---- Writer -----------------------------------------------------------------------

namespace {

// A step of minizip failed: what the system said (a full disk, say) becomes
// the thread's last error.
void NoteZipError()
{
  if (errno) plat::SetLastError(uint32_t(errno));
}

}  // namespace

bool prjZipWriter_C::Create(const kyWChar* path)
{
  Abort();
  if (!path || !*path) return false;
  if (!m_saver.Begin(kyWcsToUtf8(path))) return false;
  // minizip writes the reserved temporary file anew.
  m_zip = zipOpen64(m_saver.Path().c_str(), APPEND_STATUS_CREATE);
  if (!m_zip) {
    m_saver.Abort();
    return false;
  }
  m_good = true;
  return true;
}

bool prjZipWriter_C::AddFolder(const kyWChar* name)
{
  if (!m_zip || !m_good) return false;
  std::string n = EntryName(name);
  if (n.empty()) return m_good = false;
  if (n.back() != '/') n += '/';
  errno = 0;
  m_good = OpenEntry(static_cast<zipFile>(m_zip), n, nullptr, true, false) &&
           zipCloseFileInZip(static_cast<zipFile>(m_zip)) == ZIP_OK;
  if (!m_good) NoteZipError();
  return m_good;
}

bool prjZipWriter_C::AddFile(const kyWChar* name, const kyWChar* sourcePath)
{
  if (!m_zip || !m_good) return false;
  zipFile zf = static_cast<zipFile>(m_zip);
  std::string n = EntryName(name);
  std::FILE* in = n.empty() ? nullptr : plat::FopenRegular(kyWcsToUtf8(sourcePath));
  struct stat st;
  if (!in || fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in) std::fclose(in);
    return m_good = false;
  }
  errno = 0;
  bool ok = OpenEntry(zf, n, &st, false, uint64_t(st.st_size) >= 0xFFFFFFFFu);
  if (ok) {
    std::vector<unsigned char> buf(kBlock);
    size_t got;
    while (ok && (got = std::fread(buf.data(), 1, buf.size(), in)) > 0)
      ok = zipWriteInFileInZip(zf, buf.data(), unsigned(got)) == ZIP_OK;
    if (std::ferror(in)) ok = false;
    // Closing the entry writes its sizes and checksum: its result counts too.
    if (zipCloseFileInZip(zf) != ZIP_OK) ok = false;
  }
  if (!ok) NoteZipError();
  std::fclose(in);
  return m_good = ok;
}

bool prjZipWriter_C::Close()
{
  if (!m_zip) return false;
  bool ok = m_good;
  errno = 0;
  if (zipClose(static_cast<zipFile>(m_zip), nullptr) != ZIP_OK) {
    if (ok) NoteZipError();
    ok = false;
  }
  m_zip = nullptr;
  if (ok) ok = m_saver.Commit();
  m_saver.Abort();
  m_good = false;
  return ok;
}

void prjZipWriter_C::Abort()
{
  if (m_zip) zipClose(static_cast<zipFile>(m_zip), nullptr);
  m_zip = nullptr;
  m_saver.Abort();
  m_good = false;
}

// ---- Reader -----------------------------------------------------------------------

bool prjZipReader_C::Open(const kyWChar* path)
{
  Close();
  std::string p = kyWcsToUtf8(path);
  // An archive is a regular file: the open of a FIFO would wait for ever.
  const int probe = plat::OpenRegularFile(p);
  if (probe < 0) return false;
  ::close(probe);
  unzFile uf = unzOpen64(p.c_str());
  if (!uf) {
    // A long archive comment hides the end record from minizip's search.
    m_viewEnd = EndOfEndRecord(p);
    if (m_viewEnd == 0) return false;
    zlib_filefunc64_def io{CutOpen, CutRead, CutWrite, CutTell, CutSeek, CutClose, CutError, &m_viewEnd};
    uf = unzOpen2_64(p.c_str(), &io);
    if (!uf) return false;
  }
  unz_global_info64 gi;
  if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK) {
    unzClose(uf);
    return false;
  }
  m_unz = uf;
  m_count = gi.number_entry > 0x7FFFFFFF ? 0x7FFFFFFF : int(gi.number_entry);
  m_current = -1;
  return true;
}

void prjZipReader_C::Close()
{
  if (m_unz) unzClose(static_cast<unzFile>(m_unz));
  m_unz = nullptr;
  m_viewEnd = 0;
  m_count = 0;
  m_current = -1;
  m_name.Empty();
}

bool prjZipReader_C::GoTo(int i)
{
  if (!m_unz || i < 0 || i >= m_count) return false;
  unzFile uf = static_cast<unzFile>(m_unz);
  if (i != m_current) {
    int from = m_current;
    if (i < from + 1 || from < 0) {
      if (unzGoToFirstFile(uf) != UNZ_OK) return false;
      from = 0;
    } else {
      if (unzGoToNextFile(uf) != UNZ_OK) return false;
      ++from;
    }
    for (; from < i; ++from)
      if (unzGoToNextFile(uf) != UNZ_OK) return false;
    m_current = i;
  }
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::string raw(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(uf, &info, raw.data(), uLong(raw.size() + 1), nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  raw.resize(std::min(raw.size(), std::string(raw.c_str()).size()));
  if ((info.flag & kUtf8NameFlag) || IsUtf8(raw)) {
    m_name = kyWStr_C(kyUtf8ToWcs(raw.c_str()).c_str());
  } else {
    std::u16string w;
    for (unsigned char c : raw) w += char16_t(c);
    m_name = kyWStr_C(w.c_str());
  }
  m_size = info.uncompressed_size;
  return true;
}

bool prjZipReader_C::IsFolder() const
{
  int n = m_name.GetLength();
  kyWChar last = n > 0 ? m_name.GetAt(n - 1) : 0;
  return last == u'/' || last == u'\\';
}

namespace {

// Makes the missing levels from root (which exists) down to dir, each only
// the user's (0700): entries unpack into the program's own project folders.
bool MakePrivateDirs(std::string root, const std::string& dir)
{
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (dir == root) return true;
  if (dir.compare(0, root.size() + 1, root + "/") != 0) return false;
  for (size_t at = root.size() + 1;; ++at) {
    at = dir.find('/', at);
    const std::string level = dir.substr(0, at);
    plat::FileEntry e;
    if (!plat::Files().CreatePrivateDir(level) &&
        !(plat::LastError() == EEXIST && plat::Files().Stat(level, e) && (e.attributes & plat::kAttrDirectory)))
      return false;
    if (at == std::string::npos) return true;
  }
}

}  // namespace

bool prjZipReader_C::ExtractCurrent(const kyWChar* folder)
{
  m_writeFailed = false;
  if (!m_unz || m_current < 0) return false;
  kyPath_C target;
  if (!prjEntryTarget(folder, m_name.GetBuffer(), target)) return false;
  std::string out = kyWcsToUtf8(target.GetBuffer());
  auto unwritten = [this](int err) {
    if (err) plat::SetLastError(uint32_t(err));
    m_writeFailed = true;
    return false;
  };
  if (IsFolder()) return MakePrivateDirs(kyWcsToUtf8(folder), out) || unwritten(0);

  size_t slash = out.find_last_of('/');
  std::string dir = out.substr(0, slash);
  if (!MakePrivateDirs(kyWcsToUtf8(folder), dir)) return unwritten(0);

  unzFile uf = static_cast<unzFile>(m_unz);
  if (unzOpenCurrentFile(uf) != UNZ_OK) return false;
  std::string temp = dir + "/" + plat::SaveTempPrefix(out.substr(slash + 1)) + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    const int err = errno;
    unzCloseCurrentFile(uf);
    return unwritten(err);
  }
  // mkstemp makes the file private (0600), as everything in the program's
  // own folders is, and so it stays.
  bool ok = true;
  int writeError = 0;
  uint64_t written = 0;
  std::vector<unsigned char> buf(kBlock);
  for (;;) {
    int got = unzReadCurrentFile(uf, buf.data(), unsigned(buf.size()));
    if (got == 0) break;
    // More data than the entry declares is damage (or a bomb): stop there.
    if (got < 0 || (written += unsigned(got)) > m_size) {
      ok = false;
      break;
    }
    for (int off = 0; off < got && ok;) {
      ssize_t w = ::write(fd, buf.data() + off, size_t(got - off));
      if (w <= 0) {
        writeError = w < 0 ? errno : ENOSPC;
        ok = false;
      } else {
        off += int(w);
      }
    }
    if (!ok) break;
  }
  // Closing the entry checks its checksum.
  if (unzCloseCurrentFile(uf) != UNZ_OK) ok = false;
  if (written != m_size) ok = false;
  if (::close(fd) != 0 && !writeError) {
    writeError = errno;
    ok = false;
  }
  // Data read whole that cannot take the target's place failed the target.
  const bool readWhole = ok;
  if (ok) ok = plat::Files().Rename(temp, out);
  if (!ok) unlink(temp.c_str());
  if (writeError) return unwritten(writeError);
  if (readWhole && !ok) return unwritten(0);
  return ok;
}
