#include "CThinFrame.h"

#include <QPainter>
#include <QResizeEvent>

CThinFrame::CThinFrame(QWidget* parent) : QWidget(parent)
{
  setFocusPolicy(Qt::StrongFocus);
  setContentsMargins(kBorder, kBorder, kBorder, kBorder);
}

bool CThinFrame::ReplaceControl(QWidget* hosted)
{
  if (!hosted || !hosted->parentWidget())
    return false;
  setParent(hosted->parentWidget());
  setObjectName(hosted->objectName());
  hosted->setParent(this);
  hosted->move(kBorder, kBorder);
  hosted->show();
  updateGeometry();
  return true;
}

QWidget* CThinFrame::i_Child() const
{
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o))
      return w;
  return nullptr;
}

// The hosted widget's own needs and the border: a tab or a layout that holds
// the frame then gives the widget its whole page.
QSize CThinFrame::sizeHint() const
{
  QWidget* child = i_Child();
  return child ? child->sizeHint().grownBy(contentsMargins()) : QWidget::sizeHint();
}

QSize CThinFrame::minimumSizeHint() const
{
  QWidget* child = i_Child();
  return child ? child->minimumSizeHint().grownBy(contentsMargins()) : QWidget::minimumSizeHint();
}

void CThinFrame::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  if (QWidget* child = i_Child())
    child->setGeometry(contentsRect());
}

void CThinFrame::focusInEvent(QFocusEvent* event)
{
  if (QWidget* child = i_Child())
    child->setFocus();
  else
    QWidget::focusInEvent(event);
}

void CThinFrame::paintEvent(QPaintEvent*)
{
  // No fill of its own: a fill from the palette ignores the skin, which sets
  // the texts' colour for its own background.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
