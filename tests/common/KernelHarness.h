#pragma once
// The kernel test harness: a vector form of a kernel is run against its plain form on
// the same seeded random inputs, over every width and height class, with guard bands
// around every buffer, and must give bit-identical output.
//
// Typical use, in a fixture parameterised by the KernelIsa of the form under test:
//   vextest::KernelRng rng;                        // seeds and traces the seed
//   vextest::forEachBlockSize(vextest::evenBlockSides(), vextest::evenBlockSides(), [&](int w, int h) {
//     auto src = vextest::randomGeometryBlock<Pel>(rng, w, h);
//     vextest::fillSamples(src, rng, vextest::SampleFill::Random, 0, 1023);
//     auto dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
//     EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const Table& k, vextest::GuardedBlock<Pel>& d) {
//       k.someKernel(src.data(), src.stride(), d.data(), d.stride(), w, h);
//     }));
//   });

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

namespace vextest
{
// The random source of a kernel test. The seed comes from testSeed() (VEX_TEST_SEED
// replays a failure) and is attached to every failure reported while the generator
// lives, so hold one per test (for example as a fixture member).
class KernelRng
{
public:
  KernelRng() : KernelRng(testSeed()) {}
  explicit KernelRng(uint32_t seed) : m_seed(seed), m_engine(seed), m_trace(__FILE__, __LINE__, seedTrace(seed)) {}
  KernelRng(const KernelRng&) = delete;
  KernelRng& operator=(const KernelRng&) = delete;

  uint32_t seed() const { return m_seed; }

  // Uniform in [lo, hi], both included.
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
  bool oneIn(int n) { return uniform(0, n - 1) == 0; }

  // A value of T with every bit random (any double bit pattern included).
  template <typename T> T bits()
  {
    static_assert(std::is_trivially_copyable<T>::value, "plain data only");
    uint8_t raw[sizeof(T)];
    for (uint8_t& b : raw)
    {
      b = uint8_t(m_engine());
    }
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }

  std::mt19937& engine() { return m_engine; }

private:
  uint32_t m_seed;
  std::mt19937 m_engine;
  ::testing::ScopedTrace m_trace;
};

// A width x height block of T with guard bands: kGuard elements before the first row
// and after the last, plus the stride - width elements at the right end of every row.
// Every guard byte holds the canary kCanary, and guardsIntact() checks that it still
// does. The start of the block may be shifted by lead elements so that kernels meet
// every alignment.
template <typename T> class GuardedBlock
{
public:
  static constexpr int kGuard = 32;
  static constexpr uint8_t kCanary = 0xA5;

  GuardedBlock(int width, int height, int stride, int lead = 0)
    : m_width(width), m_height(height), m_stride(stride), m_front(kGuard + lead),
      m_storage(size_t(m_front) + size_t(stride) * height + kGuard)
  {
    assert(stride >= width && width >= 0 && height >= 0 && lead >= 0);
    std::memset(m_storage.data(), kCanary, m_storage.size() * sizeof(T));
  }

  int width() const { return m_width; }
  int height() const { return m_height; }
  int stride() const { return m_stride; }
  T* data() { return m_storage.data() + m_front; }
  const T* data() const { return m_storage.data() + m_front; }
  T& at(int x, int y) { return data()[size_t(y) * m_stride + x]; }
  const T& at(int x, int y) const { return data()[size_t(y) * m_stride + x]; }

  // Sets every sample of the block (not the guards) to gen(x, y).
  template <typename Gen> void fill(Gen&& gen)
  {
    for (int y = 0; y < m_height; y++)
    {
      for (int x = 0; x < m_width; x++)
      {
        at(x, y) = T(gen(x, y));
      }
    }
  }

  // Copies the samples of a block of the same size, whatever its geometry.
  void copySamplesFrom(const GuardedBlock& other)
  {
    assert(other.m_width == m_width && other.m_height == m_height);
    fill([&](int x, int y) { return other.at(x, y); });
  }

  ::testing::AssertionResult guardsIntact() const
  {
    // Guard regions in elements from the storage start: the front guard, the right
    // guard of every row, and the back guard.
    const size_t rowGuard = size_t(m_stride - m_width);
    ::testing::AssertionResult ok = checkCanary(0, size_t(m_front), "before the block");
    for (int y = 0; ok && y < m_height; y++)
    {
      ok = checkCanary(size_t(m_front) + size_t(y) * m_stride + m_width, rowGuard,
                       ("right of row " + std::to_string(y)).c_str());
    }
    if (ok)
    {
      ok = checkCanary(size_t(m_front) + size_t(m_stride) * m_height, size_t(kGuard), "after the block");
    }
    return ok;
  }

private:
  ::testing::AssertionResult checkCanary(size_t firstElem, size_t numElems, const char* where) const
  {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_storage.data() + firstElem);
    for (size_t i = 0; i < numElems * sizeof(T); i++)
    {
      if (bytes[i] != kCanary)
      {
        return ::testing::AssertionFailure() << "guard band overwritten " << where << ", element "
                                             << i / sizeof(T) << " of the guard, in a " << m_width << "x"
                                             << m_height << " block of stride " << m_stride;
      }
    }
    return ::testing::AssertionSuccess();
  }

  int m_width;
  int m_height;
  int m_stride;
  int m_front;
  std::vector<T> m_storage;
};

// A block with a random stride (0 to 9 elements of right guard) and a random start
// alignment, so that kernels meet neither equal strides nor aligned rows by chance.
template <typename T> GuardedBlock<T> randomGeometryBlock(KernelRng& rng, int width, int height)
{
  return GuardedBlock<T>(width, height, width + rng.uniform(0, 9), rng.uniform(0, 7));
}

// Both blocks hold the same samples bit for bit, and both have intact guards.
template <typename T>
::testing::AssertionResult sameBlock(const GuardedBlock<T>& expected, const GuardedBlock<T>& actual)
{
  if (expected.width() != actual.width() || expected.height() != actual.height())
  {
    return ::testing::AssertionFailure() << "block sizes differ";
  }
  for (int y = 0; y < expected.height(); y++)
  {
    for (int x = 0; x < expected.width(); x++)
    {
      if (std::memcmp(&expected.at(x, y), &actual.at(x, y), sizeof(T)) != 0)
      {
        return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") of a " << expected.width() << "x"
                                             << expected.height() << " block: reference " << +expected.at(x, y)
                                             << ", tested form " << +actual.at(x, y);
      }
    }
  }
  ::testing::AssertionResult guards = expected.guardsIntact();
  if (!guards)
  {
    return ::testing::AssertionFailure() << "reference form: " << guards.message();
  }
  guards = actual.guardsIntact();
  if (!guards)
  {
    return ::testing::AssertionFailure() << "tested form: " << guards.message();
  }
  return ::testing::AssertionSuccess();
}

// Runs run(table, dst) once with the reference table and once with the tested table,
// each on its own copy of dstTemplate (so both start from the same samples), and
// compares the two outputs and their guards.
template <typename T, typename Table, typename Run>
::testing::AssertionResult outputsMatch(const Table& reference, const Table& tested,
                                        const GuardedBlock<T>& dstTemplate, Run&& run)
{
  GuardedBlock<T> expected = dstTemplate;
  GuardedBlock<T> actual = dstTemplate;
  run(reference, expected);
  run(tested, actual);
  return sameBlock(expected, actual);
}

// For kernels that may run in place: run(table, src, dst) runs the reference table
// from src into a separate block and the tested table in place on a copy of src
// (src and dst the same block), and the two outputs and their guards are compared.
template <typename T, typename Table, typename Run>
::testing::AssertionResult inPlaceMatches(KernelRng& rng, const Table& reference, const Table& tested,
                                          const GuardedBlock<T>& src, Run&& run)
{
  GuardedBlock<T> expected = randomGeometryBlock<T>(rng, src.width(), src.height());
  run(reference, src, expected);
  GuardedBlock<T> inPlace = randomGeometryBlock<T>(rng, src.width(), src.height());
  inPlace.copySamplesFrom(src);
  run(tested, inPlace, inPlace);
  ::testing::AssertionResult same = sameBlock(expected, inPlace);
  if (!same)
  {
    return ::testing::AssertionFailure() << "in place: " << same.message();
  }
  return same;
}

// How a block of input samples is filled: uniformly at random, with only the two
// extremes of the range (each sample one or the other at random, which reaches the
// saturating and clipping branches), or with one extreme throughout.
enum class SampleFill
{
  Random,
  Extremes,
  Minimum,
  Maximum
};

inline const std::vector<SampleFill>& allSampleFills()
{
  static const std::vector<SampleFill> fills{ SampleFill::Random, SampleFill::Extremes, SampleFill::Minimum,
                                              SampleFill::Maximum };
  return fills;
}

inline SampleFill randomSampleFill(KernelRng& rng)
{
  return allSampleFills()[size_t(rng.uniform(0, int(allSampleFills().size()) - 1))];
}

inline const char* sampleFillName(SampleFill f)
{
  switch (f)
  {
  case SampleFill::Random: return "random";
  case SampleFill::Extremes: return "extremes";
  case SampleFill::Minimum: return "minimum";
  default: return "maximum";
  }
}

// The largest sample value of a bit depth, 2^bitDepth - 1.
inline int maxSampleValue(int bitDepth)
{
  return (1 << bitDepth) - 1;
}

// Fills the block with values in [lo, hi] as fill says.
template <typename T> void fillSamples(GuardedBlock<T>& block, KernelRng& rng, SampleFill fill, int lo, int hi)
{
  block.fill([&](int, int) {
    switch (fill)
    {
    case SampleFill::Random: return rng.uniform(lo, hi);
    case SampleFill::Extremes: return rng.oneIn(2) ? lo : hi;
    case SampleFill::Minimum: return lo;
    default: return hi;
    }
  });
}

// Fills the block with samples of a bit depth, 0 to 2^bitDepth - 1.
template <typename T> void fillAtBitDepth(GuardedBlock<T>& block, KernelRng& rng, SampleFill fill, int bitDepth)
{
  fillSamples(block, rng, fill, 0, maxSampleValue(bitDepth));
}

// A block of random geometry (randomGeometryBlock) holding values in [lo, hi] as fill says.
template <typename T>
GuardedBlock<T> randomFilledBlock(KernelRng& rng, int width, int height, SampleFill fill, int lo, int hi)
{
  GuardedBlock<T> block = randomGeometryBlock<T>(rng, width, height);
  fillSamples(block, rng, fill, lo, hi);
  return block;
}

// Clipping bounds lo <= hi, both within [0, 2^bitDepth - 1].
inline std::pair<int16_t, int16_t> randomClipBounds(KernelRng& rng, int bitDepth)
{
  const int a = rng.uniform(0, maxSampleValue(bitDepth));
  const int b = rng.uniform(0, maxSampleValue(bitDepth));
  return { int16_t(std::min(a, b)), int16_t(std::max(a, b)) };
}

// Block sides that reach every width and height class of the vector kernels: multiples
// of 8, of 4 but not 8, of 2 but not 4, small and large.
inline const std::vector<int>& evenBlockSides()
{
  static const std::vector<int> sides{ 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 32, 64, 128 };
  return sides;
}

// The same with odd sides, for kernels that accept any size.
inline const std::vector<int>& anyBlockSides()
{
  static const std::vector<int> sides{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 33, 64, 128 };
  return sides;
}

// Calls fn(width, height) for every pair, with the size in the trace of any failure,
// and stops at the first pair that fails so one fault does not report a thousand times.
template <typename Fn> void forEachBlockSize(const std::vector<int>& widths, const std::vector<int>& heights, Fn&& fn)
{
  for (int w : widths)
  {
    for (int h : heights)
    {
      SCOPED_TRACE(::testing::Message() << "block " << w << "x" << h);
      fn(w, h);
      if (::testing::Test::HasFailure())
      {
        return;
      }
    }
  }
}
}  // namespace vextest
