// The project command object: "newProject", "openProject", "saveProject",
// "saveProjectAs", "exportProject", "exportTrack", "viewInGoogleEarth",
// "exportKMZ" and "exitProg". Menus, the document, start-up and shut-down and
// replayed scripts all reach them here; each records its call (except
// "newProject") and reports its result to the command registry. The work is
// the document's (CmyPOIDoc, reached through the project manager).
#pragma once

#include <functional>
#include <vector>

#include "cmdObj.h"
#include "kyHook.h"
#include "kyWStr.h"

class kyPtrList_C;

// What the commands ask of the program above this layer; the program shell
// fills every entry.
// shutdown: the shut-down steps (ShutdownApp); the exit code.
// requestExit: ends the main loop the way the Exit command does; the program's
// exit step then runs "exitProg" once.
// viewInGoogleEarth, exportKMZ: the photo manager: view the photos in Google
// Earth, and write a KMZ file with progress reports (a false answer of the
// callback asks it to stop); a failed write says in denied whether the file
// or its folder may not be written, a written one gives in note what the
// user must still learn (the photos left out), shown once the progress has
// closed.
#define PRJ_CMD_HOOKS_ENTRIES(X)                                                                \
  X(shutdown, int())                                                                            \
  X(requestExit, void())                                                                        \
  X(viewInGoogleEarth, bool(int maxPhotoSize))                                                  \
  X(exportKMZ, bool(const kyWChar* file, int maxPhotoSize, KmzProgress_T progress, void* data, bool* denied, \
                    kyWStr_C* note))
struct PrjCmdHooks_S {
  typedef bool (*KmzProgress_T)(int pos, const kyWChar* text, void* data);
  KY_HOOKS("PrjCmdHooks_S", PRJ_CMD_HOOKS_ENTRIES)
};

PrjCmdHooks_S& prjCmdHooks();

class prjCmdObj_C : public cmdObj_V {
public:
  void RegisterCommands() override;

  // Not recorded nor reported.
  CmdResult_S NewProject(const kyWChar* name);
  CmdResult_S OpenProject(const kyWChar* archive);
  CmdResult_S SaveProject();
  CmdResult_S SaveProjectAs(const kyWChar* name);
  CmdResult_S ExportProject(const kyWChar* name, const kyWChar* archive);
  // lines holds line records of the active project.
  CmdResult_S ExportTrack(const kyWChar* ext, const kyWChar* file, kyPtrList_C* lines);
  CmdResult_S ViewInGoogleEarth();
  CmdResult_S ExportKMZ(const kyWChar* file);
  // Records "exitProg", runs the shut-down once and returns the exit code.
  int ExitProg();
  // Writes nothing and always fails.
  CmdResult_S ExportHtml(const kyWChar* ext, const kyWChar* file);

  // Forwarded to the document without recording.
  bool DeleteProject(const kyWChar* name);
  kyWStr_C ImportProjectArchive(const kyWChar* archive, bool askReplace);
  bool RenameProject(const kyWChar* oldName, const kyWChar* newName);
  bool SaveAsTemplate(const kyWChar* name);

  // The result of "exitProg".
  const CmdResult_S& GetExitResult() const { return m_exitResult; }

private:
  static bool s_registered;
  CmdResult_S m_exitResult;
  bool m_shutDown = false;
  int m_exitCode = 0;
};

prjCmdObj_C* g_PrjCmdObj();

// The project manager's start-up step: the workspace folder (stored as the
// option "Workspace_Location"), the program folder and the trace callback.
void InitPrjMgr(const kyWChar* workspace, const kyWChar* programFolder);
// The services the project manager asks of the application (questions,
// folder picker), over the user-interface interface in use; they are filled
// before the project manager exists. The shell adds the photo library's
// display bias.
void InstallPrjServices();
// The project manager's message boxes and the exporters' display bias over
// the same services, once the manager starts.
void AttachPrjServices();
// The display time-zone bias (minutes, UTC = local + bias) the project code
// and the CSV exports read; the main frame's time-zone choice sets it.
void SetPrjDisplayTimeZoneBias(int bias);
int GetPrjDisplayTimeZoneBias();
