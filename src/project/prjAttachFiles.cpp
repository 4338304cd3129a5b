// Attached files of the open project: files of any kind that its objects
// refer to by name, kept in the project's "attachfile" folder. Entries carry
// a state (0 saved, 1 added, 2 deleted) that the commit applies at saving.
#include <string>
#include <utility>
#include <vector>

#include "CProjectMgr.h"
#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"

namespace {

enum : int32_t { tagSaved = 0, tagAdded = 1, tagDeleted = 2 };

// The highest number tried after the name itself (notes1.txt ... notes3000.txt).
constexpr int kMaxAttachSuffix = 3000;

bool SameName(const kyWStr_C& a, const kyWChar* b)
{
  return plat::EqualNoCase16(a.GetBuffer(), b ? b : u"");
}

}  // namespace

kyPath_C CProjectMgr::GetAttachFilePath(const kyWChar* fileName)
{
  for (int i = 0; i < attachFiles.GetCount(); ++i) {
    int32_t tag = attachFiles.GetTag(i);
    if (tag == tagDeleted || !SameName(attachFiles.GetName(i), fileName)) continue;
    const kyPath_C& folder = tag == tagAdded ? attachWorkingFolder : attachSavedFolder;
    // The file is reached under its spelling on disk; the text asked for is
    // what the caller gets back when the folder holds no other spelling.
    kyWStr_C onDisk = prjResolveFile(folder.GetBuffer(), fileName);
    return prjJoinPath(folder.GetBuffer(), onDisk.IsEmpty() ? fileName : onDisk.GetBuffer(), 0);
  }
  return kyPath_C();
}

bool CProjectMgr::IsAttachNameTaken(const kyWChar* name)
{
  for (int i = 0; i < attachFiles.GetCount(); ++i)
    if (attachFiles.GetTag(i) != tagDeleted && SameName(attachFiles.GetName(i), name)) return true;
  return false;
}

kyWStr_C CProjectMgr::AddAttachFile(const kyWChar* path)
{
  kyPath_C source = prjSetTrailingSlash(path, 0);
  if (!prjIsFile(source.GetBuffer())) return kyWStr_C();
  const kyWChar* b = source.GetBuffer();
  const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
  kyWStr_C fileName(sep ? sep + 1 : b);
  const kyWChar* dot = kyWcsRChr(fileName.GetBuffer(), nullptr, u'.');
  kyWStr_C title = dot ? fileName.Mid(0, static_cast<int>(dot - fileName.GetBuffer())) : fileName;
  kyWStr_C ext(dot ? dot : u"");

  kyWStr_C winner(fileName);
  for (int n = 1; IsAttachNameTaken(winner.GetBuffer()); ++n) {
    if (n > kMaxAttachSuffix) return kyWStr_C();
    winner.Format(u"%s%d%s", title.GetBuffer(), n, ext.GetBuffer());
  }
  kyPath_C target = prjJoinPath(attachWorkingFolder.GetBuffer(), winner.GetBuffer(), 0);
  // A failed copy adds no entry: the name would lead to no file.
  if (!prjCopyFile(source.GetBuffer(), target.GetBuffer())) return kyWStr_C();

  int at = -1;
  for (int i = 0; i < attachFiles.GetCount() && at < 0; ++i)
    if (attachFiles.GetName(i) == winner) at = i;
  if (at >= 0) {
    attachFiles.SetAt(at, winner.GetBuffer(), ext.GetBuffer());
  } else {
    attachFiles.Add(winner.GetBuffer(), ext.GetBuffer());
    at = attachFiles.GetCount() - 1;
  }
  attachFiles.SetTag(at, tagAdded);
  return winner;
}

bool CProjectMgr::DeleteAttachFile(const kyWChar* name)
{
  for (int i = 0; i < attachFiles.GetCount(); ++i) {
    if (SameName(attachFiles.GetName(i), name)) {
      attachFiles.SetTag(i, tagDeleted);
      return true;
    }
  }
  return false;
}

void CProjectMgr::CommitAttachFiles()
{
  for (int i = 0; i < attachFiles.GetCount(); ++i) {
    kyWStr_C name = attachFiles.GetName(i);
    if (attachFiles.GetTag(i) == tagAdded) {
      prjCopyFile(prjJoinPath(attachWorkingFolder.GetBuffer(), name.GetBuffer(), 0).GetBuffer(),
                  prjJoinPath(attachSavedFolder.GetBuffer(), name.GetBuffer(), 0).GetBuffer());
    } else if (attachFiles.GetTag(i) == tagDeleted) {
      // The file of exactly this name first; else one whose title is the name.
      kyPath_C path = prjFileExistsInFolder(attachSavedFolder.GetBuffer(), name.GetBuffer(), 1)
                          ? prjJoinPath(attachSavedFolder.GetBuffer(), name.GetBuffer(), 0)
                          : prjFindFileInFolder(attachSavedFolder.GetBuffer(), name.GetBuffer());
      if (path.IsEmpty()) continue;
      // The working and the saved folder are one folder here: a file that a
      // live entry stands for (a name given out again) stays.
      bool held = false;
      for (int k = 0; k < attachFiles.GetCount() && !held; ++k) {
        if (attachFiles.GetTag(k) == tagDeleted) continue;
        kyWStr_C live = attachFiles.GetName(k);
        const kyPath_C& folder = attachFiles.GetTag(k) == tagAdded ? attachWorkingFolder : attachSavedFolder;
        held = prjSameFile(prjJoinPath(folder.GetBuffer(), live.GetBuffer(), 0).GetBuffer(), path.GetBuffer());
      }
      if (!held) plat::Files().RemoveFile(kyWcsToUtf8(path.GetBuffer()));
    }
  }
  prjListFiles(attachSavedFolder.GetBuffer(), attachFiles, 1);
}

void CProjectMgr::GetLiveAttachFiles(std::vector<std::pair<kyWStr_C, kyPath_C>>& files) const
{
  for (int i = 0; i < attachFiles.GetCount(); ++i) {
    int32_t tag = attachFiles.GetTag(i);
    if (tag == tagDeleted) continue;
    kyWStr_C name = attachFiles.GetName(i);
    const kyPath_C& folder = tag == tagAdded ? attachWorkingFolder : attachSavedFolder;
    files.emplace_back(name, prjJoinPath(folder.GetBuffer(), name.GetBuffer(), 0));
  }
}

bool CProjectMgr::CopyAttachFilesTo(const kyWChar* targetFolder)
{
  bool ok = true;
  std::vector<std::pair<kyWStr_C, kyPath_C>> files;
  GetLiveAttachFiles(files);
  for (const auto& [name, from] : files)
    ok = prjCopyFile(from.GetBuffer(), prjJoinPath(targetFolder, name.GetBuffer(), 0).GetBuffer()) && ok;
  return ok;
}
