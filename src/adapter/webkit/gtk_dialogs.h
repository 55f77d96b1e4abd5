#ifndef QOR_ADAPTER_WEBKIT_GTK_DIALOGS_H_
#define QOR_ADAPTER_WEBKIT_GTK_DIALOGS_H_

// The dialogs the Linux engine shows over its windows: notices, "Open" for
// a .zip, and where a download is saved. UI thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "adapter/browser_engine.h"
#include "adapter/line_budget.h"

namespace Qor {
namespace Adapter {

// A notice with one OK button; it goes when answered.
void ShowNoticeDialog(GtkWindow* parent, Notice notice);

// "Open", one existing .zip file: `done` gets the chosen path or nothing.
void RunZipOpenDialog(GtkWindow* parent, std::function<void(std::optional<std::string>)> done);

// Where downloads are saved: one save dialog at a time, and no loop of its
// own. A page (a foreign frame's hidden iframes) can start downloads in a
// burst, and the app's answers keep coming while the user decides; a
// download that comes while the dialog is open is cancelled.
class SaveDialogs {
 public:
  SaveDialogs();
  ~SaveDialogs();
  SaveDialogs(const SaveDialogs&) = delete;
  SaveDialogs& operator=(const SaveDialogs&) = delete;

  // Proposes `proposed` (a free name in the documents folder; empty:
  // `suggested_name` where the dialog starts); the download waits for its
  // destination (WebKitGTK 2.40 and later) or is cancelled.
  void Ask(GtkWindow* parent, WebKitDownload* download, const std::string& proposed,
           const std::string& suggested_name);

 private:
  static void OnChosen(GtkDialog* dialog, gint response, WebKitDownload* download);

  static SaveDialogs* instance_;  // the dialog's answer may come after the engine went
  GtkWidget* open_ = nullptr;
  LineBudget refused_{"cancelled downloads"};
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_GTK_DIALOGS_H_
