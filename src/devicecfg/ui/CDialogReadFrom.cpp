/*
 * Lets the user pick the logger or a log file as the source of the track log and starts the
 * matching ReadLog call. DoModal sets the texts and the default choice before the modal loop, and
 * OnOK reads the choice back from the device button alone. The dialog closes with Accepted once
 * ReadLog has been called, whatever came of the reading.
 */
#include "CDialogReadFrom.h"

#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

#include "appUi.h"
#include "gpsCmdObj.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resStrings.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "uiUtil.h"

CDialogReadFrom::CDialogReadFrom(QWidget* parent) : QDialog(parent)
{
  uiSetDialogId(this, IDD_READ_FROM);
  setWindowTitle(QStringLiteral("Dialog"));
  auto* grid = new QGridLayout(this);
  // Both radio buttons have the dialog as parent, so Qt makes them exclusive without a button
  // group.
  m_device = new QRadioButton(QStringLiteral("Read from device"), this);
  m_file = new QRadioButton(QStringLiteral("Read from file"), this);
  uiSetCtlId(m_device, IDC_READ_FROM_DEVICE);
  uiSetCtlId(m_file, IDC_READ_FROM_FILE);
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(ok, 1);
  uiSetCtlId(cancel, 2);
  ok->setDefault(true);
  grid->addWidget(m_device, 0, 0, 1, 3);
  grid->addWidget(m_file, 1, 0, 1, 3);
  grid->addWidget(ok, 2, 1);
  grid->addWidget(cancel, 2, 2);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CDialogReadFrom::DoModal()
{
  OnInitDialog();
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

// Replaces the constructor's fixed English texts with the loaded strings and puts the choice back
// to the device on each run.
void CDialogReadFrom::OnInitDialog()
{
  const QString device = uiLoadString(IDS_READ_FROM_DEVICE), file = uiLoadString(IDS_READ_FROM_FILE);
  m_device->setText(device);
  m_file->setText(file);
  setWindowTitle(device + QLatin1Char('/') + file);
  m_device->setChecked(true);
  m_file->setChecked(false);
}

void CDialogReadFrom::OnOK()
{
  if (m_device->isChecked()) {
    g_GpsCmdObj()->ReadLog();
    accept();
    return;
  }
  FileDialog_S d;
  d.save = true;
  d.filter = FileTypeFilterPart(IDS_FILTER_SBN_FILE, u"sbn");
  d.filter.AppendStr(FileTypeFilter(IDS_FILTER_SBP_FILE, u"sbp"));
  d.defaultExt = u"sbn sbp";
  std::vector<kyWStr_C> chosen;
  // Without a chosen file the dialog stays open, so the user can choose again or switch to the
  // device.
  if (!GetAppUi()->ChooseFiles(d, chosen) || chosen.empty() || chosen[0].IsEmpty())
    return;
  const QString path = uiQStr(chosen[0]);
  // The extension is looked for in the last path part only, so a dot in a folder name does not
  // count: "/my.logs/a.b.sbn" gives "sbn", and "/my.logs/track" gives an empty extension.
  const QString name = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
  g_GpsCmdObj()->ReadLog(chosen[0].GetBuffer(), uiKyStr(ext).GetBuffer());
  accept();
}
