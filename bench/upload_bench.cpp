// Photo uploads to a loopback sink (bench/upload_sink.py): 20 photos of 5 to
// 8 MB posted through the Flickr client and through wapiFbUploadPhoto, and
// the same files posted by curl(1) -F, one process per photo. Counters: each
// path's seconds for the 20 photos, our time over curl's, and how far the
// process's peak memory grew over the run against the largest photo. The
// photos are random bytes behind a JPEG marker: only their size matters here.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FlickrApi.h"
#include "HttpMethod.h"
#include "WebApi.h"
#include "benchDir.h"
#include "kyIdle.h"
#include "shareOptions.h"
#include "toolRunner.h"

namespace {

constexpr int kPhotos = 20;

struct Sink {
  int pid = -1;
  int port = 0;
  Sink()
  {
    const std::string portFile = BenchDir() + "/port";
    pid = testenv::StartTool({"/usr/bin/python3", MIRELTA_BENCH_DIR "/upload_sink.py"}, portFile, "/dev/null");
    for (int i = 0; i < 500 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port))
        port = 0;
      if (port == 0)
        usleep(10000);
    }
  }
  ~Sink()
  {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

struct Options : SharingOptions_I {
  std::string url;
  std::string GetFlickrApiUrl() const override { return url; }
  std::string GetFacebookGraphUrl() const override { return url; }
  std::string GetFlickrApiKey() const override { return "0123456789abcdef0123456789abcdef"; }
  std::string GetFlickrApiSecret() const override { return "fedcba9876543210"; }
};

std::vector<std::string> MakePhotos(size_t& largest)
{
  std::mt19937 random(7);
  std::vector<std::string> paths;
  largest = 0;
  for (int i = 0; i < kPhotos; ++i) {
    const size_t size = (5u << 20) + random() % (3u << 20);
    // Written in small pieces, so making the photos leaves no mark on the peak.
    std::string bytes;
    const std::string path = BenchDir() + "/photo" + std::to_string(i) + ".jpg";
    std::ofstream out(path, std::ios::binary);
    for (size_t done = 0; done < size; done += bytes.size()) {
      bytes.assign(std::min<size_t>(65536, size - done), '\0');
      for (char& c : bytes)
        c = char(random());
      if (done == 0) {
        bytes[0] = char(0xff);
        bytes[1] = char(0xd8);
      }
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    paths.push_back(path);
    largest = std::max(largest, size);
  }
  return paths;
}

long PeakKb()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_UploadTwentyPhotos(benchmark::State& state)
{
  Sink sink;
  const std::string curl = testenv::FindProgram("curl");
  if (sink.port == 0 || curl.empty()) {
    state.SkipWithError("needs python3 and curl");
    return;
  }
  Options options;
  options.url = sink.Url();
  SetSharingOptions(&options);
  // No windows to keep alive while a request waits.
  idleHooks().pump = [] {};
  size_t largest = 0;
  const std::vector<std::string> photos = MakePhotos(largest);
  CFlickrAuth_C account;
  account.token = u"45-76598454353455";
  // One small request first: libcurl's and TLS's one-time set-up is not the upload's.
  int count = 0;
  FlickrSize_S* table = nullptr;
  FlickrApi_C(account).GetSizes(u"1", count, table);
  const long startKb = PeakKb();
  double flickr = 0, graph = 0, curlTime = 0;
  long afterFlickrKb = startKb, afterGraphKb = startKb;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    for (const std::string& p : photos) {
      kyWStr_C id, medium;
      if (FlickrApi_C(account).UploadPhoto(utf8ToWide(p).GetBuffer(), CUploadPhotoProp(), id, medium) != 0)
        state.SkipWithError("Flickr upload failed");
    }
    flickr += Seconds(t);
    afterFlickrKb = PeakKb();
    t = std::chrono::steady_clock::now();
    for (const std::string& p : photos) {
      kyWStr_C answer;
      if (wapiFbUploadPhoto(u"A1", u"TOKEN", utf8ToWide(p).GetBuffer(), u"", answer) != 0)
        state.SkipWithError("Graph upload failed");
    }
    graph += Seconds(t);
    afterGraphKb = PeakKb();
    t = std::chrono::steady_clock::now();
    for (const std::string& p : photos)
      testenv::RunTool({curl, "-s", "-o", "/dev/null", "-F", "file=@" + p, sink.Url() + "/A1/photos"}, "/dev/null",
                       "/dev/null");
    curlTime += Seconds(t);
  }
  SetSharingOptions(nullptr);
  const double n = double(state.iterations());
  state.counters["flickr_s"] = flickr / n;
  state.counters["graph_s"] = graph / n;
  state.counters["curl_s"] = curlTime / n;
  state.counters["flickr_over_curl"] = flickr / curlTime;
  state.counters["graph_over_curl"] = graph / curlTime;
  state.counters["flickr_peak_growth_mb"] = double(afterFlickrKb - startKb) / 1024.0;
  state.counters["graph_peak_growth_mb"] = double(afterGraphKb - startKb) / 1024.0;
  state.counters["largest_photo_mb"] = double(largest) / (1 << 20);
}
BENCHMARK(BM_UploadTwentyPhotos)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
