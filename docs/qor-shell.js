// qor-shell.js: promises over cef.message, for pages shown in Qor Shell.
// Include it before your scripts: <script src="qor-shell.js"></script>. It
// defines one global, qorShell; the declarations are in qor-shell.d.ts.
//
//   qorShell.call('vistel', 'getwh', {res: path}).then((answer) => ...);
//   const stop = qorShell.subscribe(uid, (text) => ...);  // pushes under uid
//   qorShell.callBytes('mymodule', 'thumbnail', bytes).then((buffer) => ...);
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

  // The core's answers for a call it could not run, and why.
  var CORE_FAILURES = {
    'OnTaskAction InteralErr\u3002': 'the module could not be loaded or called (no plugins/' +
        '<key>.pln, a key that is not a plain file name, a module that failed to start or lacks an export, ' +
        'or too many calls waiting); the log says which',
    'OnTaskAction other Err\u3002': 'the module failed inside the call (it threw); the log says how'
  };

  // Why `answer` is a failure, or null: the core's failure texts, and a
  // module's error answer ({"qorError": "<reason>"}, the module kit's
  // qorshell::WriteError).
  function failureOf(answer) {
    if (Object.prototype.hasOwnProperty.call(CORE_FAILURES, answer)) return CORE_FAILURES[answer];
    if (answer.lastIndexOf('{"qorError":', 0) !== 0) return null;
    try {
      var parsed = JSON.parse(answer);
      return typeof parsed.qorError === 'string' ? parsed.qorError : null;
    } catch (e) {
      return null;
    }
  }

  // One request; resolves with its answer, or rejects with an Error naming
  // the module, the action and why when the core could not run the call or
  // the module answered an error. `args` is an object (sent as JSON) or a
  // text sent as it is. A request that is refused, or a module action that
  // never answers, gets no answer at all: with `options.timeoutMs` the
  // promise is rejected after that long instead.
  function call(plugin, action, args, options) {
    var timeoutMs = options && options.timeoutMs;
    return ready().then(function (message) {
      return new Promise(function (resolve, reject) {
        var uid = message.createGuid();
        var timer = null;
        message.setMessageCallback(uid, function (answer) {
          if (timer !== null) clearTimeout(timer);
          message.removeMessageCallback(uid);
          var failure = failureOf(answer);
          if (failure === null) {
            resolve(answer);
          } else {
            var error = new Error(plugin + '.' + action + ' failed: ' + failure);
            error.answer = answer;
            reject(error);
          }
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

  // Bytes both ways: resolves with the module's answer (an ArrayBuffer),
  // rejects with an Error naming the module, the action and why. A call
  // that is refused gets no answer: with `options.timeoutMs` the promise is
  // rejected after that long instead.
  function callBytes(plugin, action, data, options) {
    var timeoutMs = options && options.timeoutMs;
    return ready().then(function (message) {
      if (typeof message.sendBytes !== 'function') {
        throw new Error('this Qor Shell has no byte channel (cef.message.sendBytes)');
      }
      var sent = message.sendBytes(plugin, action, data);
      if (typeof timeoutMs !== 'number') return sent;
      return new Promise(function (resolve, reject) {
        var timer = setTimeout(function () {
          reject(new Error('no answer from ' + plugin + '.' + action + ' within ' + timeoutMs + ' ms'));
        }, timeoutMs);
        sent.then(function (answer) { clearTimeout(timer); resolve(answer); },
                  function (error) { clearTimeout(timer); reject(error); });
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

  global.qorShell = {ready: ready, call: call, callBytes: callBytes, subscribe: subscribe};
})(this);
