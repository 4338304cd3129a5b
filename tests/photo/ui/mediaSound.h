// The media tests' own sound: a sound server with a null sink, tones made
// with FFmpeg's encoders, and a recorder of what the server plays, measured
// for pitch, level and length. FFmpeg's headers come through here, in C:
// the test files compiled together lose their own extern "C" around them.
#pragma once

#include <pulse/simple.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testEnv.h"
#include "testWait.h"
#include "toolRunner.h"

namespace mediatest {

// A sound server of the test's own: pulseaudio with a null sink, its socket
// in a fresh folder, named to the player by PULSE_SERVER.
class SoundServer {
public:
  SoundServer() : m_socket(m_dir.file("native")), m_env("PULSE_SERVER", ("unix:" + m_socket).c_str()) {}
  ~SoundServer() { Stop(); }

  bool Start()
  {
    const std::string program = testenv::FindProgram("pulseaudio");
    if (program.empty())
      return false;
    // Its own runtime folder and home, so that it meets no other server's.
    testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", m_dir.path().c_str());
    testenv::ScopedEnv home("HOME", m_dir.path().c_str());
    const std::string log = m_dir.file("server" + std::to_string(m_starts++) + ".log");
    // A sink that does not rewind: when a player starved by a busy machine
    // writes again, a rewinding sink takes back the silence it played
    // ahead, but its monitor has already handed that silence to the
    // recorder, and the sound played in its place is dropped from the
    // recording. Without rewinds the recording holds what was played.
    m_pid = testenv::StartTool({program, "--daemonize=no", "-n", "--load=module-null-sink norewinds=1",
                                "--load=module-native-protocol-unix socket=" + m_socket, "--exit-idle-time=-1",
                                "--use-pid-file=no", "--system=no", "--log-target=stderr"},
                               log, log);
    if (m_pid <= 0) {
      m_pid = -1;
      return false;
    }
    // Up once its socket takes a connection.
    return testenv::WaitUntil([&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_socket.c_str());
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      return up;
    });
  }

  // Stopped as its user stops it, or as it ends when its only device goes.
  void Stop()
  {
    if (m_pid <= 0)
      return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

private:
  testenv::TempDir m_dir;
  std::string m_socket;
  testenv::ScopedEnv m_env;
  pid_t m_pid = -1;
  int m_starts = 0;
};

// One stretch of a sound: its rate and channels, and how long it lasts.
struct TonePart {
  int rate;
  int channels;
  double seconds;
};

// A tone of hz at `scale` of full scale made with FFmpeg's encoder `codec`
// in the container `format`, one stretch after the other in one stream: a
// fresh encoder for each stretch, so that the sound's form changes where
// the next one starts, as a recording or a damaged frame header changes it.
inline bool MakeTone(const std::string& path, const char* format, const char* codec,
                     const std::vector<TonePart>& parts,
                     double hz, double scale)
{
  AVFormatContext* oc = nullptr;
  if (parts.empty() || avformat_alloc_output_context2(&oc, nullptr, format, path.c_str()) < 0)
    return false;
  const AVCodec* enc = avcodec_find_encoder_by_name(codec);
  AVStream* st = enc ? avformat_new_stream(oc, nullptr) : nullptr;
  AVPacket* pkt = av_packet_alloc();
  bool ok = st != nullptr;
  double startSeconds = 0;
  for (size_t n = 0; ok && n < parts.size(); ++n) {
    const int rate = parts[n].rate, channels = parts[n].channels;
    AVCodecContext* cx = avcodec_alloc_context3(enc);
    ok = cx != nullptr;
    if (ok) {
      cx->sample_rate = rate;
      av_channel_layout_default(&cx->ch_layout, channels);
      cx->sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_S16;
      cx->bit_rate = 192000;
      cx->time_base = AVRational{1, rate};
      if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        cx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      ok = avcodec_open2(cx, enc, nullptr) >= 0;
    }
    // The container's header tells the first stretch's form.
    if (ok && n == 0) {
      ok = avcodec_parameters_from_context(st->codecpar, cx) >= 0;
      st->time_base = cx->time_base;
      ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    }
    const int64_t offset = static_cast<int64_t>(std::llround(startSeconds * rate));
    auto drain = [&](AVFrame* frame) {
      if (avcodec_send_frame(cx, frame) < 0)
        return false;
      while (avcodec_receive_packet(cx, pkt) == 0) {
        pkt->pts += offset;
        pkt->dts += offset;
        av_packet_rescale_ts(pkt, cx->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(oc, pkt) < 0)
          return false;
      }
      return true;
    };
    const int64_t total = static_cast<int64_t>(parts[n].seconds * rate);
    const int step = ok && cx->frame_size > 0 ? cx->frame_size : 1024;
    const AVSampleFormat fmt = ok ? cx->sample_fmt : AV_SAMPLE_FMT_S16;
    const bool planar = av_sample_fmt_is_planar(fmt);
    for (int64_t at = 0; ok && at < total; at += step) {
      AVFrame* frame = av_frame_alloc();
      frame->nb_samples = step;
      frame->format = fmt;
      frame->sample_rate = rate;
      av_channel_layout_copy(&frame->ch_layout, &cx->ch_layout);
      ok = av_frame_get_buffer(frame, 0) >= 0;
      // A stretch ends with the encoder's whole frame of the tone: no gap
      // before the next one.
      const bool last = n + 1 == parts.size();
      for (int i = 0; ok && i < step; ++i) {
        const double t = startSeconds + double(at + i) / rate;
        const double v = at + i < total || !last ? scale * std::sin(2 * M_PI * hz * t) : 0;
        for (int c = 0; c < channels; ++c) {
          const int plane = planar ? c : 0, index = planar ? i : i * channels + c;
          uint8_t* data = frame->extended_data[plane];
          switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_U8: data[index] = static_cast<uint8_t>(128 + std::lround(v * 127)); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(data)[index] = static_cast<int16_t>(std::lround(v * 32767)); break;
            case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t*>(data)[index] = static_cast<int32_t>(std::lround(v * 2147483647.0)); break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(data)[index] = static_cast<float>(v); break;
            case AV_SAMPLE_FMT_DBL: reinterpret_cast<double*>(data)[index] = v; break;
            default: ok = false;
          }
        }
      }
      frame->pts = at;
      ok = ok && drain(frame);
      av_frame_free(&frame);
    }
    ok = ok && drain(nullptr);
    avcodec_free_context(&cx);
    startSeconds += double((total + step - 1) / step * step) / rate;
  }
  ok = ok && av_write_trailer(oc) >= 0;
  av_packet_free(&pkt);
  if (oc->pb)
    avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

// The same at one rate and one count of channels throughout.
inline bool MakeTone(const std::string& path, const char* format, const char* codec, int rate, int channels,
                     double seconds, double hz, double scale)
{
  return MakeTone(path, format, codec, {{rate, channels, seconds}}, hz, scale);
}


// What the test's sound server plays, recorded from its sink's monitor as
// 16-bit mono at 44.1 kHz while the recorder lives.
class SoundRecorder {
public:
  static constexpr int kRate = 44100;

  SoundRecorder()
  {
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    m_pa = pa_simple_new(nullptr, "test", PA_STREAM_RECORD, nullptr, "monitor", &format, nullptr, nullptr, nullptr);
    if (m_pa)
      m_thread = std::thread([this] {
        std::vector<int16_t> chunk(kRate / 20);
        while (!m_stop && pa_simple_read(m_pa, chunk.data(), chunk.size() * 2, nullptr) >= 0) {
          std::lock_guard<std::mutex> lock(m_mu);
          m_samples.insert(m_samples.end(), chunk.begin(), chunk.end());
        }
      });
  }
  ~SoundRecorder()
  {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    if (m_pa)
      pa_simple_free(m_pa);
  }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;
  bool Ok() const { return m_pa != nullptr; }
  void Clear()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    m_samples.clear();
  }
  struct Sound {
    double pitch;    // Hz
    double rms;
    double seconds;  // how long it was heard, breaks left out
  };
  // The pitch and level of the middle half of the longest sound heard
  // without a break (an idle test server first plays a few ms, then
  // sleeps), and how long sound was heard in all (a server that could not
  // keep up plays on after a break); all 0 when nothing was.
  Sound Heard()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    ptrdiff_t best = 0, bestLen = 0, allLen = 0;
    for (const auto& [start, length] : i_Runs()) {
      allLen += length;
      if (length > bestLen) {
        best = start;
        bestLen = length;
      }
    }
    if (bestLen < kRate / 10)
      return {0, 0, 0};
    Sound s = Measure(m_samples, {}, static_cast<size_t>(best), static_cast<size_t>(best + bestLen));
    s.seconds = double(allLen) / kRate;
    return s;
  }

  // The runs of sound heard, for a failure's message: where each starts,
  // how long it lasts and its pitch.
  std::string RunsText()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    std::string out;
    for (const auto& [start, length] : i_Runs()) {
      const Sound s = Measure(m_samples, {}, static_cast<size_t>(start), static_cast<size_t>(start + length), false);
      char run[80];
      std::snprintf(run, sizeof run, "%.3f s: %.3f s at %.0f Hz; ", double(start) / kRate, double(length) / kRate,
                    s.pitch);
      out += run;
    }
    return out;
  }
  // The longest break between two sounds heard (s), 0 when there was none.
  double LongestBreak()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    ptrdiff_t longest = 0, end = -1;
    for (const auto& [start, length] : i_Runs()) {
      if (end >= 0)
        longest = std::max(longest, start - end);
      end = start + length;
    }
    return double(longest) / kRate;
  }
  // How long the server has played nothing since it last played sound (or
  // since the recording began): its own clock, which runs on whatever the
  // player does.
  double QuietSeconds()
  {
    std::lock_guard<std::mutex> lock(m_mu);
    ptrdiff_t last = static_cast<ptrdiff_t>(m_samples.size());
    while (last > 0 && std::abs(m_samples[static_cast<size_t>(last - 1)]) <= kLoud)
      --last;
    return double(static_cast<ptrdiff_t>(m_samples.size()) - last) / kRate;
  }

  // The sound heard with its breaks left out (a server that could not keep
  // up, or an idle one waking, plays silence between), as the medium holds
  // it, cut into stretches of these lengths: each stretch's pitch and level
  // over its middle half, its length as cut (the last one takes the rest).
  std::vector<Sound> Parts(const std::vector<double>& seconds)
  {
    std::vector<size_t> joins;
    const std::vector<int16_t> sound = i_Unbroken(&joins);
    std::vector<Sound> parts;
    size_t at = 0;
    for (size_t n = 0; n < seconds.size(); ++n) {
      const size_t want = static_cast<size_t>(seconds[n] * kRate);
      const size_t end = n + 1 == seconds.size() ? sound.size() : std::min(sound.size(), at + want);
      parts.push_back(Measure(sound, joins, at, end));
      at = end;
    }
    return parts;
  }

  // The same sound cut where its pitch changes: a Sound for each tone heard
  // for at least a fifth of a second, in the order heard.
  std::vector<Sound> Tones()
  {
    std::vector<size_t> joins;
    const std::vector<int16_t> sound = i_Unbroken(&joins);
    const size_t window = kRate / 10;
    std::vector<std::pair<size_t, size_t>> spans;  // [first, last) of one pitch
    double spanPitch = 0;
    for (size_t at = 0; at + window <= sound.size(); at += window) {
      const double pitch = Measure(sound, joins, at, at + window, false).pitch;
      if (!spans.empty() && spans.back().second == at && std::abs(pitch - spanPitch) < spanPitch * 0.05)
        spans.back().second = at + window;
      else {
        spans.push_back({at, at + window});
        spanPitch = pitch;
      }
    }
    // Windows across a change, or across a join of the breaks, read as
    // pitches of their own: short spans are left out, and the spans of one
    // pitch on either side of them joined.
    std::vector<Sound> tones;
    for (const auto& [first, last] : spans) {
      if (last - first < static_cast<size_t>(kRate / 5))
        continue;
      const Sound s = Measure(sound, joins, first, last);
      if (!tones.empty() && std::abs(s.pitch - tones.back().pitch) < s.pitch * 0.05) {
        const double both = tones.back().seconds + s.seconds;
        tones.back().pitch = (tones.back().pitch * tones.back().seconds + s.pitch * s.seconds) / both;
        tones.back().rms = std::sqrt((tones.back().rms * tones.back().rms * tones.back().seconds +
                                      s.rms * s.rms * s.seconds) / both);
        tones.back().seconds = both;
      } else {
        tones.push_back(s);
      }
    }
    return tones;
  }

  // Pitch and level of sound[from, to), over its middle half unless whole,
  // with its length. The pitch is timed from the first to the last zero
  // crossing of each stretch between `joins` (where runs heard apart were
  // put together, at any phase), so that neither a join nor where the
  // stretch begins adds a crossing.
  static Sound Measure(const std::vector<int16_t>& sound, const std::vector<size_t>& joins, size_t from, size_t to,
                       bool middle = true)
  {
    const size_t n = to - from;
    if (n < 4)
      return {0, 0, double(n) / kRate};
    const size_t a = middle ? from + n / 4 : from, b = middle ? to - n / 4 : to;
    double sum = 0, halves = 0, span = 0;
    int sign = 0, count = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    auto close = [&] {
      if (count > 1) {
        halves += count - 1;
        span += double(lastCrossing - firstCrossing);
      }
      sign = count = 0;
    };
    auto join = std::upper_bound(joins.begin(), joins.end(), a);
    for (size_t i = a; i < b; ++i) {
      if (join != joins.end() && *join == i) {
        close();
        ++join;
      }
      sum += double(sound[i]) * sound[i];
      // Counted with a little hysteresis, so that noise near zero does not.
      const int s = sound[i] > 200 ? 1 : sound[i] < -200 ? -1 : sign;
      if (sign && s != sign) {
        if (!count++)
          firstCrossing = i;
        lastCrossing = i;
      }
      sign = s;
    }
    close();
    return {span > 0 ? halves / 2.0 / (span / kRate) : 0, std::sqrt(sum / double(b - a)), double(n) / kRate};
  }

private:
  static constexpr int kLoud = 1000;

  // Runs of loud samples, broken by `quiet` samples of quiet (10 ms unless
  // told): their starts and lengths.
  std::vector<std::pair<ptrdiff_t, ptrdiff_t>> i_Runs(ptrdiff_t quiet = kRate / 100) const
  {
    std::vector<std::pair<ptrdiff_t, ptrdiff_t>> runs;
    ptrdiff_t runStart = -1, lastLoud = -1;
    const ptrdiff_t count = static_cast<ptrdiff_t>(m_samples.size());
    for (ptrdiff_t i = 0; i <= count; ++i) {
      const bool loud = i < count && std::abs(m_samples[static_cast<size_t>(i)]) > kLoud;
      if (runStart >= 0 && (i == count || (!loud && i - lastLoud > quiet))) {
        runs.push_back({runStart, lastLoud - runStart});
        runStart = -1;
      }
      if (loud) {
        if (runStart < 0)
          runStart = i;
        lastLoud = i;
      }
    }
    return runs;
  }
  // The runs one after the other, and where each but the first begins.
  // Here a run ends at 2 ms of quiet: a server that ran dry for a moment
  // (on a loaded machine) leaves a break shorter than the runs' 10 ms, and
  // such a break, counted in, lowers the pitch measured across it. No tone
  // measured here stays that long within the quiet about its zero.
  std::vector<int16_t> i_Unbroken(std::vector<size_t>* joins)
  {
    std::lock_guard<std::mutex> lock(m_mu);
    std::vector<int16_t> sound;
    for (const auto& [start, length] : i_Runs(kRate / 500)) {
      if (!sound.empty())
        joins->push_back(sound.size());
      sound.insert(sound.end(), m_samples.begin() + start, m_samples.begin() + start + length);
    }
    return sound;
  }

  pa_simple* m_pa = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mu;
  std::vector<int16_t> m_samples;
};

}  // namespace mediatest
