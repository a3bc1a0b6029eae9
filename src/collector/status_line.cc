#include "collector/status_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_scan.h"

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
using scan::kEllipsis;

// Shorter words for the same counts, for a label too narrow for the
// whole line: "未存:", "去重未存" and "失败:".
constexpr char kUnstoredShort[] = " \xCE\xB4\xB4\xE6:";
constexpr char kSeenIdsShort[] = " \xC8\xA5\xD6\xD8\xCE\xB4\xB4\xE6";
constexpr char kFailedShort[] = " \xCA\xA7\xB0\xDC:";

// Where each character of |text| (code page 936) ends.
std::vector<size_t> CharacterEnds(std::string_view text) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size();) {
    i += scan::CharacterLength(text, i);
    ends.push_back(i);
  }
  return ends;
}

// What a status line says, its numbers as they are written; a count that
// is not there is empty.
struct LineParts {
  std::string rows;
  std::string unstored;
  bool seenIds = false;
  std::string failed;
  std::optional<std::string_view> reason;
};

// |line| read back into the parts StatusLine made it of; nullopt for a
// line it did not make.
std::optional<LineParts> ReadLine(std::string_view line) {
  auto take = [&](std::string_view word) {
    if (line.substr(0, word.size()) != word) return false;
    line.remove_prefix(word.size());
    return true;
  };
  auto number = [&](std::string& out) {
    size_t n = 0;
    while (n < line.size() &&
           ((line[n] >= '0' && line[n] <= '9') || (n == 0 && line[n] == '-'))) {
      ++n;
    }
    out = line.substr(0, n);
    line.remove_prefix(n);
    return n > 0;
  };
  LineParts parts;
  if (!take(kStatusPrefix) || !number(parts.rows) || !take(kRowsSuffix)) {
    return std::nullopt;
  }
  if (take(kUnstoredRecords) &&
      (!number(parts.unstored) || !take(kRowsSuffix))) {
    return std::nullopt;
  }
  parts.seenIds = take(kSeenIdsUnstored);
  if (take(kFailedFetches)) {
    if (!number(parts.failed) || !take(kTimes)) return std::nullopt;
    if (line.size() >= 2 && line.front() == '(' && line.back() == ')') {
      parts.reason = line.substr(1, line.size() - 2);
      line = std::string_view();
    }
  }
  if (!line.empty()) return std::nullopt;
  return parts;
}

// The counts of |parts| without the reason, in ever fewer words: 0 as
// StatusLine writes them, 1 without the units after the failure counts,
// 2 with shorter words too. "采集到:N 条" stays as it is in every form.
constexpr int kHeadForms = 3;
std::string Head(const LineParts& parts, int form) {
  std::string head = kStatusPrefix + parts.rows + kRowsSuffix;
  if (!parts.unstored.empty()) {
    head += (form < 2 ? kUnstoredRecords : kUnstoredShort) + parts.unstored;
    if (form < 1) head += kRowsSuffix;
  }
  if (parts.seenIds) head += form < 2 ? kSeenIdsUnstored : kSeenIdsShort;
  if (!parts.failed.empty()) {
    head += (form < 2 ? kFailedFetches : kFailedShort) + parts.failed;
    if (form < 1) head += kTimes;
  }
  return head;
}

// |head| with the longest start of |reason| that fits |room| with "…)";
// nullopt when not even its first character does.
std::optional<Text> CutReason(const std::string& head, std::string_view reason,
                              int room, const TextWidth& width) {
  auto cut = [&](size_t end) {
    // A blank before the ellipsis only takes room.
    std::string_view kept = reason.substr(0, end);
    size_t last = kept.find_last_not_of(' ');
    if (last != std::string_view::npos) kept = kept.substr(0, last + 1);
    return Text(head + "(" + std::string(kept) + std::string(kEllipsis) +
                ")");
  };
  // Widths grow with every character kept.
  std::vector<size_t> ends = CharacterEnds(reason);
  size_t fits = 0;  // how many characters
  size_t low = 1, high = ends.size();
  while (low <= high) {
    size_t middle = low + (high - low) / 2;
    if (width(cut(ends[middle - 1])) <= room) {
      fits = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (fits == 0) return std::nullopt;
  return cut(ends[fits - 1]);
}

}  // namespace

Text StatusLine(int rowCount, const RunTally& tally) {
  std::string line = kStatusPrefix + NumberToText(rowCount).str() + kRowsSuffix;
  if (tally.unstored > 0) {
    line += kUnstoredRecords + NumberToText(tally.unstored).str() +
            kRowsSuffix;
  }
  if (tally.seenIdsUnstored) line += kSeenIdsUnstored;
  if (tally.fetchesFailed > 0) {
    line +=
        kFailedFetches + NumberToText(tally.fetchesFailed).str() + kTimes;
    if (!tally.lastFetchShortFailure.empty()) {
      line += "(" + tally.lastFetchShortFailure.str() + ")";
    }
  }
  return Text(std::move(line));
}

Text FitStatusLine(const Text& line, int room, const TextWidth& width) {
  if (width(line) <= room) return line;
  std::optional<LineParts> parts = ReadLine(line.view());
  if (!parts) return line;
  // The first form of the counts that leaves room for some of the reason.
  if (parts->reason) {
    for (int form = 0; form < kHeadForms; ++form) {
      std::string head = Head(*parts, form);
      if (form > 0) {
        Text whole(head + "(" + std::string(*parts->reason) + ")");
        if (width(whole) <= room) return whole;
      }
      if (std::optional<Text> cut =
              CutReason(head, *parts->reason, room, width)) {
        return *cut;
      }
    }
  }
  // No room for a reason: the first form of the counts that fits, or the
  // shortest.
  for (int form = 0; form < kHeadForms - 1; ++form) {
    Text head(Head(*parts, form));
    if (width(head) <= room) return head;
  }
  return Text(Head(*parts, kHeadForms - 1));
}

}  // namespace feed
