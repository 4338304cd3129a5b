// Fuzzes the film reader of the media player: the input is a media file of
// any kind FFmpeg's probes take, handed over by a file name as the player
// does. It is probed, and when it holds pictures it is shown at its start
// and played, its pictures taken as soon as they are queued. Its sound is
// decoded and played to a sound server of the target's own whose sink plays
// to nothing (pulseaudio with a null sink), as a user's sound is; without
// pulseaudio the film runs silent on the steady clock.
//
// Checked beyond "no crash": a probe that fails says why, one that opens
// gives the pictures' sizes; a show ends with a picture or a failure; each
// picture fits the largest size set, its pixels as many as its size says,
// and stands at or after where the play started and before its end; the
// pictures of a play and the readings of its clock never run back; the
// pictures queued stay few. The work is bounded whatever the file claims.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "fuzz_check.h"
#include "platFilm.h"

namespace {

#define CHECK(ok) fuzzcheck::CheckAt((ok), __FILE__, __LINE__)

// Pictures taken from one play at most, and how long a play is watched
// (us): the film's thread decodes ahead of its clock, so pictures come as
// fast as they decode; only its end waits for the steady clock.
constexpr int kMostFrames = 40;
constexpr int64_t kWatchUs = 150000;
// A show decodes one picture: far longer than this is a hang.
constexpr int64_t kShowHangUs = 20000000;
// Pictures one take may find queued: the queue's own bound, with room for
// what the decoders give at once at the end.
constexpr int64_t kMostQueued = 64;
// A clock far ahead: every picture queued has its time come.
constexpr int64_t kFarAhead = INT64_MAX / 2;

int64_t NowUs()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Pause()
{
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void CheckFrame(const plat::FilmFrame& f, int largestW, int largestH)
{
  CHECK(f.width > 0 && f.height > 0);
  CHECK(f.width <= largestW && f.height <= largestH);
  CHECK(f.pixels.size() == static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
}

// Takes what the film still has queued once its thread is gone: one take
// hands the newest and drops the others, so the drops count the queue.
void TakeRest(plat::Film& film, int64_t fromUs, int largestW, int largestH)
{
  const int64_t before = film.Dropped();
  plat::FilmFrame f;
  if (film.TakeFrame(kFarAhead, &f)) {
    CheckFrame(f, largestW, largestH);
    CHECK(f.us >= fromUs);
    CHECK(film.Dropped() - before < kMostQueued);
    plat::RecycleFilmPixels(std::move(f.pixels));
  }
}

// Plays from fromMs, taking pictures as they come, then stops.
void PlayAndTake(plat::Film& film, int64_t fromMs, int largestW, int largestH)
{
  const int64_t fromUs = fromMs * 1000;
  film.Play(fromMs);
  const int64_t began = NowUs();
  int64_t lastUs = INT64_MIN;
  int64_t lastClock = INT64_MIN;
  int taken = 0;
  bool endSeen = false;
  for (;;) {
    // The end is known once all is decoded: what is queued then is the
    // last of the pictures.
    endSeen = endSeen || film.EndMs() >= 0 || film.Failed() || film.Ended();
    plat::FilmFrame f;
    if (film.TakeFrame(kFarAhead, &f)) {
      CheckFrame(f, largestW, largestH);
      CHECK(f.us >= fromUs);
      CHECK(f.us >= lastUs);
      lastUs = f.us;
      if (film.EndMs() >= 0)
        CHECK(f.us <= film.EndMs() * 1000 + 999);
      plat::RecycleFilmPixels(std::move(f.pixels));
      ++taken;
    }
    int64_t clock = 0;
    if (film.Clock(&clock)) {
      CHECK(clock >= lastClock);
      lastClock = clock;
    }
    if (endSeen || taken >= kMostFrames || NowUs() - began > kWatchUs)
      break;
    Pause();
  }
  // Its thread gone, what it had queued is counted.
  plat::Film::StopAll();
  TakeRest(film, fromUs, largestW, largestH);
  film.Stop();
}

// The sound server, ended with the target.
pid_t g_server = -1;
std::string g_serverDir;

void EndServer()
{
  if (g_server > 0) {
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
  }
  if (!g_serverDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_serverDir, ec);
  }
}

// Starts pulseaudio with a null sink in a folder of its own and names it to
// the films; false when it is not there or does not take a connection.
bool StartServer()
{
  char dir[] = "/tmp/mirelta-fuzz-soundXXXXXX";
  if (!mkdtemp(dir))
    return false;
  g_serverDir = dir;
  const std::string socketPath = g_serverDir + "/native";
  const std::string socketArg = "--load=module-native-protocol-unix socket=" + socketPath;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", dir, 1);
    setenv("HOME", dir, 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--load=module-null-sink", socketArg.c_str(),
           "--exit-idle-time=-1", "--use-pid-file=no", "--system=no", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0)
    return false;
  g_server = pid;
  std::atexit(EndServer);
  // Up once its socket takes a connection; a server that is not there has
  // ended by then.
  for (int i = 0; i < 200; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0)
      close(fd);
    if (up) {
      setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
      return true;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      g_server = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Without a server of its own, none: the one named is a socket that is
  // not there.
  if (!StartServer())
    setenv("PULSE_SERVER", "unix:/nonexistent/mirelta-fuzz/native", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 17))
    return 0;
  const int fd = fuzzcheck::MemoryFile("film", data, size);
  if (fd < 0)
    return 0;
  // The probe keeps what it found by the file's name: each input gets a
  // name of its own, so none meets another's.
  static unsigned turn = 0;
  const int slot = 300 + static_cast<int>(turn++ % 64);
  if (dup2(fd, slot) < 0) {
    close(fd);
    return 0;
  }
  close(fd);
  const std::string path = "/proc/self/fd/" + std::to_string(slot);

  plat::FilmInfo info;
  if (!plat::ProbeFilm(path, &info)) {
    CHECK(info.fault != plat::FilmInfo::Fault::None);
    CHECK(!info.hasPictures && !info.hasSound);
  } else {
    CHECK(info.fault == plat::FilmInfo::Fault::None);
    CHECK(info.hasPictures || info.hasSound);
    CHECK(info.durationMs >= 0);
    if (info.hasPictures) {
      CHECK(info.width > 0 && info.height > 0 && info.shownWidth > 0 && info.shownHeight > 0);
      // Smaller than the pictures, so that they are scaled down.
      const int largestW = std::max(1, info.shownWidth / 2);
      const int largestH = std::max(1, info.shownHeight / 2);
      plat::Film film(path);
      film.SetLargestPicture(largestW, largestH);

      // A show ends by itself, with its picture or a failure.
      film.Show(0);
      const int64_t began = NowUs();
      plat::FilmFrame f;
      bool shown = false;
      while (!(shown = film.TakeFrame(kFarAhead, &f)) && !film.Failed()) {
        CHECK(NowUs() - began < kShowHangUs);
        Pause();
      }
      if (shown) {
        CheckFrame(f, largestW, largestH);
        CHECK(f.us >= 0);
        plat::RecycleFilmPixels(std::move(f.pixels));
      }
      film.Stop();

      PlayAndTake(film, 0, largestW, largestH);
      // And from the middle, where a joined file is moved in by its parts.
      if (info.durationMs > 1) {
        PlayAndTake(film, info.durationMs / 2, largestW, largestH);
      }
    }
  }
  close(slot);
  return 0;
}
