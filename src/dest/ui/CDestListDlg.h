// Destination list (dialog 310): search and tag filters over a destination
// grid, a tool row (import, export, write to device, categories,
// properties, remove) and the brief, description and tags of the one
// selected destination, written in place two seconds after the last edit.
// It refills on every reload of the manager's items, whose pointers the grid
// holds. No window hosts it.
#pragma once

#include "destListPane.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

class CDestListDlg : public destListPane_C {
public:
  enum { kBriefTimer = 20, kDescriptionTimer = 21, kTagsTimer = 22 };
  static constexpr int kEditDelayMs = 2000;

  explicit CDestListDlg(QWidget* parent = nullptr);

  void FillTagList();
  int GetFilteredDests(std::vector<CDestItem*>& out) const;
  void ShowItemInfo(const qelObjKey_S& poi);

  void OnSearchChange();
  void OnTagListClick();
  void OnClearSearch();
  void OnClearTagFilter();
  void OnTimer(int id);
  bool IsTimerActive(int id) const;
  void OnImport() { i_ImportFiles(); }
  void OnExport();
  void OnWriteToDevice();
  void OnReadFromDevice() {}
  void OnProperties();
  void OnEditCategory();
  void OnTagSelector();

protected:
  // Refresh empties the search and reloads the tags first.
  void i_BeforeFill() override;
  void i_Selected(const qelObjKey_S& poi) override { ShowItemInfo(poi); }
  // The info boxes are emptied unless exactly one row is selected.
  void i_SelectionCount(int count) override;

private:
  // The grid filled with the filters' destinations, the remembered one selected.
  void i_ShowFiltered();
  void i_UserEdited(int id);
  void i_SavePendingEdits();
  // The destination an edit belongs to: the one shown when typing began.
  CDestItem* i_EditTarget(int id) const;
  void i_SetInfo(const QString& brief, const QString& description, const QString& tags);
  int i_SelectedDests(const char* why, std::vector<CDestItem*>& out);

  QLineEdit* m_search;
  QListWidget* m_tags;
  QGroupBox* m_info;
  QLineEdit* m_brief;
  QPlainTextEdit* m_description;
  QLineEdit* m_tagText;
  QPushButton* m_tagSelector;
  QTimer* m_timers[3];
  qelObjKey_S m_editTarget[3];
  bool m_tagClickInProgress = false;
  bool m_savingPending = false;
};
