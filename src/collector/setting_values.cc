/*
 * Gives each setting name one parsing rule, shared by the settings file and the command line, and
 * layers one source's settings over another's. SetSettingValue stores a value in its optional
 * field only when the value is taken, returning an empty reason; on refusal the field keeps what
 * it held.
 */
#include "collector/setting_values.h"

#include "collector/command_line.h"

namespace feed {

bool IsSettingName(std::string_view name) {
  return name == "api-host" || name == "proxy" || name == "request" ||
         name == "export";
}

std::string SetSettingValue(SettingValues& values, std::string_view name,
                            std::string_view value) {
  if (value.empty()) return "needs a value";
  if (name == "api-host") {
    std::optional<Text> host = ParseApiHost(value);
    // A failed parse is explained by one of two reasons, chosen by NamesNoHost on the part before
    // the first colon (the whole value when there is none).
    if (!host && NamesNoHost(value.substr(0, value.find(':')))) {
      return "needs the address of one host, not " + std::string(value);
    }
    if (!host) {
      return "needs an IPv4 address and an optional port from 1 to 65535 "
             "(a.b.c.d or a.b.c.d:port), not " +
             std::string(value);
    }
    values.apiHost = std::move(*host);
    return std::string();
  }
  if (name == "proxy") {
    ProxyParse parse = ParseProxySetting(value);
    if (!parse.error.empty()) return parse.error;
    values.proxy = std::move(parse.proxy);
    return std::string();
  }
  if (name == "export") {
    std::optional<RecordExports> exports = ParseRecordExports(value);
    if (!exports) {
      return "needs none, jsonl, csv or jsonl,csv, not " + std::string(value);
    }
    values.exports = *exports;
    return std::string();
  }
  // Every name not matched above is taken as request, which is why |name| must be one of
  // IsSettingName's names.
  values.request = Text(value);
  return std::string();
}

SettingValues Over(const SettingValues& top, const SettingValues& below) {
  SettingValues merged = below;
  if (top.apiHost) merged.apiHost = top.apiHost;
  if (top.proxy) merged.proxy = top.proxy;
  if (top.request) merged.request = top.request;
  if (top.exports) merged.exports = top.exports;
  return merged;
}

}  // namespace feed
