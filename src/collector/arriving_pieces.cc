#include "collector/arriving_pieces.h"

#include <utility>
#include <vector>

#include "text/code_page.h"

namespace feed {
namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Where UTF-8 text may be cut so that its two parts convert, each alone, to
// the conversion of the whole: before an ASCII byte that follows three
// more. An ASCII byte never belongs to a longer sequence and ends any broken
// one, so the second part begins on a whole character, and nothing that
// could combine with the character before it. The three before keep every
// sequence of the first part, whole or broken, clear of its end: Wine's
// kernel32 lets a sequence whose length runs past the end of its input
// swallow the bytes up to there, which inside the whole text it would not.
// 0 when there is no such place.
size_t ConversionCut(std::string_view utf8) {
  constexpr size_t kClear = 3;
  for (size_t cut = utf8.size(); cut > kClear; --cut) {
    if (IsAscii(utf8[cut - 1]) && IsAscii(utf8[cut - 2]) &&
        IsAscii(utf8[cut - 3]) && IsAscii(utf8[cut - 4])) {
      return cut - 1;
    }
  }
  return 0;
}

}  // namespace

ArrivingPieces::ArrivingPieces(Handler handle) : handle_(std::move(handle)) {}

void ArrivingPieces::Heard(std::string_view text) {
  heard_ += text.size();
  unconverted_.append(text);
  size_t cut = ConversionCut(unconverted_);
  if (cut == 0) return;
  Convert(std::string_view(unconverted_).substr(0, cut));
  unconverted_.erase(0, cut);
  Text piece;
  while (pieces_.Next(&piece)) handle_(piece);
}

void ArrivingPieces::Finish(const Text& reply, bool cut) {
  std::string_view whole = reply.view();
  if (whole.size() < heard_) return;
  unconverted_.append(whole.substr(heard_));
  Convert(unconverted_);
  unconverted_.clear();
  std::vector<Text> rest;
  Text piece;
  while (pieces_.NextAtEnd(&piece)) rest.push_back(std::move(piece));
  if (cut && !rest.empty()) rest.pop_back();
  for (const Text& each : rest) handle_(each);
}

void ArrivingPieces::Convert(std::string_view utf8) {
  pieces_.Append(Utf8ToGbk(Text(utf8)).view());
}

}  // namespace feed
