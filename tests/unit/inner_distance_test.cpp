// innerDistances and visibilityGraph: hand-known shapes, a brute-force
// reference on random shapes, and the exact properties (symmetry, powers of
// two, the same bits everywhere).

#include "inner/inner_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "tests/double_bits.h"

using namespace ringmatch;

namespace {

using ringmatch::innerDistances;
using ringmatch::visibilityGraph;
using ringmatch::visibilityGraphPlain;

// Not M_PI, which C++17 does not promise (MinGW leaves it out).
constexpr double kPi = 3.141592653589793;

struct Inner {
  std::vector<double> distance;
  std::vector<std::int32_t> hop;
  std::vector<unsigned char> visible;
};

// points as x0, y0, x1, y1, ...
Inner run(const std::vector<double>& points) {
  const int n = static_cast<int>(points.size() / 2);
  Inner out{std::vector<double>(n * n, -1.0), std::vector<std::int32_t>(n * n, -2),
            std::vector<unsigned char>(n * n, 2)};
  innerDistances(points.data(), n, out.distance.data(), out.hop.data());
  visibilityGraph(points.data(), n, out.visible.data());
  return out;
}

double length(const std::vector<double>& p, int i, int j) {
  return std::hypot(p[2 * j] - p[2 * i], p[2 * j + 1] - p[2 * i + 1]);
}

// The reference: between points in general position (no three on a line), a
// segment of non-adjacent points lies inside when it crosses no edge (by the
// edges' parameters) and its midpoint is inside (by counting crossings of a
// ray); shortest paths by Dijkstra from every point.
bool referenceInside(const std::vector<double>& p, int n, int i, int j) {
  const double ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * j], by = p[2 * j + 1];
  for (int k = 0; k < n; ++k) {
    const int m = (k + 1) % n;
    if (k == i || k == j || m == i || m == j) continue;
    const double cx = p[2 * k], cy = p[2 * k + 1], dx = p[2 * m], dy = p[2 * m + 1];
    const double det = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
    if (det == 0) continue;
    const double t = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / det;
    const double u = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / det;
    if (t > 0 && t < 1 && u > 0 && u < 1) return false;
  }
  const double mx = (ax + bx) / 2, my = (ay + by) / 2;
  bool inside = false;
  for (int k = 0; k < n; ++k) {
    const int m = (k + 1) % n;
    const double cx = p[2 * k], cy = p[2 * k + 1], dx = p[2 * m], dy = p[2 * m + 1];
    if ((cy > my) != (dy > my) && mx < cx + (my - cy) * (dx - cx) / (dy - cy)) inside = !inside;
  }
  return inside;
}

std::vector<double> referenceDistances(const std::vector<double>& p, int n) {
  std::vector<double> d(n * n, std::numeric_limits<double>::infinity());
  for (int s = 0; s < n; ++s) {
    std::vector<bool> done(n, false);
    d[s + s * n] = 0;
    for (int round = 0; round < n; ++round) {
      int u = -1;
      for (int v = 0; v < n; ++v)
        if (!done[v] && (u < 0 || d[s + v * n] < d[s + u * n])) u = v;
      done[u] = true;
      for (int v = 0; v < n; ++v) {
        const bool adjacent = v == (u + 1) % n || u == (v + 1) % n;
        if (v == u || done[v] || !(adjacent || referenceInside(p, n, u, v))) continue;
        d[s + v * n] = std::min(d[s + v * n], d[s + u * n] + length(p, u, v));
      }
    }
  }
  return d;
}

// A random star-shaped contour: n points at sorted random angles about the
// origin, at random radii; some deep notches.
std::vector<double> starShape(std::mt19937_64& random, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles(n);
  for (double& a : angles) a = 2 * kPi * unit(random);
  std::sort(angles.begin(), angles.end());
  std::vector<double> p;
  for (double a : angles) {
    const double r = unit(random) < 0.3 ? 0.1 + 0.2 * unit(random) : 0.6 + 0.4 * unit(random);
    p.push_back(r * std::cos(a));
    p.push_back(r * std::sin(a));
  }
  return p;
}

TEST(InnerDistance, AroundTheCornerOfAnL) {
  // (0,0) (2,0) (2,1) (1,1) (1,2) (0,2): the reflex corner is point 3.
  const std::vector<double> L = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};
  const Inner r = run(L);
  const int n = 6;
  EXPECT_EQ(r.distance[1 + 4 * n], std::sqrt(2.0) + 1);
  EXPECT_EQ(r.hop[1 + 4 * n], 3);
  EXPECT_EQ(r.hop[4 + 1 * n], 3);
  EXPECT_EQ(r.distance[2 + 4 * n], 2.0);
  EXPECT_EQ(r.distance[0 + 3 * n], std::sqrt(2.0));  // the diagonal into the corner
  EXPECT_EQ(r.distance[0 + 2 * n], std::sqrt(5.0));  // (0,0) sees (2,1)
  EXPECT_FALSE(r.visible[1 + 4 * n]);
  EXPECT_FALSE(r.visible[2 + 5 * n]);
}

TEST(InnerDistance, DownAndRoundAU) {
  // Arms x in [0,1] and [2,3] up to y = 3 on a base y in [0,1]; inner
  // corners (2,1) and (1,1) are points 4 and 5.
  const std::vector<double> U = {0, 0, 3, 0, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3};
  const int n = 8;
  for (const bool reversed : {false, true}) {
    std::vector<double> p = U;
    if (reversed) {
      for (int k = 0; k < n; ++k) {
        p[2 * k] = U[2 * (n - 1 - k)];
        p[2 * k + 1] = U[2 * (n - 1 - k) + 1];
      }
    }
    const Inner r = run(p);
    auto at = [&](int i, int j) {
      return reversed ? r.distance[(n - 1 - i) + (n - 1 - j) * n] : r.distance[i + j * n];
    };
    EXPECT_EQ(at(3, 6), 5.0) << reversed;  // (2,3) to (1,3): 2 + 1 + 2
    EXPECT_NEAR(at(2, 7), 2 * std::sqrt(5.0) + 1, 1e-15) << reversed;
    // (0,0) to (3,3): the diagonal passes through (1,1) and along the gap's
    // side; the path bends at (2,1).
    EXPECT_EQ(at(0, 2), std::sqrt(5.0) + std::sqrt(5.0)) << reversed;
  }
  const Inner r = run(U);
  EXPECT_EQ(r.hop[2 + 7 * n], 4);
  EXPECT_EQ(r.hop[7 + 2 * n], 5);
}

TEST(InnerDistance, PointsOnAnEdgeBlockTheSegmentAlongIt) {
  // A 2-by-2 square with the midpoints of its sides: a side's two corners
  // see each other only through its midpoint, at the same length.
  const std::vector<double> square = {0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 1, 2, 0, 2, 0, 1};
  const int n = 8;
  const Inner r = run(square);
  EXPECT_FALSE(r.visible[0 + 2 * n]);
  EXPECT_EQ(r.distance[0 + 2 * n], 2.0);
  EXPECT_EQ(r.hop[0 + 2 * n], 1);
  EXPECT_TRUE(r.visible[1 + 5 * n]);  // across the middle
  EXPECT_TRUE(r.visible[0 + 4 * n]);  // the diagonal
  EXPECT_EQ(r.distance[0 + 4 * n], std::sqrt(8.0));
  EXPECT_EQ(r.distance[0 + 3 * n], std::sqrt(5.0));
}

TEST(InnerDistance, DegenerateContours) {
  // A repeated point sees what its twin sees, and its twin at distance 0.
  const std::vector<double> twice = {0, 0, 0, 0, 2, 0, 2, 2, 0, 2};
  Inner r = run(twice);
  EXPECT_EQ(r.distance[0 + 1 * 5], 0.0);
  EXPECT_EQ(r.distance[1 + 3 * 5], std::sqrt(8.0));
  EXPECT_TRUE(r.visible[1 + 3 * 5]);
  // Points on one line enclose nothing: paths run along the contour.
  const std::vector<double> line = {0, 0, 1, 0, 3, 0, 2, 0};
  r = run(line);
  EXPECT_FALSE(r.visible[0 + 2 * 4]);
  EXPECT_EQ(r.distance[0 + 2 * 4], 3.0);
  EXPECT_EQ(r.hop[0 + 2 * 4], 1);
  // A spike of no width: (1,0) out to (3,0) and back.
  const std::vector<double> spike = {0, 0, 1, 0, 3, 0, 1, 0.0, 1, 1, 0, 1};
  r = run(spike);
  for (double d : r.distance) EXPECT_TRUE(std::isfinite(d));
}

TEST(InnerDistance, MatchesTheReferenceOnRandomShapes) {
  std::mt19937_64 random(20261225);
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 3 + trial % 38;
    const std::vector<double> p = starShape(random, n);
    const Inner r = run(p);
    const std::vector<double> expected = referenceDistances(p, n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const bool adjacent = j == (i + 1) % n || i == (j + 1) % n;
        if (i != j && !adjacent) {
          ASSERT_EQ(r.visible[i + j * n] != 0, referenceInside(p, n, i, j))
              << "trial " << trial << " (" << i << ", " << j << ")";
        }
        ASSERT_NEAR(r.distance[i + j * n], expected[i + j * n], 1e-12)
            << "trial " << trial << " (" << i << ", " << j << ")";
        // Symmetric bit for bit; the hops lead to j along visible segments
        // whose lengths add up to the distance.
        ASSERT_EQ(doubleToBits(r.distance[i + j * n]), doubleToBits(r.distance[j + i * n]));
        double along = 0;
        int at = i;
        for (int steps = 0; at != j; ++steps) {
          ASSERT_LT(steps, n);
          const int next = r.hop[at + j * n];
          ASSERT_TRUE(r.visible[at + next * n]);
          along += length(p, at, next);
          at = next;
        }
        ASSERT_NEAR(along, r.distance[i + j * n], 1e-12);
      }
    }
  }
}

TEST(InnerDistance, BlockScanOfTheEdgesIsThePlainTest) {
  // visibilityGraph scans the edges in blocks (in vector lanes where the
  // compiler targets SSE2) and asks the plain tests only where a side is 0;
  // visibilityGraphPlain asks every edge in turn. Same graph, on shapes
  // where sides are 0 or nearly: grids of quarters (twins, points on edges,
  // collinear runs, self-touching), a line bent by an ulp here and there,
  // signed zeros, random stars, subnormal and huge coordinates.
  std::mt19937_64 random(27);
  const auto bentLine = [&](int n) {
    std::vector<double> p;
    for (int k = 0; k < n; ++k) {
      double y = 0.0;
      const int kind = static_cast<int>(random() % 4);
      if (kind == 1) y = std::nextafter(0.0, 1.0);
      if (kind == 2) y = -0.0;
      if (kind == 3) y = (random() % 2 ? 1 : -1) * 0x1p-52;
      p.push_back(static_cast<double>(k % 5) / 4);
      p.push_back(y + (k > n / 2 ? 0.5 : 0.0));
    }
    return p;
  };
  const struct {
    const char* name;
    std::function<std::vector<double>(int)> make;
    int trials;
    int largest = 42;  // points
  } kinds[] = {
      {"grid of quarters",
       [&](int n) {
         std::vector<double> p(2 * n);
         for (double& v : p) v = (static_cast<int>(random() % 9) - 4) / 4.0;
         return p;
       },
       4000},
      {"bent line", bentLine, 2000},
      {"star", [&](int n) { return starShape(random, n); }, 200},
      {"subnormal star",
       [&](int n) {
         std::vector<double> p = starShape(random, n);
         for (double& v : p) v *= 0x1p-1060;
         return p;
       },
       100},
      {"huge grid",
       [&](int n) {
         std::vector<double> p(2 * n);
         for (double& v : p) v = (static_cast<int>(random() % 5) - 2) * 0x1p1020;
         return p;
       },
       1000},
      // More points than one word of 64 edges, and word boundaries.
      {"long grid of quarters",
       [&](int n) {
         std::vector<double> p(2 * n);
         for (double& v : p) v = (static_cast<int>(random() % 9) - 4) / 4.0;
         return p;
       },
       100, 140},
      {"long star", [&](int n) { return starShape(random, n); }, 40, 200},
  };
  for (const auto& kind : kinds) {
    for (int trial = 0; trial < kind.trials; ++trial) {
      const int n = 3 + static_cast<int>(random() % (kind.largest - 2));
      const std::vector<double> p = kind.make(n);
      std::vector<unsigned char> fast(n * n, 2), plain(n * n, 3);
      visibilityGraph(p.data(), n, fast.data());
      visibilityGraphPlain(p.data(), n, plain.data());
      ASSERT_EQ(fast, plain) << kind.name << ", trial " << trial;
    }
  }
}

TEST(InnerDistance, ShortestPathsAreThePlainSweepsBitForBit) {
  // innerDistances asks each pair once a round and writes both, in blocks;
  // the textbook Floyd-Warshall asks every pair of every round in turn. The
  // same lengths and hops, bit for bit, on shapes of many ties (grids of
  // eighths in [-1/2, 1/2], where the safe scale changes nothing) and on
  // random stars; more points than a block or a word.
  std::mt19937_64 random(31);
  for (int trial = 0; trial < 600; ++trial) {
    const int n = 3 + static_cast<int>(random() % (trial < 400 ? 20 : 140));
    std::vector<double> p(2 * n);
    if (trial % 2) {
      p = starShape(random, n);
    } else {
      for (double& v : p) v = (static_cast<int>(random() % 9) - 4) / 8.0;
    }
    std::vector<unsigned char> visible(n * n);
    visibilityGraphPlain(p.data(), n, visible.data());
    std::vector<double> d(n * n, std::numeric_limits<double>::infinity());
    std::vector<std::int32_t> hop(n * n, -1);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        if (i == j) {
          d[i + j * n] = 0.0;
          hop[i + j * n] = i;
        } else if (visible[i + j * n]) {
          const double dx = p[2 * j] - p[2 * i], dy = p[2 * j + 1] - p[2 * i + 1];
          d[i + j * n] = std::sqrt(dx * dx + dy * dy);
          hop[i + j * n] = j;
        }
      }
    }
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double through = d[i + k * n] + d[k + j * n];
          if (through < d[i + j * n]) {
            d[i + j * n] = through;
            hop[i + j * n] = hop[i + k * n];
          }
        }
      }
    }
    const Inner r = run(p);
    ASSERT_EQ(r.visible, visible) << trial;
    ASSERT_EQ(r.hop, hop) << trial;
    for (int c = 0; c < n * n; ++c) {
      ASSERT_EQ(doubleToBits(r.distance[c]), doubleToBits(d[c])) << trial << ", cell " << c;
    }
  }
}

TEST(InnerDistance, PathsStayValidOnDegenerateContours) {
  // Points on a grid of quarters: twins, points on edges, collinear runs,
  // contours that cross and touch themselves. Whatever the shape, every
  // distance is finite, symmetric and at least the straight one, and the
  // hops lead to j along visible segments that add up to it.
  std::mt19937_64 random(4);
  for (int trial = 0; trial < 20000; ++trial) {
    const int n = 3 + static_cast<int>(random() % 10);
    std::vector<double> p(2 * n);
    for (double& v : p) v = (static_cast<int>(random() % 9) - 4) / 4.0;
    const Inner r = run(p);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double d = r.distance[i + j * n];
        ASSERT_TRUE(std::isfinite(d) && d == r.distance[j + i * n]) << trial;
        ASSERT_GE(d, length(p, i, j) - 1e-12) << trial;
        double along = 0;
        for (int at = i, steps = 0; at != j; ++steps) {
          ASSERT_LT(steps, n) << trial;
          const int next = r.hop[at + j * n];
          ASSERT_TRUE(next >= 0 && next < n && r.visible[at + next * n]) << trial;
          along += length(p, at, next);
          at = next;
        }
        ASSERT_NEAR(along, d, 1e-12) << trial;
      }
    }
  }
}

TEST(InnerDistance, PowersOfTwoScaleExactlyAndReversalAgrees) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 30; ++trial) {
    const int n = 5 + trial;
    const std::vector<double> p = starShape(random, n);
    const Inner r = run(p);
    for (const double scale : {0x1p-300, 0x1p-20, 0x1p40, 0x1p300}) {
      std::vector<double> scaled = p;
      for (double& v : scaled) v *= scale;
      const Inner s = run(scaled);
      ASSERT_EQ(s.hop, r.hop);
      for (int c = 0; c < n * n; ++c) ASSERT_EQ(s.distance[c], r.distance[c] * scale);
    }
    std::vector<double> back(p.size());
    for (int k = 0; k < n; ++k) {
      back[2 * k] = p[2 * (n - 1 - k)];
      back[2 * k + 1] = p[2 * (n - 1 - k) + 1];
    }
    const Inner b = run(back);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        ASSERT_EQ(b.visible[(n - 1 - i) + (n - 1 - j) * n], r.visible[i + j * n]);
        ASSERT_NEAR(b.distance[(n - 1 - i) + (n - 1 - j) * n], r.distance[i + j * n], 1e-12);
      }
    }
  }
}

TEST(InnerDistance, CoordinatesOfAnySize) {
  // Near the largest double the squares would overflow, near the smallest
  // they would vanish: computed at a safe scale, a contour scaled by a power
  // of two gives its distances scaled by it, and +Inf only where a length
  // lies beyond the largest double.
  const std::vector<double> L = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};
  const Inner r = run(L);
  for (const double scale : {0x1p1021, 0x1p-1060, 0x1p-1070}) {
    std::vector<double> scaled = L;
    for (double& v : scaled) v *= scale;
    const Inner s = run(scaled);
    EXPECT_EQ(s.hop, r.hop) << scale;
    EXPECT_EQ(s.visible, r.visible) << scale;
    for (int c = 0; c < 36; ++c) EXPECT_EQ(s.distance[c], r.distance[c] * scale) << scale;
  }
  const double big = std::numeric_limits<double>::max();
  const Inner far = run({-big, -big, big, -big, big, big, -big, big});
  EXPECT_EQ(far.distance[0 + 1 * 4], std::numeric_limits<double>::infinity());
  EXPECT_EQ(far.distance[0 + 0 * 4], 0.0);
  EXPECT_TRUE(far.visible[0 + 2 * 4]);
  // A segment far shorter than the extent keeps its length.
  const Inner wide = run({0, 0, 0x1p1000, 0, 0x1p1000, 0x1p1000, 0x1p400, 0x1p1000, 0, 0x1p1000});
  EXPECT_EQ(wide.distance[3 + 4 * 5], 0x1p400);
  // A contour far narrower than its distance from the origin: scaled to its
  // width alone, its coordinates would become infinite and every distance
  // NaN. Twins stay 0 apart, the others their straight distance.
  const double tiny = 0x1p-1050;
  for (const std::vector<double>& narrow :
       {std::vector<double>{1, 0, 1, 0, 1, tiny}, std::vector<double>{1, 0, 1, tiny, 1, 2 * tiny},
        std::vector<double>{0x1p600, 0, 0x1p600, 0x1p-500, 0x1p600, 0x1p-499}}) {
    const Inner d = run(narrow);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double straight =
            std::hypot(narrow[2 * j] - narrow[2 * i], narrow[2 * j + 1] - narrow[2 * i + 1]);
        EXPECT_EQ(d.distance[i + 3 * j], straight) << i << ", " << j;
      }
    }
  }
}

TEST(InnerDistance, SameBitsOnEveryPlatform) {
  // A fixed dented contour of 60 points, made with +, * and / alone (no
  // math library, whose last bits differ between platforms): points of the
  // unit circle by its rational parametrisation, at radii with dents. The
  // bits of every distance and hop, folded into one number, as x86-64
  // computes them.
  std::vector<double> p;
  for (int k = 0; k < 60; ++k) {
    const double t = (k - 30) / 7.0;
    const double r = k % 6 == 0 ? 0.45 : 1 + ((k * 37) % 11) / 100.0;
    p.push_back(r * (1 - t * t) / (1 + t * t));
    p.push_back(0.8 * r * 2 * t / (1 + t * t));
  }
  const Inner r = run(p);
  std::uint64_t fold = 1469598103934665603ull;
  int bent = 0;
  for (int c = 0; c < 60 * 60; ++c) {
    fold = (fold ^ doubleToBits(r.distance[c])) * 1099511628211ull;
    fold = (fold ^ static_cast<std::uint64_t>(r.hop[c])) * 1099511628211ull;
    bent += !r.visible[c];
  }
  EXPECT_GT(bent, 600);  // the dents hide many pairs from each other
  EXPECT_EQ(fold, 0x96fcf26e1b15888du) << std::hex << fold;
}

}  // namespace
