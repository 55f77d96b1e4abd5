// The bridge end to end on Linux: a real WebKitGTK view under Xvfb, a real
// page, the real core and real modules loaded from the plugins folder.
#include <signal.h>
#include <sys/socket.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "adapter/qor_adapter.h"
#include "adapter/webkit/webkit_engine_posix.h"
#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "core/qor_core.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/log_capture.h"
#include "support/page_server_posix.h"
#include "support/temp_dir.h"

namespace Qor {
namespace Adapter {
namespace {

namespace fs = std::filesystem;

constexpr char kPage[] = R"HTML(<!doctype html><meta charset="utf-8"><title>bridge</title>
<input id="field"><script>
window.received = {};
function listen(uid) {
  cef.message.setMessageCallback(uid, function (text) { (received[uid] = received[uid] || []).push(text); return true; });
}
window.ready = true;
</script>)HTML";

// The arguments of each request as the OnNotify hook saw them, by uid.
std::mutex g_requests_lock;
std::map<std::string, std::u16string> g_request_args;

// The core carries each request's uid made unique ("\x1f<n>\x1f<uid>"); the
// page's own uid is the part after the second mark.
void RecordingHandleRequest(const char* uid, const char* key, const char* action, std::u16string args) {
  {
    std::string page_uid = uid;
    if (!page_uid.empty() && page_uid[0] == '\x1f') page_uid = page_uid.substr(page_uid.find('\x1f', 1) + 1);
    std::lock_guard<std::mutex> hold(g_requests_lock);
    g_request_args[page_uid] = args;
  }
  Core::HandleRequest(uid, key, action, std::move(args));
}

std::string PageUri(const std::string& name) {
  gchar* uri = g_filename_to_uri(base2::JoinPath(base2::JoinPath(platform::ExecutableDir(), "pages"), name).c_str(),
                                 nullptr, nullptr);
  std::string result = uri;
  g_free(uri);
  return result;
}

// Runs the main loop for `ms`.
void Spin(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The last visible toplevel window of `type`, with `title` unless null.
GtkWidget* FindToplevel(GType type, const char* title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
        (!title || g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), title) == 0)) {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Runs the main loop until `done` holds; false once `timeout_ms` has passed.
bool SpinUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Spin(10);
  }
  return true;
}

// Runs the main loop until FindToplevel finds the window; null after `timeout_ms`.
GtkWidget* WaitForToplevel(GType type, const char* title, int timeout_ms) {
  GtkWidget* found = nullptr;
  SpinUntil([&] { return (found = FindToplevel(type, title)) != nullptr; }, timeout_ms);
  return found;
}

class BridgeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string exe_dir = platform::ExecutableDir();
    fs::create_directories(fs::u8path(base2::JoinPath(exe_dir, "pages")));
    fs::create_directories(fs::u8path(base2::JoinPath(exe_dir, "packages/defaultpage")));
    // The page's process logs into the day's file there, as the shell makes
    // it; without the folder its lines would go to debug.log here.
    fs::create_directories(fs::u8path(base2::JoinPath(exe_dir, "logs")));
    testsupport::WriteFile(base2::JoinPath(exe_dir, "pages/bridge.html"), kPage);
    testsupport::WriteFile(base2::JoinPath(exe_dir, "pages/other.html"), kPage);
    testsupport::WriteFile(base2::JoinPath(exe_dir, "packages/app.json"), R"({"name":"test"})");
    testsupport::WriteFile(base2::JoinPath(exe_dir, "packages/defaultpage/loaderror.html"),
                           "<!doctype html><title>error</title><script>window.ready = true;</script>");
    // A documents folder of the test's own, before GLib reads the user folders.
    static testsupport::TempDir* home = new testsupport::TempDir;
    fs::create_directories(fs::u8path(home->Child("Documents")));
    testsupport::WriteFile(home->Child("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + home->Child("Documents") + "\"\n");
    setenv("XDG_CONFIG_HOME", home->path().c_str(), 1);
    documents_ = home->Child("Documents");
    // A GLib critical in the page's process (say, a freed page object
    // used) ends it, which the tests then see.
    setenv("G_DEBUG", "fatal-criticals", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    // Pages of several origins talk to the bridge here; which origins may is
    // the conformance page's subject (shell_e2e_test).
    Configure({"", "*", "1"});
    ASSERT_EQ(Initialize(R"({"ShowDevTools":"1","lang":"zh"})", nullptr), 1);
    SetOnNotify(&RecordingHandleRequest);
    SetOnBytes(&Core::HandleBytesRequest);
    Core::StartCore();
    Core::SetResponseHook(&DeliverResponse);
    Core::SetBytesHook(&DeliverBytes);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_widget_show(window_);
    CreateMainBrowser(window_, base2::JoinPath(base2::JoinPath(exe_dir, "pages"), "bridge.html").c_str());
    ASSERT_TRUE(WaitFor("window.ready === true"));  // the first page, before any test loads another
  }

  void SetUp() override { Open("bridge.html"); }

  static WebKitWebView* View() { return WebKitEngineAccess::Get()->MainView(); }

  // Loads a test page and waits until its script has run.
  static void Open(const std::string& name) {
    Eval("window.ready = false");  // the old document must not pass for the new one
    webkit_web_view_load_uri(View(), PageUri(name).c_str());
    ASSERT_TRUE(WaitFor("window.ready === true && location.href.endsWith('" + name + "')"));
  }

  // The JSON of what `script` evaluates to in the main page.
  static std::string Eval(const std::string& script) {
    struct State {
      bool done = false;
      std::string json;
    } state;
    webkit_web_view_evaluate_javascript(
        View(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* state = static_cast<State*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (value) {
            gchar* json = jsc_value_to_json(value, 0);
            state->json = json ? json : "undefined";
            g_free(json);
            g_object_unref(value);
          } else {
            state->json = "<error>";
          }
          state->done = true;
        },
        &state);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!state.done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    return state.json;
  }

  // Runs the main loop until `condition` (a script) is true.
  static bool WaitFor(const std::string& condition, int timeout_ms = 20000) {
    return SpinUntil([&] { return Eval("!!(" + condition + ")") == "true"; }, timeout_ms);
  }

  static std::u16string RequestArgs(const std::string& uid) {
    std::lock_guard<std::mutex> hold(g_requests_lock);
    return g_request_args.count(uid) ? g_request_args[uid] : u"<none>";
  }

  static GtkWidget* window_;
  static std::string documents_;
};

GtkWidget* BridgeTest::window_ = nullptr;
std::string BridgeTest::documents_;

TEST_F(BridgeTest, RoundTripThroughTheCore) {
  Eval("listen('rt'); cef.message.sendMessage('rt', 'echo', 'echo', '{\"a\":1}')");
  ASSERT_TRUE(WaitFor("received.rt"));
  EXPECT_EQ(Eval("received.rt"), R"(["{\"a\":1}"])");
  EXPECT_EQ(Eval("typeof cef.fs + typeof cef.message.createGuid()"), "\"objectstring\"");
  EXPECT_EQ(Eval("/^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$/.test(cef.message.createGuid())"), "true");
  EXPECT_EQ(Eval("cef.message.getExePath()"), "\"" + platform::ExecutableDir() + "\"");
  EXPECT_EQ(Eval("cef.message.getAppConfig()"), R"("{\"ShowDevTools\":\"1\",\"lang\":\"zh\",\"name\":\"test\"}")");
}

// The promise API in a real page: a call the core could not run rejects
// with an Error naming the module, the action and why; an answer resolves.
TEST_F(BridgeTest, PromiseCallsRejectWhatTheCoreCouldNotRun) {
  Eval(testsupport::ReadFile(std::string(QOR_SOURCE_DIR) + "/docs/qor-shell.js"));
  Eval("window.outcomes = {};"
       "qorShell.call('nosuch', 'act', {}).then(function (a) { outcomes.missing = 'resolved ' + a; },"
       "  function (e) { outcomes.missing = e.message + ' | ' + e.answer; });"
       "qorShell.call('echo', 'echo', {a: 1}).then(function (a) { outcomes.echo = a; });");
  ASSERT_TRUE(WaitFor("outcomes.missing && outcomes.echo"));
  EXPECT_EQ(Eval("outcomes.echo"), R"("{\"a\":1}")");
  std::string missing = Eval("outcomes.missing");
  EXPECT_EQ(missing.rfind("\"nosuch.act failed: the module could not be loaded or called", 0), 0u) << missing;
  EXPECT_NE(missing.find("| OnTaskAction InteralErr"), std::string::npos) << missing;
}

// The byte channel in a real page: 16 MiB up and the same bytes back,
// compared in the page; a module's failure and a module without the channel
// reject; a fetch of the channel without a ticket is refused.
TEST_F(BridgeTest, BytesGoBothWaysUnchangedThroughTheByteChannel) {
  Eval(testsupport::ReadFile(std::string(QOR_SOURCE_DIR) + "/docs/qor-shell.js"));
  Eval("window.bytesOut = {}; window.up = new Uint8Array(16 << 20);"
       "for (var i = 0; i < up.length; i++) up[i] = (i * 7 + (i >> 13)) & 255;"
       "var note = function (name) { return function (e) { bytesOut[name] = 'rejected: ' + e.message; }; };"
       "qorShell.callBytes('echo', 'echo', up).then(function (answer) {"
       "  var down = new Uint8Array(answer), same = down.length === up.length;"
       "  for (var i = 0; same && i < down.length; i++) same = down[i] === up[i];"
       "  bytesOut.echo = same ? 'same' : 'differs: ' + down.length + ' bytes'; }, note('echo'));"
       "qorShell.callBytes('echo', 'fail', new Uint8Array([1])).then(null, note('fail'));"
       "qorShell.callBytes('slow', 'any', new ArrayBuffer(1)).then(null, note('none'));"
       "qorShell.callBytes('echo', 'echo', 'text').then(null, note('text'));"
       "fetch('qorbytes://call/forged', {method: 'POST', body: new Uint8Array(1)}).then(function (r) {"
       "  return r.text().then(function (t) { bytesOut.forged = r.status + ' ' + t; }); }, note('forged'));");
  ASSERT_TRUE(WaitFor("bytesOut.echo && bytesOut.fail && bytesOut.none && bytesOut.text && bytesOut.forged", 60000))
      << Eval("bytesOut");
  EXPECT_EQ(Eval("bytesOut.echo"), "\"same\"");
  EXPECT_EQ(Eval("bytesOut.fail"), "\"rejected: echo.fail failed: refused on purpose\"");
  EXPECT_EQ(Eval("bytesOut.none"),
            "\"rejected: slow.any failed: the module takes no bytes (it has no PlnOnProcessBytes export)\"");
  EXPECT_EQ(Eval("bytesOut.text"),
            "\"rejected: cef.message.sendBytes: argument 3 is not an ArrayBuffer or a view of one\"");
  EXPECT_EQ(Eval("bytesOut.forged.slice(0, 4)"), "\"403 \"");
}

TEST_F(BridgeTest, RegistrationRules) {
  Eval("listen('two'); cef.message.setMessageCallback('dup', function (t) { (received.dup = received.dup || []).push('first ' + t); });"
       "cef.message.setMessageCallback('dup', function (t) { (received.dup = received.dup || []).push('second ' + t); });"
       "listen('rm'); cef.message.removeMessageCallback('rm'); listen('barrier')");
  DeliverResponse("two", u"one");
  DeliverResponse("two", u"two");
  DeliverResponse("dup", u"x");
  DeliverResponse("rm", u"x");
  DeliverResponse("barrier", u"x");
  ASSERT_TRUE(WaitFor("received.barrier"));
  EXPECT_EQ(Eval("received.two"), R"(["one","two"])");
  EXPECT_EQ(Eval("received.dup"), R"(["first x"])");
  EXPECT_EQ(Eval("received.rm === undefined"), "true");
}

TEST_F(BridgeTest, ArgumentsReachTheHookUnchanged) {
  Eval("listen('obj'); cef.message.sendMessage('obj', 'echo', 'echo', {a: 1});"
       "listen('na'); cef.message.sendMessage('na', 'echo', 'echo', '考试 😀 é');"
       "cef.message.sendMessage('short', 'echo', 'echo');"
       "cef.message.sendMessage('long', 'echo', 'echo', 'x', 'y'); cef.message.sendMessage();"
       "listen('after'); cef.message.sendMessage('after', 'echo', 'echo', 'marker')");
  // Requests of one page reach the browser in order: once the marker is
  // answered, any request before it would have been seen.
  ASSERT_TRUE(WaitFor("received.obj && received.na && received.after"));
  // A call with another number of arguments sends nothing; the page's
  // process logs why into the day's log.
  EXPECT_EQ(RequestArgs("short"), u"<none>");
  const std::string day_log =
      logging::DailyLogFileName(platform::ExecutableDir(), platform::LocalTime(std::time(nullptr)));
  auto said = [&](const std::string& text) { return testsupport::ReadFile(day_log).find(text) != std::string::npos; };
  SpinUntil([&] { return said("sendMessage takes 4 arguments; a call with 5 is not handled"); }, 10000);
  EXPECT_TRUE(said("cef.message.sendMessage takes 4 arguments; a call with 3 is not handled"));
  EXPECT_EQ(RequestArgs("long"), u"<none>");
  EXPECT_EQ(RequestArgs(""), u"<none>");
  EXPECT_EQ(RequestArgs("obj"), u"");
  EXPECT_EQ(RequestArgs("na"), u"考试 😀 é");
  EXPECT_EQ(Eval("received.na[0] === '考试 😀 é' && received.obj[0] === ''"), "true");
}

TEST_F(BridgeTest, LoneSurrogatesBecomeReplacementCharactersBothWays) {
  Eval("listen('uidA\\uFFFD'); cef.message.sendMessage('uidA\\uD800', 'echo', 'echo', 'x\\uDC01y\\uD83D\\uDE00');"
       "listen('back')");
  ASSERT_TRUE(WaitFor("received['uidA\\uFFFD']"));
  EXPECT_EQ(RequestArgs("uidA\xEF\xBF\xBD"), u"x\uFFFDy\U0001F600");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  DeliverResponse("back", lone);
  ASSERT_TRUE(WaitFor("received.back"));
  EXPECT_EQ(Eval("received.back[0] === 'a\\uFFFDb'"), "true");
}

TEST_F(BridgeTest, AnswersArriveWhole) {
  std::u16string big;
  for (int i = 0; i < 1024 * 1024; ++i) big += static_cast<char16_t>(u'a' + i % 26);
  Eval("listen('empty'); listen('big')");
  DeliverResponse("empty", u"");
  DeliverResponse("big", big.c_str());
  ASSERT_TRUE(WaitFor("received.big"));
  EXPECT_EQ(Eval("received.empty"), R"([""])");
  EXPECT_EQ(Eval("received.big[0].length === 1048576 && received.big[0] === "
                 "Array.from({length: 1048576}, (_, i) => String.fromCharCode(97 + i % 26)).join('')"),
            "true");
}

TEST_F(BridgeTest, AnswersFromEightThreadsAllArrive) {
  Eval("listen('many')");
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([t] {
      for (int i = 0; i < 100; ++i) {
        DeliverResponse("many", base2::Utf8ToUtf16(std::to_string(t) + "-" + std::to_string(i)).c_str());
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  ASSERT_TRUE(WaitFor("received.many && received.many.length >= 800"));
  EXPECT_EQ(Eval("new Set(received.many).size"), "800");
}

TEST_F(BridgeTest, NavigationDropsTheOldPagesCallbacks) {
  Eval("listen('nav')");
  Open("other.html");
  // Were the old record still there, this registration would be ignored.
  Eval("listen('nav')");
  DeliverResponse("nav", u"after");
  ASSERT_TRUE(WaitFor("received.nav"));
  EXPECT_EQ(Eval("received.nav"), R"(["after"])");
}

GtkWidget* WaitForOpenDialog() { return WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG, nullptr, 4000); }

// Picks `path` in the open dialog and presses Open.
void ChooseInOpenDialog(GtkWidget* dialog, const std::string& path) {
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
  SpinUntil(
      [&] {
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        g_free(chosen);
        return chosen != nullptr;
      },
      2000);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
}

TEST_F(BridgeTest, OpenFileChosenAndCancelled) {
  testsupport::TempDir dir;
  std::string zip = dir.Child("package.zip");
  testsupport::WriteFile(zip, "PK");
  // The dialog leaves the process's current folder as it was (pool threads
  // resolve relative paths against it at any time).
  std::string folder_before = fs::current_path().u8string();
  Eval("cef.message.openFileCallback('of', function (p) { (received.of = received.of || []).push(p); });"
       "cef.message.openFile('of', 'ignored', 'ignored', 'ignored')");
  GtkWidget* dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Open");
  EXPECT_STREQ(gtk_file_filter_get_name(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog))), ".zip");
  ChooseInOpenDialog(dialog, zip);
  ASSERT_TRUE(WaitFor("received.of"));
  EXPECT_EQ(Eval("received.of"), "[\"" + zip + "\"]");
  EXPECT_EQ(fs::current_path().u8string(), folder_before);

  // `received[uid]` stays undefined while an answer sent after the dialog's
  // arrives.
  auto expect_unanswered = [](const std::string& uid) {
    Eval("listen('after-" + uid + "')");
    DeliverResponse(("after-" + uid).c_str(), u"x");
    ASSERT_TRUE(WaitFor("received['after-" + uid + "']"));
    Spin(200);
    EXPECT_EQ(Eval("received." + uid + " === undefined"), "true");
  };
  Eval("cef.message.openFileCallback('cancelled', function (p) { received.cancelled = p; });"
       "cef.message.openFile('cancelled')");
  dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  expect_unanswered("cancelled");

  // A name that is not UTF-8 cannot reach the page (nor come back from it
  // as a path): it is logged and not answered, as if cancelled.
  std::string latin1 = dir.Child("caf\xe9.zip");
  testsupport::WriteFile(latin1, "PK");
  testsupport::LogCapture log;
  Eval("cef.message.openFileCallback('latin1', function (p) { received.latin1 = p; });"
       "cef.message.openFile('latin1')");
  dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr);
  ChooseInOpenDialog(dialog, latin1);
  expect_unanswered("latin1");
  // How the name is shown depends on the locale's character set.
  EXPECT_TRUE(log.Contains("not UTF-8, so the page cannot be given it: " + dir.Child("caf"))) << log.Contents();
}

int VisibleFileDialogs() {
  GList* windows = gtk_window_list_toplevels();
  int count = 0;
  for (GList* item = windows; item; item = item->next) {
    count += GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)) ? 1 : 0;
  }
  g_list_free(windows);
  return count;
}

TEST_F(BridgeTest, OneFileDialogAtATime) {
  Eval("for (var i = 0; i < 20; i++) cef.message.openFile('many' + i)");
  GtkWidget* dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr);
  Spin(500);
  EXPECT_EQ(VisibleFileDialogs(), 1);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  Spin(200);
  EXPECT_EQ(VisibleFileDialogs(), 0);
  Eval("cef.message.openFile('again')");  // once it is closed, the next one opens
  dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  Spin(200);
}

using testsupport::PageServer;
using testsupport::SilentServer;

// A frame of another origin: it registers the main page's uids first, asks
// for its own, and tells its parent everything it receives.
constexpr char kForeignFrame[] = R"HTML(<!doctype html><meta charset="utf-8"><script>
function tell(uid) {
  cef.message.setMessageCallback(uid, function (text) { parent.postMessage(uid + ':' + text, '*'); return true; });
}
tell('secret'); tell('push'); tell('mine');
cef.message.sendMessage('mine', 'echo', 'echo', 'for the frame itself');
parent.postMessage('ready', '*');
</script>)HTML";

TEST_F(BridgeTest, AnswersAndPushesNeverReachAFrameOfAnotherOrigin) {
  PageServer main_origin(std::map<std::string, std::string>{{"/main.html", kPage}});
  PageServer other_origin(std::map<std::string, std::string>{{"/frame.html", kForeignFrame}});
  webkit_web_view_load_uri(View(), main_origin.Url("/main.html").c_str());
  ASSERT_TRUE(WaitFor("window.ready === true && location.port !== ''"));
  Eval("window.fromFrame = []; addEventListener('message', function (e) { fromFrame.push(e.data); });"
       "var f = document.createElement('iframe'); f.src = '" + other_origin.Url("/frame.html") + "';"
       "document.body.appendChild(f)");
  ASSERT_TRUE(WaitFor("fromFrame.indexOf('ready') >= 0 && fromFrame.indexOf('mine:for the frame itself') >= 0"));
  Eval("listen('secret'); listen('push');"
       "cef.message.sendMessage('secret', 'echo', 'echo', 'private answer for main page')");
  DeliverResponse("push", u"pushed");
  ASSERT_TRUE(WaitFor("received.secret && received.push"));
  Spin(300);
  EXPECT_EQ(Eval("received.secret"), R"(["private answer for main page"])");
  EXPECT_EQ(Eval("received.push"), R"(["pushed"])");
  EXPECT_EQ(Eval("fromFrame"), R"(["ready","mine:for the frame itself"])");
}

// Microphone and camera for pages that get the bridge (every page here:
// BridgeOrigins=*), decided without asking the user; any other permission
// refused. Which origins get media is the life-cycle's rule
// (PermissionTest). WebKit's mock capture devices stand in for the hardware.
TEST_F(BridgeTest, MediaForPagesThatGetTheBridgeAndNoOtherPermission) {
  g_object_set(webkit_web_view_get_settings(View()), "enable-mock-capture-devices", TRUE, nullptr);
  testsupport::LogCapture log;
  Eval("window.media = null; navigator.mediaDevices.getUserMedia({audio: true, video: true}).then("
       "  function (s) { media = 'granted ' + s.getTracks().length; s.getTracks().forEach(function (t) { t.stop(); }); },"
       "  function (e) { media = 'refused ' + e.name; });"
       "window.notify = null; Notification.requestPermission().then(function (p) { notify = p; });");
  ASSERT_TRUE(WaitFor("media !== null && notify !== null"));
  EXPECT_EQ(Eval("media"), "\"granted 2\"");
  EXPECT_EQ(Eval("notify"), "\"denied\"");
  EXPECT_TRUE(log.Contains("refused a permission to a page of")) << log.Contents();
}

TEST_F(BridgeTest, AnAnswerForAPageThatIsGoneIsDropped) {
  Eval("listen('inflight'); cef.message.sendMessage('inflight', 'slow', 'x', '300')");
  Open("other.html");
  Eval("listen('inflight'); listen('barrier')");
  Spin(800);
  DeliverResponse("barrier", u"x");
  ASSERT_TRUE(WaitFor("received.barrier"));
  EXPECT_EQ(Eval("received.inflight === undefined"), "true");
}

TEST_F(BridgeTest, RemovedFramesTakeTheirCallbacksWithThem) {
  // Many frames come and go; the last one had registered the uid first.
  Eval("window.frameDone = 0; for (var i = 0; i < 50; i++) {"
       "  var f = document.createElement('iframe'); f.src = 'other.html';"
       "  f.onload = function () { this.contentWindow.listen('gone'); frameDone++; this.remove(); };"
       "  document.body.appendChild(f); }");
  ASSERT_TRUE(WaitFor("frameDone === 50"));
  Eval("listen('gone')");
  DeliverResponse("gone", u"to the page");
  ASSERT_TRUE(WaitFor("received.gone"));
  EXPECT_EQ(Eval("received.gone"), R"(["to the page"])");
}

TEST_F(BridgeTest, CallbacksWorkAgainAfterBackAndForward) {
  Eval("listen('cached'); window.marker = 'from the cache'");
  Open("other.html");
  webkit_web_view_go_back(View());
  ASSERT_TRUE(WaitFor("location.href.endsWith('bridge.html') && window.marker === 'from the cache'"));
  DeliverResponse("cached", u"again");
  ASSERT_TRUE(WaitFor("received.cached"));
  EXPECT_EQ(Eval("received.cached"), R"(["again"])");
}

TEST_F(BridgeTest, AFunctionKeptFromAClosedPopupDoesNothing) {
  testsupport::LogCapture log;
  Eval("window.popup = window.open('other.html', 'kept')");
  ASSERT_TRUE(WaitFor("popup && popup.ready === true"));
  Eval("window.kept = popup.cef.message.sendMessage; popup.close()");
  ASSERT_TRUE(WaitFor("popup.closed"));
  Spin(500);
  Eval("try { kept('zombie', 'echo', 'echo', 'x'); } catch (e) {} listen('after');"
       "cef.message.sendMessage('after', 'echo', 'echo', 'alive')");
  ASSERT_TRUE(WaitFor("received.after"));
  Spin(300);
  EXPECT_EQ(RequestArgs("zombie"), u"<none>");
  EXPECT_FALSE(log.Contains("the page's process")) << log.Contents();
}


TEST_F(BridgeTest, LoadErrorsShowTheErrorPageUnlessAborted) {
  testsupport::LogCapture log;
  SilentServer closed;
  closed.Close();
  std::string unreachable = closed.Url("/unreachable");
  webkit_web_view_load_uri(View(), unreachable.c_str());
  ASSERT_TRUE(WaitFor("location.href.endsWith('packages/defaultpage/loaderror.html')"));
  EXPECT_TRUE(log.Contains("] failedUrl:" + unreachable + "\n")) << log.Contents();
  EXPECT_TRUE(log.Contains(":INFO:client_handler(")) << log.Contents();

  testsupport::LogCapture aborted_log;
  SilentServer server;
  std::string slow = server.Url("/slow");
  webkit_web_view_load_uri(View(), slow.c_str());
  Spin(300);
  Open("bridge.html");  // replaces the load that is still waiting
  Spin(300);
  EXPECT_TRUE(aborted_log.Contains("] failedUrl:" + slow + "\n")) << aborted_log.Contents();
  EXPECT_EQ(Eval("location.href.endsWith('bridge.html')"), "true");

  // A server's own error page is a page like any other: the user sees it.
  testsupport::LogCapture server_log;
  testsupport::PageServer pages({});
  std::string absent = pages.Url("/absent");
  webkit_web_view_load_uri(View(), absent.c_str());
  ASSERT_TRUE(WaitFor("location.href === '" + absent + "' && document.body && document.body.textContent === 'missing'"));
  Spin(300);
  EXPECT_FALSE(server_log.Contains("failedUrl:")) << server_log.Contents();
}

TEST_F(BridgeTest, AFailedFrameLoadIsLoggedAndShowsTheErrorPageInThatFrame) {
  testsupport::LogCapture log;
  SilentServer closed;
  closed.Close();
  std::string unreachable = closed.Url("/frame");
  Eval("window.marker = 'page stays'; var f = document.createElement('iframe'); f.id = 'failing';"
       "f.src = '" + unreachable + "'; document.body.appendChild(f)");
  ASSERT_TRUE(WaitFor("document.getElementById('failing').contentWindow.location.href"
                      ".endsWith('packages/defaultpage/loaderror.html')"));
  EXPECT_TRUE(log.Contains("] failedUrl:" + unreachable + "\n")) << log.Contents();
  EXPECT_TRUE(log.Contains("] ErrorCode:")) << log.Contents();
  EXPECT_EQ(Eval("window.marker"), "\"page stays\"");
}

// Serves one file as a download on loopback, once.
class DownloadServer {
 public:
  // Serves `count` requests, one after the other.
  explicit DownloadServer(int count = 1) : server_() {
    thread_ = std::thread([this, count] {
      for (int served = 0; served < count; ++served) {
        int client = accept(fd(), nullptr, nullptr);
        if (client < 0) return;
        requested_ = true;
        char request[2048];
        ssize_t ignored = read(client, request, sizeof(request));
        const char reply[] =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"a.txt\"\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        ignored = write(client, reply, sizeof(reply) - 1);
        (void)ignored;
        close(client);
      }
    });
  }
  ~DownloadServer() {
    shutdown(server_.fd(), SHUT_RDWR);  // wakes an accept that got nobody
    server_.Close();
    thread_.join();
  }
  int fd() const { return server_.fd(); }
  bool requested() const { return requested_; }
  std::string Url() const { return server_.Url("/a.txt"); }

 private:
  SilentServer server_;
  std::atomic<bool> requested_{false};
  std::thread thread_;
};

TEST_F(BridgeTest, DownloadProposesTheDocumentsFolderAndReportsCompletion) {
  DownloadServer server;
  struct Seen {
    std::string folder;
    std::string name;
  } seen;
  // The save dialog runs its own loop: answer it from a timer, once it has
  // read its folder (it names none before, and holds back a Save pressed
  // then). Save is pressed until the dialog is gone.
  guint answering = g_timeout_add(100, [](gpointer data) -> gboolean {
    GtkWidget* dialog = FindToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG, nullptr);
    gchar* folder = dialog ? gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (!folder) return G_SOURCE_CONTINUE;
    auto* seen = static_cast<Seen*>(data);
    if (seen->folder.empty()) {
      gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
      seen->folder = folder;
      seen->name = name ? name : "";
      g_free(name);
    }
    g_free(folder);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return G_SOURCE_CONTINUE;
  }, &seen);
  struct StopAnswering {
    guint source;
    ~StopAnswering() { g_source_remove(source); }
  } stop_answering{answering};
  // A link that turns into a download: the application stays as it is. A
  // navigation a late event of the test before cancels is made again.
  for (int attempt = 0; attempt < 2 && !server.requested(); ++attempt) {
    Eval("window.marker = 'kept'; location.href = '" + server.Url() + "'");
    SpinUntil([&] { return server.requested(); }, 5000);
  }
  ASSERT_TRUE(server.requested()) << "the link never reached the server";
  GtkWidget* done = WaitForToplevel(GTK_TYPE_MESSAGE_DIALOG, "文件下载", 15000);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(seen.folder, documents_);
  EXPECT_EQ(seen.name, "a.txt");
  EXPECT_EQ(testsupport::ReadFile(base2::JoinPath(documents_, "a.txt")), "hello");
  gtk_dialog_response(GTK_DIALOG(done), GTK_RESPONSE_OK);
  Spin(300);
  EXPECT_EQ(Eval("window.marker"), "\"kept\"");
}

// Downloads in a burst (a page's hidden iframes, of any origin) open one
// save dialog, which runs no loop of its own: the others are cancelled, and
// the app's calls are answered while the user decides.
TEST_F(BridgeTest, OneSaveDialogAtATimeAndAnswersWhileItIsOpen) {
  DownloadServer server(3);
  testsupport::LogCapture log;
  Eval("for (var i = 0; i < 3; i++) { var f = document.createElement('iframe'); f.style.display = 'none';"
       "  f.src = '" + server.Url() + "?' + i; document.body.appendChild(f); }");
  GtkWidget* dialog = WaitForToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG, nullptr, 15000);
  ASSERT_NE(dialog, nullptr);
  Eval("listen('during'); cef.message.sendMessage('during', 'echo', 'echo', 'answered')");
  EXPECT_TRUE(WaitFor("received.during", 10000)) << "no answer while the save dialog is open";
  EXPECT_TRUE(SpinUntil([&] { return log.Contains("a download came while the save dialog of another is open"); },
                        10000))
      << log.Contents();
  int dialogs = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next) dialogs += GTK_IS_FILE_CHOOSER_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data));
  g_list_free(windows);
  EXPECT_EQ(dialogs, 1);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  Spin(300);
  EXPECT_EQ(FindToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG, nullptr), nullptr);
}

// The web processes this test started.
std::vector<pid_t> WebProcesses() {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = testsupport::ReadFile(entry.path().string() + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos) continue;
    pid_t parent = 0;
    char state;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
      found.push_back(std::stoi(name));
  }
  return found;
}

TEST_F(BridgeTest, AnEndedWebProcessIsLoggedReportedAndItsPageReloaded) {
  testsupport::LogCapture log;
  Eval("window.marker = 'before'");
  std::vector<pid_t> processes = WebProcesses();
  ASSERT_FALSE(processes.empty());
  for (pid_t pid : processes) kill(pid, SIGKILL);
  GtkWidget* box = WaitForToplevel(GTK_TYPE_MESSAGE_DIALOG, "故障提示", 10000);
  ASSERT_NE(box, nullptr);
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  EXPECT_TRUE(log.Contains("the page's process crashed; reloading file://")) << log.Contents();
  // The page is back, with a working bridge.
  ASSERT_TRUE(WaitFor("window.ready === true && window.marker === undefined"));
  Eval("listen('alive'); cef.message.sendMessage('alive', 'echo', 'echo', 'yes')");
  ASSERT_TRUE(WaitFor("received.alive"));
}

int VisibleToplevels() {
  GList* windows = gtk_window_list_toplevels();
  int count = 0;
  for (GList* item = windows; item; item = item->next) count += gtk_widget_get_visible(GTK_WIDGET(item->data)) ? 1 : 0;
  g_list_free(windows);
  return count;
}

// The page's process writes them into the day's log beside the program.
TEST_F(BridgeTest, PageErrorsAndUncaughtExceptionsReachTheLog) {
  const std::string log = logging::DailyLogFileName(platform::ExecutableDir(), platform::LocalTime(std::time(nullptr)));
  const std::string marker = "marker-" + std::to_string(std::time(nullptr));
  Eval("console.log('not an error " + marker + "'); console.error('console " + marker + "');"
       "setTimeout(function () { throw new Error('uncaught " + marker + "'); }, 0)");
  auto logged = [&] {
    std::string text = testsupport::ReadFile(log);
    return text.find("page error: console " + marker) != std::string::npos &&
           text.find("uncaught " + marker) != std::string::npos;
  };
  SpinUntil(logged, 20000);
  EXPECT_TRUE(logged()) << testsupport::ReadFile(log).substr(0, 4000);
  EXPECT_EQ(testsupport::ReadFile(log).find("not an error " + marker), std::string::npos);
}

TEST_F(BridgeTest, RightClickShowsNoContextMenu) {
  int before = VisibleToplevels();
  GtkWidget* view = GTK_WIDGET(View());
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
    event->button.button = 3;
    event->button.x = 50;
    event->button.y = 50;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(view, event);
    gdk_event_free(event);
  }
  Spin(800);
  EXPECT_EQ(VisibleToplevels(), before);
}

TEST_F(BridgeTest, F5DoesNotReload) {
  Eval("window.marker = 42");
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(View()))));
  event->key.keyval = GDK_KEY_F5;
  event->key.hardware_keycode = 71;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gboolean handled = gtk_widget_event(GTK_WIDGET(View()), event);
  gdk_event_free(event);
  EXPECT_TRUE(handled);
  Spin(500);
  EXPECT_EQ(Eval("window.marker"), "42");
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor
