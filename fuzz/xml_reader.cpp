// Fuzzes the XML reader two ways with every input:
// - as a file read through the document entry point (byte-order mark, NUL
//   ends the input, the program's tag table), then written back;
// - fed straight to a parser without a table, as UTF-16LE code units in
//   pieces whose size the first byte picks, then the tree is walked and
//   written into a text buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "kyTextBuf.h"
#include "kyUnicode.h"
#include "kyWStr.h"
#include "kyXDoc.h"
#include "kyXParser.h"

namespace {

// Every node must sit where its links say; depths follow the nesting.
void CheckTree(const kyXElem_S* e, const kyXElem_S* parent, int depth)
{
  Check(e->kind == kyXNodeElem && e->parent == parent && e->name);
  Check(e->depth == depth);
  int n = 0;
  for (const kyXAttr_S* a = e->firstAttr; a; a = a->GetNext(), ++n) {
    Check(a->parent == e && a->name && a->value && a->depth == depth + 1);
  }
  Check(n == e->attrCount);
  n = 0;
  for (const kyXText_S* t = e->firstText; t; t = t->GetNext(), ++n) {
    Check(t->parent == e && t->text && t->depth == depth + 2);
    Check(!kyXParser_C::IsBlank(t->text, kyWcsLen(t->text)));
  }
  Check(n == e->textCount);
  n = 0;
  for (const kyXElem_S* c = e->firstChild; c; c = c->GetNext(), ++n) {
    // Keep the walk shallow: deep documents are fine for the reader, but the
    // check itself recurses.
    if (depth < 200) CheckTree(c, e, depth + 1);
  }
  Check(n == e->childCount);
}

const std::string& TempPath()
{
  static const std::string path = "/tmp/mirelta-fuzz-xml-" + std::to_string(getpid()) + ".obx";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) return 0;

  // 1. Through a file and the program's table.
  {
    FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::u16string path = kyUtf8ToWcs(TempPath().c_str());
    kyWStr_C log;
    kyXDoc_C doc(&log, nullptr);
    bool ok = doc.Load(path.c_str());
    Check(log.GetLength() == 0);
    Check(doc.GetParser() && doc.GetParser()->GetLog()[0] != 0);
    if (ok) {
      const kyXElem_S* root = doc.GetRoot();
      Check(root && root->childCount == 0 && root->textCount == 0 && root->attrCount <= 3);
      CheckTree(root, nullptr, 0);
      Check(doc.Save(path.c_str()));
      // The writer does not escape; where nothing needs it, what it gives
      // back must read again.
      bool plain = true;
      kyXAttr_S* a = nullptr;
      root->GetAttributes(&a);
      for (; a; a = a->GetNext())
        for (const kyWChar* c = a->value; *c; ++c)
          if (*c == u'"' || *c == u'<' || *c == u'&') plain = false;
      if (plain) {
        kyXDoc_C again(nullptr, nullptr);
        Check(again.Load(path.c_str()));
      }
    }
    uint32_t total = 0;
    Check(doc.GetMemoryUse(&total) <= total);
    // libFuzzer may end the process without running exit handlers.
    std::remove(TempPath().c_str());
  }

  // 2. Straight to a parser without a table, in pieces.
  if (size >= 1) {
    int piece = 1 + data[0] % 97;
    const uint8_t* p = data + 1;
    size_t n = (size - 1) / 2;
    std::u16string units(n, u'\0');
    for (size_t i = 0; i < n; ++i) units[i] = (char16_t)(p[2 * i] | (p[2 * i + 1] << 8));

    kyXParser_C parser(nullptr, nullptr);
    if (!parser.Create(u"UTF-16LE", nullptr)) return 0;
    bool ok = true;
    for (size_t at = 0; ok && at < n; at += (size_t)piece) {
      size_t k = n - at < (size_t)piece ? n - at : (size_t)piece;
      ok = parser.Parse(units.data() + at, (int)k, false);
    }
    if (ok) ok = parser.Parse(nullptr, 0, true);
    if (!ok) {
      Check(parser.GetErrorCode() != 0);
      Check(parser.GetErrorString() != nullptr);
      Check(parser.GetCurrentLineNumber() >= 1 && parser.GetCurrentColumnNumber() >= 0);
    } else {
      Check(parser.GetRoot() != nullptr);
    }
    if (const kyXElem_S* root = parser.GetRoot()) {
      if (ok) CheckTree(root, nullptr, 0);
      kyTextBuf_C buf(0);
      root->Write(buf);
      Check(buf.GetLength() > 0);
    }
  }
  return 0;
}
