// The control groups that the logger configuration dialogs and their
// logging-mode pages share: the criteria rows with the device-status column,
// the speed band of the smart log, and the data-log memory group. Each group
// makes its controls from a table of control ids, places them in the
// caller's grid and keeps the operations on them in one place; the dialogs
// keep their own state and decide when to call them.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QWidget;

// One criteria row: check box, edit and unit, then the device's own value
// and its unit.
struct CriteriaRowIds_S {
  int check, edit, unit, status, statusUnit;
  unsigned checkText, unitText;
};
// Period, distance and speed, in that order.
inline constexpr int kCriteriaRowCount = 3;
extern const CriteriaRowIds_S kCriteriaRowIds[kCriteriaRowCount];

class CCriteriaRows {
public:
  // The "Log Criteria:" and "Device status:" headings on grid row `row`, then
  // the first `rows` criteria rows below them; the device's values stand in
  // statusColumn and their units in the next column. digitsOnly: the edits
  // take digits only. Returns the first grid row after the criteria.
  int Build(QWidget* box, QGridLayout* grid, int row, int rows, int statusColumn, bool digitsOnly);

  QCheckBox* Check(int i) const { return m_checks[i]; }
  QLineEdit* Edit(int i) const { return m_edits[i]; }
  QLabel* Status(int i) const { return m_statuses[i]; }

  // Row i's check box and edit.
  void ShowRow(int i, bool on, const QString& value);
  bool IsOn(int i) const;
  // The number in row i's edit: a sign and the digits up to the first other
  // character; 0 for none.
  int Number(int i) const;
  // Every row control and the status heading; "Log Criteria:" stays.
  void SetVisible(bool show);
  // Hidden, the rows keep their room (for a set shown in their place).
  void KeepRoomWhenHidden();
  // The check boxes and edits.
  void SetInputsEnabled(bool on);

private:
  int m_rows = 0;
  QCheckBox* m_checks[kCriteriaRowCount] = {};
  QLineEdit* m_edits[kCriteriaRowCount] = {};
  QLabel* m_statuses[kCriteriaRowCount] = {};
  std::vector<QWidget*> m_switched;  // what SetVisible shows and hides
};

class CSpeedBand {
public:
  CSpeedBand() = default;
  // The sliders' connections hold the band's address.
  CSpeedBand(const CSpeedBand&) = delete;
  CSpeedBand& operator=(const CSpeedBand&) = delete;

  // The three band texts from grid row `row` on, then the low and the high
  // speed rows; the sliders run 3..14 and 20..119 km/h in steps of 1, with
  // tick marks drawn when tickMarks. The texts follow every slider move from
  // then on. Returns the first grid row after the band.
  int Build(QWidget* box, QGridLayout* grid, int row, bool tickMarks);

  QSlider* Low() const { return m_low; }
  QSlider* High() const { return m_high; }

  // The speed labels and the band texts from the two slider positions (the
  // strings are loaded again on every call).
  void UpdateTexts();
  void SetVisible(bool show);
  // Hidden, the band keeps its room (for a set shown in its place).
  void KeepRoomWhenHidden();

  static constexpr int kLabels = 7;

private:
  // The three band texts, the two slider captions and the two speed values.
  QLabel* m_labels[kLabels] = {};
  QSlider* m_low = nullptr;
  QSlider* m_high = nullptr;
};

class CMemoryGroup {
public:
  struct Layout_S {
    bool centredUse;   // the use text is centred
    bool choiceBelow;  // the two radios on a row below the question
  };
  // Group box 1281 in parent, with the resource's English texts: the use
  // text, the bar (0..100), the full-memory question and its two radios.
  // onChoice gets 0 for "Overwrite" and 1 for "Stop log" when one is clicked.
  QGroupBox* Build(QWidget* parent, const Layout_S& layout, std::function<void(int fullMode)> onChoice);

  // The string-table texts of the box, the question and the radios.
  void SetStringTexts();
  // bar: the bar's position; text: the figure of the use text.
  void ShowUse(int bar, int text);
  // The use text with "??" for the figure.
  void ShowUnknownUse();
  // Checks the radio of fullMode (0 "Overwrite", 1 "Stop log") and
  // returns fullMode.
  int ShowFullMode(int fullMode);
  // Everything but the box itself.
  void SetEnabled(bool on);

private:
  QGroupBox* m_box = nullptr;
  QLabel* m_use = nullptr;
  QProgressBar* m_bar = nullptr;
  QLabel* m_question = nullptr;
  QRadioButton* m_choice[2] = {};  // by full mode: "Overwrite", "Stop log"
};
