// The media player's sound writer on a long sound: its resident memory while
// it plays a ten-hour sound from the start and after moves to 50% and 90%,
// against a ten-second sound's, and that the sound is heard at each place
// (the sound server takes it). The server is the benchmark's own pulseaudio
// with a null sink.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "benchDir.h"
#include "benchSize.h"
#include "benchSoundServer.h"
#include "benchTone.h"
#include "platSoundOut.h"
#include "toolRunner.h"

namespace {

int64_t ResidentKb()
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atoll(line.c_str() + 6);
  return -1;
}

// Plays from ms until the server has taken `bytes` more (about a second of
// sound): false when it is not heard within a generous deadline.
bool HeardFrom(plat::SoundOut& out, int64_t ms, int64_t bytes)
{
  out.Play(ms);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (out.BytesWritten() < bytes && !out.Lost() && !out.Failed() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return out.BytesWritten() >= bytes && !out.Lost() && !out.Failed();
}

// Arg: the sound's length in seconds. Counters: resident memory (MB) while it
// plays from its start, from 50% and from 90%.
void BM_SoundWriterMemory(benchmark::State& state)
{
  static BenchSoundServer server;
  if (server.pid <= 0 && !server.Start()) {
    state.SkipWithError("no sound server (pulseaudio) could be started");
    return;
  }
  const int64_t seconds = state.range(0);
  const std::string path = BenchDir() + "/tone" + std::to_string(seconds) + ".wav";
  if (!WriteToneWav(path, seconds)) {
    state.SkipWithError("the sound could not be written");
    return;
  }
  const int64_t second = 8000 * 2;
  double rss[3] = {0, 0, 0};
  for (auto _ : state) {
    plat::SoundOut out(path);
    const int64_t places[3] = {0, seconds * 1000 / 2, seconds * 1000 * 9 / 10};
    for (int i = 0; i < 3; ++i) {
      if (!HeardFrom(out, places[i], second)) {
        state.SkipWithError("the sound was not heard");
        return;
      }
      rss[i] = static_cast<double>(ResidentKb()) / 1024.0;
    }
    out.Stop();
  }
  state.counters["rss_start_MB"] = rss[0];
  state.counters["rss_50pct_MB"] = rss[1];
  state.counters["rss_90pct_MB"] = rss[2];
  state.counters["file_MB"] = static_cast<double>(seconds * second) / 1e6;
}
BENCHMARK(BM_SoundWriterMemory)
    ->Arg(10)
    ->Arg(BenchSize<int64_t>(10 * 3600, 20))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
