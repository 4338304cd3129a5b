// Fuzzes the NMEA text log import with the input as one ".nma" file, imported
// into a project that lives for the whole run (the tracks of each input are
// deleted again afterwards).
//
// Checked beyond "no crash":
// - every track handed back has at least one point and a name of the form
//   "TrackMMDD_HHMM";
// - no stored point sits at latitude 0, longitude 0;
// - the points of a track never go back in time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "LogImport.h"
#include "NmeaLogImporter.h"
#include "appUi.h"
#include "fuzz_check.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

class FuzzDoc : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

std::string g_root;
std::string g_file;

bool OpenProject()
{
  static FuzzDoc doc;
  // The importer's messages, answered without a user.
  static ScriptedUi_C ui;
  SetAppUi(&ui);
  g_root = "/tmp/mirelta-fuzz-nmea-" + std::to_string(getpid());
  std::filesystem::create_directories(g_root + "/app/icon");
  std::filesystem::create_directories(g_root + "/ws");
  g_file = g_root + "/log.nma";
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(kyUtf8ToWcs((g_root + "/ws").c_str()).c_str());
  mgr.SetAppFolder(kyUtf8ToWcs((g_root + "/app").c_str()).c_str());
  mgr.SetDocument(&doc);
  kyWStr_C name(u"Fuzz");
  int code = -1;
  return mgr.CreateNewProject(name, code, true) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool opened = OpenProject();
  Check(opened);
  FILE* f = std::fopen(g_file.c_str(), "wb");
  Check(f != nullptr);
  if (size)
    std::fwrite(data, 1, size, f);
  std::fclose(f);

  kyPtrList_C tracks;
  NmeaLogImporter_C importer;
  std::vector<kyWStr_C> paths{kyWStr_C(kyUtf8ToWcs(g_file.c_str()).c_str())};
  Check(importer.ImportPaths(paths, tracks, 60) == 0);
  for (kyPtrNode_S* pos = tracks.GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(tracks.GetNext(pos));
    const std::u16string name = line->GetName();
    Check(name.size() == 14 && name.compare(0, 5, u"Track") == 0 && name[9] == u'_');
    uint64_t last = 0;
    int points = 0;
    for (qelWayPoint_C* p = line->GetFirstPoint(); p; p = p->GetNext(-1), ++points) {
      const kyGeoPoint_S c = p->GetCoord();
      Check(!(c.lat == 0 && c.lon == 0));
      uint32_t h = 0, l = 0;
      double speed = 0;
      if (p->GetLogTime(&h, &l, &speed)) {
        const uint64_t t = (static_cast<uint64_t>(h) << 32) | l;
        Check(t >= last);
        last = t;
      }
    }
    Check(points > 0);
  }
  DeleteLogTracks(tracks);
  return 0;
}
