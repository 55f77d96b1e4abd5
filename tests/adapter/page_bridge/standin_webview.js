// chrome.webview as the WebView2 runtime gives it to a document, and a
// stand-in for the host in each window's top document. As the runtime does
// (ICoreWebView2WebMessageReceivedEventArgs, PostWebMessageAsJson):
//  - a document's message reaches the host with the document's address (the
//    event's Source), which the page cannot change; a frame's message
//    travels to its window's top document as a window message;
//  - the host posts an answer to the frame that asked only, after a turn.
// In our host's place it takes a request with the run's key from a document
// whose origin (worked out from that address) `__standinPolicy` lets call
// the module, and answers "<args>" for the action "echo", "<action>|<args>"
// for any other. Without a policy it answers everything.
(function () {
  var policy = window.__standinPolicy || null;
  var listeners = [];
  var deliverHere = function (data) { listeners.forEach(function (listener) { listener({data: data}); }); };
  window.__deliver = deliverHere;
  var originOf = function (address) {
    if (/^file:/i.test(address)) { return 'file'; }
    var origin;
    try { origin = new URL(address).origin; } catch (e) { return ''; }
    return origin === 'null' ? '' : origin;
  };
  var allowed = function (address, message) {
    if (!policy) { return true; }
    var modules = policy.grants[originOf(address)];
    if (message.key !== policy.key || !modules) { return false; }
    return message.qor !== 'request' || modules.indexOf(String(message.plugin).toLowerCase()) >= 0;
  };
  if (window === window.top) {
    var host = window.__host = {
      log: [],
      reply: function (target, data) {
        data = JSON.parse(JSON.stringify(data));
        setTimeout(function () {
          if (target === window) { deliverHere(data); } else { target.postMessage({__standinDown: data}, '*'); }
        }, 0);
      },
      receive: function (target, address, message) {
        message = JSON.parse(JSON.stringify(message));
        host.log.push(message);
        if ((message.qor !== 'request' && message.qor !== 'openFile') || !allowed(address, message)) { return; }
        var text = message.qor === 'openFile' ? 'C:\\chosen.zip'
                 : message.action === 'echo' ? message.args : message.action + '|' + message.args;
        host.reply(target, {qor: 'response', doc: message.doc, uid: message.uid, text: text});
      }
    };
    window.addEventListener('message', function (e) {
      if (e.data && e.data.__standinUp) { host.receive(e.source, e.data.address, e.data.__standinUp); }
    });
  } else {
    window.addEventListener('message', function (e) {
      if (e.source === window.top && e.data && e.data.__standinDown) { deliverHere(e.data.__standinDown); }
    });
  }
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (message) {
      if (window === window.top) {
        window.__host.receive(window, location.href, message);
      } else {
        window.top.postMessage({__standinUp: message, address: location.href}, '*');
      }
    },
    addEventListener: function (type, listener) { if (type === 'message') { listeners.push(listener); } }
  };
})();
