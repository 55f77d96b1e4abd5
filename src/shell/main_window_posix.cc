#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstring>
#include <utility>

#include "adapter/qor_adapter.h"
#include "adapter/webkit/signal_edge.h"
#include "base2/file_path.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/program_texts.h"
#include "shell/window_class_posix.h"
#include "shell/main_window.h"
#include "shell/restore_watch_posix.h"
#include "shell/shell_settings.h"

namespace shell {
namespace {

GtkWidget* g_main_window = nullptr;
GMainLoop* g_main_loop = nullptr;

// Close requests: ignored with CloseApp "1", otherwise only after "OK".
gboolean OnDeleteEvent(GtkWidget* window, GdkEvent*, gpointer) {
  if (Settings().CloseApp() == "1") {
    LOG(INFO) << kCloseIgnoredLine;
    return TRUE;
  }
  GtkWidget* question = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_OK_CANCEL, "%s", platform::Texts().close_question);
  gtk_window_set_title(GTK_WINDOW(question), platform::Texts().close_caption);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_OK);  // as on Windows: OK first
  gint answer = gtk_dialog_run(GTK_DIALOG(question));
  gtk_widget_destroy(question);
  return answer == GTK_RESPONSE_OK ? FALSE : TRUE;
}

// Ended from outside (a logout, `kill`, a service manager, Ctrl+C): the
// window goes as after a confirmed close, so the program ends as a close
// ends it: its log's end, its options block and its count.
gboolean OnEndSignal(gpointer number) {
  LOG(WARNING) << "【shell::MainWindow】ended by " << strsignal(GPOINTER_TO_INT(number)) << ": closing";
  if (GtkWidget* window = std::exchange(g_main_window, nullptr)) {
    gtk_widget_destroy(window);
  } else if (g_main_loop) {
    g_main_loop_quit(g_main_loop);
  }
  return G_SOURCE_CONTINUE;
}

// The start message: the browser is made and the engine's loop runs inside
// this handler; when it returns, the main loop is told to quit.
gboolean OnShellStart(gpointer) {
  std::string url = Settings().HomePageUrl();
  if (Qor::Adapter::AdapterExists() && g_main_window) {  // none: ended before the start
    Qor::Adapter::CreateMainBrowser(g_main_window, url.c_str());
    if (Qor::Adapter::AdapterExists()) Qor::Adapter::RunMessageLoop();
  }
  if (g_main_loop) g_main_loop_quit(g_main_loop);
  return G_SOURCE_REMOVE;
}

GdkRectangle PrimaryArea(bool work_area) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (!monitor) return area;
  if (work_area) {
    gdk_monitor_get_workarea(monitor, &area);
  } else {
    gdk_monitor_get_geometry(monitor, &area);
  }
  return area;
}

}  // namespace

void UsePerMonitorDpi(const std::string&) {}

int RegisterMainWindowClass(void*) {
  SetWindowClassNames();  // the engine may have opened the display already
  return gtk_init_check(nullptr, nullptr) ? 1 : 0;
}

int CreateMainWindow(void*, int) {
  if (!gdk_display_get_default()) return 0;
  const ShellSettings& settings = Settings();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return 0;
  g_main_window = window;
  gtk_window_set_title(GTK_WINDOW(window), settings.AppTitle().c_str());
  // The app's own icon beside the program (a package puts it there), for
  // every window of the program: the title bar, the task switcher.
  std::string icon = base2::JoinPath(platform::ExecutableDir(), "icon.png");
  if (g_file_test(icon.c_str(), G_FILE_TEST_IS_REGULAR) && !gtk_window_set_default_icon_from_file(icon.c_str(), nullptr)) {
    LOG(WARNING) << "【shell::CreateMainWindow】icon.png is not a picture GTK can read: the window keeps no icon";
  }
  int width = settings.WindowWidthPixels();
  int height = settings.WindowHeightPixels();
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumSize;
  minimum.min_height = kMinimumSize;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  if (settings.NoBorder() == "0") gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  Qor::Adapter::ConnectEdge<&OnDeleteEvent, TRUE>(window, "delete-event", "shell::OnDeleteEvent", nullptr);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(number, &OnEndSignal, GINT_TO_POINTER(number));

  switch (ChooseShowMode(settings.FullScreen(), settings.WindowMaximize())) {
    case ShowMode::kFullScreen: {
      GdkRectangle screen = PrimaryArea(false);
      gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
      gtk_window_move(GTK_WINDOW(window), screen.x, screen.y);
      gtk_window_set_default_size(GTK_WINDOW(window), screen.width, screen.height);
      break;
    }
    case ShowMode::kMaximized:
      gtk_window_maximize(GTK_WINDOW(window));
      break;
    case ShowMode::kCentered: {
      GdkRectangle work = PrimaryArea(true);
      GdkRectangle screen = PrimaryArea(false);
      Point at = CenteredPosition({work.x, work.y, work.x + work.width, work.y + work.height}, width, height,
                                  {screen.x, screen.y, screen.x + screen.width, screen.y + screen.height});
      gtk_window_move(GTK_WINDOW(window), at.x, at.y);
      break;
    }
  }
  gtk_widget_show(window);
  return 1;
}

// At default priority, as a posted message on Windows: the browser is made,
// and its page's process started, before GTK first draws the empty window.
void PostShellStart() { g_idle_add_full(G_PRIORITY_DEFAULT, &OnShellStart, nullptr, nullptr); }

void RunMainLoop() {
  g_main_loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(g_main_loop);
  g_main_loop_unref(g_main_loop);
  g_main_loop = nullptr;
}

void ListenForRestoreRequests() {
  if (g_main_window) WatchRestoreRequests(GTK_WINDOW(g_main_window));
}

}  // namespace shell
