// The script caller's document reads and its reader of script texts.
#include <QWebEngineScript>

#include <cstring>
#include <string>

#include "CWebBrowser2.h"

namespace {

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

// A text of separators alone gives an empty one, because e stops at b.
std::u16string Trimmed(const std::u16string& s)
{
  size_t b = 0, e = s.size();
  while (b < e && IsSeparator(s[b]))
    ++b;
  while (e > b && IsSeparator(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

}  // namespace

bool CWebPage::GetScriptDispatch(QWebEnginePage** out)
{
  if (m_spDoc.isNull()) {
    SetError(u"NULL pointer");
    return false;
  }
  *out = m_spDoc.data();
  return true;
}

bool CWebPage::GetScriptElements(std::function<void(const std::vector<kyWStr_C>&)> done)
{
  if (m_spDoc.isNull()) {
    SetError(u"NULL pointer");
    return false;
  }
  std::shared_ptr<bool> alive = m_alive;
  m_spDoc->runJavaScript(
      QStringLiteral("Array.prototype.map.call(document.scripts, function(s){ return s.text; })"),
      QWebEngineScript::ApplicationWorld, [alive, done](const QVariant& v) {
        // The flag is cleared when the caller is destroyed; done is then not called, as what it
        // refers to may be gone too.
        if (!*alive || !done)
          return;
        std::vector<kyWStr_C> texts;
        for (const QString& t : v.toStringList())
          texts.emplace_back(reinterpret_cast<const kyWChar*>(t.utf16()));
        done(texts);
      });
  return true;
}

kyWStr_C CWebPage::GetSystemErrorText(int code)
{
  char buf[256] = {};
  // The GNU strerror_r answers with its text; numbers it does not know come
  // back as "Unknown error".
  const char* text = strerror_r(code, buf, sizeof buf);
  // The GNU variant may return a pointer to a text of its own and leave buf unused, so the
  // returned pointer is read and not buf.
  if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0)
    return kyWStr_C(u"FormatMessage Netive Error");
  const QString q = QString::fromLocal8Bit(text);
  return kyWStr_C(reinterpret_cast<const kyWChar*>(q.utf16()));
}

kyWStr_C CWebPage::NextToken(kyWStr_C& script)
{
  const std::u16string s = script.GetBuffer() ? script.GetBuffer() : u"";
  size_t i = 0;
  // Blanks and comments can alternate, so the loop runs until neither is next. A comment is
  // recognised only where a token would start; one that directly follows other text stays part of
  // that token. An unclosed comment uses up the rest, which gives an empty token.
  for (;;) {
    while (i < s.size() && IsSeparator(s[i]))
      ++i;
    if (s.compare(i, 2, u"/*") != 0)
      break;
    const size_t end = s.find(u"*/", i + 2);
    i = end == std::u16string::npos ? s.size() : end + 2;
  }
  size_t e = i;
  while (e < s.size() && !IsSeparator(s[e]))
    ++e;
  const std::u16string token = s.substr(i, e - i);
  // The separator that ended the token stays in the text; the next call skips it.
  script = kyWStr_C(s.substr(e).c_str());
  return kyWStr_C(token.c_str());
}

kyWStr_C CWebPage::ScanScriptFunctions(kyWStr_C& script, std::vector<kyWStr_C>& params)
{
  params.clear();
  for (;;) {
    const kyWStr_C token = NextToken(script);
    if (token.GetLength() == 0)
      return kyWStr_C();
    if (std::u16string(token.GetBuffer()) != u"function")
      continue;
    const std::u16string rest = script.GetBuffer() ? script.GetBuffer() : u"";
    const size_t open = rest.find(u'(');
    const size_t close = open == std::u16string::npos ? std::u16string::npos : rest.find(u')', open);
    // Without a complete parameter list the remaining text is dropped, so a caller's loop ends
    // here.
    if (close == std::u16string::npos) {
      script = kyWStr_C();
      return kyWStr_C();
    }
    // For "function show(a, b) {" the rest is " show(a, b) {" and the list "a, b": params gets a
    // and b, the name is show, and " {" stays in script.
    const std::u16string list = rest.substr(open + 1, close - open - 1);
    size_t start = 0;
    // After the last name comma equals the list's size, so start becomes size + 1 and the loop
    // ends. An empty list makes one round with an empty name, which is not added.
    while (start <= list.size()) {
      size_t comma = list.find(u',', start);
      if (comma == std::u16string::npos)
        comma = list.size();
      const std::u16string name = Trimmed(list.substr(start, comma - start));
      if (!name.empty())
        params.emplace_back(name.c_str());
      start = comma + 1;
    }
    script = kyWStr_C(rest.substr(close + 1).c_str());
    return kyWStr_C(Trimmed(rest.substr(0, open)).c_str());
  }
}
