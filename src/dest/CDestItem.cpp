/*
 * Reads and writes a destination's properties as text values attached to its placemark, converting
 * numbers to and from text. Getters and setters for these values go through i_Get and i_Set, which
 * resolve the stored key afresh, find the definition by name and kind, and work on the value held
 * for the placemark. Only the tag ids are kept in the item beside their stored text. They stand
 * for references counted by CDestMgr: SetTags gives the old ones back and takes new ones, while
 * the destructor releases none.
 */
#include "CDestItem.h"

#include <algorithm>

#include "CDestMgr.h"
#include "CProjectMgr.h"
#include "platCaseFold.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// Case-insensitive substring test.
bool ContainsNoCase(const kyWChar* hay, const std::u16string& foldedNeedle)
{
  if (!hay || !*hay)
    return false;
  return plat::FoldCase16(hay).find(foldedNeedle) != std::u16string::npos;
}

}  // namespace

CDestItem::CDestItem(qelPOI_C* poi)
{
  if (poi)
    m_poi = poi->GetKey();
  // SetTags writes this same text back unchanged. The call is needed for the references it takes,
  // so that m_tagIds agrees with the stored text.
  const kyWStr_C tags = GetTagText();
  SetTags(tags.GetBuffer());
}

// A failure shows only afterwards, when GetPOI returns null. Without a placemark the value setters
// store nothing, but SetTags still takes tag references, which CreateDest has to hand back.
CDestItem::CDestItem(const DestParams_S& p)
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return;
  // Only latitude and longitude are filled in below; the third component stays kyGeoUnset.
  kyGeoPoint_S coord(kyGeoUnset, kyGeoUnset, kyGeoUnset);
  coord.lat = p.latitude;
  coord.lon = p.longitude;
  qelPOI_C* poi = proj->CreatePOI(p.name.GetBuffer(), p.type, kyIntPoint_S(-1, -1), coord, nullptr, 0);
  if (poi) {
    m_poi = poi->GetKey();
    if (qelVStyle_C* style = proj->CreateObjStyle(poi)) {
      const kyWChar* icon = u"destination.png";
      if (p.name == u"0")
        icon = u"destination_star.png";
      else if (p.name == u"1")
        icon = u"destination_car.png";
      else if (p.name == u"2")
        icon = u"destination_house.png";
      style->SetIconName(icon);
    }
  }
  SetCategoryByName(p.category.GetBuffer());
  SetTags(p.tags.GetBuffer());
  SetRating(p.rating);
  SetBrief(p.brief.GetBuffer());
  SetDescription(p.description.GetBuffer());
}

qelPOI_C* CDestItem::GetPOI() const
{
  return qelResolveAs<qelPOI_C>(m_poi, qelUT_POI);
}

// Missing and empty values both come back as an empty string; found tells them apart, which the
// numeric getters need to report -1.
kyWStr_C CDestItem::i_Get(const kyWChar* name, uint8_t kind, bool* found) const
{
  if (found)
    *found = false;
  qelPOI_C* poi = GetPOI();
  if (!poi || !prjActiveProj())
    return kyWStr_C();
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelType_C* type = mgr.GetUserType(CDestMgr::kDestUserType, u"Dest");
  qelValDef_C* def = mgr.GetValDef(type, name, kind, 0);
  qelValue_C* value = def ? def->FindPOIValue(poi) : nullptr;
  if (found)
    *found = value != nullptr;
  return value ? kyWStr_C(value->GetText()) : kyWStr_C();
}

void CDestItem::i_Set(const kyWChar* name, uint8_t kind, const kyWChar* text)
{
  qelPOI_C* poi = GetPOI();
  qelProj_C* proj = prjActiveProj();
  if (!poi || !proj)
    return;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelType_C* type = mgr.GetUserType(CDestMgr::kDestUserType, u"Dest");
  qelValDef_C* def = mgr.GetValDef(type, name, kind, 0);
  if (!def)
    return;
  // An existing value is overwritten and a new one is created only when there is none. Null text
  // is stored as an empty string.
  if (qelValue_C* value = def->FindPOIValue(poi))
    value->SetText(text ? text : u"");
  else
    proj->CreateValue(text ? text : u"", poi, def);
}

kyWStr_C CDestItem::GetName() const
{
  qelPOI_C* poi = GetPOI();
  return poi ? kyWStr_C(poi->GetName()) : kyWStr_C();
}

void CDestItem::SetName(const kyWChar* name)
{
  if (qelPOI_C* poi = GetPOI())
    poi->SetName(name ? name : u"");
}

// The local name follows in parentheses: "Wien" with local name "Vienna" gives "Wien(Vienna)".
kyWStr_C CDestItem::GetDisplayName() const
{
  const kyWStr_C name = GetName();
  const kyWStr_C local = GetLocalName();
  if (local.IsEmpty())
    return name;
  kyWStr_C out;
  out.Format(u"%s(%s)", name.GetBuffer(), local.GetBuffer());
  return out;
}

// Without a placemark both outputs keep what the caller put in them, so they should be initialised
// first.
void CDestItem::GetPosition(double* latitude, double* longitude) const
{
  if (qelPOI_C* poi = GetPOI()) {
    const kyGeoPoint_S c = poi->GetCoord();
    *latitude = c.lat;
    *longitude = c.lon;
  }
}

void CDestItem::SetPosition(double latitude, double longitude)
{
  if (qelPOI_C* poi = GetPOI()) {
    // Starts from the current coordinate so that its remaining component survives the move.
    kyGeoPoint_S c = poi->GetCoord();
    c.lat = latitude;
    c.lon = longitude;
    poi->SetCoord(c);
  }
}

kyWStr_C CDestItem::GetBrief() const { return i_Get(u"brief", 12); }
void CDestItem::SetBrief(const kyWChar* text) { i_Set(u"brief", 12, text); }
kyWStr_C CDestItem::GetDescription() const { return i_Get(u"Description", 12); }
void CDestItem::SetDescription(const kyWChar* text) { i_Set(u"Description", 12, text); }
kyWStr_C CDestItem::GetLocalName() const { return i_Get(u"localname", 12); }
void CDestItem::SetLocalName(const kyWChar* text) { i_Set(u"localname", 12, text); }
kyWStr_C CDestItem::GetLocalBrief() const { return i_Get(u"localbrief", 12); }
void CDestItem::SetLocalBrief(const kyWChar* text) { i_Set(u"localbrief", 12, text); }
kyWStr_C CDestItem::GetRouteInfo() const { return i_Get(u"RouteInfo", 1); }
void CDestItem::SetRouteInfo(const kyWChar* text) { i_Set(u"RouteInfo", 1, text); }

int CDestItem::GetRating() const
{
  bool found = false;
  const kyWStr_C t = i_Get(u"rating", 9, &found);
  return found ? kyWcsToInt(t.GetBuffer()) : -1;
}

void CDestItem::SetRating(int rating)
{
  kyWStr_C t;
  t.Format(u"%d", rating);
  i_Set(u"rating", 9, t.GetBuffer());
}

int CDestItem::GetCategoryId() const
{
  bool found = false;
  const kyWStr_C t = i_Get(u"catid", 17, &found);
  return found ? kyWcsToInt(t.GetBuffer()) : -1;
}

void CDestItem::SetCategoryId(int id)
{
  kyWStr_C t;
  t.Format(u"%d", id);
  i_Set(u"catid", 17, t.GetBuffer());
}

bool CDestItem::IsPreload() const
{
  // Only the exact text "1" counts as set; a missing value reads as false.
  return i_Get(u"preload", 3) == u"1";
}

kyWStr_C CDestItem::GetTagText() const
{
  return i_Get(u"tag", 12);
}

int CDestItem::TakeTagToken(const kyWChar* text, int pos, kyWStr_C& token)
{
  token = kyWStr_C();
  int start = pos;
  int end;
  int next;
  // A quote opens a quoted token only at its first character; further on it is ordinary text, so
  // ab"c d gives ab"c and then d. A missing closing quote lets the token run to the end of the
  // text.
  if (text[pos] == u'"') {
    start = pos + 1;
    end = start;
    while (text[end] && text[end] != u'"')
      ++end;
    next = text[end] ? end + 1 : end;
  } else {
    end = pos;
    while (text[end] && !IsTagSeparator(text[end]))
      ++end;
    next = end;
  }
  // Only the token is cut. The returned position lies past the whole source token, so the cut-off
  // tail does not turn up as a tag of its own.
  token.AssignN(text + start, std::min(end - start, kMaxTagLen));
  return next;
}

// Appends to out. The text "sea view" food, with the quotes as shown, yields sea view and food; an
// empty pair of quotes yields nothing. Each token moves pos forward by at least one character, so
// the loop ends.
void CDestItem::SplitTags(const kyWChar* text, DestStrList_T& out)
{
  if (!text)
    return;
  int pos = 0;
  while (text[pos]) {
    while (IsTagSeparator(text[pos]))
      ++pos;
    if (!text[pos])
      break;
    kyWStr_C token;
    pos = TakeTagToken(text, pos, token);
    if (!token.IsEmpty())
      out.push_back(token);
  }
}

void CDestItem::SetTags(const kyWChar* text)
{
  // The old references go back before the new ones are taken. The manager keeps an entry whose
  // count drops to zero, so a tag present in both texts gets its former id again.
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  for (int id : m_tagIds)
    mgr.ReleaseTag(id);
  m_tagIds.clear();
  DestStrList_T tokens;
  SplitTags(text, tokens);
  for (const kyWStr_C& t : tokens) {
    // A name given twice takes one reference: the release gives back one per
    // stored id, so the counts stay balanced.
    const int known = mgr.FindTagId(t.GetBuffer());
    if (known >= 0 && HasTagId(known))
      continue;
    const int id = mgr.AddTagRef(t.GetBuffer());
    if (id >= 0 && !HasTagId(id))
      m_tagIds.push_back(id);
  }
  // The text is stored as given, with its quotes and repeats, not rebuilt from the tokens.
  i_Set(u"tag", 12, text ? text : u"");
}

int CDestItem::GetTagList(DestStrList_T& out) const
{
  for (int id : m_tagIds)
    out.push_back(CDestMgr::g_DestMgr().GetTagName(id));
  // The count covers everything in out, including names that were there before the call.
  return static_cast<int>(out.size());
}

bool CDestItem::HasTag(const kyWChar* name) const
{
  DestStrList_T names;
  GetTagList(names);
  for (const kyWStr_C& n : names)
    if (plat::EqualNoCase16(n.GetBuffer(), name ? name : u""))
      return true;
  return false;
}

bool CDestItem::HasTagId(int id) const
{
  // Negative ids are refused, so a failed lookup's -1 can be passed in directly.
  return id >= 0 && std::find(m_tagIds.begin(), m_tagIds.end(), id) != m_tagIds.end();
}

kyWStr_C CDestItem::GetCategoryName() const
{
  return CDestMgr::g_DestMgr().GetCategoryName(GetCategoryId());
}

void CDestItem::SetCategoryByName(const kyWChar* displayName)
{
  // An unknown name leaves the category as it was; on a new item catid then stays unwritten and
  // GetCategoryId returns -1.
  const int id = CDestMgr::g_DestMgr().FindCategoryId(displayName);
  if (id >= 0)
    SetCategoryId(id);
}

bool CDestItem::MatchesText(const kyWChar* text) const
{
  if (!text || !*text)
    return true;
  // The search text is folded once for all four fields. Tags are searched as raw text, so a match
  // may span two tags or include a quote.
  const std::u16string needle = plat::FoldCase16(text);
  return ContainsNoCase(GetName().GetBuffer(), needle) || ContainsNoCase(GetTagText().GetBuffer(), needle) ||
         ContainsNoCase(GetBrief().GetBuffer(), needle) || ContainsNoCase(GetDescription().GetBuffer(), needle);
}

bool CDestItem::GetSchedule(uint64_t* time) const
{
  // The time is written only when a schedule is set; passing null just asks whether there is one.
  if (m_hasSchedule && time)
    *time = m_schedule;
  return m_hasSchedule;
}

void CDestItem::SetSchedule(uint64_t time)
{
  m_schedule = time;
  m_hasSchedule = true;
}
