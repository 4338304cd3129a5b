// What the command layer asks of the user interface: message boxes and
// questions, file and folder choices, the wait cursor. The windows implement
// AppUi_V; replayed scripts and tests run headless on ScriptedUi_C, which
// records everything it was asked to show and answers from a queue.
#pragma once

#include <deque>
#include <vector>

#include "kyHook.h"
#include "kyWStr.h"

// Buttons, icons and default button of a message box, numbered as the
// Windows message box flags.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
};

// Answers of a message box.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// XMessageBox: the style bit that adds a "Don't show again" check box, and
// the marks added to the answer when the box was checked or the time-out
// pressed the default button.
constexpr unsigned MB_DONOTSHOWAGAIN = 0x4000000;
constexpr unsigned XMB_CHECKED = 0x4000000;
constexpr unsigned XMB_TIMEOUT = 0x80000000;

// The parameter record of XMessageBox.
struct XMsgParams_S {
  int timeoutSeconds = 0;      // 0 none; else the default button counts down and is pressed at 0
  kyWStr_C module;             // the remembered-answer key: module name and number
  int number = 0;              // (an empty module keeps nothing)
  bool customButtons = false;  // use the three captions below
  kyWStr_C okCaption, cancelCaption, checkCaption;
};

// A file dialog as the commands describe it. The filter has the framework's
// form "Name (*.ext)|*.ext|...||".
struct FileDialog_S {
  bool save = false;            // a save dialog; otherwise an open dialog
  bool multiSelect = false;     // open: several files may be chosen
  bool confirmOverwrite = false; // save: ask before replacing a file
  kyWStr_C title;
  kyWStr_C filter;
  kyWStr_C defaultExt;          // without the dot
  kyWStr_C fileName;            // proposed name
  kyWStr_C initialDir;
  int filterIndex = 1;          // 1-based; the chosen filter on return
};

class AppUi_V {
public:
  virtual ~AppUi_V() = default;
  // Shows the text and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) = 0;
  // False when cancelled; otherwise the chosen files (at least one).
  virtual bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) = 0;
  // False when cancelled; otherwise the chosen folder.
  virtual bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                            kyWStr_C& chosen) = 0;
  // Nested calls: the cursor is normal again after the last End.
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}

  // A message box with an optional "Don't show again" check box (style bit
  // MB_DONOTSHOWAGAIN) and time-out. An answer given with the box checked is
  // remembered in the registry store under the module name and number, and
  // from then on returned at once without showing anything. The answer is the
  // button id, plus XMB_CHECKED when checked, plus XMB_TIMEOUT when the
  // time-out pressed the button.
  int XMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style, const XMsgParams_S& params);

protected:
  // Shows the box (no remembered answer applies). The default shows a plain
  // message box without check box or count-down.
  virtual int ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                              const XMsgParams_S& params);
};

// The remembered answer of an XMessageBox key; false when none.
bool XMessageBoxRemembered(const kyWChar* module, int number, int& answer);
// Forgets every remembered answer.
void XMessageBoxForgetAll();

// ui: the interface in use. The program installs its windows' at start-up
// and a scripted run swaps in its own; a test installs the one it scripts.
// Not owned.
#define APP_UI_HOOKS_ENTRIES(X) X(ui, AppUi_V*)
struct AppUiHooks_S {
  KY_HOOKS("AppUiHooks_S", APP_UI_HOOKS_ENTRIES)
};
AppUiHooks_S& appUiHooks();

// The interface in use; the process stops when none is installed.
AppUi_V* GetAppUi();
// nullptr empties the entry.
void SetAppUi(AppUi_V* ui);

// A message box through the interface in use; the caption is the program's name.
int AppMessageBox(const kyWChar* text, unsigned type);

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
  CWaitCursor() { GetAppUi()->BeginWaitCursor(); }
  ~CWaitCursor() { GetAppUi()->EndWaitCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Headless user interface. Each prompt takes the next queued answer; with the
// queue empty a message box answers its default button and a file or folder
// choice is cancelled.
class ScriptedUi_C : public AppUi_V {
public:
  enum PromptKind { PromptMessage, PromptFiles, PromptFolder, PromptXMessage };

  struct Shown_S {
    PromptKind kind = PromptMessage;
    kyWStr_C text;     // message text, or the dialog's title
    kyWStr_C caption;  // message caption, or the dialog's filter
    unsigned type = 0; // message box flags
  };

  struct Answer_S {
    int button = IDOK;             // message boxes
    std::vector<kyWStr_C> paths;   // file and folder choices; empty cancels
    int filterIndex = 0;           // file choices: 0 keeps the dialog's
    bool check = false;            // message boxes: "Don't show again" ticked
    // A dialog answer: the dialog's id (0: not a dialog answer) and its steps
    // ("ctl_1194=abc", "ctl_1299", "ok", "cancel").
    int dialogId = 0;
    std::vector<kyWStr_C> steps;
  };

  void QueueButton(int button, bool check = false);
  void QueueDialog(int dialogId, std::vector<kyWStr_C> steps);
  // The next answer when it answers the dialog of this id (taken off the
  // queue); false, leaving the queue alone, when it does not.
  bool NextDialogAnswer(int dialogId, Answer_S& answer);
  void QueuePaths(std::vector<kyWStr_C> paths, int filterIndex = 0);
  void QueueCancel();
  int PendingAnswers() const { return static_cast<int>(m_answers.size()); }

  const std::vector<Shown_S>& GetShown() const { return m_shown; }
  void ClearShown() { m_shown.clear(); }
  int GetWaitDepth() const { return m_waitDepth; }
  // How many times the wait cursor was shown (outermost Begin calls).
  int GetWaitCount() const { return m_waitCount; }

  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override;
  bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) override;
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                    kyWStr_C& chosen) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  // The button a message box of these flags answers when nobody presses one.
  static int DefaultButton(unsigned type);

protected:
  // The next answer; an unanswered box answers its default button as if the
  // time-out (or, without one, the Enter key) pressed it.
  int ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                      const XMsgParams_S& params) override;

private:
  bool i_Next(Answer_S& answer);

  std::deque<Answer_S> m_answers;
  std::vector<Shown_S> m_shown;
  int m_waitDepth = 0;
  int m_waitCount = 0;
};
