#include "web/charset_step.h"

#include <string_view>
#include <utility>

#include "text/bytes.h"
#include "text/pumping_wait.h"
#include "web/charset_decoder.h"
#include "web/charset_names.h"

namespace feed {
namespace {

constexpr int kDeclarationWindow = 1024;
constexpr char kDeclarationPattern[] = "<meta.+?charset=[^\\w]?([-\\w]+)";

}  // namespace

Text ReplyText(RegexMatcher& matcher, std::string body) {
  // The head of the text: a zero byte ends the text, and so the head.
  Text head(std::string_view(body).substr(0, kDeclarationWindow));
  if (!matcher.Create(kDeclarationPattern, head)) return Text(std::move(body));
  Text name = matcher.SubmatchText(1, 1);
  int codePage = name.empty() ? 0 : CodePageOfCharset(name);
  Text decoded = codePage ? DecodeCharset(Bytes(std::string_view(body)), codePage)
                          : Text();
  ProcessEvents();
  // Nothing decoded (an unknown name, a charset this system lacks) must not
  // wipe out a reply that did arrive.
  return decoded.empty() ? Text(std::move(body)) : decoded;
}

}  // namespace feed
