// Fuzzes the reader of the older archive format with the input as an archive
// file, extracted entry by entry into a scratch folder the way a project
// import does, and whole through ExtractArchive into a second one.
//
// Checked beyond "no crash":
// - nothing outside the scratch folder changes, and only folders and
//   regular files appear inside it;
// - an entry that is refused (its name, or data beyond the end of the file)
//   leaves the folder exactly as it was;
// - an extracted file holds the entry's bytes of the archive;
// - ExtractArchive leaves the same tree as the entry-by-entry extraction.
// Files written are capped at 1 MiB, so damage cannot fill the disk.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "CFileTar.h"
#include "NameList.h"
#include "kyUnicode.h"
#include "scratch_tree.h"

using namespace fuzzscratch;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  LimitFileSize(1u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;
  static Scratch scratch("tar");
  const fs::path archive = scratch.ResetWithArchive(data, size);
  const std::u16string path = kyUtf8ToWcs(archive.c_str());
  const std::u16string folder = kyUtf8ToWcs(scratch.inside.c_str());

  TarHeader_S header;
  std::memset(&header, 0, sizeof header);
  Check(ReadArchiveHeader(path.c_str(), header) == 0);
  const uint32_t count = TarEntryLimit(header, size);
  Check(count <= uint32_t(kTarMaxEntries) && (count == 0 || kTarHeaderSize + uint64_t(count) * kTarEntrySize <= size));
  for (uint32_t k = 1; k <= count; ++k) {
    TarEntry_S entry;
    Check(ReadArchiveEntry(path.c_str(), entry, int(k)) == 0);
    Check(entry.name[kTarNameChars - 1] == 0);
    const Snapshot before = Take(scratch.inside);
    kyPath_C target;
    const bool named = prjEntryTarget(folder.c_str(), entry.name, target);
    const bool done = named && ExtractArchiveEntry(path.c_str(), int(k), target.GetBuffer()) == 0;
    if (!done) {
      Check(Take(scratch.inside) == before);
    } else if (!entry.isFolder) {
      Check(uint64_t(entry.offset) + entry.size <= size);
      std::ifstream in(kyWcsToUtf8(target.GetBuffer()), std::ios::binary);
      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Check(body.size() == entry.size &&
            std::memcmp(body.data(), data + entry.offset, entry.size) == 0);
    }
  }
  scratch.CheckContained();
  const Snapshot byEntry = Take(scratch.inside);

  // The whole archive at once, into an emptied folder.
  fs::remove_all(scratch.inside);
  fs::create_directories(scratch.inside);
  Check(ExtractArchive(path.c_str(), folder.c_str()) == 0);
  scratch.CheckContained();
  Check(Take(scratch.inside) == byEntry);
  scratch.Drop();
  return 0;
}
