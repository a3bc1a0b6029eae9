// How the process's heap treats large blocks: a feed reply and its copies
// take tens of megabytes each, once per fetch. Left to the C library's own
// rule (glibc raises its threshold for blocks of their own after the first
// such block is freed), they come from the heap and leave fragments
// behind, and a long run's resident memory creeps up fetch by fetch
// (measured: a third more after six large pages than after two). Taken
// from the system for each use and given back when freed, the memory a run
// holds stays what one fetch needs.
//
// Blocks under four megabytes stay with the heap: taking each from the
// system costs its pages' first touch every time (measured: a whole run of
// six 20,000-item pages a tenth slower with a one-megabyte limit than with
// four, for 3 MB less memory). Windows' heap already gives back blocks of
// half a megabyte and more: there it does nothing.

#ifndef FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_
#define FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_

#include <algorithm>
#include <cstddef>
#include <string>

namespace feed {

// Blocks of four megabytes and more are taken from the system and given
// back when freed. Call once, at start, before any other thread runs.
// Where the C library offers no such setting it does nothing.
void GiveLargeBlocksBackWhenFreed();

// Asks the system to back the whole 2 MB pages inside [|block|, |block| +
// |size|) with large pages, for memory not touched yet; a block under 4 MB
// (the heap's, see above) is left as it is. A block of
// hundreds of megabytes (a long seen-id list, its index) otherwise costs a
// fault for every 4 KB page at its first touch: measured on a virtual
// machine here, about 20 us each, 1.2 s for 210 MB, against 0.05 s with
// large pages. Linux's transparent huge pages, where they are left to the
// program to ask for; elsewhere it does nothing. Any thread.
void PreferLargePages(void* block, size_t size);

// A string of |size| zero bytes in large pages (where there are any), with
// room behind them for a 64th more bytes (64 KB at least) to be appended
// without moving them.
inline std::string LargeByteBuffer(size_t size) {
  std::string bytes;
  bytes.reserve(size + std::max<size_t>(size / 64, 64 << 10));
  PreferLargePages(bytes.data(), bytes.capacity());
  bytes.resize(size);
  return bytes;
}

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_
