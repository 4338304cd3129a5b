// CMyPopupMenuTipWnd: the balloon tip window, a frameless top-most popup
// masked to a rounded body with a tail whose tip points at an anchor on the
// screen (balloonShape.h). It shows a short text with an icon, or, with a
// fixed content size, leaves its body to a child window. Styles 1 and 2 are
// the balloon with and without icon; 3 to 6 a box with a shadow at the mouse
// (3, 4) or above the anchor (5, 6), with and without icon. It hides when the
// mouse leaves the anchor or a button is pressed (checked every 200 ms) and
// when the application loses or gains activation.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPainter;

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
  // The shadow of the box styles; negative: the default size.
  int GetShadowSize() const { return m_nShadowSize; }
  void SetShadowSize(int size);
  bool IsPlacedLeft() const { return m_bRectStyle ? m_rectPlace.placedLeft : m_shape.placedLeft; }

  QSize m_fixedSize{0, 0};  // set before Show; (0, 0): the text decides
  const BalloonShape_S& Shape() const { return m_shape; }
  QRect Anchor() const { return m_anchor; }
  bool IsPlacedBelow() const { return m_bRectStyle ? m_rectPlace.placedBelow : m_shape.placedBelow; }

protected:
  void paintEvent(QPaintEvent* event) override;
  // The show timer's work (669), and the mouse (671) and key (673) checks.
  virtual void OnShowTimer();
  virtual void OnMouseCheck();
  virtual void OnKeyCheck();
  QSize i_ContentSize() const;
  bool i_HasIcon() const;
  void i_PlaceBalloon(const QRect& anchor, const QRect& area);
  void i_PlaceRect(const QRect& anchor, const QRect& area);
  void i_PaintRect(QPainter& p);

  QIcon m_icon;
  QSize m_iconSize{16, 16};
  QString m_text;
  int m_nStyle = 1;
  int m_nShadowSize = -1;
  bool m_bRectStyle = false;  // the last Show placed a box style
  TipRectPlace_S m_rectPlace;
  QRect m_anchor;
  BalloonShape_S m_shape;
  QPointer<QWidget> m_parent;
  QTimer m_showTimer, m_mouseTimer, m_keyTimer;
};
