#include "describe/log_polar_histogram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "describe/sector_kernels.h"
#include "dispatch/portable_sse2.h"
#include "inner/inner_distance.h"

namespace ringmatch {

namespace {

// The definition's 2*pi: pi rounded to double, doubled exactly.
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// The certified rings (docs/design/descriptors.md) decide a ring without
// the library's log2 only where the distance lies at least this far from
// the ring's edges, relative to them: far more than the rounding of every
// step and the library functions' errors, far less than any ring's width.
constexpr double kMargin = 0x1p-30;
// Bins are certified up to this many rings or sectors; beyond, every bin
// is the definition's chain.
constexpr std::int32_t kMaxCertifiedBins = 4096;
// The ring edges as bounds on raw distances are certified between these
// magnitudes, where no step on the way underflows or overflows.
constexpr double kSmallestCertified = 0x1p-960;
constexpr double kLargestCertified = 0x1p1000;

// The host's mod(x, y) for doubles, y != 0: x - floor(x/y)*y, zero where
// x/y lies within a relative epsilon of a whole number (for y not whole),
// with the sign of y.
double hostMod(double x, double y) {
  double result;
  if (y == 0) {
    result = x;
  } else {
    const double q = x / y;
    const double nearestQ = std::isfinite(q) ? std::floor(q + 0.5) : q;
    const double nearestY = std::isfinite(y) ? std::floor(y + 0.5) : y;
    if (nearestY != y && std::fabs((q - nearestQ) / nearestQ) < DBL_EPSILON) {
      result = 0;
    } else {
      // (The host keeps this product from extended precision; doubles here
      // are computed in SSE2 or wider, never on the x87 unit.)
      const double times = y * std::floor(q);
      result = x - times;
    }
  }
  if (x != y && y != 0) result = std::copysign(result, y);
  return result;
}

// The host's max(x, y) and min(x, y): NaN gives way to the other value.
double hostMax(double x, double y) { return std::isnan(y) ? x : (x >= y ? x : y); }
double hostMin(double x, double y) { return std::isnan(y) ? x : (x <= y ? x : y); }

// x * 2^k exactly where the result is normal, in two factors so that neither
// overflows for the k of a subnormal extent (the definition's timesPow2).
struct PowerOfTwo {
  double first;
  double second;
};
PowerOfTwo powerOfTwo(int k) {
  const int half = k / 2;  // truncated toward zero, as fix(k/2)
  return {std::ldexp(1.0, half), std::ldexp(1.0, k - half)};
}
double times(double x, PowerOfTwo scale) { return (x * scale.first) * scale.second; }

// The contour the descriptors are computed from: as given, or a quarter of it
// where its coordinates' differences overflow.
struct Contour {
  const double* points;
  std::int32_t n;
  int exponent;  // of the extent, as frexp gives it
};

double extentOf(const double* points, std::int32_t n) {
  double lowX = points[0], highX = points[0], lowY = points[1], highY = points[1];
  for (std::int32_t k = 1; k < n; ++k) {
    lowX = std::min(lowX, points[2 * k]);
    highX = std::max(highX, points[2 * k]);
    lowY = std::min(lowY, points[2 * k + 1]);
    highY = std::max(highY, points[2 * k + 1]);
  }
  return std::max(highX - lowX, highY - lowY);
}

// Fills quarter when the contour has to be quartered.
Contour prepareContour(const double* points, std::int32_t n, std::vector<double>* quarter) {
  double extent = extentOf(points, n);
  if (!std::isfinite(extent)) {
    quarter->resize(2 * static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < quarter->size(); ++k) (*quarter)[k] = points[k] / 4;
    points = quarter->data();
    extent = extentOf(points, n);
  }
  int exponent = 0;
  std::frexp(extent, &exponent);
  return {points, n, exponent};
}

// The Euclidean distances at the safe scale, raw[i*n + j] for point j seen
// from point i (exactly symmetric). Each row's upper part in a pass without
// stores across rows, so that it runs in vector lanes, then copied into the
// column.
void euclideanDistances(const Contour& contour, double* raw) {
  const std::int32_t n = contour.n;
  const double* P = contour.points;
  const PowerOfTwo scale = powerOfTwo(-contour.exponent);
  for (std::int32_t i = 0; i < n; ++i) {
    double* row = raw + static_cast<std::size_t>(i) * n;
    const double xi = P[2 * i], yi = P[2 * i + 1];
    row[i] = 0.0;
    std::int32_t j = i + 1;
#if RINGMATCH_PORTABLE_SSE2
    // Two points a vector, each lane the scalar loop's operations.
    const __m128d x = _mm_set1_pd(xi), y = _mm_set1_pd(yi);
    const __m128d first = _mm_set1_pd(scale.first), second = _mm_set1_pd(scale.second);
    for (; j + 2 <= n; j += 2) {
      const __m128d a = _mm_loadu_pd(P + 2 * j), b = _mm_loadu_pd(P + 2 * j + 2);
      const __m128d xs = _mm_unpacklo_pd(a, b), ys = _mm_unpackhi_pd(a, b);
      const __m128d dx = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(xs, x), first), second);
      const __m128d dy = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(ys, y), first), second);
      _mm_storeu_pd(row + j, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))));
    }
#endif
    for (; j < n; ++j) {
      const double dx = times(P[2 * j] - xi, scale);
      const double dy = times(P[2 * j + 1] - yi, scale);
      row[j] = std::sqrt(dx * dx + dy * dy);
    }
    for (std::int32_t j = i + 1; j < n; ++j) raw[static_cast<std::size_t>(j) * n + i] = row[j];
  }
}

// The inner distances at the safe scale (exactly symmetric, so that
// raw[i*n + j] is point j seen from point i) and the paths' first hops,
// hop[i + j*n].
void innerDistanceTables(const Contour& contour, double* raw, std::int32_t* hop) {
  const std::size_t count = 2 * static_cast<std::size_t>(contour.n);
  std::vector<double> scaled(count);
  const PowerOfTwo scale = powerOfTwo(-contour.exponent);
  for (std::size_t k = 0; k < count; ++k) scaled[k] = times(contour.points[k], scale);
  innerDistances(scaled.data(), contour.n, raw, hop);
}

// The mean of the distances in the order the definition adds them (the n*n
// table in storage order, each column's entries in turn; the table is
// symmetric, so raw's order is that order). The diagonal's zeros are left
// out: the sum starts at +0 and every entry is +0 or more, so adding +0
// leaves it as it is.
double meanDistance(const double* raw, std::int32_t n) {
  double total = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double* row = raw + static_cast<std::size_t>(i) * n;
    for (std::int32_t j = 0; j < i; ++j) total += row[j];
    for (std::int32_t j = i + 1; j < n; ++j) total += row[j];
  }
  return total / (static_cast<double>(n) * (static_cast<double>(n) - 1));
}

// The means of the table and of the table read backwards (that of the
// contour traversed the other way): two chains of additions in one pass, so
// that the second costs no time of its own.
void meanDistances(const double* raw, std::int32_t n, double* forward, double* backward) {
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  double ahead = 0, behind = 0;
  for (std::size_t k = 0; k < cells; ++k) {
    ahead += raw[k];
    behind += raw[cells - 1 - k];
  }
  const double pairs = static_cast<double>(n) * (static_cast<double>(n) - 1);
  *forward = ahead / pairs;
  *backward = behind / pairs;
}

// The edges of the bins, made once a call.
struct BinTables {
  DescriptorOptions options;
  double logRatio;  // log2(outer/inner)
  bool certifiedRings;
  bool certifiedSectors;
  // Ring edge k (1 .. radialBins - 1): where the definition's ring value
  // log2(d/inner)/logRatio*(radialBins - 1) reaches k, as a bound on
  // d/inner.
  std::vector<double> ringEdges;
  // How near a whole number of sectors a rough bearing may lie and still
  // be certified: the rough angle's error and every rounding, in sectors.
  double sectorSlack;
  Isa isa;  // of the certified sectors pass
};

// Abramowitz and Stegun's formula 4.4.49 is within 1.15e-5 of atan(t) on
// [0, 1] (within 1.4e-5 by the bound that describe_test checks); with the
// rounding of its evaluation and of the reflections below (under 1e-14),
// the rough angle is within this of the true angle.
constexpr double kRoughAngleError = 2e-5;

BinTables makeBinTables(const DescriptorOptions& options, bool certified, Isa isa) {
  BinTables tables;
  tables.options = options;
  tables.isa = isa;
  tables.logRatio = std::log2(options.outerEdge / options.innerEdge);
  const std::int32_t R = options.radialBins;
  const std::int32_t A = options.angleBins;
  tables.certifiedRings = certified && R > 1 && R <= kMaxCertifiedBins &&
                          std::isfinite(tables.logRatio) && tables.logRatio > 0;
  for (std::int32_t k = 1; k < R && tables.certifiedRings; ++k) {
    const double edge = std::exp2(k * tables.logRatio / (R - 1));
    if (!(edge >= 1 && edge < kLargestCertified)) tables.certifiedRings = false;
    tables.ringEdges.push_back(edge);
  }
  tables.certifiedSectors = certified && A > 1 && A <= kMaxCertifiedBins;
  // In sectors: the rough angle's error, the definition's (the C library's
  // atan2, its mod by 2*pi rounded, its two roundings of the quotient), and
  // the rounding of the rough bearing's steps, each far below 1e-11 of a
  // turn but the first.
  tables.sectorSlack = A * (kRoughAngleError / kTwoPi + 1e-11);
  return tables;
}

// The definition's ring of a distance d (in mean distances), 1-based.
std::int32_t plainRing(double d, const BinTables& tables) {
  const std::int32_t R = tables.options.radialBins;
  if (R == 1) return 1;
  const double ring =
      std::floor(std::log2(d / tables.options.innerEdge) / tables.logRatio * (R - 1)) + 1;
  return static_cast<std::int32_t>(hostMin(hostMax(ring, 1), R));
}

// Below this in magnitude, x/(2*pi) lies at least 7 epsilons inside (-1, 1):
// the host's mod(x, 2*pi) is then x for x >= 0 and x + 2*pi (its x - 2*pi*(-1))
// below, never its epsilon rule's 0, and its sign rule makes -0 +0.
constexpr double kPlainModBound = kTwoPi * (1 - 8 * DBL_EPSILON);

// The definition's bearing: the angle from the heading, in [0, 2*pi].
double bearingOf(double dx, double dy, double heading) {
  const double x = std::atan2(dy, dx) - heading;
  if (std::fabs(x) < kPlainModBound) return std::fabs(x >= 0 ? x : x + kTwoPi);
  return hostMod(x, kTwoPi);
}

std::int32_t plainSector(double dx, double dy, double heading, const BinTables& tables) {
  const std::int32_t A = tables.options.angleBins;
  if (A == 1) return 1;
  const double sector = std::floor(bearingOf(dx, dy, heading) / kTwoPi * A) + 1;
  return static_cast<std::int32_t>(hostMin(sector, A));
}

// The angle of (x, y) in [0, 2*pi] within kRoughAngleError, without
// branches: Abramowitz and Stegun 4.4.49 on the octant's ratio, then the
// reflections into the octant's place.
inline double roughAngle(double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double big = std::max(ax, ay);
  const double t = std::min(ax, ay) / (big + (big == 0));
  const double t2 = t * t;
  double a =
      ((((0.0208351 * t2 - 0.0851330) * t2 + 0.1801410) * t2 - 0.3302995) * t2 + 0.9998660) * t;
  const double steep = ay > ax, left = x < 0, below = y < 0;
  a += steep * (1.57079632679489662 - 2 * a);
  a += left * (3.14159265358979324 - 2 * a);
  a += below * (kTwoPi - 2 * a);
  return a;
}

// What the certified bins of one contour form need beyond the tables: the
// ring edges as bounds on the raw distances (below the first of a pair the
// ring is certainly below the edge's, from the second on certainly at
// least it), and the headings in sectors.
struct CertifiedEdges {
  bool rings = false;
  bool sectors = false;
  std::vector<double> rawLow, rawHigh;
  std::vector<double> headingTurns;  // heading * A / (2*pi), from -A/2 to A/2
  double sectorsPerRadian = 0;
  double sectorSlack = 0;
};

CertifiedEdges certifiedEdges(const BinTables& tables, double mean, const double* heading,
                              std::int32_t n) {
  CertifiedEdges edges;
  const double inner = tables.options.innerEdge;
  edges.rings = tables.certifiedRings;
  for (std::size_t k = 0; k < tables.ringEdges.size() && edges.rings; ++k) {
    const double low = tables.ringEdges[k] * (1 - 2 * kMargin) * inner * mean;
    const double high = tables.ringEdges[k] * (1 + 2 * kMargin) * inner * mean;
    if (!(low >= kSmallestCertified && high <= kLargestCertified)) edges.rings = false;
    edges.rawLow.push_back(low);
    edges.rawHigh.push_back(high);
  }
  const std::int32_t A = tables.options.angleBins;
  edges.sectors = tables.certifiedSectors;
  edges.sectorsPerRadian = A / kTwoPi;
  edges.sectorSlack = tables.sectorSlack;
  edges.headingTurns.resize(n);
  for (std::int32_t i = 0; i < n; ++i) edges.headingTurns[i] = heading[i] * edges.sectorsPerRadian;
  return edges;
}

// The certified sector of the difference (dx, dy) seen from a point whose
// heading is headingTurn sectors, or 0 where the rough bearing lies within
// the slack of a sector's edge (or the points coincide).
inline std::int32_t certainSector(double dx, double dy, double headingTurn, std::int32_t A,
                                  double sectorsPerRadian, double sectorSlack) {
  // The rough bearing in sectors, plus A: from A/2 to 5A/2 (and a little).
  const double turn = roughAngle(dx, dy) * sectorsPerRadian - headingTurn + A;
  const std::int32_t whole = static_cast<std::int32_t>(turn);
  const double fraction = turn - whole;
  std::int32_t k = whole - A * (whole >= A);
  k -= A * (k >= A);
  const bool clear = (fraction > sectorSlack) & (fraction < 1 - sectorSlack) &
                     (std::max(std::fabs(dx), std::fabs(dy)) > 0) & (k < A);
  return clear * (k + 1);
}

inline std::int32_t certainSector(double dx, double dy, double headingTurn, std::int32_t A,
                                  const CertifiedEdges& edges) {
  return certainSector(dx, dy, headingTurn, A, edges.sectorsPerRadian, edges.sectorSlack);
}

// The certified ring of each raw distance row[first .. last - 1] into
// rings[first ..]: 1 plus the edges it certainly passes, or 0 where it lies
// within the margin of an edge (or is below 2^-960 but not 0), and all 0
// where the rings are not certified. The counts of edges passed are kept
// in registers (four distances at a time on SSE2).
void certainRings(const double* row, std::int32_t first, std::int32_t last,
                  const CertifiedEdges& edges, std::int32_t* rings) {
  if (!edges.rings) {
    std::fill(rings + first, rings + last, 0);
    return;
  }
  const double* rawLow = edges.rawLow.data();
  const double* rawHigh = edges.rawHigh.data();
  const std::size_t edgeCount = edges.rawLow.size();
  std::int32_t j = first;
#if RINGMATCH_PORTABLE_SSE2
  // Four distances at a time, two a vector; the counts in 64-bit lanes (a
  // comparison's lane is all ones, -1 as a whole number), and the scalar
  // loop's test on each lane.
  const __m128d smallest = _mm_set1_pd(kSmallestCertified), zero = _mm_setzero_pd();
  const __m128i one = _mm_set_epi32(0, 1, 0, 1);
  const auto ringsOf = [&](__m128d pair, __m128i above, __m128i notBelow) {
    const __m128i halvesEqual = _mm_cmpeq_epi32(above, notBelow);
    const __m128i equal =
        _mm_and_si128(halvesEqual, _mm_shuffle_epi32(halvesEqual, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i certain =
        _mm_or_si128(_mm_and_si128(_mm_castpd_si128(_mm_cmpge_pd(pair, smallest)), equal),
                     _mm_castpd_si128(_mm_cmpeq_pd(pair, zero)));
    // The two lanes' low halves, as two 32-bit rings.
    return _mm_shuffle_epi32(_mm_and_si128(certain, _mm_add_epi64(above, one)),
                             _MM_SHUFFLE(3, 1, 2, 0));
  };
  for (; j + 4 <= last; j += 4) {
    const __m128d low = _mm_loadu_pd(row + j), high = _mm_loadu_pd(row + j + 2);
    __m128i aboveLow = _mm_setzero_si128(), notBelowLow = _mm_setzero_si128();
    __m128i aboveHigh = _mm_setzero_si128(), notBelowHigh = _mm_setzero_si128();
    for (std::size_t k = 0; k < edgeCount; ++k) {
      const __m128d edgeHigh = _mm_set1_pd(rawHigh[k]), edgeLow = _mm_set1_pd(rawLow[k]);
      aboveLow = _mm_sub_epi64(aboveLow, _mm_castpd_si128(_mm_cmpge_pd(low, edgeHigh)));
      notBelowLow = _mm_sub_epi64(notBelowLow, _mm_castpd_si128(_mm_cmpgt_pd(low, edgeLow)));
      aboveHigh = _mm_sub_epi64(aboveHigh, _mm_castpd_si128(_mm_cmpge_pd(high, edgeHigh)));
      notBelowHigh = _mm_sub_epi64(notBelowHigh, _mm_castpd_si128(_mm_cmpgt_pd(high, edgeLow)));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rings + j), ringsOf(low, aboveLow, notBelowLow));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rings + j + 2),
                     ringsOf(high, aboveHigh, notBelowHigh));
  }
#endif
  for (; j < last; ++j) {
    const double raw = row[j];
    std::int32_t above = 0, notBelow = 0;
    for (std::size_t k = 0; k < edgeCount; ++k) {
      above += raw >= rawHigh[k];
      notBelow += raw > rawLow[k];
    }
    const bool clear = (raw >= kSmallestCertified) & (above == notBelow);
    rings[j] = (clear | (raw == 0)) * (above + 1);
  }
}

// The direction of the contour at each point: from its previous point to
// its next.
void headings(const Contour& contour, double* heading) {
  const double* P = contour.points;
  const std::int32_t n = contour.n;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t next = i + 1 < n ? i + 1 : 0;
    const std::int32_t previous = i > 0 ? i - 1 : n - 1;
    heading[i] = std::atan2(P[2 * next + 1] - P[2 * previous + 1], P[2 * next] - P[2 * previous]);
  }
}

// What one contour form's binning reads: its points, the distances at the
// safe scale (raw, point j seen from point i at [i*n + j]) and their mean,
// and for inner distances where point i looks towards point j: the path's
// first hop.
struct ContourView {
  Contour contour;
  const double* raw;
  double mean;
  const std::int32_t* hop;  // null for Euclidean distances
};

// The bin (0-based) of ring and sector.
std::size_t binOf(std::int32_t ring, std::int32_t sector, std::int32_t R) {
  return static_cast<std::size_t>(sector - 1) * R + (ring - 1);
}

// Euclidean distances: each pair once, for both its points, since the
// distance is the same both ways. Each row's pairs in two passes: the
// certified bins, then the definition's chain for what they leave and the
// counts.
void hardHistogramByPairs(const ContourView& view, const BinTables& tables,
                          const CertifiedEdges& edges, const double* heading,
                          std::int32_t* counts) {
  const std::int32_t n = view.contour.n;
  const std::int32_t R = tables.options.radialBins;
  const std::int32_t A = tables.options.angleBins;
  const std::size_t bins = static_cast<std::size_t>(R) * A;
  const double* P = view.contour.points;
  const double* headingTurns = edges.headingTurns.data();
  std::vector<std::int32_t> rings(n), fromI(n), fromJ(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const double* row = view.raw + static_cast<std::size_t>(i) * n;
    const double xi = P[2 * i], yi = P[2 * i + 1];
    certainRings(row, i + 1, n, edges, rings.data());
    if (edges.sectors) {
      const SectorPass pass{P, headingTurns, A, edges.sectorsPerRadian, edges.sectorSlack};
      sectorKernels(tables.isa).pairSectors(pass, i, i + 1, n, fromI.data(), fromJ.data());
    } else {
      std::fill(fromI.begin() + i + 1, fromI.end(), 0);
      std::fill(fromJ.begin() + i + 1, fromJ.end(), 0);
    }
    std::int32_t* countsOfI = counts + static_cast<std::size_t>(i) * bins;
    for (std::int32_t j = i + 1; j < n; ++j) {
      const std::int32_t ring = rings[j] ? rings[j] : plainRing(row[j] / view.mean, tables);
      // Point i seen from j is the negated difference, but +0 (not -0)
      // where the two coincide in a coordinate, as the definition's
      // subtraction gives it.
      const std::int32_t sectorI =
          fromI[j] ? fromI[j] : plainSector(P[2 * j] - xi, P[2 * j + 1] - yi, heading[i], tables);
      const std::int32_t sectorJ =
          fromJ[j] ? fromJ[j] : plainSector(xi - P[2 * j], yi - P[2 * j + 1], heading[j], tables);
      ++countsOfI[binOf(ring, sectorI, R)];
      ++counts[static_cast<std::size_t>(j) * bins + binOf(ring, sectorJ, R)];
    }
  }
}

// Inner distances: point i looks along its path's first hop. Each row in
// two passes, as the pairs'.
void hardHistogramByRows(const ContourView& view, const BinTables& tables,
                         const CertifiedEdges& edges, const double* heading, std::int32_t* counts) {
  const std::int32_t n = view.contour.n;
  const std::int32_t R = tables.options.radialBins;
  const std::int32_t A = tables.options.angleBins;
  const std::size_t size = static_cast<std::size_t>(n);
  const std::size_t bins = static_cast<std::size_t>(R) * A;
  const double* P = view.contour.points;
  std::vector<std::int32_t> rings(n), sectors(n);
  std::vector<double> dx(n), dy(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const double* row = view.raw + i * size;
    const double xi = P[2 * i], yi = P[2 * i + 1];
    certainRings(row, 0, n, edges, rings.data());
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t target = view.hop[i + j * size];
      dx[j] = P[2 * target] - xi;
      dy[j] = P[2 * target + 1] - yi;
    }
    if (edges.sectors) {
      const double turnI = edges.headingTurns[i];
      for (std::int32_t j = 0; j < n; ++j) {
        sectors[j] = certainSector(dx[j], dy[j], turnI, A, edges);
      }
    } else {
      std::fill(sectors.begin(), sectors.end(), 0);
    }
    std::int32_t* countsOfI = counts + i * bins;
    for (std::int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const std::int32_t ring = rings[j] ? rings[j] : plainRing(row[j] / view.mean, tables);
      const std::int32_t sector =
          sectors[j] ? sectors[j] : plainSector(dx[j], dy[j], heading[i], tables);
      ++countsOfI[binOf(ring, sector, R)];
    }
  }
}

void hardHistogram(const ContourView& view, const BinTables& tables, double* H) {
  const std::int32_t n = view.contour.n;
  const std::size_t bins =
      static_cast<std::size_t>(tables.options.radialBins) * tables.options.angleBins;
  std::vector<double> heading(n);
  headings(view.contour, heading.data());
  const CertifiedEdges edges = certifiedEdges(tables, view.mean, heading.data(), n);
  std::vector<std::int32_t> counts(bins * n);
  if (view.hop) {
    hardHistogramByRows(view, tables, edges, heading.data(), counts.data());
  } else {
    hardHistogramByPairs(view, tables, edges, heading.data(), counts.data());
  }
  // Each count's share, c / (n - 1), divided once for each count c.
  std::vector<double> shares(n);
  for (std::int32_t c = 0; c < n; ++c) shares[c] = c / static_cast<double>(n - 1);
  for (std::size_t b = 0; b < bins * n; ++b) H[b] = shares[counts[b]];
}

// The definition's soft ring value of a distance d (in mean distances):
// where it lies between the rings' centres.
double alongOf(double d, const BinTables& tables) {
  const std::int32_t R = tables.options.radialBins;
  if (R == 1) return 0;
  const double along = std::log2(d / tables.options.innerEdge) / tables.logRatio * (R - 1) - 0.5;
  return hostMin(hostMax(along, 0), R - 1);
}

// The definition's soft sector value of the difference (dx, dy) seen from a
// point of that heading: where it lies between the sectors' centres.
double turnOf(double dx, double dy, double heading, std::int32_t A) {
  return bearingOf(dx, dy, heading) / kTwoPi * A - 0.5;
}

// Adds one point's four shares to a column's four sums (one table of bins
// per pair of steps, in the order the definition adds them up).
void addSoftShares(double along, double turn, const BinTables& tables, double* sums) {
  const std::int32_t R = tables.options.radialBins;
  const std::int32_t A = tables.options.angleBins;
  const std::size_t bins = static_cast<std::size_t>(R) * A;
  const double ringBelow = std::floor(along);
  const double ringShare = along - ringBelow;
  const double sectorBelow = std::floor(turn);
  const double sectorShare = turn - sectorBelow;
  for (int ringStep = 0; ringStep < 2; ++ringStep) {
    const std::int32_t ring =
        static_cast<std::int32_t>(hostMin(hostMax(ringBelow + ringStep + 1, 1), R));
    const double ringWeight = ringStep ? ringShare : 1 - ringShare;
    for (int sectorStep = 0; sectorStep < 2; ++sectorStep) {
      // sectorBelow + sectorStep is a whole number from -1 to A: the
      // definition's mod by A.
      std::int32_t wrapped = static_cast<std::int32_t>(sectorBelow) + sectorStep;
      wrapped += A * (wrapped < 0);
      wrapped -= A * (wrapped >= A);
      const double weight = ringWeight * (sectorStep ? sectorShare : 1 - sectorShare);
      sums[(2 * ringStep + sectorStep) * bins + static_cast<std::size_t>(wrapped) * R +
           (ring - 1)] += weight;
    }
  }
}

// Each other point shared between the two nearest rings and sectors, a
// column at a time: its four sums receive the other points in increasing
// order, as the definition adds them, in a table of 4*bins that stays in
// the cache. The ring values come from the distances alone, which are
// exactly symmetric (Euclidean and inner), so each pair's is computed once
// for both its points.
void softHistogram(const ContourView& view, const BinTables& tables, double* H) {
  const std::int32_t n = view.contour.n;
  const std::int32_t A = tables.options.angleBins;
  const std::size_t bins = static_cast<std::size_t>(tables.options.radialBins) * A;
  const std::size_t size = static_cast<std::size_t>(n);
  const double* P = view.contour.points;
  std::vector<double> heading(n);
  headings(view.contour, heading.data());
  std::vector<double> along(size * size);
  for (std::int32_t i = 0; i < n; ++i) {
    const double* row = view.raw + i * size;
    for (std::int32_t j = i + 1; j < n; ++j) {
      const double value = alongOf(row[j] / view.mean, tables);
      along[i * size + j] = value;
      along[j * size + i] = value;
    }
  }
  std::vector<double> sums(4 * bins);
  const double others = n - 1;
  for (std::int32_t i = 0; i < n; ++i) {
    std::fill(sums.begin(), sums.end(), 0.0);
    const double xi = P[2 * i], yi = P[2 * i + 1];
    const double* alongOfI = along.data() + i * size;
    // Point i looks towards j, or along the path's first hop.
    const auto add = [&](std::int32_t j, std::int32_t target) {
      const double dx = P[2 * target] - xi, dy = P[2 * target + 1] - yi;
      addSoftShares(alongOfI[j], turnOf(dx, dy, heading[i], A), tables, sums.data());
    };
    if (view.hop) {
      for (std::int32_t j = 0; j < n; ++j) {
        if (j != i) add(j, view.hop[i + j * size]);
      }
    } else {
      for (std::int32_t j = 0; j < i; ++j) add(j, j);
      for (std::int32_t j = i + 1; j < n; ++j) add(j, j);
    }
    double* column = H + i * bins;
    for (std::size_t b = 0; b < bins; ++b) {
      column[b] = (((sums[b] + sums[bins + b]) + sums[2 * bins + b]) + sums[3 * bins + b]) / others;
    }
  }
}

void histogramFromView(const ContourView& view, const BinTables& tables, double* H) {
  if (tables.options.softBins) {
    softHistogram(view, tables, H);
  } else {
    hardHistogram(view, tables, H);
  }
}

// One form of a contour, all its work its own.
void describeForm(const double* points, std::int32_t n, const BinTables& tables, double* H) {
  std::vector<double> quarter;
  const Contour contour = prepareContour(points, n, &quarter);
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  std::vector<double> raw(cells);
  std::vector<std::int32_t> hop;
  if (tables.options.innerDistance) {
    hop.resize(cells);
    innerDistanceTables(contour, raw.data(), hop.data());
  } else {
    euclideanDistances(contour, raw.data());
  }
  const ContourView view{contour, raw.data(), meanDistance(raw.data(), n),
                         tables.options.innerDistance ? hop.data() : nullptr};
  histogramFromView(view, tables, H);
}

// The points of a contour traversed the other way, or mirrored ([-x; y]).
std::vector<double> reversedPoints(const double* points, std::int32_t n) {
  std::vector<double> out(2 * static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    out[2 * k] = points[2 * (n - 1 - k)];
    out[2 * k + 1] = points[2 * (n - 1 - k) + 1];
  }
  return out;
}
std::vector<double> mirroredPoints(const double* points, std::int32_t n) {
  std::vector<double> out(2 * static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    out[2 * k] = -points[2 * k];
    out[2 * k + 1] = points[2 * k + 1];
  }
  return out;
}

// The Euclidean candidates share their distances (docs/design/descriptors.md):
// the mirror image's differences are the exact negations of the contour's x
// differences, so its extent, its table and that table's sum are the
// contour's; the reversed contour's table is the contour's read backwards
// (point j seen from point i is point n - 1 - j seen from n - 1 - i), which
// the definition adds up in that order.
void euclideanCandidates(const double* points, std::int32_t n, const BinTables& tables,
                         CandidateForms forms, double* H) {
  const std::size_t block =
      static_cast<std::size_t>(tables.options.radialBins) * tables.options.angleBins * n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  std::vector<double> quarter;
  const Contour contour = prepareContour(points, n, &quarter);
  std::vector<double> raw(cells);
  euclideanDistances(contour, raw.data());
  double mean = 0;
  std::vector<double> backwards;
  double backwardsMean = 0;
  if (forms.bothDirections) {
    meanDistances(raw.data(), n, &mean, &backwardsMean);
    backwards.assign(raw.rbegin(), raw.rend());
  } else {
    mean = meanDistance(raw.data(), n);
  }
  // Each form's points as the definition takes them: quartered where the
  // contour's are, which commutes with reversing and mirroring exactly.
  const auto formView = [&](const std::vector<double>& formPoints, bool reversed) {
    return ContourView{{formPoints.data(), n, contour.exponent},
                       reversed ? backwards.data() : raw.data(),
                       reversed ? backwardsMean : mean,
                       nullptr};
  };
  const std::vector<double> given(contour.points, contour.points + 2 * static_cast<std::size_t>(n));
  double* out = H;
  histogramFromView(formView(given, false), tables, out);
  out += block;
  if (forms.bothDirections) {
    histogramFromView(formView(reversedPoints(given.data(), n), true), tables, out);
    out += block;
  }
  if (forms.mirror) {
    const std::vector<double> mirrored = mirroredPoints(given.data(), n);
    histogramFromView(formView(mirrored, false), tables, out);
    out += block;
    if (forms.bothDirections) {
      histogramFromView(formView(reversedPoints(mirrored.data(), n), true), tables, out);
    }
  }
}

}  // namespace

void certainPairSectorsLoop(const SectorPass& pass, std::int32_t i, std::int32_t first,
                            std::int32_t last, std::int32_t* fromI, std::int32_t* fromJ) {
  const double* P = pass.points;
  const double xi = P[2 * i], yi = P[2 * i + 1];
  const std::int32_t A = pass.angleBins;
  // Point i seen from j lies half a turn round, A/2 sectors.
  const double turnI = pass.headingTurns[i], halfTurn = A / 2.0;
  for (std::int32_t j = first; j < last; ++j) {
    const double dx = P[2 * j] - xi, dy = P[2 * j + 1] - yi;
    fromI[j] = certainSector(dx, dy, turnI, A, pass.sectorsPerRadian, pass.sectorSlack);
    fromJ[j] = certainSector(dx, dy, pass.headingTurns[j] + halfTurn, A, pass.sectorsPerRadian,
                             pass.sectorSlack);
  }
}

namespace {

constexpr SectorKernels kBaselineSectorKernels{certainPairSectorsLoop};
#if defined(RINGMATCH_HAVE_AVX2)
constexpr SectorKernels kAvx2SectorKernels{certainPairSectorsAvx2};
#endif

}  // namespace

const SectorKernels& sectorKernels(Isa isa) {
  switch (isa) {
#if defined(RINGMATCH_HAVE_AVX2)
    case Isa::kAvx2:
      return kAvx2SectorKernels;
#endif
    default:
      return kBaselineSectorKernels;
  }
}

std::int32_t candidateCount(CandidateForms forms) {
  return (forms.bothDirections ? 2 : 1) * (forms.mirror ? 2 : 1);
}

void logPolarHistogram(const double* points, std::int32_t n, const DescriptorOptions& options,
                       double* H, Isa isa) {
  describeForm(points, n, makeBinTables(options, true, isa), H);
}

void logPolarHistogramPlain(const double* points, std::int32_t n, const DescriptorOptions& options,
                            double* H) {
  describeForm(points, n, makeBinTables(options, false, Isa::kBaseline), H);
}

void candidateHistograms(const double* points, std::int32_t n, const DescriptorOptions& options,
                         CandidateForms forms, double* H, Isa isa) {
  const BinTables tables = makeBinTables(options, true, isa);
  if (!options.innerDistance) {
    euclideanCandidates(points, n, tables, forms, H);
    return;
  }
  const std::size_t block = static_cast<std::size_t>(options.radialBins) * options.angleBins * n;
  double* out = H;
  describeForm(points, n, tables, out);
  out += block;
  if (forms.bothDirections) {
    describeForm(reversedPoints(points, n).data(), n, tables, out);
    out += block;
  }
  if (forms.mirror) {
    const std::vector<double> mirrored = mirroredPoints(points, n);
    describeForm(mirrored.data(), n, tables, out);
    out += block;
    if (forms.bothDirections)
      describeForm(reversedPoints(mirrored.data(), n).data(), n, tables, out);
  }
}

}  // namespace ringmatch
