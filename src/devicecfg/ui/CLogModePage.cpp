#include "CLogModePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <climits>
#include <cmath>

#include "devCfgLogic.h"
#include "kyMem.h"
#include "resource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

// Record positions count from 0; the period page's comes from its mode.
const LogModePageRow_S kLogModePages[kLogModePageKinds] = {
    // class, dialog, layout, record, filled, returned, gear, buzzer, vibration, smart, gearOff, vibOff, hide, gearOn
    {"CGPSConfigDlgZorindProSmart", 578, kLayoutFull, 0, kLmAll, kLmAll, true, true, true, true, false, false, false,
     false},
    {"CGPSConfigDlgZorindProCar", 579, kLayoutFull, 1, kLmAll, kLmAll, false, true, false, false, false, false, false,
     false},
    {"CGPSConfigDlgSuvanoNormal", 577, kLayoutFullNoBuzzer, 0, kLmAll & ~kLmBuzzer, kLmAll & ~kLmBuzzer, false, false,
     false, false, false, false, false, false},
    {"CGPSConfigDlgSuvanoSmart", 590, kLayoutSpeedBand, 1, kLmLow | kLmHigh, kLmLow | kLmHigh, true, false, false,
     true, true, true, false, false},
    {"CGPSConfigDlgSuvanoCar", 591, kLayoutFullNoBuzzer, 2, kLmAll & ~kLmBuzzer & ~kLmVibration,
     kLmPeriod | kLmDistance | kLmSpeed | kLmLow | kLmHigh | kLmAutoGear, false, false, false, false, false, true, false,
     false},
    {"CGPSConfigDlgVardelCSmart", 586, kLayoutSpeedBandOnly, 0, kLmLow | kLmHigh, kLmLow | kLmHigh, false, false,
     false, true, false, false, false, true},
    {"CGPSConfigDlgVardelC1Hz", 587, kLayoutPeriod, 1, kLmPeriod, kLmPeriod, false, false, false, false, false, false,
     false, false},
    {"CGPSConfigDlgHarlexLite1Hz", 585, kLayoutFull, 0, kLmAll, kLmPeriod | kLmDistance | kLmSpeed | kLmVibration,
     false, true, false, false, false, false, true, false},
    {"CGPSConfigDlgHarlexLiteSmart", 584, kLayoutFull, 1, kLmAll, kLmLow | kLmHigh | kLmAutoGear | kLmVibration, true,
     true, true, true, false, false, true, false},
};

namespace {

constexpr int kCriteriaIds[] = {1185, 1275, 1277, 1180, 1186, 1181, 1188, 1278,
                                1279, 1301, 1302, 1187, 1303, 1189, 1304, 1280};
constexpr int kSmartIds[] = {1356, 1357, 1358, 1360, 1361, 1355, 1354, 1362, 1363};

QLineEdit* DigitsEdit(QWidget* parent, int id)
{
  auto* e = uiMakeCtl<QLineEdit>(parent, id);
  e->setValidator(new QIntValidator(0, INT_MAX, e));
  return e;
}

// The criteria rows: check, edit, unit, device status, status unit.
struct CriteriaRow_S {
  int check, edit, unit, status, statusUnit;
  unsigned checkText, unitText;
};
constexpr CriteriaRow_S kRows[3] = {{1185, 1180, 1186, 1302, 1187, IDS_DEV_LOG_EVERY, 158},
                                    {1275, 1181, 1188, 1303, 1189, IDS_DEV_LOG_EVERY_DIST, 160},
                                    {1277, 1278, 1279, 1304, 1280, IDS_DEV_LOG_OVER, IDS_DEV_KMH}};

// The criteria rows onto grid rows 2.. of a group; returns the next row.
int AddCriteria(QWidget* box, QGridLayout* g, int rows, QCheckBox** checks, QLineEdit** edits, QWidget** statuses)
{
  g->addWidget(uiMakeCtl<QLabel>(box, 1285, uiLoadString(IDS_DEV_LOG_CRITERIA)), 1, 0);
  g->addWidget(uiMakeCtl<QLabel>(box, 1301, uiLoadString(IDS_DEV_STATUS)), 1, 3, 1, 2);
  int r = 2;
  for (int i = 0; i < rows; ++i, ++r) {
    const CriteriaRow_S& c = kRows[i];
    checks[i] = uiMakeCtl<QCheckBox>(box, c.check, uiLoadString(c.checkText));
    edits[i] = DigitsEdit(box, c.edit);
    auto* status = uiMakeCtl<QLabel>(box, c.status, QStringLiteral("??"));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (statuses)
      statuses[i] = status;
    g->addWidget(checks[i], r, 0);
    g->addWidget(edits[i], r, 1);
    g->addWidget(uiMakeCtl<QLabel>(box, c.unit, uiLoadString(c.unitText)), r, 2);
    g->addWidget(status, r, 3);
    g->addWidget(uiMakeCtl<QLabel>(box, c.statusUnit, uiLoadString(c.unitText)), r, 4);
  }
  return r;
}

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

int devSecondsTextToTenths(const kyWChar* text)
{
  const double v = kyWcsToDouble(text ? text : u"") * 10.0;
  if (!(v == v))
    return 0;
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
  setObjectName(QStringLiteral("dlg_%1").arg(m_row.dialogId));
  auto* outer = new QGridLayout(this);
  auto* box = uiMakeCtl<QGroupBox>(this, 1184);
  box->setTitle(uiLoadString(IDS_DEV_LOG_SETTING));
  outer->addWidget(box, 0, 0);
  auto* g = new QGridLayout(box);
  const LogModeLayout lay = m_row.layout;
  const bool full = lay == kLayoutFull || lay == kLayoutFullNoBuzzer;
  int r = 0;
  if (full || lay == kLayoutSpeedBand) {
    m_gear = uiMakeCtl<QCheckBox>(box, 1056, uiLoadString(IDS_DEV_SMART_LOG));
    g->addWidget(m_gear, r++, 0);
  }
  if (full)
    r = AddCriteria(box, g, 3, m_checks, m_edits, nullptr);
  else if (lay == kLayoutPeriod)
    r = AddCriteria(box, g, 1, m_checks, m_edits, nullptr);
  if (lay != kLayoutPeriod) {
    int sr = full ? 1 : r;
    for (int id : {1356, 1357, 1358})
      g->addWidget(uiMakeCtl<QLabel>(box, id), sr++, 0, 1, 5);
    m_low = uiMakeCtl<QSlider>(box, 1355);
    m_high = uiMakeCtl<QSlider>(box, 1354);
    for (QSlider* s : {m_low, m_high}) {
      s->setOrientation(Qt::Horizontal);
      s->setTickInterval(1);
    }
    m_low->setRange(3, 14);
    m_high->setRange(20, 119);
    g->addWidget(uiMakeCtl<QLabel>(box, 1360, uiLoadString(IDS_DEV_LOW_SPEED)), sr, 0);
    g->addWidget(m_low, sr, 1, 1, 3);
    g->addWidget(uiMakeCtl<QLabel>(box, 1362), sr++, 4);
    g->addWidget(uiMakeCtl<QLabel>(box, 1361, uiLoadString(IDS_DEV_HIGH_SPEED)), sr, 0);
    g->addWidget(m_high, sr, 1, 1, 3);
    g->addWidget(uiMakeCtl<QLabel>(box, 1363), sr++, 4);
    connect(m_low, &QSlider::valueChanged, this, [this] { i_UpdateSpeedTexts(); });
    connect(m_high, &QSlider::valueChanged, this, [this] { i_UpdateSpeedTexts(); });
  }
  if (lay == kLayoutFull) {
    m_buzzer = uiMakeCtl<QCheckBox>(this, 1455, uiLoadString(IDS_DEV_BUZZER));
    outer->addWidget(m_buzzer, 1, 0);
  }
  if (full || lay == kLayoutSpeedBand) {
    m_vibration = uiMakeCtl<QCheckBox>(this, 1425, uiLoadString(IDS_DEV_VIBRATION));
    outer->addWidget(m_vibration, 2, 0);
  }
  outer->setRowStretch(3, 1);
  if (m_gear && full)
    connect(m_gear, &QCheckBox::clicked, this, [this] { OnAutoGear(); });
}

QWidget* CLogModePage::Ctl(int id) const
{
  return findChild<QWidget*>(uiCtlName(id));
}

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
  if (m_row.layout == kLayoutFull || m_row.layout == kLayoutFullNoBuzzer)
    i_ShowSmartControls(m_row.smart);
  if (m_low)
    i_UpdateSpeedTexts();
}

void CLogModePage::i_ShowSmartControls(bool smart)
{
  if (m_row.layout == kLayoutSpeedBandOnly || m_row.layout == kLayoutSpeedBand) {
    if (smart)
      for (int id : kSmartIds)
        if (QWidget* w = Ctl(id))
          w->setVisible(true);
    return;
  }
  for (int id : kCriteriaIds)
    if (QWidget* w = Ctl(id))
      w->setVisible(!smart);
  for (int id : kSmartIds)
    if (QWidget* w = Ctl(id))
      w->setVisible(smart);
}

void CLogModePage::i_UpdateSpeedTexts()
{
  if (!m_low)
    return;
  const int low = m_low->value(), high = m_high->value();
  const auto set = [this](int id, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(Ctl(id)))
      l->setText(text);
  };
  set(1360, uiLoadString(IDS_DEV_LOW_SPEED));
  set(1361, uiLoadString(IDS_DEV_HIGH_SPEED));
  set(1362, uiFormatString(IDS_DEV_SPEED_VALUE, low));
  set(1363, uiFormatString(IDS_DEV_SPEED_VALUE, high));
  set(1356, uiFormatString(IDS_DEV_SMART_LOW, low));
  set(1357, uiFormatString(IDS_DEV_SMART_MID, low, high));
  set(1358, uiFormatString(IDS_DEV_SMART_HIGH, high));
}

void CLogModePage::OnAutoGear()
{
  i_ShowSmartControls(m_gear->isChecked());
}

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
  const unsigned f = m_row.filled;
  if (m_row.layout == kLayoutPeriod) {
    m_checks[0]->setChecked(true);
    m_checks[0]->setEnabled(false);
    const QString text = TenthsText(rec->timeInterval, true);
    m_edits[0]->setText(text);
    static_cast<QLabel*>(Ctl(1302))->setText(text);
    return;
  }
  if (m_checks[0]) {
    const int values[3] = {rec->timeInterval, rec->distanceInterval, rec->speedThreshold};
    const unsigned bits[3] = {kLmPeriod, kLmDistance, kLmSpeed};
    const int statusIds[3] = {1302, 1303, 1304};
    for (int i = 0; i < 3; ++i) {
      if (!(f & bits[i]))
        continue;
      const int v = devFromTenths(values[i]);
      m_checks[i]->setChecked(v != 0);
      m_edits[i]->setText(QString::number(v));
      static_cast<QLabel*>(Ctl(statusIds[i]))->setText(QString::number(v));
    }
  }
  // The sliders keep their ranges and hold a value outside them at the nearer end.
  if (f & kLmLow)
    m_low->setValue(devFromTenths(rec->lowSpeed));
  if (f & kLmHigh)
    m_high->setValue(devFromTenths(rec->highSpeed));
  i_UpdateSpeedTexts();
  const bool full = m_row.layout == kLayoutFull || m_row.layout == kLayoutFullNoBuzzer;
  if (full && (f & kLmAutoGear)) {
    m_gear->setChecked(rec->autoGear != 0);
    i_ShowSmartControls(rec->autoGear != 0);
  }
  if (m_row.layout == kLayoutSpeedBandOnly && rec->autoGear)
    i_ShowSmartControls(true);
  if (m_vibration && (f & kLmVibration))
    m_vibration->setChecked(rec->vibration != 0);
  if (m_buzzer && (f & kLmBuzzer))
    m_buzzer->setChecked(rec->buzzer != 0);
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
  const unsigned f = m_row.returned;
  if (m_row.layout == kLayoutPeriod) {
    rec->timeInterval =
        m_checks[0]->isChecked() ? devSecondsTextToTenths(uiKyStr(m_edits[0]->text()).GetBuffer()) : 0;
    return;
  }
  int32_t* fields[3] = {&rec->timeInterval, &rec->distanceInterval, &rec->speedThreshold};
  const unsigned bits[3] = {kLmPeriod, kLmDistance, kLmSpeed};
  for (int i = 0; i < 3; ++i)
    if ((f & bits[i]) && m_checks[i])
      *fields[i] = m_checks[i]->isChecked()
                       ? devToTenths(devParseCriterion(uiKyStr(m_edits[i]->text()).GetBuffer()))
                       : 0;
  if (f & kLmLow)
    rec->lowSpeed = devToTenths(m_low->value());
  if (f & kLmHigh)
    rec->highSpeed = devToTenths(m_high->value());
  if ((f & kLmAutoGear) && m_gear)
    rec->autoGear = m_gear->isChecked() ? 1 : 0;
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
  setObjectName(QStringLiteral("dlg_593"));
  auto* outer = new QGridLayout(this);
  auto* box = uiMakeCtl<QGroupBox>(this, 1184);
  box->setTitle(uiLoadString(IDS_DEV_LOG_SETTING));
  outer->addWidget(box, 0, 0);
  auto* g = new QGridLayout(box);
  AddCriteria(box, g, 3, m_checks, m_edits, m_status);
  m_vibration = uiMakeCtl<QCheckBox>(this, 1425, uiLoadString(IDS_DEV_VIBRATION));
  m_buzzer = uiMakeCtl<QCheckBox>(this, 1455, uiLoadString(IDS_DEV_BUZZER));
  m_fiveHz = uiMakeCtl<QCheckBox>(this, 1426, QStringLiteral("Turn on 5hz"));
  outer->addWidget(m_vibration, 1, 0);
  outer->addWidget(m_buzzer, 2, 0);
  outer->addWidget(m_fiveHz, 3, 0);
  outer->setRowStretch(4, 1);
  // The period edit takes the one-decimal texts the page writes itself.
  m_edits[0]->setValidator(nullptr);
  connect(m_fiveHz, &QCheckBox::clicked, this, [this] { On5Hz(); });
  connect(m_checks[0], &QCheckBox::clicked, this, [this] { OnLogPeriodCheck(); });
}

void GPSConfigDlgJomiraNormal::OnInitDialog() {}

void GPSConfigDlgJomiraNormal::LoadFromSettings(const DeviceSettings_S* s)
{
  if (!s)
    return;
  m_checks[0]->setChecked(s->logInterval != 0);
  m_checks[1]->setChecked(s->logDistance != 0);
  m_checks[2]->setChecked(s->logSpeed != 0);
  const QString period = TenthsText(s->logInterval, false);
  m_edits[0]->setText(period);
  static_cast<QLabel*>(m_status[0])->setText(period);
  m_edits[1]->setText(QString::number(s->logDistance));
  static_cast<QLabel*>(m_status[1])->setText(QString::number(s->logDistance));
  m_edits[2]->setText(QString::number(s->logSpeed));
  static_cast<QLabel*>(m_status[2])->setText(QString::number(s->logSpeed));
  m_vibration->setChecked(s->altVibrationOn != 0);
  m_buzzer->setChecked(s->buzzerOn != 0);
  const bool fast = s->fastLogging != 0;
  m_fiveHz->setChecked(fast);
  m_checks[0]->setChecked(!fast);
  m_edits[0]->setEnabled(!fast);
}

void GPSConfigDlgJomiraNormal::SaveToSettings(DeviceSettings_S* s)
{
  if (!s)
    return;
  s->logInterval = m_checks[0]->isChecked() ? devSecondsTextToTenths(uiKyStr(m_edits[0]->text()).GetBuffer()) : 0;
  s->logDistance = m_checks[1]->isChecked() ? devParseCriterion(uiKyStr(m_edits[1]->text()).GetBuffer()) : 0;
  s->logSpeed = m_checks[2]->isChecked() ? devParseCriterion(uiKyStr(m_edits[2]->text()).GetBuffer()) : 0;
  s->altVibrationOn = m_vibration->isChecked() ? 1 : 0;
  s->buzzerOn = m_buzzer->isChecked() ? 1 : 0;
  s->fastLogging = m_fiveHz->isChecked() ? 1 : 0;
}

void GPSConfigDlgJomiraNormal::On5Hz()
{
  if (m_fiveHz->isChecked()) {
    m_checks[0]->setChecked(false);
    m_edits[0]->setEnabled(false);
    m_checks[0]->setEnabled(false);
    m_edits[0]->setText(QStringLiteral("0.2"));
  } else {
    m_checks[0]->setChecked(true);
    m_edits[0]->setText(QStringLiteral("5"));
    m_edits[0]->setEnabled(true);
    m_checks[0]->setEnabled(true);
  }
}

void GPSConfigDlgJomiraNormal::OnLogPeriodCheck()
{
  if (!m_fiveHz->isChecked())
    return;
  m_fiveHz->setChecked(false);
  m_edits[0]->setEnabled(true);
  m_edits[0]->setText(QStringLiteral("5"));
}
