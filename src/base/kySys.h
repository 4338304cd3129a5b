// The system object, thin wrappers over the platform's file calls, and the
// path splitter.
//
// The program folder of the original design is split in two here: read-only
// data (templates, resources) come from the data folder, and files the
// program writes beside itself (trace log, start-up marker, command record)
// go to the state folder. Folder texts end with kyPathSep.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kyMem.h"
#include "kyPath.h"

// Capacity of the per-thread folder buffers (kyGetModuleDir and friends).
constexpr int kyModuleDirSize = 1024;
// Capacity of kyPathSplit_C's per-thread name buffer.
constexpr int kyPathSplitBufSize = 512;

// The one system object of the process: learns at start-up where the running
// program lives. A second one is a failed internal check.
class kySys_C {
public:
  kySys_C();
  ~kySys_C();
  kySys_C(const kySys_C&) = delete;
  kySys_C& operator=(const kySys_C&) = delete;

  void Init();

  const kyWChar* GetDate() const { return m_date; }
  const kyWChar* GetNotice() const { return m_notice; }
  // File name of the running program; NULL when its path cannot be read.
  const kyWChar* GetModuleName() const { return m_moduleName; }
  // Folder of the running program with a final separator; NULL when unknown.
  const kyWChar* GetModuleDir() const { return m_moduleDir; }
  // Read-only data folder, with a final separator.
  const kyWChar* GetDataDir() const { return m_dataDir; }
  // Writable folder for the files the program keeps beside itself, with a
  // final separator.
  const kyWChar* GetStateDir() const { return m_stateDir; }

  // How many system objects have been constructed in this process.
  static int GetCount();

private:
  kyWChar* m_date = nullptr;
  kyWChar* m_notice = nullptr;
  kyWChar* m_moduleName = nullptr;
  kyWChar* m_moduleDir = nullptr;
  kyWChar* m_reserved = nullptr;
  kyWChar* m_dataDir = nullptr;
  kyWChar* m_stateDir = nullptr;
};

// ---- Platform wrappers ----------------------------------------------------
// Paths cross to the system as UTF-8.

// Folder of the running program, with a final separator, in a per-thread
// buffer of kyModuleDirSize code units; left as it was when the program's
// path cannot be read.
const kyWChar* kyGetModuleDir();
// Data and state folders (see kySys_C), each in its own per-thread buffer of
// kyModuleDirSize code units, with a final separator. The state folder is
// created when missing.
const kyWChar* kyGetDataDir();
const kyWChar* kyGetStateDir();

// Milliseconds of a monotonic clock since the process started.
int64_t kyClock();
// Creates one folder; false also when it exists already.
bool kyMakeDir(const kyWChar* path);
// Deletes a file (never a folder).
bool kyDeleteFile(const kyWChar* path);
// Removes an empty folder.
bool kyRemoveDir(const kyWChar* path);
// fopen with a wide path and mode. Streams are always untranslated: a 't' in
// the mode is ignored, as is any ",ccs=" part.
FILE* kyFOpen(const kyWChar* path, const kyWChar* mode);
// fclose; 0 on success, NULL streams are ignored.
int kyFClose(FILE* f);
// The next UTF-16LE code unit or byte of a stream; EOF at the end.
int kyGetWc(FILE* f);
int kyGetC(FILE* f);

// File status: false for NULL, empty or missing paths. isDir and size may be
// NULL.
bool kyFileStatus(const kyWChar* path, bool* isDir, uint64_t* size);

// ---- Path splitter --------------------------------------------------------

// A copy of a path and questions about it.
class kyPathSplit_C {
public:
  explicit kyPathSplit_C(const kyWChar* path, kyWChar separator = kyPathSep);
  ~kyPathSplit_C();
  kyPathSplit_C(const kyPathSplit_C&) = delete;
  kyPathSplit_C& operator=(const kyPathSplit_C&) = delete;

  bool IsDirectory() const;
  bool IsFile() const;
  // -1 unless the path names an existing file; else the index just after the
  // last separator (0 when there is none).
  int GetNameStart() const;
  // The part after the last separator (the whole path without one), cut at
  // its first dot when withoutExtension is set unless the dot comes first.
  // Per-thread buffer shared with GetDirectory; NULL for an empty path and
  // for a result of kyPathSplitBufSize or more code units.
  const kyWChar* GetFileName(bool withoutExtension) const;
  // The path up to and including its last separator; "" when the path is not
  // an existing file or has no separator; NULL when too long for the buffer.
  const kyWChar* GetDirectory() const;
  // Low 32 bits of the file's size; 0 for folders and missing files.
  uint32_t GetFileSize() const;

  const kyWChar* GetPath() const { return m_path; }

private:
  int i_LastSeparator() const;

  uint32_t m_separator;
  kyWChar* m_path;
};
