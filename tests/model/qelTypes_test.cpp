// Types, their value definitions and values: ordering, chains, ancestry,
// deletion with the objects, and the carry-over of a POI's values when its
// type changes.
#include <gtest/gtest.h>

#include "projTestUtil.h"
#include "storeInvariants.h"

namespace {

using pt::Ids;
using pt::Items;
using pt::ProjTest;

// Numbers come out in the order of the types passed in, not sorted, so an expected list is read
// type by type.
std::vector<int32_t> Orders(const std::vector<qelType_C*>& types) {
  std::vector<int32_t> v;
  for (qelType_C* t : types) v.push_back(t->fOrder);
  return v;
}

// Shared base of the tests below. Type and Def shorten the project's create calls, and Chain reads
// a type's definition list from the links themselves, so broken links show up as a wrong id list.
struct TypeTest : ProjTest {
  // The last argument, false, leaves the type without the mark; a test that needs the mark calls
  // CreateType directly.
  qelType_C* Type(const char16_t* name, qelType_C* parent = nullptr, qelType_C* after = nullptr,
                  uint8_t objType = qelUT_POI) {
    return proj->CreateType(name, u"i.png", parent, after, objType, false);
  }
  // With a null `after` the definition goes to the end of the type's chain, so creation order is
  // chain order. The final false keeps it visible.
  qelValDef_C* Def(const char16_t* name, qelType_C* type, uint8_t kind = 0) {
    return proj->CreateValDef(name, type, kind, nullptr, false);
  }
  // The chain forwards from fValID and back from the last definition.
  std::vector<int32_t> Chain(qelType_C* type, bool backwards = false) {
    std::vector<int32_t> ids;
    int32_t id = type->fValID;
    qelValDef_C* last = nullptr;
    // The guard ends the walk after 100 steps, so a chain that links back into itself fails the
    // comparison instead of hanging the test. It also limits the helper to chains of at most 100
    // definitions.
    for (int guard = 0; id && guard < 100; ++guard) {
      last = Get<qelValDef_C>(qelUT_ValD, id);
      ids.push_back(id);
      id = last->fNextID;
    }
    if (!backwards) return ids;
    std::vector<int32_t> back;
    // Starts from the last definition the forward walk reached and inserts each id at the front.
    // The result is therefore in forward order too and can be compared directly with Chain(type);
    // a wrong fPrevID makes the two differ.
    for (int guard = 0; last && guard < 100; ++guard) {
      back.insert(back.begin(), last->fID);
      last = last->fPrevID ? Get<qelValDef_C>(qelUT_ValD, last->fPrevID) : nullptr;
    }
    return back;
  }
};

// ---- Creating and ordering types ------------------------------------------------

TEST_F(TypeTest, NewTypesAreNumberedAmongTheirSiblings) {
  // Two top-level types exist: a third with the mark goes last.
  qelType_C* pm = proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, true);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->fOrder, 3);
  // fUserFlag holds the objects' user type and the mark together: it reads 137 here, yet
  // GetObjUserType must still return the plain qelUT_POI. Without the mark, as for `sub` below,
  // the flag equals the user type.
  EXPECT_EQ(pm->fUserFlag, 137);
  EXPECT_TRUE(pm->IsMarked());
  EXPECT_EQ(pm->GetObjUserType(), qelUT_POI);

  // A child with objects' user type 0 takes the parent's.
  qelType_C* sub = proj->CreateType(u"Sub", u"s.png", lineType, nullptr, 0, false);
  EXPECT_EQ(sub->fUserFlag, qelUT_Line);
  EXPECT_EQ(sub->GetParent(), lineType);
  EXPECT_EQ(sub->fOrder, 1);

  // Both the icon and the name are required; a null for either creates no type.
  EXPECT_EQ(proj->CreateType(u"no icon", nullptr, nullptr, nullptr, qelUT_POI, false), nullptr);
  EXPECT_EQ(proj->CreateType(nullptr, u"i.png", nullptr, nullptr, qelUT_POI, false), nullptr);

  // Placed after a sibling: it keeps its number, the later ones move up.
  qelType_C* a = Type(u"a", sub);
  qelType_C* b = Type(u"b", sub);
  // a is 1 and b is 2 beforehand. mid takes 2, right after a, and b is pushed to 3.
  qelType_C* mid = Type(u"mid", sub, a);
  EXPECT_EQ(Orders({a, mid, b}), (std::vector<int32_t>{1, 2, 3}));
  // An `after` of another parent puts it last.
  qelType_C* stray = Type(u"stray", sub, pm);
  EXPECT_EQ(stray->fOrder, 4);
}

// Numbers must not be derived from the count of siblings. After b is deleted, a and c hold 1 and
// 3, so count plus one would give d the 3 that c already has.
TEST_F(TypeTest, TypesAfterGapsStayInOrder) {
  qelType_C* parent = Type(u"p");
  qelType_C* a = Type(u"a", parent);
  qelType_C* b = Type(u"b", parent);
  qelType_C* c = Type(u"c", parent);
  b->Delete(true);  // a 1, c 3
  qelType_C* d = Type(u"d", parent);
  EXPECT_GT(d->fOrder, c->fOrder);
  // Inserting after a must give a clean sequence whatever gap was left before: a 1, e 2, c 3, d 4.
  qelType_C* e = Type(u"e", parent, a);
  EXPECT_EQ(Orders({a, e, c, d}), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(TypeTest, MoveAfterRenumbersSiblings) {
  struct Case {
    const char* what;
    int move;   // index of the moved type
    int after;  // index of `after`, -1 for the front
    // Expected fOrder of each type by its index in t, not the resulting sequence. Moving the first
    // after the third gives {3, 1, 2}: the moved type is now 3, the second is 1 and the third is
    // 2.
    std::vector<int32_t> orders;
  };
  const Case cases[] = {
      {"first after third", 0, 2, {3, 1, 2}},
      {"third to the front", 2, -1, {2, 3, 1}},
      {"second after first (its place)", 1, 0, {1, 2, 3}},
      {"first to the front", 0, -1, {1, 2, 3}},
      {"after itself", 1, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh parent for each case restarts the sibling numbers at 1, so no case depends on the
    // moves before it.
    qelType_C* parent = Type(u"p");
    std::vector<qelType_C*> t = {Type(u"1", parent), Type(u"2", parent), Type(u"3", parent)};
    t[c.move]->MoveAfter(c.after < 0 ? nullptr : t[c.after]);
    EXPECT_EQ(Orders(t), c.orders);
  }
  // A sibling of another parent changes nothing.
  qelType_C* x = Type(u"x", poiType);
  qelType_C* y = Type(u"y", lineType);
  x->MoveAfter(y);
  EXPECT_EQ(x->fOrder, 1);
}

TEST_F(TypeTest, AncestryAndParent) {
  qelType_C* mid = Type(u"mid", poiType);
  qelType_C* low = Type(u"low", mid);
  EXPECT_TRUE(poiType->IsAncestorOf(low));
  EXPECT_TRUE(low->IsDescendantOf(poiType));
  EXPECT_FALSE(low->IsAncestorOf(poiType));
  // Ancestry is strict: a type is not its own ancestor.
  EXPECT_FALSE(low->IsAncestorOf(low));
  EXPECT_FALSE(low->IsDescendantOf(nullptr));
  EXPECT_FALSE(lineType->IsAncestorOf(low));
  // low hung under mid, which is under poiType. The new parent must change what the ancestry
  // checks answer at once, without a reload.
  EXPECT_TRUE(low->SetParent(lineType));
  EXPECT_TRUE(lineType->IsAncestorOf(low));
  EXPECT_TRUE(low->SetName(u"renamed"));
  // The id is taken before reopening so that the type can be fetched again and the stored parent
  // and name checked, not the old object in memory.
  const int32_t lowId = low->fID;
  Reopen();
  auto* again = Get<qelType_C>(qelUT_TypeD, lowId);
  EXPECT_EQ(again->fParentID, lineType->fID);
  EXPECT_EQ(std::u16string(again->GetName()), u"renamed");
}

// ---- Value definition chains ------------------------------------------------------

TEST_F(TypeTest, DefinitionChainsStayWholeBothWays) {
  qelValDef_C* a = Def(u"A", poiType);
  qelValDef_C* b = Def(u"B", poiType);
  qelValDef_C* c = Def(u"C", poiType);
  // The first definition created becomes the head that fValID points to; later ones are reached
  // only through fNextID.
  EXPECT_EQ(poiType->fValID, a->fID);
  EXPECT_EQ(Chain(poiType), (std::vector<int32_t>{a->fID, b->fID, c->fID}));
  EXPECT_EQ(Chain(poiType, true), Chain(poiType));
  EXPECT_EQ(a->fPrevID, 0);
  EXPECT_EQ(c->fNextID, 0);
  EXPECT_EQ(a->GetType(), poiType);

  // An explicit place in the middle links both directions.
  qelValDef_C* ab = proj->CreateValDef(u"AB", poiType, 0, a, true);
  EXPECT_TRUE(ab->IsHidden());
  EXPECT_EQ(Chain(poiType), (std::vector<int32_t>{a->fID, ab->fID, b->fID, c->fID}));
  EXPECT_EQ(Chain(poiType, true), Chain(poiType));

  struct Move {
    const char* what;
    qelValDef_C* def;
    qelValDef_C* after;
    std::vector<qelValDef_C*> chain;
  };
  // The cases build on each other: each starts from the chain the previous one left, beginning
  // with a, ab, b, c. Reordering or removing one changes the expected chains after it. The second
  // and fourth ask for the place the definition already has and must leave the links alone.
  const Move moves[] = {
      {"last to the front", c, nullptr, {c, a, ab, b}},
      {"after its own previous", ab, a, {c, a, ab, b}},
      {"first to the end", c, b, {a, ab, b, c}},
      {"first to the front", a, nullptr, {a, ab, b, c}},
      {"middle after a later one", ab, b, {a, b, ab, c}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    m.def->MoveAfter(m.after);
    std::vector<int32_t> want;
    for (qelValDef_C* d : m.chain) want.push_back(d->fID);
    EXPECT_EQ(Chain(poiType), want);
    EXPECT_EQ(Chain(poiType, true), want);
    // The head must have no previous definition. This matters most after a move to the front or
    // away from it, when another definition becomes the head.
    EXPECT_EQ(Get<qelValDef_C>(qelUT_ValD, poiType->fValID)->fPrevID, 0);
  }
  // Another type's definition is no place.
  qelValDef_C* other = Def(u"O", lineType);
  // a is the head after the last case, and `other` belongs to lineType, so a must still be the
  // head afterwards.
  a->MoveAfter(other);
  EXPECT_EQ(poiType->fValID, a->fID);

  // Stored as in memory.
  std::vector<int32_t> chain = Chain(poiType);
  Reopen();
  EXPECT_EQ(Chain(poiType), chain);
  EXPECT_EQ(Chain(poiType, true), chain);
}

TEST_F(TypeTest, DeletingDefinitionsClosesTheChainAndTakesTheirValues) {
  qelValDef_C* a = Def(u"A", poiType);
  qelValDef_C* b = Def(u"B", poiType);
  qelValDef_C* c = Def(u"C", poiType);
  qelPOI_C* p1 = POI(u"p1", 8, 47);
  qelLine_C* line = Line(u"l");
  proj->CreateValue(u"x", p1, b);
  // A definition of poiType can also carry a line's value. QueryValues on b therefore counts two
  // values on objects of different kinds, and deleting b has to find both.
  proj->CreateValue(u"y", line, b);
  qelValue_C* keep = proj->CreateValue(u"z", p1, a);
  kyPtrList_C list;
  EXPECT_EQ(b->QueryValues(&list), 2);

  // a and c must be joined in both directions. The two values bound to b go with it, while "z",
  // bound to a, stays although it sits on the same POI.
  b->Delete();
  EXPECT_EQ(Chain(poiType), (std::vector<int32_t>{a->fID, c->fID}));
  EXPECT_EQ(c->fPrevID, a->fID);
  EXPECT_EQ(Live("Val"), 1);
  EXPECT_FALSE(keep->IsFree());

  // Deleting the head moves fValID on to c and clears c's back link. The last value, "z", goes
  // with its definition.
  a->Delete();
  EXPECT_EQ(poiType->fValID, c->fID);
  EXPECT_EQ(c->fPrevID, 0);
  EXPECT_EQ(Live("Val"), 0);
}

TEST_F(TypeTest, DefinitionsWithAncestors) {
  qelType_C* mid = Type(u"mid", poiType);
  qelType_C* low = Type(u"low", mid);
  qelValDef_C* top1 = Def(u"t1", poiType);
  qelValDef_C* mid1 = Def(u"m1", mid);
  qelValDef_C* low1 = Def(u"l1", low);
  qelValDef_C* top2 = Def(u"t2", poiType);
  qelValDef_C* low2 = Def(u"l2", low);
  kyPtrList_C list;
  EXPECT_EQ(low->QueryValDefs(&list, true), 5);
  // The list runs from the topmost ancestor down to the type itself, in chain order within each
  // type. Creation order doesn't count: top2 was made after mid1 and low1 but comes before both.
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{top1, top2, mid1, low1, low2}));
  list.RemoveAll();
  EXPECT_EQ(low->QueryValDefs(&list, false), 2);
}

TEST_F(TypeTest, ValuesFoundSetAndRebound) {
  qelValDef_C* d = Def(u"Description", poiType);
  qelValDef_C* other = Def(u"Other", poiType);
  qelPOI_C* p = POI(u"p", 8, 47);
  qelPOI_C* q = POI(u"q", 8, 47);
  qelLine_C* l = Line(u"l");
  // A value needs a text, an object and a definition. With any one of them null nothing is
  // created, which the live count of 0 confirms.
  EXPECT_EQ(proj->CreateValue(nullptr, p, d), nullptr);
  EXPECT_EQ(proj->CreateValue(u"t", nullptr, d), nullptr);
  EXPECT_EQ(proj->CreateValue(u"t", p, nullptr), nullptr);
  EXPECT_EQ(Live("Val"), 0);

  EXPECT_EQ(d->FindPOIValue(p), nullptr);
  qelValue_C* v = proj->CreateValue(u"hello", p, d);
  qelValue_C* lv = proj->CreateValue(u"line", l, d);
  EXPECT_EQ(d->FindPOIValue(p), v);
  EXPECT_EQ(d->FindPOIValue(q), nullptr);
  EXPECT_EQ(d->FindLineValue(l), lv);
  EXPECT_EQ(v->GetValDef(), d);
  EXPECT_TRUE(v->SetText(u"changed"));
  EXPECT_TRUE(v->SetValDef(other));
  // A null definition is refused and the value stays bound to `other`, as the lookup on the next
  // line shows.
  EXPECT_FALSE(v->SetValDef(nullptr));
  EXPECT_EQ(other->FindPOIValue(p), v);
  // The definition is the end of the value's link, so rebinding changes the end's id but its type
  // must stay qelUT_ValD.
  EXPECT_EQ(v->fEndType, qelUT_ValD);
  const int32_t valueId = v->fID, otherId = other->fID;
  Reopen();
  auto* again = Get<qelValue_C>(qelUT_Val, valueId);
  EXPECT_EQ(std::u16string(again->GetText()), u"changed");
  EXPECT_EQ(again->GetValDef()->fID, otherId);
}

// Two definitions are the same when name and kind match, whichever type owns them: a and b are
// under different types. The kind must match as a whole, so 1 and 17 differ.
TEST_F(TypeTest, SameDefinition) {
  qelType_C* u = Type(u"U");
  qelValDef_C* a = Def(u"Name", poiType, 1);
  qelValDef_C* b = Def(u"Name", u, 1);
  qelValDef_C* c = Def(u"Name", u, 17);
  qelValDef_C* d = Def(u"Other", u, 1);
  EXPECT_TRUE(a->IsSameAs(a));
  EXPECT_TRUE(a->IsSameAs(b));
  EXPECT_FALSE(a->IsSameAs(c));
  EXPECT_FALSE(a->IsSameAs(d));
  EXPECT_FALSE(a->IsSameAs(nullptr));
}

// ---- Deleting a type -----------------------------------------------------------------

struct TypeDeleteTest : TypeTest {
  qelType_C* doomed = nullptr;
  qelType_C* child = nullptr;
  qelValDef_C* def = nullptr;
  qelPOI_C* poi = nullptr;
  qelPOI_C* childPoi = nullptr;
  qelVP_C* vp = nullptr;
  qelLine_C* line = nullptr;
  qelLine_C* host = nullptr;
  qelPOI_C* bystander = nullptr;

  // Called by each test itself, not from SetUp. doomed sits between poiType and child, and each of
  // the three has a definition. Values v1 to v5 are on objects of doomed or child, v6 on the
  // bystander. v2 and v6 share poiType's definition, which survives the deletion, so they show
  // whether values are removed by object as well as by definition.
  void Build() {
    doomed = Type(u"doomed", poiType);
    child = Type(u"child", doomed);
    def = Def(u"d", doomed);
    qelValDef_C* topDef = Def(u"top", poiType);
    qelValDef_C* childDef = Def(u"c", child);
    poi = POI(u"poi", 8, 47, nullptr, doomed);
    childPoi = POI(u"child poi", 8, 47, nullptr, child);
    bystander = POI(u"bystander", 8, 47);
    host = Line(u"host");
    qelWayPoint_C* p = Point(host, 8, 47);
    // The via point has the doomed type but ties together a host line and a POI that must both
    // outlive it.
    vp = proj->CreateVP(u"vp", doomed, host, bystander, p, nullptr);
    line = Line(u"line", nullptr, doomed);
    Point(line, 9, 48);
    Point(line, 9.1, 48.1);
    proj->CreateValue(u"v1", poi, def);
    proj->CreateValue(u"v2", poi, topDef);
    proj->CreateValue(u"v3", line, def);
    proj->CreateValue(u"v4", vp, def);
    proj->CreateValue(u"v5", childPoi, childDef);
    proj->CreateValue(u"v6", bystander, topDef);
  }
};

TEST_F(TypeDeleteTest, KeptObjectsLoseTheirValuesAndTakeTheParentType) {
  Build();
  // False keeps the objects but not the types: child goes with doomed, and so do the definitions
  // of both. v2 is removed as well, although its definition belongs to the surviving poiType.
  doomed->Delete(false);
  EXPECT_TRUE(doomed->IsFree());
  EXPECT_TRUE(child->IsFree());
  EXPECT_TRUE(def->IsFree());
  for (qelObj_C* o : std::vector<qelObj_C*>{poi, childPoi, vp, line}) EXPECT_FALSE(o->IsFree());
  // Also the child type's POI: no object names a deleted type.
  EXPECT_EQ(poi->fTypeID, poiType->fID);
  EXPECT_EQ(childPoi->fTypeID, poiType->fID);
  EXPECT_EQ(vp->fTypeID, poiType->fID);
  EXPECT_EQ(line->fTypeID, poiType->fID);
  // Only the bystander's value is left.
  EXPECT_EQ(Live("Val"), 1);
  // Only poiType's "top" is left; the definitions of doomed and child are gone.
  EXPECT_EQ(Live("ValD"), 1);
  // The two top-level types the fixture starts with.
  EXPECT_EQ(Live("TypeD"), 2);
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");

  // A top-level type leaves its objects without a type.
  qelType_C* top = Type(u"top");
  qelPOI_C* p = POI(u"p", 8, 47, nullptr, top);
  top->Delete(false);
  EXPECT_EQ(p->fTypeID, 0);
}

TEST_F(TypeDeleteTest, ObjectsGoWithTheType) {
  Build();
  // True deletes the objects too, including those of the child type, along with their values and
  // the line's points.
  doomed->Delete(true);
  for (qelObj_C* o : std::vector<qelObj_C*>{doomed, child, def, poi, childPoi, vp, line}) EXPECT_TRUE(o->IsFree());
  EXPECT_FALSE(bystander->IsFree());  // the via point's POI stays
  EXPECT_FALSE(host->IsFree());
  // vp was the only via point created on the host, so with it gone the host must not refer to it
  // any more.
  EXPECT_EQ(host->fStartID, 0);
  EXPECT_EQ(Live("Val"), 1);
  EXPECT_EQ(Live("WP"), 1);  // the host's point
  EXPECT_EQ(Live("Line"), 1);
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
}

// ---- Changing a POI's type -------------------------------------------------------

struct SetTypeTest : TypeTest {
  // T under top; T's children C; T's sibling U (under top).
  qelType_C *top, *t, *c, *u, *other;
  qelValDef_C *topName, *tNote, *tRating, *cExtra, *uNote, *uRating2;
  qelPOI_C* poi;
  qelValue_C *vTop, *vNote, *vRating;

  // The base SetUp has to run first, because every Type, Def and POI call here needs the open
  // project. The POI of type T starts with three values: one on a definition inherited from top
  // and two on T's own.
  void SetUp() override {
    TypeTest::SetUp();
    top = Type(u"top");
    t = Type(u"T", top);
    c = Type(u"C", t);
    u = Type(u"U", top);
    other = Type(u"other");
    topName = Def(u"Name", top);
    tNote = Def(u"Note", t);
    tRating = Def(u"Rating", t, 9);
    cExtra = Def(u"Extra", c);
    uRating2 = Def(u"Rating", u, 1);  // same name, other kind
    uNote = Def(u"Note", u);
    poi = POI(u"p", 8, 47, nullptr, t);
    vTop = proj->CreateValue(u"n", poi, topName);
    vNote = proj->CreateValue(u"note", poi, tNote);
    vRating = proj->CreateValue(u"5", poi, tRating);
  }
  // A null type means no filter, so this counts all the values of the POI.
  int Values() {
    kyPtrList_C l;
    return poi->QueryValues(&l, nullptr);
  }
};

TEST_F(SetTypeTest, ToADescendantOrItselfKeepsEverything) {
  // C is below T, so the definitions of top and T still apply to the POI and all three values
  // stay. The second call sets the type it already has.
  poi->SetType(c);
  EXPECT_EQ(poi->fTypeID, c->fID);
  EXPECT_EQ(Values(), 3);
  poi->SetType(c);
  EXPECT_EQ(Values(), 3);
}

TEST_F(SetTypeTest, ToAnAncestorDropsTheDefinitionsBelowIt) {
  // Name belongs to top and still applies. Note and Rating belong to T, which is no longer in the
  // POI's line of types.
  poi->SetType(top);
  EXPECT_EQ(poi->fTypeID, top->fID);
  EXPECT_FALSE(vTop->IsFree());
  EXPECT_TRUE(vNote->IsFree());
  EXPECT_TRUE(vRating->IsFree());
}

TEST_F(SetTypeTest, ToASiblingRebindsNamesakesOfTheSameKind) {
  poi->SetType(u);
  EXPECT_EQ(poi->fTypeID, u->fID);
  EXPECT_FALSE(vTop->IsFree());
  EXPECT_EQ(vTop->GetValDef(), topName);  // inherited by both
  EXPECT_FALSE(vNote->IsFree());
  // The value record itself is kept and only its definition changes, from T's Note to U's.
  EXPECT_EQ(vNote->GetValDef(), uNote);
  EXPECT_TRUE(vRating->IsFree());  // U's "Rating" is of another kind
  const int32_t noteId = vNote->fID, uNoteId = uNote->fID;
  Reopen();
  EXPECT_EQ(Get<qelValue_C>(qelUT_Val, noteId)->fEndID, uNoteId);
}

TEST_F(SetTypeTest, ToNothingOrAnUnrelatedTypeDropsEverything) {
  // The two types share no ancestor and `other` has no definitions, so there is nothing to keep or
  // rebind.
  poi->SetType(other);
  EXPECT_EQ(poi->fTypeID, other->fID);
  EXPECT_EQ(Values(), 0);

  qelPOI_C* q = POI(u"q", 8, 47, nullptr, t);
  proj->CreateValue(u"n", q, topName);
  q->SetType(nullptr);
  EXPECT_EQ(q->fTypeID, 0);
  kyPtrList_C l;
  EXPECT_EQ(q->QueryValues(&l, nullptr), 0);

  // Without a type only the id changes.
  proj->CreateValue(u"kept", q, tNote);
  // q has no type here, so its value on T's Note is neither dropped nor rebound, although U has a
  // Note of the same kind. Compare the move from T to U above.
  q->SetType(u);
  EXPECT_EQ(q->fTypeID, u->fID);
  EXPECT_EQ(q->QueryValues(&l, nullptr), 1);
}

TEST_F(SetTypeTest, DeleteValuesOfOneType) {
  kyPtrList_C l;
  // The filter takes only definitions owned by T itself. The value on top's Name is left out
  // although T inherits that definition, which is why one value remains after DeleteValues(t).
  EXPECT_EQ(poi->QueryValues(&l, t), 2);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{vNote->fID, vRating->fID}));
  poi->DeleteValues(t);
  EXPECT_EQ(Values(), 1);
  // The same deletion under the record's general name.
  static_cast<qelObj_C*>(poi)->DeleteLinkedObjects(nullptr);
  EXPECT_EQ(Values(), 0);
}

}  // namespace
