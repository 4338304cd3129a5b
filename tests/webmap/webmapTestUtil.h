// Helpers of the web map tests: a real project opened through the process's
// project manager in a fresh workspace (application folder with the icon
// pool), POIs and tracks in it, and a view host that records what the view
// asks of its window.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CProjectMgr.h"
#include "GMapView.h"
#include "docStandIn.h"
#include "hookStandIns.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "shareOptions.h"
#include "testEnv.h"

class qelLine_C;
class qelPOI_C;
class qelProj_C;

namespace webtest {

inline std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
inline std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }
inline std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

using Doc = testenv::DocStandIn;

// The process's project manager on a fresh workspace with project "p" open.
// The view publishes its page through the sharing code: the built-in service
// settings stand for the program's, and its requests wait on the test's
// thread with no windows to keep alive.
struct Project {
  explicit Project(bool open = true);
  ~Project();
  qelPOI_C* Poi(const std::string& name, double lat, double lon);
  qelLine_C* Track(const std::string& name, const std::vector<std::pair<double, double>>& latLon);
  std::string Db() const { return ws + "/p/obuser.poi"; }
  std::string Folder() const;

  const SharingOptions_I sharing;
  hooktest::ScopedEntry<const SharingOptions_I*> sharingEntry{sharingOptionHooks().sharing, &sharing};
  hooktest::ScopedIdlePump pump;
  testenv::TempDir dir;
  std::string ws, app;
  Doc doc;
  qelProj_C* proj = nullptr;
};

// Records the view's calls; dialogs answer with okAnswer.
class Host : public GMapViewHost_I {
public:
  struct Call {
    std::string fn;
    std::vector<std::string> args;
  };
  void CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args) override;
  void Navigate(const kyWChar* url) override { urls.push_back(A(url)); }
  bool HasWindow() const override { return window; }
  void GetClientSize(int* w, int* h) const override
  {
    *w = 640;
    *h = 480;
  }
  bool SetLocationText(const kyWStr_C& text) override
  {
    location = A(text);
    return true;
  }
  bool MoveRasterMap(double lon, double lat, int zoom) override;
  bool RunPlacemarkDialog(qelPOI_C* poi) override;
  bool RunDestinationDialog(qelPOI_C* poi, bool isNew) override;
  void ShowMessage(const kyWStr_C& text) override { messages.push_back(A(text)); }

  std::vector<Call> calls;
  std::vector<std::string> urls, messages, dialogs;
  std::string location;
  bool window = true;
  bool document = true;
  bool okAnswer = true;
  std::vector<double> moved;
};

// Takes uploads and serves them back; records every request whole.
class UploadHost {
public:
  UploadHost();
  ~UploadHost();
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests()
  {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }

private:
  void Run();
  void Serve(int c);

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::string page_;
};

// Fetches http://127.0.0.1:port + target with the Host header given (empty:
// the right one); the whole reply, or empty.
std::string HttpGet(uint16_t port, const std::string& target, const std::string& host = "");

// The destination manager for a test that makes no destinations: every
// request is declined.
class NoDestinations_C : public GMapDestMgr_I {
public:
  kyWStr_C GetCategoryName(int) override { return kyWStr_C(); }
  void* CreateDest(const kyWChar*, const kyWChar*, const kyWChar*, int, const kyWChar*, const kyWChar*, double,
                   double) override
  {
    return nullptr;
  }
  qelPOI_C* GetPOI(void*) override { return nullptr; }
  void DeleteDest(void*) override {}
};

}  // namespace webtest
