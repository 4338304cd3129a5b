#include "platSoundOut.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

// The sound, shared by the owner (which adds to it) and its playing threads.
struct SoundOut::Sound {
  int rate = 0;
  int channels = 0;
  std::mutex mu;
  std::vector<char> pcm;
  bool finished = false;
};

// One play: the thread owns its connection; the owner may only ask it to end
// and wake it.
struct SoundOut::Run {
  std::shared_ptr<Sound> sound;
  size_t from = 0;
  std::atomic<bool> stop{false};
  std::atomic<bool> lost{false};
  std::atomic<int64_t> written{0};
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

bool SoundContextGood(pa_context* ctx)
{
  return PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx));
}

bool SoundStreamGood(pa_stream* stream)
{
  return PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
}

// The playing thread: connect, then write the sound as the server takes it,
// waiting in the loop (woken by the server, by more sound or by a stop).
void SoundPlay(const std::shared_ptr<SoundOut::Run>& run)
{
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
  sample.rate = static_cast<uint32_t>(run->sound->rate);
  sample.channels = static_cast<uint8_t>(run->sound->channels);
  const size_t frame = pa_frame_size(&sample);
  if (ok && !run->stop) {
    stream = pa_stream_new(ctx, "Media", &sample, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kSoundBufferUs, &sample));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    ok = stream && pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
    while (ok && !run->stop && pa_stream_get_state(stream) != PA_STREAM_READY) {
      ok = SoundContextGood(ctx) && SoundStreamGood(stream) && pa_mainloop_iterate(loop, 1, nullptr) >= 0;
    }
  }
  size_t pos = run->from;
  bool triggered = false;
  while (ok && !run->stop) {
    if (!SoundContextGood(ctx) || !SoundStreamGood(stream)) {
      ok = false;
      break;
    }
    const size_t room = pa_stream_writable_size(stream);
    if (room == static_cast<size_t>(-1)) {
      ok = false;
      break;
    }
    bool wrote = false;
    bool done = false;
    {
      std::lock_guard<std::mutex> lock(run->sound->mu);
      const std::vector<char>& pcm = run->sound->pcm;
      const size_t avail = pcm.size() > pos ? pcm.size() - pos : 0;
      const size_t n = std::min(room, avail) / frame * frame;
      if (n > 0) {
        // The server copies what it is given.
        ok = pa_stream_write(stream, pcm.data() + pos, n, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
        pos += n;
        run->written += static_cast<int64_t>(n);
        wrote = true;
      }
      done = run->sound->finished && pos + frame > pcm.size();
    }
    if (done && !triggered) {
      // The end may be shorter than the server's start-up buffer.
      if (pa_operation* op = pa_stream_trigger(stream, nullptr, nullptr))
        pa_operation_unref(op);
      triggered = true;
    }
    if (!wrote && ok)
      ok = pa_mainloop_iterate(loop, 1, nullptr) >= 0;
  }
  if (!ok && !run->stop)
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

}  // namespace

SoundOut::SoundOut(int rate, int channels) : m_sound(std::make_shared<Sound>())
{
  m_sound->rate = rate;
  m_sound->channels = channels;
}

SoundOut::~SoundOut()
{
  Stop();
}

void SoundOut::Append(const void* pcm, size_t bytes)
{
  {
    std::lock_guard<std::mutex> lock(m_sound->mu);
    const char* p = static_cast<const char*>(pcm);
    m_sound->pcm.insert(m_sound->pcm.end(), p, p + bytes);
  }
  if (m_run)
    m_run->Wake();
}

void SoundOut::Finish()
{
  {
    std::lock_guard<std::mutex> lock(m_sound->mu);
    m_sound->finished = true;
  }
  if (m_run)
    m_run->Wake();
}

void SoundOut::Play(int64_t ms)
{
  Stop();
  auto run = std::make_shared<Run>();
  run->sound = m_sound;
  const int64_t frames = std::max<int64_t>(0, ms) * m_sound->rate / 1000;
  run->from = static_cast<size_t>(frames) * static_cast<size_t>(m_sound->channels) * 2;
  m_run = run;
  // Never joined: a thread waiting on a server that stopped answering must
  // not hold the caller. It holds what it uses.
  std::thread([run] { SoundPlay(run); }).detach();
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

}  // namespace plat
