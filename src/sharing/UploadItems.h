// One photo queued for a Flickr or locr upload, with its settings. The
// wizards keep their items in a std::list: pages hold plain pointers to
// items, which stay valid until the list is emptied.
#pragma once

#include <list>

#include "kyWStr.h"

class CPhoto;  // the photo library's photo; owned by the photo manager

// Per-photo upload settings. A coordinate of 0.0 means the photo has no
// position: Flickr then sets no location; locr always sends both.
class CUploadPhotoProp {
public:
  kyWStr_C m_strTitle;        // Flickr "title", locr "caption"
  kyWStr_C m_strDescription;
  kyWStr_C m_strTags;         // free text exactly as typed, line breaks included
  bool m_bPublic = false;
  bool m_bFriend = false;
  bool m_bFamily = false;
  double m_dLatitude = 0.0;   // degrees north
  double m_dLongitude = 0.0;  // degrees east
};

// An item of the Flickr wizard; the photo is borrowed (the wizard is modal,
// the photos outlive it).
class CUploadPhotoItem {
public:
  CPhoto* m_pPhoto = nullptr;
  CUploadPhotoProp m_Prop;
};

// An item of the locr wizard: the same two members.
class CUploadLocrItem {
public:
  CPhoto* m_pPhoto = nullptr;
  CUploadPhotoProp m_Prop;
};

using CUploadPhotoList = std::list<CUploadPhotoItem>;
using CUploadLocrList = std::list<CUploadLocrItem>;
