/*
 * Asks for a time shift and for the photos it applies to; the shifting itself is left to the
 * caller. The public fields carry the values both ways: DoModal has OnInitDialog copy them into
 * the controls, and OnOK copies the numbers and the camera back before it accepts. Sign and rule
 * are written to their fields as soon as a radio button is clicked, so they keep the change even
 * after Cancel. The caller should therefore look at the result of DoModal before using the fields.
 */
#include "CShiftPhotoTimeDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "CPhotoManager.h"
#include "photoCmdObj.h"
#include "photoUiResource.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

CShiftPhotoTimeDlg::CShiftPhotoTimeDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_SHIFT_PHOTO_TIME);
  setSizeGripEnabled(true);
  auto* top = new QVBoxLayout(this);

  auto* signRow = new QHBoxLayout();
  m_plus = new QRadioButton(QStringLiteral("+"), this);
  m_minus = new QRadioButton(QStringLiteral("-"), this);
  uiSetCtlId(m_plus, IDC_SHIFT_PLUS);
  uiSetCtlId(m_minus, IDC_SHIFT_MINUS);
  // Each radio sets the sign only when it is the one selected.
  connect(m_plus, &QRadioButton::clicked, this, [this] {
    if (m_plus->isChecked()) m_bPlus = true;
    m_plus->setChecked(m_bPlus);
    m_minus->setChecked(!m_bPlus);
  });
  connect(m_minus, &QRadioButton::clicked, this, [this] {
    if (m_minus->isChecked()) m_bPlus = false;
    m_plus->setChecked(m_bPlus);
    m_minus->setChecked(!m_bPlus);
  });
  signRow->addWidget(m_plus);
  signRow->addWidget(m_minus);
  top->addLayout(signRow);

  auto* numbers = new QGridLayout();
  // These arrays run in parallel: one index ties edit, label and text together. The order days,
  // hours, minutes, seconds is repeated in OnInitDialog and OnOK and has to stay the same there.
  const int edits[4] = {IDC_SHIFT_DAYS, IDC_SHIFT_HOURS, IDC_SHIFT_MINUTES, IDC_SHIFT_SECONDS};
  const int labels[4] = {IDC_SHIFT_DAYS_LABEL, IDC_SHIFT_HOURS_LABEL, IDC_SHIFT_MINUTES_LABEL,
                         IDC_SHIFT_SECONDS_LABEL};
  const unsigned texts[4] = {IDS_DAYS, IDS_HOURS, IDS_MINUTES, IDS_SECONDS};
  for (int i = 0; i < 4; ++i) {
    m_edits[i] = new QLineEdit(this);
    uiSetCtlId(m_edits[i], edits[i]);
    auto* label = new QLabel(uiLoadString(texts[i]), this);
    uiSetCtlId(label, labels[i]);
    // Each number takes two grid columns: for i = 2 the edit is in column 4 and its label in
    // column 5.
    numbers->addWidget(m_edits[i], 0, i * 2);
    numbers->addWidget(label, 0, i * 2 + 1);
  }
  top->addLayout(numbers);

  auto* group = new QGroupBox(uiLoadString(IDS_APPLY_PHOTOS), this);
  uiSetCtlId(group, IDC_SHIFT_APPLY_GROUP);
  auto* groupLayout = new QGridLayout(group);
  const int ruleIds[3] = {IDC_SHIFT_ALL, IDC_SHIFT_SELECTED, IDC_SHIFT_BY_CAMERA};
  const unsigned ruleTexts[3] = {IDS_ALL_PHOTOS, IDS_SELECTED_PHOTOS, IDS_BY_CAMERA};
  for (int i = 0; i < 3; ++i) {
    // The group box is the parent, so these three exclude one another separately from the + and -
    // buttons, whose parent is the dialog.
    m_rules[i] = new QRadioButton(uiLoadString(ruleTexts[i]), group);
    uiSetCtlId(m_rules[i], ruleIds[i]);
    groupLayout->addWidget(m_rules[i], i, 0);
    // The index is the value of m_nRule: 0 all photos, 1 the selected ones, 2 by camera.
    // photoCmdObj_C::ShiftPhotoTime uses the same numbers.
    connect(m_rules[i], &QRadioButton::clicked, this, [this, i] { i_SetRule(i); });
  }
  m_camera = uiMakeCtl<QComboBox>(group, IDC_SHIFT_CAMERA);
  groupLayout->addWidget(m_camera, 2, 1);
  top->addWidget(group);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(uiLoadString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(uiLoadString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
  uiSetCtlId(ok, IDC_BUTTON_OK);
  uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
  ok->setDefault(true);
  // Goes through OnOK and not straight to accept, so the fields are filled before the dialog
  // closes.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  top->addWidget(buttons);
  setWindowTitle(uiLoadString(IDS_SHIFTING_PHOTO_TIME));
}

void CShiftPhotoTimeDlg::OnInitDialog()
{
  RedrawMapView();
  setWindowTitle(uiLoadString(IDS_SHIFTING_PHOTO_TIME));
  const int32_t values[4] = {m_nDays, m_nHours, m_nMinutes, m_nSeconds};
  for (int i = 0; i < 4; ++i)
    m_edits[i]->setText(QString::number(values[i]));
  // Emptied first, or a second DoModal would list the camera models twice.
  m_camera->clear();
  std::vector<kyWStr_C> names;
  photoUiLib().GetCameraNames(names);
  for (const kyWStr_C& n : names)
    m_camera->addItem(uiQStr(n));
  if (m_camera->count() > 0)
    m_camera->setCurrentIndex(0);
  m_plus->setChecked(m_bPlus);
  m_minus->setChecked(!m_bPlus);
  i_SetRule(m_nRule);
}

void CShiftPhotoTimeDlg::i_SetRule(int rule)
{
  // Qt ignores setChecked(false) on the checked button of an exclusive set; it is checking the
  // chosen one that clears the other.
  m_nRule = rule;
  for (int i = 0; i < 3; ++i)
    m_rules[i]->setChecked(i == rule);
  m_camera->setEnabled(rule == 2);
}

void CShiftPhotoTimeDlg::OnOK()
{
  int32_t* fields[4] = {&m_nDays, &m_nHours, &m_nMinutes, &m_nSeconds};
  // The numbers are not held to the range of a clock: 90 minutes stays 90 and is not carried over
  // into the hours.
  for (int i = 0; i < 4; ++i)
    *fields[i] = uiKyStr(m_edits[i]->text()).ToInt();
  // With another rule, or with an empty camera list, m_strCamera keeps its former value.
  if (m_nRule == 2 && m_camera->currentIndex() >= 0)
    m_strCamera = uiKyStr(m_camera->currentText());
  accept();
}

int CShiftPhotoTimeDlg::DoModal()
{
  OnInitDialog();
  return exec();
}
