// What the command layer asks of the user interface: message boxes and
// questions, file and folder choices, the wait cursor. The windows implement
// AppUi_V; replayed scripts and tests run headless on ScriptedUi_C, which
// records everything it was asked to show and answers from a queue.
#pragma once

#include <deque>
#include <vector>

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
};

// The interface in use; a process-wide ScriptedUi_C until the windows set theirs.
AppUi_V* GetAppUi();
// nullptr goes back to the process-wide ScriptedUi_C.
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
  enum PromptKind { PromptMessage, PromptFiles, PromptFolder };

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
  };

  void QueueButton(int button);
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

private:
  bool i_Next(Answer_S& answer);

  std::deque<Answer_S> m_answers;
  std::vector<Shown_S> m_shown;
  int m_waitDepth = 0;
  int m_waitCount = 0;
};
