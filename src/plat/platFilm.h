// A film played on one clock: one thread reads the file once with FFmpeg's
// demuxer and decodes its sound and its pictures together. The sound goes
// to the sound server over libpulse at its own rate (never stretched), and
// what the server reports as played is the film's clock; the pictures wait
// in a short queue, converted to 32-bit RGB no larger than they are shown,
// each stamped with its place on the film's timeline, for the caller to
// show once the clock reaches it. A film without sound, or whose server is
// not there or goes away, runs on the steady clock from where it stood.
//
// Parts whose times start again or jump (DVD parts, camcorder files and
// MPEG transport streams joined end to end) are laid one after the other
// on the timeline where the demuxer meets them, sound and pictures of a
// part together: the film lasts as long as its parts together.
//
// Nothing waits for the server or the file on the caller's thread: Play,
// Show and Stop only tell the film's thread, which ends by itself. A file
// that is not a regular file (a FIFO, a device) is refused unread, and the
// reads of a file give up once their play or probe is stopped.
//
// What the file says of its display is shown as it says: its pixels' shape
// and its turn (a phone's film shot upright, stored on its side).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct FilmInfo {
  enum class Fault { None, Unreadable, Undecodable, NotAFile };
  Fault fault = Fault::None;
  // Length in ms: the longer of the header's claim and the parts met; 0
  // when unknown.
  int64_t durationMs = 0;
  // The pictures' size as stored (0 without pictures) and as shown (their
  // pixels' shape and their turn applied).
  int width = 0;
  int height = 0;
  int shownWidth = 0;
  int shownHeight = 0;
  // How far the pictures are turned clockwise to be shown: 0, 90, 180 or
  // 270 degrees.
  int turn = 0;
  bool hasPictures = false;
  bool hasSound = false;
  // A sound is there that nothing here can play (no decoder, or an
  // impossible form): a film's pictures play without it.
  bool soundUndecodable = false;
  bool seekable = false;
};

// Opens the file (its name in UTF-8) and looks through it: its kind, its
// streams and its length. A file of a kind whose times may start again is
// read through once (its packets, not decoded) to find its parts, to its
// end however long that takes (of any size). False with info->fault set
// when it cannot be read or holds nothing playable. stop: when set, the
// file's reads give up and the look through ends there (the length then as
// the header claims it).
bool ProbeFilm(const std::string& path, FilmInfo* info, const std::atomic<bool>* stop = nullptr);

// ProbeFilm on a thread of its own, so that a big file read through holds
// nobody up: what the file's head says comes first, and the length its
// parts give once it has been read through; dropped, it tells the thread to
// stop and does not wait.
class FilmProbe {
public:
  explicit FilmProbe(std::string path);
  ~FilmProbe();
  FilmProbe(const FilmProbe&) = delete;
  FilmProbe& operator=(const FilmProbe&) = delete;
  bool Done() const;
  // Once done: what the head gave (the length as the header claims it).
  bool Result(FilmInfo* info) const;
  // True once the file has been read through for its parts (at once for a
  // kind that is not, or a file that failed), with the length (ms) then
  // known: the longer of the header's claim and the parts met.
  bool ReadThrough(int64_t* durationMs) const;

  struct State;

private:
  std::shared_ptr<State> m;
};

// A picture of the film, 32-bit RGB (0xffRRGGBB, 4 bytes a pixel, rows
// without padding), and where on the timeline it is shown.
struct FilmFrame {
  int64_t us = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Gives a picture's pixels back once shown, for the next pictures to be
// made in: a film's pictures are then made without new memory each time.
void RecycleFilmPixels(std::vector<uint8_t>&& pixels);

class Film {
public:
  // path: the file in UTF-8. Nothing is read until it plays or shows.
  explicit Film(std::string path);
  // Drops a play under way without waiting for it.
  ~Film();
  Film(const Film&) = delete;
  Film& operator=(const Film&) = delete;

  // Pictures are made no larger than this (the picture widget's size in
  // pixels), from the next one decoded on.
  void SetLargestPicture(int width, int height);
  // Plays from ms on, in place of a play under way.
  void Play(int64_t ms);
  // Decodes the picture standing at ms and stops there (the film paused or
  // moved while paused): it comes through TakeFrame.
  void Show(int64_t ms);
  void Stop();

  // The place (us) on the film's timeline reached now; false before the
  // play has one (it is starting) and after a stop.
  bool Clock(int64_t* us) const;
  // The newest picture whose time has come (clockUs), the older ones
  // dropped; false when none has.
  bool TakeFrame(int64_t clockUs, FilmFrame* frame);
  // Whether the play has reached its end (all its pictures taken, all its
  // sound played); and where the end stood on the timeline (ms), -1 before.
  bool Ended() const;
  int64_t EndMs() const;
  // Whether the file could no longer be read or its pictures or sound not
  // decoded (a Show that found no picture too).
  bool Failed() const;
  // Of the last Play: bytes of sound the server took, and whether the
  // server was not there or went away.
  int64_t SoundBytesWritten() const;
  bool SoundLost() const;
  // Pictures dropped as late, of the last Play.
  int64_t Dropped() const;

  // Stops every media thread of the process (films, their probes, sounds)
  // and waits for it: at the program's end, before the statics its
  // libraries use go. The wait is bounded: a thread the system still holds
  // in a read (a mount that no longer answers) is left behind rather than
  // holding the program's end.
  static void StopAll();
  // Tests: the next film playing holds its thread this long (ms), once, as
  // a machine too busy to run it would: its sound runs dry.
  static void StallForTest(int ms);

  struct Run;

private:
  std::string m_path;
  int m_largestW = 0;
  int m_largestH = 0;
  std::shared_ptr<Run> m_run;
};

// Starts work on a media thread of its own, which stop tells to end (it
// ends by itself) and Film::StopAll stops and waits for; finished ones are
// joined at the next start.
void StartMediaThread(std::function<void()> work, std::function<void()> stop);

// Called after each packet a read-through for parts takes; a test puts one
// in place that holds the thread as a busy machine would (nullptr: none).
// Returns the one it replaces.
using FilmScanPaceFn = void (*)();
FilmScanPaceFn SetFilmScanPace(FilmScanPaceFn fn);

}  // namespace plat
