/*
 * Reads, unpacks and writes an archive laid out as a fixed-size header, a table of fixed-size
 * entries, then the files' bytes one after another. The reading functions share no state: each
 * opens the archive by its path again, and ExtractArchive drives them entry by entry, from the
 * header's count to a target path to the unpacked file. The writer works in two steps: adding
 * records names and sizes in a table held in memory, and WriteArchive later computes the offsets
 * and reads the files again. The base folder therefore has to be set before the first AddFile and
 * stay the same until the archive is written.
 */
#include "CFileTar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NameList.h"
#include "kyEndian.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "platSaveFile.h"

namespace {

struct File {
  FILE* f = nullptr;
  // Reads take regular files only: a FIFO or a device would block or never end.
  File(const std::string& path, const char* mode)
      : f(std::strcmp(mode, "rb") == 0 ? plat::FopenRegular(path) : std::fopen(path.c_str(), mode))
  {
  }
  ~File()
  {
    if (f) std::fclose(f);
  }
  explicit operator bool() const { return f != nullptr; }
};

// Gives 0 when the size can't be had or the file is not a regular one, so the limits computed from
// it admit no entries.
uint64_t SizeOf(FILE* f)
{
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// Fields are picked by byte offset and little-endian order, so neither struct padding nor the
// host's byte order matters. The last text byte is forced to zero because the file need not hold a
// terminator.
void DecodeHeader(const unsigned char* b, TarHeader_S& h)
{
  std::memcpy(h.text, b, kTarHeaderTextSize);
  h.text[kTarHeaderTextSize - 1] = 0;
  h.count = Le32(b + 512);
  h.magic = Le32(b + 516);
}

void EncodeHeader(const TarHeader_S& h, unsigned char* b)
{
  std::memset(b, 0, kTarHeaderSize);
  std::memcpy(b, h.text, kTarHeaderTextSize);
  PutLe32(b + 512, h.count);
  PutLe32(b + 516, h.magic);
}

void DecodeEntry(const unsigned char* b, TarEntry_S& e)
{
  std::memset(&e, 0, sizeof(e));
  e.offset = Le32(b);
  e.size = Le32(b + 4);
  for (int i = 0; i < kTarNameChars; ++i) e.name[i] = kyWChar(Le16(b + 8 + 2 * i));
  e.name[kTarNameChars - 1] = 0;
  std::memcpy(e.text, b + 520, kTarEntryTextSize);
  e.text[kTarEntryTextSize - 1] = 0;
  e.isFolder = b[776];
}

// The buffer is cleared first so that bytes no field covers reach the file as zeros. Name
// characters go low byte first: 0x0142 is stored as 42 01.
void EncodeEntry(const TarEntry_S& e, unsigned char* b)
{
  std::memset(b, 0, kTarEntrySize);
  PutLe32(b, e.offset);
  PutLe32(b + 4, e.size);
  for (int i = 0; i < kTarNameChars; ++i) {
    b[8 + 2 * i] = uint8_t(e.name[i]);
    b[9 + 2 * i] = uint8_t(e.name[i] >> 8);
  }
  std::memcpy(b + 520, e.text, kTarEntryTextSize);
  b[776] = e.isFolder;
}

// A temporary file for the target; its path in temp.
FILE* OpenTempBeside(const std::string& target, std::string& temp)
{
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary file shares the target's folder because a rename can't cross file systems.
  // mkstemp replaces the X's in place, so temp then holds the real path.
  temp = dir + "/" + plat::SaveTempPrefix(name) + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  // A failed fdopen leaves the descriptor open, so it is closed here.
  if (!f) {
    close(fd);
    unlink(temp.c_str());
  }
  return f;
}

// Closes the temporary file and renames it over the target when ok.
bool FinishTemp(FILE* f, const std::string& temp, const std::string& target, bool ok)
{
  // Buffered bytes may fail to reach the disk only at the flush or the close, so both are checked
  // before the rename. The error is recorded only while ok still holds, which keeps an earlier one
  // from being overwritten.
  if (std::fflush(f) != 0 || std::ferror(f)) {
    if (ok) plat::SetLastError(uint32_t(errno));
    ok = false;
  }
  if (std::fclose(f) != 0) {
    if (ok) plat::SetLastError(uint32_t(errno));
    ok = false;
  }
  if (ok) ok = plat::Files().Rename(temp, target);
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

// The header's count is only a claim: if it says 1000 but the bytes after the header hold three
// and a half entries, the result is 3.
uint32_t TarEntryLimit(const TarHeader_S& header, uint64_t fileSize)
{
  uint64_t fit = fileSize > uint64_t(kTarHeaderSize) ? (fileSize - kTarHeaderSize) / kTarEntrySize : 0;
  uint64_t n = header.count;
  if (n > fit) n = fit;
  if (n > uint64_t(kTarMaxEntries)) n = kTarMaxEntries;
  return uint32_t(n);
}

// Returns 1, with header untouched, only when the file can't be opened. A file shorter than the
// header still gives 0, its missing bytes read as zeros.
int ReadArchiveHeader(const kyWChar* path, TarHeader_S& header)
{
  File in(kyWcsToUtf8(path), "rb");
  if (!in) return 1;
  unsigned char b[kTarHeaderSize] = {};
  (void)std::fread(b, 1, sizeof(b), in.f);
  DecodeHeader(b, header);
  return 0;
}

int ReadArchiveEntry(const kyWChar* path, TarEntry_S& entry, int n)
{
  File in(kyWcsToUtf8(path), "rb");
  if (!in) return 1;
  unsigned char b[kTarHeaderSize] = {};
  (void)std::fread(b, 1, sizeof(b), in.f);
  TarHeader_S h;
  DecodeHeader(b, h);
  uint32_t count = TarEntryLimit(h, SizeOf(in.f));
  if (count == 0) return 1;
  // Reading the table entry by entry and stopping after n ends at entry n,
  // or at the last one for a number outside 1 .. count.
  uint32_t k = (n >= 1 && uint32_t(n) <= count) ? uint32_t(n) : count;
  unsigned char e[kTarEntrySize];
  // Entry numbers start at 1, so entry 3 lies two entry sizes past the header.
  if (std::fseek(in.f, long(kTarHeaderSize) + long(k - 1) * kTarEntrySize, SEEK_SET) != 0 ||
      std::fread(e, 1, sizeof(e), in.f) != sizeof(e))
    return 1;
  DecodeEntry(e, entry);
  return 0;
}

// Returns 0 on success. On failure writeFailed tells a target that could not be written (true)
// from an archive that could not be read (false).
int ExtractArchiveEntry(const kyWChar* path, int n, const kyWChar* target, bool* writeFailed)
{
  bool unwritten = false;
  if (!writeFailed) writeFailed = &unwritten;
  *writeFailed = false;
  TarEntry_S entry;
  if (ReadArchiveEntry(path, entry, n) != 0) return 1;
  std::string out = kyWcsToUtf8(target);
  // Entries land in the program's own project folders: ours alone.
  if (entry.isFolder) {
    if (plat::Files().CreatePrivateDir(out)) return 0;
    // A folder entry the archive holds twice is its own doing, not the disk's.
    *writeFailed = plat::LastError() != EEXIST;
    return 1;
  }

  // The range check below adds in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in
  // 32 bits and pass.
  File in(kyWcsToUtf8(path), "rb");
  if (!in) return 1;
  // Data that would run past the end of the file is not taken.
  if (uint64_t(entry.offset) + entry.size > SizeOf(in.f)) return 1;
  if (std::fseek(in.f, long(entry.offset), SEEK_SET) != 0) return 1;
  std::string temp;
  FILE* f = OpenTempBeside(out, temp);
  if (!f) {
    plat::SetLastError(uint32_t(errno));
    *writeFailed = true;
    return 1;
  }
  bool ok = true;
  unsigned char block[kTarCopyBlock];
  for (uint32_t left = entry.size; left > 0 && ok;) {
    size_t want = left < uint32_t(kTarCopyBlock) ? left : size_t(kTarCopyBlock);
    if (std::fread(block, 1, want, in.f) != want) {
      ok = false;
    } else if (std::fwrite(block, 1, want, f) != want) {
      plat::SetLastError(uint32_t(errno));
      ok = false;
      *writeFailed = true;
    }
    left -= uint32_t(want);
  }
  // After a failed copy FinishTemp only removes the temporary file, and writeFailed keeps what the
  // loop set.
  bool readWhole = ok;
  if (FinishTemp(f, temp, out, ok)) return 0;
  // Data read whole that did not reach the disk: the target failed.
  if (readWhole) *writeFailed = true;
  return 1;
}

// Entries that can't be read, get no target or fail to unpack are skipped, and the result is 0
// regardless. They are unpacked in table order, and a file's folder must exist by its turn, since
// its temporary file is made there.
int ExtractArchive(const kyWChar* path, const kyWChar* folder)
{
  TarHeader_S h;
  std::memset(&h, 0, sizeof(h));
  h.magic = kTarMagic;
  ReadArchiveHeader(path, h);
  File in(kyWcsToUtf8(path), "rb");
  uint32_t count = in ? TarEntryLimit(h, SizeOf(in.f)) : 0;
  for (uint32_t k = 1; k <= count; ++k) {
    TarEntry_S entry;
    if (ReadArchiveEntry(path, entry, int(k)) != 0) continue;
    kyPath_C target;
    if (!prjEntryTarget(folder, entry.name, target)) continue;
    ExtractArchiveEntry(path, int(k), target.GetBuffer());
  }
  return 0;
}

// ---- Writer -----------------------------------------------------------------------

CFileTar::CFileTar()
{
  std::memset(&m_header, 0, sizeof(m_header));
  m_header.magic = kTarMagic;
  std::memset(m_entries, 0, sizeof(m_entries));
}

CFileTar::~CFileTar()
{
  for (uint32_t i = 0; i < m_header.count; ++i) kyFree(m_entries[i]);
}

void CFileTar::SetBaseFolder(const kyWChar* folder)
{
  m_baseFolder = prjSetTrailingSlash(folder, 1);
}

// Returns 1 when the text is taken, unlike the adding methods, where 0 is success. A refused text
// leaves the old one in place.
int CFileTar::SetText(const char* text)
{
  if (!text || std::strlen(text) >= size_t(kTarHeaderTextSize)) return 0;
  std::memset(m_header.text, 0, sizeof(m_header.text));
  std::strcpy(m_header.text, text);
  return 1;
}

// Numbers start at 1. The entry stays owned by the writer and is freed with it.
const TarEntry_S* CFileTar::GetEntry(int n) const
{
  return n >= 1 && uint32_t(n) <= m_header.count ? m_entries[n - 1] : nullptr;
}

// The checks come before the allocation, so a refused entry leaves the table unchanged. The offset
// stays unset until WriteArchive, and the name loop copies no terminator, so the block has to
// start out zeroed.
int CFileTar::i_Add(const kyWChar* name, const char* text, uint32_t size, bool folder)
{
  if (m_header.count >= uint32_t(kTarMaxEntries)) return 1;
  if (!name || kyWcsLen(name) >= kTarNameChars) return 1;
  if (text && std::strlen(text) >= size_t(kTarEntryTextSize)) return 1;
  TarEntry_S* e = static_cast<TarEntry_S*>(kyAlloc(sizeof(TarEntry_S), true));
  if (!e) return 1;
  // The format separates the parts of a name with backslashes.
  for (int i = 0; name[i]; ++i) e->name[i] = name[i] == kyPathSep ? u'\\' : name[i];
  if (text) std::strcpy(e->text, text);
  e->size = size;
  e->isFolder = folder ? 1 : 0;
  m_entries[m_header.count++] = e;
  return 0;
}

// Records the size only. The file must still be there, and be no shorter, when WriteArchive copies
// it.
int CFileTar::AddFile(const kyWChar* name, const char* text)
{
  kyPath_C source(m_baseFolder);
  source.AddFile(name);
  File in(kyWcsToUtf8(source.GetBuffer()), "rb");
  if (!in) return 1;
  struct stat st;
  if (fstat(fileno(in.f), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > 0xFFFFFFFFu) return 1;
  return i_Add(name, text, uint32_t(st.st_size), false);
}

int CFileTar::AddFolder(const kyWChar* name, const char* text)
{
  return i_Add(name, text, 0, true);
}

bool CFileTar::i_AppendFile(void* outFile, const TarEntry_S& entry)
{
  FILE* out = static_cast<FILE*>(outFile);
  std::u16string name(entry.name);
  for (char16_t& c : name)
    if (c == u'\\') c = kyPathSep;
  kyPath_C source(m_baseFolder);
  source.AddFile(name.c_str());
  File in(kyWcsToUtf8(source.GetBuffer()), "rb");
  if (!in) return false;
  unsigned char block[kTarCopyBlock];
  // Copies exactly the recorded size, because the offsets already written depend on it: a file
  // that has grown since is cut there, and one that has shrunk fails the archive.
  for (uint32_t left = entry.size; left > 0;) {
    size_t want = left < uint32_t(kTarCopyBlock) ? left : size_t(kTarCopyBlock);
    if (std::fread(block, 1, want, in.f) != want || std::fwrite(block, 1, want, out) != want) return false;
    left -= uint32_t(want);
  }
  return true;
}

int CFileTar::WriteArchive(const kyWChar* path)
{
  plat::FileSaver saver;
  if (!saver.Begin(kyWcsToUtf8(path))) return 1;
  // The stream gets a duplicate descriptor, so closing it below leaves the saver's own open for
  // Commit.
  FILE* f = fdopen(dup(saver.Fd()), "wb");
  if (!f) return 1;
  // Serves for the header as well, so an entry must not be smaller than the header.
  unsigned char b[kTarEntrySize];
  EncodeHeader(m_header, b);
  bool ok = std::fwrite(b, 1, kTarHeaderSize, f) == size_t(kTarHeaderSize);
  // Data starts right after the table. With D as that start, a 10-byte file, a folder and a 5-byte
  // file get offsets D, D+10 and D+10.
  uint64_t offset = kTarHeaderSize + uint64_t(kTarEntrySize) * m_header.count;
  for (uint32_t i = 0; i < m_header.count && ok; ++i) {
    TarEntry_S& e = *m_entries[i];
    // The offset field has 32 bits, so an entry starting past 0xFFFFFFFF fails the archive.
    if (offset > 0xFFFFFFFFu) ok = false;
    e.offset = uint32_t(offset);
    EncodeEntry(e, b);
    ok = ok && std::fwrite(b, 1, kTarEntrySize, f) == size_t(kTarEntrySize);
    offset += e.size;
  }
  // Data must follow in table order, as the offsets were summed that way.
  for (uint32_t i = 0; i < m_header.count && ok; ++i)
    if (!m_entries[i]->isFolder) ok = i_AppendFile(f, *m_entries[i]);
  if (std::fflush(f) != 0 || std::ferror(f)) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok && saver.Commit() ? 0 : 1;
}
