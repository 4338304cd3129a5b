// The KESTORA device connection: a value a caller builds for one operation.
// It finds the device, holds its link for the operation, and turns the
// downloaded memory image (index table, POI area, track points) into POIs and
// tracks of the project.
#pragma once

#include <cstdint>
#include <vector>

#include "CDeviceLineSession.h"
#include "CKestoraLink.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "kyFileTime.h"
#include "kyPtrList.h"

class qelProj_C;
struct LogImportTarget_S;

// One 16-byte memory record.
struct KestoraRecord_S {
  kyFileTime_S time;
  double lon = 0, lat = 0, alt = 0;
  int speed = 0;  // km/h
};

// False for an empty record (first byte 0xFF) and for a time that forms no
// calendar date.
bool KestoraDecodeRecord(const uint8_t* bytes, KestoraRecord_S& rec);

class CKestoraSession : public CDeviceLineSession<CKestoraLink> {
public:
  // The USB-serial bridges the device comes with; a fixed port that does not
  // answer gives the link's own result.
  CKestoraSession()
      : CDeviceLineSession({u"CP210x USB to UART Bridge", u"Cycle Computer", u"STM Virtual COM",
                            u"STMicroelectronics Virtual COM"},
                           true)
  {
  }

  DeviceResult ReadSettings(DeviceSettings_S& settings);
  DeviceResult WriteSettings(const DeviceSettings_S& settings);
  DeviceResult DownloadLog(qelProj_C* proj, kyPtrList_C& created, int gapMinutes, DeviceSettings_S* out = nullptr);
  DeviceResult ClearLog();
  // Into the project's route type (and its "Place Mark" type for POIs).
  DeviceResult ImportTrack(qelProj_C* proj, const std::vector<uint8_t>& image, kyPtrList_C& created);
  DeviceResult ImportTrack(const LogImportTarget_S& target, const std::vector<uint8_t>& image, kyPtrList_C& created);
};
