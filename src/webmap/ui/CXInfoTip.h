// CXInfoTip: a tool tip window for several tool windows. Each registered
// tool has its tip text and icon; mouse events relayed from a tool show its
// tip after half a second as a balloon (balloonShape.h, xinfoTipShape) whose
// tail points at the mouse, and hide it on a button press. A shown tip also
// hides once the mouse has left the point it was asked for (checked every
// 300 ms).
#pragma once

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "balloonShape.h"

class QEvent;

class CXInfoTip : public QWidget {
public:
  CXInfoTip();
  ~CXInfoTip() override;

  // Makes the tip belong to parent (its window goes with it).
  bool Create(QWidget* parent);
  // Registers (or updates) a tool and its tip; RemoveTool forgets it.
  void AddTool(QWidget* tool, const QString& text, const QIcon& icon = QIcon());
  void RemoveTool(QWidget* tool);
  int ToolCount() const { return int(m_tools.size()); }
  // Shows the text after the delay with the tail at the point (screen
  // coordinates; null: the mouse position).
  void Show(const QString& text, const QPoint* point = nullptr);
  void Hide();
  void SetIcon(const QIcon& icon);
  // Mouse events of a tool: moves show its tip, button presses hide it.
  void RelayEvent(QWidget* tool, QEvent* event);

  QString GetText() const { return m_text; }
  QPoint GetPoint() const { return m_point; }
  const XInfoTipShape_S& Shape() const { return m_shape; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void OnShowTimer();   // timer 100
  void OnCheckTimer();  // timer 101

private:
  struct Tool_S {
    QString text;
    QIcon icon;
  };
  QHash<QWidget*, Tool_S> m_tools;
  QPointer<QWidget> m_parent;
  QString m_text;
  QIcon m_icon;
  QPoint m_point;
  XInfoTipShape_S m_shape;
  QTimer m_showTimer, m_checkTimer;
};
