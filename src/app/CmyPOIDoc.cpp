#include "CmyPOIDoc.h"

#include <vector>

#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "kyPtrList.h"
#include "platCaseFold.h"
#include "prjCmdObj.h"
#include "projectErrors.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "shellHelpers.h"
#include "undoStack.h"

namespace {

const kyWChar kNewDescription[] = u"Description";
const uint8_t kDescriptionKind = 12;

// The file's name without folder and extension.
kyWStr_C FileTitle(const kyWChar* path)
{
  kyWStr_C p(path);
  int start = 0;
  int dot = -1;
  for (int i = 0; i < p.GetLength(); ++i) {
    const kyWChar c = p.GetAt(i);
    if (c == u'/' || c == u'\\') {
      start = i + 1;
      dot = -1;
    } else if (c == u'.') {
      dot = i;
    }
  }
  const int end = dot > start ? dot : p.GetLength();
  return p.Mid(start, end - start);
}

template <typename T>
std::vector<T*> ListItems(const kyPtrList_C& list)
{
  std::vector<T*> items;
  kyPtrNode_S* pos = list.GetHeadPosition();
  while (pos)
    items.push_back(static_cast<T*>(list.GetNext(pos)));
  return items;
}

void CollectTypes(qelProj_C* proj, const qelType_C* parent, std::vector<qelType_C*>& out)
{
  kyPtrList_C children;
  proj->QueryChildTypes(&children, parent);
  for (qelType_C* t : ListItems<qelType_C>(children)) {
    out.push_back(t);
    CollectTypes(proj, t, out);
  }
}

// What the manager learnt of why the last import or open failed, as a line
// under the message of its code; empty when it knows no more.
kyWStr_C RefusalText(const prjOpenRefusal_S& why)
{
  kyWStr_C text;
  switch (why.kind) {
    case prjOpenRefusal_S::kDiskFull: text = LoadResText(IDS_ERR_NO_DISK_SPACE); break;
    case prjOpenRefusal_S::kOwnDefinition:
      text = LoadResText(IDS_ERR_DB_OWN_DEFINITION);
      FillName(text, why.object.GetBuffer());
      break;
    case prjOpenRefusal_S::kOwnObject: {
      kyWStr_C object;
      object.Format(u"%s %s", why.type.GetBuffer(), why.object.GetBuffer());
      text = LoadResText(IDS_ERR_DB_OWN_OBJECT);
      FillName(text, object.GetBuffer());
      break;
    }
    case prjOpenRefusal_S::kMissingRow: {
      kyWStr_C row;
      row.Format(u"%d", why.row);
      text = LoadResText(IDS_ERR_DB_ROW_MISSING);
      text.Replace(u"%d", row.GetBuffer());
      FillName(text, why.object.GetBuffer());
      break;
    }
    case prjOpenRefusal_S::kUnreadable: text = LoadResText(IDS_ERR_DB_UNREADABLE); break;
    case prjOpenRefusal_S::kNone: break;
  }
  return text;
}

// The line of the workspace disk that had no room.
kyWStr_C WorkspaceDiskFullText()
{
  kyWStr_C why = LoadResText(IDS_ERR_WORKSPACE_DISK_FULL);
  FillName(why, prjSetTrailingSlash(CProjectMgr::g_PrjMgr().GetWorkspaceFolder().GetBuffer(), 0).GetBuffer());
  return why;
}

// The message of a failed save, export or save under another name; when it
// failed for want of room the reason follows, naming the workspace folder
// when its disk was the one without room (lackedRoom: some disk had none),
// and so does the folder of name when it may not be written (denied).
void ShowSaveError(int code, const kyWChar* name, bool lackedRoom, bool denied = false)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C text;
  if (!GetProjectErrorText(code, name, text))
    return;
  if (mgr.WorkspaceLackedRoom()) {
    text.Append(u"\n");
    text.Append(WorkspaceDiskFullText().GetBuffer());
  } else {
    AppendWriteReason(text, name, lackedRoom, denied);
  }
  AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
}

// After an export whose archive is whole, the open project could not take
// the archive's name: what failed, why, and that the archive is whole.
void ShowTakeNameError(int code, const kyWChar* title, const kyWChar* archive)
{
  kyWStr_C text = LoadResText(IDS_ERR_TAKE_ARCHIVE_NAME);
  FillName(text, title);
  kyWStr_C why;
  if (CProjectMgr::g_PrjMgr().WorkspaceLackedRoom())
    why = WorkspaceDiskFullText();
  else
    GetProjectErrorText(code, title, why);
  if (!why.IsEmpty()) {
    text.Append(u"\n");
    text.Append(why.GetBuffer());
  }
  kyWStr_C whole = LoadResText(IDS_ARCHIVE_WRITTEN_WHOLE);
  FillName(whole, archive);
  text.Append(u"\n");
  text.Append(whole.GetBuffer());
  AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONWARNING);
}

// The message of a failed import or open, once, with the reason when one is
// known.
void ShowOpenError(int code, const kyWChar* name)
{
  kyWStr_C text;
  if (!GetProjectErrorText(code, name, text))
    return;
  const kyWStr_C why = RefusalText(CProjectMgr::g_PrjMgr().GetOpenRefusal());
  if (!why.IsEmpty()) {
    text.Append(u"\n");
    text.Append(why.GetBuffer());
  }
  // Support reads why from the trace too, the message on one line.
  kyWStr_C trace(u">>");
  trace.Append(text.GetBuffer());
  trace.Replace(u"\n", u" ");
  trace.Append(u"\n");
  WriteDebugLog(trace.GetBuffer());
  AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
}

}  // namespace

CmyPOIDoc* GetPOIDoc()
{
  return dynamic_cast<CmyPOIDoc*>(CProjectMgr::g_PrjMgr().GetDocument());
}

CmyPOIDoc::CmyPOIDoc()
{
  m_events.Subscribe(this, &CmyPOIDoc::i_OnEvent);
  m_projectEvents.Subscribe(&CmyPOIDoc::i_OnProjectEvent);
}

CmyPOIDoc::~CmyPOIDoc()
{
  m_projectEvents.Reset();
  m_events.Reset();
  if (CProjectMgr::g_PrjMgr().GetDocument() == this)
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
}

void CmyPOIDoc::i_OnEvent(int32_t eventId, void* data)
{
  CmyPOIDoc* doc = this;
  const int32_t* word = static_cast<const int32_t*>(data);
  switch (eventId) {
    case LogChange:
      if (word && *word == 0) {
        doc->UpdateContents(false);
        doc->SetModifiedFlag(true);
      }
      break;
    case PhotoChange:
      if (word && *word == 0 && CProjectMgr::g_PrjMgr().GetActiveProj())
        doc->UpdateContents(false);
      doc->SetModifiedFlag(true);
      break;
    case DBModified: doc->SetModifiedFlag(true); break;
    // Sounds and videos live in the project as photos do: adding or removing
    // one is an edit to save.
    case MediaChange: doc->SetModifiedFlag(true); break;
    default: break;
  }
}

void CmyPOIDoc::i_OnProjectEvent(int32_t eventId, void*)
{
  // Undo records point into the project they were made in.
  if (eventId == ProjectChange || eventId == ProjectClose)
    ClearUndoHistory();
}

kyWStr_C CmyPOIDoc::i_ActiveName() const
{
  return CProjectMgr::g_PrjMgr().GetActivePrjName();
}

void CmyPOIDoc::i_FireProjectChange()
{
  // A project closed before this is gone from the disk: what of it still
  // ran would read what has gone.
  TraceOwnThreads(u"as the project changes");
  m_events.Fire<ProjectChange>();
}

void CmyPOIDoc::SetTitle(const kyWChar* title)
{
  m_title = title;
  m_views.titleChanged(m_title.GetBuffer());
}

void CmyPOIDoc::SetModifiedFlag(bool modified)
{
  m_modified = modified;
  if (!CProjectMgr::g_PrjMgr().GetActiveProj()) {
    SetTitle(LoadResText(IDS_UNTITLED).GetBuffer());
    return;
  }
  kyWStr_C title = i_ActiveName();
  if (modified)
    title.Append(u"*");
  SetTitle(title.GetBuffer());
}

void CmyPOIDoc::UpdateContents(bool preload)
{
  m_views.updateContents(preload);
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  if (!proj)
    return;
  qelMap_C* world = proj->FindWorldMap();
  if (world && world->IsGeoRef())
    OpenMapView(world, true);
  kyPtrList_C maps;
  proj->QueryMaps(&maps, nullptr, false, false);
  std::vector<qelObjKey_S> keys;
  for (kyPtrNode_S* pos = maps.GetHeadPosition(); pos;)
    keys.push_back(static_cast<qelMap_C*>(maps.GetNext(pos))->GetKey());
  for (const qelObjKey_S& key : keys)
    if (qelMap_C* map = qelResolveAs<qelMap_C>(key, qelUT_Map))
      OpenMapView(map, false);
  // The last raster map opened holds the page: it shows its picture rather
  // than an empty window over the project.
  void* shown = m_activeMapView;
  if (shown && !m_mapViewFns.windows->HasImage(shown)) {
    ShowMapView(shown);
    m_mapViewFns.windows->FitToWindow(shown);
    UpdateMapView();
  }
}

// ---- Map windows ------------------------------------------------------------------

void* CmyPOIDoc::FindMapView(const qelMap_C* map) const
{
  if (!map)
    return nullptr;
  const qelObjKey_S key = map->GetKey();
  for (const MapViewEntry_S& e : m_mapViews)
    if (e.map == key)
      return e.view;
  return nullptr;
}

void CmyPOIDoc::i_LoadMapView(void* view, qelMap_C* map)
{
  if (!map)
    return;
  if (map->IsGlobal()) {
    m_mapViewFns.windows->Load(view, map, u"");
    return;
  }
  const kyPath_C path = CProjectMgr::g_PrjMgr().GetMapImagePath(map);
  m_mapViewFns.windows->Load(view, map, path.GetBuffer());
}

void* CmyPOIDoc::OpenMapView(qelMap_C* map, bool load)
{
  if (!map)
    return nullptr;
  // A second window for the same record would be left behind unseen.
  void* view = FindMapView(map);
  if (!view) {
    const kyWStr_C caption = map->IsGlobal() ? LoadResText(IDS_GLOBAL_MAP) : kyWStr_C(map->GetName());
    view = m_mapViewFns.windows->Create(map, caption.GetBuffer());
    if (!view)
      return nullptr;
    m_mapViews.push_back({map->GetKey(), view});
  }
  if (view != m_activeMapView) {
    m_mapViewFns.windows->Place(view, m_activeMapView);
    m_activeMapView = view;
  }
  m_mapViewFns.windows->SetUp(view, map);
  if (load) {
    i_LoadMapView(view, map);
    ShowMapView(view);
    m_mapViewFns.windows->FitToWindow(view);
    UpdateMapView();
  }
  return view;
}

void CmyPOIDoc::ShowMapView(void* view)
{
  if (!view)
    return;
  const MapViewEntry_S* entry = nullptr;
  for (const MapViewEntry_S& e : m_mapViews)
    if (e.view == view)
      entry = &e;
  // The window shown takes the page and is the one the commands reach.
  if (entry && view != m_activeMapView) {
    m_mapViewFns.windows->Place(view, m_activeMapView);
    m_activeMapView = view;
  }
  if (entry && !m_mapViewFns.windows->HasImage(view))
    i_LoadMapView(view, qelResolveAs<qelMap_C>(entry->map, qelUT_Map));
  m_mapViewFns.windows->Show(view);
}

void CmyPOIDoc::UpdateMapView()
{
  if (m_activeMapView)
    m_mapViewFns.windows->Update(m_activeMapView);
}

void CmyPOIDoc::CloseMapViews()
{
  for (const MapViewEntry_S& e : m_mapViews) {
    const bool keep = e.view == m_activeMapView;
    m_mapViewFns.windows->Close(e.view, keep);
  }
  // The records go with the project; the kept window shows nothing now.
  m_mapViews.clear();
}

// ---- Project operations ---------------------------------------------------------

bool CmyPOIDoc::NewProject(const kyWChar* name, const kyWChar* templateName, bool allowReplace)
{
  WriteDebugLog(u">>CmyPOIDoc::NewProject\n");
  CWaitCursor wait;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  const bool fromTemplate = templateName && *templateName;
  // Making the project closes the open one: a name that will be refused
  // must not cost it, and its changes go to its own archive (when the user
  // says so) while it is still the open project.
  int code = mgr.CheckNewProjectName(name, !fromTemplate && allowReplace);
  if (code != PRJ_OK) {
    ShowProjectError(code, name);
    return false;
  }
  if (!SaveModified())
    return false;
  SetModifiedFlag(false);
  // The archive belonged to the project that closes now; the new one has
  // none until it is written somewhere.
  m_archivePath.Empty();
  kyWStr_C used(name);
  if (!fromTemplate) {
    WriteDebugLog(u">>CProjectMgr::g_PrjMgr()->CreateNewProject()\n");
    mgr.CreateNewProject(used, code, allowReplace);
  } else {
    WriteDebugLog(u">>CProjectMgr::g_PrjMgr()->CreateNewProjectFromTemplate()\n");
    mgr.CreateNewProjectFromTemplate(name, templateName, code);
  }
  if (code != PRJ_OK) {
    ShowProjectError(code, name);
    return false;
  }
  WriteDebugLog(u">>CmyPOIDoc::OnNewDocument\n");
  OnNewDocument();
  WriteDebugLog(u">>CmyPOIDoc::UpdateContents\n");
  UpdateContents(true);
  WriteDebugLog(u">>m_prjIconListHdl.UpdateListFromIconMgr()\n");
  SetTitle(i_ActiveName().GetBuffer());
  WriteDebugLog(u">>CmyPOIDoc::UpdateAllViews()\n");
  SetModifiedFlag(false);
  WriteDebugLog(u">>Start CEventTrigger::ProjectChange\n");
  i_FireProjectChange();
  WriteDebugLog(u">>End CEventTrigger::ProjectChange\n");
  return true;
}

bool CmyPOIDoc::OpenProject(const kyWChar* name, const kyWChar* archive)
{
  CWaitCursor wait;
  DeleteContents();
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  int code = PRJ_OK;
  mgr.OpenProject(name, code);
  const bool imported = !m_importedName.IsEmpty() && name && plat::EqualNoCase16(m_importedName.GetBuffer(), name);
  const kyWStr_C importedArchive = m_importedArchive;
  m_importedArchive.Empty();
  m_importedName.Empty();
  if (code != PRJ_OK) {
    // No project is open now, and the window says so. An import that
    // failed has told the user why already (the open of no name only
    // closes the project before it).
    if ((name && *name) || !archive)
      ShowOpenError(code, name);
    m_archivePath.Empty();
    SetModifiedFlag(false);
    return false;
  }
  if (imported)
    m_archivePath = importedArchive;
  ConvertDescriptions(mgr.GetActiveProj(), LoadResText(IDS_DESCRIPTION).GetBuffer());
  m_views.selectFirstDataPage();
  SetTitle(i_ActiveName().GetBuffer());
  UpdateContents(false);
  SetModifiedFlag(false);
  i_FireProjectChange();
  return true;
}

bool CmyPOIDoc::SaveProject()
{
  // Only the working copy is written; the archive, which is all that lasts
  // past the exit, still lacks the edits, so the question at exit stays (the
  // manager's save clears the flag it shares with the document).
  const bool modified = IsModified();
  if (CProjectMgr::g_PrjMgr().SaveProject() != PRJ_OK)
    return false;
  SetModifiedFlag(modified);
  return true;
}

bool CmyPOIDoc::SaveProjectAs(const kyWChar* name)
{
  int code = PRJ_OK;
  CProjectMgr::g_PrjMgr().SaveProjectAs(name, code);
  if (code != PRJ_OK) {
    ShowSaveError(code, name, false);
    return false;
  }
  CWaitCursor wait;
  UpdateContents(false);
  SetTitle(name);
  SetModifiedFlag(false);
  i_FireProjectChange();
  return true;
}

bool CmyPOIDoc::DeleteProject(const kyWChar* name)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  const kyWStr_C active = i_ActiveName();
  if (!active.IsEmpty() && active == name) {
    kyWStr_C text = LoadResText(IDS_DELETE_ACTIVE_PROJECT);
    FillName(text, active.GetBuffer());
    if (AppMessageBox(text.GetBuffer(), MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
      return false;
    CWaitCursor wait;
    const int code = mgr.DeleteProject(name);
    if (code != PRJ_OK) {
      ShowProjectError(code, name);
      return false;
    }
    SetModifiedFlag(false);
    DeleteContents();
    m_views.resetFrame();
  } else {
    CWaitCursor wait;
    const int code = mgr.DeleteProject(name);
    if (code != PRJ_OK) {
      ShowProjectError(code, name);
      return false;
    }
  }
  i_FireProjectChange();
  return true;
}

bool CmyPOIDoc::RenameProject(const kyWChar* oldName, const kyWChar* newName)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  const bool wasActive = i_ActiveName() == oldName;
  CWaitCursor wait;
  const int code = mgr.RenameProject(oldName, newName);
  if (code != PRJ_OK) {
    ShowProjectError(code, oldName);
    return false;
  }
  if (wasActive) {
    UpdateContents(false);
    SetModifiedFlag(false);
    SetTitle(newName);
  }
  i_FireProjectChange();
  return true;
}

bool CmyPOIDoc::SaveAsTemplate(const kyWChar* name)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  if (mgr.IsTemplateExist(name)) {
    kyWStr_C text = LoadResText(IDS_TEMPLATE_EXISTS_REPLACE);
    FillName(text, name);
    if (AppMessageBox(text.GetBuffer(), MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
      return false;
  }
  CWaitCursor wait;
  const int code = mgr.SaveAsTemplate(name);
  if (code != PRJ_OK) {
    ShowProjectError(code, name);
    return false;
  }
  return true;
}

kyWStr_C CmyPOIDoc::ImportProjectArchive(const kyWChar* archive, bool askReplace)
{
  int code = PRJ_OK;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C name = mgr.ImportProjectArchive(archive, code, askReplace, nullptr, nullptr, nullptr);
  if (code != PRJ_OK) {
    // A folder that could not be made is named rather than the archive.
    const kyWStr_C unmade = mgr.GetUnmadeFolder();
    ShowOpenError(code, code == PRJ_ERR_CREATE_DIR && !unmade.IsEmpty() ? unmade.GetBuffer() : archive);
    return kyWStr_C();
  }
  // The open project keeps its own archive until this one has opened: a
  // save of it before then (the question ahead of the open) must never go
  // over the archive being opened.
  m_importedArchive = archive;
  m_importedName = name;
  return name;
}

bool CmyPOIDoc::ExportProjectArchive(const kyWChar* projectName, const kyWChar* archive)
{
  CWaitCursor wait;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  int code = mgr.ExportProjectArchive(projectName, archive);
  if (code != PRJ_OK) {
    // A disk without room or a folder that may not be written is said as
    // such: the code's own text names only the step that failed.
    ShowSaveError(code, archive, mgr.ExportLackedRoom(), mgr.ExportDenied());
    return false;
  }
  const kyWStr_C title = FileTitle(archive);
  // Project names are matched without regard to case: "trip.obm" is the
  // open Trip's own archive.
  if (plat::EqualNoCase16(title.GetBuffer(), i_ActiveName().GetBuffer())) {
    code = mgr.SaveProject();
    if (code != PRJ_OK) {
      ShowSaveError(code, title.GetBuffer(), false);
      return false;
    }
  } else {
    // The archive is whole whatever fails from here: the message says so,
    // and the save is done (the edits are in the archive, so an exit that
    // asked for this save may go on).
    if (mgr.IsProjectExist(title.GetBuffer()))
      code = mgr.DeleteProject(title.GetBuffer());
    if (code == PRJ_OK)
      mgr.SaveProjectAs(title.GetBuffer(), code);
    if (code != PRJ_OK)
      ShowTakeNameError(code, title.GetBuffer(), archive);
    else
      i_FireProjectChange();
  }
  // Only a finished export names the document after its archive: a target
  // that could not be written must not become the next save's target.
  m_archivePath = archive;
  UpdateContents(false);
  SetTitle(title.GetBuffer());
  SetModifiedFlag(false);
  return true;
}

int CmyPOIDoc::ConvertDescriptions(qelProj_C* proj, const kyWChar* descName)
{
  if (!proj || !descName)
    return 0;
  int moved = 0;
  std::vector<qelType_C*> types;
  CollectTypes(proj, nullptr, types);
  for (qelType_C* type : types) {
    kyPtrList_C defList;
    type->QueryValDefs(&defList, false);
    qelValDef_C* target = nullptr;
    std::vector<qelValDef_C*> old;
    for (qelValDef_C* d : ListItems<qelValDef_C>(defList)) {
      const kyWStr_C name(d->GetName());
      if (d->GetKind() == kDescriptionKind && name == kNewDescription) {
        if (!target)
          target = d;
      } else if (name == descName) {
        old.push_back(d);
      }
    }
    if (old.empty())
      continue;
    std::vector<qelValDef_C*> emptied;
    kyPtrList_C poiList;
    type->QueryPOIs(&poiList);
    for (qelPOI_C* poi : ListItems<qelPOI_C>(poiList)) {
      for (qelValDef_C* d : old) {
        qelValue_C* v = d->FindPOIValue(poi);
        if (!v)
          continue;
        if (!target)
          target = proj->CreateValDef(kNewDescription, type, kDescriptionKind, nullptr, false);
        if (!target)
          return moved;
        const kyWStr_C text(v->GetText());
        proj->CreateValue(text.GetBuffer(), poi, target);
        v->Delete();
        ++moved;
        bool seen = false;
        for (qelValDef_C* e : emptied)
          seen = seen || e == d;
        if (!seen)
          emptied.push_back(d);
        break;
      }
    }
    // Only after every POI's value moved: deleting a definition takes all its
    // values with it.
    for (qelValDef_C* d : emptied)
      d->Delete();
  }
  return moved;
}

// ---- Framework steps ----------------------------------------------------------------

bool CmyPOIDoc::OnNewDocument()
{
  DeleteContents();
  return true;
}

void CmyPOIDoc::DeleteContents()
{
  // The panes are reset only when the user lets the project go.
  if (!SaveModified())
    return;
  CloseMapViews();
  m_views.resetFrame();
}

bool CmyPOIDoc::CanCloseFrame()
{
  if (!SaveModified())
    return false;
  SetModifiedFlag(false);
  return true;
}

bool CmyPOIDoc::SaveModified()
{
  if (!m_modified)
    return true;
  // The project's own name: the window's title carries the modified mark.
  kyWStr_C name = m_archivePath.IsEmpty() ? i_ActiveName() : FileTitle(m_archivePath.GetBuffer());
  if (name.IsEmpty())
    name = LoadResText(IDS_UNTITLED);
  kyWStr_C text = LoadResText(IDS_SAVE_CHANGES);
  FillName(text, name.GetBuffer());
  switch (AppMessageBox(text.GetBuffer(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return false;
    case IDNO: return true;
    default: return DoFileSave();
  }
}

bool CmyPOIDoc::DoFileSave()
{
  return SaveFlow(i_ActiveName().GetBuffer(), true);
}

bool CmyPOIDoc::SaveFlow(const kyWChar* projectName, bool reuse)
{
  kyWStr_C target;
  if (reuse && projectName && *projectName && !m_archivePath.IsEmpty()) {
    target = m_archivePath;
  } else {
    FileDialog_S dlg;
    dlg.save = true;
    dlg.confirmOverwrite = true;
    dlg.filter = FileTypeFilter(IDS_FILTER_PROJECT_FILE, u"obm");
    dlg.defaultExt = u"obm";
    std::vector<kyWStr_C> chosen;
    if (!GetAppUi()->ChooseFiles(dlg, chosen) || chosen.empty() || chosen[0].IsEmpty())
      return false;
    target = chosen[0];
  }
  return g_PrjCmdObj()->ExportProject(projectName, target.GetBuffer()).status == CmdDone;
}

// ---- File menu --------------------------------------------------------------------

void CmyPOIDoc::OnFileNew()
{
  if (!SaveModified())
    return;
  SetModifiedFlag(false);
  g_PrjCmdObj()->NewProject(LoadResText(IDS_UNTITLED).GetBuffer());
  m_archivePath.Empty();
}

void CmyPOIDoc::OnFileOpen()
{
  if (!SaveModified())
    return;
  FileDialog_S dlg;
  dlg.multiSelect = true;
  dlg.filter = FileTypeFilter(IDS_FILTER_PROJECT_FILE, u"obm");
  std::vector<kyWStr_C> chosen;
  if (!GetAppUi()->ChooseFiles(dlg, chosen) || chosen.empty())
    return;
  // Only now is the open project given up: a cancelled choice keeps the
  // question at exit.
  SetModifiedFlag(false);
  CWaitCursor wait;
  g_PrjCmdObj()->OpenProject(chosen[0].GetBuffer());
}

void CmyPOIDoc::OnFileSave()
{
  SaveFlow(i_ActiveName().GetBuffer(), true);
}

void CmyPOIDoc::OnFileSaveAs()
{
  SaveFlow(i_ActiveName().GetBuffer(), false);
}

void CmyPOIDoc::OnInsertMap()
{
  if (!CProjectMgr::g_PrjMgr().GetActiveProj())
    return;
  RedrawMapView();
  FileDialog_S dlg;
  dlg.multiSelect = true;
  dlg.filter = LoadResText(IDS_FILTER_IMAGE_FILE);
  dlg.filter.Append(
      u"|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG|"
      u"BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;*.RLE|JPEG (*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|"
      u"GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|PNG (*.PNG)|*.PNG||");
  dlg.filterIndex = m_nLastImageFilter > 0 ? m_nLastImageFilter : 1;
  std::vector<kyWStr_C> chosen;
  if (!GetAppUi()->ChooseFiles(dlg, chosen) || chosen.empty())
    return;
  m_nLastImageFilter = dlg.filterIndex;
  CWaitCursor wait;
  for (const kyWStr_C& file : chosen) {
    int error = 0;
    qelMap_C* map = CProjectMgr::g_PrjMgr().InsertRasterMap(file.GetBuffer(), &error);
    if (error || !map) {
      // The maps inserted before this one stay.
      ShowProjectError(error ? error : RasterMapImages_C::kErrCreateMap, file.GetBuffer());
      return;
    }
    OpenMapView(map, true);
    SetModifiedFlag(true);
  }
}
