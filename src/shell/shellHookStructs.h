// Every hook struct of the program, in one list: the start-up check walks
// them, and the shell's tests empty and restore their entries one by one.
// A new struct is added here.
#pragma once

#include "CGoogleMapView.h"
#include "CMainAreaMapWnd.h"
#include "CPlacemarkPropDlg.h"
#include "CPrjMgrDlg.h"
#include "CmyPOIDoc.h"
#include "DeviceOptions.h"
#include "appServices.h"
#include "appUi.h"
#include "cmdObjGetters.h"
#include "devCfgHooks.h"
#include "devCfgUi.h"
#include "kyHook.h"
#include "kyIdle.h"
#include "mapTrackCmds.h"
#include "photoCmdObj.h"
#include "photoRuns.h"
#include "prjCmdObj.h"
#include "prjServices.h"
#include "shareOptions.h"
#include "sharingUiHooks.h"
#include "uiShellHooks.h"

// Calls visit with a pointer to each struct. The document's structs exist
// only with the document: without it (doc null) visit gets a null pointer
// of their type, so that every struct's type is still visited.
template <class V>
void ShellVisitHookStructs(CmyPOIDoc* doc, V&& visit)
{
  visit(&appServices());
  visit(&prjServices());
  visit(&prjCmdHooks());
  visit(&uiShellHooks());
  visit(&photoRunHooks());
  visit(&gmapViewServices());
  visit(&rmapHooks());
  visit(&rmapPhotoCmds());
  visit(&devCfgHooks());
  visit(&rmapTrackHooks());
  visit(&prjMgrHooks());
  visit(&photoUiHooks());
  visit(&sharingUiHooks());
  visit(&devCfgUiHooks());
  visit(&cmdObjGetters());
  visit(&deviceOptionHooks());
  visit(&appUiHooks());
  visit(&sharingOptionHooks());
  visit(&idleHooks());
  visit(doc ? &doc->Views() : nullptr);
  visit(doc ? &doc->Hooks() : nullptr);
  visit(doc ? &doc->MapViews() : nullptr);
}
