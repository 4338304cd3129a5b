// The receiving half of the logger's sentence format, apart from any port,
// thread or clock: bytes in, complete sentences out.
//
// A sentence is "$", the address and its comma-separated fields, optionally
// "*" and two hexadecimal digits of the XOR of the body, then CR or LF. A
// sentence whose checksum does not match, whose checksum digits are not
// hexadecimal, that has text after its checksum, or whose field would outgrow
// the field buffer is dropped; the next "$" starts afresh. A line that ends
// before its "*" counts as complete without its last field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kyAStr.h"

class LoggerFramer {
public:
  enum { kFieldBufferSize = 4352 };

  static bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

  // Consumes one byte; true when it completes a sentence, whose fields are
  // then readable until the next byte is pushed.
  bool Push(uint8_t b);
  // Every sentence the bytes complete, each as its list of fields.
  std::vector<std::vector<kyAStr_C>> Feed(const uint8_t* bytes, size_t n);

  // The completed sentence: field n counted from 1 (1 is the address), an
  // empty text outside it.
  int FieldCount() const { return static_cast<int>(m_fields.size()); }
  const kyAStr_C& Field(int n) const;
  const std::vector<kyAStr_C>& Fields() const { return m_fields; }
  // Hands the completed sentence's fields over, leaving none.
  std::vector<kyAStr_C> TakeFields();

  // Forgets any partial sentence.
  void Reset();

private:
  void i_AddField();

  int m_state = 0;
  int m_fieldLength = 0;
  uint8_t m_checksum = 0;
  uint8_t m_runningXor = 0;
  bool m_checksumRead = false;
  char m_fieldBuffer[kFieldBufferSize] = {};
  std::vector<kyAStr_C> m_fields;
};
