// SSE4.1 forms of the transform and quantisation kernels; each matches its plain form in
// TComTrQuantKernels.cpp bit for bit.

#include "TLibCommon/TComTrQuantKernels.h"

#include <cstdint>
#include <vector>

#include <smmintrin.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTransformEvenOdd.h"

namespace
{
inline __m128i loadRow4(const int16_t* p) { return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// ---- DCT-II and inverse DST-VII, four lines per vector (lane j holds line i + j) ----

struct Lanes4
{
  __m128i v;
};
inline Lanes4 operator+(Lanes4 a, Lanes4 b) { return { _mm_add_epi32(a.v, b.v) }; }
inline Lanes4 operator-(Lanes4 a, Lanes4 b) { return { _mm_sub_epi32(a.v, b.v) }; }
inline Lanes4 mulCoef(int16_t t, Lanes4 a) { return { _mm_mullo_epi32(_mm_set1_epi32(t), a.v) }; }

// A matrix whose entries are held broadcast to four lanes, built once per matrix on first
// use (after the basis store exists), so a multiply needs no shuffle.
struct BroadcastMatrix
{
  const Lanes4* entries;
  Lanes4 mul(int index, Lanes4 a) const { return { _mm_mullo_epi32(entries[index].v, a.v) }; }
};

template <int N, bool compact> BroadcastMatrix broadcastDct2Matrix()
{
  static const std::vector<Lanes4> entries = [] {
    const int16_t* T = transform::dct2Matrix<N, compact>();
    std::vector<Lanes4> b(N * N);
    for (int i = 0; i < N * N; i++)
    {
      b[i].v = _mm_set1_epi32(T[i]);
    }
    return b;
  }();
  return { entries.data() };
}

// The same for the DST-VII matrix of the basis store.
template <int N> BroadcastMatrix broadcastDst7Matrix()
{
  static const std::vector<Lanes4> entries = [] {
    const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
    std::vector<Lanes4> b(N * N);
    for (int i = 0; i < N * N; i++)
    {
      b[i].v = _mm_set1_epi32(T[i]);
    }
    return b;
  }();
  return { entries.data() };
}

inline void transpose4x4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
  const __m128i t0 = _mm_unpacklo_epi32(a, b);
  const __m128i t1 = _mm_unpacklo_epi32(c, d);
  const __m128i t2 = _mm_unpackhi_epi32(a, b);
  const __m128i t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// x[n] = sample n of the four lines of N samples at src (one line after another).
template <int N> inline void loadFourLines(const TCoeff* src, Lanes4* x)
{
  if constexpr (N == 2)
  {
    const __m128i a = _mm_shuffle_epi32(load4(src), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i b = _mm_shuffle_epi32(load4(src + 4), _MM_SHUFFLE(3, 1, 2, 0));
    x[0].v = _mm_unpacklo_epi64(a, b);
    x[1].v = _mm_unpackhi_epi64(a, b);
  }
  else
  {
    for (int n = 0; n < N; n += 4)
    {
      __m128i a = load4(src + n), b = load4(src + N + n), c = load4(src + 2 * N + n), d = load4(src + 3 * N + n);
      transpose4x4(a, b, c, d);
      x[n].v = a;
      x[n + 1].v = b;
      x[n + 2].v = c;
      x[n + 3].v = d;
    }
  }
}

// The inverse of loadFourLines.
template <int N> inline void storeFourLines(Lanes4* x, TCoeff* dst)
{
  if constexpr (N == 2)
  {
    store4(dst, _mm_unpacklo_epi32(x[0].v, x[1].v));
    store4(dst + 4, _mm_unpackhi_epi32(x[0].v, x[1].v));
  }
  else
  {
    for (int n = 0; n < N; n += 4)
    {
      __m128i a = x[n].v, b = x[n + 1].v, c = x[n + 2].v, d = x[n + 3].v;
      transpose4x4(a, b, c, d);
      store4(dst + n, a);
      store4(dst + N + n, b);
      store4(dst + 2 * N + n, c);
      store4(dst + 3 * N + n, d);
    }
  }
}

struct RoundShiftClip
{
  __m128i add, count, lo, hi;
  RoundShiftClip(int shift, TCoeff clipMin, TCoeff clipMax)
    : add(_mm_set1_epi32(transform::roundingOffset(shift))), count(_mm_cvtsi32_si128(shift)),
      lo(_mm_set1_epi32(clipMin)), hi(_mm_set1_epi32(clipMax))
  {
  }
  __m128i shifted(__m128i v) const { return _mm_sra_epi32(_mm_add_epi32(v, add), count); }
  __m128i clipped(__m128i v) const { return _mm_min_epi32(_mm_max_epi32(shifted(v), lo), hi); }
};

// Forward over four lines: product(x, y) forms the unrounded outputs k < kEnd of the four
// lines whose samples are in x; tail(i) computes line i alone (the last lines of a count
// that is not a multiple of four).
template <int N, typename Product, typename Tail>
void forwardFourLinesSse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int kEnd,
                           Product product, Tail tail)
{
  const int computedLines = lines - skippedLines;
  const RoundShiftClip round(shift, 0, 0);
  int i = 0;
  for (; i + 4 <= computedLines; i += 4)
  {
    Lanes4 x[N];
    Lanes4 y[N];
    loadFourLines<N>(src + i * N, x);
    product(x, y);
    for (int k = 0; k < kEnd; k++)
    {
      store4(dst + k * lines + i, round.shifted(y[k].v));
    }
    for (int k = kEnd; k < N; k++)
    {
      store4(dst + k * lines + i, _mm_setzero_si128());
    }
  }
  for (; i < computedLines; i++)
  {
    tail(i);
  }
  clearSkippedForwardLines(dst, N, lines, computedLines);
}

// The DCT-II entry points are flattened: the even-odd recursion inlined whole keeps its
// lanes in registers, whatever the inliner's budget for this file decides.
template <int N, bool compact>
__attribute__((flatten)) void forwardDct2Sse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  const int16_t* T = transform::dct2Matrix<N, compact>();
  const BroadcastMatrix matrix = broadcastDct2Matrix<N, compact>();
  const int kEnd = N - zeroedOutputs;
  forwardFourLinesSse41<N>(
    src, dst, shift, lines, skippedLines, kEnd,
    [&](const Lanes4* x, Lanes4* y) { transform::forwardEvenOdd<N, 1, N>(x, y, matrix, kEnd); },
    [&](int i) { transform::forwardDct2Line<N>(T, src + i * N, dst + i, lines, shift, kEnd); });
}

// Inverse over four lines: the coefficients k < kEnd of lines i..i+3 are contiguous in the
// transposed input; product(y, x) forms the N unrounded samples of each line.
template <int N, typename Product>
void inverseFourLinesSse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int kEnd,
                           TCoeff clipMin, TCoeff clipMax, Product product,
                           void (*lineKernel)(const int16_t*, const TCoeff*, int, TCoeff*, int, int, TCoeff, TCoeff),
                           const int16_t* T)
{
  const int computedLines = lines - skippedLines;
  const RoundShiftClip round(shift, clipMin, clipMax);
  int i = 0;
  for (; i + 4 <= computedLines; i += 4)
  {
    Lanes4 y[N];
    y[0].v = _mm_setzero_si128();  // as in the line form
    for (int k = 0; k < kEnd; k++)
    {
      y[k].v = load4(src + k * lines + i);
    }
    Lanes4 x[N];
    product(y, x);
    for (int n = 0; n < N; n++)
    {
      x[n].v = round.clipped(x[n].v);
    }
    storeFourLines<N>(x, dst + i * N);
  }
  for (; i < computedLines; i++)
  {
    lineKernel(T, src + i, lines, dst + i * N, shift, kEnd, clipMin, clipMax);
  }
  std::fill(dst + computedLines * N, dst + lines * N, 0);
}

template <int N, bool compact>
__attribute__((flatten)) void inverseDct2Sse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                      TCoeff clipMin, TCoeff clipMax)
{
  const int16_t* T = transform::dct2Matrix<N, compact>();
  const BroadcastMatrix matrix = broadcastDct2Matrix<N, compact>();
  const int kEnd = N - zeroInputs;
  inverseFourLinesSse41<N>(
    src, dst, shift, lines, skippedLines, kEnd, clipMin, clipMax,
    [&](const Lanes4* y, Lanes4* x) { transform::inverseEvenOdd<N, 1, N>(y, x, matrix, kEnd); },
    transform::inverseDct2Line<N>, T);
}

// A basis-store DST-VII matrix as 32-bit entries, built once per matrix on first use.
template <int N> const int32_t* wideDst7Matrix()
{
  static const std::vector<int32_t> entries = [] {
    const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
    return std::vector<int32_t>(T, T + N * N);
  }();
  return entries.data();
}

// Inverse DST-VII matrix product one line at a time with the N samples of the line in
// lanes: each coefficient k < kEnd, broadcast, scales row k of the matrix into the sums.
// The samples are written in line order, so no transpose is needed.
template <int N>
void inverseDst7Sse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                      TCoeff clipMin, TCoeff clipMax)
{
  const int32_t* T = wideDst7Matrix<N>();
  const int kEnd = N - zeroInputs;
  const int computedLines = lines - skippedLines;
  const RoundShiftClip round(shift, clipMin, clipMax);
  // At most eight vectors of sums at a time, so that they stay in registers.
  constexpr int vectors = N / 4 < 8 ? N / 4 : 8;
  for (int i = 0; i < computedLines; i++)
  {
    for (int n0 = 0; n0 < N; n0 += vectors * 4)
    {
      __m128i sum[vectors];
      for (int j = 0; j < vectors; j++)
      {
        sum[j] = _mm_setzero_si128();
      }
      for (int k = 0; k < kEnd; k++)
      {
        const __m128i c = _mm_set1_epi32(src[k * lines + i]);
        const int32_t* row = T + k * N + n0;
        for (int j = 0; j < vectors; j++)
        {
          sum[j] = _mm_add_epi32(sum[j], _mm_mullo_epi32(load4(row + 4 * j), c));
        }
      }
      for (int j = 0; j < vectors; j++)
      {
        store4(dst + i * N + n0 + 4 * j, round.clipped(sum[j]));
      }
    }
  }
  std::fill(dst + computedLines * N, dst + lines * N, 0);
}

inline Lanes4 mulLanes(TCoeff k, Lanes4 a) { return { _mm_mullo_epi32(_mm_set1_epi32(k), a.v) }; }

// The 4-point DST-VII in its fast form and the 8-point matrix product, four lines per
// vector (lane j holds line i + j); the remaining lines one at a time. As in the plain
// forms, the 4-point kernel computes every output whatever zeroedOutputs says.
template <int N>
void forwardDst7SmallSse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  static_assert(N == 4 || N == 8, "4 and 8 points");
  const Dst7Fast4Coefficients fast;
  const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
  const int kEnd = N == 4 ? 4 : N - zeroedOutputs;
  const TCoeff add = transform::roundingOffset(shift);
  forwardFourLinesSse41<N>(
    src, dst, shift, lines, skippedLines, kEnd,
    [&](const Lanes4* x, Lanes4* y) {
      if constexpr (N == 4)
      {
        forwardDst7Fast4(x, y, fast, mulLanes);
      }
      else
      {
        const BroadcastMatrix matrix = broadcastDst7Matrix<N>();
        for (int k = 0; k < kEnd; k++)
        {
          Lanes4 sum = matrix.mul(k * N, x[0]);
          for (int n = 1; n < N; n++)
          {
            sum = sum + matrix.mul(k * N + n, x[n]);
          }
          y[k] = sum;
        }
      }
    },
    [&](int i) {
      const TCoeff* x = src + i * N;
      TCoeff y[N];
      if constexpr (N == 4)
      {
        forwardDst7Fast4(x, y, fast, [](TCoeff k, TCoeff v) { return k * v; });
      }
      else
      {
        for (int k = 0; k < kEnd; k++)
        {
          TCoeff sum = 0;
          for (int n = 0; n < N; n++)
          {
            sum += T[k * N + n] * x[n];
          }
          y[k] = sum;
        }
      }
      for (int k = 0; k < kEnd; k++)
      {
        dst[k * lines + i] = (y[k] + add) >> shift;
      }
      for (int k = kEnd; k < N; k++)
      {
        dst[k * lines + i] = 0;
      }
    });
}

// The inverse 4-point DST-VII in its fast form, four lines per vector; the remaining lines
// take the matrix product, which equals it.
void inverseDst7Fast4Sse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int,
                           TCoeff clipMin, TCoeff clipMax)
{
  const Dst7Fast4Coefficients fast;
  inverseFourLinesSse41<4>(
    src, dst, shift, lines, skippedLines, 4, clipMin, clipMax,
    [&](const Lanes4* y, Lanes4* x) { inverseDst7Fast4(y, x, fast, mulLanes); }, transform::inverseDst7Line<4>,
    getTransformMatrix(TRANSFORM_DST7, 4));
}

// Forward DST-VII matrix product, four basis rows at a time: each row's dot product is
// accumulated in four 32-bit lanes and the four rows are reduced together.
template <int N>
void forwardDst7Sse41(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  static_assert(N >= 16 && N % 4 == 0, "16 points and more");
  const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
  const int kEnd = N - zeroedOutputs;
  const int computedLines = lines - skippedLines;
  const __m128i add = _mm_set1_epi32(1 << (shift - 1));
  const __m128i count = _mm_cvtsi32_si128(shift);
  for (int i = 0; i < computedLines; i++)
  {
    const TCoeff* x = src + i * N;
    int k = 0;
    for (; k + 4 <= kEnd; k += 4)
    {
      __m128i acc[4];
      for (int r = 0; r < 4; r++)
      {
        const int16_t* row = T + (k + r) * N;
        __m128i a = _mm_setzero_si128();
        for (int n = 0; n < N; n += 4)
        {
          a = _mm_add_epi32(a, _mm_mullo_epi32(loadRow4(row + n), load4(x + n)));
        }
        acc[r] = a;
      }
      const __m128i sums = _mm_hadd_epi32(_mm_hadd_epi32(acc[0], acc[1]), _mm_hadd_epi32(acc[2], acc[3]));
      alignas(16) int32_t out[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_sra_epi32(_mm_add_epi32(sums, add), count));
      for (int r = 0; r < 4; r++)
      {
        dst[(k + r) * lines + i] = out[r];
      }
    }
    for (; k < kEnd; k++)
    {
      const int16_t* row = T + k * N;
      __m128i a = _mm_setzero_si128();
      for (int n = 0; n < N; n += 4)
      {
        a = _mm_add_epi32(a, _mm_mullo_epi32(loadRow4(row + n), load4(x + n)));
      }
      a = _mm_hadd_epi32(a, a);
      a = _mm_hadd_epi32(a, a);
      dst[k * lines + i] = _mm_cvtsi128_si32(_mm_sra_epi32(_mm_add_epi32(a, add), count));
    }
    for (; k < N; k++)
    {
      dst[k * lines + i] = 0;
    }
  }
  clearSkippedForwardLines(dst, N, lines, computedLines);
}

// Four dequantised coefficients: factor * level * scale and the shift in 64-bit lanes,
// saturated to 32 bits and clipped to [outMin, outMax]. The arithmetic right shift of a
// 64-bit lane is a logical shift of the value with its sign bits inverted.
template <bool rightShift> struct Dequant4
{
  __m128i factor, inMin, inMax, outMin, outMax, add, count;

  Dequant4(int shift, int f, TCoeff inLo, TCoeff inHi, TCoeff outLo, TCoeff outHi)
    : factor(_mm_set1_epi32(f)), inMin(_mm_set1_epi32(inLo)), inMax(_mm_set1_epi32(inHi)),
      outMin(_mm_set1_epi32(outLo)), outMax(_mm_set1_epi32(outHi)),
      add(_mm_set1_epi64x(rightShift ? int64_t(1) << (shift - 1) : 0)), count(_mm_cvtsi32_si128(shift))
  {
  }

  inline __m128i shift64(__m128i v) const
  {
    if constexpr (rightShift)
    {
      v = _mm_add_epi64(v, add);
      const __m128i sign = _mm_shuffle_epi32(_mm_srai_epi32(v, 31), _MM_SHUFFLE(3, 3, 1, 1));
      return _mm_xor_si128(_mm_srl_epi64(_mm_xor_si128(v, sign), count), sign);
    }
    else
    {
      return _mm_sll_epi64(v, count);
    }
  }

  inline __m128i operator()(__m128i level, __m128i scale) const
  {
    // |clipped level| * 181 stays below 2^31 for every dynamic range the codec allows.
    const __m128i scaledLevel = _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(level, inMin), inMax), factor);
    const __m128i even = shift64(_mm_mul_epi32(scaledLevel, scale));
    const __m128i odd = shift64(_mm_mul_epi32(_mm_srli_epi64(scaledLevel, 32), _mm_srli_epi64(scale, 32)));
    const __m128i lo = _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
    const __m128i hi = _mm_blend_epi16(_mm_srli_epi64(even, 32), odd, 0xCC);
    const __m128i fits = _mm_cmpeq_epi32(hi, _mm_srai_epi32(lo, 31));
    const __m128i saturated = _mm_xor_si128(_mm_srai_epi32(hi, 31), _mm_set1_epi32(0x7FFFFFFF));
    const __m128i v = _mm_blendv_epi8(saturated, lo, fits);
    return _mm_min_epi32(_mm_max_epi32(v, outMin), outMax);
  }
};

// The row walk of the dequantisers: four(in, y, x) gives the outputs x .. x + 3 of row y
// from the levels at in (it may read unused levels of the row), one(level, y, x) the
// output x; outside the used rows and columns the outputs are 0.
template <typename Four, typename One>
inline void dequantiseRows(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                           TCoeff* dst, int dstStride, Four four, One one)
{
  const int usedCols = width - zeroCols;
  const int usedRows = height - zeroRows;
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < height; y++)
  {
    TCoeff* out = dst + y * dstStride;
    int x = 0;
    if (y < usedRows)
    {
      const TCoeff* in = src + y * srcStride;
      for (; x + 8 <= usedCols; x += 8)
      {
        store4(out + x, four(in + x, y, x));
        store4(out + x + 4, four(in + x + 4, y, x + 4));
      }
      for (; x + 4 <= usedCols; x += 4)
      {
        store4(out + x, four(in + x, y, x));
      }
      if (x < usedCols && x + 4 <= width)
      {
        // The last used columns in one step, the unused lanes set to 0.
        const __m128i used = _mm_cmpgt_epi32(_mm_set1_epi32(usedCols - x), _mm_setr_epi32(0, 1, 2, 3));
        store4(out + x, _mm_and_si128(four(in + x, y, x), used));
        x += 4;
      }
      for (; x < usedCols; x++)
      {
        out[x] = one(in[x], y, x);
      }
    }
    for (; x + 4 <= width; x += 4)
    {
      store4(out + x, zero);
    }
    for (; x < width; x++)
    {
      out[x] = 0;
    }
  }
}

template <bool rightShift>
void dequantiseScaledSse41(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                           TCoeff* dst, int dstStride, const int32_t* scales, int shift, int factor, TCoeff inMin,
                           TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  const Dequant4<rightShift> dequant(shift, factor, inMin, inMax, outMin, outMax);
  dequantiseRows(
    width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
    [&](const TCoeff* in, int y, int x) { return dequant(load4(in), load4(scales + y * width + x)); },
    [&](TCoeff level, int y, int x) {
      return dequantiseValue(level, scales[y * width + x], factor, rightShift ? shift : -shift, inMin, inMax, outMin,
                             outMax);
    });
}

// Without scaling lists the product of a clipped level usually fits 32 bits (always at
// a dynamic range of 15 bits); then the dequantiser runs in 32-bit lanes, else in the
// 64-bit lanes of Dequant4.
template <bool rightShift>
void dequantiseFlatWideSse41(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                             TCoeff* dst, int dstStride, int32_t scale, int shift, int factor, TCoeff inMin,
                             TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  const Dequant4<rightShift> dequant(shift, factor, inMin, inMax, outMin, outMax);
  const __m128i vScale = _mm_set1_epi32(scale);
  dequantiseRows(
    width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
    [&](const TCoeff* in, int, int) { return dequant(load4(in), vScale); },
    [&](TCoeff level, int, int) {
      return dequantiseValue(level, scale, factor, rightShift ? shift : -shift, inMin, inMax, outMin, outMax);
    });
}

void dequantiseFlatSse41(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                         TCoeff* dst, int dstStride, int32_t scale, int rightShift, int factor, TCoeff inMin,
                         TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  const int64_t maxProduct = std::max(-int64_t(inMin), int64_t(inMax)) * factor * std::abs(int64_t(scale));
  const int64_t maxValue = rightShift > 0 ? maxProduct + (int64_t(1) << (rightShift - 1))
                                          : (rightShift > -32 ? maxProduct << -rightShift : INT64_MAX);
  if (maxValue > INT32_MAX)
  {
    if (rightShift > 0)
    {
      dequantiseFlatWideSse41<true>(width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride, scale,
                                    rightShift, factor, inMin, inMax, outMin, outMax);
    }
    else
    {
      dequantiseFlatWideSse41<false>(width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride, scale,
                                     -rightShift, factor, inMin, inMax, outMin, outMax);
    }
    return;
  }
  const __m128i vScale = _mm_set1_epi32(factor * scale);
  const __m128i inLo = _mm_set1_epi32(inMin), inHi = _mm_set1_epi32(inMax);
  const __m128i outLo = _mm_set1_epi32(outMin), outHi = _mm_set1_epi32(outMax);
  const __m128i add = _mm_set1_epi32(rightShift > 0 ? 1 << (rightShift - 1) : 0);
  const __m128i rightCount = _mm_cvtsi32_si128(std::max(rightShift, 0));
  const __m128i leftCount = _mm_cvtsi32_si128(std::max(-rightShift, 0));
  dequantiseRows(
    width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
    [=](const TCoeff* in, int, int) {
      const __m128i v = _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(load4(in), inLo), inHi), vScale);
      const __m128i shifted = _mm_sll_epi32(_mm_sra_epi32(_mm_add_epi32(v, add), rightCount), leftCount);
      return _mm_min_epi32(_mm_max_epi32(shifted, outLo), outHi);
    },
    [&](TCoeff level, int, int) {
      return dequantiseValue(level, scale, factor, rightShift, inMin, inMax, outMin, outMax);
    });
}

inline bool blocksOverlap(const Pel* a, int strideA, const Pel* b, int strideB, int width, int height)
{
  const uintptr_t aBegin = reinterpret_cast<uintptr_t>(a);
  const uintptr_t aEnd = reinterpret_cast<uintptr_t>(a + (height - 1) * strideA + width);
  const uintptr_t bBegin = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bEnd = reinterpret_cast<uintptr_t>(b + (height - 1) * strideB + width);
  return aBegin < bEnd && bBegin < aEnd;
}

void crossComponentSse41(const Pel* luma, int lumaStride, const Pel* chroma, int chromaStride, Pel* dst,
                         int dstStride, int width, int height, int alpha, int bitDepthDelta, bool reverse)
{
  // In place (dst is the chroma block) each sample is read before it is written, so only
  // partially overlapping blocks need the sample loop.
  const bool inPlace = dst == chroma && dstStride == chromaStride;
  const bool overlap = blocksOverlap(dst, dstStride, luma, lumaStride, width, height) ||
                       (!inPlace && blocksOverlap(dst, dstStride, chroma, chromaStride, width, height));
  if (width < 8 || overlap)
  {
    g_trQuantKernelsPlain.crossComponentPrediction(luma, lumaStride, chroma, chromaStride, dst, dstStride, width,
                                                   height, alpha, bitDepthDelta, reverse);
    return;
  }
  const __m128i a = _mm_set1_epi32(alpha);
  const __m128i rightCount = _mm_cvtsi32_si128(bitDepthDelta >= 0 ? bitDepthDelta : 0);
  const __m128i leftCount = _mm_cvtsi32_si128(bitDepthDelta < 0 ? -bitDepthDelta : 0);
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  auto weighted = [&](__m128i l16) {
    const __m128i l = _mm_cvtepi16_epi32(l16);
    const __m128i s = _mm_sll_epi32(_mm_sra_epi32(l, rightCount), leftCount);
    return _mm_srai_epi32(_mm_mullo_epi32(a, s), 3);
  };
  auto step = [&](const Pel* l, const Pel* c, Pel* d) {
    const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i p0 = weighted(lv);
    const __m128i p1 = weighted(_mm_unpackhi_epi64(lv, lv));
    __m128i r;
    if (reverse)
    {
      const __m128i c0 = _mm_cvtepi16_epi32(cv);
      const __m128i c1 = _mm_cvtepi16_epi32(_mm_unpackhi_epi64(cv, cv));
      r = _mm_packs_epi32(_mm_add_epi32(c0, p0), _mm_add_epi32(c1, p1));
    }
    else
    {
      const __m128i p16 = _mm_packus_epi32(_mm_and_si128(p0, low16), _mm_and_si128(p1, low16));
      r = _mm_sub_epi16(cv, p16);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
  };
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
      step(luma + x, chroma + x, dst + x);
    }
    if (x < width)
    {
      // The last 8 samples of the row again; in place the chroma input of the overlap is
      // already the output, so the tail goes through the sample loop there.
      if (inPlace)
      {
        g_trQuantKernelsPlain.crossComponentPrediction(luma + x, lumaStride, chroma + x, chromaStride, dst + x,
                                                       dstStride, width - x, 1, alpha, bitDepthDelta, reverse);
      }
      else
      {
        step(luma + width - 8, chroma + width - 8, dst + width - 8);
      }
    }
    luma += lumaStride;
    chroma += chromaStride;
    dst += dstStride;
  }
}
}  // namespace

const TrQuantKernels g_trQuantKernelsSse41 = {
  { forwardDct2Sse41<2, false>, forwardDct2Sse41<4, false>, forwardDct2Sse41<8, false>, forwardDct2Sse41<16, false>,
    forwardDct2Sse41<32, false>, forwardDct2Sse41<64, false>, forwardDct2Sse41<128, false> },
  { inverseDct2Sse41<2, false>, inverseDct2Sse41<4, false>, inverseDct2Sse41<8, false>, inverseDct2Sse41<16, false>,
    inverseDct2Sse41<32, false>, inverseDct2Sse41<64, false>, inverseDct2Sse41<128, false> },
  { forwardDct2Sse41<4, true>, forwardDct2Sse41<8, true>, forwardDct2Sse41<16, true>, forwardDct2Sse41<32, true> },
  { inverseDct2Sse41<4, true>, inverseDct2Sse41<8, true>, inverseDct2Sse41<16, true>, inverseDct2Sse41<32, true> },
  { forwardDst7SmallSse41<4>, forwardDst7SmallSse41<8>, forwardDst7Sse41<16>, forwardDst7Sse41<32>,
    forwardDst7Sse41<64>, forwardDst7Sse41<128> },
  { inverseDst7Fast4Sse41, inverseDst7Sse41<8>, inverseDst7Sse41<16>, inverseDst7Sse41<32>, inverseDst7Sse41<64>,
    inverseDst7Sse41<128> },
  dequantiseScaledSse41<true>,
  dequantiseScaledSse41<false>,
  dequantiseFlatSse41,
  crossComponentSse41,
};
