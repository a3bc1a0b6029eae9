// How the process's heap treats large blocks: a feed reply and its copies
// take tens of megabytes each, once per fetch. Left to the C library's own
// rule (glibc raises its threshold for blocks of their own after the first
// such block is freed), they come from the heap and leave fragments
// behind, and a long run's resident memory creeps up fetch by fetch
// (measured: a third more after six large pages than after two). Taken
// from the system for each use and given back when freed, the memory a run
// holds stays what one fetch needs.
//
// Windows' heap already does this for blocks of half a megabyte and more:
// there it does nothing.

#ifndef FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_
#define FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_

namespace feed {

// Blocks of a megabyte and more are taken from the system and given back
// when freed. Call once, at start, before any other thread runs. Where the
// C library offers no such setting it does nothing.
void GiveLargeBlocksBackWhenFreed();

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_
