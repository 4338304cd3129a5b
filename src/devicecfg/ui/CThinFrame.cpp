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
  return true;
}

QWidget* CThinFrame::i_Child() const
{
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o))
      return w;
  return nullptr;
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
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(r.adjusted(0, 0, -1, -1));
}
