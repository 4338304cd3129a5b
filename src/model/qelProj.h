// The opened project as the rest of the system sees it.
//
// qelProj_C is a thin facade over one object store: it opens the project
// database, makes sure a world map ("GLOBAL") exists, builds the in-memory
// line index of every track, keeps the geographic bounds of the whole project
// (lazily: editing marks the root node's box stale) and answers the queries by
// type, map, name and area. Every query appends record pointers to the
// caller's list and returns how many it appended; the records stay owned by
// the store and are valid until the project closes.
//
// The creation operations of types, values, POIs, media files, tags, maps,
// calibration points and styles live here too, as the facade is what callers
// hold. One facade per open project; it belongs to the thread that opened it.
#pragma once

#include <cstdint>

#include "kyGeo.h"
#include "kyMem.h"
#include "qelObj.h"
#include "qelObjStore.h"

class kyFixedPool_C;
class kyPtrList_C;
class kyWStr_C;
class qelStore_C;
class qelLineSeg_C;
class qelObj_C;
class qelType_C;
class qelValDef_C;
class qelValue_C;
class qelTag_C;
class qelMedia_C;
class qelRelation_C;
class qelCP_C;
class qelPOI_C;
class qelWayPoint_C;
class qelLine_C;
class qelMap_C;
class qelVP_C;
class qelVStyle_C;

// Which record kinds a query wants: byte n-1 for user type n. Callers fill it
// with 0 and add the types they want.
struct qelTypeMask_S {
  uint8_t mask[qelUserTypeCount];

  void Fill(uint8_t value) {
    for (uint8_t& m : mask) m = value;
  }
  void Add(uint8_t userType) {
    if (userType >= 1 && userType <= qelUserTypeCount) mask[userType - 1] = 1;
  }
  uint8_t Has(uint8_t userType) const {
    return userType >= 1 && userType <= qelUserTypeCount ? mask[userType - 1] : 0;
  }
};

class qelProj_C final : public qelObjProj_I {
public:
  enum : int32_t { stNotOpened = 0, stOpen = 1, stFailed = 2 };

  // The log is the owner's message text; it is kept, not owned.
  explicit qelProj_C(kyWStr_C* log);
  ~qelProj_C();
  qelProj_C(const qelProj_C&) = delete;
  qelProj_C& operator=(const qelProj_C&) = delete;

  // Opens the project database at path (creating or upgrading it), finds or
  // creates the world map and builds the line index. A null path is refused
  // and leaves the state as it was.
  bool Open(const kyWChar* path);
  // Commits what is pending, then deletes the store and the node pool. False
  // when the project was open and its last changes could not be committed.
  bool Close();
  // Commits and writes the summary counts; false when not open or on failure.
  bool SaveSummary();

  int32_t GetState() const { return m_state; }
  bool IsOpen() const { return m_state == stOpen && m_store; }
  qelStore_C* GetStore() const { return m_store; }
  kyWStr_C* GetLog() const { return m_log; }
  qelMap_C* GetWorldMap() const override { return m_worldMap; }
  qelLineSeg_C* GetRootSeg() const { return m_rootSeg; }

  // ---- Record access --------------------------------------------------------
  // The live record of (user type, id); null for id 0, an unknown user type,
  // an id beyond the table or a deleted record.
  qelObj_C* GetObject(uint8_t userType, int32_t id) const;
  static uint8_t GetUserTypeOf(const qelObj_C* rec);
  static bool IsUserType(const qelObj_C* rec, uint8_t userType);
  // Always false (the store's test answers false for every record).
  bool TestObject(const qelObj_C* rec) const;
  qelMap_C* FindWorldMap();
  qelMap_C* CreateWorldMap();

  // The project bounds, recomputed first when stale; true when they form a
  // valid quad.
  bool GetBounds(kyGeoQuad_C* quad) override;
  void UpdateBounds();
  // The next GetBounds recomputes them.
  void MarkBoundsStale() override;

  // Lines. A null map means the world map (not for a group line, which keeps
  // fMapID 0 and gets no root node in the line index).
  qelLine_C* CreateLine(const kyWChar* name, qelType_C* type, qelMap_C* map, qelLine_C* parent) override;
  qelLine_C* CreateGroupLine(const kyWChar* name, qelType_C* type, qelMap_C* map);
  qelLine_C* CreateLineUnderVP(const kyWChar* name, qelType_C* type, qelVP_C* vp, qelMap_C* map);

  // 18 thresholds in degrees: entry i is 2^(17-i) * 0.00004. Shared by all
  // projects, filled on first use.
  static const double* GetZoomThresholds();
  // Nodes of the line index come from the project's pool and go back to it.
  qelLineSeg_C* AllocSegNode() override;
  void FreeSegNode(qelLineSeg_C* node) override;
  void BuildLineIndex();

  // ---- Creation (types, values, maps) ---------------------------------------
  // A type placed after `after` among its siblings (last without it). An
  // objects' user type of 0 takes the parent's; the mark adds bit 7.
  qelType_C* CreateType(const kyWChar* name, const kyWChar* icon, qelType_C* parent, qelType_C* after,
                        uint8_t objUserType, bool mark);
  // A raster map (not global) placed among the maps of the same parent.
  qelMap_C* CreateMap(const kyWChar* name, const kyWChar* file, qelMap_C* parent, qelMap_C* after);
  // Linked after `after`, or at the end of the type's chain without it.
  qelValDef_C* CreateValDef(const kyWChar* name, qelType_C* type, uint8_t kind, qelValDef_C* after,
                            bool hidden);
  qelValue_C* CreateValue(const kyWChar* text, qelObj_C* obj, qelValDef_C* def);

  // ---- Creation (POIs, media files, tags, calibration points) ---------------
  // mark 1 gives the POI the in-memory mark (user flag 128); any other value none.
  qelPOI_C* CreatePOI(const kyWChar* name, qelType_C* type, const kyIntPoint_S& pos, const kyGeoPoint_S& coord,
                      qelMap_C* map, int mark);
  // A media record (kind 5 photo, 7 other media file), attached to obj when given.
  qelMedia_C* CreateFile(const kyWChar* fileName, const kyWChar* path, uint8_t kind, const kyWChar* title,
                         qelObj_C* obj);
  qelTag_C* CreateTag(const kyWChar* name, const kyWChar* showName, const kyWChar* appText);
  qelRelation_C* AttachTag(qelObj_C* obj, qelTag_C* tag);
  qelCP_C* CreateCP(const kyWChar* name, qelMap_C* map, const kyIntPoint_S& pixel, const kyGeoPoint_S& coord);

  // ---- Styles and attachments -----------------------------------------------
  // Gives the object a style of its own ("<table>_<id>"), detaching the one it
  // had; without an object a style named "system".
  qelVStyle_C* CreateObjStyle(qelObj_C* obj) override;
  // The live style named by the first style relation that starts at obj.
  qelVStyle_C* FindObjStyle(const qelObj_C* obj) const override;
  qelRelation_C* AttachMedia(qelObj_C* obj, qelMedia_C* media) override;

  // ---- Via points (built with the via point chains) -------------------------
  qelVP_C* CreateVP(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi, qelWayPoint_C* point,
                    qelVP_C* after);
  qelVP_C* PrependVP(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi,
                     qelWayPoint_C* point);
  qelVP_C* CreateVPAtPoint(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi,
                           qelWayPoint_C* point);

  // ---- Script arrays for the map pages --------------------------------------
  // "[" + the marker objects of every POI at a valid position + "]"; the
  // number of objects written.
  int WriteMarkersJS(kyWStr_C* text, const kyWChar* mediaBase, bool chinaOffset, int mediaKind);
  // The same for every line that has points (built with the line editing).
  int WriteLinesJS(kyWStr_C* text, bool chinaOffset);

  // ---- Queries: each appends and returns the count; 0 unless open -----------
  int QueryChildTypes(kyPtrList_C* list, const qelType_C* parent);
  int QueryTags(kyPtrList_C* list);
  int QueryMedia(kyPtrList_C* list, uint8_t kind);
  int QueryMaps(kyPtrList_C* list, const qelMap_C* parent, bool calibratedOnly, bool global);
  int QueryPOIs(kyPtrList_C* list, const qelMap_C* map, const kyGeoQuad_C& quad);
  int QueryLines(kyPtrList_C* list, const kyWChar* name, bool all);
  int QueryMapsInArea(kyPtrList_C* list, const kyGeoQuad_C& quad);
  int QueryPOIsInPixelBox(kyPtrList_C* list, const qelMap_C* map, const kyIntRect_S& rect);
  int QueryMarkedPOIs(kyPtrList_C* list);
  int QueryObjects(kyPtrList_C* list, const qelMap_C* map, const kyGeoQuad_C& quad, const qelTypeMask_S& mask,
                   const kyWChar* name, int zoom);
  int QueryObjectsInPixelBox(kyPtrList_C* list, const qelMap_C* map, const kyIntRect_S& rect,
                             const qelTypeMask_S& mask, const kyWChar* name);

private:
  // The record code's view of the store (qelObjProj_I).
  qelObjStore_I* GetObjStore() const override;
  bool i_Ready() const { return m_state == stOpen && m_store; }
  // A container node appended as the line's root under the project root.
  bool i_AttachLineRoot(qelLine_C* line);

  kyWStr_C* m_log = nullptr;
  int32_t m_state = stNotOpened;
  qelStore_C* m_store = nullptr;
  qelMap_C* m_worldMap = nullptr;
  qelLineSeg_C* m_rootSeg = nullptr;
  kyFixedPool_C* m_segPool = nullptr;
};

// The default track colours: 10 rows of red, green, blue, alpha. The row is
// index mod 10; false (nothing written) for a negative index.
bool qelGetDefaultLineColor(int index, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha);
int qelGetDefaultLineColorCount();

// Orderings by time: -1 when a sorts before b, 1 after, 0 when equal. Timed
// items come first, the earliest first; two untimed items are equal.
int qelComparePointTime(const qelWayPoint_C* a, const qelWayPoint_C* b);
int qelComparePOITime(qelPOI_C* a, qelPOI_C* b);
// The strict orderings of the above, for std::stable_sort.
inline bool qelPointTimeLess(const qelWayPoint_C* a, const qelWayPoint_C* b) {
  return qelComparePointTime(a, b) < 0;
}
inline bool qelPOITimeLess(qelPOI_C* a, qelPOI_C* b) { return qelComparePOITime(a, b) < 0; }
