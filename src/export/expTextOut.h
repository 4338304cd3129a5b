// The text buffer the exchange-format writers fill. By default it holds the
// whole text until Save, as the writers' tests read it; once streaming, the
// text goes out to a temporary file beside the target in pieces and Save
// puts it in place as every saved file is (plat::FileSaver), so a long track
// never sits in memory whole and a failed export never leaves a half-written
// file in its place.
// The bytes on disk are the same either way.
#pragma once

#include <cstdint>
#include <string>

#include "kyTextBuf.h"
#include "platSaveFile.h"
#include "uniFile.h"

class expTextOut_C : public kyTextBuf_C {
public:
  // Text held before it is written out while streaming, in code units.
  static constexpr int kFlushUnits = 1 << 16;

  expTextOut_C() = default;
  // Removes the temporary file of a stream that was never saved.
  ~expTextOut_C();
  expTextOut_C(const expTextOut_C&) = delete;
  expTextOut_C& operator=(const expTextOut_C&) = delete;

  // Streams from now on (the text held so far included) to a temporary file
  // beside path, in encoding 1, 2 or 3. False, still holding everything in
  // memory, when no temporary file could be made or a stream is under way.
  bool StreamTo(const kyWChar* path, int encoding);
  bool IsStreaming() const { return m_file.IsOpen(); }

  // As kyTextBuf_C::Append; while streaming, a full buffer is written out
  // (a failed write shows at Save).
  bool Append(const kyWChar* text, int n = 0);

  // The stream's own target and encoding are used while streaming, else
  // kyTextBuf_C::SaveToFile. True when the file was written and holds at
  // least one code unit (an empty text leaves a file with only its mark).
  bool Save(const kyWChar* path, int encoding);

private:
  void i_WriteOut();
  void i_Discard();

  kyUniFile_C m_file;
  plat::FileSaver m_saver;
  int64_t m_written = 0;
};
