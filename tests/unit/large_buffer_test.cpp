// The per-call buffers: every size usable end to end, large blocks mapped on
// their own where the system offers large pages, and a size that cannot be
// had gives nothing rather than throwing.

#include "core/large_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace ringmatch;

namespace {

#if defined(__linux__)
// The smaps entry of the mapping that starts at block: its "Size:" in kB and
// its "VmFlags:" line; found false when no mapping starts there.
struct Mapping {
  bool found = false;
  std::size_t sizeKb = 0;
  std::string flags;
};

Mapping mappingAt(const void* block) {
  std::ifstream smaps("/proc/self/smaps");
  std::ostringstream start;
  start << std::hex << reinterpret_cast<std::uintptr_t>(block) << '-';
  Mapping mapping;
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    // A mapping's first line starts with its address range; its fields with a
    // name and a colon ("Size:", "VmFlags:").
    const std::string first = line.substr(0, line.find(' '));
    if (!first.empty() && first.back() != ':') {
      inside = line.rfind(start.str(), 0) == 0;
      mapping.found |= inside;
    } else if (inside && line.rfind("Size:", 0) == 0) {
      mapping.sizeKb = std::stoul(line.substr(5));
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      mapping.flags = line.substr(8);
    }
  }
  return mapping;
}

bool transparentHugePagesOffered() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string setting;
  std::getline(enabled, setting);
  return setting.find("[never]") == std::string::npos && !setting.empty();
}

// Whether smaps shows the "hg" flag of a mapping advised MADV_HUGEPAGE, tried
// on a mapping of the test's own: not where the kernel offers no transparent
// huge pages, nor under an emulator that keeps the advice from the kernel or
// writes smaps itself (qemu-user does both).
bool hugePageFlagObservable() {
#if defined(MADV_HUGEPAGE)
  if (!transparentHugePagesOffered()) return false;
  void* probe =
      mmap(nullptr, kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const bool shown = madvise(probe, kLargePageBytes, MADV_HUGEPAGE) == 0 &&
                     mappingAt(probe).flags.find(" hg") != std::string::npos;
  munmap(probe, kLargePageBytes);
  return shown;
#else
  return false;
#endif
}
#endif

// Blocks of every size, live together: each aligned and writable over all its
// bytes (a mapping shorter than asked faults), and none overlapping another or
// losing a part to a trimmed neighbour: each still holds its own byte at both
// ends once all are written.
TEST(LargeBuffer, BlocksOfEverySizeAreWholeAndApart) {
  const std::size_t sizes[] = {1,
                               4096,
                               kLargeBufferThreshold - 1,
                               kLargeBufferThreshold,
                               kLargeBufferThreshold + 12345,
                               3 * kLargeBufferThreshold + 8};
  constexpr std::size_t kCount = sizeof sizes / sizeof sizes[0];
  unsigned char* blocks[kCount];
  for (std::size_t k = 0; k < kCount; ++k) {
    blocks[k] = static_cast<unsigned char*>(allocateLargeBuffer(sizes[k]));
    ASSERT_NE(blocks[k], nullptr) << sizes[k];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[k]) % alignof(std::max_align_t), 0u)
        << sizes[k];
    std::memset(blocks[k], static_cast<int>(0x10 + k), sizes[k]);
  }
  for (std::size_t k = 0; k < kCount; ++k) {
    EXPECT_EQ(blocks[k][0], 0x10 + k) << sizes[k];
    EXPECT_EQ(blocks[k][sizes[k] - 1], 0x10 + k) << sizes[k];
    releaseLargeBuffer(blocks[k], sizes[k]);
  }
}

TEST(LargeBuffer, SizesThatCannotBeHadGiveNothing) {
  EXPECT_FALSE(allocateLargeArray<double>(static_cast<std::size_t>(-1) / 4));
  EXPECT_FALSE(allocateLargeArray<std::int32_t>(static_cast<std::size_t>(-1) / 2));
#if defined(__linux__)
  // Large requests are mapped: one as large as the address space, and one
  // that wraps when rounded up to whole pages.
  EXPECT_EQ(allocateLargeBuffer(static_cast<std::size_t>(-1) - 3 * kLargePageBytes), nullptr);
  EXPECT_EQ(allocateLargeBuffer(static_cast<std::size_t>(-1) - 100), nullptr);
#endif
  releaseLargeBuffer(nullptr, 0);
  releaseLargeBuffer(nullptr, kLargeBufferThreshold);
}

#if defined(__linux__)
// A large block is a mapping of its own on a 2 MiB boundary, marked for huge
// pages, exactly as long as asked for in whole pages (not rounded to 2 MiB),
// and gone once released.
TEST(LargeBuffer, LargeBlocksAreTheirOwnHugePageMapping) {
  // Probed before the block exists, so that the probe cannot merge with it.
  const bool flagObservable = hugePageFlagObservable();
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = kLargeBufferThreshold + 3 * page + 100;
  void* block = allocateLargeBuffer(bytes);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageBytes, 0u);
  const Mapping mapping = mappingAt(block);
  ASSERT_TRUE(mapping.found);
  EXPECT_EQ(mapping.sizeKb * 1024, (bytes + page - 1) / page * page);
  if (flagObservable) {
    EXPECT_NE(mapping.flags.find(" hg"), std::string::npos) << mapping.flags;
  }
  releaseLargeBuffer(block, bytes);
  EXPECT_FALSE(mappingAt(block).found);
  if (!flagObservable) {
    GTEST_SKIP() << "smaps shows no \"hg\" flag for a mapping advised MADV_HUGEPAGE here "
                    "(no transparent huge pages, or an emulator such as qemu-user); the rest held";
  }
}
#endif

}  // namespace
