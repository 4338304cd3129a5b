/*
 * Carries out the photo commands, whether called from the user interface or by name with JSON
 * arguments. The e_ functions in kPhotoTable unpack the arguments for the methods of
 * photoCmdObj_C, so both ways run the same code. A method enters a command scope, logs the call,
 * works on the library given by photoUiLib, tells the user what was left out where that can
 * happen, and fires events under the object's own id. The argument names it logs are those the e_
 * functions read, so a change to one side needs the same change on the other.
 */
#include "photoCmdObj.h"

#include <QTabWidget>

#include "CEventTrigger.h"
#include "CMainFrame.h"
#include "CMedia.h"
#include "CPDlg.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "photoProject.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"

namespace {

// Null means the global photo manager. The pointer is just stored, not owned, so a library set
// here has to outlive its use.
CPhotoManager* g_lib = nullptr;

// The right dock's pages the add commands bring to the front.
constexpr int kPhotoListPage = 3;
constexpr int kMediaListPage = 4;

// The answer when there is nothing to act on: a default result, stored in the registry as well so
// that it replaces that of the command before.
CmdResult_S Empty()
{
  CmdResult_S r;
  g_CmdRegistry()->SetResult(r.status, r.result);
  return r;
}

// The answer of a command that ran: an object whose member "return" holds the text "true". It says
// that the command went through, not that it changed something; a cancelled run ends here too.
CmdResult_S Done()
{
  CmdResult_S r;
  r.status = CmdDone;
  r.result.SetObject();
  r.result.SetMember(u"return", new kyJson_C(u"true"));
  g_CmdRegistry()->SetResult(r.status, r.result);
  return r;
}

// Returns an array made with new; the callers hand it to SetMember and do not delete it.
kyJson_C* PathArray(const std::vector<kyWStr_C>& paths)
{
  auto* array = new kyJson_C();
  array->SetArray();
  for (const kyWStr_C& p : paths)
    array->Append(new kyJson_C(p.GetBuffer()));
  return array;
}

// With now the dialog is up before the work starts, not after the delay.
void StartRunner(CPDlgRunner& runner, unsigned title, bool now = false)
{
  const kyWStr_C text = LoadResText(title);
  runner.SetTitle(text.GetBuffer());
  runner.SetCancelText(LoadResText(IDS_BUTTON_CANCEL).GetBuffer());
  runner.SetText(1, text.GetBuffer());
  runner.SetPosRange(0, 100);
  if (now)
    runner.StartNow();
  else
    runner.Start();
}

}  // namespace

// Empty when no photo is missing, which callers use as the test for whether there is something to
// say.
kyWStr_C photoMissingText(const CPhotoManager& lib, bool listedToo)
{
  std::vector<kyWStr_C> names;
  const int count = lib.CollectMissing(names, listedToo);
  return count > 0 ? LoadCountAndNames(IDS_MISSING_PHOTOS_LEFT_OUT, count, names) : kyWStr_C();
}

void photoReportMissing(const CPhotoManager& lib, bool listedToo)
{
  const kyWStr_C text = photoMissingText(lib, listedToo);
  if (!text.IsEmpty())
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONWARNING);
}

namespace {

// One message for what a folder scan or the chosen files did not add: the
// files the project could not take (and why), the photo and media files it
// could not read with their count and first names, the files of no kind the
// program takes, the FIFOs and devices under photo and media names, then the
// folders it could not read.
void ReportUnreadable(const CPhotoManager& lib)
{
  // The sections below are gathered into one text, each starting on a new line when something
  // stands before it, so the user gets a single message box or none at all.
  kyWStr_C text;
  if (lib.GetUnrecordedCount() > 0) {
    text = LoadCountAndNames(IDS_UNRECORDED_PHOTOS, lib.GetUnrecordedCount(), lib.GetUnrecordedNames());
    // The note about the full disk belongs to the files named just above it, so it is added within
    // that section.
    if (lib.UnrecordedLackedRoom()) {
      text.Append(u"\n");
      text.AppendStr(LoadResText(IDS_ERR_DISK_FULL));
    }
  }
  if (lib.GetUnreadableCount() > 0) {
    if (!text.IsEmpty())
      text.Append(u"\n");
    const kyWStr_C unread = LoadCountAndNames(IDS_UNREADABLE_PHOTOS, lib.GetUnreadableCount(), lib.GetUnreadableNames());
    text.Append(unread.GetBuffer());
  }
  if (lib.GetUnknownKindCount() > 0) {
    if (!text.IsEmpty())
      text.Append(u"\n");
    const kyWStr_C kinds = LoadCountAndNames(IDS_UNKNOWN_MEDIA_KINDS, lib.GetUnknownKindCount(), lib.GetUnknownKindNames());
    text.Append(kinds.GetBuffer());
  }
  if (lib.GetNotAFileCount() > 0) {
    if (!text.IsEmpty())
      text.Append(u"\n");
    text.AppendStr(LoadCountAndNames(IDS_NOT_REGULAR_FILES, lib.GetNotAFileCount(), lib.GetNotAFileNames()));
  }
  if (lib.GetUnreadableFolderCount() > 0) {
    if (!text.IsEmpty())
      text.Append(u"\n");
    const kyWStr_C folders =
        LoadCountAndNames(IDS_UNREADABLE_PHOTO_FOLDERS, lib.GetUnreadableFolderCount(), lib.GetUnreadableFolders());
    text.Append(folders.GetBuffer());
  }
  if (!text.IsEmpty())
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
}

// One message for the photos a geotag run could not write (the photo's
// name when it is one, else their count and first names) and those it left
// out because their files are missing.
void ReportUnsaved(const CPhotoManager& lib)
{
  kyWStr_C text;
  // The name list is checked as well as the count, because its first entry is read below.
  if (lib.GetUnsavedCount() == 1 && !lib.GetUnsavedNames().empty()) {
    text = LoadResText(IDS_UNSAVED_GPS_PHOTO);
    FillName(text, lib.GetUnsavedNames()[0].GetBuffer());
  } else if (lib.GetUnsavedCount() > 1)
    text = LoadCountAndNames(IDS_UNSAVED_GPS_PHOTOS, lib.GetUnsavedCount(), lib.GetUnsavedNames());
  const kyWStr_C missing = photoMissingText(lib, false);
  if (!missing.IsEmpty()) {
    if (!text.IsEmpty())
      text.Append(u"\n");
    text.AppendStr(missing);
  }
  if (!text.IsEmpty())
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
}

void ShowDataPage(int page)
{
  if (CMainFrame* frame = GetMainFrame())
    if (QTabWidget* tabs = frame->GetRightTabs())
      tabs->setCurrentIndex(page);
}

// Compares the library's counts with those taken before the work. From 10 photos to 12 with the
// media unchanged, just PhotoChange is sent and the photo page comes up. If both kinds grew, both
// events go out but the photo page wins. If neither did, no event is sent and the user stays on
// the present page.
void FireAdded(int32_t sender, int photosBefore, int mediaBefore)
{
  CPhotoManager& lib = photoUiLib();
  CEventTrigger& bus = CEventTrigger::g_EventTrigger();
  const bool photos = lib.GetPhotoCount() > photosBefore;
  const bool media = lib.GetMediaCount() > mediaBefore;
  if (photos)
    bus.Fire<PhotoChange>(sender, 0);
  if (media)
    bus.Fire<MediaChange>(sender, 0);
  if (photos)
    ShowDataPage(kPhotoListPage);
  else if (media)
    ShowDataPage(kMediaListPage);
}

// The placemark must not be null, as its key is read here without a check.
void FirePlacemarkChanged(int32_t sender, qelPOI_C* placemark)
{
  evDBModified_S ev{DBModRecord, placemark->GetKey(), 0};
  CEventTrigger::g_EventTrigger().Fire<DBModified>(sender, ev);
}

// Takes the strings out of a JSON array member. A missing member or one of another type gives an
// empty list, and entries that are not strings are skipped.
std::vector<kyWStr_C> ArgPaths(kyJson_C* args, const kyWChar* name)
{
  std::vector<kyWStr_C> paths;
  kyJson_C* m = (args && args->GetType() == kyJT_Object) ? args->GetMember(name) : nullptr;
  if (m && m->GetType() == kyJT_Array)
    for (const kyJson_C* e : *m->GetArray())
      if (e->GetType() == kyJT_String) {
        // The buffer from ToString belongs to this code and has to be released with kyFree once
        // the path has been made from it.
        kyWChar* text = e->ToString(u"", false);
        paths.emplace_back(text);
        kyFree(text);
      }
  return paths;
}

// ---- Entry functions of the command table --------------------------------------

CmdResult_S e_AddPhotoFromFolder(kyJson_C* args)
{
  return g_PhotoCmdObj()->AddPhotoFromFolder(cmdArgText(args, u"folderName").GetBuffer());
}

CmdResult_S e_AddPhotoFromFiles(kyJson_C* args)
{
  return g_PhotoCmdObj()->AddPhotoFromFiles(ArgPaths(args, u"fileNameList"));
}

// A name the library does not know ends in the empty result, before anything is logged or changed.
CmdResult_S e_RemovePhoto(kyJson_C* args)
{
  CPhoto* photo = photoUiLib().FindPhoto(cmdArgText(args, u"photoName").GetBuffer());
  return photo ? g_PhotoCmdObj()->RemovePhoto(photo) : Empty();
}

CmdResult_S e_AttachPhoto(kyJson_C* args)
{
  qelProj_C* proj = photoActiveProj();
  // The object is asked for by the POI type, which is what the cast below relies on. Null passes
  // through, and AttachPhoto turns it down.
  qelObj_C* obj = proj ? proj->GetObject(qelUT_POI, cmdArgInt(args, u"placemarkId")) : nullptr;
  return g_PhotoCmdObj()->AttachPhoto(static_cast<qelPOI_C*>(obj), ArgPaths(args, u"photoAry"));
}

CmdResult_S e_DetachPhoto(kyJson_C* args)
{
  std::vector<CPhoto*> photos;
  // Paths that match no photo are dropped; if none is left, DetachPhoto gives the empty result.
  for (const kyWStr_C& p : ArgPaths(args, u"photoAry"))
    if (CPhoto* photo = photoUiLib().FindPhoto(p.GetBuffer()))
      photos.push_back(photo);
  return g_PhotoCmdObj()->DetachPhoto(photos);
}

CmdResult_S e_PhotoGeoTag(kyJson_C*)
{
  return g_PhotoCmdObj()->PhotoGeoTag();
}

CmdResult_S e_UploadPhoto2Flickr(kyJson_C*)
{
  return Empty();
}

CmdResult_S e_ShiftPhotoTime(kyJson_C* args)
{
  // "+:d:h:m:s"; missing parts read as 0.
  const kyWStr_C period = cmdArgText(args, u"timePeriod");
  kyWChar** parts = nullptr;
  const int count = period.Split(u":", parts);
  int32_t numbers[4] = {0, 0, 0, 0};
  // Minus unless the first part is exactly "+"; an empty period therefore means minus with four
  // zeros.
  bool plus = false;
  if (count > 0)
    plus = kyWStr_C(parts[0]) == u"+";
  // Part 0 is the sign, so part i goes to numbers[i - 1] and parts after the fifth are ignored.
  // "+:0:1:30" gives 0 days, 1 hour, 30 minutes and, as the last part is missing, 0 seconds.
  for (int i = 1; i < count && i < 5; ++i)
    numbers[i - 1] = kyWStr_C(parts[i]).ToInt();
  kyWStr_C::FreeSplit(parts);
  const kyWStr_C ruleText = cmdArgText(args, u"shiftPhotoRule");
  // Stays 0, which means all photos, for a missing rule and for a text other than the two below.
  int rule = 0;
  kyWStr_C camera;
  if (ruleText == u"selPhotos") {
    rule = 1;
  } else if (ruleText == u"byCamera") {
    rule = 2;
    camera = cmdArgText(args, u"cameraName");
  }
  return g_PhotoCmdObj()->ShiftPhotoTime(rule, camera.GetBuffer(), plus, numbers[0], numbers[1], numbers[2],
                                         numbers[3]);
}

// The names by which the commands are called. The methods log themselves under the same names.
const kyCmdTableRow_S kPhotoTable[] = {
    {u"addPhotoFromFolder", e_AddPhotoFromFolder},
    {u"addPhotoFromFiles", e_AddPhotoFromFiles},
    {u"removePhoto", e_RemovePhoto},
    {u"attachPhoto", e_AttachPhoto},
    {u"detachPhoto", e_DetachPhoto},
    {u"photoGeoTag", e_PhotoGeoTag},
    {u"uploadPhoto2Flickr", e_UploadPhoto2Flickr},
    {u"shiftPhotoTime", e_ShiftPhotoTime},
};

}  // namespace

bool photoCmdObj_C::s_registered = false;

// Asked anew at each use and not kept in a static, so a library set by photoUiSetLib takes effect
// from the next call on.
CPhotoManager& photoUiLib()
{
  return g_lib ? *g_lib : CPhotoManager::g_PhotoMgr();
}

void photoUiSetLib(CPhotoManager* lib)
{
  g_lib = lib;
}

PhotoUiHooks_S& photoUiHooks()
{
  // Built at the first call, so the hooks can be set before other global objects of the program
  // are ready.
  static PhotoUiHooks_S hooks;
  return hooks;
}

void photoUiSetSelectionFn(PhotoSelectionFn_T fn)
{
  photoUiHooks().selectedPhotos = fn;
}

std::vector<CPhoto*> photoUiSelectedPhotos()
{
  return photoUiHooks().selectedPhotos();
}

// The callback the library calls during long work; data is the CPDlgRunner or null. Returning
// false asks the library to stop, which happens once the user has cancelled. Without a runner the
// work goes on with nothing shown.
bool photoCmdProgress(int percent, const kyWChar* text, void* data)
{
  auto* runner = static_cast<CPDlgRunner*>(data);
  if (!runner)
    return true;
  if (runner->IsCancelled())
    return false;
  runner->SetText(2, text);
  runner->SetPos(percent);
  return true;
}

photoCmdObj_C* g_PhotoCmdObj()
{
  static photoCmdObj_C obj;
  return &obj;
}

photoCmdObj_C::photoCmdObj_C()
{
  // Only an id to send with: the object's own events never come back.
  m_events.Subscribe(nullptr);
}

void photoCmdObj_C::RegisterCommands()
{
  RegisterOnce(s_registered, static_cast<int>(sizeof kPhotoTable / sizeof kPhotoTable[0]), kPhotoTable);
}

CmdResult_S photoCmdObj_C::AddPhotoFromFolder(const kyWChar* folder)
{
  // Held until the method returns, so it also covers the message box and the events. If it cannot
  // be entered, the method gives back a default result without storing it in the registry.
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  args.SetMember(u"folderName", new kyJson_C(folder ? folder : u""));
  g_CmdRegistry()->LogCall(u"addPhotoFromFolder", &args);
  CPhotoManager& lib = photoUiLib();
  // Taken before the scan, since FireAdded tells from the difference what was added.
  const int photos = lib.GetPhotoCount(), media = lib.GetMediaCount();
  {
    // The inner scope takes the progress dialog down before ReportUnreadable opens its message
    // box.
    CPDlgRunner runner;
    StartRunner(runner, IDS_ADD_PHOTOS);
    lib.AddPhotosFromFolder(folder ? folder : u"", true, photoCmdProgress, &runner);
    // Sorting and binding also run after a cancel, as the photos added up to then stay in the
    // library.
    lib.SortPhotos();
    lib.AutoBind();
  }
  ReportUnreadable(lib);
  FireAdded(m_events.Id(), photos, media);
  return Done();
}

CmdResult_S photoCmdObj_C::AddPhotoFromFiles(const std::vector<kyWStr_C>& paths)
{
  if (paths.empty())
    return Empty();
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  args.SetMember(u"fileNameList", PathArray(paths));
  g_CmdRegistry()->LogCall(u"addPhotoFromFiles", &args);
  CPhotoManager& lib = photoUiLib();
  const int photos = lib.GetPhotoCount(), media = lib.GetMediaCount();
  {
    // The wait cursor ends with this scope, before a message box may ask for a click.
    CWaitCursor wait;
    lib.AddPhotoFiles(paths);
    lib.SortPhotos();
    lib.AutoBind();
  }
  ReportUnreadable(lib);
  FireAdded(m_events.Id(), photos, media);
  return Done();
}

CmdResult_S photoCmdObj_C::RemovePhoto(CPhoto* photo)
{
  if (!photo)
    return Empty();
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  // The path is read before the removal, after which the photo must not be used.
  args.SetMember(u"photoName", new kyJson_C(photo->GetOrgPath().GetBuffer()));
  g_CmdRegistry()->LogCall(u"removePhoto", &args);
  // Kept as a key: the library may delete an emptied automatic placemark.
  const qelObjKey_S placemark = photo->GetPlacemark() ? photo->GetPlacemark()->GetKey() : qelObjKey_S();
  photoUiLib().RemovePhoto(photo);
  // The key is looked up again after the removal; if the placemark went with the photo it gives
  // null, and no change is announced for it.
  if (auto* poi = qelResolveAs<qelPOI_C>(placemark, qelUT_POI))
    FirePlacemarkChanged(m_events.Id(), poi);
  m_events.Fire<PhotoChange>(1);
  return Done();
}

CmdResult_S photoCmdObj_C::AttachPhoto(qelPOI_C* placemark, const std::vector<kyWStr_C>& paths)
{
  if (!placemark || paths.empty())
    return Empty();
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  CWaitCursor wait;
  kyJson_C args;
  args.SetObject();
  args.SetMember(u"placemarkId", new kyJson_C(static_cast<int>(placemark->GetID())));
  args.SetMember(u"photoAry", PathArray(paths));
  g_CmdRegistry()->LogCall(u"attachPhoto", &args);
  CPhotoManager& lib = photoUiLib();
  // A path for which the library gives no photo is skipped, and the rest are still attached.
  for (const kyWStr_C& p : paths)
    if (CPhoto* photo = lib.AddPhoto(p.GetBuffer()))
      photo->SetPlacemark(placemark, true);
  lib.SortPhotos();
  m_events.Fire<PhotoChange>(0);
  return Done();
}

CmdResult_S photoCmdObj_C::DetachPhoto(const std::vector<CPhoto*>& photos)
{
  if (photos.empty())
    return Empty();
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  std::vector<kyWStr_C> paths;
  // The log takes paths, not pointers, in the form in which e_DetachPhoto looks the photos up
  // again.
  for (CPhoto* p : photos)
    paths.push_back(p->GetOrgPath());
  kyJson_C args;
  args.SetObject();
  args.SetMember(u"photoAry", PathArray(paths));
  g_CmdRegistry()->LogCall(u"detachPhoto", &args);
  for (CPhoto* p : photos) {
    // Read before the detaching, which takes the link away; it is needed for the event that tells
    // listeners the placemark has changed.
    qelPOI_C* placemark = p->GetPlacemark();
    p->SetPlacemark(nullptr, false);
    if (placemark)
      FirePlacemarkChanged(m_events.Id(), placemark);
  }
  photoUiLib().SortPhotos();
  m_events.Fire<PhotoChange>(1);
  return Done();
}

CmdResult_S photoCmdObj_C::PhotoGeoTag()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  const kyJson_C none;
  g_CmdRegistry()->LogCall(u"photoGeoTag", &none);
  {
    // Up before the first photo: on a busy machine the first one (which may
    // start the resident exiftool) can take seconds.
    CPDlgRunner runner;
    StartRunner(runner, IDS_WRITING_GPS_INFO, true);
    photoUiLib().WriteGpsToPhotos(photoCmdProgress, &runner);
  }
  // Comes after the scope above, so the progress dialog is gone before the message appears.
  ReportUnsaved(photoUiLib());
  m_events.Fire<PhotoChange>(3);
  return Done();
}

CmdResult_S photoCmdObj_C::ShiftPhotoTime(int rule, const kyWChar* camera, bool plus, int32_t days, int32_t hours,
                                          int32_t minutes, int32_t seconds)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyWStr_C period;
  // The form e_ShiftPhotoTime takes apart again: plus with 0 days, 1 hour, 30 minutes and 0
  // seconds becomes "+:0:1:30:0".
  period.Format(u"%s:%d:%d:%d:%d", plus ? u"+" : u"-", days, hours, minutes, seconds);
  kyJson_C args;
  args.SetObject();
  args.SetMember(u"timePeriod", new kyJson_C(period.GetBuffer()));
  args.SetMember(u"shiftPhotoRule",
                 new kyJson_C(rule == 1 ? u"selPhotos" : rule == 2 ? u"byCamera" : u"allPhotos"));
  if (rule == 2)
    args.SetMember(u"cameraName", new kyJson_C(camera ? camera : u""));
  g_CmdRegistry()->LogCall(u"shiftPhotoTime", &args);

  CPhotoManager& lib = photoUiLib();
  CPDlgRunner runner;
  StartRunner(runner, IDS_SHIFTING_PHOTO_TIME);
  // Fired with null before any time changes, so listeners let go of the selected media item.
  m_events.Fire<MediaSelect>(evMediaSelect_S{nullptr});
  // The rule numbers are those of CShiftPhotoTimeDlg::m_nRule. An empty selection or an empty
  // camera name shifts nothing; it does not fall back to all photos.
  if (rule == 1) {
    kyPtrList_C list;
    for (CPhoto* p : photoUiSelectedPhotos())
      list.AddTail(p);
    if (list.GetCount() > 0)
      lib.ShiftPhotoTimes(&list, plus, days, hours, minutes, seconds, photoCmdProgress, &runner);
  } else if (rule == 2) {
    if (camera && *camera) {
      kyPtrList_C list;
      lib.GetCameraPhotos(&list, camera);
      lib.ShiftPhotoTimes(&list, plus, days, hours, minutes, seconds, photoCmdProgress, &runner);
    }
  } else {
    lib.ShiftAllTimes(plus, days, hours, minutes, seconds, photoCmdProgress, &runner);
  }
  // The shift may have changed which placemark suits a photo's time, so binding runs again,
  // whichever rule was used.
  lib.AutoBind();
  // Closed by hand because the runner lives until the end of the method and would otherwise still
  // be up behind the message box below.
  runner.Close();
  // Their times stay as they were: the user must learn which.
  if (rule != 1)
    photoReportMissing(lib, false);
  // Sent even when nothing was shifted or the user cancelled part of the way, since some times may
  // have changed by then. The empty key names no single record.
  evDBModified_S ev{DBModPhotoTimes, qelObjKey_S(), 0};
  m_events.Fire<DBModified>(ev);
  return Done();
}
