// The user-interface interface of the command layer (appUi.h) on Qt: message
// boxes, file and folder dialogs and the wait cursor of the running program,
// and a headless form that answers from a file, for runs driven by a script.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

#include "appUi.h"

class QDialog;

// Dialogs that a script may answer carry an id (their resource number) as
// the dynamic property "dialogId", or as the object name "dlg_<id>"
// (uiSetDlgId); their controls are named "ctl_<id>".
void uiSetDialogId(QDialog* dialog, int id);
int uiDialogId(const QDialog* dialog);

// What runs a modal dialog when the interface in use answers dialogs from a
// script instead of the user.
class uiDialogAnswerer_V {
public:
  virtual ~uiDialogAnswerer_V() = default;
  // Runs the dialog to its end and returns its result code.
  virtual int RunDialog(QDialog& dialog) = 0;
};

// Runs a modal dialog: through the interface in use when it answers dialogs,
// else with exec(). Every dialog a command or a window opens goes through here.
int uiExecDialog(QDialog& dialog);

// Applies one scripted step to a dialog: "name=value" sets the control of
// that object name (edit text, check state "0"/"1", combo index, slider or
// spin value), a bare name clicks that button, "ok" and "cancel" press
// ctl_1 / ctl_2 (or accept / reject without them), "return" presses Return
// on the control that has the keyboard. False when the control is missing or
// the value does not fit it.
bool uiApplyDialogStep(QDialog& dialog, const QString& step);

class QtAppUi_C : public AppUi_V {
public:
  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override;
  bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) override;
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                    kyWStr_C& chosen) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

protected:
  int ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                      const XMsgParams_S& params) override;
};

// Installs the running program's interface (QtAppUi_C, which needs the
// application object only once it is asked something). Once per process,
// before start-up runs; later calls change nothing.
void InstallAppUi();

// The Qt name filters of a filter in the framework's form
// ("Name (*.ext)|*.ext;*.EXT|...||"): one "Name (patterns)" per pair, each
// pattern also in the other letter case, since Linux file names are.
QStringList uiFileFilters(const kyWChar* filter);

// A headless interface that takes its answers from a text file (UTF-8, one
// answer a line: "ok", "cancel", "yes", "no", each optionally followed by
// "+check" to tick a box's "Don't show again"; "files: a|b" for a file
// choice, "folder: path" for a folder choice, "none" to cancel a choice;
// "dialog <id>: step; step; ..." for a modal dialog of that id (steps as
// uiApplyDialogStep says); empty lines and lines starting with "#" are
// skipped) and writes one line per prompt it was shown to a second file:
// "message<TAB>flags in hex<TAB>text", "xmessage<TAB>style in hex<TAB>text",
// "files<TAB>title<TAB>filter", "folder<TAB>title", or
// "dialog<TAB>id<TAB>title" followed by "step<TAB>text<TAB>ok|failed" for
// each step applied and "end<TAB>id<TAB>result code". A dialog whose next
// answer is not one for its id is cancelled.
class FileScriptedUi_C : public ScriptedUi_C, public uiDialogAnswerer_V {
public:
  // Largest answer file read, in bytes.
  static constexpr qint64 kAnswerFileMax = 16 * 1024 * 1024;
  // false when the answer file cannot be read (missing, no regular file, or
  // larger than kAnswerFileMax): no answers are queued and the log, made
  // anew, says so in a line "error<TAB>cannot read the answers file<TAB>path".
  bool Load(const QString& answerFile, const QString& shownLog);
  ~FileScriptedUi_C() override;

  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override;
  bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) override;
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                    kyWStr_C& chosen) override;
  int RunDialog(QDialog& dialog) override;

protected:
  int ShowXMessageBox(const kyWChar* text, const kyWChar* caption, unsigned style,
                      const XMsgParams_S& params) override;

private:
  void i_Log(const QString& line);

  FILE* m_log = nullptr;
};
