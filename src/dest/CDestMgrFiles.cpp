// Destination files: a project archive holding a small project with only
// "Dest" placemarks. Both directions go through a scratch project folder in
// the workspace, removed again afterwards so that it never shows as a project.
#include "CDestMgr.h"
#include "CProjectMgr.h"
#include "NameList.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

constexpr const kyWChar* kExportFolder = u"TmpWSForExport";
constexpr const kyWChar* kImportFolder = u"TmpWSForImport";

// Joins the workspace folder and a scratch project's name into the full path that Create and Open
// are given.
kyWStr_C ProjectFolder(const kyWStr_C& name)
{
  CProjectMgr& pm = CProjectMgr::g_PrjMgr();
  return kyWStr_C(prjJoinPath(pm.GetWorkspaceFolder().GetBuffer(), name.GetBuffer(), 1).GetBuffer());
}

// Removes the scratch project when the call ends, however it ends.
struct ScratchProject {
  // Empty means there is nothing to remove, as when an import ended without naming a folder.
  kyWStr_C name;
  ~ScratchProject()
  {
    if (!name.IsEmpty())
      CProjectMgr::g_PrjMgr().DeleteProject(name.GetBuffer());
  }
};

}  // namespace

// Matches the user type and the name together and creates the type when no child type has both, so
// a call on a project without destinations changes that project. A null project gives null.
qelType_C* CDestMgr::GetDestTypeOf(qelProj_C* proj)
{
  if (!proj)
    return nullptr;
  kyPtrList_C types;
  proj->QueryChildTypes(&types, nullptr);
  for (kyPtrNode_S* pos = types.GetHeadPosition(); pos;) {
    qelType_C* t = static_cast<qelType_C*>(types.GetNext(pos));
    if (t->GetObjUserType() == kDestUserType && kyWcsEqual(t->GetName(), u"Dest"))
      return t;
  }
  return proj->CreateType(u"Dest", u"Dest", nullptr, nullptr, kDestUserType, true);
}

qelValDef_C* CDestMgr::FindOrCreatePropDef(qelProj_C* proj, const kyWChar* name, qelType_C* type, uint8_t kind)
{
  if (!proj || !type)
    return nullptr;
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
    qelValDef_C* d = static_cast<qelValDef_C*>(defs.GetNext(pos));
    // Kind and name must both match: a definition with the same name but another kind is passed
    // over and a new one is made. A null name is compared as an empty one.
    if (d->GetKind() == kind && kyWcsEqual(d->GetName(), name ? name : u""))
      return d;
  }
  return proj->CreateValDef(name, type, kind, nullptr, false);
}

void CDestMgr::CopyProp(qelProj_C* target, qelPOI_C* poi, uint8_t kind, const kyWChar* name, const kyWChar* text)
{
  // The definition is looked up or made in the target for each value, because the source's
  // definition belongs to another project.
  qelValDef_C* def = FindOrCreatePropDef(target, name, GetDestTypeOf(target), kind);
  if (def && poi)
    target->CreateValue(text, poi, def);
}

// Makes a new placemark in target with the name and positions of poi, then copies its values one
// by one as text. source is checked for null but not read otherwise, since poi itself supplies
// what is copied.
void CDestMgr::CopyDestPOI(qelProj_C* source, qelProj_C* target, qelPOI_C* poi)
{
  if (!source || !target || !poi)
    return;
  qelType_C* type = GetDestTypeOf(target);
  if (!type)
    return;
  qelPOI_C* copy = target->CreatePOI(poi->GetName(), type, poi->GetMapPos(), poi->GetCoord(), nullptr, 0);
  if (!copy)
    return;
  kyPtrList_C values;
  poi->QueryValues(&values, nullptr);
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    const qelValue_C* v = static_cast<const qelValue_C*>(values.GetNext(pos));
    if (const qelValDef_C* def = v->GetValDef())
      CopyProp(target, copy, def->GetKind(), def->GetName(), v->GetText());
  }
  // The source's own style is not copied; each copy gets the same destination icon.
  if (qelVStyle_C* style = target->CreateObjStyle(copy))
    style->SetIconName(u"destination.png");
}

bool CDestMgr::ExportDstFile(const kyWChar* path, const std::vector<CDestItem*>& items)
{
  qelProj_C* active = CProjectMgr::g_PrjMgr().GetActiveProj();
  if (!active)
    return false;
  CProjectMgr& pm = CProjectMgr::g_PrjMgr();
  kyWStr_C name(kExportFolder);
  // A folder left over from an earlier export would mix its contents with this one, so it goes
  // first.
  if (pm.IsProjectExist(name.GetBuffer()))
    pm.DeleteProject(name.GetBuffer());
  if (!pm.CreateProjectFolder(name))
    return false;
  // Takes charge of the folder as soon as it exists, so that every return below removes it, after
  // a failure as well as after success.
  ScratchProject scratch{name};
  {
    // The inner block ends the project object's life before archiving: the project must be saved
    // and closed first, so that the archive is made from finished files.
    qelPOIProj_C out;
    qelProj_C* proj = out.Create(ProjectFolder(name).GetBuffer(), 0);
    if (!proj)
      return false;
    // Null items and items without a placemark are left out without failing the export.
    for (CDestItem* item : items)
      if (qelPOI_C* poi = item ? item->GetPOI() : nullptr)
        CopyDestPOI(active, proj, poi);
    if (!out.Save())
      return false;
    if (!out.Close())
      return false;
  }
  // An archive that could not be written is a failure, not a written file.
  return pm.ExportProjectArchive(name.GetBuffer(), path) == PRJ_OK;
}

bool CDestMgr::ImportDstFile(const kyWChar* path)
{
  CProjectMgr& pm = CProjectMgr::g_PrjMgr();
  int code = PRJ_OK;
  ScratchProject scratch;
  // The name is stored before the result code is looked at, so a folder named by a failed import
  // is removed too. scratch is declared before the project object below and is therefore destroyed
  // after it.
  scratch.name = pm.ImportProjectArchive(path, code, false, nullptr, nullptr, kImportFolder);
  if (scratch.name.IsEmpty() || code != PRJ_OK)
    return false;
  qelProj_C* active = pm.GetActiveProj();
  if (!active)
    return false;
  qelPOIProj_C in;
  qelProj_C* proj = in.Open(ProjectFolder(scratch.name).GetBuffer());
  if (!proj)
    return false;
  // Searched here and not through GetDestTypeOf, which would create the type in the scratch
  // project. A file without the type has nothing to import: that counts as success and leaves
  // m_loaded as it was.
  qelType_C* type = nullptr;
  kyPtrList_C types;
  proj->QueryChildTypes(&types, nullptr);
  for (kyPtrNode_S* pos = types.GetHeadPosition(); pos;) {
    qelType_C* t = static_cast<qelType_C*>(types.GetNext(pos));
    if (t->GetObjUserType() == kDestUserType && kyWcsEqual(t->GetName(), u"Dest"))
      type = t;
  }
  if (!type) {
    in.Close();
    return true;
  }
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    qelPOI_C* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    if (poi->GetTypeID() == type->GetID())
      CopyDestPOI(proj, active, poi);
  }
  in.Close();
  // The copies went straight into the active project, past m_items, so the items no longer match
  // it until the next load.
  m_loaded = false;
  return true;
}
