// The quantized coarse matrices: every instruction set's integers are the
// plain sums', and an entry turned back into a value never exceeds the L1
// distance of the values it came from, nor falls far below it.

#include "library/quantized_cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "align/doubled_rows.h"
#include "dispatch/isa.h"
#include "tests/quantized_columns.h"

using namespace ringmatch;

namespace {

// Comparing bit patterns tells -0 from 0, which == would treat as equal; memcpy reads the
// representation without breaking the aliasing rules.
std::uint64_t bits(double value) {
  std::uint64_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

TEST(QuantizedCost, QuantizeIsTheFloorOfTheExactProductClamped) {
  // The smallest positive double, so multiplying it by 2^-20 rounds to a zero. The exact product
  // of -tiny is still below 0 and its floor is -1, so the sign has to be taken from the value, not
  // from the rounded product.
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::int32_t half = kQuantizedSpan / 2;
  struct Case {
    const char* name;
    double value, scale;
    bool nonnegative;  // the range [0, span) rather than [-span / 2, span / 2)
    std::int32_t expected;
  };
  // The expected integers are floors, not truncations: -0.3 * 16 = -4.8 gives -5 where a plain
  // cast would give -4, and the double just below 0.75, times 4, stays under 3 and gives 2.
  // Products past either end, infinite ones included, stop at the range's first or last integer.
  const Case cases[] = {
      {"a whole product", 3.0, 0x1p12, false, 12288},
      {"just below a whole product", std::nextafter(0.75, 0.0), 0x1p2, false, 2},
      {"a negative product rounds down", -0.3, 0x1p4, false, -5},
      {"-0", -0.0, 0x1p14, false, 0},
      {"a negative product below the normal range", -0x1p-1040, 0x1p4, false, -1},
      {"a negative product that underflows to -0", -tiny, 0x1p-20, false, -1},
      {"a positive product that underflows to 0", tiny, 0x1p-20, false, 0},
      {"above the range", 2.0, 0x1p14, false, half - 1},
      {"below the range", -2.0, 0x1p14, false, -half},
      {"a product that overflows", 1e300, 0x1p1000, false, half - 1},
      {"a negative product that overflows", -1e300, 0x1p1000, false, -half},
      {"from 0: the top of the range", std::nextafter(2.0, 0.0), 0x1p14, true, 2 * half - 1},
      {"from 0: above the range", 2.0, 0x1p14, true, 2 * half - 1},
      {"from 0: a negative value", -0.3, 0x1p4, true, 0},
      {"from 0: a negative product that underflows", -tiny, 0x1p-20, true, 0},
  };
  for (const Case& c : cases) {
    // The second member is the lowest integer of the range; the highest is that plus
    // kQuantizedSpan - 1.
    const QuantizedRange range{c.scale, c.nonnegative ? 0 : -half};
    EXPECT_EQ(quantize(c.value, range), c.expected) << c.name;
  }
}

TEST(QuantizedCost, RangeHoldsTheLargestValue) {
  for (const bool nonnegative : {false, true}) {
    for (const double largest : {1.0, 0.999, 1.5, 3e-300, 0x1p-1000, 1e300, 5.0}) {
      const QuantizedRange range = quantizedRange(largest, nonnegative);
      ASSERT_GT(range.scale, 0.0) << largest;
      // The first integer above the range: kQuantizedSpan / 2 with either sign, kQuantizedSpan
      // when the range starts at 0. The largest value must scale to strictly less, or its floor
      // would be clamped.
      const double top = range.low + static_cast<double>(kQuantizedSpan);
      EXPECT_LT(largest * range.scale, top) << largest;
      // Together with the check before, this pins the scale: the product lies in [top / 2, top),
      // so the next larger power of two would no longer fit.
      EXPECT_GE(largest * range.scale, top / 2) << largest << ": no precision thrown away";
      if (!nonnegative) {
        EXPECT_GE(-largest * range.scale, range.low) << largest;
      }
      // frexp returns a fraction in [0.5, 1) for a positive number, and exactly 0.5 only for a
      // power of two. With such a scale, multiplying and taking 1 / scale add no rounding within
      // the normal range.
      int exponent = 0;
      EXPECT_EQ(std::frexp(range.scale, &exponent), 0.5) << largest << " a power of two";
    }
    // A scale of 0 says that no usable range exists, so it has to be tested for before dividing by
    // it. The smallest magnitude accepted in the loop above is 2^-1000, and half of that is
    // refused.
    EXPECT_EQ(quantizedRange(0x1p-1001, nonnegative).scale, 0.0);
    EXPECT_EQ(quantizedRange(std::numeric_limits<double>::infinity(), nonnegative).scale, 0.0);
    EXPECT_EQ(quantizedRange(std::nan(""), nonnegative).scale, 0.0);
    // A largest value of 0, as an all-zero matrix has, is not refused: it still gets a positive
    // scale.
    EXPECT_GT(quantizedRange(0.0, nonnegative).scale, 0.0);
  }
}

// Every kernel's entries, rows' and columns' least entries are the plain
// saturating sums', past M as documented, nothing written beyond.
TEST(QuantizedCost, EveryKernelGivesThePlainSums) {
  struct Shape {
    std::int32_t M, N, rows;
    // Sets whether sums can saturate. With 300 and 33 rows the largest sum is 599 * 33 = 19767,
    // which fits 16 bits; with 16384 one difference can reach 32767, so a few rows may pass 65535.
    std::int32_t spread;  // values in [-spread, spread - 1]
  };
  const Shape shapes[] = {
      {1, 1, 1, 5},
      {15, 3, 12, 300},
      {16, 7, 30, 300},
      {17, 1, 33, 300},
      {100, 100, 12, 700},
      {33, 40, 40, 16384},
      {100, 9, 30, 16384},
      {5, 5, 64, 2},
      // Eight blocks of lanes, and more than eight (the AVX2 kernel holds up
      // to eight blocks' sums at once).
      {128, 3, 7, 300},
      {150, 6, 60, 16384},
  };
  std::mt19937_64 random(2026);
  for (const Shape& s : shapes) {
    // Distance between the starts of two columns of the cost matrix. Entries from M up to the
    // stride are padding that the kernels fill too, and they are checked below.
    const std::int32_t stride = quantizedStride(s.M);
    std::vector<double> query(static_cast<std::size_t>(s.rows) * s.M);
    std::vector<std::int16_t> library(static_cast<std::size_t>(s.rows) * s.N);
    for (double& v : query)
      v = static_cast<double>(static_cast<std::int32_t>(random() % (2 * s.spread)) - s.spread);
    for (std::int16_t& v : library)
      v = static_cast<std::int16_t>(static_cast<std::int32_t>(random() % (2 * s.spread)) -
                                    s.spread);
    std::vector<std::int16_t> blocks(quantizedBlockValues(s.rows, s.M) + 1);
    // The query's values are whole numbers, so a scale of 1 turns each into the same integer. That
    // lets the reference sums below read the doubles directly instead of the blocks.
    quantizeBlocks(query.data(), s.rows, s.M, QuantizedRange{1.0, -kQuantizedSpan / 2},
                   blocks.data());
    // Starting from the saturated value leaves it in the padding past M, which the loops below
    // don't touch, so the comparison also covers what a kernel writes there.
    std::vector<std::uint16_t> expected(static_cast<std::size_t>(stride) * s.N,
                                        kQuantizedSaturated);
    for (std::int32_t j = 0; j < s.N; ++j) {
      for (std::int32_t i = 0; i < s.M; ++i) {
        // Summed in 64 bits and clamped once at the end. The terms are never negative, so this
        // equals an addition that saturates at each step: 40 differences of 32767 make 1310680,
        // stored as 65535.
        std::int64_t sum = 0;
        for (std::int32_t r = 0; r < s.rows; ++r)
          sum += std::llabs(static_cast<std::int64_t>(query[i * s.rows + r]) -
                            library[j * s.rows + r]);
        expected[j * stride + i] = static_cast<std::uint16_t>(sum < 65535 ? sum : 65535);
      }
    }
    for (const Isa isa : kIsas) {
      if (!isaSupported(isa)) continue;
      const std::uint16_t marker = 12345;
      // Each output has one extra element that must still hold the marker after the call, which
      // exposes a vector store running past the end.
      std::vector<std::uint16_t> cost(expected.size() + 1, marker), rows(stride + 1, marker),
          columns(s.N + 1, marker);
      quantizedL1(QuantizedMatrix{blocks.data(), s.M, s.rows, library.data(), s.N}, rows.data(),
                  columns.data(), cost.data(), isa);
      const std::string where = std::string(isaName(isa)) + " M " + std::to_string(s.M) + " N " +
                                std::to_string(s.N) + " rows " + std::to_string(s.rows);
      for (std::size_t e = 0; e < expected.size(); ++e)
        ASSERT_EQ(cost[e], expected[e]) << where << " entry " << e;
      // Runs to the stride, not to M: a padding row holds only saturated entries, so its least
      // must be kQuantizedSaturated.
      for (std::int32_t i = 0; i < stride; ++i) {
        std::uint16_t least = kQuantizedSaturated;
        for (std::int32_t j = 0; j < s.N; ++j) least = std::min(least, expected[j * stride + i]);
        ASSERT_EQ(rows[i], least) << where << " row " << i;
      }
      for (std::int32_t j = 0; j < s.N; ++j) {
        std::uint16_t least = kQuantizedSaturated;
        for (std::int32_t i = 0; i < s.M; ++i) least = std::min(least, expected[j * stride + i]);
        ASSERT_EQ(columns[j], least) << where << " column " << j;
      }
      EXPECT_EQ(cost.back(), marker) << where;
      EXPECT_EQ(rows.back(), marker) << where;
      EXPECT_EQ(columns.back(), marker) << where;
      // Without the matrix, the same least entries.
      std::vector<std::uint16_t> rowsAlone(stride), columnsAlone(s.N);
      // A null cost pointer asks for the least entries only. They are compared with the first
      // run's, which the loops above have already checked against the plain sums.
      quantizedL1(QuantizedMatrix{blocks.data(), s.M, s.rows, library.data(), s.N},
                  rowsAlone.data(), columnsAlone.data(), nullptr, isa);
      EXPECT_TRUE(std::equal(rowsAlone.begin(), rowsAlone.end(), rows.begin())) << where;
      EXPECT_TRUE(std::equal(columnsAlone.begin(), columnsAlone.end(), columns.begin())) << where;
    }
  }
}

// Values k * 2^p with |k| < 2^20: their differences and sums are exact in
// doubles, so the exact L1 distance is known. Each lowered entry (factor 1,
// slack 0) must lie in [distance - 2 rows / scale, distance] (the lower end
// where neither saturation nor the query's clamping lowers it further).
TEST(QuantizedCost, LoweredEntriesBracketTheDistance) {
  struct Case {
    const char* name;
    int exponent;         // p
    std::int32_t spread;  // |k| < spread
    bool queryBeyond;     // the query's values reach 8 times past the library's
    bool nonnegative;     // the library's values >= 0, in a range from 0
  };
  const Case cases[] = {
      {"values of either sign", -20, 1 << 20, false, false},
      {"histogram-like values", -20, 1 << 20, false, true},
      {"huge values", 900, 1 << 19, false, false},
      {"tiny values", -990, 1 << 19, false, true},
      {"a query beyond the library's range", -10, 1 << 16, true, false},
      {"a query beyond, and below 0, a library from 0", -10, 1 << 16, true, true},
      {"few distinct values (ties)", -2, 3, false, false},
  };
  std::mt19937_64 random(77);
  for (const Case& c : cases) {
    const std::int32_t M = 21, N = 13, rows = 5;
    // A whole number times a power of two, which ldexp forms without rounding at these exponents.
    auto draw = [&](std::int32_t spread) {
      const std::int64_t k = static_cast<std::int64_t>(random() % (2 * spread)) - spread;
      return std::ldexp(static_cast<double>(k), c.exponent);
    };
    std::vector<double> query(static_cast<std::size_t>(rows) * M),
        library(static_cast<std::size_t>(rows) * N);
    for (double& v : library) v = c.nonnegative ? std::fabs(draw(c.spread)) : draw(c.spread);
    for (double& v : query) {
      // With queryBeyond the sign is kept even for a nonnegative library, so the query passes both
      // ends of the range and is clamped at both.
      v = draw(c.queryBeyond ? 8 * c.spread : c.spread);
      if (c.nonnegative && !c.queryBeyond) v = std::fabs(v);
    }
    // Taken from the library alone, so the library's values are never clamped, whereas the query's
    // may be. Moving a query value to the nearer end of a range that contains the library value
    // can only shorten their difference, so the lowered entry stays a lower bound.
    double largest = 0.0;
    for (const double v : library) largest = std::max(largest, std::fabs(v));
    const QuantizedRange range = quantizedRange(largest, c.nonnegative);
    const double scale = range.scale;
    // 1 / scale is used below, so a refused range must end the test here.
    ASSERT_GT(scale, 0.0) << c.name;
    std::vector<std::int16_t> blocks(quantizedBlockValues(rows, M)), quantized(library.size());
    quantizeBlocks(query.data(), rows, M, range, blocks.data());
    quantizeColumns(library.data(), rows, N, range, quantized.data());
    const std::int32_t stride = quantizedStride(M);
    std::vector<std::uint16_t> cost(static_cast<std::size_t>(stride) * N), rowLeast(stride),
        columnLeast(N);
    quantizedL1(QuantizedMatrix{blocks.data(), M, rows, quantized.data(), N}, rowLeast.data(),
                columnLeast.data(), cost.data(), bestIsa());
    std::vector<double> lowered(M);
    for (std::int32_t j = 0; j < N; ++j) {
      quantizedLowered(cost.data() + j * stride, M, rows, 1.0 / scale, 1.0, 0.0, lowered.data());
      for (std::int32_t i = 0; i < M; ++i) {
        double distance = 0.0;
        for (std::int32_t r = 0; r < rows; ++r)
          distance += std::fabs(query[i * rows + r] - library[j * rows + r]);
        ASSERT_LE(lowered[i], distance) << c.name << " (" << i << ", " << j << ")";
        // Clamping and saturation both make the sum smaller, by an unlimited amount, so only the
        // upper bound is checked for such entries.
        if (!c.queryBeyond && cost[j * stride + i] < kQuantizedSaturated) {
          // Flooring both values changes each row's difference by less than 1 unit of 1 / scale,
          // up or down. Lowering by one unit per row covers a sum that came out too large; a sum
          // that came out too small adds up to one more, so with 5 rows the gap stays within 10 /
          // scale.
          ASSERT_GE(lowered[i], distance - 2 * rows / scale)
              << c.name << " (" << i << ", " << j << ")";
        }
      }
    }
  }
}

// The lowered matrix written as the search's doubled rows holds, bit for bit,
// the values quantizedLowered gives column by column, both copies of every
// row, and zeros past the last row, on every instruction set's form; with
// shapes that leave rows and columns outside its blocks of four.
TEST(QuantizedCost, LoweredRowsAreTheLoweredColumnsDoubled) {
  std::mt19937_64 random(77);
  for (const auto& shape : {std::pair<int, int>{1, 1}, {4, 3}, {7, 5}, {100, 100}, {13, 2}}) {
    const std::int32_t M = shape.first, N = shape.second, groups = 3;
    const std::int32_t stride = quantizedStride(M);
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(stride) * N);
    // The cast wraps 65536 to 69999 round to 0 to 4463, so small entries turn up twice as often as
    // others, while the full 16-bit range remains possible.
    for (std::uint16_t& e : entries) e = static_cast<std::uint16_t>(random() % 70000);
    // A factor just under 1 and a nonzero slack make the rounding of each step matter, so a form
    // that orders or fuses the operations differently can show up in the bits.
    const double inverse = 0x1p-14, factor = 1.0 - 0x1p-40, slack = 3e-5;
    std::vector<double> column(M);
    for (const Isa isa : kIsas) {
      if (!isaSupported(isa)) continue;
      // Filled with -1 so that padding left unwritten fails the check for zeros at the end.
      std::vector<double> rows(2 * static_cast<std::size_t>(M) * N + kDoubledRowsPadding, -1.0);
      // Reads entries stored by columns, stride apart, and writes them by rows, so it transposes
      // as well as lowers.
      quantizedLoweredRows(entries.data(), stride, M, N, groups, inverse, factor, slack,
                           rows.data(), isa);
      const std::string where = std::string(isaName(isa)) + " M " + std::to_string(M);
      for (std::int32_t k = 0; k < N; ++k) {
        quantizedLowered(entries.data() + k * stride, M, groups, inverse, factor, slack,
                         column.data());
        for (std::int32_t i = 0; i < M; ++i) {
          // Row i starts at i * 2 * N and holds its N values twice in a row. With N = 3, row 1 and
          // column 2 are found at 1 * 6 + 2 = 8 and again at 8 + 3 = 11.
          EXPECT_EQ(bits(rows[i * 2 * N + k]), bits(column[i])) << where << " " << k << " " << i;
          EXPECT_EQ(bits(rows[i * 2 * N + N + k]), bits(column[i])) << where << " " << k;
        }
      }
      // Compared as bits, so the padding must be +0; a -0 would fail.
      for (std::size_t p = 2 * static_cast<std::size_t>(M) * N; p < rows.size(); ++p)
        EXPECT_EQ(bits(rows[p]), 0u) << where;
    }
  }
}

}  // namespace
