// The mirelta program run whole as a process, the way end-to-end tests drive
// it: on the offscreen platform, with its state, settings and documents in a
// fresh folder, a play script and answers read from a file. The test process
// reads and writes the same settings store as the program: its
// MIRELTA_CONFIG_DIR points at the program's for the test, and the store is
// closed around every run so that each side reads what the other wrote.
//
// A test program that uses this defines MIRELTA_PROGRAM (the program's path)
// and MIRELTA_LSAN_SUPPRESSIONS (what the leak checker may ignore in it).
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testEnv.h"

namespace e2e {

using Bytes = std::vector<unsigned char>;

// Text as UTF-16LE, with the byte-order mark unless mark is false.
Bytes Utf16(std::u16string_view text, bool mark = true);
// ASCII text as UTF-16LE with the byte-order mark.
Bytes Utf16(std::string_view ascii);
// UTF-16LE text after its byte-order mark; a character beyond ASCII is '?'.
std::string Narrow(const Bytes& utf16);

class ProgramTest : public ::testing::Test {
protected:
  // Makes the state and settings folders and an empty answers file, and
  // points this process's settings store at the program's.
  void SetUp() override;
  // Closes the store and gives the process its own settings folder back.
  void TearDown() override;

  // Runs the program with the arguments; its exit code, -1 when it had to be
  // stopped as hung, -2 when it could not start, -3 when it crashed.
  // The settings store is closed before and after, so the program reads what
  // the test wrote and the test reads afresh what the program wrote.
  int Run(std::vector<std::string> args);
  // Starts the program as Run does, without waiting: its process id, or -1.
  // Stop ends it (killed) and reaps it.
  pid_t Start(std::vector<std::string> args);
  void Stop(pid_t pid);

  std::string State(const std::string& name) const { return state_ + "/" + name; }
  // What the program showed in place of its message boxes and file dialogs.
  std::string Shown() const;

  testenv::TempDir dir_;
  std::string state_;
  std::string config_;
  std::string answers_;
  // The documents folder; the program makes it (with the workspace inside).
  std::string documents_;
  // A program and its arguments that start the program in their place
  // (empty: started directly), as a launcher that changes how it runs.
  std::vector<std::string> launcher_;
  // The width and height of the screen the program runs on: a desktop's.
  std::pair<int, int> screenSize_{1920, 1080};
  // An X display (":N") to run on instead, with the windows' real message
  // boxes in place of the answers file.
  std::string display_;

private:
  int i_Spawn(std::vector<std::string> args);

  std::unique_ptr<testenv::ScopedEnv> configEnv_;
};

}  // namespace e2e
