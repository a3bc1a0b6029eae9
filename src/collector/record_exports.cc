#include "collector/record_exports.h"

#include "collector/json_text.h"
#include "text/code_page.h"

namespace feed {
namespace {

constexpr std::string_view kPieceSeparator = "reco_reason";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::string_view Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::string_view();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

bool SameLetters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A field of a CSV line: quoted when it holds a comma, a quote or a line
// break, its quotes doubled; a zero byte, which spreadsheets end a cell
// at, as U+FFFD.
void AppendCsvField(std::string& line, std::string_view field) {
  if (field.find_first_of(std::string_view(",\"\r\n\0", 5)) ==
      std::string_view::npos) {
    line.append(field);
    return;
  }
  line += '"';
  for (char c : field) {
    if (c == '"') {
      line += "\"\"";
    } else if (c == '\0') {
      line += kReplacement;
    } else {
      line += c;
    }
  }
  line += '"';
}

// An id as a formula that gives it as text: ="5230948571230948571". A
// spreadsheet reads a plain long number as a number and keeps 15 digits.
void AppendCsvId(std::string& line, std::string_view id) {
  if (id.empty()) return;
  std::string formula = "=\"";
  for (char c : id) {
    formula += c;
    if (c == '"') formula += '"';
  }
  formula += '"';
  AppendCsvField(line, formula);
}

}  // namespace

std::optional<RecordExports> ParseRecordExports(std::string_view value) {
  RecordExports exports;
  if (SameLetters(Trimmed(value), "none")) return exports;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    std::string_view item = Trimmed(value.substr(
        start, comma == std::string_view::npos ? value.npos : comma - start));
    if (SameLetters(item, "jsonl")) {
      exports.jsonl = true;
    } else if (SameLetters(item, "csv")) {
      exports.csv = true;
    } else {
      return std::nullopt;
    }
    if (comma == std::string_view::npos) return exports;
    start = comma + 1;
  }
}

std::string RecordExportsName(const RecordExports& exports) {
  if (exports.jsonl && exports.csv) return "jsonl,csv";
  if (exports.jsonl) return "jsonl";
  if (exports.csv) return "csv";
  return "none";
}

ExportRecord ExtractExportRecord(std::string_view piece,
                                 const FeedRecord& record) {
  // Where each marker first ends: every marker ends in '":' (a string's
  // marker also takes the '"' after it), which outside a string only a key
  // is followed by, and no string of the reply holds a bare quote. One
  // walk over the colons finds them all, rather than one search each.
  struct Wanted {
    std::string_view key;  // the marker up to its colon
    bool string;
    size_t value = std::string_view::npos;
  };
  Wanted wanted[] = {
      {"user_name\"", true}, {"user_id\"", false}, {"photo_id\"", false},
      {"caption\"", true},   {"time\"", true},
  };
  int missing = 5;
  for (size_t colon = piece.find(':'); colon != std::string_view::npos &&
                                       missing > 0;
       colon = piece.find(':', colon + 1)) {
    if (colon == 0 || piece[colon - 1] != '"') continue;
    std::string_view before = piece.substr(0, colon);
    for (Wanted& field : wanted) {
      if (field.value != std::string_view::npos) continue;
      if (before.size() < field.key.size() ||
          before.substr(before.size() - field.key.size()) != field.key) {
        continue;
      }
      if (field.string &&
          (colon + 1 >= piece.size() || piece[colon + 1] != '"')) {
        continue;
      }
      field.value = colon + (field.string ? 2 : 1);
      --missing;
    }
  }
  auto text = [&](const Wanted& field) {
    if (field.value == std::string_view::npos) return std::string();
    if (!field.string) return JsonValueTextAt(piece, field.value);
    RawJsonString string = JsonStringAt(piece, field.value);
    return DecodeJsonString(string.raw, !string.closed);
  };
  ExportRecord exported;
  exported.user_name = text(wanted[0]);
  exported.user_id = text(wanted[1]);
  exported.photo_id = text(wanted[2]);
  exported.caption = text(wanted[3]);
  exported.time = text(wanted[4]);
  exported.url = GbkToUtf8(record.main_mv_url);
  return exported;
}

ExportRecord ExportRecordOf(const FeedRecord& record) {
  auto text = [](const Text& field) {
    return DecodeJsonString(GbkToUtf8(field), false);
  };
  auto id = [](const Text& field) {
    return JsonValueTextAt(GbkToUtf8(field), 0);
  };
  ExportRecord exported;
  exported.user_name = text(record.user_name);
  exported.user_id = id(record.user_id);
  exported.photo_id = id(record.photo_id);
  exported.caption = text(record.caption);
  exported.time = text(record.time);
  exported.url = GbkToUtf8(record.main_mv_url);
  return exported;
}

// The first "reco_reason" at or after |from|: found by its "_", which is
// far rarer in a reply than its first letter.
size_t FindSeparator(std::string_view reply, size_t from) {
  constexpr size_t kUnderscore = 4;  // "reco_" up to its "_"
  for (size_t at = from + kUnderscore;
       (at = reply.find('_', at)) != std::string_view::npos; ++at) {
    if (reply.compare(at - kUnderscore, kPieceSeparator.size(),
                      kPieceSeparator) == 0) {
      return at - kUnderscore;
    }
  }
  return std::string_view::npos;
}

std::vector<std::string_view> ReplyPieces(std::string_view reply) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start < reply.size()) {
    size_t hit = FindSeparator(reply, start);
    if (hit == std::string_view::npos) {
      pieces.push_back(reply.substr(start));
      break;
    }
    pieces.push_back(reply.substr(start, hit - start));
    start = hit + kPieceSeparator.size();
  }
  return pieces;
}

std::string JsonLine(const ExportRecord& record, std::string_view collectedAt) {
  std::string line;
  line.reserve(128 + record.caption.size() + record.url.size());
  line += "{\"user_name\":";
  AppendJsonString(line, record.user_name);
  line += ",\"user_id\":";
  AppendJsonString(line, record.user_id);
  line += ",\"photo_id\":";
  AppendJsonString(line, record.photo_id);
  line += ",\"caption\":";
  AppendJsonString(line, record.caption);
  line += ",\"time\":";
  AppendJsonString(line, record.time);
  line += ",\"url\":";
  AppendJsonString(line, record.url);
  line += ",\"collected_at\":";
  AppendJsonString(line, collectedAt);
  line += "}\n";
  return line;
}

std::string CsvLine(const ExportRecord& record, std::string_view collectedAt) {
  std::string line;
  line.reserve(96 + record.caption.size() + record.url.size());
  AppendCsvField(line, record.user_name);
  line += ',';
  AppendCsvId(line, record.user_id);
  line += ',';
  AppendCsvId(line, record.photo_id);
  line += ',';
  AppendCsvField(line, record.caption);
  line += ',';
  AppendCsvField(line, record.time);
  line += ',';
  AppendCsvField(line, record.url);
  line += ',';
  AppendCsvField(line, collectedAt);
  line += "\r\n";
  return line;
}

}  // namespace feed
