// Fuzzes the ZIP archive reader with the input as an archive file, extracted
// entry by entry into a scratch folder the way a project import does.
//
// Checked beyond "no crash":
// - nothing outside the scratch folder changes, and only folders and
//   regular files appear inside it;
// - an archive that cannot be opened leaves the folder as it was, and so
//   does an entry that is refused or damaged (bar the folders made on the
//   way to it): no file, no temporary file;
// - a folder entry gives a folder, a file entry a file.
// Files written are capped at 1 MiB (entries that claim more are skipped, as
// the import refuses such archives up front) and at most 64 entries are
// extracted, so a bomb cannot fill the disk.
#include <cstdint>
#include <fstream>
#include <string>

#include "NameList.h"
#include "kyUnicode.h"
#include "prjZip.h"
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
  static Scratch scratch("zip");
  const fs::path archive = scratch.ResetWithArchive(data, size);
  const std::u16string path = kyUtf8ToWcs(archive.c_str());
  const std::u16string folder = kyUtf8ToWcs(scratch.inside.c_str());

  prjZipReader_C zip;
  if (!zip.Open(path.c_str())) {
    Check(zip.GetCount() == 0 && !zip.GoTo(0));
    Check(Take(scratch.inside).empty());
    scratch.CheckContained();
    scratch.Drop();
    return 0;
  }
  const int count = zip.GetCount() < 64 ? zip.GetCount() : 64;
  for (int i = 0; i < count; ++i) {
    if (!zip.GoTo(i)) break;
    // The import refuses archives that claim too much before it extracts
    // anything; entries past the cap are left as it would leave them.
    if (zip.GetSize() >= (1u << 20)) continue;
    const Snapshot before = Take(scratch.inside);
    const bool done = zip.ExtractCurrent(folder.c_str());
    const Snapshot after = Take(scratch.inside);
    if (!done) {
      Check(OnlyFoldersAdded(before, after));
      continue;
    }
    kyPath_C target;
    Check(prjEntryTarget(folder.c_str(), zip.GetName().GetBuffer(), target));
    const fs::path written = kyWcsToUtf8(target.GetBuffer());
    Check(zip.IsFolder() ? fs::is_directory(fs::symlink_status(written))
                         : fs::is_regular_file(fs::symlink_status(written)));
  }
  zip.Close();
  scratch.CheckContained();
  scratch.Drop();
  return 0;
}
