// Mirelta web map: draws the project's POIs and tracks (gvoaMarkers,
// gvoaLines) with the Google Maps JavaScript API and talks with the program
// through "cmd:" navigations (commSendCmd) and the page functions below.
// The host puts gvsMapApiUrl in front of this file.
var gEchoError = false;
var gvMap = null;
var gvMarkers = {};
var gvLines = {};
var gvInfo = null;
var gvPosMarker = null;
var gvTracker = null;
var gvPhoto = null;
var gvCmdQueue = [];
var gvCmdBusy = false;
// What the next click on the map adds: '' nothing, 'POI' or 'Dest'.
var gvAddMode = '';
var gvLastMove = 0;
var gvTypeNames = { roadmap: 'NormalMap', satellite: 'SatelliteMap', hybrid: 'HybridMap', terrain: 'PhysicalMap' };

function expose(e) { if (window.console) console.log(e && e.message ? e.message : e); }

// One navigation at a time: a second location change within the same task
// would cancel the first.
function commSendCmd(text) {
  gvCmdQueue.push(text);
  if (!gvCmdBusy) commFlush();
}
function commFlush() {
  if (!gvCmdQueue.length) { gvCmdBusy = false; return; }
  gvCmdBusy = true;
  var text = gvCmdQueue.shift();
  window.location.href = 'cmd:' + encodeURI(text);
  setTimeout(commFlush, 30);
}

function gmText(id) { return (window.gvoLangText && gvoLangText[id]) || id; }

// The web application's base: this script's address less its own path.
var gvsAppBase = (function () {
  var s = document.currentScript ? document.currentScript.src : '';
  var at = s.indexOf('web/js/gmapV3/');
  return at >= 0 ? s.substring(0, at) : '';
})();

function gmIconUrl(opt) { return opt ? (gvsAppBase + opt.relPath + opt.fileName) : null; }

// A local file as the program's media scheme serves it: each part of the path
// encoded whole, so that a name holding "#", "?" or "%" stays the file's.
function gmMediaUrl(path) {
  if (!path) return null;
  if (/^(https?|data):/.test(path)) return path;
  return 'mirelta-media:' + String(path).split('/').map(encodeURIComponent).join('/');
}

function mapMain() {
  if (window.google && google.maps && google.maps.Map) { gmapApiReady(); return; }
  var s = document.createElement('script');
  var url = window.gvsMapApiUrl || '';
  s.src = url + (url.indexOf('?') < 0 ? '?' : '&') + 'callback=gmapApiReady';
  s.onerror = function () {
    gmShowApiFail();
    commSendCmd('handleScriptError:map API not reachable');
  };
  document.getElementsByTagName('head')[0].appendChild(s);
}

// Without the map API the page would stay blank: one line says why, in the
// program's language (gvsMapApiFail, given with this script by the page host).
function gmShowApiFail() {
  var text = window.gvsMapApiFail;
  if (!text || document.getElementById('gmApiFail')) return;
  var note = document.createElement('div');
  note.id = 'gmApiFail';
  note.style.cssText = 'position:absolute;top:0;left:0;right:0;padding:24px 16px;font:15px sans-serif;' +
    'color:#202020;background:#fff;text-align:center;';
  note.textContent = text;
  document.body.insertBefore(note, document.body.firstChild);
}

function gmapApiReady() {
  try {
    var fail = document.getElementById('gmApiFail');
    if (fail) fail.parentNode.removeChild(fail);
    var o = window.gvoInitOption || {};
    var el = document.getElementById('gMap');
    if (el && !el.style.height) el.style.height = '100%';
    document.documentElement.style.height = '100%';
    document.body.style.height = '100%';
    document.body.style.margin = '0';
    gvMap = new google.maps.Map(el, {
      center: new google.maps.LatLng(o.startLat || 0, o.startLon || 0),
      zoom: o.zoomLevel || 2,
      mapTypeId: 'roadmap',
      overviewMapControl: !!o.mapOverview
    });
    gvInfo = new google.maps.InfoWindow({ content: '' });
    var bounds = new google.maps.LatLngBounds();
    var any = false;
    var i;
    for (i = 0; i < gvoaMarkers.length; i++) { if (gmAddMarker(gvoaMarkers[i])) { bounds.extend(gvMarkers[gvoaMarkers[i].id].getPosition()); any = true; } }
    for (i = 0; i < gvoaLines.length; i++) {
      var l = gmAddLine(gvoaLines[i]);
      if (l) { var p = l.getPath(); for (var k = 0; k < p.getLength(); k++) { bounds.extend(p.getAt(k)); any = true; } }
    }
    if (any && o.fitToTrack && !o.callByReload) gvMap.fitBounds(bounds);
    google.maps.event.addListener(gvMap, 'mousemove', function (e) {
      var now = Date.now();
      if (now - gvLastMove < 100) return;
      gvLastMove = now;
      commSendCmd('mapMouseMove:' + e.latLng.lat().toFixed(8) + ':' + e.latLng.lng().toFixed(8));
    });
    google.maps.event.addListener(gvMap, 'maptypeid_changed', function () {
      commSendCmd('mapTypeChanged:' + (gvTypeNames[gvMap.getMapTypeId()] || gvMap.getMapTypeId()));
    });
    google.maps.event.addListener(gvMap, 'click', function (e) {
      if (!gvAddMode) return;
      var cmd = gvAddMode === 'Dest' ? 'UserAddDest:' : 'UserAddPOI:';
      gvAddMode = '';
      commSendCmd(cmd + e.latLng.lat().toFixed(8) + ':' + e.latLng.lng().toFixed(8));
    });
    gmToolbar(o);
    window.gvMapReady = true;
    commSendCmd('onInitGMap');
    commSendCmd('onInitLayout');
  } catch (e) {
    commSendCmd('handleScriptError:' + e.message);
  }
}

function gmToolbar(o) {
  if (!o.tBar) return;
  var bar = document.createElement('div');
  bar.id = 'gmToolbar';
  bar.className = 'gmToolbar';
  function button(id, label, fn) {
    var b = document.createElement('button');
    b.id = id; b.textContent = gmText(label); b.onclick = fn; bar.appendChild(b);
  }
  if (o.tBar.funcReload) button('gmReload', 'Reload', function () { commSendCmd('RefreshStatus:' + gmState()); });
  if (o.tBar.funcAddPOI) {
    button('gmAddPOI', 'Add POI', function () { gvAddMode = 'POI'; });
    // Offered once the program says it keeps destinations (enableDestinationNormal).
    button('gmAddDest', 'Add Destination', function () { gvAddMode = 'Dest'; });
  }
  document.body.appendChild(bar);
  gmShowDestButton();
}

function gmShowDestButton() {
  var b = document.getElementById('gmAddDest');
  if (b) b.style.display = window.gvDestEnabled ? '' : 'none';
}

function gmState() {
  var c = gvMap.getCenter();
  var type = { roadmap: 0, satellite: 1, hybrid: 2, terrain: 3 }[gvMap.getMapTypeId()] || 0;
  return type + ':' + gvMap.getZoom() + ':' + c.lat().toFixed(8) + ':' + c.lng().toFixed(8) + ':0:false';
}

// Marker and line objects arrive as text in the program's literal form (keys
// and texts in single or double quotes, escapes as in script). They are read
// as data: each quoted text becomes a JSON string and the whole goes through
// JSON.parse, so nothing in a project's texts can run. Null when malformed.
function gmParse(text) {
  if (typeof text !== 'string') return text;
  var out = '', i = 0, n = text.length;
  try {
    while (i < n) {
      var q = text.charAt(i++);
      if (q !== '\'' && q !== '"') { out += q; continue; }
      var s = '';
      for (;;) {
        if (i >= n) return null;
        var c = text.charAt(i++);
        if (c === q) break;
        if (c !== '\\') { s += c; continue; }
        if (i >= n) return null;
        var e = text.charAt(i++);
        if (e === 'n') s += '\n';
        else if (e === 't') s += '\t';
        else if (e === 'r') s += '\r';
        else if (e === 'b') s += '\b';
        else if (e === 'f') s += '\f';
        else if (e === 'x' || e === 'u') {
          var hex = text.substr(i, e === 'x' ? 2 : 4);
          if (!/^[0-9A-Fa-f]+$/.test(hex) || hex.length !== (e === 'x' ? 2 : 4)) return null;
          s += String.fromCharCode(parseInt(hex, 16));
          i += hex.length;
        } else s += e;
      }
      out += JSON.stringify(s);
    }
    return JSON.parse(out);
  } catch (err) {
    return null;
  }
}

function gmEscape(s) {
  return String(s == null ? '' : s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function gmAddMarker(m) {
  if (!m || typeof m.lat !== 'number' || typeof m.lon !== 'number') return null;
  // One marker an object: a new destination is announced both as edited and as added.
  gmRemove(gvMarkers, m.id);
  var opt = { position: new google.maps.LatLng(m.lat, m.lon), map: gvMap, title: m.name };
  var o = window.gvoInitOption || {};
  if (m.icon) opt.icon = gmMediaUrl(m.icon);
  var mk = new google.maps.Marker(opt);
  mk.gmData = m;
  google.maps.event.addListener(mk, 'click', function () {
    gmShowInfo(mk);
    commSendCmd('onSelectPOI:' + gvnPoiType + ':' + m.id);
  });
  gvMarkers[m.id] = mk;
  return mk;
}

function gmShowInfo(mk) {
  var m = mk.gmData;
  // The memo is the program's own HTML of the values, their texts escaped there.
  var html = '<div class="gmInfo"><b>' + gmEscape(m.name) + '</b><br/>' + String(m.memo == null ? '' : m.memo);
  var o = window.gvoInitOption || {};
  if (o.poiCmd && o.poiCmd.funcEdit) {
    var edit = m.isdest ? 'DestProperyEdit:' : 'POIProperyEdit:';
    html += '<br/><a href="#" onclick="commSendCmd(\'' + edit + parseInt(m.id, 10) + '\');return false;">' + gmText('Edit') + '</a>';
  }
  html += '</div>';
  gvInfo.setContent(html);
  gvInfo.open(gvMap, mk);
}

function gmAddLine(l) {
  if (!l) return null;
  var path = [];
  var ary = l.pathAry || [];
  for (var i = 0; i < ary.length; i++) path.push(new google.maps.LatLng(ary[i][0], ary[i][1]));
  var pl = new google.maps.Polyline({ path: path, map: gvMap, strokeColor: (l.color && l.color !== 'null') ? l.color : '#FF0000', strokeWeight: l.width || 3 });
  pl.gmData = l;
  google.maps.event.addListener(pl, 'click', function () { commSendCmd('onSelectPOI:' + gvnLineType + ':' + l.id); });
  gvLines[l.id] = pl;
  return pl;
}

function gmRemove(table, id) { var o = table[id]; if (o) { o.setMap(null); delete table[id]; } }

// ---- Functions the program calls --------------------------------------------
function onSelectPOI(type, id) {
  if (parseInt(type, 10) === gvnLineType) { onSelectLine(type, id); return; }
  var mk = gvMarkers[id];
  if (mk) { gvMap.panTo(mk.getPosition()); gmShowInfo(mk); }
}
function onSelectLine(type, id) {
  var l = gvLines[id];
  if (l && l.getPath().getLength()) gvMap.panTo(l.getPath().getAt(0));
}
function OnUpdatePoiInfoWindow(type, id) { var mk = gvMarkers[id]; if (mk) gmShowInfo(mk); }
function wndZoomTo(lat, lon, zoom) {
  gvMap.setCenter(new google.maps.LatLng(parseFloat(lat), parseFloat(lon)));
  gvMap.setZoom(parseInt(zoom, 10));
}
function onPosition(lat, lon) {
  var p = new google.maps.LatLng(parseFloat(lat), parseFloat(lon));
  if (!gvPosMarker) gvPosMarker = new google.maps.Marker({ position: p, map: gvMap, icon: gmIconUrl(gvoInitOption.iconPosOpt) });
  else gvPosMarker.setPosition(p);
  gvMap.panTo(p);
}
function onTracker(lat, lon, sector) {
  var p = new google.maps.LatLng(parseFloat(lat), parseFloat(lon));
  if (!gvTracker) gvTracker = new google.maps.Marker({ position: p, map: gvMap, title: 'GPS' });
  else gvTracker.setPosition(p);
  gvTracker.gmSector = parseInt(sector, 10);
}
function onPhotoShow(path, name) {
  onPhotoClose();
  gvPhoto = document.createElement('div');
  gvPhoto.className = 'gmPhoto';
  var img = document.createElement('img');
  img.src = gmMediaUrl(path);
  img.alt = name;
  gvPhoto.appendChild(img);
  document.body.appendChild(gvPhoto);
}
function onPhotoClose() { if (gvPhoto) { gvPhoto.parentNode.removeChild(gvPhoto); gvPhoto = null; } }
function appReload() { commSendCmd('ReloadGoogleMapPage'); }
function appReloadData() { appReload(); }
function onAddPOI(text) { gmAddMarker(gmParse(text)); }
function onEditPOI(text) { var m = gmParse(text); if (!m) return; gmRemove(gvMarkers, m.id); gmAddMarker(m); }
function onDelPOI(id) { gmRemove(gvMarkers, id); }
function onAddLine(text) { gmAddLine(gmParse(text)); }
function onEditLine(text) { var l = gmParse(text); if (!l) return; gmRemove(gvLines, l.id); gmAddLine(l); }
function onDelLine(id) { gmRemove(gvLines, id); }
function onAddDest(text) { gmAddMarker(gmParse(text)); }
function enableDestinationNormal() { window.gvDestEnabled = true; gmShowDestButton(); }
