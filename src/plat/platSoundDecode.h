// The sound of a media file, decoded piece by piece with FFmpeg's libraries
// as 16-bit interleaved PCM at the rate and channels its sound starts with
// (more than two channels mixed down to two). Each frame is converted from
// its own form, so that a file whose rate, channels or sample format change
// mid-way is heard at its pitch and length. Only what is asked for is decoded, from the start or
// from a position, so that a sound of any length takes the same memory.
// Samples a decoder hands over that are no numbers (NaN, infinite) become
// silence, never full scale.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace plat {

// A decoder for the stream, opened; null when nothing here decodes it.
// threads: it may decode on the machine's cores.
AVCodecContext* OpenStreamDecoder(const AVStream* st, bool threads);

// A decoder for the sound stream, opened, when it can be heard: one whose
// codec is unknown or whose form is impossible (no rate, no channels, more
// channels than any device has) gives null.
AVCodecContext* OpenSoundDecoder(const AVStream* st);

// How far into the file the packets reach that a decoder made something
// of. A file whose bytes after them are most of it (a real head, then
// noise the demuxer skipped or the decoder refused) is damaged, though it
// ended without an error.
class DecodedReach {
public:
  // A packet handed to the decoder (null: its flush), and a frame it gave:
  // a decoder's frame stands for its packets up to the last one sent
  // (those it holds back are a few).
  void Sent(const AVPacket* packet);
  void Decoded();
  // A packet of a stream the file holds that is not decoded now (a film's
  // sound with no server to play it to): it reaches as far as it stands.
  void Passed(const AVPacket* packet);
  // At the end of the file: whether what follows the last packet decoded
  // is too much to be a trailer (an index, tags).
  bool TailUndecoded(AVFormatContext* format) const;

private:
  int64_t m_sentEnd = -1;
  int64_t m_end = -1;
  bool m_any = false;
};

// Frames of sound of any form into 16-bit interleaved PCM at one rate and
// one or two channels, each frame from its own form: the resampler is made
// again when the form changes, and what the old one still held comes out
// first. Samples that are no numbers become silence.
class SoundConverter {
public:
  SoundConverter();
  ~SoundConverter();
  SoundConverter(const SoundConverter&) = delete;
  SoundConverter& operator=(const SoundConverter&) = delete;

  // The form converted to; set before the first frame.
  void SetOutput(int rate, int channels);
  int Rate() const { return m_rate; }
  int Channels() const { return m_channels; }
  // Appends the frame's sound to out, after what the resampler held of an
  // earlier form; ownAt (when given) is where the frame's own samples
  // begin in out. A frame of no form adds nothing. False when the frame
  // cannot be converted.
  bool Convert(AVFrame* frame, std::vector<int16_t>* out, size_t* ownAt = nullptr);
  // Appends what the resampler still holds (the sound's end).
  void Drain(std::vector<int16_t>* out);
  // Drops what it holds (a move in the sound).
  void Reset();

private:
  struct Resampler;
  std::unique_ptr<Resampler> m_swr;
  int m_rate = 0;
  int m_channels = 0;
};

class SoundDecoder {
public:
  SoundDecoder();
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  // Why Open failed: the file holds no sound, cannot be read, or holds a
  // sound that cannot be decoded.
  enum class OpenFault { None, NoSound, Unreadable, Undecodable };
  // path: the file's name in UTF-8, as the file system has it. False when
  // it cannot be read or holds no sound that can be decoded; fault then
  // says which.
  bool Open(const std::string& path, OpenFault* fault = nullptr);
  int Rate() const;
  int Channels() const;

  // The next Read starts at ms from the sound's start.
  bool Seek(int64_t ms);
  // Up to `frames` frames into out: how many, 0 at the sound's end, -1 when
  // the file could no longer be read or its decoder failed.
  int64_t Read(int16_t* out, int64_t frames);

  struct Impl;

private:
  std::unique_ptr<Impl> m;
};

}  // namespace plat

struct AVFormatContext;

namespace plat {

// What a file's reads by FFmpeg give up on, through its interrupt callback
// (Interrupt, with the guard as its opaque): the stop, once set, and for a
// sound read in frames (MPEG sound) a long run of bytes without a frame.
// FFmpeg's parser gathers all the bytes up to the next frame into one
// packet, so that a long tail of no frames (zeros, as a damaged copy or a
// sparse file has) would be held whole, twice; the run past its bound is
// the file's end, as a damaged file's end is.
class ReadGuard {
public:
  void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }
  static int Interrupt(void* guard);
  // The file opened: its run is watched from here when it is read in
  // frames.
  void Watch(AVFormatContext* format);
  // A packet read, or a move in the file: the run starts again.
  void Met();
  void Moved();
  // Whether the reads gave up on a run of no frame: the file ended there.
  bool RunEnded() const;

private:
  const std::atomic<bool>* m_stop = nullptr;
  AVFormatContext* m_format = nullptr;
  int64_t m_from = 0;
  mutable bool m_ended = false;
};

}  // namespace plat
