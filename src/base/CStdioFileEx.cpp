// Buffered text file and its encoding-aware extension; 8-bit code pages.
#include "CStdioFileEx.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kySys.h"
#include "kyUnicode.h"
#include "platFileOps.h"

namespace {

// ---- 8-bit code pages -------------------------------------------------------

constexpr int kCp1252 = 1252;
constexpr int kCpLatin1 = 28591;
constexpr int kCpAscii = 20127;

// Code page -1 becomes 1252 and the four supported pages pass through. Anything else, 28605
// included, becomes 0, which the conversion functions report as a failure.
int Resolve(int codePage)
{
  if (codePage == -1)
    return CStdioFileEx::kSystemAnsiCodePage;
  switch (codePage) {
  case CStdioFileEx::kCodePageUtf8:
  case kCp1252:
  case kCpLatin1:
  case kCpAscii:
    return codePage;
  default:
    return 0;
  }
}

char16_t ByteToWide(int cp, unsigned char b)
{
  if (b < 0x80)
    return b;
  if (cp == kCpAscii)
    return static_cast<char16_t>(kyUniReplacement);
  // Windows-1252 differs from Latin-1 just in 0x80..0x9F, so that range goes through the table.
  // Latin-1 bytes there fall through and keep their value as the code unit.
  if (cp == kCp1252 && b < 0xA0)
    return kyCp1252High[b - 0x80];
  return b;
}

// The byte of a code unit in a single-byte code page, or -1.
int WideToByte(int cp, char32_t c)
{
  if (c < 0x80)
    return static_cast<int>(c);
  if (cp == kCpAscii)
    return -1;
  if (cp == kCpLatin1)
    return c <= 0xFF ? static_cast<int>(c) : -1;
  // From U+00A0 to U+00FF the 1252 byte equals the code point. What is left, U+0080..U+009F
  // included, has to be found in the table, where index 5 stands for byte 0x85.
  if (c >= 0xA0 && c <= 0xFF)
    return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kyCp1252High[i] == c)
      return 0x80 + i;
  return -1;
}

// Precomposed Latin letters from a base letter and a combining accent, for
// the composite check of 8-bit output.
struct Composite {
  char16_t base;
  char16_t mark;
  char16_t composed;
};
// Lower-case pairs are derived in Compose, so the table holds capitals. The exception is y with
// U+0308: its capital is U+0178 and its small form U+00FF, which neither offset there yields.
const Composite kComposites[] = {
    {u'A', 0x300, 0xC0}, {u'A', 0x301, 0xC1}, {u'A', 0x302, 0xC2}, {u'A', 0x303, 0xC3},
    {u'A', 0x308, 0xC4}, {u'A', 0x30A, 0xC5}, {u'C', 0x327, 0xC7}, {u'E', 0x300, 0xC8},
    {u'E', 0x301, 0xC9}, {u'E', 0x302, 0xCA}, {u'E', 0x308, 0xCB}, {u'I', 0x300, 0xCC},
    {u'I', 0x301, 0xCD}, {u'I', 0x302, 0xCE}, {u'I', 0x308, 0xCF}, {u'N', 0x303, 0xD1},
    {u'O', 0x300, 0xD2}, {u'O', 0x301, 0xD3}, {u'O', 0x302, 0xD4}, {u'O', 0x303, 0xD5},
    {u'O', 0x308, 0xD6}, {u'U', 0x300, 0xD9}, {u'U', 0x301, 0xDA}, {u'U', 0x302, 0xDB},
    {u'U', 0x308, 0xDC}, {u'Y', 0x301, 0xDD}, {u'S', 0x30C, 0x160}, {u'Z', 0x30C, 0x17D},
    {u'Y', 0x308, 0x178}, {u'y', 0x308, 0xFF},
};

// Returns 0 when the pair has no entry. For example, e with U+0301 matches the E entry 0xC9 and
// gives 0xC9 + 0x20 = 0xE9, and s with U+030C gives 0x160 + 1 = 0x161.
char16_t Compose(char16_t base, char16_t mark)
{
  for (const Composite& k : kComposites) {
    if (k.mark != mark)
      continue;
    if (k.base == base)
      return k.composed;
    // Lower-case partners: U+00E0.. are U+00C0.. + 0x20, U+0161/U+017E are +1.
    if (base >= u'a' && base <= u'z' && k.base == base - 0x20 && k.composed != 0x178)
      return static_cast<char16_t>(k.composed < 0x100 ? k.composed + 0x20 : k.composed + 1);
  }
  return 0;
}

bool IsCombining(char16_t c) { return c >= 0x300 && c <= 0x36F; }

// Converts to the code page; out NULL only counts. Returns the byte count.
size_t Encode(const kyWChar* s, int cp, char* out)
{
  if (cp == CStdioFileEx::kCodePageUtf8) {
    std::string u = kyWcsToUtf8(s);
    if (out)
      std::memcpy(out, u.data(), u.size());
    // No terminator is written or counted here, in either branch. WideToMulti adds it and
    // GetRequiredMultiByteLength counts it.
    return u.size();
  }
  size_t n = 0;
  for (size_t i = 0; s[i]; ++i) {
    char32_t c = s[i];
    int b = -1;
    // Looking at s[i + 1] stays inside the text, because s[i] is not the terminator; at worst the
    // terminator itself is read, and it matches neither test.
    if (kyIsHighSurrogate(c) && kyIsLowSurrogate(s[i + 1])) {
      ++i;  // one character outside the BMP: one replacement
    } else if (IsCombining(s[i + 1])) {
      // The mark is consumed only if the composed letter fits the code page. With 1252, e and
      // U+0301 become the single byte 0xE9. With ASCII the e is written alone and the mark becomes
      // "#" on the next round.
      char16_t composed = Compose(s[i], s[i + 1]);
      int cb = composed ? WideToByte(cp, composed) : -1;
      if (cb >= 0) {
        b = cb;
        ++i;
      } else {
        b = WideToByte(cp, c);
      }
    } else {
      b = WideToByte(cp, c);
    }
    if (out)
      out[n] = b < 0 ? '#' : static_cast<char>(b);
    ++n;
  }
  return n;
}

// The caller may pass NULL when it does not want the reason. Errors without a case of their own,
// such as the EBUSY of a second open, become genericException.
void FillError(CFileError* err, int osError)
{
  if (!err)
    return;
  err->m_osError = osError;
  switch (osError) {
  case ENOENT:
    err->m_cause = CFileError::fileNotFound;
    break;
  case ENOTDIR:
  case ENAMETOOLONG:
    err->m_cause = CFileError::badPath;
    break;
  case EMFILE:
  case ENFILE:
    err->m_cause = CFileError::tooManyOpenFiles;
    break;
  case EACCES:
  case EPERM:
  case EISDIR:
  case EROFS:
    err->m_cause = CFileError::accessDenied;
    break;
  case ENOSPC:
    err->m_cause = CFileError::diskFull;
    break;
  default:
    err->m_cause = CFileError::genericException;
    break;
  }
}

}  // namespace

// ---- CStdioFile -------------------------------------------------------------

CStdioFile::~CStdioFile() { Close(); }

bool CStdioFile::Open(const kyWChar* path, unsigned flags, CFileError* err)
{
  if (err)
    *err = CFileError();
  // A second open is refused and leaves the current stream as it was; Close must come first.
  if (m_pStream) {
    FillError(err, EBUSY);
    return false;
  }
  if (!path || !*path) {
    FillError(err, ENOENT);
    return false;
  }
  int oflags = O_CLOEXEC;
  // modeReadWrite is tested before modeWrite, so it wins if both are set.
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeCreate)
    oflags |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);

  // The stream mode as the framework chooses it: a write open of an existing
  // file, or a create that keeps the content, appends.
  std::string mode;
  if (flags & modeCreate)
    mode = (flags & modeNoTruncate) ? "a" : "w";
  else if (flags & modeWrite)
    mode = "a";
  else
    mode = "r";
  // A "+" is added when the flags ask for both directions: modeReadWrite alone gives "r+b",
  // modeCreate with modeWrite "wb", and modeCreate with modeReadWrite "w+b". fdopen does not
  // truncate for "w"; the O_TRUNC above does that.
  if ((mode[0] == 'r' && (flags & modeReadWrite)) || (mode[0] != 'r' && !(flags & modeWrite)))
    mode += '+';
  mode += 'b';

  const std::string utf8 = kyWcsToUtf8(path);
  // A file opened only for reading is a regular file: a FIFO or a device
  // would block or never end.
  const bool readOnly = (oflags & O_ACCMODE) == O_RDONLY && !(flags & modeCreate);
  // The read-only test comes first, so modePrivate has no effect on a plain read. The ordinary
  // open creates with 0666 less the umask.
  int fd = readOnly                   ? plat::OpenRegularFile(utf8)
           : (flags & modePrivate) ? plat::OpenPrivateFile(utf8, oflags & (O_RDWR | O_TRUNC | O_APPEND))
                                   : ::open(utf8.c_str(), oflags, 0666);
  if (fd < 0) {
    FillError(err, errno);
    return false;
  }
  struct stat st {};
  // POSIX lets a directory be opened for reading, so it has to be turned away here. FillError maps
  // EISDIR to accessDenied.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    FillError(err, EISDIR);
    return false;
  }
  FILE* f = fdopen(fd, mode.c_str());
  if (!f) {
    // errno is saved first because close may overwrite it. The descriptor is still ours to close,
    // as no stream took it over; after a successful fdopen, fclose closes it.
    int e = errno;
    ::close(fd);
    FillError(err, e);
    return false;
  }
  m_pStream = f;
  return true;
}

// Closing a closed file succeeds. The pointer is cleared even when fclose fails, because the
// stream can't be used or closed again after that call.
bool CStdioFile::Close()
{
  if (!m_pStream)
    return true;
  bool ok = std::fclose(m_pStream) == 0;
  m_pStream = nullptr;
  return ok;
}

bool CStdioFile::Write(const void* data, size_t n)
{
  if (!m_pStream)
    return false;
  // fwrite fills a buffer, so true does not yet mean the bytes reached the file; a late failure
  // such as a full disk may show up only in the result of Close.
  return n == 0 || std::fwrite(data, 1, n, m_pStream) == n;
}

uint64_t CStdioFile::GetPosition() const
{
  // A closed file and a failed ftell both give 0, the same as the start of the file.
  if (!m_pStream)
    return 0;
  long pos = std::ftell(m_pStream);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t CStdioFile::GetLength() const
{
  if (!m_pStream)
    return 0;
  // The length is found by seeking to the end, which also flushes buffered writes so that they
  // count. The old position is then restored, so reading or writing can go on where it was.
  long pos = std::ftell(m_pStream);
  if (pos < 0 || std::fseek(m_pStream, 0, SEEK_END) != 0)
    return 0;
  long end = std::ftell(m_pStream);
  std::fseek(m_pStream, pos, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool CStdioFile::WriteString(const kyWChar* text)
{
  if (!m_pStream)
    return false;
  int n = kyWcsLen(text);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    // The low byte goes first whatever the byte order of the machine: U+20AC is written as AC 20.
    bytes.push_back(static_cast<char>(text[i] & 0xFF));
    bytes.push_back(static_cast<char>(text[i] >> 8));
  }
  return Write(bytes.data(), bytes.size());
}

bool CStdioFile::ReadString(kyWStr_C& out)
{
  out.Empty();
  if (!m_pStream)
    return false;
  std::u16string line;
  for (;;) {
    int lo = std::getc(m_pStream);
    int hi = lo == EOF ? EOF : std::getc(m_pStream);
    // An odd last byte is dropped. Units read before the end of the file still form a last line
    // without LF.
    if (hi == EOF)
      break;
    char16_t c = static_cast<char16_t>(lo | (hi << 8));
    line.push_back(c);
    if (c == u'\n')
      break;
  }
  // A blank line still holds its LF at this point, so it returns true with an empty text; false
  // means nothing was left to read. A CR before the LF is kept here and removed by
  // CStdioFileEx::ReadString.
  if (line.empty())
    return false;
  if (line.back() == u'\n')
    line.pop_back();
  out.AssignN(line.data(), static_cast<int>(line.size()));
  return true;
}

// ---- CStdioFileEx -----------------------------------------------------------

CStdioFileEx::CStdioFileEx(const kyWChar* path, unsigned flags)
{
  // This must run before the open: it may change flags in place, and it sets the members that the
  // string calls later use to choose the encoding.
  ProcessFlags(path, flags);
  CStdioFile::Open(path, flags, nullptr);
}

CStdioFileEx::~CStdioFileEx() = default;

unsigned CStdioFileEx::ProcessFlags(const kyWChar* path, unsigned& flags)
{
  m_bIsUnicodeText = false;
  // The file is probed only for a typeText open without modeCreate or modeWrite. Without typeText,
  // a UTF-16LE file is read as 8-bit text.
  if ((flags & typeText) && !(flags & (modeCreate | modeWrite))) {
    m_bIsUnicodeText = IsFileUnicode(path);
    if (m_bIsUnicodeText)
      flags = (flags & ~static_cast<unsigned>(typeText)) | typeBinary;
  }
  m_nFlags = flags;
  return flags;
}

bool CStdioFileEx::Open(const kyWChar* path, unsigned flags, CFileError* err)
{
  ProcessFlags(path, flags);
  return CStdioFile::Open(path, flags, err);
}

bool CStdioFileEx::IsFileUnicode(const kyWChar* path)
{
  FILE* f = kyFOpen(path, u"rb");
  if (!f)
    return false;
  unsigned char mark[2];
  bool unicode = std::fread(mark, 1, 2, f) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
  kyFClose(f);
  return unicode;
}

uint64_t CStdioFileEx::GetTextLength() const
{
  if (!m_pStream)
    return 0;
  uint64_t len = GetLength();
  // Takes off the byte-order mark and counts code units: 12 bytes give (12 - 2) / 2 = 5. A
  // character outside the BMP counts as two.
  if (m_bIsUnicodeText)
    return len < 2 ? 0 : (len - 2) / 2;
  return len;
}

bool CStdioFileEx::WriteString(const kyWChar* text)
{
  if (!m_pStream)
    return false;
  if (m_nFlags & modeWriteUnicode) {
    // The mark belongs at the very start, so later calls, which find a position above 0, do not
    // repeat it.
    if (GetPosition() == 0) {
      static const unsigned char kMark[2] = {0xFF, 0xFE};
      if (!Write(kMark, 2))
        return false;
    }
    return CStdioFile::WriteString(text);
  }
  // The count includes the terminator: 0 means an unknown code page and fails, while 1 means an
  // empty text, which succeeds without writing.
  int need = GetRequiredMultiByteLength(text, m_nFileCodePage);
  if (need <= 1)
    return need == 1;
  std::string bytes(static_cast<size_t>(need), '\0');
  int n = WideToMulti(text, bytes.data(), need, m_nFileCodePage);
  return n <= 0 || Write(bytes.data(), static_cast<size_t>(n));
}

bool CStdioFileEx::ReadString(kyWStr_C& out)
{
  if (!m_pStream)
    return false;
  bool got = false;
  if (m_bIsUnicodeText) {
    // The first read has to step over the byte-order mark, or it would become the first character
    // of the line.
    if (GetPosition() == 0) {
      unsigned char mark[2];
      if (std::fread(mark, 1, 2, m_pStream) != 2)
        return false;
    }
    got = CStdioFile::ReadString(out);
  } else {
    // At most 4095 bytes per call; a longer line comes in pieces. A line
    // that converts to nothing (it starts with a NUL) is empty, never the
    // caller's previous line.
    out.Empty();
    char line[4096];
    if (std::fgets(line, sizeof line, m_pStream)) {
      got = true;
      kyWChar wide[4096];
      // In a single-byte page each byte gives one unit, so 4095 bytes and the terminator just fit.
      if (MultiToWide(line, wide, 4096, m_nFileCodePage) > 0)
        out.Assign(wide);
    }
  }
  if (got) {
    int n = out.GetLength();
    const kyWChar* s = out.GetBuffer();
    int cut = 0;
    // One line end is removed. An 8-bit "ab\r\n" loses two characters; a UTF-16LE line has already
    // lost its LF, so "ab\r" loses one.
    if (n >= 2 && s[n - 2] == u'\r' && s[n - 1] == u'\n')
      cut = 2;
    else if (n >= 1 && (s[n - 1] == u'\r' || s[n - 1] == u'\n'))
      cut = 1;
    if (cut) {
      // s points into out's own buffer, so the shortened text is built in a separate string before
      // out is replaced.
      kyWStr_C trimmed;
      trimmed.AssignN(s, n - cut);
      out = std::move(trimmed);
    }
  }
  return got;
}

int CStdioFileEx::GetUserAnsiCodePage()
{
  // The empty name takes the locale from the user's environment, and a separate locale object
  // leaves the program's own locale unchanged.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0))
    return 0;
  // The name is copied because the returned text may not outlive freelocale.
  std::string cs = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  for (char& c : cs)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  if (cs == "UTF-8" || cs == "UTF8")
    return kCodePageUtf8;
  if (cs == "CP1252" || cs == "WINDOWS-1252")
    return kCp1252;
  if (cs == "ISO-8859-1" || cs == "ISO8859-1")
    return kCpLatin1;
  if (cs == "ISO-8859-15" || cs == "ISO8859-15")
    return 28605;
  if (cs == "ANSI_X3.4-1968" || cs == "ASCII" || cs == "US-ASCII")
    return kCpAscii;
  return 0;
}

int CStdioFileEx::MultiToWide(const char* bytes, kyWChar* out, int capacity, int codePage)
{
  if (out && capacity > 0)
    out[0] = 0;
  const int cp = Resolve(codePage);
  if (!bytes || !out || capacity <= 0 || cp == 0)
    return 0;
  std::u16string w;
  if (cp == kCodePageUtf8) {
    w = kyUtf8ToWcs(bytes);
  } else {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p)
      w.push_back(ByteToWide(cp, *p));
  }
  // The result is all or nothing: "abc" needs a capacity of 4, and with 3 the output stays empty.
  // An empty input also returns 0, so 0 alone does not prove a failure.
  if (w.size() + 1 > static_cast<size_t>(capacity))
    return 0;
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(kyWChar));
  return static_cast<int>(w.size());
}

int CStdioFileEx::WideToMulti(const kyWChar* wide, char* out, int capacity, int codePage)
{
  if (out && capacity > 0)
    out[0] = 0;
  const int cp = Resolve(codePage);
  if (!wide || !out || capacity <= 0 || cp == 0)
    return 0;
  // The first pass only counts. The second writes without checking bounds, so the capacity test
  // between them must stay, and both passes must produce the same count.
  size_t n = Encode(wide, cp, nullptr);
  if (n + 1 > static_cast<size_t>(capacity))
    return 0;
  Encode(wide, cp, out);
  out[n] = 0;
  return static_cast<int>(n);
}

int CStdioFileEx::GetRequiredMultiByteLength(const kyWChar* wide, int codePage)
{
  const int cp = Resolve(codePage);
  if (cp == 0)
    return 0;
  // NULL counts as an empty text and needs 1. "A" followed by U+20AC needs 1 + 3 + 1 = 5 bytes in
  // UTF-8 but 1 + 1 + 1 = 3 in a single-byte page.
  return static_cast<int>(Encode(wide ? wide : u"", cp, nullptr)) + 1;
}
