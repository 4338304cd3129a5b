#include "platSoundOut.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platSoundDecode.h"

namespace plat {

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
  std::atomic<bool> finished{false};  // the thread has left SoundPlay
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

// Every play's thread, joined once it has finished (at the next Play) or at
// StopAll. Never destroyed: a SoundOut may go with another object's
// destructor at exit.
struct Writers {
  std::mutex lock;
  std::vector<std::pair<std::shared_ptr<SoundOut::Run>, std::thread>> threads;
};
Writers& AllWriters()
{
  static Writers* writers = new Writers;
  return *writers;
}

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
  // A medium without sound plays nothing, and that is no failure; one that
  // can no longer be read (gone, or taken away with its disk) is.
  SoundDecoder decoder;
  bool unreadable = false;
  if (!decoder.Open(run->path, &unreadable)) {
    run->failed = unreadable;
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
    ok = stream && pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0;
    while (ok && !run->stop && pa_stream_get_state(stream) != PA_STREAM_READY) {
      ok = SoundContextGood(ctx) && SoundStreamGood(stream) && pa_mainloop_iterate(loop, 1, nullptr) >= 0;
    }
  }
  std::vector<int16_t> pcm;
  bool done = false;
  pa_operation* drain = nullptr;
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
        continue;
      }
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
  // Not joined here: a thread waiting on a server that stopped answering must
  // not hold the caller. It holds what it uses.
  std::thread thread([run] {
    SoundPlay(run);
    run->finished = true;
  });
  Writers& writers = AllWriters();
  std::lock_guard<std::mutex> lock(writers.lock);
  auto& all = writers.threads;
  for (auto it = all.begin(); it != all.end();) {
    if (it->first->finished) {
      it->second.join();
      it = all.erase(it);
    } else {
      ++it;
    }
  }
  all.emplace_back(run, std::move(thread));
}

void SoundOut::StopAll()
{
  std::vector<std::pair<std::shared_ptr<Run>, std::thread>> all;
  {
    Writers& writers = AllWriters();
    std::lock_guard<std::mutex> lock(writers.lock);
    all.swap(writers.threads);
  }
  // Every wait of the thread is in its loop, which the wake ends.
  for (auto& [run, thread] : all) {
    run->stop = true;
    run->Wake();
  }
  for (auto& [run, thread] : all)
    thread.join();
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

}  // namespace plat
