// Running outside programs (stands in for ShellExecuteEx and
// WaitForSingleObject): posix_spawn with an argument vector, never a shell,
// pipes for the standard streams, a time limit after which the program is
// killed, and its exit status.
//
// Also the resident exiftool: one `exiftool -stay_open True -@ -` started on
// first use and ended at exit. Each command is written as one argument per
// line followed by "-execute<N>"; the command is done when "{ready<N>}"
// arrives on its output. An argument the stream cannot carry (a line feed in
// it, a blank at either end, a leading "#") makes that command a one-shot run
// of its own. A command that runs past the time limit kills the resident
// program; the next command starts a new one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct ProcessOptions {
  std::string workDir;        // empty: the caller's working folder
  std::string input;          // written to the program's standard input, then closed
  int timeoutMs = 60000;      // killed (SIGKILL) after this long; <= 0: no limit
  size_t maxOutput = size_t(16) << 20;  // output beyond this is read and dropped
};

struct ProcessResult {
  bool started = false;   // the program could be started
  bool timedOut = false;  // killed at the time limit
  int exitCode = -1;      // when it exited; -1 when killed by a signal
  int signal = 0;         // the signal that ended it
  std::string out;        // standard output
  std::string err;        // standard error

  bool ok() const { return started && !timedOut && exitCode == 0; }
};

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments and
// waits for it. False when it could not be started; result says the rest.
bool RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options, ProcessResult& result);

// Starts argv[0] without waiting for it and reaps it on a thread of ours
// when it ends: for handlers such as the desktop's opener, which may run long
// after the call. Its standard input is /dev/null, its output and error are
// ours. False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);
// Ends the threads that wait for those programs (at the program's end; the
// system reaps what still runs after our exit); later starts are not waited
// for.
void StopDetachedWaits();

// Names the calling thread as the system's tools and the trace show it:
// "mirelta-" and what (the system keeps the first 15 characters).
void NameThisThread(const char* what);
// The names of the process's threads of ours other than the calling one:
// those named with NameThisThread, and those that took the program's name
// from the thread that started them (a std::thread names none of its own,
// while Qt, its web engine, PulseAudio and GLib name theirs). Empty where
// /proc cannot be read.
std::vector<std::string> OwnThreadsRunning();

// Whether the desktop names a program that opens the file, asked as its
// opener asks (xdg-mime: the file's type, then that type's program). True
// when it cannot be asked: only a desktop that answers "none" says no.
bool DesktopOpens(const std::string& file);
// What LastError() holds when the desktop has no program for a file.
constexpr uint32_t kErrNoAssociation = 1155;

// Every program started here inherits its standard streams only: whatever
// else the process holds open (record files, the browser engine's sockets)
// stays ours, whether or not it was opened close-on-exec.

// A started program with pipes to its standard streams.
class ChildProcess {
public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps a program still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // With dieWithParent the system kills the program when the thread that
  // started it ends.
  bool Start(const std::vector<std::string>& argv, const std::string& workDir = std::string(),
             bool dieWithParent = false);
  bool Running() const { return pid_ > 0; }
  // Whether the program still runs; one that ended is reaped.
  bool Alive();
  pid_t Pid() const { return pid_; }
  // Writes all bytes to its input; false when the pipe is broken.
  bool Write(const std::string& bytes);
  // Reads its output until it holds marker (the text up to and including the
  // marker is moved to out) or until deadlineMs passes (false) or the output
  // closes (false). Standard error is drained meanwhile into err.
  bool ReadUntil(const std::string& marker, int timeoutMs, std::string& out, std::string* err = nullptr);
  void CloseInput();
  // Waits up to timeoutMs for the program to end, then kills it. Its exit
  // code, or -1 when it was killed or never ran.
  int Finish(int timeoutMs);
  void Kill();
  // Reads both outputs until they close (true) or timeoutMs passes (false;
  // <= 0: no limit). What was read is kept for TakeOutput.
  bool Drain(int timeoutMs);
  void TakeOutput(std::string& out, std::string& err);
  void SetMaxOutput(size_t bytes) { maxOutput_ = bytes; }
  // The signal that ended the program (after Finish), or 0.
  int LastSignal() const { return signal_; }

private:
  bool Adopt(pid_t pid, int in, int out, int err);

  size_t maxOutput_ = size_t(16) << 20;
  int signal_ = 0;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuf_;
  std::string errBuf_;
};

// The resident exiftool. One instance for the process; every call takes its
// lock, so commands from several threads run one after another.
class ExifTool {
public:
  static ExifTool& Instance();
  ~ExifTool();

  // The program (a path or a name on PATH); "exiftool" until set. A change
  // ends the resident program.
  void SetProgram(const std::string& program);
  std::string Program() const;
  // Time limit of one command (default 60 s).
  void SetTimeoutMs(int timeoutMs);

  // Runs one command: args are exiftool's arguments, one per element. True
  // when the command ran to its end (exiftool's own verdict is in err and in
  // the files it wrote); false when exiftool could not be started, died or
  // was killed at the time limit. out and err, when given, receive its output.
  bool Run(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr);
  // The same as a one-shot run in workDir: for file names given relative to
  // it.
  bool RunIn(const std::string& workDir, const std::vector<std::string>& args, std::string* out = nullptr,
             std::string* err = nullptr);
  // Ends the resident program (also done at exit).
  void Stop();
  // True when the argument can go through the argument stream.
  static bool StreamCarries(const std::string& arg);
  // exiftool reads the output name of -o and the source of -TagsFromFile as
  // a pattern ("%d", "%f" and the like, with no escape for a plain "%"):
  // true when a name goes through such an argument as it stands.
  static bool PatternSafe(const std::string& name);
  // A file name as an argument exiftool takes for a file, never an option
  // (a relative name that begins with "-" gets "./" before it).
  static std::string FileArg(const std::string& name);

private:
  ExifTool() = default;
  bool RunOneShot(const std::vector<std::string>& args, std::string* out, std::string* err,
                  const std::string& workDir = std::string());
  bool EnsureStarted();

  mutable std::mutex lock_;
  std::string program_ = "exiftool";
  int timeoutMs_ = 60000;
  ChildProcess child_;
  unsigned serial_ = 0;
};

}  // namespace plat
