// Replaces every form of operator new and delete (scalar and array, plain,
// nothrow and aligned), and on Linux the mmap and munmap of the large-page
// buffers (linked with --wrap, RINGMATCH_WRAPPED_MMAP), so that gateway tests
// can count the allocations of a call, make any one of them fail, and see
// that every block and mapping is released afterwards and how many bytes a
// call held at once.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "tests/gateway/gateway_harness.h"

#if defined(RINGMATCH_WRAPPED_MMAP)
#include <sys/mman.h>
#include <sys/types.h>
#endif

namespace {

long gFailAt = 0;  // the allocation number that fails; 0: none
long gMade = 0;    // allocations asked for, failed ones included
long gLive = 0;
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
std::size_t gMappedBytes = 0;

// Each block is preceded by a header that records its size and where the
// malloc'ed memory starts, placed so that the block keeps its alignment.
struct Header {
  void* start;
  std::size_t size;
};

// True when this allocation is the one that must fail.
bool failsNow() {
  ++gMade;
  if (gFailAt != 0 && gMade == gFailAt) {
    gFailAt = 0;
    return true;
  }
  return false;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
  if (failsNow()) return nullptr;
  if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
  const std::size_t room = sizeof(Header) + alignment - 1;
  if (size > static_cast<std::size_t>(-1) - room) return nullptr;
  char* start = static_cast<char*>(std::malloc(size + room));
  if (start == nullptr) return nullptr;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) + sizeof(Header);
  const std::uintptr_t aligned = (first + alignment - 1) / alignment * alignment;
  Header* header = reinterpret_cast<Header*>(aligned) - 1;
  header->start = start;
  header->size = size;
  ++gLive;
  gLiveBytes += size;
  if (gLiveBytes > gPeakBytes) gPeakBytes = gLiveBytes;
  return reinterpret_cast<void*>(aligned);
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  --gLive;
  gLiveBytes -= header->size;
  std::free(header->start);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void failAllocationNumber(long number) { gFailAt = number > 0 ? gMade + number : 0; }
long allocationsMade() { return gMade; }
long liveAllocations() { return gLive; }
std::size_t liveAllocatedBytes() { return gLiveBytes; }
void resetPeakAllocatedBytes() { gPeakBytes = gLiveBytes; }
std::size_t peakAllocatedBytes() { return gPeakBytes; }
std::size_t liveMappedBytes() { return gMappedBytes; }

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}

#if defined(RINGMATCH_WRAPPED_MMAP)
// The calls of mmap and munmap in the objects linked into the test program
// (core/large_buffer.cpp's among them) come here; the C library's own use of
// them (malloc's) does not.
extern "C" {
void* __real_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                  off_t offset);
int __real_munmap(void* address, std::size_t length);

void* __wrap_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                  off_t offset) {
  if (failsNow()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* mapped = __real_mmap(address, length, protection, flags, fd, offset);
  if (mapped != MAP_FAILED) gMappedBytes += length;
  return mapped;
}

int __wrap_munmap(void* address, std::size_t length) {
  const int result = __real_munmap(address, length);
  if (result == 0) gMappedBytes -= length;
  return result;
}
}
#endif
