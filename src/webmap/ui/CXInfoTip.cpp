/*
 * Shows a balloon tip whose outline is the window's mask, with two timers that drive its life.
 * Show stores text and point and starts the first; when it fires, OnShowTimer measures the text,
 * shapes and places the window and starts the second, which hides the tip once the cursor has left
 * the point. Tools are served through RelayEvent; no event filter is installed here, so the owner
 * must pass their mouse events on. The window has no parent widget, so it is not deleted with the
 * one given to Create.
 */
#include "CXInfoTip.h"

#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

namespace {
constexpr QSize kIconSize(16, 16);
}  // namespace

CXInfoTip::CXInfoTip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
  setObjectName(QStringLiteral("xInfoTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  m_showTimer.setSingleShot(true);
  connect(&m_showTimer, &QTimer::timeout, this, [this] { OnShowTimer(); });
  connect(&m_checkTimer, &QTimer::timeout, this, [this] { OnCheckTimer(); });
}

CXInfoTip::~CXInfoTip() = default;

bool CXInfoTip::Create(QWidget* parent)
{
  m_parent = parent;
  if (parent)
    connect(parent, &QObject::destroyed, this, [this] { Hide(); });
  return true;
}

void CXInfoTip::AddTool(QWidget* tool, const QString& text, const QIcon& icon)
{
  if (!tool)
    return;
  // Adding a tool again replaces its text and icon without a second connection. The entry goes
  // with the tool, so no pointer to a deleted widget stays behind.
  if (!m_tools.contains(tool))
    connect(tool, &QObject::destroyed, this, [this, tool] { m_tools.remove(tool); });
  m_tools.insert(tool, {text, icon});
}

void CXInfoTip::RemoveTool(QWidget* tool) { m_tools.remove(tool); }

void CXInfoTip::SetIcon(const QIcon& icon) { m_icon = icon; }

void CXInfoTip::Show(const QString& text, const QPoint* point)
{
  m_text = text;
  m_point = point ? *point : QCursor::pos();
  // Starting a running timer restarts it, so the 500 ms count from the last call.
  m_showTimer.start(500);
}

void CXInfoTip::Hide()
{
  m_showTimer.stop();
  m_checkTimer.stop();
  hide();
}

void CXInfoTip::OnShowTimer()
{
  // Measured with the same flags, 0, that paintEvent draws with; if they differed, the text could
  // fail to fit the shape.
  const QSize text = fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), 0, m_text).size();
  const bool icon = !m_icon.isNull();
  m_shape = xinfoTipShape(text.width(), text.height(), icon ? kIconSize.width() : 0, icon ? kIconSize.height() : 0);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, m_shape.body.Width(), m_shape.body.Height()), kBalloonRadiusX, kBalloonRadiusY);
  QPolygon tail;
  for (const BalloonPt_S& p : m_shape.tail)
    tail << QPoint(p.x, p.y);
  setMask(QRegion(path.toFillPolygon().toPolygon()) | QRegion(tail));
  // The tail's tip lands on the point.
  setGeometry(m_point.x() - m_shape.tail[1].x, m_point.y() - m_shape.tail[1].y, m_shape.cx, m_shape.cy);
  show();
  update();
  m_checkTimer.start(300);
}

void CXInfoTip::OnCheckTimer()
{
  if (QCursor::pos() != m_point)
    Hide();
}

void CXInfoTip::RelayEvent(QWidget* tool, QEvent* event)
{
  if (!event)
    return;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      Hide();
      break;
    case QEvent::MouseMove: {
      auto it = m_tools.constFind(tool);
      if (it == m_tools.constEnd())
        break;
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      // Without this test each repeated move event at the same place would hide the tip and start
      // the delay again.
      if (isVisible() && at == m_point && m_text == it->text)
        break;
      Hide();
      m_icon = it->icon;
      Show(it->text, &at);
      break;
    }
    default:
      break;
  }
}

void CXInfoTip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, m_shape.body.Width(), m_shape.body.Height()), kBalloonRadiusX, kBalloonRadiusY);
  // The wide line goes first and the thin one over it, which leaves a border on both sides of the
  // thin line.
  p.setPen(QPen(palette().color(QPalette::Button), 3));
  p.drawPath(path);
  p.setPen(QPen(palette().color(QPalette::Text), 1));
  p.drawPath(path);
  int left = kBalloonRadiusX;
  if (!m_icon.isNull()) {
    m_icon.paint(&p, QRect(QPoint(kBalloonRadiusX, kBalloonRadiusY), kIconSize));
    left += kIconSize.width() + kBalloonIconGap;
  }
  p.setPen(palette().color(QPalette::Text));
  p.drawText(QRect(left, kBalloonRadiusY, width() - left, height() - kBalloonRadiusY), 0, m_text);
}
