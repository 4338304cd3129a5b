// The runs over the library's photos: geotagging, stamping and shifting the
// shot times. Each goes through its list one file at a time and reports the
// file to the progress callback, which may stop it; what was done before a
// stop stays done.
#include "photoRuns.h"

#include <limits>

#include "CMedia.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "kyPtrList.h"
#include "platSaveFile.h"

namespace {

// How long a failed shift's message stays before the run goes on.
constexpr int kShiftMessageMs = 3000;

int Percent(int done, int count)
{
  return count > 0 ? static_cast<int>(static_cast<int64_t>(done) * 100 / count) : 100;
}

kyWStr_C FailText(const kyWChar* format, const kyWStr_C& name)
{
  kyWStr_C text;
  text.Format(format, name.GetBuffer());
  return text;
}

// The photo part of a shift over the photos in order; false when the
// callback stopped it. An unusable span fails every photo.
bool ShiftPhotos(const std::vector<CPhoto*>& photos, bool spanOk, int64_t span, PhotoProgressFn progress,
                 void* data)
{
  const int count = static_cast<int>(photos.size());
  int i = 0;
  // Each photo is synced before it is renamed; the folders once at the end.
  plat::FolderSyncBatch folderSync;
  for (CPhoto* photo : photos) {
    // It has no time to shift; the command names it at the end.
    if (photo->IsMissing()) {
      ++i;
      continue;
    }
    uint64_t shifted = 0;
    const bool ok = spanOk && photoAddSpan(photo->GetShotTime(), span, &shifted) && photo->WriteDateTime(span);
    if (!ok && progress) {
      const kyWStr_C text = FailText(u"Can not change time of %s", photo->GetFileName());
      if (!progress(Percent(i, count), text.GetBuffer(), data))
        return false;
      photoRunHooks().pause(kShiftMessageMs);
    }
    if (progress) {
      ++i;
      if (!progress(Percent(i, count), photo->GetFileName().GetBuffer(), data))
        return false;
    }
  }
  return true;
}

}  // namespace

PhotoRunHooks_S& photoRunHooks()
{
  static PhotoRunHooks_S hooks;
  return hooks;
}

bool photoMakeSpan(bool plus, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int64_t* span)
{
  __int128 ticks = static_cast<__int128>(days) * 864000000000LL + static_cast<__int128>(hours) * 36000000000LL +
                   static_cast<__int128>(minutes) * 600000000LL + static_cast<__int128>(seconds) * 10000000LL;
  if (!plus)
    ticks = -ticks;
  if (ticks > std::numeric_limits<int64_t>::max() || ticks < std::numeric_limits<int64_t>::min())
    return false;
  *span = static_cast<int64_t>(ticks);
  return true;
}

bool photoAddSpan(uint64_t t, int64_t span, uint64_t* out)
{
  const __int128 r = static_cast<__int128>(t) + span;
  if (r < 0 || r > static_cast<__int128>(std::numeric_limits<uint64_t>::max()))
    return false;
  *out = static_cast<uint64_t>(r);
  return true;
}

void CPhotoManager::WriteGpsToPhotos(PhotoProgressFn progress, void* data)
{
  const int count = GetPhotoCount();
  int i = 0;
  m_nUnsaved = 0;
  m_unsavedNames.clear();
  // The photos' new files are synced together before any is renamed over
  // its photo (one sync, not one a photo); a photo whose file did not take
  // its place is noted when the batch is finished (at the latest when the
  // run ends, stopped or not).
  plat::SaveBatch batch;
  for (CPhoto* photo = GetFirstPhoto(); photo; photo = photo->m_pNext) {
    const kyWStr_C name = photo->GetFileName();
    auto note = [this, name](bool ok) {
      if (ok)
        return;
      if (m_unsavedNames.size() < kUnreadableNamesKept)
        m_unsavedNames.push_back(name);
      ++m_nUnsaved;
    };
    // A missing photo has no file to write; the run names it at its end.
    if (!photo->IsMissing() && !photo->WriteGps(batch, note))
      note(false);
    if (progress) {
      ++i;
      if (!progress(Percent(i, count), photo->GetFileName().GetBuffer(), data))
        return;
    }
  }
}

void CPhotoManager::StampPhotos(bool withTime, bool withPosition, PhotoProgressFn progress, void* data)
{
  const int count = GetPhotoCount();
  int i = 0;
  plat::FolderSyncBatch folderSync;
  for (CPhoto* photo = GetFirstPhoto(); photo; photo = photo->m_pNext) {
    // A failed stamp is not reported; a photo whose file is gone is said
    // once at the end.
    if (IsFileThere(photo))
      photo->StampGps(withTime, withPosition);
    if (progress) {
      ++i;
      if (!progress(Percent(i, count), photo->GetFileName().GetBuffer(), data))
        return;
    }
  }
}

bool CPhotoManager::ShiftAllTimes(bool plus, int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                                  PhotoProgressFn progress, void* data)
{
  int64_t span = 0;
  const bool spanOk = photoMakeSpan(plus, days, hours, minutes, seconds, &span);
  if (spanOk && span == 0)
    return false;
  // Taken first: a changed time re-sorts the list on its next read.
  std::vector<CPhoto*> photos;
  for (CPhoto* p = GetFirstPhoto(); p; p = p->m_pNext)
    photos.push_back(p);
  if (!ShiftPhotos(photos, spanOk, span, progress, data))
    return true;
  std::vector<CMedia*> media;
  for (CMedia* m = GetFirstMedia(); m; m = m->m_pNext)
    media.push_back(m);
  for (CMedia* item : media) {
    uint64_t shifted = 0;
    const bool ok = spanOk && photoAddSpan(item->GetTime(), span, &shifted) && item->ShiftTime(span);
    if (!ok && progress) {
      const kyWStr_C text = FailText(u"Can not change time of %s", item->GetFileName());
      if (!progress(100, text.GetBuffer(), data))
        return true;
      photoRunHooks().pause(kShiftMessageMs);
    }
  }
  return true;
}

bool CPhotoManager::ShiftPhotoTimes(kyPtrList_C* list, bool plus, int32_t days, int32_t hours, int32_t minutes,
                                    int32_t seconds, PhotoProgressFn progress, void* data)
{
  int64_t span = 0;
  const bool spanOk = photoMakeSpan(plus, days, hours, minutes, seconds, &span);
  if ((spanOk && span == 0) || !list)
    return false;
  std::vector<CPhoto*> photos;
  for (kyPtrNode_S* pos = list->GetHeadPosition(); pos;)
    photos.push_back(static_cast<CPhoto*>(list->GetNext(pos)));
  ShiftPhotos(photos, spanOk, span, progress, data);
  return true;
}
