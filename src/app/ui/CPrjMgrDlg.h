// The Project Manager dialog (dialog 177): the projects of the workspace with
// buttons to open, delete, import and export them. In import mode it first
// asks for project archives and shows the list only when one was imported.
#pragma once

#include <QDialog>

#include <vector>

#include "kyHook.h"
#include "kyWStr.h"

class QLabel;
class QListWidget;
class QPushButton;

// What the dialog asks of the project manager, the document and the project
// commands; the program's shell installs it.
class PrjMgrBackend_V {
public:
  virtual ~PrjMgrBackend_V() = default;
  virtual std::vector<kyWStr_C> GetProjectList() = 0;
  virtual kyWStr_C GetActivePrjName() = 0;
  // Opens a workspace project (the document's open); false on failure.
  virtual bool OpenProject(const kyWChar* name) = 0;
  // Deletes a workspace project, asking again for the active one.
  virtual bool DeleteProject(const kyWChar* name) = 0;
  // Imports an archive into the workspace; the project's name, "" on failure.
  virtual kyWStr_C ImportProjectArchive(const kyWChar* archive) = 0;
  // The document's save flow without reuse: asks for the archive and writes it.
  virtual void ExportProject(const kyWChar* name) = 0;
};

#define PRJ_MGR_HOOKS_ENTRIES(X) X(backend, PrjMgrBackend_V*)
struct PrjMgrHooks_S {
  KY_HOOKS("PrjMgrHooks_S", PRJ_MGR_HOOKS_ENTRIES)
};
PrjMgrHooks_S& prjMgrHooks();

inline void SetPrjMgrBackend(PrjMgrBackend_V* backend) { prjMgrHooks().backend = backend; }
// The installed backend; the process stops when none is.
inline PrjMgrBackend_V* GetPrjMgrBackend() { return prjMgrHooks().backend.Get(); }

class CPrjMgrDlg : public QDialog {
public:
  enum { ResultClosed = 8, ResultCancelled = 2 };

  explicit CPrjMgrDlg(QWidget* parent = nullptr);

  // 8 when closed; 2 when the import that comes first imports nothing (the
  // dialog is then not shown).
  int DoModal();
  // Asks for archives and imports them; the name the last import gave.
  kyWStr_C ImportArchives();
  void FillList(const QString& select);
  void UpdateButtons();

  // Set before DoModal: import first.
  bool m_bImportFirst = false;

private:
  void OnInitDialog();
  QString i_Selected() const;
  void i_Open();
  void i_Delete();
  void i_Import();
  void i_Export();

  PrjMgrBackend_V* m_backend;
  QString m_select;
  QListWidget* m_list;
  QPushButton* m_open;
  QPushButton* m_rename;
  QPushButton* m_delete;
  QPushButton* m_import;
  QPushButton* m_export;
  QPushButton* m_close;
};
