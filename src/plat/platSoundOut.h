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
  // Whether the last Play has said all it will of its file: all of its
  // sound given to the server, or its thread over (failed, lost, stopped,
  // no sound). Before then a file damaged past its start is not known to be.
  bool Settled() const;
  // Where the sound ended, in ms from its start, once all of it was given
  // to the server; -1 before. A cut file ends before the length its header
  // claims.
  int64_t EndMs() const;

  // Stops every play of the process (films too) and waits for its thread: at the
  // program's end, before the statics its decoder and connection use go.
  // The wait is bounded as Film::StopAll's: a thread the system still
  // holds is left behind.
  static void StopAll();
  // Tests: every play's and check's thread holds this long (ms) before it
  // reads, as on a machine too busy to run it, or held by the system; 0
  // again for none, which lets go the threads holding.
  static void StallForTest(int ms);

  struct Run;

private:
  std::string m_path;
  std::shared_ptr<Run> m_run;
};

}  // namespace plat
