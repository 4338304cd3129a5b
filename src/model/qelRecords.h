// The record classes of a project, one per user type (storage kinds in
// brackets). Each field that bears a column name is stored in the column of
// that name; the others are in memory only. Setters take a save flag (see
// qelObj_C); the plain getters return the field.
#pragma once

#include <cstdint>

#include "kyGeo.h"
#include "qelObj.h"

class qelLineSeg_C;
class kyPtrList_C;
class qelLine_C;
class qelMap_C;
class qelVP_C;
class qelGPSLog_C;
class qelProj_C;
class kyWStr_C;
class kyTextBuf_C;
class qelType_C;
class qelValue_C;
class qelTag_C;
class qelMedia_C;
class qelPOI_C;
class qelVStyle_C;

// User type 1 (kind 1): category of POIs or lines, in a tree. The head's user
// flag holds the classified objects' user type in its low 7 bits and a mark in
// bit 7.
class qelType_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  const kyWChar* GetIcon() const { return fIcon; }
  int32_t GetParentID() const { return fParentID; }
  int32_t GetValID() const { return fValID; }
  int32_t GetOrder() const { return fOrder; }
  int32_t GetVStyleID() const { return fVStyleID; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetIcon(const kyWChar* text, bool save) { return i_SetText(fIcon, text, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetValID(int32_t id, bool save) { return i_Set(fValID, id, save); }
  bool SetOrder(int32_t order, bool save) { return i_Set(fOrder, order, save); }
  bool SetVStyleID(int32_t id, bool save) { return i_Set(fVStyleID, id, save); }

  // ---- Tree, definitions and objects (qelTypes.cpp, qelDelete.cpp) ----
  qelType_C* GetParent() const;
  uint8_t GetObjUserType() const { return fUserFlag & 0x7F; }
  bool IsMarked() const { return (fUserFlag & 0x80) != 0; }
  // The definitions: with ancestors, those of the top-level ancestor first
  // (id order per ancestor), then the type's own chain. Returns the count.
  int QueryValDefs(kyPtrList_C* list, bool withAncestors) const;
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  bool SetIcon(const kyWChar* text);
  bool SetParent(const qelType_C* parent);
  // Renumbers the siblings so that this type follows `after` (null: first).
  void MoveAfter(qelType_C* after);
  int QueryChildTypes(kyPtrList_C* list) const;
  int QueryPOIs(kyPtrList_C* list) const;
  int QueryLines(kyPtrList_C* list) const;
  int QueryVPs(kyPtrList_C* list) const;
  // Proper ancestry along the parent links; false for null.
  bool IsAncestorOf(const qelType_C* other) const;
  bool IsDescendantOf(const qelType_C* other) const;
  // Deletes the type, its definitions and its child types. The objects of
  // the type and of its descendants are deleted, or (flag clear) lose their
  // values and take the deleted type's parent as their type.
  void Delete(bool deleteObjects);

  const kyWChar* fName;
  const kyWChar* fIcon;
  int32_t fParentID;
  int32_t fValID;  // first value definition of the type's own chain
  int32_t fOrder;  // position among the siblings, from 1
  int32_t fVStyleID;
};

// User types 2 (tag) and 3 (media file) share this layout (kind 2).
class qelDesc_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  uint8_t GetObjType() const { return fObjType; }
  const kyWChar* GetDescription() const { return fDescription; }
  const kyWChar* GetUserText() const { return fUserText; }
  void* GetDataObj() const { return dataObj; }
  void SetDataObj(void* obj) { dataObj = obj; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetObjType(uint8_t type, bool save) { return i_Set(fObjType, type, save); }
  bool SetDescription(const kyWChar* text, bool save) { return i_SetText(fDescription, text, save); }
  bool SetUserText(const kyWChar* text, bool save) { return i_SetText(fUserText, text, save); }

  const kyWChar* fName;         // tag name, or the media file name
  void* dataObj;                // media: the in-memory object bound to the record
  uint8_t fObjType;             // media kind (5 photo, 7 other); tags 0
  const kyWChar* fDescription;  // media: full path of the file
  const kyWChar* fUserText;     // media: the title
};
class qelTag_C : public qelDesc_C {
public:
  using qelDesc_C::SetName;
  // ---- (qelPOI.cpp) ----
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  // The display name ("_CAShowName") and application text ("_CAAppStr")
  // text properties: set or created; nothing for a null text.
  bool SetShowName(const kyWChar* text);
  bool HasShowName() const;
  const kyWChar* GetShowName() const;
  bool SetAppText(const kyWChar* text);
  const kyWChar* GetAppText() const;
  // The tag relations ending at the tag, whatever their start; id order.
  int QueryRelations(kyPtrList_C* list) const;
  // The POI of each of those relations (a null entry when it names none);
  // returns the number of relations.
  int QueryPOIs(kyPtrList_C* list) const;
  // Deletes its relations and the tag; its text properties stay.
  void Delete();
};

class qelMedia_C : public qelDesc_C {
public:
  using qelDesc_C::SetName;
  const kyWChar* GetPath() const { return fDescription; }
  const kyWChar* GetTitle() const { return fUserText; }
  uint8_t GetKind() const { return fObjType; }
  void* GetData() const { return dataObj; }
  // The in-memory object bound to the record; never stored.
  void SetData(void* obj) { dataObj = obj; }
  // ---- (qelPOI.cpp) ----
  // Saved at once; nothing without a store.
  bool SetTitle(const kyWChar* text);
  bool SetName(const kyWChar* text);
  bool SetPath(const kyWChar* text);
  bool SetKind(uint8_t kind);
  // Exclusive: the object becomes the only one the file is attached to.
  // Otherwise the object is added unless it is attached already.
  void AttachTo(qelObj_C* obj, bool exclusive);
  // Removes the attachments to the object (null: every attachment).
  void DetachFrom(const qelObj_C* obj);
  void DetachEverywhere();
  // Detaches it everywhere, then deletes the record.
  void Delete();
  // The upload ids as text properties ("flickrID", "flickrSrc"; "fbID",
  // "fbSrc", "fbThumb"), set or created.
  bool SetFlickrIds(const kyWChar* id, const kyWChar* source);
  bool SetFacebookIds(const kyWChar* id, const kyWChar* source, const kyWChar* thumb);
  // The attachments (user type 6) ending at the file with a start; id order.
  int QueryAttachments(kyPtrList_C* list) const;

  // ---- Read accessors (qelPOI.cpp); they change nothing ----
  // Appends the POIs the file is attached to (attachment order); the count
  // appended goes to count (may be null) and is returned.
  int GetLinkedPOIs(kyPtrList_C* list, int* count) const;
  // The first of them, or null.
  qelPOI_C* GetFirstLinkedPOI() const;
  // True only when every one of the text properties exists; then the texts
  // (null outputs are skipped).
  bool GetWebIds(kyWStr_C* id, kyWStr_C* source, kyWStr_C* thumb) const;
  bool GetFlickrIds(kyWStr_C* id, kyWStr_C* source) const;
  // folder + "/t<id>.jpg" and folder + "/p<id>.jpg".
  kyWStr_C GetThumbFilePath(const kyWChar* folder) const;
  kyWStr_C GetPhotoFilePath(const kyWChar* folder) const;
};

// User type 4 (kind 3): value definition of a type, in a chain per type. The
// head's user flag 128 marks a hidden definition.
class qelValDef_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  uint8_t GetObjType() const { return fObjType; }
  int32_t GetParentID() const { return fParentID; }
  int32_t GetNextID() const { return fNextID; }
  int32_t GetPrevID() const { return fPrevID; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetObjType(uint8_t kind, bool save) { return i_Set(fObjType, kind, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetNextID(int32_t id, bool save) { return i_Set(fNextID, id, save); }
  bool SetPrevID(int32_t id, bool save) { return i_Set(fPrevID, id, save); }

  // ---- (qelTypes.cpp) ----
  uint8_t GetKind() const { return fObjType; }
  qelType_C* GetType() const;
  bool IsHidden() const { return fUserFlag == 128; }
  // Every value of the definition, whatever object holds it; id order.
  int QueryValues(kyPtrList_C* list) const;
  // The object's value for the definition, the first in id order; null for none.
  qelValue_C* FindPOIValue(const qelPOI_C* poi) const;
  qelValue_C* FindLineValue(const qelLine_C* line) const;
  qelValue_C* FindVPValue(const qelVP_C* vp) const;
  // Deletes its values and the definition and closes the chain.
  void Delete();
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  bool SetKind(uint8_t kind);
  // Moves it in its type's chain after `after` (null: first).
  void MoveAfter(qelValDef_C* after);
  // The same record, or the same kind and name.
  bool IsSameAs(const qelValDef_C* other) const;

  const kyWChar* fName;
  uint8_t fObjType;  // 9 rating number, 17 tag name, else plain text
  int32_t fParentID;
  int32_t fNextID;
  int32_t fPrevID;
};

// User types 5 (tag), 6 (media file) and 19 (style) (kind 4): object -> record.
class qelRelation_C : public qelObj_C {
public:
  uint8_t GetStartType() const { return fStartType; }
  uint8_t GetEndType() const { return fEndType; }
  int32_t GetStartID() const { return fStartID; }
  int32_t GetEndID() const { return fEndID; }
  // The live record of (fStartType, fStartID); null without a store.
  qelObj_C* GetStart() const { return i_LookupLive(fStartType, fStartID); }
  qelObj_C* GetEnd() const { return i_LookupLive(fEndType, fEndID); }
  bool SetStartType(uint8_t type, bool save) { return i_Set(fStartType, type, save); }
  bool SetEndType(uint8_t type, bool save) { return i_Set(fEndType, type, save); }
  bool SetStartID(int32_t id, bool save) { return i_Set(fStartID, id, save); }
  bool SetEndID(int32_t id, bool save) { return i_Set(fEndID, id, save); }

  // ---- (qelPOI.cpp) ----
  // The record's user type and id, saved when either changed; null deletes
  // the relation.
  bool SetStart(const qelObj_C* rec);
  bool SetEnd(const qelObj_C* rec);
  // The tag (user type 2) or media file (3) of fEndID; the POI of fStartID.
  qelTag_C* GetTag() const;
  qelMedia_C* GetMedia() const;
  qelPOI_C* GetPOI() const;
  // Deletes the record; nothing without a store.
  void Delete();

  uint8_t fStartType;
  uint8_t fEndType;
  int32_t fStartID;
  int32_t fEndID;
};

// User type 7 (kind 5): value of an object (start) for a value definition (end).
class qelValue_C : public qelRelation_C {
public:
  const kyWChar* GetValue() const { return fValue; }
  bool SetValue(const kyWChar* text, bool save) { return i_SetText(fValue, text, save); }
  // ---- (qelTypes.cpp) ----
  const kyWChar* GetText() const { return fValue; }
  // Saved at once; nothing without a store.
  bool SetText(const kyWChar* text);
  qelValDef_C* GetValDef() const;
  // fEndID becomes the definition's id, saved; nothing for null.
  bool SetValDef(const qelValDef_C* def);

  const kyWChar* fValue;
};

// User type 8 (kind 6): calibration point of a raster map.
class qelCP_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  int32_t GetParentID() const { return fParentID; }
  kyIntPoint_S GetPixel() const { return kyIntPoint_S(fPosX, fPosY); }
  // A calibration point keeps no altitude: it reads as unset.
  kyGeoPoint_S GetCoord() const { return kyGeoPoint_S(fLongitude, fLatitude, kyGeoUnset); }
  qelMap_C* GetMap() const;
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetPixel(const kyIntPoint_S& p, bool save);
  // Compares and stores longitude and latitude only.
  bool SetCoord(const kyGeoPoint_S& p, bool save);
  // ---- (qelMapRec.cpp) ----
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  // The pixel, then the coordinates, each written when it changed.
  void SetPoint(const kyIntPoint_S& pixel, const kyGeoPoint_S& coord);
  void Delete();

  const kyWChar* fName;
  int32_t fParentID;  // the calibrated map
  int32_t fPosX;
  int32_t fPosY;
  double fLongitude;
  double fLatitude;
};

// User type 9 (kind 7): point of interest. The integer map position is stored
// as doubles in the columns fLongitude and fLatitude.
class qelPOI_C : public qelObj_C {
public:
  static constexpr uint8_t kUserType = 9;

  const kyWChar* GetName() const { return fName; }
  int32_t GetTypeID() const { return fTypeID; }
  int32_t GetMapID() const { return fMapID; }
  kyIntPoint_S GetMapPos() const { return kyIntPoint_S(mapX, mapY); }
  kyGeoPoint_S GetCoord() const { return kyGeoPoint_S(fRealLong, fRealLati, fAltitude); }
  double GetAltitude() const { return fAltitude; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetTypeID(int32_t id, bool save) { return i_Set(fTypeID, id, save); }
  bool SetMapID(int32_t id, bool save) { return i_Set(fMapID, id, save); }
  // Longitude, latitude and altitude together; one write when any differs.
  bool SetCoord(const kyGeoPoint_S& p, bool save = true);
  bool SetMapPos(const kyIntPoint_S& p, bool save = true);

  // ---- Accessors, times and attachments (qelStyles.cpp) ----
  qelType_C* GetType() const;
  // The map of fMapID, or else the first world map; null without a store.
  qelMap_C* GetMap() const;
  qelVStyle_C* GetStyle() const;
  // Value relations: all of them, or those of the type's own definitions
  // (chain order). Each returns the count appended.
  int QueryValues(kyPtrList_C* list, const qelType_C* type) const;
  // Attached media files, of the kind unless 0, in attachment order.
  int QueryFiles(kyPtrList_C* list, uint8_t kind) const;
  int QueryTagRelations(kyPtrList_C* list) const;
  int QueryFileRelations(kyPtrList_C* list) const;
  // Via points linking the POI, id order.
  int QueryVPs(kyPtrList_C* list) const;
  // The tag of each tag relation (null entries for dangling ones); returns
  // the number of relations.
  int QueryTags(kyPtrList_C* list) const;
  bool HasTags() const;
  // Created with the mark since the project was opened.
  bool IsMarked() const { return fUserFlag == 128; }
  // The time as FILETIME halves ("t1", "t2"), else the time of the track
  // point of its first via point; false when it has none.
  bool SetTime(uint32_t high, uint32_t low);
  bool GetTime(uint32_t* high, uint32_t* low) const;
  // The line of the track point of its first via point; 0 for none.
  int32_t GetVPLineID() const;

  // ---- Editing (qelPOI.cpp, qelDelete.cpp) ----
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  // Deletes the POI with its own style, values, tag and media relations and
  // via points; tags and media files stay. False without a store.
  bool Delete();
  // Deletes the value relations QueryValues lists for the type.
  void DeleteValues(const qelType_C* type);
  // Makes it the POI's type, carrying the values over to the new type's
  // definitions where they have a namesake.
  void SetType(qelType_C* type);

  // ---- Page text (built with the map page writers) ----
  // Appends the info-balloon HTML; with a photo folder also the photos.
  // With allowedMedia, only the photos of that list get a picture.
  void GetBalloonHtml(const kyWChar* photoFolder, kyWStr_C* result, const kyPtrList_C* allowedMedia = nullptr) const;
  // Appends a lightbox gallery of the POI: its values, then a link per
  // attached media record, the picture from folder/p<id>.jpg or, without a
  // folder, the stored file shown 240 pixels wide.
  void GetGalleryHtml(const kyWChar* folder, kyWStr_C* result) const;
  // Replaces result with the POI's marker object for the map page.
  bool GetMarkerJS(kyWStr_C* result, const kyWChar* mediaBase, bool chinaOffset, int mediaKind,
                   kyPtrList_C* allowedMedia) const;

  const kyWChar* fName;
  int32_t fTypeID;
  int32_t fMapID;
  int32_t mapX;
  int32_t mapY;
  double fRealLong;
  double fRealLati;
  double fAltitude;
};

// User type 10 (kind 8): track point, in a singly linked chain per line.
class qelWayPoint_C : public qelObj_C {
public:
  int32_t GetParentID() const { return fParentID; }
  int32_t GetNextID() const { return fNextID; }
  int32_t GetGPSLogID() const { return fGPSLogID; }
  int32_t GetMapID() const { return fMapID; }
  kyIntPoint_S GetMapPos() const { return kyIntPoint_S(fPosX, fPosY); }
  kyGeoPoint_S GetCoord() const { return kyGeoPoint_S(fLongitude, fLatitude, fAltitude); }
  double GetAltitude() const { return fAltitude; }
  int32_t GetOrder() const { return fOrder; }
  double GetTemperature() const { return fTemperature; }
  double GetMBar() const { return fMBar; }
  double GetBPM() const { return fBPM; }
  double GetRPM() const { return fRPM; }
  // lodValue truncated toward zero. A level not yet computed (NaN: see
  // qelLine_C::DeferZoomLevels) is computed first, for the whole line.
  int32_t GetMinZoom() const {
    if (lodValue != lodValue) ResolveLevel();
    return static_cast<int32_t>(lodValue);
  }
  // Computes the line's deferred levels, if this point's is one of them.
  void ResolveLevel() const;

  qelLine_C* GetLine() const;
  qelMap_C* GetMap() const;
  qelGPSLog_C* GetGPSLog() const;
  // The next point shown at the level (0 to 17); any other level follows the
  // plain next link.
  qelWayPoint_C* GetNext(int level) const;
  // The previous point shown at the level; null for the line's first point.
  qelWayPoint_C* GetPrev(int level) const;
  // The motion sample's time halves and speed; false (nothing written) when
  // the point has none.
  bool GetLogTime(uint32_t* high, uint32_t* low, double* speed) const;
  // The motion sample's axes; true when any is not 0.0. False with nothing
  // written without a sample.
  bool GetGSensor(double* x, double* y, double* z) const;
  // The first via point of the line's chain that links this point.
  qelVP_C* GetVP() const;
  // The via points of the line's chain that link this point: the first one
  // and every one directly after it that links it too. Returns the count.
  int QueryVPs(kyPtrList_C* list) const;

  // Planar distances in degrees, longitude and latitude taken as plane
  // coordinates (level of detail): squared distance to the other point, and
  // distance to the segment from a to b.
  double SquaredDistance(const qelWayPoint_C* other) const;
  double SegmentDistance(const qelWayPoint_C* a, const qelWayPoint_C* b) const;

  // Editing (the insertions are on qelLine_C). Delete removes the point and its
  // motion sample and closes the gap in its line; DeleteWithSample leaves the
  // line alone (the whole line goes). MoveTo keeps the line's lengths and
  // boxes current; an altitude of 0 or below keeps the point's own, written
  // back into coord. MoveAfter places the point after another of its line, or
  // first for null.
  void Delete();
  void DeleteWithSample(qelObjStore_I* store);
  void MoveTo(kyGeoPoint_S* coord);
  void MoveAfter(qelWayPoint_C* after);

  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetNextID(int32_t id, bool save) { return i_Set(fNextID, id, save); }
  bool SetGPSLogID(int32_t id, bool save) { return i_Set(fGPSLogID, id, save); }
  bool SetMapID(int32_t id, bool save) { return i_Set(fMapID, id, save); }
  bool SetOrder(int32_t order, bool save) { return i_Set(fOrder, order, save); }
  bool SetTemperature(double v, bool save) { return i_Set(fTemperature, v, save); }
  bool SetMBar(double v, bool save) { return i_Set(fMBar, v, save); }
  bool SetBPM(double v, bool save) { return i_Set(fBPM, v, save); }
  bool SetRPM(double v, bool save) { return i_Set(fRPM, v, save); }
  bool SetCoord(const kyGeoPoint_S& p, bool save);
  // Without a flag the row is written whenever the position changed.
  bool SetMapPos(const kyIntPoint_S& p, bool save = true);

  int32_t fParentID;  // the line
  int32_t fNextID;    // 0 for the last point
  int32_t fGPSLogID;  // the motion sample, 0 for none
  int32_t fMapID;
  int32_t fPosX;
  int32_t fPosY;
  double fLongitude;
  double fLatitude;
  double fAltitude;
  int32_t fOrder;
  double fTemperature;
  double fMBar;
  double fBPM;
  double fRPM;
  // Level of detail: a distance while the levels are computed, then the
  // minimum zoom level; -1 for a point shown only at full detail.
  double lodValue;
  qelLineSeg_C* segNode;
};

// User type 11 (kind 9): track (line).
// One logged fix to append to a track (qelLine_C::AppendLoggedPoints): the
// point's values and its motion sample, as AddLoggedPoint takes them.
struct qelLoggedFix_S {
  kyIntPoint_S pos;
  kyGeoPoint_S coord;
  uint32_t timeHigh = 0, timeLow = 0;
  double speed = 0;
  double temperature = 0, mbar = 0, bpm = 0, rpm = 0;
  int32_t order = 0;
  double gx = 0, gy = 0, gz = 0;
};

class qelLine_C : public qelObj_C {
public:
  static constexpr uint8_t kUserType = 11;

  const kyWChar* GetName() const { return fName; }
  uint8_t GetIsGroup() const { return fIsGroup; }
  int32_t GetTypeID() const { return fTypeID; }
  int32_t GetParentID() const { return fParentID; }
  int32_t GetVPID() const { return fVPID; }
  int32_t GetStartID() const { return fStartID; }
  int32_t GetEndID() const { return fEndID; }
  int32_t Get1stWPID() const { return f1stWPID; }
  int32_t GetLstWPID() const { return fLstWPID; }
  int32_t GetMapID() const { return fMapID; }
  qelLineSeg_C* GetSegRoot() const { return segRoot; }
  void SetSegRoot(qelLineSeg_C* root) { segRoot = root; }

  // ---- Line index and level of detail (qelLineLOD.cpp) ----
  // The track points of f1stWPID and fLstWPID.
  qelWayPoint_C* GetFirstPoint() const;
  qelWayPoint_C* GetLastPoint() const;
  // Gives every segment node back to the project's pool.
  void ClearSegments();
  // Builds the segment nodes from the point chain (segRoot has no children).
  void RebuildSegments();
  qelLineSeg_C* NewSegment(qelWayPoint_C* first, qelLineSeg_C* after);
  qelLineSeg_C* SplitSegment(qelLineSeg_C* full);
  // The point's node, and the node before it when the point is that node's
  // shared first point: returns 2 then, 1 without a previous node, 0 when the
  // point is not in this line's index.
  int LocatePoint(const qelWayPoint_C* point, qelLineSeg_C** node, qelLineSeg_C** prevNode) const;
  // Registers a point already linked into the chain after `after` (null: the
  // new first point); unregisters a point before it is unlinked.
  void IndexInsertPoint(qelWayPoint_C* point, qelWayPoint_C* after);
  void IndexRemovePoint(qelWayPoint_C* point);
  // Recomputes stale segment boxes and the line's box; true when the
  // geographic box is a valid quad.
  bool RecomputeBoxes();
  bool GetBox(kyGeoQuad_C* quad);
  bool GetPixelBox(kyIntRect_S* rect);

  // ---- Page text (qelPageText.cpp; see qelPageText.h) ----
  // "[[lat,lon],...]" of the shown points (first, last and every point of
  // level 0 or more); false with "[]" and 0 without first or last point.
  bool GetPathArrayJS(int* count, kyWStr_C* text, bool chinaOffset);
  // Replaces text with the line's page object; with levelForm the path is
  // encoded as 'num' and 'lev', else given as 'pathAry'.
  void GetLineJS(kyWStr_C* text, bool chinaOffset, bool levelForm);
  // Appends 100 playback positions; false, nothing appended, below two points.
  bool GetHtmlExportJS(kyTextBuf_C* buf, bool chinaOffset);
  // The shown points and their levels as encoded polylines; false, texts
  // untouched, for a missing text or a line without first or last point.
  bool GetPathPoints(kyWStr_C* points, kyWStr_C* levels, bool chinaOffset);
  // Segment nodes whose current box meets the quad or rectangle (all of them
  // for an invalid one); returns the count.
  int QuerySegments(kyPtrList_C* list, const kyGeoQuad_C& quad) const;
  int QuerySegmentsInPixelBox(kyPtrList_C* list, const kyIntRect_S& rect) const;
  qelLineSeg_C* GetFirstSegment() const;
  // Kilometres, the sum over the segment nodes.
  double GetLength() const;
  // Points of the segment nodes, shared boundaries counted once.
  int32_t GetPointCount() const;
  // Douglas-Peucker over the whole line: every point's minimum zoom level.
  void BuildZoomLevels();
  // Leaves the levels to be computed when first asked for (a point's
  // GetMinZoom) or before the chain or a position changes, which gives the
  // levels BuildZoomLevels would give now: a project opens without computing
  // the levels of tracks no view shows.
  void DeferZoomLevels();
  // Computes deferred levels now; nothing when none are deferred.
  void EnsureZoomLevels() {
    if (lodPending) BuildZoomLevels();
  }
  // The points visible at the zoom (outside 0..17: all), with ownMapOnly only
  // those on the line's map; returns the count.
  int QueryPointsOfMap(kyPtrList_C* list, bool ownMapOnly, int zoom) const;
  int QueryPoints(kyPtrList_C* list, int level) const { return QueryPointsOfMap(list, false, level); }

  // ---- Track point editing (qelWayPointEdit.cpp) ----
  // The new point, or null. A null map means the project's world map; a null
  // `after` appends. A motion sample made (not yet written) for the point is
  // named in the point's row.
  static qelWayPoint_C* InsertPointAfter(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                         const kyGeoPoint_S& coord, qelMap_C* map, qelWayPoint_C* after,
                                         double temperature, double mbar, double bpm, double rpm,
                                         int32_t order, const qelGPSLog_C* log = nullptr);
  static qelWayPoint_C* PrependPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                     const kyGeoPoint_S& coord, qelMap_C* map, double temperature, double mbar,
                                     double bpm, double rpm, int32_t order);
  // As above with a motion sample (time as the halves of a UTC FILETIME,
  // speed in km/h, g-sensor axes); without a sample when it cannot be made.
  static qelWayPoint_C* AddLoggedPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                       const kyGeoPoint_S& coord, qelMap_C* map, uint32_t timeHigh,
                                       uint32_t timeLow, double speed, qelWayPoint_C* after, double temperature,
                                       double mbar, double bpm, double rpm, int32_t order, double gx, double gy,
                                       double gz);
  // Appends the fixes in order, as that many AddLoggedPoint calls appending
  // to the line (on the world map) would, but writes every new row once, and
  // the line's row and its old last point's row once for the run. Fixes with
  // an invalid position are left out (null in `created`). Returns how many
  // points were added: on a failed write the run ends there, the points
  // before it kept. created (may be null) receives count entries.
  static int AppendLoggedPoints(qelProj_C* proj, qelLine_C* line, const qelLoggedFix_S* fixes, int count,
                                qelWayPoint_C** created);
  static qelWayPoint_C* PrependLoggedPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                           const kyGeoPoint_S& coord, qelMap_C* map, uint32_t timeHigh,
                                           uint32_t timeLow, double speed, double temperature, double mbar,
                                           double bpm, double rpm, int32_t order, double gx, double gy,
                                           double gz);

  // ---- Whole-track editing (qelLineEdit.cpp, qelLineValues.cpp) ----
  // Splits after the point: the points after it go to a new line named
  // "<name>-2" (returned through newLine). False for the last point or a
  // point without a line, and when the new line cannot be made.
  static bool SplitAtPoint(qelWayPoint_C* point, qelLine_C** newLine);
  // Joins the lines, ordered by start time, into the first of them; the
  // others are deleted. The list ends up holding only the result.
  static qelLine_C* MergeLines(kyPtrList_C* list);
  // Deletes the line with its style, via points (and with the flag their
  // POIs), points and motion samples, and a group's child lines.
  static void Delete(qelLine_C* line, bool deletePOIs);
  // Deletes a line whose points have gone to another line.
  static void DeleteEmptied(qelLine_C* line);
  // The start time: the integer properties "t1" (high) and "t2" (low).
  // GetTime follows the first point's own time, writing it back.
  bool SetTime(uint32_t high, uint32_t low);
  bool GetTime(uint32_t* high, uint32_t* low);
  // The last point's time; false without one.
  bool GetEndTime(uint32_t* high, uint32_t* low) const;
  // More than five timed points from `first` on carry milliseconds.
  static bool HasSubSecondTimes(qelWayPoint_C* first);
  // The via point of the nearest earlier point that has one (the last of
  // that point's via points), or null.
  qelVP_C* FindVPBefore(const qelWayPoint_C* point) const;
  bool IsGroup() const { return fIsGroup == 1; }
  // A group's lines (fParentID), id order; the count.
  int QueryChildLines(kyPtrList_C* list) const;
  // Saved at once.
  bool SetName(const kyWChar* text) { return SetName(text, true); }
  qelType_C* GetType() const;
  qelMap_C* GetMap() const;
  // Its own style, or null; the width and pen pattern of that style (false
  // without one).
  qelVStyle_C* GetStyle() const;
  bool SetLineWidth(int32_t width);
  bool SetLineStyle(int32_t pattern);
  // Via points naming this line, in fOrder order; the count.
  int QueryVPs(kyPtrList_C* list) const;
  qelVP_C* GetFirstVP() const;
  qelVP_C* GetLastVP() const;
  qelLine_C* GetParentLine() const;
  qelVP_C* GetParentVP() const;
  // Value relations: all of them, or those of the type's own definitions in
  // chain order; the count.
  int QueryValues(kyPtrList_C* list, const qelType_C* type) const;
  void DeleteValues(const qelType_C* type);
  // Makes it the line's type, carrying the values over to the definitions of
  // the new type's branch.
  void SetType(qelType_C* type);

private:
  // Gives the segment nodes and the root node back to the pool.
  void i_DropFromIndex(bool markRoot);

public:
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetIsGroup(uint8_t group, bool save) { return i_Set(fIsGroup, group, save); }
  bool SetTypeID(int32_t id, bool save) { return i_Set(fTypeID, id, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetVPID(int32_t id, bool save) { return i_Set(fVPID, id, save); }
  bool SetStartID(int32_t id, bool save) { return i_Set(fStartID, id, save); }
  bool SetEndID(int32_t id, bool save) { return i_Set(fEndID, id, save); }
  bool Set1stWPID(int32_t id, bool save) { return i_Set(f1stWPID, id, save); }
  bool SetLstWPID(int32_t id, bool save) { return i_Set(fLstWPID, id, save); }
  bool SetMapID(int32_t id, bool save) { return i_Set(fMapID, id, save); }

  const kyWChar* fName;
  qelLineSeg_C* segRoot;  // root node in the line index
  uint8_t fIsGroup;
  int32_t fTypeID;
  int32_t fParentID;
  int32_t fVPID;     // the via point under which the line hangs
  int32_t fStartID;  // first and last via point of the chain
  int32_t fEndID;
  int32_t f1stWPID;  // first and last track point
  int32_t fLstWPID;
  int32_t fMapID;
  uint8_t lodPending;  // levels deferred (in memory only)
};

// User type 12 (kind 16): raster map, or the project's world map "GLOBAL".
class qelMap_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  const kyWChar* GetFile() const { return fFile; }
  int32_t GetParentID() const { return fParentID; }
  uint8_t GetBeCal() const { return fBeCal; }
  uint8_t GetMapGlobal() const { return fMapGlobal; }
  int32_t GetOrder() const { return fOrder; }
  uint8_t GetMapLevel() const { return fMapLevel; }
  uint16_t GetMapGSize() const { return fMapGSize; }
  bool IsGlobal() const { return fMapGlobal == 1; }
  bool IsGeoRef() const { return IsGlobal() || fBeCal == 1; }
  // Width as x, height as y.
  kyIntPoint_S GetSize() const { return kyIntPoint_S(fMapWidth, fMapHeight); }
  // The corner quad of a calibrated map; an unset quad for a map that is
  // neither global nor calibrated. The world map gives the project bounds.
  void GetBounds(kyGeoQuad_C* quad) const;

  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetFile(const kyWChar* text, bool save) { return i_SetText(fFile, text, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetBeCal(uint8_t cal, bool save) { return i_Set(fBeCal, cal, save); }
  bool SetMapGlobal(uint8_t global, bool save) { return i_Set(fMapGlobal, global, save); }
  bool SetOrder(int32_t order, bool save) { return i_Set(fOrder, order, save); }
  bool SetMapLevel(uint8_t level, bool save) { return i_Set(fMapLevel, level, save); }
  bool SetMapGSize(uint16_t size, bool save) { return i_Set(fMapGSize, size, save); }
  // Width and height; written when they changed, nothing without an open store.
  bool SetSize(const kyIntPoint_S& size);
  // The four corners: left-bottom, left-upper, right-upper, right-bottom.
  bool SetCorners(const kyGeoQuad_C& quad, bool save);

  // ---- Raster map operations (qelMapRec.cpp, qelDelete.cpp) ----
  qelMap_C* GetParent() const;
  // Saved at once; nothing without a store.
  bool SetName(const kyWChar* text);
  bool SetFile(const kyWChar* text);
  // A valid quad calibrates the map (and widens the world map); any other
  // clears the corners and the calibration.
  void Calibrate(const kyGeoQuad_C& quad);
  // Grows the corners to take in the quad (an uncalibrated map takes its box).
  bool ExtendCorners(const kyGeoQuad_C& quad, bool save);
  void ClearCorners(bool save);
  // LB, LU, RU, RB whatever the flags say.
  kyGeoQuad_C GetCornerQuad() const;
  // Level, grid size, width and height; one write.
  void SetGrid(uint8_t level, uint16_t gridSize, int32_t width, int32_t height);
  void GetGrid(uint8_t* level, uint16_t* gridSize, int32_t* width, int32_t* height) const;
  // Renumbers the maps of the same parent so that this one follows `after`
  // (null: first).
  void MoveAfter(qelMap_C* after);
  int QueryChildMaps(kyPtrList_C* list) const;
  int QueryPOIs(kyPtrList_C* list) const;
  int QueryCPs(kyPtrList_C* list) const;
  int QueryLines(kyPtrList_C* list) const;
  // Its track points visible at the level (outside 0..17: all).
  int QueryPoints(kyPtrList_C* list, int level) const;
  // The calibrated, non-global maps that overlap the quad (an invalid quad:
  // this map's corners; for the world map every one).
  int QueryOverlapping(kyPtrList_C* list, const kyGeoQuad_C& quad) const;
  // Deletes the map, its calibration points and child maps; its POIs and
  // lines are deleted, or (flag clear, map georeferenced) moved to the world
  // map. The world map is never deleted.
  void Delete(bool deleteObjects);

  const kyWChar* fName;
  const kyWChar* fFile;
  int32_t fParentID;
  uint8_t fBeCal;
  uint8_t fMapGlobal;
  int32_t fOrder;
  uint8_t fMapLevel;
  uint16_t fMapGSize;
  int32_t fMapWidth;
  int32_t fMapHeight;
  double fMapLBLong, fMapLBLati;
  double fMapLULong, fMapLULati;
  double fMapRULong, fMapRULati;
  double fMapRBLong, fMapRBLati;
};

// User types 13, 14, 15 (kinds 17, 18, 19): named integer, double or text
// property of a record (the owner).
class qelProp_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  uint8_t GetObjType() const { return fObjType; }
  int32_t GetObjID() const { return fObjID; }
  int32_t GetPropUserFlag() const { return fUserFlag; }
  int32_t GetInt() const { return fValue.i; }
  double GetDouble() const { return fValue.d; }
  const kyWChar* GetText() const { return fValue.t; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetObjType(uint8_t type, bool save) { return i_Set(fObjType, type, save); }
  bool SetObjID(int32_t id, bool save) { return i_Set(fObjID, id, save); }
  bool SetPropUserFlag(int32_t flag, bool save) { return i_Set(fUserFlag, flag, save); }
  bool SetInt(int32_t v, bool save) { return i_Set(fValue.i, v, save); }
  bool SetDouble(double v, bool save) { return i_Set(fValue.d, v, save); }
  bool SetText(const kyWChar* text, bool save) { return i_SetText(fValue.t, text, save); }

  const kyWChar* fName;
  uint8_t fObjType;  // the owner's user type
  int32_t fObjID;    // the owner's id
  int32_t fUserFlag;  // the creator's flag (column fUserFlag of the property tables)
  union {
    int32_t i;
    double d;
    const kyWChar* t;
  } fValue;
};

// User type 16 (kind 20): links a POI and/or a track point into a line's
// ordered via point chain.
class qelVP_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  int32_t GetTypeID() const { return fTypeID; }
  int32_t GetParentID() const { return fParentID; }
  int32_t GetPOIID() const { return fPOIID; }
  int32_t GetWPID() const { return fWPID; }
  int32_t GetVPID() const { return fVPID; }
  int32_t GetOrder() const { return fOrder; }
  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetTypeID(int32_t id, bool save) { return i_Set(fTypeID, id, save); }
  bool SetParentID(int32_t id, bool save) { return i_Set(fParentID, id, save); }
  bool SetVPID(int32_t id, bool save) { return i_Set(fVPID, id, save); }
  bool SetOrder(int32_t order, bool save) { return i_Set(fOrder, order, save); }
  // With the clear flag the other link (track point, or POI) is dropped
  // first; one write when either field changed.
  bool SetPOIID(int32_t id, bool clear, bool save);
  bool SetWPID(int32_t id, bool clear, bool save);

  // ---- Via point chains (qelVPChain.cpp, qelLineValues.cpp) ----
  // The records of fParentID, fPOIID, fWPID, fVPID and fTypeID; null for 0
  // or an id that does not resolve.
  qelLine_C* GetLine() const;
  qelPOI_C* GetPOI() const;
  qelWayPoint_C* GetPoint() const;
  qelVP_C* GetNextVP() const;
  qelType_C* GetType() const;
  // The POI's map (or the world map), else the track point's; null for none.
  qelMap_C* GetMap() const;
  // Of its track point; false without one.
  bool GetMapPos(kyIntPoint_S* pos) const;
  bool GetCoord(kyGeoPoint_S* coord) const;
  // Saved; the other link stays.
  bool SetPOI(const qelPOI_C* poi);
  bool SetPoint(const qelWayPoint_C* point);
  // Value relations: all, or those of the type's own definitions; the count.
  int QueryValues(kyPtrList_C* list, const qelType_C* type) const;
  void DeleteValues(const qelType_C* type);
  // Lines hanging under it (their fVPID); the count.
  int QueryChildLines(kyPtrList_C* list) const;
  // Deletes it with its values and the lines under it, relinking the chain.
  void Delete();
  // Places it after another via point of its line's chain, or first for null.
  void MoveAfter(qelVP_C* after);
  // fOrder becomes n + 1, and the following via points whose fOrder is not
  // above their predecessor's new value follow on.
  void RenumberFrom(int32_t n);
  void SetType(qelType_C* type);

  const kyWChar* fName;
  int32_t fTypeID;
  int32_t fParentID;  // the line whose chain holds it
  int32_t fPOIID;
  int32_t fWPID;
  int32_t fVPID;  // next via point of the chain
  int32_t fOrder;
};

// User type 17 (kind 21): motion sample of a logged track point. The fix time
// is a FILETIME in UTC as its high and low 32-bit halves.
class qelGPSLog_C : public qelObj_C {
public:
  uint32_t GetGPSTime1() const { return fGPSTime1; }
  uint32_t GetGPSTime2() const { return fGPSTime2; }
  double GetGPSSpeed() const { return fGPSSpeed; }
  bool SetGPSTime1(uint32_t v, bool save) { return i_Set(fGPSTime1, v, save); }
  bool SetGPSTime2(uint32_t v, bool save) { return i_Set(fGPSTime2, v, save); }
  bool SetGPSSpeed(double v, bool save) { return i_Set(fGPSSpeed, v, save); }
  bool SetGSensorX(double v, bool save) { return i_Set(fGSensorX, v, save); }
  bool SetGSensorY(double v, bool save) { return i_Set(fGSensorY, v, save); }
  bool SetGSensorZ(double v, bool save) { return i_Set(fGSensorZ, v, save); }

  uint32_t fGPSTime1;  // high half
  uint32_t fGPSTime2;  // low half
  double fGPSSpeed;    // km/h
  double fGSensorX;
  double fGSensorY;
  double fGSensorZ;
};

// User type 18 (kind 22): visual style. Colours hold red in the lowest byte,
// then green, blue and alpha.
class qelVStyle_C : public qelObj_C {
public:
  const kyWChar* GetName() const { return fName; }
  uint8_t GetDefineType() const { return fVSDefineType; }
  uint16_t GetStyleType() const { return fVSStyleType; }
  int32_t GetPattern() const { return fVSPattern; }
  int32_t GetWidth() const { return fVSWidth; }
  int32_t GetHeight() const { return fVSHeight; }
  uint32_t GetFColor() const { return fVSFColor; }
  uint32_t GetBColor() const { return fVSBColor; }
  uint32_t GetOColor() const { return fVSOColor; }
  int32_t GetFontSize() const { return fVSFontSize; }
  const kyWChar* GetFontName() const { return fVSFontName; }
  const kyWChar* GetPatternName() const { return fVSPatternName; }
  const kyWChar* GetIconName() const { return fVSIconName; }

  bool SetName(const kyWChar* text, bool save) { return i_SetText(fName, text, save); }
  bool SetDefineType(uint8_t v, bool save) { return i_Set(fVSDefineType, v, save); }
  bool SetStyleType(uint16_t v, bool save) { return i_Set(fVSStyleType, v, save); }
  bool SetPattern(int32_t v, bool save) { return i_Set(fVSPattern, v, save); }
  bool SetWidth(int32_t v, bool save) { return i_Set(fVSWidth, v, save); }
  // Without a flag the row is written whenever the value changed.
  bool SetPattern(int32_t v) { return SetPattern(v, true); }
  bool SetWidth(int32_t v) { return SetWidth(v, true); }
  bool SetHeight(int32_t v, bool save) { return i_Set(fVSHeight, v, save); }
  bool SetFColor(uint32_t v, bool save) { return i_Set(fVSFColor, v, save); }
  bool SetBColor(uint32_t v, bool save) { return i_Set(fVSBColor, v, save); }
  bool SetOColor(uint32_t v, bool save) { return i_Set(fVSOColor, v, save); }
  bool SetFontSize(int32_t v, bool save) { return i_Set(fVSFontSize, v, save); }
  bool SetFontName(const kyWChar* text, bool save) { return i_SetText(fVSFontName, text, save); }
  bool SetPatternName(const kyWChar* text, bool save) { return i_SetText(fVSPatternName, text, save); }
  bool SetIconName(const kyWChar* text, bool save) { return i_SetText(fVSIconName, text, save); }

  // ---- Sharing and colours (qelStyles.cpp) ----
  // The style relations (user type 19) ending at the style; the count.
  int QueryRelations(kyPtrList_C* list) const;
  qelRelation_C* LinkTo(const qelObj_C* obj);
  // Removes the object's relations to the style (null: all of them); the
  // style goes when no relation is left.
  void Detach(const qelObj_C* obj);
  // Saved at once.
  bool SetIconName(const kyWChar* text) { return SetIconName(text, true); }
  bool SetPatternName(const kyWChar* text) { return SetPatternName(text, true); }
  bool SetFontName(const kyWChar* text) { return SetFontName(text, true); }
  // Packed from the low byte of each component; saved.
  bool SetFColorRGBA(int red, int green, int blue, int alpha);
  bool SetBColorRGBA(int red, int green, int blue, int alpha);
  // Unpacked; alpha is always 255.
  void GetFColorRGBA(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const;
  void GetBColorRGBA(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const;

  const kyWChar* fName;
  uint8_t fVSDefineType;  // user type of the objects the style is made for
  uint16_t fVSStyleType;
  int32_t fVSPattern;
  int32_t fVSWidth;
  int32_t fVSHeight;
  uint32_t fVSFColor;
  uint32_t fVSBColor;
  uint32_t fVSOColor;
  int32_t fVSFontSize;
  const kyWChar* fVSFontName;
  const kyWChar* fVSPatternName;
  const kyWChar* fVSIconName;
};
