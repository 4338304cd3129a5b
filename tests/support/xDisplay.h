// A virtual X display of a test's own (Xvfb), with or without a window
// manager (openbox) on it, for what only a real display shows: windows that
// go full screen, are activated and take the keyboard. Ended with the object.
#pragma once

#include <string>

namespace testenv {

class XDisplay {
public:
  // The programs' paths (empty: not installed) and the screen's size.
  XDisplay(const std::string& xvfb, const std::string& windowManager, int width = 1024, int height = 768);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":<number>" once the display (and its window manager) is up; empty
  // when it did not start, and Error() says why.
  const std::string& Name() const { return m_name; }
  const std::string& Error() const { return m_error; }

private:
  std::string m_dir;
  std::string m_name;
  std::string m_error;
  int m_server = -1;
  int m_manager = -1;
};

}  // namespace testenv
