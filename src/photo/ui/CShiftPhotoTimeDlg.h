// "Shift Photo Time" (dialog 257): the sign and the four numbers of a time
// shift, and which photos it applies to: all, the selected ones, or those
// of one camera model.
#pragma once

#include <QDialog>

#include <cstdint>

#include "kyWStr.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CShiftPhotoTimeDlg : public QDialog {
public:
  explicit CShiftPhotoTimeDlg(QWidget* parent = nullptr);

  // Fills the controls from the fields and the library's camera models.
  void OnInitDialog();
  // Reads the edits and the camera into the fields, then accepts.
  void OnOK();
  int DoModal();

  bool m_bPlus = true;
  int32_t m_nDays = 0;
  int32_t m_nHours = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nSeconds = 0;
  int32_t m_nRule = 0;
  kyWStr_C m_strCamera;

private:
  void i_SetRule(int rule);

  QRadioButton* m_plus;
  QRadioButton* m_minus;
  QLineEdit* m_edits[4];
  QRadioButton* m_rules[3];
  QComboBox* m_camera;
};
