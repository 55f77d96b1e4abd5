#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>

#include "base2/text_convert.h"
#include "folder_dialog.h"
#include "platform/program_texts.h"

// GTK runs on the main loop only: the chooser is made there, the pool thread
// waits for its answer. Each chooser is its own non-modal dialog, so several
// can be open at once without nesting main loops.
namespace caddo {
namespace {

struct ChooserRequest {
  std::string owner_title;
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> folder;

  void Answer(std::optional<std::string> chosen) {
    std::lock_guard<std::mutex> hold(lock);
    folder = std::move(chosen);
    done = true;
    answered.notify_all();
  }
};

GtkWindow* FindMainWindow(const std::string& title) {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item && !found; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const char* window_title = gtk_window_get_title(window);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        window_title && title == window_title) {
      found = window;
    }
  }
  g_list_free(windows);
  return found;
}

void OnResponse(GtkDialog* dialog, int response, gpointer data) {
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  static_cast<ChooserRequest*>(data)->Answer(std::move(chosen));
}

gboolean ShowChooser(gpointer data) {
  auto* request = static_cast<ChooserRequest*>(data);
  const platform::ProgramTexts& texts = platform::Texts();
  GtkWidget* dialog = gtk_file_chooser_dialog_new(texts.choose_folder, FindMainWindow(request->owner_title),
                                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, texts.cancel_button,
                                                  GTK_RESPONSE_CANCEL, texts.choose_button, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), request);
  gtk_window_present(GTK_WINDOW(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<std::u16string> ChooseFolder(const std::u16string& owner_title) {
  // Without a display, or called on the main loop's own thread, no chooser can be waited for.
  if (!gdk_display_get_default() || g_main_context_is_owner(g_main_context_default())) return std::nullopt;
  ChooserRequest request;
  request.owner_title = base2::Utf16ToUtf8(owner_title);
  g_main_context_invoke(nullptr, &ShowChooser, &request);
  std::unique_lock<std::mutex> hold(request.lock);
  request.answered.wait(hold, [&] { return request.done; });
  if (!request.folder) return std::nullopt;
  return base2::Utf8ToUtf16(*request.folder);
}

}  // namespace caddo
