// SSE4.1 forms of the transform and quantisation kernels; each matches its plain form in
// TComTrQuantKernels.cpp bit for bit.

#include "TLibCommon/TComTrQuantKernels.h"

#include <cstdint>

#include <smmintrin.h>

#include "TLibCommon/TComRom.h"

namespace
{
inline __m128i loadRow4(const int16_t* p) { return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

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

template <bool rightShift>
void dequantiseScaledSse41(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                           TCoeff* dst, int dstStride, const int32_t* scales, int shift, int factor, TCoeff inMin,
                           TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  const Dequant4<rightShift> dequant(shift, factor, inMin, inMax, outMin, outMax);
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
      const int32_t* scale = scales + y * width;
      for (; x + 8 <= usedCols; x += 8)
      {
        store4(out + x, dequant(load4(in + x), load4(scale + x)));
        store4(out + x + 4, dequant(load4(in + x + 4), load4(scale + x + 4)));
      }
      for (; x + 4 <= usedCols; x += 4)
      {
        store4(out + x, dequant(load4(in + x), load4(scale + x)));
      }
      for (; x < usedCols; x++)
      {
        out[x] = dequantiseValue(in[x], scale[x], factor, rightShift ? shift : -shift, inMin, inMax, outMin, outMax);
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
  { forwardDst7Sse41<16>, forwardDst7Sse41<32>, forwardDst7Sse41<64>, forwardDst7Sse41<128> },
  dequantiseScaledSse41<true>,
  dequantiseScaledSse41<false>,
  crossComponentSse41,
};
