/*
 * Carries out the project commands, such as new, open, save, export and exit, for menus and played
 * scripts alike. For a script, a table row leads to an e_ function that unpacks the JSON arguments
 * and calls the same prjCmdObj_C method a menu can call. A command method typically enters a
 * command scope, records the call in the registry, acts through the document, the active project
 * or an installed hook, and turns the outcome into a CmdResult_S. The hooks must be installed and
 * the table registered before scripts can rely on these commands.
 */
#include "prjCmdObj.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "appServices.h"
#include "appUi.h"
#include "debugLog.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "platFileOps.h"
#include "projectErrors.h"
#include "qelObj.h"
#include "qelProj.h"
#include "resStrings.h"
#include "resource.h"
#include "trackExportFormats.h"

namespace {

// Null when there is no document; all callers here test for it and then report failure or an empty
// name.
CmyPOIDoc* Doc()
{
  return GetPOIDoc();
}

// Null is recorded as an empty text, so the member is present in every record. The new node is
// handed to args and not deleted here.
void PrjPutText(kyJson_C& args, const kyWChar* name, const kyWChar* text)
{
  args.SetMember(name, new kyJson_C(text ? text : u""));
}

// Records a call whose arguments are all texts, as members in the order given.
void LogTextCall(const kyWChar* command,
                 std::initializer_list<std::pair<const kyWChar*, const kyWChar*>> texts)
{
  kyJson_C args;
  args.SetObject();
  for (const auto& [name, text] : texts)
    PrjPutText(args, name, text);
  g_CmdRegistry()->LogCall(command, &args);
}

// An exit's result: done, with the exit code as "return".
void SetExitResult(CmdResult_S& r, int code)
{
  // Status and result are both filled before the registry gets them; code 0 is recorded as an
  // object whose "return" is 0.
  r.status = CmdDone;
  r.result.SetObject();
  r.result.SetMember(u"return", new kyJson_C(code));
  g_CmdRegistry()->SetResult(r.status, r.result);
}

// A script's new or opened project needs the map page written again.
void RewriteMapPage()
{
  appServices().writeMapPage(1, nullptr);
}

CmdResult_S e_NewProject(kyJson_C* args)
{
  // The text from cmdArgText is a temporary that lives until the end of this statement, long
  // enough for the call. A pointer from GetBuffer kept in a variable would dangle.
  CmdResult_S r = g_PrjCmdObj()->NewProject(cmdArgText(args, u"projectName").GetBuffer());
  RewriteMapPage();
  return r;
}

CmdResult_S e_OpenProject(kyJson_C* args)
{
  CmdResult_S r = g_PrjCmdObj()->OpenProject(cmdArgText(args, u"projectFileName").GetBuffer());
  // Runs whatever the outcome, so the page is also rewritten after a failed or cancelled open.
  // OpenProject itself does not do it.
  RewriteMapPage();
  return r;
}

CmdResult_S e_SaveProject(kyJson_C*)
{
  return g_PrjCmdObj()->SaveProject();
}

CmdResult_S e_SaveProjectAs(kyJson_C* args)
{
  return g_PrjCmdObj()->SaveProjectAs(cmdArgText(args, u"projectName").GetBuffer());
}

CmdResult_S e_ExportProject(kyJson_C* args)
{
  return g_PrjCmdObj()->ExportProject(cmdArgText(args, u"projectName").GetBuffer(),
                                      cmdArgText(args, u"exportFileName").GetBuffer());
}

CmdResult_S e_ExportTrack(kyJson_C* args)
{
  kyPtrList_C lines;
  // Ids that match no line of the active project are skipped. Without an active project the list
  // stays empty and ExportTrack reports the failure.
  if (qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj())
    for (int64_t id : cmdArgIdList(args, u"exportTrackIdList"))
      if (qelObj_C* line = proj->GetObject(qelUT_Line, static_cast<int32_t>(id)))
        lines.AddTail(line);
  return g_PrjCmdObj()->ExportTrack(cmdArgText(args, u"ext").GetBuffer(),
                                    cmdArgText(args, u"exportFileName").GetBuffer(), &lines);
}

CmdResult_S e_ViewInGoogleEarth(kyJson_C*)
{
  return g_PrjCmdObj()->ViewInGoogleEarth();
}

CmdResult_S e_ExportKMZ(kyJson_C* args)
{
  return g_PrjCmdObj()->ExportKMZ(cmdArgText(args, u"kmzFile").GetBuffer());
}

CmdResult_S e_ExitProg(kyJson_C*)
{
  CmdResult_S r;
  // Inside the program a replayed exit ends the main loop; the program's exit
  // step then records "exitProg" and shuts down, once.
  prjCmdHooks().requestExit();
  // Reports 0 because the shut-down has not run at this point; ExitProg records the real code
  // later.
  SetExitResult(r, 0);
  return r;
}

// These names and the argument names read by the handlers must match what the methods log, or a
// recorded call could not be replayed: OpenProject logs "openProject" with "projectFileName", and
// e_OpenProject reads that same member.
const kyCmdTableRow_S kPrjTable[] = {
    {u"newProject", e_NewProject},
    {u"openProject", e_OpenProject},
    {u"saveProject", e_SaveProject},
    {u"saveProjectAs", e_SaveProjectAs},
    {u"exportProject", e_ExportProject},
    {u"exportTrack", e_ExportTrack},
    {u"viewInGoogleEarth", e_ViewInGoogleEarth},
    {u"exportKMZ", e_ExportKMZ},
    {u"exitProg", e_ExitProg},
};

// Called back by the KMZ export with the dialog that ExportKMZ passed as data, or null when there
// is none. Returning false asks the export to stop. The position must fit the range 0 to 100 set
// there.
bool KmzProgress(int pos, const kyWChar* text, void* data)
{
  prjProgressDlg_I* dlg = static_cast<prjProgressDlg_I*>(data);
  if (!dlg)
    return true;
  if (dlg->IsCancelled())
    return false;
  dlg->SetText(2, text ? text : u"");
  dlg->SetPos(pos);
  return true;
}

}  // namespace

// Returned by reference so the program can install its functions in the one shared set. It is
// built on first use, whatever the order of static initialisation.
PrjCmdHooks_S& prjCmdHooks()
{
  static PrjCmdHooks_S hooks;
  return hooks;
}

bool prjCmdObj_C::s_registered = false;

prjCmdObj_C* g_PrjCmdObj()
{
  static prjCmdObj_C obj;
  return &obj;
}

void prjCmdObj_C::RegisterCommands()
{
  // The row count is computed from the array, so a new row in the table needs no change here.
  RegisterOnce(s_registered, static_cast<int>(sizeof kPrjTable / sizeof kPrjTable[0]), kPrjTable);
}

CmdResult_S prjCmdObj_C::NewProject(const kyWChar* name)
{
  // The scope has to be a named local so that it lasts until the method returns. When it is not
  // entered, the command does nothing, logs nothing and returns a default result.
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  CmyPOIDoc* doc = Doc();
  if (!doc) {
    AppMessageBox(u"pDoc is null (NewPrj)", MB_OK);
    return cmdResult(false, false);
  }
  WriteDebugLog(u">>start pDoc->NewProject\n");
  const bool ok = doc->NewProject(name, nullptr, true);
  WriteDebugLog(u">>end pDoc->NewProject\n");
  return cmdResult(ok, false);
}

CmdResult_S prjCmdObj_C::OpenProject(const kyWChar* archive)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  // Recorded before anything is tried, so the log also holds an open that fails or that the user
  // cancels.
  LogTextCall(u"openProject", {{u"projectFileName", archive}});
  bool ok = false;
  if (CmyPOIDoc* doc = Doc()) {
    // The open project is given up only when the user lets it go, whether
    // the command comes from the menu or from a played file: Cancel keeps
    // it open with its changes. (The menu asked already and cleared the flag.)
    if (!doc->SaveModified())
      return cmdResult(false);
    doc->SetModifiedFlag(false);
    // Passes false for askReplace. The returned name is what gets opened, and the result of
    // OpenProject decides whether the command succeeded.
    const kyWStr_C name = doc->ImportProjectArchive(archive, false);
    ok = doc->OpenProject(name.GetBuffer(), archive);
  }
  return cmdResult(ok);
}

CmdResult_S prjCmdObj_C::SaveProject()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  const kyJson_C none;
  g_CmdRegistry()->LogCall(u"saveProject", &none);
  CmyPOIDoc* doc = Doc();
  return cmdResult(doc && doc->SaveProject());
}

CmdResult_S prjCmdObj_C::SaveProjectAs(const kyWChar* name)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  LogTextCall(u"saveProjectAs", {{u"projectName", name}});
  CmyPOIDoc* doc = Doc();
  return cmdResult(doc && doc->SaveProjectAs(name));
}

CmdResult_S prjCmdObj_C::ExportProject(const kyWChar* name, const kyWChar* archive)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  // The order of the members only affects how the record looks; e_ExportProject finds them by
  // name.
  LogTextCall(u"exportProject", {{u"exportFileName", archive}, {u"projectName", name}});
  CmyPOIDoc* doc = Doc();
  return cmdResult(doc && doc->ExportProjectArchive(name, archive));
}

CmdResult_S prjCmdObj_C::ExportTrack(const kyWChar* ext, const kyWChar* file, kyPtrList_C* lines)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  PrjPutText(args, u"exportFileName", file);
  kyJson_C* ids = new kyJson_C(kyJT_Array);
  if (lines) {
    kyPtrNode_S* pos = lines->GetHeadPosition();
    // GetNext returns the current line and moves pos on, so lines with ids 4 and 9 are recorded as
    // [4, 9]. A null list is recorded as an empty array.
    while (pos)
      ids->Append(new kyJson_C(static_cast<int>(static_cast<qelObj_C*>(lines->GetNext(pos))->fID)));
  }
  args.SetMember(u"exportTrackIdList", ids);
  PrjPutText(args, u"ext", ext);
  g_CmdRegistry()->LogCall(u"exportTrack", &args);

  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  const TrackExportFormat_S* format = FindTrackExportFormat(ext);
  // Checked from left to right: no active project, an unknown ext or a failed write each end in
  // the same message. The writer gets lines as passed in, null included.
  const bool ok = proj && format && format->write(proj, file, lines);
  if (!ok)
    AppMessageBox(LoadResText(IDS_ERR_EXPORT_TRACKS).GetBuffer(), MB_OK | MB_ICONERROR);
  return cmdResult(ok);
}

CmdResult_S prjCmdObj_C::ViewInGoogleEarth()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  const kyJson_C none;
  g_CmdRegistry()->LogCall(u"viewInGoogleEarth", &none);
  return cmdResult(prjCmdHooks().viewInGoogleEarth(optGetMaxKMZPhotoSize()));
}

CmdResult_S prjCmdObj_C::ExportKMZ(const kyWChar* file)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  LogTextCall(u"exportKMZ", {{u"kmzFile", file}});
  // May be null; the export then runs without progress display and cannot be cancelled from here.
  std::unique_ptr<prjProgressDlg_I> dlg(prjServices().newProgressDlg());
  if (dlg) {
    const kyWStr_C title = LoadResText(IDS_GENERATING_KMZ);
    dlg->SetTitle(title.GetBuffer());
    dlg->SetCancelText(LoadResText(IDS_BUTTON_CANCEL).GetBuffer());
    dlg->SetText(1, title.GetBuffer());
    dlg->SetPosRange(0, 100);
    dlg->Start();
  }
  // The counter is compared before and after the export, so only failures during it count: 3
  // before and 4 after means that room ran out, 3 and 3 that it did not.
  const uint32_t noRoomBefore = plat::NoRoomFailures();
  bool denied = false;
  kyWStr_C note;
  const bool ok = prjCmdHooks().exportKMZ(file, optGetMaxKMZPhotoSize(), KmzProgress, dlg.get(), &denied, &note);
  const bool lackedRoom = plat::NoRoomFailures() != noRoomBefore;
  // The user's Cancel needs no message; any other failure left no file
  // behind, and the user must learn that and why, as from the other exports.
  const bool cancelled = dlg && dlg->IsCancelled();
  // Takes the dialog away before a message box appears. IsCancelled has to be read before this,
  // because dlg is null afterwards.
  dlg.reset();
  if (!ok && !cancelled) {
    kyWStr_C text;
    if (GetProjectErrorText(PRJ_ERR_CREATE_FILE, file, text)) {
      AppendWriteReason(text, file, lackedRoom, denied);
      AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
    }
  }
  // A note can come with a successful export; it is shown as a warning and the command still
  // reports success.
  if (ok && !note.IsEmpty())
    AppMessageBox(note.GetBuffer(), MB_OK | MB_ICONWARNING);
  return cmdResult(ok);
}

int prjCmdObj_C::ExitProg()
{
  cmdBeginResult(m_exitResult);
  const kyJson_C none;
  g_CmdRegistry()->LogCall(u"exitProg", &none);
  // The shut-down runs once, whoever asks again.
  if (!m_shutDown) {
    // Set before the shut-down starts, so a call to ExitProg from within it does not start a
    // second one. Later calls record the exit again and return the code kept from the first.
    m_shutDown = true;
    m_exitCode = prjCmdHooks().shutdown();
  }
  SetExitResult(m_exitResult, m_exitCode);
  return m_exitCode;
}

CmdResult_S prjCmdObj_C::ExportHtml(const kyWChar* ext, const kyWChar* file)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  LogTextCall(u"exportHtml", {{u"exportFileName", file}, {u"ext", ext}});
  return cmdResult(false);
}

// This and the methods below pass straight through to the document, without a command scope or a
// log record, so they leave nothing to replay.
bool prjCmdObj_C::DeleteProject(const kyWChar* name)
{
  CmyPOIDoc* doc = Doc();
  return doc && doc->DeleteProject(name);
}

kyWStr_C prjCmdObj_C::ImportProjectArchive(const kyWChar* archive, bool askReplace)
{
  CmyPOIDoc* doc = Doc();
  // An empty name means that nothing was imported for lack of a document.
  return doc ? doc->ImportProjectArchive(archive, askReplace) : kyWStr_C();
}

bool prjCmdObj_C::RenameProject(const kyWChar* oldName, const kyWChar* newName)
{
  CmyPOIDoc* doc = Doc();
  return doc && doc->RenameProject(oldName, newName);
}

bool prjCmdObj_C::SaveAsTemplate(const kyWChar* name)
{
  CmyPOIDoc* doc = Doc();
  return doc && doc->SaveAsTemplate(name);
}
