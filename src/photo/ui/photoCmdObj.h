// The photo command object: "addPhotoFromFolder", "addPhotoFromFiles",
// "removePhoto", "attachPhoto", "detachPhoto", "photoGeoTag",
// "uploadPhoto2Flickr" (accepted, does nothing) and "shiftPhotoTime". Each
// method records its call, does the work through the photo library and
// answers {"return": "true"}; an empty result means nothing was done. The
// menus call the methods after asking the user; a replayed record reaches
// them through the table's entry functions.
#pragma once

#include <cstdint>
#include <vector>

#include "cmdObj.h"
#include "evSubscription.h"
#include "kyHook.h"
#include "kyWStr.h"

class CPhoto;
class CPhotoManager;
class qelPOI_C;

class photoCmdObj_C : public cmdObj_V {
public:
  photoCmdObj_C();
  void RegisterCommands() override;

  CmdResult_S AddPhotoFromFolder(const kyWChar* folder);
  CmdResult_S AddPhotoFromFiles(const std::vector<kyWStr_C>& paths);
  CmdResult_S RemovePhoto(CPhoto* photo);
  CmdResult_S AttachPhoto(qelPOI_C* placemark, const std::vector<kyWStr_C>& paths);
  CmdResult_S DetachPhoto(const std::vector<CPhoto*>& photos);
  CmdResult_S PhotoGeoTag();
  // rule: 0 all photos and media, 1 the photos selected in the photo grid,
  // 2 the photos of the camera model.
  CmdResult_S ShiftPhotoTime(int rule, const kyWChar* camera, bool plus, int32_t days, int32_t hours,
                             int32_t minutes, int32_t seconds);

  int32_t GetListenerId() const { return m_events.Id(); }

private:
  static bool s_registered;
  evSubscription_C m_events;
};

photoCmdObj_C* g_PhotoCmdObj();

// The library the photo windows and commands work on: the process's own, or
// the one a test sets (null goes back to the process's).
CPhotoManager& photoUiLib();
void photoUiSetLib(CPhotoManager* lib);

// The photos selected in the photo list pane's grid, in row order; the
// photo installer puts the pane's own in place.
#define PHOTO_UI_HOOKS_ENTRIES(X) X(selectedPhotos, std::vector<CPhoto*>())
struct PhotoUiHooks_S {
  KY_HOOKS("PhotoUiHooks_S", PHOTO_UI_HOOKS_ENTRIES)
};
PhotoUiHooks_S& photoUiHooks();
typedef std::vector<CPhoto*> (*PhotoSelectionFn_T)();
void photoUiSetSelectionFn(PhotoSelectionFn_T fn);
std::vector<CPhoto*> photoUiSelectedPhotos();

// The message for the photos a run or an export left out because their
// files are missing (empty when none), and a warning box with it. With
// listedToo the listed photos whose files went away count as well: the runs
// that report their own failures leave those to their own message.
kyWStr_C photoMissingText(const CPhotoManager& lib, bool listedToo);
void photoReportMissing(const CPhotoManager& lib, bool listedToo);

// The progress callback of the photo commands over a CPDlgRunner.
bool photoCmdProgress(int percent, const kyWChar* text, void* runner);
