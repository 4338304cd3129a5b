// CProjectMgr: the one place that knows where projects live on disk and which
// project is open.
//
// A project is a folder of the workspace holding "obuser.obx" and
// "obuser.poi", at most one raw device log "*.bin" and the folders
// "imagegrid", "icon" and "attachfile". The workspace is a working area only:
// the lasting form of a project is its ".obm" archive. Opening a project file
// unpacks the archive into the workspace and opens the folder there; saving
// packs the folder back into an archive; closing deletes the folder.
//
// Each working folder of this process carries an advisory lock (see
// prjFolderLock.h), so another running instance never deletes or opens it.
//
// Operations show no messages: they return a project error code (PrjErr, 0 =
// success), or a pointer (null on failure) with the code in an out
// parameter; the caller shows it. Project names are matched without regard
// to letter case and resolved to the spelling on disk; template names are
// matched exactly. Everything here belongs to the user-interface thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ImageGridStore.h"
#include "NameList.h"
#include "RasterMapImages.h"
#include "kyPath.h"
#include "prjFolderLock.h"
#include "prjServices.h"

class prjProgressBar_I;
class prjStatusText_I;
class prjZipWriter_C;
class qelMap_C;
class qelPOIProj_C;
class qelProj_C;
class qelType_C;
class qelValDef_C;

// Project error codes; ShowProjectError turns them into messages.
enum PrjErr : int {
  PRJ_OK = 0,
  PRJ_ERR_COPY_FILE = 1,
  PRJ_ERR_CREATE_DIR = 2,
  PRJ_ERR_CREATE_FILE = 3,
  PRJ_ERR_CREATE_MAP = 4,
  PRJ_ERR_DELETE_FILE = 5,
  PRJ_ERR_DELETE_MAP = 6,
  PRJ_ERR_DELETE_PROJECT = 7,
  PRJ_ERR_DELETE_TEMPLATE = 8,
  PRJ_ERR_NAME_INVALID = 9,
  PRJ_ERR_ICON_EXISTS = 10,
  PRJ_ERR_NOT_DIRECTORY = 11,
  PRJ_ERR_LOAD_LIBRARY = 12,
  PRJ_ERR_MOVE_FILE = 13,
  PRJ_ERR_NO_ACTIVE_PROJECT = 14,
  PRJ_ERR_OPEN_PROJECT = 15,
  PRJ_ERR_PROJECT_EXISTS = 16,
  PRJ_ERR_PROJECT_MISSING = 17,
  PRJ_ERR_RENAME_PROJECT = 18,
  PRJ_ERR_RENAME_DIR = 19,
  PRJ_ERR_SAVE_DB = 20,
  PRJ_ERR_TEMPLATE_MISSING = 21,
  PRJ_ERR_TEMPLATE_EXISTS = 22,
  PRJ_ERR_CONNECT_DEVICE = 23,
  PRJ_ERR_NO_DEVICE_DATA = 24,
};

// Why the last import or open failed, where its code alone does not say.
struct prjOpenRefusal_S {
  enum Kind {
    kNone,
    kDiskFull,       // the disk has no room for what the archive unpacks to
    kOwnDefinition,  // object: one of the program's tables, defined otherwise
    kOwnObject,      // object: what the database holds that the program never makes
    kMissingRow,     // object: one of the program's tables, which lacks the row of id row
    kUnreadable,     // the database refused to open for nothing the manager can name
  };
  Kind kind = kNone;
  kyWStr_C type;    // as SQLite names it: "table", "index", "trigger", "view"
  kyWStr_C object;  // its name
  int32_t row = 0;
};

// A part of the open project as a save keeps it.
struct prjSavedPart_S {
  kyWStr_C name;      // below the project's folder, folders joined by "/"
  kyPath_C from;      // the file or folder it is taken from; empty for a folder made empty
  bool tree = false;  // a folder taken with everything in it
};

class CProjectMgr : private RasterMapHost_I {
public:
  // Name of the scratch folder of archive exports in the workspace.
  static constexpr const kyWChar* kActiveProjectName = u"ActiveProject";
  // True for the names of the manager's own folders in the workspace (in
  // any letter case): no project may take one (code 9).
  static bool IsReservedName(const kyWChar* name);

  // The process's project manager, made on first use; its destructor at exit
  // closes the open project.
  static CProjectMgr& g_PrjMgr();

  CProjectMgr();
  ~CProjectMgr();
  CProjectMgr(const CProjectMgr&) = delete;
  CProjectMgr& operator=(const CProjectMgr&) = delete;

  // ---- Set-up (in this order) ----------------------------------------------
  // 0, 11 when the path names a file, 2 when the folder cannot be made.
  int SetWorkspaceFolder(const kyWChar* path);
  // Also removes what earlier runs left in the ActiveProject folder, except
  // folders another running instance holds.
  void SetAppFolder(const kyWChar* path);
  void SetTraceCallback(prjTraceCallback fn) { m_trace = fn; }
  void SetDocument(prjDocument_I* doc) { m_doc = doc; }
  // Message boxes of the raster map operations.
  void SetMessageUI(prjMessageUI_I* ui) { m_rasterImages.SetUI(ui); }

  // ---- Projects ------------------------------------------------------------
  // Creates and opens a project (up to six attempts); name becomes the name
  // actually used.
  qelPOIProj_C* CreateNewProject(kyWStr_C& name, int& code, bool allowReplace);
  // What CreateNewProject would say of the name before it touches anything:
  // 9 for a reserved name, one that is no single folder name or one longer
  // than a folder name may be (255 bytes in UTF-8), 16 for an
  // existing project's when it may not be replaced, else 0. The open project
  // stays open whatever the answer.
  int CheckNewProjectName(const kyWChar* name, bool allowReplace);
  qelPOIProj_C* i_CreateNewProject(kyWStr_C& name, int& code, bool allowReplace);
  qelPOIProj_C* OpenProject(const kyWChar* name, int& code);
  // Closes the open project and deletes its working folder; fires
  // ProjectClose. 0, or 5 when the folder could not be deleted (the project
  // is closed all the same), or 20 when its last changes could not be
  // committed.
  int CloseActiveProject();
  // Saves a modified project: database, image grids, icons, attached files.
  int SaveProject();
  qelPOIProj_C* SaveProjectAs(const kyWChar* name, int& code);
  int DeleteProject(const kyWChar* name);
  bool IsProjectExist(const kyWChar* name);
  int GetProjectList(NameList_C& list);
  // A fresh project folder without a database; name may change as in
  // CreateNewProject with replacing allowed.
  bool CreateProjectFolder(kyWStr_C& name);
  int i_SaveDB();
  int RenameProject(const kyWChar* oldName, const kyWChar* newName);

  // ---- Template projects ---------------------------------------------------
  qelPOIProj_C* CreateNewProjectFromTemplate(const kyWChar* name, const kyWChar* templateName, int& code);
  int GetTemplateList(NameList_C& list);
  bool IsTemplateExist(const kyWChar* name);
  int SaveAsTemplate(const kyWChar* name);
  int DeleteTemplate(const kyWChar* name);
  int RenameTemplate(const kyWChar* oldName, const kyWChar* newName);

  // ---- Archives --------------------------------------------------------------
  // Unpacks a ".obm" archive (ZIP, or the older format) into a new project
  // folder and returns the project's name (empty on failure). With askReplace
  // an existing project of the name is replaced only when the user agrees.
  // An archive whose files (in whole blocks and inodes) and the database's
  // working room do not fit on the disk, or an entry that cannot be written,
  // gives code 15 and leaves nothing of the archive (GetOpenRefusal says
  // when the disk lacked room); an entry that cannot be read is skipped.
  kyWStr_C ImportProjectArchive(const kyWChar* archivePath, int& code, bool askReplace,
                                prjProgressBar_I* progressBar, prjStatusText_I* statusText,
                                const kyWChar* name);
  // The folder the last import could not make (its code 2): the workspace
  // when there is none, else the project's folder; empty after any other
  // outcome. The message of code 2 names it.
  kyWStr_C GetUnmadeFolder() const { return m_unmadeFolder; }
  // Why the last ImportProjectArchive or OpenProject failed, when more is
  // known than its code; kind kNone after a success.
  const prjOpenRefusal_S& GetOpenRefusal() const { return m_refusal; }
  // Packs the project into the archive; 0, 3 when the archive could not be
  // written or the project's database holds objects the schema does not
  // make (an earlier archive at the path stays as it was), 20 when the open
  // project's database could not be saved. The open project is packed from
  // its working folder as a save keeps it (its live grids, icons and
  // attached files), with no copy of it made on the workspace's disk.
  int ExportProjectArchive(const kyWChar* projectName, const kyWChar* archivePath);
  int ExportActiveProjectArchive(const kyWChar* archivePath);
  // Whether the last export failed for want of room on a disk (the
  // workspace's, for the database's save, or the archive's).
  bool ExportLackedRoom() const { return m_exportLackedRoom; }
  // Whether the last export failed because the archive's folder may not be
  // written (read-only, or no permission).
  bool ExportDenied() const { return m_exportDenied; }
  // Whether the last save, export or save under another name of the open
  // project failed for want of room on the workspace's disk.
  bool WorkspaceLackedRoom() const { return m_workspaceLackedRoom; }
  // Adds a folder's content below prefix (level 1 skips an old "image"
  // folder and the lock file); false when an entry could not be added.
  static bool i_ZipAddFolder(prjZipWriter_C* zip, const kyWChar* folder, const kyWChar* prefix, int level);

  // ---- Types and scratch files ----------------------------------------------
  qelType_C* GetPlaceMarkType();
  qelType_C* GetRouteType();
  qelType_C* GetUserType(uint8_t objUserType, const kyWChar* name);
  qelValDef_C* GetValDef(qelType_C* type, const kyWChar* name, uint8_t kind, int flag);
  // A new, empty scratch folder (without a trailing separator) made by this
  // call; empty when none could be made, and then unmade (when given) names
  // the folder that could not be made. Never a folder that was there.
  kyWStr_C MakeTempFolder(kyWStr_C* unmade = nullptr);
  // A random number of at most n decimal digits (n above 9 counts as 9).
  static int32_t MakeRandomNumber(int n);

  // ---- Attached files ----------------------------------------------------------
  kyPath_C GetAttachFilePath(const kyWChar* fileName);
  bool IsAttachNameTaken(const kyWChar* name);
  kyWStr_C AddAttachFile(const kyWChar* path);
  bool DeleteAttachFile(const kyWChar* name);
  void CommitAttachFiles();
  // False when any copy failed.
  bool CopyAttachFilesTo(const kyWChar* targetFolder);
  // Each attached file that is not deleted: its name and its file.
  void GetLiveAttachFiles(std::vector<std::pair<kyWStr_C, kyPath_C>>& files) const;
  const NameList_C& GetAttachFiles() const { return attachFiles; }

  // ---- Raster map pictures (see RasterMapImages.h) -----------------------------
  qelMap_C* InsertRasterMap(const kyWChar* imagePath, int* error);
  int ReplaceMapImage(qelMap_C* map, const kyWChar* imagePath);
  kyPath_C GetMapImagePath(const qelMap_C* map);
  int RenameMap(qelMap_C* map, const kyWChar* name);
  int DeleteRasterMap(qelMap_C* map, bool deleteObjects);
  bool i_SplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder);
  void i_RebuildFullImage(const kyWChar* gridFolder);
  void i_ConvertImageFolder(const kyWChar* projectFolder);
  void i_ExportGridImages(const kyWChar* projectFolder);
  ImageGridStore_C& GetImageStore() { return m_imageStore; }

  // ---- Accessors ---------------------------------------------------------------
  qelPOIProj_C* GetActivePOIProj() const { return m_poiProj; }
  qelProj_C* GetActiveProj() const { return m_proj; }
  kyWStr_C GetActivePrjName() const { return m_prjName; }
  // With a trailing separator; other parts write pages and scratch files there.
  kyWStr_C GetActivePrjFolder() const { return m_activeFolder; }
  kyWStr_C GetWorkspaceFolder() const { return m_workspace; }
  kyWStr_C GetAppFolder() const { return m_appFolder; }
  kyWStr_C GetTemplateFolder() const { return m_templateFolder; }
  kyWStr_C GetActiveProjectFolder() const { return m_activeProjectFolder; }
  prjDocument_I* GetDocument() const { return m_doc; }
  void SetModified(bool modified);
  // True when there is no document.
  bool IsModified() const;
  // The last "*.bin" file of the active folder; empty when none.
  kyWStr_C GetActiveBinFilePath();

private:
  // RasterMapHost_I
  qelMap_C* CreateMap(const kyWChar* name, const kyWChar* file) override;
  void DeleteMap(qelMap_C* map, bool deleteObjects) override;

  void i_Trace(const kyWChar* step);
  int i_ExportProjectArchive(const kyWChar* projectName, const kyWChar* archivePath);
  bool i_MakeProjectDirs(const kyWChar* folder);
  void i_UpgradeImageFolder(const kyWChar* name);
  void i_SetActiveFolder(const kyWChar* folder);
  // False when any copy failed.
  bool i_CopyDBFiles(const kyWChar* fromFolder, const kyWChar* toFolder);
  bool i_CopyProjectTo(const kyWChar* folder);
  // The open project as a save keeps it, part by part.
  void i_SavedParts(std::vector<prjSavedPart_S>& parts);
  // Gives a new folder the open project's parts as further names of its
  // files where the disk allows (copies elsewhere); the database is copied.
  bool i_LinkProjectTo(const kyWChar* folder);
  // {workspace}/{name} with the name spelled as on disk when such a folder
  // exists; the spelling goes to diskName when given.
  kyPath_C i_ProjectPath(const kyWChar* name, kyWStr_C* diskName = nullptr);
  // Deletes projects of the name until none is left, switching to
  // "<base>_<n>" when one cannot be deleted.
  void i_FreeProjectName(kyWStr_C& name);
  // The last "*.bin" file of a folder; empty when none.
  static kyPath_C i_FindBinFile(const kyWChar* folder);

  qelPOIProj_C* m_poiProj = nullptr;
  qelProj_C* m_proj = nullptr;
  kyWStr_C m_prjName;
  kyPath_C m_activeFolder;
  prjDocument_I* m_doc = nullptr;
  kyPath_C m_workspace;
  // The workspace asked for, also when it could not be made.
  kyPath_C m_workspaceAsked;
  kyPath_C m_unmadeFolder;
  prjOpenRefusal_S m_refusal;
  bool m_exportLackedRoom = false;
  bool m_exportDenied = false;
  bool m_workspaceLackedRoom = false;
  // The project the last import unpacked: a folder this process made, which
  // goes again when it does not open.
  kyWStr_C m_imported;
  kyPath_C m_appFolder;
  kyPath_C m_templateFolder;
  ImageGridStore_C m_imageStore;
  kyPath_C attachWorkingFolder;
  NameList_C attachFiles;
  kyPath_C m_activeProjectFolder;
  kyPath_C attachSavedFolder;
  kyPath_C m_projectFolder;

  RasterMapImages_C m_rasterImages;
  prjTraceCallback m_trace = nullptr;
  // The lock of the open (or just created) project's folder.
  prjFolderLock_C m_lock;
};

// The project the manager has open; null when none is.
inline qelProj_C* prjActiveProj() { return CProjectMgr::g_PrjMgr().GetActiveProj(); }
