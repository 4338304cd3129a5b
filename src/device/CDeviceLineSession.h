// The connection half that the packet-protocol and text-protocol device lines
// share: the port settings of a session, the search for the device (a fixed
// port, or the ports whose driver names the line knows), the link held for one
// operation and released after it, and the frame every operation runs in.
//
// Link is the line's link class: built from (vendor type, port, baud, trace),
// with Connect(progress) and Disconnect().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "DeviceResult.h"
#include "PortDiscovery.h"
#include "kyFileTime.h"

// A UTC calendar time as a file time; false when the fields form no date or
// time of day.
bool DeviceLineTime(int year, int month, int day, int hour, int minute, int second, kyFileTime_S& time);

template <class Link>
class CDeviceLineSession {
public:
  ~CDeviceLineSession() { ReleaseLink(); }
  CDeviceLineSession(const CDeviceLineSession&) = delete;
  CDeviceLineSession& operator=(const CDeviceLineSession&) = delete;

  void Init(int vendor, bool autoScanFlag, int port, DeviceProgressFn callback, void* userData)
  {
    progress.Init(callback, userData, 0, 100);
    vendorType = vendor;
    autoScan = autoScanFlag;
    comPort = port;
    baud = 115200;
    m_link = nullptr;
  }

  void SetPort(bool autoScanFlag, int port)
  {
    autoScan = autoScanFlag;
    comPort = port;
  }

  // With auto-scan and a rescan asked: whether a device is found (the link is
  // released again). The port and baud are given back in every case.
  bool GetConnection(int& port, int& baudRate, bool rescan)
  {
    bool ok = true;
    if (autoScan && rescan) {
      DeviceResult result;
      ok = FindDevice(result) != nullptr;
      ReleaseLink();
    }
    port = comPort;
    baudRate = baud;
    return ok;
  }

  // The connected link (also kept by the session), or null with the result set.
  Link* FindDevice(DeviceResult& result);

  void ReleaseLink()
  {
    if (m_link) {
      m_link->Disconnect();
      delete m_link;
      m_link = nullptr;
    }
  }

  int32_t vendorType = 3;
  bool autoScan = false;
  DeviceProgress_S progress;
  int32_t comPort = 0;
  int32_t baud = 115200;

protected:
  // portNames: the driver names a search collects ports by, in order.
  // fixedPortLinkResult: a fixed port that does not connect gives the link's
  // own result rather than "no connection".
  CDeviceLineSession(std::initializer_list<const char16_t*> portNames, bool fixedPortLinkResult)
      : m_portNames(portNames.begin(), portNames.end()), m_fixedPortLinkResult(fixedPortLinkResult)
  {
  }

  // The frame of a device operation: find the device, run step(link) in the
  // progress range 10..rangeEnd, release the link, run after(result) (which
  // may change the result), and bring the progress to 100 with finalCode.
  // Without a device the result of the search is returned at once.
  template <class Step, class After>
  DeviceResult i_Operation(int rangeEnd, int finalCode, Step step, After after)
  {
    progress.Finish();
    DeviceResult result;
    if (!FindDevice(result))
      return result;
    progress.SetRange(10, rangeEnd);
    result = step(*m_link);
    ReleaseLink();
    result = after(result);
    i_FinalReport(finalCode);
    return result;
  }

  template <class Step>
  DeviceResult i_Operation(int finalCode, Step step)
  {
    return i_Operation(100, finalCode, step, [](DeviceResult r) { return r; });
  }

  // Brings the progress to 100 with the operation's code when it is not there.
  void i_FinalReport(int code)
  {
    if (progress.pos != 100 && progress.callback)
      progress.ReportAt(100, code);
  }

  Link* m_link = nullptr;

private:
  static constexpr int kScanEnd = 10;

  std::vector<std::u16string> m_portNames;
  bool m_fixedPortLinkResult;
};

template <class Link>
Link* CDeviceLineSession<Link>::FindDevice(DeviceResult& result)
{
  ReleaseLink();
  progress.ReportPosition(1, DEVPROG_SCAN_PORT, int(comPort));
  result = DEVRES_OK;
  DeviceProgress_S scratch;
  if (!autoScan) {
    result = DEVRES_NO_CONNECTION;
    if (comPort >= 1 && comPort <= 254) {
      progress.ReportPosition(5, DEVPROG_SCAN_PORT, int(comPort));
      Link* link = new Link(vendorType, comPort, baud, false);
      const DeviceResult connected = link->Connect(scratch);
      if (connected == DEVRES_OK) {
        m_link = link;
        result = DEVRES_OK;
      } else {
        delete link;
        if (m_fixedPortLinkResult)
          result = connected;
      }
    }
  } else {
    std::vector<uint32_t> ports;
    for (const std::u16string& name : m_portNames)
      FindPortsByDeviceName(name.c_str(), ports);
    // No port at all is simply "nothing found" (no step to divide out).
    const int n = int(ports.size());
    const int step = n > 0 ? kScanEnd / n - 1 : 0;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
      const int port = int(ports[size_t(i)]);
      if (!progress.ReportPosition((i + 1) * step, DEVPROG_SCAN_PORT, port))
        break;
      if (port <= 0)
        continue;
      Link* link = new Link(vendorType, port, baud, false);
      result = link->Connect(scratch);
      if (result == DEVRES_OK) {
        m_link = link;
        comPort = port;
        found = true;
      } else {
        delete link;
        if (result == DEVRES_UNKNOWN_DEVICE)
          break; // a port that opened but did not answer ends the search
      }
    }
    if (!found && result == DEVRES_OK)
      result = DEVRES_NO_CONNECTION;
  }
  progress.ReportPosition(kScanEnd, DEVPROG_SCAN_PORT, int(comPort));
  return m_link;
}
