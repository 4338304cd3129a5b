/*
 * Applies a placemark's edited properties to its records. Name and icon go straight to the object
 * and its style, while the description is looked up from type to definition to value, with missing
 * links created on the way.
 */
#include "objectProps.h"

#include "CProjectMgr.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecordedScope.h"
#include "qelRecords.h"

namespace {
constexpr const kyWChar* kDescriptionName = u"Description";
constexpr uint8_t kTextKind = 12;

bool IsEmpty(const kyWChar* s) { return !s || !*s; }
}  // namespace

bool i_SetObjName(qelPOI_C* obj, const kyWChar* name)
{
  if (!obj || IsEmpty(name) || kyWcsEqual(obj->GetName() ? obj->GetName() : u"", name))
    return false;
  return obj->SetName(name, true);
}

bool i_SetObjDescription(qelPOI_C* obj, const kyWChar* text)
{
  if (!obj)
    return false;
  // Null counts as empty text, so it clears an existing description.
  if (!text)
    text = u"";
  qelType_C* type = obj->GetType();
  if (!type)
    return false;
  qelValDef_C* def = nullptr;
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos && !def;) {
    auto* d = static_cast<qelValDef_C*>(defs.GetNext(pos));
    if (d && d->GetName() && kyWcsEqual(d->GetName(), kDescriptionName))
      def = d;
  }
  qelValue_C* value = def ? def->FindPOIValue(obj) : nullptr;
  // Unchanged text leaves before anything is written.
  if (value && kyWcsEqual(value->GetText() ? value->GetText() : u"", text))
    return false;
  // A description keeps the undo history, also when it makes its rows: the
  // records on the stacks never name them, and a removal that takes the
  // placemark takes its value along.
  qelHistoryKeptScope_C kept;
  if (!def) {
    // Without a definition, empty text creates no rows; with one but no value, an empty value is
    // still created below.
    if (!*text)
      return false;
    qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
    if (!proj)
      return false;
    def = proj->CreateValDef(kDescriptionName, type, kTextKind, nullptr, false);
    if (!def)
      return false;
  }
  // A definition just created has no value yet, so that case also comes through here.
  if (!value) {
    qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
    if (!proj)
      return false;
    value = proj->CreateValue(text, obj, def);
    return value != nullptr;
  }
  return value->SetText(text);
}

bool i_SetObjIcon(qelPOI_C* obj, const kyWChar* iconName)
{
  if (!obj)
    return false;
  // The present icon is not compared, so the same name is stored again.
  if (!IsEmpty(iconName)) {
    if (qelVStyle_C* style = obj->GetStyle())
      style->SetIconName(iconName);
  }
  return true;
}
