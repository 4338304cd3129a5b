/*
 * Gives command methods their common start and end, reads their JSON arguments and registers their
 * tables. cmdBeginResult and cmdEndResult bracket the work, and the latter passes the finished
 * result to the registry. The argument readers look members up through Member and turn a missing
 * one into an empty or zero value. RegisterCmdTable walks the getters that SetCmdObjGetter stored,
 * so these must be set before it runs.
 */
#include "cmdObj.h"

#include "cmdObjGetters.h"

namespace {

// Null covers missing args, a null name, a non-object and an absent member alike, so the readers
// need a single test.
const kyJson_C* Member(const kyJson_C* args, const kyWChar* name)
{
  if (!args || !name || args->GetType() != kyJT_Object)
    return nullptr;
  const kyJsonMap_T* map = args->GetObjectMap();
  auto it = map->find(std::u16string_view(name));
  return it == map->end() ? nullptr : it->second;
}

}  // namespace

void cmdBeginResult(CmdResult_S& r)
{
  r.status = CmdNotRun;
  r.result.ClearValue();
}

CmdResult_S* cmdEndResult(CmdResult_S& r, bool ok, bool report)
{
  r.status = ok ? CmdDone : CmdFailed;
  r.result.SetObject();
  r.result.SetMember(u"return", new kyJson_C(ok ? u"true" : u"false"));
  if (report)
    g_CmdRegistry()->SetResult(r.status, r.result);
  // The caller's own record, so it must outlive the call; cmdResult has only a local one and
  // returns it by value.
  return &r;
}

CmdResult_S cmdResult(bool ok, bool report)
{
  CmdResult_S r;
  cmdEndResult(r, ok, report);
  return r;
}

kyWStr_C cmdArgText(const kyJson_C* args, const kyWChar* name)
{
  const kyJson_C* m = Member(args, name);
  if (!m)
    return kyWStr_C();
  kyWChar* text = m->ToString(u"", false);
  kyWStr_C out(text);
  // ToString hands over a buffer the caller must free, here only after out was built from it.
  kyFree(text);
  return out;
}

std::vector<int64_t> cmdArgIdList(const kyJson_C* args, const kyWChar* name)
{
  std::vector<int64_t> ids;
  const kyJson_C* m = Member(args, name);
  if (m && m->GetType() == kyJT_Array)
    for (const kyJson_C* e : *m->GetArray())
      ids.push_back(e->ToInt64(0));
  return ids;
}

int cmdArgInt(const kyJson_C* args, const kyWChar* name)
{
  const kyJson_C* m = Member(args, name);
  if (!m)
    return 0;
  switch (m->GetType()) {
    case kyJT_Double:
    case kyJT_Int64:
    case kyJT_Literal: return static_cast<int>(m->ToInt64(0));
    case kyJT_String: {
      const std::u16string& s = *m->GetStdString();
      size_t i = 0;
      bool neg = false;
      if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        neg = s[i++] == u'-';
      if (i == s.size())
        return 0;
      // Held to the int range rather than wrapped.
      int64_t v = 0;
      for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
          return 0;
        // Growth stops past INT32_MAX, which keeps v well inside 64 bits, but the loop runs on so
        // that a later non-digit still gives 0. "99999999999" stops at 9999999999 and ends as
        // INT32_MAX; with a minus sign it ends as INT32_MIN.
        if (v <= INT32_MAX)
          v = v * 10 + (s[i] - u'0');
      }
      v = neg ? -v : v;
      return static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    }
    default: return 0;
  }
}

void cmdObj_V::RegisterOnce(bool& registered, int count, const kyCmdTableRow_S* rows)
{
  if (registered)
    return;
  g_CmdRegistry()->RegisterTable(count, rows);
  registered = true;
}

CmdObjGetters_S& cmdObjGetters()
{
  static CmdObjGetters_S getters;
  return getters;
}

void SetCmdObjGetter(cmdObjSlot slot, cmdObjGetter_T getter)
{
  CmdObjGetters_S& g = cmdObjGetters();
  switch (slot) {
    case cmdSlotProject: g.project = getter; break;
    case cmdSlotDevice: g.device = getter; break;
    case cmdSlotPhoto: g.photo = getter; break;
    case cmdSlotTrack: g.track = getter; break;
    case cmdSlotOptions: g.options = getter; break;
    case cmdSlotHelp: g.help = getter; break;
    case cmdSlotCount: break;
  }
}

void RegisterCmdTable()
{
  cmdObjGetters().ForEachEntry([](const auto& getter) {
    if (cmdObj_V* obj = getter())
      obj->RegisterCommands();
  });
}
