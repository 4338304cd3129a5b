/*
 * Builds the tracker's settings pages and moves their values between the controls and one
 * KQTrackerConfig_S record. Constant row tables drive the layout, the labels and the text fields,
 * so a constructor, InitTexts, SetConfig and GetConfig walk the same entries. The constructors
 * create the controls, OnInitDialog gives them their texts, SetConfig fills and selects the lists,
 * and GetConfig writes the choices back. Controls are looked up by id on each use instead of being
 * kept as members, so an id must be unique within its page. GetConfig relies on an earlier
 * SetConfig: before it the lists are empty, and the blank edits and boxes would overwrite the
 * record.
 */
#include "CTrackerPages.h"

#include <array>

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
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Reads a tab-separated UTF-8 file from the data folder's tracker/ directory. Each returned row
// has at least the given number of cells, so callers index them without a check. A file that
// cannot be opened gives an empty table, and the lists built from it stay empty.
std::vector<QStringList> ReadTable(const char* name, int columns)
{
  std::vector<QStringList> rows;
  QFile f(QString::fromStdString(plat::DataDir() + "/tracker/" + name));
  if (!f.open(QIODevice::ReadOnly))
    return rows;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString line : lines) {
    // A file with Windows line ends leaves a carriage return after the split. It would end up in
    // the last cell and make a blank line look filled.
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // The newline at the end of the file also yields an empty last piece, which is dropped here
    // with blank lines and # comments.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    // Empty cells between two tabs are kept, so the later columns hold their places.
    QStringList cells = line.split(QLatin1Char('\t'));
    // A row may leave out its trailing cells; they become empty texts, which toInt reads as 0.
    while (cells.size() < columns)
      cells << QString();
    rows.push_back(cells);
  }
  return rows;
}

// The width is that of the record's field, and the edit takes one character less: a field of 32
// accepts 31. Edits made here are the ones SetText and GetText later find by the same id.
QLineEdit* Edit(QWidget* parent, int id, int width, bool secret = false)
{
  auto* e = uiMakeCtl<QLineEdit>(parent, id);
  e->setMaxLength(width - 1);
  if (secret)
    e->setEchoMode(QLineEdit::Password);
  return e;
}

// Tries a label first and then a button, which covers check boxes too. An id that is neither is
// passed over, which is why group boxes get their titles elsewhere.
void SetLabel(QWidget* page, int id, unsigned stringId)
{
  if (auto* w = uiFindCtl<QLabel>(page, id))
    w->setText(uiLoadString(stringId));
  else if (auto* b = uiFindCtl<QAbstractButton>(page, id))
    b->setText(uiLoadString(stringId));
}

// The loaded string is itself the format, so its text in each language must take exactly one int.
QString FormatInt(unsigned stringId, int v)
{
  kyWStr_C s;
  s.Format(uiLoadKyString(stringId).GetBuffer(), v);
  return uiQStr(s);
}

// The item whose data equals value, -1 when none does.
int FindData(QComboBox* box, int value)
{
  // Compares the item's data and not its text, so the result does not depend on the display
  // language. The first match wins.
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toInt() == value)
      return i;
  return -1;
}

// A list's choice into an int field; no selection leaves the field as loaded.
void StoreData(QComboBox* box, KQTrackerConfig_S& rec, int offset, int factor = 1)
{
  // The item's data goes into the record, not its row: the interval of 1800 seconds sits in row 11
  // but is stored as 1800.
  if (box->currentIndex() >= 0)
    rec.SetInt(offset, box->currentData().toInt() * factor);
}

// The id must name a line edit on the page, as the found control is used without a test; the same
// holds for GetText.
void SetText(QWidget* page, int id, const KQTrackerConfig_S& rec, int offset, int width)
{
  uiFindCtl<QLineEdit>(page, id)->setText(kqFieldText(rec, offset, width));
}

// Unlike StoreData this has no "nothing chosen" case: an empty edit is written as an empty text
// over the loaded one.
void GetText(const QWidget* page, int id, KQTrackerConfig_S& rec, int offset, int width)
{
  kqSetFieldText(rec, offset, width, uiFindCtl<QLineEdit>(page, id)->text());
}

}  // namespace

const std::vector<KQTimeZone_S>& KQTimeZoneTable()
{
  // The static local is filled on the first call and kept until the program ends. The file is thus
  // read once, the returned reference stays valid, and list items can hold plain indexes into the
  // table. The two tables below work the same way.
  static const std::vector<KQTimeZone_S> table = [] {
    std::vector<KQTimeZone_S> t;
    // Columns: code, offset, then the texts in the order of KQTimeZone_S::text.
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
    // The cells fill the struct by position, so the file's columns and the members of
    // KQMmsPreset_S must keep the same order: name, APN, IP, port, URL, user, password.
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
    // Columns: the text shown, the width, the height.
    for (const QStringList& r : ReadTable("imageSizes.txt", 3))
      t.push_back({r[0], r[1].toInt(), r[2].toInt()});
    return t;
  }();
  return table;
}

// Latin-1 maps each byte to the character of the same number, so any byte value survives the way
// into the edit and back through kqSetFieldText.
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
// What a row of the personal and service pages holds beside its label.
enum RowKind { kEditRow, kListRow, kPasswordRow, kTonesRow };
// One line of the personal page. The offset and width serve only edit and password rows; list rows
// leave them 0 because SetConfig and GetConfig treat each list by name.
struct PersonalRow {
  int labelId;
  unsigned stringId;
  int ctlId;
  RowKind kind;
  int offset, width;  // the text rows' field in the record
};
// The order here is the order on the page. A new text row needs only an entry; a new list row also
// needs its own code in SetConfig and GetConfig. The APN's width of 32 is repeated in SetConfig,
// where the preset is looked up, and must change with it.
constexpr PersonalRow kPersonal[] = {
    {IDC_KQ_USER_NAME_LABEL, IDS_DEV_NAME_LABEL, IDC_KQ_USER_NAME, kEditRow, kq::kUserName, 64},
    {IDC_KQ_SOS_LABEL, IDS_KQ_SOS, IDC_KQ_SOS, kEditRow, kq::kSosMessage, 256},
    {IDC_KQ_LANGUAGE_LABEL, IDS_KQ_LANGUAGE, IDC_KQ_LANGUAGE, kListRow, 0, 0},
    {IDC_KQ_TIME_ZONE_LABEL, IDS_KQ_TIME_ZONE, IDC_KQ_TIME_ZONE, kListRow, 0, 0},
    {IDC_KQ_DEVICE_PASSWORD_LABEL, IDS_KQ_PASSWORD, IDC_KQ_DEVICE_PASSWORD, kPasswordRow, kq::kDevicePassword, 32},
    {IDC_KQ_SHUT_DOWN_LABEL, IDS_KQ_SHUT_DOWN, IDC_KQ_SHUT_DOWN, kListRow, 0, 0},
    {IDC_KQ_DISTANCE_UNIT_LABEL, IDS_DISTANCE_UNIT, IDC_KQ_DISTANCE_UNIT, kListRow, 0, 0},
    {0, 0, 0, kTonesRow, 0, 0},
    {IDC_KQ_MMS_SETTING_LABEL, IDS_KQ_MMS_SETTING, IDC_KQ_MMS_SETTING, kListRow, 0, 0},
    {IDC_KQ_IMAGE_SIZE_LABEL, IDS_KQ_IMAGE_SIZE, IDC_KQ_IMAGE_SIZE, kListRow, 0, 0},
    {IDC_KQ_APN_LABEL, IDS_KQ_APN, IDC_KQ_MMS_APN, kEditRow, kq::kMmsApn, 32},
    {IDC_KQ_IMAGE_COUNT_LABEL, IDS_KQ_IMAGE_COUNT, IDC_KQ_IMAGE_COUNT, kListRow, 0, 0},
    {IDC_KQ_IP_LABEL, IDS_KQ_IP, IDC_KQ_MMS_IP, kEditRow, kq::kMmsIp, 32},
    {IDC_KQ_PORT_LABEL, IDS_KQ_PORT, IDC_KQ_MMS_PORT, kEditRow, kq::kMmsPort, 8},
    {IDC_KQ_MMS_URL_LABEL, IDS_KQ_MMS_URL, IDC_KQ_MMS_URL, kEditRow, kq::kMmsUrl, 80},
    {IDC_KQ_MMS_USER_LABEL, IDS_KQ_MMS_USER, IDC_KQ_MMS_USER, kEditRow, kq::kMmsUser, 64},
    {IDC_KQ_MMS_PASSWORD_LABEL, IDS_KQ_MMS_PASSWORD, IDC_KQ_MMS_PASSWORD, kPasswordRow, kq::kMmsPassword, 32},
};
}  // namespace

CConfigDeviceKQ_PersonalDlg::CConfigDeviceKQ_PersonalDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_358"));
  auto* g = new QGridLayout(this);
  int r = 0;
  for (const PersonalRow& row : kPersonal) {
    // The tone row has no label or control id of its own, so it must leave the loop before the
    // general code below uses them.
    if (row.kind == kTonesRow) {
      // The tone row: a group label and two boxes.
      g->addWidget(uiMakeCtl<QLabel>(this, IDC_KQ_TONE_LABEL), r, 0);
      auto* tones = new QHBoxLayout;
      tones->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_POWER_ON_TONE));
      tones->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_POWER_OFF_TONE));
      g->addLayout(tones, r++, 1);
      continue;
    }
    g->addWidget(uiMakeCtl<QLabel>(this, row.labelId), r, 0);
    // The cast gives both branches a common type; a combo box pointer and a line edit pointer have
    // none that the conditional operator would find by itself.
    QWidget* w = row.kind == kListRow ? static_cast<QWidget*>(uiMakeCtl<QComboBox>(this, row.ctlId))
                                      : Edit(this, row.ctlId, row.width, row.kind == kPasswordRow);
    g->addWidget(w, r++, 1);
  }
  // The empty row after the last one takes all spare height, which keeps the filled rows together
  // at the top.
  g->setRowStretch(r, 1);
  // The signal also fires when code changes the selection. SetConfig therefore sets the "filling"
  // property, or selecting the matching preset would replace the MMS texts just loaded from the
  // record. Until SetConfig first sets it, the property reads as false.
  connect(uiFindCtl<QComboBox>(this, IDC_KQ_MMS_SETTING), &QComboBox::currentIndexChanged, this, [this] {
    if (!property("filling").toBool())
      OnSelChangeMmsSetting();
  });
}

void CConfigDeviceKQ_PersonalDlg::OnInitDialog()
{
  InitTexts();
}

// Covers labels and check boxes only. The list items get their texts in SetConfig, so after a
// change of language that has to run again as well.
void CConfigDeviceKQ_PersonalDlg::InitTexts()
{
  for (const PersonalRow& row : kPersonal)
    if (row.kind != kTonesRow)
      SetLabel(this, row.labelId, row.stringId);
  SetLabel(this, IDC_KQ_TONE_LABEL, IDS_KQ_TONE);
  SetLabel(this, IDC_KQ_POWER_ON_TONE, IDS_KQ_POWER_ON);
  SetLabel(this, IDC_KQ_POWER_OFF_TONE, IDS_KQ_POWER_OFF);
}

void CConfigDeviceKQ_PersonalDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  // Stays set until the last line of this method; a return added in between would leave the preset
  // list without effect.
  setProperty("filling", true);
  for (const PersonalRow& row : kPersonal)
    if (row.kind == kEditRow || row.kind == kPasswordRow)
      SetText(this, row.ctlId, rec, row.offset, row.width);
  auto* lang = uiFindCtl<QComboBox>(this, IDC_KQ_LANGUAGE);
  auto* zone = uiFindCtl<QComboBox>(this, IDC_KQ_TIME_ZONE);
  lang->clear();
  zone->clear();
  // Each language is named in its own script whatever the display language is. The rows stand in
  // the order of the stored codes 0 to 2, so the code serves as the row below.
  lang->addItem(QStringLiteral("English"), 0);
  lang->addItem(QString::fromUtf8("简体中文"), 1);
  lang->addItem(QString::fromUtf8("正體中文"), 2);
  const int language = rec.GetInt(kq::kLanguage);
  // A code other than 1 or 2 shows as English, and GetConfig then stores 0.
  lang->setCurrentIndex(language == 1 || language == 2 ? language : 0);
  const uint16_t display = optGetDisplayLanguage();
  // 2052 and 1028 are the Windows language ids of Simplified Chinese (China) and Traditional
  // Chinese (Taiwan); other languages get the English column.
  const int column = display == 2052 ? 1 : display == 1028 ? 2 : 0;
  const std::vector<KQTimeZone_S>& zones = KQTimeZoneTable();
  for (size_t i = 0; i < zones.size(); ++i)
    zone->addItem(zones[i].text[column], static_cast<int>(i));
  // Adding the first item to an empty combo box selects it. Without this reset a code missing from
  // the table would show as the first zone, and GetConfig would store that zone.
  zone->setCurrentIndex(-1);
  for (size_t i = 0; i < zones.size(); ++i)
    if (zones[i].code == rec.GetInt(kq::kTimeZoneCode)) {
      // Only the code is compared, not the offset, and the first zone with that code is taken.
      zone->setCurrentIndex(static_cast<int>(i));
      break;
    }
  auto* shut = uiFindCtl<QComboBox>(this, IDC_KQ_SHUT_DOWN);
  shut->clear();
  shut->addItem(uiLoadString(IDS_KQ_SHUT_DIRECT), 0);
  shut->addItem(uiLoadString(IDS_KQ_SHUT_SMS), 1);
  // A mode other than 0 shows as the second item, so GetConfig stores it as 1. The distance unit
  // below is treated alike.
  shut->setCurrentIndex(rec.GetInt(kq::kShutDownMode) == 0 ? 0 : 1);
  auto* unit = uiFindCtl<QComboBox>(this, IDC_KQ_DISTANCE_UNIT);
  unit->clear();
  unit->addItem(uiLoadString(IDS_METRIC), 0);
  unit->addItem(uiLoadString(IDS_IMPERIAL), 1);
  unit->setCurrentIndex(rec.GetInt(kq::kDistanceUnit) == 0 ? 0 : 1);
  uiFindCtl<QCheckBox>(this, IDC_KQ_POWER_ON_TONE)->setChecked(rec.GetInt(kq::kPowerOnTone) == 1);
  uiFindCtl<QCheckBox>(this, IDC_KQ_POWER_OFF_TONE)->setChecked(rec.GetInt(kq::kPowerOffTone) == 1);
  auto* mms = uiFindCtl<QComboBox>(this, IDC_KQ_MMS_SETTING);
  mms->clear();
  const std::vector<KQMmsPreset_S>& presets = KQMmsPresetTable();
  // The record holds no preset number, so the preset is recognised by its APN alone; the other MMS
  // fields may differ from it.
  const QString apn = kqFieldText(rec, kq::kMmsApn, 32);
  int chosen = -1;
  for (size_t i = 0; i < presets.size(); ++i) {
    mms->addItem(presets[i].name, static_cast<int>(i));
    if (presets[i].apn == apn)
      chosen = static_cast<int>(i);  // the last match wins
  }
  // Without a match this is -1, which also undoes the automatic selection of the first item.
  mms->setCurrentIndex(chosen);
  auto* size = uiFindCtl<QComboBox>(this, IDC_KQ_IMAGE_SIZE);
  size->clear();
  const std::vector<KQImageSize_S>& sizes = KQImageSizeTable();
  int sizeRow = -1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    size->addItem(sizes[i].text, static_cast<int>(i));
    // Both width and height must match, and here the first match wins. A size missing from the
    // table leaves no selection, so GetConfig keeps the record's own numbers.
    if (sizeRow < 0 && sizes[i].width == rec.GetInt(kq::kImageWidth) && sizes[i].height == rec.GetInt(kq::kImageHeight))
      sizeRow = static_cast<int>(i);
  }
  size->setCurrentIndex(sizeRow);
  auto* count = uiFindCtl<QComboBox>(this, IDC_KQ_IMAGE_COUNT);
  count->clear();
  for (int n = 1; n <= 3; ++n)
    count->addItem(QString::number(n), n);
  // A count outside 1 to 3 matches no item and therefore stays in the record as loaded.
  count->setCurrentIndex(FindData(count, rec.GetInt(kq::kImageCount)));
  setProperty("filling", false);
}

// Changes only the fields this page shows, so the caller should pass the record that was loaded
// and not a fresh one.
void CConfigDeviceKQ_PersonalDlg::GetConfig(KQTrackerConfig_S& rec)
{
  for (const PersonalRow& row : kPersonal)
    if (row.kind == kEditRow || row.kind == kPasswordRow)
      GetText(this, row.ctlId, rec, row.offset, row.width);
  StoreData(uiFindCtl<QComboBox>(this, IDC_KQ_LANGUAGE), rec, kq::kLanguage);
  auto* zone = uiFindCtl<QComboBox>(this, IDC_KQ_TIME_ZONE);
  const std::vector<KQTimeZone_S>& zones = KQTimeZoneTable();
  const int z = zone->currentIndex() >= 0 ? zone->currentData().toInt() : -1;
  // The item's data is an index into the table, checked against its size before use; -1 stands for
  // no selection.
  if (z >= 0 && z < static_cast<int>(zones.size())) {
    // Code and offset are written together from one table row, so the record's pair always belongs
    // to the same zone.
    rec.SetInt(kq::kTimeZoneCode, zones[static_cast<size_t>(z)].code);
    rec.SetInt(kq::kTimeZoneOffset, zones[static_cast<size_t>(z)].offset);
  }
  StoreData(uiFindCtl<QComboBox>(this, IDC_KQ_SHUT_DOWN), rec, kq::kShutDownMode);
  StoreData(uiFindCtl<QComboBox>(this, IDC_KQ_DISTANCE_UNIT), rec, kq::kDistanceUnit);
  rec.SetInt(kq::kPowerOnTone, uiFindCtl<QCheckBox>(this, IDC_KQ_POWER_ON_TONE)->isChecked() ? 1 : 0);
  rec.SetInt(kq::kPowerOffTone, uiFindCtl<QCheckBox>(this, IDC_KQ_POWER_OFF_TONE)->isChecked() ? 1 : 0);
  auto* size = uiFindCtl<QComboBox>(this, IDC_KQ_IMAGE_SIZE);
  const std::vector<KQImageSize_S>& sizes = KQImageSizeTable();
  const int s = size->currentIndex() >= 0 ? size->currentData().toInt() : -1;
  // Width and height likewise change as a pair or not at all.
  if (s >= 0 && s < static_cast<int>(sizes.size())) {
    rec.SetInt(kq::kImageWidth, sizes[static_cast<size_t>(s)].width);
    rec.SetInt(kq::kImageHeight, sizes[static_cast<size_t>(s)].height);
  }
  StoreData(uiFindCtl<QComboBox>(this, IDC_KQ_IMAGE_COUNT), rec, kq::kImageCount);
}

// Copies the chosen preset into the edits, not into the record; GetConfig later stores whatever
// the edits then hold, including changes made by hand after the choice.
void CConfigDeviceKQ_PersonalDlg::OnSelChangeMmsSetting()
{
  auto* mms = uiFindCtl<QComboBox>(this, IDC_KQ_MMS_SETTING);
  const std::vector<KQMmsPreset_S>& presets = KQMmsPresetTable();
  const int i = mms->currentIndex() >= 0 ? mms->currentData().toInt() : -1;
  if (i < 0 || i >= static_cast<int>(presets.size()))
    return;
  const KQMmsPreset_S& p = presets[static_cast<size_t>(i)];
  // All six edits are replaced, so an empty cell in the preset clears its edit and nothing of the
  // previous provider remains.
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_APN)->setText(p.apn);
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_IP)->setText(p.ip);
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_PORT)->setText(p.port);
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_URL)->setText(p.url);
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_USER)->setText(p.user);
  uiFindCtl<QLineEdit>(this, IDC_KQ_MMS_PASSWORD)->setText(p.password);
}

// ---- Phone page ------------------------------------------------------------------

const int CConfigDeviceKQ_PhoneDlg::kEditIds[20] = {
    IDC_KQ_PHONE1,  IDC_KQ_PHONE2,  IDC_KQ_PHONE3,  IDC_KQ_PHONE4,  IDC_KQ_PHONE5,  IDC_KQ_PHONE6,  IDC_KQ_PHONE7,
    IDC_KQ_PHONE8,  IDC_KQ_PHONE9,  IDC_KQ_PHONE10, IDC_KQ_PHONE11, IDC_KQ_PHONE12, IDC_KQ_PHONE13, IDC_KQ_PHONE14,
    IDC_KQ_PHONE15, IDC_KQ_PHONE16, IDC_KQ_PHONE17, IDC_KQ_PHONE18, IDC_KQ_PHONE19, IDC_KQ_PHONE20};

CConfigDeviceKQ_PhoneDlg::CConfigDeviceKQ_PhoneDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_359"));
  auto* g = new QGridLayout(this);
  for (int i = 0; i < 20; ++i) {
    // Two columns of ten, each a label and an edit: i = 13 gives row 3, the label "14." in grid
    // column 2 and its edit in column 3.
    const int col = i < 10 ? 0 : 2, row = i % 10;
    // The label ids must run on without a gap from IDC_KQ_PHONE_LABEL_FIRST, while the edits take
    // theirs from kEditIds.
    g->addWidget(uiMakeCtl<QLabel>(this, IDC_KQ_PHONE_LABEL_FIRST + i, QStringLiteral("%1.").arg(i + 1, 2, 10, QLatin1Char('0'))), row, col);
    g->addWidget(Edit(this, kEditIds[i], kq::kPhoneWidth), row, col + 1);
  }
  // Row 10 is the first one below the numbers; the box spans all four grid columns.
  g->addWidget(uiMakeCtl<QCheckBox>(this, IDC_KQ_ALLOW_ALL), 10, 0, 1, 4);
  g->setRowStretch(11, 1);
}

void CConfigDeviceKQ_PhoneDlg::OnInitDialog()
{
  // The first three numbers stand out.
  for (int i = 0; i < 3; ++i) {
    QLineEdit* e = uiFindCtl<QLineEdit>(this, kEditIds[i]);
    // Works on a copy of the edit's palette, so only the background changes and the other colours
    // stay.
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
  // The numbers lie one after another in the record, each kPhoneWidth long: the third (i = 2)
  // starts at kPhone1 + 2 * kPhoneWidth. The order of kEditIds therefore decides which edit
  // belongs to which field.
  for (int i = 0; i < 20; ++i)
    SetText(this, kEditIds[i], rec, kq::kPhone1 + kq::kPhoneWidth * i, kq::kPhoneWidth);
  uiFindCtl<QCheckBox>(this, IDC_KQ_ALLOW_ALL)->setChecked(rec.GetInt(kq::kAllowAllPhones) == 1);
}

void CConfigDeviceKQ_PhoneDlg::GetConfig(KQTrackerConfig_S& rec)
{
  for (int i = 0; i < 20; ++i)
    GetText(this, kEditIds[i], rec, kq::kPhone1 + kq::kPhoneWidth * i, kq::kPhoneWidth);
  rec.SetInt(kq::kAllowAllPhones, uiFindCtl<QCheckBox>(this, IDC_KQ_ALLOW_ALL)->isChecked() ? 1 : 0);
}

// ---- Report page -----------------------------------------------------------------

namespace {
// The control and string ids of one timed report. The three reports look alike, so the page's
// methods loop over these instead of repeating the code. The index in days is also the bit number
// in the record's day mask.
struct TimedIds {
  int group, enable, dateLabel;
  std::array<int, 7> days;
  int timeLabel, hour, colon, minute;
  unsigned groupText, enableText;
};
// Days from Sunday (bit 0) to Saturday (bit 6).
constexpr std::array<int, 7> WeekIds(int sunday, int monday)
{
  // Sunday's id is given separately; those from Monday to Saturday must be consecutive.
  return {sunday, monday, monday + 1, monday + 2, monday + 3, monday + 4, monday + 5};
}
// Entry t belongs to the record's block at kTimedReport1 + kTimedReportSize * t, so the order must
// not change.
constexpr TimedIds kTimed[3] = {
    {IDC_KQ_TIME1_GROUP, IDC_KQ_TIME1_ENABLE, IDC_KQ_TIME1_DATE_LABEL, WeekIds(IDC_KQ_TIME1_SUN, IDC_KQ_TIME1_MON),
     IDC_KQ_TIME1_TIME_LABEL, IDC_KQ_TIME1_HOUR, IDC_KQ_TIME1_COLON, IDC_KQ_TIME1_MINUTE, IDS_KQ_TIME1,
     IDS_KQ_REPORT_ON1},
    {IDC_KQ_TIME2_GROUP, IDC_KQ_TIME2_ENABLE, IDC_KQ_TIME2_DATE_LABEL, WeekIds(IDC_KQ_TIME2_SUN, IDC_KQ_TIME2_MON),
     IDC_KQ_TIME2_TIME_LABEL, IDC_KQ_TIME2_HOUR, IDC_KQ_TIME2_COLON, IDC_KQ_TIME2_MINUTE, IDS_KQ_TIME2,
     IDS_KQ_REPORT_ON2},
    {IDC_KQ_TIME3_GROUP, IDC_KQ_TIME3_ENABLE, IDC_KQ_TIME3_DATE_LABEL, WeekIds(IDC_KQ_TIME3_SUN, IDC_KQ_TIME3_MON),
     IDC_KQ_TIME3_TIME_LABEL, IDC_KQ_TIME3_HOUR, IDC_KQ_TIME3_COLON, IDC_KQ_TIME3_MINUTE, IDS_KQ_TIME3,
     IDS_KQ_REPORT_ON3},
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
    // The controls below are children of the group box, while later lookups start from the page;
    // they depend on uiFindCtl reaching nested controls.
    auto* box = uiMakeCtl<QGroupBox>(this, ids.group);
    auto* bg = new QGridLayout(box);
    // Eight columns: one for the row's label and seven for the days.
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
    // A group box is neither a label nor a button, so SetLabel would not set its title.
    uiFindCtl<QGroupBox>(this, ids.group)->setTitle(uiLoadString(ids.groupText));
    SetLabel(this, ids.enable, ids.enableText);
    SetLabel(this, ids.dateLabel, IDS_KQ_REPORT_DATE);
    // The day names' string ids must be consecutive from Sunday: d = 3 loads Wednesday.
    for (int d = 0; d < 7; ++d)
      SetLabel(this, ids.days[d], IDS_KQ_SUN + static_cast<unsigned>(d));
    SetLabel(this, ids.timeLabel, IDS_KQ_REPORT_TIME);
  }
}

// Within a timed report's block, offset 0 holds the day mask, offset 4 the time as a decimal
// HHMMSS number, and offset 8 the switch. GetConfig uses the same three offsets.
void CConfigDeviceKQ_ReportDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  auto* periodical = uiFindCtl<QComboBox>(this, IDC_KQ_PERIODICAL);
  periodical->clear();
  // "Disable" takes row 0, so each row number equals its minutes and the selection below needs no
  // search.
  periodical->addItem(uiLoadString(IDS_KQ_DISABLE), 0);
  for (int k = 1; k <= 120; ++k)
    periodical->addItem(FormatInt(IDS_KQ_MINUTES, k), k);
  // An interval beyond the list's last item matches none.
  const int minutes = rec.GetInt(kq::kReportOn) != 0 ? rec.GetInt(kq::kReportInterval) / 60 : 0;
  // The division drops part minutes: 600 seconds selects row 10, 90 seconds row 1, and 7260 gives
  // 121, which has no row.
  periodical->setCurrentIndex(minutes >= 0 && minutes <= 120 ? minutes : -1);
  for (int t = 0; t < 3; ++t) {
    const TimedIds& ids = kTimed[t];
    const int base = kq::kTimedReport1 + kq::kTimedReportSize * t;
    uiFindCtl<QCheckBox>(this, ids.enable)->setChecked(rec.GetInt(base + 8) == 1);
    // A mask of 62 (binary 0111110) checks Monday to Friday, and 65 checks Sunday and Saturday.
    const int mask = rec.GetInt(base);
    for (int d = 0; d < 7; ++d)
      uiFindCtl<QCheckBox>(this, ids.days[d])->setChecked((mask >> d) & 1);
    auto* hour = uiFindCtl<QComboBox>(this, ids.hour);
    auto* minute = uiFindCtl<QComboBox>(this, ids.minute);
    hour->clear();
    minute->clear();
    for (int h = 0; h < 24; ++h)
      hour->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), h);
    for (int m = 0; m < 60; ++m)
      minute->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
    const int time = rec.GetInt(base + 4);
    // 83000 stands for 08:30:00: 83000 / 10000 is 8, and the remainder 3000 / 100 is 30.
    const int h = time / 10000, m = (time % 10000) / 100;
    // A part out of range is left unselected, and GetConfig then keeps the stored time.
    hour->setCurrentIndex(h >= 0 && h < 24 ? h : -1);
    minute->setCurrentIndex(m >= 0 && m < 60 ? m : -1);
  }
}

void CConfigDeviceKQ_ReportDlg::GetConfig(KQTrackerConfig_S& rec)
{
  auto* periodical = uiFindCtl<QComboBox>(this, IDC_KQ_PERIODICAL);
  // With no selection, as after an interval beyond 120 minutes, both the interval and its switch
  // stay as loaded.
  if (periodical->currentIndex() >= 0) {
    const int seconds = periodical->currentData().toInt() * 60;
    rec.SetInt(kq::kReportInterval, seconds);
    // The switch follows from the interval, so the two cannot disagree: 5 minutes stores 300 and
    // 1, "Disable" stores 0 and 0.
    rec.SetInt(kq::kReportOn, seconds != 0 ? 1 : 0);
  }
  for (int t = 0; t < 3; ++t) {
    const TimedIds& ids = kTimed[t];
    const int base = kq::kTimedReport1 + kq::kTimedReportSize * t;
    rec.SetInt(base + 8, uiFindCtl<QCheckBox>(this, ids.enable)->isChecked() ? 1 : 0);
    // Built anew from the seven boxes, so any higher bits of the loaded mask are not carried over.
    int mask = 0;
    for (int d = 0; d < 7; ++d)
      if (uiFindCtl<QCheckBox>(this, ids.days[d])->isChecked())
        mask |= 1 << d;
    rec.SetInt(base, mask);
    auto* hour = uiFindCtl<QComboBox>(this, ids.hour);
    auto* minute = uiFindCtl<QComboBox>(this, ids.minute);
    // Hour and minute share one field, so it is written only when both are chosen: 8 and 30 give
    // 80000 + 3000 = 83000. The seconds become 0.
    if (hour->currentIndex() >= 0 && minute->currentIndex() >= 0)
      rec.SetInt(base + 4, hour->currentData().toInt() * 10000 + minute->currentData().toInt() * 100);
  }
}

// ---- Service-centre page -----------------------------------------------------------

namespace {
// Like PersonalRow, but here the list rows carry an offset too, since GetConfig stores their item
// data without naming each list. Their width stays 0 and is not used.
struct ServiceRow {
  int labelId;
  unsigned stringId;
  int ctlId;
  RowKind kind;
  int offset, width;
};
// Some label ids also occur on the personal page; that works because each page searches only
// itself.
constexpr ServiceRow kService[] = {
    {IDC_KQ_INTERVAL_LABEL, IDS_KQ_REPORT_INTERVAL, IDC_KQ_INTERVAL, kListRow, kq::kScInterval, 0},
    {IDC_KQ_APN_LABEL, IDS_KQ_APN, IDC_KQ_GPRS_APN, kEditRow, kq::kGprsApn, 32},
    {IDC_KQ_GPRS_USER_LABEL, IDS_KQ_GPRS_USER, IDC_KQ_GPRS_USER, kEditRow, kq::kGprsUser, 64},
    {IDC_KQ_GPRS_PASSWORD_LABEL, IDS_KQ_GPRS_PASSWORD, IDC_KQ_GPRS_PASSWORD, kPasswordRow, kq::kGprsPassword, 32},
    {IDC_KQ_PROTOCOL_LABEL, IDS_KQ_PROTOCOL, IDC_KQ_PROTOCOL, kListRow, kq::kScProtocol, 0},
    {IDC_KQ_IP_LABEL, IDS_KQ_IP, IDC_KQ_SC_IP, kEditRow, kq::kScIp, 32},
    {IDC_KQ_PORT_LABEL, IDS_KQ_PORT, IDC_KQ_SC_PORT, kEditRow, kq::kScPort, 8},
    {IDC_KQ_USER_ID_LABEL, IDS_KQ_USER_ID, IDC_KQ_USER_ID, kEditRow, kq::kScUser, 64},
    {IDC_KQ_SC_PASSWORD_LABEL, IDS_KQ_PASSWORD, IDC_KQ_SC_PASSWORD, kPasswordRow, kq::kScPassword, 32},
};
// The intervals offered, in seconds. They are stored by value, so entries can be added or moved
// without changing the meaning of saved records.
constexpr int kIntervals[] = {10, 15, 20, 30, 60, 90, 120, 180, 300, 600, 900, 1800, 3600};
}  // namespace

CConfigDeviceKQ_ServiceCenterDlg::CConfigDeviceKQ_ServiceCenterDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_362"));
  auto* g = new QGridLayout(this);
  int r = 0;
  for (const ServiceRow& row : kService) {
    g->addWidget(uiMakeCtl<QLabel>(this, row.labelId), r, 0);
    QWidget* w = row.kind == kListRow ? static_cast<QWidget*>(uiMakeCtl<QComboBox>(this, row.ctlId))
                                      : Edit(this, row.ctlId, row.width, row.kind == kPasswordRow);
    g->addWidget(w, r++, 1);
  }
  // The switch has no entry in kService, so it is placed, labelled, loaded and stored separately.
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
  auto* interval = uiFindCtl<QComboBox>(this, IDC_KQ_INTERVAL);
  interval->clear();
  for (int s : kIntervals)
    interval->addItem(FormatInt(IDS_KQ_SECONDS, s), s);
  // A stored interval that is not offered, such as 45, selects nothing and is kept by GetConfig.
  // An unknown protocol is treated the same way.
  interval->setCurrentIndex(FindData(interval, rec.GetInt(kq::kScInterval)));
  auto* protocol = uiFindCtl<QComboBox>(this, IDC_KQ_PROTOCOL);
  protocol->clear();
  protocol->addItem(QStringLiteral("TCP/IP"), 0);
  protocol->addItem(QStringLiteral("UDP/IP"), 1);
  protocol->setCurrentIndex(FindData(protocol, rec.GetInt(kq::kScProtocol)));
  for (const ServiceRow& row : kService)
    if (row.kind != kListRow)
      SetText(this, row.ctlId, rec, row.offset, row.width);
  uiFindCtl<QCheckBox>(this, IDC_KQ_ENABLE)->setChecked(rec.GetInt(kq::kScEnabled) == 1);
}

void CConfigDeviceKQ_ServiceCenterDlg::GetConfig(KQTrackerConfig_S& rec)
{
  // A new list row is stored by this loop without further code, but SetConfig must still fill and
  // select it.
  for (const ServiceRow& row : kService) {
    if (row.kind == kListRow)
      StoreData(uiFindCtl<QComboBox>(this, row.ctlId), rec, row.offset);
    else
      GetText(this, row.ctlId, rec, row.offset, row.width);
  }
  rec.SetInt(kq::kScEnabled, uiFindCtl<QCheckBox>(this, IDC_KQ_ENABLE)->isChecked() ? 1 : 0);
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
  // 1 and 2 are the values Windows gives IDOK and IDCANCEL.
  auto* ok = uiMakeCtl<QPushButton>(this, 1, uiLoadString(IDS_BUTTON_OK));
  auto* cancel = uiMakeCtl<QPushButton>(this, 2, uiLoadString(IDS_BUTTON_CANCEL));
  // Enter in the edit then acts as a click on OK.
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  g->addLayout(buttons, 1, 0, 1, 2);
  // OK leads to the check and not straight to accept, so a wrong entry cannot end the dialog as
  // accepted.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CConfigDeviceKQ_CheckPassword::DoModal()
{
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

void CConfigDeviceKQ_CheckPassword::OnOK()
{
  // The whole text must match exactly; upper and lower case and blanks count.
  if (m_edit->text() == m_expected) {
    accept();
    return;
  }
  AppMessageBox(uiLoadKyString(IDS_KQ_BAD_PASSWORD).GetBuffer(), MB_OK | MB_ICONERROR);
  // Reached only after a wrong entry: the dialog stays open with an empty edit for the next try.
  m_edit->clear();
}
