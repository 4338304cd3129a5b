// Growable text buffer and its in-place line walker.
#include "kyTextBuf.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kySys.h"
#include "kyUnicode.h"
#include "platSaveFile.h"

// Collects UTF-16 text in one growing heap block, saves it whole, or walks it in place. Append
// keeps a NUL behind the text, and the walk relies on that NUL to end its last piece. Next cuts a
// piece by overwriting one code unit with NUL and keeping the original in saved, so a piece is
// intact only until the following Next, Begin or End.
kyTextBuf_C::kyTextBuf_C(int /*sizeHint*/)
{
  buf = static_cast<kyWChar*>(kyAlloc(kyTextBufStep * sizeof(kyWChar), true));
  if (buf)
    capacity = kyTextBufStep;
}

kyTextBuf_C::~kyTextBuf_C()
{
  kyFree(buf);
  buf = nullptr;
  capacity = 0;
  len = 0;
}

bool kyTextBuf_C::Append(const kyWChar* text, int n)
{
  if (!text)
    return false;
  if (n <= 0)
    n = kyWcsLen(text);
  // Leaves room for rounding up to the next step, so the capacity computed below cannot overflow
  // int.
  if (n > INT_MAX - len - 2 * kyTextBufStep)
    return false;
  // With 8192 units allocated, a total of 8190 still fits, while 8191 grows the buffer to 16384.
  if (capacity == 0 || len + n >= capacity - 1) {
    // Grow to the next step strictly above len + n + 1.
    const int newCap = ((len + n + 1) / kyTextBufStep + 1) * kyTextBufStep;
    kyWChar* p = static_cast<kyWChar*>(kyRealloc(buf, static_cast<size_t>(newCap) * sizeof(kyWChar)));
    if (!p)
      return false;
    buf = p;
    capacity = newCap;
  }
  kyMemCopy(buf + len, text, static_cast<size_t>(n) * sizeof(kyWChar));
  len += n;
  buf[len] = 0;
  return true;
}

void kyTextBuf_C::Clear()
{
  len = 0;
  if (buf)
    kyMemSet(buf, 0, static_cast<size_t>(capacity) * sizeof(kyWChar));
}

bool kyTextBuf_C::SaveToFile(const kyWChar* path, int encoding, bool privateFile) const
{
  if (!path || !*path || encoding < kyTextEncUtf8 || encoding > kyTextEncUtf16)
    return false;
  // Written to a temporary file that takes the target's place only when every
  // byte is out, so a failed save never leaves a half-written file.
  plat::FileSaver saver;
  const std::string target = kyWcsToUtf8(path);
  if (!(privateFile ? saver.BeginPrivate(target) : saver.Begin(target)))
    return false;
  kyUniFile_C file;
  if (!file.Open(kyUtf8ToWcs(saver.Path().c_str()).c_str(), kyUniFileWrite, encoding))
    return false;
  int written = len > 0 ? file.Write(buf, len) : 0;
  // Close comes first, so a failed close skips Commit.
  if (!file.Close() || !saver.Commit())
    return false;
  return written > 0;
}

// ---- kyTextLines_C --------------------------------------------------------

kyTextLines_C::kyTextLines_C(int win) : window(win < 1 ? 1 : win) {}

kyTextLines_C::~kyTextLines_C() { End(); }

void kyTextLines_C::Begin()
{
  End();
  active = true;
  cut = false;
  saved = 0;
  cutPos = 0;
  cursor = 0;
}

const kyWChar* kyTextLines_C::Next()
{
  // When the text ends in LF, that last cut is still in place here; End restores it.
  if (!active || cursor >= len)
    return nullptr;
  // After a window-sized cut the saved unit is also the first of the next piece, so it must be
  // back before scanning.
  if (cut) {
    buf[cutPos] = saved;
    cut = false;
  }
  const int start = cursor;
  int end = start + window;
  const bool last = end >= len;
  if (last)
    end = len;
  for (int i = start; i < end; ++i) {
    if (buf[i] == 0x0A) {
      saved = buf[i];
      buf[i] = 0;
      cut = true;
      cutPos = i;
      cursor = i + 1;
      return buf + start;
    }
  }
  if (!last) {
    saved = buf[end];
    buf[end] = 0;
    cut = true;
    cutPos = end;
    cursor = end;
  } else {
    cursor = len;
  }
  return buf + start;
}

void kyTextLines_C::End()
{
  if (!active)
    return;
  if (cut)
    buf[cutPos] = saved;
  active = false;
  cut = false;
  saved = 0;
  cutPos = 0;
  cursor = 0;
}
