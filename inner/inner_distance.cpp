#include "inner/inner_distance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dispatch/portable_sse2.h"

namespace ringmatch {

namespace {

struct Point {
  double x;
  double y;
};

Point pointAt(const double* points, std::int32_t k) { return {points[2 * k], points[2 * k + 1]}; }

bool samePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// Twice the signed area of the triangle a, b, c: positive when c lies left
// of the line from a to b, zero when the three are on a line (as computed).
double orientation(Point a, Point b, Point c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// p inside the closed box spanned by a and b; for p on the line through a
// and b, p on the closed segment.
bool withinBox(Point a, Point b, Point p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The nearest point before (step n - 1) or after (step 1) point s that does
// not coincide with it, or -1 when every point does.
std::int32_t distinctNeighbour(const double* points, std::int32_t n, std::int32_t s,
                               std::int32_t step) {
  const Point here = pointAt(points, s);
  std::int32_t k = s;
  for (std::int32_t count = 1; count < n; ++count) {
    k = (k + step) % n;
    if (!samePoint(pointAt(points, k), here)) return k;
  }
  return -1;
}

// Whether the way from b towards d starts into the shape, where a comes
// before b and c after it with the shape on the left (counterclockwise).
// Along an edge it does not: such a segment is blocked by the edge anyway.
bool entersShape(Point a, Point b, Point c, Point d) {
  const double turn = orientation(a, b, c);
  const bool leftOfIncoming = orientation(a, b, d) > 0;
  const bool leftOfOutgoing = orientation(b, c, d) > 0;
  if (turn > 0) return leftOfIncoming && leftOfOutgoing;  // convex corner
  if (turn < 0) return leftOfIncoming || leftOfOutgoing;  // reflex corner
  // a, b, c on a line: straight on, the shape is on the left; folding back
  // (a spike of no width), there is no inside.
  const bool straightOn = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) > 0;
  return straightOn && leftOfIncoming;
}

// Twice the signed area of the polygon, from point 0, summed in order.
double signedArea(const double* points, std::int32_t n) {
  const Point origin = pointAt(points, 0);
  double sum = 0.0;
  for (std::int32_t k = 1; k + 1 < n; ++k) {
    sum += orientation(origin, pointAt(points, k), pointAt(points, k + 1));
  }
  return sum;
}

// The contour's edges, edge k from point k to point k + 1 (the last back to
// point 0), as four arrays so that a pass over them runs in vector lanes; and
// for each point the edges with an end where it lies (its twins' included).
struct Edges {
  std::vector<double> px, py, qx, qy;
  std::vector<std::vector<std::int32_t>> touching;
  // Bit k of word w (edge 64w + k) of point m's row, [m*words + w]: where
  // orientation(p, q, P_m) of that edge is positive, and where negative (as
  // scanEdges computes aSide and bSide); neither where it is 0.
  std::int32_t words = 0;
  std::vector<std::uint64_t> leftOfEdge, rightOfEdge;
  // The same rows of bits: the edges of touching[m].
  std::vector<std::uint64_t> touchingBits;
};

Edges edgesOf(const double* points, std::int32_t n) {
  Edges edges;
  edges.px.resize(n);
  edges.py.resize(n);
  edges.qx.resize(n);
  edges.qy.resize(n);
  edges.touching.resize(n);
  for (std::int32_t k = 0; k < n; ++k) {
    const Point p = pointAt(points, k);
    const Point q = pointAt(points, k + 1 < n ? k + 1 : 0);
    edges.px[k] = p.x;
    edges.py[k] = p.y;
    edges.qx[k] = q.x;
    edges.qy[k] = q.y;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const Point at = pointAt(points, i);
    for (std::int32_t k = 0; k < n; ++k) {
      if (samePoint({edges.px[k], edges.py[k]}, at) || samePoint({edges.qx[k], edges.qy[k]}, at)) {
        edges.touching[i].push_back(k);
      }
    }
  }
  edges.words = (n + 63) / 64;
  const std::size_t rowWords = static_cast<std::size_t>(edges.words);
  edges.leftOfEdge.assign(rowWords * n, 0);
  edges.rightOfEdge.assign(rowWords * n, 0);
  edges.touchingBits.assign(rowWords * n, 0);
  for (std::int32_t m = 0; m < n; ++m) {
    for (const std::int32_t k : edges.touching[m]) {
      edges.touchingBits[m * rowWords + k / 64] |= std::uint64_t{1} << (k % 64);
    }
  }
  for (std::int32_t m = 0; m < n; ++m) {
    const Point at = pointAt(points, m);
    for (std::int32_t k = 0; k < n; ++k) {
      const double vx = edges.qx[k] - edges.px[k], vy = edges.qy[k] - edges.py[k];
      const double side = vx * (at.y - edges.py[k]) - vy * (at.x - edges.px[k]);
      const std::size_t word = m * rowWords + k / 64;
      edges.leftOfEdge[word] |= static_cast<std::uint64_t>(side > 0) << (k % 64);
      edges.rightOfEdge[word] |= static_cast<std::uint64_t>(side < 0) << (k % 64);
    }
  }
  return edges;
}

// The sides of the points first .. first + count - 1 (count at most 64; the
// point after the last is point 0) of the line from `from` to `to`, as
// scanEdges computes pSide and qSide: bit k where point first + k is
// strictly left, and where strictly right.
struct SideBits {
  std::uint64_t left;
  std::uint64_t right;
};

SideBits pointSides(const Edges& edges, std::int32_t n, std::int32_t first, std::int32_t count,
                    Point from, Point to) {
  const double* px = edges.px.data();
  const double* py = edges.py.data();
  const double ux = to.x - from.x, uy = to.y - from.y;
  std::uint64_t left = 0, right = 0;
  std::int32_t k = 0;
#if RINGMATCH_PORTABLE_SSE2
  const __m128d fromX = _mm_set1_pd(from.x), fromY = _mm_set1_pd(from.y);
  const __m128d vux = _mm_set1_pd(ux), vuy = _mm_set1_pd(uy), zero = _mm_setzero_pd();
  for (; k + 2 <= count && first + k + 2 <= n; k += 2) {
    const __m128d x = _mm_loadu_pd(px + first + k), y = _mm_loadu_pd(py + first + k);
    const __m128d side =
        _mm_sub_pd(_mm_mul_pd(vux, _mm_sub_pd(y, fromY)), _mm_mul_pd(vuy, _mm_sub_pd(x, fromX)));
    left |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpgt_pd(side, zero))) << k;
    right |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(side, zero))) << k;
  }
#endif
  for (; k < count; ++k) {
    const std::int32_t m = first + k < n ? first + k : first + k - n;
    const double side = ux * (py[m] - from.y) - uy * (px[m] - from.x);
    left |= static_cast<std::uint64_t>(side > 0) << k;
    right |= static_cast<std::uint64_t>(side < 0) << k;
  }
  return {left, right};
}

// The index of the lowest set bit of a nonzero word: its lowest bit alone,
// times a de Bruijn sequence, has that index's entry in its top six bits.
std::int32_t lowestBit(std::uint64_t word) {
  static constexpr std::int8_t kIndex[64] = {
      0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,  62, 55, 59, 36, 53, 51,
      43, 22, 45, 39, 33, 30, 24, 18, 12, 5,  63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21,
      44, 32, 23, 11, 46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
  return kIndex[((word & (~word + 1)) * 0x03f79d71b4cb0a89ULL) >> 58];
}

bool oppositeSigns(double u, double v) { return (u > 0 && v < 0) || (u < 0 && v > 0); }

// The closed segments a-b and p-q have a point in common: they cross, or one
// touches the other (an end on the other segment, or overlapping on a line).
bool segmentsMeet(Point a, Point b, Point p, Point q) {
  const double pSide = orientation(a, b, p);
  const double qSide = orientation(a, b, q);
  const double aSide = orientation(p, q, a);
  const double bSide = orientation(p, q, b);
  if (oppositeSigns(pSide, qSide) && oppositeSigns(aSide, bSide)) return true;
  return (pSide == 0 && withinBox(a, b, p)) || (qSide == 0 && withinBox(a, b, q)) ||
         (aSide == 0 && withinBox(p, q, a)) || (bSide == 0 && withinBox(p, q, b));
}

// Whether an edge with an end at from or to (edge k) meets the segment
// elsewhere than at that end.
bool touchingEdgeBlocks(const Edges& edges, std::int32_t k, Point from, Point to) {
  const Point p = {edges.px[k], edges.py[k]};
  const Point q = {edges.qx[k], edges.qy[k]};
  const bool atFrom = samePoint(p, from) || samePoint(q, from);
  const bool atTo = samePoint(p, to) || samePoint(q, to);
  // An edge between the two ends is the segment itself, on the boundary.
  if (atFrom && atTo) return false;
  // An edge from one end meets the segment elsewhere only along a common
  // line: its other end lies on the segment, or the segment's far end on
  // the edge.
  const Point shared = atFrom ? from : to;
  const Point far = atFrom ? to : from;
  const Point other = samePoint(p, shared) ? q : p;
  if (samePoint(other, shared)) return false;
  return orientation(from, to, other) == 0 &&
         (withinBox(from, to, other) || withinBox(shared, other, far));
}

// Whether the segment between the non-adjacent, distinct points i and j
// stays inside the shape: it starts into the shape at both ends and meets
// the boundary nowhere else. before and after hold each point's neighbours
// in the counterclockwise sense. Edges are told by where their ends lie, not
// by their numbers, so that an edge from a twin of i (a point at the same
// place) counts as one from i itself; the segment is blocked when any edge
// blocks it, so the edges may be asked in any order
// (docs/design/inner_distance.md).
bool segmentInside(const double* points, std::int32_t n, std::int32_t i, std::int32_t j,
                   const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                   const Edges& edges) {
  const Point from = pointAt(points, i);
  const Point to = pointAt(points, j);
  if (before[i] < 0 || before[j] < 0) return false;
  if (!entersShape(pointAt(points, before[i]), from, pointAt(points, after[i]), to) ||
      !entersShape(pointAt(points, before[j]), to, pointAt(points, after[j]), from)) {
    return false;
  }
  // The edges with an end at P_i or P_j (touching) block as
  // touchingEdgeBlocks says; it needs the edge's other end on the segment's
  // line, a side 0 (as pointSides computes it, orientation's expression),
  // and the end at P_i or P_j has a side 0 anyway: so only an edge both of
  // whose ends have a side 0 is asked. The other edges block where segmentsMeet says so. An edge
  // with an end at from or to has a side that is exactly 0, so an edge without one is none of
  // those, and for it segmentsMeet is its first case alone: its four sides' signs, the ends' from
  // the rows of i and j, the edge's ends' from the points' sides (edge k runs from point k to point
  // k + 1), 64 edges a word. The edges with a side 0 are asked one by one.
  const std::size_t rowWords = static_cast<std::size_t>(edges.words);
  const std::uint64_t* leftOfI = edges.leftOfEdge.data() + i * rowWords;
  const std::uint64_t* rightOfI = edges.rightOfEdge.data() + i * rowWords;
  const std::uint64_t* leftOfJ = edges.leftOfEdge.data() + j * rowWords;
  const std::uint64_t* rightOfJ = edges.rightOfEdge.data() + j * rowWords;
  for (std::int32_t w = 0; w < edges.words; ++w) {
    const std::int32_t first = 64 * w;
    const std::int32_t count = std::min(64, n - first);
    const std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    // Points first .. first + count: the edges' starts and their ends.
    const SideBits starts = pointSides(edges, n, first, count, from, to);
    const SideBits last = pointSides(edges, n, first + count, 1, from, to);
    const SideBits ends = {(starts.left >> 1) | (last.left << (count - 1)),
                           (starts.right >> 1) | (last.right << (count - 1))};
    const std::uint64_t edgeCrossesLine = (starts.left & ends.right) | (starts.right & ends.left);
    const std::uint64_t lineCrossesEdge = (leftOfI[w] & rightOfJ[w]) | (rightOfI[w] & leftOfJ[w]);
    if (edgeCrossesLine & lineCrossesEdge & valid) return false;
    const std::uint64_t touching =
        edges.touchingBits[i * rowWords + w] | edges.touchingBits[j * rowWords + w];
    std::uint64_t alongLine =
        valid & touching & ~(starts.left | starts.right) & ~(ends.left | ends.right);
    while (alongLine) {
      const std::int32_t k = first + lowestBit(alongLine);
      alongLine &= alongLine - 1;
      if (touchingEdgeBlocks(edges, k, from, to)) return false;
    }
    // The edges with a side 0 but those with an end at P_i or P_j.
    std::uint64_t onLine = valid & ~touching &
                           ~((starts.left | starts.right) & (ends.left | ends.right) &
                             (leftOfI[w] | rightOfI[w]) & (leftOfJ[w] | rightOfJ[w]));
    while (onLine) {
      const std::int32_t k = first + lowestBit(onLine);
      onLine &= onLine - 1;
      const Point p = {edges.px[k], edges.py[k]};
      const Point q = {edges.qx[k], edges.qy[k]};
      if (segmentsMeet(from, to, p, q)) return false;
    }
  }
  return true;
}

// segmentInside's answer with every edge asked in turn, those with an end
// at from or to by touchingEdgeBlocks, the others by segmentsMeet.
bool segmentInsidePlain(const double* points, std::int32_t n, std::int32_t i, std::int32_t j,
                        const std::vector<std::int32_t>& before,
                        const std::vector<std::int32_t>& after, const Edges& edges) {
  const Point from = pointAt(points, i);
  const Point to = pointAt(points, j);
  if (before[i] < 0 || before[j] < 0) return false;
  if (!entersShape(pointAt(points, before[i]), from, pointAt(points, after[i]), to) ||
      !entersShape(pointAt(points, before[j]), to, pointAt(points, after[j]), from)) {
    return false;
  }
  for (std::int32_t k = 0; k < n; ++k) {
    const Point p = {edges.px[k], edges.py[k]};
    const Point q = {edges.qx[k], edges.qy[k]};
    const bool touching =
        samePoint(p, from) || samePoint(q, from) || samePoint(p, to) || samePoint(q, to);
    if (touching ? touchingEdgeBlocks(edges, k, from, to) : segmentsMeet(from, to, p, q)) {
      return false;
    }
  }
  return true;
}

// The graph of a contour at a safe scale.
void buildVisibility(const double* points, std::int32_t n, unsigned char* visible,
                     bool plainEdges) {
  // Each point's neighbours with the shape on the left: the contour's own
  // order when it runs counterclockwise (or has no area), reversed otherwise.
  const bool counterclockwise = !(signedArea(points, n) < 0);
  std::vector<std::int32_t> before(n), after(n);
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t previous = distinctNeighbour(points, n, k, n - 1);
    const std::int32_t next = distinctNeighbour(points, n, k, 1);
    before[k] = counterclockwise ? previous : next;
    after[k] = counterclockwise ? next : previous;
  }
  const Edges edges = edgesOf(points, n);
  const std::size_t size = static_cast<std::size_t>(n);
  for (std::int32_t i = 0; i < n; ++i) {
    visible[i + i * size] = 1;
    for (std::int32_t j = i + 1; j < n; ++j) {
      const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
      const bool seen = adjacent || samePoint(pointAt(points, i), pointAt(points, j)) ||
                        (plainEdges ? segmentInsidePlain(points, n, i, j, before, after, edges)
                                    : segmentInside(points, n, i, j, before, after, edges));
      visible[i + j * size] = seen ? 1 : 0;
      visible[j + i * size] = seen ? 1 : 0;
    }
  }
}

// The power of two 2^e that brings the contour's extent (the larger of its
// widths in x and in y) into [1/2, 1): at that scale no square, product or
// sum of the computation overflows, whatever the coordinates. The widths
// come from halved coordinates, which cannot overflow; halving is exact, so
// e is that of the width itself. 0 for a contour of one point. A contour
// far narrower than its distance from the origin (a width of 2^-1050 at
// x = 1) is scaled up only as far as its coordinates stay below 2^1020, so
// that none becomes infinite: every difference is then still at most 1.
int scaleExponent(const double* points, std::int32_t n) {
  double widest = 0.0;
  double largest = 0.0;
  for (int axis = 0; axis < 2; ++axis) {
    double low = points[axis], high = points[axis];
    for (std::int32_t k = 1; k < n; ++k) {
      low = std::min(low, points[2 * k + axis]);
      high = std::max(high, points[2 * k + axis]);
    }
    widest = std::max(widest, std::ldexp(high, -1) - std::ldexp(low, -1));
    largest = std::max(largest, std::max(std::fabs(low), std::fabs(high)));
  }
  if (widest == 0.0) return 0;
  int exponent = 0;
  std::frexp(widest, &exponent);
  int largestExponent = 0;
  std::frexp(largest, &largestExponent);
  return std::max(exponent + 1, largestExponent - 1020);
}

std::vector<double> atSafeScale(const double* points, std::int32_t n, int exponent) {
  std::vector<double> scaled(points, points + 2 * static_cast<std::size_t>(n));
  if (exponent != 0) {
    for (double& v : scaled) v = std::ldexp(v, -exponent);
  }
  return scaled;
}

// sqrt(dx^2 + dy^2). At the safe scale the squares cannot overflow; where
// they would fall below the normal range (a segment shorter than 2^-484 of
// the extent) the difference is scaled up by 2^600 first, exactly, so that
// a short segment keeps its length instead of rounding to 0.
double segmentLength(double dx, double dy) {
  const double sum = dx * dx + dy * dy;
  if (sum >= 0x1p-968) return std::sqrt(sum);
  const double x = dx * 0x1p600;
  const double y = dy * 0x1p600;
  return std::sqrt(x * x + y * y) * 0x1p-600;
}

// The pairs (i, j), i < j, of one column of a Floyd-Warshall round: each
// takes the path through k, toK[i] + fromK, where it is strictly shorter,
// and then k's first hop; so does (j, i) (see innerDistances). The sums and
// comparisons are checked a block of eight at a time (two a vector on SSE2,
// each lane the scalar operation), and a block updated only where one of
// them is shorter: the same operations on the same values as the plain
// loop, whose order within a round does not matter.
void relaxColumn(double* distance, std::int32_t* firstHop, std::int32_t n, std::int32_t k,
                 std::int32_t j, double fromK) {
  const std::size_t size = static_cast<std::size_t>(n);
  const double* toK = distance + k * size;
  const std::int32_t* hopToK = firstHop + k * size;
  double* column = distance + j * size;
  std::int32_t* hops = firstHop + j * size;
  const std::int32_t hopFromJ = hopToK[j];
  const auto update = [&](std::int32_t i) {
    const double sum = toK[i] + fromK;
    if (sum < column[i]) {
      column[i] = sum;
      hops[i] = hopToK[i];
      distance[j + i * size] = sum;
      firstHop[j + i * size] = hopFromJ;
    }
  };
  std::int32_t first = 0;
#if RINGMATCH_PORTABLE_SSE2
  const __m128d through = _mm_set1_pd(fromK);
  const auto shorterPair = [&](std::int32_t i) {
    return _mm_cmplt_pd(_mm_add_pd(_mm_loadu_pd(toK + i), through), _mm_loadu_pd(column + i));
  };
  for (; first + 8 <= j; first += 8) {
    const __m128d shorter = _mm_or_pd(_mm_or_pd(shorterPair(first), shorterPair(first + 2)),
                                      _mm_or_pd(shorterPair(first + 4), shorterPair(first + 6)));
    if (_mm_movemask_pd(shorter) == 0) continue;
    for (std::int32_t i = first; i < first + 8; ++i) update(i);
  }
#endif
  for (std::int32_t i = first; i < j; ++i) update(i);
}

}  // namespace

void visibilityGraph(const double* points, std::int32_t n, unsigned char* visible) {
  const std::vector<double> scaled = atSafeScale(points, n, scaleExponent(points, n));
  buildVisibility(scaled.data(), n, visible, false);
}

void visibilityGraphPlain(const double* points, std::int32_t n, unsigned char* visible) {
  const std::vector<double> scaled = atSafeScale(points, n, scaleExponent(points, n));
  buildVisibility(scaled.data(), n, visible, true);
}

void innerDistances(const double* points, std::int32_t n, double* distance,
                    std::int32_t* firstHop) {
  const std::size_t size = static_cast<std::size_t>(n);
  // Computed at the safe scale and scaled back: scaling by a power of two is
  // exact wherever values stay normal, so an ordinary contour gets the bits
  // it would get unscaled, and one whose extent lies in [1/2, 1) (as
  // contourhist hands it over) is not scaled at all.
  const int exponent = scaleExponent(points, n);
  const std::vector<double> scaled = atSafeScale(points, n, exponent);
  points = scaled.data();
  std::vector<unsigned char> visible(size * size);
  buildVisibility(points, n, visible.data(), false);
  const double infinity = std::numeric_limits<double>::infinity();
  for (std::int32_t j = 0; j < n; ++j) {
    const Point to = pointAt(points, j);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::size_t cell = i + j * size;
      if (i == j) {
        distance[cell] = 0.0;
        firstHop[cell] = i;
      } else if (visible[cell]) {
        // The segment's length as the Euclidean descriptors compute it, and
        // the same from both ends: the squares do not depend on the sign.
        const Point from = pointAt(points, i);
        distance[cell] = segmentLength(to.x - from.x, to.y - from.y);
        firstHop[cell] = j;
      } else {
        distance[cell] = infinity;
        firstHop[cell] = -1;
      }
    }
  }
  // Floyd-Warshall: after round k every path may pass through points 0..k.
  // A path through k replaces the current one only when strictly shorter.
  // Round k reads only row and column k, which it cannot change (their paths
  // through k are themselves plus 0), so the order within a round does not
  // matter, and the lengths stay symmetric bit for bit (a + b == b + a).
  //
  // So (j, i) takes the path through k exactly when (i, j) does: its sum
  // D(j, k) + D(k, i) is D(k, j) + D(i, k), the same addition, compared with
  // D(j, i) = D(i, j); its hop becomes that of (j, k). Each round therefore
  // asks the pairs i < j once and writes both (the diagonal never changes:
  // D(i, k) + D(k, i) is not below 0).
  for (std::int32_t k = 0; k < n; ++k) {
    for (std::int32_t j = 1; j < n; ++j) {
      const double fromK = distance[k + j * size];
      if (fromK == infinity) continue;
      relaxColumn(distance, firstHop, n, k, j, fromK);
    }
  }
  // Back to the contour's scale; a length beyond the largest double becomes
  // +Inf, as its correct rounding.
  if (exponent != 0) {
    for (std::size_t cell = 0; cell < size * size; ++cell) {
      distance[cell] = std::ldexp(distance[cell], exponent);
    }
  }
}

}  // namespace ringmatch
