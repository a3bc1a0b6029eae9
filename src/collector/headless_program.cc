#include "collector/headless_program.h"

#include <utility>

#include "collector/feed_access.h"
#include "collector/headless_collection.h"
#include "text/console.h"
#include "text/environment.h"
#include "text/interrupts.h"

namespace feed {

int RunHeadlessProgram(const ProgramSettings& settings) {
  WriteStandardError(Text("feed-collector: " +
                          DescribeProgramSettings(settings) + "\n"));
  HeadlessOutput output;
  output.progress = &WriteStandardError;
  output.inPlace = StandardErrorIsTerminal();
  output.columns = &StandardErrorColumns;
  output.summary = &WriteStandardOutput;
  // Never destroyed: the process ends right after Run, and a run left
  // behind past the close deadline may still be using it.
  auto* collection = new HeadlessCollection(
      settings.headless, DataDirectory(), ProductFeedAccess(settings),
      std::move(output), std::chrono::milliseconds(1500), settings.exports);
  // Before any thread starts (the run's, the HTTP service's).
  if (!HandleInterrupts([collection] { collection->Interrupt(); })) {
    WriteStandardError(
        Text("feed-collector: cannot handle interrupts; Ctrl+C ends the run "
             "without saving the seen-id list\n"));
  }
  ChangeCurrentDirectory(DataDirectory());
  return collection->Run();
}

}  // namespace feed
