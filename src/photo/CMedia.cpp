#include "CMedia.h"

#include <sys/stat.h>

#include "kyMem.h"
#include "kyPtrList.h"
#include "photoPathUtil.h"
#include "photoProject.h"
#include "photoTimeText.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// The kinds the media player pages play: the list as the system has always
// had it ("mpge" too, which projects may hold), then the kinds the add-files
// dialog offers that the player plays as well (MP3, AIFF, MPEG and the DVD's
// MPEG files).
const kyWChar* const kMediaKinds[] = {
    u"asx", u"wax", u"m3u", u"wpl", u"wvx", u"wmx", u"dvr-ms", u"mid", u"rmi",
    u"midi", u"mpge", u"mpg", u"mlv", u"mp2", u"mpa", u"wav", u"snd", u"au",
    u"aif", u"asf", u"wm", u"wma", u"wmv", u"avi", u"mov", u"mp4",
    u"mp3", u"aiff", u"aifc", u"mpeg", u"mpe", u"vob",
};

// Known kinds that no player of ours plays: playlists, which name other
// files, and MIDI, which needs a synthesiser. Projects keep items of these
// kinds, but they are no longer added.
const kyWChar* const kUnplayedKinds[] = {u"asx", u"wax", u"m3u", u"wpl", u"wvx", u"wmx", u"mid", u"rmi", u"midi"};

}  // namespace

CMedia::CMedia(const kyWChar* path, int32_t photoBias, int32_t displayBias, qelMedia_C* record)
    : m_strPath(path), m_nPhotoBias(photoBias), m_nDispBias(displayBias)
{
  m_strExt = photoFileExt(path);
  if (!IsMediaFile())
    return;
  m_ftTime = ReadFileTime(path);
  kyWStr_C name = photoFileName(path);
  if (!record) {
    if (qelProj_C* proj = photoActiveProj())
      record = proj->CreateFile(name.GetBuffer(), path, kMediaKindOther, nullptr, nullptr);
  }
  m_pFileRec = record;
  m_strFileName = name;
  if (record)
    record->SetData(this);
}

bool CMedia::IsMediaExtension(const kyWChar* ext)
{
  if (!ext || !*ext)
    return false;
  for (const kyWChar* kind : kMediaKinds)
    if (kyWcsEqual(ext, kind, true))
      return true;
  return false;
}

bool CMedia::IsPlayableExtension(const kyWChar* ext)
{
  if (!IsMediaExtension(ext))
    return false;
  for (const kyWChar* kind : kUnplayedKinds)
    if (kyWcsEqual(ext, kind, true))
      return false;
  return true;
}

bool CMedia::IsMovie() const
{
  return kyWcsEqual(m_strExt.GetBuffer(), u"mov", true) || kyWcsEqual(m_strExt.GetBuffer(), u"mp4", true);
}

bool CMedia::ShiftTime(int64_t span)
{
  m_ftTime += static_cast<uint64_t>(span);
  photoNoteTimeChange();
  return true;
}

kyWStr_C CMedia::GetLocalTimeText() const
{
  return FormatTimeOfDay(photoAddMinutes(m_ftTime, -static_cast<int64_t>(m_nDispBias)));
}

kyWStr_C CMedia::GetDateText() const
{
  return FormatLongDate(photoAddMinutes(m_ftTime, -static_cast<int64_t>(m_nDispBias)));
}

void CMedia::SetPlacemark(qelPOI_C* placemark)
{
  m_pPlacemark = placemark;
  if (!m_pFileRec)
    return;
  if (placemark)
    m_pFileRec->AttachTo(placemark, true);
  else
    m_pFileRec->DetachFrom(nullptr);
}

void CMedia::SetPosition(double lat, double lon, double alt)
{
  m_dLat = lat;
  m_dLon = lon;
  m_dAlt = alt;
  m_bHasPos = true;
}

bool CMedia::GetPosition(double* lat, double* lon, double* alt) const
{
  if (lat) *lat = m_dLat;
  if (lon) *lon = m_dLon;
  if (alt) *alt = m_dAlt;
  return m_bHasPos;
}

uint64_t CMedia::ReadFileTime(const kyWChar* path)
{
  struct stat st;
  if (::stat(photoU8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  const int64_t ticks = static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
  return static_cast<uint64_t>(ticks) + 116444736000000000ULL;
}

CMedia* CMedia::FromObject(const qelPOI_C* placemark)
{
  if (!placemark)
    return nullptr;
  kyPtrList_C files;
  placemark->QueryFiles(&files, kMediaKindOther);
  for (kyPtrNode_S* pos = files.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(files.GetNext(pos));
    if (rec->GetKind() == kMediaKindOther)
      return static_cast<CMedia*>(rec->GetData());
  }
  return nullptr;
}
