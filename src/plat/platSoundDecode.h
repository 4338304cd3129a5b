// The sound of a media file, decoded piece by piece with FFmpeg's libraries
// as 16-bit interleaved PCM at the rate and channels its sound starts with
// (more than two channels mixed down to two). Each frame is converted from
// its own form, so that a file whose rate, channels or sample format change
// mid-way is heard at its pitch and length. Only what is asked for is decoded, from the start or
// from a position, so that a sound of any length takes the same memory.
// Samples a decoder hands over that are no numbers (NaN, infinite) become
// silence, never full scale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVFrame;

namespace plat {

// Samples of a decoded frame of sound that are no numbers become silence
// (the frame made writable first when it must be); false when it could
// not be.
bool SanitizeSoundFrame(AVFrame* frame, int channels);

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
