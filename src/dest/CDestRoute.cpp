/*
 * Keeps the ordered point list of a route, finding points by address without following the
 * pointers, and tests whether a name fits the route text.
 */
#include "CDestRoute.h"

#include <algorithm>

int CDestRoute::GetPoints(std::vector<CDestItem*>& out) const
{
  out.insert(out.end(), m_points.begin(), m_points.end());
  return static_cast<int>(out.size());
}

void CDestRoute::RemovePoint(const CDestItem* item)
{
  auto it = std::find(m_points.begin(), m_points.end(), item);
  if (it != m_points.end())
    m_points.erase(it);
}

bool CDestRoute::RemoveAllOf(const CDestItem* item)
{
  const size_t before = m_points.size();
  std::erase(m_points, item);
  return m_points.size() != before;
}

bool CDestRoute::IsBalanced(const kyWChar* text)
{
  int depth = 0;
  for (; text && *text; ++text) {
    // The running depth catches wrong order as well as wrong counts: ")(" fails at once with -1,
    // "(" at the end with 1.
    if (*text == u'(')
      ++depth;
    else if (*text == u')' && --depth < 0)
      return false;
  }
  return depth == 0;
}
