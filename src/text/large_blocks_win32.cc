#include "text/large_blocks.h"

namespace feed {

// The process heap takes blocks of half a megabyte and more from the
// system (VirtualAlloc) and gives them back when freed.
void GiveLargeBlocksBackWhenFreed() {}

// Large pages need a privilege that users are not given.
void PreferLargePages(void*, size_t) {}

}  // namespace feed
