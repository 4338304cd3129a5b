// A stand-in for the logger that hands out its memory in 64 KiB blocks: on a
// pseudo-terminal it answers the identification query with its model name
// and each "$LOG_DATA_READ,<i>,<i>" line with block i and four trailing
// bytes. One block can be cut short by a byte, or left unanswered. Also the
// builders of its 46-byte records and blocks.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ptyPair.h"

namespace devops {

class BlockLogger {
public:
  static constexpr size_t kBlock = 0x10000;

  explicit BlockLogger(std::vector<std::vector<uint8_t>> blocks, std::string model = "BT-Brivon")
      : blocks_(std::move(blocks)), model_(std::move(model)), thread_([this] { Run(); })
  {
  }
  ~BlockLogger()
  {
    stop_ = true;
    thread_.join();
  }

  std::string PortEntry(int number) const { return pty_.PortEntry(number); }
  const std::string& Path() const { return pty_.slavePath(); }
  // The answer to this block is one byte short.
  void ShortBlock(int index) { shortBlock_ = index; }
  // This block is asked for but never answered, as by a logger pulled out.
  void SilentBlock(int index) { silentBlock_ = index; }
  // The logger is pulled out when this block is asked for: its end of the
  // line closes and the port hangs up.
  void PulledOutAt(int index) { pulledOutAt_ = index; }
  bool PulledOut() const { return pulledOut_; }
  int Requests() const { return requests_; }

private:
  void Run()
  {
    std::string pending;
    char buffer[512];
    while (!stop_) {
      pollfd pfd{pty_.master(), POLLIN, 0};
      if (::poll(&pfd, 1, 10) <= 0 || !(pfd.revents & POLLIN)) {
        if (pfd.revents & POLLHUP)
          ::usleep(5000);  // no client holds the port
        continue;
      }
      const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
      if (n <= 0)
        continue;
      pending.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find("\r\n")) != std::string::npos) {
        Answer(pending.substr(0, end));
        pending.erase(0, end + 2);
      }
    }
  }

  void Answer(const std::string& line)
  {
    if (line.rfind("$PZEV000,ZEV*", 0) == 0) {
      pty_.Write(testenv::FrameSentence("PZEV001," + model_));
      return;
    }
    int a = -1, b = -1;
    if (std::sscanf(line.c_str(), "$LOG_DATA_READ,%d,%d", &a, &b) != 2 || a != b || a < 0 ||
        a >= static_cast<int>(blocks_.size()))
      return;
    ++requests_;
    if (a == pulledOutAt_) {
      pty_.ReleaseSlave();
      pty_.CloseMaster();
      pulledOut_ = true;
      return;
    }
    if (a == silentBlock_)
      return;
    std::vector<uint8_t> answer = blocks_[static_cast<size_t>(a)];
    answer.insert(answer.end(), {0x01, 0x02, 0x03, 0x04});
    if (a == shortBlock_)
      answer.pop_back();
    pty_.Write(answer.data(), answer.size());
  }

  testenv::PtyPair pty_;
  std::vector<std::vector<uint8_t>> blocks_;
  std::string model_;
  std::atomic<int> shortBlock_{-1};
  std::atomic<int> silentBlock_{-1};
  std::atomic<int> pulledOutAt_{-1};
  std::atomic<bool> pulledOut_{false};
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One 46-byte point record: date ddmmyy, time hhmmss, height and speed as
// little-endian floats, latitude "ddmm.mmmmm" with N/S, longitude
// "dddmm.mmmmm" with E/W.
inline std::vector<uint8_t> BlockRecord(const char* date, const char* time, float height, float speed, const char* lat,
                                        char ns, const char* lon, char ew)
{
  std::vector<uint8_t> r(46, ' ');
  std::memcpy(&r[0], date, 6);
  r[6] = ',';
  std::memcpy(&r[7], time, 6);
  r[13] = ',';
  r[14] = ',';
  uint32_t bits;
  std::memcpy(&bits, &height, 4);
  for (int i = 0; i < 4; ++i)
    r[static_cast<size_t>(15 + i)] = static_cast<uint8_t>(bits >> (8 * i));
  std::memcpy(&bits, &speed, 4);
  for (int i = 0; i < 4; ++i)
    r[static_cast<size_t>(19 + i)] = static_cast<uint8_t>(bits >> (8 * i));
  std::memcpy(&r[23], lat, std::strlen(lat) < 10 ? std::strlen(lat) : 10);
  r[33] = static_cast<uint8_t>(ns);
  std::memcpy(&r[34], lon, std::strlen(lon) < 11 ? std::strlen(lon) : 11);
  r[45] = static_cast<uint8_t>(ew);
  return r;
}

inline std::vector<uint8_t> BlockMark(uint8_t byte) { return std::vector<uint8_t>(46, byte); }

// A block whose records start at `first`; the end offset is after the last
// record unless given.
inline std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>>& records, uint16_t first = 4, int end = -1)
{
  std::vector<uint8_t> b(BlockLogger::kBlock, 0xFF);
  size_t at = first;
  for (const auto& r : records) {
    std::memcpy(&b[at], r.data(), r.size());
    at += r.size();
  }
  const uint16_t e = end < 0 ? static_cast<uint16_t>(at) : static_cast<uint16_t>(end);
  b[0] = static_cast<uint8_t>(first);
  b[1] = static_cast<uint8_t>(first >> 8);
  b[2] = static_cast<uint8_t>(e);
  b[3] = static_cast<uint8_t>(e >> 8);
  return b;
}

// 32 blocks; the first holds `points` sound records a second apart, the rest are empty.
inline std::vector<std::vector<uint8_t>> BlockMemory(int points)
{
  std::vector<std::vector<uint8_t>> recs;
  for (int i = 0; i < points; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "12%02d%02d", (i / 60) % 60, i % 60);
    recs.push_back(BlockRecord("150624", time, 500.0f + i, 12.5f, "4807.03800", 'N', "01131.00000", 'E'));
  }
  std::vector<std::vector<uint8_t>> blocks(32, std::vector<uint8_t>(BlockLogger::kBlock, 0xFF));
  blocks[0] = Block(recs);
  return blocks;
}

}  // namespace devops
