// Replaces operator new[] so that gateway tests can make one allocation fail
// and see that every buffer is released, and can see the most bytes a call
// held at once.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
long gAllowed = -1;
long gLive = 0;
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
// Each block starts with its size, in a header that keeps the alignment of new[].
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void failArrayAllocationAfter(long allowed) { gAllowed = allowed; }
long liveArrayAllocations() { return gLive; }
void resetPeakArrayBytes() { gPeakBytes = gLiveBytes; }
std::size_t peakArrayBytes() { return gPeakBytes; }
std::size_t liveArrayBytes() { return gLiveBytes; }

void* operator new[](std::size_t size) {
  if (gAllowed == 0) {
    gAllowed = -1;
    throw std::bad_alloc();
  }
  if (gAllowed > 0) --gAllowed;
  char* block = static_cast<char*>(std::malloc(kHeader + size));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  ++gLive;
  gLiveBytes += size;
  if (gLiveBytes > gPeakBytes) gPeakBytes = gLiveBytes;
  return block + kHeader;
}

void operator delete[](void* data) noexcept {
  if (data == nullptr) return;
  char* block = static_cast<char*>(data) - kHeader;
  --gLive;
  gLiveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete[](void* data, std::size_t) noexcept { operator delete[](data); }
