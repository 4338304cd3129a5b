// kyJsonReader_C: turns JSON text into a kyJson_C tree.
//
// Used for the argument texts of recorded commands and for the answers and
// payloads of web pages and services. It is lenient in the manner of script
// source: comments and the full set of script white space are skipped, member
// names may stand in single quotes or without quotes, and it never gives up:
// each problem goes to the error list with its line and column, reading goes
// on, and the caller always receives a value. Only the first value of the text
// is read; whatever follows it (the ");" of a recorded call) is ignored.
//
// Nesting is capped at kMaxDepth containers: the answers come from outside, so
// a deeper text records kyJE_TooDeep and the reader returns what it had read.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "kyFormat.h"
#include "kyJson.h"
#include "kyMem.h"

enum kyJsonError : int32_t {
  kyJE_BadUnicodeEscape = 0,  // "Invalid Unicode escape sequence"
  kyJE_PastEnd = 1,           // "Tried to read past End of File"
  kyJE_ArrayEnd = 2,          // "Error reading Array, ] expected"
  kyJE_UnquotedName = 3,      // "Unquoted object names not allowed"
  kyJE_NameColon = 4,         // "Error reading Object, : expected after name"
  kyJE_ObjectEnd = 5,         // "Error reading Object, } expected"
  kyJE_NoValue = 6,           // "Could not find a valid Object value"
  kyJE_BadLiteral = 7,        // "Invalid unquoted string, or misspelled literal"
  kyJE_DuplicateName = 8,     // "Duplicate value name in Object"
  kyJE_TooDeep = 9,           // "Too deeply nested, reading stopped"
};

struct kyJsonErrorEntry_S {
  int32_t line;
  int32_t column;
  int32_t code;  // kyJsonError
};

// Character classes of the reader.
bool kyJsonIsWhitespace(kyWChar c);
bool kyJsonIsLineTerminator(kyWChar c);
bool kyJsonIsNumberStart(kyWChar c);
bool kyJsonIsNumberChar(kyWChar c);

class kyJsonReader_C {
public:
  static constexpr int kMaxDepth = 512;

  kyJsonReader_C();
  ~kyJsonReader_C();
  kyJsonReader_C(const kyJsonReader_C&) = delete;
  kyJsonReader_C& operator=(const kyJsonReader_C&) = delete;

  // Each returns a new value the caller deletes: the first value of the text,
  // or a value of type 0 when none was found. The error list keeps growing
  // over all texts a reader is given.
  kyJson_C* Parse(const kyWChar* text, int length);
  // Bytes widened through Windows-1252.
  kyJson_C* ParseA(const char* text, int length);
  kyJson_C* ParseAZ(const char* text);
  // From the stream's current position; the stream is left after the last
  // character the reader looked at.
  kyJson_C* ParseStreamA(std::istream& in);
  kyJson_C* ParseStreamW(std::basic_istream<char16_t>& in);

  int GetErrorCount() const { return (int)m_Errors.size(); }
  const std::vector<kyJsonErrorEntry_S>& GetErrors() const { return m_Errors; }
  // "<message> on line <n>, column <n>." per entry, separated by LF; a new
  // text released with kyFree.
  kyWChar* GetErrorText() const;
  static const kyWChar* GetErrorMessage(int code);

private:
  enum Source { SrcText, SrcStreamA, SrcStreamW };
  // NextChar switches.
  enum { NC_SkipWs = 1, NC_Escapes = 2, NC_Comments = 4, NC_Stay = 8 };
  enum Kind { KindNone = 0, KindString = 1, KindLiteral = 3, KindNumber = 4, KindArray = 6, KindObject = 7 };

  void i_Begin(Source src, int baseColumn);
  kyJson_C* i_Run();
  bool i_Fetchable(int64_t index);
  kyWChar i_At(int64_t index) const;

  void ReadChar();
  void Unget(int n);
  void NextChar(int flags);
  bool SkipComment();
  kyWChar ParseEscape();
  int ReadHex4();
  Kind PeekKind();
  kyJson_C* ParseValue();
  void ParseString(kyJson_C* v);
  void ParseNumber(kyJson_C* v);
  void ParseLiteral(kyJson_C* v);
  void ParseArray(kyJson_C* v);
  void ParseObject(kyJson_C* v);
  std::u16string ParseName();
  void AddError(kyJsonError code);

  std::vector<kyJsonErrorEntry_S> m_Errors;

  // Input. Positions index the text; the text source ends with one NUL after
  // the given characters. Stream characters are kept as they are fetched so
  // that stepping back never has to move the stream.
  Source m_eSrc = SrcText;
  const kyWChar* m_pText = nullptr;
  int64_t m_nLen = 0;
  std::u16string m_Buf;
  std::istream* m_pInA = nullptr;
  std::basic_istream<char16_t>* m_pInW = nullptr;
  int64_t m_nPos = -1;  // -1: nothing read yet
  int32_t m_nLine = 1;
  int32_t m_nCol = 0;
  int32_t m_nBaseCol = 0;  // column of the first character
  bool m_bEnd = false;

  kyWChar m_chRaw = 0;
  kyWChar m_chCur = 0;
  bool m_bEscaped = false;
  bool m_bUnquotedNames = true;
  bool m_bNoVTab = false;

  int m_nDepth = 0;
  bool m_bAbort = false;
};
