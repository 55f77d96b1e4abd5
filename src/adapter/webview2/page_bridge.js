// The page side of the bridge on WebView2. The host adds this script to run
// before page scripts in every document, top frames and iframes, called with
// what the host worked out at start:
//   {origins: ["file", "https://app.example"] or "*", exePath: "C:\\...",
//    appConfig: "{...}" or null, logPageErrors: true, key: "..."}
// and the function that makes texts well-formed (well_formed_text.js).
// A document whose origin may use the bridge gets `cef`, `cef.message` and
// `cef.fs`; any other gets nothing. Requests go up with
// chrome.webview.postMessage; the host posts each answer to the frame that
// asked, naming the document, and a module's own message to the main frame.
// The host checks every message's source itself, and takes requests only
// with the run's key: a document refused here never sees the key, so its
// raw chrome.webview.postMessage (a sandboxed frame's, whose address the
// host would allow) is refused there too.
(function (config, whole) {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') { return; }
  var post = webview.postMessage.bind(webview);
  var listen = webview.addEventListener.bind(webview);
  // The page side started in this page's process (a page that loads without
  // it is an error line in the host's log).
  if (window === window.top) { post({qor: 'ready'}); }

  // Every page's errors go to the program's log when LogPageErrors lets
  // them, bridge or not, as a page's console errors do on Linux.
  if (config.logPageErrors) {
    var report = function (text, source, line) {
      try {
        post({qor: 'pageError', text: String(text), source: String(source || location.href), line: line | 0});
      } catch (e) { /* a value whose text cannot be made */ }
    };
    window.addEventListener('error', function (e) { report(e.message, e.filename, e.lineno); });
    window.addEventListener('unhandledrejection', function (e) { report('Uncaught (in promise) ' + e.reason, '', 0); });
    var consoleError = console.error;
    console.error = function () {
      report(Array.prototype.map.call(arguments, function (a) { return String(a); }).join(' '), '', 0);
      return consoleError.apply(console, arguments);
    };
  }

  // The origin of this document's own address, as the host works it out
  // from the message's source: documents without an address of their own
  // (about:blank, srcdoc, data:, blob:) have none.
  var ownOrigin = function () {
    var protocol = location.protocol;
    if (protocol === 'file:') { return 'file'; }
    if (protocol !== 'http:' && protocol !== 'https:') { return ''; }
    return self.origin === 'null' ? '' : self.origin;
  };
  var origin = ownOrigin();
  if (config.origins !== '*' && (origin === '' || config.origins.indexOf(origin) < 0)) { return; }

  // This document's number: answers name the document that asked, so that
  // one for a document that is gone (a navigation, a reload) is dropped.
  var randomDigits = function () {
    var words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return (words[0] & 0xfffff).toString(16) + ('00000000' + words[1].toString(16)).slice(-8);
  };
  var documentId = randomDigits();
  // uid -> {callback, when}: `when` orders registrations across the
  // documents of one window (the same clock in every frame of the process).
  var callbacks = Object.create(null);
  var clock = function () { return performance.timeOrigin + performance.now(); };

  // The first callback of a uid wins until it is removed.
  var register = function (uid, callback) {
    uid = whole(uid);
    if (!(uid in callbacks)) { callbacks[uid] = {callback: callback, when: clock()}; }
  };

  // The registries of the window's documents of this origin, as the Linux
  // bridge keeps one registry per page: an answer whose document has no
  // callback for its uid goes to the first registered in another document
  // of the same origin. Other origins' documents cannot be reached (and are
  // never asked).
  var handle = typeof Symbol === 'function' ? Symbol.for('qor.bridge.registry') : '__qorBridgeRegistry';
  Object.defineProperty(window, handle, {value: {origin: origin, find: function (uid) { return callbacks[uid]; }}});
  var sameOriginRecords = function (uid) {
    var found = [];
    var visit = function (win) {
      try {
        var registry = win[handle];
        var record = registry && registry.origin === origin && registry.find(uid);
        if (record && typeof record.callback === 'function') {
          found.push({record: record, message: win.cef && win.cef.message});
        }
      } catch (e) { /* a document of another origin */ }
      for (var i = 0; i < win.frames.length; i++) { visit(win.frames[i]); }
    };
    visit(window.top);
    return found.sort(function (a, b) { return a.record.when - b.record.when; });
  };

  if (typeof window.cef === 'undefined' || window.cef === null) { window.cef = {}; }
  var cef = window.cef;
  if (!cef.message) { cef.message = {}; }
  if (!cef.fs) { cef.fs = {}; }
  var m = cef.message;
  // A call with another number of arguments than its function's is not
  // handled (openFile uses its first only); the page's console says so, and
  // the host's log with it.
  var wrongCount = function (name, wanted, got) {
    var text = 'cef.message.' + name + ' takes ' + wanted + ' arguments; a call with ' + got + ' is not handled';
    console.warn(text);
    if (config.logPageErrors) { post({qor: 'pageError', text: text, source: String(location.href), line: 0}); }
    return undefined;
  };
  m.sendMessage = function (uid, pluginKey, actionKey, args) {
    if (arguments.length !== 4) { return wrongCount('sendMessage', 4, arguments.length); }
    post({qor: 'request', key: config.key, doc: documentId, uid: whole(uid), plugin: whole(pluginKey),
          action: whole(actionKey), args: whole(args)});
    return undefined;
  };
  m.setMessageCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('setMessageCallback', 2, arguments.length); }
    register(uid, callback);
    return undefined;
  };
  m.openFile = function (uid) {
    if (arguments.length < 1) { return wrongCount('openFile', 'at least 1', 0); }
    post({qor: 'openFile', key: config.key, doc: documentId, uid: whole(uid)});
    return undefined;
  };
  m.openFileCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('openFileCallback', 2, arguments.length); }
    register(uid, callback);
    return undefined;
  };
  m.removeMessageCallback = function (uid) {
    if (arguments.length !== 1) { return wrongCount('removeMessageCallback', 1, arguments.length); }
    delete callbacks[whole(uid)];
    return undefined;
  };
  m.createGuid = function () {
    var hex = '';
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    for (var i = 0; i < 16; i++) {
      hex += ('0' + bytes[i].toString(16)).slice(-2);
      if (i === 3 || i === 5 || i === 7 || i === 9) { hex += '-'; }
    }
    return hex.toUpperCase();
  };
  m.getExePath = function () { return config.exePath || undefined; };
  m.getAppConfig = function () { return typeof config.appConfig === 'string' ? config.appConfig : undefined; };

  listen('message', function (event) {
    var data = event.data;
    if (!data || data.qor !== 'response' || typeof data.uid !== 'string') { return; }
    if (data.doc !== '' && data.doc !== documentId) { return; }
    var own = callbacks[data.uid];
    if (data.doc !== '' && own && typeof own.callback === 'function') {
      own.callback.call(m, String(data.text));
      return;
    }
    // Not registered here, or a module's own message (which comes to the
    // main frame): the first callback of the uid in this origin's documents.
    var first = sameOriginRecords(data.uid)[0];
    if (first) { first.record.callback.call(first.message || m, String(data.text)); }
  });
})
