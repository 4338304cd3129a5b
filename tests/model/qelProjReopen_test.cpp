// A project built and edited through the facade reads back exactly as it was
// in memory: every stored field of every live record, and what the facade
// derives at open (line index, lengths, bounds).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "projTestUtil.h"
#include "qelLineSeg.h"
#include "qelSchema.h"
#include "storeInvariants.h"

namespace {

using pt::ProjTest;

// Every stored column of every live record, from memory, one line per record.
std::string Snapshot(qelStore_C* st) {
  // Builds the text by walking the schema's column table for each user type, so a column added to
  // a descriptor is compared without a change here. Two snapshots are equal only if the same ids
  // come in the same order with the same values.
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart. With the stream's default
  // of six, a coordinate that lost its last digits in the file would still print the same.
  out.precision(17);
  for (uint8_t ut = 1; ut <= qelUserTypeCount; ++ut) {
    const qelKindDesc_S* desc = qelKindDescOf(st->KindOf(ut));
    if (!desc) continue;
    for (qelObj_C* r = st->GetFirst(ut); r; r = st->GetNext(r)) {
      // The user type is a uint8_t, which a stream would write as a character, so it is widened to
      // int. The same goes for fZero and the one-byte columns below.
      out << int(ut) << '#' << r->fID;
      auto* base = reinterpret_cast<const unsigned char*>(r);
      for (int i = 0; i < desc->colCount; ++i) {
        const qelColumn_S& c = desc->cols[i];
        const unsigned char* f = base + c.offset;
        out << ' ' << mt::A(c.name) << '=';
        switch (c.fieldType) {
          case qelFld_Id: out << r->fID; break;
          case qelFld_Zero: out << int(r->fZero); break;
          case qelFld_U8: out << int(*f); break;
          case qelFld_U16: {
            uint16_t v;
            // The field is known only as a byte address, so its value is copied out with memcpy.
            // Reading through a cast pointer would break the aliasing rules, here and in the cases
            // below.
            std::memcpy(&v, f, sizeof v);
            out << v;
            break;
          }
          case qelFld_I32:
          case qelFld_IntAsF64: {
            int32_t v;
            std::memcpy(&v, f, sizeof v);
            out << v;
            break;
          }
          case qelFld_Bits32: {
            uint32_t v;
            std::memcpy(&v, f, sizeof v);
            out << v;
            break;
          }
          case qelFld_F64: {
            double v;
            std::memcpy(&v, f, sizeof v);
            out << v;
            break;
          }
          case qelFld_Text: {
            // The field holds a pointer, which may differ after reopening, so the text it points
            // to is printed instead. A null prints as NULL without quotes and thus stays apart
            // from an empty text and from a text that reads NULL.
            const kyWChar* t;
            std::memcpy(&t, f, sizeof t);
            out << (t ? '"' + mt::A(t) + '"' : std::string("NULL"));
            break;
          }
          // A field type without a case prints the same mark before and after reopening, so a
          // changed value would go unseen. A new field type therefore needs its own case above.
          default: out << '?';
        }
      }
      out << '\n';
    }
  }
  return out.str();
}

// What the facade derives at open.
std::string Derived(qelProj_C* proj) {
  std::ostringstream out;
  // Lengths and boxes are worked out again at open, so twelve digits are compared rather than
  // seventeen. A difference in the last bits of a sum does not count as a change.
  out.precision(12);
  qelStore_C* st = proj->GetStore();
  for (qelObj_C* r = st->GetFirst(qelUT_Line); r; r = st->GetNext(r)) {
    auto* line = static_cast<qelLine_C*>(r);
    kyGeoQuad_C box;
    bool valid = line->GetBox(&box);
    out << "line " << line->fID << " points " << line->GetPointCount() << " km " << line->GetLength() << " box "
        << valid << ' ' << box.min.lon << ' ' << box.min.lat << ' ' << box.max.lon << ' ' << box.max.lat << '\n';
  }
  kyGeoQuad_C q;
  bool valid = proj->GetBounds(&q);
  out << "bounds " << valid << ' ' << q.min.lon << ' ' << q.min.lat << ' ' << q.max.lon << ' ' << q.max.lat << '\n';
  out << "world " << proj->GetWorldMap()->fID << '\n';
  return out.str();
}

// Runs in three stages: build records of many kinds, edit them so that ids are freed and links
// change, then compare text taken before and after reopening. The edits matter because a link
// changed only in memory would show up as a difference.
TEST_F(ProjTest, CloseAndReopenGivesBackWhatMemoryHeld) {
  // Types, definitions and values.
  qelType_C* sub = proj->CreateType(u"Sub", u"sub.png", poiType, nullptr, 0, false);
  qelType_C* sib = proj->CreateType(u"Sib", u"sib.png", poiType, sub, 0, false);
  qelValDef_C* desc = proj->CreateValDef(u"Description", poiType, 0, nullptr, false);
  // "Note" is defined under both Sub and Sib, while "Rating" exists under Sub alone. The later
  // change of hut from Sub to Sib therefore has one value to carry over and one to drop.
  qelValDef_C* note = proj->CreateValDef(u"Note", sub, 0, nullptr, true);
  qelValDef_C* rating = proj->CreateValDef(u"Rating", sub, 9, nullptr, false);
  proj->CreateValDef(u"Note", sib, 0, nullptr, false);
  rating->MoveAfter(nullptr);

  // Maps and calibration.
  qelMap_C* map = CalMap(u"Alps", 7, 45, 11, 48);
  qelMap_C* doomedMap = CalMap(u"Old", 20, 20, 21, 21);
  proj->CreateCP(u"cp", map, kyIntPoint_S(100, 200), kyGeoPoint_S(8, 46, 0));
  map->SetGrid(2, 256, 4000, 3000);

  // POIs with values, tags, media, styles and times.
  qelPOI_C* hut = POI(u"Hut", 8.5, 46.5, map, sub);
  qelPOI_C* lake = POI(u"Lake", 9.5, 47.5, map, poiType);
  qelPOI_C* gone = POI(u"Gone", 10, 47, map, poiType);
  // Lies inside the map that is deleted below. The deletion must leave this POI alive and hand it
  // to the world map, which the check on fMapID confirms.
  qelPOI_C* moved = POI(u"Moved", 20.5, 20.5, doomedMap, poiType);
  proj->CreateValue(u"wooden", hut, desc);
  proj->CreateValue(u"closed in winter", hut, note);
  proj->CreateValue(u"4", hut, rating);
  proj->CreateValue(u"deep", lake, desc);
  proj->CreateValue(u"x", gone, desc);
  qelTag_C* tag = proj->CreateTag(u"swim", u"Swimming", nullptr);
  proj->AttachTag(lake, tag);
  proj->AttachTag(gone, tag);
  qelMedia_C* photo = proj->CreateFile(u"p1.jpg", u"/photos/p1.jpg", 5, u"View", hut);
  photo->AttachTo(lake, false);
  photo->SetFlickrIds(u"42", u"http://example/42.jpg");
  qelVStyle_C* style = proj->CreateObjStyle(hut);
  style->SetFColorRGBA(200, 100, 50, 255);
  style->SetIconName(u"hut.png");
  hut->SetTime(30000000, 12345);
  lake->SetAnnotation(u"cold");

  // Tracks with via points.
  qelLine_C* route = Line(u"Route", map);
  std::vector<qelWayPoint_C*> pts;
  // Forty points step east by 0.01 degrees while the latitude runs through five values. Point 7,
  // for example, lies at longitude 8.07 and, as 7 % 5 is 2, at latitude 46.004.
  for (int i = 0; i < 40; ++i) pts.push_back(Point(route, 8 + 0.01 * i, 46 + 0.002 * (i % 5), map));
  proj->CreateVP(u"at hut", sub, route, hut, pts[10], nullptr);
  proj->CreateVP(u"at lake", poiType, route, lake, pts[30], nullptr);
  qelLine_C* other = Line(u"Other");
  Point(other, 12, 44);
  Point(other, 12.5, 44.5);
  proj->CreateObjStyle(route)->SetWidth(5);

  // Edits that free ids and change types.
  ASSERT_TRUE(gone->Delete());
  hut->SetType(sib);  // "Note" moves to Sib's, "Rating" goes
  doomedMap->Delete(false);
  note->Delete();
  sib->MoveAfter(nullptr);
  // The last argument 1 marks the POI. The mark is no stored column of a POI, so the snapshot does
  // not show it and its loss at reopening does not upset the comparison.
  proj->CreatePOI(u"Reused", poiType, kyIntPoint_S(1, 2), kyGeoPoint_S(9, 46, 1), map, 1);
  EXPECT_EQ(moved->fMapID, proj->GetWorldMap()->fID);

  // Checked before anything is saved: if the links were already inconsistent in memory, the
  // comparison below would say nothing about reading and writing.
  ASSERT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
  // Both states are kept as text because Reopen replaces the project. Pointers such as hut and
  // route must not be used after it, and st() has to be asked again.
  const std::string records = Snapshot(st());
  const std::string derived = Derived(proj.get());
  ASSERT_TRUE(proj->SaveSummary());
  Reopen();
  EXPECT_EQ(Snapshot(st()), records);
  EXPECT_EQ(Derived(proj.get()), derived);
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
}

}  // namespace

namespace {

// A file whose stored chain comes back to a record it passed does not open:
// every walk along the chain would go round for ever.
TEST_F(ProjTest, FilesWithLoopedChainsDoNotOpen) {
  qelLine_C* line = Line(u"T");
  qelWayPoint_C* a = Point(line, 11.0, 48.0);
  qelWayPoint_C* b = Point(line, 11.1, 48.1);
  qelWayPoint_C* c = Point(line, 11.2, 48.2);
  qelPOI_C* poi = POI(u"P", 11.0, 48.0);
  qelVP_C* v1 = proj->CreateVP(u"v1", poiType, line, poi, a, nullptr);
  // Passing v1 puts v2 behind it in the line's chain. Pointing v2's fVPID back at v1 is then
  // enough to close the ring v1, v2, v1.
  qelVP_C* v2 = proj->CreateVP(u"v2", poiType, line, poi, c, v1);
  qelValDef_C* d1 = proj->CreateValDef(u"d1", poiType, 0, nullptr, false);
  qelValDef_C* d2 = proj->CreateValDef(u"d2", poiType, 0, nullptr, false);
  ASSERT_TRUE(a && b && c && v1 && v2 && d1 && d2);
  // The ids are turned into text while the records still exist, since closing the project takes
  // them away. They are ordered a, b, c, v1, v2, d1, d2, and the statements below pick them by
  // index.
  const std::string ids[] = {std::to_string(a->fID), std::to_string(b->fID), std::to_string(c->fID),
                             std::to_string(v1->fID), std::to_string(v2->fID), std::to_string(d1->fID),
                             std::to_string(d2->fID)};
  const int32_t lineId = line->fID;
  ASSERT_TRUE(proj->Close());
  proj.reset();
  // The untouched case proves that a plain copy opens, so a refusal comes from the changed link.
  // Id 9999 belongs to no point: such a link ends the walk instead of repeating it, and the file
  // still opens.
  const struct {
    // Also becomes part of the copy's file name. It must be unique and valid in a path, because
    // copy_file refuses a target that already exists.
    const char* what;
    std::string sql;
    bool opens;
  } cases[] = {
      {"untouched", "", true},
      {"last point to the first", "UPDATE WP SET fNextID=" + ids[0] + " WHERE fID=" + ids[2], false},
      {"a point to itself", "UPDATE WP SET fNextID=" + ids[1] + " WHERE fID=" + ids[1], false},
      {"last point to a freed id", "UPDATE WP SET fNextID=9999 WHERE fID=" + ids[2], true},
      {"via points round", "UPDATE VP SET fVPID=" + ids[3] + " WHERE fID=" + ids[4], false},
      {"value definitions round", "UPDATE ValD SET fNextID=" + ids[5] + " WHERE fID=" + ids[6], false},
  };
  for (const auto& k : cases) {
    const std::string copy = dir.file(std::string("case-") + k.what + ".poi");
    std::filesystem::copy_file(path, copy);
    if (!k.sql.empty()) {
      // The raw connection lives only in this block, so it is closed before the project opens the
      // same file.
      mt::RawDb db(copy);
      ASSERT_TRUE(db.Exec(k.sql)) << k.sql;
    }
    qelProj_C opened(&log);
    const std::u16string w = mt::U(copy);
    EXPECT_EQ(opened.Open(w.c_str()), k.opens) << k.what;
    if (k.opens) {
      auto* l = static_cast<qelLine_C*>(opened.GetObject(qelUT_Line, lineId));
      ASSERT_NE(l, nullptr);
      kyWStr_C text;
      // Opening is not enough: the path is also walked to its end. With three points stored, at
      // least two have to come out, even where the last one links to an id that does not exist.
      int n = 0;
      EXPECT_TRUE(l->GetPathArrayJS(&n, &text, false)) << k.what;
      EXPECT_GE(n, 2);
    }
    opened.Close();
  }
  // Gives the fixture back an open project in place of the one that was reset above.
  Open();
}

}  // namespace

namespace {

// A stored track point whose line does not exist (or is freed) does not
// open: drawn through its line's chain, it would take no removal or split.
TEST_F(ProjTest, FilesWithPointsOfNoLineDoNotOpen) {
  qelLine_C* line = Line(u"T");
  qelLine_C* other = Line(u"U");
  qelLine_C* gone = Line(u"G");
  ASSERT_TRUE(line && other && gone);
  qelWayPoint_C* a = Point(line, 11.0, 48.0);
  qelWayPoint_C* b = Point(line, 11.1, 48.1);
  ASSERT_TRUE(a && b && Point(other, 12.0, 48.0));
  const std::string id = std::to_string(b->fID);
  const std::string otherId = std::to_string(other->fID);
  const std::string goneId = std::to_string(gone->fID);
  // Deleted before the file is copied, so the copies hold a row for this line that is marked as
  // freed. That gives a parent id which is within the table but belongs to no live line.
  qelLine_C::Delete(gone, false);
  ASSERT_TRUE(proj->Close());
  proj.reset();
  // Only live points are held to the rule: parent -1 is refused, yet the same -1 opens once fZero
  // is 1, which marks a freed row. Another live line is accepted as parent although the point
  // still hangs in the chain of T, so existence alone decides.
  const struct {
    const char* what;
    std::string sql;
    bool opens;
  } cases[] = {
      {"untouched", "", true},
      {"parent -1", "UPDATE WP SET fParentID=-1 WHERE fID=" + id, false},
      {"parent 0", "UPDATE WP SET fParentID=0 WHERE fID=" + id, false},
      {"parent past the lines", "UPDATE WP SET fParentID=9999 WHERE fID=" + id, false},
      {"parent a deleted line", "UPDATE WP SET fParentID=" + goneId + " WHERE fID=" + id, false},
      {"a deleted point of no line", "UPDATE WP SET fParentID=-1, fZero=1 WHERE fID=" + id, true},
      {"parent another live line", "UPDATE WP SET fParentID=" + otherId + " WHERE fID=" + id, true},
  };
  for (const auto& k : cases) {
    // Adds the case name to every failure in this round, including those of the assertions that do
    // not print it themselves.
    SCOPED_TRACE(k.what);
    const std::string copy = dir.file(std::string("case-") + k.what + ".poi");
    std::filesystem::copy_file(path, copy);
    if (!k.sql.empty()) {
      mt::RawDb db(copy);
      ASSERT_TRUE(db.Exec(k.sql)) << k.sql;
    }
    qelProj_C opened(&log);
    const std::u16string w = mt::U(copy);
    EXPECT_EQ(opened.Open(w.c_str()), k.opens);
    opened.Close();
  }
  Open();
}

}  // namespace
