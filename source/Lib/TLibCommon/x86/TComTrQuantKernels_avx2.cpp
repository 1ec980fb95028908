// AVX2 forms of the 64-point forward DCT-II kernel and of the inverse DST-VII products of
// 8 to 128 points. The DCT-II kernel is the SSE4.1 method with eight lines per vector
// (lane j holds line i + j) instead of four; a call whose computed line count is not a
// multiple of eight goes to the SSE4.1 form whole. The DST-VII products are the SSE4.1
// line-at-a-time form with eight samples per vector. 32-bit products and sums; each
// matches its plain form in TComTrQuantKernels.cpp bit for bit. The smaller forward
// DCT-II kernels and every inverse DCT-II kernel gain less than half again over their
// SSE4.1 forms this way (the 32-bit multiplies and the eight-line transposes dominate),
// so the AVX2 table keeps their SSE4.1 forms.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2. The
// entry points are flattened: the shared even-odd recursion, instantiated here on this
// file's own lane type, is inlined into them and so compiled for AVX2.

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuantKernels.h"
#include "TLibCommon/TComTransformEvenOdd.h"

namespace
{
// A basis-store matrix as 32-bit entries, built once per matrix on first use (after the basis store
// exists), so that each entry broadcasts straight from memory.
template <int N> const int32_t* wideDct2Matrix()
{
  static const std::vector<int32_t> entries = [] {
    const int16_t* T = getTransformMatrix(TRANSFORM_DCT2, N);
    return std::vector<int32_t>(T, T + N * N);
  }();
  return entries.data();
}

template <int N> const int32_t* wideDst7Matrix()
{
  static const std::vector<int32_t> entries = [] {
    const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
    return std::vector<int32_t>(T, T + N * N);
  }();
  return entries.data();
}
}  // namespace

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
#define VEX_AVX2_ENTRY __attribute__((flatten))

template <int N> constexpr int log2Points()
{
  return N == 8 ? 3 : N == 16 ? 4 : N == 32 ? 5 : N == 64 ? 6 : 7;
}

struct Lanes8
{
  __m256i v;
};
inline Lanes8 operator+(Lanes8 a, Lanes8 b) { return { _mm256_add_epi32(a.v, b.v) }; }
inline Lanes8 operator-(Lanes8 a, Lanes8 b) { return { _mm256_sub_epi32(a.v, b.v) }; }

struct BroadcastMatrix8
{
  const int32_t* T;
  Lanes8 mul(int index, Lanes8 a) const { return { _mm256_mullo_epi32(_mm256_set1_epi32(T[index]), a.v) }; }
};

inline __m256i load8(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store8(int32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The 8 x 8 transpose of 32-bit lanes.
inline void transpose8x8(__m256i* r)
{
  __m256i a[8], b[8];
  for (int i = 0; i < 8; i += 2)
  {
    a[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    a[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4)
  {
    b[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);
    b[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);
    b[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);
    b[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);
  }
  for (int i = 0; i < 4; i++)
  {
    r[i] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x20);
    r[i + 4] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x31);
  }
}

// x[n] = sample n of the eight lines of N samples at src (one line after another).
template <int N> inline void loadEightLines(const TCoeff* src, Lanes8* x)
{
  for (int n = 0; n < N; n += 8)
  {
    __m256i r[8];
    for (int j = 0; j < 8; j++)
    {
      r[j] = load8(src + j * N + n);
    }
    transpose8x8(r);
    for (int j = 0; j < 8; j++)
    {
      x[n + j].v = r[j];
    }
  }
}

// The inverse of loadEightLines.
template <int N> inline void storeEightLines(const Lanes8* x, TCoeff* dst)
{
  for (int n = 0; n < N; n += 8)
  {
    __m256i r[8];
    for (int j = 0; j < 8; j++)
    {
      r[j] = x[n + j].v;
    }
    transpose8x8(r);
    for (int j = 0; j < 8; j++)
    {
      store8(dst + j * N + n, r[j]);
    }
  }
}

struct RoundShiftClip
{
  __m256i add, lo, hi;
  __m128i count;
  RoundShiftClip(int shift, TCoeff clipMin, TCoeff clipMax)
    : add(_mm256_set1_epi32(transform::roundingOffset(shift))), lo(_mm256_set1_epi32(clipMin)),
      hi(_mm256_set1_epi32(clipMax)), count(_mm_cvtsi32_si128(shift))
  {
  }
  __m256i shifted(__m256i v) const { return _mm256_sra_epi32(_mm256_add_epi32(v, add), count); }
  __m256i clipped(__m256i v) const { return _mm256_min_epi32(_mm256_max_epi32(shifted(v), lo), hi); }
};

template <int N>
VEX_AVX2_ENTRY void forwardDct2Avx2(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines,
                                    int zeroedOutputs)
{
  const int computedLines = lines - skippedLines;
  if (computedLines % 8 != 0)
  {
    g_trQuantKernelsSse41.forwardDct2[log2Points<N>() - 1](src, dst, shift, lines, skippedLines, zeroedOutputs);
    return;
  }
  const BroadcastMatrix8 matrix{ wideDct2Matrix<N>() };
  const int kEnd = N - zeroedOutputs;
  const RoundShiftClip round(shift, 0, 0);
  for (int i = 0; i < computedLines; i += 8)
  {
    Lanes8 x[N];
    Lanes8 y[N];
    loadEightLines<N>(src + i * N, x);
    transform::forwardEvenOdd<N, 1, N>(x, y, matrix, kEnd);
    for (int k = 0; k < kEnd; k++)
    {
      store8(dst + k * lines + i, round.shifted(y[k].v));
    }
    for (int k = kEnd; k < N; k++)
    {
      store8(dst + k * lines + i, _mm256_setzero_si256());
    }
  }
  clearSkippedForwardLines(dst, N, lines, computedLines);
}

// The SSE4.1 form's line-at-a-time product with eight samples per vector.
template <int N>
VEX_AVX2_ENTRY void inverseDst7Avx2(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines,
                                    int zeroInputs, TCoeff clipMin, TCoeff clipMax)
{
  const int32_t* T = wideDst7Matrix<N>();
  const int kEnd = N - zeroInputs;
  const int computedLines = lines - skippedLines;
  const RoundShiftClip round(shift, clipMin, clipMax);
  // At most eight vectors of sums at a time, so that they stay in registers.
  constexpr int vectors = N / 8 < 8 ? N / 8 : 8;
  for (int i = 0; i < computedLines; i++)
  {
    for (int n0 = 0; n0 < N; n0 += vectors * 8)
    {
      __m256i sum[vectors];
      for (int j = 0; j < vectors; j++)
      {
        sum[j] = _mm256_setzero_si256();
      }
      for (int k = 0; k < kEnd; k++)
      {
        const __m256i c = _mm256_set1_epi32(src[k * lines + i]);
        const int32_t* row = T + k * N + n0;
        for (int j = 0; j < vectors; j++)
        {
          sum[j] = _mm256_add_epi32(sum[j], _mm256_mullo_epi32(load8(row + 8 * j), c));
        }
      }
      for (int j = 0; j < vectors; j++)
      {
        store8(dst + i * N + n0 + 8 * j, round.clipped(sum[j]));
      }
    }
  }
  std::fill(dst + computedLines * N, dst + lines * N, 0);
}
}  // namespace

#pragma GCC pop_options

// Outside the AVX2 target: it only fills the table, on any processor.
void overlayTrQuantKernelsAvx2(TrQuantKernels& k)
{
  k.forwardDct2[5] = forwardDct2Avx2<64>;
  k.inverseDst7[dst7TableIndex(8)] = inverseDst7Avx2<8>;
  k.inverseDst7[dst7TableIndex(16)] = inverseDst7Avx2<16>;
  k.inverseDst7[dst7TableIndex(32)] = inverseDst7Avx2<32>;
  k.inverseDst7[dst7TableIndex(64)] = inverseDst7Avx2<64>;
  k.inverseDst7[dst7TableIndex(128)] = inverseDst7Avx2<128>;
}
