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
