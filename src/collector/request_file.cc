/*
 * Turns one saved request file into a UserRequest. After a leading byte-order mark is skipped,
 * ReadRequestFile takes the curl path when the first word names curl: it splits the text into
 * shell words in the cmd or bash form and hands them to ReadCurlCommand. Any other file is parsed
 * as a raw HTTP request by ReadRawRequest. Both paths fill a RequestParts, which FinishUserRequest
 * checks and turns into the request. A refusal from any of these steps becomes one error text
 * naming the file and a line, and the request is reset to its default.
 */
#include "collector/request_file.h"

#include <vector>

#include "collector/curl_command.h"
#include "collector/shell_words.h"
#include "text/ascii_case.h"

namespace feed {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// CR and LF count as blanks, so a curl command that follows blank lines still has its first word
// found.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips leading blanks, lower-cases the first word, strips trailing quote and caret characters and
// any directory part, then compares; e.g. "C:\tools\curl.exe" becomes curl.exe and matches, while
// curlx does not.
bool StartsWithCurl(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string word = LowerAscii(text.substr(start, end - start));
  // A path to curl may be quoted: "C:\tools\curl.exe" or ^"...^".
  while (!word.empty() && (word.back() == '"' || word.back() == '\'' ||
                           word.back() == '^')) {
    word.pop_back();
  }
  size_t slash = word.find_last_of("/\\");
  // Erasing through the last slash also drops a leading quote, since that quote sits before the
  // directory part.
  if (slash != std::string::npos) word.erase(0, slash + 1);
  return word == "curl" || word == "curl.exe";
}

bool IsLineBreaks(std::string_view text) {
  // An empty text also counts as line breaks only.
  return text.find_first_not_of("\r\n") == std::string_view::npos;
}

bool IsMethodName(std::string_view method) {
  // Only upper-case ASCII letters pass, so "get" or "G3T" is not taken as a method.
  if (method.empty()) return false;
  for (char c : method) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// An empty reason means success, and line then holds the request line's number.
struct Refusal {
  int line = 0;
  std::string reason;
};

// The raw form's parts, or the refusal and its line.
Refusal ReadRawRequest(std::string_view text, RequestParts& parts) {
  // After each next_line call, number is the 1-based number of the line just returned.
  int number = 0;
  size_t position = 0;
  // Yields the next line without its LF and without one trailing CR. It returns false once
  // position passes the end, so a text ending in LF yields no extra empty line.
  auto next_line = [&](std::string_view& line) {
    if (position >= text.size()) return false;
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(position, end - position);
    position = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  std::string_view line;
  do {
    if (!next_line(line)) return {1, "the file is empty"};
  } while (TrimSpacesAndTabs(line).empty());
  const int request_line = number;
  constexpr char kNeither[] =
      "neither a curl command nor an HTTP request line (METHOD URL "
      "HTTP/1.1)";
  std::vector<std::string_view> fields;
  // Splits on each space or tab and drops empty fields, so runs of blanks between the three parts
  // are allowed.
  for (size_t start = 0; start < line.size();) {
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  // e.g. "GET /p" has two fields and "get /p HTTP/1.1" fails IsMethodName; both get the same
  // message.
  if (fields.size() != 3 || !IsMethodName(fields[0]) ||
      fields[2].substr(0, 5) != "HTTP/") {
    return {request_line, kNeither};
  }
  parts.method = std::string(fields[0]);
  std::string_view target = fields[1];
  // target is never empty here, because empty fields were dropped.
  bool origin_form = target[0] == '/';
  if (!origin_form && target.find("://") == std::string_view::npos) {
    return {request_line,
            "the request's target is neither a path (/...) nor a URL"};
  }
  std::string host;
  std::string scheme;
  std::string content_length;
  // Headers end at the first empty line or at the text's end; a line of only CR is empty once
  // next_line strips the CR.
  while (next_line(line) && !line.empty()) {
    if (line[0] == ' ' || line[0] == '\t') {
      return {number, "a folded header line (starting with a blank)"};
    }
    // For a line starting with a colon the search begins after it, so ":authority: h" splits into
    // ":authority" and "h".
    size_t colon = line.find(':', line[0] == ':' ? 1 : 0);
    if (colon == std::string_view::npos) {
      return {number, "not a header line (Name: value)"};
    }
    std::string name(TrimSpacesAndTabs(line.substr(0, colon)));
    std::string value(TrimSpacesAndTabs(line.substr(colon + 1)));
    std::string lower = LowerAscii(name);
    if (lower == "host" || lower == ":authority") {
      // The first Host or :authority names the host; later ones are kept only as headers.
      if (host.empty()) host = value;
    } else if (lower == ":scheme") {
      scheme = LowerAscii(value);
    } else if (lower == "content-length") {
      content_length = value;
    } else if (lower == "transfer-encoding" &&
               LowerAscii(value).find("chunked") != std::string::npos) {
      return {number, "a chunked body; save the request with its body whole"};
    }
    // Every header goes into parts, Host and pseudo-headers included; the tests show Host, :method
    // and Content-Length absent from the finished request.
    parts.headers.emplace_back(std::move(name), std::move(value));
  }
  // position is past the blank line, so the body is every byte after it, or empty when the headers
  // ran to the end.
  std::string_view body =
      position < text.size() ? text.substr(position) : std::string_view();
  // Only a digits-only length under ten digits is used, which keeps stoul in range. With
  // Content-Length 3 the body "abc\n" is trimmed to "abc"; with length 2, "abcd\n" stays whole
  // because "cd\n" is not only line breaks.
  if (!content_length.empty() &&
      content_length.find_first_not_of("0123456789") == std::string::npos &&
      content_length.size() < 10) {
    size_t length = std::stoul(content_length);
    if (body.size() > length && IsLineBreaks(body.substr(length))) {
      body = body.substr(0, length);
    }
  }
  if (IsLineBreaks(body)) body = std::string_view();
  parts.body = std::string(body);
  if (origin_form) {
    if (host.empty()) {
      return {request_line, "a path without a Host header names no host"};
    }
    if (scheme.empty()) {
      bool port80 = host.size() > 3 && host.substr(host.size() - 3) == ":80";
      scheme = port80 ? "http" : "https";
    }
    parts.url = scheme + "://" + host + std::string(target);
  } else {
    parts.url = std::string(target);
  }
  // Success carries the request line's number, so that FinishUserRequest's refusals point at it.
  return {request_line, std::string()};
}

}  // namespace

RequestFileRead ReadRequestFile(std::string_view name, std::string_view bytes) {
  RequestFileRead read;
  // Only a mark at the very start is removed.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  // Resetting request means a refused read carries no partial request.
  auto refuse = [&](int line, const std::string& reason) {
    read.request = UserRequest();
    read.error =
        std::string(name) + " line " + std::to_string(line) + ": " + reason;
    return read;
  };
  RequestParts parts;
  int line = 1;
  if (StartsWithCurl(bytes)) {
    ShellWords words = LooksLikeCmdForm(bytes) ? SplitCmdWords(bytes)
                                               : SplitBashWords(bytes);
    if (!words.error.empty()) return refuse(words.errorLine, words.error);
    CurlRead curl = ReadCurlCommand(words.words);
    if (!curl.error.empty()) return refuse(curl.errorLine, curl.error);
    parts = std::move(curl.parts);
    // FinishUserRequest's refusals point at the line of curl's first word.
    line = words.words[0].line;
  } else {
    Refusal refusal = ReadRawRequest(bytes, parts);
    if (!refusal.reason.empty()) return refuse(refusal.line, refusal.reason);
    line = refusal.line;
  }
  std::string reason = FinishUserRequest(std::move(parts), read.request);
  if (!reason.empty()) return refuse(line, reason);
  return read;
}

}  // namespace feed
