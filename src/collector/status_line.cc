#include "collector/status_line.h"

#include <string>
#include <string_view>

#include "collector/main_window_form.h"

namespace feed {
namespace {

// "采集到:", " 条", " 未保存:", " 去重复未保存", " 请求失败:", " 次" and "…".
constexpr char kStatusPrefix[] = "\xB2\xC9\xBC\xAF\xB5\xBD:";
constexpr char kRowsSuffix[] = " \xCC\xF5";
constexpr char kUnstoredRecords[] = " \xCE\xB4\xB1\xA3\xB4\xE6:";
constexpr char kSeenIdsUnstored[] =
    " \xC8\xA5\xD6\xD8\xB8\xB4\xCE\xB4\xB1\xA3\xB4\xE6";
constexpr char kFailedFetches[] = " \xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC:";
constexpr char kTimes[] = " \xB4\xCE";
constexpr std::string_view kEllipsis = "\xA1\xAD";

constexpr int kDoubleByteWidth = 12;
constexpr int kSingleByteWidth = 7;

// The longest start of |reason| that, with what follows it, fits |room|
// pixels; cut at a character's start and ended by an ellipsis when it is
// not whole. Empty when not even one character fits.
std::string FitReason(std::string_view reason, int room) {
  if (EstimatedWidth(Text(reason)) <= room) return std::string(reason);
  room -= kDoubleByteWidth;  // the ellipsis
  std::string fitted;
  int width = 0;
  for (size_t i = 0; i < reason.size();) {
    bool doubleByte =
        static_cast<unsigned char>(reason[i]) >= 0x80 && i + 1 < reason.size();
    int charWidth = doubleByte ? kDoubleByteWidth : kSingleByteWidth;
    if (width + charWidth > room) break;
    fitted.append(reason.substr(i, doubleByte ? 2 : 1));
    width += charWidth;
    i += doubleByte ? 2 : 1;
  }
  if (fitted.empty()) return fitted;
  return fitted + std::string(kEllipsis);
}

}  // namespace

int EstimatedWidth(const Text& text) {
  std::string_view bytes = text.view();
  int width = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80 && i + 1 < bytes.size()) {
      width += kDoubleByteWidth;
      i += 2;
    } else {
      width += kSingleByteWidth;
      ++i;
    }
  }
  return width;
}

Text StatusLine(int rowCount, const RunFailures& failures) {
  std::string line = kStatusPrefix + NumberToText(rowCount).str() + kRowsSuffix;
  if (failures.unstoredRecords > 0) {
    line += kUnstoredRecords + NumberToText(failures.unstoredRecords).str() +
            kRowsSuffix;
  }
  if (failures.seenIdsUnstored) line += kSeenIdsUnstored;
  if (failures.failedFetches > 0) {
    line +=
        kFailedFetches + NumberToText(failures.failedFetches).str() + kTimes;
    int room = form::kStatusLabel.width - EstimatedWidth(Text(line + "()"));
    std::string reason = FitReason(failures.lastFetchFailure.view(), room);
    if (!reason.empty()) line += "(" + reason + ")";
  }
  return Text(std::move(line));
}

}  // namespace feed
