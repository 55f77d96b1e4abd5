// qor-shell.js: promises over cef.message, for pages shown in Qor Shell.
// Include it before your scripts: <script src="qor-shell.js"></script>. It
// defines one global, qorShell; the declarations are in qor-shell.d.ts.
//
//   qorShell.call('vistel', 'getwh', {res: path}).then((answer) => ...);
//   const stop = qorShell.subscribe(uid, (text) => ...);  // pushes under uid
(function (global) {
  'use strict';
  // The bridge is in place before the page's scripts run; a page outside the
  // shell, or of an origin that does not get the bridge, never has it.
  function ready(timeoutMs) {
    return new Promise(function (resolve, reject) {
      var waited = 0;
      (function look() {
        if (typeof cef === 'object' && cef !== null && cef.message) { resolve(cef.message); return; }
        if (waited >= (timeoutMs === undefined ? 3000 : timeoutMs)) {
          reject(new Error('cef is not available: not in Qor Shell, or this origin does not get the bridge'));
          return;
        }
        waited += 50;
        setTimeout(look, 50);
      })();
    });
  }

  // One request; resolves with its answer. `args` is an object (sent as
  // JSON) or a text sent as it is. A request that is refused, or a module
  // action that never answers, gets no answer at all: with
  // `options.timeoutMs` the promise is rejected after that long instead.
  function call(plugin, action, args, options) {
    var timeoutMs = options && options.timeoutMs;
    return ready().then(function (message) {
      return new Promise(function (resolve, reject) {
        var uid = message.createGuid();
        var timer = null;
        message.setMessageCallback(uid, function (answer) {
          if (timer !== null) clearTimeout(timer);
          message.removeMessageCallback(uid);
          resolve(answer);
          return true;
        });
        if (typeof timeoutMs === 'number') {
          timer = setTimeout(function () {
            message.removeMessageCallback(uid);
            reject(new Error('no answer from ' + plugin + '.' + action + ' within ' + timeoutMs + ' ms'));
          }, timeoutMs);
        }
        var text = typeof args === 'string' ? args : JSON.stringify(args === undefined ? {} : args);
        message.sendMessage(uid, plugin, action, text);
      });
    });
  }

  // Every text a module pushes under `uid` (the setting tool's headset
  // watch, for one). Returns a function that stops it.
  function subscribe(uid, onText) {
    var stopped = false;
    ready().then(function (message) {
      if (stopped) return;
      message.setMessageCallback(uid, function (text) { onText(text); return true; });
    });
    return function () {
      stopped = true;
      if (typeof cef === 'object' && cef !== null) cef.message.removeMessageCallback(uid);
    };
  }

  global.qorShell = {ready: ready, call: call, subscribe: subscribe};
})(this);
