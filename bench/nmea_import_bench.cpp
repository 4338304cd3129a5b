// Importing an NMEA text log of 200,000 fixes (RMC and GGA each) into a
// project, beside gpsbabel reading the same file into GPX in the same run
// (skipped when gpsbabel is not installed). The goal: ours takes at most as
// long as gpsbabel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "LogImport.h"
#include "NmeaLogImporter.h"
#include "appUi.h"
#include "benchDir.h"
#include "benchSize.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "toolRunner.h"

namespace {

const int kFixes = BenchSize(200000, 500);

// Frames a body as an NMEA sentence: the checksum is the XOR of the characters between "$" and
// "*", so neither mark may be part of body. Only byte values are folded in, so the sum fits two
// hex digits and the tail takes 6 of its 8 bytes, terminator included.
std::string Sentence(const std::string& body)
{
  unsigned sum = 0;
  for (char c : body)
    sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// One fix a second along a slow straight line, days rolling over.
const std::string& LogFile()
{
  // The static initialiser writes the log on the first call only; later calls, from either
  // benchmark, get the path of that same file.
  static std::string path = [] {
    const std::string file = BenchDir() + "/log.nma";
    FILE* out = std::fopen(file.c_str(), "wb");
    for (int i = 0; i < kFixes; ++i) {
      // Fix 90000, for example, falls on day 6 at s = 3600, written as 010000.00.
      const int day = 5 + i / 86400, s = i % 86400;
      char time[16], date[16], lat[16], lon[16];
      std::snprintf(time, sizeof time, "%02d%02d%02d.00", s / 3600, s / 60 % 60, s % 60);
      std::snprintf(date, sizeof date, "%02d0324", day);
      // The modulus keeps the minutes below 60: fix 12345 gives 1.2345, padded to "4801.2345", and
      // 599999 gives 59.9999.
      const double minutes = (i % 600000) * 0.0001;
      std::snprintf(lat, sizeof lat, "48%07.4f", minutes);
      std::snprintf(lon, sizeof lon, "011%07.4f", 30.0);
      // Both sentences of a fix carry the same time and position; the date is only in RMC, the
      // altitude only in GGA.
      const std::string rmc = Sentence(std::string("GPRMC,") + time + ",A," + lat + ",N," + lon +
                                       ",E,10.0,0.0," + date + ",,,A");
      const std::string gga = Sentence(std::string("GPGGA,") + time + "," + lat + ",N," + lon +
                                       ",E,1,08,1.0,512.0,M,0.0,M,,");
      std::fputs(rmc.c_str(), out);
      std::fputs(gga.c_str(), out);
    }
    std::fclose(out);
    return file;
  }();
  return path;
}

class BenchDoc : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

bool OpenProject()
{
  // Static, like the UI below, because their addresses are handed out and must stay valid after
  // this function returns.
  static BenchDoc doc;
  // A file the importer cannot open is reported in a message box.
  static ScriptedUi_C ui;
  SetAppUi(&ui);
  std::filesystem::create_directories(BenchDir() + "/app/icon");
  std::filesystem::create_directories(BenchDir() + "/ws");
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(kyUtf8ToWcs((BenchDir() + "/ws").c_str()).c_str());
  mgr.SetAppFolder(kyUtf8ToWcs((BenchDir() + "/app").c_str()).c_str());
  mgr.SetDocument(&doc);
  kyWStr_C name(u"Bench");
  int code = -1;
  return mgr.CreateNewProject(name, code, true) != nullptr;
}

void BM_NmeaImport(benchmark::State& state)
{
  // Project creation runs once per process, outside the timed loop, and its outcome is kept for
  // any later entry.
  static const bool opened = OpenProject();
  if (!opened) {
    state.SkipWithError("the project could not be made");
    return;
  }
  // Asking for the path here also writes the log if need be, before timing starts.
  const std::vector<kyWStr_C> paths{kyWStr_C(kyUtf8ToWcs(LogFile().c_str()).c_str())};
  for (auto _ : state) {
    kyPtrList_C tracks;
    ResetNmeaImportState();
    NmeaLogImporter_C importer;
    if (importer.ImportPaths(paths, tracks, 60) != 0 || tracks.IsEmpty())
      state.SkipWithError("import failed");
    // Freeing the imported tracks is left out of the measured time.
    state.PauseTiming();
    DeleteLogTracks(tracks);
    state.ResumeTiming();
  }
  // Counts fixes, not sentences, so the rate compares directly with the gpsbabel run.
  state.SetItemsProcessed(state.iterations() * kFixes);
}

void BM_GpsbabelNmeaToGpx(benchmark::State& state)
{
  const std::string babel = testenv::FindProgram("gpsbabel");
  if (babel.empty()) {
    state.SkipWithError("gpsbabel is not installed");
    return;
  }
  const std::string input = LogFile();
  for (auto _ : state)
    if (testenv::RunTool({babel, "-i", "nmea", "-f", input, "-o", "gpx", "-F", BenchDir() + "/babel.gpx"},
                         "/dev/null", "/dev/null", 600) != 0)
      state.SkipWithError("gpsbabel failed");
  state.SetItemsProcessed(state.iterations() * kFixes);
}

}  // namespace

BENCHMARK(BM_NmeaImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is needed here, since CPU time spent in a child process is not counted as this
// process's own.
BENCHMARK(BM_GpsbabelNmeaToGpx)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
