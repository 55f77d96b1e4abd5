// The Windows engine's page script (page_bridge.js, as the host fills it in)
// in a real Chromium, headless, with a stand-in for chrome.webview in the
// host's place: every page-API function, callbacks per document, frames of
// the same and another origin, a srcdoc frame, navigation and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "adapter/origin_policy.h"
#include "adapter/webview2/page_messages.h"
#include "support/page_server_posix.h"
#include "support/temp_dir.h"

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
                                     "addEventListener('message', function (e) { frameReports.push(e.data); });</script>"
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

}  // namespace
