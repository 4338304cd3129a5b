// Reading and writing a photo file's metadata, turning sideways pictures
// upright, stamping date and position into the picture, and picture copies.
//
// CPhotoMeta holds the fields of a photo that its file gives and takes; the
// photo record (CPhoto) derives from it, so the operations below are the
// record's own. What belongs to the record alone (the display image, the
// cached thumbnail, the date and time texts, the altitude in the user's
// units) is reached through the virtual hooks, which the record overrides.
//
// Tags are read in process from the EXIF block first (plat/platExif.h) and by
// the resident exiftool second; metadata is written by exiftool first and in
// process second. Either writer puts its result in a temporary file beside
// the photo (exiftool with -o), which is synced and renamed over the photo,
// so the photo is never half written; exiftool reads a photo where it
// stands, and the tag copy of a turned working copy uses a copy in the
// library's temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kyWStr.h"
#include "platExif.h"
#include "platImage.h"

namespace plat {
class SaveBatch;
}

// Rotation codes (the encoder values of a quarter turn).
constexpr int kPhotoRotateCW = 13;   // 90 degrees clockwise
constexpr int kPhotoRotateCCW = 15;  // 90 degrees counter-clockwise

class CPhotoMeta {
public:
  CPhotoMeta() = default;
  virtual ~CPhotoMeta() = default;

  // Reading. Both readers set the working path to path and release the
  // display image first.
  bool ReadMetadata(const kyWChar* path);
  bool ReadExifGdiplus(const kyWChar* path);
  bool ReadExifTool(const kyWChar* path);

  // Writing into the photo file (m_strOrgPath).
  bool WriteGps();
  // WriteGps for a run over many photos: the photo file is replaced when the
  // batch puts its saves in place, and done then says whether it was (as
  // plat::SaveBatch::Add's done). A photo whose file was not replaced gets
  // back the state it had before, so it is written again next time.
  bool WriteGps(plat::SaveBatch& batch, std::function<void(bool ok)> done);
  bool WriteGpsExifTool();
  bool WriteGpsGdiplus();
  // span: signed 100-ns units added to the shot time.
  bool WriteDateTime(int64_t span);
  bool WriteDateExifTool(int64_t span);
  bool WriteDateGdiplus(int64_t span);

  // Rotation of the working picture (the photo file is never changed).
  bool RotateFile(int code);
  bool RotateLossless(int code);
  bool RotateRecode(int code);
  void AutoRotate();

  // Draws the date/time and/or the position into the photo file; the file as
  // it was is kept as path + "_original" (an existing one is kept as it is).
  // The working picture is then made again from the stamped file.
  bool StampGps(bool withTime, bool withPosition);

  // A copy of the working picture whose longest edge is at most longestEdge
  // (0: the file copied byte for byte), with the picture's EXIF block.
  bool SaveResizedCopy(const kyWChar* destination, int longestEdge) const;
  // The cached thumbnail (height 120) as a JPEG file.
  bool SaveThumbnailFile(const kyWChar* destination);

protected:
  // After the photo file was written turned by `fileTurns` quarter turns
  // clockwise: the working picture is the file turned by what is left of
  // the working turns, and an upright copy beside the photo that is no
  // longer needed goes.
  void i_FollowTurnedFile(int fileTurns);

  // Hooks of the photo record.
  virtual void ReleaseDisplayImage() {}
  virtual void DiscardThumbnail() {}
  // Null when there is none.
  virtual const plat::Image* GetThumbnail(int height) { (void)height; return nullptr; }
  virtual kyWStr_C GetDateText() const { return kyWStr_C(); }
  virtual kyWStr_C GetLocalTimeText() const { return kyWStr_C(); }
  // The altitude as a number text and a unit text in the user's units.
  virtual void FormatAltitude(double metres, kyWStr_C& value, kyWStr_C& unit) const;

public:
  kyWStr_C m_strPath;     // working path W
  kyWStr_C m_strOrgPath;  // the photo file P
  int32_t m_nTurns = 0;   // quarter turns clockwise from P's picture to W's
  uint64_t m_ftShot = 0;  // FILETIME units, camera's local time
  double m_dLat = 0;
  double m_dLon = 0;
  double m_dAlt = 0;
  bool m_bHasPos = false;
  bool m_bHasExifGps = false;
  bool m_bPosChanged = false;
  int32_t m_nOrientation = 0;
  kyWStr_C m_strMake;
  kyWStr_C m_strModel;
  bool m_bFlash = false;
  double m_dFocalLength = 0;
  int32_t m_nExposure = 0;
  double m_dFNumber = 0;
  int32_t m_nISO = 0;
  double m_dExposureBias = 0;
  int32_t m_nPhotoBias = 0;
  int32_t m_nDispBias = 0;
};

// The fields exiftool's text listing gives, with their defaults.
struct ExifInfo_S {
  uint64_t shotTime = 0;
  double lat = 0;
  double lon = 0;
  double alt = 0;     // metres as listed: the signed value, or its size
  int32_t altRef = 0;  // 1: below sea level
  bool hasGps = false;
  int32_t orientation = 1;
  kyWStr_C make;
  kyWStr_C model;
  bool flash = false;
  double focalLength = 0;
  int32_t exposure = 1;
  double fNumber = 0;
  int32_t iso = 0;
  double exposureComp = 0;

  // Reads the ".exif" listing exiftool wrote for the copy tempName (the name
  // up to its last dot + ".exif"). False when the name has no dot (or only a
  // leading one) or the listing cannot be read.
  bool ParseExifText(const kyWChar* tempName);
  // Feeds one line of a listing to the fields.
  void ParseLine(const std::string& line);
};

// The value of the line when its label (the text before the first ":",
// blanks trimmed) is label: the rest after ": "; empty otherwise.
std::string ExifLineValue(const std::string& line, const char* label);
// "%d:%d:%d %d:%d:%d" as a FILETIME count; 0 when the text is empty, gives
// fewer numbers or no real date of the years 1601 to 30827.
uint64_t ParseExifDateTime(const char* text);
// The exposure field from an exposure time in seconds.
int32_t ExposureFromSeconds(double seconds);

// The item with the id and type (null when missing or of another type).
// Unlike the program it stands in for, the result points into the block.
const plat::ExifItem* GetExifProperty(const plat::ExifBlock& block, uint16_t id, uint16_t type);

// The folder temporary copies are made in. The photo library sets its own
// folder; until then a folder under TMPDIR made on first use.
void photoSetTempFolder(const kyWChar* folder);
kyWStr_C photoTempFolder();
// The exiftool program (a setting; "exiftool" on PATH by default).
void exiftoolSetProgram(const kyWChar* program);

// An empty file of a unique name in the temporary folder (the name is
// the caller's to use and remove).
bool photoReserveTempName(kyWStr_C* tempName);
// A "JPE" temporary copy of the file in the temporary folder.
bool exiftoolCopyToTemp(const kyWChar* path, kyWStr_C* tempName, kyWStr_C* tempFolder);
// Saves the temporary copy's bytes over the file (a temporary file beside
// it renamed over it, keeping the file's mode) and removes the copy.
bool exiftoolCopyBack(const kyWChar* tempName, const kyWChar* path);
// One exiftool command; false when exiftool could not be run to its end.
// workDir is kept for the callers' sake: every path given is absolute.
bool exiftoolRun(const std::vector<std::string>& args, const kyWChar* workDir = nullptr);
bool exiftoolRunTemp(const std::vector<std::string>& args);

// folder + title + ".r" + extension of the path.
kyWStr_C MakeRotatedName(const kyWChar* path);
