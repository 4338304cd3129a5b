/*
 * Expands a path or wildcard pattern into a list of items, pairs each with a target and runs one
 * copy, move or delete per item through plat::Files(). Paths come in as UTF-16 and are handled as
 * UTF-8 inside. The list is complete before the first change, so files made by the operation
 * itself are not picked up. Errors travel through the process-wide last error, set by Fail or left
 * by the call that failed. Deleting and moving a tree change the current folder first, so relative
 * paths must be resolved before that step.
 */
#include "fsOps.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"

namespace {

// One source: path is what the file operations receive, name is the last part, which is joined to
// a destination folder.
struct Item {
  std::string path;
  std::string name;
  bool isDir;
};

// A pattern split into its folder and its last name.
struct Pattern {
  std::string dir;  // "" for a bare name
  std::string name;
  bool wild = false;
};

std::string U8(const kyWChar* s)
{
  return kyWcsToUtf8(s);
}

// The size test keeps the root: "a//" becomes "a", but "/" stays "/".
std::string StripSlashes(std::string p)
{
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  return p;
}

std::string Join(const std::string& dir, const std::string& name)
{
  if (dir.empty())
    return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// "/a" has the parent "/", and a bare name has "", which callers read as the current folder.
std::string Parent(const std::string& path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

Pattern Split(const std::string& path)
{
  Pattern p;
  size_t slash = path.rfind('/');
  p.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  p.name = slash == std::string::npos ? path : path.substr(slash + 1);
  p.wild = plat::HasWildcards(p.name);
  return p;
}

bool Fail(uint32_t code)
{
  plat::SetLastError(code);
  return false;
}

// isDir is written only when the path exists, so callers set it to false beforehand.
bool Exists(const std::string& path, bool* isDir = nullptr)
{
  plat::FileEntry e;
  if (!plat::Files().Stat(path, e))
    return false;
  if (isDir)
    *isDir = (e.attributes & plat::kAttrDirectory) != 0;
  return true;
}

// What the pattern names: every match of a wildcard name (in name order), or
// the one path.
std::vector<Item> Matches(const std::string& pattern, bool filesOnly)
{
  std::vector<Item> items;
  Pattern p = Split(pattern);
  if (!p.wild) {
    bool isDir = false;
    if (Exists(pattern, &isDir) && !(filesOnly && isDir)) {
      // Slashes go first, because Split would find an empty name in "logs/" and the item would
      // have nothing to be called in the destination folder.
      std::string path = StripSlashes(pattern);
      items.push_back(Item{path, Split(path).name, isDir});
    }
    return items;
  }
  std::vector<plat::FileEntry> entries;
  // A folder that cannot be listed gives an empty list, the same as no match, and the callers then
  // report ENOENT.
  if (!plat::Files().ListDir(p.dir.empty() ? std::string(".") : p.dir, entries))
    return items;
  for (const plat::FileEntry& e : entries) {
    bool isDir = (e.attributes & plat::kAttrDirectory) != 0;
    if ((filesOnly && isDir) || !plat::WildcardMatch(e.name, p.name))
      continue;
    items.push_back(Item{Join(p.dir, e.name), e.name, isDir});
  }
  // Names compare byte by byte. The fixed order also settles which items are already done when an
  // operation stops at a failure.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return items;
}

bool MakeParent(const std::string& path)
{
  std::string parent = Parent(path);
  if (parent.empty() || Exists(parent))
    return true;
  return plat::Files().CreateDirs(parent);
}

// Compares the files themselves, not the spelling, so "a" and "./a" or two hard links are the
// same. A target that does not exist raises an error code and counts as different.
bool SameFile(const std::string& a, const std::string& b)
{
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool CopyItem(const Item& item, const std::string& target)
{
  if (item.isDir)
    return plat::Files().CopyTree(item.path, target);
  // Refused before CopyFile can touch the target, which here is also the source.
  if (SameFile(item.path, target))
    return Fail(EINVAL);
  return plat::Files().CopyFile(item.path, target);
}

bool MoveItem(const Item& item, const std::string& target)
{
  if (plat::Files().Rename(item.path, target))
    return true;
  // Read at once, before another file operation can replace the code that the rename left.
  uint32_t err = plat::LastError();
  // Another file system, or a folder onto one that holds files already: copy,
  // and remove the source only once the copy is whole.
  if (err != EXDEV && err != ENOTEMPTY && err != EEXIST)
    return false;
  // When the removal fails the result is false although the finished copy stays at the target.
  return CopyItem(item, target) && plat::Files().RemoveTree(item.path);
}

// Runs op for each source with its target, by the destination rules.
template <typename Op>
bool ForEachTarget(const std::string& from, const std::string& to, const std::vector<Item>& items,
                   Op op)
{
  if (items.empty())
    return Fail(ENOENT);
  bool toIsDir = false;
  bool toExists = Exists(to, &toIsDir);
  // Without a wildcard there is exactly one item. "a/b.txt" onto the existing folder "out" goes to
  // "out/b.txt"; onto "new/c.txt" it takes that path, and "new" is made first.
  if (!Split(from).wild) {
    const Item& item = items.front();
    std::string target = toIsDir ? Join(to, item.name) : to;
    return (toIsDir || MakeParent(target)) && op(item, target);
  }
  // A wildcard makes the destination a folder even if just one file matches, so copying "*.txt" to
  // a missing "out" creates the folder "out", not a file of that name.
  if (toExists && !toIsDir)
    return Fail(ENOTDIR);
  if (!toExists && !plat::Files().CreateDirs(to))
    return false;
  for (const Item& item : items)
    if (!op(item, Join(to, item.name)))
      return false;
  return true;
}

std::string Absolute(const std::string& path)
{
  // An empty path stays empty so that callers can refuse it; joined to the current folder it would
  // name that whole folder as the tree to delete or move.
  if (path.empty() || path[0] == '/')
    return path;
  return Join(plat::Files().CurrentDir(), path);
}

// Takes the current folder out of the tree about to go.
void LeaveTree(const std::string& tree)
{
  std::u16string target = kyUtf8ToWcs(tree.c_str());
  kyWStr_C cur(kyUtf8ToWcs(plat::Files().CurrentDir().c_str()).c_str());
  bool moved = true;
  // Climbs until the current folder is a strict ancestor of the target or fsChdirUp refuses. With
  // target "/d/a" and current folder "/d/a/b" it passes "/d/a", which is still inside the tree,
  // and stops at "/d".
  while (moved && !fsIsParentPath(cur.GetBuffer(), target.c_str()))
    moved = fsChdirUp(&cur);
}

}  // namespace

int fsMatchKind(const kyWChar* pattern)
{
  std::string p8 = U8(pattern);
  Pattern p = Split(p8);
  if (!p.wild) {
    bool isDir = false;
    if (p8.empty() || !Exists(p8, &isDir))
      return 0;
    return isDir ? 1 : 2;
  }
  std::vector<plat::FileEntry> entries;
  if (!plat::Files().ListDir(p.dir.empty() ? std::string(".") : p.dir, entries))
    return 0;
  // A search lists "." and ".." too.
  bool any = plat::WildcardMatch(".", p.name) || plat::WildcardMatch("..", p.name);
  for (const plat::FileEntry& e : entries) {
    if (!plat::WildcardMatch(e.name, p.name))
      continue;
    // One file settles the answer, so a mask that matches files and folders alike gives 2 and the
    // file operations go ahead on the files.
    if (!(e.attributes & plat::kAttrDirectory))
      return 2;
    any = true;
  }
  return any ? 1 : 0;
}

bool fsCopyFiles(const kyWChar* from, const kyWChar* to, bool)
{
  // Kind 0 passes this test and fails later with ENOENT, when the list turns out empty.
  if (fsMatchKind(from) == 1)
    return Fail(FS_ERROR_ONLY_FOLDERS);
  std::string f = U8(from);
  return ForEachTarget(f, StripSlashes(U8(to)), Matches(f, true), CopyItem);
}

bool fsDeleteFiles(const kyWChar* pattern, bool)
{
  if (fsMatchKind(pattern) == 1)
    return Fail(FS_ERROR_ONLY_FOLDERS);
  std::vector<Item> items = Matches(U8(pattern), true);
  if (items.empty())
    return Fail(ENOENT);
  for (const Item& item : items)
    if (!plat::Files().RemoveFile(item.path))
      return false;
  return true;
}

bool fsRenameFiles(const kyWChar* from, const kyWChar* newName, bool)
{
  if (fsMatchKind(from) == 1)
    return Fail(FS_ERROR_ONLY_FOLDERS);
  std::vector<Item> items = Matches(U8(from), true);
  if (items.empty())
    return Fail(ENOENT);
  // A wildcard is accepted as long as it finds a single file; with more, nothing is renamed.
  if (items.size() > 1)
    return Fail(EINVAL);
  std::string name = U8(newName);
  if (name.empty())
    return Fail(EINVAL);
  // "logs/a.txt" renamed to "b.txt" becomes "logs/b.txt". A name with a slash is used as a path as
  // it stands and can move the file to another folder.
  std::string target = name.find('/') != std::string::npos ? name : Join(Parent(items[0].path), name);
  if (Exists(target))
    return Fail(EEXIST);
  // A plain rename without MoveItem's copy step, so a target on another file system fails.
  return plat::Files().Rename(items[0].path, target);
}

bool fsCopyTree(const kyWChar* from, const kyWChar* to, bool)
{
  std::string f = StripSlashes(U8(from));
  return ForEachTarget(f, StripSlashes(U8(to)), Matches(f, false), CopyItem);
}

bool fsDeleteTree(const kyWChar* folder, bool)
{
  // Made absolute before LeaveTree changes the current folder, or a relative path would then name
  // something else.
  std::string f = StripSlashes(Absolute(U8(folder)));
  if (f.empty())
    return Fail(ENOENT);
  // StripSlashes has reduced any run of slashes to one, so "//" is caught here as well.
  if (f == "/")
    return Fail(EPERM);
  LeaveTree(f);
  std::vector<Item> items = Matches(f, false);
  if (items.empty())
    return Fail(ENOENT);
  for (const Item& item : items)
    if (!plat::Files().RemoveTree(item.path))
      return false;
  return true;
}

bool fsMoveTree(const kyWChar* from, const kyWChar* to, bool)
{
  std::string f = StripSlashes(Absolute(U8(from)));
  if (f.empty())
    return Fail(ENOENT);
  LeaveTree(f);
  return ForEachTarget(f, StripSlashes(U8(to)), Matches(f, false), MoveItem);
}

// Returns the letter in the case given: "C:" and "c:/" give 'C' and 'c', "C:\x" gives 0. Each
// character is read only after the one before it proved not to be the terminator.
kyWChar fsIsDriveRoot(const kyWChar* path)
{
  if (!path)
    return 0;
  kyWChar c = path[0];
  bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  if (!letter || path[1] != u':')
    return 0;
  if (path[2] == 0 || ((path[2] == u'\\' || path[2] == u'/') && path[3] == 0))
    return c;
  return 0;
}

bool fsIsParentPath(const kyWChar* a, const kyWChar* b)
{
  std::u16string_view x(a ? a : u""), y(b ? b : u"");
  // Room for a separator and at least one more character: "/a" is a parent of "/a/b" but not of
  // "/a/". This also keeps the index x.size() below within y.
  if (y.size() < x.size() + 2)
    return false;
  if (!plat::EqualNoCase16(x, y.substr(0, x.size())))
    return false;
  return y[x.size()] == u'\\' || y[x.size()] == u'/';
}

bool fsChdirUp(kyWStr_C* newPath)
{
  std::string cur = plat::Files().CurrentDir();
  if (cur.empty() || cur == "/")
    return false;
  size_t slash = cur.rfind('/');
  if (slash == std::string::npos) {
    if (newPath)
      *newPath = kyUtf8ToWcs(cur.c_str()).c_str();
    return false;
  }
  // "/d/a" is cut to "/d", and "/d" to an empty text. newPath receives the cut path before the
  // change is tried, so it is filled even when the result is false.
  std::string cut = cur.substr(0, slash);
  if (newPath)
    *newPath = kyUtf8ToWcs(cut.c_str()).c_str();
  // Never up to the root: the cut path of a top-level folder is empty.
  if (cut.empty())
    return false;
  if (!plat::Files().SetCurrentDir(cut))
    return false;
  // Reads the folder back, so true means the current folder now has exactly the path given in
  // newPath.
  return plat::Files().CurrentDir() == cut;
}

int fsCreateDir(const kyWChar* path)
{
  return plat::Files().CreateDir(U8(path)) ? 1 : 0;
}

int fsRemoveDir(const kyWChar* path)
{
  return plat::Files().RemoveDir(U8(path)) ? 1 : 0;
}

int fsSetAttributes(const kyWChar* path, uint32_t attributes)
{
  // Attributes without the read-only bit ask for a writable file; the other bits are ignored.
  return plat::Files().SetReadOnly(U8(path), (attributes & plat::kAttrReadOnly) != 0) ? 1 : 0;
}

uint32_t fsGetAttributes(const kyWChar* path)
{
  plat::FileEntry e;
  if (!plat::Files().Stat(U8(path), e))
    return plat::kInvalidAttributes;
  return e.attributes;
}
