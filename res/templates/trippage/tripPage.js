// Trip page: lists the tracks and places of gvoaLines and gvoaMarkers and
// plays a track back along its playPoints on a plain canvas, so that the
// page shows something even without a map service.
(function () {
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.appendChild(document.createTextNode(text));
    return e;
  }

  function bounds(lines, markers) {
    var b = { minLat: 90, minLon: 180, maxLat: -90, maxLon: -180 };
    function grow(lat, lon) {
      b.minLat = Math.min(b.minLat, lat); b.maxLat = Math.max(b.maxLat, lat);
      b.minLon = Math.min(b.minLon, lon); b.maxLon = Math.max(b.maxLon, lon);
    }
    for (var i = 0; i < lines.length; i++) {
      var p = lines[i].pathAry || [];
      for (var k = 0; k < p.length; k++) grow(p[k][0], p[k][1]);
    }
    for (var m = 0; m < markers.length; m++) grow(markers[m].lat, markers[m].lon);
    return b;
  }

  function draw(canvas, lines, markers, played) {
    var w = canvas.width = canvas.clientWidth, h = canvas.height = canvas.clientHeight;
    var ctx = canvas.getContext('2d'), b = bounds(lines, markers);
    var sx = w / Math.max(b.maxLon - b.minLon, 1e-6), sy = h / Math.max(b.maxLat - b.minLat, 1e-6);
    var s = Math.min(sx, sy) * 0.9;
    function x(lon) { return (lon - b.minLon) * s + w * 0.05; }
    function y(lat) { return h - ((lat - b.minLat) * s + h * 0.05); }
    ctx.clearRect(0, 0, w, h);
    for (var i = 0; i < lines.length; i++) {
      var p = lines[i].pathAry || [];
      ctx.strokeStyle = lines[i].color === 'null' ? '#3060c0' : lines[i].color;
      ctx.lineWidth = Math.max(lines[i].width, 2);
      ctx.beginPath();
      for (var k = 0; k < p.length; k++) {
        if (k === 0) ctx.moveTo(x(p[k][1]), y(p[k][0])); else ctx.lineTo(x(p[k][1]), y(p[k][0]));
      }
      ctx.stroke();
    }
    ctx.fillStyle = '#c03030';
    for (var m = 0; m < markers.length; m++) ctx.fillRect(x(markers[m].lon) - 3, y(markers[m].lat) - 3, 6, 6);
    if (played) {
      ctx.fillStyle = '#000';
      ctx.beginPath();
      ctx.arc(x(played[1]), y(played[0]), 5, 0, 2 * Math.PI);
      ctx.fill();
    }
  }

  function play(canvas, lines, markers, line) {
    var pts = line.playPoints || [], i = 0;
    var timer = setInterval(function () {
      if (i >= pts.length) { clearInterval(timer); draw(canvas, lines, markers); return; }
      draw(canvas, lines, markers, pts[i++]);
    }, 50);
  }

  window.onload = function () {
    var lines = window.gvoaLines || [], markers = window.gvoaMarkers || [];
    var list = el('div'), view = el('div'), canvas = el('canvas');
    list.id = 'tripList'; view.id = 'tripView'; canvas.id = 'tripCanvas';
    list.appendChild(el('h2', '', 'Tracks'));
    for (var i = 0; i < lines.length; i++) {
      var row = el('div', 'track'), sw = el('span', 'swatch');
      sw.style.background = lines[i].color === 'null' ? '#3060c0' : lines[i].color;
      row.appendChild(sw);
      row.appendChild(document.createTextNode(lines[i].name + ' (' + lines[i].distance.toFixed(2) + ' km)'));
      row.onclick = (function (line) { return function () { play(canvas, lines, markers, line); }; })(lines[i]);
      list.appendChild(row);
    }
    list.appendChild(el('h2', '', 'Places'));
    for (var m = 0; m < markers.length; m++) list.appendChild(el('div', 'track', markers[m].name));
    view.appendChild(canvas);
    document.body.appendChild(list);
    document.body.appendChild(view);
    draw(canvas, lines, markers);
  };
})();
