#include "warp_align.h"

#include <cstddef>

#include "align_kernels.h"
#include "dispatch/kernel_path.h"
#include "host_print.h"

void fillWindowTables(const AlignWorkspace& workspace, const RotatedWindow& window, double penalty,
                      KernelPath path) {
  switch (path) {
#if defined(RINGMATCH_HAVE_AVX2)
    case KernelPath::kAvx2:
      fillTablesAvx2(workspace, window, penalty);
      return;
#endif
    default:
      fillTablesScalar(workspace, window, penalty);
      return;
  }
}

std::int32_t traceBack(const AlignWorkspace& workspace, std::int32_t* match, std::int32_t M,
                       std::int32_t N) {
  const std::ptrdiff_t rows = M;
  std::int32_t i = M - 1;
  std::int32_t j = N - 1;
  while (i >= 0 && j >= 0) {
    match[i] = j;
    const std::int32_t link = workspace.links[i + j * rows];
    if (link == kLinkDiagonal) {
      --i;
      --j;
    } else if (link == kLinkDown) {
      --i;
    } else if (link == kLinkRight) {
      --j;
    } else {
      return link;
    }
  }
  return 0;
}

bool warpAlign(const AlignWorkspace& workspace, std::int32_t* match, double* total,
               const double* cost, double penalty, std::int32_t M, std::int32_t N) {
  fillWindowTables(workspace, RotatedWindow{cost, M, N, 0}, penalty, selectKernelPath());

  const std::int32_t marker = unmatchedMarker(N);
  for (std::int32_t i = 0; i < M; ++i) match[i] = marker;
  *total = workspace.acc[(M - 1) + (N - 1) * static_cast<std::ptrdiff_t>(M)];
  if (*total >= kAbortTotal) {
    mexPrintf("Terminate without computing C,  T=%lf", *total);
    return false;
  }
  const std::int32_t badLink = traceBack(workspace, match, M, N);
  if (badLink != 0) {
    mexPrintf("links[pt1,pt2]=%d, FAILED!!", badLink);
    return false;
  }
  return true;
}
