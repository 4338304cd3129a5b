// A small picture viewer for the web map page: links with rel="lytebox"
// open their picture over the page; a click closes it.
(function () {
  function show(href) {
    var box = document.createElement('div');
    box.className = 'lyteboxOverlay';
    var img = document.createElement('img');
    img.src = href;
    box.appendChild(img);
    box.onclick = function () { box.parentNode.removeChild(box); };
    document.body.appendChild(box);
  }
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[rel^="lytebox"]') : null;
    if (!a) return;
    e.preventDefault();
    show(a.getAttribute('href'));
  });
})();
