// The user-interface interface of the command layer (appUi.h) on Qt: message
// boxes, file and folder dialogs and the wait cursor of the running program,
// and a headless form that answers from a file, for runs driven by a script.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

#include "appUi.h"

class QtAppUi_C : public AppUi_V {
public:
  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override;
  bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) override;
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                    kyWStr_C& chosen) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
};

// The Qt name filters of a filter in the framework's form
// ("Name (*.ext)|*.ext;*.EXT|...||"): one "Name (patterns)" per pair, each
// pattern also in the other letter case, since Linux file names are.
QStringList uiFileFilters(const kyWChar* filter);

// A headless interface that takes its answers from a text file (UTF-8, one
// answer a line: "ok", "cancel", "yes", "no"; "files: a|b" for a file choice,
// "folder: path" for a folder choice, "none" to cancel a choice; empty lines
// and lines starting with "#" are skipped) and writes one line per prompt it
// was shown to a second file: "message<TAB>flags in hex<TAB>text",
// "files<TAB>title<TAB>filter" or "folder<TAB>title".
class FileScriptedUi_C : public ScriptedUi_C {
public:
  // false when the answer file cannot be read; the log is made anew.
  bool Load(const QString& answerFile, const QString& shownLog);
  ~FileScriptedUi_C() override;

  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override;
  bool ChooseFiles(FileDialog_S& dialog, std::vector<kyWStr_C>& chosen) override;
  bool ChooseFolder(const kyWChar* title, const kyWChar* root, const kyWChar* initial,
                    kyWStr_C& chosen) override;

private:
  void i_Log(const QString& line);

  FILE* m_log = nullptr;
};
