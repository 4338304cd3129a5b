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
  // is too much to be a trailer (an index, tags). end: where the file's
  // own bytes end, when before its size (-1: they run to it).
  bool TailUndecoded(AVFormatContext* format, int64_t end = -1) const;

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
struct AVIOContext;

namespace plat {

// What a file's reads by FFmpeg give up on, through its interrupt callback
// (Interrupt, with the guard as its opaque): the stop, once set; for a
// sound read in frames (MPEG sound) a long run of bytes without a frame;
// and for a WAV, what lies past the chunks its header gives. An AIFF's or
// an AU's own data is all its reader is given (CutAt): FFmpeg's AU reader
// reads all that follows its header as sound.
// FFmpeg's parser gathers all the bytes up to the next frame into one
// packet, so that a long tail of no frames (zeros, as a damaged copy or a
// sparse file has) would be held whole, twice; the run past its bound is
// the file's end, as a damaged file's end is. FFmpeg's WAV reader looks
// for chunks after the sound 8 bytes at a time, through every byte of
// such a tail, before the file opens and again at the sound's end.
class ReadGuard {
public:
  void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }
  static int Interrupt(void* guard);
  // The file's reader, before the file is opened by it: a WAV's chunks
  // are looked through here (their headers only), and its reads give up
  // a little past the last of them; an AIFF's or an AU's header gives
  // CutAt.
  void Head(AVIOContext* file);
  // The file opened: its run is watched from here when it is read in
  // frames.
  void Watch(AVFormatContext* format);
  // A packet read, or a move in the file: the run starts again.
  void Met();
  void Moved();
  // Whether the reads gave up on a run of no frame, or past a WAV's
  // chunks: the file ended there.
  bool RunEnded() const;
  // Where a WAV's chunks end, past which nothing is its own; -1 when
  // that is the file's end (a WAV whose sound runs to it, as a streaming
  // recorder leaves one, or no WAV).
  int64_t ChunksEnd() const { return m_chunksEnd; }
  // Where an AIFF's or an AU's own data ends when before the file's end,
  // past which the file is read as ending; -1 when it runs to the end.
  int64_t CutAt() const { return m_cutAt; }

private:
  bool PastChunks() const;

  const std::atomic<bool>* m_stop = nullptr;
  AVFormatContext* m_format = nullptr;
  AVIOContext* m_file = nullptr;
  int64_t m_chunksEnd = -1;
  int64_t m_cutAt = -1;
  int64_t m_from = 0;
  mutable bool m_ended = false;
};

// Opens the file (its name in UTF-8) for FFmpeg's demuxer, its reads
// giving up as the guard says. It is opened without waiting and looked at
// first: a FIFO or a device (a file that stopped answering, or never will)
// holds no media, and its open or its reads would wait for ever; such a
// name gives kNotAFileError. CloseMediaInput closes it.
int OpenMediaInput(const std::string& path, AVFormatContext** format, ReadGuard* guard);
void CloseMediaInput(AVFormatContext** format);
// FFmpeg's form of an error tag of ours ('NREG').
constexpr int kNotAFileError = -static_cast<int>('N' | 'R' << 8 | 'E' << 16 | static_cast<unsigned>('G') << 24);

}  // namespace plat
