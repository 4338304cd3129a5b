// POIs with what hangs on them, media files, tags, text properties, styles
// and the POI's time.
#include <gtest/gtest.h>

#include <algorithm>

#include "projTestUtil.h"
#include "storeInvariants.h"

namespace {

using pt::Ids;
using pt::Items;
using pt::ProjTest;

// The relations of a table as "start type:start id>end type:end id".
std::vector<std::string> Rels(ProjTest& t, const char* table) {
  std::vector<std::string> v;
  kyPtrList_C list;
  // Any name other than NTag and FTag is taken as VSTag, so a misspelt table name does not fail
  // but lists the style relations.
  uint8_t ut = std::string(table) == "NTag" ? qelUT_NTag : std::string(table) == "FTag" ? qelUT_FTag : qelUT_VSTag;
  t.st()->QueryAll(&list, ut);
  for (auto* r : Items<qelRelation_C>(list)) {
    v.push_back(std::to_string(r->fStartType) + ":" + std::to_string(r->fStartID) + ">" +
                std::to_string(r->fEndType) + ":" + std::to_string(r->fEndID));
  }
  return v;
}

// ---- Deleting a POI ---------------------------------------------------------------

TEST_F(ProjTest, DeletingAPOIRemovesExactlyItsRelations) {
  qelValDef_C* def = proj->CreateValDef(u"Description", poiType, 0, nullptr, false);
  qelTag_C* red = proj->CreateTag(u"red", nullptr, nullptr);
  qelTag_C* blue = proj->CreateTag(u"blue", nullptr, nullptr);
  qelPOI_C* poi = POI(u"doomed", 8, 47);
  qelPOI_C* other = POI(u"other", 9, 48);
  // Passing a POI attaches the file at once; the next line adds a second link, so the photo hangs
  // on both POIs.
  qelMedia_C* photo = proj->CreateFile(u"a.jpg", u"/p/a.jpg", 5, u"title", poi);
  photo->AttachTo(other, false);
  proj->CreateValue(u"mine", poi, def);
  qelValue_C* otherValue = proj->CreateValue(u"theirs", other, def);
  proj->AttachTag(poi, red);
  proj->AttachTag(poi, blue);
  proj->AttachTag(other, red);
  qelLine_C* line = Line(u"track");
  qelWayPoint_C* p1 = Point(line, 8, 47);
  qelWayPoint_C* p2 = Point(line, 8.1, 47.1);
  qelVP_C* vp = proj->CreateVP(u"vp", nullptr, line, poi, p1, nullptr);
  qelVP_C* otherVp = proj->CreateVP(u"vp2", nullptr, line, other, p2, nullptr);
  qelVStyle_C* style = proj->CreateObjStyle(poi);
  qelVStyle_C* otherStyle = proj->CreateObjStyle(other);

  // The doomed POI has one of everything that can refer to it: file, value, via point and style,
  // plus two tags. The other POI has a matching set, so deleting too much shows up as well as
  // deleting too little.
  ASSERT_TRUE(poi->Delete());
  EXPECT_TRUE(poi->IsFree());
  EXPECT_TRUE(vp->IsFree());
  EXPECT_TRUE(style->IsFree());
  // What belongs to others stays, and so do the tags and the media record.
  for (qelObj_C* o : std::vector<qelObj_C*>{red, blue, photo, other, otherValue, otherVp, otherStyle, line}) {
    EXPECT_FALSE(o->IsFree());
  }
  // Read as type 9, id 2 linked to type 2, id 1: the other POI and the red tag. Both tag links of
  // the deleted POI are gone. The next two checks name the same POI with media record 1 and style
  // 2.
  EXPECT_EQ(Rels(*this, "NTag"), (std::vector<std::string>{"9:2>2:1"}));
  EXPECT_EQ(Rels(*this, "FTag"), (std::vector<std::string>{"9:2>3:1"}));
  EXPECT_EQ(Rels(*this, "VSTag"), (std::vector<std::string>{"9:2>18:2"}));
  EXPECT_EQ(Live("Val"), 1);
  // The line's start must name the via point that is left; the id of the deleted one would point
  // at a freed record.
  EXPECT_EQ(line->fStartID, otherVp->fID);
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
  EXPECT_FALSE(poi->Delete());  // already gone
}

// ---- Media files --------------------------------------------------------------------

TEST_F(ProjTest, AttachingMediaPlainAndExclusive) {
  qelPOI_C* a = POI(u"a", 8, 47);
  qelPOI_C* b = POI(u"b", 8, 47);
  qelPOI_C* c = POI(u"c", 8, 47);
  qelMedia_C* photo = proj->CreateFile(u"a.jpg", u"/p/a.jpg", 5, nullptr, a);
  ASSERT_NE(photo, nullptr);
  // A file without a name is refused even though the path and the POI are given.
  EXPECT_EQ(proj->CreateFile(nullptr, u"/p/x.jpg", 5, nullptr, a), nullptr);
  photo->AttachTo(a, false);  // already attached
  kyPtrList_C list;
  EXPECT_EQ(photo->QueryAttachments(&list), 1);
  photo->AttachTo(b, false);
  photo->AttachTo(c, false);
  list.RemoveAll();
  EXPECT_EQ(photo->QueryAttachments(&list), 3);

  // Free ids in the relation table must not derail the walk that deletes.
  qelMedia_C* video = proj->CreateFile(u"v.mp4", u"/p/v.mp4", 7, nullptr, a);
  // This relation is created only to be deleted again, which leaves a free entry in the table that
  // the photo's relations share.
  qelRelation_C* gap = proj->AttachMedia(b, video);
  gap->Delete();
  // With true the file ends up on this POI alone: of the links to a, b and c a single one remains,
  // and it names b.
  photo->AttachTo(b, true);
  list.RemoveAll();
  EXPECT_EQ(photo->QueryAttachments(&list), 1);
  EXPECT_EQ(static_cast<qelRelation_C*>(list.GetHead())->GetPOI(), b);
  EXPECT_EQ(static_cast<qelRelation_C*>(list.GetHead())->GetMedia(), photo);

  photo->AttachTo(a, false);
  photo->AttachTo(c, false);
  photo->DetachFrom(c);
  list.RemoveAll();
  EXPECT_EQ(photo->QueryAttachments(&list), 2);
  // Without a POI, every link of this file is dropped; the video's link must not be caught by
  // that.
  photo->DetachFrom(nullptr);
  list.RemoveAll();
  EXPECT_EQ(photo->QueryAttachments(&list), 0);
  list.RemoveAll();
  EXPECT_EQ(video->QueryAttachments(&list), 1);  // untouched

  // A fresh link is made first, so that deleting the record has a relation to clean up. The one
  // relation counted at the end is the video's.
  photo->AttachTo(a, false);
  photo->Delete();
  EXPECT_TRUE(photo->IsFree());
  EXPECT_EQ(Rels(*this, "FTag").size(), 1u);
}

TEST_F(ProjTest, MediaFieldsAndUploadIds) {
  qelMedia_C* m = proj->CreateFile(u"a.jpg", u"/p/a.jpg", 5, u"first", nullptr);
  EXPECT_EQ(std::u16string(m->GetPath()), u"/p/a.jpg");
  EXPECT_EQ(m->GetKind(), 5);
  int data = 0;
  // The data pointer lives only in the object: it is null again after reopening, unlike the fields
  // set below.
  m->SetData(&data);
  EXPECT_EQ(m->GetData(), &data);
  EXPECT_TRUE(m->SetTitle(u"second"));
  EXPECT_TRUE(m->SetName(u"b.jpg"));
  EXPECT_TRUE(m->SetPath(u"/q/b.jpg"));
  EXPECT_TRUE(m->SetKind(7));
  EXPECT_TRUE(m->SetFlickrIds(u"123", u"http://f/123.jpg"));
  // The second call replaces the id and clears the source text, but the source's property record
  // stays: after reopening it is still found, with a null text.
  EXPECT_TRUE(m->SetFlickrIds(u"456", nullptr));
  EXPECT_TRUE(m->SetFacebookIds(u"fb1", u"src", u"thumb"));
  // Two Flickr and three Facebook properties make five. The repeated Flickr call adds none, and
  // the title is not stored as a text property.
  EXPECT_EQ(Live("PropText"), 5);  // one property per name, updated in place
  Reopen();
  auto* again = Get<qelMedia_C>(qelUT_FileD, 1);
  EXPECT_EQ(again->GetData(), nullptr);
  EXPECT_EQ(std::u16string(again->GetTitle()), u"second");
  EXPECT_EQ(std::u16string(again->GetName()), u"b.jpg");
  EXPECT_EQ(std::u16string(again->GetPath()), u"/q/b.jpg");
  EXPECT_EQ(again->GetKind(), 7);
  qelProp_C* id = st()->FindProp(qelUT_PropText, again, u"flickrID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(std::u16string(id->GetText()), u"456");
  EXPECT_EQ(st()->FindProp(qelUT_PropText, again, u"flickrSrc")->GetText(), nullptr);
  EXPECT_EQ(std::u16string(st()->FindProp(qelUT_PropText, again, u"fbThumb")->GetText()), u"thumb");
}

TEST_F(ProjTest, MediaReadAccessors) {
  qelMedia_C* m = proj->CreateFile(u"a.jpg", u"/p/a.jpg", 5, nullptr, nullptr);
  kyPtrList_C list;
  // Starts at -1 so that the 0 expected below proves the count was written.
  int count = -1;
  EXPECT_EQ(m->GetLinkedPOIs(&list, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(m->GetFirstLinkedPOI(), nullptr);
  EXPECT_EQ(m->GetData(), nullptr);

  qelPOI_C* a = POI(u"a", 8, 47);
  qelPOI_C* b = POI(u"b", 9, 48);
  m->AttachTo(b, false);
  m->AttachTo(a, false);
  EXPECT_EQ(m->GetLinkedPOIs(&list, &count), 2);
  EXPECT_EQ(count, 2);
  // The POIs come in the order they were attached, not by id: b was created second but attached
  // first.
  EXPECT_EQ(Items<qelPOI_C>(list), (std::vector<qelPOI_C*>{b, a}));
  EXPECT_EQ(m->GetFirstLinkedPOI(), b);
  b->Delete();
  // Deleting b removed its relation, so the next link in line supplies the first POI.
  EXPECT_EQ(m->GetFirstLinkedPOI(), a);

  // Every one of the web ids must exist, or nothing is given.
  kyWStr_C id(u"keep"), src, thumb;
  m->SetFacebookIds(u"1", u"s", nullptr);
  // Passing null for the thumb still creates its property, so the record has to be deleted by hand
  // to get the missing case.
  st()->DeleteObject(st()->FindProp(qelUT_PropText, m, u"fbThumb"));
  EXPECT_FALSE(m->GetWebIds(&id, &src, &thumb));
  // On failure the outputs keep what they held, although the id itself was available. All three
  // must be found before anything is copied out.
  EXPECT_EQ(std::u16string(id.GetBuffer()), u"keep");
  m->SetFacebookIds(u"1", u"s", u"t");
  EXPECT_TRUE(m->GetWebIds(&id, &src, &thumb));
  // The three texts "1", "s" and "t" joined together, which also shows that each landed in its own
  // output.
  EXPECT_EQ(std::u16string(id.GetBuffer()) + src.GetBuffer() + thumb.GetBuffer(), u"1st");
  EXPECT_FALSE(m->GetFlickrIds(&id, &src));

  kyWStr_C path = m->GetPhotoFilePath(u"/tmp/x");
  // The name is not taken from a.jpg: it is a letter, p for the photo and t for the thumb, and 1,
  // which fits the first media record.
  EXPECT_EQ(std::u16string(path.GetBuffer()), u"/tmp/x/p1.jpg");
  path = m->GetThumbFilePath(u"f");
  EXPECT_EQ(std::u16string(path.GetBuffer()), u"f/t1.jpg");
}

// ---- Tags, annotations and relations ----------------------------------------------------

TEST_F(ProjTest, TagsWithDisplayNamesAndTheirRelations) {
  qelTag_C* plain = proj->CreateTag(u"plain", nullptr, nullptr);
  // Without a display name or app text, creating a tag writes no properties at all.
  EXPECT_EQ(Live("PropText"), 0);
  EXPECT_FALSE(plain->HasShowName());
  EXPECT_EQ(plain->GetShowName(), nullptr);
  EXPECT_TRUE(plain->SetShowName(u"Plain"));
  EXPECT_TRUE(plain->SetShowName(u"Plainer"));
  // Null is refused here and leaves the old name standing; it does not delete the property as a
  // null annotation does.
  EXPECT_FALSE(plain->SetShowName(nullptr));
  EXPECT_EQ(Live("PropText"), 1);
  EXPECT_EQ(std::u16string(plain->GetShowName()), u"Plainer");

  qelTag_C* full = proj->CreateTag(u"full", u"Full", u"app");
  EXPECT_EQ(std::u16string(full->GetShowName()), u"Full");
  EXPECT_EQ(std::u16string(full->GetAppText()), u"app");
  EXPECT_TRUE(full->SetAppText(u"app2"));
  EXPECT_EQ(std::u16string(full->GetAppText()), u"app2");

  qelPOI_C* a = POI(u"a", 8, 47);
  qelPOI_C* b = POI(u"b", 8, 47);
  qelLine_C* line = Line(u"l");
  proj->AttachTag(a, full);
  // The line and POI a are both the first record of their kind and share id 1, which matters for
  // the POI lookup below.
  proj->AttachTag(line, full);  // whatever the start's type
  proj->AttachTag(b, full);
  proj->AttachTag(b, plain);
  EXPECT_EQ(proj->AttachTag(nullptr, full), nullptr);
  kyPtrList_C list;
  EXPECT_EQ(full->QueryRelations(&list), 3);
  list.RemoveAll();
  // The line's id names POI 1 here: the lookup goes by id.
  EXPECT_EQ(full->QueryPOIs(&list), 3);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{a, a, b}));

  EXPECT_TRUE(b->HasTags());
  list.RemoveAll();
  EXPECT_EQ(b->QueryTags(&list), 2);
  // Tags are listed in the order they were attached, although plain was created before full.
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{full, plain}));

  full->Delete();
  EXPECT_TRUE(full->IsFree());
  EXPECT_FALSE(a->IsFree());
  EXPECT_FALSE(a->HasTags());
  EXPECT_EQ(Rels(*this, "NTag").size(), 1u);
  // One display name of plain, plus the display name and app text of the deleted tag.
  EXPECT_EQ(Live("PropText"), 3);  // its properties stay
}

TEST_F(ProjTest, AnnotationsComeAndGo) {
  qelPOI_C* p = POI(u"p", 8, 47);
  EXPECT_EQ(p->GetAnnotation(), nullptr);
  EXPECT_TRUE(p->SetAnnotation(u"note"));
  EXPECT_TRUE(p->SetAnnotation(u"better note"));
  EXPECT_EQ(std::u16string(p->GetAnnotation()), u"better note");
  EXPECT_EQ(Live("PropText"), 1);
  // Null removes the property record itself, not just its text, so the count falls to 0. Removing
  // an annotation that is not there also counts as success.
  EXPECT_TRUE(p->SetAnnotation(nullptr));
  EXPECT_EQ(p->GetAnnotation(), nullptr);
  EXPECT_EQ(Live("PropText"), 0);
  EXPECT_TRUE(p->SetAnnotation(nullptr));
}

TEST_F(ProjTest, RelationEndsChange) {
  qelPOI_C* p = POI(u"p", 8, 47);
  qelLine_C* l = Line(u"l");  // id 1, as the POI
  qelTag_C* tag = proj->CreateTag(u"t", nullptr, nullptr);
  qelRelation_C* rel = proj->AttachTag(p, tag);
  ASSERT_EQ(p->fID, l->fID);
  EXPECT_TRUE(rel->SetStart(l));
  EXPECT_EQ(rel->fStartType, qelUT_Line);
  EXPECT_EQ(Int("SELECT fStartType FROM NTag WHERE fID=1;"), qelUT_Line);
  // Start type and id both match now, so nothing changes and the call says so.
  EXPECT_FALSE(rel->SetStart(l));
  EXPECT_EQ(rel->GetTag(), tag);
  EXPECT_EQ(rel->GetPOI(), p);  // by id
  // A relation cannot exist without an end: clearing it succeeds by deleting the relation.
  EXPECT_TRUE(rel->SetEnd(nullptr));
  EXPECT_TRUE(rel->IsFree());
}

// ---- Styles --------------------------------------------------------------------------

TEST_F(ProjTest, AnObjectHasOneStyleOfItsOwn) {
  std::vector<qelPOI_C*> pois;
  // Twelve POIs, so that the id has two digits and the style name built from it must show both, as
  // in "POI_12".
  for (int i = 0; i < 12; ++i) pois.push_back(POI(u"p", 8, 47));
  qelPOI_C* p12 = pois[11];
  ASSERT_EQ(p12->fID, 12);
  qelVStyle_C* first = proj->CreateObjStyle(p12);
  // The second call replaces the first style instead of adding one: one style and one relation
  // remain.
  qelVStyle_C* second = proj->CreateObjStyle(p12);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Live("VStyle"), 1);
  EXPECT_EQ(std::u16string(second->GetName()), u"POI_12");
  EXPECT_EQ(second->GetDefineType(), qelUT_POI);
  EXPECT_EQ(p12->GetStyle(), second);
  EXPECT_EQ(first, second);  // the freed slot came back
  EXPECT_EQ(Rels(*this, "VSTag").size(), 1u);

  // A shared style keeps serving the others.
  qelLine_C* l1 = Line(u"l1");
  qelLine_C* l2 = Line(u"l2");
  qelVStyle_C* shared = proj->CreateObjStyle(l1);
  shared->LinkTo(l2);
  qelVStyle_C* own = proj->CreateObjStyle(l2);
  EXPECT_FALSE(shared->IsFree());
  EXPECT_EQ(l1->GetStyle(), shared);
  EXPECT_EQ(l2->GetStyle(), own);
  EXPECT_EQ(std::u16string(own->GetName()), u"Line_2");

  // With no object the style is named "system", has define type 0 and gets no relation.
  qelVStyle_C* system = proj->CreateObjStyle(nullptr);
  EXPECT_EQ(std::u16string(system->GetName()), u"system");
  EXPECT_EQ(system->GetDefineType(), 0);
  kyPtrList_C list;
  EXPECT_EQ(system->QueryRelations(&list), 0);

  // Detaching without an object drops every link and the style.
  shared->LinkTo(p12);
  shared->Detach(nullptr);
  EXPECT_TRUE(shared->IsFree());
  EXPECT_EQ(l1->GetStyle(), nullptr);
}

TEST_F(ProjTest, StyleRelationToADeletedStyleIsCleanedUp) {
  qelPOI_C* p = POI(u"p", 8, 47);
  qelPOI_C* q = POI(u"q", 8, 47);
  qelVStyle_C* style = proj->CreateObjStyle(p);
  style->LinkTo(q);
  // Deleting the record directly skips Detach, so the relations of both p and q now name a freed
  // style.
  st()->DeleteObject(style);  // behind the relations' back
  EXPECT_EQ(p->GetStyle(), nullptr);
  // The new style may be given the freed slot, as seen in the test before. If q's old relation
  // were left in place, q would then silently pick up p's new style.
  qelVStyle_C* fresh = proj->CreateObjStyle(p);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(p->GetStyle(), fresh);
  // Both dangling relations went; only the new one is left.
  EXPECT_EQ(Rels(*this, "VSTag").size(), 1u);
}

TEST_F(ProjTest, StyleColoursAndNames) {
  qelVStyle_C* s = proj->CreateObjStyle(Line(u"l"));
  EXPECT_TRUE(s->SetFColorRGBA(10, 20, 30, 40));
  // Red sits in the lowest byte and alpha in the highest: 10, 20, 30, 40 are 0A, 14, 1E, 28 in
  // hex, giving 281E140A.
  EXPECT_EQ(s->GetFColor(), 0x281E140Au);
  uint8_t r, g, b, a;
  s->GetFColorRGBA(&r, &g, &b, &a);
  // Reading the parts back reports alpha as 255, although the packed value still holds 40. Use
  // GetFColor where the stored alpha matters.
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_TRUE(s->SetBColorRGBA(0x1FF, 0, 0, 0x180));  // low bytes only
  // 0x1FF is cut to FF and 0x180 to 80, so an oversized part cannot spill into its neighbour.
  EXPECT_EQ(s->GetBColor(), 0x800000FFu);
  s->GetBColorRGBA(&r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_TRUE(s->SetIconName(u"pin.png"));
  EXPECT_TRUE(s->SetPatternName(u"dots"));
  EXPECT_TRUE(s->SetFontName(u"Sans"));
  const int32_t id = s->fID;
  Reopen();
  auto* again = Get<qelVStyle_C>(qelUT_VStyle, id);
  EXPECT_EQ(again->GetFColor(), 0x281E140Au);
  EXPECT_EQ(std::u16string(again->GetPatternName()), u"dots");
  EXPECT_EQ(std::u16string(again->GetIconName()), u"pin.png");
}

// ---- Accessors and time --------------------------------------------------------------

TEST_F(ProjTest, POIAccessors) {
  qelMap_C* map = CalMap(u"m", 0, 0, 20, 60);
  qelPOI_C* p = POI(u"p", 8.5, 47.25, map);
  EXPECT_EQ(p->GetType(), poiType);
  EXPECT_EQ(p->GetMap(), map);
  EXPECT_EQ(p->GetLongitude(), 8.5);
  EXPECT_EQ(p->GetLatitude(), 47.25);
  EXPECT_EQ(static_cast<qelObj_C*>(p)->GetAltitude(), 100.0);
  // The POI helper derives the pixel position from the coordinate: 8.5 degrees gives x 8500.
  EXPECT_EQ(p->GetMapPos().x, 8500);
  const int32_t mapId = map->fID;
  map->Delete(true);
  qelPOI_C* q = POI(u"q", 1, 1);
  q->SetMapID(mapId, true);  // names a deleted map
  // A map id that no longer leads to a live map falls back to the world map instead of giving
  // null.
  EXPECT_EQ(q->GetMap(), proj->GetWorldMap());

  qelLine_C* line = Line(u"l");
  qelWayPoint_C* w = Point(line, 7, 46);
  // From here on the accessors are called through the base type, and the answer depends on the
  // kind of record behind the pointer.
  qelObj_C* asObj = w;
  EXPECT_EQ(asObj->GetLongitude(), 7);
  EXPECT_EQ(asObj->GetAltitude(), 5);
  qelCP_C* cp = proj->CreateCP(u"cp", proj->GetWorldMap(), kyIntPoint_S(1, 2), kyGeoPoint_S(3, 4, 5));
  asObj = cp;
  EXPECT_EQ(asObj->GetLatitude(), 4);
  // The altitude of 5 passed at creation is not kept, so a calibration point reports it as unset.
  EXPECT_EQ(asObj->GetAltitude(), kyGeoUnset);
  asObj = line;
  // A line has no position of its own.
  EXPECT_EQ(asObj->GetLongitude(), kyGeoUnset);

  // Unchanged values write nothing; a changed altitude alone writes once.
  CountWrites("POI");
  EXPECT_FALSE(q->SetCoord(q->GetCoord()));
  EXPECT_FALSE(q->SetMapPos(q->GetMapPos()));
  EXPECT_FALSE(q->SetName(q->GetName()));
  EXPECT_EQ(Writes(), 0);
  // Longitude and latitude stay at 1; only the altitude differs, and that is enough to count as a
  // change.
  EXPECT_TRUE(q->SetCoord(kyGeoPoint_S(1, 1, 7)));
  EXPECT_EQ(Writes(), 1);
}

TEST_F(ProjTest, POIFilesByKind) {
  qelPOI_C* p = POI(u"p", 8, 47);
  qelMedia_C* photo = proj->CreateFile(u"a.jpg", u"/a.jpg", 5, nullptr, p);
  qelMedia_C* video = proj->CreateFile(u"b.mp4", u"/b.mp4", 7, nullptr, p);
  qelMedia_C* photo2 = proj->CreateFile(u"c.jpg", u"/c.jpg", 5, nullptr, p);
  kyPtrList_C list;
  // Kind 0 means no filter. Kind 5 below leaves out the video, while the relations are always
  // counted in full.
  EXPECT_EQ(p->QueryFiles(&list, 0), 3);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{photo, video, photo2}));
  list.RemoveAll();
  EXPECT_EQ(p->QueryFiles(&list, 5), 2);
  list.RemoveAll();
  EXPECT_EQ(p->QueryFileRelations(&list), 3);
}

TEST_F(ProjTest, POITimeFromPropertiesOrItsViaPoint) {
  qelPOI_C* p = POI(u"p", 8, 47);
  uint32_t h = 0, l = 0;
  EXPECT_FALSE(p->GetTime(&h, &l));
  // The low part has its top bit set, so it would turn negative if it passed through a signed
  // 32-bit value and were compared as such. It must come back unchanged as unsigned.
  EXPECT_TRUE(p->SetTime(30000000, 0x80000001u));
  EXPECT_TRUE(p->GetTime(&h, &l));
  EXPECT_EQ(h, 30000000u);
  EXPECT_EQ(l, 0x80000001u);
  EXPECT_TRUE(p->SetTime(30000001, 5));
  // The high and low parts are one integer property each, and setting the time again updates both
  // in place.
  EXPECT_EQ(Live("PropInt"), 2);

  // Without properties: the time of the track point of its first via point.
  qelPOI_C* q = POI(u"q", 8, 47);
  qelLine_C* line = Line(u"l");
  qelWayPoint_C* timed = qelLine_C::AddLoggedPoint(proj.get(), line, kyIntPoint_S(1, 1), kyGeoPoint_S(8, 47, 0),
                                                   nullptr, 29000000, 77, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  // Without a via point there is no line to name, and the answer is 0.
  EXPECT_EQ(q->GetVPLineID(), 0);
  proj->CreateVP(u"vp", nullptr, line, q, timed, nullptr);
  EXPECT_TRUE(q->GetTime(&h, &l));
  EXPECT_EQ(h, 29000000u);
  EXPECT_EQ(l, 77u);
  EXPECT_EQ(q->GetVPLineID(), line->fID);
  kyPtrList_C vps;
  EXPECT_EQ(q->QueryVPs(&vps), 1);

  // Sorted by time: timed first, the earliest first; untimed ones equal.
  qelPOI_C* none1 = POI(u"n1", 8, 47);
  qelPOI_C* none2 = POI(u"n2", 8, 47);
  // Two untimed POIs must compare equal both ways round. If each came before the other, the order
  // would be inconsistent and std::stable_sort would have undefined behaviour.
  EXPECT_EQ(qelComparePOITime(none1, none2), 0);
  EXPECT_EQ(qelComparePOITime(none2, none1), 0);
  EXPECT_EQ(qelComparePOITime(q, none1), -1);
  EXPECT_EQ(qelComparePOITime(none1, q), 1);
  std::vector<qelPOI_C*> v = {none1, p, none2, q};
  std::stable_sort(v.begin(), v.end(), qelPOITimeLess);
  // q has the high part 29000000 and p has 30000001, so q leads. The untimed two follow in their
  // input order, which the stable sort preserves because they compare equal.
  EXPECT_EQ(v, (std::vector<qelPOI_C*>{q, p, none1, none2}));
}

TEST_F(ProjTest, MarkersArrayOfPOIsAtValidPositions) {
  kyWStr_C text;
  EXPECT_EQ(proj->WriteMarkersJS(&text, u"media", false, 5), 0);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"[]");
  POI(u"a", 8, 47);
  POI(u"b", 9, 48);
  POI(u"c", 10, 49);
  // This fourth POI has no valid position: it is neither written nor included in the count of 3
  // returned below.
  proj->CreatePOI(u"unset", poiType, kyIntPoint_S(), kyGeoPoint_S(), nullptr, 0);
  // Emptied first, so that the brackets checked at both ends come from the second call.
  text.Empty();
  EXPECT_EQ(proj->WriteMarkersJS(&text, u"media", false, 5), 3);
  // One separator between each two objects, whatever the objects hold.
  std::u16string s = text.GetBuffer();
  EXPECT_EQ(s.front(), u'[');
  EXPECT_EQ(s.back(), u']');
  // Three objects need two separators. The test asks for at least two because the objects may
  // contain commas of their own.
  EXPECT_GE(std::count(s.begin(), s.end(), u','), 2);
}

}  // namespace
