// The geo-fence map of the tracker's settings: two circular fences on the
// Google Maps JavaScript API. The program calls onAddFence1/2 (latitude,
// longitude, radius in metres, "true"/"false") and onZoomToFence1/2; the
// page tells the program about the user's fences by navigating to
// cmd:onInitGMap, cmd:AddFenceN:lat:lon and cmd:UpdateFencePntN:lat:lon.
var gvoMap = null;
var gvoFences = [null, null];

function sendCmd(text) {
  window.location.href = 'cmd:' + text;
}

function initLayout() {
  var div = document.getElementById('map');
  if (!div) {
    div = document.createElement('div');
    div.id = 'map';
    document.body.appendChild(div);
  }
}

function mapMain() {
  if (typeof google === 'undefined' || !google.maps) return;
  var opt = (typeof gvoInitOption !== 'undefined') ? gvoInitOption : {};
  gvoMap = new google.maps.Map(document.getElementById('map'), {
    center: new google.maps.LatLng(opt.startLat || 0, opt.startLon || 0),
    zoom: opt.zoomLevel || 1,
    mapTypeId: 'roadmap'
  });
  // A click places fence 1 while it has no centre, else fence 2.
  google.maps.event.addListener(gvoMap, 'click', function (e) {
    var n = gvoFences[0] ? 2 : 1;
    sendCmd('AddFence' + n + ':' + e.latLng.lat().toFixed(8) + ':' + e.latLng.lng().toFixed(8));
  });
  sendCmd('onInitGMap');
}

function GUnload() {}

function addFence(index, lat, lon, radius, enabled) {
  if (!gvoMap) return;
  var centre = new google.maps.LatLng(parseFloat(lat), parseFloat(lon));
  var f = gvoFences[index];
  if (!f) {
    var marker = new google.maps.Marker({ position: centre, map: gvoMap, draggable: true,
                                          title: gsFenceTitle[index] });
    var circle = new google.maps.Circle({ map: gvoMap, center: centre, radius: parseInt(radius, 10) || 0 });
    f = gvoFences[index] = { marker: marker, circle: circle };
    google.maps.event.addListener(marker, 'dragend', function (e) {
      sendCmd('UpdateFencePnt' + (index + 1) + ':' + e.latLng.lat().toFixed(8) + ':' + e.latLng.lng().toFixed(8));
    });
  }
  f.marker.setPosition(centre);
  f.circle.setCenter(centre);
  f.circle.setRadius(parseInt(radius, 10) > 0 ? parseInt(radius, 10) : 0);
  f.circle.setOptions({ strokeOpacity: enabled === 'true' ? 0.9 : 0.3, fillOpacity: enabled === 'true' ? 0.25 : 0.05 });
}

function zoomToFence(index) {
  var f = gvoFences[index];
  if (gvoMap && f) {
    gvoMap.setCenter(f.marker.getPosition());
    gvoMap.setZoom(15);
  }
}

function onAddFence1(lat, lon, radius, enabled) { addFence(0, lat, lon, radius, enabled); }
function onAddFence2(lat, lon, radius, enabled) { addFence(1, lat, lon, radius, enabled); }
function onZoomToFence1() { zoomToFence(0); }
function onZoomToFence2() { zoomToFence(1); }
