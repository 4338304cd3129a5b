// Project archives: a ".obm" file is unpacked into a new project folder of
// the workspace, and a project folder is packed into a ".obm" file. New
// archives are ZIP files; the program's older format is still read.
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "CFileInfo.h"
#include "NameList.h"
#include "CFileTar.h"
#include "CProjectMgr.h"
#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platDiskSpace.h"
#include "platFileOps.h"
#include "prjZip.h"
#include "qelDB.h"

namespace {

// The last component of a path without its extension.
kyWStr_C FileTitle(const kyWChar* path)
{
  kyPath_C p(path);
  const kyWChar* b = p.GetBuffer();
  const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
  kyWStr_C name(sep ? sep + 1 : b);
  const kyWChar* dot = kyWcsRChr(name.GetBuffer(), nullptr, u'.');
  return dot ? name.Mid(0, static_cast<int>(dot - name.GetBuffer())) : name;
}

uint64_t FileSize(const kyWChar* path)
{
  plat::FileEntry e;
  return plat::Files().Stat(kyWcsToUtf8(path), e) ? e.size : 0;
}

// What an import may unpack: a generous multiple of the archive's size (a
// small archive at least the floor, for a sparse database). An archive that
// claims more is a bomb.
constexpr uint64_t kUnpackRatio = 200;
constexpr uint64_t kUnpackFloor = uint64_t(16) << 20;
// Beside what it unpacks to, an open project needs as much again and a
// little more: the database's journal holds a copy of every page a session
// changes.
constexpr uint64_t kWorkingFloor = uint64_t(4) << 20;

uint64_t UnpackLimit(uint64_t archiveSize)
{
  return archiveSize > kUnpackFloor / kUnpackRatio ? archiveSize * kUnpackRatio : kUnpackFloor;
}

// Whether the disk of the folder has room for a project of that size to be
// unpacked and worked on; a disk whose free space cannot be learnt is tried.
bool HasRoomFor(uint64_t unpacked, const kyWChar* folder)
{
  uint64_t free = 0;
  if (!plat::FreeDiskSpace(kyWcsToUtf8(folder), free)) return true;
  return free / 2 >= unpacked && free - 2 * unpacked >= kWorkingFloor;
}

// SQLite's files beside a database ("-journal", "-wal", "-shm") belong to a
// connection on the file, never to the project: the store commits into the
// database itself before anything is packed.
bool IsDatabaseSideFile(const kyWStr_C& name)
{
  const std::u16string_view n(name.GetBuffer());
  for (std::u16string_view suffix : {u"-journal", u"-wal", u"-shm"})
    if (n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix) return true;
  return false;
}

bool ArchiveIsFolderName(const kyWStr_C& name)
{
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  return !kyWcsChr(name.GetBuffer(), u'/') && !kyWcsChr(name.GetBuffer(), u'\\');
}

}  // namespace

kyWStr_C CProjectMgr::ImportProjectArchive(const kyWChar* archivePath, int& code, bool askReplace,
                                           prjProgressBar_I* progressBar, prjStatusText_I* statusText,
                                           const kyWChar* name)
{
  code = PRJ_OK;
  m_unmadeFolder.Empty();
  m_refusal = prjOpenRefusal_S();
  m_imported.Empty();
  kyWStr_C base = name ? kyWStr_C(name) : FileTitle(archivePath);
  if (m_workspace.IsEmpty()) {
    m_unmadeFolder = m_workspaceAsked;
    code = PRJ_ERR_CREATE_DIR;
    return kyWStr_C();
  }
  if (!ArchiveIsFolderName(base)) {
    code = PRJ_ERR_CREATE_DIR;
    return kyWStr_C();
  }
  // An archive named after the manager's own folder would replace it.
  if (IsReservedName(base.GetBuffer())) {
    code = PRJ_ERR_NAME_INVALID;
    return kyWStr_C();
  }
  if (IsProjectExist(base.GetBuffer())) {
    if (!askReplace) {
      DeleteProject(base.GetBuffer());
    } else {
      prjAskUI_I* ui = prjServices().ask.Get();
      kyWStr_C text;
      text.Format(u"Do you want to replace project %s?", base.GetBuffer());
      if (ui->AskYesNo(text.GetBuffer())) {
        if (statusText) statusText->SetText(u"Delete old project");
        if (DeleteProject(base.GetBuffer()) != PRJ_OK) {
          text.Format(u"Can not delete project %s. Files locked by other applications", base.GetBuffer());
          ui->ShowInfo(text.GetBuffer());
        }
      }
    }
  }

  // The workspace does not change while a name is looked for: list it once.
  NameList_C projects;
  GetProjectList(projects);
  std::set<std::u16string> taken;
  for (int i = 0; i < projects.GetCount(); ++i) taken.insert(plat::FoldCase16(projects.GetName(i).GetBuffer()));
  kyWStr_C projName(base);
  for (int n = 1; taken.count(plat::FoldCase16(projName.GetBuffer())) != 0;) {
    if (n > 1000) {
      code = PRJ_ERR_CREATE_DIR;
      return kyWStr_C();
    }
    ++n;
    projName.Format(u"%s%d", base.GetBuffer(), n);
  }

  kyPath_C target = prjJoinPath(m_workspace.GetBuffer(), projName.GetBuffer(), 0);
  if (!plat::Files().CreatePrivateDir(kyWcsToUtf8(target.GetBuffer()))) {
    m_unmadeFolder = target;
    code = PRJ_ERR_CREATE_DIR;
    return kyWStr_C();
  }

  // A file that cannot be read keeps the set-up header: an archive of the
  // older format without entries.
  TarHeader_S header;
  std::memset(&header, 0, sizeof(header));
  header.magic = kTarMagic;
  ReadArchiveHeader(archivePath, header);
  // Every entry is written at most as large as it claims (larger is damage),
  // so the claims bound what the archive unpacks to.
  const uint64_t archiveSize = FileSize(archivePath);
  const uint64_t limit = UnpackLimit(archiveSize);
  // A damaged archive or a bomb is told apart from a disk too full for a
  // sound one.
  auto refuse = [&](uint64_t claimed) {
    prjRemoveTree(target.GetBuffer());
    if (claimed <= limit) m_refusal.kind = prjOpenRefusal_S::kDiskFull;
    code = PRJ_ERR_OPEN_PROJECT;
    return kyWStr_C();
  };
  if (header.magic == kTarMagic) {
    uint32_t count = TarEntryLimit(header, archiveSize);
    uint64_t claimed = 0;
    for (uint32_t k = 1; k <= count; ++k) {
      TarEntry_S entry;
      if (ReadArchiveEntry(archivePath, entry, int(k)) == 0 && !entry.isFolder) claimed += entry.size;
    }
    if (claimed > limit || !HasRoomFor(claimed, target.GetBuffer())) return refuse(claimed);
    if (progressBar) {
      progressBar->SetRange(0, 100);
      progressBar->SetStep(1);
    }
    for (uint32_t k = 1; k <= count; ++k) {
      TarEntry_S entry;
      if (ReadArchiveEntry(archivePath, entry, int(k)) != 0) continue;
      kyPath_C path;
      if (prjEntryTarget(target.GetBuffer(), entry.name, path))
        ExtractArchiveEntry(archivePath, int(k), path.GetBuffer());
      if (progressBar) progressBar->SetPos(int(k * 100 / count));
      if (statusText) statusText->SetText(entry.name);
    }
  } else {
    prjZipReader_C zip;
    if (zip.Open(archivePath)) {
      int count = zip.GetCount();
      uint64_t claimed = 0;
      for (int i = 0; i < count && zip.GoTo(i); ++i)
        if (!zip.IsFolder()) claimed += zip.GetSize() < limit ? zip.GetSize() : limit + 1;
      if (claimed > limit || !HasRoomFor(claimed, target.GetBuffer())) return refuse(claimed);
      if (progressBar) {
        progressBar->SetRange(0, 100);
        progressBar->SetStep(1);
      }
      for (int i = 0; i < count; ++i) {
        if (!zip.GoTo(i)) break;
        zip.ExtractCurrent(target.GetBuffer());
        if (progressBar) progressBar->SetPos(int(int64_t(i) * 100 / count));
        if (statusText) statusText->SetText(zip.GetName().GetBuffer());
      }
      zip.Close();
    }
  }
  m_imported = projName;
  return projName;
}

bool CProjectMgr::i_ZipAddFolder(prjZipWriter_C* zip, const kyWChar* folder, const kyWChar* prefix, int level)
{
  if (!zip || !prjIsFolder(folder)) return false;
  CFileInfoArray arr;
  arr.AddDir(prjSetTrailingSlash(folder, 1).GetBuffer(), u"*");
  for (int i = 0; i < arr.GetSize(); ++i) {
    const CFileInfo& fi = arr[i];
    kyWStr_C fileName = fi.GetFileName();
    kyWStr_C entryName;
    if (!prefix || !*prefix)
      entryName = fileName;
    else
      entryName.Format(u"%s/%s", prefix, fileName.GetBuffer());
    if (fi.IsDirectory()) {
      // The older picture folder is never packed (its pictures live on as grids).
      if (level == 1 && plat::EqualNoCase16(fi.GetFileTitle().GetBuffer(), u"image")) continue;
      if (!zip->AddFolder(entryName.GetBuffer())) return false;
      kyPath_C sub = prjJoinPath(folder, fileName.GetBuffer(), 1);
      if (!i_ZipAddFolder(zip, sub.GetBuffer(), entryName.GetBuffer(), level + 1)) return false;
    } else {
      if (level == 1 && (fileName == prjLockFileName || IsDatabaseSideFile(fileName))) continue;
      if (!zip->AddFile(entryName.GetBuffer(), fi.GetFilePath())) return false;
    }
  }
  return true;
}

int CProjectMgr::ExportProjectArchive(const kyWChar* projectName, const kyWChar* archivePath)
{
  kyPath_C folder;
  kyPath_C copy;
  prjFolderLock_C copyLock;
  if (!m_proj || !plat::EqualNoCase16(m_prjName.GetBuffer(), projectName ? projectName : u"")) {
    kyWStr_C disk;
    folder = i_ProjectPath(projectName, &disk);
    i_UpgradeImageFolder(disk.GetBuffer());
  } else {
    // The archive must hold the latest changes: a database that cannot be
    // saved is not packed.
    int saved = i_SaveDB();
    if (saved != PRJ_OK) return saved;
    kyWStr_C copyName;
    copyName.Format(u"%s__1", projectName);
    for (int n = 1; IsProjectExist(copyName.GetBuffer()) ||
                    prjSubFolderExists(m_activeProjectFolder.GetBuffer(), copyName.GetBuffer());) {
      ++n;
      copyName.Format(u"%s_%d", projectName, n);
    }
    copy = prjJoinPath(m_activeProjectFolder.GetBuffer(), copyName.GetBuffer(), 0);
    // The scratch copy is locked, so another instance's start-up leaves it.
    bool made = plat::Files().CreatePrivateDir(kyWcsToUtf8(copy.GetBuffer())) && copyLock.Acquire(copy.GetBuffer());
    if (!made || !i_CopyProjectTo(copy.GetBuffer())) {
      copyLock.Release();
      prjRemoveTree(copy.GetBuffer());
      return PRJ_ERR_COPY_FILE;
    }
    folder = copy;
  }

  int code = PRJ_OK;
  // An archive carries only what the schema makes: a database holding
  // objects of its own (a project that was never opened here, or one changed
  // from outside) is not packed, so no trigger or view travels on.
  kyPath_C db = prjJoinPath(folder.GetBuffer(), u"obuser.poi", 0);
  if (prjIsFile(db.GetBuffer()) && !qelDB_C::HoldsOnlyOwnObjects(db.GetBuffer())) {
    code = PRJ_ERR_CREATE_FILE;
  } else {
    prjZipWriter_C zip;
    if (!zip.Create(archivePath) || !i_ZipAddFolder(&zip, folder.GetBuffer(), u"", 1) || !zip.Close()) {
      zip.Abort();
      code = PRJ_ERR_CREATE_FILE;
    }
  }
  if (!copy.IsEmpty()) {
    copyLock.Release();
    if (!prjRemoveTree(copy.GetBuffer()) && code == PRJ_OK) code = PRJ_ERR_DELETE_FILE;
  }
  return code;
}

int CProjectMgr::ExportActiveProjectArchive(const kyWChar* archivePath)
{
  if (!m_proj) return PRJ_ERR_NO_ACTIVE_PROJECT;
  kyWStr_C name(m_prjName);
  return ExportProjectArchive(name.GetBuffer(), archivePath);
}
