// Fuzzes what the Facebook pages and services hand the program: the "cmd"
// texts of the browser pages (split, then the argument read as JSON), the
// addresses the sign-in redirects to (parsed, compared with the
// login-success page, the token taken, the trace cut to scheme, host and path), and the
// service answers as the publishing run reads them and a refusal's words are
// taken from them.
//
// Input: byte 0 picks the reader (its value modulo 3: 0 page command,
// 1 address, 2 answer); the rest is the text as UTF-8. Seeds start with the
// digit of their reader ('0' to '2').
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fbPageInput.h"
#include "kyJson.h"
#include "kyJsonReader.h"
#include "kyUnicode.h"
#include "shareOptions.h"

namespace {

// A refusal's words are read as Flickr's XML too, which takes the service
// settings: the built-in ones.
const SharingOptions_I kBuiltIn;

bool Has(const kyWStr_C& text, kyWChar c)
{
  const kyWChar* p = text.GetBuffer();
  for (int i = 0; i < text.GetLength(); ++i)
    if (p[i] == c) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  SetSharingOptions(&kBuiltIn);
  const int reader = data[0] % 3;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::u16string wide = kyUtf8ToWcs(bytes.c_str(), static_cast<ptrdiff_t>(bytes.size()));
  const kyWStr_C text(wide.c_str());
  switch (reader) {
  case 0: {
    kyWStr_C name, argument;
    if (fbSplitPageCommand(text, name, argument)) {
      Check(!Has(name, u':'));
      kyJsonReader_C json;
      std::unique_ptr<kyJson_C> value(json.Parse(argument.GetBuffer(), argument.GetLength()));
      const kyWStr_C id = fbJsonMemberText(value.get(), u"prjID");
      Check(fuzzcheck::NoNulUnits(id));
    }
    break;
  }
  case 1: {
    FbUrl_S url;
    if (fbParseUrl(text, url)) {
      Check(!url.host.empty());
      Check(url.port >= 0 && url.port <= 99999);
    }
    fbIsSamePage(text, u"https://www.facebook.com/connect/login_success.html");
    kyWStr_C token;
    for (bool skip : {true, false})
      if (fbTokenOfUrl(text, token, skip))
        Check(!Has(token, u'&'));
    Check(fbUrlWithoutToken(text).GetLength() <= text.GetLength());
    // The trace keeps scheme, host and path only.
    const kyWStr_C traced = fbUrlForTrace(text);
    Check(traced.GetLength() <= text.GetLength());
    Check(!Has(traced, u'?') && !Has(traced, u'#') && !Has(traced, u';'));
    break;
  }
  default: {
    std::vector<kyWStr_C> values;
    fbReadMembers(0, text, {u"id", u"link", u"source"}, values);
    Check(values.size() == 3);
    for (const kyWStr_C& v : values)
      Check(fuzzcheck::NoNulUnits(v));
    Check(fbShownAnswer(text).GetLength() <= 4003);
    // A refusal's words: never empty (the status stands in), never longer
    // than a shown answer.
    const kyWStr_C words = fbRefusalWords(text, 200);
    Check(words.GetLength() > 0 && words.GetLength() <= 4003);
    break;
  }
  }
  return 0;
}
