// The log memory download against the simulated logger on a pseudo-terminal:
// bytes on the wire per byte of log (what the logger sends as hexadecimal
// sentences, and what the program sends to ask for it), and the time a
// download takes with the simulator's clock sped up like the tests'.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CDeviceProbe.h"
#include "CDeviceSession.h"
#include "LogMemoryDownload.h"
#include "LoggerReplies.h"
#include "devClock.h"
#include "kyIdle.h"
#include "loggerSim.h"

namespace {

constexpr int kCom = 9;
// Framing around a body: "$", "*", two checksum digits, CR LF.
constexpr size_t kFrame = 6;

size_t WireBytes(const std::string& body) { return body.empty() ? 0 : body.size() + kFrame; }

void BM_DownloadWireBytesPerLogByte(benchmark::State& state)
{
  devSetClockSpeed(10);
  // No windows to keep alive while the download waits.
  idleHooks().pump = [] {};
  loggersim::LoggerSim sim;
  if (!sim.IsOpen()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  sim.SetClockSource([] { return devNowMs(); });
  setenv("MIRELTA_PORTS", sim.PortsEntry(kCom).c_str(), 1);

  loggersim::LogMemoryBuilder builder(0x400000);
  for (int64_t i = 0; i < state.range(0); ++i) {
    loggersim::LogMemPoint p;
    p.utc = static_cast<uint32_t>(1700000000 + i);
    p.latitude = 48.1 + i * 1e-5;
    p.longitude = 11.5 + i * 1e-5;
    builder.AddPoint(p);
  }
  sim.LoadMemory(builder);

  CDeviceProbe probe(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
  DeviceProgress_S silent;
  if (probe.Open(silent) != DEVRES_OK) {
    state.SkipWithError("the simulated logger was not identified");
    sim.SetClockSource(nullptr);
    return;
  }
  CLoggerProtocol engine(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
  engine.SetReplyHandlers(LogDownloadMainReplies(), LogDownloadWrappedReplies());
  engine.Attach(probe.ReleasePort(), probe.GetModelId());

  double logBytes = 0, fromLogger = 0, toLogger = 0, dataReplies = 0;
  for (auto _ : state) {
    sim.ClearRecord();
    LogMemoryStream file;
    DeviceSettings_S settings;
    kyAStr_C name;
    DeviceProgress_S progress;
    if (DownloadLogMemory(engine, file, settings, progress, name) != DEVRES_OK) {
      state.SkipWithError("download failed");
      break;
    }
    logBytes += static_cast<double>(file.GetSize());
    for (const loggersim::SimSent& s : sim.Sent()) {
      fromLogger += static_cast<double>(WireBytes(s.body));
      if (s.body.rfind("PMTK182,8,", 0) == 0)
        dataReplies += static_cast<double>(WireBytes(s.body));
    }
    for (const loggersim::SimReceived& r : sim.Received())
      toLogger += static_cast<double>(WireBytes(r.body));
  }
  if (logBytes > 0) {
    state.counters["log_bytes"] = logBytes / static_cast<double>(state.iterations());
    state.counters["wire_from_logger_per_log_byte"] = fromLogger / logBytes;
    state.counters["data_replies_per_log_byte"] = dataReplies / logBytes;
    state.counters["wire_to_logger_per_log_byte"] = toLogger / logBytes;
    state.SetBytesProcessed(static_cast<int64_t>(logBytes));
  }
  engine.Detach();
  sim.SetClockSource(nullptr);
  devSetClockSpeed(1);
}

// A short log (two sectors) and a long one (about a third of 4 MiB).
BENCHMARK(BM_DownloadWireBytesPerLogByte)->Arg(3000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
