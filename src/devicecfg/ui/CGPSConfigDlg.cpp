/*
 * Builds a modal dialog that shows a logger's settings snapshot and turns the user's edits into
 * one request for the logger command object. The constructor creates and connects the controls,
 * and DoModal fills them through OnInitDialog before it runs the dialog. LoadFromDevice copies the
 * snapshot into the controls, after a fresh read over a new session when the user reconnects. The
 * log modes share one set of criteria rows, which shows the entry that m_logMode selects, so the
 * rows must be saved before that index changes. OK and Apply both go through BuildRequest, which
 * stops at a refused name.
 */
#include "CGPSConfigDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
#include "devCfgUiResource.h"
#include "devMessages.h"
#include "gpsCmdObj.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The position in this array is the log mode number: radio i gets kModeIds[i] as its id and passes
// i to OnMode.
constexpr int kModeIds[] = {IDC_MODE_GENERAL, IDC_MODE_CAR, IDC_MODE_CYCLING, IDC_MODE_HIKING};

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
  // m_logOptions refers to the options store's own vector, so growing it here grows the store's.
  // ShowModeCriteria and SaveModeCriteria index it without a check and rely on this size.
  if (m_logOptions.size() < static_cast<size_t>(kGPSLogModeCount))
    m_logOptions.resize(kGPSLogModeCount);
  // The stored mode becomes a vector index, so a value outside 0 to kGPSLogModeCount - 1 falls
  // back to mode 0.
  if (m_logMode < 0 || m_logMode >= kGPSLogModeCount)
    m_logMode = 0;
  uiSetDialogId(this, IDD_GPS_CONFIG);
  auto* grid = new QGridLayout(this);
  int row = 0;

  // Connection.
  auto* connection = uiMakeCtl<QGroupBox>(this, IDC_CONNECTION_GROUP);
  connection->setTitle(Res(IDS_DEV_CONNECTION_SETTING));
  auto* cgrid = new QGridLayout(connection);
  m_autoScanRadio = uiMakeCtl<QRadioButton>(connection, IDC_AUTO_SCAN, Res(IDS_DEV_AUTO_SCAN_MODULE));
  m_manualRadio = uiMakeCtl<QRadioButton>(connection, IDC_MANUAL_SETTING, Res(IDS_DEV_MANUAL_SETTING));
  auto* portLabel = uiMakeCtl<QLabel>(connection, IDC_COM_PORT_LABEL, Res(IDS_DEV_COM_PORT));
  m_port = uiMakeCtl<QComboBox>(connection, IDC_COM_PORT);
  auto* reconnect = uiMakeCtl<QPushButton>(connection, IDC_RECONNECT, Res(IDS_DEV_CONNECT));
  auto* reset = uiMakeCtl<QPushButton>(connection, IDC_RESET_DEVICE, Res(IDS_DEV_RESET_BUTTON));
  auto* nameLabel = uiMakeCtl<QLabel>(connection, IDC_DEVICE_NAME_LABEL, Res(IDS_DEV_NAME_LABEL));
  m_name = uiMakeCtl<QLineEdit>(connection, IDC_DEVICE_NAME);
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

  // Log setting: the mode radios, then the criteria rows and the speed band
  // of the smart log in the same place.
  auto* logBox = uiMakeCtl<QGroupBox>(this, IDC_LOG_SETTING_GROUP);
  logBox->setTitle(Res(IDS_DEV_LOG_SETTING));
  auto* lgrid = new QGridLayout(logBox);
  auto* modes = new QButtonGroup(this);
  // The modes other than General are named in their picture controls, in
  // the interface language.
  constexpr unsigned kPictureTexts[] = {0, IDS_DEV_MODE_CAR, IDS_DEV_MODE_CYCLING, IDS_DEV_MODE_HIKING};
  constexpr int kPictureIds[] = {0, IDC_PICTURE_CAR, IDC_PICTURE_CYCLING, IDC_PICTURE_HIKING};
  // Each mode's picture right after its radio, the modes well apart: a
  // picture reads as the button's label only beside its own button.
  auto* modeRow = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    m_modeRadios[i] = uiMakeCtl<QRadioButton>(logBox, kModeIds[i], i == 0 ? Res(IDS_DEV_MODE_GENERAL) : QString());
    modes->addButton(m_modeRadios[i]);
    if (i > 0)
      modeRow->addSpacing(3 * lgrid->horizontalSpacing());
    modeRow->addWidget(m_modeRadios[i]);
    if (i > 0)
      modeRow->addWidget(uiMakeCtl<QLabel>(logBox, kPictureIds[i], Res(kPictureTexts[i])));
    modeRow->addStretch(1);
  }
  lgrid->addLayout(modeRow, 0, 0, 1, -1);
  int r = m_criteria.Build(logBox, lgrid, 1, kCriteriaRowCount, 4, false);
  r = m_band.Build(logBox, lgrid, r, true);
  m_fiveHz = uiMakeCtl<QCheckBox>(logBox, IDC_FIVE_HZ, Res(IDS_DEV_FIVE_HZ));
  lgrid->addWidget(m_fiveHz, r++, 0, 1, 2);
  grid->addWidget(logBox, row++, 0, 1, 4);

  // The callback's 0 means overwrite when full and any other value means stop logging, the same
  // coding that m_logFullMode uses.
  grid->addWidget(m_memoryGroup.Build(this, {.centredUse = true, .choiceBelow = false},
                                      [this](int fullMode) { fullMode == 0 ? OnOverwrite() : OnStopLog(); }),
                  row++, 0, 1, 4);
  m_memoryGroup.SetStringTexts();

  m_checkPassword = uiMakeCtl<QCheckBox>(this, IDC_CHECK_PASSWORD, Res(IDS_DEV_CHECK_PASSWORD));
  m_vibration = uiMakeCtl<QCheckBox>(this, IDC_VIBRATION, Res(IDS_DEV_VIBRATION));
  m_buzzer = uiMakeCtl<QCheckBox>(this, IDC_BUZZER, Res(IDS_DEV_BUZZER));
  m_hotStart = uiMakeCtl<QCheckBox>(this, IDC_HOT_START, Res(IDS_DEV_AUTO_HOT_START));
  auto* setPassword = uiMakeCtl<QPushButton>(this, IDC_SET_PASSWORD, Res(IDS_DEV_SET_PASSWORD));
  grid->addWidget(m_checkPassword, row, 0);
  grid->addWidget(setPassword, row++, 1);
  grid->addWidget(m_vibration, row, 0);
  grid->addWidget(m_buzzer, row++, 1);
  grid->addWidget(m_hotStart, row++, 0);
  auto* ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK, Res(IDS_BUTTON_OK));
  auto* cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL, Res(IDS_BUTTON_CANCEL));
  auto* apply = uiMakeCtl<QPushButton>(this, IDC_APPLY, Res(IDS_DEV_APPLY));
  ok->setDefault(true);
  grid->addWidget(ok, row, 1);
  grid->addWidget(cancel, row, 2);
  grid->addWidget(apply, row, 3);

  // These handlers hang on clicked, which setChecked does not emit. ShowModeCriteria and
  // UpdateControlStates can therefore set the buttons without running the handlers again.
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
  connect(m_fiveHz, &QCheckBox::clicked, this, [this] { OnFiveHz(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(reconnect, &QPushButton::clicked, this, [this] { OnReconnect(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnResetDevice(); });
  connect(m_checkPassword, &QCheckBox::clicked, this, [this] { OnCheckPassword(); });
  connect(setPassword, &QPushButton::clicked, this, [this] { devRunSetPassword(m_user, m_password); });
}

// Finds a child by the object name made from its id, for controls that have no member of their
// own. The result is null when there is no such child, and i_Show and i_Enable skip that id.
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

// The controls are filled here and not in the constructor, so that m_fixedConnection, set on the
// finished object, still takes effect.
int CGPSConfigDlg::DoModal()
{
  OnInitDialog();
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

void CGPSConfigDlg::OnInitDialog()
{
  m_hotStart->setFixedSize(0, 0);
  m_hotStart->hide();
  setWindowTitle(Res(IDS_DEV_CONFIG_TITLE));
  m_autoScan = optGetGPSAutoScan() || m_fixedConnection;
  // With false, the snapshot and the result handed to the constructor are shown and no session is
  // opened.
  LoadFromDevice(false);
  if (m_fixedConnection) {
    i_Show({IDC_COM_PORT, IDC_COM_PORT_LABEL, IDC_MANUAL_SETTING, IDC_AUTO_SCAN, IDC_RECONNECT}, false);
  } else {
    m_port->clear();
    // The item index is the port number minus one: COM1 is index 0 and COM255 is index 254. Code
    // that reads the box adds the 1 back.
    for (int i = 1; i <= 255; ++i)
      m_port->addItem(QStringLiteral("COM%1").arg(i));
    m_port->setCurrentIndex(optGetGPSComPort() - 1);
  }
  // LoadFromDevice returns before it shows the criteria when the last read failed, so they are
  // shown here for that case too.
  ShowModeCriteria();
  UpdateControlStates();
}

// With reconnect set, a new session queries the password protection, asks for a login if it is on,
// and refills the settings. A cancelled query or login closes the dialog through accept() before
// the settings are touched. Both paths then fill the controls from the snapshot. A failed read
// leaves m_settingsLoaded false, which BuildRequest passes on as writeToDevice.
void CGPSConfigDlg::LoadFromDevice(bool reconnect)
{
  if (reconnect) {
    std::unique_ptr<DevProgress_V> progress = devMakeProgress();
    devPrepareConnecting(*progress);
    CDeviceSession session;
    devInitSession(session, OnDeviceProgress, progress.get());
    bool on = false;
    // Shown from the start: Cancel must be there while the logger is searched.
    progress->Start();
    const DeviceResult query = QueryPasswordProtection(session, on);
    if (query == DEVRES_CANCELLED) {
      progress->Close();
      accept();
      return;
    }
    // A query that fails for a reason other than cancelling is not reported here. The login is
    // skipped, and the result of ReadSettings decides what the user is told.
    if (query == DEVRES_OK) {
      if (on) {
        // The progress window is hidden while the login dialog asks for input and started again
        // for the read.
        progress->Hide();
        CCheckPasswordDlg login(session, CheckPwdLogin, false, nullptr);
        if (login.DoModal() != QDialog::Accepted) {
          progress->Close();
          accept();
          return;
        }
        login.GetCredentials(m_user, m_password);
        progress->Start();
      }
      m_checkPassword->setChecked(on);
      m_passwordCommands = true;
    }
    // The earlier values are reset before the read, so that they are not taken for values of the
    // logger now connected.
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
    m_memoryGroup.ShowUnknownUse();
    i_Show({IDC_DEVICE_NAME_LABEL, IDC_DEVICE_NAME, IDC_FIVE_HZ}, false);
    m_band.SetVisible(false);
    return;
  }
  AdjustSnapshotForModel(*m_snapshot, m_logMode);
  // A negative percentage is shown as 0.
  const int used = s.memoryUsedPercent < 0 ? 0 : s.memoryUsedPercent;
  m_memoryGroup.ShowUse(used, used);
  const int status[] = {s.logInterval, s.logDistance, s.logSpeed};
  for (int i = 0; i < kCriteriaRowCount; ++i)
    m_criteria.Status(i)->setText(QString::number(status[i]));
  // Only the exact value 1 makes the name editable. Otherwise the name row is hidden, and
  // BuildRequest skips the name check and sends an empty name.
  m_nameEditable = s.deviceNameRead == 1;
  i_Show({IDC_DEVICE_NAME_LABEL, IDC_DEVICE_NAME}, m_nameEditable);
  if (m_nameEditable)
    m_name->setText(QString::fromLatin1(s.deviceName.GetBuffer()));
  if (s.fastLogging == DeviceSettings_S::kUnknown) {
    m_fiveHz->hide();
  } else {
    m_fiveHz->show();
    m_fiveHz->setChecked(s.fastLogging == 1);
    // setChecked does not emit clicked, so the handler is called by hand to lock or free the mode
    // radios and the criteria inputs.
    OnFiveHz();
  }
  // A switch reported as unknown is hidden, and i_SwitchState later turns that into "leave
  // unchanged".
  m_vibration->setVisible(s.vibrationOn != DeviceSettings_S::kUnknown);
  m_vibration->setChecked(s.vibrationOn == 1);
  m_buzzer->setVisible(s.buzzerOn != DeviceSettings_S::kUnknown);
  m_buzzer->setChecked(s.buzzerOn == 1);
  if (!m_passwordCommands) {
    i_Show({IDC_SET_PASSWORD, IDC_CHECK_PASSWORD}, false);
  } else {
    m_checkPassword->setChecked(m_passwordOn);
  }
  // A logger with the speed-adaptive feature uses mode 0 for it: the first radio is renamed, and
  // the speed band replaces the criteria rows while that mode is selected.
  if (m_snapshot->speedAdaptive != DeviceSettings_S::kUnknown) {
    m_smartAvailable = true;
    m_band.Low()->setValue(m_snapshot->lowSpeed);
    m_band.High()->setValue(m_snapshot->highSpeed);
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
    // One model is shown under a different name from the one the logger reports. This affects the
    // title only; the settings keep the reported name.
    setWindowTitle(Res(IDS_DEV_CONFIG_TITLE) + QStringLiteral(": ") +
                   (model == QLatin1String("M-Gorvane") ? QStringLiteral("M-NestridC") : model));
  }
  m_settingsLoaded = true;
  // The two codings run in opposite directions: overwriteWhenFull 1 becomes full mode 0
  // (overwrite), and any other value becomes 1 (stop).
  m_logFullMode = s.overwriteWhenFull == 1 ? 0 : 1;
  ShowModeCriteria();
  UpdateControlStates();
}

// Fills the controls from the stored entry of m_logMode. It does not read the rows first, so edits
// that SaveModeCriteria has not taken over are replaced.
void CGPSConfigDlg::ShowModeCriteria()
{
  for (int i = 0; i < 4; ++i)
    m_modeRadios[i]->setChecked(i == m_logMode);
  m_memoryGroup.ShowFullMode(m_logFullMode);
  const DataLogOption_S& o = m_logOptions[static_cast<size_t>(m_logMode)];
  m_criteria.ShowRow(0, o.periodChecked, QString::number(o.period));
  m_criteria.ShowRow(1, o.distanceChecked, QString::number(o.distance));
  m_criteria.ShowRow(2, o.speedChecked, QString::number(o.speed));
  ShowSmartControls(m_smartAvailable && m_logMode == 0);
}

// Reads the rows back into the entry of m_logMode, straight into the options store's vector. The
// rows are filled even while the speed band hides them, so saving in the smart mode writes back
// what ShowModeCriteria put there.
void CGPSConfigDlg::SaveModeCriteria()
{
  DataLogOption_S& o = m_logOptions[static_cast<size_t>(m_logMode)];
  o.periodChecked = m_criteria.IsOn(0);
  o.distanceChecked = m_criteria.IsOn(1);
  o.speedChecked = m_criteria.IsOn(2);
  o.period = m_criteria.Number(0);
  o.distance = m_criteria.Number(1);
  o.speed = m_criteria.Number(2);
}

void CGPSConfigDlg::ShowSmartControls(bool smart)
{
  m_criteria.SetVisible(!smart);
  // The 5 Hz switch shares the criteria's place, when the logger offers it.
  m_fiveHz->setVisible(!smart && m_snapshot->settings.fastLogging != DeviceSettings_S::kUnknown);
  m_band.SetVisible(smart);
}

void CGPSConfigDlg::UpdateSmartTexts()
{
  m_band.UpdateTexts();
}

// Derives the radios and the enabled states from the members, so it can be called after any change
// to them. A fixed connection counts as scanning whatever m_autoScan says, and the port box is
// enabled only without scanning.
void CGPSConfigDlg::UpdateControlStates()
{
  m_memoryGroup.SetEnabled(m_settingsLoaded);
  i_Enable({IDC_DEVICE_NAME_LABEL, IDC_DEVICE_NAME}, m_settingsLoaded);
  // Reset stays available after a failed read; OnResetDevice passes m_settingsLoaded along with
  // the command.
  i_Enable({IDC_RESET_DEVICE}, true);
  const bool scan = m_autoScan || m_fixedConnection;
  m_autoScanRadio->setChecked(scan);
  m_manualRadio->setChecked(!scan);
  i_Enable({IDC_COM_PORT_LABEL, IDC_COM_PORT}, !scan);
}

void CGPSConfigDlg::OnOverwrite()
{
  m_logFullMode = m_memoryGroup.ShowFullMode(0);
}

void CGPSConfigDlg::OnStopLog()
{
  m_logFullMode = m_memoryGroup.ShowFullMode(1);
}

// The order matters. Going from mode 1 to mode 3 saves the rows into entry 1, moves the index,
// then shows entry 3. With the index moved first, the rows of mode 1 would overwrite entry 3.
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
  m_criteria.SetInputsEnabled(!on);
}

// Gives the request's three-way value: 1 for on, 0 for off, -1 for a switch that is hidden or
// disabled.
int CGPSConfigDlg::i_SwitchState(QCheckBox* box)
{
  // A switch the logger does not offer is hidden: it is left unchanged.
  if (!box->isEnabled() || box->isHidden())
    return -1;
  return box->isChecked() ? 1 : 0;
}

// Fills the request from the controls. The criteria are saved before the name check, so they reach
// the options store even when the name is refused and false is returned.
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
    // Spaces are sent as underscores, so "My Log" becomes "My_Log". An empty name is sent as a
    // single space, and that test has to come after the replacement, which would otherwise turn
    // the space into an underscore.
    name.Replace(u" ", u"_");
    if (name.IsEmpty())
      name = u" ";
  }
  req.autoScan = m_autoScan || m_fixedConnection;
  // With a fixed connection the port list is never filled, so the index is -1 and comPort becomes
  // 0; autoScan is true in that case.
  req.comPort = selected + 1;
  req.logMode = m_logMode;
  req.logFullMode = m_logFullMode;
  // The request holds a pointer to the shared vector and not a copy, so later changes to the
  // criteria show through it.
  req.logOptions = &m_logOptions;
  req.writeToDevice = m_settingsLoaded;
  req.autoHotStart = m_autoHotStart;
  req.supportDeviceName = m_nameEditable;
  req.deviceName = m_nameEditable ? name : kyWStr_C();
  req.speedAdaptiveOffered = m_smartAvailable;
  if (m_smartAvailable) {
    req.lowSpeed = m_band.Low()->value();
    req.highSpeed = m_band.High()->value();
  }
  req.fiveHz = i_SwitchState(m_fiveHz);
  req.vibrationDetector = i_SwitchState(m_vibration);
  req.buzzer = i_SwitchState(m_buzzer);
  // The members themselves are emptied, so GetUser() returns an empty name afterwards as well.
  if (!m_checkPassword->isChecked()) {
    m_user.Empty();
    m_password.Empty();
  }
  return true;
}

// True means that the request was built and handed over; it does not tell how the logger answered.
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
  // Shows the numbers that BuildRequest read from the rows, so the texts match the values in the
  // request.
  ShowModeCriteria();
  UpdateControlStates();
}

void CGPSConfigDlg::OnReconnect()
{
  // Reconnect takes no arguments, so the scan choice and the port go into the options store first.
  // The port is stored only for a manual connection, which keeps the last manual port while
  // scanning is on.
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
  // The dialog closes with the same result as OK, so this flag is what tells the caller that a
  // reset took place.
  m_resetDone = true;
  accept();
}

void CGPSConfigDlg::OnCheckPassword()
{
  // clicked arrives after the box has changed, so this is the state the user wants. If the
  // password step does not go through, the box is put back to its former state.
  const bool want = m_checkPassword->isChecked();
  if (!devRunCheckPassword(want, m_user, m_password))
    m_checkPassword->setChecked(!want);
}
