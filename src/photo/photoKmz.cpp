// KMZ export and the Google Earth view of the open project. Both prepare a
// fresh folder inside the library's temporary folder: "track.kml" from the
// project's KML writer, "icon" as a copy of the system icon pool and "photo"
// with reduced copies of the photos, named by their file records' ids. The
// export zips that folder; the view opens the KML at once and writes the
// copies on a thread while the viewer loads.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "IconMgr.h"
#include "kyPtrList.h"
#include "fsOps.h"
#include "kyUnicode.h"
#include "photoPathUtil.h"
#include "photoProject.h"
#include "photoRuns.h"
#include "platFileOps.h"
#include "platProcess.h"
#include "prjZip.h"
#include "qelExportDrivers.h"
#include "resStrings.h"
#include "resource.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace {

// Preview threads by library; stopped and joined before the library removes
// its folder, its project closes or the program ends.
struct Preview_S {
  const CPhotoManager* owner = nullptr;
  std::shared_ptr<std::atomic<bool>> stop;
  std::thread thread;
};
std::mutex g_previewLock;
std::vector<Preview_S> g_previews;

// Stops the previews of owner (of every library when null) and waits for them.
void StopPreviews(const CPhotoManager* owner)
{
  std::vector<Preview_S> mine;
  {
    std::lock_guard<std::mutex> lock(g_previewLock);
    for (auto it = g_previews.begin(); it != g_previews.end();) {
      if (!owner || it->owner == owner) {
        mine.push_back(std::move(*it));
        it = g_previews.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Preview_S& p : mine)
    p.stop->store(true, std::memory_order_release);
  for (Preview_S& p : mine)
    if (p.thread.joinable())
      p.thread.join();
}

kyWStr_C Join(const kyWStr_C& folder, const kyWChar* name)
{
  kyWStr_C path;
  path.Format(u"%s/%s", folder.GetBuffer(), name);
  return path;
}

// A new folder "TMP<n>" in the library's folder; empty when none can be made.
kyWStr_C CreateTempFolder(const kyWStr_C& base)
{
  if (base.IsEmpty())
    return kyWStr_C();
  static unsigned counter = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    kyWStr_C path;
    path.Format(u"%s/TMP%d", base.GetBuffer(), static_cast<int>(++counter));
    std::error_code ec;
    if (fs::create_directory(photoU8(path.GetBuffer()), ec))
      return path;
    if (ec)
      return kyWStr_C();
  }
  return kyWStr_C();
}

// Only for the TMP<n> folders CreateTempFolder made inside our own folder.
void RemoveTree(const kyWStr_C& folder)
{
  std::error_code ec;
  fs::remove_all(photoU8(folder.GetBuffer()), ec);
}

// What the preview thread needs, taken on the user-interface thread: it never
// looks at the photos, the lists or the project.
struct PreviewJob_S {
  kyWStr_C folder;
  int edge = 0;
  std::vector<std::pair<kyWStr_C, int32_t>> photos;  // working path, record id
};

// The progress lines speak the interface language.
void Report(PhotoProgressFn progress, void* data, int percent, unsigned textId)
{
  if (progress)
    progress(percent, LoadResText(textId).GetBuffer(), data);
}

kyWStr_C CopyName(int32_t recordId)
{
  kyWStr_C name;
  name.Format(u"p%d.jpg", static_cast<int>(recordId));
  return name;
}

// The preview thread's work: one reduced copy per photo of the snapshot, until
// it is told to stop.
void KmzPreviewThreadProc(PreviewJob_S job, std::shared_ptr<std::atomic<bool>> stop)
{
  // Belongs to its project: the trace names it if it outlives the project.
  plat::NameThisThread("copies");
  for (const auto& [path, id] : job.photos) {
    if (stop->load(std::memory_order_acquire))
      return;
    CPhotoMeta source;
    source.m_strPath = path;
    source.SaveResizedCopy(Join(job.folder, CopyName(id).GetBuffer()).GetBuffer(), job.edge);
  }
}

}  // namespace

void CPhotoManager::JoinPreviews()
{
  StopPreviews(this);
}

void CPhotoManager::JoinAllPreviews()
{
  StopPreviews(nullptr);
}

bool CPhotoManager::ViewInGoogleEarth(int edge)
{
  const kyWStr_C earth = GetGoogleEarthFolder();
  if (!earth.IsEmpty()) {
    std::error_code ec;
    fs::create_directories(photoU8(earth.GetBuffer()), ec);
  }
  return ExportKMZ(nullptr, edge, nullptr, nullptr, true);
}

bool CPhotoManager::ExportKMZ(const kyWChar* kmzPath, int edge, PhotoProgressFn progress, void* data, bool view)
{
  m_bKmzDenied = false;
  m_bNoKmlViewer = false;
  qelProj_C* proj = photoActiveProj();
  if (!proj || (!view && (!kmzPath || !*kmzPath)))
    return false;
  const kyWStr_C temp = CreateTempFolder(m_strTempFolder);
  if (temp.IsEmpty())
    return false;
  const kyWStr_C kml = Join(temp, u"track.kml");
  const kyWStr_C photoDir = Join(temp, u"photo");
  const kyWStr_C iconDir = Join(temp, u"icon");
  std::error_code ec;
  fs::create_directory(photoU8(photoDir.GetBuffer()), ec);

  Report(progress, data, 5, IDS_KMZ_PREPARING_KML);
  // The KML writer shows the comments as the records' titles. Only the
  // photos whose files are there get a copy, and a picture in the balloons.
  kyPtrList_C shown;
  std::unordered_set<const CPhoto*> there;
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
    if (qelMedia_C* rec = p->GetFileRecord()) {
      rec->SetTitle(p->GetComment().GetBuffer());
      if (IsFileThere(p)) {
        shown.AddTail(rec);
        there.insert(p);
      }
    }

  Report(progress, data, 10, IDS_KMZ_PACKING_ICONS);
  fsCopyTree(SystemPoolIconMgr::g_IconMgr().GetFolder(), iconDir.GetBuffer(), true);
  // An empty pool still gives the folder entry.
  fs::create_directories(photoU8(iconDir.GetBuffer()), ec);

  if (!qelProj_ExportPOIKml(proj, kml.GetBuffer(), u"photo", u"icon", &shown)) {
    RemoveTree(temp);
    return false;
  }

  if (view) {
    plat::SetLastError(0);
    if (!photoRunHooks().openFile(kml.GetBuffer())) {
      m_bNoKmlViewer = plat::LastError() == plat::kErrNoAssociation;
      RemoveTree(temp);
      return false;
    }
    PreviewJob_S job;
    job.folder = photoDir;
    job.edge = edge;
    for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
      if (qelMedia_C* rec = p->GetFileRecord(); rec && there.count(p))
        job.photos.emplace_back(p->m_strPath, rec->GetID());
    Preview_S preview;
    preview.owner = this;
    preview.stop = std::make_shared<std::atomic<bool>>(false);
    preview.thread = std::thread(KmzPreviewThreadProc, std::move(job), preview.stop);
    std::lock_guard<std::mutex> lock(g_previewLock);
    g_previews.push_back(std::move(preview));
    return true;
  }

  const int count = GetPhotoCount();
  int i = 0;
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext) {
    ++i;
    qelMedia_C* rec = p->GetFileRecord();
    // A photo left out is named once the export is done, not as packed.
    if (!rec || !there.count(p))
      continue;
    p->SaveResizedCopy(Join(photoDir, CopyName(rec->GetID()).GetBuffer()).GetBuffer(), edge);
    if (progress) {
      kyWStr_C text = LoadResText(IDS_KMZ_PACKING);
      FillName(text, p->GetFileName().GetBuffer());
      if (!progress(10 + static_cast<int>(static_cast<int64_t>(i) * 85 / count), text.GetBuffer(), data)) {
        RemoveTree(temp);
        return false;
      }
    }
  }

  // A failed step drops the writer's temporary file: no half-written KMZ.
  prjZipWriter_C zip;
  plat::SetLastError(0);
  if (!zip.Create(kmzPath))
    m_bKmzDenied = plat::IsWriteDenied(plat::LastError());
  const bool zipped = zip.IsOpen() && zip.AddFile(u"track.kml", kml.GetBuffer()) &&
                      zip.AddFolder(u"photo") &&
                      CProjectMgr::i_ZipAddFolder(&zip, photoDir.GetBuffer(), u"photo", 2) &&
                      zip.AddFolder(u"icon") &&
                      CProjectMgr::i_ZipAddFolder(&zip, iconDir.GetBuffer(), u"icon", 2) && zip.Close();
  if (!zipped) {
    zip.Abort();
    RemoveTree(temp);
    return false;
  }
  Report(progress, data, 98, IDS_KMZ_CLEANING);
  RemoveTree(temp);
  Report(progress, data, 100, IDS_KMZ_DONE);
  return true;
}

bool CPhotoManager::PreparePhotoCopies(const kyWChar* folder, int edge, kyPtrList_C* photos, PhotoProgressFn progress,
                                       void* data, bool thumbs, int thumbEdge)
{
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
    if (qelMedia_C* rec = p->GetFileRecord())
      rec->SetTitle(p->GetComment().GetBuffer());
  if (!photos)
    return true;
  const kyWStr_C dir(folder ? folder : u"");
  const int count = photos->GetCount();
  int i = 0;
  for (kyPtrNode_S* pos = photos->GetHeadPosition(); pos; ++i) {
    auto* p = static_cast<CPhoto*>(photos->GetNext(pos));
    if (!p || p->IsMissing())
      continue;
    if (progress && count) {
      kyWStr_C text;
      text.Format(u"Preparing %s", p->GetFileName().GetBuffer());
      if (!progress(static_cast<int>(static_cast<int64_t>(i) * 100 / count), text.GetBuffer(), data))
        return false;
    }
    qelMedia_C* rec = p->GetFileRecord();
    if (!rec)
      continue;
    p->SaveResizedCopy(Join(dir, CopyName(rec->GetID()).GetBuffer()).GetBuffer(), edge);
    if (thumbs) {
      kyWStr_C name;
      name.Format(u"t%d.jpg", static_cast<int>(rec->GetID()));
      p->SaveResizedCopy(Join(dir, name.GetBuffer()).GetBuffer(), thumbEdge);
    }
  }
  return true;
}
