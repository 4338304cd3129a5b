/*
 * Ties a picture file to its project record and placemark, and serves its pictures. The
 * constructor reads the metadata first; only on success does the photo take or create a record,
 * whose data slot then points back at it. FromObject follows that slot from a placemark to the
 * photo. After a failed read the caller either deletes the object or calls KeepMissing. Setters
 * change the photo's own fields first and pass the change to the record only when there is one.
 */
#include "CPhoto.h"

#include "kyPtrList.h"
#include "photoMarks.h"
#include "photoPathUtil.h"
#include "photoProject.h"
#include "photoTimeText.h"
#include "platExif.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// The one full-size picture of the process and the photo it was loaded for.
struct DisplayImage_S {
  const CPhoto* owner = nullptr;
  plat::Image image;
};

// Never destroyed: the library's photos go at exit too, after this file's
// statics may have.
DisplayImage_S& Display()
{
  static DisplayImage_S* d = new DisplayImage_S;
  return *d;
}

// The embedded EXIF thumbnail when it has the picture's orientation (a
// rotated working copy keeps its source's), else the picture itself decoded
// no larger than needed.
bool LoadThumbSource(const std::string& path, int width, int height, plat::Image& out)
{
  plat::ExifBlock block;
  if (plat::ReadExifFile(path, block) == plat::ExifStatus::Ok && !block.thumbnail.empty()) {
    plat::Image thumb;
    // Both sides ask "at least as wide as high", so a square counts as landscape. A 160x120
    // thumbnail is refused for a 90x120 target, and the picture itself is decoded instead.
    if (plat::DecodeImage(block.thumbnail.data(), block.thumbnail.size(), thumb).ok() &&
        (thumb.Width() >= thumb.Height()) == (width >= height)) {
      out = std::move(thumb);
      return true;
    }
  }
  plat::DecodeOptions options;
  options.minWidth = width;
  options.minHeight = height;
  return plat::LoadImageFile(path, out, options).ok();
}

}  // namespace

CPhoto::CPhoto(const kyWChar* path, int32_t photoBias, int32_t displayBias, qelMedia_C* record)
{
  m_strPath = path;
  m_strOrgPath = path;
  m_bMetadataRead = ReadMetadata(path);
  m_nPhotoBias = photoBias;
  m_nDispBias = displayBias;
  if (!m_bMetadataRead)
    return;
  kyWStr_C name = photoFileName(m_strPath.GetBuffer());
  if (!record) {
    if (qelProj_C* proj = photoActiveProj())
      record = proj->CreateFile(name.GetBuffer(), m_strPath.GetBuffer(), kMediaKindPhoto, nullptr, nullptr);
  }
  m_pFileRec = record;
  m_strFileName = name;
  if (record)
    record->SetData(this);
  // Comes last because it may switch m_strPath to a rotated copy; the record and the file name
  // must keep the photo's own path, from which the project loads it again.
  AutoRotate();
}

void CPhoto::KeepMissing(qelMedia_C* record)
{
  m_bMissing = true;
  m_pFileRec = record;
  // The constructor returned before setting the name, so it is taken from the path here.
  m_strFileName = photoFileName(m_strOrgPath.GetBuffer());
  // The record's data slot stays empty: no photo shows for its placemark.
  if (record) {
    record->SetData(nullptr);
    m_strComment = record->GetTitle() ? record->GetTitle() : u"";
  }
}

qelPOI_C* CPhoto::GetPlacemark() const
{
  if (m_bMissing)
    return m_pFileRec ? m_pFileRec->GetFirstLinkedPOI() : nullptr;
  return m_pPlacemark;
}

CPhoto::~CPhoto()
{
  // A later photo at this address must not find this one's picture.
  if (Display().owner == this)
    ReleaseDisplayImage();
}

uint64_t CPhoto::GetUtcTime() const
{
  return photoAddMinutes(m_ftShot, m_nPhotoBias);
}

kyWStr_C CPhoto::GetLocalTimeText() const
{
  // With a photo bias of -120 and a display bias of -60 the shift is -60 minutes, so 14:00 shows
  // as 13:00. The cast makes the subtraction 64-bit, so it cannot overflow.
  return FormatTimeOfDay(photoAddMinutes(m_ftShot, static_cast<int64_t>(m_nPhotoBias) - m_nDispBias));
}

kyWStr_C CPhoto::GetDateText() const
{
  return FormatLongDate(m_ftShot);
}

bool CPhoto::WriteDateTime(int64_t span)
{
  const uint64_t before = m_ftShot;
  const bool ok = CPhotoMeta::WriteDateTime(span);
  // Tests the time itself, not ok: the order of the lists depends only on whether m_ftShot moved.
  if (m_ftShot != before)
    photoNoteTimeChange();
  return ok;
}

void CPhoto::SetPosition(double lat, double lon, double alt)
{
  m_dLat = lat;
  m_dLon = lon;
  m_dAlt = alt;
  m_bHasPos = true;
  m_bPosChanged = true;
}

bool CPhoto::GetPosition(double* lat, double* lon, double* alt) const
{
  // The values are filled in even when the result is false; a null pointer skips that value.
  if (lat) *lat = m_dLat;
  if (lon) *lon = m_dLon;
  if (alt) *alt = m_dAlt;
  return m_bHasPos;
}

bool CPhoto::SetComment(const kyWChar* text)
{
  m_strComment = text;
  if (m_pFileRec)
    m_pFileRec->SetTitle(text);
  return true;
}

void CPhoto::SetPlacemark(qelPOI_C* placemark, bool manual)
{
  m_pPlacemark = placemark;
  m_bManualPlaced = manual;
  if (!m_pFileRec)
    return;
  if (placemark) {
    m_pFileRec->AttachTo(placemark, true);
    if (manual && photoActiveProj())
      SetManualBindMark(placemark);
  } else {
    m_pFileRec->DetachFrom(nullptr);
  }
}

void CPhoto::SetKeptText(const kyWChar* name, const kyWChar* desc)
{
  m_strKeptName = name;
  m_strKeptDesc = desc;
}

void CPhoto::ClearKeptText()
{
  m_strKeptName.Empty();
  m_strKeptDesc.Empty();
}

void CPhoto::SetFacebookInfo(const kyWChar* id, const kyWChar* source, const kyWChar* thumb)
{
  if (m_pFileRec)
    m_pFileRec->SetFacebookIds(id, source, thumb);
}

bool CPhoto::GetFacebookInfo(kyWStr_C* id, kyWStr_C* source, kyWStr_C* thumb) const
{
  return m_pFileRec && m_pFileRec->GetWebIds(id, source, thumb);
}

kyWStr_C CPhoto::MakeThumbnailFile(const kyWChar* prefix) const
{
  kyWStr_C name;
  if (m_pFileRec)
    name.Format(u"%s%d.jpg", prefix ? prefix : u"", m_pFileRec->GetID());
  return name;
}

CPhoto* CPhoto::FromObject(const qelPOI_C* placemark)
{
  if (!placemark)
    return nullptr;
  kyPtrList_C files;
  placemark->QueryFiles(&files, kMediaKindPhoto);
  // GetNext moves pos on, so the loop has no step of its own.
  for (kyPtrNode_S* pos = files.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(files.GetNext(pos));
    // A record kept while its file is missing has no photo.
    if (rec->GetKind() == kMediaKindPhoto && rec->GetData())
      return static_cast<CPhoto*>(rec->GetData());
  }
  return nullptr;
}

const plat::Image* CPhoto::GetThumbnail(int height)
{
  // Only a success is cached; after a failure the next call tries the file again.
  if (m_pThumbnail)
    return m_pThumbnail.get();
  const std::string path = photoU8(m_strPath.GetBuffer());
  plat::ImageInfo info;
  if (height <= 0 || !plat::ProbeImageFile(path, info).ok() || info.width <= 0 || info.height <= 0)
    return nullptr;
  const float x = static_cast<float>(info.height) / static_cast<float>(info.width);
  // A 4000x3000 picture at height 120 gives x = 0.75 and width 160. A very tall one, 10x20000,
  // gives 0.06, cut to 0 and raised to 1 below.
  int width = static_cast<int>(static_cast<float>(height) / x);
  if (width < 1)
    width = 1;
  plat::Image source;
  if (!LoadThumbSource(path, width, height, source))
    return nullptr;
  auto thumb = std::make_unique<plat::Image>();
  if (!plat::Resample(source, width, height, *thumb).ok())
    return nullptr;
  m_pThumbnail = std::move(thumb);
  return m_pThumbnail.get();
}

const plat::Image& CPhoto::GetDisplayImage()
{
  DisplayImage_S& d = Display();
  if (d.owner != this) {
    d.image.Clear();
    // Set before the load, so an unreadable file leaves an empty picture that is not tried again
    // until the slot is released or another photo takes it.
    d.owner = this;
    if (!plat::LoadImageFile(photoU8(m_strPath.GetBuffer()), d.image).ok())
      d.image.Clear();
  }
  return d.image;
}

// Empties the slot whichever photo owns it, which is why the destructor checks the owner first.
void CPhoto::ReleaseDisplayImage()
{
  DisplayImage_S& d = Display();
  d.owner = nullptr;
  d.image.Clear();
}
