/*
 * Keeps icon files in two folders, one shared by all projects and one belonging to the open
 * project. The shared pool works straight on disk: each call looks the file up or changes it at
 * once. The project pool works through a tagged list instead, so a deletion is only a mark until
 * Commit applies it to the saved folder. Icons pass between the pools as file copies, each side
 * asking the other's singleton for a path. Both need their folders set before use, and the project
 * list is loaded at that moment.
 */
#include "IconMgr.h"

#include <string>

#include "kyUnicode.h"
#include "platFileOps.h"

namespace {

// The file name of a path (after its last separator).
kyWStr_C FileNameOf(const kyWChar* path)
{
  kyPath_C p(path);
  const kyWChar* b = p.GetBuffer();
  const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
  return kyWStr_C(sep ? sep + 1 : b);
}

// The name without its extension (from the last dot).
kyWStr_C TitleOf(const kyWStr_C& name)
{
  // Only the last dot counts: "a.b.png" gives "a.b", and a name without a dot comes back whole.
  const kyWChar* b = name.GetBuffer();
  const kyWChar* dot = kyWcsRChr(b, nullptr, u'.');
  return dot ? name.Mid(0, static_cast<int>(dot - b)) : name;
}

// The dot stays part of the result (".png"), so callers join title and extension without adding
// one; a name without a dot gives an empty string.
kyWStr_C ExtOf(const kyWStr_C& name)
{
  const kyWChar* dot = kyWcsRChr(name.GetBuffer(), nullptr, u'.');
  return kyWStr_C(dot ? dot : u"");
}

// An empty path means an earlier lookup found nothing; it counts as failure, which is how deleting
// an unknown pool icon ends in kErrDelete.
bool RemoveFile(const kyPath_C& path)
{
  return !path.IsEmpty() && plat::Files().RemoveFile(kyWcsToUtf8(path.GetBuffer()));
}

}  // namespace

// ---- System pool ----------------------------------------------------------------

SystemPoolIconMgr& SystemPoolIconMgr::g_IconMgr()
{
  static SystemPoolIconMgr mgr;
  mgr.kind = kSystemPool;
  return mgr;
}

void SystemPoolIconMgr::SetFolder(const kyWChar* appFolder)
{
  folder = prjJoinPath(appFolder, u"icon", 1);
}

// Only the file name is compared, so a different picture of the same name elsewhere on disk also
// counts as present.
bool SystemPoolIconMgr::HasIcon(const kyWChar* imagePath)
{
  kyWStr_C name = FileNameOf(imagePath);
  return !name.IsEmpty() && HasFileName(name.GetBuffer());
}

bool SystemPoolIconMgr::HasFileName(const kyWChar* fileName)
{
  return prjFileExistsInFolder(folder.GetBuffer(), fileName, 1);
}

kyWStr_C SystemPoolIconMgr::AddIcon(const kyWChar* imagePath)
{
  kyWStr_C name = FileNameOf(imagePath);
  // With an empty name the target would be the pool folder itself, so it is refused before any
  // path is built.
  if (name.IsEmpty() || !prjIsFile(imagePath)) return kyWStr_C();
  kyPath_C target = prjJoinPath(folder.GetBuffer(), name.GetBuffer(), 0);
  // The copy goes through a temporary file and replaces the target only when
  // it is complete; a file picked from the pool itself stays as it is.
  if (!prjCopyFile(imagePath, target.GetBuffer())) return kyWStr_C();
  return TitleOf(name);
}

int SystemPoolIconMgr::RenameIcon(const kyWChar* name, const kyWChar* newName)
{
  kyPath_C from = prjFindFileInFolder(folder.GetBuffer(), name);
  if (from.IsEmpty()) return kErrRename;
  kyPath_C to = prjReplaceFileTitle(from.GetBuffer(), newName);
  plat::FileEntry e;
  // Checked before the rename, because a rename may silently replace an existing file. A new name
  // that leads back to the icon's own path is therefore reported as taken too.
  if (plat::Files().Stat(kyWcsToUtf8(to.GetBuffer()), e)) return kErrNameTaken;
  return plat::Files().Rename(kyWcsToUtf8(from.GetBuffer()), kyWcsToUtf8(to.GetBuffer())) ? 0 : kErrRename;
}

bool SystemPoolIconMgr::ImportProjectIcon(const kyWChar* projectIconName)
{
  // The project pool resolves the name, so the file may come from its working or its saved folder;
  // an icon marked deleted has no path and makes the import fail.
  kyPath_C path = ProjectIconMgr::g_IconMgr().GetIconPath(projectIconName);
  kind = kSystemPool;
  return !path.IsEmpty() && !AddIcon(path.GetBuffer()).IsEmpty();
}

int SystemPoolIconMgr::DeleteIcon(const kyWChar* name)
{
  kyPath_C path = prjFindFileInFolder(folder.GetBuffer(), name);
  return RemoveFile(path) ? 0 : kErrDelete;
}

int SystemPoolIconMgr::GetIconList(NameList_C& list)
{
  return prjListFiles(folder.GetBuffer(), list, 1);
}

kyPath_C SystemPoolIconMgr::GetIconPath(const kyWChar* name)
{
  return prjFindFileInFolder(folder.GetBuffer(), name);
}

// ---- Project pool ---------------------------------------------------------------

ProjectIconMgr& ProjectIconMgr::g_IconMgr()
{
  static ProjectIconMgr mgr;
  mgr.kind = kProjectPool;
  return mgr;
}

void ProjectIconMgr::SetFolders(const kyWChar* workingFolder, const kyWChar* saved)
{
  folder = prjJoinPath(workingFolder, u"icon", 1);
  // Must precede the listing below, which reads the saved icon folder set here.
  SetSavedFolder(saved);
  prjListFiles(savedIconFolder.GetBuffer(), icons, 1);
  dirty = false;
}

// Leaves the list and its tags alone: saved entries hold no path, so they resolve below the new
// folder from the next lookup on.
void ProjectIconMgr::SetSavedFolder(const kyWChar* saved)
{
  savedFolder = kyPath_C(saved);
  savedIconFolder = prjJoinPath(saved, u"icon", 1);
}

// A null name is treated as an empty one. Deleted entries are skipped, which frees their names for
// ImportIcon.
bool ProjectIconMgr::HasIconName(const kyWChar* name) const
{
  for (int i = 0; i < icons.GetCount(); ++i)
    if (icons.GetTag(i) != tagDeleted && icons.GetName(i) == (name ? name : u"")) return true;
  return false;
}

kyWStr_C ProjectIconMgr::ImportIcon(const kyWChar* poolIconName)
{
  kyWStr_C candidate(poolIconName);
  // Each try starts again from the pool name: with "pin" and "pin1" in use the result is "pin2",
  // not "pin12".
  for (int n = 1; HasIconName(candidate.GetBuffer()); ++n) candidate.Format(u"%s%d", poolIconName, n);

  kyPath_C source = SystemPoolIconMgr::g_IconMgr().GetIconPath(poolIconName);
  if (source.IsEmpty()) return kyWStr_C();
  kyWStr_C ext = ExtOf(FileNameOf(source.GetBuffer()));
  kyWStr_C fileName;
  fileName.Format(u"%s%s", candidate.GetBuffer(), ext.GetBuffer());
  // A failed copy leaves an entry whose file cannot be found (no path).
  prjCopyFile(source.GetBuffer(), prjJoinPath(folder.GetBuffer(), fileName.GetBuffer(), 0).GetBuffer());

  // The candidate is not live, so a match here can only be a deleted entry. Reusing it keeps one
  // entry per name; a second one would leave a deletion mark beside the live icon for Commit to
  // act on.
  int at = -1;
  for (int i = 0; i < icons.GetCount() && at < 0; ++i)
    if (icons.GetName(i) == candidate) at = i;
  if (at >= 0) {
    icons.SetAt(at, candidate.GetBuffer(), ext.GetBuffer());
  } else {
    icons.Add(candidate.GetBuffer(), ext.GetBuffer());
    at = icons.GetCount() - 1;
  }
  icons.SetTag(at, tagAdded);
  dirty = true;
  return candidate;
}

// Only marks the entries; the file stays on disk until Commit. A name that matches nothing changes
// no entry but still sets dirty.
int ProjectIconMgr::DeleteIcon(const kyWChar* name)
{
  for (int i = 0; i < icons.GetCount(); ++i)
    if (icons.GetName(i) == (name ? name : u"")) icons.SetTag(i, tagDeleted);
  dirty = true;
  return 0;
}

int ProjectIconMgr::GetIconList(NameList_C& list)
{
  // Counted first to size the list. Both loops must apply the same filter, or the returned number
  // would disagree with the content.
  int n = 0;
  for (int i = 0; i < icons.GetCount(); ++i)
    if (icons.GetTag(i) != tagDeleted) ++n;
  list.Reset(n);
  for (int i = 0; i < icons.GetCount(); ++i)
    if (icons.GetTag(i) != tagDeleted) list.Add(icons.GetName(i).GetBuffer(), icons.GetValue(i).GetBuffer());
  return n;
}

// The tag decides the folder: saved entries are looked up in the saved one, added entries in the
// working one, since an added icon may not have reached the saved folder yet. Deleted entries give
// an empty path.
kyPath_C ProjectIconMgr::i_EntryPath(int i) const
{
  kyWStr_C name = icons.GetName(i);
  switch (icons.GetTag(i)) {
  case tagSaved:
    return prjFindFileInFolder(savedIconFolder.GetBuffer(), name.GetBuffer());
  case tagAdded:
    return prjFindFileInFolder(folder.GetBuffer(), name.GetBuffer());
  default:
    return kyPath_C();
  }
}

kyPath_C ProjectIconMgr::GetIconPath(const kyWChar* name)
{
  for (int i = 0; i < icons.GetCount(); ++i) {
    int32_t tag = icons.GetTag(i);
    if ((tag == tagSaved || tag == tagAdded) && icons.GetName(i) == (name ? name : u"")) return i_EntryPath(i);
  }
  return kyPath_C();
}

void ProjectIconMgr::Commit()
{
  if (!dirty) return;
  for (int i = 0; i < icons.GetCount(); ++i) {
    kyWStr_C name = icons.GetName(i);
    if (icons.GetTag(i) == tagAdded) {
      kyWStr_C fileName(name);
      fileName.AppendStr(icons.GetValue(i));
      prjCopyFile(prjJoinPath(folder.GetBuffer(), fileName.GetBuffer(), 0).GetBuffer(),
                  prjJoinPath(savedIconFolder.GetBuffer(), fileName.GetBuffer(), 0).GetBuffer());
    } else if (icons.GetTag(i) == tagDeleted) {
      kyPath_C path = prjFindFileInFolder(savedIconFolder.GetBuffer(), name.GetBuffer());
      if (path.IsEmpty()) continue;
      // Working and saved folder are one folder in a project: a deleted name
      // may find the file that a live icon now uses, which must stay.
      bool held = false;
      // The whole list is searched, since the live icon may stand before or after the deleted one.
      // A live entry whose file cannot be found holds nothing.
      for (int k = 0; k < icons.GetCount() && !held; ++k) {
        int32_t tag = icons.GetTag(k);
        if (tag == tagDeleted) continue;
        kyPath_C live = i_EntryPath(k);
        held = !live.IsEmpty() && (live == path || prjSameFile(live.GetBuffer(), path.GetBuffer()));
      }
      if (!held) RemoveFile(path);
    }
  }
  dirty = false;
}

int ProjectIconMgr::ReplaceIcon(const kyWChar* projectIconName, const kyWChar* poolIconName)
{
  // Tested before the deletion, so a refusal leaves the project unchanged. Replacing an icon by
  // the pool icon of its own name is refused as well, because the old entry is still live here.
  if (HasIconName(poolIconName)) return kErrIconExists;
  int code = DeleteIcon(projectIconName);
  if (code != 0) return code;
  ImportIcon(poolIconName);
  return 0;
}

void ProjectIconMgr::GetLiveFiles(std::vector<kyPath_C>& files) const
{
  for (int i = 0; i < icons.GetCount(); ++i) {
    if (icons.GetTag(i) == tagDeleted) continue;
    kyPath_C path = i_EntryPath(i);
    // An entry whose copy failed at import has no file: nothing to lose.
    if (!path.IsEmpty()) files.push_back(path);
  }
}

bool ProjectIconMgr::CopyTo(const kyWChar* targetIconFolder)
{
  bool ok = true;
  std::vector<kyPath_C> files;
  GetLiveFiles(files);
  for (const kyPath_C& path : files) {
    kyWStr_C fileName = FileNameOf(path.GetBuffer());
    // The copy stands left of && so that it runs even after an earlier failure: one bad file makes
    // the result false but does not stop the rest from being copied.
    ok = prjCopyFile(path.GetBuffer(), prjJoinPath(targetIconFolder, fileName.GetBuffer(), 0).GetBuffer()) && ok;
  }
  return ok;
}
