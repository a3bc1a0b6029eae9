/*
 * Builds a start's settings from the command line laid over the settings file in the data folder,
 * then reads the request file that the merged values name. Each failing step returns at once with
 * only the error set, so the caller must check the error before it uses the settings.
 * DescribeProgramSettings turns the result into one line for display, with the proxy password
 * masked through ShownProxy.
 */
#include "collector/program_settings.h"

#include "collector/collection_run.h"
#include "collector/request_file.h"
#include "collector/settings_file.h"

namespace feed {
namespace {

// True for "/x", "\x" and a drive letter followed by its colon, so "C:x" counts as full even
// without a separator after the colon.
bool IsFullPath(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') ||
          (name[0] >= 'a' && name[0] <= 'z'));
}

// An empty directory leaves the name as it is; otherwise the two are joined with a backslash, so
// "data" and "r.txt" give "data\r.txt".
Text InDirectory(const Text& directory, const Text& name) {
  if (IsFullPath(name.view()) || directory.empty()) return name;
  return ConcatText(directory, "\\", name);
}

}  // namespace

SettingsLoad LoadProgramSettings(const CommandLine& line,
                                 const Text& directory, FileStore& files) {
  SettingsLoad load;
  const Text settings_name = InDirectory(directory, Text(kSettingsFileName));
  FileRead settings_file = files.Read(settings_name, 0);
  SettingValues from_file;
  // Only an unreadable file stops the start; any other status that is not kRead leaves from_file
  // empty, so the built-in values apply.
  if (settings_file.status == FileReadStatus::kUnreadable) {
    load.error = std::string(kSettingsFileName) + ": cannot be read";
    return load;
  }
  if (settings_file.status == FileReadStatus::kRead) {
    SettingsFileRead read =
        ReadSettingsFile(kSettingsFileName, settings_file.bytes);
    if (!read.error.empty()) {
      load.error = std::move(read.error);
      return load;
    }
    from_file = std::move(read.values);
  }
  SettingValues values = Over(line.settings, from_file);
  // This is checked after the merge, so the pair is refused whichever source gave each value. Each
  // origin is named by whether the command line set it, giving for example "api-host in
  // feed-collector.ini and --request".
  if (values.apiHost && values.request) {
    auto origin = [&](bool onCommandLine, const char* option,
                      const char* key) {
      return onCommandLine ? std::string(option)
                           : std::string(key) + " in " + kSettingsFileName;
    };
    load.error = origin(line.settings.apiHost.has_value(), "--api-host",
                        "api-host") +
                 " and " +
                 origin(line.settings.request.has_value(), "--request",
                        "request") +
                 " cannot go together: the request file says where the "
                 "requests go";
    return load;
  }
  ProgramSettings& settings = load.settings;
  // The headless settings come from the command line alone; the settings file has no part in them.
  settings.headless = line.headless;
  if (values.apiHost) settings.apiHost = *values.apiHost;
  if (values.proxy) settings.proxy = *values.proxy;
  if (values.exports) settings.exports = *values.exports;
  // requestFile keeps the name as given, for messages and the description, while the file itself
  // is read from the joined path.
  if (values.request) {
    settings.requestFile = *values.request;
    const Text request_name = InDirectory(directory, *values.request);
    FileRead request_file = files.Read(request_name, 0);
    if (request_file.status != FileReadStatus::kRead) {
      load.error = values.request->str() +
                   (request_file.status == FileReadStatus::kMissing
                        ? ": the request file is missing"
                        : ": the request file cannot be read");
      return load;
    }
    RequestFileRead read =
        ReadRequestFile(values.request->view(), request_file.bytes);
    if (!read.error.empty()) {
      load.error = std::move(read.error);
      return load;
    }
    settings.request = std::move(read.request);
  }
  return load;
}

std::string DescribeProgramSettings(const ProgramSettings& settings) {
  std::string line = "request: ";
  if (settings.request) {
    line += settings.requestFile.str() + " (" +
            DescribeUserRequest(*settings.request) + ")";
  } else {
    line += "built in (POST http://" +
            (settings.apiHost.empty() ? DefaultApiHost() : settings.apiHost)
                .str() +
            ")";
  }
  if (!settings.proxy.server.empty()) {
    line += ", proxy: " + ShownProxy(settings.proxy);
  }
  if (settings.exports.any()) {
    line += ", export: " + RecordExportsName(settings.exports);
  }
  return line;
}

}  // namespace feed
