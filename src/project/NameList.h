// NameList_C, the growable list of {name, value, tag} entries that carries
// folder and file listings of the project code, and the small path tools of
// the project manager: joining, trailing separators, making folders, listing
// and searching a folder.
//
// Paths use '/' (kyPathSep); a path "with a trailing separator" ends with
// exactly one. None of the tools reports errors: a folder that cannot be
// listed gives an empty list, one that cannot be made stays missing.
#pragma once

#include <cstdint>

#include "kyPath.h"
#include "kyWStr.h"

class NameList_C {
public:
  NameList_C() = default;
  ~NameList_C();
  NameList_C(const NameList_C&) = delete;
  NameList_C& operator=(const NameList_C&) = delete;

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  // Copies; an empty text for an index outside 0 .. count - 1.
  kyWStr_C GetName(int i) const;
  kyWStr_C GetValue(int i) const;
  // -1 for an index outside 0 .. count - 1.
  int32_t GetTag(int i) const;
  void SetTag(int i, int32_t tag);
  void SetAt(int i, const kyWChar* name, const kyWChar* value);
  // Appends copies with tag 0; the capacity grows 0 -> 32 -> twice the count.
  void Add(const kyWChar* name, const kyWChar* value);
  // Frees everything and, for n > 0, makes room for n entries; returns n.
  int Reset(int n);

private:
  struct Entry_S {
    kyWChar* name;
    kyWChar* value;
    int32_t tag;
  };
  void i_Free();

  int count = 0;
  Entry_S* entries = nullptr;
  int capacity = 0;
};

// folder, one separator, name; then a trailing separator added (keepSlash
// non-zero) or removed (0).
kyPath_C prjJoinPath(const kyWChar* folder, const kyWChar* name, int keepSlash);
kyPath_C prjSetTrailingSlash(const kyWChar* path, int add);
// Makes the folder (one level, private to the user) when it is not an
// existing folder.
void prjEnsureFolder(const kyWChar* path);
// The sub-folders or the plain files of the folder, in path order: name =
// the file name (withExt non-zero) or its title, value = the extension with
// its dot. Return their number.
int prjListSubFolders(const kyWChar* folder, NameList_C& list, int withExt);
int prjListFiles(const kyWChar* folder, NameList_C& list, int withExt);
// Exact comparisons against the listings above.
bool prjFileExistsInFolder(const kyWChar* folder, const kyWChar* name, int withExt);
bool prjSubFolderExists(const kyWChar* folder, const kyWChar* name);
// When the path (with or without a trailing separator) names an existing
// folder: its last name and true; otherwise false, name unchanged.
bool prjGetLastFolderName(const kyWChar* path, kyWStr_C& name);
// The path of the last entry, in listing order, whose file name or title
// equals name exactly; empty when none.
kyPath_C prjFindFileInFolder(const kyWChar* folder, const kyWChar* name);
// The existing file's drive, folder and extension around the new title; the
// title alone when the file does not exist.
kyPath_C prjReplaceFileTitle(const kyWChar* path, const kyWChar* title);

// The spelling on disk of the sub-folder of folder whose name equals name
// without regard to letter case (an exact match is preferred); empty when
// there is none.
kyWStr_C prjResolveSubFolder(const kyWChar* folder, const kyWChar* name);
// The same for a plain file of the folder.
kyWStr_C prjResolveFile(const kyWChar* folder, const kyWChar* name);
// True when the path names an existing folder, or an existing plain file.
bool prjIsFolder(const kyWChar* path);
bool prjIsFile(const kyWChar* path);
// Removes the folder (a trailing separator or none) with all it holds.
bool prjRemoveTree(const kyWChar* path);
// True when anything exists at the path, taken exactly as given.
bool prjPathExists(const kyWStr_C& path);

// True when the two paths name one existing file (or folder).
bool prjSameFile(const kyWChar* a, const kyWChar* b);
// Copies one file through a temporary file beside the target, so a failed
// copy leaves an old target as it was; false when it failed. A source that
// is the target itself is left alone and counts as copied. Every copy goes
// into a folder of the program's own and is private to the user (0600).
bool prjCopyFile(const kyWChar* from, const kyWChar* to);

// The path below folder of an archive entry's stored name, with '\' and '/'
// both taken as separators. False for names that could reach outside the
// folder: empty, absolute (a leading separator or a drive letter), or with a
// ".." part. "." parts and a final separator are dropped.
bool prjEntryTarget(const kyWChar* folder, const kyWChar* entryName, kyPath_C& target);
