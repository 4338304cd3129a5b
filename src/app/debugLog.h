// The trace log: "debug.log" in the state folder (the program folder of the
// original layout), made anew at the first trace of every run. Start-up, the
// main frame, the document and the project commands write one line per step
// (">>" + the step + "\n"), so a support engineer can see how far a run got.
//
// UTF-16LE with a byte-order mark; every LF of a text goes to disk as CR LF.
// Each write is flushed at once, so a crash keeps every line written before it.
// No password, token or key is ever passed here.
#pragma once

#include "CStdioFileEx.h"
#include "kyMem.h"

// One trace file. Writes on a file that is not open, and file errors, are
// ignored: tracing never disturbs its caller.
class DebugLogFile_C {
public:
  DebugLogFile_C() = default;
  ~DebugLogFile_C();
  DebugLogFile_C(const DebugLogFile_C&) = delete;
  DebugLogFile_C& operator=(const DebugLogFile_C&) = delete;

  // Creates (truncates) the file and writes ">> Start debug dumping\n"; false
  // when the file cannot be made, which leaves the log silent.
  bool Open(const kyWChar* path);
  // Writes ">> End of debug dumping\n" and closes.
  void Close();
  bool IsOpen() const { return m_file.IsOpen(); }
  // The text as UTF-16LE, each LF as CR LF, then a flush.
  void Write(const kyWChar* text);

private:
  CStdioFileEx m_file;
};

// The process's trace file, opened by the first call; the end line is
// written and the file closed at process exit.
DebugLogFile_C* g_DebugLog();
// Path of the process's trace file: the registry's state folder + "debug.log".
kyWStr_C DebugLogPath();
void WriteDebugLog(const kyWChar* text);
// Ends the process's trace file now (also run at exit); later writes are ignored.
void CloseDebugLog();
// The project manager's step-trace callback: the text unchanged.
void TraceToDebugLog(const kyWChar* text);
// ">>Threads of ours running <when>: " and the names of the threads of ours
// other than the caller (plat::OwnThreadsRunning), or "none". Written as a
// project changes and as the program ends, once its threads should have been
// stopped: one left then would outlive what it reads. Nothing when this run
// has not started its trace file.
void TraceOwnThreads(const kyWChar* when);
