/*
 * A detached thread calls the source's query and read in turn and appends what arrives to a buffer
 * shared under one mutex, while the reader's calls take bytes from its front. Two condition
 * variables pace them. The thread waits on room_ while Ready() has reached the ahead limit; the
 * reader waits on arrived_ for bytes, the end or a failure. Abandon sets a flag that both waits
 * check.
 */
#include "web/body_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace feed {

std::shared_ptr<BodyReadAhead> BodyReadAhead::Start(BodySource source,
                                                    Limits limits) {
  auto ahead = std::make_shared<BodyReadAhead>(limits);
  // The lambda's copy of the shared pointer keeps the object alive for the thread after every
  // caller has let theirs go.
  std::thread([ahead, source = std::move(source)]() mutable {
    ahead->ReadAll(std::move(source));
  }).detach();
  return ahead;
}

void BodyReadAhead::ReadAll(BodySource source) {
  {
    // Room for what is read ahead and the reader's piece, made once.
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_.reserve(limits_.ahead + limits_.piece);
  }
  std::string chunk;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] {
        return abandoned_ || Ready() < limits_.ahead;
      });
      if (abandoned_) return;
    }
    uint32_t available = 0;
    bool ok = source.query(&available);
    uint32_t read = 0;
    if (ok && available > 0) {
      chunk.resize(available);
      ok = source.read(chunk.data(), available, &read);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ok || available == 0) {
      ended_ = true;
      failed_ = !ok;
      arrived_.notify_all();
      return;
    }
    // Once the reader has had more than it holds, drop what it had.
    if (taken_ > buffer_.size() / 2) {
      buffer_.erase(0, taken_);
      taken_ = 0;
    }
    size_t before = Ready();
    buffer_.append(chunk.data(), std::min(read, available));
    // The reader wakes for the first bytes and for a whole piece, not for
    // every few kilobytes between.
    if (before == 0 || (before < limits_.piece && Ready() >= limits_.piece)) {
      arrived_.notify_all();
    }
  }
}

bool BodyReadAhead::QueryDataAvailable(uint32_t* available) {
  *available = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  auto piece_or_end = [&] {
    return abandoned_ || ended_ || Ready() >= limits_.piece;
  };
  if (!piece_or_end()) {
    // First wait for any byte or the end, then linger for a whole piece. With SmallLimits, 1000
    // ready bytes start a wait of up to 50 ms that ends early once 16 KiB are ready.
    arrived_.wait(lock, [&] { return abandoned_ || ended_ || Ready() > 0; });
    arrived_.wait_for(lock, limits_.linger, piece_or_end);
  }
  if (abandoned_) return false;
  if (Ready() > 0) {
    *available = static_cast<uint32_t>(
        std::min<size_t>(Ready(), std::numeric_limits<uint32_t>::max()));
    return true;
  }
  // Nothing is ready: true with 0 at a clean end, false after a failure.
  return !failed_;
}

bool BodyReadAhead::ReadData(void* buffer, uint32_t size, uint32_t* read) {
  std::lock_guard<std::mutex> lock(mutex_);
  *read = 0;
  if (abandoned_) return false;
  size_t count = std::min<size_t>(size, Ready());
  std::memcpy(buffer, buffer_.data() + taken_, count);
  taken_ += count;
  *read = static_cast<uint32_t>(count);
  room_.notify_all();
  return true;
}

void BodyReadAhead::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  abandoned_ = true;
  arrived_.notify_all();
  room_.notify_all();
}

}  // namespace feed
