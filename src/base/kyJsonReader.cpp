// JSON reader: a recursive-descent reader over UTF-16 text that notes every
// problem and reads on.
#include "kyJsonReader.h"

#include <cstring>
#include <utility>

#include "kyFormat.h"

namespace {

// Indexed directly by the kyJsonError codes, so the order here must match that enum; a code added
// there needs its text at the same index here.
const kyWChar* const kMessages[] = {
  u"Invalid Unicode escape sequence",
  u"Tried to read past End of File",
  u"Error reading Array, ] expected",
  u"Unquoted object names not allowed",
  u"Error reading Object, : expected after name",
  u"Error reading Object, } expected",
  u"Could not find a valid Object value",
  u"Invalid unquoted string, or misspelled literal",
  u"Duplicate value name in Object",
  u"Too deeply nested, reading stopped",
};

// The white-space test that ends an unquoted name: the Unicode white space
// characters, fixed so that the result never depends on the process locale.
bool IsNameSpace(kyWChar c)
{
  // This set differs from kyJsonIsWhitespace: 0x85 and the line terminators end an unquoted name,
  // while 0x180E does not and stays part of the name.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Signed 64-bit decimal of a leading sign and digits, stopping at the first
// other character and holding to the limits.
int64_t RunToInt64(const std::string& run)
{
  size_t i = 0;
  bool neg = false;
  if (i < run.size() && (run[i] == '-' || run[i] == '+')) neg = run[i++] == '-';
  uint64_t mag = 0;
  // The negative range reaches one further than the positive one, so the limit on the magnitude
  // depends on the sign.
  const uint64_t limit = neg ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
  bool over = false;
  for (; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
    unsigned d = (unsigned)(run[i] - '0');
    // Tests whether mag * 10 + d would pass the limit without computing it, since the product
    // could wrap. For the positive limit 9223372036854775807 and mag 922337203685477580, a next
    // digit 7 gives a bound of 922337203685477580 and passes; a digit 8 gives 922337203685477579
    // and sets over. From then on the remaining digits are only stepped over.
    if (over || mag > (limit - d) / 10) {
      over = true;
      continue;
    }
    mag = mag * 10 + d;
  }
  if (over) return neg ? INT64_MIN : INT64_MAX;
  // The magnitude 2^63 does not fit a positive int64_t, so it cannot be cast and negated like the
  // others and is returned as INT64_MIN directly. A run with no digits, such as "-", ends here as
  // 0.
  if (neg) return mag == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)mag;
  return (int64_t)mag;
}

}  // namespace

// Line terminators are left out and have their own test; NextChar checks both when it skips white
// space.
bool kyJsonIsWhitespace(kyWChar c)
{
  switch (c) {
    case 0x0009: case 0x000B: case 0x000C: case 0x0020: case 0x00A0: case 0x1680:
    case 0x180E: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

bool kyJsonIsLineTerminator(kyWChar c)
{
  return c == 0x000A || c == 0x000D || c == 0x2028 || c == 0x2029;
}

bool kyJsonIsNumberStart(kyWChar c)
{
  return (c >= u'0' && c <= u'9') || c == u'-';
}

// A character class, not a number grammar: ParseNumber gathers the whole run first, so "1-2" is
// taken as one run and RunToInt64 makes 1 of it by stopping at the second sign.
bool kyJsonIsNumberChar(kyWChar c)
{
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' ||
         c == u'e';
}

// ---- Public entries --------------------------------------------------------

kyJsonReader_C::kyJsonReader_C() = default;
kyJsonReader_C::~kyJsonReader_C() = default;

kyJson_C* kyJsonReader_C::Parse(const kyWChar* text, int length)
{
  // Must come first, because i_Begin clears the text pointer and length set below. With base
  // column 0 the first line counts its columns from 0, whereas later lines count from 1; the
  // stream entries count from 1 on every line.
  i_Begin(SrcText, 0);
  m_pText = text;
  // A NULL text or a length of zero or less becomes length 0. i_At then answers NUL without
  // touching the pointer, and the result is a type 0 value with kyJE_NoValue recorded.
  m_nLen = (text && length > 0) ? length : 0;
  return i_Run();
}

kyJson_C* kyJsonReader_C::ParseA(const char* text, int length)
{
  i_Begin(SrcText, 0);
  // The widened copy ends with the NUL the reader sees last; nothing beyond
  // the given bytes is read.
  if (text && length > 0) {
    m_Buf.resize((size_t)length);
    for (int i = 0; i < length; ++i) m_Buf[(size_t)i] = kyCp1252ToWChar((unsigned char)text[i]);
  }
  // The text now points into m_Buf, so the buffer must not change until ParseValue is done; i_Run
  // clears it only afterwards.
  m_pText = m_Buf.data();
  m_nLen = (int64_t)m_Buf.size();
  return i_Run();
}

kyJson_C* kyJsonReader_C::ParseAZ(const char* text)
{
  return ParseA(text, text ? (int)std::strlen(text) : 0);
}

kyJson_C* kyJsonReader_C::ParseStreamA(std::istream& in)
{
  i_Begin(SrcStreamA, 1);
  m_pInA = &in;
  return i_Run();
}

kyJson_C* kyJsonReader_C::ParseStreamW(std::basic_istream<char16_t>& in)
{
  i_Begin(SrcStreamW, 1);
  m_pInW = &in;
  return i_Run();
}

const kyWChar* kyJsonReader_C::GetErrorMessage(int code)
{
  if (code < 0 || code >= (int)(sizeof(kMessages) / sizeof(kMessages[0]))) return u"";
  return kMessages[code];
}

kyWChar* kyJsonReader_C::GetErrorText() const
{
  std::u16string s;
  for (size_t i = 0; i < m_Errors.size(); ++i) {
    if (i) s += u'\n';
    const kyJsonErrorEntry_S& e = m_Errors[i];
    const kyFmtArg args[] = {kyFmtMake(GetErrorMessage(e.code)), kyFmtMake(e.line),
                             kyFmtMake(e.column)};
    kyFormatAppendW(s, u"%s on line %d, column %d.", args, 3);
  }
  kyWChar* r = (kyWChar*)kyAlloc((s.size() + 1) * sizeof(kyWChar));
  if (!r) return nullptr;
  if (!s.empty()) std::memcpy(r, s.data(), s.size() * sizeof(kyWChar));
  r[s.size()] = 0;
  return r;
}

// ---- Input -----------------------------------------------------------------

void kyJsonReader_C::i_Begin(Source src, int baseColumn)
{
  m_eSrc = src;
  m_pText = nullptr;
  m_nLen = 0;
  m_Buf.clear();
  m_pInA = nullptr;
  m_pInW = nullptr;
  m_nPos = -1;
  m_nLine = 1;
  m_nBaseCol = baseColumn;
  m_nCol = baseColumn;
  m_bEnd = false;
  m_bEscaped = false;
  m_nDepth = 0;
  m_bAbort = false;
}

kyJson_C* kyJsonReader_C::i_Run()
{
  // The whole tree is built in this call. The error list is left alone by the clean-up below, so
  // it can still be queried afterwards.
  kyJson_C* v = ParseValue();
  // Keep no pointer into the caller's text or stream.
  m_pText = nullptr;
  m_nLen = 0;
  m_Buf.clear();
  m_Buf.shrink_to_fit();
  m_pInA = nullptr;
  m_pInW = nullptr;
  return v;
}

bool kyJsonReader_C::i_Fetchable(int64_t index)
{
  // Index m_nLen itself counts as fetchable and reads as the closing NUL. A stream has no such
  // position: its end shows as a failed fetch.
  if (m_eSrc == SrcText) return index <= m_nLen;
  // Pulls from the stream only up to the wanted index. Characters stepped back over are still in
  // m_Buf and are delivered again without another read.
  while (index >= (int64_t)m_Buf.size()) {
    if (m_eSrc == SrcStreamA) {
      char c;
      if (!m_pInA || !m_pInA->get(c)) return false;
      m_Buf += kyCp1252ToWChar((unsigned char)c);
    } else {
      char16_t c;
      if (!m_pInW || !m_pInW->get(c)) return false;
      m_Buf += c;
    }
  }
  return true;
}

kyWChar kyJsonReader_C::i_At(int64_t index) const
{
  if (index < 0) return 0;
  if (m_eSrc == SrcText) return index < m_nLen ? m_pText[index] : 0;
  return index < (int64_t)m_Buf.size() ? m_Buf[(size_t)index] : 0;
}

void kyJsonReader_C::ReadChar()
{
  // Meeting the end once is normal and silent: the failed fetch below sets m_bEnd and gives a raw
  // 0. Only a further read after that is recorded as an error.
  if (m_bEnd) {
    AddError(kyJE_PastEnd);
    return;
  }
  const int64_t next = m_nPos + 1;
  if (!i_Fetchable(next)) {
    m_bEnd = true;
    m_chRaw = 0;
    return;
  }
  // The position of the new character follows from the one before it: only an LF starts a new
  // line, so a CR alone just advances the column.
  if (m_nPos < 0) {
    m_nLine = 1;
    m_nCol = m_nBaseCol;
  } else if (i_At(m_nPos) == u'\n') {
    ++m_nLine;
    m_nCol = 1;
  } else {
    ++m_nCol;
  }
  m_nPos = next;
  m_chRaw = i_At(m_nPos);
}

// Steps back n reads and restores line and column as ReadChar had them, so that errors recorded
// later still point to the right place.
void kyJsonReader_C::Unget(int n)
{
  if (n <= 0) return;
  if (m_bEnd) {
    // The fetch that found the end did not move: stepping back over it lands
    // on the last character fetched.
    m_bEnd = false;
    --n;
  }
  for (; n > 0 && m_nPos >= 0; --n) {
    const int64_t prev = m_nPos - 1;
    if (prev < 0) {
      // Position -1 is the state before the first character; the next ReadChar sets the base
      // column again.
      m_nCol = m_nBaseCol;
    } else if (i_At(prev) == u'\n') {
      // Going back onto an LF returns to the end of the previous line, whose length is not stored,
      // so its start is searched for. In "ab\nc" with base column 0, stepping back from c finds no
      // earlier LF and gives column 0 + 2 = 2, the same as when the LF was first read.
      --m_nLine;
      int64_t lf = prev - 1;
      while (lf >= 0 && i_At(lf) != u'\n') --lf;
      m_nCol = (int32_t)(lf < 0 ? m_nBaseCol + prev : prev - lf);
    } else {
      --m_nCol;
    }
    m_nPos = prev;
  }
  m_chRaw = i_At(m_nPos);
}

// Moves to the next character the parser should see. m_chRaw is the character in the source,
// m_chCur the decoded one, and m_bEscaped tells an escaped quote from a closing one, as both
// arrive with the same code. NC_Stay examines the current raw character again instead of reading a
// new one.
void kyJsonReader_C::NextChar(int flags)
{
  if (!(flags & NC_Stay)) ReadChar();
  m_bEscaped = false;
  for (;;) {
    if ((flags & NC_SkipWs) && (kyJsonIsWhitespace(m_chRaw) || kyJsonIsLineTerminator(m_chRaw))) {
      ReadChar();
      continue;
    }
    // Loops back after each comment, so any mix of white space and comments is skipped before a
    // character is delivered.
    if ((flags & NC_Comments) && SkipComment()) continue;
    if ((flags & NC_Escapes) && m_chRaw == u'\\') {
      const kyWChar c = ParseEscape();
      if (c) {
        m_chCur = c;
        m_bEscaped = true;
        return;
      }
    }
    break;
  }
  m_chCur = m_chRaw;
}

bool kyJsonReader_C::SkipComment()
{
  if (m_chRaw != u'/') return false;
  ReadChar();
  if (m_chRaw == u'*') {
    ReadChar();
    while (m_chRaw != 0) {
      if (m_chRaw == u'*') {
        ReadChar();
        if (m_chRaw == u'/') {
          ReadChar();
          break;
        }
        continue;
      }
      ReadChar();
    }
    return true;
  }
  if (m_chRaw == u'/') {
    ReadChar();
    while (m_chRaw != 0 && !kyJsonIsLineTerminator(m_chRaw)) ReadChar();
    while (kyJsonIsLineTerminator(m_chRaw)) ReadChar();
    return true;
  }
  // A slash that opens no comment is an ordinary character, so the look-ahead is undone and the
  // raw character is the slash again.
  Unget(1);
  return false;
}

// Entered with the raw character on the backslash. On success the input stays on the last
// character of the escape, so the next ReadChar moves past it. A result of 0 means no known
// escape: the input is back on the backslash, which NextChar delivers as plain text, and "\q"
// stays two characters.
kyWChar kyJsonReader_C::ParseEscape()
{
  ReadChar();
  switch (m_chRaw) {
    case u'"': return 0x22;
    case u'/': return 0x2F;
    case u'\\': return 0x5C;
    case u'b': return 0x08;
    case u'f': return 0x0C;
    case u'n': return 0x0A;
    case u'r': return 0x0D;
    case u't': return 0x09;
    case u'v':
      if (!m_bNoVTab) return 0x0B;
      break;
    case u'u': {
      const int v = ReadHex4();
      // Each escape yields one UTF-16 code unit, so a character outside the basic plane comes from
      // two escapes in a row, one per surrogate.
      if (v > 0) return (kyWChar)v;
      // Not an escape after all: the backslash stands for itself and the
      // characters after it are read again as plain text.
      AddError(kyJE_BadUnicodeEscape);
      Unget(2);
      return u'\\';
    }
    default: break;
  }
  Unget(1);
  return 0;
}

// The four hex digits after \u. On failure the input is left on the first
// character after the u. The value 0 is refused as well: a NUL would end the
// text wherever the value is used as a NUL-terminated string.
int kyJsonReader_C::ReadHex4()
{
  int v = 0;
  for (int k = 0; k < 4; ++k) {
    ReadChar();
    const int d = kyHexDigitValue(m_chRaw);
    if (d < 0) {
      // The failing character is number k + 1 of the sequence, so k steps back reach the first
      // one. ParseEscape relies on this position when it steps back two more to the backslash.
      Unget(k);
      return -1;
    }
    v = v * 16 + d;
  }
  if (v == 0) {
    Unget(3);
    return -1;
  }
  return v;
}

// ---- Values ----------------------------------------------------------------

kyJsonReader_C::Kind kyJsonReader_C::PeekKind()
{
  // Reads past the current character first, so the caller must still stand on the "[", "," or ":"
  // before the value, or at the start of the text.
  NextChar(NC_SkipWs | NC_Comments);
  switch (m_chCur) {
    case u'"': return KindString;
    case u'[': return KindArray;
    case u'{': return KindObject;
    case u't':
    case u'f':
    case u'n': return KindLiteral;
    default: return kyJsonIsNumberStart(m_chCur) ? KindNumber : KindNone;
  }
}

// The caller owns the result, which keeps type 0 when nothing could be read. After a value was
// read, m_chCur is on the first character behind it that is neither white space nor comment; the
// container loops test that character for a separator or closing bracket.
kyJson_C* kyJsonReader_C::ParseValue()
{
  const Kind kind = PeekKind();
  kyJson_C* v = new kyJson_C;
  switch (kind) {
    case KindNone: AddError(kyJE_NoValue); break;
    case KindString: ParseString(v); break;
    case KindLiteral: ParseLiteral(v); break;
    case KindNumber: ParseNumber(v); break;
    case KindArray:
    case KindObject:
      // m_nDepth counts the containers open around this one, so 512 nested levels are read and the
      // 513th is refused. The limit bounds the recursion and with it the call stack. m_bAbort then
      // makes every enclosing container return at once without recording follow-up errors.
      if (m_nDepth >= kMaxDepth) {
        AddError(kyJE_TooDeep);
        m_bAbort = true;
        break;
      }
      ++m_nDepth;
      if (kind == KindArray)
        ParseArray(v);
      else
        ParseObject(v);
      --m_nDepth;
      break;
  }
  return v;
}

void kyJsonReader_C::ParseString(kyJson_C* v)
{
  std::u16string s;
  for (;;) {
    // Only escapes are interpreted here: white space, line breaks and "//" between the quotes
    // belong to the text. Skipping resumes once the closing quote is passed.
    NextChar(NC_Escapes);
    if (!m_bEscaped && (m_chCur == u'"' || m_chCur == 0)) break;
    s += m_chCur;
  }
  NextChar(NC_SkipWs | NC_Comments);
  v->SetStdString(std::move(s));
}

void kyJsonReader_C::ParseNumber(kyJson_C* v)
{
  std::string run;
  bool isDouble = false;
  while (kyJsonIsNumberChar(m_chCur)) {
    const char c = (char)m_chCur;
    // A point or exponent makes the value a double, even for "1.0". Everything else stays a 64-bit
    // integer and keeps digits that a double would round away.
    if (c == '.' || c == 'e' || c == 'E') isDouble = true;
    run += c;
    NextChar(0);
  }
  // The loop above has already read the character after the run. Without NC_Stay the comma in
  // "1,2" would be lost.
  NextChar(NC_SkipWs | NC_Comments | NC_Stay);
  if (isDouble)
    v->SetDouble(kyAtoF(run.c_str()));
  else
    v->SetInt64(RunToInt64(run));
}

void kyJsonReader_C::ParseLiteral(kyJson_C* v)
{
  const char16_t* rest;
  kyJsonLiteral lit;
  switch (m_chCur) {
    case u't': rest = u"rue"; lit = kyJL_True; break;
    case u'f': rest = u"alse"; lit = kyJL_False; break;
    // PeekKind sends only t, f or n here, so this case is the n of null.
    default: rest = u"ull"; lit = kyJL_Null; break;
  }
  for (; *rest; ++rest) {
    NextChar(0);
    if (m_chCur != *rest) {
      AddError(kyJE_BadLiteral);
      // The value keeps type 0 and m_chCur stays on the character that did not match, where the
      // caller goes on.
      return;
    }
  }
  v->SetLiteral(lit);
  NextChar(NC_SkipWs | NC_Comments);
}

void kyJsonReader_C::ParseArray(kyJson_C* v)
{
  v->SetArray();
  while (!m_bEnd) {
    kyJson_C* e = ParseValue();
    // Elements without a value are dropped instead of stored, so later ones move up: "[1,,3]"
    // gives two elements. Append takes over the element; a dropped one is deleted here.
    if (e->GetType() != kyJT_None) {
      v->Append(e);
    } else {
      // After the depth cap the element is simply what could not be read.
      if (!m_bAbort) AddError(kyJE_NoValue);
      delete e;
    }
    if (m_bAbort) return;
    if (m_chCur != u',') break;
  }
  if (m_chCur == u']')
    NextChar(NC_SkipWs | NC_Comments);
  else
    AddError(kyJE_ArrayEnd);
}

void kyJsonReader_C::ParseObject(kyJson_C* v)
{
  v->SetObject();
  while (!m_bEnd) {
    // Steps over the opening brace or the comma. The test for the closing brace follows at once,
    // so "{}" and a trailing comma as in "{a:1,}" are accepted without an error.
    NextChar(NC_SkipWs | NC_Comments);
    if (m_chCur == u'}') {
      NextChar(NC_SkipWs | NC_Comments);
      return;
    }
    const std::u16string name = ParseName();
    if (m_chCur != u':') {
      AddError(kyJE_NameColon);
      return;
    }
    kyJson_C* m = ParseValue();
    if (m_bAbort) {
      // Keep the part of the member that was read before the cut.
      if (m->GetType() == kyJT_None || !v->InsertMember(name, m)) delete m;
      return;
    }
    // The first member of a name wins: "{a:1,a:2}" keeps 1, and the refused value still belongs to
    // this method. Unlike in arrays, a member whose value could not be read is kept, with type 0.
    if (!v->InsertMember(name, m)) {
      AddError(kyJE_DuplicateName);
      delete m;
    }
    if (m_chCur == u',') continue;
    if (m_chCur != u'}') AddError(kyJE_ObjectEnd);
    NextChar(NC_SkipWs | NC_Comments);
    return;
  }
}

std::u16string kyJsonReader_C::ParseName()
{
  std::u16string name;
  if (m_chCur == u'"' || m_chCur == u'\'') {
    const kyWChar quote = m_chCur;
    for (;;) {
      NextChar(NC_Escapes);
      if (!m_bEscaped && (m_chCur == quote || m_chCur == 0)) break;
      name += m_chCur;
    }
    // If the text ended before the closing quote, m_chCur stays 0 and ParseObject reports the
    // missing colon.
    if (m_chCur == quote) NextChar(NC_SkipWs | NC_Comments);
    return name;
  }
  // The error is only noted; the name is read all the same.
  if (!m_bUnquotedNames) AddError(kyJE_UnquotedName);
  for (;;) {
    if (!m_bEscaped) {
      if (m_chCur == u':' || m_chCur == 0) break;
      if (IsNameSpace(m_chCur)) {
        NextChar(NC_SkipWs | NC_Comments);
        break;
      }
    }
    name += m_chCur;
    NextChar(NC_Escapes);
  }
  return name;
}

// Records the position of the last character fetched, so a caller that also steps back must choose
// the order: ParseEscape calls this before its Unget, and the error points just behind the u.
void kyJsonReader_C::AddError(kyJsonError code)
{
  m_Errors.push_back({m_nLine, m_nCol, (int32_t)code});
}
