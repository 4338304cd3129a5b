// CPhoto: one photo of the open project. The fields its file gives and takes,
// and the reading and writing of them, come from CPhotoMeta (photoMeta.h);
// this adds what the project and the panes need: the file record (media
// kind 5), the placemark, the bound track point, the comment, the list links,
// the cached thumbnail and the shared display image.
//
// Photos live on the user-interface thread. The one display image of the
// process (at most one full-size picture) belongs to the photo recorded with
// it and is released before any photo file is changed.
#pragma once

#include <cstdint>
#include <memory>

#include "kyWStr.h"
#include "photoMeta.h"
#include "platImage.h"

class qelMedia_C;
class qelPOI_C;
class qelWayPoint_C;

class CPhoto : public CPhotoMeta {
public:
  // Reads the metadata; when that succeeds, makes the file record in the open
  // project unless one is given, and turns a sideways picture upright
  // (a rotated working copy; the photo file is not changed).
  CPhoto(const kyWChar* path, int32_t photoBias, int32_t displayBias, qelMedia_C* record);
  ~CPhoto() override;
  CPhoto(const CPhoto&) = delete;
  CPhoto& operator=(const CPhoto&) = delete;

  bool IsMetadataRead() const { return m_bMetadataRead; }
  // A photo of the project whose file could not be read when it was
  // loaded: listed by its record (name, comment, placemark) so that the user
  // sees it and may remove it; it has no picture, time or camera data, and
  // nothing reads or writes its file.
  bool IsMissing() const { return m_bMissing; }
  // Makes this unread photo the stand-in of its kept record.
  void KeepMissing(qelMedia_C* record);
  uint64_t GetShotTime() const { return m_ftShot; }
  // Shot time + photo bias.
  uint64_t GetUtcTime() const;
  // The time of day in the display zone; the date of the unshifted shot time.
  kyWStr_C GetLocalTimeText() const override;
  kyWStr_C GetDateText() const override;
  void SetPhotoBias(int32_t bias) { m_nPhotoBias = bias; }
  // The file's date moved by span (100-ns units); a changed shot time puts
  // the library's lists out of order, so they are sorted again.
  bool WriteDateTime(int64_t span);
  void SetDisplayBias(int32_t bias) { m_nDispBias = bias; }

  // Sets the position and marks it as not yet written into the file.
  void SetPosition(double lat, double lon, double alt);
  bool GetPosition(double* lat, double* lon, double* alt) const;
  bool HasExifPosition() const { return m_bHasExifGps; }
  const kyWStr_C& GetModel() const { return m_strModel; }
  const kyWStr_C& GetOrgPath() const { return m_strOrgPath; }

  // Also the record's title when there is a record.
  bool SetComment(const kyWChar* text);
  kyWStr_C GetComment() const { return m_strComment; }
  void SetFileName(const kyWChar* name) { m_strFileName = name; }
  kyWStr_C GetFileName() const { return m_strFileName; }
  qelMedia_C* GetFileRecord() const { return m_pFileRec; }

  // A missing photo's placemark is its record's, found on each call: a
  // placemark deleted under it must not leave a pointer behind.
  qelPOI_C* GetPlacemark() const;
  // Attaches the record to the placemark alone (null: to nothing); a manual
  // placement also marks the placemark "manualbind".
  void SetPlacemark(qelPOI_C* placemark, bool manual);
  bool IsManualPlaced() const { return m_bManualPlaced; }
  void SetBoundPoint(qelWayPoint_C* point) { m_pBoundPoint = point; }
  qelWayPoint_C* GetBoundPoint() const { return m_pBoundPoint; }

  void SetKeptText(const kyWChar* name, const kyWChar* desc);
  const kyWStr_C& GetKeptName() const { return m_strKeptName; }
  const kyWStr_C& GetKeptDescription() const { return m_strKeptDesc; }
  void ClearKeptText();

  void SetFacebookInfo(const kyWChar* id, const kyWChar* source, const kyWChar* thumb);
  bool GetFacebookInfo(kyWStr_C* id, kyWStr_C* source, kyWStr_C* thumb) const;

  // prefix + record id + ".jpg"; empty without a record.
  kyWStr_C MakeThumbnailFile(const kyWChar* prefix) const;
  // The photo of the placemark's first attached kind-5 file, or null.
  static CPhoto* FromObject(const qelPOI_C* placemark);

  // The cached thumbnail (the first request's height wins); null when the
  // picture cannot be read.
  const plat::Image* GetThumbnail(int height) override;
  // The shared full-size picture of this photo (empty when unreadable).
  const plat::Image& GetDisplayImage();
  void ReleaseDisplayImage() override;

  CPhoto* m_pNext = nullptr;
  CPhoto* m_pPrev = nullptr;

protected:
  void DiscardThumbnail() override { m_pThumbnail.reset(); }

private:
  kyWStr_C m_strFileName;
  qelPOI_C* m_pPlacemark = nullptr;
  qelMedia_C* m_pFileRec = nullptr;
  kyWStr_C m_strComment;
  bool m_bMetadataRead = false;
  bool m_bMissing = false;
  std::unique_ptr<plat::Image> m_pThumbnail;
  qelWayPoint_C* m_pBoundPoint = nullptr;
  bool m_bManualPlaced = false;
  kyWStr_C m_strKeptName;
  kyWStr_C m_strKeptDesc;
};
