// CDestItem: one destination, a placemark of the open project whose type is
// the root type "Dest". Every property but the schedule is an attribute value
// of the placemark, so an item can be dropped and rebuilt from its placemark
// at any time (the manager does so on every load). The item keeps the
// placemark's key, never its pointer: a placemark deleted behind its back
// then reads as no placemark. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "kyWStr.h"
#include "qelObj.h"

class qelPOI_C;
class qelType_C;

typedef std::vector<kyWStr_C> DestStrList_T;

struct DestParams_S {
  qelType_C* type = nullptr;
  kyWStr_C name;
  kyWStr_C category;  // display name
  kyWStr_C tags;
  int rating = -1;
  kyWStr_C brief;
  kyWStr_C description;
  double latitude = 0;
  double longitude = 0;
};

class CDestItem {
public:
  // Longest tag token; longer ones are cut here.
  static constexpr int kMaxTagLen = 1023;

  explicit CDestItem(qelPOI_C* poi);
  explicit CDestItem(const DestParams_S& params);
  ~CDestItem() = default;
  CDestItem(const CDestItem&) = delete;
  CDestItem& operator=(const CDestItem&) = delete;

  qelPOI_C* GetPOI() const;
  const qelObjKey_S& GetPOIKey() const { return m_poi; }

  kyWStr_C GetName() const;
  void SetName(const kyWChar* name);
  kyWStr_C GetDisplayName() const;
  void GetPosition(double* latitude, double* longitude) const;
  void SetPosition(double latitude, double longitude);

  kyWStr_C GetBrief() const;
  void SetBrief(const kyWChar* text);
  kyWStr_C GetDescription() const;
  void SetDescription(const kyWChar* text);
  kyWStr_C GetLocalName() const;
  void SetLocalName(const kyWChar* text);
  kyWStr_C GetLocalBrief() const;
  void SetLocalBrief(const kyWChar* text);
  kyWStr_C GetRouteInfo() const;
  void SetRouteInfo(const kyWChar* text);
  int GetRating() const;
  void SetRating(int rating);
  int GetCategoryId() const;
  void SetCategoryId(int id);
  bool IsPreload() const;
  kyWStr_C GetTagText() const;
  void SetTags(const kyWChar* text);

  static void SplitTags(const kyWChar* text, DestStrList_T& out);
  // One token starting at text[pos] (blanks already skipped); returns the
  // position after it (after a closing quote).
  static int TakeTagToken(const kyWChar* text, int pos, kyWStr_C& token);
  static bool IsTagSeparator(kyWChar c) { return c == u' ' || c == u'\t'; }

  int GetTagList(DestStrList_T& out) const;
  bool HasTag(const kyWChar* name) const;
  bool HasTagId(int id) const;
  const std::vector<int>& GetTagIds() const { return m_tagIds; }

  kyWStr_C GetCategoryName() const;
  void SetCategoryByName(const kyWChar* displayName);

  bool MatchesText(const kyWChar* text) const;

  // FILETIME count; memory only.
  bool GetSchedule(uint64_t* time) const;
  void SetSchedule(uint64_t time);
  void ClearSchedule() { m_hasSchedule = false; }

  // Index of the item's waypoint in a device; memory only, 0 until set.
  void SetDeviceIndex(int index) { m_deviceIndex = index; }
  int GetDeviceIndex() const { return m_deviceIndex; }

  void SetEncodedName(const kyWStr_C& text) { m_encodedName = text; }
  void SetEncodedBrief(const kyWStr_C& text) { m_encodedBrief = text; }
  const kyWStr_C& GetEncodedName() const { return m_encodedName; }
  const kyWStr_C& GetEncodedBrief() const { return m_encodedBrief; }

private:
  kyWStr_C i_Get(const kyWChar* name, uint8_t kind, bool* found = nullptr) const;
  void i_Set(const kyWChar* name, uint8_t kind, const kyWChar* text);

  std::vector<int> m_tagIds;
  qelObjKey_S m_poi;
  kyWStr_C m_encodedName;
  kyWStr_C m_encodedBrief;
  bool m_hasSchedule = false;
  uint64_t m_schedule = 0;
  int m_deviceIndex = 0;
};
