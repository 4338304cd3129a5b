// A thin frame that takes the place of a hosted widget inside a dialog or
// pane: it sizes the widget to its own inside, passes the focus on, and draws
// a 2-pixel border in the palette's colours around it.
#pragma once

#include <QWidget>

class CThinFrame : public QWidget {
public:
  explicit CThinFrame(QWidget* parent = nullptr);
  // Takes the hosted widget's place in its parent (name, geometry) and makes
  // it its child; false when the widget has no parent (nothing changes).
  bool ReplaceControl(QWidget* hosted);
  static constexpr int kBorder = 2;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* i_Child() const;
};
