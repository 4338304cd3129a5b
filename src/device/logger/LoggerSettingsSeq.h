// The settings read and write sequences of the logger protocol engine.
//
// A read asks the logger, model by model, only for what its row in the model
// table says it has, and fills one DeviceSettings_S. A write first reads the
// logger's current settings into a fresh record and then sends only what
// differs from them (some items are sent whatever they hold, as noted in the
// code). Each family has its pair: the main family (the MediaTek log commands)
// and the wrapped family of vendor type 3, model 20.
//
// Results: 0, 1 when no port is attached, 2 when a required exchange failed.
// Items whose failure does not matter leave their fields at the unknown value.
//
// Progress: each sequence reports its code (107 read, 109 write) at the
// caller's start position, a read the midpoint of the range after the
// proprietary items, and both the maximum at the end. A write runs its read
// with a silent progress record.
#pragma once

#include <cstdint>

#include "CLoggerProtocol.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"

DeviceResult ReadSettingsSeq(CLoggerProtocol& engine, DeviceSettings_S& settings, DeviceProgress_S& progress);
// May change the wanted record: a device name longer than 31 characters is cut
// to 31, and a time interval below 1 becomes 1 when neither distance nor speed
// is set either.
DeviceResult WriteSettingsSeq(CLoggerProtocol& engine, DeviceSettings_S& wanted, DeviceProgress_S& progress);

DeviceResult ReadSettingsWrapped(CLoggerProtocol& engine, DeviceSettings_S& settings, DeviceProgress_S& progress);
DeviceResult WriteSettingsWrapped(CLoggerProtocol& engine, DeviceSettings_S& wanted, DeviceProgress_S& progress);

// Whether the logger speaks the "PZEVWexlanB" items (vendor type 5, models 9 to 11).
bool IsWexlanLogger(int vendorType, int modelId);

// The schedule texts as the logger sends and takes them, without the address.
//
// Dated: the entry count, then ",yyyymmdd,hhmmss,value" per entry. The
// logger's date and time are local time in both directions, so an entry read
// and written back keeps its instant.
kyAStr_C FormatDatedSchedule(const LogSchedule_S& schedule);
// Appends the entries of a dated text (year above 2000 only, seconds dropped)
// while the list has room.
void ParseDatedSchedule(const char* text, LogSchedule_S& schedule);
// Weekly: the total number of weekdays selected, then ",days,hhmm,value" for
// every entry with at least one weekday (days: the digits 0-6 in order).
kyAStr_C FormatWeeklySchedule(const LogSchedule_S& schedule);
// Appends every complete entry with at least one weekday while the list has
// room; the first field is not used.
void ParseWeeklySchedule(const char* text, LogSchedule_S& schedule);
