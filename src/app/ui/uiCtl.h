// Making a window's controls: each takes its control id as object name (see
// uiUtil.h), and buttons and labels their text.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <type_traits>

#include "uiUtil.h"

template <typename W>
W* uiMakeCtl(QWidget* parent, int id, const QString& text = QString())
{
  W* w = new W(parent);
  uiSetCtlId(w, id);
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>)
    w->setText(text);
  return w;
}
