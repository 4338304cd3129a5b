// A film's sound against its pictures, as the media player plays it: a film
// made here flashes white and clicks in the middle of every second; the
// player plays it (paused once and moved on once on the way) to the
// benchmark's own sound server, whose output is recorded. Each click heard
// is set against the flash painted nearest to it: the offset (ms, positive
// when the sound comes late) over the film's length. Shown is when the
// picture widget paints the white picture (read back from what it painted);
// heard is when the server plays the sound, as its monitor records it; both
// on the steady clock. The goal: 99% of the clicks within -40/+60 ms (the
// sound at most 40 ms early and 60 ms late).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <pulse/simple.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CMedia.h"
#include "CMediaPlayer.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "benchDir.h"
#include "benchSize.h"
#include "benchSoundServer.h"
#include "benchTone.h"
#include "filmSync.h"
#include "kyUnicode.h"
#include "platSoundOut.h"

namespace {

constexpr int kRate = 8000;

int64_t NowUs()
{
  return plat::SteadyNowUs();
}

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

struct Document : prjDocument_I {
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

// Runs the event loop until done() or the deadline (ms); false at the
// deadline.
template <typename F>
bool PumpUntil(F done, int ms)
{
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// The benchmarks' own sound server, started once for the process; false
// (the benchmark skipped) when it could not be.
bool StartServer(benchmark::State& state)
{
  static BenchSoundServer server;
  if (server.pid <= 0 && !server.Start()) {
    state.SkipWithError("no sound server (pulseaudio) could be started");
    return false;
  }
  return true;
}

// Arg: the film's length in seconds. Counters: the largest offset over the
// whole film and over its first 12 s, the mean, and how many clicks were
// matched to a flash.
void BM_FilmSoundAgainstPictures(benchmark::State& state)
{
  if (!StartServer(state))
    return;
  const int seconds = static_cast<int>(state.range(0));
  const std::string film = BenchDir() + "/flash" + std::to_string(seconds) + ".avi";
  if (!std::filesystem::exists(film) && !filmsync::MakeFlashFilm(film, seconds, 1)) {
    state.SkipWithError("the film could not be made");
    return;
  }
  // Kept by the project manager to the end of the process.
  static Document doc;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  if (!mgr.GetActiveProj()) {
    std::filesystem::create_directories(BenchDir() + "/app");
    mgr.SetWorkspaceFolder(W(BenchDir() + "/ws").c_str());
    mgr.SetAppFolder(W(BenchDir() + "/app").c_str());
    mgr.SetDocument(&doc);
    kyWStr_C name(u"Sync");
    int code = -1;
    if (!mgr.CreateNewProject(name, code, true)) {
      state.SkipWithError("no project");
      return;
    }
  }
  for (auto _ : state) {
    CMediaPlayerHtmlCtrl::ResetProcessState();
    CMediaPlayerHtmlCtrl player(nullptr);
    player.resize(320, 240);
    player.show();
    filmsync::FlashWatcher watcher(player.PictureWidget());
    filmsync::ClickListener listener("avsync");
    if (!listener.Ok()) {
      state.SkipWithError("the server's output could not be recorded");
      return;
    }
    {
      // A fresh server plays its first stream after a wait and unevenly at
      // first: it is woken with some silence.
      pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
      if (pa_simple* warm =
              pa_simple_new(nullptr, "avsync", PA_STREAM_PLAYBACK, nullptr, "warm", &format, nullptr, nullptr, nullptr)) {
        const std::vector<int16_t> silence(kRate);
        pa_simple_write(warm, silence.data(), silence.size() * 2, nullptr);
        pa_simple_drain(warm, nullptr);
        pa_simple_free(warm);
      }
    }
    CMedia media(W(film).c_str(), 0, 0, nullptr);
    player.PlayMedia(&media);
    const int generous = 60000 + seconds * 4000;
    if (!PumpUntil([&] { return player.InfoReports() > 0; }, generous)) {
      state.SkipWithError("the film did not load");
      return;
    }
    const int64_t start = NowUs();
    player.Play();
    // Paused for a second a third of the way, moved on by a tenth at half.
    PumpUntil([&] { return player.Position() >= seconds * 1000 / 3; }, generous);
    player.Pause();
    PumpUntil([] { return false; }, 1000);
    player.Play();
    PumpUntil([&] { return player.Position() >= seconds * 1000 / 2; }, generous);
    player.Seek(player.Position() + seconds * 100);
    if (!PumpUntil([&] { return player.EndsReached() > 0; }, generous)) {
      state.SkipWithError("the film did not play to its end");
      return;
    }
    PumpUntil([] { return false; }, 500);
    const std::vector<int64_t> shown = watcher.flashes;
    double worst = 0, worst12 = 0, sum = 0;
    int pairs = 0, within = 0, heard = 0;
    for (const int64_t click : listener.Clicks()) {
      int64_t best = INT64_MAX;
      for (const int64_t flash : shown)
        if (std::llabs(click - flash) < std::llabs(best))
          best = click - flash;
      ++heard;
      if (std::llabs(best) > 500000)
        continue;
      const double ms = best / 1000.0;
      // A sound late is noticed later than one early: up to 60 ms late,
      // 40 ms early.
      if (ms >= -40 && ms <= 60)
        ++within;
      // The offset over time, one line a click.
      std::fprintf(stderr, "heard at %7.3f s: %+7.1f ms after its flash\n", (click - start) / 1e6, ms);
      ++pairs;
      sum += ms;
      worst = std::max(worst, std::abs(ms));
      if (click - start < 12000000)
        worst12 = std::max(worst12, std::abs(ms));
    }
    state.counters["max_offset_ms"] = worst;
    state.counters["first12s_max_offset_ms"] = worst12;
    state.counters["mean_offset_ms"] = pairs ? sum / pairs : 0;
    state.counters["clicks_matched"] = pairs;
    state.counters["clicks_heard"] = heard;
    // The goal: 99% of the clicks heard within -40/+60 ms of their flash.
    state.counters["within_m40_p60_pct"] = heard ? 100.0 * within / heard : 0;
    if (pairs == 0)
      state.SkipWithError("no click was heard with a flash");
  }
}
BENCHMARK(BM_FilmSoundAgainstPictures)
    ->Arg(BenchSize(300, 4))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A field of /proc/self/status ("VmRSS:", "Threads:"), -1 when missing.
int64_t StatusField(const char* name)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, n, name) == 0)
      return std::atoll(line.c_str() + n);
  return -1;
}

// Arg: switches. The player switched over and over between a film and a
// sound, each played a moment: the process's resident memory and threads
// after the first ten switches (the libraries loaded, the pools filled) and
// after all of them, once the last play has stopped.
void BM_FilmSwitchMemory(benchmark::State& state)
{
  if (!StartServer(state))
    return;
  const int switches = static_cast<int>(state.range(0));
  const std::string film = BenchDir() + "/flash60.avi", sound = BenchDir() + "/switch.wav";
  if ((!std::filesystem::exists(film) && !filmsync::MakeFlashFilm(film, 60, 1)) ||
      (!std::filesystem::exists(sound) && !WriteToneWav(sound, 60))) {
    state.SkipWithError("the media could not be made");
    return;
  }
  for (auto _ : state) {
    CMediaPlayerHtmlCtrl::ResetProcessState();
    CMediaPlayerHtmlCtrl player(nullptr);
    player.resize(320, 240);
    player.show();
    CMedia media[2] = {CMedia(W(film).c_str(), 0, 0, nullptr), CMedia(W(sound).c_str(), 0, 0, nullptr)};
    double rss10 = 0;
    int64_t threads10 = 0;
    for (int i = 0; i < switches; ++i) {
      const int reports = player.InfoReports();
      player.PlayMedia(&media[i % 2]);
      if (!PumpUntil([&] { return player.InfoReports() > reports; }, 60000)) {
        state.SkipWithError("a medium did not load");
        return;
      }
      player.Play();
      if (!PumpUntil([&] { return player.Position() >= 300; }, 60000)) {
        state.SkipWithError("a medium did not play");
        return;
      }
      if (i + 1 == std::min(10, switches)) {
        player.Stop();
        PumpUntil([] { return false; }, 500);
        rss10 = static_cast<double>(StatusField("VmRSS:")) / 1024.0;
        threads10 = StatusField("Threads:");
      }
    }
    player.Stop();
    PumpUntil([] { return false; }, 500);
    state.counters["rss_after10_MB"] = rss10;
    state.counters["rss_after_all_MB"] = static_cast<double>(StatusField("VmRSS:")) / 1024.0;
    state.counters["threads_after10"] = static_cast<double>(threads10);
    state.counters["threads_after_all"] = static_cast<double>(StatusField("Threads:"));
  }
}
BENCHMARK(BM_FilmSwitchMemory)
    ->Arg(BenchSize(100, 12))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Message boxes are answered, never shown.
  ScriptedUi_C ui;
  SetAppUi(&ui);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetAppUi(nullptr);
  return 0;
}
