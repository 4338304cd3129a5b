/*
 * Shows a tip beside an anchor rectangle given in screen coordinates and takes it away again by
 * polling. Show picks the balloon or the box form, has it placed and masked, then starts the show
 * timer and two check timers; paintEvent later draws from the stored placement. Text, icon, style
 * and fixed size should be set before Show, because the geometry is worked out there and not while
 * painting. Hide stops all three timers, so it also cancels a tip that has not appeared yet.
 */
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

// A plain square that serves the icon styles until SetIcon is called; its 16 by 16 matches the
// initial m_iconSize.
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
  // Keeps the window that was active in use while the tip appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  m_showTimer.setSingleShot(true);
  connect(&m_showTimer, &QTimer::timeout, this, [this] { OnShowTimer(); });
  connect(&m_mouseTimer, &QTimer::timeout, this, [this] { OnMouseCheck(); });
  connect(&m_keyTimer, &QTimer::timeout, this, [this] { OnKeyCheck(); });
  // Switching to or from another application hides the tip.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
    // A tip still waiting for its show timer is not visible, so it is left to the mouse and key
    // checks.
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
    // The first size the icon offers decides the space kept for it; an icon that lists none gets
    // 16 by 16. An empty icon keeps the old size, but i_HasIcon then reserves no space.
    m_iconSize = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    if (isVisible())
      repaint();
  }
}

QSize CMyPopupMenuTipWnd::i_ContentSize() const
{
  // One nonzero side is enough for the size to count as fixed.
  if (m_fixedSize.width() || m_fixedSize.height())
    return m_fixedSize;
  // The large rectangle is just room to measure in: without a wrap flag, lines break at newlines
  // alone.
  return fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), 0, m_text).size();
}

bool CMyPopupMenuTipWnd::Show(QWidget* parent, const QRect& anchorIn, bool noDelay)
{
  // Style 0 means no tip: one on show is removed, and the call still succeeds.
  if (m_nStyle == 0) {
    Hide();
    return true;
  }
  if (m_nStyle < 0 || m_nStyle > 6)
    return false;
  const QRect anchor = anchorIn.normalized();
  // Repeated calls for the same anchor neither move the tip nor restart its timers; new text is
  // therefore not measured until the tip has been hidden or gets another anchor.
  if (isVisible() && anchor == m_anchor)
    return true;
  m_parent = parent;
  m_anchor = anchor;
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  // Stored so that painting follows the form that was placed, even if SetStyle is called
  // afterwards.
  m_bRectStyle = m_nStyle >= 3;
  if (m_bRectStyle)
    i_PlaceRect(anchor, area);
  else
    i_PlaceBalloon(anchor, area);
  // A first tip waits 500 ms; one already visible, moving from anchor to anchor, waits 20 ms.
  if (noDelay)
    OnShowTimer();
  else
    m_showTimer.start(isVisible() ? 20 : 500);
  // The checks start before the tip is visible. If the mouse leaves 100 ms into the 500 ms delay,
  // the check at 200 ms calls Hide and the tip never appears.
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
  // Show can call this directly while an earlier delay is still running, so that delay is ended
  // here.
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
  // The state is polled, so a click shorter than the 200 ms interval can pass unnoticed. The Alt
  // key hides the tip as well.
  if (QGuiApplication::mouseButtons() != Qt::NoButton || (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
    Hide();
}

void CMyPopupMenuTipWnd::i_PlaceBalloon(const QRect& anchor, const QRect& area)
{
  // QRect::right() is the last pixel inside, while these edges lie one past it: left 10 and width
  // 5 give 15, where right() gives 14. The + 1 on the screen area below does the same.
  const BalloonRect_S a{anchor.left(), anchor.top(), anchor.left() + anchor.width(), anchor.top() + anchor.height()};
  const bool icon = i_HasIcon();
  const QSize content = i_ContentSize();
  m_shape = balloonCalcRegion(content.width(), content.height(), icon ? m_iconSize.width() : 0,
                              icon ? m_iconSize.height() : 0, balloonTipPoint(a),
                              {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  QPainterPath path;
  path.addRoundedRect(QRectF(m_shape.body.left, m_shape.body.top, m_shape.body.Width(), m_shape.body.Height()),
                      kBalloonRadiusX, kBalloonRadiusY);
  path.addPolygon(TailOf(m_shape));
  // Body and tail overlap; the winding rule keeps the shared part filled where the odd-even rule
  // would leave a hole.
  path.setFillRule(Qt::WindingFill);
  // QRegion fills a polygon by the odd-even rule unless told otherwise, so the tail is joined on
  // as a region of its own.
  setMask(QRegion(path.toFillPolygon().toPolygon()) | QRegion(TailOf(m_shape)));
  const BalloonPt_S pos = balloonWindowPos(a, m_shape);
  setGeometry(pos.x, pos.y, m_shape.cx, m_shape.cy);
}

// The odd styles carry an icon. Placing and painting both ask here, so the reserved space and the
// drawing agree; a fixed size leaves the body to a child window and has none.
bool CMyPopupMenuTipWnd::i_HasIcon() const
{
  return (m_nStyle == 1 || m_nStyle == 3 || m_nStyle == 5) && !m_icon.isNull() &&
         !(m_fixedSize.width() || m_fixedSize.height());
}

void CMyPopupMenuTipWnd::SetShadowSize(int size)
{
  if (size != m_nShadowSize) {
    m_nShadowSize = size;
    update();
  }
}

void CMyPopupMenuTipWnd::i_PlaceRect(const QRect& anchor, const QRect& area)
{
  const QSize content = i_ContentSize();
  const bool icon = i_HasIcon();
  const QPoint cursor = QCursor::pos();
  const QCursor shape = m_parent ? m_parent->cursor() : QCursor(Qt::ArrowCursor);
  // Cursors of a standard shape have no pixmap, so 20 stands in for their height.
  const int cursorHeight = shape.pixmap().isNull() ? 20 : shape.pixmap().height();
  m_rectPlace = tipRectPlace(m_nStyle, content.width(), content.height(), icon ? m_iconSize.width() : 0,
                             icon ? m_iconSize.height() : 0, m_nShadowSize,
                             {anchor.left(), anchor.top(), anchor.left() + anchor.width(), anchor.top() + anchor.height()},
                             {cursor.x(), cursor.y()}, cursorHeight,
                             {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  // The box and its shadow, offset by the shadow's size.
  const int s = m_nShadowSize < 0 ? kTipDefaultShadow : m_nShadowSize;
  // With cx 104 and a shadow of 4 the box covers 0 to 99 and the shadow 4 to 103. The mask leaves
  // out the two corners that neither covers.
  const QRect body(0, 0, m_rectPlace.cx - s, m_rectPlace.cy - s);
  setMask(QRegion(body) | QRegion(body.translated(s, s)));
  setGeometry(m_rectPlace.x, m_rectPlace.y, m_rectPlace.cx, m_rectPlace.cy);
}

void CMyPopupMenuTipWnd::i_PaintRect(QPainter& p)
{
  const int s = m_nShadowSize < 0 ? kTipDefaultShadow : m_nShadowSize;
  const QRect body(0, 0, width() - s, height() - s);
  // The shadow goes first so that the box covers all but its right and bottom strips. Light top
  // and left edges and dark bottom and right ones make the box look raised.
  p.fillRect(body.translated(s, s), palette().color(QPalette::Shadow));
  p.fillRect(body, palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(body.topLeft(), body.topRight());
  p.drawLine(body.topLeft(), body.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(body.bottomLeft(), body.bottomRight());
  p.drawLine(body.topRight(), body.bottomRight());
  if (m_fixedSize.width() || m_fixedSize.height())
    return;
  QRect text = body.adjusted(kTipRectMarginX, kTipRectMarginY, -kTipRectMarginX, -kTipRectMarginY);
  if (i_HasIcon()) {
    // Centred on the text's height: 30 against an icon of 16 puts it 7 pixels down.
    m_icon.paint(&p, QRect(QPoint(text.left(), text.top() + (text.height() - m_iconSize.height()) / 2), m_iconSize));
    text.setLeft(text.left() + m_iconSize.width() + kBalloonIconGap);
  }
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawText(text, Qt::AlignVCenter, m_text);
}

void CMyPopupMenuTipWnd::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (m_bRectStyle) {
    i_PaintRect(p);
    return;
  }
  // The whole rectangle is filled and the window's mask cuts it to body and tail. The outline
  // below follows the body alone.
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(QPen(palette().color(QPalette::Button), 3));
  QPainterPath path;
  path.addRoundedRect(QRectF(m_shape.body.left, m_shape.body.top, m_shape.body.Width(), m_shape.body.Height()),
                      kBalloonRadiusX, kBalloonRadiusY);
  p.drawPath(path);
  if (m_fixedSize.width() || m_fixedSize.height())
    return;
  // When the tip is below the anchor its tail is on top, so the content starts lower by the tail's
  // height.
  const int top = kBalloonRadiusY + (m_shape.placedBelow ? kBalloonTailHeight : 0);
  int left = kBalloonRadiusX;
  if (i_HasIcon()) {
    m_icon.paint(&p, QRect(QPoint(kBalloonRadiusX, top), m_iconSize));
    left += m_iconSize.width() + kBalloonIconGap;
  }
  p.setPen(palette().color(QPalette::ToolTipText));
  // Drawn without flags, just as i_ContentSize measures it, so the line breaks match the space
  // reserved.
  p.drawText(QRect(left, top, width() - left, height() - top), 0, m_text);
}
