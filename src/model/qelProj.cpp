// The project facade: opening and closing, the world map, the line index of
// every track, the project bounds and the creation of lines.
#include "qelProj.h"

#include <new>

#include "kyPool.h"
#include "kyPtrList.h"
#include "qelDB.h"
#include "qelLineSeg.h"
#include "qelObjTable.h"
#include "qelRecords.h"
#include "qelRecordUtil.h"
#include "qelSchema.h"
#include "qelStore.h"

namespace {

// Nodes of the line index come in blocks of 128.
constexpr uint32_t kSegGrowth = 64;

const uint8_t kDefaultLineColors[10][4] = {
    {85, 0, 255, 255},  {255, 0, 127, 255}, {85, 85, 0, 255},  {170, 85, 255, 255}, {0, 170, 127, 255},
    {170, 170, 0, 255}, {85, 255, 255, 255}, {255, 255, 127, 255}, {85, 0, 0, 255}, {0, 85, 127, 255},
};

// Whether a stored chain ends: it may not pass more records than its table
// holds, which only a chain that comes back to an id it passed does.
template <class T, class Next>
bool ChainEnds(qelStore_C* store, uint8_t userType, int32_t first, Next next) {
  qelObjTable_C* table = store->GetDB() ? store->GetDB()->TableOf(userType) : nullptr;
  uint32_t limit = table ? table->CountOf(false) + 1 : 0;
  for (T* rec = qelrec::Live<T>(store, userType, first); rec; rec = qelrec::Live<T>(store, userType, next(rec)))
    if (limit-- == 0) return false;
  return true;
}

// The chains a file stores (each line's track points and via points, each
// type's value definitions) all end. A damaged or hostile file can link one
// into a loop, which every walk along it would follow.
bool ChainsEnd(qelStore_C* store) {
  for (qelObj_C* r = store->GetFirst(qelUT_Line); r; r = store->GetNext(r)) {
    if (r->IsFree()) continue;
    const auto* line = static_cast<const qelLine_C*>(r);
    if (!ChainEnds<qelWayPoint_C>(store, qelUT_WP, line->f1stWPID, [](const qelWayPoint_C* p) { return p->fNextID; }) ||
        !ChainEnds<qelVP_C>(store, qelUT_VP, line->fStartID, [](const qelVP_C* v) { return v->fVPID; }))
      return false;
  }
  for (qelObj_C* r = store->GetFirst(qelUT_TypeD); r; r = store->GetNext(r)) {
    if (r->IsFree()) continue;
    const auto* type = static_cast<const qelType_C*>(r);
    if (!ChainEnds<qelValDef_C>(store, qelUT_ValD, type->fValID, [](const qelValDef_C* d) { return d->fNextID; }))
      return false;
  }
  return true;
}

// Every stored track point belongs to a live line. A point that names no
// line (or a freed one) is still drawn through its line's chain, but every
// removal or split asks the point for its line and would quietly do nothing.
bool PointsHaveLines(qelStore_C* store) {
  for (qelObj_C* r = store->GetFirst(qelUT_WP); r; r = store->GetNext(r)) {
    if (r->IsFree()) continue;
    if (!qelrec::Live<qelLine_C>(store, qelUT_Line, static_cast<const qelWayPoint_C*>(r)->fParentID)) return false;
  }
  return true;
}

}  // namespace

qelProj_C::qelProj_C(kyWStr_C* log) : m_log(log) {
  m_segPool = new (std::nothrow) kyFixedPool_C(sizeof(qelLineSeg_C), kSegGrowth);
}

qelProj_C::~qelProj_C() { Close(); }

bool qelProj_C::Open(const kyWChar* path) {
  if (!path) return false;
  if (!m_segPool) m_segPool = new (std::nothrow) kyFixedPool_C(sizeof(qelLineSeg_C), kSegGrowth);
  if (!m_store) m_store = new (std::nothrow) qelStore_C();
  if (!m_store || !m_segPool || !m_store->Open(qelTableList, path, this)) {
    m_state = stFailed;
    return false;
  }
  if (!ChainsEnd(m_store) || !PointsHaveLines(m_store)) {
    m_state = stFailed;
    return false;
  }
  m_state = stOpen;
  m_worldMap = FindWorldMap();
  if (!m_worldMap) m_worldMap = CreateWorldMap();
  if (!m_worldMap) {
    m_state = stFailed;
    return false;
  }
  BuildLineIndex();
  return true;
}

bool qelProj_C::Close() {
  bool ok = true;
  if (m_store) {
    // The store's close commits too, but cannot report a failed commit.
    if (m_store->IsOpen()) ok = m_store->Save();
    delete m_store;
    m_store = nullptr;
  }
  if (m_segPool) m_segPool->Destroy();
  m_segPool = nullptr;
  // Records and nodes are gone: nothing may lead to them any more.
  m_worldMap = nullptr;
  m_rootSeg = nullptr;
  m_state = stNotOpened;
  return ok;
}

bool qelProj_C::SaveSummary() { return i_Ready() ? m_store->Save() : false; }

// ---- Record access ----------------------------------------------------------

qelObj_C* qelProj_C::GetObject(uint8_t userType, int32_t id) const {
  if (!i_Ready()) return nullptr;
  qelObj_C* rec = m_store->GetObject(userType, id);
  // A freed slot holds the free chain in its id: using it would write the
  // wrong row.
  return rec && !rec->IsFree() ? rec : nullptr;
}

uint8_t qelProj_C::GetUserTypeOf(const qelObj_C* rec) { return rec ? rec->userType : 0; }

bool qelProj_C::IsUserType(const qelObj_C* rec, uint8_t userType) { return rec && rec->userType == userType; }

bool qelProj_C::TestObject(const qelObj_C* rec) const {
  if (!i_Ready() || !rec) return false;
  return m_store->TestObject(rec);
}

qelMap_C* qelProj_C::FindWorldMap() {
  if (!i_Ready()) return nullptr;
  kyPtrList_C list;
  m_store->QueryMaps(&list, qelUT_Map, 2, 0, nullptr, 0);
  return static_cast<qelMap_C*>(list.GetHead());
}

qelMap_C* qelProj_C::CreateWorldMap() {
  if (!i_Ready()) return nullptr;
  return m_store->CreateMap(qelUT_Map, u"GLOBAL", nullptr, nullptr, 1);
}

// ---- Bounds -----------------------------------------------------------------

void qelProj_C::UpdateBounds() {
  if (!m_worldMap || !m_rootSeg || !i_Ready()) return;
  kyGeoQuad_C quad;
  for (qelObj_C* r = m_store->GetFirst(qelUT_Map); r; r = m_store->GetNext(r)) {
    auto* map = static_cast<qelMap_C*>(r);
    if (map->fMapGlobal != 0) continue;
    kyGeoQuad_C q;
    map->GetBounds(&q);
    quad.ExpandQuad(q);
  }
  for (qelObj_C* r = m_store->GetFirst(qelUT_Line); r; r = m_store->GetNext(r)) {
    kyGeoQuad_C q;
    static_cast<qelLine_C*>(r)->GetBox(&q);
    // A track running exactly east-west or north-south has a flat box.
    if (q.HasExtent()) {
      quad.Expand(q.min.lon, q.min.lat);
      quad.Expand(q.max.lon, q.max.lat);
    }
  }
  for (qelObj_C* r = m_store->GetFirst(qelUT_POI); r; r = m_store->GetNext(r)) {
    auto* poi = static_cast<qelPOI_C*>(r);
    if (poi->fRealLong != 0.0 && poi->fRealLati != 0.0) quad.Expand(poi->fRealLong, poi->fRealLati);
  }
  m_rootSeg->SetGeoBox(quad.min.lon, quad.min.lat, quad.max.lon, quad.max.lat, true);
  m_worldMap->SetBeCal(1, false);
}

bool qelProj_C::GetBounds(kyGeoQuad_C* quad) {
  if (!m_worldMap || !m_rootSeg || !quad) return false;
  if (!m_rootSeg->boxFresh) UpdateBounds();
  return m_rootSeg->GetGeoBox(quad);
}

qelObjStore_I* qelProj_C::GetObjStore() const { return m_store; }

qelObjProj_I* qelObjProjOf(qelProj_C* proj) { return proj; }

void qelProj_C::MarkBoundsStale() {
  if (m_rootSeg) m_rootSeg->boxFresh = 0;
}

// ---- Line index -------------------------------------------------------------

const double* qelProj_C::GetZoomThresholds() { return qelLineZoomThresholds(); }

qelLineSeg_C* qelProj_C::AllocSegNode() {
  return m_segPool ? static_cast<qelLineSeg_C*>(m_segPool->Alloc()) : nullptr;
}

void qelProj_C::FreeSegNode(qelLineSeg_C* node) {
  if (node && m_segPool) m_segPool->Free(node);
}

bool qelProj_C::i_AttachLineRoot(qelLine_C* line) {
  if (!m_rootSeg) return false;
  qelLineSeg_C* node = AllocSegNode();
  if (!node) return false;
  node->Init(true, false);
  m_rootSeg->AddChild(node, m_rootSeg->lastChild);
  line->SetSegRoot(node);
  return true;
}

void qelProj_C::BuildLineIndex() {
  if (!i_Ready()) return;
  m_rootSeg = AllocSegNode();
  if (!m_rootSeg) return;
  m_rootSeg->Init(true, false);
  for (qelObj_C* r = m_store->GetFirst(qelUT_Line); r; r = m_store->GetNext(r)) {
    auto* line = static_cast<qelLine_C*>(r);
    if (!i_AttachLineRoot(line)) continue;
    line->RebuildSegments();
    line->DeferZoomLevels();
  }
  UpdateBounds();
}

// ---- Lines ------------------------------------------------------------------

qelLine_C* qelProj_C::CreateLine(const kyWChar* name, qelType_C* type, qelMap_C* map, qelLine_C* parent) {
  if (!i_Ready() || !type) return nullptr;
  if (!map) map = m_worldMap;
  qelLine_C* line = m_store->CreateLine(qelUT_Line, name, type, parent, nullptr, map, 0);
  if (line) i_AttachLineRoot(line);
  return line;
}

qelLine_C* qelProj_C::CreateGroupLine(const kyWChar* name, qelType_C* type, qelMap_C* map) {
  if (!i_Ready()) return nullptr;
  return m_store->CreateLine(qelUT_Line, name, type, nullptr, nullptr, map, 1);
}

qelLine_C* qelProj_C::CreateLineUnderVP(const kyWChar* name, qelType_C* type, qelVP_C* vp, qelMap_C* map) {
  if (!i_Ready() || !type) return nullptr;
  if (!map) map = m_worldMap;
  qelLine_C* line = m_store->CreateLine(qelUT_Line, name, type, nullptr, vp, map, 0);
  if (line) i_AttachLineRoot(line);
  return line;
}

// ---- Default colours --------------------------------------------------------

bool qelGetDefaultLineColor(int index, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) {
  if (index < 0) return false;
  const uint8_t* c = kDefaultLineColors[index % 10];
  if (red) *red = c[0];
  if (green) *green = c[1];
  if (blue) *blue = c[2];
  if (alpha) *alpha = c[3];
  return true;
}

int qelGetDefaultLineColorCount() { return 10; }
