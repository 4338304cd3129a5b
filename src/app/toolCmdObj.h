// The options command object: "toolOptions" takes a whole set of options,
// records it, stores each value in the options store and applies it to the
// running program. The Options dialog's OK calls it; a replayed record
// reaches it through its entry function.
#pragma once

#include <cstdint>

#include "cmdObj.h"
#include "evSubscription.h"
#include "kyWStr.h"

struct ToolOptions_S {
  int32_t unit = 0;                   // 0 metric, 1 imperial
  int32_t latlng = 0;                 // 0 degrees-minutes-seconds, 1 decimal degrees
  int32_t separateTrackInterval = 0;
  int32_t separateTrackUnit = 0;      // 0 minutes, 1 seconds; not recorded
  kyWStr_C photoTimeZone;             // standard name of a time zone
  bool photoDaylightSaving = false;   // not recorded
  int32_t maxPhotoDiffTime = 0;       // minutes
  int32_t groupPhotoDistance = 0;     // metres
  kyWStr_C flickrAccount;             // a Flickr user name
  int32_t kmzMaxPhotoEdgeSize = 0;    // pixels
  bool chinaGoogleMap = false;
  int32_t mapServerId = 0;            // not recorded
  bool preloadDestFile = false;       // recorded, not stored
  uint16_t displayLanguage = 0;
};

class toolCmdObj_C : public cmdObj_V {
public:
  toolCmdObj_C();
  ~toolCmdObj_C() override;
  void RegisterCommands() override;

  // Always succeeds.
  CmdResult_S ToolOptions(const ToolOptions_S& options);

  // The options a record's argument value stands for. The record does not
  // carry the track-split unit, photo daylight saving and map server; those
  // keep their stored values.
  static ToolOptions_S FromArgs(const kyJson_C* args);
  // The recorded argument value of a set of options.
  static void ToArgs(const ToolOptions_S& options, kyJson_C& args);

private:
  evSubscription_C m_events;
  static bool s_registered;
};

toolCmdObj_C* g_ToolCmdObj();
