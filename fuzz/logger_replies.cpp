// Fuzzes the logger protocol engine's sentence reader and the reply handlers
// of a log download (the command catalogue's and the chunk read's) with the
// input as the bytes a logger sends.
//
// Input: byte 0 picks the family (bit 0: wrapped), byte 1 the odd wait state
// a command waits in (2 x byte + 1, so the chunk reads' states are among
// them), byte 2 the size of each read; the rest is the byte stream. Reads go
// to the engine as its transport hands them on; a framer of its own, fed the
// same bytes, cuts the reads at each sentence so every sentence meets the
// wait freshly set up.
//
// Checked beyond "no crash":
// - every completed sentence stands in the input as "$", its fields joined
//   by commas, then "*", a line end, or the "," of a field that a line end
//   cut off (such a field is dropped);
// - a reply only moves the wait on to the next state (or the one after, for
//   a chunk with data missing);
// - the chunk read appends whole data replies only, so the chunk's next
//   address always equals the bytes held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CLoggerProtocol.h"
#include "LogMemoryDownload.h"
#include "LoggerFramer.h"
#include "LoggerTransport.h"
#include "fuzz_check.h"
#include "kyByteBuf.h"

namespace {

// A line that sends nothing anywhere: attaching it picks the family.
class SilentLine : public LoggerTransport_I {
public:
  int Write(const void*, uint32_t count) override { return int(count); }
  void Start(Receiver) override {}
  void Stop() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 3 || size > (1u << 17)) return 0;
  const bool wrapped = data[0] & 1;
  const int wait = 2 * data[1] + 1;
  const size_t piece = 1 + data[2] * 17u;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  const uint8_t* bytes = data + 3;

  CLoggerProtocol e(0, 0, 115200);
  e.SetReplyHandlers(LogDownloadMainReplies(), LogDownloadWrappedReplies());
  SilentLine line;
  if (wrapped) Check(e.AttachTransport(&line, 0, true) == 0);
  kyFileBuf_C chunk(kyFileBuf_C::modeSave);
  e.Chunk().buffer = &chunk;
  e.Chunk().start = 0;
  e.Chunk().end = kLogChunkSize - 1;
  e.Chunk().next = 0;
  e.BeginWait(wait);

  LoggerFramer mirror;
  size_t handed = 0;  // bytes already given to the engine
  for (size_t at = 0; at < input.size(); at += piece) {
    const size_t end = input.size() - at < piece ? input.size() : at + piece;
    for (size_t i = at; i < end; ++i) {
      // A line cut before its first field completes nothing.
      if (!mirror.Push(bytes[i]) || mirror.FieldCount() < 1) continue;
      const int fields = mirror.FieldCount();
      std::string sentence = "$";
      for (int f = 1; f <= fields; ++f) {
        if (f > 1) sentence += ',';
        Check(mirror.Field(f).GetLength() < LoggerFramer::kFieldBufferSize);
        sentence.append(mirror.Field(f).GetBuffer(), size_t(mirror.Field(f).GetLength()));
      }
      bool found = false;
      for (size_t p = input.find(sentence); p != std::string::npos && !found; p = input.find(sentence, p + 1)) {
        const char next = p + sentence.size() < input.size() ? input[p + sentence.size()] : 0;
        // A line end in the body drops the field being collected.
        found = next == '*' || next == '\r' || next == '\n' || next == ',';
      }
      Check(found);

      // The engine gets the read up to this sentence's end, which completes
      // this sentence and no other.
      e.Receive(bytes + handed, i + 1 - handed);
      handed = i + 1;
      const int now = e.CurrentWait();
      Check(now == wait || now == wait + 1 || now == wait + 2);
      if (now != wait) e.BeginWait(wait);
      Check(e.Chunk().next == uint32_t(chunk.GetUsed()));
    }
    e.Receive(bytes + handed, end - handed);
    handed = end;
  }
  if (wrapped) e.Detach();
  e.Chunk().buffer = nullptr;
  return 0;
}
