// The named-command registry and recorder.
//
// Every user command has a name ("newProject", "gpsReadLog", "undo", ...) and
// takes its arguments as one JSON value. The registry maps names to handlers,
// writes every command that runs as one record of the command record file,
// and replays scripts made of such records.
//
// Record file (and script) format: UTF-16LE after the mark FF FE; one record
// per call: the name, "(", the argument text, ");" and CR CR LF (the code
// units 0D 0D 0A). The argument text is the JSON value on one line (see
// kyCmdArgText); a value of type none gives an empty text. An LF inside the
// text (a value with line breaks set) goes to disk as CR LF, which does not
// end a record. Each record is flushed as it is written.
//
// Reading a script: the file is read as a text stream that turns every CR LF
// on disk into one LF; a record ends at an LF that follows a CR, so on disk
// only CR CR LF ends one, and a plain CR LF, a lone CR or a lone LF is
// dropped. A record has at most kyScriptRecordMax code units (far more than
// the removal of a hundred thousand objects takes); the first record that
// cannot be read (none left, empty, no "(", nothing after the "(", too long)
// ends the replay, a too long one with a message. A record whose name is not
// registered is skipped. A script is read only from a regular file of at most
// kyScriptFileMax bytes (a FIFO would block, a device never end); one that
// cannot be read replays nothing and says so.
//
// One command at a time: waits inside a command pump the event loop (device
// waits, progress updates), so a menu item, a page's command link or a replay
// line can arrive while a command runs. Such a command is queued and runs
// once the running one has returned; a command method called directly from an
// event handled in such a wait is refused with status 0 (not run). Commands
// called from within the running command itself run at once, as before.
//
// Used from the user-interface thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "kyJson.h"
#include "kyMem.h"

class kyFixedPool_C;
class kyHashTable_C;
class kyStrPool_C;
class kySys_C;
struct CmdResult_S;

// A command's entry function: reads the members it needs from the argument
// value and calls the command method. The registry ignores the result.
typedef CmdResult_S (*kyCmdHandler_T)(kyJson_C* args);

struct kyCmdEntry_S {
  const kyWChar* name;  // pooled: equal names are the same pointer
  kyCmdHandler_T handler;
  kyCmdEntry_S* next;   // next entry of the same bucket
};

// One row of a command object's table.
struct kyCmdTableRow_S {
  const kyWChar* name;
  kyCmdHandler_T handler;
};

// Longest record a script may hold, in code units. The recorder writes a
// removal of many objects as one record, about 50 code units an object.
constexpr int kyScriptRecordMax = 64 * 1024 * 1024;
// Largest script file read, in bytes: several records of the longest kind.
constexpr int64_t kyScriptFileMax = int64_t(1) << 30;

// A script opened for reading: the file's UTF-16LE code units with the mark
// skipped and every CR LF delivered as one LF.
class kyScriptStream_C {
public:
  kyScriptStream_C() = default;
  ~kyScriptStream_C();
  kyScriptStream_C(const kyScriptStream_C&) = delete;
  kyScriptStream_C& operator=(const kyScriptStream_C&) = delete;

  // False for a missing file, a folder, a FIFO, a device or a file larger
  // than kyScriptFileMax. Reading ends at the size the file had when opened.
  bool Open(const kyWChar* path);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  // The next code unit; -1 at the end.
  int Get();

private:
  int i_Raw();

  FILE* m_file = nullptr;
  int64_t m_left = 0;  // bytes still to read
  bool m_started = false;
  int m_pending = -1;
};

// The argument text of a record: the value's JSON text with strings quoted,
// as kyJson_C::AppendText renders it, except that doubles are written in
// their shortest form that reads back to the same value. Type none gives "".
void kyCmdArgText(std::u16string& out, const kyJson_C* value);

class kyCmdRegistry_C {
public:
  kyCmdRegistry_C();
  ~kyCmdRegistry_C();
  kyCmdRegistry_C(const kyCmdRegistry_C&) = delete;
  kyCmdRegistry_C& operator=(const kyCmdRegistry_C&) = delete;

  // Creates (truncates) each file whose path is given and writes its mark,
  // then makes the system object when the registry has none yet. Start-up
  // calls it once, before anything else uses the registry. A file that
  // cannot be made stays absent; nothing is reported.
  void OpenRecordFiles(const kyWChar* recordPath, const kyWChar* dumpPath);
  // Closes both files (the shut-down's last step; also the destructor's).
  void CloseRecordFiles();
  bool IsRecording() const { return m_record != nullptr; }

  // False for a null name or a name already registered (the first stays).
  bool Register(const kyWChar* name, kyCmdHandler_T handler);
  void RegisterTable(int count, const kyCmdTableRow_S* rows);
  // Calls the handler of the name (case-sensitive) with the value; false when
  // the name is not registered. While a command runs, the call is queued with
  // a copy of the value and made after it (true all the same).
  bool Dispatch(const kyWChar* name, kyJson_C* args);
  bool IsRegistered(const kyWChar* name);

  // Writes one record when the record file is open.
  void LogCall(const kyWChar* name, const kyJson_C* args);
  // Keeps the outcome of the last command that reported one.
  void SetResult(int status, const kyJson_C& result);
  int GetLastStatus() const { return m_lastStatus; }
  const kyJson_C& GetLastResult() const { return m_lastResult; }

  // Replays the script record by record. A script that cannot be read, or a
  // record too long to read, ends the replay with a message; nothing else is
  // reported.
  void PlayScript(const kyWChar* path);
  // Reads the next record of at most maxUnits code units. The name and the
  // argument text (the closing ");" included) point into one static buffer,
  // valid until the next call. tooLong, when given, tells whether a false
  // came from a record longer than maxUnits.
  static bool ReadScriptLine(kyScriptStream_C& in, const kyWChar** name, const kyWChar** args,
                             int maxUnits = kyScriptRecordMax, bool* tooLong = nullptr);
  // The longest record PlayScript reads; tests lower it to reach the limit
  // with small scripts.
  void SetScriptRecordMax(int units) { m_scriptRecordMax = units; }

  // The text and "\n" to the dump file, or to the record file without one.
  void DumpText(const kyWChar* text);

  // The system object, null before OpenRecordFiles.
  kySys_C* GetSys() const { return m_sys; }

  // ---- One command at a time (see the file comment) ----
  bool IsBusy() const { return m_running > 0; }
  // Runs the job as one command now when none runs, else queues it to run
  // after the running one (menus go through here).
  void RunOrQueue(std::function<void()> job);
  // A command starts: false when it arrived through an event pumped by a wait
  // of the running command (the caller refuses it); otherwise it counts as
  // running until EndCommand. Use kyCmdScope_C.
  bool BeginCommand();
  // The outermost end runs the queued commands, in the order they came.
  void EndCommand();
  // A wait that pumps the event loop; use kyCmdPumpScope_C.
  void BeginPump() { ++m_pumping; }
  void EndPump() { --m_pumping; }
  int GetQueuedCount() const { return static_cast<int>(m_queue.size()); }

private:
  void i_RunQueued();

  const kyWChar* i_Intern(const kyWChar* name);
  kyCmdEntry_S* i_Find(const kyWChar* pooledName) const;

  kySys_C* m_sys = nullptr;
  int32_t m_lastStatus = 0;
  kyJson_C m_lastResult;
  FILE* m_record = nullptr;
  FILE* m_dump = nullptr;
  kyHashTable_C* m_table = nullptr;
  kyStrPool_C* m_names = nullptr;
  kyFixedPool_C* m_entries = nullptr;
  int m_scriptRecordMax = kyScriptRecordMax;

  int m_running = 0;       // commands on the call stack
  int m_pumping = 0;       // pumping waits on the call stack
  int m_pumpsAtStart = 0;  // pumping waits already there when the outermost command began
  bool m_draining = false;
  std::deque<std::function<void()>> m_queue;
};

// One command's stay in the registry's gate: entered on construction unless
// refused (Entered false); left on destruction.
class kyCmdScope_C {
public:
  explicit kyCmdScope_C(kyCmdRegistry_C* reg);
  kyCmdScope_C();  // the process's registry
  ~kyCmdScope_C();
  kyCmdScope_C(const kyCmdScope_C&) = delete;
  kyCmdScope_C& operator=(const kyCmdScope_C&) = delete;
  bool Entered() const { return m_entered; }

private:
  kyCmdRegistry_C* m_reg;
  bool m_entered;
};

// Marks a wait that pumps the event loop, for the process's registry.
class kyCmdPumpScope_C {
public:
  kyCmdPumpScope_C();
  ~kyCmdPumpScope_C();
  kyCmdPumpScope_C(const kyCmdPumpScope_C&) = delete;
  kyCmdPumpScope_C& operator=(const kyCmdPumpScope_C&) = delete;
};

// The process's registry, made on first use.
kyCmdRegistry_C* g_CmdRegistry();

// Whether a script has been replayed in this run.
void SetPlayMode(bool on);
bool IsPlayMode();
