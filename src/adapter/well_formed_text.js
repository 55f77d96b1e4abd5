// Shared by both engines' page scripts: texts reach the native side as
// UTF-8, which has no lone surrogates, so each becomes U+FFFD instead of
// ending the text there. Anything but a string becomes "".
(function (s) {
  if (typeof s !== 'string') { return ''; }
  if (s.isWellFormed) { return s.isWellFormed() ? s : s.toWellFormed(); }
  if (!/[\uD800-\uDFFF]/.test(s)) { return s; }
  var out = '';
  for (var i = 0; i < s.length; i++) {
    var c = s.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.length) {
      var d = s.charCodeAt(i + 1);
      if (d >= 0xDC00 && d <= 0xDFFF) { out += s.substr(i, 2); i++; continue; }
    }
    out += (c >= 0xD800 && c <= 0xDFFF) ? '\uFFFD' : s.charAt(i);
  }
  return out;
})
