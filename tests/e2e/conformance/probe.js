// Runs in every document the conformance page makes: tells the page (its
// opener, else the top window) whether this document got the bridge and
// which modules answered it. "echo" is given to every allowed origin in the
// cases; "counter" is held back from some. A refused request is never
// answered, and calls to two modules may end in either order: after the
// second echo round trip "counter" has a second more before it counts as
// refused.
(function () {
  var target = window.opener || window.top;
  var report = function (result) { target.postMessage({probe: window.name, result: result}, '*'); };
  if (typeof cef !== 'object' || cef === null || !cef.message) { report('none'); return; }
  var uid = cef.message.createGuid();
  var got = {};
  cef.message.setMessageCallback(uid, function (text) {
    got[text] = true;
    if (text === 'echo') { cef.message.sendMessage(uid, 'echo', 'echo', 'again'); }
    if (text === 'again') {
      setTimeout(function () { report(got.counter ? 'all' : 'echo'); }, got.counter ? 0 : 1000);
    }
    return true;
  });
  cef.message.sendMessage(uid, 'counter', 'echo', 'counter');
  cef.message.sendMessage(uid, 'echo', 'echo', 'echo');
})();
