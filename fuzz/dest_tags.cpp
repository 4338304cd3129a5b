// Fuzzes the tag text reader of the destinations with the input as UTF-16LE
// code units.
//
// Checked beyond "no crash": every tag is 1 to 1023 code units long and is a
// piece of the text; a text that holds no double quote gives the tags that
// splitting at blanks and tabs gives.
#include <cstdint>
#include <string>
#include <vector>

#include "CDestItem.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::u16string text = fuzzcheck::Utf16UpToNul(data, size);
  DestStrList_T tags;
  CDestItem::SplitTags(text.c_str(), tags);
  for (const kyWStr_C& t : tags) {
    Check(t.GetLength() >= 1 && t.GetLength() <= CDestItem::kMaxTagLen);
    Check(text.find(t.GetBuffer()) != std::u16string::npos);
  }
  if (text.find(u'"') == std::u16string::npos) {
    std::vector<std::u16string> plain;
    std::u16string cur;
    for (char16_t c : text + u' ') {
      if (c == u' ' || c == u'\t') {
        if (!cur.empty())
          plain.push_back(cur.substr(0, CDestItem::kMaxTagLen));
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    Check(plain.size() == tags.size());
    for (size_t i = 0; i < plain.size() && i < tags.size(); ++i)
      Check(plain[i] == tags[i].GetBuffer());
  }
  return 0;
}
