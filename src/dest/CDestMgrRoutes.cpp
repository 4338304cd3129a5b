// The manager's routes and the route text they are stored as.
#include <algorithm>
#include <string>

#include "CDestMgr.h"

// Appends without clearing, and the count returned includes what out already held.
int CDestMgr::GetRoutes(std::vector<CDestRoute*>& out) const
{
  for (const auto& r : m_routes)
    out.push_back(r.get());
  return static_cast<int>(out.size());
}

CDestRoute* CDestMgr::NewRoute()
{
  // Each route is allocated on its own, so pointers handed out earlier survive when the vector
  // grows.
  m_routes.push_back(std::make_unique<CDestRoute>());
  return m_routes.back().get();
}

void CDestMgr::DeleteRoute(CDestRoute* route)
{
  // Compares addresses without following them; null or an unknown pointer removes nothing.
  auto it = std::find_if(m_routes.begin(), m_routes.end(), [route](const auto& r) { return r.get() == route; });
  if (it != m_routes.end())
    m_routes.erase(it);
}

CDestRoute* CDestMgr::FindRouteByName(const kyWChar* name) const
{
  for (const auto& r : m_routes)
    if (r->GetName() == (name ? name : u""))
      return r.get();
  return nullptr;
}

// Points are written by the name that ParseRoute later looks up with FindByName. A route without
// name or points becomes "(())", whose inner text "()" is not empty and so does not stop
// ParseRouteInfo.
kyWStr_C CDestMgr::BuildRouteInfo() const
{
  std::u16string text;
  for (const auto& r : m_routes) {
    text += u"((";
    text += r->GetName().GetBuffer();
    text += u')';
    for (const CDestItem* item : r->Points()) {
      text += u'(';
      text += item->GetName().GetBuffer();
      text += u')';
    }
    text += u')';
  }
  return kyWStr_C(text.c_str());
}

kyWStr_C CDestMgr::i_TakeGroup(const kyWChar* text, int len, int& pos)
{
  if (pos >= len || text[pos] != u'(')
    return kyWStr_C();
  ++pos;
  // Inner brackets are kept and just the outer pair is dropped: "((Coast)(A))((City))" from 0
  // gives "(Coast)(A)" and leaves pos at 12, the start of the next group.
  std::u16string inner;
  // A missing ")" ends the group at the end of the text, keeping what was read.
  for (int depth = 1; pos < len;) {
    const kyWChar c = text[pos++];
    if (c == u'(')
      ++depth;
    else if (c == u')' && --depth == 0)
      break;
    inner += c;
  }
  return kyWStr_C(inner.c_str());
}

kyWStr_C CDestMgr::TakeGroup(kyWStr_C& text)
{
  int pos = 0;
  kyWStr_C inner = i_TakeGroup(text.GetBuffer(), text.GetLength(), pos);
  // pos tells a group from none: "()" also returns an empty text but moves pos to 2.
  if (pos > 0)
    text = text.Mid(pos, text.GetLength() - pos);
  return inner;
}

void CDestMgr::ParseRouteInfo(const kyWChar* text)
{
  if (!text)
    return;
  const int len = static_cast<int>(std::char_traits<char16_t>::length(text));
  int pos = 0;
  // An empty result ends the loop, whether it comes from the end of the text, a character other
  // than "(" or an empty group.
  for (kyWStr_C group = i_TakeGroup(text, len, pos); !group.IsEmpty(); group = i_TakeGroup(text, len, pos))
    ParseRoute(group.GetBuffer());
}

bool CDestMgr::ParseRoute(const kyWChar* text)
{
  CDestRoute* route = NewRoute();
  if (!text)
    return true;
  const int len = static_cast<int>(std::char_traits<char16_t>::length(text));
  int pos = 0;
  route->SetName(i_TakeGroup(text, len, pos).GetBuffer());
  // Names that match no destination are dropped, and the order of the others is kept.
  for (kyWStr_C name = i_TakeGroup(text, len, pos); !name.IsEmpty(); name = i_TakeGroup(text, len, pos))
    if (CDestItem* item = FindByName(name.GetBuffer()))
      route->AddPoint(item);
  return true;
}
