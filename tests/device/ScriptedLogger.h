// A scripted logger for the catalogue and connection tests: it takes every
// framed sentence the code under test sends, records its body and answers with
// the replies the test scripted for that body. On a pseudo-terminal it holds
// the master end and serves it on a thread of its own; in memory it is the
// protocol engine's transport and answers inside the engine's write, so a
// reply is in before the engine starts to wait. Much smaller than the simulated logger: no memory, no state
// beyond the script, so each test shows exactly which reply it feeds in.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoggerTransport.h"
#include "ptyPair.h"
#include "simClockLeash.h"
#include "testWait.h"

class ScriptedLogger : public LoggerTransport_I {
public:
  // Replies to the nth (1-based) receipt of a body. A reply is a sentence body
  // that is framed with a correct checksum, or, when it begins with "$" or is
  // empty, sent exactly as written (for broken frames and garbage).
  using Script = std::function<std::vector<std::string>(const std::string& body, int nth)>;

  struct InMemory {};

  // On a pseudo-terminal (Path).
  ScriptedLogger();
  // In memory: attach it to the engine with AttachTransport.
  explicit ScriptedLogger(InMemory);
  ~ScriptedLogger() override;
  ScriptedLogger(const ScriptedLogger&) = delete;
  ScriptedLogger& operator=(const ScriptedLogger&) = delete;

  // The pseudo-terminal's slave path and port entry; empty in memory.
  const std::string& Path() const;
  std::string PortEntry(int number) const { return pty_ ? pty_->PortEntry(number) : std::string(); }

  // Answers every receipt of the body with the replies.
  void On(const std::string& body, std::vector<std::string> replies);
  // Answers only the nth receipt (earlier ones go unanswered).
  void OnNth(const std::string& body, int nth, std::vector<std::string> replies);
  // Consulted for bodies that On and OnNth do not know.
  void SetScript(Script script);
  // Writes bytes now, unasked (the logger's own output).
  void Emit(const std::string& bytes);

  // Bodies received, in order (frames with a wrong checksum are recorded with
  // a leading "!").
  std::vector<std::string> Received() const;
  int Count(const std::string& body) const;
  // Waits (real time) until the body has been received `count` times; false
  // when that did not happen within realMs.
  bool WaitFor(const std::string& body, int count, int realMs = testenv::kWaitMs) const;
  // Writes a marker sentence into the port and waits for it: whatever the
  // code under test wrote to the port before has then arrived. The marker is
  // recorded too ("PMTK999,SYNC,<n>"). False when it did not come in time.
  bool Sync();
  void ClearReceived();

  // The transport, in memory.
  int Write(const void* bytes, uint32_t count) override;
  void Start(Receiver receiver) override;
  void Stop() override;

private:
  void Run();
  // Takes bytes the code under test wrote; the replies go into `out`.
  void Take(const char* bytes, size_t n, std::string& out);
  void Answer(const std::string& body, std::string& out);
  // Sends bytes to the code under test.
  void Send(const std::string& bytes);

  std::unique_ptr<testenv::PtyPair> pty_;  // null in memory
  std::unique_ptr<testenv::SimClockLeash> leash_;  // on the pseudo-terminal only
  std::string line_;
  std::mutex deliverLock_;  // one delivery at a time, none after Stop
  Receiver receiver_;
  mutable std::mutex lock_;
  std::map<std::string, std::vector<std::string>> always_;
  std::map<std::pair<std::string, int>, std::vector<std::string>> nth_;
  Script script_;
  std::vector<std::string> received_;
  std::map<std::string, int> seen_;
  int syncs_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
