// A stand-in for the Google Maps JavaScript API for map pages in tests: it
// records what the page draws (window.__gm.markers, .lines), the program's
// calls of the page functions (window.__gm.calls, each [name, args...]) and
// plays the user (window.__gm.clickMarker(id), .clickLine(id)). Serve it at
// the API address the page loads (for instance with loopback::HttpServer)
// and point the "GoogleMapApiUrl" setting there.
#pragma once

#include <string>

namespace gmapstub {

// Returns JavaScript that puts a fake google.maps into the page, with window.__gm as the record
// its parts share. Each Marker and Polyline adds itself to a list there when constructed and stays
// in it; setMap(null) only clears its map, after which summary, clickMarker and clickLine pass
// over it. Handlers given to event.addListener are kept on the object itself, and a click or a
// setMapTypeId calls them directly, before it returns. Last, the listed page functions are wrapped
// so that their calls are recorded, and the function named by the callback parameter is scheduled
// to start the page.
inline std::string Script()
{
  // The script must run after the page has defined the listed functions: each wrapper keeps the
  // function found at that moment, and one assigned later replaces the wrapper and goes
  // unrecorded. A name the page lacks gets a wrapper that only records. An object holds one
  // handler per event name, so a second addListener for 'click' replaces the first, and remove()
  // does nothing. clickLine counts live lines only: with the first of three removed, clickLine(0)
  // hits the second, and an index past the end throws. A source ending in ?callback=init runs
  // window.init from a timer, once this script has finished.
  return R"JS(
(function () {
  var gm = window.__gm = { markers: [], lines: [], calls: [], maps: 0 };
  function LatLng(lat, lng) { this._lat = +lat; this._lng = +lng; }
  LatLng.prototype.lat = function () { return this._lat; };
  LatLng.prototype.lng = function () { return this._lng; };
  function Listeners() { this.handlers = {}; }
  function on(obj, name, fn) { (obj.__h = obj.__h || {})[name] = fn; return { remove: function () {} }; }
  function fire(obj, name, arg) { if (obj.__h && obj.__h[name]) obj.__h[name](arg); }
  function MVCArray(items) { this.items = items || []; }
  MVCArray.prototype.getLength = function () { return this.items.length; };
  MVCArray.prototype.getAt = function (i) { return this.items[i]; };
  function Map(el, opt) { gm.maps++; this.opt = opt; this.center = opt.center; this.zoom = opt.zoom; this.type = opt.mapTypeId; }
  Map.prototype.getCenter = function () { return this.center; };
  Map.prototype.setCenter = function (c) { this.center = c; };
  Map.prototype.panTo = function (c) { this.center = c; };
  Map.prototype.getZoom = function () { return this.zoom; };
  Map.prototype.setZoom = function (z) { this.zoom = z; };
  Map.prototype.fitBounds = function (b) { gm.fitted = true; };
  Map.prototype.getMapTypeId = function () { return this.type; };
  Map.prototype.setMapTypeId = function (t) { this.type = t; fire(this, 'maptypeid_changed'); };
  function Marker(opt) { this.opt = opt; this.pos = opt.position; this.map = opt.map; gm.markers.push(this); }
  Marker.prototype.getPosition = function () { return this.pos; };
  Marker.prototype.setPosition = function (p) { this.pos = p; };
  Marker.prototype.setMap = function (m) { this.map = m; };
  function Polyline(opt) { this.opt = opt; this.path = new MVCArray(opt.path); this.map = opt.map; gm.lines.push(this); }
  Polyline.prototype.getPath = function () { return this.path; };
  Polyline.prototype.setMap = function (m) { this.map = m; };
  function InfoWindow(opt) { this.content = opt && opt.content; }
  InfoWindow.prototype.setContent = function (c) { this.content = c; };
  InfoWindow.prototype.open = function () {};
  function LatLngBounds() { this.n = 0; }
  LatLngBounds.prototype.extend = function () { this.n++; };
  window.google = { maps: { Map: Map, Marker: Marker, Polyline: Polyline, InfoWindow: InfoWindow, LatLng: LatLng,
    LatLngBounds: LatLngBounds, event: { addListener: on, trigger: fire } } };
  function live(list) { return list.filter(function (o) { return o.map; }); }
  gm.summary = function () {
    return JSON.stringify({
      markers: live(gm.markers).map(function (m) { return [m.opt.title, m.pos.lat(), m.pos.lng()]; }),
      lines: live(gm.lines).map(function (l) { return l.path.items.length; }),
      calls: gm.calls });
  };
  gm.clickMarker = function (title) { live(gm.markers).forEach(function (m) { if (m.opt.title === title) fire(m, 'click'); }); };
  gm.clickLine = function (i) { fire(live(gm.lines)[i], 'click'); };
  ['onSelectPOI', 'onSelectLine', 'OnUpdatePoiInfoWindow', 'wndZoomTo', 'onPosition', 'onTracker', 'onPhotoShow',
   'onPhotoClose', 'appReload', 'onAddPOI', 'onEditPOI', 'onDelPOI', 'onAddLine', 'onEditLine', 'onDelLine',
   'onAddDest', 'enableDestinationNormal'].forEach(function (name) {
    var real = window[name];
    window[name] = function () {
      gm.calls.push([name].concat(Array.prototype.slice.call(arguments)));
      if (real) return real.apply(window, arguments);
    };
  });
  var src = document.currentScript ? document.currentScript.src : '';
  var m = /[?&]callback=([A-Za-z_$][\w$]*)/.exec(src);
  if (m && window[m[1]]) setTimeout(window[m[1]], 0);
})();
)JS";
}

}  // namespace gmapstub
