// The absdiff and tentdiff gateways in-process. Built once per module, with
// PAIRWISE_MODULE naming it and PAIRWISE_KERNEL its kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "distance/column_distance.h"
#include "tests/gateway/gateway_harness.h"

namespace {

const std::string kModule = PAIRWISE_MODULE;

std::vector<double> randomValues(std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::vector<double> out(count);
  for (double& x : out) x = value(random);
  return out;
}

std::vector<double> kernelResult(const std::vector<double>& a, int d, int nA,
                                 const std::vector<double>& b, int dB, int nB) {
  std::vector<double> D(static_cast<std::size_t>(nA) * nB);
  PAIRWISE_KERNEL(ColumnMatrix{a.data(), d, nA}, ColumnMatrix{b.data(), dB, nB}, D.data());
  return D;
}

TEST(PairwiseGateway, ResultShapeAndUnchangedInputs) {
  struct Shape {
    int d, nA, dB, nB;
  };
  for (const Shape s : {Shape{7, 5, 7, 4}, Shape{3, 2, 5, 3}, Shape{4, 0, 4, 3}, Shape{4, 3, 4, 0},
                        Shape{0, 2, 0, 3}, Shape{0, 2, 3, 3}}) {
    const auto a = randomValues(s.d * s.nA, 1), b = randomValues(s.dB * s.nB, 2);
    ArrayPtr A = doubleMatrix(s.d, s.nA, a), B = doubleMatrix(s.dB, s.nB, b), extra = scalar(1);
    for (int nlhs : {0, 1}) {
      const GatewayCall call = callGateway(mexFunction, nlhs, {A.get(), B.get(), extra.get()});
      ASSERT_FALSE(call.result.raised) << call.result.message;
      ASSERT_EQ(call.outputs.size(), 1u);
      const mxArray* D = call.outputs[0].get();
      EXPECT_EQ(mxGetM(D), static_cast<std::size_t>(s.nA));
      EXPECT_EQ(mxGetN(D), static_cast<std::size_t>(s.nB));
      EXPECT_TRUE(mxIsDouble(D) && !mxIsComplex(D));
      if (s.nA * s.nB > 0) {
        EXPECT_EQ(values(D), kernelResult(a, s.d, s.nA, b, s.dB, s.nB));
      }
      EXPECT_EQ(call.result.printed, "");
      EXPECT_EQ(call.leakedArrays, 0u);
    }
    if (!a.empty()) {
      EXPECT_EQ(values(A.get()), a);
    }
    if (!b.empty()) {
      EXPECT_EQ(values(B.get()), b);
    }
  }
}

ArrayPtr matrix3x2() { return doubleMatrix(3, 2, randomValues(6, 3)); }

const BadCall kBadCalls[] = {
    {"noInputs", [] { return list(); }, 1, "notEnoughInputs"},
    {"oneInput", [] { return list(matrix3x2); }, 1, "notEnoughInputs"},
    {"twoOutputs", [] { return list(matrix3x2, matrix3x2); }, 2, "tooManyOutputs"},
    {"singleA",
     [] {
       return list([] { return numericArray(mxSINGLE_CLASS, {3, 2}); }, matrix3x2);
     },
     1, "invalidInput"},
    {"int8B", [] { return list(matrix3x2, [] {
                     return numericArray(mxINT8_CLASS, {3, 2});
                   }); }, 1,
     "invalidInput"},
    {"complexA",
     [] {
       return list([] { return numericArray(mxDOUBLE_CLASS, {3, 2}, mxCOMPLEX); }, matrix3x2);
     },
     1, "invalidInput"},
    {"sparseB",
     [] { return list(matrix3x2, [] { return ArrayPtr(mxCreateSparse(3, 2, 1, mxREAL)); }); }, 1,
     "invalidInput"},
    {"logicalA",
     [] {
       return list(
           [] {
             return ArrayPtr(mxCreateLogicalArray(2, std::vector<mwSize>{3, 2}.data()));
           },
           matrix3x2);
     },
     1, "invalidInput"},
    {"charB",
     [] {
       return list(matrix3x2, [] {
         return ArrayPtr(mxCreateCharArray(2, std::vector<mwSize>{3, 2}.data()));
       });
     },
     1, "invalidInput"},
    {"cellA",
     [] {
       return list(
           [] {
             return ArrayPtr(mxCreateCellArray(2, std::vector<mwSize>{1, 1}.data()));
           },
           matrix3x2);
     },
     1, "invalidInput"},
    {"threeDimensionalA",
     [] {
       return list([] { return numericArray(mxDOUBLE_CLASS, {3, 2, 2}); }, matrix3x2);
     },
     1, "invalidInput"},
    {"fewerRowsInB",
     [] { return list(matrix3x2, [] { return doubleMatrix(2, 2, randomValues(4, 4)); }); }, 1,
     "rowMismatch"},
    {"rowsOfAButEmptyB", [] { return list(matrix3x2, [] { return doubleMatrix(0, 0, {}); }); }, 1,
     "rowMismatch"},
    // D would have 2^44 elements, more than the address space holds (and a
    // count that wraps to 0 in 32 bits).
    {"outputBeyondMemory",
     [] {
       return list([] { return doubleMatrix(0, 4194304, {}); },
                   [] { return doubleMatrix(0, 4194304, {}); });
     },
     1, "outOfMemory"},
    // 2^44 + 2^22 elements: in 32 bits the count wraps to 2^22, a D that
    // could be allocated and then be written far past its end.
    {"outputCountWrapsToSmall",
     [] {
       return list([] { return doubleMatrix(0, 4194305, {}); },
                   [] { return doubleMatrix(0, 4194304, {}); });
     },
     1, "outOfMemory"},
    {"columnsBeyond32Bits",
     [] { return list([] { return doubleMatrix(0, 2147483648u, {}); }, matrix3x2); }, 1,
     "tooLarge"},
};

class PairwiseBadCalls : public ::testing::TestWithParam<BadCall> {};

TEST_P(PairwiseBadCalls, RaiseAnIdentifiedErrorAndLeaveNothingBehind) {
  expectCleanError(mexFunction, kModule, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, PairwiseBadCalls, ::testing::ValuesIn(kBadCalls),
                         [](const ::testing::TestParamInfo<BadCall>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
