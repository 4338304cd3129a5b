#include "CDeviceSession.h"

#include <memory>
#include <vector>

#include "DeviceOptions.h"
#include "LoggerReplies.h"
#include "PortDiscovery.h"

namespace {

// The USB-serial drivers of the loggers, searched in this order.
const kyWChar* const kLoggerDrivers[] = {
    u"CP210x USB to UART Bridge",
    u"GPS USB Serial Interface Driver",
    u"STM Virtual COM Port",
    u"PENDRAX Technology GPS Receiver",
};

constexpr int kMaxComPort = 254;

}  // namespace

CDeviceSession& CDeviceSession::Init(int vendor, bool scan, int port, DeviceProgressFn fn, void* userData)
{
  vendorType = vendor;
  autoScan = scan;
  comPort = port;
  progress.Init(fn, userData, 0, 100);
  baud = kDefaultBaud;
  return *this;
}

CDeviceSession& CDeviceSession::InitFromOptions(DeviceProgressFn fn, void* userData)
{
  const DeviceOptions_I& options = GetDeviceOptions();
  return Init(VENDOR_ZEV, options.GetGPSAutoScan(), options.GetGPSComPort(), fn, userData);
}

bool CDeviceSession::GetConnection(int& port, int& linkBaud, bool rescan)
{
  bool found = true;
  if (autoScan && rescan) {
    DeviceResult result = DEVRES_OK;
    std::unique_ptr<CDeviceProbe> probe(FindDevice(result));
    found = probe != nullptr;
  }
  port = comPort;
  linkBaud = kDefaultBaud;
  return found;
}

CDeviceProbe* CDeviceSession::i_Probe(int port, DeviceResult& result)
{
  // The probes report into a record of their own: the search reports for them.
  DeviceProgress_S silent;
  auto* probe = new CDeviceProbe(vendorType, port, baud);
  probe->SetTrace(trace);
  if (progress.cancelQuery)
    probe->SetCancelCheck([this] { return progress.CancelAsked(); });
  result = transport ? probe->OpenOn(transport, silent) : probe->Open(silent);
  if (result != DEVRES_OK) {
    delete probe;
    return nullptr;
  }
  return probe;
}

// Reports go out with the positions of the search; the record's own
// position is the operation's and stays as it was.
CDeviceProbe* CDeviceSession::FindDevice(DeviceResult& result)
{
  progress.ReportPosition(1, DEVPROG_SCAN_PORT, comPort);
  result = DEVRES_OK;
  CDeviceProbe* found = nullptr;

  if (!autoScan) {
    if (comPort < 1 || comPort > kMaxComPort) {
      result = DEVRES_NO_CONNECTION;
    } else {
      progress.ReportPosition(5, DEVPROG_SCAN_PORT, comPort);
      found = i_Probe(comPort, result);
      // With a fixed port every failure counts as no connection.
      if (!found && result != DEVRES_CANCELLED)
        result = DEVRES_NO_CONNECTION;
    }
  } else {
    std::vector<uint32_t> ports;
    int count = 0;
    for (const kyWChar* driver : kLoggerDrivers)
      count += FindPortsByDeviceName(driver, ports);
    if (count == 0) {
      result = DEVRES_NO_CONNECTION;
    } else {
      // From six ports on the step is 0, above ten it is negative.
      const int step = 10 / count - 1;
      int pos = step;
      for (uint32_t port : ports) {
        if (!progress.ReportPosition(pos, DEVPROG_SCAN_PORT, static_cast<int>(port)))
          break;
        if (port != 0) {
          found = i_Probe(static_cast<int>(port), result);
          if (found) {
            comPort = static_cast<int32_t>(port);
            break;
          }
          // A device that answers but is none of ours ends the search, and
          // so does a Cancel.
          if (result == DEVRES_UNKNOWN_DEVICE || result == DEVRES_CANCELLED)
            break;
        }
        pos += step;
      }
      if (!found && result == DEVRES_OK)
        result = DEVRES_NO_CONNECTION;
    }
  }
  // A Cancel asked while the search went on (before a port was tried, say)
  // ends it as cancelled, not as a logger that is missing.
  if (!found && progress.CancelAsked())
    result = DEVRES_CANCELLED;
  progress.ReportPosition(10, DEVPROG_SCAN_PORT, comPort);
  return found;
}

DeviceResult CDeviceSession::RunOperation(int first, int max, int finalCode, const Supported& supported,
                                          const Operation& run)
{
  progress.pos = 100;
  DeviceResult result = DEVRES_OK;
  std::unique_ptr<CDeviceProbe> probe(FindDevice(result));
  if (!probe)
    return result;
  if (first >= 0)
    progress.SetRange(first, max);

  const DeviceModel_S* row = FindDeviceModel(probe->GetVendorType(), probe->GetModelId());
  const bool wrapped = row && row->wrappedFamily;
  if (!row || (supported && !supported(*row)) || (!row->mtkLogFamily && !wrapped)) {
    result = DEVRES_UNSUPPORTED;
  } else {
    CLoggerProtocol engine(vendorType, probe->GetPortNumber(), probe->GetBaud());
    engine.SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
    if (trace)
      engine.SetTrace(trace);
    CSerialPort* port = nullptr;
    int attached;
    if (transport) {
      probe->Close();  // the probe lets go of the transport
      attached = engine.AttachTransport(transport, probe->GetModelId(), wrapped);
    } else {
      port = probe->ReleasePort();
      attached = wrapped ? engine.AttachWrapped(port, probe->GetModelId()) : engine.Attach(port, probe->GetModelId());
    }
    if (attached != 0) {
      // Not taken by the engine: still ours to close.
      if (port)
        port->Close();
      delete port;
      result = DEVRES_NO_CONNECTION;
    } else {
      // Every wait of the operation asks for a Cancel on each poll: an erase
      // or a quiet logger would otherwise hold it for its whole time-out.
      const LoggerCancelScope_C cancelScope(engine, progress);
      result = run ? run(engine, *row) : DEVRES_OK;
      if (result != DEVRES_OK && engine.Cancelled())
        result = DEVRES_CANCELLED;
    }
  }
  probe.reset();
  if (progress.pos != 100) {
    progress.pos = 100;
    progress.Report(finalCode);
  }
  return result;
}
