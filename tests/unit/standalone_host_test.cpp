// The standalone host never hands back an array whose element count or byte
// size wrapped: creation beyond size_t fails as an allocation does.

#include "host/standalone/standalone_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace {

TEST(StandaloneHost, CountsBeyondSizeTFailToAllocate) {
  const mwSize half = SIZE_MAX / 2 + 1;  // 2^31 or 2^63
  struct Case {
    const char* name;
    mwSize rows, cols;
  };
  const Case matrices[] = {
      {"elementsWrapToZero", half, 2},
      {"elementsWrapToSmall", half + 1, 2},
      {"bytesWrap", SIZE_MAX / 8 + 1, 1},
  };
  const std::size_t live = liveArrayCount();
  for (const Case& c : matrices) {
    const mwSize dims[] = {c.rows, c.cols};
    EXPECT_THROW(mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL), std::bad_alloc) << c.name;
    EXPECT_THROW(mxCreateUninitNumericMatrix(c.rows, c.cols, mxDOUBLE_CLASS, mxREAL),
                 std::bad_alloc)
        << c.name;
  }
  // No elements, but the column count beyond the first dimension would wrap.
  const mwSize columnsWrap[] = {0, half, 2};
  EXPECT_THROW(mxCreateNumericArray(3, columnsWrap, mxDOUBLE_CLASS, mxREAL), std::bad_alloc);
  EXPECT_THROW(mxCreateSparse(half, 2, 1, mxREAL), std::bad_alloc);
  EXPECT_EQ(liveArrayCount(), live);

  // An empty array with the most columns a size holds has no bytes to wrap.
  mxArray* wide = mxCreateDoubleMatrix(0, SIZE_MAX, mxREAL);
  EXPECT_EQ(mxGetN(wide), SIZE_MAX);
  EXPECT_EQ(mxGetNumberOfElements(wide), 0u);
  mxDestroyArray(wide);
}

}  // namespace
