// Download of a logger's log memory, byte for byte, into a seekable stream
// (the raw copy of the log download, or memory when no copy can be kept).
//
// The memory is read in chunks of 0x8000 bytes. The main family asks with
// PMTK182,7,<address>,<size> and gets sixteen PMTK182,8,<address>,<data>
// replies of 2048 bytes, then the acknowledgement PMTK001,182,7,3; the reader
// thread decodes each data reply as it arrives and appends it to the engine's
// chunkBuffer, so the calling thread only sees the chunk whole. When data is
// missing the rest of the chunk is asked for again from the first missing
// address. The wrapped family asks with PZEV182,7 and gets 128-byte PZEV182,8
// replies (or the main family's replies).
//
// The main family may switch the link to 460800 or 921600 baud for the
// transfer (firmware that can), and reads the rest of the memory too when the
// logger has wrapped around and overwritten its oldest data.
//
// The chunk fields of the engine are shared with its reader thread: the
// reader appends only while the chunk's wait state stands, under a lock the
// calling thread also takes when it reads or clears them.
#pragma once

#include <cstdint>

#include "CLoggerProtocol.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "LogStream.h"

// Chunk geometry and the waits of a chunk read.
enum : uint32_t { kLogChunkSize = 0x8000 };
constexpr int kChunkTimeoutMs = 12000;
constexpr int kChunkTries = 10;

// The reply handlers of a download: the catalogue's, plus the data replies
// and acknowledgements of a chunk read.
const LoggerReplyHandlers_S* LogDownloadMainReplies();
const LoggerReplyHandlers_S* LogDownloadWrappedReplies();
// Restarts the attached engine's reader with the download handlers (the
// port stays open). 1 without a port, else 0.
int UseLogDownloadReplies(CLoggerProtocol& engine);

// Reads the logger's settings (silently), then its memory into `file`.
// 0, 3 when a chunk of the memory or the settings could not be read, 12 when
// the progress callback cancelled, or the failure of the speed change. Every wait of the download, the settings read's included, asks
// the progress record's cancel query on each poll and ends at once with 12
// when it says so. deviceName gets the logger's name when it has one. Uses
// the download handlers itself.
DeviceResult DownloadLogMemory(CLoggerProtocol& engine, LogStream& file, DeviceSettings_S& settings,
                               DeviceProgress_S& progress, kyAStr_C& deviceName);
DeviceResult DownloadLogWrapped(CLoggerProtocol& engine, LogStream& file, DeviceSettings_S& settings,
                                DeviceProgress_S& progress, kyAStr_C& deviceName);

// One chunk at `address` appended to the file: 0, 3 when it could not be
// completed (ten re-requests without progress, or at once when the line has
// gone: a logger pulled out) or did not add up, 12 when the
// engine's cancel check said so while it waited. The engine must run the
// download handlers.
int ReadLogChunk(CLoggerProtocol& engine, uint32_t address, LogStream& file);
int ReadLogChunkWrapped(CLoggerProtocol& engine, uint32_t address, LogStream& file);

// The last address the main family reads for the used bytes: the sector
// after the one being written, so that a wrap-around shows.
uint32_t LogDownloadLastAddress(uint32_t memoryUsed, uint32_t memorySize);

// Whether the firmware can take the fast transfer: "B-core_" from version
// 1.1, "M-core_" and "Mcore_" from 2.0, and every "GL-Jomira". The version is
// read from the text after as many characters as the marker has.
bool IsFastDownloadFirmware(const char* firmware);
