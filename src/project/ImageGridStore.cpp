// The image grid store. Folders are reached through the process's FileOps
// with exact paths (grid names may hold characters that are wildcards to the
// pattern-based helpers).
#include "ImageGridStore.h"

#include <filesystem>
#include <new>
#include <string>

#include "CFileInfo.h"
#include "NameList.h"
#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"

namespace {

// folder + '/' + name, without a trailing separator.
kyPath_C Join(const kyPath_C& folder, const kyWStr_C& name)
{
  kyPath_C p(folder);
  p.SetTrailingSlash(0);
  p.AddFile(name.GetBuffer());
  return p;
}

bool EqualNoCase(const kyWStr_C& a, const kyWChar* b)
{
  return plat::EqualNoCase16(std::u16string_view(a.GetBuffer(), size_t(a.GetLength())),
                             std::u16string_view(b ? b : u""));
}

// The name up to its last dot; the whole name when it has none.
kyWStr_C GridTitleOf(const kyWChar* name)
{
  const kyWChar* dot = kyWcsRChr(name, nullptr, u'.');
  if (!dot) return kyWStr_C(name);
  kyWStr_C t;
  t.AssignN(name, int(dot - name));
  return t;
}

void MakeFolder(const kyPath_C& path)
{
  kyPath_C p(path);
  p.SetTrailingSlash(1);
  if (!p.IsEmpty() && !prjPathExists(p)) plat::Files().CreateDir(kyWcsToUtf8(p));
}

}  // namespace

ImageGridStore_C::~ImageGridStore_C() { i_Clear(); }

void ImageGridStore_C::i_Clear()
{
  while (entries) {
    ImageGridEntry_S* next = entries->next;
    delete entries;
    entries = next;
  }
}

bool ImageGridStore_C::i_Push(const kyWChar* name, const kyWChar* title, int32_t state)
{
  ImageGridEntry_S* e = new (std::nothrow) ImageGridEntry_S{kyWStr_C(name), kyWStr_C(title), state, entries};
  if (!e) return false;
  entries = e;
  return true;
}

void ImageGridStore_C::SetSavedFolder(const kyWChar* path)
{
  savedFolder = path;
  MakeFolder(savedFolder);
}

void ImageGridStore_C::SetWorkingFolder(const kyWChar* path)
{
  workingFolder = path;
  MakeFolder(workingFolder);
}

void ImageGridStore_C::SetSavedFolderPath(const kyWChar* path) { savedFolder = path; }

void ImageGridStore_C::Load()
{
  i_Clear();
  dirty = false;
  if (savedFolder.IsEmpty()) return;
  CFileInfoArray list;
  list.AddDir(savedFolder.GetBuffer(), u"*");
  for (int i = 0; i < list.GetSize(); ++i) {
    const CFileInfo& info = list[i];
    if (info.IsDirectory() != folderMode) continue;
    kyWStr_C name = info.GetFileName();
    i_Push(name.GetBuffer(), GridTitleOf(name.GetBuffer()).GetBuffer(), stSaved);
  }
}

kyWStr_C ImageGridStore_C::AllocateName(const kyWChar* imagePath)
{
  const kyWChar* path = imagePath ? imagePath : u"";
  const kyWChar* base = path;
  for (const kyWChar* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') base = p + 1;
  kyWStr_C title = GridTitleOf(base);
  // These would name the grid folder's parent or the folder itself.
  if (title.IsEmpty() || title == u"." || title == u"..") return kyWStr_C();

  kyWStr_C candidate(title);
  for (int n = 0; n <= kMaxNameSuffix; ++n) {
    if (n > 0) candidate.Format(u"%s%d", title.GetBuffer(), n);
    if (IsNameTaken(candidate.GetBuffer(), true)) continue;
    if (!i_Push(candidate.GetBuffer(), candidate.GetBuffer(), stAdded)) return kyWStr_C();
    if (folderMode && !workingFolder.IsEmpty()) {
      // A released grid of this name may still lie here; the new grid starts
      // from an empty folder rather than on top of the old tiles.
      kyPath_C folder = Join(workingFolder, candidate);
      if (prjPathExists(folder)) plat::Files().RemoveTree(kyWcsToUtf8(folder));
      plat::Files().CreateDir(kyWcsToUtf8(folder));
    }
    dirty = true;
    return candidate;
  }
  return kyWStr_C();
}

bool ImageGridStore_C::Release(const kyWChar* name, bool byTitle)
{
  for (ImageGridEntry_S* e = entries; e; e = e->next)
    if (EqualNoCase(e->name, name) || (byTitle && EqualNoCase(e->title, name))) e->state = stReleased;
  dirty = true;
  return true;
}

bool ImageGridStore_C::IsNameTaken(const kyWChar* name, bool byTitle) const
{
  for (const ImageGridEntry_S* e = entries; e; e = e->next)
    if (e->state != stReleased && (EqualNoCase(e->name, name) || (byTitle && EqualNoCase(e->title, name))))
      return true;
  return false;
}

kyPath_C ImageGridStore_C::GetFolderPath(const kyWChar* name, bool byTitle) const
{
  for (const ImageGridEntry_S* e = entries; e; e = e->next) {
    if (e->state == stReleased) continue;
    if (EqualNoCase(e->name, name) || (byTitle && EqualNoCase(e->title, name)))
      return Join(e->state == stSaved ? savedFolder : workingFolder, e->name);
  }
  return kyPath_C();
}

bool ImageGridStore_C::i_HeldByLive(const kyWStr_C& name) const
{
  for (const ImageGridEntry_S* e = entries; e; e = e->next)
    if (e->state != stReleased && e->name == name) return true;
  return false;
}

bool ImageGridStore_C::i_SameFolders() const
{
  namespace fs = std::filesystem;
  auto norm = [](const kyPath_C& p) {
    std::string s = fs::path(kyWcsToUtf8(p)).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return norm(savedFolder) == norm(workingFolder);
}

void ImageGridStore_C::Commit()
{
  if (!dirty) return;
  // Releases before additions: a name released and given out again must end
  // with the new grid in the saved folder, never with nothing.
  for (const ImageGridEntry_S* e = entries; e; e = e->next) {
    if (e->state != stReleased || i_HeldByLive(e->name)) continue;
    kyPath_C folder = Join(savedFolder, e->name);
    if (prjPathExists(folder)) plat::Files().RemoveTree(kyWcsToUtf8(folder));
  }
  bool same = i_SameFolders();
  for (ImageGridEntry_S* e = entries; e; e = e->next) {
    if (e->state != stAdded) continue;
    if (!same) {
      kyPath_C to = Join(savedFolder, e->name);
      // Whatever lies under this name in the saved folder is a released
      // grid's: the copy replaces it rather than mixing tiles of two pictures.
      if (prjPathExists(to)) plat::Files().RemoveTree(kyWcsToUtf8(to));
      kyPath_C from = Join(workingFolder, e->name);
      if (folderMode)
        plat::Files().CopyTree(kyWcsToUtf8(from), kyWcsToUtf8(to));
      else
        plat::Files().CopyFile(kyWcsToUtf8(from), kyWcsToUtf8(to));
    }
    e->state = stSaved;
  }
  dirty = false;
}

bool ImageGridStore_C::CopyTo(const kyWChar* targetFolder) const
{
  kyPath_C target(targetFolder);
  for (const ImageGridEntry_S* e = entries; e; e = e->next) {
    if (e->state == stReleased) continue;
    kyPath_C from = Join(e->state == stSaved ? savedFolder : workingFolder, e->name);
    kyPath_C to = Join(target, e->name);
    if (folderMode)
      plat::Files().CopyTree(kyWcsToUtf8(from), kyWcsToUtf8(to));
    else
      plat::Files().CopyFile(kyWcsToUtf8(from), kyWcsToUtf8(to));
  }
  return true;
}
