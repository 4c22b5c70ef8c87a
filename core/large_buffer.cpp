#include "core/large_buffer.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#if defined(MADV_HUGEPAGE)
#define RINGMATCH_MAPPED_LARGE_BUFFERS 1
#endif
#endif

namespace ringmatch {

namespace {

void* allocatePlain(std::size_t bytes) noexcept {
  try {
    return ::operator new[](bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

#if defined(RINGMATCH_MAPPED_LARGE_BUFFERS)
// The mapped length of a block: its bytes rounded up to whole pages, not to
// 2 MiB, so a block holds no more memory than it asks for. Its last partial
// 2 MiB stays in small pages.
std::size_t mappedLength(std::size_t bytes) noexcept {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

void* allocateMapped(std::size_t bytes) noexcept {
  const std::size_t length = mappedLength(bytes);
  if (length < bytes || length > static_cast<std::size_t>(-1) - kLargePageBytes) return nullptr;
  // Map 2 MiB more than needed and give back the parts before the first
  // 2 MiB boundary and after the block.
  const std::size_t span = length + kLargePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = span - head - length;
  if (head > 0) munmap(raw, head);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Only advice: where transparent huge pages are off, the block keeps small
  // pages and works the same.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

void* allocateLargeBuffer(std::size_t bytes) noexcept {
#if defined(RINGMATCH_MAPPED_LARGE_BUFFERS)
  if (bytes >= kLargeBufferThreshold) return allocateMapped(bytes);
#endif
  return allocatePlain(bytes);
}

void releaseLargeBuffer(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
#if defined(RINGMATCH_MAPPED_LARGE_BUFFERS)
  if (bytes >= kLargeBufferThreshold) {
    munmap(block, mappedLength(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete[](block);
}

}  // namespace ringmatch
