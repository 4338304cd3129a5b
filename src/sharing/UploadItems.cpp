// Filling the wizards' upload lists from the checked photos and refreshing
// the items' texts and positions from the photos.
#include "UploadItems.h"

#include "CPhoto.h"
#include "kyGeo.h"
#include "qelRecords.h"

namespace {

// Clearing destroys the old items, so a page must drop its item pointers before the list is made
// again.
template <class List>
void MakeItems(List& list, const std::vector<CPhoto*>& photos)
{
  list.clear();
  for (CPhoto* photo : photos) {
    // Null entries are skipped, so the list can be shorter than the vector: two photos with a null
    // between them give two items.
    if (!photo)
      continue;
    // Only the photo is set; texts and position stay at their defaults until a refresh.
    typename List::value_type item;
    item.m_pPhoto = photo;
    list.push_back(item);
  }
}

template <class List>
void RefreshItems(List& list)
{
  for (auto& item : list) {
    // An item without a photo keeps the texts and position it has.
    if (item.m_pPhoto)
      uploadRefreshProp(item.m_Prop, *item.m_pPhoto);
  }
}

template <class List>
void SetPrivacy(List& list, bool isPublic, bool isFriend, bool isFamily)
{
  for (auto& item : list) {
    item.m_Prop.m_bPublic = isPublic;
    item.m_Prop.m_bFriend = isFriend;
    item.m_Prop.m_bFamily = isFamily;
  }
}

}  // namespace

void uploadMakeItems(CUploadPhotoList& list, const std::vector<CPhoto*>& photos) { MakeItems(list, photos); }
void uploadMakeItems(CUploadLocrList& list, const std::vector<CPhoto*>& photos) { MakeItems(list, photos); }

void uploadRefreshProp(CUploadPhotoProp& prop, const CPhoto& photo)
{
  prop.m_strTitle = photo.GetFileName();
  prop.m_strDescription = photo.GetComment();
  // Reset first, so a photo that has lost its placemark does not keep the position of an earlier
  // refresh.
  prop.m_dLatitude = 0.0;
  prop.m_dLongitude = 0.0;
  if (const qelPOI_C* placemark = photo.GetPlacemark()) {
    const kyGeoPoint_S coord = placemark->GetCoord();
    prop.m_dLatitude = coord.lat;
    prop.m_dLongitude = coord.lon;
  }
}

void uploadRefreshItems(CUploadPhotoList& list) { RefreshItems(list); }
void uploadRefreshItems(CUploadLocrList& list) { RefreshItems(list); }

void uploadSetPrivacy(CUploadPhotoList& list, bool isPublic, bool isFriend, bool isFamily)
{
  SetPrivacy(list, isPublic, isFriend, isFamily);
}
void uploadSetPrivacy(CUploadLocrList& list, bool isPublic, bool isFriend, bool isFamily)
{
  SetPrivacy(list, isPublic, isFriend, isFamily);
}
