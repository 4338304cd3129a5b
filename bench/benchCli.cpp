// Command-line driver for bench/compare.sh: each step of ours runs as a whole
// process so it can be timed and its peak memory read beside an outside
// program doing the same work. Not a program feature.
//
//   benchcli log MIB OUT.bin          a full log memory image of MIB MiB
//   benchcli decode IMG               decode only; prints the point count
//   benchcli import IMG WORKSPACE     decode, import into a new project, save;
//                                     prints the saved database's size
//   benchcli project N OUT.poi [teeth] a new project with one N-point track
//                                     (with teeth: a saw of 1,000-point teeth)
//   benchcli open PROJECT ZOOM        open the saved project, ask each track for
//                                     its points at ZOOM as a view does
//   benchcli export FMT PROJECT OUT   open the saved project, write gpx|kml|nmea|csv
//   benchcli archive IN.poi OUT.obm   a project archive holding the project
//                                     database IN, packed by the project manager
//   benchcli workspace IN.poi WS      a workspace whose project "Seed" holds IN
//   benchcli edit WS ZOOM remove|undo FIGURES
//                                     open WS's project, remove every tenth track
//                                     point at ZOOM (and undo it), save, close;
//                                     appends "removed remove_s undo_s", prints
//                                     the saved database's size
//   benchcli measure OUT -- PROG ARG... runs PROG, appends "seconds maxrss_kib rc
//                                     cpu_seconds" to OUT
//   benchcli idle OUT CAP READY CLOSE -- PROG ARG...
//                                     runs PROG until its process tree is idle
//                                     (see Idle), appends the same figures
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CProjectMgr.h"
#include "LogDecoder.h"
#include "LogImport.h"
#include "LogStream.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "logMemoryBuilder.h"
#include "qelExportDrivers.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "trackCmdObj.h"
#include "undoStack.h"

extern char** environ;

namespace {

const char16_t* kProjectName = u"Bench";
constexpr size_t kRun = 4096;

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

int Fail(const char* what)
{
  std::fprintf(stderr, "benchcli: %s\n", what);
  return 1;
}

struct Document : prjDocument_I {
  bool IsModified() const override { return true; }
  void SetModifiedFlag(bool) override {}
};

// A project manager on a workspace folder, its app folder beside it.
struct Manager {
  Document doc;
  CProjectMgr mgr;
  explicit Manager(const std::string& workspace)
  {
    std::filesystem::create_directories(workspace);
    std::filesystem::create_directories(workspace + ".app");
    mgr.SetWorkspaceFolder(W(workspace).c_str());
    mgr.SetAppFolder(W(workspace + ".app").c_str());
    mgr.SetDocument(&doc);
  }
  bool Create()
  {
    kyWStr_C name(kProjectName);
    int code = -1;
    return mgr.CreateNewProject(name, code, true) != nullptr;
  }
};

// Default-format records, one a second, along a slow diagonal, until the
// memory is full.
int MakeLog(int mib, const std::string& out)
{
  loggersim::LogMemoryBuilder builder(uint32_t(mib) << 20);
  loggersim::LogMemPoint p;
  for (uint32_t i = 0;; ++i) {
    p.utc = 1600000000u + i;
    p.latitude = 48.0 + 1e-5 * (i % 100000);
    p.longitude = 11.0 - 1e-5 * (i % 70000);
    p.height = 500.0f + float(i % 300);
    p.speed = float(i % 90);
    if (!builder.AddPoint(p))
      break;
  }
  if (!builder.SaveFile(out, false))
    return Fail("cannot write the image");
  std::printf("%u records\n", builder.RecordCount());
  return 0;
}

// The size of the project database in a project folder; -1 without one.
long long SavedBytes(const std::string& folder)
{
  std::error_code ec;
  const auto size = std::filesystem::file_size(folder + "/obuser.poi", ec);
  return ec ? -1 : static_cast<long long>(size);
}

bool Decode(const std::string& image, LogPointBuffer& points)
{
  LogFileStream file;
  if (!file.Open(image, LogFileStream::kRead))
    return false;
  LogDecoder decoder(&file, false);
  decoder.DecodeBinaryLog(points);
  return true;
}

int DecodeOnly(const std::string& image)
{
  LogPointBuffer points;
  if (!Decode(image, points))
    return Fail("cannot read the image");
  std::printf("%d points\n", points.GetCount());
  return 0;
}

int Import(const std::string& image, const std::string& workspace)
{
  LogPointBuffer points;
  if (!Decode(image, points))
    return Fail("cannot read the image");
  Manager m(workspace);
  if (!m.Create())
    return Fail("cannot create the project");
  kyPtrList_C created;
  DeviceProgress_S progress;
  progress.SetRange(90, 100);
  if (BuildTracks(m.mgr.GetActiveProj(), m.mgr.GetRouteType(), points, kyAStr_C(), &created, 0, progress) !=
      DEVRES_OK)
    return Fail("import failed");
  if (m.mgr.SaveProject() != PRJ_OK)
    return Fail("save failed");
  // The manager deletes the project's folder when it closes it: what was
  // saved is measured before.
  const long long saved = SavedBytes(workspace + "/" + kyWcsToUtf8(kProjectName));
  m.mgr.CloseActiveProject();
  std::printf("%d points, %d tracks, %lld bytes saved\n", points.GetCount(), created.GetCount(), saved);
  return saved > 0 ? 0 : Fail("nothing was saved");
}

// One track of n logged fixes, as the log import adds them, in a new
// project database at `path`, saved.
int MakeProject(int n, const std::string& path, bool teeth)
{
  kyWStr_C log;
  qelProj_C proj(&log);
  if (!proj.Open(W(path).c_str()))
    return Fail("cannot create the project");
  qelType_C* type = proj.CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  // Made as the log import makes a track, with its colour and width: a track
  // without a style of its own is not drawn on the map.
  kyFileTime_S t;
  t.Set(1236236709LL, 0);
  int colour = 0;
  qelLine_C* line = type ? AddLogTrack(&proj, type, u"Long track", t, colour) : nullptr;
  if (!line)
    return Fail("cannot create the track");
  // In runs, as the log import adds them.
  std::vector<qelLoggedFix_S> run;
  for (int i = 0; i < n; ++i) {
    t.Set(1236236709LL + i, static_cast<uint32_t>((i * 37) % 1000));
    qelLoggedFix_S fix;
    fix.coord = teeth ? kyGeoPoint_S(8.0 + i * 1e-6, 47.0 + (i % 1000) * 1e-5, 400.0 + (i % 100))
                      : kyGeoPoint_S(8.0 + i * 1e-6, 47.0 + i * 5e-7, 400.0 + (i % 100));
    fix.timeHigh = t.high;
    fix.timeLow = t.low;
    fix.speed = 30.0 + (i % 50);
    fix.order = -2;
    fix.gx = 0.01;
    fix.gy = -0.02;
    fix.gz = 0.98;
    run.push_back(fix);
    if (run.size() == kRun || i == n - 1) {
      const int size = static_cast<int>(run.size());
      if (qelLine_C::AppendLoggedPoints(&proj, line, run.data(), size, nullptr) != size)
        return Fail("cannot add a point");
      run.clear();
    }
  }
  line->BuildZoomLevels();
  if (!proj.SaveSummary() || !proj.Close())
    return Fail("save failed");
  return 0;
}

int Open(const std::string& project, int zoom)
{
  kyWStr_C log;
  qelProj_C proj(&log);
  if (!proj.Open(W(project).c_str()))
    return Fail("cannot open the project");
  kyPtrList_C lines;
  proj.QueryLines(&lines, nullptr, true);
  int shown = 0;
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    kyPtrList_C points;
    shown += static_cast<qelLine_C*>(lines.GetNext(pos))->QueryPoints(&points, zoom);
  }
  std::printf("%d points shown\n", shown);
  return proj.Close() ? 0 : Fail("close failed");
}

int Export(const std::string& format, const std::string& project, const std::string& out)
{
  kyWStr_C log;
  qelProj_C proj(&log);
  if (!proj.Open(W(project).c_str()))
    return Fail("cannot open the project");
  kyPtrList_C lines;
  proj.QueryLines(&lines, nullptr, true);
  const std::u16string path = W(out);
  bool ok = false;
  if (format == "gpx")
    ok = qelProj_ExportGpx(&proj, path.c_str(), &lines, 0);
  else if (format == "kml")
    ok = qelProj_ExportTrackKml(&proj, path.c_str(), &lines, false, false, false);
  else if (format == "nmea")
    ok = qelProj_ExportNmea(&proj, path.c_str(), &lines);
  else if (format == "csv")
    ok = qelProj_ExportCsv(&proj, path.c_str(), &lines, 0);
  else
    return Fail("unknown format");
  return ok ? 0 : Fail("export failed");
}

// The project database `poi` as a project of the project manager: the
// folder of a new project, its database replaced by `poi`, named "Seed" in
// the workspace.
int SeedProject(Manager& m, const std::string& workspace, const std::string& poi)
{
  namespace fs = std::filesystem;
  if (!m.Create())
    return Fail("cannot create the project");
  // The manager deletes the open project's folder when it closes it: the
  // seed is a copy.
  const std::string seed = workspace + "/Seed";
  std::error_code ec;
  fs::copy(workspace + "/" + kyWcsToUtf8(kProjectName), seed, fs::copy_options::recursive, ec);
  m.mgr.CloseActiveProject();
  if (ec || !fs::remove(seed + "/" + kyWcsToUtf8(prjLockFileName), ec) ||
      !fs::copy_file(poi, seed + "/obuser.poi", fs::copy_options::overwrite_existing, ec))
    return Fail(("cannot copy the project: " + ec.message()).c_str());
  return 0;
}

// The seeded project exported as an archive, as the program packs a project.
// Opening the archive names the project after the archive's file.
int Archive(const std::string& poi, const std::string& out)
{
  const std::string workspace = std::filesystem::absolute(out).string() + ".ws";
  int rc = 0;
  {
    Manager m(workspace);
    rc = SeedProject(m, workspace, poi);
    if (rc == 0 && m.mgr.ExportProjectArchive(u"Seed", W(out).c_str()) != PRJ_OK)
      rc = Fail("cannot write the archive");
  }
  std::filesystem::remove_all(workspace);
  std::filesystem::remove_all(workspace + ".app");
  return rc;
}

// A workspace folder holding the project database `poi` as its project
// "Seed", for the edit step (its app folder beside it).
int Workspace(const std::string& poi, const std::string& workspace)
{
  Manager m(workspace);
  const int rc = SeedProject(m, workspace, poi);
  std::filesystem::remove_all(workspace + "/" + kyWcsToUtf8(kProjectName));
  return rc;
}

// track_bench's removal as a whole process: opens the workspace's project
// "Seed" as the program does, removes every tenth point of its track from
// the second on (100,000 at most) with the track command at `zoom`, with
// `undo` takes the removal back with one undo, saves and closes. Appends to
// `figures` the points the removal took, and the seconds of the removal and
// of the undo (0 without) as the user waits for them.
int Edit(const std::string& workspace, int zoom, bool undo, const std::string& figures)
{
  using Clock = std::chrono::steady_clock;
  // The program's own manager: the undo records find the project through it.
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  Document doc;
  mgr.SetWorkspaceFolder(W(workspace).c_str());
  mgr.SetAppFolder(W(workspace + ".app").c_str());
  mgr.SetDocument(&doc);
  int code = 0;
  if (!mgr.OpenProject(u"Seed", code))
    return Fail("cannot open the project");
  kyPtrList_C lines;
  mgr.GetActiveProj()->QueryLines(&lines, nullptr, true);
  if (lines.IsEmpty())
    return Fail("the project has no track");
  qelLine_C* line = static_cast<qelLine_C*>(lines.GetHead());
  const qelObjKey_S key = line->GetKey();
  const int32_t before = line->GetPointCount();
  g_MapCoordSys().SetView(8.5, 47.0, zoom, 800, 600);

  const auto start = Clock::now();
  qelObjList_C list;
  int i = 0;
  for (qelWayPoint_C* p = line->GetFirstPoint(); p && list.GetCount() < 100000; p = p->GetNext(-1))
    if (i++ % 10 == 1)
      list.AddTail(p);
  if (g_TrackCmdObj()->RemoveObject(&list).status != CmdDone)
    return Fail("the removal failed");
  const auto removed = Clock::now();
  line = qelResolveAs<qelLine_C>(key, qelUT_Line);
  const int32_t taken = before - (line ? line->GetPointCount() : 0);
  if (undo && Undo().status != CmdDone)
    return Fail("the undo failed");
  const auto undone = Clock::now();
  if (mgr.SaveProject() != PRJ_OK)
    return Fail("save failed");
  // Measured before the manager deletes the project's folder on closing it
  // (compare.sh keeps a second link to the file where it reads the result).
  const long long saved = SavedBytes(workspace + "/Seed");
  mgr.CloseActiveProject();
  std::printf("%d points removed%s, %lld bytes saved\n", taken, undo ? " and put back" : "", saved);
  if (saved <= 0)
    return Fail("nothing was saved");

  FILE* f = std::fopen(figures.c_str(), "a");
  if (!f)
    return Fail("cannot write the figures");
  std::fprintf(f, "%d %.3f %.3f\n", taken, std::chrono::duration<double>(removed - start).count(),
               undo ? std::chrono::duration<double>(undone - removed).count() : 0.0);
  std::fclose(f);
  return 0;
}

// Starts argv with its standard output (and, with quietErrors, its error
// output) going nowhere; the process id, or -1.
pid_t SpawnQuiet(char* const* argv, bool quietErrors)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quietErrors)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Appends one run's figures to `out` as the compare scripts read them:
// "seconds peak_kib rc cpu_seconds"; rc goes on as the result.
int AppendFigures(const std::string& out, double seconds, long peakKib, int rc, double cpu)
{
  FILE* f = std::fopen(out.c_str(), "a");
  if (!f)
    return Fail("cannot write the figures");
  std::fprintf(f, "%.3f %ld %d %.3f\n", seconds, peakKib, rc, cpu);
  std::fclose(f);
  return rc;
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Wall time, processor time (user and system, of the child and of every
// process below it that it waited for) and peak resident size of one child,
// from the kernel's own accounting.
int Measure(const std::string& out, char** argv)
{
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = SpawnQuiet(argv, false);
  if (pid < 0)
    return Fail("cannot start the program");
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return AppendFigures(out, seconds, usage.ru_maxrss, rc, Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
}

// The processes below `pid`, children before their own children.
void Descendants(pid_t pid, std::vector<pid_t>& out)
{
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child = 0; in >> child;) {
      out.push_back(child);
      Descendants(child, out);
    }
  }
}

// A process's processor time in clock ticks: its own (utime + stime) and
// that of the children it waited for (cutime + cstime); own -1 once it is
// gone.
struct Ticks_S {
  long long own = -1;
  long long children = 0;
};

Ticks_S CpuTicks(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The name in parentheses may hold spaces: the fields count from after it,
  // the state being the third; utime, stime, cutime and cstime are the 14th
  // to 17th.
  const size_t close = stat.rfind(')');
  Ticks_S t;
  if (close == std::string::npos)
    return t;
  long long field14to17[4] = {};
  const char* p = stat.c_str() + close + 1;
  for (int field = 3; field <= 17 && *p; ++field) {
    while (*p == ' ')
      ++p;
    if (field >= 14)
      field14to17[field - 14] = std::atoll(p);
    while (*p && *p != ' ')
      ++p;
  }
  t.own = field14to17[0] + field14to17[1];
  t.children = field14to17[2] + field14to17[3];
  return t;
}

// A process's peak resident size (VmHWM) in KiB; 0 once it is gone.
long PeakKib(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return 0;
}

// Runs `command` through the shell, its output dropped; its exit code.
int Shell(const std::string& command)
{
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  const pid_t pid = SpawnQuiet(const_cast<char* const*>(argv), true);
  if (pid < 0)
    return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reaps whatever below this process has ended, adding the processor time
// of each (and of what it waited for) to `cpu`; the program's own exit code
// goes to `rc` when it is among them.
void Reap(pid_t program, int& rc, double& cpu)
{
  int status = 0;
  struct rusage usage {};
  for (pid_t done; (done = wait4(-1, &status, WNOHANG, &usage)) > 0;) {
    cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    if (done == program)
      rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

// Waits up to `limit` for every process below this one to end, reaping them.
bool WaitTreeGone(pid_t program, int& rc, double& cpu, std::chrono::milliseconds limit)
{
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Reap(program, rc, cpu);
    std::vector<pid_t> tree;
    Descendants(getpid(), tree);
    if (tree.empty())
      return true;
    if (std::chrono::steady_clock::now() >= until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Ends what is left of the tree: first as a user would (CLOSE, a shell
// command that asks the program's windows to close; empty for none), then
// SIGTERM, and only what still runs after that gets SIGKILL. A program
// killed outright leaves its temporary files behind.
void StopTree(pid_t program, const std::string& close, int& rc, double& cpu)
{
  using std::chrono::seconds;
  if (!close.empty() && (Shell(close), WaitTreeGone(program, rc, cpu, seconds(10))))
    return;
  for (int sig : {SIGTERM, SIGKILL}) {
    // Children that appear meanwhile are sent the signal too.
    for (int round = 0; round < 5; ++round) {
      std::vector<pid_t> tree;
      Descendants(getpid(), tree);
      if (tree.empty())
        return;
      if (round == 0)
        std::fprintf(stderr, "benchcli idle: %zu processes left, sending %s\n", tree.size(),
                     sig == SIGTERM ? "SIGTERM" : "SIGKILL");
      for (pid_t p : tree)
        kill(p, sig);
      if (WaitTreeGone(program, rc, cpu, std::chrono::milliseconds(sig == SIGTERM ? 1000 : 500)))
        return;
    }
  }
}

// Until the program's window is idle: every 50 ms the processor time of each
// process below this one is read (the program, its children, and orphans of
// theirs, which come here as this process is their subreaper). A read that
// finds the tree's time advanced is busy when the tree used more than 25 % of
// one core over the last second: a program at rest still wakes now and then
// (timers, a garbage collector, retries of an unreachable map server; one
// peer ticks at 8-9 % of a core for minutes after its load), and that is not
// work. The tree is idle once it was not busy for 2 s, counted from when
// READY (a shell command run between reads until it succeeds, e.g. one that
// finds the window; empty for none) first succeeded. Appends to OUT the time
// from the start to the last busy read, the largest sum of the processes'
// peak resident sizes (VmHWM) at one read, the code (0 when idle, the
// program's own when it ended first, 124 when CAP seconds passed first, the
// time then being CAP) and the tree's processor time up to the last busy
// read (its whole time when it ended first). The tree is then stopped
// (StopTree, with CLOSE).
int Idle(const std::string& out, double cap, const std::string& ready, const std::string& close, char** argv)
{
  using Clock = std::chrono::steady_clock;
  constexpr auto kPoll = std::chrono::milliseconds(50);
  constexpr auto kQuiet = std::chrono::seconds(2);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const auto start = Clock::now();
  const pid_t pid = SpawnQuiet(argv, false);
  if (pid < 0)
    return Fail("cannot start the program");

  const long long tick = sysconf(_SC_CLK_TCK);
  std::map<pid_t, long long> seen;
  // The ticks each read found, over the last kWindow.
  constexpr auto kWindow = std::chrono::seconds(1);
  const long long busyTicks = tick / 4;  // 25 % of 1 s
  std::deque<std::pair<Clock::time_point, long long>> recent;
  long long inWindow = 0;
  auto lastBusy = start;
  Clock::time_point readyAt{};
  bool isReady = ready.empty();
  if (isReady)
    readyAt = start;
  long peak = 0;
  int rc = -1;
  double seconds = 0;
  double reapedCpu = 0;  // of the processes this one reaped
  double cpu = 0, cpuAtBusy = 0;
  for (;;) {
    // Orphans that ended come here: reap them, and see whether the program ended.
    Reap(pid, rc, reapedCpu);
    const auto now = Clock::now();
    std::vector<pid_t> tree;
    Descendants(getpid(), tree);
    std::map<pid_t, long long> times;
    long sum = 0;
    long long treeTicks = 0;
    for (pid_t p : tree) {
      const Ticks_S t = CpuTicks(p);
      if (t.own >= 0) {
        times[p] = t.own;
        treeTicks += t.own + t.children;
      }
      sum += PeakKib(p);
    }
    cpu = reapedCpu + double(treeTicks) / double(tick);
    peak = std::max(peak, sum);
    long long advance = 0;
    for (const auto& [p, t] : times) {
      const auto before = seen.find(p);
      advance += before == seen.end() ? t : std::max(0LL, t - before->second);
    }
    seen = std::move(times);
    recent.emplace_back(now, advance);
    inWindow += advance;
    while (now - recent.front().first >= kWindow) {
      inWindow -= recent.front().second;
      recent.pop_front();
    }
    if (advance > 0 && inWindow > busyTicks) {
      lastBusy = now;
      cpuAtBusy = cpu;
    }
    if (rc >= 0) {
      seconds = std::chrono::duration<double>(now - start).count();
      cpuAtBusy = cpu;
      break;
    }
    if (!isReady && Shell(ready) == 0) {
      isReady = true;
      readyAt = Clock::now();
    }
    if (isReady && now - std::max(lastBusy, readyAt) >= kQuiet) {
      seconds = std::chrono::duration<double>(lastBusy - start).count();
      rc = 0;
      break;
    }
    if (std::chrono::duration<double>(now - start).count() >= cap) {
      seconds = cap;
      cpuAtBusy = cpu;
      rc = 124;
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  int ended = rc;
  StopTree(pid, close, ended, reapedCpu);
  return AppendFigures(out, seconds, peak, rc, cpuAtBusy);
}

int Usage()
{
  std::fprintf(stderr,
               "usage: benchcli log MIB OUT | decode IMG | import IMG WORKSPACE | project N OUT.poi [teeth] |\n"
               "       open PROJECT ZOOM | export gpx|kml|nmea|csv PROJECT OUT | archive IN.poi OUT.obm |\n"
               "       workspace IN.poi WS | edit WS ZOOM remove|undo FIGURES |\n"
               "       measure OUT -- PROG ARG... | idle OUT CAP READY CLOSE -- PROG ARG...\n");
  return 2;
}

// One line of the command table: the command's word, how many words may
// follow it, and the step it runs with those words.
struct Command_S {
  const char* name;
  int minArgs, maxArgs;
  int (*run)(char** args, int count);
};

const Command_S kCommands[] = {
    {"log", 2, 2, [](char** a, int) { return MakeLog(std::atoi(a[0]), a[1]); }},
    {"decode", 1, 1, [](char** a, int) { return DecodeOnly(a[0]); }},
    {"import", 2, 2, [](char** a, int) { return Import(a[0], a[1]); }},
    {"project", 2, 3,
     [](char** a, int n) {
       if (n == 3 && std::strcmp(a[2], "teeth") != 0)
         return Usage();
       return MakeProject(std::atoi(a[0]), a[1], n == 3);
     }},
    {"open", 2, 2, [](char** a, int) { return Open(a[0], std::atoi(a[1])); }},
    {"export", 3, 3, [](char** a, int) { return Export(a[0], a[1], a[2]); }},
    {"archive", 2, 2, [](char** a, int) { return Archive(a[0], a[1]); }},
    {"measure", 3, INT_MAX,
     [](char** a, int) { return std::strcmp(a[1], "--") == 0 ? Measure(a[0], a + 2) : Usage(); }},
    {"workspace", 2, 2, [](char** a, int) { return Workspace(a[0], a[1]); }},
    {"edit", 4, 4,
     [](char** a, int) {
       const bool undo = std::strcmp(a[2], "undo") == 0;
       return undo || std::strcmp(a[2], "remove") == 0 ? Edit(a[0], std::atoi(a[1]), undo, a[3]) : Usage();
     }},
    {"idle", 6, INT_MAX,
     [](char** a, int) {
       return std::strcmp(a[4], "--") == 0 ? Idle(a[0], std::atof(a[1]), a[2], a[3], a + 5) : Usage();
     }},
};

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    return Usage();
  // The track commands show the wait cursor and their errors; headless here.
  static ScriptedUi_C ui;
  SetAppUi(&ui);
  const int count = argc - 2;
  for (const Command_S& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0 && count >= c.minArgs && count <= c.maxArgs)
      return c.run(argv + 2, count);
  return Usage();
}
