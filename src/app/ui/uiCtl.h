// Making a window's controls: each takes its control id as object name (see
// uiUtil.h), and buttons and labels their text.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStyle>
#include <QString>
#include <QWidget>

#include <type_traits>

#include "uiStrings.h"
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

// A label with its control id showing the string table's text.
inline QLabel* uiMakeLabel(QWidget* parent, int id, unsigned textId)
{
  return uiMakeCtl<QLabel>(parent, id, uiLoadString(textId));
}

// A button with its control id showing one of the style's standard icons,
// and the string table's text as its tooltip (0: none).
template <typename B>
B* uiMakeIconButton(QWidget* parent, int id, QStyle::StandardPixmap icon, unsigned tipId = 0)
{
  B* b = uiMakeCtl<B>(parent, id);
  b->setIcon(parent->style()->standardIcon(icon));
  if (tipId)
    b->setToolTip(uiLoadString(tipId));
  return b;
}
