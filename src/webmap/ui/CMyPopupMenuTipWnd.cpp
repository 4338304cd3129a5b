#include "CMyPopupMenuTipWnd.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QScreen>

namespace {

QIcon BuiltInIcon()
{
  QPixmap pm(16, 16);
  pm.fill(QColor(40, 110, 200));
  return QIcon(pm);
}

QPolygon TailOf(const BalloonShape_S& s)
{
  QPolygon tail;
  for (const BalloonPt_S& p : s.tail)
    tail << QPoint(p.x, p.y);
  return tail;
}

}  // namespace

CMyPopupMenuTipWnd::CMyPopupMenuTipWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_icon(BuiltInIcon())
{
  setObjectName(QStringLiteral("balloonTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  m_showTimer.setSingleShot(true);
  connect(&m_showTimer, &QTimer::timeout, this, [this] { OnShowTimer(); });
  connect(&m_mouseTimer, &QTimer::timeout, this, [this] { OnMouseCheck(); });
  connect(&m_keyTimer, &QTimer::timeout, this, [this] { OnKeyCheck(); });
  // Switching to or from another application hides the tip.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
    if (isVisible())
      Hide();
  });
}

CMyPopupMenuTipWnd::~CMyPopupMenuTipWnd() = default;

void CMyPopupMenuTipWnd::SetIcon(const QIcon& icon)
{
  m_icon = icon;
  if (!icon.isNull()) {
    const QList<QSize> sizes = icon.availableSizes();
    m_iconSize = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    if (isVisible())
      repaint();
  }
}

QSize CMyPopupMenuTipWnd::i_ContentSize() const
{
  if (m_fixedSize.width() || m_fixedSize.height())
    return m_fixedSize;
  return fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), 0, m_text).size();
}

bool CMyPopupMenuTipWnd::Show(QWidget* parent, const QRect& anchorIn, bool noDelay)
{
  if (m_nStyle == 0) {
    Hide();
    return true;
  }
  if (m_nStyle < 0 || m_nStyle > 6)
    return false;
  const QRect anchor = anchorIn.normalized();
  if (isVisible() && anchor == m_anchor)
    return true;
  m_parent = parent;
  m_anchor = anchor;
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  const BalloonRect_S a{anchor.left(), anchor.top(), anchor.left() + anchor.width(), anchor.top() + anchor.height()};
  const bool icon = m_nStyle == 1 && !m_icon.isNull() && !(m_fixedSize.width() || m_fixedSize.height());
  const QSize content = i_ContentSize();
  m_shape = balloonCalcRegion(content.width(), content.height(), icon ? m_iconSize.width() : 0,
                              icon ? m_iconSize.height() : 0, balloonTipPoint(a),
                              {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  QPainterPath path;
  path.addRoundedRect(QRectF(m_shape.body.left, m_shape.body.top, m_shape.body.Width(), m_shape.body.Height()),
                      kBalloonRadiusX, kBalloonRadiusY);
  path.addPolygon(TailOf(m_shape));
  path.setFillRule(Qt::WindingFill);
  setMask(QRegion(path.toFillPolygon().toPolygon()) | QRegion(TailOf(m_shape)));
  const BalloonPt_S pos = balloonWindowPos(a, m_shape);
  setGeometry(pos.x, pos.y, m_shape.cx, m_shape.cy);
  if (noDelay)
    OnShowTimer();
  else
    m_showTimer.start(isVisible() ? 20 : 500);
  m_mouseTimer.start(200);
  m_keyTimer.start(200);
  return true;
}

void CMyPopupMenuTipWnd::Hide()
{
  m_showTimer.stop();
  m_mouseTimer.stop();
  m_keyTimer.stop();
  hide();
  m_anchor = QRect();
}

void CMyPopupMenuTipWnd::OnShowTimer()
{
  m_showTimer.stop();
  show();
  update();
}

void CMyPopupMenuTipWnd::OnMouseCheck()
{
  if (!m_anchor.contains(QCursor::pos()))
    Hide();
}

void CMyPopupMenuTipWnd::OnKeyCheck()
{
  if (QGuiApplication::mouseButtons() != Qt::NoButton || (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
    Hide();
}

void CMyPopupMenuTipWnd::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(QPen(palette().color(QPalette::Button), 3));
  QPainterPath path;
  path.addRoundedRect(QRectF(m_shape.body.left, m_shape.body.top, m_shape.body.Width(), m_shape.body.Height()),
                      kBalloonRadiusX, kBalloonRadiusY);
  p.drawPath(path);
  if (m_fixedSize.width() || m_fixedSize.height())
    return;
  const int top = kBalloonRadiusY + (m_shape.placedBelow ? kBalloonTailHeight : 0);
  int left = kBalloonRadiusX;
  if (m_nStyle == 1 && !m_icon.isNull()) {
    m_icon.paint(&p, QRect(QPoint(kBalloonRadiusX, top), m_iconSize));
    left += m_iconSize.width() + kBalloonIconGap;
  }
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawText(QRect(left, top, width() - left, height() - top), 0, m_text);
}
