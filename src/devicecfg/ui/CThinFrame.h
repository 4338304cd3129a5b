// A thin frame that takes the place of a hosted widget inside a dialog or
// pane: it sizes the widget to its own inside, asks for the room the widget
// needs, passes the focus on, and draws a border in the palette's colours
// around it. The inside is left to the background the frame stands on, which
// the skin chose along with the colour of the widget's texts.
#pragma once

#include <QWidget>

class CThinFrame : public QWidget {
public:
  explicit CThinFrame(QWidget* parent = nullptr);
  // Takes the hosted widget's place in its parent (name, geometry) and makes
  // it its child; false when the widget has no parent (nothing changes).
  bool ReplaceControl(QWidget* hosted);
  static constexpr int kBorder = 2;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* i_Child() const;
};
