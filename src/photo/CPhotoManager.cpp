#include "CPhotoManager.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "CEventTrigger.h"
#include "CMedia.h"
#include "CPhoto.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "photoMarks.h"
#include "photoMeta.h"
#include "photoPathUtil.h"
#include "photoProject.h"
#include "photoTimeText.h"
#include "platFileOps.h"
#include "qelDB.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace fs = std::filesystem;

namespace {

// Photos added since the program started: the folder scan's progress text
// counts them.
int g_addedPhotos = 0;

// True when the name is UTF-8 that wide text carries unchanged.
bool IsUtf8Name(const std::string& name)
{
  return kyWcsToUtf8(kyUtf8ToWcs(name.c_str(), ptrdiff_t(name.size())).c_str()) == name;
}

bool IsRegularFile(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// There, and neither a regular file nor a folder: a FIFO, a device, a socket.
bool IsSpecialFile(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

kyWStr_C W(const std::string& s)
{
  return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str());
}

// The picture kinds of the add-files dialog; with the media kinds they are
// what a user adds as photos and media.
const char* const kPhotoExtensions[] = {"bmp", "dib", "rle", "jpg", "jpeg", "jpe", "jfif", "gif", "tif", "tiff", "png"};

// A photo's or a known media kind's name; with `playable`, only the media
// kinds that are added and played (no playlists, no MIDI).
bool IsPhotoOrMediaName(const std::string& name, bool playable = false)
{
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos)
    return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  for (const char* known : kPhotoExtensions)
    if (ext == known)
      return true;
  const kyWStr_C wext = W(ext);
  return playable ? CMedia::IsPlayableExtension(wext.GetBuffer()) : CMedia::IsMediaExtension(wext.GetBuffer());
}

// A fresh folder of this library under TMPDIR; empty when none can be made.
kyWStr_C MakeOwnFolder()
{
  const char* env = getenv("TMPDIR");
  std::string pattern = (env && *env) ? env : "/tmp";
  if (pattern.back() != '/')
    pattern += '/';
  pattern += "mireltaPhotoXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data()))
    return kyWStr_C();
  return W(buf.data());
}

// The photo names of the folder that the upright copy of a sideways photo
// beside it could be the ".r" name of (MakeRotatedName), or none.
std::vector<std::string> RotatedSources(const std::string& name)
{
  std::vector<std::string> sources;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= 2 && name.compare(dot - 2, 2, ".r") == 0 && dot > 2)
    sources.push_back(name.substr(0, dot - 2) + name.substr(dot));
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".r") == 0)
    sources.push_back(name.substr(0, name.size() - 2));
  return sources;
}

// Whether the name is the unstamped file the stamp keeps beside its photo:
// "<photo>_original" with "<photo>" in the same folder.
bool IsStampBackup(const std::string& name, const std::vector<std::string>& files)
{
  static const std::string kSuffix = "_original";
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  return std::binary_search(files.begin(), files.end(), name.substr(0, name.size() - kSuffix.size()));
}

template <class Item>
void Relink(std::vector<Item*>& items, Item*& first, Item*& last)
{
  Item* prev = nullptr;
  for (Item* item : items) {
    item->m_pPrev = prev;
    item->m_pNext = nullptr;
    if (prev)
      prev->m_pNext = item;
    prev = item;
  }
  first = items.empty() ? nullptr : items.front();
  last = prev;
}

}  // namespace

CPhotoManager& CPhotoManager::g_PhotoMgr()
{
  static CPhotoManager mgr;
  return mgr;
}

CPhotoManager::CPhotoManager()
{
  m_strTempFolder = MakeOwnFolder();
  // The photo code's scratch copies go into this folder too, so that they
  // leave with it.
  if (!m_strTempFolder.IsEmpty())
    photoSetTempFolder(m_strTempFolder.GetBuffer());
  m_events.Subscribe(this, &CPhotoManager::i_OnEvent);
}

CPhotoManager::~CPhotoManager()
{
  // No event may reach the items being freed below.
  m_events.Reset();
  // Preview threads write into the temporary folder removed below.
  JoinPreviews();
  // The project may be gone already: the items must not touch its records.
  for (CPhoto* p = m_pFirstPhoto; p;) {
    CPhoto* next = p->m_pNext;
    delete p;
    p = next;
  }
  for (CMedia* m = m_pFirstMedia; m;) {
    CMedia* next = m->m_pNext;
    delete m;
    m = next;
  }
  if (!m_strTempFolder.IsEmpty()) {
    // The photo code must not go on copying into a folder that is gone.
    if (photoTempFolder() == m_strTempFolder)
      photoSetTempFolder(nullptr);
    // Our own folder (mkdtemp in MakeOwnFolder), never one that was there.
    std::error_code ec;
    fs::remove_all(photoU8(m_strTempFolder.GetBuffer()), ec);
  }
}

void CPhotoManager::i_OnEvent(int32_t eventId, void* data)
{
  if (eventId == ProjectClose) {
    // The copies for the viewer belong to the project that closes, and read
    // its photos.
    JoinPreviews();
    Clear();
  } else if (eventId == DBModified) {
    const evDBModified_S* ev = EventData<DBModified>(data);
    if (ev && ev->kind == DBModLineAdded && m_nKeepPlacemarks == 0)
      AutoBind();
  }
}

kyWStr_C CPhotoManager::GetGoogleEarthFolder() const
{
  if (m_strTempFolder.IsEmpty())
    return kyWStr_C();
  kyWStr_C path;
  path.Format(u"%s/GoogleEarth", m_strTempFolder.GetBuffer());
  return path;
}

kyWStr_C CPhotoManager::GetThumbnailPath(const CPhoto* photo) const
{
  kyWStr_C name = photo ? photo->MakeThumbnailFile(u"p") : kyWStr_C();
  if (name.IsEmpty() || m_strTempFolder.IsEmpty())
    return kyWStr_C();
  kyWStr_C path;
  path.Format(u"%s/%s", m_strTempFolder.GetBuffer(), name.GetBuffer());
  return path;
}

// ---- Lists ----------------------------------------------------------------------

CPhoto* CPhotoManager::GetFirstPhoto()
{
  SortPhotos();
  return m_pFirstPhoto;
}

CPhoto* CPhotoManager::GetLastPhoto()
{
  SortPhotos();
  return m_pLastPhoto;
}

CMedia* CPhotoManager::GetFirstMedia()
{
  SortPhotos();
  return m_pFirstMedia;
}

CMedia* CPhotoManager::GetLastMedia()
{
  SortPhotos();
  return m_pLastMedia;
}

int CPhotoManager::GetPlacemarkPhotos(const qelPOI_C* placemark, kyPtrList_C* list)
{
  if (!placemark || !list)
    return 0;
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
    if (!p->IsMissing() && p->GetPlacemark() == placemark)
      list->AddTail(p);
  return list->GetCount();
}

CPhoto* CPhotoManager::FindPhoto(const kyWChar* path) const
{
  auto it = m_mapPath.find(path ? path : u"");
  return it == m_mapPath.end() ? nullptr : it->second;
}

CMedia* CPhotoManager::FindMedia(const kyWChar* path) const
{
  const std::u16string_view wanted(path ? path : u"");
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    if (std::u16string_view(m->GetPath().GetBuffer()) == wanted)
      return m;
  return nullptr;
}

int CPhotoManager::GetCameraNames(std::vector<kyWStr_C>& names)
{
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext) {
    const kyWStr_C& model = p->GetModel();
    if (model.IsEmpty())
      continue;
    if (std::find(names.begin(), names.end(), model) == names.end())
      names.push_back(model);
  }
  return static_cast<int>(names.size());
}

int CPhotoManager::GetCameraPhotos(kyPtrList_C* list, const kyWChar* model)
{
  if (!list)
    return 0;
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
    if (p->GetModel() == (model ? model : u""))
      list->AddTail(p);
  return list->GetCount();
}

int CPhotoManager::CollectExportPlacemarks(kyPtrList_C* photos, kyPtrList_C* list)
{
  if (!list)
    return 0;
  if (photos) {
    for (kyPtrNode_S* pos = photos->GetHeadPosition(); pos;) {
      auto* photo = static_cast<CPhoto*>(photos->GetNext(pos));
      qelPOI_C* pm = photo ? photo->GetPlacemark() : nullptr;
      if (pm && !list->Find(pm))
        list->AddTail(pm);
    }
  }
  if (qelProj_C* proj = photoActiveProj()) {
    kyPtrList_C pois;
    proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
      auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
      if (!IsAutoBindPlacemark(poi) && !list->Find(poi))
        list->AddTail(poi);
    }
  }
  return list->GetCount();
}

void CPhotoManager::SetPhotoTimeZoneBias(int minutes)
{
  m_nPhotoBias = minutes;
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    p->SetPhotoBias(minutes);
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    m->SetPhotoBias(minutes);
}

void CPhotoManager::SetDisplayTimeZoneBias(int minutes)
{
  m_nDisplayBias = minutes;
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    p->SetDisplayBias(minutes);
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    m->SetDisplayBias(minutes);
}

// ---- Adding -------------------------------------------------------------------------

bool CPhotoManager::AddPhotosFromFolder(const kyWChar* folder, bool recurse, PhotoProgressFn progress, void* data)
{
  const bool wasEmpty = m_nPhotoCount == 0;
  m_nUnreadable = 0;
  m_unreadableNames.clear();
  m_nUnreadableFolders = 0;
  m_unreadableFolders.clear();
  m_nUnknownKind = 0;
  m_unknownKindNames.clear();
  i_ClearNotAFile();
  i_ClearUnrecorded();
  std::vector<std::string> visited;
  const bool done = i_ScanFolder(photoU8(folder), recurse, progress, data, visited);
  m_bUnsorted = true;
  if (wasEmpty) {
    SortPhotos();
    m_pCurPhoto = m_pFirstPhoto;
  }
  return done;
}

void CPhotoManager::i_NoteUnreadable(const std::string& name)
{
  if (m_unreadableNames.size() < kUnreadableNamesKept)
    m_unreadableNames.push_back(W(name));
  ++m_nUnreadable;
}

void CPhotoManager::i_ClearNotAFile()
{
  m_nNotAFile = 0;
  m_notAFileNames.clear();
}

void CPhotoManager::i_NoteNotAdded(const std::string& path, const std::string& name)
{
  if (!IsSpecialFile(path)) {
    i_NoteUnreadable(name);
    return;
  }
  if (m_notAFileNames.size() < kUnreadableNamesKept)
    m_notAFileNames.push_back(W(name));
  ++m_nNotAFile;
}

void CPhotoManager::i_NoteUnrecorded(const kyWChar* path)
{
  if (m_unrecordedNames.size() < kUnreadableNamesKept)
    m_unrecordedNames.push_back(photoFileName(path));
  ++m_nUnrecorded;
  const qelProj_C* proj = photoActiveProj();
  const qelStore_C* store = proj ? proj->GetStore() : nullptr;
  if (store && store->GetDB() && store->GetDB()->LackedRoom())
    m_bUnrecordedNoRoom = true;
}

void CPhotoManager::i_ClearUnrecorded()
{
  m_nUnrecorded = 0;
  m_unrecordedNames.clear();
  m_bUnrecordedNoRoom = false;
}

void CPhotoManager::i_NoteUnreadableFolder(const std::string& path)
{
  if (m_unreadableFolders.size() < kUnreadableNamesKept)
    m_unreadableFolders.push_back(W(path));
  ++m_nUnreadableFolders;
}

bool CPhotoManager::i_ScanFolder(const std::string& folder, bool recurse, PhotoProgressFn progress, void* data,
                                 std::vector<std::string>& visited)
{
  // A folder reached again through a link is not scanned twice (a link to
  // an ancestor would never end).
  std::error_code ec;
  const std::string canonical = fs::canonical(folder, ec).string();
  if (ec) {
    i_NoteUnreadableFolder(folder);
    return true;
  }
  if (std::find(visited.begin(), visited.end(), canonical) != visited.end())
    return true;
  visited.push_back(canonical);

  // What a listing that failed part-way gave is still scanned; the folder is
  // named all the same, since its other photos were not seen.
  std::vector<plat::FileEntry> entries;
  if (!plat::Files().ListDir(folder, entries))
    i_NoteUnreadableFolder(folder);
  std::vector<std::string> dirs, files;
  for (const plat::FileEntry& e : entries) {
    // Hidden entries are not the user's photos: backups and notes of the
    // user's or other programs, and what a killed run of ours left.
    if (e.name.empty() || e.name[0] == '.')
      continue;
    if (e.attributes != plat::kInvalidAttributes && (e.attributes & plat::kAttrDirectory))
      dirs.push_back(e.name);
    else
      files.push_back(e.name);
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  // What the program made beside the photos is not a photo of the user's:
  // the unstamped files the stamp keeps, and the upright copies of sideways
  // photos. A copy is known as ours only once its photo is in the library
  // (its working picture is that file), so the names a copy could have come
  // after the others; a user's file of such a name is added as any.
  {
    std::vector<std::string> kept, later;
    for (const std::string& name : files) {
      if (IsStampBackup(name, files))
        continue;
      bool copy = false;
      for (const std::string& source : RotatedSources(name))
        copy = copy || std::binary_search(files.begin(), files.end(), source);
      (copy ? later : kept).push_back(name);
    }
    kept.insert(kept.end(), later.begin(), later.end());
    files.swap(kept);
  }
  const size_t n = dirs.size() + files.size();
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  for (size_t i = 0; i < n; ++i) {
    const bool isDir = i < dirs.size();
    const std::string& name = isDir ? dirs[i] : files[i - dirs.size()];
    if (progress) {
      kyWStr_C text;
      kyWStr_C wname = W(name);
      text.Format(u"%d %s", g_addedPhotos, wname.GetBuffer());
      if (!progress(static_cast<int>(i * 100 / n), text.GetBuffer(), data))
        return false;
    }
    const std::string path = base == "/" ? "/" + name : base + "/" + name;
    if (isDir) {
      if (recurse && !i_ScanFolder(path, recurse, progress, data, visited))
        return false;
      continue;
    }
    if (i_IsOwnCopy(base, name))
      continue;
    // Only a photo or media file is worth a word, and the caller says it
    // once; other files the user keeps beside the photos pass silently.
    if (!IsUtf8Name(name) || !IsRegularFile(path)) {
      // A name the wide path cannot carry would name another file; a FIFO
      // or a device (or a link to one) would block or never end.
      if (IsPhotoOrMediaName(name))
        i_NoteNotAdded(path, name);
      continue;
    }
    // Playlists and MIDI pass as the other files do: nothing plays them.
    if (IsPhotoOrMediaName(name) && !IsPhotoOrMediaName(name, true))
      continue;
    // Added, or already in the list; otherwise unreadable, damaged or no
    // photo at all, which the user is told as well.
    const kyWStr_C wpath = W(path);
    const bool known = FindPhoto(wpath.GetBuffer()) != nullptr || FindMedia(wpath.GetBuffer()) != nullptr;
    const int photos = m_nPhotoCount;
    const int media = m_nMediaCount;
    const int unrecorded = m_nUnrecorded;
    AddPhoto(wpath.GetBuffer());
    const bool added = known || m_nPhotoCount > photos || m_nMediaCount > media;
    if (!added && m_nUnrecorded == unrecorded && IsPhotoOrMediaName(name))
      i_NoteUnreadable(name);
  }
  return true;
}

bool CPhotoManager::i_IsOwnCopy(const std::string& folder, const std::string& name) const
{
  const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
  for (const std::string& source : RotatedSources(name)) {
    const std::string sourcePath = folder == "/" ? "/" + source : folder + "/" + source;
    const CPhoto* photo = FindPhoto(W(sourcePath).GetBuffer());
    if (photo && !photo->IsMissing() && photoU8(photo->m_strPath.GetBuffer()) == path)
      return true;
  }
  return false;
}

void CPhotoManager::AddPhotoFiles(const std::vector<kyWStr_C>& paths)
{
  m_nUnreadable = 0;
  m_unreadableNames.clear();
  m_nUnknownKind = 0;
  m_unknownKindNames.clear();
  i_ClearNotAFile();
  i_ClearUnrecorded();
  for (const kyWStr_C& wpath : paths) {
    const std::string path = photoU8(wpath.GetBuffer());
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A playlist or MIDI file is named with the files of no kind: the user
    // chose it, and it would never play.
    if (!IsPhotoOrMediaName(name, true)) {
      if (m_unknownKindNames.size() < kUnreadableNamesKept)
        m_unknownKindNames.push_back(W(name));
      ++m_nUnknownKind;
      continue;
    }
    // A FIFO or a device would block or never end. A missing photo's file
    // chosen again is read again.
    const CPhoto* listed = FindPhoto(wpath.GetBuffer());
    const bool known = (listed && !listed->IsMissing()) || FindMedia(wpath.GetBuffer());
    const int unrecorded = m_nUnrecorded;
    bool added = known;
    if (!known && IsRegularFile(path))
      added = AddPhoto(wpath.GetBuffer()) != nullptr || FindMedia(wpath.GetBuffer());
    // One the project could not take is named as such, not as unreadable.
    if (!added && m_nUnrecorded == unrecorded)
      i_NoteNotAdded(path, name);
  }
}

CPhoto* CPhotoManager::AddPhoto(const kyWChar* path)
{
  // A sound or film is never a photo: its length and times are its own
  // reader's, and the photo readers would only go through its bytes.
  if (CMedia::IsMediaExtension(photoFileExt(path).GetBuffer())) {
    AddMedia(path);
    return nullptr;
  }
  CPhoto* known = FindPhoto(path);
  if (known && !known->IsMissing())
    return known;
  // A file back at the path of a missing photo takes its record again, with
  // its comment and placemark: no second record of one photo.
  if (known) {
    qelMedia_C* kept = known->GetFileRecord();
    auto* photo = new CPhoto(path, m_nPhotoBias, m_nDisplayBias, kept);
    if (!photo->IsMetadataRead()) {
      delete photo;
      return nullptr;
    }
    const bool current = m_pCurPhoto == known;
    i_Unlink(known);
    delete known;
    ++g_addedPhotos;
    i_TakeLoadedPhoto(photo, kept);
    if (current)
      m_pCurPhoto = photo;
    return photo;
  }
  auto* photo = new CPhoto(path, m_nPhotoBias, m_nDisplayBias, nullptr);
  if (photo->IsMetadataRead() && !photo->GetFileRecord() && photoActiveProj()) {
    // The project could not take its record: kept in the list, the photo
    // would look added and be gone at the save.
    delete photo;
    i_NoteUnrecorded(path);
    return nullptr;
  }
  if (photo->IsMetadataRead()) {
    ++g_addedPhotos;
    i_InsertPhoto(photo);
    i_WriteThumbnail(photo);
    return photo;
  }
  delete photo;
  AddMedia(path);
  return nullptr;
}

CMedia* CPhotoManager::AddMedia(const kyWChar* path)
{
  // A file added again is the item it already is: one record per file.
  if (CMedia* known = FindMedia(path))
    return known;
  auto* media = new CMedia(path, m_nPhotoBias, m_nDisplayBias, nullptr);
  if (!media->IsMediaFile()) {
    delete media;
    return nullptr;
  }
  if (!media->GetFileRecord() && photoActiveProj()) {
    delete media;
    i_NoteUnrecorded(path);
    return nullptr;
  }
  i_InsertMedia(media);
  return media;
}

void CPhotoManager::i_InsertPhoto(CPhoto* photo)
{
  photo->m_pPrev = nullptr;
  photo->m_pNext = m_pFirstPhoto;
  if (m_pFirstPhoto)
    m_pFirstPhoto->m_pPrev = photo;
  m_pFirstPhoto = photo;
  if (!m_pLastPhoto)
    m_pLastPhoto = photo;
  if (!m_pCurPhoto)
    m_pCurPhoto = photo;
  ++m_nPhotoCount;
  m_mapPath[photo->GetOrgPath().GetBuffer()] = photo;
  m_bUnsorted = true;
}

void CPhotoManager::i_InsertMedia(CMedia* media)
{
  media->m_pPrev = nullptr;
  media->m_pNext = m_pFirstMedia;
  if (m_pFirstMedia)
    m_pFirstMedia->m_pPrev = media;
  m_pFirstMedia = media;
  if (!m_pLastMedia)
    m_pLastMedia = media;
  if (!m_pCurMedia)
    m_pCurMedia = media;
  ++m_nMediaCount;
  m_bUnsorted = true;
}

void CPhotoManager::i_WriteThumbnail(CPhoto* photo)
{
  kyWStr_C path = GetThumbnailPath(photo);
  if (!path.IsEmpty())
    photo->SaveThumbnailFile(path.GetBuffer());
}

// ---- Removing -------------------------------------------------------------------------

void CPhotoManager::i_Unlink(CPhoto* photo)
{
  m_mapPath.erase(photo->GetOrgPath().GetBuffer());
  if (m_pCurPhoto == photo)
    m_pCurPhoto = photo->m_pNext ? photo->m_pNext : photo->m_pPrev;
  if (photo->m_pPrev)
    photo->m_pPrev->m_pNext = photo->m_pNext;
  else
    m_pFirstPhoto = photo->m_pNext;
  if (photo->m_pNext)
    photo->m_pNext->m_pPrev = photo->m_pPrev;
  else
    m_pLastPhoto = photo->m_pPrev;
  photo->m_pPrev = photo->m_pNext = nullptr;
  --m_nPhotoCount;
}

void CPhotoManager::RemovePhoto(CPhoto* photo)
{
  if (!photo)
    return;
  qelPOI_C* placemark = photo->GetPlacemark();
  i_Unlink(photo);
  // The upright copy made beside the photo goes with it; one in our own
  // folder goes with the folder. A photo of the list at that path is the
  // user's file, never ours.
  if (!photo->IsMissing() && photo->m_strPath != photo->GetOrgPath() &&
      photo->m_strPath == MakeRotatedName(photo->GetOrgPath().GetBuffer()) && !FindPhoto(photo->m_strPath.GetBuffer())) {
    std::error_code ec;
    fs::remove(photoU8(photo->m_strPath.GetBuffer()), ec);
  }
  if (qelMedia_C* rec = photo->GetFileRecord())
    rec->Delete();
  delete photo;

  if (!placemark)
    return;
  kyPtrList_C files;
  if (placemark->QueryFiles(&files, 0) == 0 && IsAutoBindPlacemark(placemark)) {
    const int32_t id = placemark->GetID();
    evDBModified_S ev{DBModPOIDeleted, qelObjKey_S(), id};
    placemark->Delete();
    m_lackedPlacemarks.erase(std::remove(m_lackedPlacemarks.begin(), m_lackedPlacemarks.end(), id),
                             m_lackedPlacemarks.end());
    m_events.Fire<DBModified>(ev);
  }
}

void CPhotoManager::RemoveMedia(CMedia* media)
{
  if (!media)
    return;
  qelPOI_C* placemark = media->GetPlacemark();
  if (m_pCurMedia == media)
    m_pCurMedia = media->m_pNext ? media->m_pNext : media->m_pPrev;
  if (media->m_pPrev)
    media->m_pPrev->m_pNext = media->m_pNext;
  else
    m_pFirstMedia = media->m_pNext;
  if (media->m_pNext)
    media->m_pNext->m_pPrev = media->m_pPrev;
  else
    m_pLastMedia = media->m_pPrev;
  if (qelMedia_C* rec = media->GetFileRecord())
    rec->Delete();
  delete media;
  --m_nMediaCount;

  kyPtrList_C files;
  if (placemark && placemark->QueryFiles(&files, 0) == 0 && IsAutoBindPlacemark(placemark))
    placemark->Delete();
}

bool CPhotoManager::RotatePhoto(CPhoto* photo, int code)
{
  // A missing photo has no picture; a file come back under it is not read yet.
  if (!photo || photo->IsMissing())
    return false;
  const bool ok = photo->RotateFile(code);
  if (ok && photo->GetFileRecord()) {
    kyWStr_C path = GetThumbnailPath(photo);
    if (!path.IsEmpty()) {
      std::error_code ec;
      fs::remove(photoU8(path.GetBuffer()), ec);
      photo->SaveThumbnailFile(path.GetBuffer());
    }
  }
  return ok;
}

// ---- Loading and clearing --------------------------------------------------------------

void CPhotoManager::i_KeepLackedPlacemark(qelMedia_C* rec)
{
  qelPOI_C* poi = rec ? rec->GetFirstLinkedPOI() : nullptr;
  if (poi && IsAutoBindPlacemark(poi) &&
      std::find(m_lackedPlacemarks.begin(), m_lackedPlacemarks.end(), poi->GetID()) == m_lackedPlacemarks.end())
    m_lackedPlacemarks.push_back(poi->GetID());
}

void CPhotoManager::i_TakeLoadedPhoto(CPhoto* photo, qelMedia_C* rec)
{
  rec->SetData(photo);
  photo->SetComment(rec->GetTitle());
  if (qelPOI_C* poi = rec->GetFirstLinkedPOI()) {
    photo->SetPlacemark(poi, false);
    const kyGeoPoint_S c = poi->GetCoord();
    photo->SetPosition(c.lat, c.lon, c.alt);
  }
  i_InsertPhoto(photo);
  i_WriteThumbnail(photo);
}

int CPhotoManager::GetMissingCount() const
{
  int count = 0;
  for (const CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    count += p->IsMissing() ? 1 : 0;
  return count;
}

bool CPhotoManager::IsMissingRecord(const qelMedia_C* rec) const
{
  if (!rec)
    return false;
  for (const CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    if (p->IsMissing() && p->GetFileRecord() == rec)
      return true;
  return false;
}

bool CPhotoManager::IsFileThere(const CPhoto* photo)
{
  // A missing photo's file back since has not been read: it is not its photo yet.
  return photo && !photo->IsMissing() && IsRegularFile(photoU8(photo->GetOrgPath().GetBuffer()));
}

int CPhotoManager::CollectMissing(std::vector<kyWStr_C>& names, bool listedToo) const
{
  int count = 0;
  auto note = [&](const CPhoto* p) {
    if (names.size() < kUnreadableNamesKept)
      names.push_back(p->GetFileName());
    ++count;
  };
  // Those missing since the opening first, then those gone since.
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    if (p->IsMissing())
      note(p);
  for (CPhoto* p = listedToo ? m_pFirstPhoto : nullptr; p; p = p->m_pNext)
    if (!p->IsMissing() && !IsFileThere(p))
      note(p);
  return count;
}

int CPhotoManager::CollectShownFiles(const qelPOI_C* placemark, kyPtrList_C* list) const
{
  if (!placemark || !list)
    return 0;
  kyPtrList_C files;
  placemark->QueryFiles(&files, 0);
  for (kyPtrNode_S* pos = files.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(files.GetNext(pos));
    if (rec && !IsMissingRecord(rec))
      list->AddTail(rec);
  }
  return list->GetCount();
}

bool CPhotoManager::IsLackedPlacemark(const qelPOI_C* poi) const
{
  return poi && std::find(m_lackedPlacemarks.begin(), m_lackedPlacemarks.end(), poi->GetID()) != m_lackedPlacemarks.end();
}

void CPhotoManager::LoadFromProject()
{
  Clear();
  m_lackedPlacemarks.clear();
  qelProj_C* proj = photoActiveProj();
  if (!proj)
    return;
  kyPtrList_C records;
  proj->QueryMedia(&records, kMediaKindPhoto);
  for (kyPtrNode_S* pos = records.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(records.GetNext(pos));
    auto* photo = new CPhoto(rec->GetPath(), m_nPhotoBias, m_nDisplayBias, rec);
    if (!photo->IsMetadataRead()) {
      // Listed as missing until the file is back or the user removes it;
      // its placemark stays as it is.
      photo->KeepMissing(rec);
      i_KeepLackedPlacemark(rec);
      i_InsertPhoto(photo);
      continue;
    }
    i_TakeLoadedPhoto(photo, rec);
  }

  records.RemoveAll();
  proj->QueryMedia(&records, kMediaKindOther);
  for (kyPtrNode_S* pos = records.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(records.GetNext(pos));
    auto* media = new CMedia(rec->GetPath(), m_nPhotoBias, m_nDisplayBias, rec);
    if (!media->IsMediaFile()) {
      delete media;
      i_KeepLackedPlacemark(rec);
      rec->Delete();
      continue;
    }
    rec->SetData(media);
    if (qelPOI_C* poi = rec->GetFirstLinkedPOI()) {
      media->SetPlacemark(poi);
      const kyGeoPoint_S c = poi->GetCoord();
      media->SetPosition(c.lat, c.lon, c.alt);
    }
    i_InsertMedia(media);
  }

  SortPhotos();
  m_pCurPhoto = m_pFirstPhoto;
  m_pCurMedia = m_pFirstMedia;
}

void CPhotoManager::Clear()
{
  ClearPhotos();
  ClearMedia();
}

void CPhotoManager::ClearPhotos()
{
  for (CPhoto* p = m_pFirstPhoto; p;) {
    CPhoto* next = p->m_pNext;
    delete p;
    p = next;
  }
  m_nPhotoCount = 0;
  m_pFirstPhoto = m_pLastPhoto = m_pCurPhoto = nullptr;
  m_mapPath.clear();
  m_bUnsorted = false;
}

void CPhotoManager::ClearMedia()
{
  for (CMedia* m = m_pFirstMedia; m;) {
    CMedia* next = m->m_pNext;
    delete m;
    m = next;
  }
  m_nMediaCount = 0;
  m_pFirstMedia = m_pLastMedia = m_pCurMedia = nullptr;
  m_bUnsorted = false;
}

void CPhotoManager::SortPhotos()
{
  const uint64_t generation = photoTimeGeneration();
  if (!m_bUnsorted && generation == m_nSortedGeneration)
    return;
  m_bUnsorted = false;
  m_nSortedGeneration = generation;

  std::vector<CMedia*> media;
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    media.push_back(m);
  std::sort(media.begin(), media.end(), [](const CMedia* a, const CMedia* b) { return a->GetTime() < b->GetTime(); });
  Relink(media, m_pFirstMedia, m_pLastMedia);

  std::vector<CPhoto*> photos;
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    photos.push_back(p);
  // The missing photos, which have no time, after the others, by name.
  std::sort(photos.begin(), photos.end(), [](const CPhoto* a, const CPhoto* b) {
    if (a->IsMissing() != b->IsMissing())
      return b->IsMissing();
    if (a->IsMissing())
      return std::u16string_view(a->GetOrgPath().GetBuffer()) < std::u16string_view(b->GetOrgPath().GetBuffer());
    return a->GetShotTime() < b->GetShotTime();
  });
  Relink(photos, m_pFirstPhoto, m_pLastPhoto);
}
