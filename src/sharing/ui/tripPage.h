// The trip page of a Facebook publishing run: an XHTML file carrying the
// selected tracks, the photos' placemarks and per-track summaries as script
// data, with every script and style sheet linked from the web application.
#pragma once

#include <functional>
#include <vector>

#include "kyWStr.h"
#include "sharingUiHooks.h"

class CPhoto;
class CPhotoManager;
class qelLine_C;
class qelProj_C;

// The summary array "gTrackSummaryDataAry": one object per track in order,
// the values formatted in the stored distance unit, times at the bias.
kyWStr_C fbGetTrackSummaryJson(const std::vector<qelLine_C*>& tracks, int displayBias);

// The page's language script below the web base.
kyWStr_C fbMapLanguageScript();
// The map page's language index (the web map's, through the installer).
inline decltype(SharingUiHooks_S::mapLanguageIndex)& fbMapLanguageIndex() { return sharingUiHooks().mapLanguageIndex; }

struct TripPageInput_S {
  kyWStr_C file;      // the page file to write
  kyWStr_C webBase;   // the hosted folder of the page's scripts
  kyWStr_C tripInfo;  // the trip's description
  std::vector<qelLine_C*> tracks;
  std::vector<CPhoto*> photos;
  qelProj_C* project = nullptr;  // the open project, or none
};

// Writes the page; false when it cannot be written.
bool fbPrepareGMapHtml(const TripPageInput_S& in, CPhotoManager& photos);
