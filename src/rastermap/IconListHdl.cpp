/*
 * Builds an indexed list of icon images of one size and resolves names to positions in it.
 * UpdateListFromIconMgr fills the list afresh: first the two drawn fallbacks, then the pool icons
 * that load, with each name mapped to its index. Lookup turns a name into an index, and GetImage
 * turns the index into the picture. Until the first update the fallback indexes are -1 and
 * GetImage gives an empty image. A rebuild may renumber the icons, so indexes and image references
 * must not be kept across one.
 */
#include "IconListHdl.h"

#include <QPainter>
#include <QPainterPath>

#include "IconMgr.h"
#include "NameList.h"
#include "kyUnicode.h"
#include "platImage.h"

namespace {

// An icon file as the list shows it: its top-left part at the list's size,
// white made transparent (the mask colour of the list).
QImage LoadIcon(const kyPath_C& path, int width, int height)
{
  plat::Image img;
  if (path.IsEmpty() || !plat::LoadImageFile(kyWcsToUtf8(path.GetBuffer()), img))
    return QImage();
  // Only wraps the pixels of img, so img has to live until the conversion below has copied them.
  const QImage wrapped(img.Row(0), img.Width(), img.Height(), qsizetype(img.Stride()),
                       img.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  QImage out(width, height, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    // Drawn unscaled: of a 32 x 32 file a 16 x 16 list shows the top-left quarter, and a smaller
    // file leaves the rest transparent.
    p.drawImage(0, 0, wrapped.convertToFormat(QImage::Format_ARGB32));
  }
  // The test ignores alpha, so half-transparent white is cleared too; a near-white such as
  // 0xFEFFFF stays.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((out.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
        out.setPixel(x, y, 0);
  return out;
}

}  // namespace

QImage iconDefaultPicture(int width, int height)
{
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(width * 0.38, height * 0.35), width * 0.6);
  g.setColorAt(0, QColor(170, 210, 255));
  g.setColorAt(1, QColor(20, 70, 200));
  p.setBrush(g);
  p.setPen(QPen(QColor(10, 40, 130), 1));
  // The inset of 1.5 keeps the 1-pixel outline inside the image: at 16 x 16 it spans 1 to 15.
  p.drawEllipse(QRectF(1.5, 1.5, width - 3, height - 3));
  return img;
}

QImage iconRoutePicture(int width, int height)
{
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The line is 2 pixels wide at width 16; below width 12 the floor of 1.5 takes over.
  p.setPen(QPen(QColor(220, 0, 200), std::max(1.5, width / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path(QPointF(1.5, height - 2.5));
  path.lineTo(width * 0.35, height * 0.25);
  path.lineTo(width * 0.6, height * 0.75);
  path.lineTo(width - 1.5, 2.5);
  p.drawPath(path);
  return img;
}

int IconListHdl_C::Append(const QImage& img)
{
  m_images.push_back(img);
  return int(m_images.size()) - 1;
}

void IconListHdl_C::UpdateListFromIconMgr()
{
  m_names.clear();
  m_images.clear();
  // The fallbacks come first, so they sit at 0 and 1 even with no manager or an empty pool.
  m_nDefaultIcon = Append(iconDefaultPicture(m_width, m_height));
  m_nDefaultRouteIcon = Append(iconRoutePicture(m_width, m_height));
  m_names.insert(QStringLiteral("DefaultRouteIcon"), m_nDefaultRouteIcon);
  if (!m_mgr)
    return;
  NameList_C list;
  m_mgr->GetIconList(list);
  for (int i = 0; i < list.GetCount(); ++i) {
    const kyWStr_C name = list.GetName(i);
    const QImage img = LoadIcon(m_mgr->GetIconPath(name.GetBuffer()), m_width, m_height);
    if (img.isNull())
      continue;
    m_names.insert(rmapQString(name.GetBuffer()), Append(img));
  }
}

int IconListHdl_C::Lookup(const kyWChar* name) const
{
  const QString n = rmapQString(name);
  if (!n.isEmpty()) {
    // The pool's names are asked first, so an icon of its own named "Route" wins over the built-in
    // route picture.
    auto it = m_names.find(n);
    if (it != m_names.end())
      return it.value();
  }
  return n == QStringLiteral("Route") ? m_nDefaultRouteIcon : m_nDefaultIcon;
}

void IconListHdl_C::SetIconSize(int width, int height)
{
  m_width = width;
  m_height = height;
  // The files are read again, since the list keeps only the part cropped to the old size.
  UpdateListFromIconMgr();
}

const QImage& IconListHdl_C::GetImage(int index) const
{
  // Static, so that the reference returned for a bad index stays valid.
  static const QImage none;
  return index >= 0 && index < int(m_images.size()) ? m_images[size_t(index)] : none;
}

int iconRenameInPool(SystemPoolIconMgr& pool, const kyWChar* oldName, const kyWChar* typed)
{
  const QString t = rmapQString(typed);
  // An empty or null name is refused here as well, before the pool is touched.
  if (t.isEmpty() || t.contains(u'/') || t.contains(u'\\') || t == QStringLiteral(".") || t == QStringLiteral(".."))
    return IconMgr::kErrNameTaken;
  return pool.RenameIcon(oldName, typed);
}

namespace {

// The application's lists have one kind and one lifetime: one per pool at
// 16 x 16, read from the pool on first use, destroyed at exit.
IconListHdl_C MakeAppIconList(IconMgr& mgr)
{
  IconListHdl_C list(&mgr, 16, 16);
  list.UpdateListFromIconMgr();
  return list;
}

}  // namespace

IconListHdl_C& rmapIconPoolList()
{
  // Filled once, on the first call; later changes in the pool show only after the list is rebuilt.
  static IconListHdl_C list = MakeAppIconList(SystemPoolIconMgr::g_IconMgr());
  return list;
}

IconListHdl_C& rmapProjectIconList()
{
  static IconListHdl_C list = MakeAppIconList(ProjectIconMgr::g_IconMgr());
  return list;
}
