// CMedia: a sound, video or playlist file of the project. Its time is the
// file's last-write time (UTC); like a photo it may have a position, a
// placemark and a track point bound by the time matching. Its record in the
// project is a media file of kind 7 whose data slot points back here.
#pragma once

#include <cstdint>

#include "kyWStr.h"

class qelMedia_C;
class qelPOI_C;
class qelWayPoint_C;

class CMedia {
public:
  // With a known extension the file time is read and, without a record, one
  // is made in the open project.
  CMedia(const kyWChar* path, int32_t photoBias, int32_t displayBias, qelMedia_C* record);
  ~CMedia() = default;
  CMedia(const CMedia&) = delete;
  CMedia& operator=(const CMedia&) = delete;

  // The known kinds, letter case ignored ("mov" and "mp4" are movies).
  static bool IsMediaExtension(const kyWChar* ext);
  bool IsMediaFile() const { return IsMediaExtension(m_strExt.GetBuffer()); }
  // A known kind that the player plays: not a playlist, not MIDI.
  static bool IsPlayableExtension(const kyWChar* ext);
  bool IsMovie() const;

  uint64_t GetTime() const { return m_ftTime; }
  // Moves the time in memory only; the file is not touched.
  bool ShiftTime(int64_t span);
  // The time in the display zone (UTC - display bias).
  kyWStr_C GetLocalTimeText() const;
  kyWStr_C GetDateText() const;

  const kyWStr_C& GetPath() const { return m_strPath; }
  const kyWStr_C& GetExtension() const { return m_strExt; }
  const kyWStr_C& GetFileName() const { return m_strFileName; }
  void SetFileName(const kyWChar* name) { m_strFileName = name; }
  qelMedia_C* GetFileRecord() const { return m_pFileRec; }
  void SetFileRecord(qelMedia_C* rec) { m_pFileRec = rec; }
  void SetPhotoBias(int32_t bias) { m_nPhotoBias = bias; }
  void SetDisplayBias(int32_t bias) { m_nDispBias = bias; }

  qelPOI_C* GetPlacemark() const { return m_pPlacemark; }
  // With a record: attached to the placemark alone, or (null) to nothing.
  void SetPlacemark(qelPOI_C* placemark);
  void SetPosition(double lat, double lon, double alt);
  bool GetPosition(double* lat, double* lon, double* alt) const;
  bool HasPosition() const { return m_bHasPos; }
  qelWayPoint_C* GetBoundPoint() const { return m_pBoundPoint; }
  void SetBoundPoint(qelWayPoint_C* point) { m_pBoundPoint = point; }

  // The file's last-write time; 0 when it cannot be read.
  static uint64_t ReadFileTime(const kyWChar* path);
  // The media item of the placemark's first attached kind-7 file, or null.
  static CMedia* FromObject(const qelPOI_C* placemark);

  // List links, kept by the photo library.
  CMedia* m_pNext = nullptr;
  CMedia* m_pPrev = nullptr;

private:
  kyWStr_C m_strPath;
  kyWStr_C m_strExt;
  int32_t m_nPhotoBias = 0;
  int32_t m_nDispBias = 0;
  uint64_t m_ftTime = 0;
  qelMedia_C* m_pFileRec = nullptr;
  kyWStr_C m_strFileName;
  qelPOI_C* m_pPlacemark = nullptr;
  bool m_bHasPos = false;
  double m_dLat = 0;
  double m_dLon = 0;
  double m_dAlt = 0;
  qelWayPoint_C* m_pBoundPoint = nullptr;
};
