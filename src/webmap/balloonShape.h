// The shape and place of the balloon tip window: a rounded body (corner
// ellipse 12 x 10) with a tail 25 wide and 50 high whose tip points at the
// anchor. Pure functions of sizes and the monitor's work area; the window
// (src/webmap/ui/CMyPopupMenuTipWnd) masks itself with the result.
#pragma once

struct BalloonPt_S {
  int x = 0;
  int y = 0;
  bool operator==(const BalloonPt_S&) const = default;
};

struct BalloonRect_S {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct BalloonShape_S {
  int cx = 0, cy = 0;            // window size
  BalloonRect_S body;            // the rounded body, in window coordinates
  BalloonPt_S tail[3];           // the tail's corners; tail[1] is the tip
  bool placedLeft = false;       // tail on the left side
  bool placedBelow = false;      // tail at the top, body 50 pixels lower
};

constexpr int kBalloonRadiusX = 12;
constexpr int kBalloonRadiusY = 10;
constexpr int kBalloonTailWidth = 25;
constexpr int kBalloonTailHeight = 50;
constexpr int kBalloonIconGap = 5;

// The balloon styles' region for a content size (icon size 0 x 0: none),
// the tip position p and the monitor area.
BalloonShape_S balloonCalcRegion(int contentCx, int contentCy, int iconCx, int iconCy, BalloonPt_S p,
                                 const BalloonRect_S& monitor);
// The tip position for an anchor rectangle (normalised) and the window's
// top-left corner for the shape.
BalloonPt_S balloonTipPoint(const BalloonRect_S& anchor);
BalloonPt_S balloonWindowPos(const BalloonRect_S& anchor, const BalloonShape_S& shape);
