#include "debugLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "kyCmdRegistry.h"
#include "kySys.h"
#include "platProcess.h"

DebugLogFile_C::~DebugLogFile_C()
{
  m_file.Close();
}

bool DebugLogFile_C::Open(const kyWChar* path)
{
  m_file.Close();
  // The trace of the program's steps is the user's alone from the start.
  if (!m_file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary |
                             CStdioFile::modePrivate | CStdioFileEx::modeWriteUnicode))
    return false;
  Write(u">> Start debug dumping\n");
  return true;
}

void DebugLogFile_C::Close()
{
  if (!m_file.IsOpen())
    return;
  Write(u">> End of debug dumping\n");
  m_file.Close();
}

void DebugLogFile_C::Write(const kyWChar* text)
{
  if (!m_file.IsOpen() || !text)
    return;
  std::u16string out;
  for (const kyWChar* p = text; *p; ++p) {
    if (*p == u'\n')
      out += u'\r';
    out += *p;
  }
  // A failed write or flush ends this write only.
  if (m_file.WriteString(out.c_str()))
    std::fflush(m_file.m_pStream);
}

// ---- The process's trace file -----------------------------------------------

namespace {

std::once_flag g_openOnce;
DebugLogFile_C* g_log = nullptr;
bool g_closed = false;

}  // namespace

kyWStr_C DebugLogPath()
{
  kySys_C* sys = g_CmdRegistry()->GetSys();
  kyWStr_C path(sys && sys->GetStateDir() ? sys->GetStateDir() : kyGetStateDir());
  if (path.IsEmpty() || path.GetAt(path.GetLength() - 1) != kyPathSep)
    path.AppendChar(kyPathSep);
  path.Append(u"debug.log");
  return path;
}

DebugLogFile_C* g_DebugLog()
{
  std::call_once(g_openOnce, [] {
    g_log = new DebugLogFile_C;
    g_log->Open(DebugLogPath().GetBuffer());
    std::atexit(CloseDebugLog);
  });
  return g_closed ? nullptr : g_log;
}

void WriteDebugLog(const kyWChar* text)
{
  if (DebugLogFile_C* log = g_DebugLog())
    log->Write(text);
}

void CloseDebugLog()
{
  // A trace after the end must not start a new file over this run's log.
  std::call_once(g_openOnce, [] {});
  if (g_closed)
    return;
  g_closed = true;
  if (g_log) {
    g_log->Close();
    delete g_log;
    g_log = nullptr;
  }
}

void TraceToDebugLog(const kyWChar* text)
{
  WriteDebugLog(text);
}

void TraceOwnThreads(const kyWChar* when)
{
  // Only into this run's log: a run that traced nothing (a second instance
  // leaving the running one's files alone) starts none for this.
  if (!g_log || g_closed)
    return;
  std::string names;
  for (const std::string& name : plat::OwnThreadsRunning())
    names += (names.empty() ? "" : ", ") + name;
  kyWStr_C line(u">>Threads of ours running ");
  line.Append(when);
  line.Append(u": ");
  line.Append(kyWStr_C(names.empty() ? "none" : names.c_str()).GetBuffer());
  line.Append(u"\n");
  WriteDebugLog(line.GetBuffer());
}
