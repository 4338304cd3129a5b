// A buffered standard text file and its encoding-aware extension, which
// writes UTF-16LE text with a byte-order mark (the trace log, generated web
// pages) or 8-bit text in a chosen code page, and reads both.
//
// CStdioFile stands in for the application framework's class of that name:
// the same open flags and the same fopen-mode rules, but errors come back as
// results (a CFileError out of Open, false from the string calls) instead of
// exceptions. Every stream is untranslated; line ends are the caller's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kyMem.h"
#include "kyWStr.h"

// Why an open failed (stands in for the framework's file exception).
struct CFileError {
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    diskFull = 14,
  };
  int m_cause = none;
  int m_osError = 0;  // errno
};

class CStdioFile {
public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    // Own flag: a file of the program's own (mode 0600 from the start, never
    // through a link, regular files only).
    modePrivate = 0x40000,
  };

  CStdioFile() = default;
  virtual ~CStdioFile();
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // modeCreate truncates unless modeNoTruncate; without modeCreate the file
  // must exist, and a write-only open appends. False with err filled on
  // failure; false also when already open.
  virtual bool Open(const kyWChar* path, unsigned flags, CFileError* err = nullptr);
  // The text's UTF-16LE code units, untranslated.
  virtual bool WriteString(const kyWChar* text);
  // One line of UTF-16LE code units up to LF; the LF is dropped. False at the
  // end of the file.
  virtual bool ReadString(kyWStr_C& out);

  // False when the close reported an error (buffered data not written).
  bool Close();
  bool IsOpen() const { return m_pStream != nullptr; }
  // Untranslated write; false when not every byte was written.
  bool Write(const void* data, size_t n);
  uint64_t GetLength() const;
  uint64_t GetPosition() const;

  FILE* m_pStream = nullptr;
};

class CStdioFileEx : public CStdioFile {
public:
  // Own flag: WriteString writes UTF-16LE with a byte-order mark.
  static constexpr unsigned modeWriteUnicode = 0x20000;
  // Code page -1: the system's ANSI code page, Windows-1252 here.
  static constexpr int kSystemAnsiCodePage = 1252;
  static constexpr int kCodePageUtf8 = 65001;

  CStdioFileEx() = default;
  // Opens at once; IsOpen() tells whether that worked.
  CStdioFileEx(const kyWChar* path, unsigned flags);
  ~CStdioFileEx() override;

  bool Open(const kyWChar* path, unsigned flags, CFileError* err = nullptr) override;
  bool WriteString(const kyWChar* text) override;
  bool ReadString(kyWStr_C& out) override;

  // Characters in the file: bytes, or (bytes - 2) / 2 for a UTF-16LE file
  // opened for reading; 0 when closed.
  uint64_t GetTextLength() const;
  void SetFileCodePage(int codePage) { m_nFileCodePage = codePage; }
  int GetFileCodePage() const { return m_nFileCodePage; }
  bool IsUnicodeText() const { return m_bIsUnicodeText; }
  unsigned GetOpenFlags() const { return m_nFlags; }

  // A read open in text mode of a file that starts with FF FE becomes a
  // binary open; returns the adjusted flags (also stored).
  unsigned ProcessFlags(const kyWChar* path, unsigned& flags);

  // The code page of the user's locale (65001 for UTF-8, 1252, 28591, 28605,
  // 20127); 0 when it cannot be told.
  static int GetUserAnsiCodePage();
  // True when the file starts with FF FE.
  static bool IsFileUnicode(const kyWChar* path);
  // Conversions between 8-bit text and UTF-16 for code pages 65001, 1252,
  // 28591 and 20127 (-1 is 1252). The output is cleared first; the capacity
  // counts the terminator. Return the count without the terminator, 0 on
  // failure (unknown code page, too small an output).
  static int MultiToWide(const char* bytes, kyWChar* out, int capacity, int codePage);
  // Characters the code page cannot hold become "#"; a letter followed by a
  // combining accent is written precomposed when the code page has it.
  static int WideToMulti(const kyWChar* wide, char* out, int capacity, int codePage);
  // Bytes WideToMulti needs, terminator included; 0 for an unknown code page.
  static int GetRequiredMultiByteLength(const kyWChar* wide, int codePage);

protected:
  bool m_bIsUnicodeText = false;
  unsigned m_nFlags = 0;
  int m_nFileCodePage = -1;
};
