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

// Marks every pixel of the region of start as visited (2) and returns its size.
std::size_t fillRegion(std::uint8_t* marks, std::ptrdiff_t rows, std::ptrdiff_t cols,
                       std::size_t start, std::vector<std::size_t>& pending) {
  std::size_t size = 0;
  pending.clear();
  pending.push_back(start);
  marks[start] = 2;
  while (!pending.empty()) {
    const std::size_t index = pending.back();
    pending.pop_back();
    ++size;
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(index % rows);
    const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(index / rows);
    for (int d = 0; d < 8; ++d) {
      const std::ptrdiff_t nr = r + kRowStep[d], nc = c + kColStep[d];
      if (nr < 0 || nr >= rows || nc < 0 || nc >= cols) continue;
      const std::size_t neighbour = static_cast<std::size_t>(nr + nc * rows);
      if (marks[neighbour] == 1) {
        marks[neighbour] = 2;
        pending.push_back(neighbour);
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
