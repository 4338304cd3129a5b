/*
 * Builds and runs the dialogs that choose between a port search and one fixed COM port. DoModal
 * fills the controls from the stored options through the virtual OnInitDialog and then runs the
 * modal loop. The radio handlers keep m_bAutoScan in step with the buttons, and i_Submit turns
 * that flag and the port list into one ConfigGPS request. The KESTORA variant also opens a device
 * session, which sets m_bConnected and so decides whether the request writes to the device.
 */
#include "CConnectionConfigDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CKestoraSession.h"
#include "DeviceModel.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devCfgLogic.h"
#include "devCfgUi.h"
#include "devMessages.h"
#include "gpsCmdObj.h"
#include "optStore.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "shellHelpers.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

CConnectionConfigDlg::CConnectionConfigDlg(bool kestora, QWidget* parent) : QDialog(parent), m_kestora(kestora)
{
  uiSetDialogId(this, kestora ? IDD_KESTORA_CONFIG : IDD_SIMPLE_CONFIG);
  setWindowTitle(uiLoadString(IDS_DEV_CONFIG_TITLE));
  auto* grid = new QGridLayout(this);
  auto* box = uiMakeCtl<QGroupBox>(this, IDC_CONNECTION_GROUP);
  box->setTitle(uiLoadString(IDS_DEV_CONNECTION_SETTING));
  auto* g = new QGridLayout(box);
  m_autoScan = uiMakeCtl<QRadioButton>(box, IDC_AUTO_SCAN, uiLoadString(IDS_DEV_AUTO_SCAN_MODULE));
  m_manual = uiMakeCtl<QRadioButton>(box, IDC_MANUAL_SETTING, uiLoadString(IDS_DEV_MANUAL_SETTING));
  auto* group = new QButtonGroup(this);
  group->addButton(m_autoScan);
  group->addButton(m_manual);
  m_port = uiMakeCtl<QComboBox>(box, IDC_COM_PORT);
  g->addWidget(m_autoScan, 0, 0, 1, 2);
  g->addWidget(m_manual, 1, 0, 1, 2);
  g->addWidget(uiMakeCtl<QLabel>(box, IDC_COM_PORT_LABEL, uiLoadString(IDS_DEV_COM_PORT)), 2, 0);
  g->addWidget(m_port, 2, 1);
  grid->addWidget(box, 0, 0);
  auto* buttons = new QHBoxLayout;
  if (kestora) {
    auto* connectButton = uiMakeCtl<QPushButton>(box, IDC_RECONNECT, uiLoadString(IDS_DEV_CONNECT));
    g->addWidget(connectButton, 3, 1);
    auto* mem = uiMakeCtl<QGroupBox>(this, IDC_MEMORY_GROUP);
    mem->setTitle(uiLoadString(IDS_DEV_LOG_MEMORY));
    auto* mg = new QVBoxLayout(mem);
    m_memText = uiMakeCtl<QLabel>(mem, IDC_MEMORY_TEXT);
    m_memory = uiMakeCtl<QProgressBar>(mem, IDC_MEMORY_BAR);
    m_memory->setTextVisible(false);
    mg->addWidget(m_memText);
    mg->addWidget(m_memory);
    grid->addWidget(mem, 1, 0);
    // The cast holds because only CKestoraGPSConfigDlg passes true for kestora; another subclass
    // doing so would make this call and the one for Apply undefined.
    connect(connectButton, &QPushButton::clicked, this, [this] { static_cast<CKestoraGPSConfigDlg*>(this)->OnConnect(); });
  }
  buttons->addStretch();
  auto* ok = uiMakeCtl<QPushButton>(this, 1, uiLoadString(IDS_BUTTON_OK));
  auto* cancel = uiMakeCtl<QPushButton>(this, 2, uiLoadString(IDS_BUTTON_CANCEL));
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  if (kestora) {
    auto* apply = uiMakeCtl<QPushButton>(this, IDC_APPLY, uiLoadString(IDS_DEV_APPLY));
    buttons->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this] { static_cast<CKestoraGPSConfigDlg*>(this)->OnApply(); });
  }
  grid->addLayout(buttons, 2, 0);
  connect(m_autoScan, &QRadioButton::clicked, this, [this] { OnAutoScan(); });
  connect(m_manual, &QRadioButton::clicked, this, [this] { OnManual(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// OnInitDialog runs here and not in the constructor, where the call would not reach the override
// of a derived class.
int CConnectionConfigDlg::DoModal()
{
  OnInitDialog();
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

void CConnectionConfigDlg::OnInitDialog()
{
  RedrawMapView();
  m_bAutoScan = optGetGPSAutoScan();
  m_port->clear();
  for (int i = 1; i <= 255; ++i)
    m_port->addItem(QStringLiteral("COM%1").arg(i));
  // List index and port number differ by one: stored port 5 selects index 4, "COM5", and i_Submit
  // adds the one back. A stored 0 gives index -1, which leaves the list without a selection.
  m_port->setCurrentIndex(optGetGPSComPort() - 1);
  UpdateControls();
}

// Shows m_bAutoScan on both radio buttons and greys the port label and list during auto scan. Call
// it after each change of the flag, since the widgets do not follow it by themselves.
void CConnectionConfigDlg::UpdateControls()
{
  m_autoScan->setChecked(m_bAutoScan);
  m_manual->setChecked(!m_bAutoScan);
  for (int id : {IDC_COM_PORT_LABEL, IDC_COM_PORT})
    if (QWidget* w = findChild<QWidget*>(uiCtlName(id)))
      w->setEnabled(!m_bAutoScan);
}

void CConnectionConfigDlg::OnAutoScan()
{
  if (m_autoScan->isChecked())
    m_bAutoScan = true;
  UpdateControls();
}

void CConnectionConfigDlg::OnManual()
{
  if (m_manual->isChecked())
    m_bAutoScan = false;
  UpdateControls();
}

// Reads the flag and the list as they stand now. The log options go in as a pointer to the stored
// options, not as a copy, and the device is written only by the KESTORA dialog after a successful
// connection.
void CConnectionConfigDlg::i_Submit()
{
  LoggerConfig_S req;
  req.autoScan = m_bAutoScan;
  req.comPort = m_port->currentIndex() + 1;
  req.logMode = 0;
  req.logFullMode = 0;
  req.logOptions = &optGetGPSLogOptions();
  req.writeToDevice = m_kestora && m_bConnected;
  LoggerSnapshot_S fresh;
  g_GpsCmdObj()->ConfigGPS(req, fresh, u"", u"");
}

void CConnectionConfigDlg::OnOK()
{
  i_Submit();
  accept();
}

CKestoraGPSConfigDlg::CKestoraGPSConfigDlg(QWidget* parent) : CConnectionConfigDlg(true, parent) {}

void CKestoraGPSConfigDlg::OnInitDialog()
{
  RedrawMapView();
  m_bAutoScan = optGetGPSAutoScan();
  // Connecting comes before the port list is set, because a successful connection may store
  // another port, and the selection below then shows that one.
  ConnectDevice();
  m_port->clear();
  for (int i = 1; i <= 255; ++i)
    m_port->addItem(QStringLiteral("COM%1").arg(i));
  m_port->setCurrentIndex(optGetGPSComPort() - 1);
  m_memory->setRange(0, 100);
  UpdateControls();
}

// Reads the device settings under a progress window and shows the memory use. It searches by the
// stored options, not by the dialog's controls, so a caller must store the user's choice first.
void CKestoraGPSConfigDlg::ConnectDevice()
{
  // Declared before the session, so it is destroyed after it; the session is given the raw pointer
  // for its progress calls.
  std::unique_ptr<DevProgress_V> progress = devMakeProgress();
  devPrepareConnecting(*progress);
  progress->Start();
  CKestoraSession session;
  session.Init(VENDOR_ZEV, optGetGPSAutoScan(), optGetGPSComPort(), OnDeviceProgress, progress.get());
  DeviceSettings_S settings;
  const DeviceResult res = session.ReadSettings(settings);
  // Hidden before the result is handled, so that the progress window is not in front of the error
  // message.
  progress->Hide();
  if (res != DEVRES_OK) {
    m_bConnected = false;
    ShowDeviceError(res);
    UpdateControls();
    m_memText->setText(devMemoryUsedText(0, true));
    progress->Close();
    return;
  }
  // A negative percentage counts as 0. Only the bar is capped at 100: a reading of 130 fills the
  // bar, while the text still says 130.
  const int used = settings.memoryUsedPercent < 0 ? 0 : settings.memoryUsedPercent;
  m_memory->setValue(used > 100 ? 100 : used);
  m_memText->setText(devMemoryUsedText(used, false));
  int port = 0, baud = 0;
  // Keeps the port and baud rate of the working connection in the options, for later connections
  // to start from.
  if (session.GetConnection(port, baud, false)) {
    optSetGPSComPort(port);
    optSetGPSBaudRate(baud);
  }
  m_bConnected = true;
  UpdateControls();
  progress->Close();
}

void CKestoraGPSConfigDlg::OnConnect()
{
  // Stored first because ConnectDevice reads these options. Under auto scan the stored port is
  // left as it was.
  optSetGPSAutoScan(m_bAutoScan);
  if (!m_bAutoScan)
    optSetGPSComPort(m_port->currentIndex() + 1);
  g_GpsCmdObj()->Reconnect();
  ConnectDevice();
}

void CKestoraGPSConfigDlg::OnApply()
{
  i_Submit();
  UpdateControls();
}

QString devMemoryUsedText(int percent, bool unknown)
{
  kyWStr_C text;
  text.Format(uiLoadKyString(IDS_DEV_MEMORY_USED).GetBuffer(), percent, u"%");
  if (unknown)
    text.Replace(u"0", u"??");
  return uiQStr(text);
}
