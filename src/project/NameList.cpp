/*
 * Keeps a growable array of duplicated name and value texts, and builds the project code's folder
 * listings and path tools around it. A listing runs from the directory reader through one shared
 * helper, which picks either folders or plain files, into a list the caller supplies; the
 * case-blind lookups and the existence tests search such a list. Tools that expect a folder strip
 * trailing separators first, and paths are turned into UTF-8 for the platform's file layer. No
 * listing is kept between calls, so a lookup sees the folder as it is at that moment and costs a
 * full read of it.
 */
#include "NameList.h"

#include <filesystem>
#include <string>

#include "CFileInfo.h"
#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"

NameList_C::~NameList_C()
{
  i_Free();
}

// Shared by the destructor and Reset. Clearing the pointer and both counters leaves a valid empty
// list, so entries can be added again afterwards.
void NameList_C::i_Free()
{
  for (int i = 0; i < count; ++i) {
    kyFree(entries[i].name);
    kyFree(entries[i].value);
  }
  kyFree(entries);
  entries = nullptr;
  count = 0;
  capacity = 0;
}

kyWStr_C NameList_C::GetName(int i) const
{
  return (i >= 0 && i < count) ? kyWStr_C(entries[i].name) : kyWStr_C();
}

kyWStr_C NameList_C::GetValue(int i) const
{
  return (i >= 0 && i < count) ? kyWStr_C(entries[i].value) : kyWStr_C();
}

int32_t NameList_C::GetTag(int i) const
{
  return (i >= 0 && i < count) ? entries[i].tag : -1;
}

void NameList_C::SetTag(int i, int32_t tag)
{
  if (i >= 0 && i < count) entries[i].tag = tag;
}

void NameList_C::SetAt(int i, const kyWChar* name, const kyWChar* value)
{
  if (i < 0 || i >= count) return;
  // Both copies are made before the old texts are freed, so arguments pointing into this very
  // entry can still be read. The tag is kept.
  kyWChar* n = name ? kyWcsDup(name) : nullptr;
  kyWChar* v = value ? kyWcsDup(value) : nullptr;
  kyFree(entries[i].name);
  kyFree(entries[i].value);
  entries[i].name = n;
  entries[i].value = v;
}

void NameList_C::Add(const kyWChar* name, const kyWChar* value)
{
  if (count >= capacity) {
    // After Reset(5) the sixth Add finds count 5 equal to capacity 5 and grows to 10; only a
    // capacity of 0 starts at 32.
    int grown = capacity == 0 ? 32 : count * 2;
    Entry_S* bigger = static_cast<Entry_S*>(kyRealloc(entries, sizeof(Entry_S) * grown));
    KY_ASSERT(bigger != nullptr, "project\\NameList");
    entries = bigger;
    capacity = grown;
  }
  Entry_S& e = entries[count++];
  e.name = name ? kyWcsDup(name) : nullptr;
  e.value = value ? kyWcsDup(value) : nullptr;
  e.tag = 0;
}

int NameList_C::Reset(int n)
{
  i_Free();
  if (n > 0) {
    entries = static_cast<Entry_S*>(kyAlloc(sizeof(Entry_S) * n, true));
    KY_ASSERT(entries != nullptr, "project\\NameList");
    capacity = n;
  }
  return n;
}

// ---- Paths --------------------------------------------------------------------

namespace {

// Lists the entries of folder (with a trailing separator added) in path order.
void ListFolder(const kyWChar* folder, CFileInfoArray& arr)
{
  arr.AddDir(prjSetTrailingSlash(folder, 1).GetBuffer(), u"*");
}

int ListEntries(const kyWChar* folder, NameList_C& list, int withExt, bool folders)
{
  CFileInfoArray arr;
  ListFolder(folder, arr);
  // The first pass only counts, so that Reset can reserve exactly n places and the second pass
  // never reallocates. With three files and two folders, a folder listing reserves two. Whatever
  // the list held before is lost, even when n is 0.
  int n = 0;
  for (int i = 0; i < arr.GetSize(); ++i)
    if (arr[i].IsDirectory() == folders) ++n;
  list.Reset(n);
  for (int i = 0; i < arr.GetSize(); ++i) {
    const CFileInfo& fi = arr[i];
    if (fi.IsDirectory() != folders) continue;
    kyWStr_C name = withExt ? fi.GetFileName() : fi.GetFileTitle();
    list.Add(name.GetBuffer(), fi.GetFileExt().GetBuffer());
  }
  return n;
}

// An exact match ends the search at once, while the first match that differs in case is only
// remembered. With "Map" listed before "map", asking for "map" gives "map" and asking for "MAP"
// gives "Map".
kyWStr_C Resolve(const kyWChar* folder, const kyWChar* name, bool folders)
{
  if (!name || !*name) return kyWStr_C();
  NameList_C list;
  ListEntries(folder, list, 1, folders);
  kyWStr_C found;
  for (int i = 0; i < list.GetCount(); ++i) {
    kyWStr_C n = list.GetName(i);
    if (n == name) return n;
    if (found.IsEmpty() && plat::EqualNoCase16(n.GetBuffer(), name)) found = n;
  }
  return found;
}

}  // namespace

// The flag of kyPath_C's own method runs the other way: 0 adds a separator, 1 removes one. Removal
// stops at one character, so "/p//" becomes "/p" but "/" stays "/".
kyPath_C prjSetTrailingSlash(const kyWChar* path, int add)
{
  kyPath_C p(path);
  if (add) {
    p.SetTrailingSlash(0);
  } else {
    // Several separators at the end count as one.
    while (p.GetLength() > 1 && p.GetAt(p.GetLength() - 1) == kyPathSep) p.SetTrailingSlash(1);
  }
  return p;
}

kyPath_C prjJoinPath(const kyWChar* folder, const kyWChar* name, int keepSlash)
{
  // Stripping before adding leaves exactly one separator between the parts: "/p//" and "/a" give
  // "/p/a".
  kyPath_C p = prjSetTrailingSlash(folder, 0);
  p.SetTrailingSlash(0);
  kyPath_C n(name);
  // The name is one or more folder components: no separator of its own in front.
  const kyWChar* s = n.GetBuffer();
  while (*s == kyPathSep) ++s;
  p.AddFile(s);
  return prjSetTrailingSlash(p.GetBuffer(), keepSlash);
}

bool prjIsFolder(const kyWChar* path)
{
  plat::FileEntry e;
  kyPath_C p = prjSetTrailingSlash(path, 0);
  if (p.IsEmpty() || !plat::Files().Stat(kyWcsToUtf8(p.GetBuffer()), e)) return false;
  return (e.attributes & plat::kAttrDirectory) != 0;
}

bool prjRemoveTree(const kyWChar* path)
{
  kyPath_C p = prjSetTrailingSlash(path, 0);
  return !p.IsEmpty() && plat::Files().RemoveTree(kyWcsToUtf8(p.GetBuffer()));
}

bool prjPathExists(const kyWStr_C& path)
{
  plat::FileEntry e;
  return plat::Files().Stat(kyWcsToUtf8(path), e);
}

bool prjIsFile(const kyWChar* path)
{
  plat::FileEntry e;
  if (!path || !*path || !plat::Files().Stat(kyWcsToUtf8(path), e)) return false;
  return (e.attributes & plat::kAttrDirectory) == 0;
}

void prjEnsureFolder(const kyWChar* path)
{
  kyPath_C p = prjSetTrailingSlash(path, 0);
  // The outcome of the creation is dropped; a caller that depends on the folder has to test
  // prjIsFolder afterwards.
  if (p.IsEmpty() || prjIsFolder(p.GetBuffer())) return;
  plat::Files().CreatePrivateDir(kyWcsToUtf8(p.GetBuffer()));
}

int prjListSubFolders(const kyWChar* folder, NameList_C& list, int withExt)
{
  return ListEntries(folder, list, withExt, true);
}

int prjListFiles(const kyWChar* folder, NameList_C& list, int withExt)
{
  return ListEntries(folder, list, withExt, false);
}

bool prjFileExistsInFolder(const kyWChar* folder, const kyWChar* name, int withExt)
{
  // With withExt 0 the list holds titles, so "a" is found when the folder has "a.png" but "a.png"
  // is not. Each call lists the folder again, so many names are better checked against one
  // listing.
  NameList_C list;
  prjListFiles(folder, list, withExt);
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetName(i) == (name ? name : u"")) return true;
  return false;
}

bool prjSubFolderExists(const kyWChar* folder, const kyWChar* name)
{
  NameList_C list;
  prjListSubFolders(folder, list, 1);
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetName(i) == (name ? name : u"")) return true;
  return false;
}

bool prjGetLastFolderName(const kyWChar* path, kyWStr_C& name)
{
  // Without the stripping, "/p/maps/" would give an empty text after its last separator instead of
  // "maps".
  kyPath_C p = prjSetTrailingSlash(path, 0);
  if (!prjIsFolder(p.GetBuffer())) return false;
  const kyWChar* b = p.GetBuffer();
  const kyWChar* sep = kyWcsRChr(b, nullptr, kyPathSep);
  name = sep ? sep + 1 : b;
  return true;
}

kyPath_C prjFindFileInFolder(const kyWChar* folder, const kyWChar* name)
{
  kyPath_C result;
  if (!name) return result;
  CFileInfoArray arr;
  ListFolder(folder, arr);
  // Files and folders are both considered, and the loop runs on after a match, so a later title
  // match replaces an earlier exact name.
  for (int i = 0; i < arr.GetSize(); ++i) {
    kyWStr_C fileName = arr[i].GetFileName();
    if (fileName == name || arr[i].GetFileTitle() == name)
      result = prjJoinPath(folder, fileName.GetBuffer(), 0);
  }
  return result;
}

kyPath_C prjReplaceFileTitle(const kyWChar* path, const kyWChar* title)
{
  kyPath_C result;
  if (prjIsFile(path)) {
    // No drive letters here: the folder part and the extension of the name.
    std::u16string p(kyPath_C(path).GetBuffer());
    size_t nameStart = p.find_last_of(kyPathSep);
    nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
    size_t dot = p.find_last_of(u'.');
    // A dot before nameStart belongs to a folder: in "/p/a.b/pic" the dot is at 4 and the name
    // starts at 7, so there is no extension. "/p/a.b/pic.png" with the title "new" gives
    // "/p/a.b/new.png".
    std::u16string ext = (dot == std::u16string::npos || dot < nameStart) ? std::u16string() : p.substr(dot);
    result.Assign(p.substr(0, nameStart).c_str());
    result.AddFile(title);
    result.AddFile(ext.c_str());
    return result;
  }
  result.Assign(title);
  return result;
}

kyWStr_C prjResolveSubFolder(const kyWChar* folder, const kyWChar* name)
{
  return Resolve(folder, name, true);
}

kyWStr_C prjResolveFile(const kyWChar* folder, const kyWChar* name)
{
  return Resolve(folder, name, false);
}

bool prjSameFile(const kyWChar* a, const kyWChar* b)
{
  // The error_code form reports a missing path without throwing, and that counts as not the same.
  // Existing files are compared by identity, so two spellings or a link can match.
  std::error_code ec;
  bool same = std::filesystem::equivalent(kyWcsToUtf8(a), kyWcsToUtf8(b), ec);
  return !ec && same;
}

bool prjCopyFile(const kyWChar* from, const kyWChar* to)
{
  if (!from || !*from || !to || !*to) return false;
  // Tested before anything is written; this return also leaves the file's mode as it is.
  if (prjSameFile(from, to)) return true;
  const std::string target = kyWcsToUtf8(to);
  if (!plat::Files().CopyFile(kyWcsToUtf8(from), target)) return false;
  // The copy takes the source's mode (an icon of the program's data, a
  // user's picture); in a folder of the program's own it is private.
  std::error_code ec;
  // A failure to set the mode is ignored, and the copy still counts as made.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  return true;
}

bool prjEntryTarget(const kyWChar* folder, const kyWChar* entryName, kyPath_C& target)
{
  if (!entryName || !*entryName) return false;
  std::u16string name(entryName);
  // Separators are unified first, so that the checks below need to look for '/' only.
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  if (name[0] == u'/') return false;
  if (name.size() >= 2 && name[1] == u':') return false;
  std::u16string rel;
  size_t start = 0;
  // Rebuilds the name from its useful parts: "maps\./a//b/" becomes "maps/a/b". The loop includes
  // start == size, where a final separator yields one empty part that is dropped.
  while (start <= name.size()) {
    size_t end = name.find(u'/', start);
    if (end == std::u16string::npos) end = name.size();
    std::u16string part = name.substr(start, end - start);
    // Only a whole part counts, so "a..b" passes, while "a/../b" is refused although it would end
    // inside the folder.
    if (part == u"..") return false;
    if (!part.empty() && part != u".") {
      if (!rel.empty()) rel += u'/';
      rel += part;
    }
    start = end + 1;
  }
  // A name such as "./" leaves nothing and would mean the folder itself. On every false return
  // target is untouched.
  if (rel.empty()) return false;
  target = prjJoinPath(folder, rel.c_str(), 0);
  return true;
}
