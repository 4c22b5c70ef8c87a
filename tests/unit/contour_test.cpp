// The mask tracer against drawn masks with known boundaries and against the
// outer boundary found by brute force; the resampler against closed polygons
// whose resampled points are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contour/mask_boundary.h"
#include "contour/resample_contour.h"

namespace ringmatch {
namespace {

using Pixel = std::pair<long, long>;  // (row, column), 1-based
using Trace = std::vector<Pixel>;

struct Mask {
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint8_t> marks;  // column-major
  bool at(long r, long c) const {   // 0-based, outside is background
    return r >= 0 && c >= 0 && r < static_cast<long>(rows) && c < static_cast<long>(cols) &&
           marks[r + c * rows] != 0;
  }
};

// Rows of '#' (foreground) and '.'.
Mask draw(const std::vector<std::string>& picture) {
  Mask mask;
  mask.rows = picture.size();
  mask.cols = picture.empty() ? 0 : picture[0].size();
  mask.marks.assign(mask.rows * mask.cols, 0);
  for (std::size_t r = 0; r < mask.rows; ++r)
    for (std::size_t c = 0; c < mask.cols; ++c)
      mask.marks[r + c * mask.rows] = picture[r][c] == '#';
  return mask;
}

bool trace(Mask mask, Trace* out) {
  std::vector<std::size_t> boundary;
  const bool found = traceLargestRegion(mask.marks.data(), mask.rows, mask.cols, &boundary);
  out->clear();
  for (std::size_t index : boundary)
    out->push_back(
        {static_cast<long>(index % mask.rows) + 1, static_cast<long>(index / mask.rows) + 1});
  return found;
}

// Twice the signed area of the trace's polygon in (x = column, y = row):
// negative for counter-clockwise as the image is shown, row 1 at the top.
long twiceSignedArea(const Trace& t) {
  long sum = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Pixel& a = t[i];
    const Pixel& b = t[(i + 1) % t.size()];
    sum += a.second * b.first - b.second * a.first;
  }
  return sum;
}

struct DrawnCase {
  const char* name;
  std::vector<std::string> picture;
  Trace expected;
};

TEST(MaskBoundary, DrawnMasks) {
  const std::vector<DrawnCase> cases = {
      {"square",
       {".....", ".###.", ".###.", ".###.", "....."},
       {{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}}},
      {"L", {"#..", "#..", "###"}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 2}, {2, 1}}},
      {"ring, hole ignored",
       {"####", "#..#", "#..#", "####"},
       {{1, 1},
        {2, 1},
        {3, 1},
        {4, 1},
        {4, 2},
        {4, 3},
        {4, 4},
        {3, 4},
        {2, 4},
        {1, 4},
        {1, 3},
        {1, 2}}},
      {"two regions, the larger wins",
       {"##...", "##...", ".....", "..###", "..###"},
       {{4, 3}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {4, 4}}},
      {"equal regions, the first in column-major order wins",
       {"...##", "##.##", "##..."},
       {{2, 1}, {3, 1}, {3, 2}, {2, 2}}},
      {"touching at a corner only: one region", {"#.", ".#"}, {{1, 1}, {2, 2}}},
      {"the whole image, every side on the border",
       {"###", "###"},
       {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {1, 3}, {1, 2}}},
      {"a one-pixel row", {"####"}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 3}, {1, 2}}},
      {"a one-pixel column", {"#", "#", "#"}, {{1, 1}, {2, 1}, {3, 1}, {2, 1}}},
      {"a diagonal line", {"#..", ".#.", "..#"}, {{1, 1}, {2, 2}, {3, 3}, {2, 2}}},
      {"a lone pixel", {"...", ".#.", "..."}, {{2, 2}}},
      {"a larger region inside a thin ring: the ring is its outside",
       {"###########", "#.........#", "#.#######.#", "#.#######.#", "#.#######.#", "#.#######.#",
        "#.#######.#", "#.#######.#", "#.#######.#", "#.........#", "###########"},
       {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {9, 4},
        {9, 5}, {9, 6}, {9, 7}, {9, 8}, {9, 9}, {8, 9}, {7, 9}, {6, 9},
        {5, 9}, {4, 9}, {3, 9}, {3, 8}, {3, 7}, {3, 6}, {3, 5}, {3, 4}}},
      {"an X: its centre passed four times",
       {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},
       {{1, 1},
        {2, 2},
        {3, 3},
        {4, 2},
        {5, 1},
        {4, 2},
        {3, 3},
        {4, 4},
        {5, 5},
        {4, 4},
        {3, 3},
        {2, 4},
        {1, 5},
        {2, 4},
        {3, 3},
        {2, 2}}},
      {"a notch the trace cuts across",
       {"###", "###", "##."},
       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {1, 2}}},
      {"a start pixel passed twice", {".#", "#.", ".#"}, {{2, 1}, {3, 2}, {2, 1}, {1, 2}}},
  };
  for (const DrawnCase& c : cases) {
    Trace got;
    EXPECT_TRUE(trace(draw(c.picture), &got)) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_LE(twiceSignedArea(got), 0) << c.name;
  }
}

TEST(MaskBoundary, NoForeground) {
  Trace got;
  EXPECT_FALSE(trace(draw({}), &got));
  EXPECT_FALSE(trace(draw({"...", "..."}), &got));
  EXPECT_TRUE(got.empty());
  Mask zeroColumns;
  zeroColumns.rows = 5;
  EXPECT_FALSE(trace(zeroColumns, &got));
}

TEST(MaskBoundary, ForegroundIsNonzeroNaNIncluded) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double pixels[] = {0.0, -0.0, kNaN, 1e-300, -2.0};
  std::uint8_t marks[5];
  markForeground(pixels, 5, marks);
  EXPECT_EQ(std::vector<int>(marks, marks + 5), (std::vector<int>{0, 0, 1, 1, 1}));
  const std::int8_t small[] = {0, -128, 1};
  markForeground(small, 3, marks);
  EXPECT_EQ(std::vector<int>(marks, marks + 3), (std::vector<int>{0, 1, 1}));
}

// The regions by brute force: each pixel's region is grown until nothing changes.
std::vector<int> labelsByGrowing(const Mask& m) {
  std::vector<int> label(m.rows * m.cols, 0);
  int next = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (!m.marks[i] || label[i]) continue;
    label[i] = ++next;
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t j = 0; j < label.size(); ++j) {
        if (!m.marks[j] || label[j]) continue;
        const long r = j % m.rows, c = j / m.rows;
        for (long dr = -1; dr <= 1; ++dr)
          for (long dc = -1; dc <= 1; ++dc)
            if (m.at(r + dr, c + dc) && label[(r + dr) + (c + dc) * m.rows] == next) {
              label[j] = next;
              grew = true;
            }
      }
    }
  }
  return label;
}

// Background 4-connected to the outside of the image, on a frame one pixel wider.
std::vector<std::uint8_t> outsideByGrowing(const Mask& m) {
  const long R = m.rows + 2, C = m.cols + 2;
  std::vector<std::uint8_t> outside(R * C, 0);
  for (long r = 0; r < R; ++r)
    for (long c = 0; c < C; ++c)
      if (r == 0 || c == 0 || r == R - 1 || c == C - 1) outside[r + c * R] = 1;
  for (bool grew = true; grew;) {
    grew = false;
    for (long r = 1; r < R - 1; ++r)
      for (long c = 1; c < C - 1; ++c) {
        if (outside[r + c * R] || m.at(r - 1, c - 1)) continue;
        if (outside[r - 1 + c * R] || outside[r + 1 + c * R] || outside[r + (c - 1) * R] ||
            outside[r + (c + 1) * R]) {
          outside[r + c * R] = 1;
          grew = true;
        }
      }
  }
  return outside;
}

// The cyclic sequence t read from its entry at, forwards or backwards.
Trace fromEntry(const Trace& t, std::size_t at, bool backwards) {
  Trace out;
  for (std::size_t k = 0; k < t.size(); ++k)
    out.push_back(t[backwards ? (at + t.size() - k) % t.size() : (at + k) % t.size()]);
  return out;
}

// Random masks of random density: the traced region is the largest (the first
// of equal ones), starts at its first pixel, steps between 8-neighbours,
// closes, visits exactly the region's pixels that have a 4-neighbour outside
// (holes' pixels not), runs counter-clockwise; a turned, transposed or flipped
// mask gives the same cycle, flips and the transpose the other way round.
TEST(MaskBoundary, RandomMasksAgainstBruteForce) {
  std::mt19937_64 random(19);
  for (int trial = 0; trial < 3000; ++trial) {
    Mask m;
    // Mostly small masks, where every corner case is near; some larger, where
    // regions wind through many columns.
    const std::size_t largest = trial < 2500 ? 9 : 20;
    m.rows = std::uniform_int_distribution<std::size_t>(1, largest)(random);
    m.cols = std::uniform_int_distribution<std::size_t>(1, largest)(random);
    const double density = std::uniform_real_distribution<double>(0.2, 0.9)(random);
    std::bernoulli_distribution on(density);
    m.marks.resize(m.rows * m.cols);
    for (auto& v : m.marks) v = on(random);
    Trace got;
    const bool found = trace(m, &got);
    const std::vector<int> label = labelsByGrowing(m);
    const int regions = label.empty() ? 0 : *std::max_element(label.begin(), label.end());
    ASSERT_EQ(found, regions > 0);
    if (!found) continue;
    std::vector<std::size_t> size(regions + 1, 0);
    for (int l : label) size[l] += l > 0;
    int best = 1;
    for (int l = 2; l <= regions; ++l)
      if (size[l] > size[best]) best = l;
    const std::size_t first = std::find(label.begin(), label.end(), best) - label.begin();
    const std::string where = "trial " + std::to_string(trial);
    ASSERT_EQ(got[0], Pixel(first % m.rows + 1, first / m.rows + 1)) << where;

    // The outside as the region sees it: other regions count as background.
    Mask alone = m;
    for (std::size_t i = 0; i < label.size(); ++i) alone.marks[i] = label[i] == best;
    const std::vector<std::uint8_t> outside = outsideByGrowing(alone);
    const long R = m.rows + 2;
    std::set<Pixel> expected;
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (label[i] != best) continue;
      const long r = i % m.rows + 1, c = i / m.rows + 1;  // in the frame
      const int sidesOutside = outside[r - 1 + c * R] + outside[r + 1 + c * R] +
                               outside[r + (c - 1) * R] + outside[r + (c + 1) * R];
      if (sidesOutside > 0 || size[best] == 1) expected.insert({r, c});
      // A pixel is passed at most once per side it shows the outside.
      EXPECT_LE(std::count(got.begin(), got.end(), Pixel(r, c)), std::max(sidesOutside, 1))
          << where;
    }
    EXPECT_EQ(std::set<Pixel>(got.begin(), got.end()), expected) << where;
    if (got.size() > 1) {
      for (std::size_t k = 0; k < got.size(); ++k) {
        const Pixel& a = got[k];
        const Pixel& b = got[(k + 1) % got.size()];
        EXPECT_TRUE(a != b && std::abs(a.first - b.first) <= 1 &&
                    std::abs(a.second - b.second) <= 1)
            << where;
      }
    }
    EXPECT_LE(twiceSignedArea(got), 0) << where;

    // Turned a quarter, transposed, flipped up-down: (r, c) goes to f(r, c).
    const long rows = m.rows, cols = m.cols;
    struct Turn {
      const char* name;
      bool swapsSides;
      bool backwards;
    };
    const Turn turns[] = {
        {"rot90", true, false}, {"transpose", true, true}, {"flipud", false, true}};
    for (const Turn& turn : turns) {
      Mask t;
      t.rows = turn.swapsSides ? m.cols : m.rows;
      t.cols = turn.swapsSides ? m.rows : m.cols;
      t.marks.assign(t.rows * t.cols, 0);
      auto map = [&](const Pixel& p) -> Pixel {  // 1-based
        if (std::string(turn.name) == "rot90") return {cols + 1 - p.second, p.first};
        if (std::string(turn.name) == "transpose") return {p.second, p.first};
        return {rows + 1 - p.first, p.second};
      };
      for (long r = 1; r <= rows; ++r)
        for (long c = 1; c <= cols; ++c)
          if (m.marks[(r - 1) + (c - 1) * m.rows]) {
            const Pixel q = map({r, c});
            t.marks[(q.first - 1) + (q.second - 1) * t.rows] = 1;
          }
      // Equal regions may change which comes first: compare when the largest is alone.
      if (std::count(size.begin() + 1, size.end(), size[best]) > 1) continue;
      Trace turned;
      ASSERT_TRUE(trace(t, &turned));
      Trace mapped;
      for (const Pixel& p : got) mapped.push_back(map(p));
      const std::size_t at = std::find(mapped.begin(), mapped.end(), turned[0]) - mapped.begin();
      ASSERT_LT(at, mapped.size()) << where << " " << turn.name;
      // A start pixel the boundary passes twice: try each pass.
      bool same = false;
      for (std::size_t k = 0; k < mapped.size() && !same; ++k)
        same = mapped[k] == turned[0] && fromEntry(mapped, k, turn.backwards) == turned;
      EXPECT_TRUE(same) << where << " " << turn.name;
    }
  }
}

// A large mask with a long winding region: linear work, no deep recursion.
TEST(MaskBoundary, LargeSerpentine) {
  const std::size_t rows = 801, cols = 800;
  Mask m;
  m.rows = rows;
  m.cols = cols;
  m.marks.assign(rows * cols, 0);
  // Every other row full, joined alternately at the right and left ends.
  for (std::size_t r = 0; r < rows; r += 2) {
    for (std::size_t c = 0; c < cols; ++c) m.marks[r + c * rows] = 1;
    if (r + 2 < rows) m.marks[r + 1 + ((r / 2) % 2 == 0 ? cols - 1 : 0) * rows] = 1;
  }
  Trace got;
  ASSERT_TRUE(trace(m, &got));
  std::size_t pixels = 0;
  for (auto v : m.marks) pixels += v;
  // Every pixel is on the boundary; the trace passes each at most twice.
  EXPECT_EQ(got[0], Pixel(1, 1));
  EXPECT_EQ(std::set<Pixel>(got.begin(), got.end()).size(), pixels);
  EXPECT_LE(got.size(), 2 * pixels);
}

// Resampling ---------------------------------------------------------------

std::vector<double> resample(const std::vector<double>& points, std::size_t n,
                             ResampleStatus expected = ResampleStatus::kResampled) {
  std::vector<double> out(2 * n, -7.0);
  EXPECT_EQ(resampleClosedContour(points.data(), points.size() / 2, n, out.data()), expected);
  return out;
}

TEST(ResampleContour, KnownPoints) {
  // A 2-by-2 square from (0, 0): eight points are its corners and midpoints.
  const std::vector<double> square = {0, 0, 0, 2, 2, 2, 2, 0};
  EXPECT_EQ(resample(square, 8),
            (std::vector<double>{0, 0, 0, 1, 0, 2, 1, 2, 2, 2, 2, 1, 2, 0, 1, 0}));
  EXPECT_EQ(resample(square, 4), square);
  EXPECT_EQ(resample(square, 1), (std::vector<double>{0, 0}));
  // Repeated points add sides of length zero, which hold no point.
  const std::vector<double> repeated = {0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0, 0};
  EXPECT_EQ(resample(repeated, 8), resample(square, 8));
  // A 3-4-5 triangle, perimeter 12: n = 6 puts points every 2 units.
  const std::vector<double> triangle = {0, 0, 4, 0, 4, 3};
  EXPECT_EQ(resample(triangle, 6),
            (std::vector<double>{0, 0, 2, 0, 4, 0, 4, 2, 4 + 0.2 * -4.0, 3 + 0.2 * -3.0,
                                 4 + 0.6 * -4.0, 3 + 0.6 * -3.0}));
}

TEST(ResampleContour, EqualSpacingFromTheFirstPoint) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t count = std::uniform_int_distribution<std::size_t>(2, 30)(random);
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 80)(random);
    std::vector<double> p(2 * count);
    for (double& v : p) v = coordinate(random);
    const std::vector<double> q = resample(p, n);
    EXPECT_EQ(q[0], p[0]);
    EXPECT_EQ(q[1], p[1]);
    // The points in long double, each found by its own scan of the sides.
    std::vector<long double> cumulative(count + 1, 0.0L);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t next = (k + 1) % count;
      cumulative[k + 1] =
          cumulative[k] + std::hypot(static_cast<long double>(p[2 * next]) - p[2 * k],
                                     static_cast<long double>(p[2 * next + 1]) - p[2 * k + 1]);
    }
    const long double L = cumulative[count];
    for (std::size_t j = 0; j < n; ++j) {
      const long double at = L * j / n;
      std::size_t k = 0;
      while (k + 1 < count && cumulative[k + 1] <= at) ++k;
      const std::size_t next = (k + 1) % count;
      const long double f = (at - cumulative[k]) / (cumulative[k + 1] - cumulative[k]);
      for (int axis = 0; axis < 2; ++axis) {
        const long double expected = p[2 * k + axis] + f * (p[2 * next + axis] - p[2 * k + axis]);
        EXPECT_NEAR(q[2 * j + axis], static_cast<double>(expected), 1e-12 * static_cast<double>(L))
            << "trial " << trial << " point " << j;
      }
    }
  }
}

TEST(ResampleContour, PowersOfTwoChangeNothingButTheScale) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  std::vector<double> p(2 * 17);
  for (double& v : p) v = coordinate(random);
  const std::vector<double> q = resample(p, 40);
  for (int exponent : {-1070, -900, -700, -450, -300, 300, 600, 900, 1015}) {
    std::vector<double> scaled = p;
    for (double& v : scaled) v = std::ldexp(v, exponent);
    std::vector<double> expected = q;
    for (double& v : expected) v = std::ldexp(v, exponent);
    const std::vector<double> got = resample(scaled, 40);
    if (exponent >= -1000) {
      EXPECT_EQ(got, expected) << "2^" << exponent;
    } else {
      // Subnormal coordinates carry fewer bits: near, and finite.
      for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], std::ldexp(1.0, exponent - 40) + 8 * 0x1p-1074)
            << "2^" << exponent;
    }
  }
  // Opposite corners at 2^1023, whose differences would overflow.
  const double big = 0x1p1023;
  const std::vector<double> huge = {-big, -big, -big, big, big, big, big, -big};
  EXPECT_EQ(resample(huge, 8), (std::vector<double>{-big, -big, -big, 0, -big, big, 0, big, big,
                                                    big, big, 0, big, -big, 0, -big}));
  // Far from the origin, or at it, with sides whose squares would underflow:
  // the side lengths are scaled, the coordinates are what they are.
  for (double offset : {0x1p600, 0x1p-400, -3.0, 0.0}) {
    for (int exponent : {-1000, -700, -520}) {
      const double d = std::ldexp(1.0, exponent);
      EXPECT_EQ(resample({offset, 0, offset, d}, 4),
                (std::vector<double>{offset, 0, offset, d / 2, offset, d, offset, d / 2}))
          << offset << " " << exponent;
    }
  }
  // A large contour keeps a subnormal coordinate of its points as it is.
  const std::vector<double> mixed = {0x1.060705fffffffp+641, 0x0.000000000003p-1022, 0, 0};
  const std::vector<double> got = resample(mixed, 4);
  EXPECT_EQ(got[0], mixed[0]);
  EXPECT_EQ(got[1], mixed[1]);
  EXPECT_EQ(got[4], mixed[2]);
  // A first side too short for its square: Q still starts at P's first point.
  EXPECT_EQ(resample({0, 0x1p-1074, 0, 0, 3, 0}, 3)[1], 0x1p-1074);
  const double largest = std::numeric_limits<double>::max();
  for (double v : resample({-largest, 0, largest, 0, 0, largest}, 7)) EXPECT_TRUE(std::isfinite(v));
}

TEST(ResampleContour, RejectedContours) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  resample({1, 2}, 3, ResampleStatus::kZeroLength);
  resample({1, 2, 1, 2, 1, 2}, 3, ResampleStatus::kZeroLength);
  resample({0, 0, 1, kNaN}, 3, ResampleStatus::kNotFinite);
  resample({0, 0, -kInf, 1}, 3, ResampleStatus::kNotFinite);
  resample({0, 0, 0, 1e-320}, 3);  // tiny but not zero
}

}  // namespace
}  // namespace ringmatch
