// Path string and document-set paths.
#include "kyPath.h"

#include <sys/stat.h>

#include <string>

kyPath_C::kyPath_C(const kyWChar* s)
{
  Assign(s);
  if (len == 0) Empty();
}

kyPath_C::kyPath_C(const kyWStr_C& s) : kyPath_C(s.GetLength() > 0 ? s.GetBuffer() : nullptr) {}

kyPath_C& kyPath_C::operator=(const kyWChar* s)
{
  Assign(s);
  return *this;
}

void kyPath_C::ToInternalSeparators(kyWStr_C& s)
{
  // Text without a backslash skips the replacement.
  if (!kyWcsChr(s.GetBuffer(), u'\\')) return;
  s.Replace(u"\\", u"/");
}

void kyPath_C::Assign(const kyWChar* s)
{
  // The qualified name reaches the base version; a plain Assign would call this method again.
  kyWStr_C::Assign(s);
  ToInternalSeparators(*this);
}

// No separator is put before the name, so the path must already end in one: "a/" plus "b" gives
// "a/b/", but "a" plus "b" gives "ab/".
const kyWChar* kyPath_C::AddDir(const kyWChar* name)
{
  AddFile(name);
  AppendChar(kyPathSep);
  return GetBuffer();
}

const kyWChar* kyPath_C::AddFile(const kyWChar* name)
{
  if (name && *name) {
    // Converted in a copy, so the caller's text stays as it is.
    kyWStr_C n(name);
    ToInternalSeparators(n);
    AppendStr(n);
  }
  return GetBuffer();
}

void kyPath_C::SetTrailingSlash(int flag)
{
  if (len <= 0) return;
  bool ends = buf[len - 1] == kyPathSep;
  if (flag == 0) {
    if (!ends) AppendChar(kyPathSep);
  } else if (flag == 1) {
    if (ends) {
      // A lone "/" becomes the empty path.
      if (len == 1)
        Empty();
      else
        AssignN(buf, len - 1);
    }
  }
}

namespace {

// -1 when the path cannot be examined, else 1 for a directory and 0 otherwise.
int PathKind(const kyWStr_C& path)
{
  if (path.GetLength() <= 0) return -1;
  std::string utf8;
  kyfmt::AppendUtf8(utf8, path.GetBuffer(), path.GetLength());
  struct stat st;
  // stat follows symbolic links, so a link is judged by its target.
  if (::stat(utf8.c_str(), &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace

bool kyPath_C::IsDirectory() const
{
  return PathKind(*this) == 1;
}

// True for whatever exists and is not a directory, devices included; a path that cannot be
// examined is neither file nor directory.
bool kyPath_C::IsFile() const
{
  return PathKind(*this) == 0;
}

// ---- kyDocPaths_C -----------------------------------------------------------

kyDocPaths_C::kyDocPaths_C(const kyWChar* baseDir, const kyWChar* nameText, bool withDoc) : name(nameText)
{
  kyPath_C dir(baseDir);
  // AddDir needs this separator. With base "data", name "x" and withDoc, the results are
  // "data/doc/", "data/doc/x.db" and "data/doc/pic/".
  dir.SetTrailingSlash(0);
  if (withDoc) dir.AddDir(u"doc");
  docDir.AssignStr(dir);
  // A copy, so that dir can go on to become the picture folder.
  kyPath_C db(dir);
  db.AddFile(nameText);
  db.Append(u".db");
  dbFile.AssignStr(db);
  dir.AddDir(u"pic");
  picDir.AssignStr(dir);
}

kyDocPaths_C::kyDocPaths_C(const kyWStr_C& owner, const kyWChar* nameText)
    : kyDocPaths_C(owner.GetBuffer(), nameText, true)
{
}

const kyWChar* kyDocPaths_C::GetPicPath(const kyWChar* folder, const kyWChar* file) const
{
  if (!folder && !file) return picDir.GetBuffer();
  thread_local kyPath_C t_picPath;
  t_picPath.Assign(picDir.GetBuffer());
  if (folder) t_picPath.AddDir(folder);
  if (file) t_picPath.AddFile(file);
  return t_picPath.GetBuffer();
}
