// CFileInfo describes one directory entry; CFileInfoArray lists a folder into
// an array of them, kept in path order.
//
// Paths use '/' (kyPathSep). Folders are listed through the process's file
// operations (plat::Files()); masks match as Windows masks do, without regard
// to letter case ("*.*" matches every name). Attributes are the Windows ones
// (plat/platFileOps.h); -1 (all bits) while no entry was found.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kyWStr.h"
#include "platFileOps.h"

class CFileInfo {
public:
  CFileInfo() = default;
  CFileInfo(const CFileInfo& other) = default;
  CFileInfo& operator=(const CFileInfo& other) = default;

  // path = folder (ending with '/') + the entry's name.
  void Create(const plat::FileEntry& entry, const kyWChar* folder, intptr_t userValue);
  // The path may hold wildcards in its last name: the first match (in name
  // order) is taken. Nothing found leaves the info unchanged.
  void Create(const kyWChar* path, intptr_t userValue);

  const kyWChar* GetFilePath() const { return m_path.GetBuffer(); }
  // The parts of the standard path split: drive ("C:" when the path starts
  // with a letter and a colon, else ""), directory (with its final '/'),
  // title (name without extension), extension (from the name's last dot).
  kyWStr_C GetFileDrive() const;
  kyWStr_C GetFileDir() const;
  kyWStr_C GetFileTitle() const;
  kyWStr_C GetFileExt() const;
  kyWStr_C GetFileName() const;
  uint64_t GetLength64() const { return m_size; }
  uint32_t GetAttributes() const { return m_attributes; }
  intptr_t GetUserValue() const { return m_userValue; }
  // An info that found nothing (attributes -1) counts as a directory.
  bool IsDirectory() const { return (m_attributes & plat::kAttrDirectory) != 0; }

  // Continue the additive checksum (little-endian 32-bit words) or the CRC-32
  // of the file up to the limit (rounded up to 4; 0 or beyond the size: the
  // whole file), so it can be computed over several calls. A set cancel flag
  // drops the block just read; progress rises by the bytes taken.
  uint32_t GetChecksum(uint64_t limit, bool reset, const std::atomic<int32_t>* cancel,
                       std::atomic<uint32_t>* progress);
  uint32_t GetCrc(uint64_t limit, bool reset, const std::atomic<int32_t>* cancel,
                  std::atomic<uint32_t>* progress);
  uint64_t GetChecksumDone() const { return m_sumDone; }
  uint64_t GetCrcDone() const { return m_crcDone; }

private:
  template <typename Take>
  bool i_Read(uint64_t limit, uint64_t& done, const std::atomic<int32_t>* cancel,
              std::atomic<uint32_t>* progress, Take take);
  uint64_t i_Limit(uint64_t limit) const;

  intptr_t m_userValue = 0;
  kyWStr_C m_path;
  uint32_t m_attributes = plat::kInvalidAttributes;
  uint64_t m_size = 0;
  uint32_t m_sum = 0;
  uint32_t m_crc = 0xFFFFFFFF;
  // Byte counts taken so far; 64-bit, so files of 4 GiB and more work.
  uint64_t m_crcDone = 0;
  uint64_t m_sumDone = 0;
};

// Sort modes of CFileInfoArray::AddFileInfo.
enum CFileInfoSort {
  FI_SORT_NONE = 0,
  FI_SORT_SIZE_ASC = 2,
  FI_SORT_SIZE_DESC = 3,
  FI_SORT_PATH_ASC = 4,
  FI_SORT_PATH_DESC = 5,
};

class CFileInfoArray {
public:
  CFileInfoArray();
  virtual ~CFileInfoArray();

  // Adds the sub-folders (not "." or "..") and the files matching the mask of
  // the folder, in ascending path order; nothing below the sub-folders.
  // Returns the number added.
  int AddDir(const kyWChar* folder, const kyWChar* mask);
  // Inserts a copy before the first element that does not sort before it
  // (modes 2-5), or at the end; returns its index.
  virtual int AddFileInfo(const CFileInfo& info, int sortMode);
  // CFileInfo::Create on a fresh info, then AddFileInfo (an info with an
  // empty path and attributes -1 when nothing matches).
  int AddFile(const kyWChar* path, int sortMode);

  // An index outside 0 .. size - 1 is a failed internal check.
  const CFileInfo& GetAt(int index) const;
  CFileInfo& GetAt(int index);
  const CFileInfo& operator[](int index) const { return GetAt(index); }
  int GetSize() const { return static_cast<int>(m_items.size()); }
  int GetCount() const { return GetSize(); }
  void RemoveAll() { m_items.clear(); }

private:
  int i_Insert(const CFileInfo& info, int sortMode, int from);

  std::vector<CFileInfo> m_items;
};
