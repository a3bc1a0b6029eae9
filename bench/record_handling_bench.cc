// The cost of one record as a run hands it over (HandleFeedRecord with the
// check box checked: the seen-id test, the id appended to the list, the row
// and the record line appended to the real record file), with 0, 10,000,
// 1,000,000 and 10,000,000 ids already seen; the start-up restore of a
// seen-id file of 1,000,000 and 10,000,000 ids; and the save at a run's end,
// of a list the file already holds and of one that must replace it. The
// window is the in-memory one, the files are real.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "bench/ratio_reporter.h"
#include "collector/record_handling.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"
#include "text/file_store.h"

namespace feed {
namespace {

// |count| 19-digit ids, one per line, as the seen-id file holds them.
std::string SeenIdList(int count) {
  std::string list;
  list.reserve(static_cast<size_t>(count) * 21);
  for (int i = 0; i < count; ++i) {
    list += std::to_string(5230948571230000000LL + i);
    list += "\r\n";
  }
  return list;
}

FeedRecord Record(int64_t id) {
  return FeedRecord{"caption \xD6\xD0\xCE\xC4 #tag", "2026-12-01 08:09:10",
                    Text(std::to_string(id)), "123456789", "\xD6\xD0\xCE\xC4",
                    "http://txmov2.a.yximgs.com/upic/2026/12/01/x_b.mp4"};
}

void BM_HandleFeedRecord(benchmark::State& state) {
  const int seen = static_cast<int>(state.range(0));
  ScratchDirectory dir;
  FakeMainWindow window;
  RunStatus status(window);
  RecordHandling records(window, status, dir.path());
  WriteWholeFile(records.SeenIdFilePath(), Text(SeenIdList(seen)));
  records.RestoreSeenIds();
  std::mutex lock;
  // New ids, none of them seen: every record is stored.
  int64_t next = 7000000000000000000LL;
  for (auto _ : state) {
    records.HandleFeedRecord(Record(next++), lock);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleFeedRecord)
    ->Arg(0)->Arg(10000)->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMicrosecond);

// What forcing the record file to disk after every stored line would add
// to a record: one record line appended to the real record file, without
// (0) and with (1) the file forced to disk after it.
void BM_RecordLineForcedToDisk(benchmark::State& state) {
  const bool forced = state.range(0) != 0;
  ScratchDirectory dir;
  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> file = DiskFiles().OpenForWriting(
      ConcatText(dir.path(), kRecordFileName), /*create=*/true, error);
  if (!file) {
    state.SkipWithError("cannot open the record file");
    return;
  }
  const Text line = RecordLine(Record(7000000000000000000LL));
  for (auto _ : state) {
    if (AppendWhole(*file, line.view()) != FileError::kNone ||
        (forced && !file->Sync())) {
      state.SkipWithError("cannot write the record file");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordLineForcedToDisk)
    ->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_RestoreSeenIds(benchmark::State& state) {
  const int seen = static_cast<int>(state.range(0));
  ScratchDirectory dir;
  Text file = ConcatText(dir.path(), kSeenIdFileName);
  WriteWholeFile(file, Text(SeenIdList(seen)));
  for (auto _ : state) {
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    records.RestoreSeenIds();
    benchmark::DoNotOptimize(window.CurrentRevision(EditBox::编辑框_去重复));
  }
  state.SetItemsProcessed(state.iterations() * seen);
}
BENCHMARK(BM_RestoreSeenIds)
    ->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// The save at a run's end after one record was stored, with |seen| ids in
// the file: when the file holds the list already (1) and when the list must
// replace it (0: the file starts with a UTF-8 byte order mark, which the
// list leaves out).
void BM_SaveSeenIds(benchmark::State& state) {
  const int seen = static_cast<int>(state.range(0));
  const bool holds = state.range(1) != 0;
  ScratchDirectory dir;
  const Text ids((holds ? "" : "\xEF\xBB\xBF") + SeenIdList(seen));
  int64_t next = 7000000000000000000LL;
  for (auto _ : state) {
    state.PauseTiming();
    FakeMainWindow window;
    auto records = std::make_unique<RecordHandling>(window, dir.path());
    WriteWholeFile(records->SeenIdFilePath(), ids);
    records->RestoreSeenIds();
    std::mutex lock;
    records->BeginRun();
    records->HandleFeedRecord(Record(next++), lock);
    state.ResumeTiming();
    if (!records->SaveSeenIds()) {
      state.SkipWithError("the save failed");
      return;
    }
    state.PauseTiming();
    records.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(ids.view().size()));
}
BENCHMARK(BM_SaveSeenIds)
    ->Args({1000000, 1})->Args({1000000, 0})
    ->Args({10000000, 1})->Args({10000000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace feed

int main(int argc, char** argv) {
  return feed::RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_HandleFeedRecord", "BM_HandleFeedRecord/0"},
       {"BM_RecordLineForcedToDisk", "BM_RecordLineForcedToDisk/0"}});
}
