/* Transparent PNG images need no help in today's browsers; the page still calls pngFix once it
   is ready, so it is kept as a plugin that leaves the images as they are. */
$.fn.pngFix = function () { return this; };
