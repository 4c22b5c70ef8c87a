// core/large_buffer's two functions with every block from operator new[],
// in small pages: linked into ringalign_smallpages.mex in place of the
// library's, so that large calls can be timed with and without huge pages
// side by side (bench/peers/compare_large_calls.sh).

#include <cstddef>
#include <new>

#include "core/large_buffer.h"

namespace ringmatch {

void* allocateLargeBuffer(std::size_t bytes) noexcept {
  try {
    return ::operator new[](bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void releaseLargeBuffer(void* block, std::size_t bytes) noexcept {
  (void)bytes;
  ::operator delete[](block);
}

}  // namespace ringmatch
