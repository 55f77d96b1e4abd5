/*
 * Runs GTK dialogs without blocking: each dialog is shown, and its "response" signal, connected
 * through ConnectEdge, finishes the work and destroys the dialog. The .zip chooser keeps the
 * caller's callback on the heap and frees it when the connection goes. The save chooser sets or
 * cancels a WebKit download's destination. SaveDialogs keeps one save dialog open at a time
 * through open_, and its static instance_ lets the static handler clear that mark only while the
 * object still exists.
 */
#include "adapter/webkit/gtk_dialogs.h"

#include "adapter/webkit/signal_edge.h"
#include "base2/file_path.h"
#include "platform/logging.h"
#include "platform/program_texts.h"

namespace Qor {
namespace Adapter {
namespace {

// Any answer destroys the notice, closing its window included.
void DestroyDialog(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

using OpenDone = std::function<void(std::optional<std::string>)>;

void OnOpenChosen(GtkDialog* dialog, gint response, OpenDone* done) {
  // Only an accepted answer reads a filename; a cancel or a closed window leaves path null and
  // chosen empty.
  gchar* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  std::optional<std::string> chosen;
  // The path is copied into the string before g_free releases it.
  if (path) chosen = path;
  g_free(path);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(std::move(chosen));
}

}  // namespace

void ShowNoticeDialog(GtkWindow* parent, Notice notice) {
  bool crashed = notice == Notice::kPageCrashed;
  const platform::ProgramTexts& texts = platform::Texts();
  // kPageCrashed gets the crash text and an error icon, kDownloadComplete the completion text, and
  // any other notice the failure text.
  const char* text = crashed                                 ? texts.crash_message
                     : notice == Notice::kDownloadComplete ? texts.download_complete
                                                           : texts.download_failed;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          crashed ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), crashed ? texts.crash_caption : texts.download_caption);
  ConnectEdge<&DestroyDialog>(box, "response", "ShowNoticeDialog", nullptr);
  gtk_widget_show(box);
}

void RunZipOpenDialog(GtkWindow* parent, std::function<void(std::optional<std::string>)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, ".zip");
  gtk_file_filter_add_pattern(filter, "*.zip");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  // The signal's data can only be a pointer, so the callback is moved to the heap; the lambda
  // deletes it when the dialog's connection goes.
  ConnectEdge<&OnOpenChosen>(dialog, "response", "RunZipOpenDialog", new OpenDone(std::move(done)),
                             [](gpointer data) { delete static_cast<OpenDone*>(data); });
  gtk_widget_show(dialog);
}

SaveDialogs* SaveDialogs::instance_ = nullptr;

SaveDialogs::SaveDialogs() { instance_ = this; }
SaveDialogs::~SaveDialogs() { instance_ = nullptr; }

void SaveDialogs::Ask(GtkWindow* parent, WebKitDownload* download, const std::string& proposed,
                      const std::string& suggested_name) {
  // A pending dialog makes the new download cancelled, not queued; the warning is logged only when
  // refused_ allows it.
  if (open_) {
    if (refused_.Allow())
      LOG(WARNING) << "【WebKitEngine::OnDecideDestination】a download came while the save dialog of another is "
                      "open: cancelled";
    webkit_download_cancel(download);
    return;
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  // For example, "/docs/a (1).zip" opens in "/docs" with the name "a (1).zip"; an empty proposal
  // keeps the chooser's folder and uses suggested_name.
  if (!proposed.empty()) {
    gchar* folder = g_path_get_dirname(proposed.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder);
    g_free(folder);
  }
  std::string name = proposed.empty() ? suggested_name : std::string(base2::BaseName(proposed));
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  // The extra reference keeps the download alive until the dialog answers; g_object_unref drops it
  // when the connection goes.
  ConnectEdge<&OnChosen>(dialog, "response", "WebKitEngine::OnSaveChosen", g_object_ref(download), g_object_unref);
  open_ = dialog;
  gtk_widget_show(dialog);
}

void SaveDialogs::OnChosen(GtkDialog* dialog, gint response, WebKitDownload* download) {
  // A URI, not a filename, because webkit_download_set_destination takes a URI; no URI cancels the
  // download.
  gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (uri) {
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  // instance_ is null once SaveDialogs is gone, and the compare clears open_ only for the dialog
  // it marks.
  if (instance_ && instance_->open_ == GTK_WIDGET(dialog)) instance_->open_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace Adapter
}  // namespace Qor
