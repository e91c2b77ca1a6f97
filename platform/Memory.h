#pragma once

namespace wendrix {

// Memory blocks of 128 KiB and more (the live view's plot images, about 1 MB each) go back to
// the system when they are freed. The C library otherwise raises its threshold for that to the
// size of the first large block freed, and from then on keeps such blocks in its heap: every
// live view after the first would leave a plot image's worth of memory held by the terminal.
// Called once at start, before other threads run. On Windows there is nothing to set: its heap
// hands blocks of that size to the system directly (above 508 KiB on 64-bit) and back when freed.
void ReturnLargeBlocksWhenFreed();

}  // namespace wendrix
