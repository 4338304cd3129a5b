// Fuzzes the route text reader of the destinations (the text comes from
// destination files of other people) with the input as UTF-16LE code units.
//
// Checked beyond "no crash": no more routes than the text opens groups, and
// when every route name read has balanced parentheses, writing the routes
// and reading them again gives the same names.
#include <cstdint>
#include <string>
#include <vector>

#include "CDestMgr.h"
#include "fuzz_check.h"

namespace {

std::vector<std::u16string> Names(CDestMgr& mgr)
{
  std::vector<CDestRoute*> routes;
  mgr.GetRoutes(routes);
  std::vector<std::u16string> names;
  for (CDestRoute* r : routes) {
    names.push_back(r->GetName().GetBuffer());
    mgr.DeleteRoute(r);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::u16string text = fuzzcheck::Utf16UpToNul(data, size);
  // No project is open: points find no destination, routes keep their names.
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  mgr.ParseRouteInfo(text.c_str());
  std::vector<CDestRoute*> routes;
  mgr.GetRoutes(routes);
  size_t opens = 0;
  for (char16_t c : text)
    opens += c == u'(';
  Check(routes.size() <= opens);
  bool balanced = true;
  for (CDestRoute* r : routes) {
    Check(r->Points().empty());
    balanced = balanced && CDestRoute::IsBalanced(r->GetName().GetBuffer());
  }
  const kyWStr_C written = mgr.BuildRouteInfo();
  const std::vector<std::u16string> first = Names(mgr);
  if (balanced) {
    mgr.ParseRouteInfo(written.GetBuffer());
    Check(Names(mgr) == first);
  }
  Names(mgr);
  return 0;
}
