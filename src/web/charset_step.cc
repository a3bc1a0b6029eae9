#include "web/charset_step.h"

#include <utility>

#include "text/environment.h"
#include "web/charset_decoder.h"
#include "web/charset_names.h"

namespace feed {
namespace {

constexpr char kDeclarationPattern[] = "<meta.+?charset=[^\\w]?([-\\w]+)";

}  // namespace

std::optional<int> DeclaredCodePage(RegexMatcher& matcher,
                                    const Text& replyText) {
  Text head = TextLeft(replyText, kCharsetDeclarationWindow);
  if (!matcher.Create(kDeclarationPattern, head)) return std::nullopt;
  Text name = matcher.SubmatchText(1, 1);
  return name.empty() ? 0 : CodePageOfCharset(name);
}

void ApplyDeclaredCharset(RegexMatcher& matcher, const Bytes& body,
                          Text& replyText) {
  std::optional<int> codePage = DeclaredCodePage(matcher, replyText);
  if (!codePage.has_value()) return;
  if (*codePage != 0) {
    Text decoded = DecodeCharset(body, *codePage);
    // Nothing decoded (an unknown name, a charset this system lacks) must
    // not wipe out a reply that did arrive.
    if (!decoded.empty()) replyText = std::move(decoded);
  }
  ProcessEvents();
}

}  // namespace feed
