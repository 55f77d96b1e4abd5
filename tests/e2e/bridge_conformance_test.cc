// The bridge's origin rules, proven by one page of cases (conformance/
// runner.html) run in the real program under Xvfb, once per BridgeOrigins
// setting. The page is served by origin A, the foreign pages by origin B,
// both loopback servers of the test's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/shell_program_posix.h"
#include "support/page_server_posix.h"

namespace e2e {
namespace {

using testsupport::PageServer;

std::map<std::string, std::string> ConformancePages() {
  std::map<std::string, std::string> pages;
  for (const char* name : {"runner.html", "probe.html", "probe.js", "frames.js", "maker.html", "nav.html", "back.html"}) {
    pages[std::string("/") + name] = testsupport::ReadFile(std::string(QOR_CONFORMANCE_DIR) + "/" + name);
  }
  return pages;
}

class BridgeConformanceTest : public testing::Test {
 protected:
  BridgeConformanceTest() {
    a_.Add("/redirect-to-b", "redirect:" + b_.Url("/probe.html"));
    b_.Add("/redirect-to-a", "redirect:" + a_.Url("/probe.html"));
    a_.Add("/start", "redirect:" + b_.Url("/runner.html?config=home-redirected"));
  }

  // Runs the program on `home` with `origins` as BridgeOrigins until the
  // page reports to `reporter`; the report's lines, and the program's log.
  std::vector<std::string> Run(const std::string& home, const std::string& origins, PageServer& reporter) {
    program_ = std::make_unique<ShellProgram>("BridgeOrigins=" + origins + "\r\n", home);
    for (const char* module : {"echo", "counter"}) {
      fs::copy_file(fs::u8path(std::string(QOR_TEST_PLUGIN_DIR) + "/" + module + ".pln"),
                    fs::u8path(program_->Child(std::string("plugins/") + module + ".pln")));
    }
    program_->Start();
    std::vector<std::string> lines;
    bool reported = WaitUntil([&] { return !reporter.Posted().empty(); }, 60000);
    if (!reported) return {"FAIL no report: " + program_->Log()};
    nlohmann::json report = nlohmann::json::parse(reporter.Posted().front(), nullptr, false);
    if (!report.is_object() || !report["lines"].is_array()) return {"FAIL bad report: " + reporter.Posted().front()};
    for (const auto& line : report["lines"]) lines.push_back(line);
    return lines;
  }

  std::string Runner(const std::string& config) {
    return a_.Url("/runner.html?config=" + config + "&b=" + b_.Origin());
  }

  // Every case as the page expected it.
  void ExpectAllPass(const std::vector<std::string>& lines) {
    EXPECT_GE(lines.size(), 20u);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("pass ", 0), 0u) << line;
  }

  PageServer a_{ConformancePages()};
  PageServer b_{ConformancePages()};
  std::unique_ptr<ShellProgram> program_;
};

TEST_F(BridgeConformanceTest, ByDefaultOnlyTheHomePagesOriginGetsTheBridge) {
  ExpectAllPass(Run(Runner("default"), "", a_));
  // Every refused document is an error line, foreign and opaque alike.
  EXPECT_TRUE(program_->LogContains("no bridge for a page of \"" + b_.Origin() + "\", which BridgeOrigins does not allow"))
      << program_->Log();
  EXPECT_TRUE(program_->LogContains("no bridge for a page of an opaque origin")) << program_->Log();
  EXPECT_TRUE(program_->LogContains("pages that get the bridge: " + a_.Origin())) << program_->Log();
}

TEST_F(BridgeConformanceTest, AListGivesTheListedOriginsTheBridge) {
  ExpectAllPass(Run(Runner("list"), a_.Origin() + " " + b_.Origin() + "/", a_));
}

TEST_F(BridgeConformanceTest, AnOriginCallsOnlyTheModulesItIsGiven) {
  ExpectAllPass(Run(Runner("modules"), a_.Origin() + " " + b_.Origin() + "=echo", a_));
  EXPECT_TRUE(program_->LogContains("refused a request for module \"counter\" from a page of \"" + b_.Origin() + "\""))
      << program_->Log();
}

TEST_F(BridgeConformanceTest, AStarGivesEveryFrameTheBridgeWithAWarning) {
  ExpectAllPass(Run(Runner("star"), "*", a_));
  EXPECT_TRUE(program_->LogContains(":WARNING:") &&
              program_->LogContains("BridgeOrigins=*: every page of every origin may call every module"))
      << program_->Log();
}

// The home page's origin is that of URL as written: a redirect to another
// origin leaves the page it lands on without the bridge.
TEST_F(BridgeConformanceTest, AHomePageRedirectedToAnotherOriginGetsNoBridge) {
  EXPECT_EQ(Run(a_.Url("/start"), "", b_), std::vector<std::string>{"home: none"});
  EXPECT_TRUE(program_->LogContains("no bridge for a page of \"" + b_.Origin() + "\"")) << program_->Log();
}

// A local-file home page opens a window on B: the window's first, empty
// document has the file origin (and the bridge); the page of B it then
// shows has none.
TEST_F(BridgeConformanceTest, AForeignPopupOfAFilePageHasNoBridge) {
  program_ = std::make_unique<ShellProgram>("", "\\packages\\filehome\\index.html");
  fs::create_directories(fs::u8path(program_->Child("packages/filehome")));
  testsupport::WriteFile(
      program_->Child("packages/filehome/index.html"),
      "<!doctype html><script>"
      "window.addEventListener('message', function (e) {"
      "  if (!e.data || e.data.probe !== 'popup-b') return;"
      "  fetch('" + a_.Url("/report") + "', {method: 'POST', body: JSON.stringify({lines: ["
      "    'home: ' + (typeof cef), 'popup of B: ' + e.data.result]})});"
      "});"
      "window.open('" + b_.Url("/probe.html") + "', 'popup-b');"
      "</script>");
  program_->Start();
  ASSERT_TRUE(WaitUntil([&] { return !a_.Posted().empty(); }, 60000)) << program_->Log();
  nlohmann::json report = nlohmann::json::parse(a_.Posted().front(), nullptr, false);
  ASSERT_TRUE(report.is_object()) << a_.Posted().front();
  EXPECT_EQ(report["lines"], nlohmann::json({"home: object", "popup of B: none"})) << program_->Log();
}

// Without a gesture only the app starts downloads: its own hidden iframe
// does; a foreign frame's hidden iframes, pointing at files of their own
// origin, start none and open no save dialog.
TEST_F(BridgeConformanceTest, AForeignFrameStartsNoDownloadWithoutAGesture) {
  a_.Add("/file.bin", "attachment:app");
  b_.Add("/file.bin", "attachment:foreign");
  const std::string hidden_frame =
      "var f = document.createElement('iframe'); f.style.display = 'none'; f.src = '/file.bin?' + i;"
      "document.body.appendChild(f);";
  b_.Add("/burst.html", "<!doctype html><body><script>for (var i = 0; i < 3; i++) {" + hidden_frame + "}</script>");
  a_.Add("/downloads.html", "<!doctype html><body><iframe src='" + b_.Url("/burst.html") + "'></iframe><script>"
                            "var i = 'app';" + hidden_frame + "</script>");
  program_ = std::make_unique<ShellProgram>("", a_.Url("/downloads.html"));
  program_->Start();
  EXPECT_TRUE(WaitUntil([&] {
    return program_->LogContains("refused a download without the user's gesture from a page that does not get the "
                                 "bridge: " + b_.Url("/file.bin?0"));
  }, 60000)) << program_->Log();
  EXPECT_TRUE(WaitUntil([&] { return program_->LogContains("a download starts: " + a_.Url("/file.bin?app")); }))
      << program_->Log();
  EXPECT_FALSE(program_->LogContains("a download starts: " + b_.Url("/file.bin"))) << program_->Log();
}

}  // namespace
}  // namespace e2e
