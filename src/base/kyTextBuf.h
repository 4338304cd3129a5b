// The growable wide text buffer in which exporters and page writers assemble
// a whole file before saving it in one piece, and a text buffer that hands
// out its text line by line in place.
#pragma once

#include "kyMem.h"
#include "uniFile.h"

// Capacity step of kyTextBuf_C, in code units.
constexpr int kyTextBufStep = 8192;

class kyTextBuf_C {
public:
  // The first allocation is always kyTextBufStep code units, whatever the hint.
  explicit kyTextBuf_C(int sizeHint = 0);
  ~kyTextBuf_C();
  kyTextBuf_C(const kyTextBuf_C&) = delete;
  kyTextBuf_C& operator=(const kyTextBuf_C&) = delete;

  // Appends n code units of text (n 0: the whole NUL-terminated text). False
  // for a NULL text and when the buffer cannot grow (the text held so far
  // stays as it was).
  bool Append(const kyWChar* text, int n = 0);
  // Length 0 and every allocated code unit 0; the capacity stays.
  void Clear();
  // Writes the whole text through kyUniFile_C with encoding 1, 2 or 3,
  // replacing the file only once everything was written. True when the file
  // was written and holds at least one code unit; false for encoding 0, a
  // file that cannot be written and an empty text (the file then holds only
  // its byte-order mark). With privateFile the file is the program's own
  // and gets mode 0600 (FileSaver::BeginPrivate).
  bool SaveToFile(const kyWChar* path, int encoding, bool privateFile = false) const;

  // Never NULL; NUL-terminated.
  const kyWChar* GetText() const { return buf ? buf : u""; }
  int GetLength() const { return len; }
  int GetCapacity() const { return capacity; }

protected:
  int capacity = 0;
  int len = 0;
  kyWChar* buf = nullptr;
};

// A text buffer whose lines are handed out in place: Next puts a NUL where a
// line ends and puts the original code unit back on the following call or at
// End. The text must not change during a walk.
class kyTextLines_C : public kyTextBuf_C {
public:
  // window: the longest piece handed out at once (at least 1).
  explicit kyTextLines_C(int window = kyTextBufStep - 1);
  ~kyTextLines_C();

  // Ends a walk under way and starts a new one at the first code unit.
  void Begin();
  // The next line (LF removed, a CR before it kept), or the next window-sized
  // piece of a longer line; NULL when no walk is active or the text is used up.
  const kyWChar* Next();
  // Restores the text and ends the walk.
  void End();

  int GetWindow() const { return window; }

private:
  bool active = false;
  bool cut = false;
  kyWChar saved = 0;
  int window;
  int cutPos = 0;
  int cursor = 0;
};
