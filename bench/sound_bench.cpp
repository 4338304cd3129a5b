// The media player's sound writer on a long sound: its resident memory while
// it plays a three-hour sound from the start and after moves to 50% and 90%,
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
#include "platSoundOut.h"
#include "toolRunner.h"

namespace {

// 16-bit mono at 8 kHz: a 550 Hz tone, written in pieces.
bool WriteToneWav(const std::string& path, int64_t seconds)
{
  const uint32_t rate = 8000;
  const uint64_t bytes = static_cast<uint64_t>(seconds) * rate * 2;
  if (bytes > 0xFFFFFFF0u)
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.put(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  out.write("RIFF", 4);
  put32(static_cast<uint32_t>(36 + bytes));
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(static_cast<uint32_t>(bytes));
  std::vector<int16_t> second(rate);
  for (uint32_t i = 0; i < rate; ++i)
    second[i] = static_cast<int16_t>(4096 * std::sin(2 * M_PI * 550 * i / rate));
  for (int64_t s = 0; s < seconds && out; ++s)
    out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
  return static_cast<bool>(out);
}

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
    ->Arg(BenchSize<int64_t>(3 * 3600, 20))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
