/*
 * Shows the library's photos in three views: a grid with a row for each photo, a sheet with one
 * photo's properties, and a widget that paints the current photo. Each grid row keeps a bare
 * pointer to its photo in its first cell, and selection, focus and announcements find the photo
 * through it, so the grid must be refilled or cleared before a listed photo is destroyed. The
 * painting widget keeps no photo of its own but asks the library at each paint. All three show a
 * missing file by a sign or a text in place of its data.
 */
#include "CPhotoGrids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include <algorithm>

#include "CGeoCoord.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "photoCmdObj.h"
#include "platImage.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The order here is the order in which UpdateContents appends a row's cells; change both together.
const photoGridColumn_S kPhotoColumns[6] = {{IDS_PHOTO_NAME, 100}, {IDS_DATE, 130},     {IDS_PLACE_MARK, 100},
                                            {IDS_LATITUDE, 100},   {IDS_LONGITUDE, 100}, {IDS_GEO_TAGGED, 100}};
// ShowPhoto fills its values by position, so they must stand in this same order.
const unsigned kPropRows[10] = {IDS_PHOTO_NAME,    IDS_DATE_TIME,     IDS_MAKE,     IDS_MODEL,
                                IDS_FLASH_USED,    IDS_FOCAL_LENGTH,  IDS_EXPOSURE_TIME,
                                IDS_APERTURE,      IDS_ISO_EQUIVALENT, IDS_EXPOSURE_BIAS};

QString DateTimeText(const CPhoto* p)
{
  kyWStr_C text;
  text.Format(u"%s %s", p->GetDateText().GetBuffer(), p->GetLocalTimeText().GetBuffer());
  return uiQStr(text);
}

// Null when the row has no first cell. The pointer went into the model as a plain integer, so
// nothing here notices when the photo is gone.
CPhoto* RowPhoto(const QStandardItemModel* model, int row)
{
  const QStandardItem* item = model->item(row, 0);
  return item ? reinterpret_cast<CPhoto*>(item->data(kPhotoGridRowData).value<quintptr>()) : nullptr;
}

}  // namespace

// The grid passes kind 2 for a latitude and 1 for a longitude. Only a non-zero unit without the
// degree sign takes the "%c" format; unit 0 goes to DisplayText whatever withDegreeSign says.
kyWStr_C photoCoordText(double value, int kind, int unit, bool withDegreeSign)
{
  if (unit != 0 && !withDegreeSign) {
    CGeoCoord coord(value, kind, "%c");
    return kyWStr_C(kyUtf8ToWcs(coord.Format("%c").GetBuffer()).c_str());
  }
  return kyWStr_C(kyUtf8ToWcs(CGeoCoord::DisplayText(value, GeoCoordKind(kind), unit == 0).GetBuffer()).c_str());
}

// The sign chooses the form: a positive value is the divisor of a fraction, so 125 gives "1/125
// sec", while zero or a negative value counts whole seconds, so -2 gives "2 sec".
kyWStr_C photoExposureText(int32_t exposure)
{
  kyWStr_C text;
  if (exposure > 0)
    text.Format(u"1/%d sec", exposure);
  else
    text.Format(u"%d sec", -static_cast<int64_t>(exposure));
  return text;
}

// The QImage returned borrows the pixels instead of copying them, so the plat::Image must outlive
// it unchanged. An empty image gives a null QImage.
QImage photoQImage(const plat::Image& image)
{
  if (image.IsEmpty())
    return QImage();
  // The stride is passed because QImage otherwise expects rows padded to four bytes: five RGB
  // pixels take 15 bytes, but it would step 16.
  return QImage(image.Row(0), image.Width(), image.Height(), static_cast<qsizetype>(image.Stride()),
                image.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

QImage photoMissingPicture(const QSize& size)
{
  if (size.width() <= 0 || size.height() <= 0)
    return QImage();
  QImage card(size, QImage::Format_RGB32);
  card.fill(QColor::fromRgb(kPhotoMissingCard));
  QPainter p(&card);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = size.width(), h = size.height();
  // The stroke grows with the card but never falls below one pixel: a 16 by 12 card gets 1, a 400
  // by 300 card gets 25.
  const int pen = std::max(1, std::min(w, h) / 12);
  p.setPen(QPen(QColor::fromRgb(kPhotoMissingCross), pen, Qt::SolidLine, Qt::RoundCap));
  const QRectF inner = QRectF(0, 0, w, h).adjusted(w / 4.0, h / 4.0, -w / 4.0, -h / 4.0);
  p.drawLine(inner.topLeft(), inner.bottomRight());
  p.drawLine(inner.topRight(), inner.bottomLeft());
  p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  p.setBrush(Qt::NoBrush);
  // The half pixel puts the one-pixel line on pixel centres; on whole coordinates antialiasing
  // would smear it over two pixels and cut the outer half off.
  p.drawRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0));
  return card;
}

// ---- CPhotoGridListWnd ------------------------------------------------------------

CPhotoGridListWnd::CPhotoGridListWnd(QWidget* parent) : CFocusAnnouncingGrid(parent), m_model(new QStandardItemModel(this))
{
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  // The grid only announces; it hears nothing.
  m_events.Subscribe(nullptr);
}

void CPhotoGridListWnd::i_SetHeaders()
{
  for (int c = 0; c < 6; ++c)
    m_model->setHeaderData(c, Qt::Horizontal, uiLoadString(kPhotoColumns[c].title));
}

void CPhotoGridListWnd::UpdateContents()
{
  CWaitCursor wait;
  if (m_model->rowCount() || m_model->columnCount())
    Clear(false);
  m_model->setColumnCount(6);
  i_SetHeaders();
  for (int c = 0; c < 6; ++c)
    setColumnWidth(c, kPhotoColumns[c].width);
  CPhotoManager& lib = photoUiLib();
  const int unit = optGetLatLongUnit();
  int row = 0;
  // The photo count bounds the walk as well as the end of the list, so whichever comes first stops
  // it.
  for (CPhoto* p = lib.GetFirstPhoto(); p && row < lib.GetPhotoCount(); p = p->m_pNext, ++row) {
    QList<QStandardItem*> cells;
    auto* name = new QStandardItem(uiQStr(p->GetFileName()));
    name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(p)), kPhotoGridRowData);
    if (p->IsMissing()) {
      // Its state where the time would be; the path it is missing at in the tip.
      const QString state = uiLoadString(IDS_PHOTO_FILE_MISSING);
      name->setData(photoMissingPicture(QSize(16, 12)), Qt::DecorationRole);
      name->setToolTip(state + QStringLiteral("\n") + uiQStr(p->GetOrgPath()));
      cells << name << new QStandardItem(state);
    } else {
      cells << name << new QStandardItem(DateTimeText(p));
    }
    if (const qelPOI_C* poi = p->GetPlacemark()) {
      const kyGeoPoint_S c = poi->GetCoord();
      cells << new QStandardItem(uiQStr(poi->GetName()))
            << new QStandardItem(uiQStr(photoCoordText(c.lat, 2, unit, false)))
            << new QStandardItem(uiQStr(photoCoordText(c.lon, 1, unit, false)));
    } else {
      // Empty cells hold the three places, or the last mark would slip from the sixth column into
      // the third.
      cells << new QStandardItem() << new QStandardItem() << new QStandardItem();
    }
    cells << new QStandardItem(p->HasExifPosition() ? QStringLiteral("V") : QStringLiteral("-"));
    m_model->appendRow(cells);
  }
  viewport()->update();
}

void CPhotoGridListWnd::Clear(bool redraw)
{
  // Clearing the model drops its columns too, which is how ResetLocalizedResources tells an
  // unfilled grid, and why UpdateContents sets columns, titles and widths anew.
  m_model->clear();
  if (redraw)
    viewport()->update();
}

void CPhotoGridListWnd::ResetLocalizedResources()
{
  if (m_model->columnCount() == 0)
    return;
  i_SetHeaders();
  viewport()->update();
}

// A null photo or one not in the grid leaves the selection as it was.
void CPhotoGridListWnd::SelectPhoto(CPhoto* photo)
{
  if (!photo)
    return;
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (RowPhoto(m_model, r) == photo) {
      const QModelIndex index = m_model->index(r, 0);
      // The row becomes both current and the sole selection, so GetFocusedPhoto and
      // GetSelectedPhotos then agree.
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// The list is emptied first and then filled in row order, not in the order the user picked.
int CPhotoGridListWnd::GetSelectedPhotos(std::vector<CPhoto*>& list) const
{
  list.clear();
  if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
    return 0;
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (selectionModel()->isRowSelected(r, QModelIndex()))
      list.push_back(RowPhoto(m_model, r));
  return static_cast<int>(list.size());
}

// The current row need not be selected: a Ctrl+click that deselects a row still leaves it current.
CPhoto* CPhotoGridListWnd::GetFocusedPhoto() const
{
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? RowPhoto(m_model, current.row()) : nullptr;
}

void CPhotoGridListWnd::i_AnnounceFocused()
{
  if (CPhoto* photo = GetFocusedPhoto())
    m_events.Fire<PhotoSelect>(evPhotoSelect_S{photo});
}

// ---- CPhotoPropGridWnd --------------------------------------------------------

CPhotoPropGridWnd::CPhotoPropGridWnd(QWidget* parent) : QTableView(parent), m_model(new QStandardItemModel(this))
{
  setModel(m_model);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  Clear();
}

// The rows must exist before the titles are set, since the model refuses a header beyond its row
// count. Each row gets an item because ShowPhoto uses them without a null check.
void CPhotoPropGridWnd::Clear()
{
  m_model->clear();
  m_model->setRowCount(10);
  m_model->setColumnCount(1);
  ResetLocalizedResources();
  for (int r = 0; r < 10; ++r)
    m_model->setItem(r, 0, new QStandardItem());
}

void CPhotoPropGridWnd::ResetLocalizedResources()
{
  for (int r = 0; r < 10; ++r)
    m_model->setHeaderData(r, Qt::Vertical, uiLoadString(kPropRows[r]));
  viewport()->update();
}

void CPhotoPropGridWnd::ShowPhoto(CPhoto* photo)
{
  CWaitCursor wait;
  Clear();
  if (!photo)
    return;
  // No camera data without the file.
  if (photo->IsMissing()) {
    m_model->item(0, 0)->setText(uiQStr(photo->GetFileName()));
    m_model->item(1, 0)->setText(uiLoadString(IDS_PHOTO_FILE_MISSING));
    return;
  }
  kyWStr_C focal, aperture, iso, bias;
  // The cast cuts the fraction off: 5.8 shows as "5 mm".
  focal.Format(u"%d mm", static_cast<int>(photo->m_dFocalLength));
  aperture.Format(u"f/%.1f", photo->m_dFNumber);
  iso.Format(u"%d", photo->m_nISO);
  bias.Format(u"%.1f", photo->m_dExposureBias);
  const QString values[10] = {uiQStr(photo->GetFileName()),
                              DateTimeText(photo),
                              uiQStr(photo->m_strMake),
                              uiQStr(photo->m_strModel),
                              uiLoadString(photo->m_bFlash ? IDS_YES : IDS_NO),
                              uiQStr(focal),
                              uiQStr(photoExposureText(photo->m_nExposure)),
                              uiQStr(aperture),
                              uiQStr(iso),
                              uiQStr(bias)};
  for (int r = 0; r < 10; ++r)
    m_model->item(r, 0)->setText(values[r]);
}

// ---- CImgViewer ----------------------------------------------------------------

CImgViewer::CImgViewer(QWidget* parent) : QWidget(parent)
{
  setAutoFillBackground(false);
  setMinimumSize(40, 40);
}

// Fits the picture, enlarged if need be, into the client area less 10 pixels a side, and centres
// it. In a 420 by 320 client the area is 400 by 300; a 3000 by 2000 picture is flatter than that
// (0.67 against 0.75), so it takes the full width and becomes 400 by 266, at 10, 27. An empty
// result leaves border unwritten.
QRect CImgViewer::PictureRect(const QSize& client, const QSize& picture, int* border)
{
  const QRect area = QRect(QPoint(0, 0), client).adjusted(10, 10, -10, -10);
  const int w = area.width(), h = area.height();
  if (w <= 0 || h <= 0 || picture.width() <= 0 || picture.height() <= 0)
    return QRect();
  const double r = static_cast<double>(h) / w;
  const double x = static_cast<double>(picture.height()) / picture.width();
  int pw, ph;
  if (x > r) {
    ph = h;
    pw = static_cast<int>(h / x);
  } else {
    pw = w;
    ph = static_cast<int>(w * x);
  }
  if (pw <= 0 || ph <= 0)
    return QRect();
  // At most 5, so the frame drawn around the picture stays within the 10-pixel margin.
  if (border)
    *border = (pw <= 150 || ph <= 150) ? 2 : 5;
  return QRect(area.left() + (w - pw) / 2, area.top() + (h - ph) / 2, pw, ph);
}

void CImgViewer::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  CPhoto* photo = photoUiLib().GetCurPhoto();
  if (!photo)
    return;
  if (photo->IsMissing()) {
    const QRect target = PictureRect(size(), QSize(4, 3), nullptr);
    if (!target.isEmpty())
      painter.drawImage(target, photoMissingPicture(target.size()));
    return;
  }
  const QImage image = photoQImage(photo->GetDisplayImage());
  if (image.isNull())
    return;
  int border = 0;
  const QRect target = PictureRect(size(), image.size(), &border);
  if (target.isEmpty())
    return;
  QPen pen(Qt::white);
  pen.setWidth(border);
  painter.setPen(pen);
  // With a border of 5 the line runs 2 pixels inside the frame's left edge and covers its first
  // five columns, ending where the picture starts.
  const QRect frame = target.adjusted(-border, -border, border, border);
  // Inset: the pen's stroke lies inside the frame rectangle.
  painter.drawRect(frame.adjusted(border / 2, border / 2, -(border + 1) / 2, -(border + 1) / 2));
  painter.drawImage(target, image);
}
