// CDestMgr: the process-wide owner of the open project's destinations. It
// declares the destination schema, wraps every placemark of the "Dest" type
// in a CDestItem, keeps the table of tag names with reference counts (ids
// unique for the process), reads and renames the categories (the project's
// tag records) and creates and deletes destinations, keeps the routes
// (stored as the route text) and reads and writes destination files. When
// the project closes it lets go of all it held of it. User-interface thread
// only.
#pragma once

#include <memory>
#include <vector>

#include "CDestItem.h"
#include "CDestRoute.h"
#include "evSubscription.h"
#include "kyWStr.h"
#include "qelObj.h"

class qelPOI_C;
class qelProj_C;
class qelType_C;
class qelValDef_C;
class destGlyphRaster_V;

struct DestTag_S {
  int id = 0;
  int refCount = 0;
  kyWStr_C name;
};

class CDestMgr {
public:
  static constexpr uint8_t kDestUserType = 9;

  static CDestMgr& g_DestMgr();

  CDestMgr();
  ~CDestMgr();
  CDestMgr(const CDestMgr&) = delete;
  CDestMgr& operator=(const CDestMgr&) = delete;

  void RegisterSchema(const DestStrList_T& categories, bool preload);
  void Load(bool preload);
  bool IsLoaded() const { return m_loaded; }
  static bool IsValidText(const kyWChar* text);

  int GetAllDests(std::vector<CDestItem*>& out);
  int FilterDests(std::vector<CDestItem*>& out, const kyWChar* tag, const kyWChar* text, int categoryId);
  bool IsDestObject(const qelPOI_C* poi) const;
  CDestItem* FindByPOI(const qelPOI_C* poi);
  CDestItem* FindByName(const kyWChar* name);
  void AddDest(CDestItem* item);
  // Null when no destination placemark could be made (no project, no name):
  // the manager keeps only items that stand for a placemark.
  CDestItem* CreateDest(const kyWChar* name, const kyWChar* category, const kyWChar* tags, int rating,
                        const kyWChar* brief, const kyWChar* description, double latitude, double longitude);
  void DeleteDest(CDestItem* item);

  int AddTagRef(const kyWChar* name);
  void ReleaseTag(int id);
  void ReleaseTagByName(const kyWChar* name);
  int FindTagId(const kyWChar* name) const;
  kyWStr_C GetTagName(int id) const;
  int GetTagNames(DestStrList_T& out) const;
  const DestTag_S* GetTag(int id) const;

  int GetCategoryCount() const;
  kyWStr_C GetCategoryName(int id) const;
  int FindCategoryId(const kyWChar* displayName) const;
  void SetCategoryName(const kyWChar* displayName, int id);
  void WriteDefaultCategories(const DestStrList_T& names);

  // Routes. Pointers stay valid until the next load that runs or DeleteRoute.
  int GetRoutes(std::vector<CDestRoute*>& out) const;
  CDestRoute* NewRoute();
  void DeleteRoute(CDestRoute* route);
  CDestRoute* FindRouteByName(const kyWChar* name) const;
  kyWStr_C BuildRouteInfo() const;
  // Appends the routes the text describes (the caller empties the list).
  void ParseRouteInfo(const kyWChar* text);
  // One route group's inner text; always makes a route.
  bool ParseRoute(const kyWChar* text);
  // Takes one "(...)" group from the front of text and returns its inner
  // text; empty and text unchanged when text does not start with "(". An
  // unclosed group ends at the end of the text with what was read.
  static kyWStr_C TakeGroup(kyWStr_C& text);

  // Destination files: a project archive holding a small project with only
  // destinations. Import marks the items stale when it ran.
  bool ExportDstFile(const kyWChar* path, const std::vector<CDestItem*>& items);
  bool ImportDstFile(const kyWChar* path);
  static void CopyDestPOI(qelProj_C* source, qelProj_C* target, qelPOI_C* poi);
  static qelType_C* GetDestTypeOf(qelProj_C* proj);
  static qelValDef_C* FindOrCreatePropDef(qelProj_C* proj, const kyWChar* name, qelType_C* type, uint8_t kind);
  static void CopyProp(qelProj_C* target, qelPOI_C* poi, uint8_t kind, const kyWChar* name, const kyWChar* text);

  // Device glyph fonts: encode the category names (ids 0 to 4, or 1 to 5 for
  // the 32-byte font) and each item's local name or name (and, 22-byte font
  // only, local brief or brief), storing the encoded texts; glyphs receives
  // record 0 and one record per code. Returns the number of glyphs made.
  int BuildDeviceFont22(const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs, destGlyphRaster_V& raster);
  int BuildDeviceFont32(const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs, destGlyphRaster_V& raster);
  void SetEncodedCategory(int id, const kyWStr_C& text);
  kyWStr_C GetEncodedCategory(int id) const;

  qelType_C* GetDestType() const;
  int32_t GetListenerId() const { return m_events.Id(); }

private:
  void i_ClearItems();
  void i_ForgetProject();
  int i_BuildDeviceFont(bool font22, const std::vector<CDestItem*>& items, std::vector<uint8_t>& glyphs,
                        destGlyphRaster_V& raster);
  static kyWStr_C i_TakeGroup(const kyWChar* text, int len, int& pos);
  void i_ParseRouteAt(const kyWChar* text, int len);

  std::vector<std::unique_ptr<CDestItem>> m_items;
  bool m_loaded = false;
  qelObjKey_S m_destType;
  std::vector<DestTag_S> m_tags;
  int m_nextTagId = 1;
  std::vector<qelObjKey_S> m_categories;
  std::vector<std::unique_ptr<CDestRoute>> m_routes;
  kyWStr_C m_encodedCategories[10];
  evSubscription_C m_events;
};
