// The wide string.
#include "kyWStr.h"

#include <cstring>
#include <string>
#include <vector>

// Builds and edits a UTF-16 string whose buffer is sized to its text. Edits that change the length
// put the result together apart from the old text, in a new buffer handed to i_Take or in a
// std::u16string handed to Assign, while MakeLower and MakeSearchKey write in place. Assign
// measures its source up to the NUL, whereas AssignN takes the length it is given.
kyWChar* kyWcsAlloc(int n)
{
  if (n < 0) n = 0;
  // The sum is made in size_t, so the extra unit for the NUL cannot overflow int.
  kyWChar* p = (kyWChar*)kyAlloc(((size_t)n + 1) * sizeof(kyWChar));
  if (p) p[0] = 0;
  return p;
}

// ---- Construction and assignment ------------------------------------------

kyWStr_C::kyWStr_C(const kyWChar* s)
{
  int n = kyWcsLen(s);
  if (n > 0) i_Set(s, n);
}

kyWStr_C::kyWStr_C(const char* s) : kyWStr_C((s && *s) ? (const kyWChar*)kyStrToWcs(s) : nullptr) {}

kyWStr_C::kyWStr_C(const kyWStr_C& other) : kyWStr_C(other.len > 0 ? other.buf : nullptr) {}

kyWStr_C& kyWStr_C::operator=(const kyWStr_C& other)
{
  AssignStr(other);
  return *this;
}

kyWStr_C& kyWStr_C::operator=(const kyWChar* s)
{
  Assign(s);
  return *this;
}

void kyWStr_C::Assign(const kyWChar* s)
{
  // A buffer that cannot be allocated leaves the string empty.
  if (!i_Set(s, kyWcsLen(s))) Empty();
}

void kyWStr_C::AssignStr(const kyWStr_C& other)
{
  if (this == &other) return;
  Assign(other.GetBuffer());
}

void kyWStr_C::AssignN(const kyWChar* s, int n)
{
  if (!s || n < 0) n = 0;
  // The copy is finished before i_Take is called, so s may point into this string's own buffer, as
  // it does in TrimRight and in Mid assigned back.
  kyWChar* p = kyWcsAlloc(n);
  if (p) {
    kyWcsNCopy(p, s, n);
    p[n] = 0;
  }
  i_Take(p, n);
}

// ---- Changing operations --------------------------------------------------

void kyWStr_C::Append(const kyWChar* s)
{
  i_Append(s, kyWcsLen(s));
}

void kyWStr_C::AppendStr(const kyWStr_C& other)
{
  if (other.len <= 0) return;
  Append(other.GetBuffer());
}

void kyWStr_C::AppendChar(kyWChar c)
{
  if (c == 0) return;
  const kyWChar one[2] = {c, 0};
  Append(one);
}

int kyWStr_C::FormatArgs(const kyWChar* fmt, const kyFmtArg* args, int nArgs)
{
  // A result that cannot be allocated leaves the string empty.
  if (!i_Format([&](std::u16string& s) { kyFormatAppendW(s, fmt, args, nArgs); })) Empty();
  return len;
}

void kyWStr_C::Replace(const kyWChar* oldText, const kyWChar* newText)
{
  int oldLen = kyWcsLen(oldText);
  // An empty oldText must be refused, since the search below would then never move forward.
  if (oldLen == 0 || len <= 0) return;
  int newLen = kyWcsLen(newText);
  std::vector<int> pos;
  // Searching resumes behind each match, so "aa" is found once in "aaa", at 0.
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, at + oldLen)) pos.push_back(at);
  if (pos.empty()) return;
  // Turning "," into ", " in "a,b,c" gives 5 + 2 * (2 - 1) = 7 units.
  long long total = (long long)len + (long long)pos.size() * (newLen - oldLen);
  if (total <= 0) {
    Empty();
    return;
  }
  kyWChar* p = kyWcsAlloc((int)total);
  // Without memory for the result the old text stays unchanged.
  if (!p) return;
  kyWChar* d = p;
  int from = 0;
  // Each round copies the text between two matches and then newText; what follows the last match
  // is copied after the loop.
  for (int at : pos) {
    std::memcpy(d, buf + from, (size_t)(at - from) * sizeof(kyWChar));
    d += at - from;
    if (newLen) std::memcpy(d, newText, (size_t)newLen * sizeof(kyWChar));
    d += newLen;
    from = at + oldLen;
  }
  std::memcpy(d, buf + from, (size_t)(len - from) * sizeof(kyWChar));
  d += len - from;
  *d = 0;
  i_Take(p, (int)total);
}

void kyWStr_C::TrimLeft(kyWChar c)
{
  if (len <= 0) return;
  int i = 0;
  while (i < len && buf[i] == c) ++i;
  if (i == 0) return;
  if (i == len) {
    Empty();
    return;
  }
  Assign(buf + i);
}

void kyWStr_C::TrimRight(kyWChar c)
{
  if (len <= 0) return;
  int n = len;
  while (n > 0 && buf[n - 1] == c) --n;
  if (n == len) return;
  if (n == 0) {
    Empty();
    return;
  }
  AssignN(buf, n);
}

void kyWStr_C::Trim(kyWChar c)
{
  TrimLeft(c);
  TrimRight(c);
}

void kyWStr_C::MakeLower()
{
  for (int i = 0; i < len; ++i) buf[i] = kyWToLower(buf[i]);
}

void kyWStr_C::MakeSearchKey()
{
  for (int i = 0; i < len; ++i) buf[i] = kyFoldSearchChar(buf[i]);
}

void kyWStr_C::EscapeHtml()
{
  if (len <= 0) return;
  std::u16string out;
  bool changed = false;
  for (int i = 0; i < len; ++i) {
    kyWChar c = buf[i];
    switch (c) {
      case u'\n': out += u"<br />"; changed = true; break;
      case u'<': out += u"&lt;"; changed = true; break;
      case u'>': out += u"&gt;"; changed = true; break;
      // Nothing is added for a CR, but changed must be set or the shorter result would be thrown
      // away.
      case u'\r': changed = true; break;
      default: out += c;
    }
  }
  // A text of nothing but CRs is left as it is.
  if (!changed || out.empty()) return;
  Assign(out.c_str());
}

void kyWStr_C::StripTags()
{
  // Without a '>' no tag can be closed, so there is nothing to convert.
  if (len <= 0 || !kyWcsChr(buf, u'>')) return;
  std::u16string out;
  for (int i = 0; i < len; ++i) {
    kyWChar c = buf[i];
    if (c == u'<') {
      int j = i + 1;
      while (j < len && buf[j] != u'>') ++j;
      if (j == len) {
        // An unclosed tag stays as it is.
        out.append(buf + i, (size_t)(len - i));
        break;
      }
      // A whole tag gives one CR LF, so "a<b>c" becomes "a", CR LF, "c".
      out += u"\r\n";
      // Leaves i on the '>', which the loop's own step then passes; otherwise it would add a
      // second CR LF.
      i = j;
    } else if (c == u'>') {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  if (out.empty())
    Empty();
  else
    Assign(out.c_str());
}

void kyWStr_C::EscapeJs()
{
  if (len <= 0) return;
  // The order matters: "x" CR LF is cut to "x", but "x" LF CR loses only the CR, and its LF is
  // then escaped.
  int n = len;
  while (n > 0 && buf[n - 1] == u'\n') --n;
  while (n > 0 && buf[n - 1] == u'\r') --n;
  std::u16string out;
  out.reserve((size_t)n + 8);
  for (int i = 0; i < n; ++i) {
    kyWChar c = buf[i];
    switch (c) {
      case u'\t': out += u"\\t"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'"': out += u"\\\""; break;
      case u'\'': out += u"\\'"; break;
      case u'\\': out += u"\\\\"; break;
      // '<' and the two line separators could end an inline script or a
      // string literal; the escaped forms keep the value of the string.
      case u'<': out += u"\\x3C"; break;
      case 0x2028: out += u"\\u2028"; break;
      case 0x2029: out += u"\\u2029"; break;
      default: out += c;
    }
  }
  // Each escape is longer than the unit it replaces, so an equal size with nothing trimmed means
  // that the text is unchanged.
  if (n == len && (int)out.size() == len) return;
  if (out.empty())
    Empty();
  else
    Assign(out.c_str());
}

// ---- Queries --------------------------------------------------------------

int kyWStr_C::Find(const kyWChar* part, int start) const
{
  return i_Find(part, start);
}

kyWStr_C kyWStr_C::Mid(int start, int count) const
{
  kyWStr_C r;
  if (start < 0) start = 0;
  if (start >= len) return r;
  // A count below 1 means up to the end: on "hello", Mid(1, 0) gives "ello" and Mid(3, 10) gives
  // "lo".
  if (count < 1 || count > len - start) count = len - start;
  r.AssignN(buf + start, count);
  return r;
}

int kyWStr_C::ToInt() const
{
  return len > 0 ? kyWcsToInt(buf) : 0;
}

int kyWStr_C::Split(const kyWChar* separators, kyWChar**& tokens) const
{
  if (len <= 0 || !separators || !*separators) return 0;
  return i_Tokens(tokens, i_SpansAny(separators));
}

bool kyWStr_C::operator==(const kyWStr_C& other) const
{
  return len == other.len && kyWcsEqual(GetBuffer(), other.GetBuffer());
}

bool kyWStr_C::operator==(const kyWChar* s) const
{
  // NULL compares equal to an empty string.
  return kyWcsEqual(GetBuffer(), s ? s : u"");
}
