// What the destination dialogs need of the destination manager: its tag
// table and its category names. The dialogs are built and tested over these
// interfaces; the manager's side implements them in a few lines each.
#pragma once

#include <vector>

#include "kyWStr.h"

class destTagSource_V {
public:
  virtual ~destTagSource_V() = default;
  // Names of the tags some destination uses, in tag-table order.
  virtual void GetTagNames(std::vector<kyWStr_C>& names) = 0;
  // The tokens of a tag text (blank- or tab-separated, double quotes group).
  virtual void SplitTags(const kyWChar* text, std::vector<kyWStr_C>& tokens) = 0;
};

class destCategorySource_V {
public:
  virtual ~destCategorySource_V() = default;
  virtual int GetCategoryCount() = 0;
  // "" for an id without a category record.
  virtual kyWStr_C GetCategoryName(int id) = 0;
  virtual void SetCategoryName(const kyWChar* name, int id) = 0;
};

// A text a device can show: every character below 256 (an empty text passes).
bool destIsDeviceText(const kyWChar* text);
