/*
 * InstallPhotoUi connects the photo library to the command slot, the project commands and the
 * photo runs through hooks, and registers photoUiInstallFrame to run when a main frame is built.
 * That second step creates the three panes and binds the menu and toolbar ids. A handler asks the
 * user first and then calls a command object, except for stamping, which drives the library
 * directly. The pane pointers are shared by the getters, the selection function and the language
 * reset, all of which have to cope with null.
 */
#include "photoUiInstall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabWidget>
#include <QThread>

#include "CEventTrigger.h"
#include "CMainFrame.h"
#include "CMediaListDlg.h"
#include "CPDlg.h"
#include "CPhoto.h"
#include "CPhotoGrids.h"
#include "CPhotoManager.h"
#include "CPhotoPanes.h"
#include "CShiftPhotoTimeDlg.h"
#include "appServices.h"
#include "appUi.h"
#include "photoCmdObj.h"
#include "photoProject.h"
#include "photoRuns.h"
#include "photoUiResource.h"
#include "prjCmdObj.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "uiUtil.h"

namespace {

// A QPointer turns null by itself when Qt destroys the widget, so these never dangle after the
// tabs that parent the panes are gone. Test them before each use.
QPointer<CPhotoMgrDlg> g_viewer;
QPointer<CPhotoListDlg> g_list;
QPointer<CMediaListDlg> g_media;

// The media file dialog's filters: the names in the interface language, the
// patterns as they stand.
kyWStr_C MediaFilter()
{
  // The filter is a chain of name and pattern pairs separated by bars and closed by a double bar.
  // The appended literal therefore starts with the bar that ends the first name and stops right
  // after the bar where the name for all files goes.
  kyWStr_C filter = LoadResText(IDS_MEDIA_FILTER_ALL);
  filter.Append(
      u"|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG;*dvr-ms;*.mid;*.rmi;*.midi;*.asf;*."
      u"wm;*.wma;*.wmv;*.wmd;*.avi;*.wav;*.snd;*.au;*aif;*.aifc;*.aiff;*.mp3;*.wax;*.m3u;*.wpl;*.wvx;*.wmx;*.mpeg;*."
      u"mpg;*.mlv;*.mp2;*.mpa;*.mpe;*.ifo;*.vob;*.mov;*.mp4|BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;*.RLE|JPEG "
      u"(*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|PNG "
      u"(*.PNG)|*.PNG|");
  filter.AppendStr(LoadResText(IDS_FILTER_ALL_FILES));
  filter.Append(u"|*.*||");
  return filter;
}

bool ProjectOpen()
{
  return photoActiveProj() != nullptr;
}

// Keeps the windows alive while a message stays readable; a wait that
// pumps events for the command registry.
void PumpFor(int ms)
{
  // Without an application object, or on another thread than its own, this returns at once and
  // does not wait at all.
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
    return;
  kyCmdPumpScope_C pumping;
  QElapsedTimer clock;
  clock.start();
  // The clock is read only between rounds, so the wait can run past ms by the length of the last
  // round, or longer if one event handler is slow.
  while (clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void OnAddFromFolder()
{
  kyWStr_C folder;
  // Any result other than 1 leaves the project untouched.
  if (BrowseForFolder(folder, LoadResText(IDS_SELECT_FOLDER).GetBuffer(), nullptr, nullptr, nullptr) == 1)
    g_PhotoCmdObj()->AddPhotoFromFolder(folder.GetBuffer());
}

void OnAddFromFiles()
{
  FileDialog_S dlg;
  dlg.multiSelect = true;
  dlg.filter = MediaFilter();
  std::vector<kyWStr_C> chosen;
  if (GetAppUi()->ChooseFiles(dlg, chosen) && !chosen.empty())
    g_PhotoCmdObj()->AddPhotoFromFiles(chosen);
}

void OnShiftTime()
{
  // The dialog object outlives the command call, which keeps the camera text passed from it valid.
  CShiftPhotoTimeDlg dlg(GetMainFrame());
  if (dlg.DoModal() == QDialog::Accepted)
    g_PhotoCmdObj()->ShiftPhotoTime(dlg.m_nRule, dlg.m_strCamera.GetBuffer(), dlg.m_bPlus, dlg.m_nDays,
                                    dlg.m_nHours, dlg.m_nMinutes, dlg.m_nSeconds);
}

// No method of the photo command object runs here, so this function has to report the missing
// files and fire the change event itself.
void OnStampPhoto()
{
  if (AppMessageBox(LoadResText(IDS_ASK_STAMP_PHOTO).GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  {
    // The inner block destroys the progress runner before the message box below can open. The
    // callback receives the runner's address, so the runner must live until StampPhotos returns.
    CPDlgRunner runner;
    const kyWStr_C title = LoadResText(IDS_STAMP_PHOTO);
    runner.SetTitle(title.GetBuffer());
    runner.SetCancelText(LoadResText(IDS_BUTTON_CANCEL).GetBuffer());
    runner.SetText(1, title.GetBuffer());
    runner.SetPosRange(0, 100);
    runner.Start();
    photoUiLib().StampPhotos(true, true, photoCmdProgress, &runner);
  }
  photoReportMissing(photoUiLib(), true);
  // Sent whatever StampPhotos returned, under the command object's listener id.
  CEventTrigger::g_EventTrigger().Fire<PhotoChange>(g_PhotoCmdObj()->GetListenerId(), 2);
}

void OnExportKmz()
{
  FileDialog_S dlg;
  dlg.save = true;
  dlg.confirmOverwrite = true;
  dlg.filter = FileTypeFilter(IDS_FILTER_KMZ_FILE, u"kmz");
  dlg.defaultExt = u"kmz";
  std::vector<kyWStr_C> chosen;
  // An empty first name counts as no choice. The export itself goes through the project command,
  // which reaches the photo library again by the exportKMZ hook set in InstallPhotoUi.
  if (GetAppUi()->ChooseFiles(dlg, chosen) && !chosen.empty() && !chosen[0].IsEmpty())
    g_PrjCmdObj()->ExportKMZ(chosen[0].GetBuffer());
}

void RegisterHandlers(CCmdTarget& t)
{
  auto withProject = [](CCmdUI& ui) { ui.Enable(ProjectOpen()); };
  // ProjectOpen comes first in each test, so the library's counts are not asked for while no
  // project is open.
  auto withPhoto = [](CCmdUI& ui) { ui.Enable(ProjectOpen() && photoUiLib().GetPhotoCount() > 0); };
  auto withPhotoOrMedia = [](CCmdUI& ui) {
    ui.Enable(ProjectOpen() && (photoUiLib().GetPhotoCount() > 0 || photoUiLib().GetMediaCount() > 0));
  };
  // A menu id and its toolbar twin are bound in one loop, so both share the handler and the
  // enabling rule.
  for (unsigned id : {ID_ADD_FROM_FOLDER, ID_TB_ADD_FROM_FOLDER})
    t.On(id, OnAddFromFolder, withProject);
  for (unsigned id : {ID_ADD_FROM_FILES, ID_TB_ADD_FROM_FILES})
    t.On(id, OnAddFromFiles, withProject);
  t.On(ID_REMOVE_PHOTO,
       [] {
         // The current photo is fetched anew when the command runs, since the one seen while
         // enabling the menu item may have changed or gone.
         if (CPhoto* photo = photoUiLib().GetCurPhoto())
           g_PhotoCmdObj()->RemovePhoto(photo);
       },
       [](CCmdUI& ui) { ui.Enable(ProjectOpen() && photoUiLib().GetCurPhoto() != nullptr); });
  for (unsigned id : {ID_WRITE_GPS_INFO, ID_TB_WRITE_GPS_INFO})
    t.On(id, [] { g_PhotoCmdObj()->PhotoGeoTag(); }, withPhoto);
  for (unsigned id : {ID_SHIFT_PHOTO_TIME, ID_TB_SHIFT_PHOTO_TIME})
    t.On(id, OnShiftTime, withPhotoOrMedia);
  t.On(ID_STAMP_PHOTO, OnStampPhoto, withPhoto);
  for (unsigned id : {ID_VIEW_IN_GOOGLE_EARTH, ID_TB_GOOGLE_EARTH})
    t.On(id, [] { g_PrjCmdObj()->ViewInGoogleEarth(); }, withProject);
  for (unsigned id : {ID_EXPORT_KMZ, ID_TB_EXPORT_KMZ})
    t.On(id, OnExportKmz, withProject);
}

std::vector<CPhoto*> SelectedInListPane()
{
  // With no list pane the result is an empty vector, which callers see as nothing selected.
  std::vector<CPhoto*> photos;
  if (g_list)
    g_list->Grid()->GetSelectedPhotos(photos);
  return photos;
}

}  // namespace

CPhotoMgrDlg* photoUiViewerPane()
{
  return g_viewer;
}

CPhotoListDlg* photoUiListPane()
{
  return g_list;
}

CMediaListDlg* photoUiMediaPane()
{
  return g_media;
}

// Each call makes a fresh set of panes and points the globals at them, so the getters return the
// panes of the latest frame.
void photoUiInstallFrame(CMainFrame& frame, CCmdTarget& target)
{
  QTabWidget* tabs = frame.GetRightTabs();
  auto* viewer = new CPhotoMgrDlg(tabs);
  auto* list = new CPhotoListDlg(tabs);
  auto* media = new CMediaListDlg(tabs);
  frame.SetPane(IDD_PHOTO_MGR, viewer);
  frame.SetPane(IDD_PHOTO_LIST_DLG, list);
  frame.SetPane(IDD_MEDIA_LIST_DLG, media);
  viewer->SetTabContainer(tabs);
  list->SetTabContainer(tabs);
  media->SetTabContainer(tabs);
  g_viewer = viewer;
  g_list = list;
  g_media = media;
  RegisterHandlers(target);
  // After a change of the interface language the panes relabel themselves
  // once the frame has.
  static bool chained = false;
  // The reset is added once per process. It captures nothing and reads the globals when it runs,
  // so it also serves panes made by a later call.
  if (!chained) {
    chained = true;
    appAddLocalizedReset([] {
      if (g_viewer)
        g_viewer->ResetLocalizedResources();
      if (g_list)
        g_list->ResetLocalizedResources();
      if (g_media)
        g_media->ResetLocalizedResources();
    });
  }
}

void InstallPhotoUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  // The slot holds a getter, so the command object is looked up when somebody asks for it.
  SetCmdObjGetter(cmdSlotPhoto, []() -> cmdObj_V* { return g_PhotoCmdObj(); });
  // Empty until the list pane is made.
  photoUiSetSelectionFn(SelectedInListPane);

  PrjCmdHooks_S& prj = prjCmdHooks();
  prj.viewInGoogleEarth = [](int edge) {
    const bool ok = photoUiLib().ViewInGoogleEarth(edge);
    // Left-out photos are reported only after a successful run; a failure gets a message here only
    // when no KML viewer was found.
    if (ok)
      photoReportMissing(photoUiLib(), true);
    // Else the command would end with nothing to be seen.
    else if (photoUiLib().NoKmlViewer())
      AppMessageBox(LoadResText(IDS_NO_KML_VIEWER).GetBuffer(), MB_OK | MB_ICONWARNING);
    return ok;
  };
  prj.exportKMZ = [](const kyWChar* file, int edge, PrjCmdHooks_S::KmzProgress_T progress, void* data,
                     bool* denied, kyWStr_C* note) {
    // Both out parameters must be valid pointers. denied is written on every call and is true only
    // for a failed export the library marks as denied, while note is set on success alone and
    // otherwise keeps the caller's text. The missing photos are handed back as text here, not
    // shown in a box.
    const bool ok = photoUiLib().ExportKMZ(file, edge, progress, data, false);
    *denied = !ok && photoUiLib().KmzDenied();
    if (ok)
      *note = photoMissingText(photoUiLib(), true);
    return ok;
  };

  PhotoRunHooks_S& runs = photoRunHooks();
  runs.openFile = [](const kyWChar* path) { return ShellOpen(path); };
  runs.pause = PumpFor;

  uiAddFrameCommandInstaller(photoUiInstallFrame);
}
