#pragma once

// Per-call buffers on large pages where the system offers them. The tables
// of a large call are fresh memory every time; touched 4 KiB page by 4 KiB
// page, each first write is a page fault, and the faults cost more than the
// work. On Linux a block of at least kLargeBufferThreshold bytes is a mapping
// of its own, aligned to 2 MiB and marked for transparent huge pages (one
// fault per 2 MiB), and unmapped when released: nothing outlives the call.
// Smaller blocks, and every block elsewhere, come from operator new[].

#include <cstddef>
#include <memory>

namespace ringmatch {

// Blocks from this size on are mapped. glibc serves smaller ones, after the
// first call of a loop, from memory it keeps and that is already faulted in,
// which no fresh page beats, even a huge one; from 32 MiB on (its largest
// threshold for mapping blocks on 64-bit systems) it maps every block afresh.
// Where pointers have 32 bits, blocks from 4 MiB on.
constexpr std::size_t kLargeBufferThreshold = std::size_t{sizeof(void*) >= 8 ? 32 : 4} << 20;
// The alignment of a mapped block: the size of an x86-64 or arm64 (4 KiB
// granule) huge page.
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// bytes of uninitialised memory, aligned for any type; nullptr when they
// cannot be had. Never throws.
void* allocateLargeBuffer(std::size_t bytes) noexcept;
// Releases a block of allocateLargeBuffer, given the same bytes; nullptr is
// ignored.
void releaseLargeBuffer(void* block, std::size_t bytes) noexcept;

struct LargeBufferDeleter {
  std::size_t bytes;
  void operator()(void* block) const noexcept { releaseLargeBuffer(block, bytes); }
};

template <class T>
using LargeArray = std::unique_ptr<T[], LargeBufferDeleter>;

// count elements of T, uninitialised; empty when they cannot be had, also when
// count * sizeof(T) overflows.
template <class T>
LargeArray<T> allocateLargeArray(std::size_t count) noexcept {
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) return LargeArray<T>(nullptr, {0});
  const std::size_t bytes = count * sizeof(T);
  return LargeArray<T>(static_cast<T*>(allocateLargeBuffer(bytes)), LargeBufferDeleter{bytes});
}

}  // namespace ringmatch
