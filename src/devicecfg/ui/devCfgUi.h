// The windows of the device configuration and log commands in the program:
// the installer that puts them in place, and the seams through which they
// reach windows of other parts (the track selection dialog, the speed and
// compass gauges) until those are wired in.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "devCfgHooks.h"

class qelLine_C;

// The configuration windows' memory line ("??" in place of an unknown figure).
QString devMemoryUsedText(int percent, bool unknown);

// Once per process, before the main frame is made: the logger command object
// in its command slot, the hooks of the commands (progress dialog, login
// dialog, track selection, track list page) and the File menu's device
// commands (32995, 32998, 32996, 32997, 33045, 33034). Later calls change
// nothing.
void InstallDeviceCfgUi();

// The track selection dialog: the tracks, the prompt string id; false when
// cancelled, else one check state per track (0 clear, 1 ticked,
// 2 indeterminate).
typedef std::function<bool(const std::vector<qelLine_C*>& tracks, unsigned promptId, std::vector<int>& checks)>
    TrackSelector_T;
// Null puts the plain selector back: dialog 287 with one tickable row per
// track, all ticked.
void devSetTrackSelector(TrackSelector_T selector);
bool devSelectTracks(const std::vector<qelLine_C*>& tracks, unsigned promptId, std::vector<int>& checks);

// The live tracking panel's two gauges.
struct DevGauges_S {
  QWidget* speed = nullptr;    // takes the speed gauge's place (control 1227)
  QWidget* compass = nullptr;  // takes the compass gauge's place (control 1228)
  std::function<void(double kmh)> setSpeed;
  std::function<void(double degrees)> setHeading;
};
typedef std::function<DevGauges_S(QWidget* parent)> GaugeFactory_T;
// Null puts the plain gauges back (two labels showing the values).
void devSetGaugeFactory(GaugeFactory_T factory);
DevGauges_S devMakeGauges(QWidget* parent);

// The progress dialog of the device commands on CPDlgRunner.
std::unique_ptr<DevProgress_V> devMakeRunnerProgress();

// The main frame's "Config GPS..." command: login when asked, read the
// logger, run the configuration dialog; again after its Reset Device.
void devRunConfigCommand();
