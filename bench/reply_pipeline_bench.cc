// The reply pipeline: decoding a UTF-8 reply to code page 936, cutting it
// at "reco_reason" and extracting a record from every piece, against a plain
// memmem scan of the same bytes for the same marker.

#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.h"
#include "collector/feed_record.h"
#include "collector/json_closed.h"
#include "collector/record_exports.h"
#include "collector/record_file.h"
#include "tests/support/feed_reply_fixture.h"
#include "text/code_page.h"
#include "text/text_primitives.h"

namespace feed {
namespace {

const std::string& ReplyUtf8() {
  static const std::string reply = MakeFeedReplyUtf8(MakeFixtureItems(20, 7));
  return reply;
}

const Text& Reply() {
  static const Text reply = Utf8ToGbk(Text(ReplyUtf8()));
  return reply;
}

void BM_MemmemScan(benchmark::State& state) {
  const Text& reply = Reply();
  for (auto _ : state) {
    int found = 0;
    const char* at = reply.c_str();
    size_t left = reply.view().size();
    while (const void* hit = memmem(at, left, "reco_reason", 11)) {
      ++found;
      size_t skip = static_cast<size_t>(static_cast<const char*>(hit) - at) + 11;
      at += skip;
      left -= skip;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(reply.view().size()));
}
BENCHMARK(BM_MemmemScan);

void BM_SplitAtRecoReason(benchmark::State& state) {
  const Text& reply = Reply();
  for (auto _ : state) {
    TextArray pieces = SplitText(reply, "reco_reason");
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(reply.view().size()));
}
BENCHMARK(BM_SplitAtRecoReason);

void BM_SplitAndExtractEveryPiece(benchmark::State& state) {
  const Text& reply = Reply();
  for (auto _ : state) {
    TextArray pieces = SplitText(reply, "reco_reason");
    for (const Text& piece : pieces) {
      FeedRecord record = ExtractFeedRecord(piece);
      benchmark::DoNotOptimize(record);
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(reply.view().size()));
  state.counters["reply_bytes"] = static_cast<double>(reply.view().size());
}
BENCHMARK(BM_SplitAndExtractEveryPiece);

// The test of a reply's wholeness: one walk over its UTF-8 bytes.
void BM_JsonClosed(benchmark::State& state) {
  const std::string& utf8 = ReplyUtf8();
  for (auto _ : state) {
    bool whole = JsonClosed(utf8);
    benchmark::DoNotOptimize(whole);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_JsonClosed);

// The whole pipeline of one fetch after the transfer: the wholeness test,
// decode, cut, extract. Throughput counts the reply's UTF-8 bytes.
void BM_WholeReplyPipeline(benchmark::State& state) {
  const Text utf8(ReplyUtf8());
  for (auto _ : state) {
    bool whole = JsonClosed(utf8.view());
    benchmark::DoNotOptimize(whole);
    Text reply = Utf8ToGbk(utf8);
    TextArray pieces = SplitText(reply, "reco_reason");
    for (const Text& piece : pieces) {
      FeedRecord record = ExtractFeedRecord(piece);
      benchmark::DoNotOptimize(record);
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(utf8.view().size()));
}
BENCHMARK(BM_WholeReplyPipeline);

// The pipeline with the lines of the files as the run writes them: the
// record file's alone (exports off), and with both exports, whose fields
// come from the UTF-8 reply (exports on). Throughput counts the reply's
// UTF-8 bytes; the ratio of the two is the exports' cost.
void ReplyLines(benchmark::State& state, bool exports) {
  const Text utf8(ReplyUtf8());
  const std::string collectedAt = "2026-12-01T08:09:10+08:00";
  for (auto _ : state) {
    bool whole = JsonClosed(utf8.view());
    benchmark::DoNotOptimize(whole);
    Text reply = Utf8ToGbk(utf8);
    TextArray pieces = SplitText(reply, "reco_reason");
    std::vector<std::string_view> utf8Pieces;
    if (exports) utf8Pieces = ReplyPieces(utf8.view());
    for (int i = 1; i <= pieces.Count(); ++i) {
      FeedRecord record = ExtractFeedRecord(pieces[i]);
      Text line = RecordLine(record);
      benchmark::DoNotOptimize(line);
      if (!exports) continue;
      ExportRecord exported =
          ExtractExportRecord(utf8Pieces[static_cast<size_t>(i - 1)], record);
      std::string jsonl = JsonLine(exported, collectedAt);
      std::string csv = CsvLine(exported, collectedAt);
      benchmark::DoNotOptimize(jsonl);
      benchmark::DoNotOptimize(csv);
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(utf8.view().size()));
}

void BM_ReplyLinesExportsOff(benchmark::State& state) {
  ReplyLines(state, false);
}
BENCHMARK(BM_ReplyLinesExportsOff);

void BM_ReplyLinesExportsOn(benchmark::State& state) {
  ReplyLines(state, true);
}
BENCHMARK(BM_ReplyLinesExportsOn);

}  // namespace
}  // namespace feed

int main(int argc, char** argv) {
  return feed::RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_", "BM_MemmemScan"},
       {"BM_ReplyLinesExportsOn", "BM_ReplyLinesExportsOff"}});
}
