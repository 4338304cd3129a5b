// The formatting engine (first cut: copies the template).
#include "kyFormat.h"

int kyFormatAppendW(std::u16string& out, const kyWChar* fmt, const kyFmtArg*, int)
{
  size_t n = out.size();
  if (fmt) out += fmt;
  return (int)(out.size() - n);
}

int kyFormatAppendA(std::string& out, const char* fmt, const kyFmtArg*, int)
{
  size_t n = out.size();
  if (fmt) out += fmt;
  return (int)(out.size() - n);
}

namespace kyfmt {
void AppendUtf8(std::string& out, const kyWChar* s, int n)
{
  if (!s) return;
  for (int i = 0; n < 0 ? s[i] != 0 : i < n; ++i) out += (char)s[i];
}
void AppendUtf16(std::u16string& out, const char* s, int n)
{
  if (!s) return;
  for (int i = 0; n < 0 ? s[i] != 0 : i < n; ++i) out += (kyWChar)(unsigned char)s[i];
}
}  // namespace kyfmt

int kyFormatToBufW(kyWChar* buf, int cap, const kyWChar* fmt, const kyFmtArg* args, int nArgs)
{
  std::u16string s;
  kyFormatAppendW(s, fmt, args, nArgs);
  if (buf && cap > 0) {
    int n = (int)s.size() < cap - 1 ? (int)s.size() : cap - 1;
    s.copy(buf, (size_t)n);
    buf[n] = 0;
  }
  return (int)s.size();
}

int kyFormatToBufA(char* buf, int cap, const char* fmt, const kyFmtArg* args, int nArgs)
{
  std::string s;
  kyFormatAppendA(s, fmt, args, nArgs);
  if (buf && cap > 0) {
    int n = (int)s.size() < cap - 1 ? (int)s.size() : cap - 1;
    s.copy(buf, (size_t)n);
    buf[n] = 0;
  }
  return (int)s.size();
}
