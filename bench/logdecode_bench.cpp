// Decoding a 16 MiB log memory dump (bytes per second): a full log of records
// with and without satellites, erased memory, damaged memory (random bytes
// under a satellite layout) and zeroed memory (every position a possible
// record start). Each is decoded with the star-first scan and with the
// direct scan that tests every end byte by byte, so the gain shows; the full
// log also from its file, beside gpsbabel reading the same file in the same run
// (left out when gpsbabel is not installed).
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LogDecoder.h"
#include "LogStream.h"
#include "benchDir.h"
#include "benchSize.h"

extern char** environ;

namespace {

constexpr size_t kSector = 0x10000;
const size_t kSize = BenchSize<size_t>(16u << 20, 4 * kSector);
constexpr uint32_t kDefaultMask = 0x2003F;
constexpr uint32_t kSatMask = 0x7FFFF;

void Put(std::vector<uint8_t>& out, const void* p, size_t n)
{
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n); // the host is little-endian, as the format
}

void Header(std::vector<uint8_t>& image, size_t sector, uint32_t mask)
{
  std::memcpy(&image[sector * kSector + 2], &mask, 4);
}

// One record under kDefaultMask or kSatMask, with "*" and the XOR.
std::vector<uint8_t> Record(uint32_t mask, int i)
{
  std::vector<uint8_t> r;
  uint32_t utc = 1600000000u + uint32_t(i);
  uint16_t valid = 2, rcr = 1, word = uint16_t(100 + i % 200);
  double lat = 48.0 + 1e-5 * (i % 100000), lon = 11.0 - 1e-5 * (i % 70000);
  float height = 500.0f + float(i % 300), speed = float(i % 90), heading = float(i % 360), dage = 0;
  Put(r, &utc, 4);
  Put(r, &valid, 2);
  Put(r, &lat, 8);
  Put(r, &lon, 8);
  Put(r, &height, 4);
  Put(r, &speed, 4);
  if (mask == kSatMask) {
    Put(r, &heading, 4);
    Put(r, &word, 2); // DSTA
    Put(r, &dage, 4);
    for (int k = 0; k < 4; ++k)
      Put(r, &word, 2); // PDOP, HDOP, VDOP, NSAT
    uint16_t n = uint16_t(i % 13);
    if (n == 0) {
      uint32_t none = 0;
      Put(r, &none, 4);
    }
    for (uint16_t s = 0; s < n; ++s) {
      uint8_t id[2] = {uint8_t(1 + s), 1};
      Put(r, id, 2);
      Put(r, &n, 2);
      for (int k = 0; k < 3; ++k)
        Put(r, &word, 2); // ELE, AZI, SNR
    }
  }
  Put(r, &rcr, 2);
  if (mask == kSatMask) {
    uint16_t ms = uint16_t(i % 1000);
    Put(r, &ms, 2);
  }
  uint8_t sum = 0;
  for (uint8_t b : r)
    sum ^= b;
  r.push_back('*');
  r.push_back(sum);
  return r;
}

// Full sectors, the layout alternating sector by sector.
std::vector<uint8_t> FullLog()
{
  std::vector<uint8_t> image(kSize, 0xFF);
  int i = 0;
  for (size_t sector = 0; sector < kSize / kSector; ++sector) {
    uint32_t mask = sector % 2 ? kSatMask : kDefaultMask;
    Header(image, sector, mask);
    size_t at = sector * kSector + 512, end = (sector + 1) * kSector;
    for (;;) {
      std::vector<uint8_t> r = Record(mask, i);
      if (at + r.size() > end)
        break;
      std::memcpy(&image[at], r.data(), r.size());
      at += r.size();
      ++i;
    }
  }
  return image;
}

std::vector<uint8_t> Damaged()
{
  std::vector<uint8_t> image(kSize);
  std::mt19937 rng(1);
  for (uint8_t& b : image)
    b = uint8_t(rng());
  for (size_t sector = 0; sector < kSize / kSector; ++sector)
    Header(image, sector, kSatMask);
  return image;
}

// Zeroed memory under a satellite layout: every count reads 0, so every
// position is a record start worth testing.
std::vector<uint8_t> Zeroed()
{
  std::vector<uint8_t> image(kSize, 0);
  for (size_t sector = 0; sector < kSize / kSector; ++sector)
    Header(image, sector, kSatMask);
  return image;
}

enum Kind { kFull, kErased, kDamaged, kZeroed };

const std::vector<uint8_t>& Image(Kind kind)
{
  static const std::vector<uint8_t> images[] = {FullLog(), std::vector<uint8_t>(kSize, 0xFF), Damaged(),
                                                Zeroed()};
  return images[kind];
}

const std::string& FullLogFile()
{
  static std::string path = [] {
    std::string p = BenchDir() + "/full.bin";
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(Image(kFull).data()), std::streamsize(kSize));
    return p;
  }();
  return path;
}

void Decode(benchmark::State& state, LogStream& stream, bool direct)
{
  int points = 0;
  for (auto _ : state) {
    LogDecoder decoder(&stream, false);
    decoder.SetDirectScan(direct);
    LogPointBuffer buffer(1750000000);
    points = decoder.DecodeBinaryLog(buffer);
    benchmark::DoNotOptimize(points);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.GetLength()));
  state.counters["points"] = points;
}

// The scan and the field reads alone, without the point buffer: the buffer
// grows by a fixed step and copies its points each time, which the first
// decode of a full log in a fresh process pays for in page faults.
struct CountingSink : LogRecordSink {
  int records = 0;
  int64_t sum = 0;
  void OnLogRecord(const LogDecoder& decoder, const uint8_t* record, int length) override
  {
    LogPoint_S point;
    decoder.DecodePoint(record, length, point);
    sum += point.time;
    ++records;
  }
  void OnFirmValues(int16_t, int16_t, int16_t) override {}
};

void BM_ScanMemory(benchmark::State& state)
{
  LogMemoryStream stream;
  const std::vector<uint8_t>& image = Image(Kind(state.range(0)));
  stream.Write(image.data(), image.size());
  int records = 0;
  for (auto _ : state) {
    LogDecoder decoder(&stream, false);
    decoder.SetDirectScan(state.range(1) != 0);
    CountingSink sink;
    decoder.Scan(sink);
    benchmark::DoNotOptimize(sink.sum);
    records = sink.records;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
  state.counters["records"] = records;
}
BENCHMARK(BM_ScanMemory)
    ->ArgNames({"image", "direct"})
    ->ArgsProduct({{kFull}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DecodeMemory(benchmark::State& state)
{
  LogMemoryStream stream;
  const std::vector<uint8_t>& image = Image(Kind(state.range(0)));
  stream.Write(image.data(), image.size());
  Decode(state, stream, state.range(1) != 0);
}
// Args: image (0 full log, 1 erased, 2 damaged, 3 zeroed), direct scan (0, 1).
BENCHMARK(BM_DecodeMemory)
    ->ArgNames({"image", "direct"})
    ->ArgsProduct({{kFull, kErased, kDamaged, kZeroed}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DecodeFile(benchmark::State& state)
{
  LogFileStream file;
  if (!file.Open(FullLogFile(), LogFileStream::kRead)) {
    state.SkipWithError("cannot open the log file");
    return;
  }
  Decode(state, file, false);
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

bool HaveGpsbabel()
{
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size();) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos)
      to = dirs.size();
    if (access((dirs.substr(from, to - from) + "/gpsbabel").c_str(), X_OK) == 0)
      return true;
    from = to + 1;
  }
  return false;
}

// Runs a program with an argument vector, its output thrown away; false when
// it fails or runs past the time limit (then it is killed).
bool Run(std::vector<char*>& args, int limitSeconds)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// gpsbabel reading the same file into GPX.
void BM_Gpsbabel(benchmark::State& state)
{
  const std::string out = BenchDir() + "/gpsbabel.gpx";
  const std::string& in = FullLogFile();
  std::vector<std::string> argv = {"gpsbabel", "-t", "-i", "mtk-bin", "-f", in, "-o", "gpx", "-F", out};
  std::vector<char*> args;
  for (std::string& a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  for (auto _ : state) {
    if (!Run(args, 300)) {
      state.SkipWithError("gpsbabel failed");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// Registered only where gpsbabel is installed.
const bool gpsbabelRegistered = HaveGpsbabel() &&
    benchmark::RegisterBenchmark("BM_Gpsbabel", BM_Gpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime() !=
        nullptr;

} // namespace
