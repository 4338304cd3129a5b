// kyPath_C: a wide string that holds a file-system path, and kyDocPaths_C,
// the paths of a named document set. Inside the program paths use '/'; a
// Windows path handed to these classes has its backslashes turned into '/'.
#pragma once

#include "kyWStr.h"

// The one path separator used inside the program.
constexpr kyWChar kyPathSep = u'/';

class kyPath_C : public kyWStr_C {
public:
  kyPath_C() = default;
  kyPath_C(std::nullptr_t) {}
  kyPath_C(const kyWChar* s);
  explicit kyPath_C(const kyWStr_C& s);
  kyPath_C(const kyPath_C& other) = default;
  kyPath_C(kyPath_C&& other) noexcept = default;
  ~kyPath_C() = default;
  kyPath_C& operator=(const kyPath_C& other) = default;
  kyPath_C& operator=(kyPath_C&& other) noexcept = default;
  kyPath_C& operator=(const kyWChar* s);

  // The path with backslashes turned into '/'.
  void Assign(const kyWChar* s);
  // Appends the name (NULL adds nothing) and one separator; returns the text.
  const kyWChar* AddDir(const kyWChar* name);
  // Appends the name with no separator; returns the text.
  const kyWChar* AddFile(const kyWChar* name);
  // 0: make the path end with a separator; 1: remove one final separator.
  // An empty path stays empty.
  void SetTrailingSlash(int flag);
  bool IsDirectory() const;
  bool IsFile() const;
  const kyWChar* GetPath() const { return GetBuffer(); }

  // Turns every backslash of the text into '/', in place.
  static void ToInternalSeparators(kyWStr_C& s);
};

// Paths of a named document set built from a base folder.
class kyDocPaths_C {
public:
  kyDocPaths_C(const kyWChar* baseDir, const kyWChar* name, bool withDoc);
  // The base folder is the folder text the owner holds (e.g. the program's data folder).
  kyDocPaths_C(const kyWStr_C& owner, const kyWChar* name);
  ~kyDocPaths_C() = default;

  const kyWChar* GetDbPath() const { return dbFile.GetBuffer(); }
  // Both NULL: the picture folder. Otherwise picture folder + folder + '/'
  // (when given) + file (when given), in a per-thread string that the next
  // call overwrites.
  const kyWChar* GetPicPath(const kyWChar* folder, const kyWChar* file) const;

  kyWStr_C name;
  kyWStr_C docDir;
  kyWStr_C dbFile;
  kyWStr_C picDir;
};
