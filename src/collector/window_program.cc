#include "collector/window_program.h"

#include <memory>
#include <utility>

#include "collector/collector_app.h"
#include "collector/feed_access.h"
#include "collector/main_window.h"
#include "text/console.h"
#include "text/environment.h"

namespace feed {

int RunWindowProgram(const ProgramSettings& programSettings) {
  ChangeCurrentDirectory(DataDirectory());
  std::unique_ptr<MainWindow> window = CreateMainWindow();
  if (!window) {
    // Without a display, or with a window system that refused the window,
    // there is nothing to show the user anything in but this.
    WriteStandardError(
        Text("feed-collector: the window could not be opened\n"));
    return 1;
  }
  CollectorSettings settings;
  settings.directory = DataDirectory();
  settings.access = ProductFeedAccess(programSettings);
  settings.exports = programSettings.exports;
  // Neither the window nor the app is ever destroyed: the process ends
  // right after, and a run left behind past the close deadline may still
  // be using both.
  auto* app = new CollectorApp(*window.release(), std::move(settings));
  return app->Run();
}

}  // namespace feed
