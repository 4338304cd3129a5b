// A scripted logger for the catalogue and connection tests: it holds the
// master end of a pseudo-terminal, takes every framed sentence the code under
// test sends, records its body and answers with the replies the test scripted
// for that body. Much smaller than the simulated logger: no memory, no state
// beyond the script, so each test shows exactly which reply it feeds in.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ptyPair.h"
#include "testWait.h"

class ScriptedLogger {
public:
  // Replies to the nth (1-based) receipt of a body. A reply is a sentence body
  // that is framed with a correct checksum, or, when it begins with "$" or is
  // empty, sent exactly as written (for broken frames and garbage).
  using Script = std::function<std::vector<std::string>(const std::string& body, int nth)>;

  ScriptedLogger();
  ~ScriptedLogger();
  ScriptedLogger(const ScriptedLogger&) = delete;
  ScriptedLogger& operator=(const ScriptedLogger&) = delete;

  const std::string& Path() const { return pty_.slavePath(); }
  std::string PortEntry(int number) const { return pty_.PortEntry(number); }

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

private:
  void Run();
  void Answer(const std::string& body);

  testenv::PtyPair pty_;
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
