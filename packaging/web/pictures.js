// The pictures a page reads before its program starts, each with its
// double-size version for a dense screen, where there is one.
Module['pictures'] = Module['pictures'] || {
  'griffin.bmp': 'griffin@2x.bmp',
  'griffin-icon.bmp': null,
  'app-icon.bmp': null
};
