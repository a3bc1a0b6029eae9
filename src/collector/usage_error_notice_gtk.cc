#include "collector/usage_error_notice.h"

#include <gtk/gtk.h>

#include <string>

#include "text/code_page.h"

namespace feed {

void ShowUsageErrorNotice(const Text& message) {
  // Without a display (a terminal over SSH, cron) standard error is all
  // there is, and it has been written.
  if (!gtk_init_check(nullptr, nullptr)) return;
  std::string utf8 = GbkToUtf8(message);
  while (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                             GTK_BUTTONS_CLOSE, "%s", utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kUsageErrorTitle);
  // A message dialog names itself after its kind ("Error") for assistive
  // tools; the title says more.
  atk_object_set_name(gtk_widget_get_accessible(dialog), kUsageErrorTitle);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace feed
