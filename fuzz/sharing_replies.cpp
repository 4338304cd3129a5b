// Fuzzes the readers of the Flickr and locr XML replies, and checks that each
// answers only with its own result codes, leaves its out-values untouched
// when it fails, never fills more than the size table holds, and never hands
// back text with a zero character in it. The locr case also masks the reply
// and the service's error text read from it as a failure's trace does and
// checks that no secret survives.
//
// Input: byte 0 picks the reader (its value modulo 6: 0 Flickr status, 1 frob,
// 2 uploaded photo id, 3 token, 4 sizes, 5 locr status); the rest is the
// reply. Seeds start with the digit of their reader ('0' to '5').
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "FlickrApi.h"
#include "HttpMethod.h"
#include "LocrApi.h"
#include "shareOptions.h"

namespace {

const kyWChar kSentinel[] = u"untouched";
// The masking reads the service settings: the built-in ones.
const SharingOptions_I kBuiltIn;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  SetSharingOptions(&kBuiltIn);
  const int reader = data[0] % 6;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (reader) {
  case 0: {
    const int r = flickrReadStatus(reply);
    Check(r == 0 || r == 1 || r == 2);
    break;
  }
  case 1:
  case 2: {
    kyWStr_C text(kSentinel);
    const int r = reader == 1 ? flickrReadFrob(reply, text) : flickrReadPhotoId(reply, text);
    Check(r == 0 || r == 1 || r == 2);
    Check(r == 0 ? fuzzcheck::NoNulUnits(text) : text == kSentinel);
    break;
  }
  case 3: {
    CFlickrAuth_C account;
    account.token = kSentinel;
    const int r = flickrReadToken(reply, account);
    Check(r == 0 || r == 1 || r == 2);
    if (r == 0)
      Check(fuzzcheck::NoNulUnits(account.token) && fuzzcheck::NoNulUnits(account.perms) && fuzzcheck::NoNulUnits(account.nsid) && fuzzcheck::NoNulUnits(account.username) &&
            fuzzcheck::NoNulUnits(account.fullname));
    else
      Check(account.token == kSentinel && account.nsid.GetLength() == 0);
    break;
  }
  case 4: {
    FlickrSize_S table[kFlickrMaxSizes];
    for (FlickrSize_S& e : table) e.label = kSentinel;
    int count = -1;
    const int r = flickrReadSizes(reply, table, count);
    Check(r == 0 || r == 2 || r == 5);
    Check(count >= 0 && count <= kFlickrMaxSizes);
    if (r != 0) Check(count == 0);
    for (int i = 0; i < kFlickrMaxSizes; ++i) {
      if (i < count)
        Check(fuzzcheck::NoNulUnits(table[i].label) && fuzzcheck::NoNulUnits(table[i].source) && fuzzcheck::NoNulUnits(table[i].url) && table[i].width >= 0 &&
              table[i].height >= 0);
      else
        Check(table[i].label == kSentinel);
    }
    break;
  }
  default: {
    const int r = locrReadStatus(reply);
    Check(r == 0 || r == 1 || r == 2);
    Check(fuzzcheck::NoNulUnits(flickrReadError(reply)));
    for (const std::string& text : {reply, httpServiceErrorText(reply)}) {
      const std::string masked = httpMaskSecrets(text, "http://h/p?access_token=T0k%2Fen", {"f0rm/S3cret"});
      Check(masked.find("T0k/en") == std::string::npos && masked.find("T0k%2Fen") == std::string::npos);
      Check(masked.find("f0rm/S3cret") == std::string::npos && masked.find("f0rm%2FS3cret") == std::string::npos);
    }
    break;
  }
  }
  return 0;
}
