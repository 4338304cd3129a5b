/*
 * Maps command names to handlers, lets one command run at a time and keeps a text record that can
 * be replayed. Register stores entries under interned names; Dispatch interns the name it is
 * given, finds the entry by pointer, and runs the handler in a kyCmdScope_C or queues it until the
 * running count is back at zero. LogCall writes what PlayScript reads back through
 * kyScriptStream_C and ReadScriptLine, so writer and reader must keep the same record ending. The
 * script line buffer and the play-mode flag are shared by the whole process.
 */
#include "kyCmdRegistry.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "appUi.h"
#include "cmdObj.h"
#include "kyHash.h"
#include "kyJsonReader.h"
#include "kyPool.h"
#include "kyStrPool.h"
#include "kySys.h"
#include "resStrings.h"
#include "resource.h"

namespace {

constexpr uint32_t kBuckets = 512;
constexpr uint32_t kNameBlock = 4096;
constexpr uint32_t kEntryGrowth = 64;

// The table hashes and compares the pooled name pointers, never the text.
uint32_t EntryHash(const void* item)
{
  // On a 64-bit build the cast drops the upper half of the address. Two names may then hash alike,
  // which Match settles by comparing the full pointers.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<const kyCmdEntry_S*>(item)->name));
}
uint32_t KeyHash(const void* key)
{
  // Must give the same number as EntryHash for the same pooled pointer, or Find would look in
  // another bucket than the one Insert used.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}
bool Match(const void* item, const void* key)
{
  return static_cast<const kyCmdEntry_S*>(item)->name == key;
}
void* GetLink(const void* item)
{
  // The chain runs through the entry itself, so an entry can belong to one table only.
  return static_cast<const kyCmdEntry_S*>(item)->next;
}
void SetLink(void* item, void* link)
{
  static_cast<kyCmdEntry_S*>(item)->next = static_cast<kyCmdEntry_S*>(link);
}

// Creates the file and writes the byte-order mark.
FILE* CreateUtf16File(const kyWChar* path)
{
  if (!path || !*path)
    return nullptr;
  FILE* f = kyFOpen(path, u"wb");
  if (!f)
    return nullptr;
  static const unsigned char kMark[2] = {0xFF, 0xFE};
  std::fwrite(kMark, 1, 2, f);
  std::fflush(f);
  return f;
}

// The text's code units as UTF-16LE, every LF preceded by a CR, then a flush
// so that a crash keeps what was written.
void WriteUtf16(FILE* f, const std::u16string& text)
{
  std::string bytes;
  bytes.reserve(text.size() * 2 + 8);
  auto put = [&bytes](char16_t c) {
    // The low byte goes first by arithmetic, not by copying memory, so the file is little-endian
    // on any host.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  };
  for (char16_t c : text) {
    if (c == u'\n')
      put(u'\r');
    put(c);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
}

void AppendDouble(std::u16string& out, const kyJson_C& v)
{
  // to_chars ignores the locale, so the decimal sign is always a point, and it writes no closing
  // zero, hence the loop up to res.ptr. The longest shortest form of a double has 24 characters,
  // which fits the 32. Infinities and NaN are left to AppendText.
  const double d = v.ToDouble();
  if (!std::isfinite(d)) {
    v.AppendText(out, u"", true);
    return;
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  for (const char* p = buf; p < res.ptr; ++p)
    out += static_cast<char16_t>(*p);
}

void AppendArgText(std::u16string& out, const kyJson_C& v)
{
  // Arrays and objects are walked here instead of being handed to AppendText, so that doubles
  // nested at any depth also go through AppendDouble. An array of 0.5 and 2.25 gives " [ 0.5 ,
  // 2.25 ] ", an empty one " [  ] ".
  switch (v.GetType()) {
    case kyJT_Double: AppendDouble(out, v); return;
    case kyJT_Array: {
      out += u" [ ";
      bool first = true;
      for (const kyJson_C* e : *v.GetArray()) {
        if (!first) {
          out += u" , ";
          if (v.GetLineBreaks())
            out += u'\n';
        }
        first = false;
        AppendArgText(out, *e);
      }
      out += u" ] ";
      return;
    }
    case kyJT_Object: {
      out += u" { ";
      bool first = true;
      for (const auto& [name, member] : *v.GetObjectMap()) {
        if (!first) {
          out += u" , ";
          if (v.GetLineBreaks())
            out += u'\n';
        }
        first = false;
        kyJsonQuote(out, name);
        out += u" : ";
        AppendArgText(out, *member);
      }
      out += u" } ";
      return;
    }
    default: v.AppendText(out, u"", true); return;
  }
}

bool g_playMode = false;

}  // namespace

void kyCmdArgText(std::u16string& out, const kyJson_C* value)
{
  if (value)
    AppendArgText(out, *value);
}

// ---- kyScriptStream_C -------------------------------------------------------

kyScriptStream_C::~kyScriptStream_C()
{
  Close();
}

bool kyScriptStream_C::Open(const kyWChar* path)
{
  Close();
  if (!path || !*path)
    return false;
  // kyFOpen opens regular files only for reading.
  m_file = kyFOpen(path, u"rb");
  m_started = false;
  m_pending = -1;
  m_left = 0;
  struct stat st;
  // The size is taken from the open handle, not the path, so it belongs to the very file that will
  // be read. A file of exactly kyScriptFileMax bytes still passes.
  if (!m_file || ::fstat(::fileno(m_file), &st) != 0 || st.st_size > kyScriptFileMax) {
    Close();
    return false;
  }
  // A file that grows while it is replayed (the record file itself) ends.
  m_left = st.st_size;
  return true;
}

void kyScriptStream_C::Close()
{
  if (m_file)
    kyFClose(m_file);
  m_file = nullptr;
}

int kyScriptStream_C::i_Raw()
{
  // -1 means that nothing is held back. A unit put aside by Get comes out before the file is read
  // again.
  if (m_pending >= 0) {
    int c = m_pending;
    m_pending = -1;
    return c;
  }
  // Units take two bytes, so an odd last byte is never delivered: 5 bytes left give two units and
  // then the end.
  if (!m_file || m_left < 2)
    return -1;
  m_left -= 2;
  int c = kyGetWc(m_file);
  return c == EOF ? -1 : c;
}

int kyScriptStream_C::Get()
{
  int c = i_Raw();
  if (!m_started) {
    m_started = true;
    // Only the very first unit can be the mark; a later 0xFEFF is delivered like any other unit.
    if (c == 0xFEFF)
      c = i_Raw();
  }
  if (c == u'\r') {
    // One unit of look-ahead tells CR LF from a lone CR. For CR CR LF the first CR is returned and
    // the second held back; the next call joins that one with the LF. The caller thus sees CR, LF,
    // which is how ReadScriptLine knows the end of a record. At the end of the file next is -1,
    // which leaves nothing pending.
    int next = i_Raw();
    if (next == u'\n')
      return u'\n';
    m_pending = next;
  }
  return c;
}

// ---- kyCmdRegistry_C --------------------------------------------------------

kyCmdRegistry_C::kyCmdRegistry_C()
{
  m_table = new kyHashTable_C(EntryHash, KeyHash, Match, GetLink, SetLink, kBuckets, 0);
  m_names = new kyStrPool_C(kNameBlock);
  m_entries = new kyFixedPool_C(sizeof(kyCmdEntry_S), kEntryGrowth);
}

kyCmdRegistry_C::~kyCmdRegistry_C()
{
  CloseRecordFiles();
  delete m_sys;
  // The table is released before the pools, because it links entries that lie in m_entries and
  // whose names lie in m_names.
  m_table->Delete();
  m_names->Delete();
  m_entries->Destroy();
}

void kyCmdRegistry_C::OpenRecordFiles(const kyWChar* recordPath, const kyWChar* dumpPath)
{
  CloseRecordFiles();
  m_record = CreateUtf16File(recordPath);
  m_dump = CreateUtf16File(dumpPath);
  // Opening the files again keeps the system object already made, so pointers from GetSys stay
  // valid until the registry is destroyed.
  if (!m_sys)
    m_sys = new kySys_C;
}

void kyCmdRegistry_C::CloseRecordFiles()
{
  if (m_record)
    kyFClose(m_record);
  if (m_dump)
    kyFClose(m_dump);
  m_record = nullptr;
  m_dump = nullptr;
}

const kyWChar* kyCmdRegistry_C::i_Intern(const kyWChar* name)
{
  return m_names->Intern(name);
}

kyCmdEntry_S* kyCmdRegistry_C::i_Find(const kyWChar* pooledName) const
{
  return static_cast<kyCmdEntry_S*>(m_table->Find(pooledName));
}

bool kyCmdRegistry_C::Register(const kyWChar* name, kyCmdHandler_T handler)
{
  if (!name)
    return false;
  const kyWChar* pooled = i_Intern(name);
  if (i_Find(pooled))
    return false;
  auto* e = static_cast<kyCmdEntry_S*>(m_entries->Alloc());
  if (!e)
    return false;
  e->name = pooled;
  // A null handler is accepted: the name then counts as registered, and Dispatch answers true
  // without running anything.
  e->handler = handler;
  e->next = nullptr;
  if (!m_table->Insert(e)) {
    // The entry goes back to the pool, since no table refers to it and nothing else would release
    // it.
    m_entries->Free(e);
    return false;
  }
  return true;
}

void kyCmdRegistry_C::RegisterTable(int count, const kyCmdTableRow_S* rows)
{
  // Register's answer is ignored, so a duplicate row is passed over and the rows after it are
  // still registered.
  for (int i = 0; rows && i < count; ++i)
    Register(rows[i].name, rows[i].handler);
}

bool kyCmdRegistry_C::Dispatch(const kyWChar* name, kyJson_C* args)
{
  kyCmdEntry_S* e = i_Find(i_Intern(name));
  if (!e)
    return false;
  if (!e->handler)
    return true;
  // This also holds for a Dispatch made by the running command itself, not only for one arriving
  // through a pumped event: the handler has not run yet when true comes back.
  if (IsBusy()) {
    // The caller's value goes away when it returns: the queue keeps a copy.
    auto copy = std::make_shared<kyJson_C>(args ? *args : kyJson_C());
    // Remembers that the caller passed null, so the queued handler gets null too and not a pointer
    // to an empty value.
    const bool none = !args;
    kyCmdHandler_T handler = e->handler;
    // The job shares ownership of the copy because std::function needs a copyable target; the
    // value is freed with the last copy of the job.
    m_queue.push_back([handler, copy, none] { handler(none ? nullptr : copy.get()); });
    return true;
  }
  // The handler's method opens a scope of its own, which raises m_running from 1 to 2. The queue
  // is therefore not run until this outer scope ends. Entry cannot be refused here, as no command
  // is running.
  kyCmdScope_C run(this);
  e->handler(args);
  return true;
}

void kyCmdRegistry_C::RunOrQueue(std::function<void()> job)
{
  if (!job)
    return;
  if (IsBusy()) {
    m_queue.push_back(std::move(job));
    return;
  }
  kyCmdScope_C run(this);
  job();
}

bool kyCmdRegistry_C::BeginCommand()
{
  // The outermost command notes how many waits are already pumping; more than that later means an
  // event arrived inside a wait of the running command. With 0 at the start, a call during a wait
  // sees 1 > 0 and is refused, while one after the wait sees 0 and enters. A command started
  // inside an outer wait notes 1, so its own nested calls still enter.
  if (m_running == 0)
    m_pumpsAtStart = m_pumping;
  else if (m_pumping > m_pumpsAtStart)
    return false;
  ++m_running;
  return true;
}

void kyCmdRegistry_C::EndCommand()
{
  // Inner ends only lower the count; the queue runs when it reaches zero. The test for > 0 keeps
  // an unmatched call from making the count negative.
  if (m_running > 0 && --m_running == 0)
    i_RunQueued();
}

void kyCmdRegistry_C::i_RunQueued()
{
  // Each queued command is a command of its own; its end comes back here,
  // and this loop, not a nested one, takes the next.
  if (m_draining)
    return;
  m_draining = true;
  while (!m_queue.empty()) {
    // The job leaves the queue before it runs, so commands it queues line up behind those waiting
    // and GetQueuedCount leaves out the running one.
    std::function<void()> job = std::move(m_queue.front());
    m_queue.pop_front();
    // The count is zero at this point, so entry is not refused. The scope ends with each pass,
    // which brings EndCommand back to i_RunQueued, where m_draining turns it away.
    kyCmdScope_C run(this);
    job();
  }
  m_draining = false;
}

kyCmdScope_C::kyCmdScope_C(kyCmdRegistry_C* reg) : m_reg(reg), m_entered(reg->BeginCommand()) {}

kyCmdScope_C::kyCmdScope_C() : kyCmdScope_C(g_CmdRegistry()) {}

kyCmdScope_C::~kyCmdScope_C()
{
  // A refused scope never raised the count; ending it anyway would take away the running command's
  // share and could start the queue too early.
  if (m_entered)
    m_reg->EndCommand();
}

kyCmdPumpScope_C::kyCmdPumpScope_C()
{
  g_CmdRegistry()->BeginPump();
}

kyCmdPumpScope_C::~kyCmdPumpScope_C()
{
  g_CmdRegistry()->EndPump();
}

bool kyCmdRegistry_C::IsRegistered(const kyWChar* name)
{
  return name && i_Find(i_Intern(name)) != nullptr;
}

void kyCmdRegistry_C::LogCall(const kyWChar* name, const kyJson_C* args)
{
  if (!m_record)
    return;
  std::u16string line(name ? name : u"");
  line += u'(';
  kyCmdArgText(line, args);
  // WriteUtf16 puts one more CR before the LF, which makes the CR CR LF record ending. A call of
  // "undo" with null arguments becomes "undo();" followed by 0D 0D 0A.
  line += u");\r\n";
  WriteUtf16(m_record, line);
}

void kyCmdRegistry_C::SetResult(int status, const kyJson_C& result)
{
  m_lastStatus = status;
  m_lastResult = result;
}

namespace {

// The record being replayed. It grows to the longest record read and is
// released when the replay ends.
std::u16string g_scriptLine;

}  // namespace

bool kyCmdRegistry_C::ReadScriptLine(kyScriptStream_C& in, const kyWChar** name, const kyWChar** args,
                                     int maxUnits, bool* tooLong)
{
  std::u16string& line = g_scriptLine;
  line.clear();
  if (tooLong)
    *tooLong = false;
  int64_t count = 0;     // characters of the record, stored or not
  int64_t argStart = -1; // index after the first "("
  bool afterCr = false;
  for (;;) {
    int c = in.Get();
    // The end of the file also closes a record, so a last record without its line ending is still
    // returned.
    if (c < 0)
      break;
    if (c == u'\n') {
      // An LF without a CR before it is dropped and not counted, so line breaks inside an argument
      // text join up again.
      if (afterCr)
        break;
      continue;
    }
    if (c == u'\r') {
      afterCr = true;
      continue;
    }
    afterCr = false;
    kyWChar stored = static_cast<kyWChar>(c);
    if (c == u'(' && argStart < 0) {
      // The first "(" is replaced by a zero, so one buffer holds two texts. "undo();" gives count
      // 7 and argStart 5: the name reads "undo", the arguments ");". Later brackets belong to the
      // arguments and stay.
      stored = 0;
      argStart = count + 1;
    }
    // Past the limit the rest of the record is read and counted, not kept.
    if (count < maxUnits)
      line.push_back(stored);
    ++count;
  }
  if (count > maxUnits) {
    if (tooLong)
      *tooLong = true;
    return false;
  }
  if (argStart < 0 || count <= argStart)
    return false;
  // Both pointers lead into g_scriptLine, so the next call, even one made by a nested replay,
  // makes them invalid.
  if (name)
    *name = line.c_str();
  if (args)
    *args = line.c_str() + argStart;
  return true;
}

void kyCmdRegistry_C::PlayScript(const kyWChar* path)
{
  kyScriptStream_C in;
  if (!in.Open(path)) {
    // A named script that replays nothing must not look like one that ran.
    if (path && *path) {
      kyWStr_C text;
      LoadResString(IDS_SCRIPT_UNREADABLE, text);
      FillName(text, path);
      AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
    }
    return;
  }
  const kyWChar* name = nullptr;
  const kyWChar* args = nullptr;
  bool tooLong = false;
  while (ReadScriptLine(in, &name, &args, m_scriptRecordMax, &tooLong)) {
    // The handler may replay or record; copy the record out of the shared buffer.
    std::u16string n(name);
    std::u16string a(args);
    kyJsonReader_C reader;
    kyJson_C* value = reader.Parse(a.c_str(), static_cast<int>(a.size()));
    Dispatch(n.c_str(), value);
    // The value belongs to this loop. If Dispatch queued the command, the queue holds its own
    // copy, so deleting it here does not affect the later run.
    delete value;
  }
  g_scriptLine = std::u16string();
  // The records after it would run against another state than the recorded
  // run's, so the replay stops; the user learns why it stopped early.
  if (tooLong) {
    kyWStr_C text;
    LoadResString(IDS_SCRIPT_RECORD_TOO_LONG, text);
    FillName(text, path);
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
  }
}

void kyCmdRegistry_C::DumpText(const kyWChar* text)
{
  // Without a dump file the text goes into the record file; with neither open it is dropped.
  FILE* f = m_dump ? m_dump : m_record;
  if (!f)
    return;
  std::u16string line(text ? text : u"");
  line += u'\n';
  WriteUtf16(f, line);
}

kyCmdRegistry_C* g_CmdRegistry()
{
  static kyCmdRegistry_C registry;
  return &registry;
}

void SetPlayMode(bool on)
{
  g_playMode = on;
}

bool IsPlayMode()
{
  return g_playMode;
}
