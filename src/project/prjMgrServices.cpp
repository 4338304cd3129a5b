// Look-ups of the open project's root types and value definitions, created
// when missing, and two tools for scratch files.
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "prjRootTypes.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// The first root type of the object user type (and, when given, exactly
// that name).
qelType_C* FindRootType(qelProj_C* proj, uint8_t objUserType, const kyWChar* name)
{
  kyPtrList_C roots;
  proj->QueryChildTypes(&roots, nullptr);
  for (kyPtrNode_S* pos = roots.GetHeadPosition(); pos;) {
    qelType_C* t = static_cast<qelType_C*>(roots.GetNext(pos));
    if (t->GetObjUserType() == objUserType && (!name || kyWcsEqual(t->GetName(), name))) return t;
  }
  return nullptr;
}

}  // namespace

qelType_C* prjPlaceMarkType(qelProj_C* proj)
{
  if (!proj) return nullptr;
  if (qelType_C* t = FindRootType(proj, qelUT_POI, u"Place Mark")) return t;
  return proj->CreateType(u"Place Mark", u"Place Mark", nullptr, nullptr, qelUT_POI, true);
}

qelType_C* prjRouteType(qelProj_C* proj)
{
  if (!proj) return nullptr;
  if (qelType_C* t = FindRootType(proj, qelUT_Line, nullptr)) return t;
  return proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
}

qelType_C* CProjectMgr::GetPlaceMarkType() { return prjPlaceMarkType(m_proj); }

qelType_C* CProjectMgr::GetRouteType() { return prjRouteType(m_proj); }

qelType_C* CProjectMgr::GetUserType(uint8_t objUserType, const kyWChar* name)
{
  if (!m_proj || !name) return nullptr;
  if (qelType_C* t = FindRootType(m_proj, objUserType, name)) return t;
  return m_proj->CreateType(name, name, nullptr, nullptr, objUserType, true);
}

qelValDef_C* CProjectMgr::GetValDef(qelType_C* type, const kyWChar* name, uint8_t kind, int flag)
{
  if (!m_proj || !type || !name) return nullptr;
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
    qelValDef_C* d = static_cast<qelValDef_C*>(defs.GetNext(pos));
    if (d->GetObjType() == kind && kyWcsEqual(d->GetName(), name)) return d;
  }
  return m_proj->CreateValDef(name, type, kind, nullptr, flag != 0);
}

kyWStr_C CProjectMgr::MakeTempFolder(kyWStr_C* unmade)
{
  const char* env = std::getenv("TMPDIR");
  std::string tmp = env && *env ? env : "/tmp";
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  auto fail = [&](const std::string& path) {
    if (unmade) *unmade = kyWStr_C(kyUtf8ToWcs(path.c_str()).c_str());
    return kyWStr_C();
  };
  if (unmade) unmade->Empty();
  plat::FileEntry e;
  if (!plat::Files().Stat(tmp, e) || !(e.attributes & plat::kAttrDirectory)) return fail(tmp);
  // The unique scratch file the system makes alongside; it stays in place.
  std::string marker = tmp + "/TXTXXXXXX";
  int fd = mkstemp(marker.data());
  if (fd < 0) return fail(tmp);
  close(fd);
  // The first free number; making the folder is the test, so two callers
  // never get the same one.
  for (unsigned n = 1; n != 0; ++n) {
    std::string candidate = tmp + "/" + std::to_string(n);
    // Private: what goes in (a copy of the map page) is for us alone.
    if (plat::Files().CreatePrivateDir(candidate)) return kyWStr_C(kyUtf8ToWcs(candidate.c_str()).c_str());
    // A full disk or a quota is a failure, never the temporary folder
    // itself: callers empty what they get back.
    if (plat::LastError() != EEXIST) return fail(candidate);
  }
  return fail(tmp);
}

int32_t CProjectMgr::MakeRandomNumber(int n)
{
  // Seeded once from the system's random source: numbers drawn within one
  // second differ.
  static std::mt19937 generator{std::random_device{}()};
  if (n > 9) n = 9;
  int32_t sum = 0;
  int32_t scale = 1;
  for (int i = 0; i < n; ++i) {
    sum += int32_t(generator() % 10) * scale;
    if (i < 8) scale *= 10;
  }
  return sum;
}
