/*
 * Unit tests for the adapter's decision logic, run with no engine or window: the web process's
 * book of documents, origin parsing and the allow-list, the client handler's refusals of requests,
 * permissions and downloads, log line budgets, answer routing, key and load-error choices, app
 * config merging, and the WebView2 page messages. Each test builds its object directly, feeds it
 * inputs and checks the returned values or the lines a LogCapture collected. The only state shared
 * between tests is g_forwarded, which the client handler test clears before it uses it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "adapter/bridge_documents.h"
#include "adapter/client_handler.h"
#include "adapter/debug_switches.h"
#include "adapter/engine_settings.h"
#include "adapter/frame_documents.h"
#include "adapter/keys.h"
#include "adapter/line_budget.h"
#include "adapter/load_failure.h"
#include "adapter/origin_policy.h"
#include "adapter/page_script_config.h"
#include "adapter/page_scripts.h"
#include "adapter/request_router.h"
#include "adapter/webview2/page_messages.h"
#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "platform/guid.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace Qor {
namespace Adapter {
namespace {

// The web process's book of documents (WebKit): where answers go, not
// which callback takes them (that is the page side's).
using Documents = BridgeDocuments<std::string>;

// Open registers a document for a (page, frame, main-frame) triple and returns its id, but nothing
// is delivered to it until Attach. Detach with persisted=false ends the document, while
// persisted=true only hides it so that a later Attach revives it. Opening another document in the
// same main frame ends the one that was live there, with or without a Detach.
TEST(BridgeDocumentsTest, ADocumentHearsWhileShownAndGoesWhenReplacedOrUnloaded) {
  Documents documents;
  // The page and frame numbers are the engine's; the id returned is the book's own and is what
  // every later call takes.
  uint64_t main = documents.Open(/*page=*/1, /*frame=*/10, /*main_frame=*/true);
  uint64_t frame = documents.Open(1, 11, false);
  // Opened but not yet attached: DeliveryOf is null, so an answer arriving this early has nowhere
  // to go.
  EXPECT_EQ(documents.DeliveryOf(main), nullptr);  // not listening yet
  documents.Attach(main, "main");
  documents.Attach(frame, "frame");
  ASSERT_NE(documents.DeliveryOf(frame), nullptr);
  // TopOf(page) pairs the top document's id with its delivery value.
  EXPECT_EQ(*documents.TopOf(1).second, "main");
  EXPECT_EQ(documents.TopOf(1).first, main);
  // A page that was never opened gives a null delivery rather than failing.
  EXPECT_EQ(documents.TopOf(2).second, nullptr);

  // Not persisted: the document is ended, not just hidden, so it is no longer live.
  documents.Detach(frame, /*persisted=*/false);  // the iframe was removed
  EXPECT_EQ(documents.DeliveryOf(frame), nullptr);
  EXPECT_FALSE(documents.IsLive(frame));

  // Persisted: the document is kept hidden and can come back, but while hidden it is neither live
  // nor reachable.
  documents.Detach(main, /*persisted=*/true);  // into the back-forward cache
  // Same page and frame as main, so this document takes main's place in frame 10.
  uint64_t next = documents.Open(1, 10, true);  // the next page in the same frame
  documents.Attach(next, "next");
  EXPECT_EQ(documents.DeliveryOf(main), nullptr);  // hidden: hears nothing, sends nothing
  EXPECT_FALSE(documents.IsLive(main));
  documents.Detach(next, false);
  // Attaching a hidden document makes it live again, with the new delivery value replacing the old
  // one.
  documents.Attach(main, "main again");  // back
  EXPECT_EQ(*documents.DeliveryOf(main), "main again");
  EXPECT_TRUE(documents.IsLive(main));

  // A navigation without an unload event still ends the old document.
  uint64_t replaced = documents.Open(1, 10, true);
  // main was live again when replaced was opened in its frame, and opening was enough to end it.
  EXPECT_EQ(documents.DeliveryOf(main), nullptr);
  // ClosePage drops every document of page 1, live or hidden, which is why size() ends at zero.
  documents.ClosePage(1);
  EXPECT_FALSE(documents.IsLive(replaced));
  EXPECT_EQ(documents.size(), 0u);
}

// Every iteration hides one more main-frame document. The book keeps only kMaxHidden of them, so
// for this test to prove the cap, kMaxHidden must be below 40.
TEST(BridgeDocumentsTest, TheCacheKeepsOnlyAFewHiddenDocuments) {
  Documents documents;
  for (int i = 0; i < 40; ++i) {
    uint64_t document = documents.Open(1, 10, true);
    documents.Attach(document, std::to_string(i));
    documents.Detach(document, true);
  }
  // Exactly kMaxHidden stay: documents beyond the cap are dropped, and the most recent one is not
  // lost.
  EXPECT_EQ(documents.size(), Documents::kMaxHidden);
}

// OriginOf lower-cases scheme and host, drops port 80, user info, path, query and fragment, and
// keeps any other port. A file: URL gives "file", while about: and data: give the empty opaque
// origin. A blob: URL takes its inner URL's origin, but only one level deep and not when that
// origin is null or file. Text that does not parse, or has a bad port, also gives "".
TEST(OriginPolicyTest, OriginsOfAddresses) {
  const std::pair<const char*, const char*> kOrigins[] = {
      {"file:///home/a/index.html", "file"},
      {"HTTP://Example.COM:80/a?b#c", "http://example.com"},
      {"https://example.com:8443", "https://example.com:8443"},
      {"https://user:pw@example.com/x", "https://example.com"},
      {"http://[::1]:8080/x", "http://[::1]:8080"},
      {"about:blank", ""},
      {"data:text/html,x", ""},
      {"blob:https://app.example/0b1c-22", "https://app.example"},
      {"blob:null/0b1c-22", ""},
      {"blob:blob:https://app.example/x", ""},
      {"blob:file:///x", ""},
      {"not a url", ""},
      {"http://host:80x/", ""},
  };
  // The URL is streamed on failure so the report names the failing row.
  for (const auto& [url, origin] : kOrigins) EXPECT_EQ(OriginOf(url), origin) << url;

}

// With an empty or blank list, only the home page's own origin is allowed, and a Windows or POSIX
// path as home counts as "file". An about:blank home allows nothing. A list replaces the home
// origin entirely, and "*" allows every origin, the opaque "" included.
TEST(OriginPolicyTest, TheHomeOriginByDefaultTheListOrEveryone) {
  struct Case {
    const char* listed;
    const char* home;
    std::vector<std::string> allowed, refused;
  };
  const Case kCases[] = {
      // No list: the home page's own origin, however the URL is written.
      {"", "http://App.example.com:80/start?x#y", {"http://app.example.com"}, {"https://app.example.com", "file", ""}},
      {"  ", "https://app.example.com:8443/", {"https://app.example.com:8443"}, {"https://app.example.com"}},
      {"", "C:\\Program Files\\app\\index.html", {"file"}, {"http://127.0.0.1"}},
      {"", "/opt/app/packages/index.html", {"file"}, {""}},
      {"", "file:///opt/app/index.html", {"file"}, {""}},
      {"", "about:blank", {}, {"", "file", "http://a"}},
      // A list replaces the default.
      {"file  https://App.example.com/ http://127.0.0.1:8080", "http://home.example.com",
       {"file", "https://app.example.com", "http://127.0.0.1:8080"},
       {"http://127.0.0.1:8081", "http://home.example.com", ""}},
      // Origins match whole: a longer host or port, or a shorter one, is another origin.
      {"https://app.example.com http://127.0.0.1:8080", "",
       {"https://app.example.com"},
       {"https://app.example.com.evil.net", "https://app.example.co", "https://app.example.com:8443",
        "http://127.0.0.1:80801", "http://127.0.0.1:808", "http://127.0.0.1", "https://xapp.example.com",
        "http://app.example.com"}},
      // Entries that are not origins are ignored, never shortened into one;
      // a list with nothing usable lets nobody in.
      {"nonsense https://a.example.com/path http://user@b.example.com https://c.example.com?x http://d.example.com:70000",
       "file:///x",
       {}, {"file", "https://a.example.com", "http://b.example.com", "https://c.example.com", "http://d.example.com:70000"}},
      {"*", "http://home.example.com", {"http://anything", "", "file"}, {}},
  };
  // Each case builds its own policy, and the list and origin are streamed so a failure names its
  // pair.
  for (const Case& c : kCases) {
    OriginPolicy policy(c.listed, c.home);
    for (const std::string& origin : c.allowed) EXPECT_TRUE(policy.Allows(origin)) << c.listed << " / " << origin;
    for (const std::string& origin : c.refused) EXPECT_FALSE(policy.Allows(origin)) << c.listed << " / " << origin;
  }
  // problems() holds one entry per unusable list item: "nonsense" and the entry with a path make
  // two.
  EXPECT_EQ(OriginPolicy("nonsense https://a.example.com/path", "x").problems().size(), 2u);
  // With no list and an opaque home origin, the policy reports one problem because it would admit
  // nobody.
  EXPECT_EQ(OriginPolicy("", "about:blank").problems().size(), 1u);
  // A file: home with no list is a usable default, so there is nothing to report.
  EXPECT_TRUE(OriginPolicy("", "file:///x").problems().empty());
  // A default-constructed policy allows nothing, not even "file".
  EXPECT_FALSE(OriginPolicy().Allows("file"));
}

// An entry written "origin=a,b" limits that origin to the named modules, compared without regard
// to case. A bare entry admits every module, and "origin=" admits the page but no module. Repeated
// entries for one origin add their modules together.
TEST(OriginPolicyTest, EntriesMayNameTheirModules) {
  OriginPolicy policy("file https://cdn.example.com=vistel,Setting https://none.example.com= https://two.example.com=a "
                      "https://two.example.com=b",
                      "");
  // "file" carries no module list, so any module, caddo for one, is allowed.
  EXPECT_TRUE(policy.AllowsModule("file", "caddo"));
  EXPECT_TRUE(policy.AllowsModule("https://cdn.example.com", "vistel"));
  // The list says "Setting" and the call asks for "SETTING": module names match without case.
  EXPECT_TRUE(policy.AllowsModule("https://cdn.example.com", "SETTING"));
  EXPECT_FALSE(policy.AllowsModule("https://cdn.example.com", "caddo"));
  // An empty module list still lets the page in (Allows) while refusing every module
  // (AllowsModule).
  EXPECT_TRUE(policy.Allows("https://none.example.com"));
  EXPECT_FALSE(policy.AllowsModule("https://none.example.com", "vistel"));
  EXPECT_TRUE(policy.AllowsModule("https://two.example.com", "a") && policy.AllowsModule("https://two.example.com", "b"));
  EXPECT_FALSE(policy.AllowsModule("https://other.example.com", "vistel"));
  // Module checks use the same whole-origin match as Allows, so a longer or shorter host matches
  // nothing.
  EXPECT_FALSE(policy.AllowsModule("https://cdn.example.com.evil.net", "vistel"));
  EXPECT_FALSE(policy.AllowsModule("https://cdn.example.co", "vistel"));
  EXPECT_TRUE(OriginPolicy("*", "").AllowsModule("", "caddo"));
  // Describe prints the normalized policy: module names lower-cased and sorted, and repeated
  // origins merged into one entry.
  EXPECT_EQ(policy.Describe(),
            "file https://cdn.example.com=setting,vistel https://none.example.com= https://two.example.com=a,b");
}

// The uids the handler forwarded, as RecordForward stores them; RouteAnswer later resolves the
// first one.
std::vector<std::string> g_forwarded;
// Has the forwarder's signature; only the first argument, the forwarded uid, is kept.
void RecordForward(std::string uid, std::string, std::string, std::u16string) { g_forwarded.push_back(uid); }

// Origin, then module, then uid length are checked before anything is forwarded. Every refusal
// returns false, forwards nothing and writes an ERROR line from client_handler.
TEST(ClientHandlerTest, PagesOfUnlistedOriginsAreRefusedWithAnErrorLine) {
  ClientHandler handler("exe", "1", OriginPolicy("https://app.example.com https://cdn.example.com=vistel", ""));
  handler.SetRequestForwarder(&RecordForward);
  g_forwarded.clear();
  testsupport::LogCapture log;
  // The final pair is the asking source; RouteAnswer at the end of the test finds document 2 in
  // it.
  EXPECT_FALSE(handler.OnRequest("uid", "vistel", "getwh", u"{}", "https://evil.example.com", {1, 2}));
  // An empty origin is opaque, so the page is refused and the line says "an opaque origin".
  EXPECT_FALSE(handler.AllowsPage("", "OpenFile"));
  EXPECT_TRUE(g_forwarded.empty());
  EXPECT_TRUE(log.Contains(":ERROR:client_handler(")) << log.Contents();
  EXPECT_TRUE(log.Contains("refused Request from a page of \"https://evil.example.com\"")) << log.Contents();
  EXPECT_TRUE(log.Contains("refused OpenFile from a page of an opaque origin")) << log.Contents();
  // cdn.example.com is listed for vistel only, so a caddo request is refused by module, not by
  // origin.
  EXPECT_FALSE(handler.OnRequest("uid", "caddo", "copy", u"{}", "https://cdn.example.com", {1, 2}));
  EXPECT_TRUE(log.Contains("refused a request for module \"caddo\" from a page of \"https://cdn.example.com\""))
      << log.Contents();
  // A uid longer than any page needs is refused: the host keeps it while the request runs.
  EXPECT_FALSE(handler.OnRequest(std::string(RequestRouter::kMaxUidBytes + 1, 'u'), "vistel", "getwh", u"{}",
                                 "https://app.example.com", {1, 2}));
  // The expected line names 4097 bytes, so this test passes only with kMaxUidBytes at 4096.
  EXPECT_TRUE(log.Contains("refused a request whose uid is 4097 bytes long")) << log.Contents();
  // An allowed request returns true and reaches the forwarder, but under a uid of the router's
  // own.
  EXPECT_TRUE(handler.OnRequest("uid", "vistel", "getwh", u"{}", "https://app.example.com", {1, 2}));
  ASSERT_EQ(g_forwarded.size(), 1u);
  // A page refused in a loop fills no disk: a few lines a second.
  testsupport::LogCapture flood;
  // A fresh capture was opened just before, so it counts only this flood's lines. The 5000
  // refusals run in a tight loop, taking a second or two at most.
  for (int n = 0; n < 5000; ++n) handler.OnRequest("uid", "vistel", "getwh", u"{}", "https://evil.example.com", {1, 2});
  std::string lines = flood.Contents();
  size_t count = 0;
  // Each search restarts one past the last hit, so every occurrence is counted.
  for (size_t at = lines.find("refused Request"); at != std::string::npos; at = lines.find("refused Request", at + 1)) {
    ++count;
  }
  // Two seconds' worth of lines covers a loop that straddles a second boundary. The lower bound
  // shows that refusals are still logged, only thinned.
  EXPECT_LE(count, static_cast<size_t>(LineBudget::kPerSecond) * 2) << "lines for 5000 refusals";
  EXPECT_GE(count, 1u);
  // RouteAnswer maps the forwarded uid back to the page's own "uid" and to the source pair {1, 2}
  // given with the request.
  RequestRouter::Route route = handler.RouteAnswer(g_forwarded[0]);
  EXPECT_EQ(route.uid, "uid");
  EXPECT_EQ(route.source->document, 2u);
}

// Microphone and camera for the app's pages only; nothing else, ever.
TEST(PermissionTest, MediaForPagesThatGetTheBridgeAndNothingElse) {
  ClientHandler handler("/app", "1", OriginPolicy("https://app.example", "file:///app/index.html"));
  testsupport::LogCapture log;
  // Only the microphone and the camera are granted, and only to origins the policy allows. Any
  // other kind is refused even to the app.
  const struct {
    PermissionKind kind;
    const char* origin;
    bool allowed;
  } kCases[] = {
      {PermissionKind::kMicrophone, "https://app.example", true},
      {PermissionKind::kCamera, "https://app.example", true},
      {PermissionKind::kOther, "https://app.example", false},  // location, notifications, ...
      {PermissionKind::kMicrophone, "https://evil.example", false},
      {PermissionKind::kCamera, "", false},
  };
  // The origin is streamed so a failure names its row.
  for (const auto& c : kCases) EXPECT_EQ(handler.OnPermissionRequest(c.kind, c.origin), c.allowed) << c.origin;
  EXPECT_TRUE(log.Contains("refused the microphone to a page of \"https://evil.example\", which does not get the bridge"))
      << log.Contents();
}

// Without a gesture only the app starts downloads: its own files, or its
// top document navigating to one. Foreign frames' hidden iframes do not.
TEST(DownloadGateTest, WithoutAGestureOnlyTheAppStartsDownloads) {
  // In each DownloadStart below, the fields in order are the address, whether the user made a
  // gesture, whether the top document is navigating to the address, and top_page. A download
  // passes if its address belongs to an allowed origin, if there was a gesture, or if an allowed
  // top page navigates to it. A data: address or an about:blank top page passes none of these
  // tests.
  ClientHandler handler("/app", "1", OriginPolicy("https://app.example", "file:///app/index.html"));
  testsupport::LogCapture log;
  const std::string app = "https://app.example/index.html";
  const std::string evil = "https://evil.example/a.zip";
  const struct {
    DownloadStart start;
    bool allowed;
  } kCases[] = {
      {{"https://app.example/report.pdf", false, false, app}, true},  // the app's file, from any frame
      {{"blob:https://app.example/0b1c", false, false, app}, true},
      {{evil, false, true, app}, true},                              // the app sends its window there
      {{evil, true, false, "https://evil.example/"}, true},          // the user clicked
      {{evil, false, false, app}, false},                            // a frame in the app's page
      {{evil, false, true, "https://evil.example/"}, false},         // a foreign pop-up's own page
      {{"data:application/zip;base64,UEs=", false, false, app}, false},
      {{evil, false, true, "about:blank"}, false},                   // a pop-up a foreign frame opened
  };
  // Each case names its address and its top page on failure.
  for (const auto& c : kCases)
    EXPECT_EQ(handler.OnDownloadRequest(c.start), c.allowed) << c.start.address << " from " << c.start.top_page;
  // A refusal logs the address itself after the reason.
  EXPECT_TRUE(log.Contains("refused a download without the user's gesture from a page that does not get the bridge: "
                           "https://evil.example/a.zip"))
      << log.Contents();
  // A long address is cut in the line.
  EXPECT_FALSE(handler.OnDownloadRequest({"https://evil.example/" + std::string(20000, 'x'), false, false, app}));
  // The 20000-character address would not fit in a 4000-byte log, so the logged line must be cut.
  EXPECT_LT(log.Contents().size(), 4000u);
}

// QOR_DEBUG's words, wherever they stand; a wait that is not a number is 0.
TEST(DebugSwitchesTest, WordsAnywhereUnknownOnesIgnored) {
  // From an empty text both switches are off and no wait is set.
  DebugSwitches none = DebugSwitches::Parse("");
  EXPECT_FALSE(none.fatal_thread_checks);
  EXPECT_FALSE(none.quick_answer_wait);
  // Words are split on spaces in any order, leading spaces are skipped and the unknown "other" is
  // ignored. The wait is read in microseconds.
  DebugSwitches both = DebugSwitches::Parse("  quick-answer-wait-us=2000000 other fatal-thread-checks");
  EXPECT_TRUE(both.fatal_thread_checks);
  EXPECT_EQ(both.quick_answer_wait, std::chrono::microseconds(2000000));
  // Only whole words count: a word that merely ends with a switch's name does not set it.
  EXPECT_FALSE(DebugSwitches::Parse("not-fatal-thread-checks").fatal_thread_checks);
}

// Lines a page causes, on a clock of the test's own: lines and bytes a
// second, a new second for each second, and a ceiling for the day.
TEST(LineBudgetTest, LinesAndBytesASecondAndACeilingForTheDay) {
  // The budget reads `now` through this lambda, so advancing it moves time forward without
  // sleeping.
  auto now = std::chrono::steady_clock::now();
  BudgetClock clock = [&now] { return now; };
  // The daily ceiling is a separate object the budget draws on; "test lines" is the name used in
  // its summary lines.
  DailyLogCeiling day(clock);
  LineBudget budget("test lines", day, clock);
  int allowed = 0;
  // Allow returns a bool that is summed as 0 or 1: out of 200 short lines in one second,
  // kPerSecond pass.
  for (int n = 0; n < 200; ++n) allowed += budget.Allow(10);
  EXPECT_EQ(allowed, LineBudget::kPerSecond);
  testsupport::LogCapture log;
  // 1001 ms later a new second has begun. The first line in it reports the lines left out, 200 -
  // kPerSecond, and the expected text "150" means kPerSecond is 50.
  now += std::chrono::milliseconds(1001);
  EXPECT_TRUE(budget.Allow(10)) << "a new second";
  EXPECT_TRUE(log.Contains("150 test lines left out")) << log.Contents();

  // Long lines: the second's first always, then what fits in its bytes.
  now += std::chrono::seconds(1);
  // A line twice the second's byte allowance still passes because it is the first of its second,
  // but it spends the rest, so even 100 bytes are refused after it.
  EXPECT_TRUE(budget.Allow(LineBudget::kBytesPerSecond * 2));
  EXPECT_FALSE(budget.Allow(100));
  now += std::chrono::seconds(1);
  allowed = 0;
  // In a fresh second, 40 lines of 1024 bytes: kBytesPerSecond / 1024 of them pass, so 40 must be
  // above that count.
  for (int n = 0; n < 40; ++n) allowed += budget.Allow(1024);
  EXPECT_EQ(allowed, static_cast<int>(LineBudget::kBytesPerSecond / 1024));

  // A page that keeps within each second still meets the day's ceiling, once.
  size_t written = 0;
  // Each simulated second writes 4096-byte lines until the budget refuses. The loop stops once the
  // total passes kBytesPerDay, or after 2000 seconds.
  for (int second = 0; second < 2000 && written <= DailyLogCeiling::kBytesPerDay; ++second) {
    now += std::chrono::seconds(1);
    while (budget.Allow(4096)) written += 4096;
  }
  // Reaching the ceiling can overshoot it by at most two seconds' bytes.
  EXPECT_LE(written, DailyLogCeiling::kBytesPerDay + LineBudget::kBytesPerSecond * 2);
  // The ceiling is reported once, and the line names 8 MiB.
  EXPECT_TRUE(log.Contains("reached 8 MiB in a day")) << log.Contents().substr(0, 500);
  now += std::chrono::seconds(1);
  // After the ceiling, even a 10-byte line is refused for the rest of the day; 24 hours later
  // lines pass again.
  EXPECT_FALSE(budget.Allow(10));
  now += std::chrono::hours(24);
  EXPECT_TRUE(budget.Allow(10)) << "the next day";
}

// Track(uid, source) returns a fresh routing uid for every request. Resolve maps it back once to
// the page's uid and source, then forgets it. Any text it does not know resolves to itself with no
// source, which is how a module's pushed message is told apart.
TEST(RequestRouterTest, AnswersFindTheirRequestAndPushesStayPushes) {
  RequestRouter router;
  // The same page uid from two sources gets two different routing uids.
  std::string first = router.Track("uid", {1, 10});
  std::string second = router.Track("uid", {2, 20});
  EXPECT_NE(first, second);
  // Answered out of order: each finds its own asker.
  RequestRouter::Route route = router.Resolve(second);
  EXPECT_EQ(route.uid, "uid");
  ASSERT_TRUE(route.source.has_value());
  EXPECT_EQ(route.source->document, 20u);
  EXPECT_EQ(router.Resolve(first).source->document, 10u);
  // Once answered, or never tracked: a module's own message for that uid.
  EXPECT_FALSE(router.Resolve(first).source.has_value());
  EXPECT_EQ(router.Resolve(first).uid, first);
  EXPECT_FALSE(router.Resolve("uid").source.has_value());
  // A pushed uid made to look like a request's, with another uid in it.
  std::string third = router.Track("victim", {1, 10});
  // The routing uid keeps '\x1f'-separated fields with the page's uid last. Swapping that last
  // field must not resolve to the tracked request.
  std::string forged = third.substr(0, third.rfind('\x1f') + 1) + "attacker";
  EXPECT_FALSE(router.Resolve(forged).source.has_value());
  // The forged attempt did not use up the real entry, which still resolves.
  EXPECT_TRUE(router.Resolve(third).source.has_value());
  // A number in the middle field too long for any integer is simply not found.
  EXPECT_FALSE(router.Resolve(std::string("\x1f") + "99999999999999999999999" + "\x1fx").source.has_value());
  // Both entries are gone: one was resolved, one was forgotten.
  EXPECT_EQ(router.pending(), 0u);
  // Page text that names a pending request by counting (the ids once were
  // 1, 2, 3...) never reaches that request's document.
  router.Track("victim", {1, 10});
  // Counting through ids 0 to 999 never reaches the pending request, which is still waiting
  // afterwards.
  for (int n = 0; n < 1000; ++n) {
    EXPECT_FALSE(router.Resolve("\x1f" + std::to_string(n) + "\x1fvictim").source.has_value()) << n;
  }
  EXPECT_EQ(router.pending(), 1u);

  // Unanswered requests are bounded by their uids' bytes too: the oldest go.
  RequestRouter bounded;
  // Every uid is kMaxUidBytes long, and tracking kMaxPendingBytes / size + 10 of them goes past
  // the byte bound. The oldest are dropped until pending_bytes fits, and the first one is among
  // them.
  std::string big(RequestRouter::kMaxUidBytes, 'b');
  std::string oldest = bounded.Track(big, {1, 1});
  for (size_t n = 0; n < RequestRouter::kMaxPendingBytes / big.size() + 10; ++n) bounded.Track(big, {1, 2});
  EXPECT_LE(bounded.pending_bytes(), RequestRouter::kMaxPendingBytes);
  EXPECT_FALSE(bounded.Resolve(oldest).source.has_value());
}

// Remember(document, frame): the first frame to claim a document number keeps it. Each frame keeps
// only its kDocumentsPerFrame most recent documents, and Forget(frame) drops that frame's
// documents and no others.
TEST(FrameDocumentsTest, FirstClaimHoldsFramesKeepTheirLatestAndForgetThemWhenGone) {
  FrameDocuments documents;
  documents.Remember(7, 0);
  documents.Remember(7, 3);  // another frame naming the same number
  EXPECT_EQ(documents.FrameOf(7), 0);
  // kDocumentsPerFrame + 1 documents for frame 2 push out number 100, the oldest.
  for (uint64_t n = 100; n < 100 + FrameDocuments::kDocumentsPerFrame + 1; ++n) documents.Remember(n, 2);
  EXPECT_FALSE(documents.FrameOf(100).has_value()) << "the oldest of a frame goes";
  EXPECT_EQ(documents.FrameOf(101), 2);
  // Forgetting frame 2 drops 101 and the rest, while frame 0's document 7 stays.
  documents.Forget(2);
  EXPECT_FALSE(documents.FrameOf(101).has_value());
  EXPECT_EQ(documents.FrameOf(7), 0);
  EXPECT_FALSE(documents.FrameOf(8).has_value());
}

// DecideKey opens the tools on F12 only when the show-dev-tools value is exactly "0", swallows F5
// with "0", and passes other keys. ConsumeBeforePage takes Backspace only when its second argument
// is true and its third false.
TEST(ClientDecisionsTest, Keys) {
  EXPECT_EQ(DecideKey(kKeyF12, "0"), KeyAction::kOpenDevTools);
  // "1", "00", " 0" and "" all differ from "0", because the value is compared exactly rather than
  // as a number.
  for (const char* value : {"1", "00", " 0", ""}) EXPECT_EQ(DecideKey(kKeyF12, value), KeyAction::kPass) << value;
  EXPECT_EQ(DecideKey(kKeyF5, "0"), KeyAction::kSwallow);
  EXPECT_EQ(DecideKey(65, "0"), KeyAction::kPass);
  EXPECT_TRUE(ConsumeBeforePage(kKeyBackspace, true, false));
  EXPECT_FALSE(ConsumeBeforePage(kKeyBackspace, true, true));
  EXPECT_FALSE(ConsumeBeforePage(kKeyBackspace, false, false));
}

// The error page is shown only for kFailed loads. An aborted load or a server's own error page
// stays as it is. A failure of the error page itself is not answered with the error page again,
// whether its address is written with %20 or with a space. Another file in the same folder still
// gets it.
TEST(ClientDecisionsTest, LoadErrors) {
  const std::string error_page = "file:///app/packages/default%20page/loaderror.html";
  using Kind = LoadFailure::Kind;
  const std::pair<LoadFailure, bool> kCases[] = {
      {{Kind::kFailed, -2, "unreachable", "http://127.0.0.1:9/"}, true},
      {{Kind::kAborted, -3, "aborted", "http://127.0.0.1:9/"}, false},     // a download or another navigation
      {{Kind::kServerPage, 7, "404", "http://127.0.0.1:9/x"}, false},       // the server's own page stays
      {{Kind::kFailed, -6, "missing", error_page}, false},                  // no endless loop
      {{Kind::kFailed, -6, "missing", "file:///app/packages/default page/loaderror.html"}, false},
      {{Kind::kFailed, -6, "missing", "file:///app/packages/default%20page/other.html"}, true},
  };
  // The URL is streamed so a failure names its row.
  for (const auto& [failure, shown] : kCases) EXPECT_EQ(ShowErrorPageFor(failure, error_page), shown) << failure.url;
}

// NewGuidText gives upper-case hex in groups of 8-4-4-4-12, and two calls give different texts.
TEST(ClientDecisionsTest, GuidForm) {
  std::string guid = platform::NewGuidText();
  EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << guid;
  EXPECT_NE(guid, platform::NewGuidText());
}

// Every test gets a fresh temporary folder and a log capture that lasts the whole test.
// WriteAppJson writes packages/app.json in that folder.
class AppConfigTest : public testing::Test {
 protected:
  void WriteAppJson(const std::string& bytes) {
    // Creates packages first. u8path reads the path as UTF-8, so a non-ASCII temporary path still
    // works.
    std::filesystem::create_directories(std::filesystem::u8path(dir_.Child("packages")));
    testsupport::WriteFile(base2::JoinPath(dir_.Child("packages"), "app.json"), bytes);
  }
  testsupport::TempDir dir_;
  testsupport::LogCapture log_;
};

TEST_F(AppConfigTest, OptionsOverrideAndNestedObjectsMerge) {
  // Starts with a UTF-8 byte order mark, which must not stop the file from parsing.
  WriteAppJson("\xEF\xBB\xBF{\"name\":\"demo\",\"lang\":\"en\",\"ui\":{\"theme\":\"dark\",\"size\":1}}");
  // Options override app.json key by key, and nested objects are merged rather than replaced: ui
  // keeps theme and takes size "2". The output has its keys sorted.
  EXPECT_EQ(MergedAppConfig(dir_.path(), R"({"ShowDevTools":"1","lang":"zh","ui":{"size":"2"}})"),
            R"({"ShowDevTools":"1","lang":"zh","name":"demo","ui":{"size":"2","theme":"dark"}})");
  EXPECT_EQ(log_.Contents(), "");
}

// A missing or cut-off app.json, options that are not JSON, or a top level that is not an object
// each give no result and one FATAL line with that check's text.
TEST_F(AppConfigTest, TextsThatGiveNoObjectAreFatalLinesAndUndefined) {
  struct Case {
    const char* app_json;  // null: no file
    const char* options;
    const char* line;
  } cases[] = {
      {nullptr, "{}", "Check failed: root_A. "},
      {"{\"a\":", "{}", "Check failed: root_A. "},
      {"{}", "not json", "Check failed: root_B. "},
      {"[1,2]", "{}", "Check failed: dict_val_A. "},
      {"{}", "\"text\"", "Check failed: dict_val_B. "},
  };
  for (const Case& c : cases) {
    testsupport::LogCapture log;
    // Removes the previous case's file, so that a null app_json really means there is no file.
    std::filesystem::remove(std::filesystem::u8path(base2::JoinPath(dir_.Child("packages"), "app.json")));
    if (c.app_json) WriteAppJson(c.app_json);
    EXPECT_FALSE(MergedAppConfig(dir_.path(), c.options).has_value()) << c.line;
    EXPECT_TRUE(log.Contains(":FATAL:page_script_config(")) << log.Contents();
    // The check's text must be the whole end of its line.
    EXPECT_TRUE(log.Contains("] " + std::string(c.line) + "\n")) << log.Contents();
  }
}

TEST_F(AppConfigTest, OptionsNestedTooDeeplyAreRefusedWithAWarning) {
  WriteAppJson("{}");
  // 100000 nested arrays are refused with a WARNING and no result, without failing; 60 levels are
  // accepted.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(MergedAppConfig(dir_.path(), "{\"a\":" + deep + "}").has_value());
  EXPECT_TRUE(log_.Contains(":WARNING:page_script_config(")) << log_.Contents();
  std::string ok = "{\"a\":" + std::string(60, '[') + std::string(60, ']') + "}";
  EXPECT_TRUE(MergedAppConfig(dir_.path(), ok).has_value());
}

// The WebView2 page script's messages: a page can post anything, and only
// the script's own shapes with a document number are taken.
TEST(PageMessagesTest, OnlyTheScriptsMessagesAreTaken) {
  // "qor" picks the kind. "doc" is a hex string turned into the document number. Each kind needs
  // its own fields with the right types.
  auto request = ParsePageMessage(
      R"({"qor":"request","key":"k1","doc":"1a2b3c4d5","uid":"u","plugin":"caddo","action":"getsize","args":"{}"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, PageMessage::Kind::kRequest);
  // "1a2b3c4d5" read as hex.
  EXPECT_EQ(request->document, 0x1a2b3c4d5u);
  EXPECT_EQ(request->plugin + "/" + request->action + "/" + request->args, "caddo/getsize/{}");
  EXPECT_EQ(request->key, "k1");
  auto open = ParsePageMessage(R"({"qor":"openFile","doc":"ff","uid":"f"})");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->kind, PageMessage::Kind::kOpenFile);
  EXPECT_EQ(ParsePageMessage(R"({"qor":"ready"})")->kind, PageMessage::Kind::kReady);
  auto bytes = ParsePageMessage(R"({"qor":"bytes","key":"K","doc":"1f","uid":"qor-bytes-1","plugin":"p","action":"a"})");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->kind, PageMessage::Kind::kBytesTicket);
  EXPECT_EQ(bytes->uid + " " + bytes->plugin + "." + bytes->action + " " + bytes->key, "qor-bytes-1 p.a K");
  auto error = ParsePageMessage(R"({"qor":"pageError","text":"boom","source":"https://a/x.js","line":7})");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text + " " + error->source + ":" + std::to_string(error->line), "boom https://a/x.js:7");
  // Among the refused cases, doc must be a non-zero hex string: a number, "0", a non-hex digit and
  // 14 digits are all refused, although 9 digits pass.
  for (const char* refused : {
           "not json", "[]", R"("text")", R"({"qor":"request"})",
           R"({"qor":"request","doc":"1","uid":"u","plugin":"p","action":"a"})",            // no args
           R"({"qor":"request","doc":"1","uid":"u","plugin":"p","action":"a","args":{}})",  // args not text
           R"({"qor":"request","doc":"0","uid":"u","plugin":"p","action":"a","args":""})",  // no document
           R"({"qor":"request","doc":"12345678901234","uid":"u","plugin":"p","action":"a","args":""})",
           R"({"qor":"request","doc":"1G","uid":"u","plugin":"p","action":"a","args":""})",
           R"({"qor":"request","doc":1,"uid":"u","plugin":"p","action":"a","args":""})",
           R"({"qor":"other","doc":"1","uid":"u"})", R"({"qor":"openFile","doc":"1"})",
           R"({"qor":"bytes","doc":"1","uid":"u","plugin":"p"})",                           // no action
           R"({"qor":"pageError","text":"t","source":"s"})", R"({"qor":"pageError","text":1,"source":"s","line":1})"}) {
    // ParsePageMessage gives an empty result for each of these, and the text is streamed to name
    // the one that failed.
    EXPECT_FALSE(ParsePageMessage(refused)) << refused;
  }
}

TEST(PageMessagesTest, AFramesErrorPageIsAFileOrItsOwnText) {
  const std::string page = "file:///C:/app/packages/defaultpage/loaderror.html";
  // A file: frame is sent to the error page file itself.
  EXPECT_EQ(FrameErrorPageScript("file:///C:/app/x.html", page, "<p>x</p>"), "location.replace(\"" + page + "\");");
  // An http(s) frame cannot go to a file: address: the page's own text goes.
  EXPECT_EQ(FrameErrorPageScript("https://a.example/x", page, "<p>50% \"off\"</p>\n"),
            "location.replace(\"data:text/html;charset=utf-8,<p>50%25 %22off%22</p>%0A\");");
}

TEST(PageMessagesTest, AnswersNameTheirDocumentAndCarryAnyBytes) {
  // The keys are sorted and doc is lower-case hex; document 0, a push, gives an empty doc.
  EXPECT_EQ(ResponseMessage(0x1a2b, "u", "ok"), R"({"doc":"1a2b","qor":"response","text":"ok","uid":"u"})");
  EXPECT_EQ(ResponseMessage(0, "u", "pushed"), R"({"doc":"","qor":"response","text":"pushed","uid":"u"})");
  // A module's answer that is not UTF-8 still makes valid JSON.
  EXPECT_EQ(ResponseMessage(1, "u", "a\xff</script>"),
            "{\"doc\":\"1\",\"qor\":\"response\",\"text\":\"a\xef\xbf\xbd</script>\",\"uid\":\"u\"}");
}

// Before anything is converted or parsed: the length, and the run's key at
// the head of a request or open-file message.
TEST(PageMessagesTest, MessagesAreScreenedByLengthAndKeyFirst) {
  // ScreenPageMessage(json, key, limit) first refuses text longer than the limit. A request,
  // openFile or bytes message must then begin with {"qor":"…","key":"<key>" exactly, or it is
  // kWithoutKey. Anything else goes on to parsing.
  const struct {
    std::u16string json;
    PageMessageScreen screen;
  } kCases[] = {
      {u"{\"qor\":\"request\",\"key\":\"K1\",\"doc\":\"a\",\"uid\":\"u\"}", PageMessageScreen::kParse},
      {u"{\"qor\":\"openFile\",\"key\":\"K1\",\"doc\":\"a\"}", PageMessageScreen::kParse},
      {u"{\"qor\":\"bytes\",\"key\":\"K1\",\"doc\":\"a\"}", PageMessageScreen::kParse},
      {u"{\"qor\":\"bytes\",\"doc\":\"a\",\"key\":\"K1\"}", PageMessageScreen::kWithoutKey},
      {u"{\"qor\":\"request\",\"key\":\"K2\",\"doc\":\"a\"}", PageMessageScreen::kWithoutKey},
      {u"{\"qor\":\"request\",\"uid\":\"u\",\"key\":\"K1\"}", PageMessageScreen::kWithoutKey},  // not at the head
      {u"{\"qor\":\"request\",\"key\":\"K\"}", PageMessageScreen::kWithoutKey},                 // a prefix of the key
      {u"{\"qor\":\"pageError\",\"text\":\"t\"}", PageMessageScreen::kParse},
      {u"\"anything a page posts\"", PageMessageScreen::kParse},
      {u"{\"qor\":\"ready\"}" + std::u16string(100, u' '), PageMessageScreen::kTooLarge},
  };
  for (const auto& c : kCases) {
    // Limit 100: the ready message padded with 100 spaces is too large.
    EXPECT_EQ(ScreenPageMessage(c.json, "K1", 100), c.screen) << base2::Utf16ToUtf8(c.json);
  }
  // With an empty run key even a message carrying an empty key is refused, here at the default
  // limit.
  EXPECT_EQ(ScreenPageMessage(u"{\"qor\":\"request\",\"key\":\"\"}", ""), PageMessageScreen::kWithoutKey);
}

TEST(PageMessagesTest, FileUrlsAndTheScriptsValues) {
  EXPECT_EQ(FileUrlOf("C:\\Program Files\\Qor\\\xe9\xa1\xb5.html"), "file:///C:/Program%20Files/Qor/%E9%A1%B5.html");
  // '#' is encoded so that it is not read as a fragment.
  EXPECT_EQ(FileUrlOf("/opt/app/a#b.html"), "file:///opt/app/a%23b.html");
  // The arguments are the policy, the executable path, the app config (nullopt here) and the run's
  // key.
  std::string script = PageBridgeScript(OriginPolicy("", "\\packages\\a.html"), "C:\\app", std::nullopt, "K");
  // WebView2's transport called with its settings, the page side and the
  // shared well-formed-text function.
  EXPECT_EQ(script.rfind(std::string("(") + kWebView2TransportScript + ")(", 0), 0u);
  // The settings object has its keys sorted. The absent config is null, and the path-only home
  // gives origins ["file"]. After the settings come the page-side script and the well-formed-text
  // script as the other arguments.
  EXPECT_NE(script.find(R"()({"appConfig":null,"bytesUrl":"qorbytes://call/","exePath":"C:\\app","key":"K","logPageErrors":true,"maxBytes":134217728,"origins":["file"]}, )" +
                        std::string(kPageBridgeScript) + ", " + kWellFormedTextScript + ");"),
            std::string::npos)
      << script.substr(script.size() - 200);
  // A "*" policy gives origins as the string "*" rather than a list.
  script = PageBridgeScript(OriginPolicy("*", ""), "", std::string("{}"), "K");
  EXPECT_NE(script.find(R"("origins":"*")"), std::string::npos);
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor
