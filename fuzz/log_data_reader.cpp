// Fuzzes the block log reader's decoder (the logger model that hands out its
// memory in 64 KiB blocks of 46-byte text records) with the input as the
// start of a block, the rest of it erased; input beyond one block fills a
// second one.
//
// Checked beyond "no crash": the count is no more than the records that fit
// in the blocks, the buffer holds only plausible points, and decoding the
// same blocks again gives the same points.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CLogDataReader.h"
#include "LogStream.h"
#include "fuzz_check.h"

namespace {

constexpr int64_t kNow = 1700000000;
constexpr int kRecordSize = 46;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const size_t block = CLogDataReader::kBlockSize;
  if (size > 2 * block) return 0;
  const size_t blocks = size <= block ? 1 : 2;
  std::vector<uint8_t> bytes(blocks * block, 0xFF);
  if (size) std::copy(data, data + size, bytes.begin());
  LogMemoryStream sink;
  Check(sink.Write(bytes.data(), bytes.size()));

  LogPointBuffer first(kNow), second(kNow);
  const int count = DecodeLogDataBlocks(sink, first);
  Check(count >= 0 && count <= int(blocks * (block / kRecordSize)));
  Check(first.GetCount() <= count);
  Check(DecodeLogDataBlocks(sink, second) == count);
  Check(second.GetCount() == first.GetCount());
  for (int i = 0; i < first.GetCount(); ++i) {
    const LogPoint_S& p = first.GetAt(i);
    Check(p.IsAcceptable(first.GetEarliest(), first.GetLatest()));
    const LogPoint_S& q = second.GetAt(i);
    // Bit for bit: heights and speeds may be any float, NaN too.
    Check(p.time == q.time && p.latitude == q.latitude && p.longitude == q.longitude && p.marked == q.marked);
    Check(std::memcmp(&p.height, &q.height, sizeof p.height) == 0 && std::memcmp(&p.speed, &q.speed, sizeof p.speed) == 0);
  }
  return 0;
}
