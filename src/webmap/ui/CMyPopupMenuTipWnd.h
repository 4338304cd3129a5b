// CMyPopupMenuTipWnd: the balloon tip window, a frameless top-most popup
// masked to a rounded body with a tail whose tip points at an anchor on the
// screen (balloonShape.h). It shows a short text with an icon, or, with a
// fixed content size, leaves its body to a child window. It hides when the
// mouse leaves the anchor or a button is pressed (checked every 200 ms) and
// when the application loses or gains activation.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "balloonShape.h"

class CMyPopupMenuTipWnd : public QWidget {
public:
  CMyPopupMenuTipWnd();
  ~CMyPopupMenuTipWnd() override;

  // Creates (with parent; another parent re-creates it), shapes and places
  // the tip, starts its timers; false for a style outside 0..6.
  virtual bool Show(QWidget* parent, const QRect& anchor, bool noDelay);
  virtual void Hide();
  // An empty icon leaves no icon space.
  void SetIcon(const QIcon& icon);
  void SetText(const QString& text) { m_text = text.trimmed(); }
  QString GetText() const { return m_text; }
  int GetStyle() const { return m_nStyle; }
  void SetStyle(int style) { m_nStyle = style; }

  QSize m_fixedSize;  // set before Show; (0, 0): the text decides
  const BalloonShape_S& Shape() const { return m_shape; }
  QRect Anchor() const { return m_anchor; }
  bool IsPlacedBelow() const { return m_shape.placedBelow; }

protected:
  void paintEvent(QPaintEvent* event) override;
  // The show timer's work (669), and the mouse (671) and key (673) checks.
  virtual void OnShowTimer();
  virtual void OnMouseCheck();
  virtual void OnKeyCheck();
  QSize i_ContentSize() const;

  QIcon m_icon;
  QSize m_iconSize{16, 16};
  QString m_text;
  int m_nStyle = 1;
  QRect m_anchor;
  BalloonShape_S m_shape;
  QPointer<QWidget> m_parent;
  QTimer m_showTimer, m_mouseTimer, m_keyTimer;
};
