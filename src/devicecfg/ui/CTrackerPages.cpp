#include "CTrackerPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "appUi.h"
#include "optStore.h"
#include "platDirs.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

std::vector<QStringList> ReadTable(const char* name, int columns)
{
  std::vector<QStringList> rows;
  QFile f(QString::fromStdString(plat::DataDir() + "/tracker/" + name));
  if (!f.open(QIODevice::ReadOnly))
    return rows;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    QStringList cells = line.split(QLatin1Char('\t'));
    while (cells.size() < columns)
      cells << QString();
    rows.push_back(cells);
  }
  return rows;
}

template <typename W>
W* Ctl(const QWidget* page, int id)
{
  return page->findChild<W*>(uiCtlName(id));
}

QLineEdit* Edit(QWidget* parent, int id, int width, bool secret = false)
{
  auto* e = uiMakeCtl<QLineEdit>(parent, id);
  e->setMaxLength(width - 1);
  if (secret)
    e->setEchoMode(QLineEdit::Password);
  return e;
}

void SetLabel(QWidget* page, int id, unsigned stringId)
{
  if (auto* w = Ctl<QLabel>(page, id))
    w->setText(uiLoadString(stringId));
  else if (auto* b = Ctl<QAbstractButton>(page, id))
    b->setText(uiLoadString(stringId));
}

QString FormatInt(unsigned stringId, int v)
{
  kyWStr_C s;
  s.Format(uiLoadKyString(stringId).GetBuffer(), v);
  return uiQStr(s);
}

// The item whose data equals value, -1 when none does.
int FindData(QComboBox* box, int value)
{
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toInt() == value)
      return i;
  return -1;
}

// A list's choice into an int field; no selection leaves the field as loaded.
void StoreData(QComboBox* box, KQTrackerConfig_S& rec, int offset, int factor = 1)
{
  if (box->currentIndex() >= 0)
    rec.SetInt(offset, box->currentData().toInt() * factor);
}

void SetText(QWidget* page, int id, const KQTrackerConfig_S& rec, int offset, int width)
{
  Ctl<QLineEdit>(page, id)->setText(kqFieldText(rec, offset, width));
}

void GetText(const QWidget* page, int id, KQTrackerConfig_S& rec, int offset, int width)
{
  kqSetFieldText(rec, offset, width, Ctl<QLineEdit>(page, id)->text());
}

}  // namespace

const std::vector<KQTimeZone_S>& KQTimeZoneTable()
{
  static const std::vector<KQTimeZone_S> table = [] {
    std::vector<KQTimeZone_S> t;
    for (const QStringList& r : ReadTable("timeZones.txt", 5))
      t.push_back({r[0].toInt(), r[1].toInt(), {r[2], r[3], r[4]}});
    return t;
  }();
  return table;
}

const std::vector<KQMmsPreset_S>& KQMmsPresetTable()
{
  static const std::vector<KQMmsPreset_S> table = [] {
    std::vector<KQMmsPreset_S> t;
    for (const QStringList& r : ReadTable("mmsPresets.txt", 7))
      t.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6]});
    return t;
  }();
  return table;
}

const std::vector<KQImageSize_S>& KQImageSizeTable()
{
  static const std::vector<KQImageSize_S> table = [] {
    std::vector<KQImageSize_S> t;
    for (const QStringList& r : ReadTable("imageSizes.txt", 3))
      t.push_back({r[0], r[1].toInt(), r[2].toInt()});
    return t;
  }();
  return table;
}

QString kqFieldText(const KQTrackerConfig_S& rec, int offset, int width)
{
  const kyAStr_C t = rec.GetText(offset, width);
  return QString::fromLatin1(t.GetBuffer(), t.GetLength());
}

void kqSetFieldText(KQTrackerConfig_S& rec, int offset, int width, const QString& text)
{
  // Characters beyond Latin-1 cannot be stored byte for byte.
  const QByteArray bytes = text.toLatin1();
  rec.SetText(offset, width, bytes.constData());
}

// ---- Personal page ---------------------------------------------------------------

namespace {
struct PersonalRow {
  int labelId;
  unsigned stringId;
  int ctlId;
  int kind;  // 0 edit, 1 list, 2 password edit
  int width;
};
constexpr PersonalRow kPersonal[] = {
    {1385, 389, 1226, 0, 64},  {1386, 442, 1227, 0, 256}, {1387, 443, 1232, 1, 0},  {1388, 98, 1318, 1, 0},
    {1339, 444, 1376, 2, 32},  {1396, 445, 1233, 1, 0},   {1142, 61185, 1138, 1, 0}, {1379 + 10000, 0, 0, 3, 0},
    {1390, 449, 1379, 1, 0},   {1397, 450, 1380, 1, 0},   {1391, 451, 1229, 0, 32}, {1398, 452, 1381, 1, 0},
    {1392, 453, 1230, 0, 32},  {1399, 454, 1231, 0, 8},   {1393, 455, 1382, 0, 80}, {1394, 456, 1383, 0, 64},
    {1395, 457, 1384, 2, 32},
};
}  // namespace

CConfigDeviceKQ_PersonalDlg::CConfigDeviceKQ_PersonalDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_358"));
  auto* g = new QGridLayout(this);
  int r = 0;
  for (const PersonalRow& row : kPersonal) {
    if (row.kind == 3) {
      // The tone row: a group label and two boxes.
      g->addWidget(uiMakeCtl<QLabel>(this, IDC_KQ_TONE_LABEL), r, 0);
      auto* tones = new QHBoxLayout;
      tones->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_POWER_ON_TONE));
      tones->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_POWER_OFF_TONE));
      g->addLayout(tones, r++, 1);
      continue;
    }
    g->addWidget(uiMakeCtl<QLabel>(this, row.labelId), r, 0);
    QWidget* w = row.kind == 1 ? static_cast<QWidget*>(uiMakeCtl<QComboBox>(this, row.ctlId))
                               : Edit(this, row.ctlId, row.width, row.kind == 2);
    g->addWidget(w, r++, 1);
  }
  g->setRowStretch(r, 1);
  connect(Ctl<QComboBox>(this, 1379), &QComboBox::currentIndexChanged, this, [this] {
    if (!property("filling").toBool())
      OnSelChangeMmsSetting();
  });
}

void CConfigDeviceKQ_PersonalDlg::OnInitDialog()
{
  InitTexts();
}

void CConfigDeviceKQ_PersonalDlg::InitTexts()
{
  for (const PersonalRow& row : kPersonal)
    if (row.kind != 3)
      SetLabel(this, row.labelId, row.stringId);
  SetLabel(this, IDC_KQ_TONE_LABEL, IDS_KQ_TONE);
  SetLabel(this, IDC_KQ_POWER_ON_TONE, IDS_KQ_POWER_ON);
  SetLabel(this, IDC_KQ_POWER_OFF_TONE, IDS_KQ_POWER_OFF);
}

void CConfigDeviceKQ_PersonalDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  setProperty("filling", true);
  SetText(this, 1226, rec, kq::kUserName, 64);
  SetText(this, 1227, rec, kq::kSosMessage, 256);
  auto* lang = Ctl<QComboBox>(this, 1232);
  auto* zone = Ctl<QComboBox>(this, 1318);
  lang->clear();
  zone->clear();
  lang->addItem(QStringLiteral("English"), 0);
  lang->addItem(QString::fromUtf8("简体中文"), 1);
  lang->addItem(QString::fromUtf8("正體中文"), 2);
  const int language = rec.GetInt(kq::kLanguage);
  lang->setCurrentIndex(language == 1 || language == 2 ? language : 0);
  const uint16_t display = optGetDisplayLanguage();
  const int column = display == 2052 ? 1 : display == 1028 ? 2 : 0;
  const std::vector<KQTimeZone_S>& zones = KQTimeZoneTable();
  for (size_t i = 0; i < zones.size(); ++i)
    zone->addItem(zones[i].text[column], static_cast<int>(i));
  zone->setCurrentIndex(-1);
  for (size_t i = 0; i < zones.size(); ++i)
    if (zones[i].code == rec.GetInt(kq::kTimeZoneCode)) {
      zone->setCurrentIndex(static_cast<int>(i));
      break;
    }
  SetText(this, 1376, rec, kq::kDevicePassword, 32);
  auto* shut = Ctl<QComboBox>(this, 1233);
  shut->clear();
  shut->addItem(uiLoadString(IDS_KQ_SHUT_DIRECT), 0);
  shut->addItem(uiLoadString(IDS_KQ_SHUT_SMS), 1);
  shut->setCurrentIndex(rec.GetInt(kq::kShutDownMode) == 0 ? 0 : 1);
  auto* unit = Ctl<QComboBox>(this, 1138);
  unit->clear();
  unit->addItem(uiLoadString(IDS_METRIC), 0);
  unit->addItem(uiLoadString(IDS_IMPERIAL), 1);
  unit->setCurrentIndex(rec.GetInt(kq::kDistanceUnit) == 0 ? 0 : 1);
  Ctl<QCheckBox>(this, 1274)->setChecked(rec.GetInt(kq::kPowerOnTone) == 1);
  Ctl<QCheckBox>(this, 1378)->setChecked(rec.GetInt(kq::kPowerOffTone) == 1);
  auto* mms = Ctl<QComboBox>(this, 1379);
  mms->clear();
  const std::vector<KQMmsPreset_S>& presets = KQMmsPresetTable();
  const QString apn = kqFieldText(rec, kq::kMmsApn, 32);
  int chosen = -1;
  for (size_t i = 0; i < presets.size(); ++i) {
    mms->addItem(presets[i].name, static_cast<int>(i));
    if (presets[i].apn == apn)
      chosen = static_cast<int>(i);  // the last match wins
  }
  mms->setCurrentIndex(chosen);
  SetText(this, 1229, rec, kq::kMmsApn, 32);
  SetText(this, 1230, rec, kq::kMmsIp, 32);
  SetText(this, 1231, rec, kq::kMmsPort, 8);
  SetText(this, 1382, rec, kq::kMmsUrl, 80);
  SetText(this, 1383, rec, kq::kMmsUser, 64);
  SetText(this, 1384, rec, kq::kMmsPassword, 32);
  auto* size = Ctl<QComboBox>(this, 1380);
  size->clear();
  const std::vector<KQImageSize_S>& sizes = KQImageSizeTable();
  int sizeRow = -1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    size->addItem(sizes[i].text, static_cast<int>(i));
    if (sizeRow < 0 && sizes[i].width == rec.GetInt(kq::kImageWidth) && sizes[i].height == rec.GetInt(kq::kImageHeight))
      sizeRow = static_cast<int>(i);
  }
  size->setCurrentIndex(sizeRow);
  auto* count = Ctl<QComboBox>(this, 1381);
  count->clear();
  for (int n = 1; n <= 3; ++n)
    count->addItem(QString::number(n), n);
  count->setCurrentIndex(FindData(count, rec.GetInt(kq::kImageCount)));
  setProperty("filling", false);
}

void CConfigDeviceKQ_PersonalDlg::GetConfig(KQTrackerConfig_S& rec)
{
  GetText(this, 1226, rec, kq::kUserName, 64);
  GetText(this, 1227, rec, kq::kSosMessage, 256);
  StoreData(Ctl<QComboBox>(this, 1232), rec, kq::kLanguage);
  auto* zone = Ctl<QComboBox>(this, 1318);
  const std::vector<KQTimeZone_S>& zones = KQTimeZoneTable();
  const int z = zone->currentIndex() >= 0 ? zone->currentData().toInt() : -1;
  if (z >= 0 && z < static_cast<int>(zones.size())) {
    rec.SetInt(kq::kTimeZoneCode, zones[static_cast<size_t>(z)].code);
    rec.SetInt(kq::kTimeZoneOffset, zones[static_cast<size_t>(z)].offset);
  }
  GetText(this, 1376, rec, kq::kDevicePassword, 32);
  StoreData(Ctl<QComboBox>(this, 1233), rec, kq::kShutDownMode);
  StoreData(Ctl<QComboBox>(this, 1138), rec, kq::kDistanceUnit);
  rec.SetInt(kq::kPowerOnTone, Ctl<QCheckBox>(this, 1274)->isChecked() ? 1 : 0);
  rec.SetInt(kq::kPowerOffTone, Ctl<QCheckBox>(this, 1378)->isChecked() ? 1 : 0);
  GetText(this, 1229, rec, kq::kMmsApn, 32);
  GetText(this, 1230, rec, kq::kMmsIp, 32);
  GetText(this, 1231, rec, kq::kMmsPort, 8);
  GetText(this, 1382, rec, kq::kMmsUrl, 80);
  GetText(this, 1383, rec, kq::kMmsUser, 64);
  GetText(this, 1384, rec, kq::kMmsPassword, 32);
  auto* size = Ctl<QComboBox>(this, 1380);
  const std::vector<KQImageSize_S>& sizes = KQImageSizeTable();
  const int s = size->currentIndex() >= 0 ? size->currentData().toInt() : -1;
  if (s >= 0 && s < static_cast<int>(sizes.size())) {
    rec.SetInt(kq::kImageWidth, sizes[static_cast<size_t>(s)].width);
    rec.SetInt(kq::kImageHeight, sizes[static_cast<size_t>(s)].height);
  }
  StoreData(Ctl<QComboBox>(this, 1381), rec, kq::kImageCount);
}

void CConfigDeviceKQ_PersonalDlg::OnSelChangeMmsSetting()
{
  auto* mms = Ctl<QComboBox>(this, 1379);
  const std::vector<KQMmsPreset_S>& presets = KQMmsPresetTable();
  const int i = mms->currentIndex() >= 0 ? mms->currentData().toInt() : -1;
  if (i < 0 || i >= static_cast<int>(presets.size()))
    return;
  const KQMmsPreset_S& p = presets[static_cast<size_t>(i)];
  Ctl<QLineEdit>(this, 1229)->setText(p.apn);
  Ctl<QLineEdit>(this, 1230)->setText(p.ip);
  Ctl<QLineEdit>(this, 1231)->setText(p.port);
  Ctl<QLineEdit>(this, 1382)->setText(p.url);
  Ctl<QLineEdit>(this, 1383)->setText(p.user);
  Ctl<QLineEdit>(this, 1384)->setText(p.password);
}

// ---- Phone page ------------------------------------------------------------------

const int CConfigDeviceKQ_PhoneDlg::kEditIds[20] = {1226, 1228, 1230, 1234, 1240, 1242, 1244, 1246, 1248, 1250,
                                                    1227, 1229, 1231, 1235, 1241, 1243, 1245, 1247, 1249, 1251};

CConfigDeviceKQ_PhoneDlg::CConfigDeviceKQ_PhoneDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_359"));
  auto* g = new QGridLayout(this);
  for (int i = 0; i < 20; ++i) {
    const int col = i < 10 ? 0 : 2, row = i % 10;
    g->addWidget(uiMakeCtl<QLabel>(this, 1400 + i, QStringLiteral("%1.").arg(i + 1, 2, 10, QLatin1Char('0'))), row, col);
    g->addWidget(Edit(this, kEditIds[i], kq::kPhoneWidth), row, col + 1);
  }
  g->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_ALLOW_ALL), 10, 0, 1, 4);
  g->setRowStretch(11, 1);
}

void CConfigDeviceKQ_PhoneDlg::OnInitDialog()
{
  // The first three numbers stand out.
  for (int i = 0; i < 3; ++i) {
    QLineEdit* e = Ctl<QLineEdit>(this, kEditIds[i]);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QColor(160, 224, 255));
    e->setPalette(pal);
  }
  InitTexts();
}

void CConfigDeviceKQ_PhoneDlg::InitTexts()
{
  SetLabel(this, IDC_KQ_ALLOW_ALL, IDS_KQ_ALLOW_ALL);
}

void CConfigDeviceKQ_PhoneDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  for (int i = 0; i < 20; ++i)
    SetText(this, kEditIds[i], rec, kq::kPhone1 + kq::kPhoneWidth * i, kq::kPhoneWidth);
  Ctl<QCheckBox>(this, 1274)->setChecked(rec.GetInt(kq::kAllowAllPhones) == 1);
}

void CConfigDeviceKQ_PhoneDlg::GetConfig(KQTrackerConfig_S& rec)
{
  for (int i = 0; i < 20; ++i)
    GetText(this, kEditIds[i], rec, kq::kPhone1 + kq::kPhoneWidth * i, kq::kPhoneWidth);
  rec.SetInt(kq::kAllowAllPhones, Ctl<QCheckBox>(this, 1274)->isChecked() ? 1 : 0);
}

// ---- Report page -----------------------------------------------------------------

namespace {
struct TimedIds {
  int group, enable, dateLabel, days[7], timeLabel, hour, colon, minute;
  unsigned groupText, enableText;
};
// Days from Sunday (bit 0) to Saturday (bit 6).
constexpr TimedIds kTimed[3] = {
    {1455, 1456, 1457, {1435, 1429, 1430, 1431, 1432, 1433, 1434}, 1458, 1232, 1478, 1233, 460, 463},
    {1459, 1275, 1460, {1443, 1437, 1438, 1439, 1440, 1441, 1442}, 1461, 1235, 1479, 1236, 461, 464},
    {1463, 1276, 1464, {1451, 1445, 1446, 1447, 1448, 1449, 1450}, 1462, 1237, 1480, 1238, 462, 465},
};
}  // namespace

CConfigDeviceKQ_ReportDlg::CConfigDeviceKQ_ReportDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_361"));
  auto* g = new QGridLayout(this);
  g->addWidget(uiMakeCtl<QLabel>(this, IDC_KQ_PERIODICAL_LABEL), 0, 0);
  g->addWidget(uiMakeCtl<QComboBox>(this, IDC_KQ_PERIODICAL), 0, 1);
  for (int t = 0; t < 3; ++t) {
    const TimedIds& ids = kTimed[t];
    auto* box = uiMakeCtl<QGroupBox>(this, ids.group);
    auto* bg = new QGridLayout(box);
    bg->addWidget(uiMakeCtl<QCheckBox>(box, ids.enable), 0, 0, 1, 8);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.dateLabel), 1, 0);
    for (int d = 0; d < 7; ++d)
      bg->addWidget(uiMakeCtl<QCheckBox>(box, ids.days[d]), 1, 1 + d);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.timeLabel), 2, 0);
    bg->addWidget(uiMakeCtl<QComboBox>(box, ids.hour), 2, 1, 1, 2);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.colon, QStringLiteral(":")), 2, 3);
    bg->addWidget(uiMakeCtl<QComboBox>(box, ids.minute), 2, 4, 1, 2);
    g->addWidget(box, 1 + t, 0, 1, 2);
  }
  g->setRowStretch(4, 1);
}

void CConfigDeviceKQ_ReportDlg::OnInitDialog()
{
  InitTexts();
}

void CConfigDeviceKQ_ReportDlg::InitTexts()
{
  SetLabel(this, IDC_KQ_PERIODICAL_LABEL, IDS_KQ_PERIODICAL);
  for (const TimedIds& ids : kTimed) {
    Ctl<QGroupBox>(this, ids.group)->setTitle(uiLoadString(ids.groupText));
    SetLabel(this, ids.enable, ids.enableText);
    SetLabel(this, ids.dateLabel, IDS_KQ_REPORT_DATE);
    for (int d = 0; d < 7; ++d)
      SetLabel(this, ids.days[d], IDS_KQ_SUN + static_cast<unsigned>(d));
    SetLabel(this, ids.timeLabel, IDS_KQ_REPORT_TIME);
  }
}

void CConfigDeviceKQ_ReportDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  auto* periodical = Ctl<QComboBox>(this, 1454);
  periodical->clear();
  periodical->addItem(uiLoadString(IDS_KQ_DISABLE), 0);
  for (int k = 1; k <= 120; ++k)
    periodical->addItem(FormatInt(IDS_KQ_MINUTES, k), k);
  // An interval beyond the list's last item matches none.
  const int minutes = rec.GetInt(kq::kReportOn) != 0 ? rec.GetInt(kq::kReportInterval) / 60 : 0;
  periodical->setCurrentIndex(minutes >= 0 && minutes <= 120 ? minutes : -1);
  for (int t = 0; t < 3; ++t) {
    const TimedIds& ids = kTimed[t];
    const int base = kq::kTimedReport1 + kq::kTimedReportSize * t;
    Ctl<QCheckBox>(this, ids.enable)->setChecked(rec.GetInt(base + 8) == 1);
    const int mask = rec.GetInt(base);
    for (int d = 0; d < 7; ++d)
      Ctl<QCheckBox>(this, ids.days[d])->setChecked((mask >> d) & 1);
    auto* hour = Ctl<QComboBox>(this, ids.hour);
    auto* minute = Ctl<QComboBox>(this, ids.minute);
    hour->clear();
    minute->clear();
    for (int h = 0; h < 24; ++h)
      hour->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), h);
    for (int m = 0; m < 60; ++m)
      minute->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
    const int time = rec.GetInt(base + 4);
    const int h = time / 10000, m = (time % 10000) / 100;
    hour->setCurrentIndex(h >= 0 && h < 24 ? h : -1);
    minute->setCurrentIndex(m >= 0 && m < 60 ? m : -1);
  }
}

void CConfigDeviceKQ_ReportDlg::GetConfig(KQTrackerConfig_S& rec)
{
  auto* periodical = Ctl<QComboBox>(this, 1454);
  if (periodical->currentIndex() >= 0) {
    const int seconds = periodical->currentData().toInt() * 60;
    rec.SetInt(kq::kReportInterval, seconds);
    rec.SetInt(kq::kReportOn, seconds != 0 ? 1 : 0);
  }
  for (int t = 0; t < 3; ++t) {
    const TimedIds& ids = kTimed[t];
    const int base = kq::kTimedReport1 + kq::kTimedReportSize * t;
    rec.SetInt(base + 8, Ctl<QCheckBox>(this, ids.enable)->isChecked() ? 1 : 0);
    int mask = 0;
    for (int d = 0; d < 7; ++d)
      if (Ctl<QCheckBox>(this, ids.days[d])->isChecked())
        mask |= 1 << d;
    rec.SetInt(base, mask);
    auto* hour = Ctl<QComboBox>(this, ids.hour);
    auto* minute = Ctl<QComboBox>(this, ids.minute);
    if (hour->currentIndex() >= 0 && minute->currentIndex() >= 0)
      rec.SetInt(base + 4, hour->currentData().toInt() * 10000 + minute->currentData().toInt() * 100);
  }
}

// ---- Service-centre page -----------------------------------------------------------

namespace {
struct ServiceRow {
  int labelId;
  unsigned stringId;
  int ctlId;
  int kind;  // 0 edit, 1 list, 2 password edit
  int offset, width;
};
constexpr ServiceRow kService[] = {
    {1465, 475, 1232, 1, kq::kScInterval, 0},   {1391, 451, 1227, 0, kq::kGprsApn, 32},
    {1466, 476, 1425, 0, kq::kGprsUser, 64},    {1467, 477, 1229, 2, kq::kGprsPassword, 32},
    {1468, 478, 1318, 1, kq::kScProtocol, 0},   {1392, 453, 1230, 0, kq::kScIp, 32},
    {1399, 454, 1231, 0, kq::kScPort, 8},       {1469, 479, 1383, 0, kq::kScUser, 64},
    {1339, 444, 1428, 2, kq::kScPassword, 32},
};
constexpr int kIntervals[] = {10, 15, 20, 30, 60, 90, 120, 180, 300, 600, 900, 1800, 3600};
}  // namespace

CConfigDeviceKQ_ServiceCenterDlg::CConfigDeviceKQ_ServiceCenterDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_362"));
  auto* g = new QGridLayout(this);
  int r = 0;
  for (const ServiceRow& row : kService) {
    g->addWidget(uiMakeCtl<QLabel>(this, row.labelId), r, 0);
    QWidget* w = row.kind == 1 ? static_cast<QWidget*>(uiMakeCtl<QComboBox>(this, row.ctlId))
                               : Edit(this, row.ctlId, row.width, row.kind == 2);
    g->addWidget(w, r++, 1);
  }
  g->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_ENABLE), r++, 0, 1, 2);
  g->setRowStretch(r, 1);
}

void CConfigDeviceKQ_ServiceCenterDlg::OnInitDialog()
{
  InitTexts();
}

void CConfigDeviceKQ_ServiceCenterDlg::InitTexts()
{
  for (const ServiceRow& row : kService)
    SetLabel(this, row.labelId, row.stringId);
  SetLabel(this, IDC_KQ_ENABLE, IDS_KQ_ENABLE);
}

void CConfigDeviceKQ_ServiceCenterDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  auto* interval = Ctl<QComboBox>(this, 1232);
  interval->clear();
  for (int s : kIntervals)
    interval->addItem(FormatInt(IDS_KQ_SECONDS, s), s);
  interval->setCurrentIndex(FindData(interval, rec.GetInt(kq::kScInterval)));
  auto* protocol = Ctl<QComboBox>(this, 1318);
  protocol->clear();
  protocol->addItem(QStringLiteral("TCP/IP"), 0);
  protocol->addItem(QStringLiteral("UDP/IP"), 1);
  protocol->setCurrentIndex(FindData(protocol, rec.GetInt(kq::kScProtocol)));
  for (const ServiceRow& row : kService)
    if (row.kind != 1)
      SetText(this, row.ctlId, rec, row.offset, row.width);
  Ctl<QCheckBox>(this, 1274)->setChecked(rec.GetInt(kq::kScEnabled) == 1);
}

void CConfigDeviceKQ_ServiceCenterDlg::GetConfig(KQTrackerConfig_S& rec)
{
  for (const ServiceRow& row : kService) {
    if (row.kind == 1)
      StoreData(Ctl<QComboBox>(this, row.ctlId), rec, row.offset);
    else
      GetText(this, row.ctlId, rec, row.offset, row.width);
  }
  rec.SetInt(kq::kScEnabled, Ctl<QCheckBox>(this, 1274)->isChecked() ? 1 : 0);
}

// ---- Password prompt --------------------------------------------------------------

CConfigDeviceKQ_CheckPassword::CConfigDeviceKQ_CheckPassword(const QString& expected, QWidget* parent)
    : QDialog(parent), m_expected(expected)
{
  uiSetDialogId(this, IDD_KQ_PASSWORD);
  setWindowTitle(uiLoadString(IDS_KQ_INPUT_PASSWORD));
  auto* g = new QGridLayout(this);
  g->addWidget(uiMakeCtl<QLabel>(this, IDC_KQ_PASSWORD_LABEL, uiLoadString(IDS_KQ_PLEASE_PASSWORD)), 0, 0);
  m_edit = uiMakeCtl<QLineEdit>(this, IDC_KQ_PASSWORD);
  m_edit->setEchoMode(QLineEdit::Password);
  g->addWidget(m_edit, 0, 1);
  auto* ok = uiMakeCtl<QPushButton>(this, 1, uiLoadString(IDS_BUTTON_OK));
  auto* cancel = uiMakeCtl<QPushButton>(this, 2, uiLoadString(IDS_BUTTON_CANCEL));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  g->addLayout(buttons, 1, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CConfigDeviceKQ_CheckPassword::DoModal()
{
  return uiExecDialog(*this);
}

void CConfigDeviceKQ_CheckPassword::OnOK()
{
  if (m_edit->text() == m_expected) {
    accept();
    return;
  }
  AppMessageBox(uiLoadKyString(IDS_KQ_BAD_PASSWORD).GetBuffer(), MB_OK | MB_ICONERROR);
  m_edit->clear();
}
