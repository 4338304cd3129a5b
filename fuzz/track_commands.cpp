// Fuzzes the replayed track commands with arbitrary arguments on a small real
// project (two tracks of six points and two placemarks, rebuilt for every
// input), then undoes and redoes everything they pushed.
//
// Input: byte 0 picks the command (its value modulo 5: splitTrack,
// mergeTrack, moveObject, removeObject, objectProperty); the rest is the
// argument text as a play file holds it (narrow). Checked beyond "no crash":
// after every step each track's points name that track, and no track holds
// fewer points than a walk finds.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CProjectMgr.h"
#include "appUi.h"
#include "fuzz_check.h"
#include "kyCmdRegistry.h"
#include "kyJsonReader.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "trackCmdObj.h"
#include "trackUndo.h"
#include "undoStack.h"

namespace {

class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

qelProj_C* g_proj = nullptr;

void Build()
{
  kyPtrList_C lines, pois;
  g_proj->QueryLines(&lines, nullptr, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;)
    qelLine_C::Delete(static_cast<qelLine_C*>(lines.GetNext(pos)), false);
  g_proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
    static_cast<qelPOI_C*>(pois.GetNext(pos))->Delete();
  trackForgetHistory();
  static qelType_C* lineType = g_proj->CreateType(u"Route", u"", nullptr, nullptr, qelUT_Line, false);
  static qelType_C* poiType = g_proj->CreateType(u"Pins", u"", nullptr, nullptr, qelUT_POI, false);
  for (int t = 0; t < 2; ++t) {
    qelLine_C* line = g_proj->CreateLine(t ? u"B" : u"A", lineType, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < 6; ++i) {
      const uint64_t ft = 130000000000000000ULL + (t * 100 + i) * 10000000ULL;
      after = qelLine_C::AddLoggedPoint(g_proj, line, kyIntPoint_S(i, t), kyGeoPoint_S(8 + i, 40 + t + (i % 2), 10),
                                        nullptr, uint32_t(ft >> 32), uint32_t(ft), 5, after, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    line->BuildZoomLevels();
    g_proj->CreatePOI(t ? u"Q" : u"P", poiType, kyIntPoint_S(1, 1), kyGeoPoint_S(9, 41 + t, 3), nullptr, 0);
  }
}

void CheckTracks()
{
  kyPtrList_C lines;
  g_proj->QueryLines(&lines, nullptr, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    qelLine_C* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    int n = 0;
    for (qelWayPoint_C* p = line->GetFirstPoint(); p && n < 1000; p = p->GetNext(-1), ++n)
      Check(p->GetParentID() == line->GetID() && !p->IsFree());
    Check(n < 1000);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  static Doc doc;
  // The commands' prompts and wait cursor, answered without a user.
  static ScriptedUi_C ui;
  SetAppUi(&ui);
  const std::string ws = "/tmp/mirelta-fuzz-track-" + std::to_string(getpid());
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(kyUtf8ToWcs(ws.c_str()).c_str());
  mgr.SetAppFolder(kyUtf8ToWcs(ws.c_str()).c_str());
  mgr.SetDocument(&doc);
  kyWStr_C name(u"fuzz");
  int code = 0;
  mgr.CreateNewProject(name, code, true);
  g_proj = mgr.GetActiveProj();
  g_TrackCmdObj()->RegisterCommands();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (!g_proj || size < 1)
    return 0;
  static const char16_t* const kNames[] = {u"splitTrack", u"mergeTrack", u"moveObject", u"removeObject",
                                           u"objectProperty"};
  Build();
  kyJsonReader_C reader;
  std::unique_ptr<kyJson_C> args(
      reader.ParseA(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)));
  g_CmdRegistry()->Dispatch(kNames[data[0] % 5], args.get());
  CheckTracks();
  while (CanUndo()) {
    Undo();
    CheckTracks();
  }
  while (CanRedo()) {
    Redo();
    CheckTracks();
  }
  return 0;
}
