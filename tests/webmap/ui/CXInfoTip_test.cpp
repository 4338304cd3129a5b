// The tip windows: the balloon tip's box styles and invalid styles, and the
// tool tip window with its registered tools.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "CMyPopupMenuTipWnd.h"
#include "CXInfoTip.h"
#include "uiTestApp.h"

TEST(TipWindows, BoxStylesAndInvalidStyles)
{
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect anchor(area.center().x(), area.center().y(), 40, 20);
  QCursor::setPos(area.topLeft() + QPoint(1, 1));
  CMyPopupMenuTipWnd tip;
  tip.SetText("  Hello tip  ");
  EXPECT_EQ(tip.GetText(), "Hello tip");
  tip.SetStyle(6);
  ASSERT_TRUE(tip.Show(nullptr, anchor, true));
  EXPECT_TRUE(tip.isVisible());
  // Style 6 stands 3 pixels above the anchor, centred on it, without tail.
  EXPECT_EQ(tip.geometry().bottom() + 1, anchor.top() - 3);
  EXPECT_EQ(tip.geometry().left(), anchor.left() + anchor.width() / 2);
  const int plain = tip.width();
  // The text decides the size (margins 3 and the shadow 4 around it).
  EXPECT_GT(plain, 6 + 4 + 20);
  tip.Hide();
  // Style 5 is the same with the icon; a bigger shadow grows the box.
  tip.SetStyle(5);
  tip.SetShadowSize(10);
  ASSERT_TRUE(tip.Show(nullptr, anchor, true));
  EXPECT_EQ(tip.width(), plain + 16 + 5 + 10 - 4);
  tip.Hide();
  // Style 4 with the mouse elsewhere stands 13 pixels below the anchor.
  tip.SetStyle(4);
  ASSERT_TRUE(tip.Show(nullptr, anchor, true));
  EXPECT_EQ(tip.geometry().top(), anchor.bottom() + 1 + 13);
  tip.Hide();
  // Outside 0..6 nothing shows; style 0 hides.
  tip.SetStyle(7);
  EXPECT_FALSE(tip.Show(nullptr, anchor, true));
  EXPECT_FALSE(tip.isVisible());
  tip.SetStyle(0);
  EXPECT_TRUE(tip.Show(nullptr, anchor, true));
  EXPECT_FALSE(tip.isVisible());
}

TEST(TipWindows, ToolTipShowsARegisteredToolsTextAtTheMouse)
{
  QWidget host;
  host.resize(300, 200);
  QWidget tool(&host), other(&host);
  CXInfoTip tip;
  ASSERT_TRUE(tip.Create(&host));
  tip.AddTool(&tool, "Tool text");
  EXPECT_EQ(tip.ToolCount(), 1);

  const QPoint at = QGuiApplication::primaryScreen()->availableGeometry().center();
  QCursor::setPos(at);
  // A move over a widget that is no tool shows nothing.
  QMouseEvent otherMove(QEvent::MouseMove, QPointF(5, 5), QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  tip.RelayEvent(&other, &otherMove);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  tip.RelayEvent(&tool, &move);
  ASSERT_TRUE(uitest::PumpUntil([&] { return tip.isVisible(); }));
  EXPECT_EQ(tip.GetText(), "Tool text");
  // The tail's tip is on the mouse.
  EXPECT_EQ(tip.pos() + QPoint(tip.Shape().tail[1].x, tip.Shape().tail[1].y), at);
  // A button press hides it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  tip.RelayEvent(&tool, &press);
  EXPECT_FALSE(tip.isVisible());
  // Shown again, it hides once the mouse has left the point.
  tip.Show("Asked", &at);
  ASSERT_TRUE(uitest::PumpUntil([&] { return tip.isVisible(); }));
  QCursor::setPos(at + QPoint(30, 0));
  EXPECT_TRUE(uitest::PumpUntil([&] { return !tip.isVisible(); }));
  tip.RemoveTool(&tool);
  EXPECT_EQ(tip.ToolCount(), 0);
}
