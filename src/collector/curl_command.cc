/*
 * Reads curl's argument words into RequestParts. A table maps each short and long name to an
 * Action. ReadCurlCommand walks the words, matching long options by the whole word and short
 * options letter by letter, and Apply records what each option gives into Gathered or returns why
 * it is refused. Afterwards the data is joined, JSON headers are filled in where missing, -G or -I
 * moves the data into the query, -X overrides the method, and cookies become headers. A failure at
 * any step clears the parts and reports the word's index and line.
 */
#include "collector/curl_command.h"

#include <algorithm>
#include <string_view>

#include "text/ascii_case.h"

namespace feed {
namespace {

// What the reader does with an option; TakesValue decides which of these actions consume the next
// word or the rest of a joined short word.
enum class Action {
  kIgnore,
  kIgnoreValue,
  kMethod,
  kHeader,
  kData,
  kDataRaw,
  kJson,
  kCookie,
  kUserAgent,
  kReferer,
  kUrl,
  kGet,
  kHead,
  kRefuse,
  kRefuseValue,
};

struct Option {
  // Entries with 0 can only be given by their long name.
  char shortName;  // 0: none
  std::string_view longName;
  Action action;
  // Shown after the option's name when it is refused.
  const char* reason = nullptr;  // kRefuse and kRefuseValue
};

constexpr char kInsecure[] =
    "turns off the certificate check; the program always checks it";
constexpr char kProxy[] = "give the proxy in the settings (proxy = ...)";

// Searched linearly and the first match wins, so each short name and each long name should appear
// only once.
constexpr Option kOptions[] = {
    {'X', "--request", Action::kMethod},
    {'H', "--header", Action::kHeader},
    {'d', "--data", Action::kData},
    {0, "--data-ascii", Action::kData},
    {0, "--data-binary", Action::kData},
    {0, "--data-raw", Action::kDataRaw},
    {0, "--json", Action::kJson},
    {'b', "--cookie", Action::kCookie},
    {'A', "--user-agent", Action::kUserAgent},
    {'e', "--referer", Action::kReferer},
    {0, "--url", Action::kUrl},
    {'G', "--get", Action::kGet},
    {'I', "--head", Action::kHead},
    {'s', "--silent", Action::kIgnore},
    {'S', "--show-error", Action::kIgnore},
    {'v', "--verbose", Action::kIgnore},
    {'i', "--include", Action::kIgnore},
    {'L', "--location", Action::kIgnore},
    {'f', "--fail", Action::kIgnore},
    {'g', "--globoff", Action::kIgnore},
    {'N', "--no-buffer", Action::kIgnore},
    {'O', "--remote-name", Action::kIgnore},
    {'#', "--progress-bar", Action::kIgnore},
    {0, "--fail-with-body", Action::kIgnore},
    {0, "--no-progress-meter", Action::kIgnore},
    {0, "--compressed", Action::kIgnore},
    {0, "--http1.0", Action::kIgnore},
    {0, "--http1.1", Action::kIgnore},
    {0, "--http2", Action::kIgnore},
    {0, "--http2-prior-knowledge", Action::kIgnore},
    {0, "--path-as-is", Action::kIgnore},
    {'o', "--output", Action::kIgnoreValue},
    {'c', "--cookie-jar", Action::kIgnoreValue},
    {'m', "--max-time", Action::kIgnoreValue},
    {0, "--connect-timeout", Action::kIgnoreValue},
    {0, "--retry", Action::kIgnoreValue},
    {'w', "--write-out", Action::kIgnoreValue},
    {0, "--max-redirs", Action::kIgnoreValue},
    {'k', "--insecure", Action::kRefuse, kInsecure},
    {0, "--proxy-insecure", Action::kRefuse, kInsecure},
    {'x', "--proxy", Action::kRefuseValue, kProxy},
    {'U', "--proxy-user", Action::kRefuseValue, kProxy},
    {'u', "--user", Action::kRefuseValue,
     "server credentials are not read; send an Authorization header"},
    {'F', "--form", Action::kRefuseValue, "a multipart form cannot be sent"},
    {0, "--data-urlencode", Action::kRefuseValue,
     "is not encoded here; give the encoded data with --data-raw"},
    {'T', "--upload-file", Action::kRefuseValue, "reads a file"},
    {0, "--resolve", Action::kRefuseValue,
     "the system resolves host names (its hosts file)"},
    {0, "--connect-to", Action::kRefuseValue,
     "the system resolves host names (its hosts file)"},
    {0, "--cacert", Action::kRefuseValue,
     "the certificate is checked against the system's trust"},
    {'E', "--cert", Action::kRefuseValue, "client certificates are not sent"},
    {0, "--key", Action::kRefuseValue, "client certificates are not sent"},
};

// Refused options with a value still consume it, so a trailing "-x" with nothing after it fails
// with "needs a value" rather than with the proxy reason.
bool TakesValue(Action action) {
  switch (action) {
    case Action::kIgnore:
    case Action::kGet:
    case Action::kHead:
    case Action::kRefuse:
      return false;
    default:
      return true;
  }
}

const Option* FindLong(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const Option* FindShort(char name) {
  for (const Option& option : kOptions) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

// Drops everything up to the last slash or backslash, then compares case-insensitively:
// "C:\Tools\CURL.EXE" becomes "curl.exe" and is accepted.
bool IsProgram(std::string_view word) {
  size_t slash = word.find_last_of("/\\");
  if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
  std::string name = LowerAscii(word);
  return name == "curl" || name == "curl.exe";
}

// Header names compare without regard to ASCII case, so "content-type" counts as a given
// Content-Type.
bool HasHeader(const std::vector<HeaderLine>& headers, std::string_view name) {
  for (const HeaderLine& header : headers) {
    if (LowerAscii(header.first) == LowerAscii(name)) return true;
  }
  return false;
}

// What the options gathered, before the request is made of them.
struct Gathered {
  // Empty unless -X was given; the method is otherwise derived from the data and from -G and -I.
  std::string method;
  std::vector<std::string> urls;
  std::vector<HeaderLine> headers;
  // Each -d, --json or --data-raw value in order; they are joined with "&" later.
  std::vector<std::string> data;
  // Each becomes a Cookie header of its own, after all the other headers.
  std::vector<std::string> cookies;
  bool json = false;
  // With data, -G and -I send it in the query instead of the body.
  bool get = false;
  bool head = false;
};

// Applies |option| with |value| (ignored when it takes none); the reason it
// is refused, empty when taken.
std::string Apply(const Option& option, std::string value, Gathered& g) {
  switch (option.action) {
    case Action::kIgnore:
    case Action::kIgnoreValue:
      return std::string();
    case Action::kRefuse:
    case Action::kRefuseValue:
      return option.reason;
    case Action::kMethod:
      g.method = std::move(value);
      return std::string();
    case Action::kHeader: {
      // "X-Empty;" has no colon and nothing after its semicolon, so it becomes the header X-Empty
      // with an empty value; "X-A;b" is refused; in "Name: a;b" the colon comes first, so it is an
      // ordinary header whose value is "a;b".
      size_t colon = value.find(':');
      size_t semicolon = value.find(';');
      if (colon == std::string::npos || (semicolon < colon)) {
        if (semicolon != std::string::npos &&
            TrimSpacesAndTabs(std::string_view(value).substr(semicolon + 1))
                .empty()) {
          g.headers.emplace_back(value.substr(0, semicolon), std::string());
          return std::string();
        }
        return "a header needs a name and a colon";
      }
      std::string name(TrimSpacesAndTabs(std::string_view(value).substr(0, colon)));
      std::string rest(TrimSpacesAndTabs(std::string_view(value).substr(colon + 1)));
      // curl leaves out a header given without a value.
      if (!rest.empty()) g.headers.emplace_back(std::move(name), std::move(rest));
      return std::string();
    }
    case Action::kData:
      // A leading "@" names a file in curl, which this reader refuses.
      if (!value.empty() && value[0] == '@') {
        return "reads its data from a file; put the data itself in the "
               "command";
      }
      g.data.push_back(std::move(value));
      return std::string();
    // --data-raw keeps a leading "@" as literal data.
    case Action::kDataRaw:
      g.data.push_back(std::move(value));
      return std::string();
    case Action::kJson:
      if (!value.empty() && value[0] == '@') {
        return "reads its data from a file; put the data itself in the "
               "command";
      }
      g.json = true;
      g.data.push_back(std::move(value));
      return std::string();
    case Action::kCookie:
      // A -b value without "=" is a cookie file name to curl.
      if (value.find('=') == std::string::npos) {
        return "names a cookie file; put the cookies themselves in the "
               "command";
      }
      g.cookies.push_back(std::move(value));
      return std::string();
    case Action::kUserAgent:
      // Repeated -A options give repeated User-Agent headers.
      g.headers.emplace_back("User-Agent", std::move(value));
      return std::string();
    case Action::kReferer: {
      // curl's ";auto" asks it to set the referer on redirects itself.
      size_t automatic = value.find(";auto");
      if (automatic != std::string::npos) value.erase(automatic);
      if (!value.empty()) g.headers.emplace_back("Referer", std::move(value));
      return std::string();
    }
    case Action::kUrl:
      g.urls.push_back(std::move(value));
      return std::string();
    case Action::kGet:
      g.get = true;
      return std::string();
    case Action::kHead:
      g.head = true;
      return std::string();
  }
  // Reached only for an action value outside the enumerators.
  return std::string();
}

}  // namespace

CurlRead ReadCurlCommand(const std::vector<ShellWord>& words) {
  CurlRead read;
  // Clears the parts so a failed read carries no partial request. |index| counts the program as
  // argument 0, and |shown| is empty for a bare word, which leaves out the parenthesis.
  auto fail = [&](size_t index, std::string_view shown, std::string reason) {
    read.parts = RequestParts();
    read.error = "argument " + std::to_string(index);
    if (!shown.empty()) read.error += " (" + std::string(shown) + ")";
    read.error += ": " + reason;
    read.errorLine = words[index].line;
    return read;
  };
  if (words.empty() || !IsProgram(words[0].text)) {
    read.error = "not a curl command";
    read.errorLine = words.empty() ? 1 : words[0].line;
    return read;
  }
  Gathered g;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i].text;
    // The whole word must equal a long name, so a "--header=..." form is reported as not an option
    // this program reads.
    if (word.size() >= 2 && word[0] == '-' && word[1] == '-') {
      const Option* option = FindLong(word);
      if (!option) return fail(i, word, "not an option this program reads");
      // Kept because |i| moves on to the value word, while errors must name the option's own word.
      size_t at = i;
      std::string value;
      if (TakesValue(option->action)) {
        if (i + 1 >= words.size()) return fail(at, word, "needs a value");
        value = words[++i].text;
      }
      std::string reason = Apply(*option, std::move(value), g);
      if (!reason.empty()) return fail(at, word, reason);
      continue;
    }
    // A lone "-" is too short for this and is taken as a URL below.
    if (word.size() >= 2 && word[0] == '-') {
      size_t at = i;
      for (size_t k = 1; k < word.size(); ++k) {
        std::string shown = std::string("-") + word[k];
        const Option* option = FindShort(word[k]);
        if (!option) return fail(at, shown, "not an option this program reads");
        std::string value;
        if (TakesValue(option->action)) {
          // The rest of the word is the value: "-XPOST" gives "POST". In "-sSL" each letter is
          // applied in turn with no value.
          if (k + 1 < word.size()) {
            value = word.substr(k + 1);
          } else if (i + 1 < words.size()) {
            value = words[++i].text;
          } else {
            return fail(at, shown, "needs a value");
          }
          // The value has used up the word's remaining letters, so the letter loop ends here.
          k = word.size();
        }
        std::string reason = Apply(*option, std::move(value), g);
        if (!reason.empty()) return fail(at, shown, reason);
      }
      continue;
    }
    // Only bare words are counted here; a URL from --url goes into the same list without this
    // check.
    if (!g.urls.empty()) {
      return fail(i, "", "a second URL; the file must name one request");
    }
    g.urls.push_back(word);
  }
  // Reported at the program word's line, since no single argument is at fault.
  if (g.urls.empty()) {
    read.error = "the curl command names no URL";
    read.errorLine = words[0].line;
    return read;
  }
  RequestParts& parts = read.parts;
  parts.url = g.urls[0];
  std::string data;
  // "-d a=1 -d b=2" gives "a=1&b=2".
  for (const std::string& piece : g.data) {
    if (!data.empty()) data += '&';
    data += piece;
  }
  if (g.json) {
    // Added only when the command did not already give the header under any ASCII case.
    if (!HasHeader(g.headers, "Content-Type")) {
      g.headers.emplace_back("Content-Type", "application/json");
    }
    if (!HasHeader(g.headers, "Accept")) {
      g.headers.emplace_back("Accept", "application/json");
    }
  }
  if (g.get || g.head) {
    if (!g.data.empty()) {
      size_t fragment = parts.url.find('#');
      std::string tail =
          fragment == std::string::npos ? std::string() : parts.url.substr(fragment);
      // The fragment position is npos when there is none, so the minimum makes this erase nothing
      // in that case.
      parts.url.erase(std::min(fragment, parts.url.size()));
      parts.url += parts.url.find('?') == std::string::npos ? '?' : '&';
      parts.url += data;
      parts.url += tail;
    }
    parts.method = g.head ? "HEAD" : "GET";
  } else {
    parts.body = std::move(data);
    // Without -G or -I, data makes the request a POST with the joined data as its body.
    parts.method = g.data.empty() ? "GET" : "POST";
  }
  // -X overrides everything else, including the HEAD that -I sets.
  if (!g.method.empty()) parts.method = g.method;
  parts.headers = std::move(g.headers);
  for (const std::string& cookie : g.cookies) {
    parts.headers.emplace_back("Cookie", cookie);
  }
  return read;
}

}  // namespace feed
