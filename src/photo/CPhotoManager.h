// CPhotoManager: the library of the photos and other media files of the open
// project. It keeps both time-ordered lists (sorted lazily, on the next read
// of a head or tail), the current photo and media item, the time-matching
// settings, a path-to-photo map and a temporary folder of its own for the
// thumbnail files and the photo code's scratch copies.
//
// The matching of photos and media to track points and the grouping into
// placemarks (AutoBind) are in photoAutoBind.cpp. Everything runs on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "evSubscription.h"
#include "kyWStr.h"
#include "qelObj.h"

class CMedia;
class CPhoto;
class kyPtrList_C;
class qelMedia_C;
class qelPOI_C;
class qelVStyle_C;
class qelWayPoint_C;

// Progress of the long runs: percent 0..100, a text, the caller's data; false
// stops the run.
typedef bool (*PhotoProgressFn)(int percent, const kyWChar* text, void* data);

class CPhotoManager {
public:
  static CPhotoManager& g_PhotoMgr();

  CPhotoManager();
  virtual ~CPhotoManager();
  CPhotoManager(const CPhotoManager&) = delete;
  CPhotoManager& operator=(const CPhotoManager&) = delete;

  // ---- Lists ------------------------------------------------------------------
  int GetPhotoCount() const { return m_nPhotoCount; }
  CPhoto* GetFirstPhoto();
  CPhoto* GetLastPhoto();
  CPhoto* GetCurPhoto() const { return m_pCurPhoto; }
  void SetCurPhoto(CPhoto* photo) { m_pCurPhoto = photo; }
  int GetMediaCount() const { return m_nMediaCount; }
  CMedia* GetFirstMedia();
  CMedia* GetLastMedia();
  CMedia* GetCurMedia() const { return m_pCurMedia; }
  void SetCurMedia(CMedia* media) { m_pCurMedia = media; }

  // Appends the photos on the placemark (list order), not the missing ones;
  // the list's count.
  int GetPlacemarkPhotos(const qelPOI_C* placemark, kyPtrList_C* list);
  // Exactly this path (letter case counts), or null.
  CPhoto* FindPhoto(const kyWChar* path) const;
  // The media item of exactly this path, as FindPhoto matches, or null.
  CMedia* FindMedia(const kyWChar* path) const;
  // Appends each distinct non-empty camera model not yet in names; the count.
  int GetCameraNames(std::vector<kyWStr_C>& names);
  int GetCameraPhotos(kyPtrList_C* list, const kyWChar* model);
  // The placemarks of the photos, then every POI that is not an automatic
  // placemark; none twice.
  int CollectExportPlacemarks(kyPtrList_C* photos, kyPtrList_C* list);

  // ---- Settings -----------------------------------------------------------------
  void SetMaxTimeDiff(int minutes) { m_nMaxTimeDiff = minutes; }
  // Copied into every photo and media item.
  void SetPhotoTimeZoneBias(int minutes);
  void SetDisplayTimeZoneBias(int minutes);
  int GetMaxTimeDiff() const { return m_nMaxTimeDiff; }
  int GetPhotoTimeZoneBias() const { return m_nPhotoBias; }
  int GetDisplayTimeZoneBias() const { return m_nDisplayBias; }

  // ---- Changing the library ---------------------------------------------------------
  // One level of the folder, sub-folders first (scanned when recurse is set),
  // then files; false when the progress callback stopped it.
  bool AddPhotosFromFolder(const kyWChar* folder, bool recurse, PhotoProgressFn progress, void* data);
  // The photo and media files (by their extension) that the last folder scan
  // did not add, whatever the reason (unreadable, damaged, no photo
  // inside): how many, and the first few names, for one message at the end.
  // Other entries it could not add are not the user's photos.
  int GetUnreadableCount() const { return m_nUnreadable; }
  const std::vector<kyWStr_C>& GetUnreadableNames() const { return m_unreadableNames; }
  // The folders of the last scan (the chosen one or a sub-folder) that could
  // not be listed, or not wholly: how many, and the first few paths.
  int GetUnreadableFolderCount() const { return m_nUnreadableFolders; }
  const std::vector<kyWStr_C>& GetUnreadableFolders() const { return m_unreadableFolders; }
  static constexpr size_t kUnreadableNamesKept = 5;
  // The files chosen by the user, one after the other as AddPhoto adds
  // them. What is not added is kept for one message as the folder scan
  // keeps it, and so are the files of a kind that is neither a photo nor
  // media the player plays: chosen by name, each is worth a word.
  void AddPhotoFiles(const std::vector<kyWStr_C>& paths);
  int GetUnknownKindCount() const { return m_nUnknownKind; }
  const std::vector<kyWStr_C>& GetUnknownKindNames() const { return m_unknownKindNames; }
  // The photo and media names of the last add (chosen, or met in a folder)
  // that are no regular file but a FIFO, a device or a socket, which holds
  // no photo or media (a read of it would block, or never end): how many,
  // and the first few names.
  int GetNotAFileCount() const { return m_nNotAFile; }
  const std::vector<kyWStr_C>& GetNotAFileNames() const { return m_notAFileNames; }
  // The photo and media files of the last add whose record the open project
  // could not take (its disk full, most often): they are not added at all,
  // for one without its record would be gone at the save. How many, the
  // first few names, and whether the project's disk lacked the room.
  int GetUnrecordedCount() const { return m_nUnrecorded; }
  const std::vector<kyWStr_C>& GetUnrecordedNames() const { return m_unrecordedNames; }
  bool UnrecordedLackedRoom() const { return m_bUnrecordedNoRoom; }
  // The photo of the path (the one already there for a known path); null
  // when the file became a media item or was dropped.
  CPhoto* AddPhoto(const kyWChar* path);
  // A media item for a file of a known media kind (the one already there
  // for a known path); null otherwise.
  CMedia* AddMedia(const kyWChar* path);
  // The photo (a missing one too) with its record, its tags and the upright
  // copy made beside it; an automatic placemark it leaves empty goes.
  void RemovePhoto(CPhoto* photo);
  void RemoveMedia(CMedia* media);
  // Rotates the working picture and writes its thumbnail file again.
  bool RotatePhoto(CPhoto* photo, int code);
  // Rebuilds both lists from the open project's file records. A photo whose
  // file cannot be read now (an unplugged drive, an unmounted share) keeps
  // its record and is listed as missing (CPhoto::IsMissing) until its file
  // is back or the user removes it.
  void LoadFromProject();
  void Clear();
  void ClearPhotos();
  void ClearMedia();
  // Sorts both lists by time when an item was added or a time changed.
  void SortPhotos();

  // ---- Photos whose files are missing -------------------------------------------
  // The listed photos kept without a readable file since the project opened.
  // Walks over the list leave them out (GetPlacemarkPhotos does too).
  int GetMissingCount() const;
  // Whether the record is one of theirs.
  bool IsMissingRecord(const qelMedia_C* rec) const;
  // Whether the photo's file is there to be read now: a drive may go away
  // after the project opened. Never for a missing photo.
  static bool IsFileThere(const CPhoto* photo);
  // The photos a run over the files leaves out: the missing ones and, with
  // listedToo, the photos whose files went away since; how many, with the
  // first few names in names.
  int CollectMissing(std::vector<kyWStr_C>& names, bool listedToo) const;
  // The file records of the placemark's photos and media that pages may
  // show: every one but the records kept without their files.
  int CollectShownFiles(const qelPOI_C* placemark, kyPtrList_C* list) const;

  // ---- Time matching and placemarks (photoAutoBind.cpp) ------------------------
  void AutoBind();
  // An automatic placemark whose photos or media were missing when the
  // project opened: runs leave it as it stands.
  bool IsLackedPlacemark(const qelPOI_C* poi) const;
  // While one lives, a track added to the project does not start a new
  // matching: an undo that brings a removed track back restores the bindings
  // of its placemarks itself, and a matching would rebuild every automatic
  // placemark (deleting those whose photo files are missing).
  class KeepPlacemarks_C {
  public:
    KeepPlacemarks_C() { ++g_PhotoMgr().m_nKeepPlacemarks; }
    ~KeepPlacemarks_C() { --g_PhotoMgr().m_nKeepPlacemarks; }
    KeepPlacemarks_C(const KeepPlacemarks_C&) = delete;
    KeepPlacemarks_C& operator=(const KeepPlacemarks_C&) = delete;
  };
  bool BindPhoto(CPhoto* photo, qelWayPoint_C* point, uint64_t utcTime);
  bool BindMedia(CMedia* media, qelWayPoint_C* point, uint64_t time);
  void PlacePhoto(CPhoto* photo);
  void PlaceMedia(CMedia* media);
  void i_SetPlacemarkIcon(qelVStyle_C* style, bool media);

  // ---- Runs over the photos, one file at a time (photoRuns.cpp) ---------------
  // Writes each matched position into its photo; a file that cannot be
  // written is noted and the run goes on. The new files replace their photos
  // in batches (plat::SaveBatch), so a photo whose new file could not take
  // its place is noted when its batch ends, at the latest when the run ends.
  void WriteGpsToPhotos(PhotoProgressFn progress, void* data);
  // The photos the last geotag run could not write: how many, and the first
  // few names, for one message at the end (a full disk fails hundreds).
  int GetUnsavedCount() const { return m_nUnsaved; }
  const std::vector<kyWStr_C>& GetUnsavedNames() const { return m_unsavedNames; }
  void StampPhotos(bool withTime, bool withPosition, PhotoProgressFn progress, void* data);
  // Every photo and media item; false for a zero span.
  bool ShiftAllTimes(bool plus, int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                     PhotoProgressFn progress, void* data);
  // The photos of the list only.
  bool ShiftPhotoTimes(kyPtrList_C* photos, bool plus, int32_t days, int32_t hours, int32_t minutes,
                       int32_t seconds, PhotoProgressFn progress, void* data);

  // ---- KMZ export and the Google Earth view (photoKmz.cpp) ---------------------
  // With view set: opens the KML at once and writes the photo copies on a
  // thread of its own; otherwise packs everything into the KMZ file.
  bool ExportKMZ(const kyWChar* kmzPath, int edge, PhotoProgressFn progress, void* data, bool view);
  // Whether the last KMZ export failed because the file or its folder may
  // not be written.
  bool KmzDenied() const { return m_bKmzDenied; }
  // Whether the last Google Earth view failed because the desktop has no
  // program for its KML file.
  bool NoKmlViewer() const { return m_bNoKmlViewer; }
  bool ViewInGoogleEarth(int edge);
  // Writes a reduced copy "p<record id>.jpg" of each photo of the list into
  // the folder (and with thumbs a second one "t<record id>.jpg" of the
  // thumbnail edge), after giving every file record the photo's comment as
  // its title; false when the progress answers false.
  bool PreparePhotoCopies(const kyWChar* folder, int edge, kyPtrList_C* photos, PhotoProgressFn progress, void* data,
                          bool thumbs, int thumbEdge);
  // Stops this library's preview threads (the copies not written yet are
  // left out) and waits for them.
  void JoinPreviews();
  // The same for every library's: at exit, before the process's statics go.
  static void JoinAllPreviews();

  // The library's own folder (removed with it) and the folder of the Google
  // Earth previews inside it.
  const kyWStr_C& GetTempFolder() const { return m_strTempFolder; }
  kyWStr_C GetGoogleEarthFolder() const;
  // The thumbnail file of a photo in the temporary folder; empty without a record.
  kyWStr_C GetThumbnailPath(const CPhoto* photo) const;
  int32_t GetListenerId() const { return m_events.Id(); }

  int32_t m_nPhotoCount = 0;
  CPhoto* m_pFirstPhoto = nullptr;
  CPhoto* m_pLastPhoto = nullptr;
  CPhoto* m_pCurPhoto = nullptr;
  int32_t m_nMediaCount = 0;
  CMedia* m_pFirstMedia = nullptr;
  CMedia* m_pLastMedia = nullptr;
  CMedia* m_pCurMedia = nullptr;
  bool m_bUnsorted = false;
  bool m_bKmzDenied = false;
  bool m_bNoKmlViewer = false;
  int32_t m_nMaxTimeDiff = 120;
  int32_t m_nPhotoBias = 0;
  int32_t m_nDisplayBias = 0;
  kyWStr_C m_strTempFolder;
  std::unordered_map<std::u16string, CPhoto*> m_mapPath;
  // Set directly by the start-up code and the options command.
  int32_t m_nGroupDistance = 50;
  int32_t m_nKeepPlacemarks = 0;  // KeepPlacemarks_C alive
  // Automatic placemarks of photos and media whose files were missing at the
  // project's opening (ids): no run can rebuild them, so runs leave them.
  std::vector<int64_t> m_lackedPlacemarks;

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_KeepLackedPlacemark(qelMedia_C* rec);
  // The photo of a loaded record: its comment, its placemark, the list and
  // its thumbnail.
  void i_TakeLoadedPhoto(CPhoto* photo, qelMedia_C* rec);
  // Out of the list and the path map; the photo is not freed.
  void i_Unlink(CPhoto* photo);
  // Whether the file of the folder is the upright copy made for a photo of
  // the library beside it.
  bool i_IsOwnCopy(const std::string& folder, const std::string& name) const;
  bool i_ScanFolder(const std::string& folder, bool recurse, PhotoProgressFn progress, void* data,
                    std::vector<std::string>& visited);
  void i_InsertPhoto(CPhoto* photo);
  void i_InsertMedia(CMedia* media);
  void i_WriteThumbnail(CPhoto* photo);
  // The process-wide count of time changes this library last sorted at.
  uint64_t m_nSortedGeneration = 0;
  void i_NoteUnreadable(const std::string& name);
  void i_NoteUnreadableFolder(const std::string& path);
  int m_nUnreadable = 0;
  std::vector<kyWStr_C> m_unreadableNames;
  int m_nUnreadableFolders = 0;
  std::vector<kyWStr_C> m_unreadableFolders;
  int m_nUnknownKind = 0;
  std::vector<kyWStr_C> m_unknownKindNames;
  // What the add noted, left behind by the last one.
  void i_ClearNotAFile();
  // A name that is there and no regular file is noted as such; other names
  // not added as unreadable.
  void i_NoteNotAdded(const std::string& path, const std::string& name);
  int m_nNotAFile = 0;
  std::vector<kyWStr_C> m_notAFileNames;
  void i_NoteUnrecorded(const kyWChar* path);
  void i_ClearUnrecorded();
  int m_nUnrecorded = 0;
  std::vector<kyWStr_C> m_unrecordedNames;
  bool m_bUnrecordedNoRoom = false;
  int m_nUnsaved = 0;
  std::vector<kyWStr_C> m_unsavedNames;
  evSubscription_C m_events;
};
