#include "text/large_blocks.h"

#include <cstdlib>  // tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace feed {

void GiveLargeBlocksBackWhenFreed() {
#if defined(__GLIBC__)
  // A fixed threshold also ends glibc's raising of it.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace feed
