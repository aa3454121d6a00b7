// The files of the pictures the program names, read before it starts: each
// the program's bitmap as lossless WebP, with its double-size version for a
// dense screen where there is one; and the page's face, its regular and its bold cut.
Module['pictures'] = Module['pictures'] || {
  'griffin.bmp': {file: 'griffin.webp', dense: 'griffin@2x.webp'},
  'griffin-icon.bmp': {file: 'griffin-icon.webp'},
  'app-icon.bmp': {file: 'app-icon.webp'}
};
Module['fonts'] = Module['fonts'] || [
  {file: 'LiberationSans-Regular.woff2', weight: 'normal'},
  {file: 'LiberationSans-Bold.woff2', weight: 'bold'}
];

// From the disk a browser fetches no file: the WebAssembly comes from a
// script beside the program's (embed_wasm.py), loaded only there.
if (typeof location !== 'undefined' && location.protocol === 'file:' && !Module['wasmBinary'] &&
    document.currentScript) {
  Module['wasmScript'] = document.currentScript.src.replace(/\.js$/, '.wasm.js');
  Module['instantiateWasm'] = function (imports, done) {
    var script = document.createElement('script');
    script.onload = function () {
      WebAssembly.instantiate(Module['wasmBinary'], imports).then(function (result) {
        done(result.instance, result.module);
      });
    };
    script.src = Module['wasmScript'];
    document.head.appendChild(script);
    return {};
  };
}
