/*
 * Builds the log mode pages of several loggers and moves values between their controls and the
 * device settings. CLogModePage takes its layout, its initial check states and the fields it loads
 * and saves from a row of kLogModePages, and works on one record of the settings' linked list.
 * Since a layout may lack some controls, its methods test the pointers first.
 * GPSConfigDlgJomiraNormal is a page of its own that works on the settings' direct fields. In both
 * classes null settings make loading and saving do nothing.
 */
#include "CLogModePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <climits>
#include <cmath>

#include "devCfgLogic.h"
#include "devCfgUiResource.h"
#include "kyMem.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

// Record positions count from 0; the period page's comes from its mode.
const LogModePageRow_S kLogModePages[kLogModePageKinds] = {
    // class, dialog, layout, record,
    //   filled, returned,
    //   gear, buzzer, vibration, smart, gearOff, vibOff, hide, gearOn
    {"CGPSConfigDlgZorindProSmart", IDD_PAGE_ZORINDPRO_SMART, kLayoutFull, 0,
     kLmAll, kLmAll,
     true, true, true, true, false, false, false, false},
    {"CGPSConfigDlgZorindProCar", IDD_PAGE_ZORINDPRO_CAR, kLayoutFull, 1,
     kLmAll, kLmAll,
     false, true, false, false, false, false, false, false},
    {"CGPSConfigDlgSuvanoNormal", IDD_PAGE_SUVANO_NORMAL, kLayoutFullNoBuzzer, 0,
     kLmAll & ~kLmBuzzer, kLmAll & ~kLmBuzzer,
     false, false, false, false, false, false, false, false},
    {"CGPSConfigDlgSuvanoSmart", IDD_PAGE_SUVANO_SMART, kLayoutSpeedBand, 1,
     kLmLow | kLmHigh, kLmLow | kLmHigh,
     true, false, false, true, true, true, false, false},
    {"CGPSConfigDlgSuvanoCar", IDD_PAGE_SUVANO_CAR, kLayoutFullNoBuzzer, 2,
     kLmAll & ~kLmBuzzer & ~kLmVibration, kLmPeriod | kLmDistance | kLmSpeed | kLmLow | kLmHigh | kLmAutoGear,
     false, false, false, false, false, true, false, false},
    {"CGPSConfigDlgVardelCSmart", IDD_PAGE_VARDELC_SMART, kLayoutSpeedBandOnly, 0,
     kLmLow | kLmHigh, kLmLow | kLmHigh,
     false, false, false, true, false, false, false, true},
    {"CGPSConfigDlgVardelC1Hz", IDD_PAGE_VARDELC_1HZ, kLayoutPeriod, 1,
     kLmPeriod, kLmPeriod,
     false, false, false, false, false, false, false, false},
    {"CGPSConfigDlgHarlexLite1Hz", IDD_PAGE_HARLEXLITE_1HZ, kLayoutFull, 0,
     kLmAll, kLmPeriod | kLmDistance | kLmSpeed | kLmVibration,
     false, true, false, false, false, false, true, false},
    {"CGPSConfigDlgHarlexLiteSmart", IDD_PAGE_HARLEXLITE_SMART, kLayoutFull, 1,
     kLmAll, kLmLow | kLmHigh | kLmAutoGear | kLmVibration,
     true, true, true, true, false, false, true, false},
};

namespace {

// Turns tenths into display text: 50 gives "5.0" and 2 gives "0.2". With the flag set, a value
// that devFromTenths puts above zero is shown as a whole number, and smaller ones keep the decimal
// so that they do not read as 0.
QString TenthsText(int tenths, bool wholeWhenAboveZero)
{
  kyWStr_C s;
  if (wholeWhenAboveZero && devFromTenths(tenths) > 0)
    s.Format(u"%d", devFromTenths(tenths));
  else
    s.Format(u"%.1f", tenths / 10.0);
  return uiQStr(s);
}

}  // namespace

// Reads a text in seconds as tenths, cut toward zero: "5" gives 50 and "0.25" gives 2. Null is
// read as empty text.
int devSecondsTextToTenths(const kyWChar* text)
{
  const double v = kyWcsToDouble(text ? text : u"") * 10.0;
  // Only NaN is unequal to itself. It is caught first because it would pass both range tests
  // below, and converting it to int is undefined.
  if (!(v == v))
    return 0;
  // Values at or beyond the int range are held at its ends, since casting a double that int cannot
  // hold is undefined.
  if (v >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if (v <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(std::trunc(v));
}

// ---- CLogModePage ------------------------------------------------------------

CLogModePage::CLogModePage(LogModePageKind kind, int mode, QWidget* parent)
    : QWidget(parent), m_row(kLogModePages[kind]), m_record(m_row.layout == kLayoutPeriod ? mode : m_row.record)
{
  uiSetDlgId(this, m_row.dialogId);
  auto* outer = new QGridLayout(this);
  auto* box = uiMakeCtl<QGroupBox>(this, IDC_LOG_SETTING_GROUP);
  box->setTitle(uiLoadString(IDS_DEV_LOG_SETTING));
  outer->addWidget(box, 0, 0);
  auto* g = new QGridLayout(box);
  const LogModeLayout lay = m_row.layout;
  const bool full = i_IsFull();
  int r = 0;
  if (full || lay == kLayoutSpeedBand) {
    m_gear = uiMakeCtl<QCheckBox>(box, IDC_AUTO_GEAR, uiLoadString(IDS_DEV_SMART_LOG));
    g->addWidget(m_gear, r++, 0);
  }
  // A period page builds only the first criteria row, so code for that layout may use index 0
  // only.
  if (full || lay == kLayoutPeriod)
    r = m_criteria.Build(box, g, 1, full ? kCriteriaRowCount : 1, 3, true);
  // The speed band of a full page takes the criteria's place under the
  // "Log Criteria:" heading, which heads both sets.
  if (lay != kLayoutPeriod) {
    m_band.Build(box, g, full ? 2 : r, false);
    m_hasBand = true;
  }
  // Both sets of a full page share one place: it is sized for the larger,
  // so that the page neither grows nor shrinks when Auto Gear switches them.
  if (full) {
    m_criteria.KeepRoomWhenHidden();
    m_band.KeepRoomWhenHidden();
  }
  if (lay == kLayoutFull) {
    m_buzzer = uiMakeCtl<QCheckBox>(this, IDC_BUZZER, uiLoadString(IDS_DEV_BUZZER));
    outer->addWidget(m_buzzer, 1, 0);
  }
  if (full || lay == kLayoutSpeedBand) {
    m_vibration = uiMakeCtl<QCheckBox>(this, IDC_VIBRATION, uiLoadString(IDS_DEV_VIBRATION));
    outer->addWidget(m_vibration, 2, 0);
  }
  outer->setRowStretch(3, 1);
  // Only a full page has two sets of controls to switch between. On a speed band page the box is
  // there without a handler.
  if (m_gear && full)
    connect(m_gear, &QCheckBox::clicked, this, [this] { OnAutoGear(); });
}

bool CLogModePage::i_IsFull() const
{
  return m_row.layout == kLayoutFull || m_row.layout == kLayoutFullNoBuzzer;
}

// Sets the start states from the table row. It belongs before LoadFromSettings, because it would
// overwrite check boxes already loaded from the record.
void CLogModePage::OnInitDialog()
{
  if (m_gear) {
    m_gear->setChecked(m_row.gear);
    m_gear->setEnabled(!m_row.gearDisabled);
  }
  if (m_buzzer)
    m_buzzer->setChecked(m_row.buzzer);
  if (m_vibration) {
    m_vibration->setChecked(m_row.vibration);
    m_vibration->setEnabled(!m_row.vibrationDisabled);
  }
  if (i_IsFull())
    i_ShowSmartControls(m_row.smart);
  if (m_hasBand)
    i_UpdateSpeedTexts();
}

// On a full page exactly one of the two sets is shown. On the other layouts the call can show the
// speed band but never hides it.
void CLogModePage::i_ShowSmartControls(bool smart)
{
  if (!i_IsFull()) {
    if (smart && m_hasBand)
      m_band.SetVisible(true);
    return;
  }
  m_criteria.SetVisible(!smart);
  m_band.SetVisible(smart);
}

void CLogModePage::i_UpdateSpeedTexts()
{
  if (m_hasBand)
    m_band.UpdateTexts();
}

void CLogModePage::OnAutoGear()
{
  i_ShowSmartControls(m_gear->isChecked());
}

// Follows next m_record times from the head, so position 2 is the third record. Null settings or a
// list that is too short give null, and loading and saving then return at once. The record is not
// const even though the settings are, because SaveToSettings writes through it.
LogModeRecord_S* CLogModePage::i_Record(const DeviceSettings_S* settings) const
{
  if (!settings)
    return nullptr;
  LogModeRecord_S* r = settings->modeRecords.head;
  for (int i = 0; r && i < m_record; ++i)
    r = r->next;
  return r;
}

void CLogModePage::LoadFromSettings(const DeviceSettings_S* settings)
{
  const LogModeRecord_S* rec = i_Record(settings);
  if (!rec)
    return;
  // The filled mask decides which values are taken from the record; a control whose bit is missing
  // keeps the state from OnInitDialog.
  const unsigned f = m_row.filled;
  if (m_row.layout == kLayoutPeriod) {
    // The period is the page's only criterion, so its box is checked and locked.
    m_criteria.Check(0)->setChecked(true);
    m_criteria.Check(0)->setEnabled(false);
    const QString text = TenthsText(rec->timeInterval, true);
    m_criteria.Edit(0)->setText(text);
    m_criteria.Status(0)->setText(text);
    return;
  }
  if (i_IsFull()) {
    const int values[3] = {rec->timeInterval, rec->distanceInterval, rec->speedThreshold};
    const unsigned bits[3] = {kLmPeriod, kLmDistance, kLmSpeed};
    for (int i = 0; i < kCriteriaRowCount; ++i) {
      if (!(f & bits[i]))
        continue;
      const int v = devFromTenths(values[i]);
      // A value of 0 means that the criterion is off. SaveToSettings does the reverse and stores 0
      // for an unchecked row.
      m_criteria.ShowRow(i, v != 0, QString::number(v));
      m_criteria.Status(i)->setText(QString::number(v));
    }
  }
  // The sliders keep their ranges and hold a value outside them at the nearer end.
  if (f & kLmLow)
    m_band.Low()->setValue(devFromTenths(rec->lowSpeed));
  if (f & kLmHigh)
    m_band.High()->setValue(devFromTenths(rec->highSpeed));
  // Comes after both sliders are set, so that the texts follow the values the sliders really took.
  i_UpdateSpeedTexts();
  if (i_IsFull() && (f & kLmAutoGear)) {
    // setChecked does not emit clicked, so the visible set is switched by hand on the next line.
    m_gear->setChecked(rec->autoGear != 0);
    i_ShowSmartControls(rec->autoGear != 0);
  }
  if (m_row.layout == kLayoutSpeedBandOnly && rec->autoGear)
    i_ShowSmartControls(true);
  if (m_vibration && (f & kLmVibration))
    m_vibration->setChecked(rec->vibration != 0);
  if (m_buzzer && (f & kLmBuzzer))
    m_buzzer->setChecked(rec->buzzer != 0);
  // Hiding does not clear the boxes. SaveToSettings does not look at visibility, so a hidden gear
  // box still returns its loaded state when the row's mask includes kLmAutoGear.
  if (m_row.hideGearBuzzer) {
    if (m_buzzer)
      m_buzzer->hide();
    if (m_gear)
      m_gear->hide();
  }
}

void CLogModePage::SaveToSettings(DeviceSettings_S* settings)
{
  LogModeRecord_S* rec = i_Record(settings);
  if (!rec)
    return;
  // The returned mask can be narrower than the filled one: a page may show all the values and save
  // only some. Fields outside the mask keep what the record held.
  const unsigned f = m_row.returned;
  if (m_row.layout == kLayoutPeriod) {
    // The text is parsed directly to keep the tenths: "0.2" is saved as 2 and "5" as 50. An
    // unchecked box saves 0.
    rec->timeInterval =
        m_criteria.IsOn(0) ? devSecondsTextToTenths(uiKyStr(m_criteria.Edit(0)->text()).GetBuffer()) : 0;
    return;
  }
  // Entry i here, bit i below and criteria row i stand for the same value, so the three orders
  // must stay alike.
  int32_t* fields[3] = {&rec->timeInterval, &rec->distanceInterval, &rec->speedThreshold};
  const unsigned bits[3] = {kLmPeriod, kLmDistance, kLmSpeed};
  if (i_IsFull())
    for (int i = 0; i < kCriteriaRowCount; ++i)
      if (f & bits[i])
        *fields[i] = m_criteria.IsOn(i) ? devToTenths(m_criteria.Number(i)) : 0;
  if (f & kLmLow)
    rec->lowSpeed = devToTenths(m_band.Low()->value());
  if (f & kLmHigh)
    rec->highSpeed = devToTenths(m_band.High()->value());
  if ((f & kLmAutoGear) && m_gear)
    rec->autoGear = m_gear->isChecked() ? 1 : 0;
  // Stands after the check box step so that it wins: such a page stores 1 whatever a box says, and
  // needs no gear box for it.
  if (m_row.savesAutoGearOn)
    rec->autoGear = 1;
  if ((f & kLmVibration) && m_vibration)
    rec->vibration = m_vibration->isChecked() ? 1 : 0;
  if ((f & kLmBuzzer) && m_buzzer)
    rec->buzzer = m_buzzer->isChecked() ? 1 : 0;
}

// ---- GPSConfigDlgJomiraNormal ------------------------------------------------

GPSConfigDlgJomiraNormal::GPSConfigDlgJomiraNormal(QWidget* parent) : QWidget(parent)
{
  uiSetDlgId(this, IDD_PAGE_JOMIRA_NORMAL);
  auto* outer = new QGridLayout(this);
  auto* box = uiMakeCtl<QGroupBox>(this, IDC_LOG_SETTING_GROUP);
  box->setTitle(uiLoadString(IDS_DEV_LOG_SETTING));
  outer->addWidget(box, 0, 0);
  auto* g = new QGridLayout(box);
  m_criteria.Build(box, g, 1, kCriteriaRowCount, 3, true);
  m_vibration = uiMakeCtl<QCheckBox>(this, IDC_VIBRATION, uiLoadString(IDS_DEV_VIBRATION));
  m_buzzer = uiMakeCtl<QCheckBox>(this, IDC_BUZZER, uiLoadString(IDS_DEV_BUZZER));
  m_fiveHz = uiMakeCtl<QCheckBox>(this, IDC_JOMIRA_FIVE_HZ, uiLoadString(IDS_DEV_JOMIRA_FIVE_HZ));
  outer->addWidget(m_vibration, 1, 0);
  outer->addWidget(m_buzzer, 2, 0);
  outer->addWidget(m_fiveHz, 3, 0);
  outer->setRowStretch(4, 1);
  // The period edit takes the one-decimal texts the page writes itself.
  m_criteria.Edit(0)->setValidator(nullptr);
  connect(m_fiveHz, &QCheckBox::clicked, this, [this] { On5Hz(); });
  connect(m_criteria.Check(0), &QCheckBox::clicked, this, [this] { OnLogPeriodCheck(); });
}

void GPSConfigDlgJomiraNormal::OnInitDialog() {}

void GPSConfigDlgJomiraNormal::LoadFromSettings(const DeviceSettings_S* s)
{
  if (!s)
    return;
  // Only the interval is held in tenths, so 50 shows as "5.0"; distance and speed are shown as
  // they are.
  const QString texts[] = {TenthsText(s->logInterval, false), QString::number(s->logDistance),
                           QString::number(s->logSpeed)};
  const int values[] = {s->logInterval, s->logDistance, s->logSpeed};
  for (int i = 0; i < kCriteriaRowCount; ++i) {
    m_criteria.ShowRow(i, values[i] != 0, texts[i]);
    m_criteria.Status(i)->setText(texts[i]);
  }
  m_vibration->setChecked(s->altVibrationOn != 0);
  m_buzzer->setChecked(s->buzzerOn != 0);
  const bool fast = s->fastLogging != 0;
  m_fiveHz->setChecked(fast);
  // Sets row 0 again after the loop. The period and the 5 Hz switch exclude each other, so the box
  // follows the fast flag here and not the interval.
  m_criteria.Check(0)->setChecked(!fast);
  m_criteria.Edit(0)->setEnabled(!fast);
}

void GPSConfigDlgJomiraNormal::SaveToSettings(DeviceSettings_S* s)
{
  if (!s)
    return;
  // With 5 Hz on, the period box is unchecked, so the interval is saved as 0 although the edit may
  // show "0.2"; fastLogging carries the rate.
  s->logInterval =
      m_criteria.IsOn(0) ? devSecondsTextToTenths(uiKyStr(m_criteria.Edit(0)->text()).GetBuffer()) : 0;
  s->logDistance = m_criteria.IsOn(1) ? m_criteria.Number(1) : 0;
  s->logSpeed = m_criteria.IsOn(2) ? m_criteria.Number(2) : 0;
  s->altVibrationOn = m_vibration->isChecked() ? 1 : 0;
  s->buzzerOn = m_buzzer->isChecked() ? 1 : 0;
  s->fastLogging = m_fiveHz->isChecked() ? 1 : 0;
}

// Five fixes a second are one every 0.2 seconds, which is the text shown in the locked edit.
// Switching 5 Hz off puts in 5 seconds, not the period that was there before.
void GPSConfigDlgJomiraNormal::On5Hz()
{
  QCheckBox* check = m_criteria.Check(0);
  QLineEdit* edit = m_criteria.Edit(0);
  if (m_fiveHz->isChecked()) {
    check->setChecked(false);
    edit->setEnabled(false);
    check->setEnabled(false);
    edit->setText(QStringLiteral("0.2"));
  } else {
    check->setChecked(true);
    edit->setText(QStringLiteral("5"));
    edit->setEnabled(true);
    check->setEnabled(true);
  }
}

// Checking the period while 5 Hz is on switches 5 Hz off. On5Hz disables this box, but
// LoadFromSettings disables only the edit, so a click can arrive here after loading a logger with
// fast logging on. The 5 Hz box changed below emits no clicked, so the edit is restored here.
void GPSConfigDlgJomiraNormal::OnLogPeriodCheck()
{
  if (!m_fiveHz->isChecked())
    return;
  m_fiveHz->setChecked(false);
  m_criteria.Edit(0)->setEnabled(true);
  m_criteria.Edit(0)->setText(QStringLiteral("5"));
}
