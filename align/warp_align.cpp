#include "warp_align.h"

#include <cstddef>

#include "host_print.h"

bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N) {
  double* acc = workspace.acc;
  std::int32_t* links = workspace.links;
  const std::ptrdiff_t rows = M;

  acc[0] = cost[0];
  links[0] = kLinkDiagonal;
  for (std::int32_t j = 1; j < N; ++j) {
    const std::ptrdiff_t cell = j * rows;
    acc[cell] = (acc[cell - rows] + cost[cell]) + penalty;
    links[cell] = kLinkRight;
  }
  for (std::int32_t i = 1; i < M; ++i) {
    acc[i] = (cost[i] + acc[i - 1]) + penalty;
    links[i] = kLinkDown;
  }
  for (std::int32_t i = 1; i < M; ++i) {
    for (std::int32_t j = 1; j < N; ++j) {
      const std::ptrdiff_t cell = i + j * rows;
      const double here = cost[cell];
      // The two penalised candidates are grouped differently on purpose; the
      // grouping settles near-ties and must not be changed.
      const double diagonal = acc[cell - rows - 1] + here;
      const double down = (acc[cell - 1] + here) + penalty;
      const double right = (penalty + here) + acc[cell - rows];
      if (!(diagonal > down) && !(diagonal > right)) {
        acc[cell] = diagonal;
        links[cell] = kLinkDiagonal;
      } else if (!(down > right)) {
        acc[cell] = down;
        links[cell] = kLinkDown;
      } else {
        acc[cell] = right;
        links[cell] = kLinkRight;
      }
    }
  }

  const std::int32_t marker = unmatchedMarker(N);
  for (std::int32_t i = 0; i < M; ++i) match[i] = marker;
  *total = acc[(M - 1) + (N - 1) * rows];
  if (*total >= kAbortTotal) {
    mexPrintf("Terminate without computing C,  T=%lf", *total);
    return false;
  }

  std::int32_t i = M - 1;
  std::int32_t j = N - 1;
  while (i >= 0 && j >= 0) {
    match[i] = j;
    const std::int32_t link = links[i + j * rows];
    if (link == kLinkDiagonal) {
      --i;
      --j;
    } else if (link == kLinkDown) {
      --i;
    } else if (link == kLinkRight) {
      --j;
    } else {
      mexPrintf("links[pt1,pt2]=%d, FAILED!!", link);
      return false;
    }
  }
  return true;
}
