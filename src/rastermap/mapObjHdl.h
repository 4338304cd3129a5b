// The map object handlers: one small class per kind of project object that
// draws, labels, hit-tests and describes one record for a map window. POIs
// and placemarks (user type 9), track points (10) and lines (11) have one;
// other records get none and are skipped by every caller. A handler lives
// for one call: qelObjHdlPtr_C makes it for a record and deletes it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "kyGeo.h"
#include "kyWStr.h"

class MapInfoPopup_I;
class MapView_I;
class QPainter;
class qelLine_C;
class qelMap_C;
class qelObj_C;
class qelPOI_C;
class qelWayPoint_C;

// Label colours.
constexpr QRgb kLabelNormal = 0xFF000080;  // dark blue (COLORREF 0x800000)
constexpr QRgb kLabelHover = 0xFF800000;   // dark red (COLORREF 0x000080)

class qelObjHdl_V {
public:
  explicit qelObjHdl_V(qelObj_C* obj) : m_obj(obj) {}
  virtual ~qelObjHdl_V() = default;
  virtual void GetName(kyWStr_C& name) const = 0;
  virtual qelMap_C* GetLayer() const = 0;
  virtual bool DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index, QColor colour) = 0;
  virtual bool Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary) = 0;
  virtual bool MoveBy(MapView_I& view, QPoint delta) = 0;
  virtual void ShowInfoPopup(MapView_I& view, MapInfoPopup_I& popup) = 0;
  virtual void FillInfoPopup(MapInfoPopup_I& popup) = 0;
  // The distance in pixels from the point, -1 for no hit. The box is a
  // pick rectangle whose right and bottom edges lie outside it.
  virtual double HitTest(MapView_I& view, const QRect& box, QPoint point) = 0;
  qelObj_C* GetObject() const { return m_obj; }

protected:
  qelObj_C* m_obj;
};

class qelPOIHdl_C : public qelObjHdl_V {
public:
  explicit qelPOIHdl_C(qelObj_C* obj);
  void GetName(kyWStr_C& name) const override;
  qelMap_C* GetLayer() const override;
  bool DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index, QColor colour) override;
  bool Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary) override;
  bool MoveBy(MapView_I& view, QPoint delta) override;
  void ShowInfoPopup(MapView_I& view, MapInfoPopup_I& popup) override;
  void FillInfoPopup(MapInfoPopup_I& popup) override;
  double HitTest(MapView_I& view, const QRect& box, QPoint point) override;
  virtual void GetIconName(kyWStr_C& name) const;

private:
  qelPOI_C* POI() const;
  // POIs of the view's own (non-global) map are not drawn by position.
  bool OwnMapRule(const MapView_I& view) const;
};

class qelLineHdl_C : public qelObjHdl_V {
public:
  explicit qelLineHdl_C(qelObj_C* obj) : qelObjHdl_V(obj) {}
  void GetName(kyWStr_C& name) const override;
  qelMap_C* GetLayer() const override;
  bool DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index, QColor colour) override;
  bool Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary) override;
  bool MoveBy(MapView_I&, QPoint) override { return false; }
  void ShowInfoPopup(MapView_I& view, MapInfoPopup_I& popup) override;
  void FillInfoPopup(MapInfoPopup_I& popup) override;
  double HitTest(MapView_I& view, const QRect& box, QPoint point) override;
  bool DrawSegments(MapView_I& view, QPainter& p, QColor colour, int width, int penStyle, bool selected);
  // The line's track point shown at the zoom nearest to the point, within
  // the box's width of it; null when none.
  qelWayPoint_C* PickPointAt(MapView_I& view, const QRect& box, QPoint point);

private:
  qelLine_C* Line() const;
  // The line's points shown at the view's zoom, each step the short way
  // round from its first, and the turns of the globe (multiples of 360
  // degrees to add) at which the view shows them; false when nothing of it
  // is in view.
  bool i_ShownChain(MapView_I& view, std::vector<kyGeoPoint_S>& chain, std::vector<double>& turns);
};

class qelWayPointHdl_C : public qelObjHdl_V {
public:
  explicit qelWayPointHdl_C(qelObj_C* obj) : qelObjHdl_V(obj) {}
  void GetName(kyWStr_C& name) const override;
  qelMap_C* GetLayer() const override;
  bool DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index, QColor colour) override;
  bool Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary) override;
  bool MoveBy(MapView_I&, QPoint) override { return true; }
  void ShowInfoPopup(MapView_I&, MapInfoPopup_I&) override {}
  void FillInfoPopup(MapInfoPopup_I&) override {}
  double HitTest(MapView_I& view, const QRect& box, QPoint point) override;

private:
  qelWayPoint_C* Point() const;
};

// The handler of a record by its user type; empty for other types.
class qelObjHdlPtr_C {
public:
  explicit qelObjHdlPtr_C(qelObj_C* obj);
  qelObjHdl_V* operator->() const { return m_hdl.get(); }
  qelObjHdl_V* get() const { return m_hdl.get(); }
  explicit operator bool() const { return m_hdl != nullptr; }

private:
  std::unique_ptr<qelObjHdl_V> m_hdl;
};

double i_PixelDist(QPoint a, QPoint b);
double i_PointSegDist(QPoint a, QPoint b, QPoint p);
uint32_t i_SwapRedBlue(uint32_t colour);
// The pen of a line style's pattern (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none).
Qt::PenStyle mapPenStyle(int pattern);

// A label with a one-pixel halo: the text eight times in the halo colour
// around its place, then once in its colour. The anchor moves by the offset
// index (0..3) in both directions. Texts are drawn as they stand: an "&"
// shows as an ampersand.
void mapDrawHaloText(QPainter& p, const QFont& font, QPoint anchor, const QString& text, int index, QColor colour,
                     QColor halo);
// The selection icon drawn under a selected POI (24 x 24).
const QImage& mapSelectionIcon();
