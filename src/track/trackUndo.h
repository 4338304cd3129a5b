// Undo records of the track commands: moving and removing track points and
// placemarks, removing and splitting tracks.
//
// An object that a removal deleted and an undo re-creates comes back under
// whatever id the store hands out then, while other records still name it by
// the id it had when they were made. So every record keeps the recorded id
// and resolves it, each time it acts, through one of three maps from recorded
// id to the object that stands for it now. The maps hold record keys, not
// pointers: an entry whose object was deleted (its slot perhaps taken by an
// unrelated record) resolves to nothing, and the step that needs it does
// nothing. Rows made or deleted without a record close the history by
// themselves (qelRecordedScope.h); trackForgetHistory also empties the maps.
// A name, description or icon given without a record keeps it: a redone
// removal takes them as they are then.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kyGeo.h"
#include "kyWStr.h"
#include "qelObj.h"
#include "undoStack.h"

class kyPtrList_C;
class qelLine_C;
class qelPOI_C;
class qelVP_C;
class qelWayPoint_C;

// Recorded id -> the object that stands for it now.
class trackIdMap_C {
public:
  explicit trackIdMap_C(uint8_t userType) : m_type(userType) {}
  void Put(int32_t recordedId, const qelObj_C* obj);
  qelObj_C* Get(int32_t recordedId) const;
  void Clear() { m_map.clear(); }
  size_t Size() const { return m_map.size(); }

private:
  uint8_t m_type;
  std::unordered_map<int32_t, qelObjKey_S> m_map;
};

trackIdMap_C& g_UndoLineMap();
trackIdMap_C& g_UndoPlaceMarkMap();
trackIdMap_C& g_UndoWayPointMap();

// After a deletion that leaves no undo record: the records and maps may name
// what is gone, so both stacks and the three maps are emptied.
void trackForgetHistory();

struct WayPointSnapshot_S {
  kyGeoPoint_S before;
  kyGeoPoint_S after;
  kyIntPoint_S afterMapPos{-1, -1};
  int32_t minZoom = -1;
  bool hasLogTime = false;
  uint32_t timeHigh = 0;
  uint32_t timeLow = 0;
  double speed = 0;
  int32_t pointId = -1;
  int32_t lineId = -1;
  // The rest of the point's row and sample, so that an undone removal
  // leaves the logged values as they were.
  kyIntPoint_S mapPos{-1, -1};
  int32_t mapId = 0;
  int32_t order = 0;
  double temperature = 0, mbar = 0, bpm = 0, rpm = 0;
  double gx = 0, gy = 0, gz = 0;

  explicit WayPointSnapshot_S(qelWayPoint_C* point = nullptr);
  qelWayPoint_C* GetCurrent() const;
  void RestoreBefore();
  void RestoreAfter();
  void DeleteCurrent();
  qelWayPoint_C* Recreate(qelWayPoint_C* anchor);
};

// One via point's row, the link that binds a placemark (or nothing but its
// name) to a track point, with its place in its track's chain. A removal of
// points takes the via points naming them along; a project saved with a via
// point naming a gone point still opens, and such a row is taken as it is.
struct ViaPointRow_S {
  int32_t vpId = 0;
  kyWStr_C name;
  qelObjKey_S type;
  int32_t order = 0;
  int32_t lineId = -1;
  int32_t pointId = 0;
  int32_t placemarkId = 0;  // 0: a via point of no placemark
  // The via point after it in the chain when its deletion takes it out
  // (those the same deletion took before it left out).
  int32_t nextId = 0;

  explicit ViaPointRow_S(qelVP_C* vp);
};

// The live via points of the list, in list order (the order a deletion
// takes them in).
std::vector<ViaPointRow_S> trackTakeViaPoints(const kyPtrList_C& vps);
// Re-creates the rows of one deletion, last deleted first, each where its
// deletion took it out of its track's chain, so that every one takes back
// its own id. A row whose track is gone is left out; placemark, when given,
// stands for the placemark the rows name.
void trackRestoreViaPoints(const std::vector<ViaPointRow_S>& rows, qelPOI_C* placemark = nullptr);

// The text of a record's field, where a missing text and an empty one differ.
struct trackText_S {
  bool set = false;
  kyWStr_C text;
  trackText_S() = default;
  explicit trackText_S(const kyWChar* t) : set(t != nullptr), text(t ? t : u"") {}
  const kyWChar* Get() const { return set ? text.GetBuffer() : nullptr; }
};

// A placemark's own style row, every field.
struct trackStyleRow_S {
  trackText_S name;
  uint8_t defineType = 0;
  uint16_t styleType = 0;
  int32_t pattern = 0, width = 0, height = 0;
  uint32_t fColour = 0, bColour = 0, oColour = 0;
  int32_t fontSize = 0;
  trackText_S fontName, patternName, iconName;
};

// A value or tag relation that starts at a placemark.
struct trackRelationRow_S {
  uint8_t userType = 0;
  uint8_t endType = 0;
  int32_t endId = 0;
  trackText_S value;  // values only
};

struct PlaceMarkSnapshot_S {
  int32_t placemarkId = -1;
  kyGeoPoint_S before;
  kyGeoPoint_S after;
  // The map pixel and the map it belongs to, which a move changes too.
  kyIntPoint_S mapPos{-1, -1};
  kyIntPoint_S afterMapPos{-1, -1};
  int32_t mapId = 0;
  kyWStr_C name;
  qelObjKey_S type;
  bool hasStyle = false;
  // A style other objects share stays when the placemark goes: linked again.
  qelObjKey_S sharedStyle;
  trackStyleRow_S style;
  // Its values (description, the automatic placemark's mark) and tags, in
  // the order its deletion takes them.
  std::vector<trackRelationRow_S> relations;
  std::vector<kyWStr_C> photoPaths;
  // Photo records kept while their files are missing: they stay in the
  // project when the placemark goes, and come back to it.
  std::vector<qelObjKey_S> missingPhotos;
  // Its own time (a photo placemark's), which its deletion takes with it.
  bool hasTime = false;
  uint32_t timeHigh = 0, timeLow = 0;
  // Its bindings to track points, which its deletion takes with it.
  std::vector<ViaPointRow_S> viaPoints;

  explicit PlaceMarkSnapshot_S(qelPOI_C* placemark = nullptr);
  // Takes again what edits that keep the history change (name, style,
  // values and tags), so that a redone removal takes the placemark as it is.
  void TakeProperties(qelPOI_C* placemark);
  qelPOI_C* GetCurrent() const;
  void RestoreBefore();
  void RestoreAfter();
  void DeleteCurrent();
  qelPOI_C* Recreate();
};

// Deletes a placemark as the removal command does: its photos leave the
// library (event PhotoChange 1 once), a destination goes through the
// destination manager, any other placemark is deleted unless removing its
// last photo already did. Returns nothing; the caller fires its own event.
void trackDeletePlaceMark(qelPOI_C* placemark, int32_t sender);

// Shared part of the two point records: the anchor and the hidden points
// around the edited one.
//
// The store hands freed ids out again most recently freed first. A record
// therefore deletes its points in the reverse of the order its undo
// re-creates them (and a removal's records are undone in the reverse of the
// order they deleted), so that every point comes back under its own id.
class PointUndoBase_C : public UndoObj_V {
public:
  void SetAnchor(qelWayPoint_C* point) { m_anchor = WayPointSnapshot_S(point); }
  void AddHiddenBefore(qelWayPoint_C* point) { m_hiddenBefore.emplace_back(point); }
  void AddHiddenAfter(qelWayPoint_C* point) { m_hiddenAfter.emplace_back(point); }
  void ReserveHidden(size_t before, size_t after)
  {
    m_hiddenBefore.reserve(before);
    m_hiddenAfter.reserve(after);
  }
  size_t GetHiddenCount() const { return m_hiddenBefore.size() + m_hiddenAfter.size(); }

protected:
  // Deletes the via points naming the points it deletes (taken into
  // m_viaPoints), then the hidden points after, the middle one (when given)
  // and the hidden points before, each list from its end.
  void i_DeletePoints(WayPointSnapshot_S* middle);
  // Binds what the via points bound to the re-created points again.
  void i_RestoreViaPoints() { trackRestoreViaPoints(m_viaPoints); }

  WayPointSnapshot_S m_anchor;
  std::vector<WayPointSnapshot_S> m_hiddenBefore;
  std::vector<WayPointSnapshot_S> m_hiddenAfter;
  // A via point naming a deleted point would name a row that is gone: it
  // goes with its point, its placemark staying where it is.
  std::vector<ViaPointRow_S> m_viaPoints;
};

class MoveWayPointUndo_C : public PointUndoBase_C {
public:
  explicit MoveWayPointUndo_C(qelWayPoint_C* point);
  void Undo() override;
  void Redo() override;

private:
  WayPointSnapshot_S m_moved;
  // The placemark bound to the point, which the move takes along.
  std::unique_ptr<PlaceMarkSnapshot_S> m_placemark;
};

class RemoveWayPointUndo_C : public PointUndoBase_C {
public:
  explicit RemoveWayPointUndo_C(qelWayPoint_C* point) : m_removed(point) {}
  void Undo() override;
  void Redo() override;
  // Deletes the removed point and the hidden points around it (the removal
  // itself, and each redo).
  void DeletePoints() { i_DeletePoints(&m_removed); }

private:
  WayPointSnapshot_S m_removed;
};

class MovePlaceMarkUndo_C : public UndoObj_V {
public:
  explicit MovePlaceMarkUndo_C(qelPOI_C* placemark) : m_snapshot(placemark) {}
  void Undo() override;
  void Redo() override;

private:
  PlaceMarkSnapshot_S m_snapshot;
};

class RemovePlaceMarkUndo_C : public UndoObj_V {
public:
  explicit RemovePlaceMarkUndo_C(qelPOI_C* placemark) : m_snapshot(placemark) {}
  void Undo() override;
  void Redo() override;

private:
  PlaceMarkSnapshot_S m_snapshot;
};

class RemoveTrackUndo_C : public UndoObj_V {
public:
  explicit RemoveTrackUndo_C(qelLine_C* line);
  void Undo() override;
  void Redo() override;

private:
  // Its name and style, which edits that keep the history change.
  void i_TakeLook(qelLine_C* line);

  int32_t m_lineId = -1;
  kyWStr_C m_name;
  qelObjKey_S m_type;
  std::vector<WayPointSnapshot_S> m_points;
  // The via points binding placemarks to the points, in the order the
  // deletion takes them.
  std::vector<ViaPointRow_S> m_viaPoints;
  bool m_hasTime = false;
  uint32_t m_timeHigh = 0;
  uint32_t m_timeLow = 0;
  // A track without a style of its own is drawn in the look of such a track;
  // its record restores no style then.
  bool m_hasStyle = false;
  uint8_t m_colour[4] = {0, 0, 0, 255};
  int32_t m_width = 1;
  int32_t m_pattern = 0;
};

class SplitTrackUndo_C : public UndoObj_V {
public:
  SplitTrackUndo_C(qelLine_C* line, qelLine_C* newLine, std::unique_ptr<WayPointSnapshot_S> splitPoint);
  void Undo() override;
  void Redo() override;

private:
  int32_t m_lineId = -1;
  int32_t m_newLineId = -1;
  std::unique_ptr<WayPointSnapshot_S> m_splitPoint;
};

// Fires DBModified with sender 0 (every listener hears it).
void trackFireModified(int32_t sender, int32_t kind, const qelObj_C* record, int32_t id = 0);
