// The page around the program: the program's own script, fetched once the
// page's first look is drawn, so that on a slow network the look's pictures
// do not share it with the program; starting the program again once it has
// ended; the web app manifest, which makes the page installable; and the
// offline copy (sw.js), set up once the page has what it needs, so that its
// downloads wait for the page's own. A page opened from the disk has neither
// manifest nor offline copy (a browser reads no manifest from there, and the
// page is on the disk already).
'use strict';
(function () {
  var program = document.currentScript.getAttribute('data-program');
  var again = document.querySelector('#ended button');
  if (again) again.addEventListener('click', function () { location.reload(); });

  function addProgram() {
    var script = document.createElement('script');
    script.src = program;
    document.head.appendChild(script);
  }
  function addManifest() {
    var manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
  }
  // The look's pictures are decoded, and the frame that draws them is on the
  // screen (the second frame's callbacks come after the first is drawn).
  function drawn() {
    var pictures = Array.prototype.map.call(document.querySelectorAll('#first-look img'),
      function (img) { return img.decode ? img.decode().catch(function () {}) : null; });
    return Promise.all(pictures).then(function () {
      // A page in the background draws no frame: it waits for none.
      if (document.hidden) return;
      return new Promise(function (done) {
        requestAnimationFrame(function () { requestAnimationFrame(done); });
      });
    });
  }
  function loaded() {
    drawn().then(function () {
      addProgram();
      if (location.protocol === 'file:') return;
      addManifest();
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }
  if (document.readyState === 'complete') loaded();
  else window.addEventListener('load', loaded);
})();
