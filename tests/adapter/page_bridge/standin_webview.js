// chrome.webview as WebView2 gives it to a document, with a stand-in host
// in the top document of the test page: every request is answered with
// "<action>|<args>" after a turn, to the window that asked, as the shell
// posts an answer to the asking frame only. Frames of another origin get a
// chrome.webview that reaches no host.
(function () {
  var listeners = [];
  var host = null;
  try { host = window.top.__host || null; } catch (e) { host = null; }
  if (window === window.top) {
    host = window.__host = {
      log: [],
      deliver: function (target, data) {
        setTimeout(function () { target.__deliver(JSON.parse(JSON.stringify(data))); }, 0);
      },
      receive: function (source, message) {
        message = JSON.parse(JSON.stringify(message));
        host.log.push(message);
        if (message.qor === 'request') {
          host.deliver(source, {qor: 'response', doc: message.doc, uid: message.uid,
                                text: message.action + '|' + message.args});
        } else if (message.qor === 'openFile') {
          host.deliver(source, {qor: 'response', doc: message.doc, uid: message.uid, text: 'C:\\chosen.zip'});
        }
      }
    };
  }
  window.__deliver = function (data) {
    listeners.forEach(function (listener) { listener({data: data}); });
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (message) { if (host) { host.receive(window, message); } },
    addEventListener: function (type, listener) { if (type === 'message') { listeners.push(listener); } }
  };
})();
