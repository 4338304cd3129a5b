/*
 * Shows how long the logger's AGPS data is valid and lets the user renew or clear it. DoModal
 * queries the logger through OnInitDialog before the window appears, and ShowAgpsInfo turns the
 * answer into the three labels. The query, the download and the clearing go through RunAgpsCall,
 * which builds a session for that one operation and closes it with its progress display
 * afterwards. Validity times arrive as Unix seconds and are carried as UTC file times from
 * InfoTimes onwards, so the labels and the remaining time share one scale.
 */
#include "CAGPSDlg.h"

#include <QDateTime>
#include <QTimeZone>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "AgpsOps.h"
#include "CDeviceSession.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devMessages.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// File times count steps of 100 ns, 10,000,000 to the second, so an hour is 3600 * 10,000,000 =
// 36,000,000,000 steps. kUnixEpochTicks is 1970-01-01 00:00 UTC on that scale.
constexpr uint64_t kTicksPerDay = 864000000000ull;
constexpr uint64_t kTicksPerHour = 36000000000ull;
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

// One AGPS operation on a fresh connection, under a progress dialog started
// before the connection is built and closed when the call returns.
template <typename Call>
DeviceResult RunAgpsCall(Call call)
{
  // The session is handed the raw progress pointer, so progress must be declared before it: locals
  // are destroyed in reverse order, and the session goes first.
  std::unique_ptr<DevProgress_V> progress = devMakeProgress();
  devPrepareConnecting(*progress);
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnAgpsProgress, progress.get());
  const DeviceResult res = call(session);
  progress->Close();
  return res;
}

QString TimeText(unsigned labelId, uint64_t fileTime)
{
  // 10,000 steps make a millisecond. The subtraction is unsigned, so fileTime must not lie before
  // 1970; kUnixEpochTicks itself gives 1970/1/1 00:00.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>((fileTime - kUnixEpochTicks) / 10000), QTimeZone::utc());
  kyWStr_C s;
  s.Format(u"%s: %d/%d/%d %.2d:%.2d", uiLoadKyString(labelId).GetBuffer(), t.date().year(), t.date().month(),
           t.date().day(), t.time().hour(), t.time().minute());
  return uiQStr(s);
}

// The validity as UTC file times: shown in UTC and compared with the UTC
// clock, so the remaining time does not shift with the computer's zone.
bool InfoTimes(const AgpsInfo_S& info, uint64_t& start, uint64_t& end, bool& valid)
{
  int64_t s = 0, e = 0;
  // Both ends are needed: when one is missing, start and end become 0 and valid is false. The
  // function still returns true, so a logger without AGPS data opens the dialog with dashes
  // instead of failing. Example: s = 86400 gives 864000000000 + 116444736000000000 =
  // 116445600000000000, which is 1970-01-02.
  valid = info.GetStart(&s) && info.GetEnd(&e);
  start = valid ? static_cast<uint64_t>(s) * 10000000ull + kUnixEpochTicks : 0;
  end = valid ? static_cast<uint64_t>(e) * 10000000ull + kUnixEpochTicks : 0;
  return true;
}

uint64_t NowFileTime()
{
  return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 10000 + kUnixEpochTicks;
}

}  // namespace

CAGPSDlg::CAGPSDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDialogId(this, IDD_AGPS);
  auto* grid = new QGridLayout(this);
  m_start = new QLabel(QStringLiteral("Start Time:"), this);
  m_end = new QLabel(QStringLiteral("End Time:"), this);
  m_expires = new QLabel(QStringLiteral("Expired in days"), this);
  uiSetCtlId(m_start, IDC_AGPS_START);
  uiSetCtlId(m_end, IDC_AGPS_END);
  uiSetCtlId(m_expires, IDC_AGPS_EXPIRES);
  auto* clear = new QPushButton(QStringLiteral("Clear AGPS"), this);
  auto* download = new QPushButton(QStringLiteral("Download"), this);
  auto* close = new QPushButton(QStringLiteral("Cancel"), this);
  uiSetCtlId(clear, 3);
  uiSetCtlId(download, 1);
  uiSetCtlId(close, 2);
  grid->addWidget(m_start, 0, 0, 1, 3);
  grid->addWidget(m_end, 1, 0, 1, 3);
  grid->addWidget(m_expires, 2, 0, 1, 3);
  grid->addWidget(clear, 3, 0);
  grid->addWidget(download, 3, 1);
  grid->addWidget(close, 3, 2);
  connect(download, &QPushButton::clicked, this, [this] { OnDownload(); });
  connect(clear, &QPushButton::clicked, this, [this] { OnClearAgps(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

int CAGPSDlg::DoModal()
{
  if (!OnInitDialog())
    return QDialog::Rejected;
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

bool CAGPSDlg::OnInitDialog()
{
  setWindowTitle(uiLoadString(IDS_AGPS_TITLE));
  uint64_t start = 0, end = 0;
  bool valid = false;
  if (!QueryAgpsInfo(start, end, valid))
    return false;
  ShowAgpsInfo(start, end, valid);
  // The buttons are looked up by the ids 1, 3 and 2 given in the constructor and used without a
  // null test, so both places must change together.
  findChild<QPushButton*>(uiCtlName(1))->setText(uiLoadString(IDS_AGPS_DOWNLOAD));
  findChild<QPushButton*>(uiCtlName(3))->setText(uiLoadString(IDS_AGPS_CLEAR));
  findChild<QPushButton*>(uiCtlName(2))->setText(uiLoadString(IDS_DEV_CLOSE));
  return true;
}

bool CAGPSDlg::QueryAgpsInfo(uint64_t& start, uint64_t& end, bool& valid)
{
  AgpsInfo_S info;
  const DeviceResult res = RunAgpsCall([&info](CDeviceSession& session) { return QueryAgpsStatus(session, info); });
  if (res != DEVRES_OK) {
    // A logger that reports the operation as unsupported gets its own message; other failures
    // share the general one. Either way the dialog does not open.
    if (res == DEVRES_UNSUPPORTED)
      AppMessageBox(uiLoadKyString(IDS_AGPS_UNSUPPORTED).GetBuffer(), MB_OK);
    else
      ShowDeviceError(res);
    return false;
  }
  return InfoTimes(info, start, end, valid);
}

void CAGPSDlg::ShowAgpsInfo(uint64_t start, uint64_t end, bool valid, uint64_t now)
{
  if (!valid) {
    m_start->setText(uiLoadString(IDS_AGPS_START_TIME) + QStringLiteral(": --"));
    m_end->setText(uiLoadString(IDS_AGPS_END_TIME) + QStringLiteral(": --"));
    m_expires->setText(uiLoadString(IDS_AGPS_NONE));
    return;
  }
  m_start->setText(TimeText(IDS_AGPS_START_TIME, start));
  m_end->setText(TimeText(IDS_AGPS_END_TIME, end));
  if (!now)
    now = NowFileTime();
  // The test comes first because the difference is unsigned; an end equal to now counts as
  // expired. Example: 1,062,000,000,000 steps left give 1 day, and the remaining 198,000,000,000
  // give 5 hours, the half hour being cut off.
  if (end > now) {
    const uint64_t remaining = end - now;
    const uint64_t days = remaining / kTicksPerDay;
    const uint64_t hours = (remaining - days * kTicksPerDay) / kTicksPerHour;
    kyWStr_C s;
    s.Format(uiLoadKyString(IDS_AGPS_EXPIRES_IN).GetBuffer(), static_cast<int>(days), static_cast<int>(hours));
    m_expires->setText(uiQStr(s));
  } else {
    m_expires->setText(uiLoadString(IDS_AGPS_EXPIRED));
  }
}

void CAGPSDlg::OnDownload()
{
  AgpsInfo_S info;
  // The same call fills info, so the new validity is shown without a second query. On failure the
  // labels keep their former values.
  const DeviceResult res = RunAgpsCall([&info](CDeviceSession& session) { return UpdateAgps(session, info); });
  if (res != DEVRES_OK) {
    ShowDeviceError(res);
    return;
  }
  AppMessageBox(uiLoadKyString(IDS_AGPS_DOWNLOAD_DONE).GetBuffer(), MB_OK);
  uint64_t start = 0, end = 0;
  bool valid = false;
  InfoTimes(info, start, end, valid);
  ShowAgpsInfo(start, end, valid);
}

void CAGPSDlg::OnClearAgps()
{
  const DeviceResult res = RunAgpsCall([](CDeviceSession& session) { return ClearAgps(session); });
  if (res != DEVRES_OK) {
    ShowDeviceError(res);
    return;
  }
  AppMessageBox(uiLoadKyString(IDS_AGPS_CLEAR_DONE).GetBuffer(), MB_OK);
  // The cleared state is shown directly, without asking the logger again.
  ShowAgpsInfo(0, 0, false);
}
