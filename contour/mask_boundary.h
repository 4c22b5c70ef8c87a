#pragma once

// The outer boundary of the largest 8-connected foreground region of an image,
// traced through the centres of its boundary pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ringmatch {

// marks[i] = 1 where pixels[i] is nonzero (NaN included), 0 where it is zero
// (either sign): the foreground as traceLargestRegion reads it.
template <class Element>
void markForeground(const Element* pixels, std::size_t count, std::uint8_t* marks) {
  for (std::size_t i = 0; i < count; ++i) marks[i] = pixels[i] != 0 ? 1 : 0;
}

// marks: a rows-by-cols image, column-major, nonzero for foreground; the
// function overwrites it (it marks the pixels it has visited). Regions are
// 8-connected; the largest has the most pixels, and of equal ones the region
// whose first pixel in column-major order comes first wins. Its boundary is
// written to *boundary as column-major pixel indices, one per step of the
// trace: from the region's first pixel in column-major order (the top pixel
// of its leftmost column) counter-clockwise as the image is shown with row 1
// at the top, until the trace would repeat its first step; the first pixel is
// not repeated at the end, and a pixel the boundary passes more than once
// (a one-pixel-wide part) appears once per pass. A region of one pixel gives
// that pixel alone. Holes are never entered. Returns false, leaving *boundary
// empty, when there is no foreground. Time and memory are linear in
// rows * cols: besides marks, pending seeds while a region is filled (at most
// one per pixel of it, a few per column in practice), and the boundary (at
// most four entries per boundary pixel).
bool traceLargestRegion(std::uint8_t* marks, std::size_t rows, std::size_t cols,
                        std::vector<std::size_t>* boundary);

// The number of unit or diagonal steps of a closed trace of traceLargestRegion:
// its number of entries, except 0 for a lone pixel.
inline std::size_t boundarySteps(const std::vector<std::size_t>& boundary) {
  return boundary.size() < 2 ? 0 : boundary.size();
}

}  // namespace ringmatch
