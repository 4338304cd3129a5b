#include "CTabPageWnds.h"

CTabPageWnds::CTabPageWnds(QWidget* parent) : QTabWidget(parent)
{
  // After the change, so a page that refuses the focus leaves it alone.
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    if (QWidget* page = widget(index))
      page->setFocus(Qt::TabFocusReason);
  });
}

int CTabPageWnds::InsertPage(QWidget* page, const QString& title)
{
  if (!page)
    return -1;
  return addTab(page, title);
}
