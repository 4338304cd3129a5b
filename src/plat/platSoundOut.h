// Sound to the desktop's sound server over libpulse: stands in for the
// sound device the media player control wrote to. Each play decodes the
// medium's sound on a thread of its own, from the position asked for, only
// as fast as the server takes it, and writes it over its own connection to
// the server: a sound of any length holds only the server's short buffer
// and a decoded piece in memory.
//
// A sound server may go away while it plays (its only device pulled, the
// server stopped) or stop answering. Nothing here ever waits for the server
// on the caller's thread: Play and Stop only tell the playing thread, which
// ends by itself and frees its connection; a playing thread whose server is
// gone ends with its sound unplayed (Lost() says so), and the next Play
// connects anew, to whatever server is there by then. No server is started
// for the player (no autospawn). A file that can no longer be read or whose
// decoder fails part-way ends its play, and Failed() says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace plat {

// A film's clock as its pictures show it: where the medium stood when its
// last picture was shown, and when (steady clock). Set from any thread.
class MediaClock {
public:
  // Taken only while the film plays. durationUs: how long the picture
  // stands; the clock is not taken to run on further than two of them past
  // it, so that pictures that stall hold the sound with them.
  void Set(int64_t positionUs, int64_t durationUs = 0);
  void SetRunning(bool running);
  // Moved to positionUs: unknown until a picture near it is shown (one on
  // its way from before the move is not taken).
  void Clear(int64_t positionUs = -1);
  // Where the film stands now, taken to run on from its last picture;
  // false while it does not run.
  bool Now(int64_t* positionUs) const;

private:
  mutable std::mutex m_mu;
  bool m_running = false;
  bool m_set = false;
  int64_t m_expected = -1;
  int64_t m_position = 0;
  int64_t m_reach = 0;
  int64_t m_at = 0;
};

// Microseconds of the steady clock.
int64_t SteadyNowUs();

class SoundOut {
public:
  // path: the medium's file in UTF-8. Nothing is read until it plays.
  explicit SoundOut(std::string path);
  // Drops a play under way without waiting for it.
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  // The sound of a film keeps to its pictures: a play that follows a clock
  // starts where the clock stands once the server takes the sound, and then
  // keeps its heard place on it, played a little faster or slower by the
  // server while they differ a little, and a bigger gap (the machine stalled
  // one of them) closed at once by sound skipped or silence. Taken by the
  // next Play; none: the sound runs on its own.
  void Follow(std::shared_ptr<const MediaClock> clock);
  // Plays from ms on, in place of a play under way.
  void Play(int64_t ms);
  // Decodes the start of the sound, without playing it, in place of a play
  // under way: Failed() then says whether a sound is there that cannot be
  // decoded, once Checked() says the check is over.
  void Check();
  bool Checked() const;
  void Stop();

  // Of the last Play: bytes the server took, and whether the server could
  // not be reached or went away before the sound was played; whether the
  // file stopped being read or decoded before its end (a file without
  // sound plays nothing and is no failure); and whether all of the sound
  // from the play's position was given to the server.
  int64_t BytesWritten() const;
  bool Lost() const;
  bool Failed() const;
  bool Ended() const;
  // Where the sound ended, in ms from its start, once all of it was given
  // to the server; -1 before. A cut file ends before the length its header
  // claims.
  int64_t EndMs() const;

  // Stops every play of the process (films too) and waits for its thread: at the
  // program's end, before the statics its decoder and connection use go.
  static void StopAll();
  // The place in the medium (ms) that is heard now, and false while none is
  // (not started yet, or stopped).
  bool Heard(int64_t* ms) const;

  struct Run;

private:
  std::string m_path;
  std::shared_ptr<const MediaClock> m_clock;
  std::shared_ptr<Run> m_run;
};

}  // namespace plat
