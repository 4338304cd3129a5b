#include "platSoundDecode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// Packets in a row that the decoder refuses before the sound counts as
// failed; a damaged packet or two only leave a gap.
constexpr int kBadPacketsInARow = 64;
// The resampler's limit.
constexpr int kMostChannels = 64;

// NaN and infinite samples become silence; a sample just over full scale
// is left to the conversion, which clips it. True when there were any.
template <typename T>
bool Sanitize(T* samples, int count, bool write)
{
  bool found = false;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(samples[i])) {
      found = true;
      if (write)
        samples[i] = 0;
    }
  return found;
}

bool SanitizePlanes(AVFrame* frame, int channels, bool write)
{
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int planes = planar ? channels : 1;
  const int count = planar ? frame->nb_samples : frame->nb_samples * channels;
  bool found = false;
  for (int p = 0; p < planes; ++p) {
    if (format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP)
      found |= Sanitize(reinterpret_cast<float*>(frame->extended_data[p]), count, write);
    else if (format == AV_SAMPLE_FMT_DBL || format == AV_SAMPLE_FMT_DBLP)
      found |= Sanitize(reinterpret_cast<double*>(frame->extended_data[p]), count, write);
  }
  return found;
}

// Looked at first: the decoder's frame is written to only when it must be.
bool SanitizeFrame(AVFrame* frame, int channels)
{
  if (!SanitizePlanes(frame, channels, false))
    return true;
  if (av_frame_make_writable(frame) < 0)
    return false;
  SanitizePlanes(frame, channels, true);
  return true;
}

// Bytes after the last packet decoded that a file's trailer never reaches:
// more than half the file, and more than a tag or a short index holds.
constexpr int64_t kUndecodedTailBytes = 64 << 10;

}  // namespace

AVCodecContext* OpenStreamDecoder(const AVStream* st, bool threads)
{
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* cx = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!cx)
    return nullptr;
  if (avcodec_parameters_to_context(cx, st->codecpar) < 0) {
    avcodec_free_context(&cx);
    return nullptr;
  }
  cx->pkt_timebase = st->time_base;
  if (threads) {
    cx->thread_count = 0;
    cx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  }
  if (avcodec_open2(cx, codec, nullptr) < 0)
    avcodec_free_context(&cx);
  return cx;
}

AVCodecContext* OpenSoundDecoder(const AVStream* st)
{
  AVCodecContext* cx = OpenStreamDecoder(st, false);
  // More channels than the resampler takes could never be heard.
  if (cx && (cx->sample_rate <= 0 || cx->ch_layout.nb_channels <= 0 || cx->ch_layout.nb_channels > kMostChannels))
    avcodec_free_context(&cx);
  return cx;
}

void DecodedReach::Sent(const AVPacket* packet)
{
  // The end of the file's data sent (a flush sends none).
  if (packet)
    m_sentEnd = packet->pos >= 0 ? packet->pos + std::max(packet->size, 0) : -1;
}

void DecodedReach::Decoded()
{
  m_any = true;
  m_end = std::max(m_end, m_sentEnd);
}

void DecodedReach::Passed(const AVPacket* packet)
{
  if (packet->pos >= 0)
    m_end = std::max(m_end, packet->pos + std::max(packet->size, 0));
}

bool DecodedReach::TailUndecoded(AVFormatContext* format, int64_t end) const
{
  // Decoded, but from packets of no known place: nothing to tell.
  if (m_any && m_end < 0)
    return false;
  int64_t size = format->pb ? avio_size(format->pb) : -1;
  if (end >= 0 && end < size)
    size = end;
  if (size <= 0)
    return false;
  const int64_t tail = size - std::max<int64_t>(m_end, 0);
  return tail > kUndecodedTailBytes && tail > size / 2;
}

struct SoundConverter::Resampler {
  SwrContext* swr = nullptr;
  // The form it was made for: a file may change it mid-way (a damaged
  // frame header, a recording switched from stereo to mono).
  int rate = 0;
  int format = -1;
  AVChannelLayout layout{};

  ~Resampler()
  {
    swr_free(&swr);
    av_channel_layout_uninit(&layout);
  }
};

SoundConverter::SoundConverter() : m_swr(std::make_unique<Resampler>()) {}

SoundConverter::~SoundConverter() = default;

void SoundConverter::SetOutput(int rate, int channels)
{
  Reset();
  m_rate = rate;
  m_channels = channels;
}

void SoundConverter::Reset()
{
  swr_free(&m_swr->swr);
}

void SoundConverter::Drain(std::vector<int16_t>* out)
{
  const int rest = m_swr->swr ? swr_get_out_samples(m_swr->swr, 0) : 0;
  if (rest <= 0)
    return;
  const size_t at = out->size();
  const size_t ch = static_cast<size_t>(m_channels);
  out->resize(at + static_cast<size_t>(rest) * ch);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + at);
  const int got = swr_convert(m_swr->swr, &dst, rest, nullptr, 0);
  out->resize(at + static_cast<size_t>(std::max(got, 0)) * ch);
}

bool SoundConverter::Convert(AVFrame* f, std::vector<int16_t>* out, size_t* ownAt)
{
  if (ownAt)
    *ownAt = out->size();
  const int frameChannels = f->ch_layout.nb_channels;
  // A frame of no form, or of more channels than the resampler takes (a
  // damaged header), holds nothing to hear.
  if (f->sample_rate <= 0 || frameChannels <= 0 || frameChannels > kMostChannels || f->format < 0 ||
      f->nb_samples <= 0 || m_rate <= 0 || m_channels <= 0)
    return true;
  if (!SanitizeFrame(f, frameChannels))
    return false;
  AVChannelLayout in{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, frameChannels);
  else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
    return false;
  Resampler& r = *m_swr;
  if (r.swr && r.rate == f->sample_rate && r.format == f->format && av_channel_layout_compare(&r.layout, &in) == 0) {
    av_channel_layout_uninit(&in);
  } else {
    Drain(out);
    swr_free(&r.swr);
    av_channel_layout_uninit(&r.layout);
    AVChannelLayout o{};
    av_channel_layout_default(&o, m_channels);
    const int made = swr_alloc_set_opts2(&r.swr, &o, AV_SAMPLE_FMT_S16, m_rate, &in,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&o);
    if (made < 0 || swr_init(r.swr) < 0) {
      av_channel_layout_uninit(&in);
      swr_free(&r.swr);
      return false;
    }
    r.layout = in;
    r.rate = f->sample_rate;
    r.format = f->format;
  }
  if (ownAt)
    *ownAt = out->size();
  const int room = swr_get_out_samples(r.swr, f->nb_samples);
  if (room < 0)
    return false;
  const size_t kept = out->size();
  const size_t ch = static_cast<size_t>(m_channels);
  out->resize(kept + static_cast<size_t>(room) * ch);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + kept);
  const int got = swr_convert(r.swr, &dst, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (got < 0)
    return false;
  out->resize(kept + static_cast<size_t>(got) * ch);
  return true;
}

struct SoundDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SoundConverter convert;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ReadGuard guard;
  int stream = -1;
  int rate = 0;
  int channels = 0;
  int64_t start = 0;  // the stream's first time, in its time base
  // Frames converted and not read yet.
  std::vector<int16_t> pending;
  size_t pendingAt = 0;
  // Where the next decoded frame stands, in frames from the start, and
  // where reading is to begin after a move.
  int64_t next = 0;
  int64_t from = 0;
  bool flushed = false;
  bool ended = false;
  bool failed = false;
  DecodedReach reach;

  ~Impl()
  {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    CloseMediaInput(&format);
  }

  // The decoded frame into pending, less what stands before `from`.
  // False when its form cannot be converted.
  bool Convert()
  {
    const int frameChannels = frame->ch_layout.nb_channels;
    // A frame of no form holds nothing to hear.
    if (frame->sample_rate <= 0 || frameChannels <= 0 || frame->format < 0 || frame->nb_samples <= 0)
      return true;
    int64_t at = next;
    const int64_t pts = frame->best_effort_timestamp;
    // A time so far off that it cannot be told from the start is no time.
    if (pts != AV_NOPTS_VALUE && pts > INT64_MIN / 4 && pts < INT64_MAX / 4 && start > INT64_MIN / 4 &&
        start < INT64_MAX / 4) {
      const AVRational base = format->streams[stream]->time_base;
      at = std::clamp<int64_t>(av_rescale_q(pts - start, base, AVRational{1, rate}), -(int64_t(1) << 50),
                               int64_t(1) << 50);
    }
    // The frame's length at the sound's rate.
    next = at + av_rescale(frame->nb_samples, rate, frame->sample_rate);
    if (next <= from)
      return true;
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(pendingAt));
    pendingAt = 0;
    size_t kept = 0;
    if (!convert.Convert(frame, &pending, &kept))
      return false;
    // What the previous form left is heard before this frame; what stands
    // before `from` of this one is not.
    if (at < from)
      pendingAt = std::min(pending.size(), kept + static_cast<size_t>(from - at) * static_cast<size_t>(channels));
    return true;
  }

  // Decodes until pending holds frames; false at the end or on failure.
  bool Fill()
  {
    int bad = 0;
    while (pendingAt >= pending.size()) {
      if (ended || failed)
        return false;
      int r = avcodec_receive_frame(codec, frame);
      if (r == 0) {
        reach.Decoded();
        const bool ok = Convert();
        av_frame_unref(frame);
        if (!ok) {
          failed = true;
          return false;
        }
        continue;
      }
      if (r == AVERROR_EOF) {
        if (reach.TailUndecoded(format, guard.ChunksEnd())) {
          failed = true;
          return false;
        }
        // The resampler's last samples are the sound's end.
        ended = true;
        pending.clear();
        pendingAt = 0;
        convert.Drain(&pending);
        return !pending.empty();
      }
      if (r != AVERROR(EAGAIN)) {
        // A frame the decoder could not make: the next packet goes on.
        if (++bad > kBadPacketsInARow) {
          failed = true;
          return false;
        }
      }
      if (flushed) {
        ended = true;
        return false;
      }
      r = av_read_frame(format, packet);
      if (r == AVERROR_EOF || (r < 0 && guard.RunEnded())) {
        avcodec_send_packet(codec, nullptr);
        flushed = true;
        continue;
      }
      if (r < 0) {
        failed = true;
        return false;
      }
      guard.Met();
      if (packet->stream_index == stream) {
        reach.Sent(packet);
        r = avcodec_send_packet(codec, packet);
        if (r < 0 && r != AVERROR(EAGAIN) && ++bad > kBadPacketsInARow) {
          av_packet_unref(packet);
          failed = true;
          return false;
        }
        if (r == 0)
          bad = 0;
      }
      av_packet_unref(packet);
    }
    return true;
  }
};

SoundDecoder::SoundDecoder() = default;
SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::Open(const std::string& path, OpenFault* fault)
{
  m = std::make_unique<Impl>();
  if (fault)
    *fault = OpenFault::NoSound;
  const int opened = OpenMediaInput(path, &m->format, &m->guard);
  if (opened < 0) {
    // Bytes of no kind FFmpeg knows are damaged, not unreadable.
    if (fault)
      *fault = opened == AVERROR_INVALIDDATA ? OpenFault::Undecodable : OpenFault::Unreadable;
    m.reset();
    return false;
  }
  m->guard.Watch(m->format);
  const AVCodec* decoder = nullptr;
  if (avformat_find_stream_info(m->format, nullptr) < 0 ||
      (m->stream = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) < 0) {
    m.reset();
    return false;
  }
  // From here on there is a sound, and one that cannot be decoded is a
  // failure, not a medium without sound.
  if (fault)
    *fault = OpenFault::Undecodable;
  AVStream* st = m->format->streams[m->stream];
  m->codec = OpenSoundDecoder(st);
  if (!m->codec) {
    m.reset();
    return false;
  }
  m->rate = m->codec->sample_rate;
  m->channels = std::min(m->codec->ch_layout.nb_channels, 2);
  m->convert.SetOutput(m->rate, m->channels);
  m->start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  m->packet = av_packet_alloc();
  m->frame = av_frame_alloc();
  if (!m->packet || !m->frame) {
    m.reset();
    return false;
  }
  if (fault)
    *fault = OpenFault::None;
  return true;
}

int SoundDecoder::Rate() const
{
  return m ? m->rate : 0;
}

int SoundDecoder::Channels() const
{
  return m ? m->channels : 0;
}

bool SoundDecoder::Seek(int64_t ms)
{
  if (!m)
    return false;
  ms = std::max<int64_t>(0, ms);
  m->from = av_rescale(ms, m->rate, 1000);
  m->pending.clear();
  m->pendingAt = 0;
  // What the resampler held stands before the new place.
  m->convert.Reset();
  if (m->from == m->next && !m->flushed)
    return true;
  // Onto the packet at or before the place, then decoded up to it; a file
  // that cannot be moved in is decoded from its start.
  const AVRational base = m->format->streams[m->stream]->time_base;
  const int64_t target = m->start + av_rescale_q(ms, AVRational{1, 1000}, base);
  if (av_seek_frame(m->format, m->stream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(m->format, m->stream, m->start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
      avformat_seek_file(m->format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0) {
    m->failed = true;
    return false;
  }
  avcodec_flush_buffers(m->codec);
  m->guard.Moved();
  m->next = 0;
  m->flushed = false;
  m->ended = false;
  m->failed = false;
  return true;
}

int64_t SoundDecoder::Read(int16_t* out, int64_t frames)
{
  if (!m)
    return -1;
  int64_t done = 0;
  const size_t ch = static_cast<size_t>(m->channels);
  while (done < frames) {
    if (!m->Fill())
      break;
    const size_t have = (m->pending.size() - m->pendingAt) / ch;
    const size_t n = std::min(have, static_cast<size_t>(frames - done));
    std::memcpy(out + static_cast<size_t>(done) * ch, m->pending.data() + m->pendingAt, n * ch * sizeof(int16_t));
    m->pendingAt += n * ch;
    done += static_cast<int64_t>(n);
  }
  if (done == 0 && m->failed)
    return -1;
  return done;
}

namespace {

// Bytes an MPEG sound's reader may read without a frame: a frame is a few
// KB, and a tag between the files of a joined one (its pictures) a few MB.
constexpr int64_t kNoFrameBytes = 16 << 20;
// Bytes past a WAV's last chunk that its reader may still read: its
// buffer's worth, and a chunk that a writer left unpadded.
constexpr int64_t kPastChunksBytes = 64 << 10;
// A WAV's chunks looked at: more than any writer leaves.
constexpr int kMostChunks = 4096;

// A chunk's name is four letters, digits or spaces (printable ASCII):
// zeros, or sound taken for a chunk, are none.
bool ChunkName(const uint8_t* name)
{
  return std::all_of(name, name + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7f; });
}

// Where a WAV's chunks end, as their headers give them, its sound and
// those that follow it (tags, cue points); -1 when its sound is not found
// among them, or its sound's size says it runs to the file's end (0, or
// all ones). Only the chunks' headers are read, from past the file's head.
int64_t WavChunksEnd(AVIOContext* file, int64_t size)
{
  int64_t at = 12;
  bool sound = false;
  for (int n = 0; n < kMostChunks && at + 8 <= size; ++n) {
    uint8_t chunk[8];
    if (avio_seek(file, at, SEEK_SET) != at || avio_read(file, chunk, 8) != 8)
      return -1;
    if (!ChunkName(chunk))
      break;
    const uint32_t length = AV_RL32(chunk + 4);
    if (!sound && std::memcmp(chunk, "data", 4) == 0) {
      if (length == 0 || length == UINT32_MAX)
        return -1;
      sound = true;
    }
    at += 8 + int64_t(length) + (length & 1);
  }
  return sound ? at : -1;
}

// Where a sound file's own data ends, as its header gives it: a WAV's at
// the end of its chunks, an AIFF's (or AIFF-C's) at the end of its FORM
// chunk, an AU's at its data offset and size, unless that size is all ones
// (unknown: its data runs to the file's end). end is -1 when the file is
// none of these, or its header gives no end. exact: the header gives the
// end itself, and the file is read as ending there (FFmpeg's AU reader
// reads all that follows its header as sound); a WAV's end is found by
// looking through its chunks, which a writer may have left unpadded, and
// its reads may go a little past it.
struct OwnData {
  int64_t end = -1;
  bool exact = false;
};

OwnData OwnDataEnd(AVIOContext* file)
{
  const int64_t size = avio_size(file);
  uint8_t head[12];
  if (size <= 0 || avio_read(file, head, 12) != 12)
    return {};
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
    return {WavChunksEnd(file, size), false};
  if (std::memcmp(head, "FORM", 4) == 0 &&
      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
    return {8 + int64_t(AV_RB32(head + 4)), true};
  if (std::memcmp(head, ".snd", 4) == 0 && AV_RB32(head + 8) != UINT32_MAX)
    return {int64_t(AV_RB32(head + 4)) + AV_RB32(head + 8), true};
  return {};
}

}  // namespace

int ReadGuard::Interrupt(void* guard)
{
  const auto* g = static_cast<const ReadGuard*>(guard);
  return (g->m_stop && g->m_stop->load()) || g->RunEnded() ? 1 : 0;
}

void ReadGuard::Head(AVIOContext* file)
{
  const OwnData own = OwnDataEnd(file);
  // Only data that ends before the file's end leaves bytes of no part of it.
  const bool before = own.end >= 0 && own.end < avio_size(file);
  m_cutAt = before && own.exact ? own.end : -1;
  m_chunksEnd = before && !own.exact ? own.end : -1;
  m_file = m_chunksEnd >= 0 ? file : nullptr;
}

bool ReadGuard::PastChunks() const
{
  // A read starting here: the reader looks for chunks in what no chunk
  // holds.
  return m_file && m_file->pos > m_chunksEnd + kPastChunksBytes;
}

void ReadGuard::Watch(AVFormatContext* format)
{
  m_format = format->pb && std::strcmp(format->iformat->name, "mp3") == 0 ? format : nullptr;
  Moved();
}

void ReadGuard::Met()
{
  if (m_format && !m_ended)
    m_from = m_format->pb->pos;
}

void ReadGuard::Moved()
{
  m_ended = false;
  if (m_format)
    m_from = m_format->pb->pos;
}

bool ReadGuard::RunEnded() const
{
  // Ended, the file's reader reads no more until a move: the packets it
  // still hands out are the ones it had read.
  if (!m_ended && m_format && m_format->pb->pos - m_from > kNoFrameBytes)
    m_ended = true;
  // Past a WAV's chunks, a move back into its sound reads again.
  return m_ended || PastChunks();
}

namespace {

void Quiet()
{
  // What FFmpeg says of damaged data is not for the program's output.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

// The demuxer reads the very file looked at, under the file's own name (a
// kind may be known by its name's end).
int OpenMediaInput(const std::string& path, AVFormatContext** format, ReadGuard* guard)
{
  Quiet();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return AVERROR(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotAFileError;
  }
  AVIOInterruptCB interrupt{ReadGuard::Interrupt, guard};
  AVIOContext* file = nullptr;
  const std::string same = "file:/proc/self/fd/" + std::to_string(fd);
  int opened = avio_open2(&file, same.c_str(), AVIO_FLAG_READ, &interrupt, nullptr);
  if (opened >= 0)
    guard->Head(file);
  // The file's own data as all there is to read: FFmpeg's reader ends
  // there exactly, and the file's size it sees is that end.
  if (opened >= 0 && guard->CutAt() >= 0) {
    avio_closep(&file);
    const std::string own = "subfile,,start,0,end," + std::to_string(guard->CutAt()) + ",,:" + same;
    opened = avio_open2(&file, own.c_str(), AVIO_FLAG_READ, &interrupt, nullptr);
  }
  ::close(fd);
  if (opened < 0)
    return opened;
  opened = avio_seek(file, 0, SEEK_SET) == 0 ? 0 : AVERROR(EIO);
  *format = opened == 0 ? avformat_alloc_context() : nullptr;
  if (!*format) {
    avio_closep(&file);
    return opened < 0 ? opened : AVERROR(ENOMEM);
  }
  (*format)->interrupt_callback = interrupt;
  (*format)->pb = file;
  // As a file, whatever the name holds: a colon would name a protocol.
  const std::string url = "file:" + path;
  opened = avformat_open_input(format, url.c_str(), nullptr, nullptr);
  if (opened < 0)
    avio_closep(&file);
  return opened;
}

void CloseMediaInput(AVFormatContext** format)
{
  AVIOContext* file = *format ? (*format)->pb : nullptr;
  avformat_close_input(format);
  avio_closep(&file);
}

}  // namespace plat
