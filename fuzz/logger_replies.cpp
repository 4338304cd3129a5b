// Fuzzes the logger protocol engine's sentence reader and the reply handlers
// of a log download (the command catalogue's and the chunk read's) with the
// input as the bytes a logger sends.
//
// Input: byte 0 picks the family (bit 0: wrapped), byte 1 the odd wait state
// a command waits in (2 x byte + 1, so the chunk reads' states are among
// them), byte 2 the size of each read; the rest is the byte stream. Reads go
// into the engine's read buffer, as its reader thread's port read does, and
// every completed sentence goes to the handlers by its address, as the
// reader thread dispatches it. A wait that completes is set up again.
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
#include "kyByteBuf.h"

namespace {

void CheckAt(bool ok, int line)
{
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

void Dispatch(CLoggerProtocol& e, const LoggerReplyHandlers_S* handlers)
{
  const char* address = e.Field(1).GetBuffer();
  if (std::strncmp(address, "PZEVWexlanB", 11) == 0) {
    if (e.FieldCount() >= 2 && handlers->onWexlan) handlers->onWexlan(e);
  } else if (std::strncmp(address, "PZEV", 4) == 0) {
    if (handlers->onZev) handlers->onZev(e);
  } else if (std::strncmp(address, "PMTK", 4) == 0) {
    if (handlers->onMtk) handlers->onMtk(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 3 || size > (1u << 17)) return 0;
  const bool wrapped = data[0] & 1;
  const int wait = 2 * data[1] + 1;
  const int piece = 1 + data[2] * 17;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  const LoggerReplyHandlers_S* handlers = wrapped ? LogDownloadWrappedReplies() : LogDownloadMainReplies();

  CLoggerProtocol e(0, 0, 115200);
  kyFileBuf_C chunk(kyFileBuf_C::modeSave);
  e.Chunk().buffer = &chunk;
  e.Chunk().start = 0;
  e.Chunk().end = kLogChunkSize - 1;
  e.Chunk().next = 0;
  e.BeginWait(wait);

  for (size_t at = 0; at < input.size(); at += size_t(piece)) {
    int n = int(input.size() - at);
    if (n > piece) n = piece;
    if (n > CLoggerProtocol::kReadBufferSize) n = CLoggerProtocol::kReadBufferSize;
    std::memcpy(e.readBuffer, input.data() + at, size_t(n));
    e.rxCount = n;
    e.rxPos = 0;
    for (int fields; (fields = e.ParseInput()) > 0;) {
      Check(fields == e.FieldCount());
      std::string sentence = "$";
      for (int i = 1; i <= fields; ++i) {
        if (i > 1) sentence += ',';
        Check(e.Field(i).GetLength() < LoggerFramer::kFieldBufferSize);
        sentence.append(e.Field(i).GetBuffer(), size_t(e.Field(i).GetLength()));
      }
      bool found = false;
      for (size_t p = input.find(sentence); p != std::string::npos && !found; p = input.find(sentence, p + 1)) {
        const char next = p + sentence.size() < input.size() ? input[p + sentence.size()] : 0;
        // A line end in the body drops the field being collected.
        found = next == '*' || next == '\r' || next == '\n' || next == ',';
      }
      Check(found);

      Dispatch(e, handlers);
      const int now = e.CurrentWait();
      Check(now == wait || now == wait + 1 || now == wait + 2);
      if (now != wait) e.BeginWait(wait);
      Check(e.Chunk().next == uint32_t(chunk.GetUsed()));
    }
  }
  e.Chunk().buffer = nullptr;
  return 0;
}
