// Upload items made from real photos of a project: fresh items for the
// checked photos, texts and positions taken again from the photos, tags and
// privacy flags kept; the same for the Flickr and the locr lists.
#include <gtest/gtest.h>

#include <type_traits>

#include "CPhoto.h"
#include "UploadItems.h"
#include "photoTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

using namespace phototest;

template <class List>
class UploadItemsTest : public ::testing::Test {
protected:
  CPhoto* Add(const std::string& name)
  {
    CPhoto* photo = f.lib.AddPhoto(W(f.Photo(name, JpegTags{})).c_str());
    EXPECT_NE(photo, nullptr) << name;
    return photo;
  }
  // A placemark at the coordinates with the photo attached to it.
  qelPOI_C* Place(CPhoto* photo, double lat, double lon)
  {
    qelPOI_C* poi = f.proj->CreatePOI(u"Mark", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                      kyGeoPoint_S(lon, lat, 0), f.proj->GetWorldMap(), 0);
    EXPECT_NE(poi, nullptr);
    photo->SetPlacemark(poi, false);
    return poi;
  }

  Fixture f;
  List list;
};

using ListTypes = ::testing::Types<CUploadPhotoList, CUploadLocrList>;
struct ListName {
  template <class List>
  static std::string GetName(int)
  {
    return std::is_same_v<List, CUploadPhotoList> ? "Flickr" : "Locr";
  }
};
TYPED_TEST_SUITE(UploadItemsTest, ListTypes, ListName);

TYPED_TEST(UploadItemsTest, MakingGivesFreshItemsInRowOrder)
{
  CPhoto* a = this->Add("a.jpg");
  CPhoto* b = this->Add("b.jpg");
  CPhoto* c = this->Add("c.jpg");

  uploadMakeItems(this->list, {});
  EXPECT_TRUE(this->list.empty());
  uploadRefreshItems(this->list);
  EXPECT_TRUE(this->list.empty());

  uploadMakeItems(this->list, {c, a});
  ASSERT_EQ(this->list.size(), 2u);
  EXPECT_EQ(this->list.front().m_pPhoto, c);
  EXPECT_EQ(this->list.back().m_pPhoto, a);
  for (const auto& item : this->list) {
    EXPECT_TRUE(item.m_Prop.m_strTitle.IsEmpty());
    EXPECT_TRUE(item.m_Prop.m_strTags.IsEmpty());
    EXPECT_FALSE(item.m_Prop.m_bPublic || item.m_Prop.m_bFriend || item.m_Prop.m_bFamily);
  }

  // Back to the selection and forward again: the old items' texts are gone.
  uploadRefreshItems(this->list);
  for (auto& item : this->list) {
    item.m_Prop.m_strTags = u"sea\r\nsunset";
    item.m_Prop.m_strDescription = u"typed";
  }
  uploadMakeItems(this->list, {a, b, c});
  ASSERT_EQ(this->list.size(), 3u);
  auto it = this->list.begin();
  for (CPhoto* photo : {a, b, c}) {
    EXPECT_EQ(it->m_pPhoto, photo);
    EXPECT_TRUE(it->m_Prop.m_strTitle.IsEmpty());
    EXPECT_TRUE(it->m_Prop.m_strDescription.IsEmpty());
    EXPECT_TRUE(it->m_Prop.m_strTags.IsEmpty());
    ++it;
  }
}

TYPED_TEST(UploadItemsTest, RefreshResetsTextsAndPositionKeepsTagsAndPrivacy)
{
  CPhoto* a = this->Add("Harbour View.jpg");
  a->SetComment(u"Évening at the pier");
  this->Place(a, 48.137154, 11.576124);
  CPhoto* b = this->Add("b.JPG");

  uploadMakeItems(this->list, {a, b});
  uploadRefreshItems(this->list);
  auto& first = this->list.front().m_Prop;
  auto& second = this->list.back().m_Prop;
  EXPECT_EQ(A(first.m_strTitle), "Harbour View.jpg");
  EXPECT_EQ(A(first.m_strDescription), "Évening at the pier");
  EXPECT_DOUBLE_EQ(first.m_dLatitude, 48.137154);
  EXPECT_DOUBLE_EQ(first.m_dLongitude, 11.576124);
  EXPECT_TRUE(first.HasPosition());
  EXPECT_EQ(A(second.m_strTitle), "b.JPG");
  EXPECT_TRUE(second.m_strDescription.IsEmpty());
  EXPECT_FALSE(second.HasPosition());

  // The user's edits on the settings page, then the account page's Finish.
  first.m_strTitle = u"My title";
  first.m_strDescription = u"My words";
  first.m_strTags = u"pier harbour";
  second.m_strTags = u"line one\nline two";
  uploadSetPrivacy(this->list, true, false, true);
  for (const auto& item : this->list) {
    EXPECT_TRUE(item.m_Prop.m_bPublic);
    EXPECT_FALSE(item.m_Prop.m_bFriend);
    EXPECT_TRUE(item.m_Prop.m_bFamily);
  }

  // Back to the settings page, after the photos changed meanwhile: titles,
  // descriptions and positions come from the photos again; tags and flags stay.
  a->SetPlacemark(nullptr, false);
  a->SetComment(u"");
  b->SetComment(u"Now commented");
  this->Place(b, -33.8568, 151.2153);
  uploadRefreshItems(this->list);
  EXPECT_EQ(A(first.m_strTitle), "Harbour View.jpg");
  EXPECT_TRUE(first.m_strDescription.IsEmpty());
  EXPECT_EQ(first.m_dLatitude, 0.0);
  EXPECT_EQ(first.m_dLongitude, 0.0);
  EXPECT_EQ(A(first.m_strTags), "pier harbour");
  EXPECT_EQ(A(second.m_strDescription), "Now commented");
  EXPECT_DOUBLE_EQ(second.m_dLatitude, -33.8568);
  EXPECT_DOUBLE_EQ(second.m_dLongitude, 151.2153);
  EXPECT_EQ(A(second.m_strTags), "line one\nline two");
  for (const auto& item : this->list) {
    EXPECT_TRUE(item.m_Prop.m_bPublic);
    EXPECT_FALSE(item.m_Prop.m_bFriend);
    EXPECT_TRUE(item.m_Prop.m_bFamily);
  }
}

// A placemark on the equator or the prime meridian gives its coordinates to
// the item (locr sends both) but no position for the Flickr location call.
TYPED_TEST(UploadItemsTest, PlacemarkPositions)
{
  struct Case {
    double lat, lon;
    bool located;
  };
  const Case cases[] = {
      {51.4779, 0.0, false},
      {0.0, 9.4553, false},
      {0.0, 0.0, false},
      {-0.0001, -0.0001, true},
  };
  std::vector<CPhoto*> photos;
  for (size_t i = 0; i < std::size(cases); ++i) {
    CPhoto* photo = this->Add("p" + std::to_string(i) + ".jpg");
    this->Place(photo, cases[i].lat, cases[i].lon);
    photos.push_back(photo);
  }
  uploadMakeItems(this->list, photos);
  uploadRefreshItems(this->list);
  auto it = this->list.begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
    EXPECT_EQ(it->m_Prop.m_dLatitude, c.lat);
    EXPECT_EQ(it->m_Prop.m_dLongitude, c.lon);
    EXPECT_EQ(it->m_Prop.HasPosition(), c.located);
    ++it;
  }
}

}  // namespace
