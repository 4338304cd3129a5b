// Shared pieces of the device operation tests: the simulated logger on a COM
// number with the device clock shared, or in memory with the clock sped up, the transcript of what the
// logger received, a progress recorder, and a clock that runs fast while the
// logger sits on a long command.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "CDeviceProbe.h"
#include "CDeviceSession.h"
#include "LoggerReplies.h"
#include "DeviceResult.h"
#include "devClock.h"
#include "hookStandIns.h"
#include "loggerSim.h"
#include "loggerSimLink.h"
#include "testEnv.h"

namespace devops {

constexpr int kCom = 9;

// A simulator on COM9 sharing the device clock, which runs at real speed: a
// sped-up time-out would leave a loaded machine too little time to answer, and
// the code under test would resend. Waits on commands the logger ignores are
// sped up with FastForward. The code under test waits on the test's thread,
// with no windows to keep alive: the idle pump does nothing.
struct SimOnCom {
  explicit SimOnCom(const loggersim::LoggerSimSettings& set = loggersim::LoggerSimSettings(), double speed = 1)
      : sim(set), clock(speed), ports("MIRELTA_PORTS", sim.PortsEntry(kCom).c_str())
  {
    sim.SetClockSource([] { return devNowMs(); });
  }
  ~SimOnCom() { sim.SetClockSource(nullptr); }

  // A session on the fixed port (no scan) for the vendor type.
  CDeviceSession Session(int vendorType = VENDOR_ZEV, DeviceProgressFn fn = nullptr, void* user = nullptr)
  {
    CDeviceSession s;
    s.Init(vendorType, false, kCom, fn, user);
    return s;
  }

  hooktest::ScopedIdlePump pump;
  loggersim::LoggerSim sim;
  devScopedClockSpeed_C clock;
  testenv::ScopedEnv ports;
};

// The simulator in memory, sharing the device clock, which runs fast: the
// logger answers inside the engine's writes and its later replies come
// through the engine's own waits, so no clock speed can outrun a reply.
// Sessions made here go through it in place of COM9.
struct SimInMemory {
  explicit SimInMemory(const loggersim::LoggerSimSettings& set = loggersim::LoggerSimSettings(), double speed = 50)
      : sim(set, loggersim::LoggerSim::InMemory{}), clock(speed), link(sim)
  {
    sim.SetClockSource([] { return devNowMs(); });
  }

  CDeviceSession Session(int vendorType = VENDOR_ZEV, DeviceProgressFn fn = nullptr, void* user = nullptr)
  {
    CDeviceSession s;
    s.Init(vendorType, false, kCom, fn, user);
    s.transport = &link;
    return s;
  }

  loggersim::LoggerSim sim;
  devScopedClockSpeed_C clock;
  loggersim::LoggerSimLink link;
};

// The logger on COM9, or in memory, identified and an engine of its family
// attached, with the catalogue's reply handlers.
struct AttachedEngine {
  explicit AttachedEngine(int vendorType = VENDOR_ZEV, bool wrapped = false)
      : engine(vendorType, kCom, CDeviceSession::kDefaultBaud)
  {
    CDeviceProbe probe(vendorType, kCom, CDeviceSession::kDefaultBaud);
    DeviceProgress_S silent;
    if (probe.Open(silent) != DEVRES_OK)
      return;
    modelId = probe.GetModelId();
    engine.SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
    CSerialPort* port = probe.ReleasePort();
    attached = (wrapped ? engine.AttachWrapped(port, probe.GetModelId()) : engine.Attach(port, probe.GetModelId())) == 0;
  }
  AttachedEngine(SimInMemory& on, int vendorType = VENDOR_ZEV, bool wrapped = false)
      : engine(vendorType, kCom, CDeviceSession::kDefaultBaud)
  {
    {
      CDeviceProbe probe(vendorType, kCom, CDeviceSession::kDefaultBaud);
      DeviceProgress_S silent;
      if (probe.OpenOn(&on.link, silent) != DEVRES_OK)
        return;
      modelId = probe.GetModelId();
    }  // the probe lets go of the link
    engine.SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
    attached = engine.AttachTransport(&on.link, modelId, wrapped) == 0;
  }
  int modelId = -1;

  CLoggerProtocol engine;
  bool attached = false;
};

// Sentence bodies the logger received, without the identification queries;
// all that was written to the line before the call is in it.
inline std::vector<std::string> Transcript(loggersim::LoggerSim& sim)
{
  EXPECT_TRUE(sim.Sync());
  std::vector<std::string> out;
  for (const loggersim::SimReceived& r : sim.Received())
    if (!r.body.empty() && r.body != "PZEV000,ZEV")
      out.push_back(r.body);
  return out;
}

// The part of a transcript after its first n bodies.
inline std::vector<std::string> After(const std::vector<std::string>& all, size_t n)
{
  return n < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(n), all.end())
                        : std::vector<std::string>();
}

// Every progress report, with the two values of code 112; answers false at
// the report numbered cancelAt (0-based) and every one after it.
struct ProgressLog {
  struct Report {
    int pos, code, a, b;
  };
  std::vector<Report> seen;
  int cancelAt = -1;

  static bool Record(int pos, void* user, int code, ...)
  {
    auto* self = static_cast<ProgressLog*>(user);
    Report r{pos, code, -1, -1};
    if (code == DEVPROG_BYTES) {
      va_list ap;
      va_start(ap, code);
      r.a = va_arg(ap, int);
      r.b = va_arg(ap, int);
      va_end(ap);
    }
    self->seen.push_back(r);
    return self->cancelAt < 0 || static_cast<int>(self->seen.size()) - 1 < self->cancelAt;
  }
  int Count(int code) const
  {
    int n = 0;
    for (const Report& r : seen)
      n += r.code == code;
    return n;
  }
};

// Runs the device clock `fast` times faster than real time from the moment
// the code under test sends `slow` until it sends anything else, so that a
// wait of minutes on a command the logger ignores passes in moments. Install
// Tracer() as the trace of the session or engine.
class FastForward {
public:
  FastForward(std::string slow, double normal, double fast = 2000)
      : slow_("OUT->$" + std::move(slow)), normal_(normal), fast_(fast)
  {
  }
  ~FastForward() { devSetClockSpeed(normal_); }

  LoggerTraceFn Tracer()
  {
    return [this](const char* line) {
      const std::string text(line);
      if (text.rfind("OUT->", 0) != 0)
        return;
      devSetClockSpeed(text.rfind(slow_, 0) == 0 ? fast_ : normal_);
    };
  }

private:
  std::string slow_;
  double normal_, fast_;
};

}  // namespace devops
