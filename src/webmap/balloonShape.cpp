/*
 * Computes the outline and screen position of tip windows with integer arithmetic alone and keeps
 * no state. For the tailed balloon the order of calls matters: balloonCalcRegion picks the tail's
 * side from the tip point and the monitor, then balloonWindowPos reads those flags and the size to
 * bring the tail's tip back to the anchor. The rectangle styles get size and position in one call.
 * The tool tip's shape takes no monitor, so its tail stays at the lower right.
 */
#include "balloonShape.h"

#include <algorithm>

namespace {

// The body round the content: the corner radii on every side, and the icon
// beside the text with its gap.
void BodySize(int contentCx, int contentCy, int iconCx, int iconCy, int& w, int& h)
{
  w = contentCx + 2 * kBalloonRadiusX;
  h = contentCy + 2 * kBalloonRadiusY;
  // An icon counts only if both its sizes are positive. Content 100 x 40 with an icon 32 x 32
  // gives 161 x 60: the icon widens the body by 37, and its height gets no radius added.
  if (iconCx > 0 && iconCy > 0) {
    w += iconCx + kBalloonIconGap;
    h = std::max(h, iconCy);
  }
}

}  // namespace

BalloonShape_S balloonCalcRegion(int contentCx, int contentCy, int iconCx, int iconCy, BalloonPt_S p,
                                 const BalloonRect_S& monitor)
{
  BalloonShape_S s;
  int w = 0, h = 0;
  BodySize(contentCx, contentCy, iconCx, iconCy, w, h);
  s.body = {0, 0, w, h};
  s.tail[0] = {w - kBalloonRadiusX, h - kBalloonRadiusY};
  s.tail[1] = {w - kBalloonRadiusX, h - kBalloonRadiusY + kBalloonTailHeight};
  s.tail[2] = {w - kBalloonRadiusX - kBalloonTailWidth, h - kBalloonRadiusY};
  s.cx = w;
  s.cy = h + kBalloonTailHeight;
  if (p.x - w < monitor.left) {
    s.placedLeft = true;
    for (int i = 0; i < 3; ++i)
      s.tail[i].x = i == 2 ? kBalloonRadiusX + kBalloonTailWidth : kBalloonRadiusX;
  }
  if (p.y - h - 2 * kBalloonRadiusY < monitor.top) {
    s.placedBelow = true;
    s.tail[0].y = kBalloonRadiusY;
    s.tail[1].y = kBalloonRadiusY - kBalloonTailHeight;
    s.tail[2].y = kBalloonRadiusY;
    // The flipped tail has y values 10, -40 and 10. Window coordinates start at 0, so tail and
    // body both move down by 50, which leaves the tip at y 10.
    for (BalloonPt_S& t : s.tail)
      t.y += kBalloonTailHeight;
    s.body.top += kBalloonTailHeight;
    s.body.bottom += kBalloonTailHeight;
  }
  return s;
}

BalloonPt_S balloonTipPoint(const BalloonRect_S& a)
{
  return {std::min(a.left, a.right) + 6, std::min(a.top, a.bottom) + 6};
}

BalloonPt_S balloonWindowPos(const BalloonRect_S& a, const BalloonShape_S& s)
{
  BalloonPt_S p = balloonTipPoint(a);
  const int aw = a.right > a.left ? a.right - a.left : a.left - a.right;
  const int ah = a.bottom > a.top ? a.bottom - a.top : a.top - a.bottom;
  if (s.placedLeft)
    p.x += aw + s.cx - 36;
  if (s.placedBelow)
    p.y += ah + s.cy - 36;
  // Without flips the tip sits at (cx - 12, cy - 10) in the window, so this puts it exactly on
  // balloonTipPoint. With placedLeft the cx terms cancel and the tip lands 6 pixels inside the
  // anchor's right edge.
  return {p.x + 12 - s.cx, p.y + 10 - s.cy};
}

TipRectPlace_S tipRectPlace(int style, int contentCx, int contentCy, int iconCx, int iconCy, int shadow,
                            const BalloonRect_S& a, BalloonPt_S cursor, int cursorHeight,
                            const BalloonRect_S& monitor)
{
  TipRectPlace_S r;
  int w = contentCx + 2 * kTipRectMarginX;
  int h = contentCy + 2 * kTipRectMarginY;
  if ((style == 3 || style == 5) && iconCx > 0 && iconCy > 0) {
    w += iconCx + kBalloonIconGap;
    h = std::max(h, iconCy + 2 * kTipRectMarginY);
  }
  const int s = shadow < 0 ? kTipDefaultShadow : shadow;
  r.cx = w + s;
  r.cy = h + s;
  const bool inside = cursor.x >= a.left && cursor.x < a.right && cursor.y >= a.top && cursor.y < a.bottom;
  int x = (a.left + a.right) / 2;
  int y;
  if (style == 3 || style == 4) {
    if (inside) {
      x = cursor.x;
      y = std::max(cursor.y + cursorHeight, a.bottom);
    } else {
      y = a.bottom + kTipRectOffset;
    }
    // For styles 3 and 4 placedBelow records the flip, which here puts the box above the anchor.
    if (y + r.cy > monitor.bottom) {
      r.placedBelow = true;
      y = a.top - 3 - r.cy;
    }
  } else {
    y = a.top - 3 - r.cy;
    if (y < monitor.top) {
      r.placedBelow = true;
      y = a.bottom + kTipRectOffset;
    }
  }
  if (x + r.cx > monitor.right) {
    r.placedLeft = true;
    x -= r.cx;
  }
  // The outer max wins, so a box larger than the monitor keeps its left and top edges in view.
  r.x = std::max(monitor.left, std::min(x, monitor.right - r.cx));
  r.y = std::max(monitor.top, std::min(y, monitor.bottom - r.cy));
  return r;
}

XInfoTipShape_S xinfoTipShape(int contentCx, int contentCy, int iconCx, int iconCy)
{
  XInfoTipShape_S s;
  int w = 0, h = 0;
  BodySize(contentCx, contentCy, iconCx, iconCy, w, h);
  s.body = {0, 0, w, h};
  s.tail[0] = {w - kBalloonRadiusX, h - kBalloonRadiusY};
  s.tail[1] = {w - kBalloonRadiusX, h + 15};
  s.tail[2] = {w - kBalloonRadiusX - kBalloonTailWidth, h - kBalloonRadiusY};
  s.cx = w;
  s.cy = h + 15;
  return s;
}
