// The program's older multi-file archive format, still read when a project
// archive is not a ZIP file, and its writer CFileTar.
//
// Layout (integers 32-bit little-endian):
//   header, 520 bytes: text (512 bytes, NUL-terminated), entry count (at most
//     1024), magic 0x01AD8C12;
//   entry table: count entries of 780 bytes, numbered from 1: data offset,
//     data size (0 for a folder), name (256 UTF-16LE units, NUL-terminated,
//     parts separated by '\'), entry text (256 bytes), folder flag (1 byte),
//     3 bytes of padding;
//   the entries' data back to back.
// A folder entry comes before the entries inside it.
//
// Archives come from outside, so the reader trusts none of their numbers: the
// count is bounded by the file's size and by 1024, names by their field, and
// an entry whose data runs past the end of the file is not extracted.
#pragma once

#include <cstdint>

#include "kyPath.h"

constexpr uint32_t kTarMagic = 0x01AD8C12;
constexpr int kTarHeaderSize = 520;
constexpr int kTarEntrySize = 780;
constexpr int kTarMaxEntries = 1024;
constexpr int kTarHeaderTextSize = 512;
constexpr int kTarNameChars = 256;
constexpr int kTarEntryTextSize = 256;
// The copy block of the format's reader and writer.
constexpr int kTarCopyBlock = 8092;

struct TarHeader_S {
  char text[kTarHeaderTextSize];
  uint32_t count;
  uint32_t magic;
};

struct TarEntry_S {
  uint32_t offset;
  uint32_t size;
  kyWChar name[kTarNameChars];
  char text[kTarEntryTextSize];
  uint8_t isFolder;
  uint8_t pad[3];
};

// The entry count a header may claim for a file of that size: at most 1024,
// and no more than whole entries fit behind the header.
uint32_t TarEntryLimit(const TarHeader_S& header, uint64_t fileSize);

// Fills the header with zeros and reads the file's first 520 bytes into it (a
// shorter file leaves zeros behind its end). 0, or 1 when the file cannot be
// opened (the header is then untouched).
int ReadArchiveHeader(const kyWChar* path, TarHeader_S& header);
// Entry n (1 to the count; a number outside gives the last entry). 0, or 1
// when the file cannot be opened or holds no entry.
int ReadArchiveEntry(const kyWChar* path, TarEntry_S& entry, int n);
// Makes the folder of a folder entry, or writes the file entry's data to
// target (through a temporary file beside it). 0, or 1 on failure; when
// given, writeFailed tells whether the target could not be written (rather
// than the entry read), LastError() then saying why.
int ExtractArchiveEntry(const kyWChar* path, int n, const kyWChar* target, bool* writeFailed = nullptr);
// Extracts every entry below folder; names that could reach outside it are
// skipped, as are entries that fail. Returns 0.
int ExtractArchive(const kyWChar* path, const kyWChar* folder);

// Writes archives of the older format.
class CFileTar {
public:
  CFileTar();
  virtual ~CFileTar();
  CFileTar(const CFileTar&) = delete;
  CFileTar& operator=(const CFileTar&) = delete;

  // Names of added entries are relative to this folder.
  void SetBaseFolder(const kyWChar* folder);
  // 1 when the text is shorter than 512 bytes and was taken; else 0.
  int SetText(const char* text);
  const char* GetText() const { return m_header.text; }
  int GetCount() const { return static_cast<int>(m_header.count); }
  const TarEntry_S* GetEntry(int n) const;

  // 0, or 1 when the file cannot be read, the table is full, or the name
  // (256 units or more) or the text (256 bytes or more) does not fit.
  int AddFile(const kyWChar* name, const char* text);
  int AddFolder(const kyWChar* name, const char* text);
  // Writes the archive through a temporary file that replaces the target
  // only when complete. Every file contributes exactly the size recorded
  // when it was added, so the offsets hold; 1 when the archive cannot be
  // written or a file can no longer be read whole.
  int WriteArchive(const kyWChar* path);

private:
  int i_Add(const kyWChar* name, const char* text, uint32_t size, bool folder);
  bool i_AppendFile(void* out, const TarEntry_S& entry);

  TarHeader_S m_header;
  TarEntry_S* m_entries[kTarMaxEntries];
  kyPath_C m_baseFolder;
};
