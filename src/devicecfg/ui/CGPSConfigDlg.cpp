#include "CGPSConfigDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "CCheckPasswordDlg.h"
#include "CDeviceSession.h"
#include "CSetPasswordDlg.h"
#include "DeviceSessionOps.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devCfgUi.h"
#include "devMessages.h"
#include "gpsCmdObj.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Criteria controls and the device status column; the smart log controls
// take the same place.
constexpr int kCriteriaIds[] = {1185, 1275, 1277, 1180, 1186, 1181, 1188, 1278, 1279,
                                1301, 1302, 1187, 1303, 1189, 1304, 1280, 1284};
constexpr int kSmartIds[] = {1356, 1357, 1358, 1360, 1361, 1355, 1354, 1362, 1363};
constexpr int kModeIds[] = {1269, 1266, 1267, 1268};

QString Res(unsigned id)
{
  return uiLoadString(id);
}

}  // namespace

CGPSConfigDlg::CGPSConfigDlg(LoggerSnapshot_S* snapshot, DeviceResult lastResult, bool passwordOn,
                             bool passwordCommands, const kyWStr_C& user, const kyWStr_C& password, QWidget* parent)
    : QDialog(parent),
      m_snapshot(snapshot),
      m_lastResult(lastResult),
      m_passwordOn(passwordOn),
      m_passwordCommands(passwordCommands),
      m_user(user),
      m_password(password),
      m_logMode(optGetGPSLogMode()),
      m_logOptions(optGetGPSLogOptions())
{
  if (m_logOptions.size() < static_cast<size_t>(kGPSLogModeCount))
    m_logOptions.resize(kGPSLogModeCount);
  if (m_logMode < 0 || m_logMode >= kGPSLogModeCount)
    m_logMode = 0;
  uiSetDialogId(this, IDD_GPS_CONFIG);
  auto* grid = new QGridLayout(this);
  int row = 0;

  // Connection.
  auto* connection = uiMakeCtl<QGroupBox>(this, 1175);
  connection->setTitle(Res(IDS_DEV_CONNECTION_SETTING));
  auto* cgrid = new QGridLayout(connection);
  m_autoScanRadio = uiMakeCtl<QRadioButton>(connection, 1176, Res(IDS_DEV_AUTO_SCAN_MODULE));
  m_manualRadio = uiMakeCtl<QRadioButton>(connection, 1177, Res(IDS_DEV_MANUAL_SETTING));
  auto* portLabel = uiMakeCtl<QLabel>(connection, 1182, Res(IDS_DEV_COM_PORT));
  m_port = uiMakeCtl<QComboBox>(connection, 1178);
  auto* reconnect = uiMakeCtl<QPushButton>(connection, 1221, Res(IDS_DEV_CONNECT));
  auto* reset = uiMakeCtl<QPushButton>(connection, 1223, Res(IDS_DEV_RESET_BUTTON));
  auto* nameLabel = uiMakeCtl<QLabel>(connection, 1207, Res(IDS_DEV_NAME_LABEL));
  m_name = uiMakeCtl<QLineEdit>(connection, 1206);
  cgrid->addWidget(m_autoScanRadio, 0, 0);
  cgrid->addWidget(m_manualRadio, 0, 1);
  cgrid->addWidget(portLabel, 0, 2);
  cgrid->addWidget(m_port, 0, 3);
  cgrid->addWidget(reconnect, 1, 0);
  cgrid->addWidget(reset, 1, 1);
  cgrid->addWidget(nameLabel, 1, 2);
  cgrid->addWidget(m_name, 1, 3);
  auto* connectionGroup = new QButtonGroup(this);
  connectionGroup->addButton(m_autoScanRadio);
  connectionGroup->addButton(m_manualRadio);
  grid->addWidget(connection, row++, 0, 1, 4);

  // Log setting.
  auto* logBox = uiMakeCtl<QGroupBox>(this, 1184);
  logBox->setTitle(Res(IDS_DEV_LOG_SETTING));
  auto* lgrid = new QGridLayout(logBox);
  auto* modes = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    m_modeRadios[i] = uiMakeCtl<QRadioButton>(logBox, kModeIds[i], i == 0 ? Res(IDS_DEV_MODE_GENERAL) : QString());
    modes->addButton(m_modeRadios[i]);
    lgrid->addWidget(m_modeRadios[i], 0, i * 2);
    if (i > 0) {
      static const char* const kPictures[] = {"", "Car", "Cycling", "Hiking"};
      auto* picture = uiMakeCtl<QLabel>(logBox, 1269 + i, QString::fromLatin1(kPictures[i]));
      lgrid->addWidget(picture, 0, i * 2 + 1);
    }
  }
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1285, Res(IDS_DEV_LOG_CRITERIA)), 1, 0);
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1301, Res(IDS_DEV_STATUS)), 1, 4);
  m_periodCheck = uiMakeCtl<QCheckBox>(logBox, 1185, Res(IDS_DEV_LOG_EVERY));
  m_period = uiMakeCtl<QLineEdit>(logBox, 1180);
  m_distanceCheck = uiMakeCtl<QCheckBox>(logBox, 1275, Res(IDS_DEV_LOG_EVERY_DIST));
  m_distance = uiMakeCtl<QLineEdit>(logBox, 1181);
  m_speedCheck = uiMakeCtl<QCheckBox>(logBox, 1277, Res(IDS_DEV_LOG_OVER));
  m_speed = uiMakeCtl<QLineEdit>(logBox, 1278);
  const QString seconds = uiLoadString(158), meters = uiLoadString(160), kmh = Res(IDS_DEV_KMH);
  struct CriteriaRow {
    QCheckBox* check;
    QLineEdit* edit;
    int unitId, statusId, statusUnitId;
    QString unit;
  } rows[] = {{m_periodCheck, m_period, 1186, 1302, 1187, seconds},
              {m_distanceCheck, m_distance, 1188, 1303, 1189, meters},
              {m_speedCheck, m_speed, 1279, 1304, 1280, kmh}};
  int r = 2;
  for (const CriteriaRow& c : rows) {
    lgrid->addWidget(c.check, r, 0);
    lgrid->addWidget(c.edit, r, 1);
    lgrid->addWidget(uiMakeCtl<QLabel>(logBox, c.unitId, c.unit), r, 2);
    auto* status = uiMakeCtl<QLabel>(logBox, c.statusId, QStringLiteral("??"));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lgrid->addWidget(status, r, 4);
    lgrid->addWidget(uiMakeCtl<QLabel>(logBox, c.statusUnitId, c.unit), r, 5);
    ++r;
  }
  for (int id : {1356, 1357, 1358})
    lgrid->addWidget(uiMakeCtl<QLabel>(logBox, id), r++, 0, 1, 6);
  m_low = uiMakeCtl<QSlider>(logBox, 1355);
  m_high = uiMakeCtl<QSlider>(logBox, 1354);
  for (QSlider* s : {m_low, m_high}) {
    s->setOrientation(Qt::Horizontal);
    s->setTickInterval(1);
    s->setTickPosition(QSlider::TicksBelow);
  }
  m_low->setRange(3, 14);
  m_high->setRange(20, 119);
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1360, Res(IDS_DEV_LOW_SPEED)), r, 0);
  lgrid->addWidget(m_low, r, 1, 1, 3);
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1362), r++, 4);
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1361, Res(IDS_DEV_HIGH_SPEED)), r, 0);
  lgrid->addWidget(m_high, r, 1, 1, 3);
  lgrid->addWidget(uiMakeCtl<QLabel>(logBox, 1363), r++, 4);
  m_fiveHz = uiMakeCtl<QCheckBox>(logBox, 1284, QStringLiteral("Turn on 5Hz"));
  lgrid->addWidget(m_fiveHz, r++, 0, 1, 2);
  grid->addWidget(logBox, row++, 0, 1, 4);

  // Memory.
  auto* memBox = uiMakeCtl<QGroupBox>(this, 1281);
  memBox->setTitle(Res(IDS_DEV_LOG_MEMORY));
  auto* mgrid = new QGridLayout(memBox);
  auto* memText = uiMakeCtl<QLabel>(memBox, 1283);
  memText->setAlignment(Qt::AlignCenter);
  m_memory = uiMakeCtl<QProgressBar>(memBox, 1282);
  m_memory->setRange(0, 100);
  m_memory->setTextVisible(false);
  m_overwrite = uiMakeCtl<QRadioButton>(memBox, 1295, Res(IDS_DEV_OVERWRITE));
  m_stopLog = uiMakeCtl<QRadioButton>(memBox, 1298, Res(IDS_DEV_STOP_LOG));
  auto* fullGroup = new QButtonGroup(this);
  fullGroup->addButton(m_overwrite);
  fullGroup->addButton(m_stopLog);
  mgrid->addWidget(memText, 0, 0, 1, 3);
  mgrid->addWidget(m_memory, 1, 0, 1, 3);
  mgrid->addWidget(uiMakeCtl<QLabel>(memBox, 1296, Res(IDS_DEV_WHEN_FULL)), 2, 0);
  mgrid->addWidget(m_overwrite, 2, 1);
  mgrid->addWidget(m_stopLog, 2, 2);
  grid->addWidget(memBox, row++, 0, 1, 4);

  m_checkPassword = uiMakeCtl<QCheckBox>(this, 1274, QStringLiteral("Turn on Check Password"));
  m_vibration = uiMakeCtl<QCheckBox>(this, 1425, Res(IDS_DEV_VIBRATION));
  m_buzzer = uiMakeCtl<QCheckBox>(this, 1455, Res(IDS_DEV_BUZZER));
  m_hotStart = uiMakeCtl<QCheckBox>(this, 1276, QStringLiteral("Automatically download \"Always Hot Start\" data."));
  auto* setPassword = uiMakeCtl<QPushButton>(this, 1273, QStringLiteral("Set Password..."));
  grid->addWidget(m_checkPassword, row, 0);
  grid->addWidget(setPassword, row++, 1);
  grid->addWidget(m_vibration, row, 0);
  grid->addWidget(m_buzzer, row++, 1);
  grid->addWidget(m_hotStart, row++, 0);
  auto* ok = uiMakeCtl<QPushButton>(this, 1, Res(IDS_BUTTON_OK));
  auto* cancel = uiMakeCtl<QPushButton>(this, 2, Res(IDS_BUTTON_CANCEL));
  auto* apply = uiMakeCtl<QPushButton>(this, 1299, Res(IDS_DEV_APPLY));
  ok->setDefault(true);
  grid->addWidget(ok, row, 1);
  grid->addWidget(cancel, row, 2);
  grid->addWidget(apply, row, 3);

  for (int i = 0; i < 4; ++i)
    connect(m_modeRadios[i], &QRadioButton::clicked, this, [this, i] { OnMode(i); });
  connect(m_autoScanRadio, &QRadioButton::clicked, this, [this] {
    if (m_autoScanRadio->isChecked() || m_fixedConnection)
      m_autoScan = true;
    UpdateControlStates();
  });
  connect(m_manualRadio, &QRadioButton::clicked, this, [this] {
    if (m_manualRadio->isChecked())
      m_autoScan = false;
    UpdateControlStates();
  });
  connect(m_overwrite, &QRadioButton::clicked, this, [this] {
    m_logFullMode = 0;
    m_overwrite->setChecked(true);
  });
  connect(m_stopLog, &QRadioButton::clicked, this, [this] {
    m_logFullMode = 1;
    m_stopLog->setChecked(true);
  });
  connect(m_fiveHz, &QCheckBox::clicked, this, [this] { OnFiveHz(); });
  connect(m_low, &QSlider::valueChanged, this, [this] { UpdateSmartTexts(); });
  connect(m_high, &QSlider::valueChanged, this, [this] { UpdateSmartTexts(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(reconnect, &QPushButton::clicked, this, [this] { OnReconnect(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnResetDevice(); });
  connect(m_checkPassword, &QCheckBox::clicked, this, [this] { OnCheckPassword(); });
  connect(setPassword, &QPushButton::clicked, this, [this] { devRunSetPassword(m_user, m_password); });
}

QWidget* CGPSConfigDlg::Ctl(int id) const
{
  return findChild<QWidget*>(uiCtlName(id));
}

void CGPSConfigDlg::i_Show(std::initializer_list<int> ids, bool show)
{
  for (int id : ids)
    if (QWidget* w = Ctl(id))
      w->setVisible(show);
}

void CGPSConfigDlg::i_Enable(std::initializer_list<int> ids, bool on)
{
  for (int id : ids)
    if (QWidget* w = Ctl(id))
      w->setEnabled(on);
}

void CGPSConfigDlg::i_SetText(int id, const QString& text)
{
  if (auto* label = qobject_cast<QLabel*>(Ctl(id)))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(Ctl(id)))
    button->setText(text);
}

int CGPSConfigDlg::DoModal()
{
  OnInitDialog();
  return uiExecDialog(*this);
}

void CGPSConfigDlg::OnInitDialog()
{
  m_hotStart->setFixedSize(0, 0);
  m_hotStart->hide();
  setWindowTitle(Res(IDS_DEV_CONFIG_TITLE));
  m_autoScan = optGetGPSAutoScan() || m_fixedConnection;
  LoadFromDevice(false);
  if (m_fixedConnection) {
    i_Show({1178, 1182, 1177, 1176, 1221}, false);
  } else {
    m_port->clear();
    for (int i = 1; i <= 255; ++i)
      m_port->addItem(QStringLiteral("COM%1").arg(i));
    m_port->setCurrentIndex(optGetGPSComPort() - 1);
  }
  m_memory->setRange(0, 100);
  ShowModeCriteria();
  UpdateControlStates();
}

void CGPSConfigDlg::LoadFromDevice(bool reconnect)
{
  if (reconnect) {
    std::unique_ptr<DevProgress_V> progress = devMakeProgress();
    devPrepareConnecting(*progress);
    CDeviceSession session;
    devInitSession(session, OnDeviceProgress, progress.get());
    bool on = false;
    if (QueryPasswordProtection(session, on) == DEVRES_OK) {
      if (on) {
        CCheckPasswordDlg login(session, CheckPwdLogin, false, nullptr);
        if (login.DoModal() != QDialog::Accepted) {
          progress->Close();
          accept();
          return;
        }
        login.GetCredentials(m_user, m_password);
      }
      m_checkPassword->setChecked(on);
      m_passwordCommands = true;
    }
    progress->Start();
    m_snapshot->settings.Reset();
    m_lastResult = ReadSettings(session, m_snapshot->settings);
    progress->Hide();
    if (m_lastResult != DEVRES_OK)
      ShowDeviceError(m_lastResult);
    progress->Close();
  }
  DeviceSettings_S& s = m_snapshot->settings;
  if (m_lastResult != DEVRES_OK) {
    m_settingsLoaded = false;
    UpdateControlStates();
    kyWStr_C text;
    text.Format(uiLoadKyString(IDS_DEV_MEMORY_USED).GetBuffer(), 0, u"%");
    text.Replace(u"0", u"??");
    i_SetText(1283, uiQStr(text));
    i_Show({1207, 1206, 1356, 1357, 1358, 1360, 1361, 1355, 1354, 1362, 1363, 1284}, false);
    return;
  }
  AdjustSnapshotForModel(*m_snapshot, m_logMode);
  const int used = s.memoryUsedPercent < 0 ? 0 : s.memoryUsedPercent;
  m_memory->setValue(used);
  kyWStr_C memText;
  memText.Format(uiLoadKyString(IDS_DEV_MEMORY_USED).GetBuffer(), used, u"%");
  i_SetText(1283, uiQStr(memText));
  i_SetText(1302, QString::number(s.logInterval));
  i_SetText(1303, QString::number(s.logDistance));
  i_SetText(1304, QString::number(s.logSpeed));
  m_nameEditable = s.deviceNameRead == 1;
  i_Show({1207, 1206}, m_nameEditable);
  if (m_nameEditable)
    m_name->setText(QString::fromLatin1(s.deviceName.GetBuffer()));
  if (s.fastLogging == DeviceSettings_S::kUnknown) {
    m_fiveHz->hide();
  } else {
    m_fiveHz->show();
    m_fiveHz->setChecked(s.fastLogging == 1);
    OnFiveHz();
  }
  m_vibration->setVisible(s.vibrationOn != DeviceSettings_S::kUnknown);
  m_vibration->setChecked(s.vibrationOn == 1);
  m_buzzer->setVisible(s.buzzerOn != DeviceSettings_S::kUnknown);
  m_buzzer->setChecked(s.buzzerOn == 1);
  if (!m_passwordCommands) {
    i_Show({1273, 1274}, false);
  } else {
    m_checkPassword->setChecked(m_passwordOn);
  }
  if (m_snapshot->speedAdaptive != DeviceSettings_S::kUnknown) {
    m_smartAvailable = true;
    m_low->setValue(m_snapshot->lowSpeed);
    m_high->setValue(m_snapshot->highSpeed);
    UpdateSmartTexts();
    m_modeRadios[0]->setText(Res(IDS_DEV_SMART_LOG));
    ShowSmartControls(m_logMode == 0);
  } else {
    m_smartAvailable = false;
    m_modeRadios[0]->setText(Res(IDS_DEV_MODE_GENERAL));
    ShowSmartControls(false);
  }
  if (!s.modelName.IsEmpty()) {
    const QString model = uiQStr(s.modelName);
    setWindowTitle(Res(IDS_DEV_CONFIG_TITLE) + QStringLiteral(": ") +
                   (model == QLatin1String("M-Gorvane") ? QStringLiteral("M-NestridC") : model));
  }
  m_settingsLoaded = true;
  m_logFullMode = s.overwriteWhenFull == 1 ? 0 : 1;
  ShowModeCriteria();
  UpdateControlStates();
}

void CGPSConfigDlg::ShowModeCriteria()
{
  for (int i = 0; i < 4; ++i)
    m_modeRadios[i]->setChecked(i == m_logMode);
  m_overwrite->setChecked(m_logFullMode == 0);
  m_stopLog->setChecked(m_logFullMode == 1);
  const DataLogOption_S& o = m_logOptions[static_cast<size_t>(m_logMode)];
  m_periodCheck->setChecked(o.periodChecked);
  m_distanceCheck->setChecked(o.distanceChecked);
  m_speedCheck->setChecked(o.speedChecked);
  m_speed->setText(QString::number(o.speed));
  m_period->setText(QString::number(o.period));
  m_distance->setText(QString::number(o.distance));
  ShowSmartControls(m_smartAvailable && m_logMode == 0);
}

void CGPSConfigDlg::SaveModeCriteria()
{
  DataLogOption_S& o = m_logOptions[static_cast<size_t>(m_logMode)];
  o.periodChecked = m_periodCheck->isChecked();
  o.distanceChecked = m_distanceCheck->isChecked();
  o.speedChecked = m_speedCheck->isChecked();
  o.speed = devParseCriterion(uiKyStr(m_speed->text()).GetBuffer());
  o.period = devParseCriterion(uiKyStr(m_period->text()).GetBuffer());
  o.distance = devParseCriterion(uiKyStr(m_distance->text()).GetBuffer());
}

void CGPSConfigDlg::ShowSmartControls(bool smart)
{
  for (int id : kCriteriaIds)
    if (QWidget* w = Ctl(id))
      w->setVisible(!smart && (id != 1284 || m_snapshot->settings.fastLogging != DeviceSettings_S::kUnknown));
  for (int id : kSmartIds)
    if (QWidget* w = Ctl(id))
      w->setVisible(smart);
}

void CGPSConfigDlg::UpdateSmartTexts()
{
  const int low = m_low->value(), high = m_high->value();
  i_SetText(1360, Res(IDS_DEV_LOW_SPEED));
  i_SetText(1361, Res(IDS_DEV_HIGH_SPEED));
  i_SetText(1362, uiFormatString(IDS_DEV_SPEED_VALUE, low));
  i_SetText(1363, uiFormatString(IDS_DEV_SPEED_VALUE, high));
  i_SetText(1356, uiFormatString(IDS_DEV_SMART_LOW, low));
  i_SetText(1357, uiFormatString(IDS_DEV_SMART_MID, low, high));
  i_SetText(1358, uiFormatString(IDS_DEV_SMART_HIGH, high));
}

void CGPSConfigDlg::UpdateControlStates()
{
  i_Enable({1283, 1282, 1207, 1206, 1296, 1295, 1298}, m_settingsLoaded);
  i_Enable({1223}, true);
  const bool scan = m_autoScan || m_fixedConnection;
  m_autoScanRadio->setChecked(scan);
  m_manualRadio->setChecked(!scan);
  i_Enable({1182, 1178}, !scan);
}

void CGPSConfigDlg::OnMode(int mode)
{
  SaveModeCriteria();
  m_logMode = mode;
  ShowModeCriteria();
}

void CGPSConfigDlg::OnFiveHz()
{
  const bool on = m_fiveHz->isChecked();
  for (QRadioButton* r : m_modeRadios)
    r->setEnabled(!on);
  i_Enable({1185, 1275, 1180, 1181, 1277, 1278}, !on);
}

int CGPSConfigDlg::i_SwitchState(QCheckBox* box)
{
  // A switch the logger does not offer is hidden: it is left unchanged.
  if (!box->isEnabled() || box->isHidden())
    return -1;
  return box->isChecked() ? 1 : 0;
}

bool CGPSConfigDlg::BuildRequest(LoggerConfig_S& req)
{
  const int selected = m_port->currentIndex();
  SaveModeCriteria();
  kyWStr_C name;
  if (m_nameEditable) {
    name = uiKyStr(m_name->text());
    if (!IsValidDeviceName(name.GetBuffer())) {
      AppMessageBox(uiKyStr(uiFormatString(IDS_DEV_NAME_INVALID, kDeviceNameMax)).GetBuffer(), MB_OK);
      m_name->selectAll();
      m_name->setFocus();
      return false;
    }
    name.Replace(u" ", u"_");
    if (name.IsEmpty())
      name = u" ";
  }
  req.autoScan = m_autoScan || m_fixedConnection;
  req.comPort = selected + 1;
  req.logMode = m_logMode;
  req.logFullMode = m_logFullMode;
  req.logOptions = &m_logOptions;
  req.writeToDevice = m_settingsLoaded;
  req.autoHotStart = m_autoHotStart;
  req.supportDeviceName = m_nameEditable;
  req.deviceName = m_nameEditable ? name : kyWStr_C();
  req.speedAdaptiveOffered = m_smartAvailable;
  if (m_smartAvailable) {
    req.lowSpeed = m_low->value();
    req.highSpeed = m_high->value();
  }
  req.fiveHz = i_SwitchState(m_fiveHz);
  req.vibrationDetector = i_SwitchState(m_vibration);
  req.buzzer = i_SwitchState(m_buzzer);
  if (!m_checkPassword->isChecked()) {
    m_user.Empty();
    m_password.Empty();
  }
  return true;
}

bool CGPSConfigDlg::i_Submit()
{
  LoggerConfig_S req;
  if (!BuildRequest(req))
    return false;
  g_GpsCmdObj()->ConfigGPS(req, *m_snapshot, m_user.GetBuffer(), m_password.GetBuffer());
  return true;
}

void CGPSConfigDlg::OnOK()
{
  if (i_Submit())
    accept();
}

void CGPSConfigDlg::OnApply()
{
  if (!i_Submit())
    return;
  ShowModeCriteria();
  UpdateControlStates();
}

void CGPSConfigDlg::OnReconnect()
{
  optSetGPSAutoScan(m_autoScan || m_fixedConnection);
  if (!m_autoScan)
    optSetGPSComPort(m_port->currentIndex() + 1);
  g_GpsCmdObj()->Reconnect();
  LoadFromDevice(true);
}

void CGPSConfigDlg::OnResetDevice()
{
  if (AppMessageBox(uiLoadKyString(IDS_ASK_RESET_DEVICE).GetBuffer(), MB_YESNO) != IDYES)
    return;
  g_GpsCmdObj()->ResetDevice(m_autoScan, m_port->currentIndex() + 1, m_settingsLoaded);
  UpdateControlStates();
  m_resetDone = true;
  accept();
}

void CGPSConfigDlg::OnCheckPassword()
{
  const bool want = m_checkPassword->isChecked();
  if (!devRunCheckPassword(want, m_user, m_password))
    m_checkPassword->setChecked(!want);
}
