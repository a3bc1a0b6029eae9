#include "web/body_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace feed {
namespace {

using std::chrono::milliseconds;

// A body served |chunk| bytes per call; it fails after |fail_after| bytes
// when that is set, and its queries wait for |gate| when one is given. The
// source shares it with the test: the thread may outlive the test's wait.
struct ScriptedBody : std::enable_shared_from_this<ScriptedBody> {
  std::string body;
  size_t chunk = 1000;
  size_t fail_after = std::string::npos;
  std::shared_future<void> gate;
  std::atomic<size_t> sent{0};

  BodySource Source() {
    auto self = shared_from_this();
    return BodySource{
        [self](uint32_t* available) {
          ScriptedBody& me = *self;
          if (me.gate.valid()) me.gate.wait();
          size_t at = me.sent;
          if (at >= me.fail_after) return false;
          *available =
              static_cast<uint32_t>(std::min(me.chunk, me.body.size() - at));
          return true;
        },
        [self](char* buffer, uint32_t size, uint32_t* read) {
          ScriptedBody& me = *self;
          size_t at = me.sent;
          size_t count = std::min<size_t>(size, me.body.size() - at);
          me.body.copy(buffer, count, at);
          me.sent += count;
          *read = static_cast<uint32_t>(count);
          return true;
        }};
  }
};

// What a reader gets, taken the way the web request takes a body.
struct Taken {
  std::string bytes;
  int queries = 0;
  bool failed = false;
};

Taken TakeAll(BodyReadAhead& ahead) {
  Taken taken;
  while (true) {
    uint32_t available = 0;
    ++taken.queries;
    if (!ahead.QueryDataAvailable(&available)) {
      taken.failed = true;
      return taken;
    }
    if (available == 0) return taken;
    std::string piece(available, '\0');
    uint32_t read = 0;
    EXPECT_TRUE(ahead.ReadData(piece.data(), available, &read));
    taken.bytes.append(piece, 0, read);
  }
}

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

BodyReadAhead::Limits SmallLimits() {
  BodyReadAhead::Limits limits;
  limits.ahead = 64 * 1024;
  limits.piece = 16 * 1024;
  limits.linger = milliseconds(50);
  return limits;
}

TEST(BodyReadAheadTest, TheReaderGetsTheWholeBodyInPieces) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{999}, size_t{300000}}) {
    SCOPED_TRACE(size);
    auto scripted = std::make_shared<ScriptedBody>();
    scripted->body = Pattern(size);
    auto ahead = BodyReadAhead::Start(scripted->Source(), SmallLimits());
    Taken taken = TakeAll(*ahead);
    EXPECT_FALSE(taken.failed);
    EXPECT_EQ(taken.bytes, scripted->body);
    // 300 source calls of 1,000 bytes reach the reader in pieces of
    // 16 KiB or more (one more query learns of the end).
    if (size == 300000) {
      EXPECT_LE(taken.queries, 300000 / (16 * 1024) + 2);
    }
  }
}

TEST(BodyReadAheadTest, AFailureComesAfterTheBytesReadBeforeIt) {
  auto scripted = std::make_shared<ScriptedBody>();
  scripted->body = Pattern(50000);
  scripted->fail_after = 20000;
  auto ahead = BodyReadAhead::Start(scripted->Source(), SmallLimits());
  Taken taken = TakeAll(*ahead);
  EXPECT_TRUE(taken.failed);
  EXPECT_EQ(taken.bytes, scripted->body.substr(0, 20000));
  // And it stays failed.
  uint32_t available = 7;
  EXPECT_FALSE(ahead->QueryDataAvailable(&available));
  EXPECT_EQ(available, 0u);
}

TEST(BodyReadAheadTest, AbandoningEndsAWaitOnASourceThatHangs) {
  std::promise<void> release;
  auto scripted = std::make_shared<ScriptedBody>();
  scripted->body = Pattern(10);
  scripted->gate = release.get_future().share();
  auto ahead = BodyReadAhead::Start(scripted->Source(), SmallLimits());
  auto waiting = std::async(std::launch::async, [&] {
    uint32_t available = 0;
    return ahead->QueryDataAvailable(&available);
  });
  EXPECT_EQ(waiting.wait_for(milliseconds(100)), std::future_status::timeout);
  ahead->Abandon();
  ASSERT_EQ(waiting.wait_for(milliseconds(2000)), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  uint32_t read = 1;
  char byte;
  EXPECT_FALSE(ahead->ReadData(&byte, 1, &read));
  EXPECT_EQ(read, 0u);
  release.set_value();  // the call in progress returns; the thread ends
}

TEST(BodyReadAheadTest, ReadsNoFurtherAheadThanItsLimit) {
  auto scripted = std::make_shared<ScriptedBody>();
  scripted->body = Pattern(1 << 20);
  BodyReadAhead::Limits limits = SmallLimits();
  auto ahead = BodyReadAhead::Start(scripted->Source(), limits);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_LT(scripted->sent.load(), limits.ahead + scripted->chunk);
  EXPECT_EQ(TakeAll(*ahead).bytes, scripted->body);
}

}  // namespace
}  // namespace feed
