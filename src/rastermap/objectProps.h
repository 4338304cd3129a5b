// The editable properties of a placemark (name, description, icon) and the
// setters that apply them. The placemark dialog fills the record; the track
// command "objectProperty" records it and applies it through the setters.
#pragma once

#include "kyWStr.h"

class qelPOI_C;

struct ObjectProperty_S {
  kyWStr_C name;
  kyWStr_C description;
  kyWStr_C iconName;
};

// True when the name changed (saved at once). False for no object, an empty
// name or the same name.
bool i_SetObjName(qelPOI_C* obj, const kyWChar* name);
// The description is the text of the object's value for its type's first
// definition named "Description"; the definition and the value are made when
// missing. True when the text was stored.
bool i_SetObjDescription(qelPOI_C* obj, const kyWChar* text);
// Stores a non-empty icon name in the object's own style; true for every
// object, also when nothing was stored.
bool i_SetObjIcon(qelPOI_C* obj, const kyWChar* iconName);
