// CDestRoute: a named, ordered list of destinations. Routes have no table of
// their own: the manager keeps them in memory and stores the whole list as one
// text, the route text, in the "RouteInfo" value of the destinations:
//   ((Coast)(A)(B))((City))
// one group per route, holding a name group and one group per point (the
// destination's placemark name). Points are items of the manager's current
// load and are not owned; the same item may occur more than once.
#pragma once

#include <vector>

#include "kyWStr.h"

class CDestItem;

class CDestRoute {
public:
  CDestRoute() = default;
  CDestRoute(const CDestRoute&) = delete;
  CDestRoute& operator=(const CDestRoute&) = delete;

  kyWStr_C GetName() const { return m_name; }
  void SetName(const kyWChar* name) { m_name = name ? name : u""; }
  void AddPoint(CDestItem* item) { m_points.push_back(item); }
  int GetPoints(std::vector<CDestItem*>& out) const;
  const std::vector<CDestItem*>& Points() const { return m_points; }
  // Removes the first occurrence; nothing when absent.
  void RemovePoint(const CDestItem* item);
  // Removes every occurrence; true when there was one.
  bool RemoveAllOf(const CDestItem* item);
  void RemoveAllPoints() { m_points.clear(); }

  // True when every "(" of the text is closed by a later ")" and no ")" comes
  // without one: only such names survive the route text unchanged.
  static bool IsBalanced(const kyWChar* text);

private:
  std::vector<CDestItem*> m_points;
  kyWStr_C m_name;
};
