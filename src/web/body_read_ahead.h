// A response body read ahead of its reader, on a thread of its own.
//
// Where every blocking call of a request must be made on another thread
// (so that the caller can stop waiting when the request is closed), a
// hand-off per call costs more than the call: a body comes a few kilobytes
// per call, and under Wine a hand-off between threads costs about a
// millisecond. The thread here makes the calls one after another and the
// reader takes what arrived in large pieces, with one hand-off for many
// calls.

#ifndef FEED_COLLECTOR_WEB_BODY_READ_AHEAD_H_
#define FEED_COLLECTOR_WEB_BODY_READ_AHEAD_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace feed {

// How the body is read: |query| waits until bytes are ready and says how
// many (0 at the end); |read| reads up to |size| of them. Either returns
// false on failure. Called only on the read-ahead's thread, one at a time.
struct BodySource {
  std::function<bool(uint32_t* available)> query;
  std::function<bool(char* buffer, uint32_t size, uint32_t* read)> read;
};

class BodyReadAhead {
 public:
  // How much is read ahead at most before the thread waits for the reader,
  // how much makes a piece worth handing over at once, and how long the
  // reader waits for more once some bytes are there.
  struct Limits {
    size_t ahead = 8 << 20;
    size_t piece = 1 << 20;
    std::chrono::milliseconds linger{5};
  };

  // Starts the thread. It ends at the end of the body, at a failure, or
  // once the read-ahead is abandoned and its call in progress returns;
  // it owns |source| and what it read until then.
  static std::shared_ptr<BodyReadAhead> Start(BodySource source,
                                              Limits limits);
  static std::shared_ptr<BodyReadAhead> Start(BodySource source) {
    return Start(std::move(source), Limits{});
  }

  // The reader. The number of bytes ready: waits until some are (and,
  // briefly, for a piece's worth), 0 at the end of the body. False when
  // the source failed and everything read before the failure has been
  // taken, or once abandoned.
  bool QueryDataAvailable(uint32_t* available);
  // Takes up to |size| bytes that are ready; never waits.
  bool ReadData(void* buffer, uint32_t size, uint32_t* read);

  // Any thread: ends the reader's wait, now and for every later call, and
  // has the thread stop after its call in progress.
  void Abandon();

  // Use Start.
  explicit BodyReadAhead(Limits limits) : limits_(limits) {}

 private:
  void ReadAll(BodySource source);
  // With |mutex_| held.
  size_t Ready() const { return buffer_.size() - taken_; }

  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable arrived_;  // the reader's: bytes, end or failure
  std::condition_variable room_;      // the thread's: the reader took some
  std::string buffer_;
  size_t taken_ = 0;  // bytes of buffer_ the reader has had
  bool ended_ = false;
  bool failed_ = false;
  bool abandoned_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_BODY_READ_AHEAD_H_
