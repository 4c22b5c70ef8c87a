// The certified bins of logPolarHistogram against the definition's chain of
// library calls for every bin (logPolarHistogramPlain), bit for bit; and the
// candidates, whose Euclidean forms share one table of distances, against
// each form described on its own. On random contours, on contours whose
// points lie on the bins' edges (regular polygons: bearings at sector edges;
// points on a grid: ties, twins, runs on a line) and at the ends of the
// range of doubles, over a table of options, on every instruction set; and
// the certified sectors pass of each set against the baseline's on random,
// tied, signed-zero, subnormal and huge or tiny differences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "describe/log_polar_histogram.h"
#include "describe/sector_kernels.h"
#include "dispatch/isa.h"

namespace {

using ringmatch::CandidateForms;
using ringmatch::DescriptorOptions;
using ringmatch::Isa;

struct NamedContour {
  std::string name;
  std::vector<double> points;  // 2-by-n, column-major
};

std::vector<double> regularPolygon(int n, double phase) {
  std::vector<double> points;
  for (int k = 0; k < n; ++k) {
    const double angle = 2 * 3.14159265358979323846 * k / n + phase;
    points.push_back(std::cos(angle));
    points.push_back(std::sin(angle));
  }
  return points;
}

std::vector<NamedContour> contours() {
  std::vector<NamedContour> out;
  std::mt19937_64 random(20270104);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int n : {3, 5, 17, 64}) {
    std::vector<double> points(2 * n);
    for (double& v : points) v = unit(random);
    out.push_back({"random " + std::to_string(n), points});
  }
  for (int n : {4, 6, 8, 12, 24, 36}) {
    out.push_back({"polygon " + std::to_string(n), regularPolygon(n, 0)});
  }
  out.push_back({"rectangle", {0, 0, 2, 0, 2, 1, 0, 1}});
  // Points on a grid of quarters: ties of distances and of directions, twin
  // points, runs on a line.
  std::uniform_int_distribution<int> quarter(-4, 4);
  for (int n : {6, 20, 40}) {
    std::vector<double> points(2 * n);
    for (double& v : points) v = quarter(random) / 4.0;
    points[0] = 0, points[1] = 0, points[2] = 1, points[3] = 1;  // never all equal
    out.push_back({"grid " + std::to_string(n), points});
  }
  out.push_back({"line", {0, 0, 1, 0, 2, 0, 3, 0, 2, 0, 1, 0}});
  out.push_back({"consecutive twins", {0, 0, 1, 0, 1, 0, 1, 0, 2, 1, 2, 1, 0, 1, 0, 1}});
  // The ends of the range: subnormal coordinates, differences that overflow
  // (quartered), a cluster of 2^-600 of the extent.
  std::vector<double> coarse = regularPolygon(12, 0.3);
  for (double& v : coarse) v = std::round(64 * v) / 64;
  std::vector<double> tiny = coarse, huge = coarse, cluster = coarse;
  for (double& v : tiny) v = std::ldexp(v, -1060);
  for (double& v : huge) v = std::ldexp(v, 1023);
  for (int k = 1; k <= 4; ++k) {
    cluster.push_back(std::ldexp(k, -600));
    cluster.push_back(std::ldexp(k % 3 + 1, -601));
  }
  for (double& v : cluster) v = std::ldexp(v, 900);
  out.push_back({"subnormal", tiny});
  out.push_back({"overflowing", huge});
  out.push_back({"cluster", cluster});
  out.push_back({"extremes", {1e308, 0, -1e308, 1e-300, 0, 1e308}});
  // Point 1 heads just past -pi and sees point 3 at pi: bearings a hair
  // below 2*pi, where the host's mod gives 0 by its epsilon rule or not.
  for (double tilt : {1e-15, 5e-15, 1e-14, 3e-14, 1e-13}) {
    out.push_back({"tilt " + std::to_string(tilt), {1, tilt, 0.5, 0, 0, 0, -1, 0, 0, 1}});
  }
  return out;
}

struct NamedOptions {
  std::string name;
  DescriptorOptions options;
};

std::vector<NamedOptions> optionTable() {
  const auto make = [](std::int32_t R, std::int32_t A, double inner, double outer) {
    DescriptorOptions options;
    options.radialBins = R;
    options.angleBins = A;
    options.innerEdge = inner;
    options.outerEdge = outer;
    return options;
  };
  std::vector<NamedOptions> hard = {
      {"defaults", make(5, 12, 0.125, 2)},
      {"3x8 [0.3 1.7]", make(3, 8, 0.3, 1.7)},
      {"1x1", make(1, 1, 0.125, 2)},
      {"2x2", make(2, 2, 0.125, 2)},
      {"2x4 [1 1.2]", make(2, 4, 1, 1.2)},
      {"7x24 [1/3 3]", make(7, 24, 1.0 / 3, 3)},
      {"5x12 [1e-300 1e300]", make(5, 12, 1e-300, 1e300)},
      {"5x12 barely apart", make(5, 12, 0.5, 0.5 + 0x1p-52)},
      {"4100x1", make(4100, 1, 0.125, 2)},
      {"1x4100", make(1, 4100, 0.125, 2)},
  };
  std::vector<NamedOptions> all;
  for (bool inner : {false, true}) {
    for (bool soft : {false, true}) {
      for (NamedOptions entry : hard) {
        entry.options.innerDistance = inner;
        entry.options.softBins = soft;
        entry.name += std::string(inner ? " inner" : "") + (soft ? " soft" : "");
        all.push_back(entry);
      }
    }
  }
  return all;
}

std::size_t binsOf(const DescriptorOptions& options) {
  return static_cast<std::size_t>(options.radialBins) * options.angleBins;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Descriptors, CertifiedBinsAreTheDefinitions) {
  for (const NamedOptions& entry : optionTable()) {
    for (const NamedContour& contour : contours()) {
      const std::int32_t n = static_cast<std::int32_t>(contour.points.size() / 2);
      if (entry.options.innerDistance && binsOf(entry.options) > 1000 && n > 20) continue;
      std::vector<double> certified(binsOf(entry.options) * n), plain(certified.size());
      ringmatch::logPolarHistogramPlain(contour.points.data(), n, entry.options, plain.data());
      for (const Isa isa : ringmatch::kIsas) {
        if (!ringmatch::isaSupported(isa)) continue;
        ringmatch::logPolarHistogram(contour.points.data(), n, entry.options, certified.data(),
                                     isa);
        EXPECT_TRUE(sameBits(certified, plain))
            << entry.name << ", " << contour.name << ", " << ringmatch::isaName(isa);
      }
      // Each column sums to 1 (whole counts, or shares of 1).
      for (std::int32_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t b = 0; b < binsOf(entry.options); ++b) {
          sum += certified[i * binsOf(entry.options) + b];
        }
        ASSERT_NEAR(sum, 1.0, 1e-9) << entry.name << ", " << contour.name << ", column " << i;
      }
    }
  }
}

TEST(Descriptors, CandidatesAreEachFormDescribedAlone) {
  for (const NamedOptions& entry : optionTable()) {
    if (binsOf(entry.options) > 1000) continue;
    for (const NamedContour& contour : contours()) {
      const std::int32_t n = static_cast<std::int32_t>(contour.points.size() / 2);
      const std::vector<double>& P = contour.points;
      std::vector<double> reversed, mirrored, mirroredReversed;
      for (std::int32_t k = 0; k < n; ++k) {
        reversed.push_back(P[2 * (n - 1 - k)]);
        reversed.push_back(P[2 * (n - 1 - k) + 1]);
        mirrored.push_back(-P[2 * k]);
        mirrored.push_back(P[2 * k + 1]);
      }
      for (std::int32_t k = 0; k < n; ++k) {
        mirroredReversed.push_back(mirrored[2 * (n - 1 - k)]);
        mirroredReversed.push_back(mirrored[2 * (n - 1 - k) + 1]);
      }
      const std::size_t block = binsOf(entry.options) * n;
      std::vector<double> expected;
      const std::vector<double>* forms[] = {&P, &reversed, &mirrored, &mirroredReversed};
      for (const std::vector<double>* form : forms) {
        std::vector<double> alone(block);
        ringmatch::logPolarHistogramPlain(form->data(), n, entry.options, alone.data());
        expected.insert(expected.end(), alone.begin(), alone.end());
      }
      std::vector<double> firstAndMirror(expected.begin(), expected.begin() + block);
      firstAndMirror.insert(firstAndMirror.end(), expected.begin() + 2 * block,
                            expected.begin() + 3 * block);
      for (const Isa isa : ringmatch::kIsas) {
        if (!ringmatch::isaSupported(isa)) continue;
        const std::string where = entry.name + ", " + contour.name + ", " + ringmatch::isaName(isa);
        std::vector<double> all(4 * block);
        ringmatch::candidateHistograms(P.data(), n, entry.options, CandidateForms{true, true},
                                       all.data(), isa);
        EXPECT_TRUE(sameBits(all, expected)) << where;
        // Fewer forms: the first blocks, in order (forward, then mirrored).
        std::vector<double> some(2 * block);
        ringmatch::candidateHistograms(P.data(), n, entry.options, CandidateForms{false, true},
                                       some.data(), isa);
        EXPECT_TRUE(sameBits(some, firstAndMirror)) << where;
      }
    }
  }
}

// The rough angle's formula (Abramowitz and Stegun 4.4.49, as evaluated in
// describe/log_polar_histogram.cpp; with its coefficients rounded as
// printed it is within 1.15e-5 of atan, not quite the 1e-5 stated) on a grid
// of 10^6 steps of [0, 1]; between grid points the error moves by at most
// 4.7 * 0.5e-6 (its derivative is below |p'| + 1 <= 4.7), so it stays within
// the 2e-5 the certified sectors allow.
TEST(Descriptors, RoughAngleFormulaWithinItsBound) {
  double worst = 0;
  for (int k = 0; k <= 1000000; ++k) {
    const double t = k / 1e6, t2 = t * t;
    const double p =
        ((((0.0208351 * t2 - 0.0851330) * t2 + 0.1801410) * t2 - 0.3302995) * t2 + 0.9998660) * t;
    worst = std::max(worst, std::fabs(p - std::atan(t)));
  }
  EXPECT_LE(worst, 1.2e-5);
  EXPECT_LT(worst + 4.7 * 0.5e-6, 2e-5);
}

// The certified sectors pass of each instruction set gives the baseline's
// sectors, certified or not, for every pair: point 0 against points whose
// differences from it are random, exactly on sector edges (multiples of
// 15 and 22.5 degrees, where the certificate must refuse), signed zeros,
// subnormal, and huge or tiny; with headings random and on edges, and a few
// counts of sectors. Runs of pairs of every length, so that the vector
// loops and their tails both run.
TEST(Descriptors, SectorPassesAgreeAcrossInstructionSets) {
  std::mt19937_64 random(20270105);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double pi = 3.14159265358979323846;
  std::vector<std::pair<std::string, std::vector<double>>> differences;
  std::vector<double> values(2 * 64);
  for (double& v : values) v = unit(random);
  differences.push_back({"random", values});
  values.clear();
  for (int k = 0; k < 48; ++k) {
    const double angle = k * pi / 24;
    values.push_back(std::cos(angle));
    values.push_back(std::sin(angle));
  }
  for (const double v : {0.0, 1.0, -1.0, 0.5, -0.5}) {
    for (const double w : {0.0, 1.0, -1.0, 0.5, -0.5}) values.insert(values.end(), {v, w});
  }
  differences.push_back({"edges and ties", values});
  values.clear();
  for (const double v : {0.0, -0.0}) {
    for (const double w : {0.0, -0.0, 1.0, -1.0}) values.insert(values.end(), {v, w, w, v});
  }
  differences.push_back({"signed zeros", values});
  for (const int exponent : {-1074, -1060, -1030, -600, 600, 1000}) {
    values.clear();
    for (int k = 0; k < 40; ++k) {
      values.push_back(std::ldexp(std::round(8 * unit(random)), exponent));
      values.push_back(std::ldexp(std::round(8 * unit(random)), exponent));
    }
    differences.push_back({"2^" + std::to_string(exponent), values});
  }
  for (const std::int32_t A : {2, 3, 8, 12, 24, 4096}) {
    for (const auto& entry : differences) {
      // Point 0 at the origin (so that each difference is a point's
      // coordinates exactly), then the points.
      std::vector<double> points = {0, 0};
      points.insert(points.end(), entry.second.begin(), entry.second.end());
      const std::int32_t n = static_cast<std::int32_t>(points.size() / 2);
      std::vector<double> turns(n);
      for (std::int32_t k = 0; k < n; ++k) {
        turns[k] = k % 3 ? unit(random) * A / 2 : std::round(unit(random) * A / 2);
      }
      const double sectorsPerRadian = A / (2 * pi);
      const ringmatch::SectorPass pass{points.data(), turns.data(), A, sectorsPerRadian,
                                       A * (2e-5 / (2 * pi) + 1e-11)};
      for (std::int32_t first = 1; first <= 5; ++first) {
        std::vector<std::int32_t> expectedI(n, -1), expectedJ(n, -1);
        ringmatch::sectorKernels(Isa::kBaseline)
            .pairSectors(pass, 0, first, n, expectedI.data(), expectedJ.data());
        for (const Isa isa : ringmatch::kIsas) {
          if (!ringmatch::isaSupported(isa)) continue;
          std::vector<std::int32_t> fromI(n, -1), fromJ(n, -1);
          ringmatch::sectorKernels(isa).pairSectors(pass, 0, first, n, fromI.data(), fromJ.data());
          EXPECT_EQ(fromI, expectedI)
              << entry.first << ", " << A << ", " << first << ", " << ringmatch::isaName(isa);
          EXPECT_EQ(fromJ, expectedJ)
              << entry.first << ", " << A << ", " << first << ", " << ringmatch::isaName(isa);
        }
      }
    }
  }
}

}  // namespace
