// POIs, media files, tags and the named text properties hung on records.
#include "kyWStr.h"
#include "qelRecordUtil.h"

using qelrec::Live;
using qelrec::kAppStr;
using qelrec::kShowName;

namespace {

const kyWChar kAnnotate[] = u"qelAnnotate";

// Sets the owner's text property of the name, or creates it. A null text is
// stored as an absent text.
bool i_SetTextProp(qelObjStore_I* store, const qelObj_C* owner, const kyWChar* name, const kyWChar* text) {
  // Setting a name a second time changes the property found here instead of adding another one.
  if (qelProp_C* prop = store->FindProp(qelUT_PropText, owner, name)) {
    prop->SetText(text, true);
    return true;
  }
  return store->CreatePropText(qelUT_PropText, owner, name, text, 0) != nullptr;
}

const kyWChar* i_TextProp(const qelObj_C* owner, const kyWChar* name) {
  qelObjStore_I* store = owner->GetObjStore();
  qelProp_C* prop = store ? store->FindProp(qelUT_PropText, owner, name) : nullptr;
  return prop ? prop->GetText() : nullptr;
}

// Deletes the media attachments (user type 6) that end at the media file and,
// with a start id other than 0, start at that id. The walk goes on from the
// id of a deleted relation, not from its freed slot.
void i_DeleteAttachments(qelMedia_C* media, int32_t startId) {
  qelObjStore_I* store = media->GetObjStore();
  if (!store) return;
  const int32_t mediaId = media->fID;
  store->ForEach(qelUT_FTag, [&](qelObj_C* r) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fEndType != qelUT_FileD || rel->fEndID != mediaId) return;
    if (startId != 0 && rel->fStartID != startId) return;
    store->DeleteObject(rel);
  });
}

}  // namespace

// ---- POIs -------------------------------------------------------------------

bool qelPOI_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

// Removes what hangs on the POI first and the record itself last, because the search for its time
// properties below matches by the POI's id and user type. Without a store nothing is done and the
// result is false.
bool qelPOI_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  qelObjProj_I* proj = store->GetObjProj();
  if (qelVStyle_C* style = proj ? proj->FindObjStyle(this) : nullptr) style->Detach(this);
  // The three queries fill one list and the deletion starts only when they are through, so no
  // search runs over records that are being deleted.
  kyPtrList_C list;
  QueryValues(&list, nullptr);
  QueryTagRelations(&list);
  QueryFileRelations(&list);
  qelrec::DeleteListed(store, list);
  kyPtrList_C vps;
  QueryVPs(&vps);
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (!vp->IsFree()) vp->Delete();
  }
  // Its time belongs to it: a later POI that takes the freed id must not
  // inherit it. Found in one pass; dropped in the reverse of the order
  // SetTime makes them.
  const kyWChar* names[2] = {store->Intern(qelrec::kTimeLow), store->Intern(qelrec::kTimeHigh)};
  qelProp_C* time[2] = {nullptr, nullptr};
  for (qelObj_C* r = store->GetFirst(qelUT_PropInt); r; r = store->GetNext(r)) {
    auto* prop = static_cast<qelProp_C*>(r);
    // A property names its owner by id and user type together; with the id alone, another kind of
    // record with the same number could lose its time.
    if (prop->GetObjID() != fID || prop->GetObjType() != GetUserType()) continue;
    // Names are compared as pointers, which depends on both sides being interned by the store. The
    // first match for each name is kept.
    for (int i = 0; i < 2; ++i)
      if (prop->GetName() == names[i] && !time[i]) time[i] = prop;
  }
  for (qelProp_C* prop : time)
    if (prop) store->DeleteObject(prop);
  // Nothing after this line reads the record: proj was fetched at the top, so the bounds can still
  // be marked stale once the POI is gone. They are marked even if the deletion reports false.
  bool ok = store->DeleteObject(this);
  if (proj) proj->MarkBoundsStale();
  return ok;
}

// ---- Media files ------------------------------------------------------------

bool qelMedia_C::SetTitle(const kyWChar* text) { return GetObjStore() ? SetUserText(text, true) : false; }
bool qelMedia_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }
bool qelMedia_C::SetPath(const kyWChar* text) { return GetObjStore() ? SetDescription(text, true) : false; }
bool qelMedia_C::SetKind(uint8_t kind) { return GetObjStore() ? SetObjType(kind, true) : false; }

// Exclusive drops the file's attachments first, one to the same object included, and then makes a
// new one. Otherwise the call ends if a relation already joins the two, so repeated calls do not
// pile up duplicates.
void qelMedia_C::AttachTo(qelObj_C* obj, bool exclusive) {
  qelObjStore_I* store = GetObjStore();
  if (!obj || !store) return;
  if (exclusive) {
    i_DeleteAttachments(this, 0);
  } else {
    for (qelObj_C* r = store->GetFirst(qelUT_FTag); r; r = store->GetNext(r)) {
      auto* rel = static_cast<qelRelation_C*>(r);
      if (rel->fEndType == qelUT_FileD && rel->fEndID == fID && rel->fStartID == obj->fID) return;
    }
  }
  if (qelObjProj_I* proj = store->GetObjProj()) proj->AttachMedia(obj, this);
}

// A null object means all attachments, not none, so a caller with a failed lookup must test its
// pointer before calling.
void qelMedia_C::DetachFrom(const qelObj_C* obj) {
  if (!obj) {
    DetachEverywhere();
    return;
  }
  // An object without an id would stand for every attachment.
  if (obj->fID != 0) i_DeleteAttachments(this, obj->fID);
}

void qelMedia_C::DetachEverywhere() { i_DeleteAttachments(this, 0); }

void qelMedia_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  // Must come before the record goes: the attachments are found through the media id, and left
  // behind they would name a record that no longer exists.
  DetachEverywhere();
  store->DeleteObject(this);
}

bool qelMedia_C::SetFlickrIds(const kyWChar* id, const kyWChar* source) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  // The second write stands before the && so that it happens even when the first fails; the result
  // is true only if both succeeded.
  bool ok = i_SetTextProp(store, this, u"flickrID", id);
  return i_SetTextProp(store, this, u"flickrSrc", source) && ok;
}

bool qelMedia_C::SetFacebookIds(const kyWChar* id, const kyWChar* source, const kyWChar* thumb) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  bool ok = i_SetTextProp(store, this, u"fbID", id);
  ok = i_SetTextProp(store, this, u"fbSrc", source) && ok;
  return i_SetTextProp(store, this, u"fbThumb", thumb) && ok;
}

int qelMedia_C::QueryAttachments(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  for (qelObj_C* r = store->GetFirst(qelUT_FTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fEndType == qelUT_FileD && rel->fEndID == fID && rel->fStartID != 0 && list->AddTail(rel)) ++n;
  }
  return n;
}

// Goes from the media file through its attachments to the POIs at their start. A POI joined by two
// relations is listed twice, and a relation whose POI is not live is skipped. count may be null;
// it is set to 0 without a store or list.
int qelMedia_C::GetLinkedPOIs(kyPtrList_C* list, int* count) const {
  int n = 0;
  qelObjStore_I* store = GetObjStore();
  if (store && list) {
    for (qelObj_C* r = store->GetFirst(qelUT_FTag); r; r = store->GetNext(r)) {
      auto* rel = static_cast<qelRelation_C*>(r);
      if (rel->fEndType != qelUT_FileD || rel->fEndID != fID) continue;
      if (rel->fStartType != qelUT_POI) continue;
      auto* poi = Live<qelPOI_C>(store, qelUT_POI, rel->fStartID);
      if (poi && list->AddTail(poi)) ++n;
    }
  }
  if (count) *count = n;
  return n;
}

qelPOI_C* qelMedia_C::GetFirstLinkedPOI() const {
  kyPtrList_C list;
  if (GetLinkedPOIs(&list, nullptr) == 0) return nullptr;
  kyPtrNode_S* pos = list.GetHeadPosition();
  return static_cast<qelPOI_C*>(list.GetNext(pos));
}

namespace {

// All of the named text properties, or false with the outputs untouched.
bool i_TextProps(const qelObj_C* owner, const kyWChar* const* names, kyWStr_C* const* out, int n) {
  // Room for three texts, so n must not exceed 3.
  const kyWChar* texts[3] = {};
  for (int i = 0; i < n; ++i) {
    qelObjStore_I* store = owner->GetObjStore();
    qelProp_C* prop = store ? store->FindProp(qelUT_PropText, owner, names[i]) : nullptr;
    // A missing property ends the call before any output is written, which is why the texts are
    // gathered first and assigned in a second loop. A property that exists with an absent text
    // still counts as found.
    if (!prop) return false;
    texts[i] = prop->GetText();
  }
  for (int i = 0; i < n; ++i)
    if (out[i]) out[i]->Assign(texts[i]);
  return true;
}

}  // namespace

bool qelMedia_C::GetWebIds(kyWStr_C* id, kyWStr_C* source, kyWStr_C* thumb) const {
  static const kyWChar* const names[] = {u"fbID", u"fbSrc", u"fbThumb"};
  kyWStr_C* const out[] = {id, source, thumb};
  return i_TextProps(this, names, out, 3);
}

bool qelMedia_C::GetFlickrIds(kyWStr_C* id, kyWStr_C* source) const {
  static const kyWChar* const names[] = {u"flickrID", u"flickrSrc"};
  kyWStr_C* const out[] = {id, source};
  return i_TextProps(this, names, out, 2);
}

// With folder "out" and id 12 the result is out/t12.jpg; a null folder gives /t12.jpg, since the
// slash is part of the format. Whether the file exists is not checked.
kyWStr_C qelMedia_C::GetThumbFilePath(const kyWChar* folder) const {
  kyWStr_C path;
  path.Format(u"%s/t%d.jpg", folder ? folder : u"", fID);
  return path;
}

kyWStr_C qelMedia_C::GetPhotoFilePath(const kyWChar* folder) const {
  kyWStr_C path;
  path.Format(u"%s/p%d.jpg", folder ? folder : u"", fID);
  return path;
}

// ---- Tags -------------------------------------------------------------------

bool qelTag_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

// Null is refused here, although i_SetTextProp would store it as an absent text; an empty text is
// accepted.
bool qelTag_C::SetShowName(const kyWChar* text) {
  qelObjStore_I* store = GetObjStore();
  return store && text ? i_SetTextProp(store, this, kShowName, text) : false;
}

// Tests for the property, not its text, so it can be true while GetShowName returns null.
bool qelTag_C::HasShowName() const {
  qelObjStore_I* store = GetObjStore();
  return store && store->FindProp(qelUT_PropText, this, kShowName);
}

const kyWChar* qelTag_C::GetShowName() const { return i_TextProp(this, kShowName); }

bool qelTag_C::SetAppText(const kyWChar* text) {
  qelObjStore_I* store = GetObjStore();
  return store && text ? i_SetTextProp(store, this, kAppStr, text) : false;
}

const kyWChar* qelTag_C::GetAppText() const { return i_TextProp(this, kAppStr); }

int qelTag_C::QueryRelations(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  for (qelObj_C* r = store->GetFirst(qelUT_NTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fEndType == qelUT_TagD && rel->fEndID == fID && list->AddTail(rel)) ++n;
  }
  return n;
}

int qelTag_C::QueryPOIs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  kyPtrList_C rels;
  int n = QueryRelations(&rels);
  for (kyPtrNode_S* pos = rels.GetHeadPosition(); pos;) {
    auto* rel = static_cast<qelRelation_C*>(rels.GetNext(pos));
    list->AddTail(Live<qelPOI_C>(store, qelUT_POI, rel->fStartID));
  }
  return n;
}

void qelTag_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  // The relations are looked up by the tag's id, so they are collected and deleted while the tag
  // is still there.
  kyPtrList_C rels;
  QueryRelations(&rels);
  qelrec::DeleteListed(store, rels);
  store->DeleteObject(this);
}

// ---- Annotations ------------------------------------------------------------

const kyWChar* qelObj_C::GetAnnotation() const { return i_TextProp(this, kAnnotate); }

// A null text deletes the property, unlike i_SetTextProp, which keeps it with an absent text.
// Clearing an annotation that was never set counts as success.
bool qelObj_C::SetAnnotation(const kyWChar* text) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  qelProp_C* prop = store->FindProp(qelUT_PropText, this, kAnnotate);
  if (text) {
    // The comma discards what SetText returns, so changing an existing property reports success in
    // any case.
    if (prop) return prop->SetText(text, true), true;
    return store->CreatePropText(qelUT_PropText, this, kAnnotate, text, 0) != nullptr;
  }
  return prop ? store->DeleteObject(prop) : true;
}

// ---- Relations --------------------------------------------------------------

bool qelRelation_C::SetStart(const qelObj_C* rec) {
  qelObjStore_I* store = GetObjStore();
  // A null record deletes the relation itself, so after such a call the caller must not use it
  // again.
  if (!rec) return store ? store->DeleteObject(this) : false;
  // Both setters run with false and one Save follows, so type and id are stored together. The
  // second setter stands before the || because it must run even if the first reported a change.
  bool changed = SetStartType(rec->userType, false);
  changed = SetStartID(rec->fID, false) || changed;
  if (changed) Save();
  return changed;
}

bool qelRelation_C::SetEnd(const qelObj_C* rec) {
  qelObjStore_I* store = GetObjStore();
  if (!rec) return store ? store->DeleteObject(this) : false;
  bool changed = SetEndType(rec->userType, false);
  changed = SetEndID(rec->fID, false) || changed;
  if (changed) Save();
  return changed;
}

// The tag type is fixed here and fEndType is not looked at, so this is meant for relations known
// to end at a tag.
qelTag_C* qelRelation_C::GetTag() const { return static_cast<qelTag_C*>(i_LookupLive(qelUT_TagD, fEndID)); }

qelMedia_C* qelRelation_C::GetMedia() const {
  return static_cast<qelMedia_C*>(i_LookupLive(qelUT_FileD, fEndID));
}

qelPOI_C* qelRelation_C::GetPOI() const { return static_cast<qelPOI_C*>(i_LookupLive(qelUT_POI, fStartID)); }

void qelRelation_C::Delete() {
  if (qelObjStore_I* store = GetObjStore()) store->DeleteObject(this);
}
