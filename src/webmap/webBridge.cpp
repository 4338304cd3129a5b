/*
 * Recognises, decodes and builds the strings exchanged with a page, keeping no state between
 * calls. Text on its way into a script, an address or markup is escaped for that target, while a
 * command address coming back is percent-decoded before it is read as UTF-8.
 */
#include "webBridge.h"

#include "HttpMethod.h"
#include "kyFormat.h"

bool webIsPageCommand(const kyWChar* text)
{
  if (!text)
    return false;
  const kyWChar* p = text;
  while (*p == u':')
    ++p;
  // The && chain stops at the first mismatch, so a short text is not read past its terminator.
  // "::cmd:zoom" and plain "cmd" pass, "cmdx" does not.
  return p[0] == u'c' && p[1] == u'm' && p[2] == u'd' && (p[3] == 0 || p[3] == u':');
}

WebCmdPick_S webPickIeCommand(const kyWChar* url, const kyWChar* appData)
{
  WebCmdPick_S pick;
  if (!webIsPageCommand(url))
    return pick;
  pick.isCommandUrl = true;
  pick.text = (appData && *appData) ? appData : url;
  // The chosen text is tested again because appData can hold anything: "hello" leaves isCommandUrl
  // true and deliver false, with text still filled.
  pick.deliver = webIsPageCommand(pick.text.GetBuffer());
  return pick;
}

kyWStr_C webDecodeCommandUrl(const std::string& encoded)
{
  std::string bytes;
  bytes.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    // An escape needs two characters after the percent sign. A cut-off or non-hex one, such as
    // "%4" at the end or "%zz", is copied as it stands.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int hi = kyHexDigitValue(static_cast<unsigned char>(encoded[i + 1]));
      const int lo = kyHexDigitValue(static_cast<unsigned char>(encoded[i + 2]));
      if (hi >= 0 && lo >= 0) {
        bytes += char(hi * 16 + lo);
        // Skipping both digits keeps decoded output from being decoded again: "%2541" becomes
        // "%41", not "A".
        i += 2;
        continue;
      }
    }
    bytes += encoded[i];
  }
  // Converted only once all bytes are collected, since one character may span several escapes, as
  // in "%C3%A9".
  return utf8ToWide(bytes);
}

kyWStr_C webBuildCallScript(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  kyWStr_C script(u"{ ");
  kyWStr_C piece;
  for (size_t i = 0; i < args.size(); ++i) {
    kyWStr_C arg = args[i];
    arg.EscapeJs();
    piece.Format(u"var arg%d = '", int(i));
    script.AppendStr(piece);
    // Appended, not passed through Format, so a percent sign in the argument stays plain text.
    script.AppendStr(arg);
    script.Append(u"'; \n");
  }
  script.Append(function ? function : u"");
  script.Append(u"(");
  for (size_t i = 0; i < args.size(); ++i) {
    piece.Format(i ? u", arg%d" : u"arg%d", int(i));
    script.AppendStr(piece);
  }
  script.Append(u"); }");
  return script;
}

std::string webMakeDataUri(const std::string& data, const char* mime)
{
  static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  b64.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for absent ones. "M" (0x4D) gives the
    // sextets 19 and 16, so "TQ==", which the loop below turns into "TQ%3D%3D". The unsigned casts
    // keep bytes above 0x7F from sign-extending into their neighbours.
    const unsigned n = (unsigned char)data[i] << 16 | (i + 1 < data.size() ? (unsigned char)data[i + 1] << 8 : 0) |
                       (i + 2 < data.size() ? (unsigned char)data[i + 2] : 0);
    b64 += kB64[(n >> 18) & 63];
    b64 += kB64[(n >> 12) & 63];
    b64 += i + 1 < data.size() ? kB64[(n >> 6) & 63] : '=';
    b64 += i + 2 < data.size() ? kB64[n & 63] : '=';
  }
  std::string out = std::string("data:") + (mime ? mime : "") + ";base64,";
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : b64) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      out += '%';
      out += kHex[(unsigned char)c >> 4];
      out += kHex[(unsigned char)c & 15];
    }
  }
  return out;
}

std::string webHtmlEscape(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the "&" of a reference just written is not escaped again. UTF-8
  // bytes above 0x7F pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string webLoadErrorHtml(const std::string& url, const std::string& error, int code)
{
  if (code == -3)
    return std::string();
  return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + webHtmlEscape(url) + " with error " +
         webHtmlEscape(error) + " (" + std::to_string(code) + ").</h2></body></html>";
}
