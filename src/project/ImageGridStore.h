// ImageGridStore_C: the image grids of the open project. Each raster map
// keeps its picture as a grid folder (tiles, thumbnail, index) inside the
// project's "imagegrid" folder. The store hands out unique grid names, says
// where a grid's folder is, and remembers which grids were added or released
// since the project was opened, so that saving the project can apply exactly
// those changes to the saved folder.
//
// Grid names are matched without regard to letter case; a grid is always
// reached under the spelling it has on disk. Deciding whether a released
// folder may be deleted compares exact spellings, since two spellings are two
// folders here.
#pragma once

#include <cstdint>

#include "kyPath.h"
#include "kyWStr.h"

struct ImageGridEntry_S {
  kyWStr_C name;   // the grid folder's name, extension included when it has one
  kyWStr_C title;  // the name without extension
  int32_t state;   // ImageGridStore_C::stSaved, stAdded or stReleased
  ImageGridEntry_S* next;
};

class ImageGridStore_C {
public:
  enum : int32_t { stSaved = 0, stAdded = 1, stReleased = 2 };
  // AllocateName tries the title, then the title followed by 1 up to this.
  static constexpr int kMaxNameSuffix = 1000;

  ImageGridStore_C() = default;
  ~ImageGridStore_C();
  ImageGridStore_C(const ImageGridStore_C&) = delete;
  ImageGridStore_C& operator=(const ImageGridStore_C&) = delete;

  // Non-zero: entries are sub-folders (the project manager's mode); zero:
  // entries are plain files of the folders.
  void SetMode(int mode) { folderMode = mode != 0; }
  bool GetMode() const { return folderMode; }
  // Store the folder and create it when it does not exist.
  void SetSavedFolder(const kyWChar* path);
  void SetWorkingFolder(const kyWChar* path);
  // Stores the saved folder without creating it (after the project moved).
  void SetSavedFolderPath(const kyWChar* path);
  const kyWChar* GetSavedFolder() const { return savedFolder.GetBuffer(); }
  const kyWChar* GetWorkingFolder() const { return workingFolder.GetBuffer(); }
  bool IsDirty() const { return dirty; }
  // Entries, newest first.
  const ImageGridEntry_S* GetFirstEntry() const { return entries; }

  // Drops every entry and makes one saved entry per grid of the saved folder.
  void Load();
  // A new grid for the picture file: its title, or the title followed by the
  // smallest number from 1 to 1000 that no grid holds (as name or title). The
  // grid's folder is made empty in the working folder. An empty name when
  // all 1001 names are taken or the file's title is empty, "." or "..".
  kyWStr_C AllocateName(const kyWChar* imagePath);
  // Marks every entry with that name (or, with byTitle, that title) released;
  // its folder goes at the next commit. Always true.
  bool Release(const kyWChar* name, bool byTitle);
  // True when an entry that is not released has the name (or the title).
  bool IsNameTaken(const kyWChar* name, bool byTitle) const;
  // The folder of the first entry, newest first, that is not released and
  // has the name (or the title): in the saved folder for a saved entry, in
  // the working folder for an added one; empty when there is none.
  kyPath_C GetFolderPath(const kyWChar* name, bool byTitle) const;
  // Applies the changes to the saved folder: released grids are deleted
  // first (unless a live entry holds the same folder), then added grids are
  // copied from the working folder and become saved. Failures of single
  // copies or deletions are not reported.
  void Commit();
  // Copies every grid that is not released into the target folder, which
  // must exist; always true.
  bool CopyTo(const kyWChar* targetFolder) const;

private:
  void i_Clear();
  bool i_Push(const kyWChar* name, const kyWChar* title, int32_t state);
  // True when an entry that is not released has exactly this spelling.
  bool i_HeldByLive(const kyWStr_C& name) const;
  // Working and saved folder name the same folder.
  bool i_SameFolders() const;

  kyPath_C savedFolder;
  kyPath_C workingFolder;
  bool folderMode = false;
  bool dirty = false;
  ImageGridEntry_S* entries = nullptr;
};
