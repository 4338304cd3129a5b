/*
 * Holds the map's selection as an ordered list of keys and turns them into live records only when
 * a caller needs them. Clicks edit the list through ToggleSelect and SelectRange, which both fall
 * back to SelectOnly when the objects don't fit together. OnRecordDeleted prunes the list, and
 * FillList hands the surviving records on in order.
 */
#include "mapSelection.h"

#include <algorithm>

#include "CEventTrigger.h"
#include "mapTrackCmds.h"
#include "qelRecords.h"

namespace {

qelLine_C* LineOf(const qelObj_C* obj)
{
  if (!obj || obj->GetUserType() != qelUT_WP)
    return nullptr;
  return static_cast<const qelWayPoint_C*>(obj)->GetLine();
}

// Joins the two halves so that plain comparison orders points by time: high 1, low 0 gives
// 4294967296, one more than high 0, low 0xFFFFFFFF.
uint64_t LogTime(const qelWayPoint_C* p)
{
  uint32_t high = 0, low = 0;
  double speed = 0;
  p->GetLogTime(&high, &low, &speed);
  return (uint64_t(high) << 32) | low;
}

}  // namespace

qelObj_C* MapSelection_C::GetFirst() const
{
  return m_keys.empty() ? nullptr : qelResolve(m_keys.front());
}

bool MapSelection_C::Contains(const qelObj_C* obj) const
{
  if (!obj)
    return false;
  const qelObjKey_S key = obj->GetKey();
  return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

// Duplicates are not checked for here, so ToggleSelect tries Remove first and SelectRange clears
// the list first.
void MapSelection_C::Add(const qelObj_C* obj, bool atHead)
{
  if (!obj || obj->GetKey().IsNull())
    return;
  if (atHead)
    m_keys.insert(m_keys.begin(), obj->GetKey());
  else
    m_keys.push_back(obj->GetKey());
}

bool MapSelection_C::Remove(const qelObj_C* obj)
{
  if (!obj)
    return false;
  auto it = std::find(m_keys.begin(), m_keys.end(), obj->GetKey());
  if (it == m_keys.end())
    return false;
  m_keys.erase(it);
  return true;
}

void MapSelection_C::SelectOnly(const qelObj_C* obj)
{
  // A null object leaves the selection empty, because Add ignores it.
  m_keys.clear();
  Add(obj, true);
}

void MapSelection_C::ToggleSelect(const qelObj_C* obj)
{
  const qelObj_C* first = GetFirst();
  // Keys can remain while the primary no longer resolves; starting afresh drops them too.
  if (m_keys.empty() || !first) {
    SelectOnly(obj);
    return;
  }
  const bool objPoint = obj->GetUserType() == qelUT_WP, firstPoint = first->GetUserType() == qelUT_WP;
  const bool samePointLine = objPoint && firstPoint && LineOf(obj) == LineOf(first);
  if (samePointLine || (!objPoint && !firstPoint)) {
    if (!Remove(obj))
      Add(obj, true);
  } else {
    SelectOnly(obj);
  }
}

void MapSelection_C::SelectRange(const qelObj_C* obj, int zoom)
{
  const qelObj_C* first = GetFirst();
  if (!obj || !first || obj->GetUserType() != qelUT_WP || first->GetUserType() != qelUT_WP ||
      !LineOf(obj) || LineOf(obj) != LineOf(first)) {
    SelectOnly(obj);
    return;
  }
  auto* clicked = static_cast<const qelWayPoint_C*>(obj);
  auto* other = static_cast<const qelWayPoint_C*>(first);
  // The chain is walked forward only, so the walk starts at the earlier point, whichever was
  // clicked.
  const qelWayPoint_C* from = LogTime(clicked) <= LogTime(other) ? clicked : other;
  const qelWayPoint_C* to = from == clicked ? other : clicked;
  m_keys.clear();
  // A damaged chain must not loop forever.
  int guard = 10000000;
  const qelWayPoint_C* p = from;
  // With points A to D, primary A and D clicked, A, B and C are appended and D then goes to the
  // head: D, A, B, C. Both ends are added even if the zoom level hides them.
  for (; p && p != to && guard--; p = p->GetNext(zoom))
    Add(p, p == clicked);
  Add(to, to == clicked);
}

bool MapSelection_C::OnRecordDeleted(int32_t kind, int32_t id)
{
  uint8_t type;
  if (kind == DBModLineDeleted)
    type = qelUT_Line;
  else if (kind == DBModPOIDeleted)
    type = qelUT_POI;
  else
    return false;
  const size_t before = m_keys.size();
  // The notice carries no generation, so id and type alone decide the match.
  auto it = std::find_if(m_keys.begin(), m_keys.end(),
                         [&](const qelObjKey_S& k) { return k.id == id && k.type == type; });
  if (it != m_keys.end())
    m_keys.erase(it);
  if (type == qelUT_Line) {
    m_keys.erase(std::remove_if(m_keys.begin(), m_keys.end(),
                                [&](const qelObjKey_S& k) {
                                  if (k.type != qelUT_WP)
                                    return false;
                                  // Works whether the points are already gone, have lost their
                                  // line or still belong to the deleted one.
                                  const qelObj_C* p = qelResolve(k);
                                  const qelLine_C* line = LineOf(p);
                                  return !p || !line || line->GetID() == id;
                                }),
                 m_keys.end());
  }
  return m_keys.size() != before;
}

int MapSelection_C::FillList(qelObjList_C& list) const
{
  int n = 0;
  for (const qelObjKey_S& k : m_keys) {
    // Stale keys are skipped but stay in the list, so the result can be below GetCount.
    if (qelObj_C* obj = qelResolve(k)) {
      list.AddTail(obj);
      ++n;
    }
  }
  return n;
}

RasterMapTrackHooks_S& rmapTrackHooks()
{
  static RasterMapTrackHooks_S hooks;
  return hooks;
}
