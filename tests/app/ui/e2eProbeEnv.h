// The whole-program probe (e2eProbe.cpp) preloaded into every run of the
// program while a ProbeEnv lives, writing what it finds to `out`, with the
// widgets it reads (object names, comma-separated). A test program that uses
// this defines MIRELTA_E2E_PROBE (the probe library's path).
#pragma once

#include <cstdlib>
#include <string>

#include "testEnv.h"

namespace e2e {

class ProbeEnv {
public:
  // `windowShown`: the run shows its window, and the web map's view then
  // leaves its picture and window buffers to the browser engine's own
  // objects, which the engine never frees (the roots are its leaks that the
  // suppressions name). Such a run is not looked at for leaks; the other
  // whole-program runs, which never show the window, are.
  ProbeEnv(const std::string& out, bool windowShown, const char* widgets = "")
      : preload_("LD_PRELOAD", MIRELTA_E2E_PROBE),
        asan_("ASAN_OPTIONS", AsanOptions(windowShown).c_str()),
        out_("MIRELTA_PROBE_OUT", out.c_str()),
        widgets_("MIRELTA_PROBE_WIDGETS", widgets)
  {
  }

private:
  // The probe comes before the sanitizer's own library.
  static std::string AsanOptions(bool windowShown)
  {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan ? asan : "") + ":verify_asan_link_order=0" + (windowShown ? ":detect_leaks=0" : "");
  }

  testenv::ScopedEnv preload_, asan_, out_, widgets_;
};

}  // namespace e2e
