#include "platform/Memory.h"

#ifdef __linux__
#include <malloc.h>
#endif

namespace wendrix {

void ReturnLargeBlocksWhenFreed() {
#ifdef M_MMAP_THRESHOLD
  // A threshold set explicitly (here glibc's default) is no longer raised.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace wendrix
