// Text files in UTF-16LE with a byte-order mark, or UTF-8 with or without one.
//
// Files are opened untranslated; the line-end rules are ours: writing UTF-16
// puts CR before every LF (a CR LF in the text becomes CR CR LF on disk, and
// the command record file relies on that), UTF-8 is written as it stands.
// Reading detects the mark and hands out UTF-16 code units, by unit or by
// line; UTF-8 files are decoded.
#pragma once

#include <cstdio>

#include "kyMem.h"
#include "kyUnicode.h"

// Text encoding of a kyUniFile_C.
enum kyTextEnc {
  kyTextEncDetect = 0,  // reading only: from the byte-order mark
  kyTextEncUtf8 = 1,    // UTF-8 without mark (never detected when reading)
  kyTextEncUtf8Bom = 2, // UTF-8 after EF BB BF; files without any mark read as this
  kyTextEncUtf16 = 3,   // UTF-16LE after FF FE; CR LF for every LF on writing
};

// Open modes.
enum { kyUniFileRead = 1, kyUniFileWrite = 2 };

// Capacity of ReadLine's per-thread buffer: 8191 code units and a NUL.
constexpr int kyUniLineSize = 8192;

class kyUniFile_C {
public:
  kyUniFile_C() = default;
  ~kyUniFile_C();
  kyUniFile_C(const kyUniFile_C&) = delete;
  kyUniFile_C& operator=(const kyUniFile_C&) = delete;

  // mode 1 reads (encoding 0 detects; a detected encoding that differs from a
  // non-zero request fails), any other mode writes (creates or truncates the
  // file and writes the mark; encoding 0 is refused). With exclusive set a
  // write open fails when the file exists. False when already open.
  bool Open(const kyWChar* path, int mode, int encoding, bool exclusive = false);
  // Closes the stream; false when a write failed or the close itself failed.
  bool Close();

  // The next UTF-16 code unit; 0 at the end of the file (also when a single
  // byte is left); 0xFFFF when not open for reading.
  kyWChar ReadChar();
  // Reads up to the next LF (consumed, not stored; a CR before it is kept),
  // at most 8191 code units per call; a longer line comes in pieces. *out is
  // the per-thread line buffer, overwritten by the next call. Returns the
  // count; -1 at the end of the file (*out ""), -1 with *out NULL when not
  // open for reading.
  int ReadLine(const kyWChar** out);
  // True once a read met the end of the file.
  bool IsEof() const { return m_eof; }

  // Writes n code units; returns n, or -1 when not open for writing.
  int Write(const kyWChar* text, int n);
  // Writes one code unit (see the encodings); false when not open for writing.
  bool WriteChar(kyWChar c);

  bool IsOpen() const { return m_open; }
  int GetMode() const { return m_mode; }
  int GetEncoding() const { return m_encoding; }

private:
  bool i_Reading() const { return m_open && m_mode == kyUniFileRead; }
  bool i_Writing() const { return m_open && m_mode != kyUniFileRead; }
  // Next code unit, or -1 at the end of the file.
  int i_NextUnit();
  // Bytes of one code unit in the file's encoding; a high surrogate waits
  // for its partner in UTF-8 files.
  int i_Encode(kyWChar c, kyUtf8* out);
  void i_Put(const kyUtf8* bytes, size_t n);

  bool m_open = false;
  int m_mode = 0;
  int m_encoding = 0;
  FILE* m_file = nullptr;

  bool m_eof = false;
  bool m_writeFailed = false;
  int m_unget = -1;         // a code unit handed back by ReadLine
  kyWChar m_pendingLow = 0; // second half of a decoded supplementary character
  kyWChar m_pendingHigh = 0; // UTF-8 writing: high surrogate awaiting its low
  kyUtf8Decoder_C m_decoder;
};
