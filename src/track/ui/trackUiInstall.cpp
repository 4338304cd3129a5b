/*
 * Connects the track commands to the rest of the program. InstallTrackUi registers the track
 * command object, gives the raster map its edit handler, and leaves a callback that equips a main
 * frame with two commands and the track panes. Export and merge both collect the active project's
 * lines, let the user tick some in a dialog and pass the ticked list to a command object.
 */
#include "trackUiInstall.h"

#include "mapTrackCmds.h"
#include "qelObjList.h"
#include "qelRecords.h"

#include "CMainFrame.h"
#include "CProjectMgr.h"
#include "CSelectTrackDlg.h"
#include "appUi.h"
#include "cmdObj.h"
#include "kyPtrList.h"
#include "prjCmdObj.h"
#include "qelProj.h"
#include "resource.h"
#include "trackCmdObj.h"
#include "trackExportFormats.h"
#include "trackPanes.h"
#include "uiStrings.h"

namespace {

// Without an active project this returns 0 and leaves the list as it came, so callers treat it
// like a project without tracks.
int QueryAllLines(kyPtrList_C* lines)
{
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  return proj ? proj->QueryLines(lines, nullptr, true) : 0;
}

void OnExportTracks()
{
  kyPtrList_C lines;
  if (QueryAllLines(&lines) == 0)
    return;
  CSelectTrackDlg dlg(&lines);
  dlg.m_nPromptId = IDS_SELECT_EXPORT_TRACKS;
  if (dlg.DoModal() != 1)
    return;
  kyPtrList_C checked;
  dlg.GetCheckedTracks(&checked);
  FileDialog_S fd;
  fd.save = true;
  fd.confirmOverwrite = true;
  fd.filter = TrackExportFilter();
  fd.defaultExt = TrackExportDefaultExt();
  std::vector<kyWStr_C> chosen;
  if (!GetAppUi()->ChooseFiles(fd, chosen) || chosen.empty() || chosen[0].IsEmpty())
    return;
  const std::u16string path = chosen[0].GetBuffer();
  const size_t dot = path.find_last_of(u'.');
  const size_t slash = path.find_last_of(u'/');
  // A dot counts only after the last slash: /a/trip.gpx gives gpx, while /a.b/trip gives an empty
  // extension.
  const std::u16string ext =
      dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? path.substr(dot + 1) : u"";
  g_PrjCmdObj()->ExportTrack(ext.c_str(), path.c_str(), &checked);
}

void OnMergeTracks(CMainFrame* frame)
{
  kyPtrList_C lines;
  if (QueryAllLines(&lines) < 2)
    return;
  CSelectTrackDlg dlg(&lines, frame);
  dlg.m_nPromptId = IDS_SELECT_MERGE_TRACKS;
  if (dlg.DoModal() != 1)
    return;
  kyPtrList_C checked;
  bool ok = false;
  // Fewer than two ticked tracks leave ok false, so that case ends in the same message as a merge
  // that did not finish with CmdDone. A cancelled dialog has returned above without a message.
  if (dlg.GetCheckedTracks(&checked) > 1)
    ok = g_TrackCmdObj()->MergeTrack(&checked).status == CmdDone;
  if (!ok)
    AppMessageBox(uiLoadKyString(IDS_MERGE_FAILED).GetBuffer(), MB_OK | MB_ICONERROR);
}

}  // namespace

namespace {

// The raster map window's edits go through the track commands, so that they
// are recorded and can be undone.
class MapTrackCmds_C : public MapTrackCmds_I {
public:
  // As in the other overrides, any status but CmdDone is reported to the map as false.
  bool MoveObject(qelObj_C* obj, const kyGeoPoint_S& pos) override
  {
    return g_TrackCmdObj()->MoveObject(obj, pos).status == CmdDone;
  }
  bool RemoveObject(qelObjList_C& objs) override { return g_TrackCmdObj()->RemoveObject(&objs).status == CmdDone; }
  bool SplitTrack(qelWayPoint_C* point) override { return g_TrackCmdObj()->SplitTrack(point).status == CmdDone; }
  bool ObjectProperty(qelPOI_C* poi, const ObjectProperty_S& props) override
  {
    return g_TrackCmdObj()->ObjectProperty(poi, props).status == CmdDone;
  }
};

}  // namespace

void InstallTrackUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  SetCmdObjGetter(cmdSlotTrack, []() -> cmdObj_V* { return g_TrackCmdObj(); });
  // Static because the map window is given its address, which has to stay valid after this
  // function returns.
  static MapTrackCmds_C mapCmds;
  rmapSetTrackCmds(&mapCmds);
  uiAddFrameCommandInstaller([](CMainFrame& f, CCmdTarget& target) {
    CMainFrame* frame = &f;
    CCmdTarget* t = &target;
    // The enabling test counts the lines afresh each time it runs and uses the same limit as the
    // handler: one line for export, two for merge.
    t->On(ID_EXPORT_TRACKS, [] { OnExportTracks(); }, [](CCmdUI& ui) {
      kyPtrList_C lines;
      ui.Enable(QueryAllLines(&lines) > 0);
    });
    t->On(ID_MERGE_TRACKS, [frame] { OnMergeTracks(frame); }, [](CCmdUI& ui) {
      kyPtrList_C lines;
      ui.Enable(QueryAllLines(&lines) > 1);
    });
    trackInstallPanes(frame);
  });
}
