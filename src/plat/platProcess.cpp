// Process runner and the resident exiftool (see platProcess.h).
#include "platProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstring>
#include <thread>

extern char** environ;

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline, bool unlimited)
{
  if (unlimited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

void CloseFd(int& fd)
{
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes to a pipe whose reader may be gone without the process taking
// SIGPIPE: the signal is blocked for this thread and a pending one consumed.
ssize_t WriteNoSigpipe(int fd, const char* p, size_t n)
{
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const ssize_t w = ::write(fd, p, n);
  if (w < 0 && errno == EPIPE) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return w;
}

// Appends what can be read now; false at end of stream or error.
bool ReadSome(int fd, std::string& into, size_t cap)
{
  char buf[8192];
  const ssize_t r = ::read(fd, buf, sizeof buf);
  if (r > 0) {
    if (into.size() < cap) into.append(buf, size_t(std::min<size_t>(size_t(r), cap - into.size())));
    return true;
  }
  return r < 0 && (errno == EINTR || errno == EAGAIN);
}

// Marks every descriptor from `first` on close-on-exec. Safe between fork
// and exec: close_range where the kernel has it, else one call per number.
void MarkCloseOnExecFrom(int first)
{
  if (::close_range(unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  struct rlimit lim {};
  const long top = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                       ? long(std::min<rlim_t>(lim.rlim_cur, 1 << 20))
                       : 65536;
  for (long fd = first; fd < top; ++fd) ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

// Starts argv[0] with the three descriptors as its standard streams, in its
// own process group, with default signal handling, killed by the system when
// the calling thread ends. posix_spawn cannot ask for the last, so this
// forks; between fork and exec the child makes only calls that are safe
// there. -1 when the program could not be started.
pid_t ForkExec(const std::vector<std::string>& argv, const std::string& workDir, int in, int out, int err)
{
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child reports a failed exec through this pipe; it closes unwritten
  // when the exec succeeds.
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(status[0]), ::close(status[1]);
    return -1;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent ended already
    ::setpgid(0, 0);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int e = 0;
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) e = errno;
    // Nothing beyond the standard streams crosses the exec; the status pipe
    // stays usable until then.
    if (!e) MarkCloseOnExecFrom(3);
    if (!e && !workDir.empty() && ::chdir(workDir.c_str()) != 0) e = errno;
    if (!e) {
      ::execvp(args[0], args.data());
      e = errno;
    }
    while (::write(status[1], &e, sizeof e) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  ::close(status[1]);
  int e = 0;
  ssize_t r;
  while ((r = ::read(status[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  if (r > 0) {
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    errno = e;
    return -1;
  }
  return pid;
}

}  // namespace

namespace {

// The threads that reap the programs StartDetached started. Each looks at
// its child every 50 ms and ends once it has reaped it, or at Stop: a child
// still running then is reaped by the system after our exit. Never
// destroyed: a start may come from another object's destructor at exit.
class DetachedWaits {
public:
  static DetachedWaits& Instance()
  {
    static DetachedWaits* waits = new DetachedWaits;
    return *waits;
  }

  void Add(pid_t pid)
  {
    std::lock_guard<std::mutex> hold(lock_);
    JoinEnded();
    if (stopped_) return;  // at exit: left to the system
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      threads_.push_back({done, std::thread([this, pid, done] {
                            NameThisThread("reaper");
                            Wait(pid);
                            done->store(true, std::memory_order_release);
                          })});
    } catch (...) {
    }
  }

  void Stop()
  {
    std::vector<Waiter> all;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopped_ = true;
      all.swap(threads_);
    }
    wake_.notify_all();
    for (Waiter& w : all)
      if (w.thread.joinable()) w.thread.join();
  }

private:
  struct Waiter {
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
  };

  void Wait(pid_t pid)
  {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) return;
      if (stopped_) return;
      wake_.wait_for(hold, std::chrono::milliseconds(50));
    }
  }

  // Under lock_.
  void JoinEnded()
  {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->done->load(std::memory_order_acquire)) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Waiter> threads_;
  bool stopped_ = false;
};

}  // namespace

bool StartDetached(const std::vector<std::string>& argv)
{
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  // The handler may take its time: a thread of ours waits for it, not the
  // caller.
  DetachedWaits::Instance().Add(pid);
  return true;
}

void StopDetachedWaits()
{
  DetachedWaits::Instance().Stop();
}

void NameThisThread(const char* what)
{
  std::string name = std::string("mirelta-") + (what ? what : "");
  if (name.size() > 15) name.resize(15);
  ::pthread_setname_np(::pthread_self(), name.c_str());
}

std::vector<std::string> OwnThreadsRunning()
{
  auto nameOf = [](const std::string& file) {
    std::string name;
    if (FILE* f = std::fopen(file.c_str(), "re")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, f)) name = buf;
      std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  };
  // The main thread's name is the program's, and so the name of every
  // thread started without one of its own.
  const std::string program = nameOf("/proc/self/comm");
  const std::string self = std::to_string(::gettid());
  std::vector<std::string> ours;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks || program.empty()) {
    if (tasks) ::closedir(tasks);
    return ours;
  }
  const std::string leader = std::to_string(::getpid());
  while (const dirent* e = ::readdir(tasks)) {
    const std::string tid = e->d_name;
    if (tid.empty() || tid[0] == '.' || tid == self || tid == leader) continue;
    const std::string name = nameOf("/proc/self/task/" + tid + "/comm");
    if (name == program || name.rfind("mirelta-", 0) == 0) ours.push_back(name);
  }
  ::closedir(tasks);
  std::sort(ours.begin(), ours.end());
  return ours;
}

bool DesktopOpens(const std::string& file)
{
  // The first line of a query's answer; empty when it could not be asked.
  auto ask = [](const std::vector<std::string>& argv, bool& asked) {
    ProcessOptions options;
    options.timeoutMs = 10000;
    options.maxOutput = 4096;
    ProcessResult r;
    asked = RunProcess(argv, options, r) && r.ok();
    std::string line = r.out.substr(0, r.out.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
  };
  bool asked = false;
  const std::string type = ask({"xdg-mime", "query", "filetype", file}, asked);
  if (!asked || type.empty()) return true;
  const std::string program = ask({"xdg-mime", "query", "default", type}, asked);
  return !asked || !program.empty();
}

ChildProcess::~ChildProcess()
{
  Kill();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& workDir, bool dieWithParent)
{
  Kill();
  if (argv.empty() || argv[0].empty()) return false;
  int inP[2], outP[2], errP[2];
  if (pipe2(inP, O_CLOEXEC) != 0) return false;
  if (pipe2(outP, O_CLOEXEC) != 0) {
    ::close(inP[0]), ::close(inP[1]);
    return false;
  }
  if (pipe2(errP, O_CLOEXEC) != 0) {
    ::close(inP[0]), ::close(inP[1]), ::close(outP[0]), ::close(outP[1]);
    return false;
  }
  if (dieWithParent) {
    const pid_t pid = ForkExec(argv, workDir, inP[0], outP[1], errP[1]);
    ::close(inP[0]), ::close(outP[1]), ::close(errP[1]);
    if (pid < 0) {
      ::close(inP[1]), ::close(outP[0]), ::close(errP[0]);
      return false;
    }
    return Adopt(pid, inP[1], outP[0], errP[0]);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inP[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outP[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errP[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so a kill reaches whatever it started; default
  // signal handling and an empty mask whatever the caller set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(inP[0]), ::close(outP[1]), ::close(errP[1]);
  if (rc != 0) {
    ::close(inP[1]), ::close(outP[0]), ::close(errP[0]);
    return false;
  }
  return Adopt(pid, inP[1], outP[0], errP[0]);
}

bool ChildProcess::Adopt(pid_t pid, int in, int out, int err)
{
  pid_ = pid;
  in_ = in;
  out_ = out;
  err_ = err;
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
  outBuf_.clear();
  errBuf_.clear();
  signal_ = 0;
  return true;
}

bool ChildProcess::Alive()
{
  if (pid_ <= 0) return false;
  int status;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  CloseFd(in_), CloseFd(out_), CloseFd(err_);
  return false;
}

bool ChildProcess::Write(const std::string& bytes)
{
  size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    const ssize_t w = WriteNoSigpipe(in_, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += size_t(w);
  }
  return in_ >= 0;
}

bool ChildProcess::ReadUntil(const std::string& marker, int timeoutMs, std::string& out, std::string* err)
{
  const bool unlimited = timeoutMs <= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = false;
  for (;;) {
    const size_t at = outBuf_.find(marker);
    if (at != std::string::npos) {
      out.assign(outBuf_, 0, at + marker.size());
      outBuf_.erase(0, at + marker.size());
      found = true;
      // What the program wrote to standard error before the marker is in
      // its pipe by now, though poll may have shown the output first.
      while (err_ >= 0) {
        const size_t had = errBuf_.size();
        if (!ReadSome(err_, errBuf_, maxOutput_)) {
          CloseFd(err_);
          break;
        }
        if (errBuf_.size() == had) break;  // nothing more now
      }
      break;
    }
    if (out_ < 0) break;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const int wait = MsLeft(deadline, unlimited);
    if (wait == 0) break;
    const int pr = ::poll(fds, err_ >= 0 ? 2 : 1, wait);
    if (pr < 0 && errno != EINTR) break;
    if (pr <= 0) continue;
    if (fds[0].revents && !ReadSome(out_, outBuf_, maxOutput_)) CloseFd(out_);
    if (err_ >= 0 && fds[1].revents && !ReadSome(err_, errBuf_, maxOutput_)) CloseFd(err_);
  }
  if (err) {
    *err = errBuf_;
  }
  errBuf_.clear();
  return found;
}

void ChildProcess::CloseInput()
{
  CloseFd(in_);
}

int ChildProcess::Finish(int timeoutMs)
{
  if (pid_ <= 0) return -1;
  CloseFd(in_);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      CloseFd(out_), CloseFd(err_);
      return -1;
    }
    if (Clock::now() >= deadline) {
      Kill();
      return -1;
    }
    // Drain the pipes meanwhile so the program never blocks on a full one.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, 5) > 0) {
      if (out_ >= 0 && fds[0].revents && !ReadSome(out_, outBuf_, maxOutput_)) CloseFd(out_);
      if (err_ >= 0 && fds[1].revents && !ReadSome(err_, errBuf_, maxOutput_)) CloseFd(err_);
    }
  }
  pid_ = -1;
  CloseFd(out_), CloseFd(err_);
  signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill()
{
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  CloseFd(in_), CloseFd(out_), CloseFd(err_);
}

bool ChildProcess::Drain(int timeoutMs)
{
  const bool unlimited = timeoutMs <= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out_ >= 0 || err_ >= 0) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const int wait = MsLeft(deadline, unlimited);
    if (wait == 0) return false;
    const int pr = ::poll(fds, 2, wait);
    if (pr < 0 && errno != EINTR) return false;
    if (pr <= 0) continue;
    if (out_ >= 0 && fds[0].revents && !ReadSome(out_, outBuf_, maxOutput_)) CloseFd(out_);
    if (err_ >= 0 && fds[1].revents && !ReadSome(err_, errBuf_, maxOutput_)) CloseFd(err_);
  }
  return true;
}

void ChildProcess::TakeOutput(std::string& out, std::string& err)
{
  out.swap(outBuf_);
  err.swap(errBuf_);
  outBuf_.clear();
  errBuf_.clear();
}

bool RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options, ProcessResult& result)
{
  result = ProcessResult();
  ChildProcess child;
  child.SetMaxOutput(options.maxOutput);
  if (!child.Start(argv, options.workDir)) return false;
  result.started = true;
  const bool unlimited = options.timeoutMs <= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  if (!options.input.empty()) child.Write(options.input);
  child.CloseInput();
  const bool closed = child.Drain(unlimited ? 0 : std::max(MsLeft(deadline, false), 1));
  if (!closed) {
    child.Kill();
    result.timedOut = true;
  } else {
    result.exitCode = child.Finish(unlimited ? (1 << 30) : std::max(MsLeft(deadline, false), 1));
    result.signal = child.LastSignal();
    if (result.exitCode < 0 && result.signal == 0) result.timedOut = true;
  }
  child.TakeOutput(result.out, result.err);
  return true;
}

ExifTool& ExifTool::Instance()
{
  static ExifTool tool;
  return tool;
}

ExifTool::~ExifTool()
{
  Stop();
}

void ExifTool::SetProgram(const std::string& program)
{
  std::lock_guard<std::mutex> hold(lock_);
  if (program == program_) return;
  child_.Kill();
  program_ = program.empty() ? std::string("exiftool") : program;
}

std::string ExifTool::Program() const
{
  std::lock_guard<std::mutex> hold(lock_);
  return program_;
}

void ExifTool::SetTimeoutMs(int timeoutMs)
{
  std::lock_guard<std::mutex> hold(lock_);
  timeoutMs_ = timeoutMs;
}

bool ExifTool::StreamCarries(const std::string& arg)
{
  // exiftool trims each line of an argument file and skips comment lines.
  if (arg.find('\n') != std::string::npos || arg.find('\r') != std::string::npos) return false;
  if (!arg.empty() && (arg.front() == '#' || std::isspace(static_cast<unsigned char>(arg.front())) ||
                       std::isspace(static_cast<unsigned char>(arg.back()))))
    return false;
  return !arg.empty();
}

bool ExifTool::PatternSafe(const std::string& name)
{
  return name.find('%') == std::string::npos;
}

std::string ExifTool::FileArg(const std::string& name)
{
  return !name.empty() && name[0] == '-' ? "./" + name : name;
}

bool ExifTool::EnsureStarted()
{
  // One that died (or was killed with the thread that started it) is
  // replaced.
  if (child_.Alive()) return true;
  return child_.Start({program_, "-stay_open", "True", "-@", "-"}, std::string(), true);
}

bool ExifTool::RunOneShot(const std::vector<std::string>& args, std::string* out, std::string* err,
                          const std::string& workDir)
{
  std::vector<std::string> argv;
  argv.push_back(program_);
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions opt;
  opt.workDir = workDir;
  opt.timeoutMs = timeoutMs_;
  ProcessResult r;
  if (!RunProcess(argv, opt, r)) return false;
  if (out) *out = r.out;
  if (err) *err = r.err;
  return !r.timedOut && r.signal == 0 && r.exitCode >= 0;
}

bool ExifTool::Run(const std::vector<std::string>& args, std::string* out, std::string* err)
{
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::string& a : args)
    if (!StreamCarries(a)) return RunOneShot(args, out, err);
  for (int attempt = 0;; ++attempt) {
    if (!EnsureStarted()) return false;
    const unsigned n = ++serial_;
    std::string command;
    for (const std::string& a : args) command += a + "\n";
    command += "-execute" + std::to_string(n) + "\n";
    std::string text, errText;
    const auto start = Clock::now();
    if (child_.Write(command) && child_.ReadUntil("{ready" + std::to_string(n) + "}", timeoutMs_, text, &errText)) {
      if (out) *out = text.substr(0, text.rfind("{ready"));
      if (err) *err = errText;
      return true;
    }
    // Dead, silent or stuck: the next command starts a fresh one. One that
    // was found dead before the time limit (killed with the thread that
    // started it) gets this command again, once.
    child_.Kill();
    const bool died = timeoutMs_ <= 0 || Clock::now() - start < std::chrono::milliseconds(timeoutMs_);
    if (!died || attempt > 0) return false;
  }
}

bool ExifTool::RunIn(const std::string& workDir, const std::vector<std::string>& args, std::string* out,
                     std::string* err)
{
  std::lock_guard<std::mutex> hold(lock_);
  return RunOneShot(args, out, err, workDir);
}

void ExifTool::Stop()
{
  std::lock_guard<std::mutex> hold(lock_);
  if (!child_.Running()) return;
  child_.Write("-stay_open\nFalse\n");
  child_.CloseInput();
  child_.Finish(5000);
}

}  // namespace plat
