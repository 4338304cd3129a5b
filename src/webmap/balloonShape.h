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

// The rectangle styles (3 to 6 of the balloon tip): a box with a shadow,
// placed at the mouse (3, 4: below the cursor's picture) or above the anchor
// (5, 6). A box that would leave the monitor on the right is placed left of
// its point, one that would leave it at the bottom (3, 4) or the top (5, 6)
// goes to the other side of the anchor; the result is kept inside the area.
constexpr int kTipRectMarginX = 3;
constexpr int kTipRectMarginY = 2;
constexpr int kTipRectOffset = 13;
constexpr int kTipDefaultShadow = 4;

struct TipRectPlace_S {
  int x = 0, y = 0, cx = 0, cy = 0;  // the window
  bool placedLeft = false;
  bool placedBelow = false;
};

// cursor: the mouse position and the height of its picture.
TipRectPlace_S tipRectPlace(int style, int contentCx, int contentCy, int iconCx, int iconCy, int shadow,
                            const BalloonRect_S& anchor, BalloonPt_S cursor, int cursorHeight,
                            const BalloonRect_S& monitor);

// The tool tip's balloon (CXInfoTip): body grown by 12 x 10 around the
// content, the icon and a gap of 5 left of the text, and a tail of 25
// pixels down at the right whose tip is at (w - 12, h + 15).
struct XInfoTipShape_S {
  int cx = 0, cy = 0;  // window size (body plus tail)
  BalloonRect_S body;
  BalloonPt_S tail[3];
};
XInfoTipShape_S xinfoTipShape(int contentCx, int contentCy, int iconCx, int iconCy);
