// Fuzzes the JSON reader with wide text, narrow text and narrow streams, and
// checks that what it reads renders, reads back and renders to the same text.
//
// Input: byte 0 picks the source (its value modulo 3: 0 wide text from the
// rest as UTF-16LE code units, 1 narrow text, 2 narrow stream); the rest is
// the text. Seeds start with the digit of their source ('0', '1' or '2').
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "kyJson.h"
#include "kyJsonReader.h"

namespace {

// Touches every value the way callers do. Notes doubles whose text does not
// read back as the same kind of number: infinities print as INF, which is no
// JSON number, and -0 reads back as the integer 0.
void Walk(kyJson_C& v, int depth, bool& unstable)
{
  if (v.GetType() == kyJT_Double) {
    const double d = v.ToDouble();
    if (!std::isfinite(d) || (d == 0.0 && std::signbit(d))) unstable = true;
  }
  Check(depth <= kyJsonReader_C::kMaxDepth);
  Check(v.GetType() != kyJT_String2);
  v.ToInt64(0);
  v.ToDouble(0.0);
  if (kyJsonArray_T* a = v.GetArray()) {
    for (kyJson_C* e : *a) {
      // The reader never keeps an element it could not read.
      Check(e && e->GetType() != kyJT_None);
      Walk(*e, depth + 1, unstable);
    }
  }
  if (kyJsonMap_T* m = v.GetObjectMap()) {
    for (auto& [name, value] : *m) {
      Check(name.find(u'\0') == std::u16string::npos);
      Walk(*value, depth + 1, unstable);
    }
  }
  if (const std::u16string* s = v.GetStdString()) Check(s->find(u'\0') == std::u16string::npos);
}

std::u16string Text(const kyJson_C& v)
{
  std::u16string s;
  v.AppendText(s, u"", true);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  const char* rest = reinterpret_cast<const char*>(data) + 1;
  const int n = (int)(size - 1);

  kyJsonReader_C reader;
  std::unique_ptr<kyJson_C> v;
  if (mode == 0) {
    std::u16string w;
    for (int i = 0; i + 1 < n; i += 2)
      w += (char16_t)((unsigned char)rest[i] | ((unsigned char)rest[i + 1] << 8));
    v.reset(reader.Parse(w.data(), (int)w.size()));
  } else if (mode == 1) {
    v.reset(reader.ParseA(rest, n));
  } else {
    std::istringstream in(std::string(rest, (size_t)n));
    v.reset(reader.ParseStreamA(in));
  }
  Check(v != nullptr);
  bool unstable = false;
  Walk(*v, 0, unstable);
  for (const kyJsonErrorEntry_S& e : reader.GetErrors()) {
    Check(e.code >= 0 && e.code <= kyJE_TooDeep);
    Check(e.line >= 1 && e.column >= 0);
  }
  kyWChar* errors = reader.GetErrorText();
  Check(errors != nullptr);
  kyFree(errors);

  // Render, read back, render again: the same text, and after one more round
  // always the same text.
  const std::u16string first = Text(*v);
  kyWChar* whole = v->ToString(u"", true);
  Check(whole != nullptr && std::u16string(whole) == first);
  kyFree(whole);
  kyJsonReader_C again;
  std::unique_ptr<kyJson_C> back(again.Parse(first.data(), (int)first.size()));
  const std::u16string second = Text(*back);
  if (!unstable) {
    Check(second == first);
    // Only empty arrays and members without value are noted on the way back.
    for (const kyJsonErrorEntry_S& e : again.GetErrors()) Check(e.code == kyJE_NoValue);
  }
  std::unique_ptr<kyJson_C> third(again.Parse(second.data(), (int)second.size()));
  Check(Text(*third) == second);

  kyJson_C copy(*v);
  Check(Text(copy) == first);
  return 0;
}
