// What the project code needs of the application above it: the document's
// modified flag, questions and message boxes, a progress bar and a status
// line for imports, the folder picker, the progress window, the trace log
// and the photo manager's display time-zone bias. Each is a small interface
// that the application implements and tests replace with recorders; the
// program fills every entry, and using an empty one stops the process.
#pragma once

#include <cstdint>

#include "kyHook.h"
#include "kyMem.h"
#include "prjMessageUI.h"

class kyWStr_C;

// The receiver of the step names of project creation (the debug log). The
// text is written unchanged; no line end is added.
typedef void (*prjTraceCallback)(const kyWChar* text);

// The application's document: its modified flag, and the word that a
// project has opened.
class prjDocument_I {
public:
  virtual ~prjDocument_I() = default;
  virtual bool IsModified() const = 0;
  virtual void SetModifiedFlag(bool modified) = 0;
  // Whichever step opened it (Open, New, Save As, the export under another
  // name that reopens the project as the archive's): each opening comes
  // here once, so what the application keeps of the project's files loads
  // as it would for the file opened afresh.
  virtual void ProjectOpened() {}
};

// Message boxes beyond the plain one: a question with Yes and No, and a box
// with the information icon. Texts arrive complete.
class prjAskUI_I : public prjMessageUI_I {
public:
  // True for Yes.
  virtual bool AskYesNo(const kyWChar* text) = 0;
  virtual void ShowInfo(const kyWChar* text) = 0;
};

// The progress bar and the status line an import may be given.
class prjProgressBar_I {
public:
  virtual ~prjProgressBar_I() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetStep(int step) = 0;
  virtual void SetPos(int pos) = 0;
};
class prjStatusText_I {
public:
  virtual ~prjStatusText_I() = default;
  virtual void SetText(const kyWChar* text) = 0;
};

// The system folder picker: true with the chosen folder, false with the
// result emptied when the user cancels.
class prjFolderPicker_I {
public:
  virtual ~prjFolderPicker_I() = default;
  virtual bool BrowseForFolder(kyWStr_C& result, const kyWChar* title, const kyWChar* root,
                               const kyWChar* startFolder) = 0;
};

// The progress window of a long operation (shown after a second).
class prjProgressDlg_I {
public:
  virtual ~prjProgressDlg_I() = default;
  virtual void SetTitle(const kyWChar* text) = 0;
  virtual void SetCancelText(const kyWChar* text) = 0;
  // line 1 or 2.
  virtual void SetText(int line, const kyWChar* text) = 0;
  virtual void SetPosRange(int pos, int maximum) = 0;
  virtual void SetPos(int pos) = 0;
  virtual bool IsCancelled() const = 0;
  virtual void Start() = 0;
};

// The services the application puts in place at start-up.
// newProgressDlg: makes a new progress window (owned by the caller).
// displayTimeZoneBias: the photo manager's display bias in minutes (UTC =
// local + bias).
#define PRJ_SERVICES_ENTRIES(X)          \
  X(ask, prjAskUI_I*)                    \
  X(folderPicker, prjFolderPicker_I*)    \
  X(newProgressDlg, prjProgressDlg_I*()) \
  X(displayTimeZoneBias, int32_t())
struct prjServices_S {
  KY_HOOKS("prjServices_S", PRJ_SERVICES_ENTRIES)
};

// The process's services (all empty until the application sets them).
prjServices_S& prjServices();
