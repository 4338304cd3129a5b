// The balloon's shape and place.
#include <gtest/gtest.h>

#include "balloonShape.h"

namespace {
const BalloonRect_S kScreen{0, 0, 1920, 1080};
}

TEST(BalloonShape, FixedContentAboveLeftOfTheAnchor)
{
  const BalloonPt_S p{800, 600};
  const BalloonRect_S anchor{p.x - 8, p.y - 8, p.x + 8, p.y + 8};
  const BalloonShape_S s = balloonCalcRegion(200, 100, 0, 0, balloonTipPoint(anchor), kScreen);
  EXPECT_EQ(s.cx, 224);
  EXPECT_EQ(s.cy, 170);
  EXPECT_EQ(s.body.Height(), 120);
  EXPECT_FALSE(s.placedLeft || s.placedBelow);
  // The tail's tip lands on (p.x - 2, p.y - 2).
  const BalloonPt_S pos = balloonWindowPos(anchor, s);
  EXPECT_EQ(pos.x + s.tail[1].x, p.x - 2);
  EXPECT_EQ(pos.y + s.tail[1].y, p.y - 2);
  // An icon widens the body by its width and the gap.
  EXPECT_EQ(balloonCalcRegion(200, 100, 16, 16, balloonTipPoint(anchor), kScreen).cx, 224 + 21);
}

TEST(BalloonShape, EdgesOfTheMonitorMoveTheTail)
{
  // Near the left edge the tail goes left; near the top it goes to the top
  // and the shape moves 50 pixels down.
  const BalloonShape_S left = balloonCalcRegion(200, 100, 0, 0, {100, 600}, kScreen);
  EXPECT_TRUE(left.placedLeft);
  EXPECT_FALSE(left.placedBelow);
  EXPECT_EQ(left.tail[1], (BalloonPt_S{12, 160}));
  EXPECT_EQ(left.tail[2], (BalloonPt_S{37, 110}));
  const BalloonShape_S top = balloonCalcRegion(200, 100, 0, 0, {800, 100}, kScreen);
  EXPECT_TRUE(top.placedBelow);
  EXPECT_EQ(top.body.top, 50);
  EXPECT_EQ(top.tail[0], (BalloonPt_S{212, 60}));
  EXPECT_EQ(top.tail[1], (BalloonPt_S{212, 10}));
  // Placed below, the tail points up at the anchor's tip point.
  const BalloonRect_S anchor{792, 92, 808, 108};
  const BalloonShape_S s = balloonCalcRegion(200, 100, 0, 0, balloonTipPoint(anchor), kScreen);
  const BalloonPt_S pos = balloonWindowPos(anchor, s);
  EXPECT_EQ(pos.x + s.tail[1].x, anchor.left + 6);
  EXPECT_EQ(pos.y + s.tail[1].y, anchor.top + 6);
}

TEST(BalloonShape, BoxStylesStandAtTheMouseOrAboveTheAnchor)
{
  // Content 100 x 20, shadow 4: the box is 110 x 28 (margins 3 and 2); with
  // an icon (styles 3 and 5) 16 + 5 wider.
  const BalloonRect_S anchor{500, 500, 540, 520};
  struct Case {
    int style;
    BalloonPt_S cursor;
    BalloonRect_S monitor;
    int x, y, cx;
    bool left, below;
  } cases[] = {
      {4, {510, 505}, kScreen, 510, 525, 110, false, false},   // below the cursor's picture
      {4, {100, 100}, kScreen, 520, 533, 110, false, false},   // cursor elsewhere: anchor bottom + 13
      {3, {100, 100}, kScreen, 520, 533, 131, false, false},   // with the icon
      {6, {100, 100}, kScreen, 520, 469, 110, false, false},   // 3 pixels above the anchor
      {5, {100, 100}, kScreen, 520, 469, 131, false, false},
      {6, {100, 100}, {0, 490, 1920, 1080}, 520, 533, 110, false, true},  // no room above
      {4, {100, 100}, {0, 0, 1920, 540}, 520, 469, 110, false, true},     // no room below
      {4, {100, 100}, {0, 0, 600, 1080}, 410, 533, 110, true, false},     // no room on the right
  };
  for (const Case& c : cases) {
    const TipRectPlace_S r = tipRectPlace(c.style, 100, 20, 16, 16, -1, anchor, c.cursor, 20, c.monitor);
    SCOPED_TRACE(c.style);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.cx, c.cx);
    EXPECT_EQ(r.cy, 28);
    EXPECT_EQ(r.placedLeft, c.left);
    EXPECT_EQ(r.placedBelow, c.below);
  }
  // A set shadow size replaces the default.
  EXPECT_EQ(tipRectPlace(4, 100, 20, 0, 0, 0, anchor, {0, 0}, 20, kScreen).cx, 106);
}

TEST(BalloonShape, ToolTipBalloonHasItsShortTailDownAtTheRight)
{
  const XInfoTipShape_S s = xinfoTipShape(100, 20, 0, 0);
  EXPECT_EQ(s.body.Width(), 124);
  EXPECT_EQ(s.body.Height(), 40);
  EXPECT_EQ(s.cy, 55);
  EXPECT_EQ(s.tail[0], (BalloonPt_S{112, 30}));
  EXPECT_EQ(s.tail[1], (BalloonPt_S{112, 55}));
  EXPECT_EQ(s.tail[2], (BalloonPt_S{87, 30}));
  // The icon widens the body; a tall icon makes it at least as high.
  const XInfoTipShape_S i = xinfoTipShape(100, 5, 16, 32);
  EXPECT_EQ(i.body.Width(), 145);
  EXPECT_EQ(i.body.Height(), 32);
}
