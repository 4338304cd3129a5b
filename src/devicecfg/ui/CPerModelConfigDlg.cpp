/*
 * Runs the configuration dialog of one logger model, built from that model's row of kModelDialogs.
 * The constructor lays out the fixed controls, and DoModal calls OnInitDialog to add the tab pages
 * and show the settings in them. On OK, i_ApplyToDevice tests the name, gathers controls and pages
 * into the caller's settings and sends them to the logger in a new session. The login in m_strUser
 * and m_strPassword is shared by the password handlers and that session.
 */
#include "CPerModelConfigDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

#include "CAGPSDlg.h"
#include "CCheckPasswordDlg.h"
#include "CDeviceSession.h"
#include "CLogModePage.h"
#include "CSetPasswordDlg.h"
#include "CThinFrame.h"
#include "DeviceModel.h"
#include "DeviceSessionOps.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devCfgLogic.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "devMessages.h"
#include "gpsCmdObj.h"
#include "optStore.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

// Rows stand in the order of ModelDialogKind, because the constructor picks its row by kind and
// devModelDialogFor returns a row's position as the kind. The flags that close a row are, in
// order, nameTest, nameRejectsSpace, memoryFullCheck, agps, reset, vibrationBox and alwaysPages.
// With a load order of {1, 0}, as in the last row, the second tab is filled and saved before the
// first.
const ModelDialogRow_S kModelDialogs[kModelDialogKinds] = {
    {"CGPSConfigDlgZorindPro", 1, IDD_CFG_ZORINDPRO,
     {{IDS_DEV_TAB_SMART, kPageZorindProSmart, 0}, {IDS_DEV_MODE_CAR, kPageZorindProCar, 0}}, 2, {0, 1},
     true, false, false, false, false, false, false},
    {"CGPSConfigDlgSuvano", 16, IDD_CFG_SUVANO,
     {{IDS_DEV_MODE_GENERAL, kPageSuvanoNormal, 0},
      {IDS_DEV_TAB_SMART, kPageSuvanoSmart, 0},
      {IDS_DEV_MODE_CAR, kPageSuvanoCar, 0}}, 3, {0, 1, 2},
     true, false, true, true, true, false, false},
    {"GPSConfigDlgJomira", 21, IDD_CFG_JOMIRA, {{IDS_DEV_MODE_GENERAL, -1, 0}}, 1, {0},
     false, false, true, false, true, false, true},
    {"CGPSConfigDlgVardelC", 20, IDD_CFG_VARDELC,
     {{IDS_DEV_TAB_SMART_MODE, kPageVardelCSmart, 0},
      {IDS_DEV_TAB_WALK_MODE, kPageVardelC1Hz, 1},
      {IDS_DEV_TAB_BIKE_MODE, kPageVardelC1Hz, 2},
      {IDS_DEV_TAB_CAR_MODE, kPageVardelC1Hz, 3},
      {IDS_DEV_TAB_5HZ_MODE, kPageVardelC1Hz, 4}},
     5, {0, 1, 2, 3, 4},
     true, true, false, true, true, true, false},
    {"CGPSConfigDlgHarlexLite", 12, IDD_CFG_HARLEXLITE,
     {{IDS_DEV_TAB_1HZ_MODE, kPageHarlexLite1Hz, 0}, {IDS_DEV_TAB_SMART_MODE, kPageHarlexLiteSmart, 0}}, 2, {1, 0},
     true, true, false, true, true, false, false},
};

// The result is a position in kModelDialogs, usable as a ModelDialogKind. Model 21 is answered
// ahead of the mode-record test, since its page works without such records. Model 20 gives 3, but
// only when its device row has hasModeRecords set.
int devModelDialogFor(int modelId)
{
  const DeviceModel_S* row = FindDeviceModel(VENDOR_ZEV, modelId);
  if (modelId == 21)
    return kDlgJomira;
  if (!row || !row->hasModeRecords)
    return -1;
  for (int k = 0; k < kModelDialogKinds; ++k)
    if (kModelDialogs[k].modelId == modelId)
      return k;
  return -1;
}

// The settings are kept by pointer and edited in place on OK, so they must outlive the dialog; the
// login is copied. kind indexes the table unchecked, so a caller has to deal with -1 from
// devModelDialogFor first.
CPerModelConfigDlg::CPerModelConfigDlg(ModelDialogKind kind, DeviceSettings_S* settings, int readResult,
                                       bool passwordProtected, const kyWStr_C& user, const kyWStr_C& password,
                                       QWidget* parent)
    : QDialog(parent),
      m_row(kModelDialogs[kind]),
      m_pSettings(settings),
      m_nReadResult(readResult),
      m_bPasswordProtected(passwordProtected),
      m_strUser(user),
      m_strPassword(password)
{
  uiSetDialogId(this, m_row.dialogId);
  setWindowTitle(uiLoadString(IDS_DEV_CONFIG_TITLE));
  auto* grid = new QGridLayout(this);
  m_tabs = uiMakeCtl<QTabWidget>(this, IDC_MODE_TABS);
  // Every mode's tab in sight: the dialog is as wide as the tabs need.
  m_tabs->setUsesScrollButtons(false);
  grid->addWidget(m_tabs, 0, 0, 1, 4);
  m_nameLabel = uiMakeCtl<QLabel>(this, IDC_DEVICE_NAME_LABEL, QStringLiteral("GPS Device Name:"));
  m_name = uiMakeCtl<QLineEdit>(this, IDC_DEVICE_NAME);
  grid->addWidget(m_nameLabel, 1, 0);
  grid->addWidget(m_name, 1, 1, 1, 2);

  grid->addWidget(m_memoryGroup.Build(this, {.centredUse = false, .choiceBelow = true},
                                      [this](int fullMode) { fullMode == 0 ? OnOverwrite() : OnStopLog(); }),
                  2, 0, 1, 4);

  // The rows below the memory group shift with the model: with a vibration box it takes row 3, the
  // password box row 4 and the buttons row 5; without it they move up to 3 and 4.
  int row = 3;
  if (m_row.vibrationBox) {
    // Nothing loads this box from the settings: it stays hidden and the
    // logger's vibration sensor is left as it is.
    m_vibration = uiMakeCtl<QCheckBox>(this, IDC_VIBRATION, QStringLiteral("Trun on vibration sensor"));
    grid->addWidget(m_vibration, row++, 0, 1, 2);
  }
  m_checkPassword = uiMakeCtl<QCheckBox>(this, IDC_CHECK_PASSWORD, uiLoadString(IDS_DEV_CHECK_PASSWORD));
  grid->addWidget(m_checkPassword, row, 0, 1, 2);
  if (m_row.agps) {
    auto* agps = uiMakeCtl<QPushButton>(this, IDC_DOWNLOAD_AGPS, QStringLiteral("Download AGPS..."));
    grid->addWidget(agps, row, 2, 1, 2);
    connect(agps, &QPushButton::clicked, this, [this] { OnDownloadAgps(); });
  }
  ++row;
  auto* buttons = new QHBoxLayout;
  auto* setPassword = uiMakeCtl<QPushButton>(this, IDC_SET_PASSWORD, uiLoadString(IDS_DEV_SET_PASSWORD));
  buttons->addWidget(setPassword);
  // m_reset stays null for models without the button, so later code tests it before use.
  if (m_row.reset) {
    m_reset = uiMakeCtl<QPushButton>(this, IDC_RESET_DEVICE, QStringLiteral("Reset Device"));
    buttons->addWidget(m_reset);
    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetDevice(); });
  }
  buttons->addStretch();
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK, QStringLiteral("OK"));
  auto* cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL, QStringLiteral("Cancel"));
  m_ok->setDefault(true);
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 4);

  // Connected to clicked, which Qt does not emit for setChecked, so filling the dialog or undoing
  // a tick from code does not start the password check.
  connect(m_checkPassword, &QCheckBox::clicked, this, [this] { OnCheckPassword(); });
  connect(setPassword, &QPushButton::clicked, this, [this] { OnSetPassword(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { OnClickedOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CPerModelConfigDlg::~CPerModelConfigDlg() = default;

// The pages exist only after OnInitDialog, which appends tabs each time it runs, so one dialog
// object is good for one DoModal.
int CPerModelConfigDlg::DoModal()
{
  OnInitDialog();
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

// Null means either an index outside the tabs made so far or the General page of model 21;
// i_ForEachPage turns to m_jomira in the second case.
CLogModePage* CPerModelConfigDlg::Page(int tab) const
{
  return tab >= 0 && tab < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(tab)] : nullptr;
}

bool CPerModelConfigDlg::OnInitDialog()
{
  for (int t = 0; t < m_row.tabCount; ++t) {
    const ModelDialogTab_S& tab = m_row.tabs[t];
    QWidget* page;
    if (tab.page < 0) {
      m_jomira = new GPSConfigDlgJomiraNormal(m_tabs);
      m_jomira->OnInitDialog();
      page = m_jomira;
      // The null entry keeps positions in m_pages equal to tab indexes.
      m_pages.push_back(nullptr);
    } else {
      auto* p = new CLogModePage(static_cast<LogModePageKind>(tab.page), tab.mode, m_tabs);
      p->OnInitDialog();
      page = p;
      m_pages.push_back(p);
    }
    auto* frame = new CThinFrame;
    if (!frame->ReplaceControl(page)) {
      delete frame;
      return false;
    }
    m_tabs->addTab(frame, uiLoadString(tab.caption));
  }
  // The limit is above 99, so 99 still passes and 100 brings the message. Nothing in this class
  // enables OK again, so such a logger's settings can be looked at but not written from here.
  if (m_row.memoryFullCheck && m_pSettings && m_pSettings->memoryUsedPercent > 99) {
    AppMessageBox(uiLoadKyString(IDS_DEV_MEMORY_FULL_CONFIG).GetBuffer(), MB_OK);
    m_ok->setEnabled(false);
  }
  i_FillFromSettings();
  i_SetTexts();
  return true;
}

void CPerModelConfigDlg::i_FillFromSettings()
{
  if (m_vibration)
    m_vibration->hide();
  // Without usable settings the name is hidden and m_bNameShown is false, which also keeps
  // i_ApplyToDevice from testing or storing the name. The pages keep their creation state.
  if (m_nReadResult != 0 || !m_pSettings) {
    m_memoryGroup.ShowUnknownUse();
    m_nameLabel->hide();
    m_name->hide();
    m_bNameShown = false;
    if (m_reset)
      m_reset->setEnabled(false);
    return;
  }
  const DeviceSettings_S& s = *m_pSettings;
  if (!s.modelName.IsEmpty())
    setWindowTitle(uiLoadString(IDS_DEV_CONFIG_TITLE) + QStringLiteral(": ") + uiQStr(s.modelName));
  m_bNameShown = s.deviceNameRead == 1;
  m_nameLabel->setVisible(m_bNameShown);
  m_name->setVisible(m_bNameShown);
  if (m_bNameShown)
    m_name->setText(QString::fromLatin1(s.deviceName.GetBuffer()));
  // The first argument is held to 0 to 100 while the second carries the value as read: 104 is
  // passed as 100 and 104.
  m_memoryGroup.ShowUse(std::clamp(s.memoryUsedPercent, 0, 100), s.memoryUsedPercent);
  // The mode runs opposite to the setting: overwriteWhenFull 1 becomes mode 0 (overwrite), and
  // other values become mode 1 (stop). i_ApplyToDevice turns it back.
  m_nFullMode = s.overwriteWhenFull == 1 ? 0 : 1;
  m_memoryGroup.ShowFullMode(m_nFullMode);
  m_checkPassword->setChecked(m_bPasswordProtected);
  // Saving uses the same condition, so pages that were not filled for lack of mode records do not
  // overwrite the settings with their creation state.
  if (s.modeRecords.valid == 1 || m_row.alwaysPages)
    i_ForEachPage(false);
}

// Loading and saving both follow loadOrder rather than the order of the tabs, so if two pages save
// the same field, the one later in loadOrder decides its value.
void CPerModelConfigDlg::i_ForEachPage(bool save)
{
  for (int i = 0; i < m_row.tabCount; ++i) {
    const int t = m_row.loadOrder[i];
    if (CLogModePage* p = Page(t)) {
      if (save)
        p->SaveToSettings(m_pSettings);
      else
        p->LoadFromSettings(m_pSettings);
    } else if (m_jomira) {
      if (save)
        m_jomira->SaveToSettings(m_pSettings);
      else
        m_jomira->LoadFromSettings(m_pSettings);
    }
  }
}

void CPerModelConfigDlg::i_SetTexts()
{
  // m_nameLabel is held as a plain QWidget, so its text is set through the Qt property.
  m_nameLabel->setProperty("text", uiLoadString(IDS_DEV_NAME_LABEL));
  m_memoryGroup.SetStringTexts();
  // The AGPS button has no member and exists only for some models, hence the lookup and the null
  // test. Cancel is built for every model and needs no test.
  if (auto* agps = findChild<QPushButton*>(uiCtlName(IDC_DOWNLOAD_AGPS)))
    agps->setText(uiLoadString(IDS_DEV_AGPS_SETTING));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  findChild<QPushButton*>(uiCtlName(IDC_BUTTON_CANCEL))->setText(uiLoadString(IDS_BUTTON_CANCEL));
  if (m_reset)
    m_reset->setText(uiLoadString(IDS_DEV_RESET_BUTTON));
  if (m_vibration)
    m_vibration->setText(uiLoadString(IDS_DEV_VIBRATION));
}

// A null or empty name passes. A space is refused only where nameRejectsSpace is set, so "A B"
// fails for models 12 and 20 and passes for 1, 16 and 21. The length limit applies only with
// nameTest.
bool CPerModelConfigDlg::IsValidDeviceName(const kyWChar* name) const
{
  int n = 0;
  for (const kyWChar* p = name; p && *p; ++p, ++n) {
    const kyWChar c = *p;
    // Control characters and the sentence marks would break the logger's
    // sentence; the device layer cannot send them.
    if (c < 0x20 || c == 0x7F || c == u',' || c == u'*' || c == u'$')
      return false;
    if (m_row.nameTest && c > 0xFF)
      return false;
    if (m_row.nameRejectsSpace && c == u' ')
      return false;
  }
  return !m_row.nameTest || n <= kDeviceNameMax;
}

// Only a refused name gives false. A failed write is reported but still gives true, so the dialog
// closes, and the caller's settings already hold the new values by then.
bool CPerModelConfigDlg::i_ApplyToDevice()
{
  DeviceSettings_S scratch;
  DeviceSettings_S& s = m_pSettings ? *m_pSettings : scratch;
  kyWStr_C name;
  // The name is tested before any setting is changed, so a refusal leaves the settings as they
  // were.
  if (m_bNameShown) {
    name = uiKyStr(m_name->text());
    if (!IsValidDeviceName(name.GetBuffer())) {
      kyWStr_C msg;
      msg.Format(uiLoadKyString(IDS_DEV_NAME_INVALID).GetBuffer(), kDeviceNameMax);
      AppMessageBox(msg.GetBuffer(), MB_OK);
      m_name->selectAll();
      m_name->setFocus();
      return false;
    }
    // The member without a name test still never hands the narrowing more
    // than the logger keeps.
    if (name.GetLength() > kDeviceNameMax)
      name = name.Mid(0, kDeviceNameMax);
  }
  s.overwriteWhenFull = m_nFullMode == 0 ? 1 : 0;
  if (m_bNameShown) {
    s.deviceName = kyAStr_C(name.GetBuffer());
    s.deviceNameRead = 1;
  }
  if (s.modeRecords.valid == 1 || m_row.alwaysPages)
    i_ForEachPage(true);
  // The session gets a raw pointer to the progress object, so progress is declared first and
  // destroyed last.
  std::unique_ptr<DevProgress_V> progress = devMakeProgress();
  devPrepareConnecting(*progress);
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, progress.get());
  // The login has to come before the write and in the same session. Its result is dropped; what
  // the user is told depends on WriteSettings alone.
  if (m_checkPassword->isChecked())
    (void)Login(session, m_strUser.GetBuffer(), m_strPassword.GetBuffer());
  const DeviceResult res = WriteSettings(session, s);
  if (res != DEVRES_OK) {
    // Hidden first so that the progress display and the error message are not up together.
    progress->Hide();
    ShowDeviceError(res);
  }
  progress->Close();
  return true;
}

void CPerModelConfigDlg::OnClickedOK()
{
  if (i_ApplyToDevice())
    accept();
}

void CPerModelConfigDlg::OnOverwrite()
{
  m_nFullMode = m_memoryGroup.ShowFullMode(0);
}

void CPerModelConfigDlg::OnStopLog()
{
  m_nFullMode = m_memoryGroup.ShowFullMode(1);
}

// The box has already changed when clicked arrives, so isChecked gives the wanted state; if the
// check fails, the previous state is put back.
void CPerModelConfigDlg::OnCheckPassword()
{
  const bool want = m_checkPassword->isChecked();
  if (!devRunCheckPassword(want, m_strUser, m_strPassword))
    m_checkPassword->setChecked(!want);
}

// After a successful change both members hold the new login, which the next write then uses;
// otherwise they keep the old one.
void CPerModelConfigDlg::OnSetPassword()
{
  devRunSetPassword(m_strUser, m_strPassword);
}

void CPerModelConfigDlg::OnDownloadAgps()
{
  CAGPSDlg dlg(nullptr);
  dlg.DoModal();
}

// Closes with accept but without i_ApplyToDevice, so edits made in the dialog are not written. The
// caller sees the same result as after OK.
void CPerModelConfigDlg::OnResetDevice()
{
  if (AppMessageBox(uiLoadKyString(IDS_ASK_RESET_DEVICE).GetBuffer(), MB_YESNO) != IDYES)
    return;
  bool ok = false;
  g_GpsCmdObj()->ResetDevice(optGetGPSAutoScan(), optGetGPSComPort(), ok);
  accept();
}
