// Makes, in this document, a frame of `kind` named `name` whose document
// runs `probe` (probe.js's text). Shared by the conformance page and the
// page of the other origin that makes the same frames. Where no engine puts
// the page script into every document (Chromium with a stand-in runtime),
// the served pages set `__qorPreludeJs` to it, and the documents made here
// run it first, as the runtime would.
function makeProbeFrame(kind, name, probe) {
  var prelude = window.__qorPreludeJs || '';
  var html = '<!doctype html><meta charset="utf-8"><body><script>' + prelude + '<\/script><script>' + probe + '<\/script>';
  var frame = document.createElement('iframe');
  frame.name = name;
  if (kind === 'srcdoc') { frame.srcdoc = html; }
  if (kind === 'sandbox') { frame.sandbox = 'allow-scripts'; frame.srcdoc = html; }
  if (kind === 'data') { frame.src = 'data:text/html,' + encodeURIComponent(html); }
  if (kind === 'blob') { frame.src = URL.createObjectURL(new Blob([html], {type: 'text/html'})); }
  document.body.appendChild(frame);
  if (kind === 'blank') {
    var script = frame.contentDocument.createElement('script');
    script.textContent = prelude + ';' + probe;
    (frame.contentDocument.body || frame.contentDocument.documentElement).appendChild(script);
  }
  // Runs in the frame's current document (about:blank, its maker's origin).
  if (kind === 'javascript') { frame.src = 'javascript:' + encodeURIComponent(prelude + ';' + probe) + ';void 0'; }
  return frame;
}

function fetchProbe() {
  return fetch('probe.js').then(function (r) { return r.text(); });
}
