#include "platSoundOut.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platFilm.h"
#include "platSoundDecode.h"

namespace plat {

int64_t SteadyNowUs()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One play: the thread owns its connection; the owner may only ask it to end
// and wake it.
struct SoundOut::Run {
  std::string path;
  int64_t from = 0;  // ms
  std::atomic<bool> stop{false};
  std::atomic<bool> lost{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> ended{false};
  std::atomic<int64_t> written{0};
  std::atomic<int64_t> endMs{-1};
  std::atomic<bool> checked{false};
  std::atomic<bool> finished{false};  // the thread has left its work
  std::mutex mu;
  pa_mainloop* loop = nullptr;  // while the thread runs it, under mu

  void Wake()
  {
    std::lock_guard<std::mutex> lock(mu);
    if (loop)
      pa_mainloop_wakeup(loop);
  }
};

namespace {

// About a tenth of a second in the server's buffer: a stop is heard at once.
constexpr pa_usec_t kSoundBufferUs = 100000;
// At most this many frames are decoded for one write.
constexpr int64_t kWriteFrames = 4096;

bool SoundContextGood(pa_context* ctx)
{
  return PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx));
}

bool SoundStreamGood(pa_stream* stream)
{
  return PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
}

// Enough of the start to tell a sound that decodes from one that does not.
constexpr int64_t kCheckMs = 500;

// The checking thread: the start of the sound is decoded and dropped.
void SoundCheck(const std::shared_ptr<SoundOut::Run>& run)
{
  SoundDecoder decoder;
  SoundDecoder::OpenFault fault = SoundDecoder::OpenFault::None;
  if (!decoder.Open(run->path, &fault)) {
    run->failed = fault != SoundDecoder::OpenFault::NoSound;
    run->checked = true;
    return;
  }
  std::vector<int16_t> pcm(static_cast<size_t>(kWriteFrames) * static_cast<size_t>(decoder.Channels()));
  const int64_t want = decoder.Rate() * kCheckMs / 1000;
  int64_t done = 0;
  while (!run->stop && done < want) {
    const int64_t got = decoder.Read(pcm.data(), std::min(kWriteFrames, want - done));
    // A sound its header promises and not one frame of which decodes is
    // as damaged as one whose decoder fails.
    if (got < 0 || (got == 0 && done == 0)) {
      run->failed = true;
      break;
    }
    if (got == 0)
      break;
    done += got;
  }
  run->checked = true;
}

// The playing thread: connect, then write the sound as the server takes it,
// waiting in the loop (woken by the server, by more sound or by a stop).
void SoundPlay(const std::shared_ptr<SoundOut::Run>& run)
{
  // A medium without sound plays nothing, and that is no failure; one that
  // can no longer be read (gone, or taken away with its disk) or whose
  // sound cannot be decoded is.
  SoundDecoder decoder;
  SoundDecoder::OpenFault fault = SoundDecoder::OpenFault::None;
  if (!decoder.Open(run->path, &fault)) {
    run->failed = fault != SoundDecoder::OpenFault::NoSound;
    return;
  }
  if (!decoder.Seek(run->from)) {
    run->failed = true;
    return;
  }
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) {
    run->lost = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(run->mu);
    run->loop = loop;
  }
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Mirelta");
  pa_stream* stream = nullptr;
  bool ok = ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
  while (ok && !run->stop && pa_context_get_state(ctx) != PA_CONTEXT_READY) {
    ok = SoundContextGood(ctx) && pa_mainloop_iterate(loop, 1, nullptr) >= 0;
  }
  pa_sample_spec sample{};
  sample.format = PA_SAMPLE_S16LE;
  sample.rate = static_cast<uint32_t>(decoder.Rate());
  sample.channels = static_cast<uint8_t>(decoder.Channels());
  const size_t frame = pa_frame_size(&sample);
  if (ok && !run->stop) {
    stream = pa_stream_new(ctx, "Media", &sample, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kSoundBufferUs, &sample));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const int flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
    ok = stream && pa_stream_connect_playback(stream, nullptr, &attr, static_cast<pa_stream_flags_t>(flags), nullptr,
                                              nullptr) >= 0;
    while (ok && !run->stop && pa_stream_get_state(stream) != PA_STREAM_READY) {
      ok = SoundContextGood(ctx) && SoundStreamGood(stream) && pa_mainloop_iterate(loop, 1, nullptr) >= 0;
    }
  }
  std::vector<int16_t> pcm;
  bool done = false;
  int64_t frames = 0;
  pa_operation* drain = nullptr;
  const int rate = decoder.Rate();
  while (ok && !run->stop) {
    if (!SoundContextGood(ctx) || !SoundStreamGood(stream)) {
      ok = false;
      break;
    }
    // Once the server has played all of it, the play is over.
    if (drain && pa_operation_get_state(drain) != PA_OPERATION_RUNNING)
      break;
    const size_t room = pa_stream_writable_size(stream);
    if (room == static_cast<size_t>(-1)) {
      ok = false;
      break;
    }
    if (!done && room >= frame) {
      // Decoded only as the server takes it.
      const int64_t want = std::min<int64_t>(static_cast<int64_t>(room / frame), kWriteFrames);
      pcm.resize(static_cast<size_t>(want) * static_cast<size_t>(decoder.Channels()));
      const int64_t got = decoder.Read(pcm.data(), want);
      if (got < 0) {
        run->failed = true;
        break;
      }
      if (got > 0) {
        const size_t n = static_cast<size_t>(got) * frame;
        // The server copies what it is given.
        ok = pa_stream_write(stream, pcm.data(), n, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
        run->written += static_cast<int64_t>(n);
        frames += got;
        continue;
      }
      run->endMs = run->from + frames * 1000 / rate;
      // The end may be shorter than the server's start-up buffer.
      if (pa_operation* op = pa_stream_trigger(stream, nullptr, nullptr))
        pa_operation_unref(op);
      drain = pa_stream_drain(stream, nullptr, nullptr);
      done = true;
      run->ended = true;
      continue;
    }
    ok = pa_mainloop_iterate(loop, 1, nullptr) >= 0;
  }
  if (drain)
    pa_operation_unref(drain);
  if (!ok && !run->stop && !run->failed)
    run->lost = true;
  {
    std::lock_guard<std::mutex> lock(run->mu);
    run->loop = nullptr;
  }
  // Disconnecting drops what the server still holds; on a server that went
  // away none of this waits for it.
  if (stream) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  if (ctx) {
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
  }
  pa_mainloop_free(loop);
}

// Tests: how long a thread holds before it reads; set to 0, the threads
// holding are let go.
struct WriterStall {
  std::mutex lock;
  std::condition_variable changed;
  int ms = 0;
};
WriterStall& Stall()
{
  static auto* stall = new WriterStall;
  return *stall;
}

// Starts the thread of a play or a check among the media threads. Not
// joined here: a thread waiting on a server that stopped answering must
// not hold the caller; it holds what it uses.
void StartWriter(const std::shared_ptr<SoundOut::Run>& run, void (*work)(const std::shared_ptr<SoundOut::Run>&))
{
  StartMediaThread(
      [run, work] {
        {
          WriterStall& stall = Stall();
          std::unique_lock<std::mutex> lock(stall.lock);
          if (stall.ms > 0)
            stall.changed.wait_for(lock, std::chrono::milliseconds(stall.ms), [&stall] { return stall.ms == 0; });
        }
        work(run);
        run->finished = true;
      },
      [run] {
        run->stop = true;
        run->Wake();
      });
}

}  // namespace

SoundOut::SoundOut(std::string path) : m_path(std::move(path)) {}

SoundOut::~SoundOut()
{
  Stop();
}

void SoundOut::Play(int64_t ms)
{
  Stop();
  auto run = std::make_shared<Run>();
  run->path = m_path;
  run->from = std::max<int64_t>(0, ms);
  m_run = run;
  StartWriter(run, SoundPlay);
}

void SoundOut::StopAll()
{
  // Every wait of a play's thread is in its loop, which the wake ends.
  Film::StopAll();
}

void SoundOut::Check()
{
  Stop();
  auto run = std::make_shared<Run>();
  run->path = m_path;
  m_run = run;
  StartWriter(run, SoundCheck);
}

bool SoundOut::Checked() const
{
  return m_run && m_run->checked;
}

int64_t SoundOut::EndMs() const
{
  return m_run ? m_run->endMs.load() : -1;
}

void SoundOut::Stop()
{
  if (!m_run)
    return;
  m_run->stop = true;
  m_run->Wake();
}

int64_t SoundOut::BytesWritten() const
{
  return m_run ? m_run->written.load() : 0;
}

bool SoundOut::Lost() const
{
  return m_run && m_run->lost;
}

bool SoundOut::Failed() const
{
  return m_run && m_run->failed;
}

bool SoundOut::Ended() const
{
  return m_run && m_run->ended;
}

bool SoundOut::Settled() const
{
  return m_run && (m_run->ended || m_run->finished);
}

void SoundOut::StallForTest(int ms)
{
  WriterStall& stall = Stall();
  {
    std::lock_guard<std::mutex> lock(stall.lock);
    stall.ms = ms;
  }
  stall.changed.notify_all();
}

}  // namespace plat
