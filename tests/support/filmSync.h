// A film's sound against its pictures, measured where the user meets them:
// a film that flashes white and clicks together once a second, a listener
// on the sound server's monitor that stamps each click heard, and a watcher
// that stamps each white picture a widget paints, both on the steady clock.
// Shared by the media player's sync test and its benchmark.
#pragma once

#include <QImage>
#include <QObject>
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
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platSoundOut.h"

namespace filmsync {

// A film of 64 x 48 motion-JPEG pictures, 25 a second, and 8 kHz PCM: black
// and silent but for `flashPictures` white pictures and a 20 ms click of
// 1 kHz in the middle of every second, the click with the first of them.
inline bool MakeFlashFilm(const std::string& path, int seconds, int flashPictures)
{
  constexpr int kFps = 25, kRate = 8000;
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
    const bool flash = i % kFps >= kFps / 2 && i % kFps < kFps / 2 + flashPictures;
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
    for (int n = 0; ok && n < perFrame; ++n) {
      const int at = (i % kFps - kFps / 2) * perFrame + n;  // samples from the flash
      const double v = at >= 0 && at < kRate / 50 ? 16000 * std::sin(2 * M_PI * 1000 * at / kRate) : 0;
      reinterpret_cast<int16_t*>(sound->data[0])[n] = static_cast<int16_t>(std::lround(v));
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

// The sound server's output, recorded from its monitor in 10 ms pieces: the
// times (steady clock, us) at which a click after silence starts to be heard.
class ClickListener {
public:
  explicit ClickListener(const char* client)
  {
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kRate / 100 * 2;
    m_pa = pa_simple_new(nullptr, client, PA_STREAM_RECORD, nullptr, "monitor", &format, nullptr, &attr, nullptr);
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
  ClickListener(const ClickListener&) = delete;
  ClickListener& operator=(const ClickListener&) = delete;
  bool Ok() const { return m_pa != nullptr; }
  std::vector<int64_t> Clicks()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_clicks;
  }

private:
  static constexpr int kRate = 44100;

  void Listen()
  {
    std::vector<int16_t> chunk(kRate / 100);
    int64_t quiet = kRate;  // samples since the last loud one
    while (!m_stop && pa_simple_read(m_pa, chunk.data(), chunk.size() * 2, nullptr) >= 0) {
      const int64_t now = plat::SteadyNowUs();
      const auto latency = static_cast<int64_t>(pa_simple_get_latency(m_pa, nullptr));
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

// The times (steady clock, us) at which the widget painted a white picture
// after a dark one: each paint is stamped as it is made and read back from
// what the widget then shows.
class FlashWatcher : public QObject {
public:
  explicit FlashWatcher(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  std::vector<int64_t> flashes;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_widget && event->type() == QEvent::Paint && !m_grabbing) {
      const int64_t at = plat::SteadyNowUs();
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

}  // namespace filmsync
