/*
 * Paints two dial gauges, one for speed and one for heading. SetSpeed and SetHeading store a value
 * and ask for a repaint; the paint event renders into an image of the widget's size, dial first
 * and needle second, and copies it to the window. Both classes share the file-local helpers that
 * load a picture, draw a needle triangle and place text around the centre. Pictures load when a
 * dial is first drawn, so a gauge that is not drawn reads no file.
 */
#include "trackGauges.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "UnitConv.h"
#include "appUi.h"
#include "kyFormat.h"
#include "kyWStr.h"
#include "platDirs.h"
#include "resStrings.h"
#include "resource.h"
#include "uiUtil.h"

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;

// Loads the picture; on failure queues one report after the running paint
// (a modal box inside paint would recurse into further paints).
QImage LoadPicture(const char* name, QWidget* owner)
{
  const QString path = trackGaugePicturePath(name);
  QImage image(path, "PNG");
  if (image.isNull()) {
    QPointer<QWidget> guard(owner);
    // The zero timer fires only when control is back in the event loop. With owner as its context,
    // Qt drops the call if the widget is destroyed first; path is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, owner, [path] {
      kyWStr_C text;
      text.Format(u"Fail to load %s", uiKyStr(path).GetBuffer());
      AppMessageBox(text.GetBuffer(), MB_OK);
    });
  }
  return image;
}

// Fills a needle with its tip at angle a, in degrees counter-clockwise from east, and two base
// points 6 degrees to either side. Sines are subtracted because y grows downwards on screen. A
// baseSign of 1 puts the base on the tip's side of the centre, -1 opposite it. For a = 90 and
// tipLen = 80 the tip is 80 pixels above the centre.
void Triangle(QPainter& p, int cx, int cy, double a, double tipLen, double baseLen, double baseSign, QColor colour)
{
  const double a1 = (a + 6) * kRad;
  double a2d = a - 6;
  if (a2d < 0)
    a2d += 360;
  const double a2 = a2d * kRad;
  const double ar = a * kRad;
  const QPoint pts[3] = {
      QPoint(cx + static_cast<int>(baseSign * baseLen * std::cos(a1)),
             cy - static_cast<int>(baseSign * baseLen * std::sin(a1))),
      QPoint(cx + static_cast<int>(baseSign * baseLen * std::cos(a2)),
             cy - static_cast<int>(baseSign * baseLen * std::sin(a2))),
      QPoint(cx + static_cast<int>(tipLen * std::cos(ar)), cy - static_cast<int>(tipLen * std::sin(ar))),
  };
  p.setPen(QPen(colour, 2));
  p.setBrush(colour);
  p.drawPolygon(pts, 3);
}

// The middle of the rectangle as its far edges are exclusive: (103, 103) for
// 206 x 206 (QRect::center() counts the last pixel and gives 102).
QPoint Centre(const QRect& r) { return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2); }

// TextDontClip lets a text larger than r run past its edges instead of being cut.
void Text(QPainter& p, const QRect& r, const QString& text, QColor colour)
{
  p.setPen(colour);
  p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}

}  // namespace

QString trackGaugePicturePath(const char* name)
{
  return QString::fromStdString(plat::DataDir()) + QStringLiteral("/bitmap/") + QLatin1String(name);
}

// ---- Speed ------------------------------------------------------------------------

CMireltaSpeedWnd::CMireltaSpeedWnd(QWidget* parent) : QWidget(parent)
{
  // Qt does not clear the background for this widget, so each paint has to cover every pixel; the
  // fillRect in DrawDial does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMireltaSpeedWnd::SetSpeed(double kmh)
{
  m_speed = kmh;
  update();
}

// A new scale shows at the next paint, since this does not ask for one itself. Exactly 65 still
// takes the small scale.
void CMireltaSpeedWnd::SetScaleFor(double speed)
{
  m_maximum = speed > 65 ? 130.0 : 65.0;
}

QString CMireltaSpeedWnd::UnitText()
{
  switch (g_UnitConv().GetUnitSystem()) {
    case UnitImperial: return QStringLiteral("MPH");
    case UnitNautical: return QStringLiteral("knot");
    default: return QStringLiteral("km/h");
  }
}

double CMireltaSpeedWnd::NeedleAngle() const
{
  double v = g_UnitConv().ConvSpeed(m_speed);
  // Clamping keeps the needle on the dial: a speed that is negative or not finite rests at zero,
  // one above the scale at its end.
  if (!std::isfinite(v) || v < 0)
    v = 0;
  v = std::min(v, m_maximum);
  // The sweep covers 260 degrees clockwise. With a maximum of 130, a speed of 65 gives 220 - 130 =
  // 90, straight up, and 130 gives -40, returned as 320.
  double a = 220 - 260 * v / m_maximum;
  if (a < 0)
    a += 360;
  return a;
}

void CMireltaSpeedWnd::Render(QImage& image)
{
  QPainter p(&image);
  const QRect rect(0, 0, image.width(), image.height());
  DrawDial(p, rect);
  DrawNeedle(p, rect);
}

void CMireltaSpeedWnd::paintEvent(QPaintEvent*)
{
  if (width() <= 0 || height() <= 0)
    return;
  QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
  Render(buffer);
  QPainter(this).drawImage(0, 0, buffer);
}

void CMireltaSpeedWnd::DrawDial(QPainter& p, const QRect& rect)
{
  if (!m_picturesLoaded) {
    m_picturesLoaded = true;  // first, so a failure is reported once
    m_dialSmall = LoadPicture("speedo65.png", this);
    m_dialLarge = LoadPicture("speedo140.png", this);
  }
  p.fillRect(rect, palette().color(QPalette::Window));
  // The exact comparison holds because m_maximum is only ever given the literals 65.0 and 130.0.
  const QImage& dial = m_maximum == 65.0 ? m_dialSmall : m_dialLarge;
  if (!dial.isNull())
    p.drawImage((rect.width() - 206) / 2, (rect.height() - 206) / 2, dial);
  const QPoint c = Centre(rect);
  const int cx = c.x(), cy = c.y();
  Text(p, QRect(QPoint(cx - 100, cy - 30), QPoint(cx + 100, cy + 100)), UnitText(), QColor(210, 210, 210));
}

void CMireltaSpeedWnd::DrawNeedle(QPainter& p, const QRect& rect)
{
  p.save();
  const QPoint c = Centre(rect);
  const int cx = c.x(), cy = c.y();
  Triangle(p, cx, cy, NeedleAngle(), 80, 10, 1, QColor(220, 0, 0));
  kyWStr_C value, unit;
  // The number comes from m_speed itself, so it can go beyond the scale while the needle stays at
  // the end. The unit is not drawn here, as DrawDial puts it on the dial.
  g_UnitConv().FormatSpeed(m_speed, value, unit, 0);
  Text(p, QRect(QPoint(cx - 100, cy + 30), QPoint(cx + 100, cy + 100)), uiQStr(value), QColor(200, 0, 0));
  p.restore();
}

// ---- Compass ---------------------------------------------------------------------

CMireltaCompassWnd::CMireltaCompassWnd(QWidget* parent) : QWidget(parent)
{
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMireltaCompassWnd::SetHeading(double degrees)
{
  m_heading = degrees;
  update();
}

QString CMireltaCompassWnd::HeadingText() const
{
  return QString::fromStdString(kyFmtA("%.0f", m_heading));
}

QString CMireltaCompassWnd::CaptionText()
{
  return uiQStr(LoadResText(IDS_GAUGE_HEADING));
}

void CMireltaCompassWnd::Render(QImage& image)
{
  QPainter p(&image);
  const QRect rect(0, 0, image.width(), image.height());
  DrawDial(p, rect);
  DrawNeedle(p, rect);
}

void CMireltaCompassWnd::paintEvent(QPaintEvent*)
{
  if (width() <= 0 || height() <= 0)
    return;
  QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
  Render(buffer);
  QPainter(this).drawImage(0, 0, buffer);
}

void CMireltaCompassWnd::DrawDial(QPainter& p, const QRect& rect)
{
  if (!m_pictureLoaded) {
    m_pictureLoaded = true;
    m_picture = LoadPicture("compass2.png", this);
  }
  p.fillRect(rect, Qt::white);
  if (!m_picture.isNull())
    p.drawImage((rect.width() - 202) / 2, (rect.height() - 202) / 2, m_picture);
  const QPoint c = Centre(rect);
  const int cx = c.x(), cy = c.y();
  Text(p, QRect(QPoint(cx - 100, cy - 30), QPoint(cx + 100, cy + 100)), CaptionText(), QColor(210, 210, 210));
}

void CMireltaCompassWnd::DrawNeedle(QPainter& p, const QRect& rect)
{
  p.save();
  const QPoint c = Centre(rect);
  const int cx = c.x(), cy = c.y();
  // Turns a heading, clockwise from north, into the counter-clockwise angle from east that
  // Triangle takes: 0 becomes 90 (up), 90 becomes 0 (right), 270 becomes -180 and then 180 (left).
  double a = 90 - (std::isfinite(m_heading) ? m_heading : 0);
  if (a < 0)
    a += 360;
  // The base points lie behind the centre: the offsets are subtracted.
  Triangle(p, cx, cy, a, 73, 10, -1, QColor(180, 0, 0));
  Text(p, QRect(QPoint(cx - 100, cy + 20), QPoint(cx + 100, cy + 100)), HeadingText(), QColor(60, 60, 60));
  p.restore();
}
