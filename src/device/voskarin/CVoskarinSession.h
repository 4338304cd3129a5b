// The VOSKARIN device connection: a value a caller builds for one operation.
// It finds the receiver (a fixed port or a search of the "Prolific" USB-serial
// ports), holds its packet link for the operation and releases it after, and
// turns the receiver's 32-byte track records (from its memory, a capture file
// or a track file) into tracks of the project.
#pragma once

#include <cstdint>
#include <vector>

#include "CDeviceLineSession.h"
#include "CVoskarinLink.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "kyAStr.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyWStr.h"

class CDestItem;
class CDestMgr;
class qelProj_C;
struct LogImportTarget_S;

// One decoded 32-byte track record.
struct VoskarinTrackRecord_S {
  uint32_t packedTime = 0;
  int32_t latitude = 0;   // 1e-7 degrees
  int32_t longitude = 0;  // 1e-7 degrees
  int32_t altitude = 0;   // centimetres
  uint16_t speed = 0;     // centimetres per second
};

void VoskarinReadRecord(const uint8_t* bytes, VoskarinTrackRecord_S& rec);
void VoskarinWriteRecord(const VoskarinTrackRecord_S& rec, uint8_t* bytes);
// Packed UTC time: ((year - 2000) * 12 + month) << 22 | day << 17 | hour << 12 | minute << 6 | second.
uint32_t VoskarinPackTime(int year, int month, int day, int hour, int minute, int second);
// False for 0 and for fields that form no calendar time.
bool VoskarinUnpackTime(uint32_t packed, kyFileTime_S& time);

class CVoskarinSession : public CDeviceLineSession<CVoskarinLink> {
public:
  // The receiver sits behind a "Prolific" USB-serial cable.
  CVoskarinSession() : CDeviceLineSession({u"Prolific"}, false) {}

  DeviceResult ReadSettings(DeviceSettings_S& settings);
  DeviceResult WriteSettings(DeviceSettings_S& wanted);
  DeviceResult DownloadLog(qelProj_C* proj, kyPtrList_C& created, int gapMinutes, DeviceSettings_S* out = nullptr);
  DeviceResult ClearLog();

  // kind 0: capture file, 1: track file; any other kind is returned as is.
  DeviceResult ImportLogFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path, int gapMinutes, int kind);
  DeviceResult ImportCaptureFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path, int gapMinutes);
  DeviceResult ImportTrackFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path, int gapMinutes);
  // Into the project's route type (and its "Place Mark" type for POIs).
  DeviceResult ImportTrack(qelProj_C* proj, const VoskarinBytes& records, const kyAStr_C& prefix,
                           kyPtrList_C& created, int gapMinutes);
  DeviceResult ImportTrack(const LogImportTarget_S& target, const VoskarinBytes& records, const kyAStr_C& prefix,
                           kyPtrList_C& created, int gapMinutes);

  // Destinations and routes (VoskarinDestTransfer.cpp). Upload replaces the
  // device's lists by the first 1000 items and 20 routes; download adds
  // destinations and routes; delete empties both lists of the device.
  DeviceResult UploadDestinations(CDestMgr& mgr, const std::vector<CDestItem*>& items);
  DeviceResult DownloadDestinations(CDestMgr& mgr);
  DeviceResult DeleteDestinations();

private:
  // The records a capture or track file held, into the project (the second
  // half of the progress).
  DeviceResult i_ImportFileRecords(qelProj_C* proj, const VoskarinBytes& records, const kyAStr_C& prefix,
                                   kyPtrList_C& created, int gapMinutes);
};
