// ZIP archives of project folders, over minizip.
//
// The writer makes the archive through a plat::FileSaver: it takes the
// target's place only when every entry was written and the archive closed
// cleanly, so a failed write leaves an earlier archive whole.
// Entry names are written with '/' and flagged as UTF-8.
//
// The reader takes '\' and '/' alike as separators and extracts an entry only
// below the target folder: names that are absolute or hold a ".." part are
// refused. Files are written through a temporary file beside their target.
#pragma once

#include <cstdint>

#include "kyPath.h"
#include "platSaveFile.h"

class prjZipWriter_C {
public:
  prjZipWriter_C() = default;
  ~prjZipWriter_C() { Abort(); }
  prjZipWriter_C(const prjZipWriter_C&) = delete;
  prjZipWriter_C& operator=(const prjZipWriter_C&) = delete;

  // Starts a new archive that will replace path; false when the temporary
  // file cannot be made.
  bool Create(const kyWChar* path);
  // A folder entry ("name/").
  bool AddFolder(const kyWChar* name);
  // A file entry with the content of the source file.
  bool AddFile(const kyWChar* name, const kyWChar* sourcePath);
  // Finishes the archive and puts it in place; false when anything since
  // Create failed (the target is then untouched and the temporary file gone).
  bool Close();
  // Drops an unfinished archive.
  void Abort();

  bool IsOpen() const { return m_zip != nullptr; }
  // False once any step failed.
  bool IsGood() const { return m_good; }

private:
  void* m_zip = nullptr;
  bool m_good = false;
  plat::FileSaver m_saver;
};

class prjZipReader_C {
public:
  prjZipReader_C() = default;
  ~prjZipReader_C() { Close(); }
  prjZipReader_C(const prjZipReader_C&) = delete;
  prjZipReader_C& operator=(const prjZipReader_C&) = delete;

  // False when the file is not a readable ZIP archive. The archive comment
  // may take all of the format's 65,535 bytes.
  bool Open(const kyWChar* path);
  void Close();
  int GetCount() const { return m_count; }
  // Makes entry i (0-based) the current one; false when it cannot be read.
  bool GoTo(int i);
  // The current entry's stored name (UTF-8 names decoded, others taken as
  // Latin-1), separators as stored.
  const kyWStr_C& GetName() const { return m_name; }
  bool IsFolder() const;
  // The current entry's size as its record claims it; extraction writes no more.
  uint64_t GetSize() const { return m_size; }
  // Extracts the current entry under its stored name below folder (making
  // the folders on the way); false when the name is refused or the entry
  // cannot be written whole (a damaged entry leaves nothing behind).
  bool ExtractCurrent(const kyWChar* folder);
  // Whether the last ExtractCurrent failed in writing below the folder rather
  // than in reading the entry; LastError() then says why.
  bool WriteFailed() const { return m_writeFailed; }

private:
  void* m_unz = nullptr;
  // The end of the view of an archive with a long comment (see Open).
  uint64_t m_viewEnd = 0;
  int m_count = 0;
  int m_current = -1;
  kyWStr_C m_name;
  uint64_t m_size = 0;
  bool m_writeFailed = false;
};
