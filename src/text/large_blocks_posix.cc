#include "text/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>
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

void PreferLargePages(void* block, size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (start + size) & ~(kLargePage - 1);
  // Advice only: a system without them (or that refuses) keeps 4 KB pages.
  // Smaller blocks come from the heap, whose pages others share.
  if (size >= (size_t{4} << 20) && first < end) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace feed
