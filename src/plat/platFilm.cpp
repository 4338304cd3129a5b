#include "platFilm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platSoundDecode.h"
#include "platSoundOut.h"

namespace plat {

namespace {

constexpr AVRational kUs{1, 1000000};
// A stream's time that goes back this far (us) starts a new part; one that
// leaps this far ahead does too, in the kinds whose times may jump.
constexpr int64_t kBackUs = 500000;
constexpr int64_t kLeapUs = 10000000;
// Pictures decoded ahead of the clock.
constexpr size_t kQueuedPictures = 6;
// Packets read ahead of the decoders, at most: a file whose streams stand
// far apart is read no further than this.
constexpr size_t kMostPackets = 2000;
constexpr int64_t kMostPacketBytes = 64 << 20;
// A fifth of a second in the server's buffer: pictures decoded between
// writes do not leave it empty. The clock counts the server's latency.
constexpr pa_usec_t kFilmSoundBufferUs = 200000;
// Sound that stands off its place on the timeline by more than this (us)
// is moved there: silence for a gap, an overlap cut.
constexpr int64_t kSoundSlackUs = 40000;
// How far the clock is taken to run on past its last reading (us): a film
// whose thread is held does not run away from its pictures.
constexpr int64_t kClockReachUs = 200000;
// Packets in a row that a decoder refuses before the film counts as failed.
constexpr int kFilmBadInARow = 64;
// How long the program's end waits for the media threads (us), which give
// up their reads once stopped.
constexpr int64_t kStopAllUs = 5000000;

std::atomic<FilmScanPaceFn> g_scanPace{nullptr};

// How far the stream's pictures are turned clockwise to be shown, as its
// display matrix says (without one, its "rotate" tag): 0, 90, 180 or 270;
// a turn between quarters is not made.
int StreamTurn(const AVStream* st)
{
  double clockwise = 0;
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    std::memcpy(m, matrix, sizeof m);
    clockwise = -av_display_rotation_get(m);
  } else if (const AVDictionaryEntry* tag = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
    int degrees = 0;
    const char* end = tag->value + std::strlen(tag->value);
    if (std::from_chars(tag->value, end, degrees).ptr == end)
      clockwise = degrees;
  }
  if (!std::isfinite(clockwise))
    return 0;
  const double quarters = std::round(clockwise / 90);
  if (std::fabs(clockwise - quarters * 90) > 1)
    return 0;
  return static_cast<int>(std::fmod(std::fmod(quarters, 4) + 4, 4)) * 90;
}

// The picture of w x h pixels (4 bytes each) turned clockwise by `turn`
// (90, 180 or 270) into `to`: h x w, or w x h for a half turn.
void TurnPixels(const uint8_t* from, int w, int h, int turn, uint8_t* to)
{
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t at = 0;
      if (turn == 90)
        at = static_cast<size_t>(x) * h + (h - 1 - y);
      else if (turn == 180)
        at = static_cast<size_t>(h - 1 - y) * w + (w - 1 - x);
      else
        at = static_cast<size_t>(w - 1 - x) * h + y;
      std::memcpy(to + at * 4, from + (static_cast<size_t>(y) * w + x) * 4, 4);
    }
  }
}

bool IsPictureStream(const AVStream* st)
{
  return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// The kinds whose times may start again or jump: MPEG program and
// transport streams, and files marked so by their demuxer.
bool TimesMayJump(const AVFormatContext* format)
{
  const char* name = format->iformat->name;
  return (format->iformat->flags & AVFMT_TS_DISCONT) || std::strstr(name, "mpeg") != nullptr;
}

int64_t StartUs(const AVFormatContext* format)
{
  return format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
}

// The film's timeline: each packet's time moved by the offset of its part,
// which changes where a stream's time goes back (or leaps) so that the next
// part follows on from the furthest end met. Each stream keeps its own
// part: at a join one stream's last packets of the old part may come after
// the other's first of the new one, and are placed with the old part.
struct Timeline {
  int64_t offsetUs = 0;  // the offset of the latest part
  int64_t endUs = 0;     // the furthest end met
  bool mayLeap = false;
  struct Stream {
    int64_t lastUs = 0;  // the last time met (on the timeline)
    int64_t offsetUs = 0;
    int part = 0;
  };
  int part = 0;
  std::map<int, Stream> streams;

  // After a move: every stream starts afresh in the part of `offset`.
  void Restart(int64_t offset, int64_t end)
  {
    offsetUs = offset;
    endUs = end;
    streams.clear();
  }

  // The packet's times onto the timeline; the offset of its part.
  int64_t Place(AVPacket* packet, const AVStream* st)
  {
    int64_t raw = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (raw == AV_NOPTS_VALUE) {
      auto known = streams.find(packet->stream_index);
      return known != streams.end() ? known->second.offsetUs : offsetUs;
    }
    const int64_t rawUs = av_rescale_q(raw, st->time_base, kUs);
    auto found = streams.find(packet->stream_index);
    if (found == streams.end())
      found = streams.emplace(packet->stream_index, Stream{rawUs + offsetUs, offsetUs, part}).first;
    Stream& own = found->second;
    const int64_t placed = rawUs + own.offsetUs;
    if (placed < own.lastUs - kBackUs || (mayLeap && placed > own.lastUs + kLeapUs)) {
      // A part another stream has begun is joined; else this one begins it.
      if (own.part == part) {
        offsetUs = endUs - rawUs;
        ++part;
      }
      own.offsetUs = offsetUs;
      own.part = part;
    }
    const int64_t shift = av_rescale_q(own.offsetUs, kUs, st->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
      packet->pts += shift;
    if (packet->dts != AV_NOPTS_VALUE)
      packet->dts += shift;
    const int64_t at = rawUs + own.offsetUs;
    own.lastUs = at;
    const int64_t length = packet->duration > 0 ? av_rescale_q(packet->duration, st->time_base, kUs) : 0;
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? av_rescale_q(packet->pts, st->time_base, kUs) : at;
    endUs = std::max(endUs, std::max(at, pts) + length);
    return own.offsetUs;
  }
};

// A picture a decoder can start from: its byte, its place on the timeline
// and its part's offset.
struct KeyPicture {
  int64_t pos = 0;
  int64_t us = 0;
  int64_t offsetUs = 0;
};
struct Parts {
  int64_t size = 0;
  int64_t mtime = 0;
  std::vector<KeyPicture> keys;
  int64_t endUs = 0;
};

// Parts found by the probe, by path: a move in a joined file goes to its
// part by the byte.
std::mutex& PartsLock()
{
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<std::string, Parts>& AllParts()
{
  static auto* all = new std::map<std::string, Parts>;
  return *all;
}

bool FileStamp(const std::string& path, int64_t* size, int64_t* mtime)
{
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return false;
  *size = st.st_size;
  *mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool FindParts(const std::string& path, Parts* out)
{
  std::lock_guard<std::mutex> lock(PartsLock());
  auto it = AllParts().find(path);
  int64_t size = 0, mtime = 0;
  if (it == AllParts().end() || !FileStamp(path, &size, &mtime) || size != it->second.size ||
      mtime != it->second.mtime)
    return false;
  *out = it->second;
  return true;
}

// Reads the file's packets through (not decoded) for its length and the
// pictures a move may start from, to its end however long that takes: the
// result is the same on a busy machine. False when stopped.
bool ScanParts(AVFormatContext* format, int video, const std::vector<int>& streams, const std::atomic<bool>* stop,
               ReadGuard* guard, Parts* out)
{
  Timeline line;
  line.mayLeap = true;
  line.offsetUs = -StartUs(format);
  AVPacket* packet = av_packet_alloc();
  if (!packet)
    return false;
  bool any = false;
  while (av_read_frame(format, packet) >= 0) {
    guard->Met();
    if (std::find(streams.begin(), streams.end(), packet->stream_index) != streams.end()) {
      const AVStream* st = format->streams[packet->stream_index];
      const int64_t offset = line.Place(packet, st);
      any = true;
      if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0) {
        const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (t != AV_NOPTS_VALUE)
          out->keys.push_back({packet->pos, av_rescale_q(t, st->time_base, kUs), offset});
      }
    }
    av_packet_unref(packet);
    if (const FilmScanPaceFn pace = g_scanPace.load())
      pace();
    if (stop && *stop)
      break;
  }
  av_packet_free(&packet);
  out->endUs = line.endUs;
  // A read that gave up on the stop ended the loop too.
  return !(stop && *stop) && any;
}

// The streams the film plays: its best pictures and its best sound.
void PickStreams(AVFormatContext* format, int* video, int* audio)
{
  *video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (*video >= 0 && !IsPictureStream(format->streams[*video])) {
    *video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (IsPictureStream(format->streams[i])) {
        *video = static_cast<int>(i);
        break;
      }
  }
  *audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, *video, nullptr, 0);
  if (*audio < 0)
    *audio = -1;
}

// The shown size of pictures of w x h whose pixels have the shape sar.
void ShownSize(int w, int h, AVRational sar, int* sw, int* sh)
{
  *sw = w;
  *sh = h;
  if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
    const int64_t wide = av_rescale(w, sar.num, sar.den);
    if (wide > 0 && wide < 16384)
      *sw = static_cast<int>(wide);
  }
}

// Pixels of pictures shown, kept for the next ones: a few, so that a film
// of large pictures takes no new memory (nor the time to clear it) for each.
struct PixelPool {
  std::mutex lock;
  std::vector<std::vector<uint8_t>> free;
};
PixelPool& Pixels()
{
  static auto* pool = new PixelPool;
  return *pool;
}
constexpr size_t kPooledPictures = kQueuedPictures + 4;

std::vector<uint8_t> TakePixels(size_t size)
{
  std::vector<uint8_t> out;
  {
    PixelPool& pool = Pixels();
    std::lock_guard<std::mutex> lock(pool.lock);
    for (auto it = pool.free.begin(); it != pool.free.end(); ++it)
      if (it->size() == size) {
        out = std::move(*it);
        pool.free.erase(it);
        break;
      }
  }
  if (out.size() != size)
    out.resize(size);
  return out;
}

}  // namespace

void RecycleFilmPixels(std::vector<uint8_t>&& pixels)
{
  if (pixels.empty())
    return;
  PixelPool& pool = Pixels();
  std::lock_guard<std::mutex> lock(pool.lock);
  if (pool.free.size() >= kPooledPictures)
    pool.free.erase(pool.free.begin());
  pool.free.push_back(std::move(pixels));
}

namespace {

// A file looked through: open, with its streams found, for a read-through
// when its kind needs one.
struct Probed {
  AVFormatContext* format = nullptr;
  int video = -1;
  int audio = -1;
  bool readThrough = false;
  ReadGuard guard;
  ~Probed() { CloseMediaInput(&format); }
};

// What the file's head says: ProbeFilm but for the read-through.
bool ProbeHead(const std::string& path, FilmInfo* info, const std::atomic<bool>* stop, Probed* probed)
{
  *info = FilmInfo();
  AVFormatContext*& format = probed->format;
  probed->guard.SetStop(stop);
  const int opened = OpenMediaInput(path, &format, &probed->guard);
  if (opened >= 0)
    probed->guard.Watch(format);
  if (opened < 0) {
    info->fault = opened == kNotAFileError        ? FilmInfo::Fault::NotAFile
                  : opened == AVERROR_INVALIDDATA ? FilmInfo::Fault::Undecodable
                                                  : FilmInfo::Fault::Unreadable;
    return false;
  }
  info->fault = FilmInfo::Fault::Undecodable;
  if (avformat_find_stream_info(format, nullptr) < 0)
    return false;
  int& video = probed->video;
  int& audio = probed->audio;
  PickStreams(format, &video, &audio);
  if (video < 0 && audio < 0)
    return false;
  if (video >= 0) {
    const AVCodecParameters* par = format->streams[video]->codecpar;
    // Pictures of no size or that nothing here decodes cannot be shown.
    if (par->width <= 0 || par->height <= 0 || !avcodec_find_decoder(par->codec_id))
      return false;
    info->hasPictures = true;
    info->width = par->width;
    info->height = par->height;
    ShownSize(par->width, par->height, av_guess_sample_aspect_ratio(format, format->streams[video], nullptr),
              &info->shownWidth, &info->shownHeight);
    info->turn = StreamTurn(format->streams[video]);
    if (info->turn == 90 || info->turn == 270)
      std::swap(info->shownWidth, info->shownHeight);
  }
  info->hasSound = audio >= 0;
  if (audio >= 0) {
    AVCodecContext* sound = OpenSoundDecoder(format->streams[audio]);
    info->soundUndecodable = !sound;
    avcodec_free_context(&sound);
  }
  info->seekable = format->pb && (format->pb->seekable & AVIO_SEEKABLE_NORMAL);
  const int64_t us = format->duration != AV_NOPTS_VALUE && format->duration > 0 ? format->duration : 0;
  info->durationMs = us / 1000;
  // MPEG files are read through for their parts; MP3s too, whose header
  // (the first file's, in MP3s joined end to end) may claim less than
  // they hold.
  probed->readThrough =
      (TimesMayJump(format) || std::strcmp(format->iformat->name, "mp3") == 0) && info->seekable;
  info->fault = FilmInfo::Fault::None;
  return true;
}

// Reads a looked-through file through for its parts, kept for moves in it
// by the byte: the length (ms) they give, the longer of theirs and the
// header's (headerMs, all there is once stopped).
int64_t ReadForParts(const std::string& path, Probed* probed, int64_t headerMs, const std::atomic<bool>* stop)
{
  std::vector<int> streams;
  for (int s : {probed->video, probed->audio})
    if (s >= 0)
      streams.push_back(s);
  Parts parts;
  if (!ScanParts(probed->format, probed->video, streams, stop, &probed->guard, &parts) ||
      !FileStamp(path, &parts.size, &parts.mtime))
    return headerMs;
  // A sound whose frames end in a long run of none ends with its frames:
  // its header's guess from its bit rate counts the run too.
  const int64_t ms = probed->guard.RunEnded() ? parts.endUs / 1000 : std::max(headerMs, parts.endUs / 1000);
  std::lock_guard<std::mutex> lock(PartsLock());
  AllParts()[path] = std::move(parts);
  return ms;
}

}  // namespace

bool ProbeFilm(const std::string& path, FilmInfo* info, const std::atomic<bool>* stop)
{
  Probed probed;
  if (!ProbeHead(path, info, stop, &probed))
    return false;
  if (probed.readThrough)
    info->durationMs = ReadForParts(path, &probed, info->durationMs, stop);
  return true;
}

struct Film::Run {
  std::string path;
  int64_t fromUs = 0;
  bool showOnly = false;
  std::atomic<int> largestW{0};
  std::atomic<int> largestH{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> lost{false};
  std::atomic<bool> ended{false};
  std::atomic<int64_t> written{0};
  std::atomic<int64_t> dropped{0};
  std::atomic<int64_t> endUs{-1};
  mutable std::mutex mu;
  pa_mainloop* loop = nullptr;  // under mu
  std::deque<FilmFrame> frames;  // under mu
  // The clock's last reading, under mu.
  bool clockSet = false;
  bool clockRuns = false;
  int64_t clockUs = 0;
  int64_t clockAt = 0;
  mutable int64_t clockShown = INT64_MIN;

  void Wake()
  {
    std::lock_guard<std::mutex> lock(mu);
    if (loop)
      pa_mainloop_wakeup(loop);
  }
  void SetClock(int64_t us, bool runs)
  {
    const int64_t now = SteadyNowUs();
    std::lock_guard<std::mutex> lock(mu);
    clockSet = true;
    clockRuns = runs;
    clockUs = us;
    clockAt = now;
  }
  bool ReadClock(int64_t* us) const
  {
    const int64_t now = SteadyNowUs();
    std::lock_guard<std::mutex> lock(mu);
    if (!clockSet)
      return false;
    // Never back while it runs: a reading a little behind the last one's
    // run-on holds the clock until it has caught up.
    *us = std::max(clockUs + (clockRuns ? std::min(now - clockAt, kClockReachUs) : 0), clockShown);
    clockShown = *us;
    return true;
  }
  size_t Queued() const
  {
    std::lock_guard<std::mutex> lock(mu);
    return frames.size();
  }
};

namespace {

// Every media thread, joined once finished (at the next start) or at
// StopAll. Never destroyed: a film or a sound may go with another object's
// destructor at exit.
struct FilmThread {
  std::shared_ptr<std::atomic<bool>> finished;
  std::function<void()> stop;
  std::thread thread;
};
struct FilmThreads {
  std::mutex lock;
  std::condition_variable ended;  // a thread has finished
  std::vector<FilmThread> threads;
};
FilmThreads& AllFilmThreads()
{
  static auto* threads = new FilmThreads;
  return *threads;
}

std::atomic<int>& StallMs()
{
  static std::atomic<int> ms{0};
  return ms;
}

// One play or show, on its own thread.
class FilmPlay {
public:
  explicit FilmPlay(const std::shared_ptr<Film::Run>& run) : m_run(run) {}
  ~FilmPlay()
  {
    CloseSound();
    for (AVPacket* p : m_videoPackets)
      av_packet_free(&p);
    av_frame_free(&m_held);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_sws);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    CloseMediaInput(&m_format);
    if (m_loop) {
      {
        std::lock_guard<std::mutex> lock(m_run->mu);
        m_run->loop = nullptr;
      }
      pa_mainloop_free(m_loop);
    }
  }

  void Go()
  {
    if (!Open()) {
      m_run->failed = true;
      return;
    }
    m_loop = pa_mainloop_new();
    if (!m_loop) {
      m_run->failed = true;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_run->mu);
      m_run->loop = m_loop;
    }
    if (!Seek(m_run->fromUs)) {
      m_run->failed = true;
      return;
    }
    if (m_run->showOnly) {
      ShowOne();
      return;
    }
    if (m_audio && !OpenSound()) {
      m_run->lost = true;
      CloseSound();
    }
    m_heardUs = m_run->fromUs;
    if (!m_soundOn)
      StartSteady(m_run->fromUs);
    else
      m_run->SetClock(m_run->fromUs, false);
    PlayLoop();
  }

private:
  bool Open()
  {
    m_guard.SetStop(&m_run->stop);
    if (OpenMediaInput(m_run->path, &m_format, &m_guard) < 0 || avformat_find_stream_info(m_format, nullptr) < 0)
      return false;
    int video = -1, audio = -1;
    PickStreams(m_format, &video, &audio);
    if (video < 0)
      return false;
    m_videoStream = video;
    m_turn = StreamTurn(m_format->streams[video]);
    m_video = OpenStreamDecoder(m_format->streams[video], true);
    if (!m_video)
      return false;
    if (audio >= 0 && !m_run->showOnly) {
      // A sound that cannot be decoded at all leaves the film silent (the
      // probe has said so).
      m_audio = OpenSoundDecoder(m_format->streams[audio]);
      if (m_audio) {
        m_audioStream = audio;
        m_convert.SetOutput(m_audio->sample_rate, std::min(m_audio->ch_layout.nb_channels, 2));
      }
    }
    m_line.mayLeap = TimesMayJump(m_format);
    m_line.offsetUs = -StartUs(m_format);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    return m_packet && m_frame;
  }

  bool Seek(int64_t us)
  {
    m_targetUs = std::max<int64_t>(0, us);
    if (m_targetUs == 0)
      return true;
    Parts parts;
    if (FindParts(m_run->path, &parts) && !parts.keys.empty()) {
      // A file read through is moved in by the byte, to the last picture a
      // decoder can start from at or before the place, in its own part.
      const KeyPicture* key = &parts.keys.front();
      for (const KeyPicture& k : parts.keys)
        if (k.us <= m_targetUs)
          key = &k;
      if (av_seek_frame(m_format, -1, key->pos, AVSEEK_FLAG_BYTE) >= 0) {
        m_line.Restart(key->offsetUs, key->us);
        return true;
      }
    }
    const int64_t raw = m_targetUs - m_line.offsetUs;
    if (avformat_seek_file(m_format, -1, INT64_MIN, raw, raw, 0) >= 0 ||
        av_seek_frame(m_format, -1, raw, AVSEEK_FLAG_BACKWARD) >= 0)
      return true;
    // One that cannot be moved in is decoded from its start.
    return avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, 0) >= 0 ||
           av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
  }

  bool OpenSound()
  {
    m_ctx = pa_context_new(pa_mainloop_get_api(m_loop), "Mirelta");
    bool ok = m_ctx && pa_context_connect(m_ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    while (ok && !m_run->stop && pa_context_get_state(m_ctx) != PA_CONTEXT_READY)
      ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(m_ctx)) && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0;
    if (!ok || m_run->stop)
      return false;
    m_sampleForm.format = PA_SAMPLE_S16LE;
    m_sampleForm.rate = static_cast<uint32_t>(m_convert.Rate());
    m_sampleForm.channels = static_cast<uint8_t>(m_convert.Channels());
    m_frameBytes = pa_frame_size(&m_sampleForm);
    m_stream = pa_stream_new(m_ctx, "Media", &m_sampleForm, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kFilmSoundBufferUs, &m_sampleForm));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const int flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
    ok = m_stream && pa_stream_connect_playback(m_stream, nullptr, &attr, static_cast<pa_stream_flags_t>(flags),
                                                nullptr, nullptr) >= 0;
    pa_stream_set_started_callback(
        m_stream, [](pa_stream*, void* self) { static_cast<FilmPlay*>(self)->m_serverStarted = true; }, this);
    // A stream that ran dry (this thread starved on a busy machine) stands
    // until the server has filled it again and says it started: the film's
    // clock holds with it, so that the pictures wait for the sound.
    pa_stream_set_underflow_callback(
        m_stream, [](pa_stream*, void* self) { static_cast<FilmPlay*>(self)->m_serverStarted = false; }, this);
    while (ok && !m_run->stop && pa_stream_get_state(m_stream) != PA_STREAM_READY)
      ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(m_ctx)) && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) &&
           pa_mainloop_iterate(m_loop, 1, nullptr) >= 0;
    m_soundOn = ok && !m_run->stop;
    return m_soundOn;
  }

  void CloseSound()
  {
    if (m_drain)
      pa_operation_unref(m_drain);
    m_drain = nullptr;
    // Disconnecting drops what the server still holds; on a server that
    // went away none of this waits for it.
    if (m_stream) {
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
      m_stream = nullptr;
    }
    if (m_ctx) {
      pa_context_disconnect(m_ctx);
      pa_context_unref(m_ctx);
      m_ctx = nullptr;
    }
    m_soundOn = false;
    for (AVPacket* p : m_audioPackets) {
      m_packetBytes -= p->size;
      av_packet_free(&p);
    }
    m_audioPackets.clear();
  }

  // The film runs on the steady clock from where it stands.
  void StartSteady(int64_t atUs)
  {
    m_steady = true;
    m_steadyFromUs = atUs;
    m_steadyAt = SteadyNowUs();
  }

  int64_t ClockUs()
  {
    if (m_steady)
      return m_steadyFromUs + (SteadyNowUs() - m_steadyAt);
    // The frame the server plays now: what it has read, less what still
    // stands in the sink, plus the time since it said so while it plays.
    // Before it first starts (filling its buffer, a sink waking) the film
    // stands where it starts: a clock of the server's own runs on then.
    m_heardRuns = false;
    const pa_timing_info* timing = m_stream ? pa_stream_get_timing_info(m_stream) : nullptr;
    if (!timing || timing->read_index_corrupt || !m_serverStarted)
      return m_heardUs;
    const double rate = m_convert.Rate();
    double frames = static_cast<double>(timing->read_index / static_cast<int64_t>(m_frameBytes)) -
                    static_cast<double>(timing->sink_usec) * rate / 1e6;
    if (timing->playing)
      frames += static_cast<double>(pa_timeval_age(&timing->timestamp)) * rate / 1e6;
    // An old report runs on no further than the sound the server held when
    // it made it: what was written after a stream ran dry is still to come.
    double held = static_cast<double>(m_writtenFrames);
    if (!timing->write_index_corrupt)
      held = std::min(held, static_cast<double>(timing->write_index / static_cast<int64_t>(m_frameBytes)));
    frames = std::clamp(frames, 0.0, held);
    // Never back: a reading a little behind the last one's run-on is not
    // taken.
    m_heardUs = std::max(m_heardUs, m_run->fromUs + static_cast<int64_t>(frames * 1e6 / rate));
    m_heardRuns = timing->playing != 0;
    return m_heardUs;
  }

  // The server gone: the film goes on, silent, on the steady clock.
  void LoseSound()
  {
    const int64_t at = m_heardUs;
    CloseSound();
    m_run->lost = true;
    StartSteady(at);
  }

  bool NeedSound() const
  {
    if (!m_soundOn || m_audioDone || m_drain)
      return false;
    const size_t room = pa_stream_writable_size(m_stream);
    // WriteSound has just given the server all it took: more is wanted
    // once nothing waits and the server has room.
    return room != static_cast<size_t>(-1) && room >= m_frameBytes && m_pcmAt >= m_pcm.size() && m_silence == 0;
  }

  // What the server takes now: silence owed first, then decoded sound.
  bool WriteSound()
  {
    for (;;) {
      const size_t room = pa_stream_writable_size(m_stream);
      if (room == static_cast<size_t>(-1))
        return false;
      const size_t frames = room / m_frameBytes;
      if (frames == 0)
        return true;
      const size_t ch = static_cast<size_t>(m_convert.Channels());
      if (m_silence > 0) {
        const size_t n = std::min<size_t>(frames, static_cast<size_t>(std::min<int64_t>(m_silence, 8192)));
        m_zeros.assign(n * ch, 0);
        if (pa_stream_write(m_stream, m_zeros.data(), n * m_frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
          return false;
        m_silence -= static_cast<int64_t>(n);
        m_writtenFrames += static_cast<int64_t>(n);
        m_run->written += static_cast<int64_t>(n * m_frameBytes);
        continue;
      }
      const size_t have = (m_pcm.size() - m_pcmAt) / ch;
      if (have == 0)
        return true;
      const size_t n = std::min(have, frames);
      if (pa_stream_write(m_stream, m_pcm.data() + m_pcmAt, n * m_frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return false;
      m_pcmAt += n * ch;
      m_writtenFrames += static_cast<int64_t>(n);
      m_run->written += static_cast<int64_t>(n * m_frameBytes);
      if (m_pcmAt == m_pcm.size()) {
        m_pcm.clear();
        m_pcmAt = 0;
      }
    }
  }

  // A decoded frame of sound onto its place: what the timeline has reached
  // in frames written and waiting; a gap is filled with silence and an
  // overlap cut.
  bool TakeSound()
  {
    const int rate = m_convert.Rate();
    m_converted.clear();
    if (!m_convert.Convert(m_frame, &m_converted))
      return false;
    const size_t ch = static_cast<size_t>(m_convert.Channels());
    int64_t count = static_cast<int64_t>(m_converted.size() / ch);
    if (count == 0)
      return true;
    const int64_t expected = m_run->fromUs + av_rescale(m_writtenFrames + m_silence +
                                                            static_cast<int64_t>((m_pcm.size() - m_pcmAt) / ch),
                                                        1000000, rate);
    int64_t skip = 0;
    const int64_t pts = m_frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      const int64_t at = av_rescale_q(pts, m_format->streams[m_audioStream]->time_base, kUs);
      const int64_t off = at - expected;
      // The first sound after a start is put exactly where it stands.
      if (!m_soundStarted || std::llabs(off) > kSoundSlackUs) {
        if (off > 0)
          m_silence += std::min<int64_t>(av_rescale(off, rate, 1000000), int64_t(rate) * 3600);
        else
          skip = std::min(count, av_rescale(-off, rate, 1000000));
      }
    }
    if (skip >= count)
      return true;
    m_soundStarted = true;
    m_pcm.insert(m_pcm.end(), m_converted.begin() + skip * static_cast<ptrdiff_t>(ch), m_converted.end());
    return true;
  }

  // Converts the decoded picture into the queue, turned as the file says.
  bool QueuePicture(AVFrame* f, int64_t us)
  {
    if (f->width <= 0 || f->height <= 0)
      return true;
    int sw = 0, sh = 0;
    ShownSize(f->width, f->height, f->sample_aspect_ratio, &sw, &sh);
    int w = sw, h = sh;
    // Turned a quarter, the picture's height is shown across.
    const bool across = m_turn == 90 || m_turn == 270;
    const int largestW = across ? m_run->largestH : m_run->largestW;
    const int largestH = across ? m_run->largestW : m_run->largestH;
    if (largestW > 0 && largestH > 0 && (w > largestW || h > largestH)) {
      const double scale = std::min(double(largestW) / w, double(largestH) / h);
      w = std::max(1, static_cast<int>(w * scale));
      h = std::max(1, static_cast<int>(h * scale));
    }
    // An odd width sends swscale down its plain C path, several times
    // slower than its vector one; a column less is not seen.
    if (w > 1)
      w &= ~1;
    m_sws = sws_getCachedContext(m_sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                 AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
      return false;
    FilmFrame out;
    // The queue stays in the order of the timeline, which TakeFrame takes
    // it in: a picture whose time (damaged) stands before the one queued
    // before it is shown right after that one.
    out.us = std::max(us, m_queuedUs);
    out.width = across ? h : w;
    out.height = across ? w : h;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    out.pixels = TakePixels(bytes);
    if (m_turn != 0)
      m_stored.resize(bytes);
    uint8_t* dst[4] = {m_turn != 0 ? m_stored.data() : out.pixels.data(), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    if (sws_scale(m_sws, f->data, f->linesize, 0, f->height, dst, stride) <= 0)
      return false;
    if (m_turn != 0)
      TurnPixels(m_stored.data(), w, h, m_turn, out.pixels.data());
    {
      std::lock_guard<std::mutex> lock(m_run->mu);
      m_run->frames.push_back(std::move(out));
    }
    m_queuedUs = std::max(us, m_queuedUs);
    m_pictures++;
    return true;
  }

  int64_t PictureUs(const AVFrame* f) const
  {
    const int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
      return m_lastPictureUs >= 0 ? m_lastPictureUs + 40000 : m_targetUs;
    return av_rescale_q(pts, m_format->streams[m_videoStream]->time_base, kUs);
  }

  // A decoded picture: those before the start are held back but for the
  // last of them, which stands at the start; late ones are dropped.
  bool TakePicture(bool showing)
  {
    const int64_t us = PictureUs(m_frame);
    const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_videoStream], m_frame);
    const int64_t length = rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 40000;
    m_pictureEndUs = std::max(m_pictureEndUs, us + length);
    m_lastPictureUs = us;
    if (us < m_targetUs && us + length <= m_targetUs) {
      av_frame_unref(m_held);
      av_frame_move_ref(m_held, m_frame);
      return true;
    }
    if (m_held->buf[0]) {
      if (us > m_targetUs && !QueuePicture(m_held, m_targetUs))
        return false;
      av_frame_unref(m_held);
    }
    if (showing && m_pictures > 0)
      return true;
    // Late: its time and the next one's are past. Not converted, unless the
    // queue is empty: a machine that cannot keep up still shows pictures.
    if (!showing && m_clockNowUs > us + length && m_run->Queued() > 0) {
      ++m_run->dropped;
      return true;
    }
    return QueuePicture(m_frame, std::max(us, m_targetUs));
  }

  // Hands a packet to its decoder and takes what it decodes.
  bool Decode(AVCodecContext* cx, AVPacket* packet, bool video, bool showing)
  {
    m_reach.Sent(packet);
    int r = avcodec_send_packet(cx, packet);
    int& bad = video ? m_badVideo : m_badAudio;
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
      if (++bad > kFilmBadInARow)
        return false;
    }
    for (;;) {
      r = avcodec_receive_frame(cx, m_frame);
      if (r == AVERROR(EAGAIN))
        return true;
      if (r == AVERROR_EOF) {
        if (video) {
          m_videoDone = true;
        } else {
          // The resampler's last samples are the sound's end.
          m_audioDone = true;
          m_convert.Drain(&m_pcm);
        }
        return true;
      }
      if (r < 0) {
        if (++bad > kFilmBadInARow)
          return false;
        continue;
      }
      bad = 0;
      m_reach.Decoded();
      const bool ok = video ? TakePicture(showing) : TakeSound();
      av_frame_unref(m_frame);
      if (!ok)
        return false;
    }
  }

  // Reads the next packet into its stream's queue; false at the end or on
  // failure (failed says which).
  bool ReadPacket(bool* failed)
  {
    *failed = false;
    for (;;) {
      const int r = av_read_frame(m_format, m_packet);
      if (r == AVERROR_EOF || (r < 0 && avio_feof(m_format->pb))) {
        m_eof = true;
        return false;
      }
      if (r < 0) {
        // Damaged data the demuxer could not make a packet of: the next
        // goes on; a file that cannot be read fails.
        if (r == AVERROR_INVALIDDATA && ++m_badReads < kFilmBadInARow)
          continue;
        *failed = true;
        return false;
      }
      const int s = m_packet->stream_index;
      if (s != m_videoStream && (s != m_audioStream || !m_soundOn)) {
        if (s == m_audioStream)
          m_reach.Passed(m_packet);
        av_packet_unref(m_packet);
        continue;
      }
      m_line.Place(m_packet, m_format->streams[s]);
      m_runEndUs = std::max(m_runEndUs, m_line.endUs);
      AVPacket* keep = av_packet_alloc();
      if (!keep) {
        *failed = true;
        return false;
      }
      av_packet_move_ref(keep, m_packet);
      m_packetBytes += keep->size;
      (s == m_videoStream ? m_videoPackets : m_audioPackets).push_back(keep);
      return true;
    }
  }

  bool DecodeNext(std::deque<AVPacket*>& queue, AVCodecContext* cx, bool video, bool showing)
  {
    AVPacket* p = queue.front();
    queue.pop_front();
    m_packetBytes -= p->size;
    const bool ok = Decode(cx, p, video, showing);
    av_packet_free(&p);
    return ok;
  }

  // The picture standing at the start, then the thread ends.
  void ShowOne()
  {
    bool failed = false;
    while (!m_run->stop && m_pictures == 0 && !m_videoDone) {
      if (!m_videoPackets.empty()) {
        if (!DecodeNext(m_videoPackets, m_video, true, true)) {
          failed = true;
          break;
        }
      } else if (!m_eof) {
        if (!ReadPacket(&failed) && failed)
          break;
      } else {
        if (!Decode(m_video, nullptr, true, true))
          failed = true;
        m_videoDone = true;
      }
    }
    if (m_held->buf[0] && m_pictures == 0 && !QueuePicture(m_held, m_targetUs))
      failed = true;
    // A film of which not one picture decodes is damaged.
    if (!m_run->stop && (failed || m_pictures == 0))
      m_run->failed = true;
  }

  void PlayLoop()
  {
    while (!m_run->stop) {
      if (const int stall = StallMs().exchange(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
      if (m_soundOn && (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_ctx)) ||
                        !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) || !WriteSound())) {
        LoseSound();
        continue;
      }
      m_clockNowUs = ClockUs();
      const bool soundPlaying = m_soundOn && !m_drain;
      m_run->SetClock(m_clockNowUs, m_steady || (soundPlaying && m_heardRuns));
      // All sound given: the server plays it out; then the pictures left
      // run on the steady clock.
      if (m_soundOn && m_audioDone && m_pcmAt >= m_pcm.size() && m_silence == 0 && !m_drain) {
        if (pa_operation* op = pa_stream_trigger(m_stream, nullptr, nullptr))
          pa_operation_unref(op);
        m_drain = pa_stream_drain(m_stream, nullptr, nullptr);
      }
      if (m_drain && pa_operation_get_state(m_drain) != PA_OPERATION_RUNNING) {
        const int64_t at = ClockUs();
        CloseSound();
        StartSteady(at);
        continue;
      }
      const bool allDecoded = m_eof && m_videoDone && (m_audioDone || !m_soundOn) && m_videoPackets.empty() &&
                              m_audioPackets.empty();
      if (allDecoded) {
        if (m_reach.TailUndecoded(m_format)) {
          m_run->failed = true;
          return;
        }
        const int64_t end = std::max(m_runEndUs, m_pictureEndUs);
        m_run->endUs = end;
        if (!m_soundOn && m_clockNowUs >= end && m_run->Queued() == 0) {
          m_run->SetClock(end, false);
          m_run->ended = true;
          return;
        }
      }
      const bool needPicture = !m_videoDone && m_run->Queued() < kQueuedPictures;
      const bool needSound = NeedSound();
      const bool full = m_videoPackets.size() + m_audioPackets.size() > kMostPackets || m_packetBytes > kMostPacketBytes;
      bool worked = false;
      bool failed = false;
      if (needSound && !m_audioPackets.empty()) {
        failed = !DecodeNext(m_audioPackets, m_audio, false, false);
        worked = true;
      } else if (needPicture && !m_videoPackets.empty()) {
        failed = !DecodeNext(m_videoPackets, m_video, true, false);
        worked = true;
      } else if ((needPicture || needSound) && !m_eof && !full) {
        worked = ReadPacket(&failed) || m_eof;
      } else if (needSound && full) {
        // The sound stands far from the pictures in the file: the server is
        // given silence rather than stalling the film.
        m_silence += m_convert.Rate() / 50;
        worked = true;
      }
      // At the end the decoders give what they still hold.
      if (m_eof && m_videoPackets.empty() && !m_videoDone)
        failed = failed || !Decode(m_video, nullptr, true, false);
      if (m_eof && m_soundOn && m_audioPackets.empty() && !m_audioDone)
        failed = failed || !Decode(m_audio, nullptr, false, false);
      if (failed) {
        m_run->failed = true;
        return;
      }
      if (worked)
        continue;
      // Nothing to do until the server takes more, a picture is taken or
      // the clock moves on.
      if (pa_mainloop_prepare(m_loop, 10000) < 0 || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
        return;
    }
  }

  std::shared_ptr<Film::Run> m_run;
  AVFormatContext* m_format = nullptr;
  ReadGuard m_guard;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  int m_videoStream = -1;
  int m_audioStream = -1;
  AVPacket* m_packet = nullptr;
  AVFrame* m_frame = nullptr;
  AVFrame* m_held = av_frame_alloc();
  SwsContext* m_sws = nullptr;
  // How far the pictures are turned to be shown, and a picture as stored
  // before its turn.
  int m_turn = 0;
  std::vector<uint8_t> m_stored;
  Timeline m_line;
  std::deque<AVPacket*> m_videoPackets;
  std::deque<AVPacket*> m_audioPackets;
  int64_t m_packetBytes = 0;
  bool m_eof = false;
  bool m_videoDone = false;
  bool m_audioDone = false;
  int m_badVideo = 0;
  int m_badAudio = 0;
  int m_badReads = 0;
  DecodedReach m_reach;
  int64_t m_targetUs = 0;
  int64_t m_pictures = 0;
  int64_t m_queuedUs = INT64_MIN;
  int64_t m_lastPictureUs = -1;
  int64_t m_pictureEndUs = 0;
  int64_t m_runEndUs = 0;
  int64_t m_clockNowUs = 0;
  // The sound.
  pa_mainloop* m_loop = nullptr;
  pa_context* m_ctx = nullptr;
  pa_stream* m_stream = nullptr;
  pa_operation* m_drain = nullptr;
  pa_sample_spec m_sampleForm{};
  size_t m_frameBytes = 0;
  bool m_soundOn = false;
  bool m_soundStarted = false;
  SoundConverter m_convert;
  std::vector<int16_t> m_converted;
  std::vector<int16_t> m_pcm;
  size_t m_pcmAt = 0;
  std::vector<int16_t> m_zeros;
  int64_t m_silence = 0;  // frames of silence owed before m_pcm
  int64_t m_writtenFrames = 0;
  int64_t m_heardUs = 0;
  bool m_heardRuns = false;
  bool m_serverStarted = false;
  // The steady clock, once the film runs on it.
  bool m_steady = false;
  int64_t m_steadyFromUs = 0;
  int64_t m_steadyAt = 0;
};

}  // namespace

void StartMediaThread(std::function<void()> work, std::function<void()> stop)
{
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), finished] {
    work();
    FilmThreads& all = AllFilmThreads();
    {
      std::lock_guard<std::mutex> lock(all.lock);
      *finished = true;
    }
    all.ended.notify_all();
  });
  FilmThreads& all = AllFilmThreads();
  std::lock_guard<std::mutex> lock(all.lock);
  for (auto it = all.threads.begin(); it != all.threads.end();) {
    if (*it->finished) {
      it->thread.join();
      it = all.threads.erase(it);
    } else {
      ++it;
    }
  }
  all.threads.push_back({finished, std::move(stop), std::move(thread)});
}

namespace {

void StartFilm(const std::shared_ptr<Film::Run>& run)
{
  StartMediaThread(
      [run] {
        FilmPlay play(run);
        play.Go();
      },
      [run] {
        run->stop = true;
        run->Wake();
      });
}

}  // namespace

Film::Film(std::string path) : m_path(std::move(path)) {}

Film::~Film()
{
  Stop();
}

void Film::SetLargestPicture(int width, int height)
{
  m_largestW = width;
  m_largestH = height;
  if (m_run) {
    m_run->largestW = width;
    m_run->largestH = height;
  }
}

void Film::Play(int64_t ms)
{
  Stop();
  auto run = std::make_shared<Run>();
  run->path = m_path;
  run->fromUs = std::max<int64_t>(0, ms) * 1000;
  run->largestW = m_largestW;
  run->largestH = m_largestH;
  m_run = run;
  StartFilm(run);
}

void Film::Show(int64_t ms)
{
  Stop();
  auto run = std::make_shared<Run>();
  run->path = m_path;
  run->fromUs = std::max<int64_t>(0, ms) * 1000;
  run->showOnly = true;
  run->largestW = m_largestW;
  run->largestH = m_largestH;
  m_run = run;
  StartFilm(run);
}

void Film::Stop()
{
  if (!m_run)
    return;
  m_run->stop = true;
  m_run->Wake();
  // What it had decoded is not shown any more.
  std::lock_guard<std::mutex> lock(m_run->mu);
  for (FilmFrame& f : m_run->frames)
    RecycleFilmPixels(std::move(f.pixels));
  m_run->frames.clear();
  m_run->clockSet = false;
}

bool Film::Clock(int64_t* us) const
{
  return m_run && !m_run->stop && m_run->ReadClock(us);
}

bool Film::TakeFrame(int64_t clockUs, FilmFrame* frame)
{
  if (!m_run)
    return false;
  bool took = false;
  {
    std::lock_guard<std::mutex> lock(m_run->mu);
    while (!m_run->frames.empty() && m_run->frames.front().us <= clockUs) {
      if (took) {
        ++m_run->dropped;
        RecycleFilmPixels(std::move(frame->pixels));
      }
      *frame = std::move(m_run->frames.front());
      m_run->frames.pop_front();
      took = true;
    }
    if (took && m_run->loop)
      pa_mainloop_wakeup(m_run->loop);
  }
  return took;
}

bool Film::Ended() const
{
  return m_run && m_run->ended;
}

int64_t Film::EndMs() const
{
  const int64_t us = m_run ? m_run->endUs.load() : -1;
  return us >= 0 ? us / 1000 : -1;
}

bool Film::Failed() const
{
  return m_run && m_run->failed;
}

int64_t Film::SoundBytesWritten() const
{
  return m_run ? m_run->written.load() : 0;
}

bool Film::SoundLost() const
{
  return m_run && m_run->lost;
}

int64_t Film::Dropped() const
{
  return m_run ? m_run->dropped.load() : 0;
}

void Film::StopAll()
{
  FilmThreads& threads = AllFilmThreads();
  std::vector<FilmThread> all;
  {
    std::lock_guard<std::mutex> lock(threads.lock);
    all.swap(threads.threads);
  }
  for (FilmThread& t : all)
    t.stop();
  {
    std::unique_lock<std::mutex> lock(threads.lock);
    threads.ended.wait_for(lock, std::chrono::microseconds(kStopAllUs), [&all] {
      return std::all_of(all.begin(), all.end(), [](const FilmThread& t) { return t.finished->load(); });
    });
  }
  // A thread still held by the system is left behind: it holds what it
  // uses, and the process's end takes it.
  for (FilmThread& t : all) {
    if (*t.finished)
      t.thread.join();
    else
      t.thread.detach();
  }
}

void Film::StallForTest(int ms)
{
  StallMs() = ms;
}

struct FilmProbe::State {
  std::string path;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  bool ok = false;  // read once done
  FilmInfo info;
  std::atomic<bool> readThrough{false};
  std::atomic<int64_t> durationMs{0};
};

FilmProbe::FilmProbe(std::string path) : m(std::make_shared<State>())
{
  m->path = std::move(path);
  auto state = m;
  StartMediaThread(
      [state] {
        Probed probed;
        state->ok = ProbeHead(state->path, &state->info, &state->stop, &probed);
        int64_t ms = state->info.durationMs;
        state->done = true;
        if (state->ok && probed.readThrough)
          ms = ReadForParts(state->path, &probed, ms, &state->stop);
        state->durationMs = ms;
        state->readThrough = true;
      },
      [state] { state->stop = true; });
}

FilmProbe::~FilmProbe()
{
  m->stop = true;
}

bool FilmProbe::Done() const
{
  return m->done;
}

bool FilmProbe::Result(FilmInfo* info) const
{
  if (!m->done)
    return false;
  *info = m->info;
  return m->ok;
}

bool FilmProbe::ReadThrough(int64_t* durationMs) const
{
  if (!m->readThrough)
    return false;
  *durationMs = m->durationMs;
  return true;
}

FilmScanPaceFn SetFilmScanPace(FilmScanPaceFn fn)
{
  return g_scanPace.exchange(fn);
}

}  // namespace plat
