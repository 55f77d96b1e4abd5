// The page side (page_bridge.js) through WebView2's transport, as the host
// fills it in, in a real Chromium, headless, with a stand-in for
// chrome.webview and the host: every page-API function, callbacks per
// document, frames of the same and another origin, a srcdoc frame,
// navigation and back; and the bridge's conformance cases, the same page
// the end-to-end suite runs in the real program on WebKit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "adapter/origin_policy.h"
#include "adapter/webview2/page_messages.h"
#include "support/page_server_posix.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";

std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(std::string(QOR_SOURCE_DIR) + "/tests/adapter/page_bridge/" + name);
}

std::string Scripts(const std::string& bridge) {
  return "<script>" + Fixture("standin_webview.js") + "</script><script>" + bridge + "</script>";
}

std::string Escaped(const std::string& html) {
  std::string out;
  for (char c : html) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The lines the checks wrote into the page, after Chromium ran it (virtual
// time: no waiting on the clock).
std::string RunInChromium(const std::string& url) {
  testsupport::TempDir profile;
  std::string command = std::string(kChromium) +
                        " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile.path() +
                        " --virtual-time-budget=20000 --dump-dom '" + url + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  std::array<char, 4096> buffer;
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) text += buffer.data();
  // The checks write their lines after the page's last script.
  size_t results = text.rfind("</script>");
  return results == std::string::npos ? text : text.substr(results);
}

class PageBridgeInChromium : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << kChromium << " (scripts/setup.sh installs it)";
  }

  // Serves the test page from one origin and a foreign frame from another,
  // with the script made for `bridge_origins` (empty: the home origin).
  std::string Run(const std::string& bridge_origins) {
    std::string home = app_.Url("/main.html");
    std::string bridge = Qor::Adapter::PageBridgeScript(Qor::Adapter::OriginPolicy(bridge_origins, home), "C:\\app",
                                                        std::string("{\"a\":1}"), "the-run-key");
    std::string scripts = Scripts(bridge);
    std::string report = "<script>parent.postMessage({frame: '%s', cef: typeof cef}, '*');</script>";
    auto reporting = [&](const char* frame) {
      char line[128];
      std::snprintf(line, sizeof(line), report.c_str(), frame);
      return scripts + line;
    };
    foreign_.Add("/foreign.html", reporting("foreign"));
    app_.Add("/frame.html", scripts);
    app_.Add("/sandboxed.html", reporting("sandboxed"));
    app_.Add("/page1.html", scripts + "<p>one</p>");
    app_.Add("/page2.html", scripts + "<p>two</p>");
    app_.Add("/main.html", scripts + "<script>var frameReports = [];"
                                     "addEventListener('message', function (e) {"
                                     "  if (e.data && e.data.frame) { frameReports.push(e.data); } });</script>"
                                     "<body><iframe id=same src=/frame.html></iframe>"
                                     "<iframe id=foreign src=" + foreign_.Url("/foreign.html") + "></iframe>"
                                     "<iframe id=sandboxed sandbox=allow-scripts src=/sandboxed.html></iframe>"
                                     "<iframe id=srcdoc srcdoc=\"" + Escaped(reporting("srcdoc")) + "\"></iframe>"
                                     "<iframe id=nav src=/page1.html></iframe>"
                                     "<script>" + Fixture("checks.js") + "</script></body>");
    return RunInChromium(home);
  }

  testsupport::PageServer app_{{}};
  testsupport::PageServer foreign_{{}};
};

TEST_F(PageBridgeInChromium, EveryFunctionPerDocumentAcrossFramesAndNavigation) {
  std::string page = Run("");
  ASSERT_NE(page.find("DONE"), std::string::npos) << page;
  EXPECT_EQ(page.find("FAIL"), std::string::npos) << page;
  for (const char* name : {"api", "values", "roundtrip", "arguments", "first callback wins",
                           "answers for another document are dropped, pushes arrive", "openFile",
                           "frames have callbacks of their own",
                           "an answer or a push without a callback in its document goes to the first in this origin",
                           "no bridge for another origin or a document without an address", "page errors are reported",
                           "navigation and back"}) {
    EXPECT_NE(page.find(std::string("PASS ") + name), std::string::npos) << name << "\n" << page;
  }
}

// qorShell.call settles even when no answer comes, with a time limit.
TEST_F(PageBridgeInChromium, APromiseCallWithATimeLimitSettlesWithoutAnAnswer) {
  app_.Add("/qor-shell.js", testsupport::ReadFile(std::string(QOR_SOURCE_DIR) + "/docs/qor-shell.js"));
  app_.Add("/wrapper.html",
           "<body><script>window.cef = {message: {createGuid: function () { return 'g'; },"
           "setMessageCallback: function () {}, removeMessageCallback: function () {},"
           "sendMessage: function () {}}};</script><script src=/qor-shell.js></script><script>"
           "qorShell.call('echo', 'never', {}, {timeoutMs: 100}).then("
           "function () { document.body.appendChild(document.createTextNode('ANSWERED')); },"
           "function (e) { document.body.appendChild(document.createTextNode('REJECTED ' + e.message)); });"
           "</script></body>");
  std::string page = RunInChromium(app_.Url("/wrapper.html"));
  EXPECT_NE(page.find("REJECTED no answer from echo.never within 100 ms"), std::string::npos) << page;
}

// qorShell.call rejects the core's failure texts and a module's error answer
// (the kit's {"qorError": ...}) with an Error naming the module and action;
// anything else, JSON too, resolves.
TEST_F(PageBridgeInChromium, APromiseCallRejectsFailuresAndModuleErrors) {
  app_.Add("/qor-shell.js", testsupport::ReadFile(std::string(QOR_SOURCE_DIR) + "/docs/qor-shell.js"));
  app_.Add("/errors.html",
           "<body><script>var answers = {core: 'OnTaskAction InteralErr\u3002', threw: 'OnTaskAction other Err\u3002',"
           "kit: '{\"qorError\":\"no such picture\"}', json: '{\"qorErrors\":1}', plain: 'ok'};"
           "window.cef = {message: {createGuid: function () { return String(Math.random()); },"
           "setMessageCallback: function (uid, f) { this.f = f; }, removeMessageCallback: function () {},"
           "sendMessage: function (uid, plugin) { var f = this.f; setTimeout(function () { f(answers[plugin]); }, 0); }}};"
           "</script><script src=/qor-shell.js></script><script>"
           "var lines = [];"
           "Promise.all(Object.keys(answers).map(function (p) {"
           "  return qorShell.call(p, 'act').then(function (a) { lines.push(p + ' resolved ' + a); },"
           "    function (e) { lines.push(p + ' rejected ' + e.message); });"
           "})).then(function () { document.body.appendChild(document.createTextNode(lines.sort().join('\\n'))); });"
           "</script></body>");
  std::string page = RunInChromium(app_.Url("/errors.html"));
  EXPECT_NE(page.find("core rejected core.act failed: the module could not be loaded or called"), std::string::npos) << page;
  EXPECT_NE(page.find("threw rejected threw.act failed: the module failed inside the call"), std::string::npos) << page;
  EXPECT_NE(page.find("kit rejected kit.act failed: no such picture"), std::string::npos) << page;
  EXPECT_NE(page.find("json resolved {\"qorErrors\":1}"), std::string::npos) << page;
  EXPECT_NE(page.find("plain resolved ok"), std::string::npos) << page;
}

TEST_F(PageBridgeInChromium, APageOfAnOriginNotListedHasNoCef) {
  std::string page = Run("https://app.example");
  EXPECT_NE(page.find("NOCEF"), std::string::npos) << page;
}

TEST_F(PageBridgeInChromium, EveryoneGetsTheBridgeWithAStar) {
  std::string page = Run("*");
  // The frames of another origin and without an address of their own get it too.
  EXPECT_NE(page.find("frames: \"foreign=object,sandboxed=object,srcdoc=object\""), std::string::npos) << page;
  EXPECT_NE(page.find("PASS roundtrip"), std::string::npos) << page;
}

// The conformance cases (tests/e2e/conformance/runner.html) under one
// BridgeOrigins setting, with the page side and the stand-in runtime in
// every document, as WebView2 adds the script to each: A serves the page,
// B the other origin. The stand-in host lets a document call a module as
// the real policy, made for that setting, decides for its address's origin.
class ConformanceInChromium : public testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << kChromium << " (scripts/setup.sh installs it)";
  }

  std::string Prelude(const Qor::Adapter::OriginPolicy& policy) {
    nlohmann::json grants = nlohmann::json::object();
    for (const std::string& origin : {a_.Origin(), b_.Origin(), std::string()}) {
      if (!policy.Allows(origin)) continue;
      grants[origin] = nlohmann::json::array();
      for (const char* module : {"echo", "counter"}) {
        if (policy.AllowsModule(origin, module)) grants[origin].push_back(module);
      }
    }
    nlohmann::json standin_policy = {{"key", "the-run-key"}, {"grants", grants}};
    return "window.__standinPolicy = " + standin_policy.dump() + ";\n" + Fixture("standin_webview.js") + ";\n" +
           Qor::Adapter::PageBridgeScript(policy, "C:\\app", std::nullopt, "the-run-key") +
           "\nwindow.__qorPreludeJs = document.currentScript ? document.currentScript.textContent : '';";
  }

  void Serve(const std::string& prelude) {
    for (const char* name : {"runner.html", "probe.html", "probe.js", "frames.js", "maker.html", "nav.html", "back.html"}) {
      std::string text = testsupport::ReadFile(std::string(QOR_CONFORMANCE_DIR) + "/" + name);
      const std::string doctype = "<!doctype html>";
      if (text.rfind(doctype, 0) == 0) text.insert(doctype.size(), "<script>" + prelude + "</script>");
      a_.Add(std::string("/") + name, text);
      b_.Add(std::string("/") + name, text);
    }
    a_.Add("/redirect-to-b", "redirect:" + b_.Url("/probe.html"));
    b_.Add("/redirect-to-a", "redirect:" + a_.Url("/probe.html"));
  }

  testsupport::PageServer a_{{}};
  testsupport::PageServer b_{{}};
};

TEST_P(ConformanceInChromium, EveryCaseAsOnWebKit) {
  const auto& [config, origins] = GetParam();
  std::string runner = a_.Url(std::string("/runner.html?config=") + config + "&b=" + b_.Origin());
  std::string listed = origins;
  for (auto [word, origin] : {std::pair<std::string, std::string>{"<A>", a_.Origin()}, {"<B>", b_.Origin()}}) {
    for (size_t at; (at = listed.find(word)) != std::string::npos;) listed.replace(at, word.size(), origin);
  }
  Serve(Prelude(Qor::Adapter::OriginPolicy(listed, runner)));
  // Real time: the page's pop-ups keep a headless Chromium from ending by itself.
  testsupport::TempDir profile;
  pid_t chromium = fork();
  if (chromium == 0) {
    setpgid(0, 0);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::string data_dir = "--user-data-dir=" + profile.path();
    execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
          "--disable-popup-blocking", data_dir.c_str(), runner.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool reported = testsupport::WaitUntil([&] { return !a_.Posted().empty(); }, 60000);
  kill(-chromium, SIGKILL);
  kill(chromium, SIGKILL);
  waitpid(chromium, nullptr, 0);
  ASSERT_TRUE(reported) << "no report within a minute";
  nlohmann::json report = nlohmann::json::parse(a_.Posted().front(), nullptr, false);
  ASSERT_TRUE(report.is_object() && report["lines"].is_array()) << a_.Posted().front();
  EXPECT_GE(report["lines"].size(), 20u);
  for (const auto& line : report["lines"]) {
    EXPECT_EQ(line.get<std::string>().rfind("pass ", 0), 0u) << line.get<std::string>();
  }
}

// The settings of the end-to-end suite (bridge_conformance_test.cc).
INSTANTIATE_TEST_SUITE_P(Settings, ConformanceInChromium,
                         testing::Values(std::make_pair("default", ""), std::make_pair("list", "<A> <B>/"),
                                         std::make_pair("modules", "<A> <B>=echo"), std::make_pair("star", "*")),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
