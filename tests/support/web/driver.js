// The page side of the test driver: requests from the test program wait here
// for the runner (run_test.py), which polls them over the browser's DevTools
// pipe and answers with the browser's own input events and screenshots.
var GFDriver = {
  out: [],
  requests: [],
  replies: {},
  next: 1,
  waiting: null,
  exit: null,
  pixels: null,

  flush: function () {
    if (!GFDriver.waiting) return;
    if (!GFDriver.out.length && !GFDriver.requests.length && GFDriver.exit === null) return;
    var done = GFDriver.waiting;
    GFDriver.waiting = null;
    var message = {out: GFDriver.out, requests: GFDriver.requests, exit: GFDriver.exit};
    GFDriver.out = [];
    GFDriver.requests = [];
    done(message);
  },

  // The runner's long poll.
  poll: function (done) {
    GFDriver.waiting = done;
    GFDriver.flush();
    if (GFDriver.waiting) setTimeout(function () {
      if (GFDriver.waiting === done) {
        GFDriver.waiting = null;
        done({out: GFDriver.out.splice(0), requests: GFDriver.requests.splice(0), exit: GFDriver.exit});
      }
    }, 1000);
  },

  reply: function (id, result) {
    var resolve = GFDriver.replies[id];
    delete GFDriver.replies[id];
    if (resolve) resolve(result);
  },

  call: function (request) {
    var id = GFDriver.next++;
    request.id = id;
    return new Promise(function (resolve) {
      GFDriver.replies[id] = resolve;
      GFDriver.requests.push(request);
      GFDriver.flush();
    });
  },

  print: function (line) {
    GFDriver.out.push(line);
    GFDriver.flush();
  },

  finish: function (code) {
    if (GFDriver.exit === null) GFDriver.exit = code;
    GFDriver.flush();
  },

  rect: function (el) {
    var r = el.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  },

  // A PNG as 0xRRGGBB pixels, rows top to bottom.
  decode: async function (png) {
    var img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    var canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    var context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(img, 0, 0);
    return {width: canvas.width, height: canvas.height,
            data: context.getImageData(0, 0, canvas.width, canvas.height).data};
  },

  grab: async function (el) {
    var png = await GFDriver.call({op: 'grab', rect: GFDriver.rect(el)});
    return GFDriver.decode(png);
  },

  picture: function (img, size) {
    var canvas = document.createElement('canvas');
    canvas.width = size;
    canvas.height = size;
    var context = canvas.getContext('2d', {willReadFrequently: true});
    // The picture read before the program started under the name whose file
    // the element shows.
    var src = img.getAttribute('src');
    var name = Object.keys(GF.pictures).filter(function (n) {
      return GF.pictureFiles(n).src === src;
    })[0];
    var picture = name && GF.pictures[name];
    if (picture) context.drawImage(picture.image, 0, 0, size, size);
    return {width: size, height: size, data: context.getImageData(0, 0, size, size).data};
  }
};

// main is called here rather than by the runtime: a main that waits for the
// runner returns to the runtime early, and its exit code would be lost.
Module['noInitialRun'] = true;
Module['onRuntimeInitialized'] = function () {
  var args = [Module['thisProgram'] || 'program'].concat(Module['arguments'] || []);
  var argv = Module._malloc(4 * (args.length + 1));
  args.forEach(function (arg, i) {
    var size = lengthBytesUTF8(arg) + 1;
    var p = Module._malloc(size);
    stringToUTF8(arg, p, size);
    Module.HEAP32[(argv >> 2) + i] = p;
  });
  Module.HEAP32[(argv >> 2) + args.length] = 0;
  Promise.resolve(Module.ccall('main', 'number', ['number', 'number'], [args.length, argv],
                               {async: true}))
      .then(GFDriver.finish, function (e) {
        GFDriver.print('error: ' + e);
        GFDriver.finish(134);
      });
};
Module['print'] = GFDriver.print;
Module['printErr'] = GFDriver.print;
Module['onExit'] = GFDriver.finish;
Module['onAbort'] = function (what) {
  GFDriver.print('aborted: ' + what);
  GFDriver.finish(134);
};
window.addEventListener('error', function (e) {
  GFDriver.print('error: ' + e.message);
  GFDriver.finish(134);
});
window.addEventListener('unhandledrejection', function (e) {
  GFDriver.print('error: ' + e.reason);
  GFDriver.finish(134);
});
window.GFDriver = GFDriver;
