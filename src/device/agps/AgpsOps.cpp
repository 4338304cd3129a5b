/*
 * Runs the AGPS operations against a logger found through the session. Querying and clearing hand
 * a callback to RunOperation, with HasAgps as the model test. Updating drives the probe itself,
 * because a download comes between identifying the logger and uploading. It passes the port from
 * the probe to a CEpoUploader and cleans up its scratch folder whether or not the upload worked.
 */
#include "AgpsOps.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "AgpsDownload.h"
#include "CEpoUploader.h"
#include "DeviceModel.h"

namespace {

bool HasAgps(const DeviceModel_S& row) { return row.hasAgps != 0; }

}  // namespace

std::string MakeAgpsScratchFolder()
{
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  // "/var/tmp//" becomes "/var/tmp", while a lone "/" is kept.
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  std::string pattern = base + "/TMPXXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in a
  // zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp picks an unpredictable name and makes it ours alone, or fails.
  if (!::mkdtemp(buffer.data()))
    return std::string();
  return std::string(buffer.data());
}

DeviceResult QueryAgpsStatus(CDeviceSession& session, AgpsInfo_S& info)
{
  return session.RunOperation(10, 100, DEVPROG_CLEAR_LOG, HasAgps, [&](CLoggerProtocol& e, const DeviceModel_S&) {
    session.progress.Report(DEVPROG_READ_LOG);
    int result = DEVRES_NO_CONNECTION;
    // Wrapped-family loggers take a different query; without an attached port the result stays
    // DEVRES_NO_CONNECTION.
    if (e.IsAttached())
      result = e.IsWrappedFamily() ? e.QueryEpoStatusWrapped(info) : e.QueryEpoStatus(info);
    session.progress.ReportAt(100, DEVPROG_READ_LOG);
    // An unanswered status query is a read that failed.
    return result == DEVRES_NO_ANSWER ? DEVRES_READ_FAILED : result;
  });
}

DeviceResult ClearAgps(CDeviceSession& session)
{
  return session.RunOperation(10, 100, DEVPROG_CLEAR_LOG, HasAgps, [&](CLoggerProtocol& e, const DeviceModel_S&) {
    session.progress.Report(DEVPROG_CLEAR_LOG);
    const int result = e.IsAttached() ? e.ClearEpo() : DEVRES_NO_CONNECTION;
    session.progress.ReportAt(100, DEVPROG_CLEAR_LOG);
    return result;
  });
}

namespace {

DeviceResult UpdateWithFile(CDeviceSession& session, CDeviceProbe& probe, const std::string& localPath,
                            AgpsInfo_S& info)
{
  const DeviceModel_S* row = FindDeviceModel(probe.GetVendorType(), probe.GetModelId());
  const bool wrapped = row && row->wrappedFamily;
  // Testing the model before the download spares an unsupported logger the network transfer.
  if (!row || !row->hasAgps || (!row->mtkLogFamily && !wrapped))
    return DEVRES_UNSUPPORTED;

  std::string message;
  if (!AgpsFetchForVendor(session.vendorType, localPath, &message)) {
    if (!message.empty())
      session.progress.Report(DEVPROG_TEXT, message.c_str());
    return DEVRES_AGPS_FETCH;
  }
  FILE* file = std::fopen(localPath.c_str(), "rb");
  if (!file)
    return DEVRES_AGPS_FETCH;

  session.progress.SetRange(40, 100);
  CEpoUploader uploader(session.vendorType, probe.GetPortNumber(), probe.GetBaud());
  // The probe gives up its port here, so the uploader must be detached afterwards; that happens
  // after a failed Attach too.
  DeviceResult result = uploader.Attach(probe.ReleasePort(), probe.GetModelId()) == 0
                            ? uploader.Upload(file, info, session.progress)
                            : DEVRES_NO_CONNECTION;
  std::fclose(file);
  uploader.Detach();
  return result;
}

}  // namespace

// When no probe comes back, the result is the one FindDevice wrote. The file is removed before its
// folder because rmdir takes only empty folders; if the download failed, that removal finds
// nothing, which does no harm.
DeviceResult UpdateAgps(CDeviceSession& session, AgpsInfo_S& info)
{
  session.progress.pos = 100;
  const std::string folder = MakeAgpsScratchFolder();
  if (folder.empty())
    return DEVRES_AGPS_FETCH;
  const std::string localPath = folder + "/" + kAgpsFtpFileName;

  DeviceResult result = DEVRES_OK;
  std::unique_ptr<CDeviceProbe> probe(session.FindDevice(result));
  if (probe) {
    result = UpdateWithFile(session, *probe, localPath, info);
    probe.reset();
  }
  // Both were made here: the folder by mkdtemp, the file new inside it.
  std::remove(localPath.c_str());
  ::rmdir(folder.c_str());

  // The position was set to 100 at the start, so a closing report is sent only if some step has
  // left it at another value.
  if (session.progress.pos != 100) {
    session.progress.pos = 100;
    session.progress.Report(DEVPROG_CLEAR_LOG);
  }
  return result;
}
