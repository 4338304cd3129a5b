// Sound to the desktop's sound server over libpulse: stands in for the
// sound device the media player control wrote to. One sound held as 16-bit
// interleaved PCM, added while it is decoded, played from a position on a
// thread of its own with its own connection to the server.
//
// A sound server may go away while it plays (its only device pulled, the
// server stopped) or stop answering. Nothing here ever waits for the server
// on the caller's thread: Play and Stop only tell the playing thread, which
// ends by itself and frees its connection; a playing thread whose server is
// gone ends with its sound unplayed (Lost() says so), and the next Play
// connects anew, to whatever server is there by then. No server is started
// for the player (no autospawn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

class SoundOut {
public:
  // rate: frames a second; channels: samples a frame.
  SoundOut(int rate, int channels);
  // Drops a play under way without waiting for it.
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  // Decoded sound follows what was added before (whole frames).
  void Append(const void* pcm, size_t bytes);
  // The whole sound has been added.
  void Finish();

  // Plays from ms on, in place of a play under way.
  void Play(int64_t ms);
  void Stop();

  // Of the last Play: bytes the server took, and whether the server could
  // not be reached or went away before the sound was played.
  int64_t BytesWritten() const;
  bool Lost() const;

  struct Sound;
  struct Run;

private:
  std::shared_ptr<Sound> m_sound;
  std::shared_ptr<Run> m_run;
};

}  // namespace plat
