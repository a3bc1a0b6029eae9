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

namespace feed {

// Blocks of four megabytes and more are taken from the system and given
// back when freed. Call once, at start, before any other thread runs.
// Where the C library offers no such setting it does nothing.
void GiveLargeBlocksBackWhenFreed();

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_LARGE_BLOCKS_H_
