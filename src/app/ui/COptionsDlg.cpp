#include "COptionsDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "CEventTrigger.h"
#include "appServices.h"
#include "optStore.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

struct Language_S {
  uint16_t id;
  const char16_t* text;
};

// The interface languages, each shown in its own script and in English.
const Language_S kLanguages[] = {
    {1033, u"English"},
    {2052, u"简体中文 / Simplified Chinese (P.R.C.)"},
    {1028, u"正體中文 / Traditional Chinese"},
    {1054, u"ภาษาไทย / Thailand"},
    {1029, u"Česky / Czech"},
    {1043, u"Nederlands / Dutch (Netherlands)"},
    {1036, u"Français / French (France)"},
    {1031, u"Deutsch / German (Germany)"},
    {1040, u"Italiano / Italian (Italy)"},
    {1041, u"日本語 / Japanese"},
    {1046, u"Português / Portuguese"},
    {1049, u"Русский язык / Russian"},
    {1026, u"Български / Bulgarian"},
    {3082, u"español / Spanish"},
    {1055, u"Türk / Turkish"},
};

// Languages the program speaks, taken from the system's at the first start,
// that the list does not offer: the one in use is shown at the list's end,
// so that the list shows it and OK keeps it.
const Language_S kUnlistedLanguages[] = {
    {1042, u"한국어 / Korean"},
    {1045, u"Polski / Polish"},
    {1051, u"Slovenčina / Slovak"},
};

// The map servers in the order they are added: global, Korean, Russian.
const char* const kMapServers[3] = {"maps.google.com", "maps.google.co.kr", "maps.google.ru"};

// The language a primary language suggests when none is stored.
uint16_t LanguageOfPrimary(int primary)
{
  switch (primary) {
    case 0x04: return 1028;  // Chinese
    case 0x05: return 1029;  // Czech
    case 0x07: return 1031;  // German
    case 0x0A: return 3082;  // Spanish
    case 0x0C: return 1036;  // French
    case 0x10: return 1040;  // Italian
    case 0x11: return 1041;  // Japanese
    case 0x13: return 1043;  // Dutch
    case 0x19: return 1049;  // Russian
    case 0x1B: return 1051;  // Slovak
    case 0x1E: return 1054;  // Thai
    case 0x1F: return 1055;  // Turkish
    default: return 1033;
  }
}

QString Number(int n)
{
  return QString::number(n);
}

int ToInt(const QLineEdit* edit)
{
  return uiKyStr(edit->text()).ToInt();
}

// A list dropped down as wide as its longest entry needs, drawn as a menu
// item (a column for the check mark, margins on both sides), so that no
// entry is shortened to "Simplifi...hinese"; the box itself may be narrower.
void OptionsWidenListToItems(QComboBox* combo)
{
  QAbstractItemView* view = combo->view();
  view->ensurePolished();
  const QFontMetrics metrics(view->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  const int margins = 2 * metrics.height() + 2 * view->frameWidth() + 24 +
                      view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  view->setMinimumWidth(widest + margins);
}

}  // namespace

uint16_t COptionsDlg::CurrentLanguage()
{
  const uint16_t stored = optGetDisplayLanguage();
  return stored != 0 ? stored : LanguageOfPrimary(kyPrimaryLang(GetUserDefaultUILanguage()));
}

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_OPTIONS);
  LoadTimeZoneList(m_zones);
  m_events.Subscribe(nullptr);

  m_unitGroup = uiMakeCtl<QGroupBox>(this, IDC_OPT_UNIT_GROUP);
  m_distanceLabel = uiMakeCtl<QLabel>(m_unitGroup, IDC_OPT_DISTANCE_LABEL);
  m_distance = uiMakeCtl<QComboBox>(m_unitGroup, IDC_OPT_DISTANCE);
  m_latLongLabel = uiMakeCtl<QLabel>(m_unitGroup, IDC_OPT_LATLONG_LABEL);
  m_dms = uiMakeCtl<QRadioButton>(m_unitGroup, IDC_OPT_DMS);
  m_degrees = uiMakeCtl<QRadioButton>(m_unitGroup, IDC_OPT_DEGREES);
  auto* unitGrid = new QGridLayout(m_unitGroup);
  unitGrid->addWidget(m_distanceLabel, 0, 0);
  unitGrid->addWidget(m_distance, 0, 1, 1, 2);
  // The two formats one under the other: side by side, in some languages,
  // they made the dialog too wide for a 1024x768 screen.
  unitGrid->addWidget(m_latLongLabel, 1, 0);
  unitGrid->addWidget(m_dms, 1, 1, 1, 2);
  unitGrid->addWidget(m_degrees, 2, 1, 1, 2);

  m_trackGroup = uiMakeCtl<QGroupBox>(this, IDC_OPT_TRACK_GROUP);
  m_separateLabel = uiMakeCtl<QLabel>(m_trackGroup, IDC_OPT_SEPARATE_LABEL);
  m_separateLabel->setWordWrap(true);
  m_separate = uiMakeCtl<QLineEdit>(m_trackGroup, IDC_OPT_SEPARATE);
  m_separateUnit = uiMakeCtl<QComboBox>(m_trackGroup, IDC_OPT_SEPARATE_UNIT);
  m_separateMinutes = uiMakeCtl<QLabel>(m_trackGroup, IDC_OPT_SEPARATE_MINUTES);
  m_separateMinutes->setText(QStringLiteral("minutes"));
  auto* trackGrid = new QGridLayout(m_trackGroup);
  trackGrid->addWidget(m_separateLabel, 0, 0, 1, 3);
  trackGrid->addWidget(m_separate, 1, 0);
  trackGrid->addWidget(m_separateUnit, 1, 1);
  trackGrid->addWidget(m_separateMinutes, 1, 2);

  m_photoGroup = uiMakeCtl<QGroupBox>(this, IDC_OPT_PHOTO_GROUP);
  m_zoneLabel = uiMakeCtl<QLabel>(m_photoGroup, IDC_OPT_ZONE_LABEL);
  m_zone = uiMakeCtl<QComboBox>(m_photoGroup, IDC_OPT_ZONE);
  // The box takes the group's width, not the longest zone name's, which
  // would make the dialog wider than a 1024x768 screen; its list shows
  // every name whole, and the chosen one is its tooltip too.
  m_zone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_zone->setMinimumContentsLength(24);
  m_zone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_photoDst = uiMakeCtl<QCheckBox>(m_photoGroup, IDC_OPT_PHOTO_DST);
  m_diffLabel = uiMakeCtl<QLabel>(m_photoGroup, IDC_OPT_DIFF_LABEL);
  m_diffLabel->setWordWrap(true);
  m_diff = uiMakeCtl<QLineEdit>(m_photoGroup, IDC_OPT_DIFF);
  m_diffMinutes = uiMakeCtl<QLabel>(m_photoGroup, IDC_OPT_DIFF_MINUTES);
  m_groupLabel = uiMakeCtl<QLabel>(m_photoGroup, IDC_OPT_GROUP_LABEL);
  m_groupLabel->setWordWrap(true);
  m_group = uiMakeCtl<QLineEdit>(m_photoGroup, IDC_OPT_GROUP);
  m_groupMeters = uiMakeCtl<QLabel>(m_photoGroup, IDC_OPT_GROUP_METERS);
  auto* photoGrid = new QGridLayout(m_photoGroup);
  photoGrid->addWidget(m_zoneLabel, 0, 0, 1, 3);
  photoGrid->addWidget(m_zone, 1, 0, 1, 3);
  photoGrid->addWidget(m_photoDst, 2, 0, 1, 3, Qt::AlignRight);
  photoGrid->addWidget(m_diffLabel, 3, 0);
  photoGrid->addWidget(m_diff, 3, 1);
  photoGrid->addWidget(m_diffMinutes, 3, 2);
  photoGrid->addWidget(m_groupLabel, 4, 0);
  photoGrid->addWidget(m_group, 4, 1);
  photoGrid->addWidget(m_groupMeters, 4, 2);
  photoGrid->setColumnStretch(1, 1);

  m_mapGroup = uiMakeCtl<QGroupBox>(this, IDC_OPT_MAP_GROUP);
  m_kmzLabel = uiMakeCtl<QLabel>(m_mapGroup, IDC_OPT_KMZ_LABEL);
  m_kmz = uiMakeCtl<QLineEdit>(m_mapGroup, IDC_OPT_KMZ);
  m_kmz->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_kmz));
  m_kmzPixels = uiMakeCtl<QLabel>(m_mapGroup, IDC_OPT_KMZ_PIXELS);
  m_serverLabel = uiMakeCtl<QLabel>(m_mapGroup, IDC_OPT_SERVER_LABEL);
  m_server = uiMakeCtl<QComboBox>(m_mapGroup, IDC_OPT_SERVER);
  m_china = uiMakeCtl<QCheckBox>(m_mapGroup, IDC_OPT_CHINA);
  auto* mapGrid = new QGridLayout(m_mapGroup);
  mapGrid->addWidget(m_kmzLabel, 0, 0);
  mapGrid->addWidget(m_kmz, 0, 1);
  mapGrid->addWidget(m_kmzPixels, 0, 2);
  mapGrid->addWidget(m_serverLabel, 1, 0);
  mapGrid->addWidget(m_server, 1, 1, 1, 2);
  mapGrid->addWidget(m_china, 2, 0, 1, 3);

  m_langGroup = uiMakeCtl<QGroupBox>(this, IDC_OPT_LANG_GROUP);
  m_langLabel = uiMakeCtl<QLabel>(m_langGroup, IDC_OPT_LANG_LABEL);
  m_lang = uiMakeCtl<QComboBox>(m_langGroup, IDC_OPT_LANG);
  auto* langGrid = new QGridLayout(m_langGroup);
  langGrid->addWidget(m_langLabel, 0, 0);
  langGrid->addWidget(m_lang, 0, 1);
  langGrid->setColumnStretch(1, 1);

  m_preload = uiMakeCtl<QCheckBox>(this, IDC_OPT_PRELOAD);

  auto* line = uiMakeCtl<QFrame>(this, IDC_SEPARATOR);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL);

  auto* left = new QVBoxLayout;
  left->addWidget(m_unitGroup);
  left->addWidget(m_trackGroup);
  left->addWidget(m_langGroup);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(m_photoGroup);
  right->addWidget(m_mapGroup);
  right->addStretch();
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);

  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_distance, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_nDistanceUnit = index; });
  connect(m_dms, &QRadioButton::clicked, this, [this] { i_OnLatLongClicked(0); });
  connect(m_degrees, &QRadioButton::clicked, this, [this] { i_OnLatLongClicked(1); });
  connect(m_lang, &QComboBox::activated, this, [this] { i_OnLanguageChange(); });
  connect(m_zone, &QComboBox::currentIndexChanged, this, [this] { m_zone->setToolTip(m_zone->currentText()); });

  OnInitDialog();
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::showEvent(QShowEvent* event)
{
  // Measured in the fonts the skin gives the lists, known once shown.
  OptionsWidenListToItems(m_zone);
  OptionsWidenListToItems(m_lang);
  QDialog::showEvent(event);
}

void COptionsDlg::OnInitDialog()
{
  // The preload choice is never offered.
  m_preload->setGeometry(0, 0, 0, 0);
  m_preload->hide();
  RedrawMapView();

  m_distance->addItem(uiLoadString(IDS_METRIC));
  m_distance->addItem(uiLoadString(IDS_IMPERIAL));
  m_nDistanceUnit = optGetDistanceUnit();
  m_distance->setCurrentIndex(m_nDistanceUnit >= 0 && m_nDistanceUnit < 2 ? m_nDistanceUnit : -1);

  m_nLatLong = optGetLatLongUnit();
  // A value other than 0 or 1 checks neither button.
  m_dms->setAutoExclusive(false);
  m_degrees->setAutoExclusive(false);
  m_dms->setChecked(m_nLatLong == 0);
  m_degrees->setChecked(m_nLatLong == 1);

  m_separate->setText(Number(optGetSeparateTrackMinute()));

  // The stored zone is found by its standard name, the key it is kept by:
  // several zones may share a display name.
  for (const TimeZoneRec_S& rec : m_zones)
    m_zone->addItem(uiQStr(rec.displayName), uiQStr(rec.stdName));
  m_zone->model()->sort(0);
  m_zone->setCurrentIndex(i_StoredZoneIndex());
  m_photoDst->setChecked(optGetPhotoDaylightSaving());

  m_diff->setText(Number(optGetMaxDiffPhotoTime()));
  m_group->setText(Number(optGetGroupPhotoDistance()));
  m_kmz->setText(Number(optGetMaxKMZPhotoSize()));

  const uint16_t lang = CurrentLanguage();
  for (const Language_S& l : kLanguages)
    m_lang->addItem(QString::fromUtf16(l.text), l.id);
  int langIndex = m_lang->findData(lang);
  for (const Language_S& l : kUnlistedLanguages)
    if (langIndex < 0 && kyPrimaryLang(l.id) == kyPrimaryLang(lang)) {
      m_lang->addItem(QString::fromUtf16(l.text), l.id);
      langIndex = m_lang->count() - 1;
    }
  // A variant of a listed language ("pt_PT", "zh_HK") reads the texts of
  // the first entry of its primary language, as the string tables do.
  int variant = -1;
  for (int i = 0; langIndex < 0 && i < m_lang->count(); ++i) {
    const int id = m_lang->itemData(i).toInt();
    if (kyPrimaryLang(static_cast<kyLangId>(id)) == kyPrimaryLang(lang) &&
        (variant < 0 || id < m_lang->itemData(variant).toInt()))
      variant = i;
  }
  if (langIndex < 0)
    langIndex = variant;
  m_lang->setCurrentIndex(langIndex >= 0 ? langIndex : 0);

  m_china->setChecked(optGetUseChinaGoogleMap());

  for (int i = 0; i < 3; ++i)
    m_server->addItem(QLatin1String(kMapServers[i]), i);
  m_server->model()->sort(0);
  const int serverIndex = m_server->findData(optGetGoogleMapServerID());
  m_server->setCurrentIndex(serverIndex >= 0 ? serverIndex : 0);

  i_SetTexts();
}

int COptionsDlg::i_StoredZoneIndex()
{
  const kyWStr_C stored = optGetPresetPhotoTimeZone();
  if (stored.IsEmpty())
    return -1;
  const QString name = uiQStr(stored.GetBuffer());
  int index = m_zone->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0)
    return index;
  // OK without a touch keeps the stored name as it is written, whatever
  // this computer's list holds: a name spelt in another case selects its
  // zone, and a zone of another computer's list (or one this computer's
  // data no longer has) is shown by its name at the list's top.
  index = m_zone->findData(name, Qt::UserRole, Qt::MatchFixedString);
  if (index >= 0) {
    m_zone->setItemData(index, name);
    return index;
  }
  m_zone->insertItem(0, name, name);
  return 0;
}

void COptionsDlg::i_SetTexts()
{
  setWindowTitle(uiLoadString(IDS_OPTIONS));
  m_unitGroup->setTitle(uiLoadString(IDS_UNIT_AND_COORD));
  m_distanceLabel->setText(uiLoadString(IDS_DISTANCE_UNIT));
  m_latLongLabel->setText(uiLoadString(IDS_LATLONG));
  m_dms->setText(uiLoadString(IDS_DEG_MIN_SEC));
  m_degrees->setText(uiLoadString(IDS_DEGREES));
  m_trackGroup->setTitle(uiLoadString(IDS_TRACK));
  m_separateLabel->setText(uiLoadString(IDS_SEPARATE_TRACKS));
  m_photoGroup->setTitle(uiLoadString(IDS_PHOTO));
  m_zoneLabel->setText(uiLoadString(IDS_PHOTO_TIME_ZONE));
  m_photoDst->setText(uiLoadString(IDS_DAYLIGHT_SAVING));
  m_diffLabel->setText(uiLoadString(IDS_MAX_PHOTO_DIFF));
  m_diffMinutes->setText(uiLoadString(IDS_MINUTES));
  m_groupLabel->setText(uiLoadString(IDS_GROUP_PHOTOS));
  m_groupMeters->setText(uiLoadString(IDS_METERS));
  m_mapGroup->setTitle(uiLoadString(IDS_GOOGLE_EARTH_MAP));
  m_kmzLabel->setText(uiLoadString(IDS_KMZ_PHOTO_SIZE));
  m_kmzPixels->setText(uiLoadString(IDS_PIXELS));
  m_serverLabel->setText(uiLoadString(IDS_OPT_MAP_SERVER));
  m_china->setText(uiLoadString(IDS_CHINA_GOOGLE_MAP));
  m_langGroup->setTitle(uiLoadString(IDS_DISPLAY_LANGUAGE));
  m_langLabel->setText(uiLoadString(IDS_PREFERRED_LANGUAGE));
  m_preload->setText(uiLoadString(IDS_OPT_PRELOAD_DEST));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));

  // The distance units keep their selection.
  if (m_distance->count() == 2) {
    m_distance->setItemText(0, uiLoadString(IDS_METRIC));
    m_distance->setItemText(1, uiLoadString(IDS_IMPERIAL));
  }

  m_separateUnit->clear();
  m_separateUnit->addItem(uiLoadString(IDS_MINUTES));
  m_separateUnit->addItem(uiLoadString(IDS_SECONDS));
  const int unit = optGetSeparateTrackTimeUnit();
  m_separateUnit->setCurrentIndex(unit >= 0 && unit < 2 ? unit : -1);
  m_separateMinutes->hide();
}

void COptionsDlg::i_OnLatLongClicked(int format)
{
  QRadioButton* button = format == 0 ? m_dms : m_degrees;
  if (button->isChecked())
    m_nLatLong = format;
  m_dms->setChecked(m_nLatLong == 0);
  m_degrees->setChecked(m_nLatLong == 1);
}

void COptionsDlg::i_OnLanguageChange()
{
  const uint16_t before = optGetDisplayLanguage();
  const int index = m_lang->currentIndex();
  if (index >= 0) {
    const uint16_t lang = static_cast<uint16_t>(m_lang->itemData(index).toUInt());
    SetResLanguage(lang);
    optSetDisplayLanguage(lang);
  }
  AppServices_S& s = appServices();
  s.resetLocalizedResources();
  i_SetTexts();
  if (optGetDisplayLanguage() != before)
    s.writeMapPage(0, nullptr);
}

ToolOptions_S COptionsDlg::GetOptions() const
{
  ToolOptions_S o;
  o.unit = m_nDistanceUnit == 1 ? 1 : 0;
  o.latlng = m_nLatLong;
  o.separateTrackInterval = ToInt(m_separate);
  o.separateTrackUnit = m_separateUnit->currentIndex();
  const int zone = m_zone->currentIndex();
  o.photoTimeZone = zone >= 0 ? uiKyStr(m_zone->itemData(zone).toString()) : kyWStr_C();
  o.photoDaylightSaving = m_photoDst->isChecked();
  o.maxPhotoDiffTime = ToInt(m_diff);
  o.groupPhotoDistance = ToInt(m_group);
  o.kmzMaxPhotoEdgeSize = ToInt(m_kmz);
  o.chinaGoogleMap = m_china->isChecked();
  const int server = m_server->currentIndex();
  o.mapServerId = server >= 0 ? m_server->itemData(server).toInt() : 0;
  o.preloadDestFile = false;
  o.displayLanguage = optGetDisplayLanguage();
  return o;
}

void COptionsDlg::accept()
{
  g_ToolCmdObj()->ToolOptions(GetOptions());
  QDialog::accept();
}
