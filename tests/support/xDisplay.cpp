#include "xDisplay.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testWait.h"
#include "toolRunner.h"

namespace testenv {

namespace {

std::string Slurp(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Whether the child ended; it is then reaped and forgotten.
bool Ended(int& pid)
{
  if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) != 0)
    pid = -1;
  return pid <= 0;
}

void End(int& pid)
{
  if (pid <= 0)
    return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

XDisplay::XDisplay(const std::string& xvfb, const std::string& windowManager, int width, int height)
{
  char folder[] = "/tmp/mirelta-xdisplay-XXXXXX";
  if (!::mkdtemp(folder)) {
    m_error = "no folder for the display's files";
    return;
  }
  m_dir = folder;
  // Xvfb picks a free display number and writes it to its standard output.
  // Its keys do not repeat: on a busy machine a key's release from xdotool
  // may come later than the repeat's delay, and the repeated key would be
  // typed into whatever that key opened (Alt+U's U into the Upload menu).
  const std::string number = m_dir + "/display";
  const std::string serverLog = m_dir + "/xvfb.log";
  m_server = StartTool({xvfb, "-displayfd", "1", "-nolisten", "tcp", "-r", "-screen", "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x24"},
                       number, serverLog);
  std::string text;
  const bool told = WaitUntil([&] {
    text = Slurp(number);
    return text.find('\n') != std::string::npos || Ended(m_server);
  });
  if (!told || text.find('\n') == std::string::npos) {
    m_error = "Xvfb gave no display: " + Slurp(serverLog);
    End(m_server);
    return;
  }
  const std::string name = ":" + text.substr(0, text.find('\n'));
  if (!windowManager.empty()) {
    // Up once it runs its start-up command, after it took the screen.
    const std::string ready = m_dir + "/wm-ready";
    const std::string log = m_dir + "/wm.log";
    m_manager = StartTool({"/usr/bin/env", "DISPLAY=" + name, "HOME=" + m_dir, "XDG_CONFIG_HOME=" + m_dir,
                           "XDG_CACHE_HOME=" + m_dir, windowManager, "--sm-disable", "--startup", "touch " + ready},
                          log, log);
    if (!WaitUntil([&] { return Exists(ready) || Ended(m_manager); }) || !Exists(ready)) {
      m_error = "the window manager did not start: " + Slurp(log);
      End(m_manager);
      End(m_server);
      return;
    }
  }
  m_name = name;
}

XDisplay::~XDisplay()
{
  End(m_manager);
  End(m_server);
  if (!m_dir.empty()) {
    for (const char* f : {"display", "xvfb.log", "wm-ready", "wm.log"})
      ::unlink((m_dir + "/" + f).c_str());
    // Whatever the window manager kept for itself stays with the folder.
    RunTool({"/bin/rm", "-rf", m_dir}, "/dev/null", "/dev/null");
  }
}

}  // namespace testenv
