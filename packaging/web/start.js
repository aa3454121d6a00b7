// The page around the program: starting it again once it has ended; the web
// app manifest, which makes the page installable; and the offline copy
// (sw.js), set up once the page has what it needs, so that its downloads wait
// for the page's own. A page opened from the disk has neither (a browser
// reads no manifest from there, and the page is on the disk already).
'use strict';
(function () {
  var again = document.querySelector('#ended button');
  if (again) again.addEventListener('click', function () { location.reload(); });
  if (location.protocol === 'file:') return;
  var manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.appendChild(manifest);
  if (!('serviceWorker' in navigator)) return;
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function () {});
  });
})();
