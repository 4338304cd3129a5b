// Fuzzes the media player's sound decoder: the input is a media file of any
// kind FFmpeg's probes take, handed over by a file name as the player does.
//
// Checked beyond "no crash": an opened sound has a rate and one or two
// channels, a failed one says why; a read never gives more frames than
// asked for; moves to the start and past the end are read after; the work
// is bounded, whatever length the file's header claims.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platSoundDecode.h"

namespace {

#define CHECK(ok) fuzzcheck::CheckAt((ok), __FILE__, __LINE__)

constexpr int64_t kPiece = 1000;
constexpr int kMostPieces = 64;

// Up to kMostPieces reads; false when a read failed.
bool ReadSome(plat::SoundDecoder& d, std::vector<int16_t>& out)
{
  std::vector<int16_t> piece(static_cast<size_t>(kPiece) * 2);
  for (int i = 0; i < kMostPieces; ++i) {
    const int64_t got = d.Read(piece.data(), kPiece);
    if (got < 0)
      return false;
    CHECK(got <= kPiece);
    if (got == 0)
      break;
    out.insert(out.end(), piece.begin(), piece.begin() + got * d.Channels());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 18))
    return 0;
  const int fd = fuzzcheck::MemoryFile("sound", data, size);
  if (fd < 0)
    return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  plat::SoundDecoder d;
  plat::SoundDecoder::OpenFault fault = plat::SoundDecoder::OpenFault::None;
  if (d.Open(path, &fault)) {
    CHECK(fault == plat::SoundDecoder::OpenFault::None);
    CHECK(d.Rate() > 0);
    CHECK(d.Channels() == 1 || d.Channels() == 2);
    std::vector<int16_t> sound;
    ReadSome(d, sound);
    if (d.Seek(0))
      ReadSome(d, sound);
    // A move past the end reads nothing, or fails; it never crashes.
    if (d.Seek(int64_t(1) << 40)) {
      std::vector<int16_t> rest;
      ReadSome(d, rest);
    }
  } else {
    CHECK(fault != plat::SoundDecoder::OpenFault::None);
    CHECK(d.Rate() == 0 && d.Channels() == 0);
  }
  close(fd);
  return 0;
}
