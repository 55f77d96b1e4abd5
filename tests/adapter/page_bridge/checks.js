// The page API checked in one top document, its frames, and a frame that
// navigates and comes back. Each check writes "PASS <name>" or
// "FAIL <name>: <why>" into the page; "DONE" ends the list.
(function () {
  var m = window.cef && cef.message;
  var out = function (line) { document.body.appendChild(document.createTextNode(line + '\n')); };
  var checks = [];
  var check = function (name, run) { checks.push({name: name, run: run}); };
  var wait = function (ms) { return new Promise(function (done) { setTimeout(done, ms); }); };
  var expect = function (what, got, want) {
    if (got !== want) { throw new Error(what + ': ' + JSON.stringify(got) + ' != ' + JSON.stringify(want)); }
  };
  var sent = function () { return __host.log.length; };
  var lastSent = function () { return __host.log[__host.log.length - 1]; };
  // The next text the callback of `uid` in `target` (a window) receives.
  var answer = function (target, uid) {
    return new Promise(function (done) {
      target.cef.message.removeMessageCallback(uid);
      target.cef.message.setMessageCallback(uid, function (text) { done({text: text, self: this}); });
    });
  };
  // Listened for before the frames, which may report before this script runs.
  var frameMessages = window.frameReports;

  check('api', function () {
    ['sendMessage', 'setMessageCallback', 'removeMessageCallback', 'openFile', 'openFileCallback', 'createGuid',
     'getExePath', 'getAppConfig'].forEach(function (name) { expect(name, typeof m[name], 'function'); });
    expect('cef.fs', typeof cef.fs, 'object');
    var greetings = __host.log.filter(function (message) { return message.qor === 'ready'; });
    expect('one greeting, from the top document', greetings.length, 1);
  });
  check('values', function () {
    expect('getExePath', m.getExePath(), 'C:\\app');
    expect('getAppConfig', m.getAppConfig(), '{"a":1}');
    var one = m.createGuid(), two = m.createGuid();
    if (!/^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/.test(one)) { throw new Error(one); }
    if (one === two) { throw new Error('the same guid twice'); }
  });
  check('roundtrip', function () {
    var got = answer(window, 'u1');
    m.sendMessage('u1', 'echo', 'act', 'hi');
    return got.then(function (a) { expect('text', a.text, 'act|hi'); expect('this', a.self, m); });
  });
  check('arguments', function () {
    var before = sent();
    m.sendMessage('u2', 'echo', 'act');
    expect('a call with three arguments', lastSent().qor + ' ' + lastSent().text,
           'pageError cef.message.sendMessage takes 4 arguments; a call with 3 is not handled');
    m.setMessageCallback('u2');
    expect('no request', __host.log.slice(before).filter(function (r) { return r.qor === 'request'; }).length, 0);
    m.sendMessage('u3', 'echo', 'act', {a: 1});
    expect('an object', lastSent().args, '');
    expect('the run\'s key at the head', JSON.stringify(lastSent()).indexOf('{"qor":"request","key":"the-run-key",'), 0);
    m.sendMessage('u4', 'echo', 'act', 'a\uD800b');
    expect('a lone surrogate', lastSent().args, 'a\uFFFDb');
    m.sendMessage(7, null, 'act', 'x');
    expect('numbers and null', lastSent().uid + '/' + lastSent().plugin, '/');
  });
  check('first callback wins', function () {
    var calls = [];
    m.removeMessageCallback('u5');
    m.setMessageCallback('u5', function (t) { calls.push('first ' + t); });
    m.setMessageCallback('u5', function (t) { calls.push('second ' + t); });
    m.sendMessage('u5', 'echo', 'a', '1');
    return wait(50).then(function () {
      expect('calls', calls.join(','), 'first a|1');
      m.removeMessageCallback('u5');
      m.setMessageCallback('u5', function (t) { calls.push('second ' + t); });
      m.sendMessage('u5', 'echo', 'a', '2');
      return wait(50);
    }).then(function () { expect('calls', calls.join(','), 'first a|1,second a|2'); });
  });
  check('answers for another document are dropped, pushes arrive', function () {
    var calls = [];
    m.removeMessageCallback('u6');
    m.setMessageCallback('u6', function (t) { calls.push(t); });
    __deliver({qor: 'response', doc: 'fffffffff', uid: 'u6', text: 'not mine'});
    __deliver({qor: 'response', doc: '', uid: 'u6', text: 'pushed'});
    __deliver({qor: 'other', doc: '', uid: 'u6', text: 'not a response'});
    expect('calls', calls.join(','), 'pushed');
  });
  check('openFile', function () {
    var got = new Promise(function (done) { m.openFileCallback('f1', done); });
    m.openFile('f1');
    expect('message', lastSent().qor + ' ' + lastSent().uid, 'openFile f1');
    return got.then(function (path) { expect('path', path, 'C:\\chosen.zip'); });
  });
  check('frames have callbacks of their own', function () {
    var frame = document.getElementById('same').contentWindow;
    var top = answer(window, 'shared'), inner = answer(frame, 'shared');
    frame.cef.message.sendMessage('shared', 'echo', 'a', 'frame');
    m.sendMessage('shared', 'echo', 'a', 'top');
    return Promise.all([top, inner]).then(function (both) {
      expect('top', both[0].text, 'a|top');
      expect('frame', both[1].text, 'a|frame');
      var docs = __host.log.slice(-2).map(function (r) { return r.doc; });
      if (docs[0] === docs[1]) { throw new Error('one document number for two documents'); }
    });
  });
  check('an answer or a push without a callback in its document goes to the first in this origin', function () {
    var frame = document.getElementById('same').contentWindow;
    var calls = [];
    m.removeMessageCallback('elsewhere');
    frame.cef.message.removeMessageCallback('elsewhere');
    frame.cef.message.setMessageCallback('elsewhere', function (t) { calls.push('frame ' + t); });
    m.sendMessage('elsewhere', 'echo', 'a', 'from top');
    return wait(50).then(function () {
      expect('answer', calls.join(','), 'frame a|from top');
      __deliver({qor: 'response', doc: '', uid: 'elsewhere', text: 'pushed'});
      expect('push', calls.join(','), 'frame a|from top,frame pushed');
      // Registered later in the top document: the frame's came first.
      m.setMessageCallback('elsewhere', function (t) { calls.push('top ' + t); });
      __deliver({qor: 'response', doc: '', uid: 'elsewhere', text: 'again'});
      expect('first registered wins', calls.join(','), 'frame a|from top,frame pushed,frame again');
      frame.cef.message.removeMessageCallback('elsewhere');
      m.removeMessageCallback('elsewhere');
    });
  });
  check('no bridge for another origin or a document without an address', function () {
    // Each of the three frames reports once it has loaded: up to three seconds.
    var reported = function (left) {
      return frameMessages.length >= 3 || left <= 0 ? Promise.resolve() : wait(100).then(function () {
        return reported(left - 100);
      });
    };
    return reported(3000).then(function () {
      var seen = frameMessages.map(function (d) { return d.frame + '=' + d.cef; }).sort().join(',');
      expect('frames', seen, 'foreign=undefined,sandboxed=undefined,srcdoc=undefined');
    });
  });
  check('page errors are reported', function () {
    console.error('oops', 1);
    expect('console.error', lastSent().qor + ' ' + lastSent().text, 'pageError oops 1');
    setTimeout(function () { throw new Error('thrown'); }, 0);
    return wait(50).then(function () {
      expect('uncaught', lastSent().qor + ' ' + lastSent().text, 'pageError Uncaught Error: thrown');
      if (!/main\.html$/.test(lastSent().source)) { throw new Error('source ' + lastSent().source); }
    });
  });
  check('navigation and back', function () {
    var frame = document.getElementById('nav');
    var loaded = function () { return new Promise(function (done) { frame.onload = function () { done(); }; }); };
    var first, firstDoc;
    return Promise.resolve().then(function () {
      first = frame.contentWindow;
      var got = answer(first, 'n');
      first.cef.message.sendMessage('n', 'echo', 'a', 'page one');
      firstDoc = lastSent().doc;
      return got;
    }).then(function (a) {
      expect('page one', a.text, 'a|page one');
      var next = loaded();
      frame.contentWindow.location.href = '/page2.html';
      return next;
    }).then(function () {
      var second = frame.contentWindow;
      expect('page two has the bridge', typeof second.cef.message.sendMessage, 'function');
      var calls = [];
      second.cef.message.setMessageCallback('n', function (t) { calls.push(t); });
      second.__deliver({qor: 'response', doc: firstDoc, uid: 'n', text: 'for page one'});
      expect('an answer for the page that is gone', calls.length, 0);
      var got = answer(second, 'n');
      second.cef.message.sendMessage('n', 'echo', 'a', 'page two');
      if (lastSent().doc === firstDoc) { throw new Error('page two kept page one\'s number'); }
      return got;
    }).then(function (a) {
      expect('page two', a.text, 'a|page two');
      var back = loaded();
      frame.contentWindow.history.back();
      return back;
    }).then(function () {
      var again = frame.contentWindow;
      expect('back on page one', again.location.pathname, '/page1.html');
      var got = answer(again, 'n');
      again.cef.message.sendMessage('n', 'echo', 'a', 'again');
      return got;
    }).then(function (a) { expect('page one again', a.text, 'a|again'); });
  });

  var run = function (i) {
    if (i === checks.length) { out('DONE'); return; }
    Promise.resolve().then(checks[i].run).then(function () { out('PASS ' + checks[i].name); },
      function (e) { out('FAIL ' + checks[i].name + ': ' + (e && e.message)); }).then(function () { run(i + 1); });
  };
  if (!m) { out('NOCEF'); out('DONE'); return; }
  window.addEventListener('load', function () { run(0); });
})();
