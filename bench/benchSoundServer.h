// A sound server of a benchmark's own: pulseaudio with a null sink, on a
// socket in the benchmark's scratch folder, ended with the object.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "benchDir.h"
#include "toolRunner.h"

// The benchmark's own sound server.
struct BenchSoundServer {
  // Members are initialised in the order declared, so dir has to stay above socket, which is built
  // from it.
  std::string dir = BenchDir() + "/pulse";
  std::string socket = dir + "/native";
  pid_t pid = -1;
  // True comes only after a connection has succeeded. A missing program gives false at once, and a
  // server that never answers gives false after 200 tries 50 ms apart, about ten seconds; its
  // process then stays with the object until the destructor.
  bool Start()
  {
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string program = testenv::FindProgram("pulseaudio");
    if (program.empty())
      return false;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    pid = testenv::StartTool({program, "--daemonize=no", "-n", "--load=module-null-sink",
                              "--load=module-native-protocol-unix socket=" + socket, "--exit-idle-time=-1",
                              "--use-pid-file=no", "--system=no"},
                             "/dev/null", dir + "/log");
    // Connecting is the test, as a socket file can exist before anyone listens on it. With no
    // valid pid the loop is skipped.
    for (int i = 0; i < 200 && pid > 0; ++i) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      if (up)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~BenchSoundServer()
  {
    // Waiting reaps the child, so no zombie is left.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};
