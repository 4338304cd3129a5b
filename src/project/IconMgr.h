// The two icon pools. The system pool is the "icon" folder beside the
// program's data and holds every icon the user collected; the project pool is
// the "icon" folder of the open project. An icon is named by its file name,
// with or without extension, and resolved to a file on demand.
//
// The project pool keeps a list of its icons with a state per icon (0 saved,
// 1 added, 2 deleted): imported icons are copied into the working icon folder
// at once and reach the saved icon folder when the project is saved
// (ProjectIconMgr::Commit). Names are compared exactly, letter case included.
#pragma once

#include <cstdint>
#include <vector>

#include "NameList.h"
#include "kyPath.h"

class IconMgr {
public:
  enum : int32_t { kSystemPool = 0, kProjectPool = 1 };
  // Error codes of the pool operations (the project error numbering).
  enum : int { kErrRename = 3, kErrDelete = 5, kErrNameTaken = 9, kErrIconExists = 10 };

  virtual ~IconMgr() = default;
  // 0 on success, else an error code.
  virtual int DeleteIcon(const kyWChar* name) = 0;
  // Resets the list and fills it; returns the number of icons.
  virtual int GetIconList(NameList_C& list) = 0;
  // The path of the icon's file; empty when unknown.
  virtual kyPath_C GetIconPath(const kyWChar* name) = 0;

  // The icon folder, with a trailing separator.
  const kyWChar* GetFolder() const { return folder.GetBuffer(); }
  int32_t GetKind() const { return kind; }

protected:
  IconMgr() = default;

  kyPath_C folder;
  int32_t kind = kSystemPool;
};

class SystemPoolIconMgr : public IconMgr {
public:
  static SystemPoolIconMgr& g_IconMgr();

  // The pool is {application folder}/icon/.
  void SetFolder(const kyWChar* appFolder);
  // True when the pool holds a plain file with the path's file name.
  bool HasIcon(const kyWChar* imagePath);
  bool HasFileName(const kyWChar* fileName);
  // Puts a copy of the file into the pool (replacing a pool file of that
  // name) and returns its name without extension; empty when the copy
  // failed. A file that already is the pool's file is left alone.
  kyWStr_C AddIcon(const kyWChar* imagePath);
  // 0, 9 when something exists under the new name, 3 when the rename failed.
  int RenameIcon(const kyWChar* name, const kyWChar* newName);
  // Adds the project icon's file to the pool.
  bool ImportProjectIcon(const kyWChar* projectIconName);

  int DeleteIcon(const kyWChar* name) override;
  int GetIconList(NameList_C& list) override;
  kyPath_C GetIconPath(const kyWChar* name) override;
};

class ProjectIconMgr : public IconMgr {
public:
  enum : int32_t { tagSaved = 0, tagAdded = 1, tagDeleted = 2 };

  static ProjectIconMgr& g_IconMgr();

  // Working icon folder {working}/icon/, saved icon folder {saved}/icon/;
  // the list is read from the saved icon folder, all saved.
  void SetFolders(const kyWChar* workingFolder, const kyWChar* savedFolder);
  // After the project was renamed.
  void SetSavedFolder(const kyWChar* savedFolder);
  const kyWChar* GetSavedIconFolder() const { return savedIconFolder.GetBuffer(); }
  bool IsDirty() const { return dirty; }
  const NameList_C& GetEntries() const { return icons; }

  // True when an entry that is not deleted has exactly this name.
  bool HasIconName(const kyWChar* name) const;
  // Copies the system pool's icon into the working folder under a free name
  // (p, p1, p2, ...) and returns that name; empty when the pool lacks it.
  kyWStr_C ImportIcon(const kyWChar* poolIconName);
  // Applies the added and deleted entries to the saved icon folder.
  void Commit();
  // 10 when the pool icon's name is in use; else the icon is deleted and the
  // pool icon imported; 0.
  int ReplaceIcon(const kyWChar* projectIconName, const kyWChar* poolIconName);
  // Copies every icon that is not deleted into the target folder; false when
  // any copy failed.
  bool CopyTo(const kyWChar* targetIconFolder);
  // The files of the icons that are not deleted (an entry without a file
  // left out), as a save keeps them.
  void GetLiveFiles(std::vector<kyPath_C>& files) const;

  int DeleteIcon(const kyWChar* name) override;
  int GetIconList(NameList_C& list) override;
  kyPath_C GetIconPath(const kyWChar* name) override;

private:
  // The file an entry stands for; empty when it cannot be found.
  kyPath_C i_EntryPath(int i) const;

  kyPath_C savedFolder;
  kyPath_C savedIconFolder;
  bool dirty = false;
  NameList_C icons;
};
