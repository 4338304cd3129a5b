// One photo queued for a Flickr or locr upload, with its settings. The
// wizards keep their items in a std::list: pages hold plain pointers to
// items, which stay valid until the list is emptied.
//
// The records need only this header; what fills and refreshes them from the
// photos (the functions at the end) is in mirelta_shareitems, which links the
// photo library, so the clients stay free of it.
#pragma once

#include <list>
#include <vector>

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

  // Where the Flickr client sets a location: both coordinates non-zero.
  bool HasPosition() const { return m_dLatitude != 0.0 && m_dLongitude != 0.0; }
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

// ---- Filling and refreshing the lists (mirelta_shareitems) --------------------

// Empties the list, then appends one fresh item for each photo in the order
// given: earlier texts and tags do not survive.
void uploadMakeItems(CUploadPhotoList& list, const std::vector<CPhoto*>& photos);
void uploadMakeItems(CUploadLocrList& list, const std::vector<CPhoto*>& photos);

// Takes a new look at the photo: the title becomes its file name, the
// description its comment and the position that of its placemark (0.0, 0.0
// without one). The tags and the privacy flags are kept.
void uploadRefreshProp(CUploadPhotoProp& prop, const CPhoto& photo);
// Each item of the list with its photo, as above.
void uploadRefreshItems(CUploadPhotoList& list);
void uploadRefreshItems(CUploadLocrList& list);

// The same privacy flags in every item.
void uploadSetPrivacy(CUploadPhotoList& list, bool isPublic, bool isFriend, bool isFamily);
void uploadSetPrivacy(CUploadLocrList& list, bool isPublic, bool isFriend, bool isFamily);
