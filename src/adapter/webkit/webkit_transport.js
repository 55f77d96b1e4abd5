// WebKit's transport for the page side (page_bridge.js): the web-process
// extension calls it in every new document, before the page's scripts, with
// its natives for this document, the host's configuration, the page side and
// the function that makes texts well-formed; the result says whether the
// document got the bridge. The natives know the document's number and the
// origin the extension read in a script world of its own, where no page
// script can have changed it; they send "Request" and "OpenFile" naming
// both, and hand each "Response" for this document to the function given
// to `attach`. A document in the back-forward cache hears nothing until it
// is shown again.
(function (native, config, bridge, whole) {
  'use strict';
  return bridge(config, {
    origin: native.origin,
    document: native.document,
    send: function (message) {
      native.send(message.qor, message.uid, message.plugin || '', message.action || '', message.args || '');
    },
    listen: function (receive) {
      var deliver = function (doc, uid, text) { receive({qor: 'response', doc: doc, uid: uid, text: text}); };
      native.attach(deliver);
      window.addEventListener('pagehide', function (e) { native.detach(e.persisted === true); }, true);
      window.addEventListener('pageshow', function (e) { if (e.persisted) { native.attach(deliver); } }, true);
    },
    // WebKit passes console messages on itself (OnConsoleMessage).
    warn: function () {},
    info: function (text) { native.info(text); }
  }, whole);
})
