// The page side of the bridge, one script for both engines. Each engine's
// transport calls it in every document, before the page's own scripts, with
//   config:    {origins: ["file", "https://app.example"] or "*",
//               exePath: "C:\\..." or "/...", appConfig: "{...}" or null,
//               bytesUrl: the byte channel's address, maxBytes: its bound}
//              (worked out by the host at start);
//   transport: {origin:   this document's origin as the engine reports it,
//                         which the page cannot change ("" for none: an
//                         opaque document, or one without an address of its
//                         own such as about:blank or srcdoc, whose inherited
//                         origin not every engine can tell for certain);
//               document: this document's number, as answers name it;
//               send(message):   a request or an open-file message up;
//               listen(receive): answers for this document (and a module's
//                         own messages, in the top document) come to
//                         receive({qor: 'response', doc, uid, text});
//               warn(text):      a console warning of the bridge's own,
//                         for the host's log where the engine does not
//                         pass console messages on;
//               info(text):      an information line for the host's log};
//   whole:     the function that makes texts well-formed (well_formed_text.js).
// A document whose origin may use the bridge gets `cef`, `cef.message` and
// `cef.fs`, and the result is true; any other gets nothing (false). The host
// checks every message against the policy again, by what the engine tells
// it of the sender.
(function (config, transport, whole) {
  'use strict';
  var origin = transport.origin;
  if (config.origins !== '*' && (origin === '' || config.origins.indexOf(origin) < 0)) { return false; }
  var documentId = transport.document;

  // uid -> {callback, when}: `when` orders registrations across the
  // documents of one window (the same clock in every frame of the process).
  var callbacks = Object.create(null);
  var clock = function () { return performance.timeOrigin + performance.now(); };

  // The first callback of a uid wins until it is removed.
  var register = function (uid, callback) {
    uid = whole(uid);
    if (!(uid in callbacks)) { callbacks[uid] = {callback: callback, when: clock()}; }
  };

  // The registries of the window's documents of this origin: an answer whose
  // document has no callback for its uid goes to the first registered in
  // another document of the same origin (an app may spread one page over
  // same-origin frames). Other origins' documents cannot be reached.
  var handle = typeof Symbol === 'function' ? Symbol.for('qor.bridge.registry') : '__qorBridgeRegistry';
  // Configurable: a window's first, empty document hands its window object
  // on to the document that replaces it, whose page side installs again.
  Object.defineProperty(window, handle, {configurable: true,
                                         value: {origin: origin, find: function (uid) { return callbacks[uid]; }}});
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
  var warn = function (text) {
    console.warn(text);
    transport.warn(text);
  };
  // A call with another number of arguments than its function's is not
  // handled (openFile uses its first only); the page's console says so, and
  // the host's log with it.
  var wrongCount = function (name, wanted, got) {
    warn('cef.message.' + name + ' takes ' + wanted + ' arguments; a call with ' + got + ' is not handled');
    return undefined;
  };
  // Every argument the host reads is a text: anything else is sent as "",
  // with a warning naming it (an object meant as JSON, say).
  var text = function (name, position, value) {
    if (typeof value !== 'string') {
      warn('cef.message.' + name + ': argument ' + position + ' is ' + (value === null ? 'null' : typeof value) +
           ', not a text; it is sent as ""');
    }
    return whole(value);
  };
  m.sendMessage = function (uid, pluginKey, actionKey, args) {
    if (arguments.length !== 4) { return wrongCount('sendMessage', 4, arguments.length); }
    transport.send({qor: 'request', uid: text('sendMessage', 1, uid), plugin: text('sendMessage', 2, pluginKey),
                    action: text('sendMessage', 3, actionKey), args: text('sendMessage', 4, args)});
    return undefined;
  };
  m.setMessageCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('setMessageCallback', 2, arguments.length); }
    register(uid, callback);
    return undefined;
  };
  m.openFile = function (uid) {
    if (arguments.length < 1) { return wrongCount('openFile', 'at least 1', 0); }
    transport.send({qor: 'openFile', uid: text('openFile', 1, uid)});
    return undefined;
  };
  m.openFileCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('openFileCallback', 2, arguments.length); }
    transport.info('ClientAppHandler::openFileCallback start!');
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
  // Bytes to a module and bytes back, with no text between (ArrayBuffer or
  // a view of one up, an ArrayBuffer down): the host hands this document a
  // ticket over the messages, judged as a request for that module is, and
  // one fetch of the ticket's address carries the bytes both ways. A
  // refused call gets no ticket, as a refused request gets no answer.
  var fetchBytes = typeof fetch === 'function' ? fetch.bind(window) : null;
  var tickets = Object.create(null);  // uid -> function (ticket)
  m.sendBytes = function (pluginKey, actionKey, data) {
    if (arguments.length !== 3) { return wrongCount('sendBytes', 3, arguments.length); }
    var body = data instanceof ArrayBuffer ? data
             : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : null;
    if (body === null || !fetchBytes) {
      return Promise.reject(new TypeError('cef.message.sendBytes: argument 3 is not an ArrayBuffer or a view of one'));
    }
    if (body.byteLength > config.maxBytes) {
      return Promise.reject(new RangeError('cef.message.sendBytes: ' + body.byteLength + ' bytes; at most ' +
                                           config.maxBytes + ' go in one call'));
    }
    var plugin = text('sendBytes', 1, pluginKey), action = text('sendBytes', 2, actionKey);
    var uid = 'qor-bytes-' + m.createGuid();
    return new Promise(function (resolve, reject) {
      tickets[uid] = function (ticket) {
        fetchBytes(config.bytesUrl + ticket, {method: 'POST', body: body, cache: 'no-store', credentials: 'omit'})
          .then(function (response) {
            if (response.ok) { return response.arrayBuffer().then(resolve); }
            return response.text().then(function (why) {
              reject(new Error(plugin + '.' + action + ' failed: ' + why));
            });
          })
          .catch(reject);
      };
      transport.send({qor: 'bytes', uid: uid, plugin: plugin, action: action});
    });
  };
  m.getExePath = function () { return config.exePath || undefined; };
  m.getAppConfig = function () { return typeof config.appConfig === 'string' ? config.appConfig : undefined; };

  transport.listen(function (data) {
    if (!data || data.qor !== 'response' || typeof data.uid !== 'string') { return; }
    if (data.doc !== '' && data.doc !== documentId) { return; }
    if (data.doc === documentId && data.uid in tickets) {
      var use = tickets[data.uid];
      delete tickets[data.uid];
      use(String(data.text));
      return;
    }
    var own = callbacks[data.uid];
    if (data.doc !== '' && own && typeof own.callback === 'function') {
      own.callback.call(m, String(data.text));
      return;
    }
    // Not registered here, or a module's own message (which comes to the
    // top document): the first callback of the uid in this origin's documents.
    var first = sameOriginRecords(data.uid)[0];
    if (first) { first.record.callback.call(first.message || m, String(data.text)); }
  });
  return true;
})
