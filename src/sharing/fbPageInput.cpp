/*
 * Picks commands, URL parts, tokens, JSON members and refusal messages out of text that callers
 * pass in, keeping no state between calls. Service answers go through TrimmedAnswer and
 * ParseObject; HasError then separates refusals from replies whose members fbJsonMemberText can
 * read. For a refusal, fbRefusalText keeps the body up to a length cap, while fbRefusalWords
 * extracts only the message, and fbShownRefusal masks and shortens such words. On the URL side,
 * fbIsSamePage compares the parts fbParseUrl splits, whereas the token and trace functions scan
 * the raw text themselves.
 */
#include "fbPageInput.h"

#include <algorithm>
#include <memory>

#include "HttpMethod.h"
#include "kyFormat.h"
#include "kyJson.h"
#include "kyJsonReader.h"
#include "kyMem.h"
#include "kyUnicode.h"

namespace {

constexpr int kShownAnswerMax = 4000;
// A refusal's line in a box: about a line of the screen's width.
constexpr size_t kShownRefusalMax = 120;
constexpr char16_t kTokenKey[] = u"access_token=";
// Must stay the length of kTokenKey without its terminator: both token functions step over the key
// by this count.
constexpr size_t kTokenKeyLen = 13;

std::u16string U(const kyWStr_C& s)
{
  return std::u16string(s.GetBuffer(), size_t(s.GetLength()));
}

// Folds ASCII letters only, so the result does not depend on the locale and other characters pass
// unchanged.
char16_t Lower(char16_t c)
{
  return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

}  // namespace

// Example: "cmd:post::12:ab" splits into "cmd", "post", "12", "ab" and gives name "post", argument
// "12:ab". On false, name and argument are left as they were.
bool fbSplitPageCommand(const kyWStr_C& text, kyWStr_C& name, kyWStr_C& argument)
{
  std::vector<std::u16string> tokens;
  std::u16string cur;
  for (char16_t c : U(text)) {
    if (c == u':') {
      if (!cur.empty())
        tokens.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty())
    tokens.push_back(cur);
  if (tokens.empty() || tokens[0] != u"cmd")
    return false;
  std::u16string arg;
  for (size_t i = 2; i < tokens.size(); ++i) {
    if (i > 2)
      arg += u':';
    arg += tokens[i];
  }
  // A bare "cmd" is still accepted, with an empty name and argument.
  name = tokens.size() > 1 ? tokens[1].c_str() : u"";
  argument = arg.c_str();
  return true;
}

kyWStr_C fbJsonMemberText(const kyJson_C* value, const kyWChar* name)
{
  kyWStr_C out;
  if (!value || value->GetType() != kyJT_Object)
    return out;
  const kyJsonMap_T* map = value->GetObjectMap();
  auto it = map->find(std::u16string(name));
  if (it != map->end() && it->second) {
    // ToString hands over a buffer that has to be released with kyFree, after out has taken the
    // text.
    kyWChar* s = it->second->ToString(u"", false);
    out = s;
    kyFree(s);
  }
  return out;
}

bool fbParseUrl(const kyWStr_C& url, FbUrl_S& out)
{
  const std::u16string text = U(url);
  const size_t colon = text.find(u"://");
  if (colon == std::u16string::npos || colon == 0)
    return false;
  out = FbUrl_S();
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = Lower(text[i]);
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
      return false;
    out.scheme += c;
  }
  const size_t start = colon + 3;
  size_t end = text.find_first_of(u"/?#", start);
  if (end == std::u16string::npos)
    end = text.size();
  std::u16string authority = text.substr(start, end - start);
  if (authority.find(u'@') != std::u16string::npos)
    return false;  // user information: never the page we look for
  const size_t portAt = authority.rfind(u':');
  std::u16string host = authority;
  // Schemes other than http and https have no default here and keep port 0 unless one is written.
  out.port = out.scheme == u"https" ? 443 : out.scheme == u"http" ? 80 : 0;
  if (portAt != std::u16string::npos && authority.find(u']') == std::u16string::npos) {
    host = authority.substr(0, portAt);
    const std::u16string digits = authority.substr(portAt + 1);
    if (!digits.empty()) {
      // The five-digit limit keeps the sum below from overflowing an int.
      if (digits.size() > 5)
        return false;
      int port = 0;
      for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
          return false;
        port = port * 10 + (c - u'0');
      }
      out.port = port;
    }
  }
  if (host.empty())
    return false;
  for (char16_t c : host)
    out.host += Lower(c);
  size_t pathEnd = text.find_first_of(u"?#", end);
  if (pathEnd == std::u16string::npos)
    pathEnd = text.size();
  out.path = text.substr(end, pathEnd - end);
  if (out.path.empty())
    out.path.assign(1, u'/');
  return true;
}

bool fbIsSamePage(const kyWStr_C& url, const kyWStr_C& page)
{
  FbUrl_S a, b;
  if (!fbParseUrl(url, a) || !fbParseUrl(page, b))
    return false;
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.path == b.path;
}

// Takes the first key found anywhere in the text, query or fragment alike. Example:
// "#access_token=&&abc&x=1" gives "abc"; with skipAmpersands false the run ends at once, so the
// token is empty and the result still true.
bool fbTokenOfUrl(const kyWStr_C& url, kyWStr_C& token, bool skipAmpersands)
{
  const std::u16string text = U(url);
  const size_t key = text.find(kTokenKey);
  token.Empty();
  if (key == std::u16string::npos)
    return false;
  size_t start = key + kTokenKeyLen;
  while (skipAmpersands && start < text.size() && text[start] == u'&')
    ++start;
  // When no "&" follows, find returns npos, the largest size_t, and min turns that into the end of
  // the text.
  const size_t end = std::min(text.find(u'&', start), text.size());
  if (start < end)
    token = text.substr(start, end - start).c_str();
  return true;
}

// Only the value goes; the key and its "&"s stay. Example: "p#access_token=abc&x=1" becomes
// "p#access_token=&x=1". The search resumes after each key, so repeated tokens are removed too.
kyWStr_C fbUrlWithoutToken(const kyWStr_C& url)
{
  std::u16string text = U(url);
  size_t at = 0;
  while ((at = text.find(kTokenKey, at)) != std::u16string::npos) {
    at += kTokenKeyLen;
    // The same run the token is taken from.
    size_t from = at;
    while (from < text.size() && text[from] == u'&')
      ++from;
    const size_t end = text.find(u'&', from);
    text.erase(from, (end == std::u16string::npos ? text.size() : end) - from);
  }
  return kyWStr_C(text.c_str());
}

kyWStr_C fbUrlForTrace(const kyWStr_C& url)
{
  const std::u16string text = U(url);
  const size_t colon = text.find(u':');
  if (colon == std::u16string::npos || colon == 0)
    return kyWStr_C();
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = Lower(text[i]);
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
      return kyWStr_C();
  }
  std::u16string out = text.substr(0, colon + 1);
  // An address without a host (about:, data:, javascript:) keeps its scheme only.
  if (text.compare(colon + 1, 2, u"//") != 0)
    return kyWStr_C(out.c_str());
  // The authority runs to the first "/", "\\", "?" or "#" (the browser
  // escapes those in user information); user information ends at its last "@".
  size_t host = colon + 3;
  const size_t hostEnd = std::min(text.find_first_of(u"/\\?#", host), text.size());
  // Searching backwards from the host's end finds the last "@" of the authority; one in the path
  // or query lies beyond hostEnd and is not mistaken for it.
  const size_t at = text.rfind(u'@', hostEnd - 1);
  if (at != std::u16string::npos && at >= host)
    host = at + 1;
  // A ";" has no place in a host: what follows it (parameters) is left out,
  // and with it the path.
  const size_t semicolon = text.find(u';', host);
  // A missing ";" is npos, which is never below hostEnd, so the usual address goes on to the path.
  if (semicolon < hostEnd) {
    out += u"//" + text.substr(host, semicolon - host);
    return kyWStr_C(out.c_str());
  }
  out += u"//" + text.substr(host, hostEnd - host);
  if (hostEnd < text.size() && (text[hostEnd] == u'/' || text[hostEnd] == u'\\')) {
    // Path parameters (";jsessionid=...") are the query's kin: left out too.
    const size_t pathEnd = std::min(text.find_first_of(u"?#;", hostEnd), text.size());
    out += text.substr(hostEnd, pathEnd - hostEnd);
  }
  return kyWStr_C(out.c_str());
}

namespace {

kyWStr_C TrimmedAnswer(const kyWStr_C& answer)
{
  kyWStr_C text = answer;
  text.TrimLeft(u' ');
  return text;
}

// Gives null for text whose first character is not "{", so callers trim first. The unique_ptr owns
// the parsed tree; pointers taken from it must not outlive it.
std::unique_ptr<kyJson_C> ParseObject(const kyWStr_C& text)
{
  if (text.IsEmpty() || text.GetBuffer()[0] != u'{')
    return nullptr;
  kyJsonReader_C reader;
  return std::unique_ptr<kyJson_C>(reader.Parse(text.GetBuffer(), text.GetLength()));
}

// The presence of "error" decides, whatever type its value has. A null root counts as no error.
bool HasError(const kyJson_C* root)
{
  if (!root || root->GetType() != kyJT_Object)
    return false;
  const kyJsonMap_T* map = root->GetObjectMap();
  const auto it = map->find(u"error");
  return it != map->end() && it->second;
}

}  // namespace

FbAnswer fbReadMembers(int result, const kyWStr_C& answer, const std::vector<const kyWChar*>& names,
                       std::vector<kyWStr_C>& values, int status)
{
  // Sized before any return, so callers can index values by name position whatever the outcome.
  // Read does not promise that a member was there: a missing one stays empty.
  values.assign(names.size(), kyWStr_C());
  if (result != 0)
    return FbAnswer::Transport;
  // An error page is no answer, even when it happens to hold the members.
  if (!httpStatusOk(status))
    return FbAnswer::Refused;
  const kyWStr_C text = TrimmedAnswer(answer);
  if (text.IsEmpty() || text.GetBuffer()[0] != u'{')
    return FbAnswer::NotJson;
  const std::unique_ptr<kyJson_C> root = ParseObject(text);
  if (HasError(root.get()))
    return FbAnswer::Refused;
  for (size_t i = 0; i < names.size(); ++i)
    values[i] = fbJsonMemberText(root.get(), names[i]);
  return FbAnswer::Read;
}

// Uses the same two tests as fbReadMembers, status first, but takes no transport result: call it
// only for a completed exchange.
bool fbIsRefusal(const kyWStr_C& answer, int status)
{
  if (!httpStatusOk(status))
    return true;
  const std::unique_ptr<kyJson_C> root = ParseObject(TrimmedAnswer(answer));
  return HasError(root.get());
}

kyWStr_C fbRefusalText(const kyWStr_C& answer, int status)
{
  bool blank = true;
  for (int i = 0; i < answer.GetLength() && blank; ++i) {
    const kyWChar c = answer.GetBuffer()[i];
    blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  }
  if (!blank)
    return fbShownAnswer(answer);
  return httpRefusedText(status);
}

// Tries the sources from the most specific to the least: a message httpServiceErrorText
// recognises, a JSON "error" text, then a plain first line. Example: "Denied \r\nfile=x" gives
// "Denied".
kyWStr_C fbRefusalWords(const kyWStr_C& answer, int status)
{
  int start = 0;
  while (start < answer.GetLength() && (answer.GetBuffer()[start] == u' ' || answer.GetBuffer()[start] == u'\t' ||
                                        answer.GetBuffer()[start] == u'\r' || answer.GetBuffer()[start] == u'\n'))
    ++start;
  if (start == answer.GetLength())
    return httpRefusedText(status);
  const kyWStr_C text(answer.GetBuffer() + start);
  const std::string said = httpServiceErrorText(wideToUtf8(text.GetBuffer()));
  if (!said.empty())
    return fbShownAnswer(utf8ToWide(said));
  const kyWChar first = text.GetBuffer()[0];
  if (first == u'{') {
    const std::unique_ptr<kyJson_C> root = ParseObject(text);
    const kyJson_C* error = nullptr;
    if (root && root->GetType() == kyJT_Object) {
      const auto it = root->GetObjectMap()->find(u"error");
      if (it != root->GetObjectMap()->end())
        error = it->second;
    }
    // An "error" without a string value leaves words null, and the status text is used instead of
    // the raw JSON.
    const std::u16string* words = error ? error->GetStdString() : nullptr;
    const kyWStr_C said(words ? words->c_str() : u"");
    return said.IsEmpty() ? httpRefusedText(status) : fbShownAnswer(said);
  }
  // Markup without a recognised message would show as tags, so only the status is worded.
  if (first == u'<')
    return httpRefusedText(status);
  // Plain text: its first line alone, where a reply that echoes the request
  // would go on with its fields and paths.
  int end = 0;
  while (end < text.GetLength() && text.GetBuffer()[end] != u'\r' && text.GetBuffer()[end] != u'\n')
    ++end;
  while (end > 0 && (text.GetBuffer()[end - 1] == u' ' || text.GetBuffer()[end - 1] == u'\t'))
    --end;
  kyWStr_C line;
  line.AssignN(text.GetBuffer(), end);
  return line;
}

// The URL and secrets must be those of the request that brought the reply, since the masking works
// from them.
kyWStr_C fbShownRefusal(const kyWStr_C& words, const std::string& url, const std::vector<std::string>& secrets)
{
  // Masked whole before it is cut, so that no secret is cut in two and half
  // kept; control characters would break the box's one line.
  std::u16string shown = kyUtf8ToWcs(httpMaskSecrets(wideToUtf8(words.GetBuffer()), url, secrets).c_str());
  for (char16_t& c : shown)
    if (c < 0x20)
      c = u' ';
  if (shown.size() > kShownRefusalMax) {
    size_t cut = kShownRefusalMax;
    // A high surrogate in the last kept place would lose its other half to the cut. Then 119 units
    // stay instead of 120, and the dots follow.
    if (shown[cut - 1] >= 0xD800 && shown[cut - 1] <= 0xDBFF)
      --cut;  // not half a character
    shown.resize(cut);
    shown += u"...";
  }
  return kyWStr_C(shown.c_str());
}

// The dots come on top of the cap: 4001 units become 4000 plus "...", while exactly 4000 pass
// unchanged.
kyWStr_C fbShownAnswer(const kyWStr_C& answer)
{
  if (answer.GetLength() <= kShownAnswerMax)
    return answer;
  kyWStr_C cut;
  cut.AssignN(answer.GetBuffer(), kShownAnswerMax);
  cut.Append(u"...");
  return cut;
}
