#include "uiTabPane.h"

void TabPaneLink_C::Attach(QWidget* pane, QTabWidget* tabs, std::function<void()> onFront)
{
  QObject::disconnect(m_connection);
  m_pane = pane;
  m_tabs = tabs;
  if (tabs && onFront)
    m_connection = QObject::connect(tabs, &QTabWidget::currentChanged, pane, [this, onFront = std::move(onFront)] {
      if (IsFront())
        onFront();
    });
}
