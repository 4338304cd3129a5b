/*
 * Moves a logger's log through one stream: the bytes are written to it, then read back from its
 * start and decoded into points. DownloadLog picks the stream (a new file or memory), gets a probe
 * from the session, and lets ReadLog take over the probe's port or transport. ReadLog chooses the
 * reader from the model row and reports through its blocks flag which decoder fits the bytes.
 * Decoding and import run only after a read that returned DEVRES_OK.
 */
#include "DeviceLogDownload.h"

#include <cerrno>
#include <ctime>
#include <memory>

#include "CLogDataReader.h"
#include "DeviceModel.h"
#include "LogDecoder.h"
#include "LogMemoryDownload.h"

namespace {

// How many "_n" names are tried before giving up on a copy.
constexpr int kMaxCopySuffix = 1000;
constexpr size_t kMemoryGrowBy = 1024;

// For a port that an engine or reader refused in Attach: it was not taken over, so it still has to
// be closed and freed here. Null is accepted because the transport path never obtains a port.
void CloseAndDelete(CSerialPort* port)
{
  if (!port)
    return;
  port->Close();
  delete port;
}

// The log of the logger the search found into the sink (a raw copy or
// memory), through the reader the model needs. blocks tells whether the block
// reader read it.
DeviceResult ReadLog(CDeviceSession& session, CDeviceProbe& probe, LogStream& sink, kyAStr_C& deviceName,
                     DeviceSettings_S* settingsOut, bool& blocks)
{
  const DeviceModel_S* row = FindDeviceModel(probe.GetVendorType(), probe.GetModelId());
  if (!row)
    return DEVRES_UNSUPPORTED;
  const bool wrapped = row->wrappedFamily != 0;
  if (row->mtkLogFamily || wrapped) {
    CLoggerProtocol engine(session.vendorType, probe.GetPortNumber(), probe.GetBaud());
    // Must come before the attach, as the handlers may be changed only while nothing is attached.
    engine.SetReplyHandlers(LogDownloadMainReplies(), LogDownloadWrappedReplies());
    if (session.Trace())
      engine.SetTrace(session.Trace());
    CSerialPort* port = nullptr;
    int attached;
    if (session.transport) {
      probe.Close();  // the probe lets go of the transport
      attached = engine.AttachTransport(session.transport, probe.GetModelId(), wrapped);
    } else {
      port = probe.ReleasePort();
      attached = wrapped ? engine.AttachWrapped(port, probe.GetModelId()) : engine.Attach(port, probe.GetModelId());
    }
    if (attached != 0) {
      CloseAndDelete(port);
      return DEVRES_NO_CONNECTION;
    }
    DeviceSettings_S settings;
    const DeviceResult r = wrapped ? DownloadLogWrapped(engine, sink, settings, session.progress, deviceName)
                                   : DownloadLogMemory(engine, sink, settings, session.progress, deviceName);
    // Copied whatever the result, so the caller also gets what was read before a failure.
    if (settingsOut)
      settingsOut->CopyFrom(settings);
    return r;
  }
  if (session.vendorType == VENDOR_VYN && row->id == CLogDataReader::kModelId) {
    CLogDataReader reader(session.vendorType, probe.GetPortNumber(), probe.GetBaud());
    CSerialPort* port = probe.ReleasePort();
    if (reader.Attach(port, row->id) != 0) {
      CloseAndDelete(port);
      return DEVRES_NO_CONNECTION;
    }
    // Tells DownloadLog to use DecodeLogDataBlocks; the flag matters only when the read succeeds.
    blocks = true;
    return reader.ReadAllBlocks(sink, session.progress);
  }
  return DEVRES_UNSUPPORTED;
}

}  // namespace

bool CreateRawCopy(const kyWChar* prefix, int64_t now, LogFileStream& file, kyWStr_C& path)
{
  const time_t t = static_cast<time_t>(now);
  std::tm local{};
  // localtime_r need not read the time zone setting itself, so it is loaded first.
  tzset();
  if (!localtime_r(&t, &local))
    return false;
  kyWStr_C base;
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 at 14:07:09 gives
  // "20240305_140709" after the prefix.
  base.Format(u"%s%04d%02d%02d_%02d%02d%02d", prefix ? prefix : u"", local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  kyWStr_C name;
  // Tries the plain name first, then "_1" up to "_999".
  for (int n = 0; n < kMaxCopySuffix; ++n) {
    if (n == 0)
      name.Format(u"%s.bin", base);
    else
      name.Format(u"%s_%d.bin", base, n);
    if (file.Open(name.GetBuffer(), LogFileStream::kCreateNew)) {
      path = name;
      return true;
    }
    // Only a name already taken is worth another number; other errors end the search at once.
    if (file.GetError() != EEXIST)
      return false;
  }
  return false;
}

DeviceResult DownloadLog(CDeviceSession& session, const kyWChar* rawCopyPrefix, DeviceSettings_S* settings,
                         const LogImportFn& import, kyWStr_C* rawCopyPath)
{
  DeviceProgress_S& progress = session.progress;
  // A starting value of 100 lets the check at the end send a closing report only if a later step
  // moved pos.
  progress.pos = 100;

  LogFileStream copy;
  LogMemoryStream memory(kMemoryGrowBy);
  LogStream* sink = &memory;
  kyWStr_C copyPath;
  if (rawCopyPrefix && *rawCopyPrefix && CreateRawCopy(rawCopyPrefix, static_cast<int64_t>(time(nullptr)), copy, copyPath))
    sink = &copy;
  // Set before the search, so the caller learns of the copy even when no logger is found.
  if (rawCopyPath)
    *rawCopyPath = copyPath;

  DeviceResult result = DEVRES_OK;
  std::unique_ptr<CDeviceProbe> probe(session.FindDevice(result));
  if (probe) {
    progress.SetRange(10, 90);
    kyAStr_C deviceName;
    bool blocks = false;
    result = ReadLog(session, *probe, *sink, deviceName, settings, blocks);
    probe.reset();
    sink->Flush();

    if (result == DEVRES_OK) {
      progress.SetRange(90, 100);
      LogPointBuffer points;
      // The read left the stream at its end; the decoders need it from the first byte.
      sink->Seek(0);
      if (blocks) {
        if (DecodeLogDataBlocks(*sink, points) == 0)
          result = DEVRES_NO_DATA;
      } else {
        LogDecoder decoder(sink, false);
        // A log in the unread layout is not an empty one: say which it is.
        if (decoder.DecodeBinaryLog(points) == 0 && decoder.SawLowPrecisionLayout())
          result = DEVRES_UNREAD_LAYOUT;
      }
      if (result == DEVRES_OK)
        result = points.GetCount() == 0 ? DEVRES_NO_DATA : (import ? import(points, deviceName, progress) : DEVRES_OK);
    }
  }

  // Closed only now because the decoders read from the copy itself.
  if (copy.IsOpen()) {
    copy.Flush();
    copy.Close();
  }
  if (progress.pos != 100) {
    progress.pos = 100;
    progress.Report(DEVPROG_READ_LOG);
  }
  return result;
}
