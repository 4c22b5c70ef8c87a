#include "contour/mask_boundary.h"

#include <cstddef>
#include <stdexcept>

namespace ringmatch {
namespace {

// The eight neighbours, numbered clockwise as the image is shown (row 1 at the
// top): east, south-east, south, south-west, west, north-west, north,
// north-east. Scanning them in decreasing order turns counter-clockwise.
constexpr std::ptrdiff_t kRowStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::ptrdiff_t kColStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kWest = 4;

struct Image {
  const std::uint8_t* marks;
  std::ptrdiff_t rows;
  std::ptrdiff_t cols;
  bool foreground(std::ptrdiff_t r, std::ptrdiff_t c) const {
    return r >= 0 && r < rows && c >= 0 && c < cols && marks[r + c * rows] != 0;
  }
};

// Marks every pixel of the region of start as visited (2) and returns its
// size. The region is filled a column run at a time: a run is extended up and
// down its column, marked, and each run of unvisited foreground beside it in
// the columns on either side (its rows and one more at each end, which are
// its 8-neighbours there) gets one pending seed. Each run scans 2 (L + 2)
// pixels beside it, so the work is linear in the region, and the pending
// seeds are at most one per pixel of it (stale ones are skipped).
std::size_t fillRegion(std::uint8_t* marks, std::ptrdiff_t rows, std::ptrdiff_t cols,
                       std::size_t start, std::vector<std::size_t>& pending) {
  std::size_t size = 0;
  pending.clear();
  pending.push_back(start);
  while (!pending.empty()) {
    const std::size_t seed = pending.back();
    pending.pop_back();
    if (marks[seed] != 1) continue;
    const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(seed) / rows;
    std::uint8_t* column = marks + c * rows;
    std::ptrdiff_t top = static_cast<std::ptrdiff_t>(seed) - c * rows, bottom = top;
    while (top > 0 && column[top - 1] == 1) --top;
    while (bottom + 1 < rows && column[bottom + 1] == 1) ++bottom;
    for (std::ptrdiff_t r = top; r <= bottom; ++r) column[r] = 2;
    size += static_cast<std::size_t>(bottom - top + 1);
    const std::ptrdiff_t from = top > 0 ? top - 1 : 0;
    const std::ptrdiff_t to = bottom + 1 < rows ? bottom + 1 : bottom;
    for (const std::ptrdiff_t side : {c - 1, c + 1}) {
      if (side < 0 || side >= cols) continue;
      const std::uint8_t* beside = marks + side * rows;
      bool inRun = false;
      for (std::ptrdiff_t r = from; r <= to; ++r) {
        const bool open = beside[r] == 1;
        if (open && !inRun) pending.push_back(static_cast<std::size_t>(r + side * rows));
        inRun = open;
      }
    }
  }
  return size;
}

// The first foreground neighbour of (r, c) counter-clockwise after direction
// from (which is background), or -1 when there is none.
int nextDirection(const Image& image, std::ptrdiff_t r, std::ptrdiff_t c, int from) {
  for (int k = 1; k < 8; ++k) {
    const int d = (from - k + 8) % 8;
    if (image.foreground(r + kRowStep[d], c + kColStep[d])) return d;
  }
  return -1;
}

}  // namespace

bool traceLargestRegion(std::uint8_t* marks, std::size_t rows, std::size_t cols,
                        std::vector<std::size_t>* boundary) {
  boundary->clear();
  const std::size_t count = rows * cols;
  const std::ptrdiff_t R = static_cast<std::ptrdiff_t>(rows);
  const std::ptrdiff_t C = static_cast<std::ptrdiff_t>(cols);
  // Pixels in column-major order: an unvisited foreground pixel is the first
  // of its region, since every earlier one of the region would have filled it.
  std::vector<std::size_t> pending;
  std::size_t best = 0, bestSize = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (marks[i] != 1) continue;
    const std::size_t size = fillRegion(marks, R, C, i, pending);
    if (size > bestSize) {
      best = i;
      bestSize = size;
    }
  }
  if (bestSize == 0) return false;
  std::vector<std::size_t>().swap(pending);

  // Moore-neighbour tracing. Every neighbour the trace looks at is 8-adjacent
  // to the region, so a foreground one belongs to it: no labels are needed.
  // The start pixel is the top of the region's leftmost column, so its west
  // is background; scanning from there the first step goes down the left side.
  const Image image{marks, R, C};
  const std::ptrdiff_t r0 = static_cast<std::ptrdiff_t>(best % rows);
  const std::ptrdiff_t c0 = static_cast<std::ptrdiff_t>(best / rows);
  boundary->push_back(best);
  const int first = nextDirection(image, r0, c0, kWest);
  if (first < 0) return true;
  // Each step enters a boundary pixel from one of eight sides, and the trace
  // is a cycle of such states: more steps than that mean a fault.
  const std::size_t maxSteps = 8 * bestSize + 8;
  std::ptrdiff_t r = r0, c = c0;
  int d = first;
  for (;;) {
    r += kRowStep[d];
    c += kColStep[d];
    // The last neighbour the previous pixel found background, seen from here.
    const int from = (d % 2 == 0) ? (d + 2) % 8 : (d + 3) % 8;
    const int next = nextDirection(image, r, c, from);
    if (r == r0 && c == c0 && next == first) break;
    if (boundary->size() >= maxSteps) throw std::logic_error("boundary trace did not close");
    boundary->push_back(static_cast<std::size_t>(r + c * R));
    d = next;
  }
  return true;
}

}  // namespace ringmatch
