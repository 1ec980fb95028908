#pragma once
// Building blocks of the SSE4.1 element-wise sample kernels: partial loads and stores of
// 8, 4 or 2 samples, and a block walk that hands each row to a step function in the
// widest pieces that fit, leaving an odd last sample to a scalar tail. Unaligned
// accesses throughout; no lane beyond the block is ever stored. Also the 8 x 8 transpose
// of 16-bit lanes that the transform-based distortion and the deblocking filter share.

#include <cstring>
#include <type_traits>

#include <smmintrin.h>

#include "TLibCommon/TypeDef.h"

namespace sse41
{
template <int N> using SampleCount = std::integral_constant<int, N>;

// The N samples at p in the low lanes; the lanes above N are zero.
template <int N> inline __m128i loadSamples(const Pel* p)
{
  static_assert(N == 8 || N == 4 || N == 2, "8, 4 or 2 samples");
  if constexpr (N == 8)
  {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  else if constexpr (N == 4)
  {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
  else
  {
    int32_t pair;
    std::memcpy(&pair, p, sizeof(pair));
    return _mm_cvtsi32_si128(pair);
  }
}

// Stores the N low lanes of v at p.
template <int N> inline void storeSamples(Pel* p, __m128i v)
{
  static_assert(N == 8 || N == 4 || N == 2, "8, 4 or 2 samples");
  if constexpr (N == 8)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  else if constexpr (N == 4)
  {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
  else
  {
    const int32_t pair = _mm_cvtsi128_si32(v);
    std::memcpy(p, &pair, sizeof(pair));
  }
}

// The eight 16-bit lanes of v widened to 32 bits: lanes 0-3 and lanes 4-7.
inline __m128i widenLow(__m128i v)
{
  return _mm_cvtepi16_epi32(v);
}
inline __m128i widenHigh(__m128i v)
{
  return _mm_cvtepi16_epi32(_mm_srli_si128(v, 8));
}

// The eight 16-bit lanes of v clipped to vMin..vMax.
inline __m128i clipSamples(__m128i v, __m128i vMin, __m128i vMax)
{
  return _mm_min_epi16(_mm_max_epi16(v, vMin), vMax);
}

// Clipping to 16-bit bounds lo..hi.
struct ClipRange
{
  __m128i lo;
  __m128i hi;
  ClipRange(Pel minVal, Pel maxVal) : lo(_mm_set1_epi16(minVal)), hi(_mm_set1_epi16(maxVal)) {}

  __m128i operator()(__m128i v) const { return clipSamples(v, lo, hi); }
  // Packs two vectors of four 32-bit values into eight 16-bit lanes with signed
  // saturation, then clips (the bounds lie in 16 bits, so the saturation never changes
  // a clipped value).
  __m128i pack(__m128i lanes0to3, __m128i lanes4to7) const
  {
    return clipSamples(_mm_packs_epi32(lanes0to3, lanes4to7), lo, hi);
  }
};

// Every row y of a width x height block: step(SampleCount<N>(), x, y) for runs of 8
// samples, then one of 4 and one of 2 where the width leaves them, and tail(x, y) for an
// odd last sample.
template <typename Step, typename Tail> inline void walkBlock(int width, int height, Step&& step, Tail&& tail)
{
  const int width8 = width & ~7;
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x < width8; x += 8)
    {
      step(SampleCount<8>(), x, y);
    }
    if (width & 4)
    {
      step(SampleCount<4>(), x, y);
      x += 4;
    }
    if (width & 2)
    {
      step(SampleCount<2>(), x, y);
      x += 2;
    }
    if (width & 1)
    {
      tail(x, y);
    }
  }
}

// An element-wise kernel over two source blocks (a and b may be the same block, and dst
// may be either of them): dst = op(a, b) on vectors of samples, scalarOp(a, b) on an odd
// last sample. The lanes of a vector beyond the block are zero and never stored.
template <typename VectorOp, typename ScalarOp>
inline void mapBlocks(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                      int height, VectorOp&& op, ScalarOp&& scalarOp)
{
  walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      const __m128i va = loadSamples<N>(a + y * strideA + x);
      const __m128i vb = loadSamples<N>(b + y * strideB + x);
      storeSamples<N>(dst + y * dstStride + x, op(va, vb));
    },
    [&](int x, int y) { dst[y * dstStride + x] = scalarOp(a[y * strideA + x], b[y * strideB + x]); });
}
// Register k becomes column k (lane i = element k of the old register i).
inline void transpose8x8(__m128i* r)
{
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
  const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
  const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
  const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
  const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
  const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
  const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
  const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
  const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace sse41
