// The block log reader over a pseudo-terminal (all blocks, a short block, a
// cancel) and the decoding of its 46-byte records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CLogDataReader.h"
#include "blockLoggerFake.h"
#include "deviceOpsTestUtil.h"
#include "hookStandIns.h"

using devops::Block;
using devops::BlockLogger;
using devops::BlockMark;
using devops::BlockRecord;

namespace {

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& blocks, size_t n)
{
  std::vector<uint8_t> all;
  for (size_t i = 0; i < n; ++i)
    all.insert(all.end(), blocks[i].begin(), blocks[i].end());
  return all;
}

std::vector<uint8_t> Bytes(LogMemoryStream& s)
{
  return s.GetData() ? std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize()) : std::vector<uint8_t>();
}

// Distinct bytes in every block, so that a block out of place shows.
std::vector<std::vector<uint8_t>> Numbered()
{
  std::vector<std::vector<uint8_t>> blocks(32);
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].resize(BlockLogger::kBlock);
    for (size_t k = 0; k < blocks[i].size(); ++k)
      blocks[i][k] = static_cast<uint8_t>(k * 7 + i);
  }
  return blocks;
}

struct Reader {
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  explicit Reader(const BlockLogger& logger) : reader(VENDOR_VYN, 9, 115200)
  {
    auto* port = new CSerialPort;
    if (port->OpenPath(logger.Path(), 115200) && reader.Attach(port, CLogDataReader::kModelId) == 0)
      return;
    port->Close();
    delete port;
  }
  CLogDataReader reader;
};

}  // namespace

TEST(CLogDataReader, ReadsAllBlocksInOrder)
{
  devScopedClockSpeed_C clock(1);
  const auto blocks = Numbered();
  BlockLogger logger(blocks);
  Reader r(logger);
  ASSERT_TRUE(r.reader.IsAttached());
  devops::ProgressLog log;
  DeviceProgress_S progress;
  progress.Init(devops::ProgressLog::Record, &log, 10, 90);
  LogMemoryStream sink;
  EXPECT_EQ(r.reader.ReadAllBlocks(sink, progress), DEVRES_OK);
  EXPECT_TRUE(Bytes(sink) == Concat(blocks, 32));

  ASSERT_EQ(log.Count(DEVPROG_BYTES), 32);
  int n = 0;
  for (const auto& rep : log.seen) {
    if (rep.code != DEVPROG_BYTES)
      continue;
    ++n;
    EXPECT_EQ(rep.a, n);
    EXPECT_EQ(rep.b, 32);
    EXPECT_EQ(rep.pos, n < 32 ? 10 + 80 * n / 32 : 89);
  }
  EXPECT_EQ(log.seen.back().code, DEVPROG_READ_LOG);
  EXPECT_EQ(log.seen.back().pos, 90);

  // A port that is not the block model's is refused and not taken.
  testenv::PtyPair line;
  CLogDataReader other(VENDOR_VYN, 9, 115200);
  CSerialPort port;
  ASSERT_TRUE(port.OpenPath(line.slavePath(), 115200));
  EXPECT_EQ(other.Attach(&port, 11), 1);
  EXPECT_EQ(other.Attach(nullptr, 12), 1);
  EXPECT_TRUE(port.IsOpen());
}

TEST(CLogDataReader, ShortBlockFailsAfterItsWait)
{
  const hooktest::ScopedIdlePump pump;  // nothing to keep alive while it waits
  devScopedClockSpeed_C clock(1);
  const auto blocks = Numbered();
  BlockLogger logger(blocks);
  logger.ShortBlock(31);
  Reader r(logger);
  ASSERT_TRUE(r.reader.IsAttached());
  DeviceProgress_S progress;
  LogMemoryStream sink;
  const int64_t start = devNowMs();
  EXPECT_EQ(r.reader.ReadAllBlocks(sink, progress), DEVRES_READ_FAILED);
  EXPECT_GE(devNowMs() - start, CLogDataReader::kBlockTimeoutMs);
  EXPECT_TRUE(Bytes(sink) == Concat(blocks, 31));
  EXPECT_EQ(logger.Requests(), 32);  // not asked again
}

TEST(CLogDataReader, CancelAtTheFifthBlock)
{
  devScopedClockSpeed_C clock(1);
  const auto blocks = Numbered();
  BlockLogger logger(blocks);
  Reader r(logger);
  ASSERT_TRUE(r.reader.IsAttached());
  devops::ProgressLog log;
  log.cancelAt = 5;  // 106, then 112 for blocks 1 to 4, then block 5
  DeviceProgress_S progress;
  progress.Init(devops::ProgressLog::Record, &log, 10, 90);
  LogMemoryStream sink;
  EXPECT_EQ(r.reader.ReadAllBlocks(sink, progress), DEVRES_CANCELLED);
  EXPECT_TRUE(Bytes(sink) == Concat(blocks, 4));
  EXPECT_EQ(logger.Requests(), 4);
}

TEST(CLogDataReader, TheWaitForABlockThatNeverComesEndsOnCancelOrWhenPulledOut)
{
  // The fifth block never comes: the logger keeps quiet and Cancel is asked
  // while the block is awaited, between two reports; or the logger is pulled
  // out as the block is asked for. Either ends the wait long before its
  // time-out: the cancel as cancelled, the hang-up as the read's failure.
  // The cancel query also counts the waits' polls after a hang-up.
  struct Case {
    const char* what;
    bool pulledOut;
    DeviceResult result;
  } cases[] = {
      {"cancelled", false, DEVRES_CANCELLED},
      {"pulled out", true, DEVRES_READ_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const hooktest::ScopedIdlePump pump;
    devScopedClockSpeed_C clock(1);
    const auto blocks = Numbered();
    BlockLogger logger(blocks);
    if (c.pulledOut)
      logger.PulledOutAt(4);
    else
      logger.SilentBlock(4);
    Reader r(logger);
    ASSERT_TRUE(r.reader.IsAttached());
    struct Watch {
      BlockLogger* logger;
      bool cancel;
      int pollsAfter = 0;
    } watch{&logger, !c.pulledOut};
    DeviceProgress_S progress;
    progress.userData = &watch;
    progress.cancelQuery = [](void* user) {
      auto* w = static_cast<Watch*>(user);
      w->pollsAfter += w->logger->PulledOut();
      return w->cancel && w->logger->Requests() >= 5;
    };
    LogMemoryStream sink;
    EXPECT_EQ(r.reader.ReadAllBlocks(sink, progress), c.result);
    EXPECT_TRUE(Bytes(sink) == Concat(blocks, 4));
    EXPECT_EQ(logger.Requests(), 5);
    // 8000 ms at one poll per 5 ms would be 1600.
    EXPECT_LE(watch.pollsAfter, 2);
  }
}

TEST(CLogDataReader, DecodesRecordsAndSkipsWhatFailsTheChecks)
{
  const auto ok = [](const char* time) {
    return BlockRecord("150624", time, 512.5f, 36.0f, "4807.03800", 'N', "01131.00000", 'E');
  };
  std::vector<std::vector<uint8_t>> blocks;
  blocks.push_back(Block({
      ok("120000"),
      BlockMark(0xAA), BlockMark(0xAA),  // two separators mark only the next point
      ok("120001"),
      ok("120002"),
      BlockRecord("150624", "120003", 0, 0, "4807.03800", 'N', "18100.00000", 'E'),  // longitude 181
      BlockRecord("150624", "126000", 0, 0, "4807.03800", 'N', "01131.00000", 'E'),  // minute 60
      BlockRecord("150624", "120004", 0, 0, "0000.00000", 'N', "00000.00000", 'E'),  // no position
      BlockRecord("311299", "235959", 0, 0, "4807.03800", 'N', "01131.00000", 'E'),  // passes, but far ahead
      BlockRecord("150624", "120005", 0, 0, "3352.12000", 'S', "15112.60000", 'W'),
      BlockMark(0xFF),
      ok("120006"),  // after the end mark
  }));
  // An empty block whose records are never looked at.
  blocks.push_back(Block({ok("130000")}));
  blocks.back()[0] = blocks.back()[1] = 0xFF;
  // The end offset stops the walk.
  blocks.push_back(Block({ok("140000"), ok("140001")}, 4, 4 + 46));
  // A header that points past the block's end reads nothing beyond it.
  blocks.push_back(Block({}, 65530, 0xFFFF));
  LogMemoryStream sink;
  for (const auto& b : blocks)
    sink.Write(b.data(), b.size());

  LogPointBuffer points;
  EXPECT_EQ(DecodeLogDataBlocks(sink, points), 6);
  ASSERT_EQ(points.GetCount(), 5);  // the buffer refuses 2099
  const LogPoint_S& first = points.GetAt(0);
  EXPECT_EQ(first.time, 1718452800);  // 2024-06-15 12:00:00 UTC
  EXPECT_EQ(first.valid, 1);
  EXPECT_NEAR(first.latitude, 48 + 7.038 / 60, 1e-9);
  EXPECT_NEAR(first.longitude, 11 + 31.0 / 60, 1e-9);
  EXPECT_FLOAT_EQ(first.height, 512.5f);
  EXPECT_FLOAT_EQ(first.speed, 36.0f);
  EXPECT_EQ(first.marked, 0);
  EXPECT_EQ(points.GetAt(1).marked, 1);
  EXPECT_EQ(points.GetAt(2).marked, 0);
  EXPECT_NEAR(points.GetAt(3).latitude, -(33 + 52.12 / 60), 1e-9);
  EXPECT_NEAR(points.GetAt(3).longitude, -(151 + 12.6 / 60), 1e-9);
  EXPECT_EQ(points.GetAt(4).time, 1718460000);  // 14:00:00 from the third block

  // The last second of 2099 is a valid time for the record itself.
  LogMemoryStream far;
  const auto farBlock = Block({BlockRecord("311299", "235959", 0, 0, "4807.03800", 'N', "01131.00000", 'E')});
  far.Write(farBlock.data(), farBlock.size());
  LogPointBuffer later(4102444800LL);  // as if it were 2100
  EXPECT_EQ(DecodeLogDataBlocks(far, later), 1);
  ASSERT_EQ(later.GetCount(), 1);
  EXPECT_EQ(later.GetAt(0).time, 4102444799LL);

  // Nothing, or not whole blocks: nothing decoded.
  LogMemoryStream empty, partial;
  partial.Write(farBlock.data(), 1000);
  EXPECT_EQ(DecodeLogDataBlocks(empty, points), 0);
  EXPECT_EQ(DecodeLogDataBlocks(partial, points), 0);

  // Damaged memory: every field one run of digits, far more than a long
  // holds. The record is refused, and nothing converts out of range.
  std::vector<uint8_t> digits = Block({ok("120000")});
  std::fill(digits.begin() + 4, digits.begin() + 4 + 46, '9');
  LogMemoryStream damaged;
  damaged.Write(digits.data(), digits.size());
  LogPointBuffer none;
  EXPECT_EQ(DecodeLogDataBlocks(damaged, none), 0);
}
