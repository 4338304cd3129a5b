// A film's sound against its pictures, as the media player plays it: a film
// made here flashes white and clicks in the middle of every second; the
// player plays it (paused once and moved on once on the way) to the
// benchmark's own sound server, whose output is recorded. Each click heard
// is set against the flash painted nearest to it: the offset (ms, positive
// when the sound comes late) over the film's length. Shown is when the
// picture widget paints the white picture (read back from what it painted);
// heard is when the server plays the sound, as its monitor records it; both
// on the steady clock. The goal: 99% of the clicks within +40/-60 ms.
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
#include <filesystem>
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
#include "kyUnicode.h"
#include "platSoundOut.h"

namespace {

constexpr int kFps = 25;
constexpr int kRate = 8000;

// Motion-JPEG pictures, black but for the middle one of each second, and
// 8 kHz PCM, silent but for a 20 ms click of 1 kHz with it.
bool MakeFilm(const std::string& path, int seconds)
{
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0)
    return false;
  const AVCodec* venc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  const AVCodec* aenc = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  AVStream* vs = avformat_new_stream(oc, nullptr);
  AVStream* as = avformat_new_stream(oc, nullptr);
  AVCodecContext* vc = avcodec_alloc_context3(venc);
  AVCodecContext* ac = avcodec_alloc_context3(aenc);
  bool ok = venc && aenc && vs && as && vc && ac;
  if (ok) {
    vc->width = 64;
    vc->height = 48;
    vc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    vc->time_base = AVRational{1, kFps};
    ac->sample_rate = kRate;
    av_channel_layout_default(&ac->ch_layout, 1);
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    ac->time_base = AVRational{1, kRate};
    ok = avcodec_open2(vc, venc, nullptr) >= 0 && avcodec_open2(ac, aenc, nullptr) >= 0 &&
         avcodec_parameters_from_context(vs->codecpar, vc) >= 0 &&
         avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    vs->time_base = vc->time_base;
    as->time_base = ac->time_base;
  }
  ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  AVPacket* pkt = av_packet_alloc();
  auto send = [&](AVCodecContext* cx, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(cx, frame) < 0)
      return false;
    while (avcodec_receive_packet(cx, pkt) == 0) {
      av_packet_rescale_ts(pkt, cx->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(oc, pkt) < 0)
        return false;
    }
    return true;
  };
  const int perFrame = kRate / kFps;
  for (int i = 0; ok && i < seconds * kFps; ++i) {
    AVFrame* picture = av_frame_alloc();
    picture->width = vc->width;
    picture->height = vc->height;
    picture->format = vc->pix_fmt;
    picture->pts = i;
    ok = av_frame_get_buffer(picture, 0) >= 0;
    const bool flash = i % kFps == kFps / 2;
    for (int y = 0; ok && y < picture->height; ++y)
      std::fill_n(picture->data[0] + y * picture->linesize[0], picture->width, flash ? 255 : 0);
    for (int p = 1; ok && p < 3; ++p)
      for (int y = 0; y < picture->height / 2; ++y)
        std::fill_n(picture->data[p] + y * picture->linesize[p], picture->width / 2, 128);
    ok = ok && send(vc, vs, picture);
    av_frame_free(&picture);
    AVFrame* sound = av_frame_alloc();
    sound->nb_samples = perFrame;
    sound->format = AV_SAMPLE_FMT_S16;
    sound->sample_rate = kRate;
    av_channel_layout_copy(&sound->ch_layout, &ac->ch_layout);
    sound->pts = static_cast<int64_t>(i) * perFrame;
    ok = ok && av_frame_get_buffer(sound, 0) >= 0;
    for (int s = 0; ok && s < perFrame; ++s) {
      const int at = (i % kFps - kFps / 2) * perFrame + s;  // samples from the flash
      const double v = at >= 0 && at < kRate / 50 ? 16000 * std::sin(2 * M_PI * 1000 * at / kRate) : 0;
      reinterpret_cast<int16_t*>(sound->data[0])[s] = static_cast<int16_t>(std::lround(v));
    }
    ok = ok && send(ac, as, sound);
    av_frame_free(&sound);
  }
  ok = ok && send(vc, vs, nullptr) && send(ac, as, nullptr) && av_write_trailer(oc) >= 0;
  av_packet_free(&pkt);
  avcodec_free_context(&vc);
  avcodec_free_context(&ac);
  if (oc && oc->pb)
    avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

int64_t NowUs()
{
  return plat::SteadyNowUs();
}

// The server's output, recorded from its monitor: the times (us) at which
// a click starts to be heard.
class ClickListener {
public:
  ClickListener()
  {
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kRate / 100 * 2;  // 10 ms
    m_pa = pa_simple_new(nullptr, "avsync", PA_STREAM_RECORD, nullptr, "monitor", &format, nullptr, &attr, nullptr);
    if (m_pa)
      m_thread = std::thread([this] { Listen(); });
  }
  ~ClickListener()
  {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    if (m_pa)
      pa_simple_free(m_pa);
  }
  bool Ok() const { return m_pa != nullptr; }
  std::vector<int64_t> Clicks()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_clicks;
  }

private:
  void Listen()
  {
    std::vector<int16_t> chunk(kRate / 100);
    int64_t quiet = kRate;  // samples since the last loud one
    while (!m_stop && pa_simple_read(m_pa, chunk.data(), chunk.size() * 2, nullptr) >= 0) {
      const int64_t now = NowUs();
      const int64_t latency = static_cast<int64_t>(pa_simple_get_latency(m_pa, nullptr));
      for (size_t i = 0; i < chunk.size(); ++i) {
        if (std::abs(chunk[i]) < 4000) {
          ++quiet;
          continue;
        }
        if (quiet > kRate / 5) {
          const int64_t back = static_cast<int64_t>(chunk.size() - i) * 1000000 / kRate;
          std::lock_guard<std::mutex> lock(m_mu);
          m_clicks.push_back(now - latency - back);
        }
        quiet = 0;
      }
    }
  }

  pa_simple* m_pa = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mu;
  std::vector<int64_t> m_clicks;
};

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// The times at which the widget painted a white picture after a dark one:
// each paint stamped as it is made, read back from what the widget shows.
class FlashWatcher : public QObject {
public:
  explicit FlashWatcher(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  std::vector<int64_t> flashes;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_widget && event->type() == QEvent::Paint && !m_grabbing) {
      const int64_t at = NowUs();
      QTimer::singleShot(0, this, [this, at] {
        m_grabbing = true;
        const QImage shot = m_widget->grab().toImage();
        m_grabbing = false;
        const bool bright = qGray(shot.pixel(shot.width() / 2, shot.height() / 2)) > 128;
        if (bright && !m_lit)
          flashes.push_back(at);
        m_lit = bright;
      });
    }
    return false;
  }

private:
  QWidget* m_widget;
  bool m_grabbing = false;
  bool m_lit = false;
};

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

// Arg: the film's length in seconds. Counters: the largest offset over the
// whole film and over its first 12 s, the mean, and how many clicks were
// matched to a flash.
void BM_FilmSoundAgainstPictures(benchmark::State& state)
{
  static BenchSoundServer server;
  if (server.pid <= 0 && !server.Start()) {
    state.SkipWithError("no sound server (pulseaudio) could be started");
    return;
  }
  const int seconds = static_cast<int>(state.range(0));
  const std::string film = BenchDir() + "/flash" + std::to_string(seconds) + ".avi";
  if (!std::filesystem::exists(film) && !MakeFilm(film, seconds)) {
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
    FlashWatcher watcher(player.PictureWidget());
    ClickListener listener;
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
      // Sound first is seen sooner than sound late.
      if (ms >= -60 && ms <= 40)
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
    // The goal: 99% of the clicks heard within +40/-60 ms of their flash.
    state.counters["within_40_60_pct"] = heard ? 100.0 * within / heard : 0;
    if (pairs == 0)
      state.SkipWithError("no click was heard with a flash");
  }
}
BENCHMARK(BM_FilmSoundAgainstPictures)
    ->Arg(BenchSize(300, 4))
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
