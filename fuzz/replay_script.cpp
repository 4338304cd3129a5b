// Fuzzes the command replay reader with the input as a play file (a script of
// command records), read record by record as a replay does and played
// through a registry whose commands note their calls.
//
// Checked beyond "no crash":
// - records stay within the record limit and hold no line end;
// - playing the file calls the registered commands with the records the
//   reader gives, in order;
// - a record written back by the recorder replays as the same name and the
//   same argument text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appUi.h"
#include "cmdObj.h"
#include "fuzz_check.h"
#include "kyCmdRegistry.h"
#include "kyJsonReader.h"
#include "kyUnicode.h"

namespace {

// The record limit the fuzzer plays with: small enough for its inputs to
// pass it, so the refusal of a too long record is exercised too.
constexpr int kRecordMax = 8191;

std::vector<std::u16string> g_calls;

CmdResult_S Note(kyJson_C* args)
{
  std::u16string text;
  kyCmdArgText(text, args);
  g_calls.push_back(text);
  return CmdResult_S();
}

std::string TempPath(const char* what)
{
  return "/tmp/mirelta-fuzz-replay-" + std::to_string(getpid()) + what;
}

struct Record {
  std::u16string name;
  std::u16string args;
};

std::vector<Record> ReadAll(const std::u16string& path)
{
  std::vector<Record> out;
  kyScriptStream_C in;
  Check(in.Open(path.c_str()));
  const kyWChar* name = nullptr;
  const kyWChar* args = nullptr;
  while (kyCmdRegistry_C::ReadScriptLine(in, &name, &args, kRecordMax)) {
    const std::u16string n(name), a(args);
    Check(n.size() + 1 + a.size() <= size_t(kRecordMax));
    Check(n.find_first_of(u"\r\n") == std::u16string::npos && a.find_first_of(u"\r\n") == std::u16string::npos);
    out.push_back({n, a});
  }
  return out;
}

// The argument text of a record as a command would see it.
std::u16string ArgText(const std::u16string& args)
{
  kyJsonReader_C reader;
  kyJson_C* value = reader.Parse(args.c_str(), int(args.size()));
  std::u16string text;
  kyCmdArgText(text, value);
  delete value;
  return text;
}

// Line breaks inside the argument text are lost on the way through a file.
std::u16string NoBreaks(std::u16string s)
{
  std::u16string out;
  for (char16_t c : s)
    if (c != u'\n') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  const std::string script = TempPath(".play"), record = TempPath(".rec");
  FILE* f = std::fopen(script.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string scriptW = kyUtf8ToWcs(script.c_str()), recordW = kyUtf8ToWcs(record.c_str());

  const std::vector<Record> records = ReadAll(scriptW);

  // Playing calls exactly the registered names, with the same records.
  // One registry for the process: it makes the process's one system object.
  static kyCmdRegistry_C registry;
  for (const char16_t* name : {u"a", u"newProject", u"undo", u""}) registry.Register(name, Note);
  registry.SetScriptRecordMax(kRecordMax);
  g_calls.clear();
  // A too long record ends the replay with one message. The interface stays
  // installed for the recording below too: the process has no other.
  static ScriptedUi_C ui;
  SetAppUi(&ui);
  ui.ClearShown();
  registry.PlayScript(scriptW.c_str());
  Check(ui.GetShown().size() <= 1);
  std::vector<std::u16string> expected;
  for (const Record& r : records)
    if (registry.IsRegistered(r.name.c_str())) expected.push_back(ArgText(r.args));
  Check(g_calls == expected);

  // Recorded again, the records replay the same: the name, then the
  // argument text as the command saw it, without its line breaks.
  registry.OpenRecordFiles(recordW.c_str(), nullptr);
  std::vector<Record> written;
  for (const Record& r : records) {
    kyJsonReader_C reader;
    kyJson_C* value = reader.Parse(r.args.c_str(), int(r.args.size()));
    std::u16string text;
    kyCmdArgText(text, value);
    const Record w{r.name, NoBreaks(text) + u");"};
    // Only records that still fit the limit can come back.
    if (w.name.size() + 1 + w.args.size() <= size_t(kRecordMax)) {
      registry.LogCall(r.name.c_str(), value);
      written.push_back(w);
    }
    delete value;
  }
  registry.CloseRecordFiles();
  const std::vector<Record> back = ReadAll(recordW);
  Check(back.size() == written.size());
  for (size_t i = 0; i < back.size(); ++i) Check(back[i].name == written[i].name && back[i].args == written[i].args);
  std::remove(script.c_str());
  std::remove(record.c_str());
  return 0;
}
