/*
 * A modal form copies one placemark into its widgets when built and writes the edited text back on
 * accept. Between those moments it holds the record by key alone: Object() looks it up afresh for
 * each use, and callers must expect null. Photos follow another path, being attached and detached
 * at once through the rmapPhotoCmds hooks without waiting for OK. After a successful change the
 * photo list is rebuilt from the photo manager.
 */
#include "CPlacemarkPropDlg.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "CGeoCoord.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "UnitConv.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "mapTrackCmds.h"
#include "objectProps.h"
#include "optStore.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "rmapUiResource.h"
#include "uiStrings.h"
#include "uiAppUi.h"
#include "uiUtil.h"

PlacemarkPhotoCmds_S& rmapPhotoCmds()
{
  // Made on the first call, so code that fills in the hooks early does not depend on the order in
  // which statics are set up.
  static PlacemarkPhotoCmds_S cmds;
  return cmds;
}

namespace {

constexpr int kThumbW = 120, kThumbH = 90;

// A null pointer becomes an empty string, so names and values can be passed in unchecked.
QString Q(const kyWChar* s) { return QString::fromUtf16(s ? s : u""); }

QLabel* Label(QWidget* parent, int id, const QString& text)
{
  auto* l = new QLabel(text, parent);
  uiSetCtlId(l, id);
  return l;
}

QIcon PhotoIcon(bool plus)
{
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor(150, 200, 240));
  p.drawRect(1, 3, 10, 8);
  p.setPen(QPen(plus ? QColor(0, 150, 0) : QColor(200, 0, 0), 2));
  p.drawLine(9, 12, 15, 12);
  // The horizontal stroke alone is the minus sign; the plus adds this vertical one across its
  // middle.
  if (plus)
    p.drawLine(12, 9, 12, 15);
  return QIcon(QPixmap::fromImage(img));
}

// Between the two type names in the interface language.
constexpr const kyWChar* kPhotoPatterns =
    u"|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG|"
    u"BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;*.RLE|JPEG (*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|"
    u"GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|PNG (*.PNG)|*.PNG|";

}  // namespace

QRect placemarkThumbRect(int w, int h)
{
  // Sizes of zero would divide by zero below; the caller gets a null rectangle instead.
  if (w <= 0 || h <= 0)
    return QRect();
  const double sx = double(kThumbW) / w, sy = double(kThumbH) / h;
  // The smaller factor makes both sides fit. For 240 x 360 the factors are 0.5 and 0.25, so 0.25
  // gives 60 x 90 at x = 30, y = 0. For 480 x 180 they are 0.25 and 0.5, giving 120 x 45 at x = 0,
  // y = 22, as the 22.5 is cut down.
  const double s = std::min(sx, sy);
  const double dw = w * s, dh = h * s;
  const int x = sx > sy ? int((kThumbW - dw) / 2) : 0;
  const int y = sx > sy ? 0 : int((kThumbH - dh) / 2);
  return QRect(x, y, int(dw), int(dh));
}

CPlacemarkPropDlg::CPlacemarkPropDlg(qelPOI_C* obj, QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_PLACEMARK_PROP);
  m_events.Subscribe(nullptr);
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label(this, IDC_PM_NAME_LABEL, uiLoadString(IDS_PM_NAME)), 0, 0);
  m_name = new QLineEdit(this);
  uiSetCtlId(m_name, IDC_PM_NAME);
  grid->addWidget(m_name, 0, 1, 1, 3);
  auto* gps = new QGroupBox(uiLoadString(IDS_PM_GPS_INFO), this);
  uiSetCtlId(gps, IDC_PM_GPS_GROUP);
  auto* g = new QGridLayout(gps);
  // These four texts are placeholders: i_ShowObject replaces or clears them before the constructor
  // ends.
  m_time = Label(gps, IDC_PM_TIME, QStringLiteral("date/time value"));
  m_lat = Label(gps, IDC_PM_LAT, QStringLiteral("latitude value"));
  m_lon = Label(gps, IDC_PM_LON, QStringLiteral("Longitude value"));
  m_alt = Label(gps, IDC_PM_ALT, QStringLiteral("altitude value"));
  g->addWidget(Label(gps, IDC_PM_TIME_LABEL, uiLoadString(IDS_PM_DATE_TIME)), 0, 0);
  g->addWidget(m_time, 0, 1);
  g->addWidget(Label(gps, IDC_PM_LAT_LABEL, uiLoadString(IDS_MAP_LATITUDE)), 1, 0);
  g->addWidget(m_lat, 1, 1);
  g->addWidget(Label(gps, IDC_PM_LON_LABEL, uiLoadString(IDS_MAP_LONGITUDE)), 2, 0);
  g->addWidget(m_lon, 2, 1);
  g->addWidget(Label(gps, IDC_PM_ALT_LABEL, uiLoadString(IDS_MAP_ALTITUDE)), 3, 0);
  g->addWidget(m_alt, 3, 1);
  grid->addWidget(gps, 1, 0, 1, 4);
  grid->addWidget(Label(this, IDC_PM_PHOTOS_LABEL, uiLoadString(IDS_PM_PHOTOS)), 2, 0);
  auto* attach = new QPushButton(this);
  uiSetCtlId(attach, IDC_PM_ATTACH);
  attach->setIcon(PhotoIcon(true));
  attach->setFlat(true);
  attach->setToolTip(uiLoadString(IDS_PM_ATTACH));
  m_detach = new QPushButton(this);
  uiSetCtlId(m_detach, IDC_PM_DETACH);
  m_detach->setIcon(PhotoIcon(false));
  m_detach->setFlat(true);
  m_detach->setToolTip(uiLoadString(IDS_PM_DETACH));
  grid->addWidget(attach, 2, 2);
  grid->addWidget(m_detach, 2, 3);
  m_photos = new QListWidget(this);
  uiSetCtlId(m_photos, IDC_PM_PHOTOS);
  m_photos->setViewMode(QListView::IconMode);
  m_photos->setIconSize(QSize(kThumbW, kThumbH));
  // Several photos can be selected together, and OnDetachPhotos hands them over in one command.
  m_photos->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->addWidget(m_photos, 3, 0, 1, 4);
  grid->addWidget(Label(this, IDC_PM_DESCRIPTION_LABEL, uiLoadString(IDS_PM_DESCRIPTION)), 4, 0);
  m_description = new QPlainTextEdit(this);
  uiSetCtlId(m_description, IDC_PM_DESCRIPTION);
  grid->addWidget(m_description, 5, 0, 1, 4);
  auto* line = new QFrame(this);
  uiSetCtlId(line, IDC_PM_SEPARATOR);
  line->setFrameShape(QFrame::HLine);
  grid->addWidget(line, 6, 0, 1, 4);
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  uiSetCtlId(ok, IDC_BUTTON_OK);
  ok->setDefault(true);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
  grid->addWidget(ok, 7, 2);
  grid->addWidget(cancel, 7, 3);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(1, 1);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(attach, &QPushButton::clicked, this, &CPlacemarkPropDlg::OnAttachPhotos);
  connect(m_detach, &QPushButton::clicked, this, &CPlacemarkPropDlg::OnDetachPhotos);
  connect(m_photos, &QListWidget::itemSelectionChanged, this, &CPlacemarkPropDlg::i_UpdateDetachButton);
  // Must come after all the widgets are made, since it writes to them without checking the
  // pointers.
  i_ShowObject(obj);
  setWindowTitle(uiLoadString(IDS_PM_CAPTION));
}


int CPlacemarkPropDlg::DoModal() { return uiExecDialog(*this); }

qelPOI_C* CPlacemarkPropDlg::Object() const { return qelResolveAs<qelPOI_C>(m_object, qelUT_POI); }

void CPlacemarkPropDlg::i_ShowObject(qelPOI_C* obj)
{
  // The key is stored before anything else because i_FillPhotoList finds the object through it,
  // not through a parameter.
  m_object = obj ? obj->GetKey() : qelObjKey_S();
  if (!obj) {
    m_name->clear();
    m_time->clear();
    m_lat->clear();
    m_lon->clear();
    m_alt->clear();
    m_description->clear();
    return;
  }
  m_name->setText(Q(obj->GetName()));
  kyGeoPoint_S coord(kyGeoUnset, kyGeoUnset, kyGeoUnset);
  uint32_t high = 0, low = 0;
  bool timed = false;
  kyPtrList_C vps;
  qelWayPoint_C* wp = nullptr;
  // Only the first entry of the list is looked at. If it leads to a way point, position and time
  // both come from there; otherwise the object's own values are used, and the two sources are not
  // mixed.
  if (obj->QueryVPs(&vps) > 0)
    if (auto* vp = static_cast<qelVP_C*>(vps.GetHead()))
      wp = vp->GetPoint();
  if (wp) {
    coord = wp->GetCoord();
    timed = wp->GetLogTime(&high, &low, nullptr);
  } else {
    coord = obj->GetCoord();
    timed = obj->GetTime(&high, &low);
  }
  if (timed) {
    // The two halves form a count of 100 ns ticks, and 600000000 ticks make one minute, so the
    // bias is in minutes. It is subtracted: a bias of -60 moves the time one hour later.
    const int64_t ft = int64_t((uint64_t(high) << 32) | low) -
                       int64_t(CPhotoManager::g_PhotoMgr().GetDisplayTimeZoneBias()) * 600000000LL;
    // Moves the start from 1601 to 1970 and turns ticks into milliseconds: 116444736600000000
    // leaves 600000000, which is 60000 ms or 00:01 on 1 January 1970. The bias is already applied,
    // so the time is read as UTC; local time would shift it twice.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch((ft - 116444736000000000LL) / 10000, Qt::UTC);
    const QLocale loc = QLocale::system();
    m_time->setText(loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    loc.toString(t.time(), QLocale::ShortFormat));
  } else {
    m_time->setText(QStringLiteral("-"));
  }
  UnitConv_C& units = g_UnitConv();
  // Set just before formatting, so that the altitude follows the unit option as it stands now.
  units.SetUnitSystem(optGetDistanceUnit());
  // kyGeoUnset marks a missing altitude; that value, or one below it, shows as a dash.
  if (coord.alt > kyGeoUnset) {
    kyWStr_C value, unit;
    units.FormatAltitude(coord.alt, value, unit);
    m_alt->setText(Q(value.GetBuffer()) + QLatin1Char(' ') + Q(unit.GetBuffer()));
  } else {
    m_alt->setText(QStringLiteral("-"));
  }
  const bool dms = optGetLatLongUnit() == 0;
  auto text = [dms](double value, GeoCoordKind kind) {
    return QString::fromUtf8(CGeoCoord::DisplayText(value, kind, dms).GetBuffer());
  };
  m_lat->setText(text(coord.lat, GeoCoordLatitude));
  m_lon->setText(text(coord.lon, GeoCoordLongitude));
  i_FillPhotoList();
  // Cleared first, so an object without a type or a description value does not keep the text shown
  // before.
  m_description->clear();
  if (qelType_C* type = obj->GetType()) {
    kyPtrList_C defs;
    type->QueryValDefs(&defs, false);
    for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
      auto* def = static_cast<qelValDef_C*>(defs.GetNext(pos));
      // The description is an ordinary value found by its definition's name. The loop does not
      // stop at a match, so if several definitions match, the last one with a value wins.
      if (def && def->GetName() && kyWcsEqual(def->GetName(), u"Description"))
        if (qelValue_C* v = def->FindPOIValue(obj))
          m_description->setPlainText(Q(v->GetText()));
    }
  }
  i_UpdateDetachButton();
}

void CPlacemarkPropDlg::i_FillPhotoList()
{
  m_photos->clear();
  // Emptied together with the widget, because each item stores an index into this vector and old
  // indexes would point at the wrong photo.
  m_photoItems.clear();
  qelPOI_C* obj = Object();
  if (!obj)
    return;
  kyPtrList_C list;
  CPhotoManager::g_PhotoMgr().GetPlacemarkPhotos(obj, &list);
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) {
    // GetNext also moves pos on, so the continue statements below still reach the next photo.
    auto* photo = static_cast<CPhoto*>(list.GetNext(pos));
    if (!photo)
      continue;
    auto* item = new QListWidgetItem(Q(photo->GetFileName().GetBuffer()), m_photos);
    // Taken before the push_back, so the size is the index the photo is about to get: 0 for the
    // first. Both steps come before the image check, which keeps photos without a thumbnail
    // detachable.
    item->setData(Qt::UserRole, int(m_photoItems.size()));
    m_photoItems.push_back(photo);
    // A picture that does not read keeps its item without a thumbnail.
    const plat::Image& img = photo->GetDisplayImage();
    if (img.IsEmpty())
      continue;
    // This QImage only wraps the photo's pixels without copying them, so it must not outlive img;
    // the row stride is passed because rows may be padded.
    const QImage src(img.Row(0), img.Width(), img.Height(), qsizetype(img.Stride()),
                     img.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage thumb(kThumbW, kThumbH, QImage::Format_RGB888);
    // White shows in the margins beside a picture of another shape and through its transparent
    // parts.
    thumb.fill(Qt::white);
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(placemarkThumbRect(img.Width(), img.Height()), src);
    // Painting has to end before thumb is copied into the icon and the item data.
    p.end();
    item->setIcon(QIcon(QPixmap::fromImage(thumb)));
    item->setData(Qt::UserRole + 1, thumb);
  }
  // The new items start unselected, so this turns the detach button off until the user picks one.
  i_UpdateDetachButton();
}

void CPlacemarkPropDlg::i_UpdateDetachButton() { m_detach->setEnabled(!m_photos->selectedItems().isEmpty()); }

void CPlacemarkPropDlg::OnAttachPhotos()
{
  FileDialog_S dlg;
  dlg.multiSelect = true;
  // The filter is a chain of name and pattern pairs split by bars. The loaded text is the first
  // name; kPhotoPatterns starts with the bar after it and ends with the one before the next name,
  // and a double bar closes the chain.
  dlg.filter = LoadResText(IDS_FILTER_PHOTO_FILE);
  dlg.filter.Append(kPhotoPatterns);
  dlg.filter.AppendStr(LoadResText(IDS_FILTER_ALL_FILES));
  dlg.filter.Append(u"|*.*||");
  std::vector<kyWStr_C> chosen;
  if (!GetAppUi()->ChooseFiles(dlg, chosen))
    return;
  // Looked up after the file dialog has closed, since the record could go away while it is open.
  qelPOI_C* obj = Object();
  if (obj && rmapPhotoCmds().attachPhoto(obj, chosen) == 1)
    i_FillPhotoList();
}

void CPlacemarkPropDlg::OnDetachPhotos()
{
  std::vector<CPhoto*> photos;
  // Walking the rows gives the photos in list order, whatever order they were selected in.
  for (int i = 0; i < m_photos->count(); ++i) {
    QListWidgetItem* item = m_photos->item(i);
    if (item->isSelected())
      photos.push_back(m_photoItems[size_t(item->data(Qt::UserRole).toInt())]);
  }
  if (photos.empty())
    return;
  // The pointers are in a vector of their own, so the rebuild may empty m_photoItems; an answer
  // other than 1 leaves list and selection as they are.
  if (rmapPhotoCmds().detachPhoto(photos) == 1)
    i_FillPhotoList();
}

void CPlacemarkPropDlg::accept()
{
  qelPOI_C* obj = Object();
  if (obj) {
    ObjectProperty_S props;
    props.name = kyWStr_C(m_name->text().toStdU16String().c_str());
    props.description = kyWStr_C(m_description->toPlainText().toStdU16String().c_str());
    qelVStyle_C* style = obj->GetStyle();
    // The present icon name goes along with the edited texts; a missing style or name is sent as
    // an empty string, not as a null pointer.
    props.iconName = kyWStr_C(style && style->GetIconName() ? style->GetIconName() : u"");
    rmapTrackCmds()->ObjectProperty(obj, props);
  }
  // Reached even if the object no longer resolves; the dialog then closes as accepted with nothing
  // written.
  QDialog::accept();
}
