// The stamp: date, time and position drawn into the photo itself. The text
// is drawn with QPainter on a QImage over the picture's own pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "kyFormat.h"
#include "photoMeta.h"
#include "photoMetaInternal.h"
#include "platSaveFile.h"

namespace photometa {
bool TurnQuarter(const plat::Image& src, bool clockwise, plat::Image& dst);
bool CopyTagsInto(const std::string& from, const std::string& to);
}  // namespace photometa

namespace {

int StampFontHeight(int width)
{
  return width > 2000 ? 60 : width > 1500 ? 40 : width > 1000 ? 30 : 16;
}

void DrawStamp(plat::Image& img, const kyWStr_C& text)
{
  QImage view(img.Row(0), img.Width(), img.Height(), qsizetype(img.Stride()),
              img.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  QPainter p(&view);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // DejaVu Sans stands in for the face the stamp was designed with.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(StampFontHeight(img.Width()));
  font.setWeight(QFont::Thin);
  p.setFont(font);
  const QString s = QString::fromUtf16(text.GetBuffer(), text.GetLength());
  // The painter's own metrics: they are the ones drawText lays out with.
  const QFontMetrics fm = p.fontMetrics();
  const int x = img.Width() - 20, y = img.Height() - 20;
  const int pad = fm.height() / 2;
  QRect box(0, 0, fm.horizontalAdvance(s) + pad, fm.height());
  box.moveBottomRight(QPoint(x, y));
  QPainterPath path;
  path.addRoundedRect(QRectF(box), 20, 20, Qt::RelativeSize);
  p.setPen(Qt::NoPen);
  p.setOpacity(0.5);
  p.fillPath(path, QColor(50, 50, 50));
  p.setOpacity(1);
  p.setPen(QColor(240, 240, 0));
  p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, s);
  p.end();
}

}  // namespace

bool CPhotoMeta::StampGps(bool withTime, bool withPosition)
{
  ReleaseDisplayImage();
  DiscardThumbnail();
  const std::string p = photometa::Utf8(m_strOrgPath.GetBuffer());
  if (!photometa::PhotoWritable(p)) return false;
  plat::ImageInfo info;
  plat::Image img, turned;
  if (!plat::ProbeImageFile(p, info).ok() ||
      (info.format != plat::ImageFormat::Jpeg && info.format != plat::ImageFormat::Tiff) ||
      !plat::LoadImageFile(p, img).ok())
    return false;
  if (m_nOrientation == 6 || m_nOrientation == 8) {
    if (!photometa::TurnQuarter(img, m_nOrientation == 6, turned)) return false;
    img = std::move(turned);
  }
  kyWStr_C text;
  if (withTime) {
    text = GetDateText();
    text.Append(u"  ");
    text.AppendStr(GetLocalTimeText());
  }
  if (withPosition && m_bHasPos) {
    kyWStr_C value, unit;
    FormatAltitude(m_dAlt, value, unit);
    const std::u16string pos =
      kyFmtW(u"lat:%f lon:%f ele:%s%s", m_dLat, m_dLon, value.GetBuffer(), unit.GetBuffer());
    text.Append(u"   ");
    text.Append(pos.c_str());
    text.Append(u" ");
  } else {
    text.Append(u" ");
  }
  // Anchored at the turned picture's corner, so the stamp stays inside it.
  DrawStamp(img, text);
  // The stamped picture is made under a temporary name of our own beside the
  // photo: a user's file next to it (whatever it is called) is never written
  // over or removed, and what a killed run left is cleared by the next save.
  const size_t slash = p.find_last_of('/');
  std::string stamped = (slash == std::string::npos ? std::string(".") : p.substr(0, slash)) + "/" +
                        plat::SaveTempPrefix(slash == std::string::npos ? p : p.substr(slash + 1)) + "XXXXXX";
  const int fd = ::mkstemp(stamped.data());
  if (fd < 0) return false;
  ::close(fd);
  struct stat st;
  if (!plat::SaveImageFile(img, stamped, info.format).ok() || ::stat(p.c_str(), &st) != 0 ||
      ::chmod(stamped.c_str(), st.st_mode & 07777) != 0) {
    photometa::RemoveFile(stamped);
    return false;
  }
  if (!photometa::CopyTagsInto(p, stamped)) {
    photometa::RemoveFile(stamped);
    return false;
  }
  // The unstamped file is kept once: a later stamp replaces only the photo.
  const std::string original = p + "_original";
  if (!photometa::IsFile(original) && ::link(p.c_str(), original.c_str()) != 0) {
    std::vector<uint8_t> bytes;
    if (!photometa::ReadFileBytes(p, bytes) || !plat::SaveFileBytes(original, bytes.data(), bytes.size())) {
      photometa::RemoveFile(stamped);
      return false;
    }
  }
  if (::rename(stamped.c_str(), p.c_str()) != 0) {
    photometa::RemoveFile(stamped);
    return false;
  }
  // The file is upright now; turning it by the old value would put it sideways.
  const int quarters = m_nOrientation == 6 ? 1 : m_nOrientation == 8 ? 3 : 0;
  if (quarters) m_nOrientation = 1;
  // The working picture showed the file as it was.
  i_FollowTurnedFile(quarters);
  return true;
}
