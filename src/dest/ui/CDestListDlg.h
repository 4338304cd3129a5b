// Destination list (dialog 310): search and tag filters over a destination
// grid, a tool row (import, export, write to device, categories,
// properties, remove) and the brief, description and tags of the one
// selected destination, written in place two seconds after the last edit.
// It refills on every reload of the manager's items, whose pointers the grid
// holds. No window hosts it.
#pragma once

#include <QWidget>

#include "qelObj.h"

class CDestGridListWnd;
class CDestItem;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

class CDestListDlg : public QWidget {
public:
  enum { kBriefTimer = 20, kDescriptionTimer = 21, kTagsTimer = 22 };
  static constexpr int kEditDelayMs = 2000;

  explicit CDestListDlg(QWidget* parent = nullptr);
  ~CDestListDlg() override;

  void Refresh();
  void FillTagList();
  int GetFilteredDests(std::vector<CDestItem*>& out) const;
  void SelectPOI(const qelObjKey_S& poi);
  void ShowItemInfo(const qelObjKey_S& poi);
  void UpdateButtons();

  void OnSearchChange();
  void OnTagListClick();
  void OnClearSearch();
  void OnClearTagFilter();
  void OnTimer(int id);
  bool IsTimerActive(int id) const;
  void OnImport();
  void OnExport();
  void OnWriteToDevice();
  void OnReadFromDevice() {}
  void OnRemove();
  void OnProperties();
  void OnEditCategory();
  void OnTagSelector();

  CDestGridListWnd* Grid() const { return m_grid; }

private:
  static void OnEvent(int32_t sender, int32_t event, void* data, void* user);
  void i_OnEvent(int32_t sender, int32_t event, void* data);
  void i_FillGrid(const std::vector<CDestItem*>& items);
  void i_UserEdited(int id);
  void i_SavePendingEdits();
  // The destination an edit belongs to: the one shown when typing began.
  CDestItem* i_EditTarget(int id) const;
  void i_SetInfo(const QString& brief, const QString& description, const QString& tags);
  int i_SelectedDests(const char* why, std::vector<CDestItem*>& out);

  CDestGridListWnd* m_grid;
  QLineEdit* m_search;
  QListWidget* m_tags;
  QToolButton* m_export;
  QToolButton* m_write;
  QToolButton* m_properties;
  QToolButton* m_remove;
  QGroupBox* m_info;
  QLineEdit* m_brief;
  QPlainTextEdit* m_description;
  QLineEdit* m_tagText;
  QPushButton* m_tagSelector;
  QTimer* m_timers[3];
  qelObjKey_S m_editTarget[3];
  qelObjKey_S m_current;
  bool m_tagClickInProgress = false;
  bool m_inRefresh = false;
  bool m_savingPending = false;
  int32_t m_listenerId = 0;
};
