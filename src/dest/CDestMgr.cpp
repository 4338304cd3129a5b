/*
 * Keeps the list of destinations for the open project, along with the routes through them and the
 * tags they use. RegisterSchema must run for each project: it finds the destination type by which
 * Load recognises placemarks, then forces a load. Load wraps those placemarks in owned items,
 * whose constructors call back into AddTagRef to rebuild the tag counts. Two kinds of tag meet
 * here: DestTag_S entries are the free words on destinations, held in memory, while the project's
 * qelTag_C records serve as categories. Closing the project drops all of this and tells the
 * listeners.
 */
#include "CDestMgr.h"

#include <algorithm>

#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "IconMgr.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "platDirs.h"
#include "platCaseFold.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// The project's tag records, each with the id its name spells.
template <class F>
void ForEachTag(F f)
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return;
  kyPtrList_C tags;
  proj->QueryTags(&tags);
  // GetNext moves pos on before f sees the record. The callback returns true to go on and false to
  // stop.
  for (kyPtrNode_S* pos = tags.GetHeadPosition(); pos;)
    if (!f(static_cast<qelTag_C*>(tags.GetNext(pos))))
      return;
}

}  // namespace

CDestMgr& CDestMgr::g_DestMgr()
{
  static CDestMgr mgr;
  return mgr;
}

CDestMgr::CDestMgr()
{
  m_events.Subscribe([this](int32_t eventId, void*) {
    if (eventId == ProjectClose)
      i_ForgetProject();
  });
}

CDestMgr::~CDestMgr()
{
}

qelType_C* CDestMgr::GetDestType() const
{
  return qelResolveAs<qelType_C>(m_destType, qelUT_TypeD);
}

void CDestMgr::RegisterSchema(const DestStrList_T& categories, bool preload)
{
  CProjectMgr& pm = CProjectMgr::g_PrjMgr();
  qelType_C* type = pm.GetUserType(kDestUserType, u"Dest");
  m_destType = type ? type->GetKey() : qelObjKey_S();
  // These names and kinds match the ones CDestItem passes to GetValDef; change both places
  // together.
  static const struct {
    const kyWChar* name;
    uint8_t kind;
  } kSchema[] = {{u"brief", 12},  {u"Description", 12}, {u"rating", 9},    {u"tag", 12},
                 {u"catid", 17},  {u"preload", 3},      {u"localname", 12}};
  if (type)
    for (const auto& d : kSchema)
      pm.GetValDef(type, d.name, d.kind, 0);
  if (prjActiveProj()) {
    ProjectIconMgr& icons = ProjectIconMgr::g_IconMgr();
    if (icons.GetIconPath(u"destination").IsEmpty())
      icons.ImportIcon(u"destination");
  }
  WriteDefaultCategories(categories);
  // The list may already count as loaded, for example when a listener asked for items before the
  // type was known and got none. Clearing the flag makes Load build it again, and lets preload
  // take effect.
  m_loaded = false;
  Load(preload);
}

void CDestMgr::i_ClearItems()
{
  // Frees the items, so pointers handed out earlier end here. Their destructors give back no tag
  // references; the callers have to reset or clear m_tags themselves.
  m_items.clear();
}

// Nothing of a closed project stays: its items, routes, categories and the
// tags its destinations named (a tag's id is still never handed out again).
void CDestMgr::i_ForgetProject()
{
  // Routes point at the items: they go first.
  m_routes.clear();
  i_ClearItems();
  m_loaded = false;
  m_destType = qelObjKey_S();
  m_categories.clear();
  m_tags.clear();
  for (kyWStr_C& text : m_encodedCategories)
    text = kyWStr_C();
  // The lists hold the freed items: they fill again, empty.
  m_events.Fire<DestinationUpdate>();
}

// Does nothing while the list is current, and preload is then ignored too. Otherwise the whole
// list is rebuilt and earlier item pointers become invalid.
void CDestMgr::Load(bool preload)
{
  qelProj_C* proj = prjActiveProj();
  if (!proj || m_loaded)
    return;
  // Routes point at the items: they go first.
  m_routes.clear();
  i_ClearItems();
  // The freed items released nothing, so counting restarts at zero and the constructors below
  // count again. The entries themselves stay, which keeps each tag's id the same across reloads.
  for (DestTag_S& t : m_tags)
    t.refCount = 0;
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    qelPOI_C* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    if (IsDestObject(poi))
      m_items.push_back(std::make_unique<CDestItem>(poi));
  }
  // The route text is taken from the first destination alone, and only once all items exist for
  // routes to point at.
  if (!m_items.empty())
    ParseRouteInfo(m_items.front()->GetRouteInfo().GetBuffer());
  // Set ahead of the import, because setting it afterwards would wipe out the stale mark.
  m_loaded = true;
  // The import marks the items stale, so the next call that loads wraps the
  // copied destinations too. A missing file fails quietly.
  if (preload) {
    const std::string path = plat::DataDir() + "/preload.dst";
    ImportDstFile(kyUtf8ToWcs(path.c_str()).c_str());
  }
  m_events.Fire<DestinationUpdate>();
}

// Accepts text whose code units are all below 256; null and empty text pass.
bool CDestMgr::IsValidText(const kyWChar* text)
{
  for (; text && *text; ++text)
    if (*text >= 256)
      return false;
  return true;
}

int CDestMgr::GetAllDests(std::vector<CDestItem*>& out)
{
  Load(false);
  // The pointers are appended and stay owned by the manager. They last until the item is deleted
  // or the list is rebuilt.
  for (auto& i : m_items)
    out.push_back(i.get());
  return static_cast<int>(out.size());
}

int CDestMgr::FilterDests(std::vector<CDestItem*>& out, const kyWChar* tag, const kyWChar* text, int categoryId)
{
  Load(false);
  // An empty tag gives -1, which switches the tag test off, just as empty text and a negative
  // categoryId do for theirs. An item must pass each test that is on.
  const int tagId = FindTagId(tag);
  for (auto& i : m_items) {
    if (tagId >= 0 && !i->HasTagId(tagId))
      continue;
    if (!i->MatchesText(text))
      continue;
    if (categoryId >= 0 && i->GetCategoryId() != categoryId)
      continue;
    out.push_back(i.get());
  }
  return static_cast<int>(out.size());
}

bool CDestMgr::IsDestObject(const qelPOI_C* poi) const
{
  const qelType_C* type = GetDestType();
  return poi && type && poi->GetTypeID() == type->GetID();
}

CDestItem* CDestMgr::FindByPOI(const qelPOI_C* poi)
{
  // Checked first, so asking about a placemark of another type triggers no load.
  if (!IsDestObject(poi))
    return nullptr;
  Load(false);
  const qelObjKey_S key = poi->GetKey();
  for (auto& i : m_items)
    if (i->GetPOIKey() == key)
      return i.get();
  return nullptr;
}

CDestItem* CDestMgr::FindByName(const kyWChar* name)
{
  // Searches the list as it stands, without loading it first; the first item with the name wins.
  for (auto& i : m_items)
    if (i->GetName() == (name ? name : u""))
      return i.get();
  return nullptr;
}

void CDestMgr::AddDest(CDestItem* item)
{
  // Takes ownership: the item must come from new, must not be in the list already, and must not be
  // deleted by the caller.
  if (item)
    m_items.emplace_back(item);
}

CDestItem* CDestMgr::CreateDest(const kyWChar* name, const kyWChar* category, const kyWChar* tags, int rating,
                                const kyWChar* brief, const kyWChar* description, double latitude, double longitude)
{
  // Load first: a load after the new item was appended would rebuild the
  // list and free the pointer handed out here.
  Load(false);
  DestParams_S p;
  p.type = GetDestType();
  p.name = name;
  p.category = category;
  p.tags = tags;
  p.rating = rating;
  p.brief = brief;
  p.description = description;
  p.latitude = latitude;
  p.longitude = longitude;
  auto item = std::make_unique<CDestItem>(p);
  // The constructor cannot report failure, so a missing placemark is the sign that nothing was
  // created.
  if (!item->GetPOI()) {
    // Give back the tag references the constructor took; keep nothing.
    item->SetTags(u"");
    return nullptr;
  }
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

void CDestMgr::DeleteDest(CDestItem* item)
{
  // Every occurrence goes: a route keeping one would point at a freed item.
  for (size_t i = 0; i < m_routes.size();) {
    CDestRoute* r = m_routes[i].get();
    // Only a route that lost a point here and is now empty goes. After an erase the next route
    // slides into slot i, so i stays put.
    if (r->RemoveAllOf(item) && r->Points().empty())
      m_routes.erase(m_routes.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto& p) { return p.get() == item; });
  if (it == m_items.end())
    return;
  // The item's destructor leaves the counts alone, so its tags are released here, while the item
  // can still name them.
  DestStrList_T names;
  item->GetTagList(names);
  for (const kyWStr_C& n : names)
    ReleaseTagByName(n.GetBuffer());
  if (qelPOI_C* poi = item->GetPOI())
    poi->Delete();
  // Last step, since item is used up to here; the caller's pointer is dead afterwards.
  m_items.erase(it);
}

int CDestMgr::AddTagRef(const kyWChar* name)
{
  if (!name || !*name)
    return -1;
  // Case is ignored and the first spelling stays: adding "Food" and then "food" gives one entry
  // named "Food" with a count of 2. An entry whose count fell to zero is revived under its old id.
  for (DestTag_S& t : m_tags)
    if (plat::EqualNoCase16(t.name.GetBuffer(), name)) {
      ++t.refCount;
      return t.id;
    }
  DestTag_S t;
  t.id = m_nextTagId++;
  t.refCount = 1;
  t.name = name;
  m_tags.push_back(t);
  return t.id;
}

void CDestMgr::ReleaseTag(int id)
{
  for (DestTag_S& t : m_tags)
    if (t.id == id) {
      // The entry stays even at zero. GetTagNames then leaves it out, but FindTagId still finds
      // it.
      --t.refCount;
      return;
    }
}

void CDestMgr::ReleaseTagByName(const kyWChar* name)
{
  const int id = FindTagId(name);
  if (id >= 0)
    ReleaseTag(id);
}

int CDestMgr::FindTagId(const kyWChar* name) const
{
  if (!name || !*name)
    return -1;
  for (const DestTag_S& t : m_tags)
    if (plat::EqualNoCase16(t.name.GetBuffer(), name))
      return t.id;
  return -1;
}

kyWStr_C CDestMgr::GetTagName(int id) const
{
  const DestTag_S* t = GetTag(id);
  return t ? t->name : kyWStr_C();
}

// The pointer leads into m_tags, so it must not be kept across calls that add or clear tags.
const DestTag_S* CDestMgr::GetTag(int id) const
{
  for (const DestTag_S& t : m_tags)
    if (t.id == id)
      return &t;
  return nullptr;
}

int CDestMgr::GetTagNames(DestStrList_T& out) const
{
  for (const DestTag_S& t : m_tags)
    if (t.refCount > 0)
      out.push_back(t.name);
  return static_cast<int>(out.size());
}

int CDestMgr::GetCategoryCount() const
{
  int n = 0;
  ForEachTag([&n](qelTag_C*) {
    ++n;
    return true;
  });
  return n;
}

kyWStr_C CDestMgr::GetCategoryName(int id) const
{
  // A category's id is the decimal name of its record: id 3 is looked up as "3". The search ends
  // at that record even if it has no display name, and the result is then empty.
  kyWStr_C key;
  key.Format(u"%d", id);
  kyWStr_C out;
  ForEachTag([&](qelTag_C* tag) {
    if (!kyWcsEqual(tag->GetName(), key.GetBuffer()))
      return true;
    if (tag->HasShowName())
      out = tag->GetShowName();
    return false;
  });
  return out;
}

int CDestMgr::FindCategoryId(const kyWChar* displayName) const
{
  int id = -1;
  if (!displayName)
    return -1;
  ForEachTag([&](qelTag_C* tag) {
    if (!tag->HasShowName() || !plat::EqualNoCase16(tag->GetShowName(), displayName))
      return true;
    // Turns the record's name back into the id, so "2" gives 2. With two equal display names the
    // first record wins.
    id = kyWcsToInt(tag->GetName());
    return false;
  });
  return id;
}

void CDestMgr::SetCategoryName(const kyWChar* displayName, int id)
{
  kyWStr_C key;
  key.Format(u"%d", id);
  ForEachTag([&](qelTag_C* tag) {
    if (kyWcsEqual(tag->GetName(), key.GetBuffer()))
      tag->SetShowName(displayName ? displayName : u"");
    // Goes on after a match, so all records bearing this id get the new name.
    return true;
  });
}

void CDestMgr::WriteDefaultCategories(const DestStrList_T& names)
{
  m_categories.clear();
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return;
  ForEachTag([&](qelTag_C* tag) {
    m_categories.push_back(tag->GetKey());
    return true;
  });
  // Any existing record means the project has its own categories, so the defaults are not added.
  if (!m_categories.empty())
    return;
  for (size_t i = 0; i < names.size(); ++i) {
    kyWStr_C key;
    // The id is the position in names, so the third name gets "2". A record that cannot be created
    // leaves a gap and does not shift the later ids.
    key.Format(u"%d", static_cast<int>(i));
    if (qelTag_C* tag = proj->CreateTag(key.GetBuffer(), names[i].GetBuffer(), nullptr))
      m_categories.push_back(tag->GetKey());
  }
}
