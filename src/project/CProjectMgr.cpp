// The project manager: workspace, project folders, opening, saving, closing,
// copying and deleting projects, and template projects.
#include "CProjectMgr.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CEventTrigger.h"
#include "CFileInfo.h"
#include "NameList.h"
#include "IconMgr.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"
#include "qelDB.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace {

// The workspace and the project folders are the program's own: private to
// the user, whatever the umask.
bool MakeDir(const kyWChar* path)
{
  kyPath_C p = prjSetTrailingSlash(path, 0);
  return !p.IsEmpty() && plat::Files().CreatePrivateDir(kyWcsToUtf8(p.GetBuffer()));
}

// Names that become one folder name of the workspace or the template folder:
// nothing that could lead elsewhere.
bool IsFolderName(const kyWChar* name)
{
  if (!name || !*name || kyWcsEqual(name, u".") || kyWcsEqual(name, u"..")) return false;
  for (const kyWChar* c = name; *c; ++c)
    if (*c == u'/' || *c == u'\\') return false;
  return true;
}

constexpr size_t kMaxFolderNameBytes = 255;

const kyWChar* const kProjectSubFolders[] = {u"imagegrid", u"icon", u"attachfile"};

// A further name for a file of the workspace (no room taken), or a copy
// where the file system has no such names.
bool LinkOrCopyFile(const std::string& from, const std::string& to)
{
  return plat::Files().LinkFile(from, to) || plat::Files().CopyFile(from, to);
}

bool LinkOrCopyTree(const std::string& from, const std::string& to)
{
  std::vector<plat::FileEntry> entries;
  if (!plat::Files().CreateDirs(to) || !plat::Files().ListDir(from, entries)) return false;
  bool ok = true;
  for (const plat::FileEntry& e : entries) {
    const std::string a = from + "/" + e.name;
    const std::string b = to + "/" + e.name;
    ok = ((e.attributes & plat::kAttrDirectory) ? LinkOrCopyTree(a, b) : LinkOrCopyFile(a, b)) && ok;
  }
  return ok;
}

}  // namespace

bool CProjectMgr::IsReservedName(const kyWChar* name)
{
  return name && plat::EqualNoCase16(name, kActiveProjectName);
}

CProjectMgr& CProjectMgr::g_PrjMgr()
{
  static CProjectMgr mgr;
  return mgr;
}

CProjectMgr::CProjectMgr() : m_rasterImages(&m_imageStore, nullptr, this)
{
  m_imageStore.SetMode(1);
}

CProjectMgr::~CProjectMgr()
{
  CloseActiveProject();
  delete m_poiProj;
  m_poiProj = nullptr;
}

void CProjectMgr::i_Trace(const kyWChar* step)
{
  if (m_trace) m_trace(step);
}

// ---- Set-up -------------------------------------------------------------------------

int CProjectMgr::SetWorkspaceFolder(const kyWChar* path)
{
  kyPath_C p = prjSetTrailingSlash(path, 0);
  m_workspaceAsked = p;
  if (p.IsEmpty()) return PRJ_ERR_CREATE_DIR;
  if (prjIsFile(p.GetBuffer())) return PRJ_ERR_NOT_DIRECTORY;
  if (!prjIsFolder(p.GetBuffer())) MakeDir(p.GetBuffer());
  if (!prjIsFolder(p.GetBuffer())) return PRJ_ERR_CREATE_DIR;
  m_workspace = prjSetTrailingSlash(p.GetBuffer(), 1);
  return PRJ_OK;
}

void CProjectMgr::SetAppFolder(const kyWChar* path)
{
  m_appFolder = kyPath_C(path);
  m_templateFolder = prjJoinPath(path, u"Template", 0);
  SystemPoolIconMgr::g_IconMgr().SetFolder(path);

  // Without a workspace there is no scratch folder (never one relative to
  // the current folder).
  if (m_workspace.IsEmpty()) return;
  m_activeProjectFolder = prjJoinPath(m_workspace.GetBuffer(), kActiveProjectName, 0);
  prjEnsureFolder(m_activeProjectFolder.GetBuffer());

  // What earlier runs left behind goes; a folder another running instance
  // works in (its lock is held) stays.
  NameList_C subs;
  prjListSubFolders(m_activeProjectFolder.GetBuffer(), subs, 1);
  for (int i = 0; i < subs.GetCount(); ++i) {
    kyPath_C sub = prjJoinPath(m_activeProjectFolder.GetBuffer(), subs.GetName(i).GetBuffer(), 0);
    if (prjFolderLock_C::IsLockedElsewhere(sub.GetBuffer())) continue;
    kyPath_C db = prjJoinPath(sub.GetBuffer(), u"obuser.poi", 0);
    if (prjIsFile(db.GetBuffer()) && !plat::Files().RemoveFile(kyWcsToUtf8(db.GetBuffer()))) continue;
    prjRemoveTree(sub.GetBuffer());
  }
}

// ---- Names and folders -----------------------------------------------------------------

int CProjectMgr::GetProjectList(NameList_C& list)
{
  return prjListSubFolders(m_workspace.GetBuffer(), list, 1);
}

bool CProjectMgr::IsProjectExist(const kyWChar* name)
{
  NameList_C list;
  GetProjectList(list);
  for (int i = 0; i < list.GetCount(); ++i)
    if (plat::EqualNoCase16(list.GetName(i).GetBuffer(), name ? name : u"")) return true;
  return false;
}

kyPath_C CProjectMgr::i_ProjectPath(const kyWChar* name, kyWStr_C* diskName)
{
  kyWStr_C disk = prjResolveSubFolder(m_workspace.GetBuffer(), name);
  if (disk.IsEmpty()) disk = name;
  if (diskName) *diskName = disk;
  return prjJoinPath(m_workspace.GetBuffer(), disk.GetBuffer(), 0);
}

bool CProjectMgr::i_MakeProjectDirs(const kyWChar* folder)
{
  if (!folder || !*folder || !MakeDir(folder)) return false;
  for (const kyWChar* sub : kProjectSubFolders)
    if (!MakeDir(prjJoinPath(folder, sub, 0).GetBuffer())) return false;
  return true;
}

void CProjectMgr::i_FreeProjectName(kyWStr_C& name)
{
  kyWStr_C base(name);
  for (int n = 1; IsProjectExist(name.GetBuffer());) {
    DeleteProject(name.GetBuffer());
    if (IsProjectExist(name.GetBuffer())) name.Format(u"%s_%d", base.GetBuffer(), n++);
  }
}

kyPath_C CProjectMgr::i_FindBinFile(const kyWChar* folder)
{
  CFileInfoArray arr;
  arr.AddDir(prjSetTrailingSlash(folder, 1).GetBuffer(), u"*.bin");
  for (int i = arr.GetSize() - 1; i >= 0; --i)
    if (!arr[i].IsDirectory()) return kyPath_C(arr[i].GetFilePath());
  return kyPath_C();
}

void CProjectMgr::i_UpgradeImageFolder(const kyWChar* name)
{
  kyPath_C folder = i_ProjectPath(name);
  if (!prjIsFolder(folder.GetBuffer())) return;
  if (prjIsFolder(prjJoinPath(folder.GetBuffer(), u"imagegrid", 0).GetBuffer())) return;
  kyPath_C withSlash = prjSetTrailingSlash(folder.GetBuffer(), 1);
  i_ConvertImageFolder(withSlash.GetBuffer());
  prjRemoveTree(prjJoinPath(folder.GetBuffer(), u"image", 0).GetBuffer());
}

// ---- Projects ------------------------------------------------------------------------------

qelPOIProj_C* CProjectMgr::CreateNewProject(kyWStr_C& name, int& code, bool allowReplace)
{
  qelPOIProj_C* proj = i_CreateNewProject(name, code, allowReplace);
  for (int attempt = 1; !proj && attempt < 6; ++attempt) proj = i_CreateNewProject(name, code, allowReplace);
  return proj;
}

int CProjectMgr::CheckNewProjectName(const kyWChar* name, bool allowReplace)
{
  // Replacing a project of a reserved name would delete the manager's own
  // folder.
  if (IsReservedName(name) || !IsFolderName(name)) return PRJ_ERR_NAME_INVALID;
  // The folder's name is the project's: no file system here takes more than
  // 255 bytes of it.
  if (kyWcsToUtf8(name).size() > kMaxFolderNameBytes) return PRJ_ERR_NAME_INVALID;
  if (!allowReplace && IsProjectExist(name)) return PRJ_ERR_PROJECT_EXISTS;
  return PRJ_OK;
}

qelPOIProj_C* CProjectMgr::i_CreateNewProject(kyWStr_C& name, int& code, bool allowReplace)
{
  // A name that cannot be taken is refused before the open project closes.
  code = CheckNewProjectName(name.GetBuffer(), true);
  if (code != PRJ_OK) return nullptr;
  i_Trace(u"IsProjectExist");
  if (IsProjectExist(name.GetBuffer())) {
    if (!allowReplace) {
      code = PRJ_ERR_PROJECT_EXISTS;
      return nullptr;
    }
    i_FreeProjectName(name);
  }
  i_Trace(u"CloseActiveProject");
  CloseActiveProject();

  kyPath_C folder = prjJoinPath(m_workspace.GetBuffer(), name.GetBuffer(), 0);
  if (m_workspace.IsEmpty() || !i_MakeProjectDirs(folder.GetBuffer())) {
    code = PRJ_ERR_CREATE_DIR;
    return nullptr;
  }
  // Held from now on, so another instance never takes the new folder.
  m_lock.Acquire(folder.GetBuffer());

  if (!m_poiProj) m_poiProj = new qelPOIProj_C;
  i_Trace(u"NewProj");
  kyPath_C withSlash = prjSetTrailingSlash(folder.GetBuffer(), 1);
  bool made = m_poiProj->Create(withSlash.GetBuffer(), 0) != nullptr;
  if (made) {
    i_Trace(u"SaveProj");
    made = m_poiProj->Save();
    i_Trace(u"CloseProj");
    made = m_poiProj->Close() && made;
  }
  delete m_poiProj;
  m_poiProj = nullptr;
  m_proj = nullptr;
  if (!made) {
    m_lock.Release();
    code = PRJ_ERR_CREATE_FILE;
    return nullptr;
  }

  i_Trace(u"OpenProject");
  OpenProject(name.GetBuffer(), code);
  if (!m_proj) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    OpenProject(name.GetBuffer(), code);
  }
  if (!m_proj) {
    m_lock.Release();
    return nullptr;
  }

  kyPtrList_C roots;
  m_proj->QueryChildTypes(&roots, nullptr);
  bool hasPOIType = false, hasLineType = false;
  for (kyPtrNode_S* pos = roots.GetHeadPosition(); pos;) {
    const qelType_C* t = static_cast<const qelType_C*>(roots.GetNext(pos));
    hasPOIType = hasPOIType || t->GetObjUserType() == qelUT_POI;
    hasLineType = hasLineType || t->GetObjUserType() == qelUT_Line;
  }
  i_Trace(u"qelType_C::Create POI Type");
  if (!hasPOIType) m_proj->CreateType(u"Place Mark", u"Place Mark", nullptr, nullptr, qelUT_POI, true);
  i_Trace(u"qelType_C::Create Line Type");
  if (!hasLineType) m_proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  // The new project is complete on disk at once.
  m_poiProj->Save();
  i_Trace(u"return");
  return m_poiProj;
}

qelPOIProj_C* CProjectMgr::OpenProject(const kyWChar* name, int& code)
{
  code = PRJ_OK;
  m_refusal = prjOpenRefusal_S();
  // Only the folder an import of this run just made may go again.
  const bool imported = !m_imported.IsEmpty() && name && plat::EqualNoCase16(m_imported.GetBuffer(), name);
  m_imported.Empty();
  CloseActiveProject();
  if (m_workspace.IsEmpty() || !IsFolderName(name) || IsReservedName(name)) {
    code = PRJ_ERR_OPEN_PROJECT;
    return nullptr;
  }
  kyWStr_C diskName;
  kyPath_C projectFolder = i_ProjectPath(name, &diskName);
  // A project that does not open leaves nothing in the workspace that this
  // run unpacked for it.
  auto fail = [&](bool locked) -> qelPOIProj_C* {
    if (locked) m_lock.Release();
    if (imported && !prjFolderLock_C::IsLockedElsewhere(projectFolder.GetBuffer()))
      prjRemoveTree(projectFolder.GetBuffer());
    code = PRJ_ERR_OPEN_PROJECT;
    return nullptr;
  };
  i_UpgradeImageFolder(diskName.GetBuffer());

  m_projectFolder = projectFolder;
  // A free scratch name under the ActiveProject folder must be left; the
  // name itself is not used further.
  NameList_C taken;
  prjListSubFolders(m_activeProjectFolder.GetBuffer(), taken, 1);
  auto isTaken = [&taken](const kyWStr_C& n) {
    for (int i = 0; i < taken.GetCount(); ++i)
      if (taken.GetName(i) == n) return true;
    return false;
  };
  kyWStr_C scratch(diskName);
  for (int n = 2; isTaken(scratch); ++n) {
    if (n > 1001) return fail(false);
    scratch.Format(u"%s%d", diskName.GetBuffer(), n);
  }
  if (!prjIsFolder(projectFolder.GetBuffer())) i_MakeProjectDirs(projectFolder.GetBuffer());

  const uint32_t noRoomBefore = plat::NoRoomFailures();
  if (!m_lock.Acquire(projectFolder.GetBuffer())) {
    // Another running instance works in this folder: leave it alone.
    if (prjFolderLock_C::IsLockedElsewhere(projectFolder.GetBuffer())) {
      code = PRJ_ERR_OPEN_PROJECT;
      return nullptr;
    }
    // The lock file could not be made: the project is not opened unlocked.
    if (plat::NoRoomFailures() != noRoomBefore) m_refusal.kind = prjOpenRefusal_S::kDiskFull;
    return fail(false);
  }
  // The project's open would make a missing database anew: a project whose
  // database never came out of its archive would open empty, and saving it
  // would put the empty project in the archive's place.
  kyPath_C db = prjJoinPath(projectFolder.GetBuffer(), u"obuser.poi", 0);
  if (!prjIsFile(db.GetBuffer())) return fail(true);
  if (!m_poiProj) m_poiProj = new qelPOIProj_C;
  kyPath_C withSlash = prjSetTrailingSlash(projectFolder.GetBuffer(), 1);
  m_proj = m_poiProj->Open(withSlash.GetBuffer());
  if (!m_proj) {
    // A handle whose open failed cannot open again: the next attempt gets a
    // fresh one.
    delete m_poiProj;
    m_poiProj = nullptr;
    // The user is told what in the database kept it from opening.
    qelDBRefusal_S why;
    if (qelDB_C::FindRefusal(db.GetBuffer(), &why)) {
      m_refusal.kind = why.missingRow  ? prjOpenRefusal_S::kMissingRow
                       : why.definition ? prjOpenRefusal_S::kOwnDefinition
                                        : prjOpenRefusal_S::kOwnObject;
      m_refusal.type = why.type.c_str();
      m_refusal.object = why.name.c_str();
      m_refusal.row = why.missingRow;
    } else {
      m_refusal.kind = prjOpenRefusal_S::kUnreadable;
    }
    return fail(true);
  }
  m_prjName = diskName;
  i_SetActiveFolder(withSlash.GetBuffer());
  prjListFiles(attachSavedFolder.GetBuffer(), attachFiles, 1);
  // The close above emptied what the application keeps of the project.
  if (m_doc) m_doc->ProjectOpened();
  return m_poiProj;
}

void CProjectMgr::i_SetActiveFolder(const kyWChar* folder)
{
  m_activeFolder = prjSetTrailingSlash(folder, 1);
  kyPath_C saved = prjJoinPath(m_projectFolder.GetBuffer(), u"imagegrid", 1);
  kyPath_C working = prjJoinPath(m_activeFolder.GetBuffer(), u"imagegrid", 0);
  m_imageStore.SetSavedFolder(saved.GetBuffer());
  m_imageStore.SetWorkingFolder(working.GetBuffer());
  m_imageStore.Load();
  attachSavedFolder = prjJoinPath(m_projectFolder.GetBuffer(), u"attachfile", 1);
  attachWorkingFolder = prjJoinPath(m_activeFolder.GetBuffer(), u"attachfile", 1);
  ProjectIconMgr::g_IconMgr().SetFolders(m_activeFolder.GetBuffer(), m_projectFolder.GetBuffer());
  prjEnsureFolder(attachSavedFolder.GetBuffer());
  prjEnsureFolder(attachWorkingFolder.GetBuffer());
}

int CProjectMgr::CloseActiveProject()
{
  if (!m_poiProj || !m_proj) return PRJ_OK;
  int code = PRJ_OK;
  m_prjName.Empty();
  m_poiProj->Close();
  delete m_poiProj;
  m_poiProj = nullptr;
  m_proj = nullptr;
  if (!m_activeFolder.IsEmpty() && !prjRemoveTree(m_activeFolder.GetBuffer())) code = PRJ_ERR_DELETE_FILE;
  m_activeFolder.Empty();
  m_lock.Release();
  CEventTrigger::g_EventTrigger().Fire<ProjectClose>(0);
  return code;
}

int CProjectMgr::i_SaveDB()
{
  if (!m_poiProj || !m_proj) return PRJ_OK;
  // A save after a failed one tries again: the database writes again from
  // memory whatever an earlier failure kept from its file.
  if (!m_poiProj->Save()) {
    // This save's write found the workspace's disk full.
    const qelStore_C* store = m_proj->GetStore();
    if (store && store->GetDB() && store->GetDB()->LackedRoom()) m_workspaceLackedRoom = true;
    return PRJ_ERR_SAVE_DB;
  }
  return PRJ_OK;
}

int CProjectMgr::SaveProject()
{
  m_workspaceLackedRoom = false;
  if (!m_proj || !IsModified()) return PRJ_OK;
  int code = i_SaveDB();
  if (code != PRJ_OK) return code;
  m_imageStore.Commit();
  ProjectIconMgr::g_IconMgr().Commit();
  CommitAttachFiles();
  SetModified(false);
  return PRJ_OK;
}

bool CProjectMgr::i_CopyDBFiles(const kyWChar* fromFolder, const kyWChar* toFolder)
{
  bool ok = true;
  for (const kyWChar* file : {u"obuser.obx", u"obuser.poi"})
    ok = prjCopyFile(prjJoinPath(fromFolder, file, 0).GetBuffer(), prjJoinPath(toFolder, file, 0).GetBuffer()) && ok;
  kyPath_C bin = i_FindBinFile(fromFolder);
  if (!bin.IsEmpty()) {
    const kyWChar* b = bin.GetBuffer();
    const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
    ok = prjCopyFile(b, prjJoinPath(toFolder, sep ? sep + 1 : b, 0).GetBuffer()) && ok;
  }
  return ok;
}

bool CProjectMgr::i_CopyProjectTo(const kyWChar* folder)
{
  i_MakeProjectDirs(folder);
  // Into a folder that existed already: its parts may be missing.
  for (const kyWChar* sub : kProjectSubFolders) prjEnsureFolder(prjJoinPath(folder, sub, 0).GetBuffer());
  bool ok = i_CopyDBFiles(m_activeFolder.GetBuffer(), folder);
  m_imageStore.CopyTo(prjJoinPath(folder, u"imagegrid", 0).GetBuffer());
  ok = ProjectIconMgr::g_IconMgr().CopyTo(prjJoinPath(folder, u"icon", 0).GetBuffer()) && ok;
  ok = CopyAttachFilesTo(prjJoinPath(folder, u"attachfile", 0).GetBuffer()) && ok;
  return ok;
}

void CProjectMgr::i_SavedParts(std::vector<prjSavedPart_S>& parts)
{
  auto add = [&parts](const kyWStr_C& name, const kyPath_C& from, bool tree) {
    // One part under each name: the first (the newest grid) is the one in use.
    for (const prjSavedPart_S& p : parts)
      if (p.name == name) return;
    parts.push_back(prjSavedPart_S{name, from, tree});
  };
  auto fileName = [](const kyPath_C& path) {
    const kyWChar* b = path.GetBuffer();
    const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
    return kyWStr_C(sep ? sep + 1 : b);
  };
  auto below = [](const kyWChar* folder, const kyWStr_C& name) {
    kyWStr_C full;
    full.Format(u"%s/%s", folder, name.GetBuffer());
    return full;
  };
  for (const kyWChar* file : {u"obuser.obx", u"obuser.poi"})
    add(kyWStr_C(file), prjJoinPath(m_activeFolder.GetBuffer(), file, 0), false);
  kyPath_C bin = i_FindBinFile(m_activeFolder.GetBuffer());
  if (!bin.IsEmpty()) add(fileName(bin), bin, false);
  for (const kyWChar* sub : kProjectSubFolders) add(kyWStr_C(sub), kyPath_C(), false);
  // A grid whose folder is gone has nothing to keep.
  for (const ImageGridEntry_S* e = m_imageStore.GetFirstEntry(); e; e = e->next) {
    if (e->state == ImageGridStore_C::stReleased) continue;
    const kyWChar* folder = e->state == ImageGridStore_C::stSaved ? m_imageStore.GetSavedFolder()
                                                                  : m_imageStore.GetWorkingFolder();
    kyPath_C from = prjJoinPath(folder, e->name.GetBuffer(), 0);
    const bool tree = m_imageStore.GetMode();
    if (tree ? prjIsFolder(from.GetBuffer()) : prjIsFile(from.GetBuffer()))
      add(below(u"imagegrid", e->name), from, tree);
  }
  std::vector<kyPath_C> icons;
  ProjectIconMgr::g_IconMgr().GetLiveFiles(icons);
  for (const kyPath_C& icon : icons) add(below(u"icon", fileName(icon)), icon, false);
  std::vector<std::pair<kyWStr_C, kyPath_C>> attached;
  GetLiveAttachFiles(attached);
  for (const auto& [name, from] : attached) add(below(u"attachfile", name), from, false);
}

bool CProjectMgr::i_LinkProjectTo(const kyWChar* folder)
{
  // Into a folder that existed already: its parts may be missing (made below).
  i_MakeProjectDirs(folder);
  std::vector<prjSavedPart_S> parts;
  i_SavedParts(parts);
  bool ok = true;
  for (const prjSavedPart_S& part : parts) {
    kyPath_C to = prjJoinPath(folder, part.name.GetBuffer(), 0);
    if (part.from.IsEmpty()) {
      prjEnsureFolder(to.GetBuffer());
      ok = prjIsFolder(to.GetBuffer()) && ok;
    } else if (part.tree) {
      ok = LinkOrCopyTree(kyWcsToUtf8(part.from.GetBuffer()), kyWcsToUtf8(to.GetBuffer())) && ok;
    } else if (part.name == u"obuser.obx" || part.name == u"obuser.poi") {
      // The open project's close may still write its database: the new
      // project's must be a file of its own.
      ok = prjCopyFile(part.from.GetBuffer(), to.GetBuffer()) && ok;
    } else {
      ok = LinkOrCopyFile(kyWcsToUtf8(part.from.GetBuffer()), kyWcsToUtf8(to.GetBuffer())) && ok;
    }
  }
  return ok;
}

qelPOIProj_C* CProjectMgr::SaveProjectAs(const kyWChar* name, int& code)
{
  m_workspaceLackedRoom = false;
  if (IsReservedName(name)) {
    code = PRJ_ERR_NAME_INVALID;
    return nullptr;
  }
  if (IsProjectExist(name)) {
    code = PRJ_ERR_PROJECT_EXISTS;
    return nullptr;
  }
  code = PRJ_OK;
  if (!m_proj) {
    code = PRJ_ERR_NO_ACTIVE_PROJECT;
    return nullptr;
  }
  if (!IsFolderName(name)) {
    code = PRJ_ERR_CREATE_DIR;
    return nullptr;
  }
  // The copy is all that remains once the open project closes: it must hold
  // the latest changes and be whole, or the open project stays as it is.
  code = i_SaveDB();
  if (code != PRJ_OK) return nullptr;
  // The open project's folder goes at its close, so the new one takes its
  // files under further names: a project that fills most of the
  // workspace's disk is saved under another name all the same.
  kyPath_C folder = prjJoinPath(m_workspace.GetBuffer(), name, 0);
  const uint32_t noRoomBefore = plat::NoRoomFailures();
  if (!i_LinkProjectTo(folder.GetBuffer())) {
    m_workspaceLackedRoom = plat::NoRoomFailures() != noRoomBefore;
    prjRemoveTree(folder.GetBuffer());
    code = PRJ_ERR_COPY_FILE;
    return nullptr;
  }
  CloseActiveProject();
  return OpenProject(name, code);
}

int CProjectMgr::DeleteProject(const kyWChar* name)
{
  if (m_proj && m_prjName == (name ? name : u"")) {
    // Closing deletes the open project's folder: that is the deletion.
    CloseActiveProject();
    if (!IsProjectExist(name)) return PRJ_OK;
  }
  if (!IsProjectExist(name)) return PRJ_ERR_PROJECT_MISSING;
  if (!IsFolderName(name) || IsReservedName(name)) return PRJ_ERR_DELETE_PROJECT;
  kyPath_C folder = i_ProjectPath(name);
  // A folder that a running instance (or this one's open project) works in
  // is not deleted: its files are in use.
  if (prjFolderLock_C::IsLockedElsewhere(folder.GetBuffer())) return PRJ_ERR_DELETE_PROJECT;
  return prjRemoveTree(folder.GetBuffer()) ? PRJ_OK : PRJ_ERR_DELETE_PROJECT;
}

bool CProjectMgr::CreateProjectFolder(kyWStr_C& name)
{
  if (IsReservedName(name.GetBuffer())) return false;
  if (IsProjectExist(name.GetBuffer())) i_FreeProjectName(name);
  if (!IsFolderName(name.GetBuffer())) return false;
  return i_MakeProjectDirs(prjJoinPath(m_workspace.GetBuffer(), name.GetBuffer(), 0).GetBuffer());
}

int CProjectMgr::RenameProject(const kyWChar* oldName, const kyWChar* newName)
{
  if (kyWcsEqual(oldName, newName)) return PRJ_OK;
  if (IsReservedName(oldName) || IsReservedName(newName)) return PRJ_ERR_NAME_INVALID;
  if (IsProjectExist(newName)) return PRJ_ERR_PROJECT_EXISTS;
  if (!IsFolderName(oldName) || !IsFolderName(newName)) return PRJ_ERR_RENAME_PROJECT;
  kyPath_C from = i_ProjectPath(oldName);
  // The open project's database is in use under its path, and a folder held
  // by another instance is in use there: neither moves.
  if (m_proj && (from == m_projectFolder || prjSameFile(from.GetBuffer(), m_projectFolder.GetBuffer())))
    return PRJ_ERR_RENAME_PROJECT;
  if (prjFolderLock_C::IsLockedElsewhere(from.GetBuffer())) return PRJ_ERR_RENAME_PROJECT;
  kyPath_C to = prjJoinPath(m_workspace.GetBuffer(), newName, 0);
  if (!prjIsFolder(from.GetBuffer()) || !plat::Files().Rename(kyWcsToUtf8(from.GetBuffer()), kyWcsToUtf8(to.GetBuffer())))
    return PRJ_ERR_RENAME_PROJECT;
  return PRJ_OK;
}

// ---- Template projects ---------------------------------------------------------------------

int CProjectMgr::GetTemplateList(NameList_C& list)
{
  return prjListSubFolders(m_templateFolder.GetBuffer(), list, 1);
}

bool CProjectMgr::IsTemplateExist(const kyWChar* name)
{
  NameList_C list;
  GetTemplateList(list);
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetName(i) == (name ? name : u"")) return true;
  return false;
}

qelPOIProj_C* CProjectMgr::CreateNewProjectFromTemplate(const kyWChar* name, const kyWChar* templateName, int& code)
{
  if (IsReservedName(name)) {
    code = PRJ_ERR_NAME_INVALID;
    return nullptr;
  }
  if (IsProjectExist(name)) {
    code = PRJ_ERR_PROJECT_EXISTS;
    return nullptr;
  }
  if (!IsTemplateExist(templateName)) {
    code = PRJ_ERR_TEMPLATE_MISSING;
    return nullptr;
  }
  kyPath_C folder = prjJoinPath(m_workspace.GetBuffer(), name, 0);
  kyPath_C from = prjJoinPath(m_templateFolder.GetBuffer(), templateName, 0);
  if (!IsFolderName(name) || !IsFolderName(templateName) ||
      !plat::Files().CopyTree(kyWcsToUtf8(from.GetBuffer()), kyWcsToUtf8(folder.GetBuffer()))) {
    if (IsFolderName(name)) prjRemoveTree(folder.GetBuffer());
    code = PRJ_ERR_CREATE_DIR;
    return nullptr;
  }
  return OpenProject(name, code);
}

int CProjectMgr::SaveAsTemplate(const kyWChar* name)
{
  if (!m_proj) return PRJ_ERR_NO_ACTIVE_PROJECT;
  if (!IsFolderName(name)) return PRJ_ERR_NAME_INVALID;
  int code = i_SaveDB();
  if (code != PRJ_OK) return code;
  if (IsTemplateExist(name) && DeleteTemplate(name) != PRJ_OK) return PRJ_ERR_DELETE_TEMPLATE;
  prjEnsureFolder(m_templateFolder.GetBuffer());
  kyPath_C folder = prjJoinPath(m_templateFolder.GetBuffer(), name, 0);
  if (!i_CopyProjectTo(folder.GetBuffer())) {
    prjRemoveTree(folder.GetBuffer());
    return PRJ_ERR_COPY_FILE;
  }
  return PRJ_OK;
}

int CProjectMgr::DeleteTemplate(const kyWChar* name)
{
  if (!IsFolderName(name)) return PRJ_ERR_DELETE_PROJECT;
  return prjRemoveTree(prjJoinPath(m_templateFolder.GetBuffer(), name, 0).GetBuffer()) ? PRJ_OK
                                                                                     : PRJ_ERR_DELETE_PROJECT;
}

int CProjectMgr::RenameTemplate(const kyWChar* oldName, const kyWChar* newName)
{
  if (!IsTemplateExist(oldName)) return PRJ_ERR_TEMPLATE_MISSING;
  if (IsTemplateExist(newName)) return PRJ_ERR_TEMPLATE_EXISTS;
  if (!IsFolderName(newName)) return PRJ_ERR_RENAME_DIR;
  kyPath_C from = prjJoinPath(m_templateFolder.GetBuffer(), oldName, 0);
  kyPath_C to = prjJoinPath(m_templateFolder.GetBuffer(), newName, 0);
  return plat::Files().Rename(kyWcsToUtf8(from.GetBuffer()), kyWcsToUtf8(to.GetBuffer())) ? PRJ_OK : PRJ_ERR_RENAME_DIR;
}

// ---- Accessors ------------------------------------------------------------------------------

void CProjectMgr::SetModified(bool modified)
{
  if (m_doc) m_doc->SetModifiedFlag(modified);
}

bool CProjectMgr::IsModified() const
{
  return !m_doc || m_doc->IsModified();
}

kyWStr_C CProjectMgr::GetActiveBinFilePath()
{
  if (m_activeFolder.IsEmpty()) return kyWStr_C();
  return i_FindBinFile(m_activeFolder.GetBuffer());
}

// ---- Raster map pictures ------------------------------------------------------------------

qelMap_C* CProjectMgr::CreateMap(const kyWChar* name, const kyWChar* file)
{
  return m_proj ? m_proj->CreateMap(name, file, nullptr, nullptr) : nullptr;
}

void CProjectMgr::DeleteMap(qelMap_C* map, bool deleteObjects)
{
  if (map) map->Delete(deleteObjects);
}

qelMap_C* CProjectMgr::InsertRasterMap(const kyWChar* imagePath, int* error)
{
  return m_rasterImages.InsertRasterMap(imagePath, error);
}

int CProjectMgr::ReplaceMapImage(qelMap_C* map, const kyWChar* imagePath)
{
  return m_rasterImages.ReplaceMapImage(map, imagePath);
}

kyPath_C CProjectMgr::GetMapImagePath(const qelMap_C* map)
{
  return m_rasterImages.GetMapImagePath(map);
}

int CProjectMgr::RenameMap(qelMap_C* map, const kyWChar* name)
{
  return m_rasterImages.RenameMap(map, name);
}

int CProjectMgr::DeleteRasterMap(qelMap_C* map, bool deleteObjects)
{
  return m_rasterImages.DeleteRasterMap(map, deleteObjects);
}

bool CProjectMgr::i_SplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder)
{
  return m_rasterImages.i_SplitImageToGrid(imagePath, gridFolder);
}

void CProjectMgr::i_RebuildFullImage(const kyWChar* gridFolder)
{
  m_rasterImages.i_RebuildFullImage(gridFolder);
}

void CProjectMgr::i_ConvertImageFolder(const kyWChar* projectFolder)
{
  m_rasterImages.i_ConvertImageFolder(projectFolder);
}

void CProjectMgr::i_ExportGridImages(const kyWChar* projectFolder)
{
  m_rasterImages.i_ExportGridImages(projectFolder);
}
