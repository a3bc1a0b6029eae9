// A feed for whole-run benchmarks: |pages| replies of |items| new items
// each, made before the run and handed to it one per fetch, with no HTTP
// and no pauses, so that nothing but the program is timed.

#ifndef FEED_COLLECTOR_BENCH_PREPARED_FEED_H_
#define FEED_COLLECTOR_BENCH_PREPARED_FEED_H_

#include <cstdint>
#include <string>
#include <vector>

#include "collector/collection_run.h"
#include "tests/support/feed_reply_fixture.h"

namespace feed {

class PreparedFeed {
 public:
  PreparedFeed(int pages, int items) {
    for (int page = 0; page < pages; ++page) {
      replies_.push_back(MakeFeedReplyUtf8(
          MakeFixtureItems(items, static_cast<uint32_t>(page + 1))));
    }
  }
  PreparedFeed(const PreparedFeed&) = delete;
  PreparedFeed& operator=(const PreparedFeed&) = delete;

  int pages() const { return static_cast<int>(replies_.size()); }

  // Answers fetch n with page n (from the first again after the last).
  // The feed must outlive the access.
  FeedAccess Access() {
    FeedAccess access;
    access.fetch = [this](const Text&, const Text&, Text&, Text&,
                          const StopSignal&, ExchangeEnd&) {
      return Text(replies_[next_++ % replies_.size()]);
    };
    access.pause = [](int32_t, const StopSignal&) {};
    return access;
  }

 private:
  std::vector<std::string> replies_;
  size_t next_ = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_BENCH_PREPARED_FEED_H_
