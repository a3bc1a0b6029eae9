// Everything a start of the program is set to, read once at start from the
// command line, then the settings file (settings_file.h) in the data folder,
// then the built-in values, into one value that travels down whole: to the
// window program or the headless program, and into the feed access.
//
// Loading reaches the files through a FileStore; the rest is pure.

#ifndef FEED_COLLECTOR_COLLECTOR_PROGRAM_SETTINGS_H_
#define FEED_COLLECTOR_COLLECTOR_PROGRAM_SETTINGS_H_

#include <optional>
#include <string>

#include "collector/command_line.h"
#include "collector/headless_settings.h"
#include "collector/proxy_setting.h"
#include "collector/user_request.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

struct ProgramSettings {
  HeadlessSettings headless;  // a run without a window only
  // Where the built-in request goes: "a.b.c.d" or "a.b.c.d:port"; empty
  // for the address the program was built with.
  Text apiHost;
  ProxySetting proxy;  // an empty server: a direct connection
  // The request file's name as the settings gave it (empty: none), and the
  // request it holds, sent in place of the built-in one.
  Text requestFile;
  std::optional<UserRequest> request;
  // The files every stored record also goes to, beside the record file.
  RecordExports exports;
};

// What LoadProgramSettings made of a start's settings.
struct SettingsLoad {
  ProgramSettings settings;
  // Empty when every setting was taken; otherwise why not, one line
  // without a line break naming the file (the settings file by its name,
  // which is always in the data folder; a request file as the settings
  // name it) and line, or the option, at fault. It never shows a cookie, a header value, a body or a password.
  std::string error;
};

// Reads |directory|\feed-collector.ini through |files| (a missing file
// sets nothing), lays the command line's settings over it, and reads the
// request file they name, relative to |directory| unless it is a full path
// ("/...", "\...", "C:..."). Refused: a settings file that cannot be read or
// that ReadSettingsFile refuses, a request file that is missing, cannot be
// read or that ReadRequestFile refuses, and an api-host beside a request
// file (the file says where the requests go), whichever gave either.
SettingsLoad LoadProgramSettings(const CommandLine& line,
                                 const Text& directory, FileStore& files);

// One line, without a line break, telling what a run sends and through
// what: "request: built in (POST http://192.0.2.1)" or "request: r.txt
// (GET https://host)", then ", proxy: user:***@host:port" when there is one,
// then ", export: jsonl,csv" when there is one.
// Shows neither a cookie nor a password.
std::string DescribeProgramSettings(const ProgramSettings& settings);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROGRAM_SETTINGS_H_
