// System object, platform file wrappers and path splitter.
#include "kySys.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kyUnicode.h"
#include "platDirs.h"
#include "platFileOps.h"

namespace {

// Counts constructions and is not lowered by the destructor, so a second system object fails the
// check even after the first is gone.
std::atomic<int> g_sysCount{0};

const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

// Full path of the running program; empty when it cannot be read.
std::string ExecutablePath()
{
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0)
    return std::string();
  // readlink writes no NUL, so the length must come from its return value.
  return std::string(buf, static_cast<size_t>(n));
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path)
{
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder text with exactly one final separator, as a heap copy.
kyWChar* DupFolder(const std::string& utf8)
{
  std::u16string w = kyUtf8ToWcs(utf8.c_str());
  if (w.empty() || w.back() != kyPathSep)
    w.push_back(kyPathSep);
  return kyWcsDup(w.c_str());
}

// Copies a folder into a per-thread buffer unless it does not fit.
void FillFolderBuffer(kyWChar* buf, const std::string& utf8)
{
  std::u16string w = kyUtf8ToWcs(utf8.c_str());
  if (w.empty() || w.back() != kyPathSep)
    w.push_back(kyPathSep);
  // The NUL needs a place too: 1023 code units fit, 1024 do not. A folder that is too long leaves
  // the buffer's earlier text in place.
  if (w.size() >= static_cast<size_t>(kyModuleDirSize))
    return;
  kyMemCopy(buf, w.c_str(), (w.size() + 1) * sizeof(kyWChar));
}

std::string Utf8(const kyWChar* s) { return kyWcsToUtf8(s); }

}  // namespace

// ---- kySys_C --------------------------------------------------------------

kySys_C::kySys_C()
{
  // Only one system object may exist; the message names the module as the
  // system always has.
  if (g_sysCount.fetch_add(1) > 0)
    kyAssertFail("base\\kyUtil\\kySys\\sys", 38);
  Init();
}

kySys_C::~kySys_C()
{
  // Walks the addresses of the members, not their values, so that each pointer can be cleared
  // after its text is freed.
  for (kyWChar** s : {&m_date, &m_notice, &m_moduleName, &m_moduleDir, &m_reserved, &m_dataDir,
                      &m_stateDir}) {
    kyFree(*s);
    *s = nullptr;
  }
}

int kySys_C::GetCount() { return g_sysCount.load(); }

// May be called again: each text is freed before it is replaced, so pointers handed out by the
// getters do not survive a second call. Module name and folder keep their earlier values when the
// program's path cannot be read.
void kySys_C::Init()
{
  kyFree(m_date);
  kyFree(m_notice);
  m_date = kyWcsDup(u"2006/07/30");
  m_notice = kyWcsDup(u"kyUtil base library: strings, pools, text files and system helpers.");

  const std::string exe = ExecutablePath();
  if (IsRegularFile(exe)) {
    size_t slash = exe.rfind('/');
    // "/opt/ky/app" has its last slash at 7, giving the folder "/opt/ky/" and the name "app".
    std::string dir = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    if (!dir.empty()) {
      kyFree(m_moduleDir);
      m_moduleDir = kyWcsDup(kyUtf8ToWcs(dir.c_str()).c_str());
    }
    if (!name.empty()) {
      kyFree(m_moduleName);
      m_moduleName = kyWcsDup(kyUtf8ToWcs(name.c_str()).c_str());
    }
  }
  kyFree(m_dataDir);
  kyFree(m_stateDir);
  m_dataDir = DupFolder(plat::DataDir());
  m_stateDir = DupFolder(plat::StateDir());
}

// ---- Platform wrappers ----------------------------------------------------

const kyWChar* kyGetModuleDir()
{
  thread_local kyWChar buf[kyModuleDirSize] = {0};
  const std::string exe = ExecutablePath();
  if (IsRegularFile(exe)) {
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos)
      FillFolderBuffer(buf, exe.substr(0, slash + 1));
  }
  return buf;
}

const kyWChar* kyGetDataDir()
{
  thread_local kyWChar buf[kyModuleDirSize] = {0};
  FillFolderBuffer(buf, plat::DataDir());
  return buf;
}

const kyWChar* kyGetStateDir()
{
  thread_local kyWChar buf[kyModuleDirSize] = {0};
  FillFolderBuffer(buf, plat::StateDir());
  return buf;
}

int64_t kyClock()
{
  // The cast drops fractions: 1999.9 ms gives 1999.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               g_processStart)
      .count();
}

bool kyMakeDir(const kyWChar* path)
{
  // The process's umask narrows 0777. A missing parent folder makes the call fail.
  return path && *path && mkdir(Utf8(path).c_str(), 0777) == 0;
}

bool kyDeleteFile(const kyWChar* path)
{
  return path && *path && unlink(Utf8(path).c_str()) == 0;
}

bool kyRemoveDir(const kyWChar* path)
{
  return path && *path && rmdir(Utf8(path).c_str()) == 0;
}

FILE* kyFOpen(const kyWChar* path, const kyWChar* mode)
{
  if (!path || !*path || !mode || !*mode)
    return nullptr;
  std::string m;
  // Copying stops at the first comma, and 't' and non-ASCII units are dropped: "rt,ccs=UTF-8"
  // becomes "r". A mode with nothing left, such as "t", is refused below.
  for (const kyWChar* p = mode; *p && *p != u','; ++p)
    if (*p != u't' && *p < 0x80)
      m.push_back(static_cast<char>(*p));
  if (m.empty())
    return nullptr;
  // A file opened only for reading is a regular file: a FIFO or a device
  // would block or never end.
  if (m[0] == 'r' && m.find('+') == std::string::npos)
    return plat::FopenRegular(Utf8(path));
  return std::fopen(Utf8(path).c_str(), m.c_str());
}

int kyFClose(FILE* f) { return f ? std::fclose(f) : 0; }

// Puts the low byte first whatever the machine's byte order: bytes AC 20 give 0x20AC. The int
// result keeps the unit 0xFFFF apart from EOF. A lone last byte is consumed and reported as EOF.
int kyGetWc(FILE* f)
{
  if (!f)
    return EOF;
  int lo = std::getc(f);
  if (lo == EOF)
    return EOF;
  int hi = std::getc(f);
  if (hi == EOF)
    return EOF;
  return lo | (hi << 8);
}

int kyGetC(FILE* f) { return f ? std::getc(f) : EOF; }

// isDir and size are written only on success, so callers must test the result before using them.
// Links are followed.
bool kyFileStatus(const kyWChar* path, bool* isDir, uint64_t* size)
{
  if (!path || !*path)
    return false;
  struct stat st {};
  if (stat(Utf8(path).c_str(), &st) != 0)
    return false;
  if (isDir)
    *isDir = S_ISDIR(st.st_mode);
  if (size)
    *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// ---- kyPathSplit_C --------------------------------------------------------

kyPathSplit_C::kyPathSplit_C(const kyWChar* path, kyWChar separator)
    : m_separator(separator), m_path(kyWcsDup(path))
{
}

kyPathSplit_C::~kyPathSplit_C() { kyFree(m_path); }

bool kyPathSplit_C::IsDirectory() const
{
  bool dir = false;
  return kyFileStatus(m_path, &dir, nullptr) && dir;
}

bool kyPathSplit_C::IsFile() const
{
  bool dir = true;
  return kyFileStatus(m_path, &dir, nullptr) && !dir;
}

// Returns -1 without a separator, so adding 1 gives the start of the name in either case: 0 for
// "a.txt", and 4 for "a/b/c.txt" split at '/'.
int kyPathSplit_C::i_LastSeparator() const
{
  int last = -1;
  if (m_path)
    for (int i = 0; m_path[i]; ++i)
      if (m_path[i] == m_separator)
        last = i;
  return last;
}

int kyPathSplit_C::GetNameStart() const
{
  // Asks the file system on each call, so the answer can change while the stored path does not.
  if (!IsFile())
    return -1;
  return i_LastSeparator() + 1;
}

namespace {
// One buffer per thread for all splitter objects: a result lasts only until the next GetFileName
// or GetDirectory call on that thread, even through another object.
thread_local kyWChar g_splitBuf[kyPathSplitBufSize];
}

// Works on the text alone; unlike GetDirectory, it does not need the file to exist. A path ending
// in a separator gives "".
const kyWChar* kyPathSplit_C::GetFileName(bool withoutExtension) const
{
  if (!m_path || !*m_path)
    return nullptr;
  const kyWChar* name = m_path + (i_LastSeparator() + 1);
  int n = kyWcsLen(name);
  if (withoutExtension) {
    // Cut at the first dot; a name that starts with a dot (".profile") is kept whole.
    const kyWChar* dot = kyWcsChr(name, u'.');
    // "archive.tar.gz" is cut to "archive", not "archive.tar". The cut comes before the length
    // test, so a long name with a short stem still fits.
    if (dot && dot != name)
      n = static_cast<int>(dot - name);
  }
  if (n >= kyPathSplitBufSize)
    return nullptr;
  kyMemCopy(g_splitBuf, name, n * sizeof(kyWChar));
  g_splitBuf[n] = 0;
  return g_splitBuf;
}

const kyWChar* kyPathSplit_C::GetDirectory() const
{
  // The name's start equals the length of the folder part with its separator, so it serves as the
  // number of units to copy. -1 becomes 0, which gives "".
  int n = GetNameStart();
  if (n < 0)
    n = 0;
  if (n >= kyPathSplitBufSize)
    return nullptr;
  kyMemCopy(g_splitBuf, m_path, n * sizeof(kyWChar));
  g_splitBuf[n] = 0;
  return g_splitBuf;
}

uint32_t kyPathSplit_C::GetFileSize() const
{
  bool dir = false;
  uint64_t size = 0;
  if (!kyFileStatus(m_path, &dir, &size) || dir)
    return 0;
  // Sizes wrap at 4 GiB: a file of 5 GiB reports 1073741824.
  return static_cast<uint32_t>(size);
}
