// Replaces operator new[] so that gateway tests can make one allocation fail
// and see that every buffer is released.

#include <cstdlib>
#include <new>

namespace {
long gAllowed = -1;
long gLive = 0;
}  // namespace

void failArrayAllocationAfter(long allowed) { gAllowed = allowed; }
long liveArrayAllocations() { return gLive; }

void* operator new[](std::size_t size) {
  if (gAllowed == 0) {
    gAllowed = -1;
    throw std::bad_alloc();
  }
  if (gAllowed > 0) --gAllowed;
  void* block = std::malloc(size ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  ++gLive;
  return block;
}

void operator delete[](void* block) noexcept {
  if (block == nullptr) return;
  --gLive;
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }
