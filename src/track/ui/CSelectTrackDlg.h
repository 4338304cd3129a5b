// The track selection dialog (287, "Select Track"): one row per track with a
// check box, name, start and end time and distance; all rows ticked at the
// start, and a check box in the first column's header that ticks or clears
// every row. OK is enabled while some row is ticked. Callers set the prompt,
// run it and, after OK, read the ticks. The rows keep the tracks' keys, so a
// track deleted while the dialog is open reads as no track.
#pragma once

#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <vector>

#include "qelObj.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class kyPtrList_C;
class qelLine_C;
class CSelectTrackDlg;

// The first column's header with a check box in it.
class CSelTrackHeader : public QHeaderView {
public:
  explicit CSelTrackHeader(QWidget* parent);
  bool IsChecked() const { return m_checked; }
  void SetChecked(bool on);
  // The box's rectangle inside section 0.
  QRect CheckRect() const;
  std::function<void(bool)> onToggled;

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  bool m_checked = true;
};

class CSelTrackGridListWnd : public QTableView {
public:
  explicit CSelTrackGridListWnd(CSelectTrackDlg* dlg);
  // Clears and fills the grid from the list, every row ticked.
  void Populate(kyPtrList_C* tracks);
  void Clear();
  int GetRowCount() const;
  // 0 clear, 1 ticked.
  int GetRowCheck(int row) const;
  void SetRowCheck(int row, bool on);
  // The row's track while it exists; null otherwise.
  qelLine_C* GetRowTrack(int row) const;
  QString GetCellText(int row, int column) const;
  CSelTrackHeader* GetHeader() const { return m_header; }

private:
  CSelectTrackDlg* m_pDlg;
  QStandardItemModel* m_model;
  CSelTrackHeader* m_header;
  std::vector<qelObjKey_S> m_tracks;
};

class CSelectTrackDlg : public QDialog {
public:
  enum { IDD = 287 };
  CSelectTrackDlg(kyPtrList_C* tracks, QWidget* parent = nullptr);

  // The prompt's string id; set before DoModal.
  int m_nPromptId = 236;  // IDS_SELECT_ADD_TRACKS

  // Fills the grid and texts and runs the dialog: 1 (OK) or 2 (Cancel).
  int DoModal();
  // The same preparation without running, for callers that show it themselves.
  void OnInitDialog();
  void UpdateOkButton();
  // The ticked rows' tracks, in row order; the count.
  int GetCheckedTracks(kyPtrList_C* out) const;
  CSelTrackGridListWnd& GetGrid() { return *m_wndGrid; }
  QPushButton* GetOkButton() const { return m_ok; }

private:
  void i_SetTexts();

  kyPtrList_C* m_pTracks;
  QLabel* m_prompt;
  CSelTrackGridListWnd* m_wndGrid;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};
