// WebView2's transport for the page side (page_bridge.js). The host adds
// this script to run before page scripts in every document, top frames and
// iframes, called with what the host worked out at start:
//   {origins, exePath, appConfig (page_bridge.js's config),
//    logPageErrors: true, key: "..."}
// the page side and the function that makes texts well-formed. Messages go
// up with chrome.webview.postMessage; the host posts each answer to the
// frame that asked, naming the document, and a module's own message to the
// top frame. The host takes the sender's origin from the message's source
// address, which the page cannot change, and takes requests only with the
// run's key: a document the page side refuses never sees the key, so its
// raw chrome.webview.postMessage (a sandboxed frame's, whose address the
// host would allow) is refused there too.
(function (config, bridge, whole) {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') { return; }
  var post = webview.postMessage.bind(webview);
  var listen = webview.addEventListener.bind(webview);
  // The page side started in this page's process (a page that loads without
  // it is an error line in the host's log).
  if (window === window.top) { post({qor: 'ready'}); }

  // Every page's errors go to the program's log when LogPageErrors lets
  // them, bridge or not, as WebKit passes a page's console errors on.
  var report = function (text, source, line) {
    if (!config.logPageErrors) { return; }
    try {
      post({qor: 'pageError', text: String(text), source: String(source || location.href), line: line | 0});
    } catch (e) { /* a value whose text cannot be made */ }
  };
  if (config.logPageErrors) {
    window.addEventListener('error', function (e) { report(e.message, e.filename, e.lineno); });
    window.addEventListener('unhandledrejection', function (e) { report('Uncaught (in promise) ' + e.reason, '', 0); });
    var consoleError = console.error;
    console.error = function () {
      report(Array.prototype.map.call(arguments, function (a) { return String(a); }).join(' '), '', 0);
      return consoleError.apply(console, arguments);
    };
  }

  // The origin of this document's own address, as the host works it out
  // from the message's source: a blob: address carries its creator's; the
  // others without an address of their own (about:blank, srcdoc, data:)
  // have none.
  var ownOrigin = function () {
    var protocol = location.protocol;
    if (protocol === 'file:') { return 'file'; }
    if (protocol !== 'http:' && protocol !== 'https:' && protocol !== 'blob:') { return ''; }
    return self.origin === 'null' ? '' : self.origin;
  };
  // A random number per document: answers name the document that asked, so
  // that one for a document that is gone (a navigation, a reload) is dropped.
  var documentNumber = function () {
    var words = new Uint32Array(2);
    crypto.getRandomValues(words);
    // Thirteen digits at most, the first never 0 (the host writes none).
    return (0x10000 | (words[0] & 0xfffff)).toString(16) + ('00000000' + words[1].toString(16)).slice(-8);
  };
  var documentId = documentNumber();
  bridge(config, {
    origin: ownOrigin(),
    document: documentId,
    // The key first: the host looks for it at the head of the text before
    // it converts or parses anything.
    send: function (message) {
      var keyed = {qor: message.qor, key: config.key, doc: documentId};
      for (var name in message) { if (!(name in keyed)) { keyed[name] = message[name]; } }
      post(keyed);
    },
    listen: function (receive) { listen('message', function (event) { receive(event.data); }); },
    warn: function (text) { report(text, location.href, 0); },
    info: function () { /* information lines stay in the page: a page could send them in a loop */ }
  }, whole);
})
