/*
 * Describes a file by path, size and attributes, cuts the path into its parts, computes two sums
 * over the content, and keeps lists of such descriptions. Create must come first, since the sums
 * read up to the size recorded there. Both sums share i_Read, which goes on from the count of
 * bytes already taken, so a read can be done in stages or cancelled and resumed. Sorted insertion
 * expects the list to be in the requested order already.
 */
#include "CFileInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "kyUnicode.h"
#include "platFileOps.h"

namespace {

std::u16string_view PathView(const kyWStr_C& s)
{
  return std::u16string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

// Where the directory part starts (after a drive "X:") and where the name starts.
void SplitAt(std::u16string_view p, size_t& dirStart, size_t& nameStart)
{
  dirStart = 0;
  // Only one ASCII letter and a colon make a drive: "C:a.txt" gives 2 for both starts, so the
  // directory is empty and the name is "a.txt".
  if (p.size() >= 2 && p[1] == u':' &&
      ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')))
    dirStart = 2;
  size_t slash = p.find_last_of(kyPathSep);
  nameStart = (slash == std::u16string_view::npos || slash < dirStart) ? dirStart : slash + 1;
}

kyWStr_C PathStr(std::u16string_view s)
{
  kyWStr_C out;
  if (!s.empty())
    out.AssignN(s.data(), static_cast<int>(s.size()));
  return out;
}

// Table of the reflected CRC-32, eight single-bit steps per byte value. For i = 128 seven shifts
// bring c to 1, and the eighth step makes it 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Must stay a multiple of 4, or GetChecksum would cut its 4-byte words at the block ends.
constexpr size_t kBlock = 16384;

}  // namespace

// ---- CFileInfo ----------------------------------------------------------------

void CFileInfo::Create(const plat::FileEntry& entry, const kyWChar* folder, intptr_t userValue)
{
  // folder must already end in a separator, as the name is appended directly.
  m_path = folder;
  m_path.Append(kyUtf8ToWcs(entry.name.c_str()).c_str());
  m_attributes = entry.attributes;
  m_size = entry.size;
  m_userValue = userValue;
  // The next read starts at the first byte again; the sums themselves are set anew only by a call
  // with reset.
  m_crcDone = 0;
  m_sumDone = 0;
}

void CFileInfo::Create(const kyWChar* path, intptr_t userValue)
{
  std::u16string_view p(path ? path : u"");
  size_t slash = p.find_last_of(kyPathSep);
  size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  std::u16string folder(p.substr(0, nameStart));
  std::string name = kyWcsToUtf8(p.data() + nameStart, static_cast<ptrdiff_t>(p.size() - nameStart));
  // A path that ends in a separator names no file; like the failed lookups below, it leaves the
  // object as it was.
  if (name.empty())
    return;
  plat::FileEntry found;
  if (plat::HasWildcards(name)) {
    std::vector<plat::FileEntry> entries;
    std::string dir = kyWcsToUtf8(folder.c_str());
    if (!plat::Files().ListDir(dir.empty() ? std::string(".") : dir, entries))
      return;
    const plat::FileEntry* first = nullptr;
    // Several names can match; the smallest is taken, so the choice does not depend on the order
    // of the listing.
    for (const plat::FileEntry& e : entries)
      if (plat::WildcardMatch(e.name, name) && (!first || e.name < first->name))
        first = &e;
    if (!first)
      return;
    found = *first;
  } else {
    if (!plat::Files().Stat(kyWcsToUtf8(p.data(), static_cast<ptrdiff_t>(p.size())), found))
      return;
    found.name = name;
  }
  Create(found, folder.c_str(), userValue);
}

kyWStr_C CFileInfo::GetFileDrive() const
{
  size_t dirStart, nameStart;
  SplitAt(PathView(m_path), dirStart, nameStart);
  return PathStr(PathView(m_path).substr(0, dirStart));
}

kyWStr_C CFileInfo::GetFileDir() const
{
  size_t dirStart, nameStart;
  SplitAt(PathView(m_path), dirStart, nameStart);
  return PathStr(PathView(m_path).substr(dirStart, nameStart - dirStart));
}

kyWStr_C CFileInfo::GetFileTitle() const
{
  size_t dirStart, nameStart;
  SplitAt(PathView(m_path), dirStart, nameStart);
  std::u16string_view name = PathView(m_path).substr(nameStart);
  // Without a dot find_last_of gives npos and the whole name is kept; "a.tar.gz" gives "a.tar",
  // and ".rc" an empty title.
  return PathStr(name.substr(0, name.find_last_of(u'.')));
}

kyWStr_C CFileInfo::GetFileExt() const
{
  size_t dirStart, nameStart;
  SplitAt(PathView(m_path), dirStart, nameStart);
  std::u16string_view name = PathView(m_path).substr(nameStart);
  size_t dot = name.find_last_of(u'.');
  return dot == std::u16string_view::npos ? kyWStr_C() : PathStr(name.substr(dot));
}

kyWStr_C CFileInfo::GetFileName() const
{
  size_t dirStart, nameStart;
  SplitAt(PathView(m_path), dirStart, nameStart);
  return PathStr(PathView(m_path).substr(nameStart));
}

uint64_t CFileInfo::i_Limit(uint64_t limit) const
{
  // Rounds up to whole 4-byte words, 10 to 12, so that a later stage resumes at the start of a
  // word. 0 means the whole file, as does a limit so large that the addition wraps.
  uint64_t rounded = (limit + 3) & ~uint64_t(3);
  return (rounded == 0 || rounded > m_size) ? m_size : rounded;
}

// Reads from done up to the limit in blocks and hands each to take; true when
// the file was opened.
template <typename Take>
bool CFileInfo::i_Read(uint64_t limit, uint64_t& done, const std::atomic<int32_t>* cancel,
                       std::atomic<uint32_t>* progress, Take take)
{
  // Also false when nothing is left to read, which GetCrc relies on to complement its result only
  // once.
  if (done >= limit)
    return false;
  FILE* f = plat::FopenRegular(kyWcsToUtf8(m_path.GetBuffer()));
  if (!f)
    return false;
  if (fseeko(f, static_cast<off_t>(done), SEEK_SET) == 0) {
    std::vector<unsigned char> block(kBlock);
    while (done < limit) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, limit - done));
      size_t got = std::fread(block.data(), 1, want, f);
      if (got == 0)
        break;
      // Checked before the block is used: a block dropped here is not counted in done, so the next
      // call without reset reads it again.
      if (cancel && cancel->load(std::memory_order_acquire) != 0)
        break;
      take(block.data(), got);
      done += got;
      if (progress)
        progress->fetch_add(static_cast<uint32_t>(got), std::memory_order_acq_rel);
    }
  }
  std::fclose(f);
  return true;
}

uint32_t CFileInfo::GetChecksum(uint64_t limit, bool reset, const std::atomic<int32_t>* cancel,
                                std::atomic<uint32_t>* progress)
{
  limit = i_Limit(limit);
  if (reset) {
    m_sum = 0;
    m_sumDone = 0;
  }
  i_Read(limit, m_sumDone, cancel, progress, [this](const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i += 4) {
      // Little-endian on every machine, with missing bytes at the end of the file taken as 0: 01
      // 02 03 gives 0x00030201.
      uint32_t w = 0;
      for (size_t k = 0; k < 4 && i + k < n; ++k)
        w |= static_cast<uint32_t>(p[i + k]) << (8 * k);
      m_sum += w;
    }
  });
  return m_sum;
}

uint32_t CFileInfo::GetCrc(uint64_t limit, bool reset, const std::atomic<int32_t>* cancel,
                           std::atomic<uint32_t>* progress)
{
  limit = i_Limit(limit);
  if (reset) {
    m_crc = 0xFFFFFFFF;
    m_crcDone = 0;
  }
  bool opened = i_Read(limit, m_crcDone, cancel, progress, [this](const unsigned char* p, size_t n) {
    uint32_t c = m_crc;
    for (size_t i = 0; i < n; ++i)
      c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    m_crc = c;
  });
  // The final complement waits for the last byte; until then the raw register is returned and the
  // next stage goes on from it. For a larger file, 4096 bytes first and then limit 0 without reset
  // give the same value as one pass.
  if (opened && m_crcDone >= m_size)
    m_crc = ~m_crc;
  return m_crc;
}

// ---- CFileInfoArray -----------------------------------------------------------

CFileInfoArray::CFileInfoArray()
{
  m_items.reserve(50);
}

CFileInfoArray::~CFileInfoArray() = default;

int CFileInfoArray::i_Insert(const CFileInfo& info, int sortMode, int from)
{
  std::u16string_view path(info.GetFilePath());
  auto before = [&](const CFileInfo& e) {
    switch (sortMode) {
    case FI_SORT_SIZE_ASC:
      return e.GetLength64() < info.GetLength64();
    case FI_SORT_SIZE_DESC:
      return e.GetLength64() > info.GetLength64();
    case FI_SORT_PATH_ASC:
      return std::u16string_view(e.GetFilePath()) < path;
    default:
      return std::u16string_view(e.GetFilePath()) > path;
    }
  };
  if (sortMode < FI_SORT_SIZE_ASC || sortMode > FI_SORT_PATH_DESC) {
    m_items.push_back(info);
    return GetSize() - 1;
  }
  size_t i = static_cast<size_t>(from);
  // Stops at the first entry not strictly before the new one, so equal ones end up behind it: size
  // 20 put into 10, 20, 30 gets index 1.
  while (i < m_items.size() && before(m_items[i]))
    ++i;
  m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(i), info);
  return static_cast<int>(i);
}

int CFileInfoArray::AddFileInfo(const CFileInfo& info, int sortMode)
{
  return i_Insert(info, sortMode, 0);
}

int CFileInfoArray::AddFile(const kyWChar* path, int sortMode)
{
  CFileInfo info;
  info.Create(path, 0);
  return AddFileInfo(info, sortMode);
}

int CFileInfoArray::AddDir(const kyWChar* folder, const kyWChar* mask)
{
  kyWStr_C dir(folder);
  if (!dir.IsEmpty() && dir.GetAt(dir.GetLength() - 1) != kyPathSep)
    dir.AppendChar(kyPathSep);
  std::string u8 = kyWcsToUtf8(dir.GetBuffer());
  std::string m = kyWcsToUtf8(mask);
  std::vector<plat::FileEntry> entries;
  if (!plat::Files().ListDir(u8.empty() ? std::string(".") : u8, entries))
    return 0;
  std::vector<CFileInfo> found;
  for (const plat::FileEntry& e : entries) {
    bool isDir = (e.attributes & plat::kAttrDirectory) != 0;
    // Folders are taken whatever the mask, except "." and ".."; files need a match, and an empty
    // mask takes no files.
    if (isDir ? (e.name == "." || e.name == "..") : (m.empty() || !plat::WildcardMatch(e.name, m)))
      continue;
    found.emplace_back();
    found.back().Create(e, dir.GetBuffer(), 0);
  }
  // In ascending order each entry's place lies at or after the previous one's,
  // so the scan need not start again from the front: the places are the ones
  // the plain insertion would find, without its quadratic cost.
  std::stable_sort(found.begin(), found.end(), [](const CFileInfo& a, const CFileInfo& b) {
    return std::u16string_view(a.GetFilePath()) < std::u16string_view(b.GetFilePath());
  });
  int from = 0;
  for (const CFileInfo& info : found)
    from = i_Insert(info, FI_SORT_PATH_ASC, from);
  return static_cast<int>(found.size());
}

// The reference points into the list's storage, so a later insertion can leave it dangling.
const CFileInfo& CFileInfoArray::GetAt(int index) const
{
  KY_ASSERT(index >= 0 && index < GetSize(), "base\\kyUtil\\fileinfo");
  return m_items[static_cast<size_t>(index)];
}

CFileInfo& CFileInfoArray::GetAt(int index)
{
  KY_ASSERT(index >= 0 && index < GetSize(), "base\\kyUtil\\fileinfo");
  return m_items[static_cast<size_t>(index)];
}
