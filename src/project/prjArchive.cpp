// Project archives: a ".obm" file is unpacked into a new project folder of
// the workspace, and a project folder is packed into a ".obm" file. New
// archives are ZIP files; the program's older format is still read.
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

uint64_t UnpackLimit(uint64_t archiveSize)
{
  return archiveSize > kUnpackFloor / kUnpackRatio ? archiveSize * kUnpackRatio : kUnpackFloor;
}

// What an archive's entries take on the disk they are unpacked to: each
// file in whole blocks, each folder a block, one inode each.
struct prjUnpackNeed_S {
  uint64_t claimed = 0;   // the bytes the entries claim (the bomb check's)
  uint64_t blocks = 0;    // in bytes, whole blocks
  uint64_t inodes = 0;
  uint64_t database = 0;  // the database's own bytes

  void AddFile(const kyWChar* name, uint64_t size, const plat::DiskRoom& room)
  {
    claimed += size;
    blocks += room.Blocks(size);
    ++inodes;
    if (kyWcsEqual(name, u"obuser.poi")) database = size;
  }
  void AddFolder(const plat::DiskRoom& room)
  {
    blocks += room.Blocks(1);
    ++inodes;
  }
};

// Beside what it unpacks to, an open project needs room to work in: its
// database's journal holds at most a copy of the database's pages, and the
// lock file, the folders the open makes and the files a session writes
// take a little more.
constexpr uint64_t kWorkingFloor = uint64_t(4) << 20;
constexpr uint64_t kWorkingInodes = 16;

bool HasRoomFor(const prjUnpackNeed_S& need, const plat::DiskRoom& room)
{
  const uint64_t bytes = need.blocks + room.Blocks(need.database) + kWorkingFloor;
  if (bytes < need.blocks || bytes > room.freeBytes) return false;
  return !room.inodesKnown || need.inodes + kWorkingInodes <= room.freeInodes;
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
  // A disk whose room cannot be learnt is tried.
  plat::DiskRoom room;
  const bool roomKnown = plat::FreeDiskRoom(kyWcsToUtf8(target.GetBuffer()), room);
  const uint32_t noRoomBefore = plat::NoRoomFailures();
  // A damaged archive or a bomb is told apart from a disk too full for a
  // sound one. Nothing of a refused archive stays.
  auto refuse = [&](bool diskFull) {
    prjRemoveTree(target.GetBuffer());
    if (diskFull) m_refusal.kind = prjOpenRefusal_S::kDiskFull;
    code = PRJ_ERR_OPEN_PROJECT;
    return kyWStr_C();
  };
  auto checkRoom = [&](const prjUnpackNeed_S& need) {
    const bool bomb = need.claimed > limit;
    if (!bomb && (!roomKnown || HasRoomFor(need, room))) return true;
    refuse(!bomb);
    return false;
  };
  // An entry that cannot be written ends the import: a project missing part
  // of its files must never open (a save would drop them for good).
  auto unwritten = [&]() { return refuse(plat::NoRoomFailures() != noRoomBefore); };
  if (header.magic == kTarMagic) {
    uint32_t count = TarEntryLimit(header, archiveSize);
    prjUnpackNeed_S need;
    for (uint32_t k = 1; k <= count; ++k) {
      TarEntry_S entry;
      if (ReadArchiveEntry(archivePath, entry, int(k)) != 0) continue;
      if (entry.isFolder) need.AddFolder(room);
      else need.AddFile(entry.name, entry.size, room);
    }
    if (!checkRoom(need)) return kyWStr_C();
    if (progressBar) {
      progressBar->SetRange(0, 100);
      progressBar->SetStep(1);
    }
    for (uint32_t k = 1; k <= count; ++k) {
      TarEntry_S entry;
      if (ReadArchiveEntry(archivePath, entry, int(k)) != 0) continue;
      kyPath_C path;
      bool writeFailed = false;
      if (prjEntryTarget(target.GetBuffer(), entry.name, path))
        ExtractArchiveEntry(archivePath, int(k), path.GetBuffer(), &writeFailed);
      if (writeFailed) return unwritten();
      if (progressBar) progressBar->SetPos(int(k * 100 / count));
      if (statusText) statusText->SetText(entry.name);
    }
  } else {
    prjZipReader_C zip;
    if (zip.Open(archivePath)) {
      int count = zip.GetCount();
      prjUnpackNeed_S need;
      for (int i = 0; i < count && zip.GoTo(i) && need.claimed <= limit; ++i) {
        if (zip.IsFolder()) need.AddFolder(room);
        else need.AddFile(zip.GetName().GetBuffer(), zip.GetSize() < limit ? zip.GetSize() : limit + 1, room);
      }
      if (!checkRoom(need)) return kyWStr_C();
      if (progressBar) {
        progressBar->SetRange(0, 100);
        progressBar->SetStep(1);
      }
      for (int i = 0; i < count; ++i) {
        if (!zip.GoTo(i)) break;
        if (!zip.ExtractCurrent(target.GetBuffer()) && zip.WriteFailed()) return unwritten();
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
  const uint32_t noRoomBefore = plat::NoRoomFailures();
  m_workspaceLackedRoom = false;
  m_exportDenied = false;
  const int code = i_ExportProjectArchive(projectName, archivePath);
  m_exportLackedRoom = code != PRJ_OK && (m_workspaceLackedRoom || plat::NoRoomFailures() != noRoomBefore);
  return code;
}

int CProjectMgr::i_ExportProjectArchive(const kyWChar* projectName, const kyWChar* archivePath)
{
  kyPath_C folder;
  std::vector<prjSavedPart_S> parts;
  const bool open = m_proj && plat::EqualNoCase16(m_prjName.GetBuffer(), projectName ? projectName : u"");
  if (!open) {
    kyWStr_C disk;
    folder = i_ProjectPath(projectName, &disk);
    i_UpgradeImageFolder(disk.GetBuffer());
  } else {
    // The archive must hold the latest changes: a database that cannot be
    // saved is not packed.
    int saved = i_SaveDB();
    if (saved != PRJ_OK) return saved;
    // Packed straight from the working folder, as a save keeps it: a copy
    // would need a second project's room on the workspace's disk.
    folder = m_activeFolder;
    i_SavedParts(parts);
  }

  // An archive carries only what the schema makes: a database holding
  // objects of its own (a project that was never opened here, or one changed
  // from outside) is not packed, so no trigger or view travels on.
  kyPath_C db = prjJoinPath(folder.GetBuffer(), u"obuser.poi", 0);
  if (prjIsFile(db.GetBuffer()) && !qelDB_C::HoldsOnlyOwnObjects(db.GetBuffer())) return PRJ_ERR_CREATE_FILE;
  prjZipWriter_C zip;
  // A reason left from before must not pass for the archive's.
  plat::SetLastError(0);
  bool ok = zip.Create(archivePath);
  if (!ok) {
    const uint32_t err = plat::LastError();
    m_exportDenied = plat::IsWriteDenied(err);
  }
  if (ok && !open) ok = i_ZipAddFolder(&zip, folder.GetBuffer(), u"", 1);
  for (size_t i = 0; ok && i < parts.size(); ++i) {
    const prjSavedPart_S& part = parts[i];
    if (part.from.IsEmpty())
      ok = zip.AddFolder(part.name.GetBuffer());
    else if (part.tree)
      ok = zip.AddFolder(part.name.GetBuffer()) && i_ZipAddFolder(&zip, part.from.GetBuffer(), part.name.GetBuffer(), 2);
    else
      ok = zip.AddFile(part.name.GetBuffer(), part.from.GetBuffer());
  }
  if (!ok || !zip.Close()) {
    zip.Abort();
    return PRJ_ERR_CREATE_FILE;
  }
  return PRJ_OK;
}

int CProjectMgr::ExportActiveProjectArchive(const kyWChar* archivePath)
{
  if (!m_proj) return PRJ_ERR_NO_ACTIVE_PROJECT;
  kyWStr_C name(m_prjName);
  return ExportProjectArchive(name.GetBuffer(), archivePath);
}
