// AVX2 forms of the adaptive loop filter kernels.
//
// Classification: the SSE4.1 method sixteen columns (eight 2x2 blocks) a step; the
// multiply-add by ones keeps the column pairs in order, and the per-block decisions run
// on eight blocks a step (the last blocks of a row by the plain decision).
//
// Luma and chroma filters: the SSE4.1 method sixteen samples a step. The in-lane unpacks
// of AVX2 interleave the pair sums of samples 0..3 and 8..11 (low unpack) and 4..7 and
// 12..15 (high unpack), so the paired coefficients of the low unpack come from the 2x2
// blocks 0, 1 (low half) and 4, 5 (high half), those of the high unpack from the blocks
// 2, 3 and 6, 7; the in-lane pack puts the sixteen results back in order. Every product
// and the wrapping 32-bit sum are those of the plain form. The columns beyond the last
// full step go to the SSE4.1 form. Matches TComAdaptiveLoopFilterKernels.cpp bit for bit.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComAdaptiveLoopFilterKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
#define VEX_INLINE inline __attribute__((always_inline))

const int kStep = 16;

VEX_INLINE __m256i load256(const Pel* p)
{
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// ---- classification ----

const int kMaxSide = 32;
const int kGradSide = kMaxSide / 2 + 2;
// Gradient rows padded to a whole number of 8-block steps beyond the widest row.
const int kGradStride = 24;

// The class codes of eight 2x2 blocks from their window sums, as alfClassCodeFromSums
// forms them. The dominance products (below 2^40 with 12-bit samples) are formed exactly
// in 64 bits, the even and the odd lanes apart; every other product fits 32 bits.
VEX_INLINE __m256i classCodes(__m256i v, __m256i h, __m256i d0, __m256i d1, int bitIncrement)
{
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i activitySum = _mm256_sra_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v, h), _mm256_set1_epi32(24)),
                                               _mm_cvtsi32_si128(11 + bitIncrement));
  // Activity {0, 1, 2 x 5, 3 x 8, 4} over 0..15 as the count of the steps 1, 2, 7, 15 reached.
  __m256i activity = _mm256_setzero_si256();
  for (int step : { 0, 1, 6, 14 })
  {
    activity = _mm256_sub_epi32(activity, _mm256_cmpgt_epi32(activitySum, _mm256_set1_epi32(step)));
  }
  const __m256i hGeV = _mm256_andnot_si256(_mm256_cmpgt_epi32(v, h), one);       // hvDir = 1 + 2 hGeV
  const __m256i d1GeD0 = _mm256_andnot_si256(_mm256_cmpgt_epi32(d0, d1), one);  // dDir = 2 d1GeD0
  const __m256i hvMax = _mm256_max_epi32(v, h), hvMin = _mm256_min_epi32(v, h);
  const __m256i dMax = _mm256_max_epi32(d0, d1), dMin = _mm256_min_epi32(d0, d1);
  const __m256i domEven = _mm256_cmpgt_epi64(_mm256_mul_epi32(dMax, hvMin), _mm256_mul_epi32(dMin, hvMax));
  const __m256i domOdd =
    _mm256_cmpgt_epi64(_mm256_mul_epi32(_mm256_srli_epi64(dMax, 32), _mm256_srli_epi64(hvMin, 32)),
                       _mm256_mul_epi32(_mm256_srli_epi64(dMin, 32), _mm256_srli_epi64(hvMax, 32)));
  const __m256i diagonal = _mm256_blend_epi32(domEven, domOdd, 0xAA);
  const __m256i maxSum = _mm256_blendv_epi8(hvMax, dMax, diagonal);
  const __m256i minSum = _mm256_blendv_epi8(hvMin, dMin, diagonal);
  const __m256i hvDir = _mm256_add_epi32(one, _mm256_slli_epi32(hGeV, 1));
  const __m256i dDir = _mm256_slli_epi32(d1GeD0, 1);
  const __m256i primary = _mm256_blendv_epi8(hvDir, dDir, diagonal);
  const __m256i secondaryHigh = _mm256_blendv_epi8(d1GeD0, hGeV, diagonal);
  const __m256i strength = _mm256_sub_epi32(
    _mm256_setzero_si256(),
    _mm256_add_epi32(_mm256_cmpgt_epi32(maxSum, _mm256_slli_epi32(minSum, 1)),
                     _mm256_cmpgt_epi32(_mm256_slli_epi32(maxSum, 1),
                                        _mm256_mullo_epi32(minSum, _mm256_set1_epi32(9)))));
  return _mm256_add_epi32(_mm256_add_epi32(activity, _mm256_slli_epi32(primary, 4)),
                          _mm256_add_epi32(_mm256_slli_epi32(secondaryHigh, 3), _mm256_slli_epi32(strength, 6)));
}

// The SSE4.1 method sixteen columns (eight gradient blocks) a step; blocks narrower than 16
// go to the SSE4.1 form.
void classifyBlockAvx2(const Pel* src, int srcStride, int16_t* classMap, int classStride, int width, int height,
                       int bitIncrement)
{
  assert(width % 2 == 0 && height % 2 == 0 && width <= kMaxSide && height <= kMaxSide);
  if (width < kStep)
  {
    g_alfKernelsSse41.classifyBlock(src, srcStride, classMap, classStride, width, height, bitIncrement);
    return;
  }
  alignas(32) int32_t grad[4][kGradSide][kGradStride];
  const int rows = height / 2 + 2;  // 2x2 blocks from row -2 to height
  const int cols = width / 2 + 2;  // 2x2 blocks from column -2 to width
  const __m256i ones = _mm256_set1_epi16(1);
  for (int i = 0; i < rows; i++)
  {
    const Pel* s0 = src + (2 * i - 2) * srcStride;
    // Sixteen columns a step from column -2; the last step is moved back so that it ends at
    // column width + 1 (it overlaps the one before, which writes the same values).
    for (int c = -2;; c += kStep)
    {
      const int start = std::min(c, width + 2 - kStep);
      __m256i acc[4];
      for (int r = 0; r < 2; r++)
      {
        const Pel* s = s0 + r * srcStride + start;
        const __m256i centre = _mm256_slli_epi16(load256(s), 1);
        const __m256i lv =
          _mm256_abs_epi16(_mm256_sub_epi16(centre, _mm256_add_epi16(load256(s - srcStride), load256(s + srcStride))));
        const __m256i lh = _mm256_abs_epi16(_mm256_sub_epi16(centre, _mm256_add_epi16(load256(s - 1), load256(s + 1))));
        const __m256i ld0 = _mm256_abs_epi16(
          _mm256_sub_epi16(centre, _mm256_add_epi16(load256(s - srcStride - 1), load256(s + srcStride + 1))));
        const __m256i ld1 = _mm256_abs_epi16(
          _mm256_sub_epi16(centre, _mm256_add_epi16(load256(s - srcStride + 1), load256(s + srcStride - 1))));
        if (r == 0)
        {
          acc[0] = lv, acc[1] = lh, acc[2] = ld0, acc[3] = ld1;
        }
        else
        {
          acc[0] = _mm256_add_epi16(acc[0], lv);
          acc[1] = _mm256_add_epi16(acc[1], lh);
          acc[2] = _mm256_add_epi16(acc[2], ld0);
          acc[3] = _mm256_add_epi16(acc[3], ld1);
        }
      }
      // The multiply-add by ones folds each column pair, in order, into a block gradient.
      const int j = (start + 2) / 2;
      for (int d = 0; d < 4; d++)
      {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&grad[d][i][j]), _mm256_madd_epi16(acc[d], ones));
      }
      if (start + kStep >= width + 2)
      {
        break;
      }
    }
  }
  // Sums of three blocks along each row, eight a step; the entries beyond cols - 2 are
  // never read.
  for (int d = 0; d < 4; d++)
  {
    for (int i = 0; i < rows; i++)
    {
      int32_t* g = grad[d][i];
      for (int j = 0; j < cols - 2; j += 8)
      {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + j));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + j + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + j + 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + j), _mm256_add_epi32(a, _mm256_add_epi32(b, c)));
      }
    }
  }
  alignas(32) int32_t window[4][8];
  for (int a = 0; a < height / 2; a++)
  {
    for (int b = 0; b < width / 2; b += 8)
    {
      __m256i sums[4];
      for (int d = 0; d < 4; d++)
      {
        const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&grad[d][a][b]));
        const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&grad[d][a + 1][b]));
        const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&grad[d][a + 2][b]));
        sums[d] = _mm256_add_epi32(r0, _mm256_add_epi32(r1, r2));
      }
      int16_t* out = classMap + 2 * a * classStride + 2 * b;
      if (width / 2 - b >= 8)
      {
        // Eight codes, each written to its 2x2 block in both rows.
        const __m256i codes32 = classCodes(sums[0], sums[1], sums[2], sums[3], bitIncrement);
        const __m128i codes = _mm_packs_epi32(_mm256_castsi256_si128(codes32), _mm256_extracti128_si256(codes32, 1));
        const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(codes, codes)),
                                                      _mm_unpackhi_epi16(codes, codes), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + classStride), pairs);
        continue;
      }
      for (int d = 0; d < 4; d++)
      {
        _mm256_store_si256(reinterpret_cast<__m256i*>(window[d]), sums[d]);
      }
      for (int k = 0; k < width / 2 - b; k++)
      {
        const int16_t code =
          int16_t(alfClassCodeFromSums(window[0][k], window[1][k], window[2][k], window[3][k], bitIncrement));
        int16_t* o = out + 2 * k;
        o[0] = o[1] = o[classStride] = o[classStride + 1] = code;
      }
    }
  }
}

// ---- filters ----

// Words 4g .. 4g + 3 of the paired filters low (low half) and high (high half).
VEX_INLINE __m256i pairedWords(const int32_t* low, const int32_t* high, int g)
{
  return _mm256_inserti128_si256(
    _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low + 4 * g))),
    _mm_load_si128(reinterpret_cast<const __m128i*>(high + 4 * g)), 1);
}

// 32-bit lanes 0-1 from word w of rowsA, lanes 2-3 from word w of rowsB, in each half.
VEX_INLINE __m256i pairedLanes(__m256i rowsA, __m256i rowsB, int w)
{
  switch (w)
  {
  case 0: return _mm256_unpacklo_epi64(_mm256_shuffle_epi32(rowsA, 0x00), _mm256_shuffle_epi32(rowsB, 0x00));
  case 1: return _mm256_unpacklo_epi64(_mm256_shuffle_epi32(rowsA, 0x55), _mm256_shuffle_epi32(rowsB, 0x55));
  case 2: return _mm256_unpacklo_epi64(_mm256_shuffle_epi32(rowsA, 0xaa), _mm256_shuffle_epi32(rowsB, 0xaa));
  default: return _mm256_unpacklo_epi64(_mm256_shuffle_epi32(rowsA, 0xff), _mm256_shuffle_epi32(rowsB, 0xff));
  }
}

VEX_INLINE __m256i clipAndPack(__m256i lo, __m256i hi, const AlfClipRange& range)
{
  const __m256i round = _mm256_set1_epi32(256);
  lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), 9);
  hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), 9);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i maxValue = _mm256_set1_epi32(range.maxValue);
  const __m256i clipMin = _mm256_set1_epi32(range.clipMin);
  const __m256i clipMax = _mm256_set1_epi32(range.clipMax);
  lo = _mm256_min_epi32(_mm256_max_epi32(_mm256_min_epi32(_mm256_max_epi32(lo, zero), maxValue), clipMin), clipMax);
  hi = _mm256_min_epi32(_mm256_max_epi32(_mm256_min_epi32(_mm256_max_epi32(hi, zero), maxValue), clipMin), clipMax);
  return _mm256_packs_epi32(lo, hi);
}

void filterLumaAvx2(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride, int width,
                    int height, const AlfLumaFilterBank& bank, const AlfClipRange& range)
{
  int offsets[ALF_DIAMOND_PAIRS];
  for (int n = 0; n < ALF_DIAMOND_PAIRS; n++)
  {
    offsets[n] = g_alfDiamondOffsets[n][0] * stride + g_alfDiamondOffsets[n][1];
  }
  const int fullWidth = width & ~(kStep - 1);
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    const int16_t* codes = classMap + y * classStride;
    for (int x = 0; x < fullWidth; x += kStep)
    {
      const int32_t* f[8];
      for (int b = 0; b < 8; b++)
      {
        f[b] = bank.paired[bank.filterOfCode[codes[x + 2 * b] & 0xff]];
      }
      const Pel* s = srcRow + x;
      __m256i sumLo = _mm256_setzero_si256();
      __m256i sumHi = _mm256_setzero_si256();
      for (int g = 0; g < 3; g++)
      {
        const __m256i loA = pairedWords(f[0], f[4], g);
        const __m256i loB = pairedWords(f[1], f[5], g);
        const __m256i hiA = pairedWords(f[2], f[6], g);
        const __m256i hiB = pairedWords(f[3], f[7], g);
        const int words = g < 2 ? 4 : 3;  // 11 words: 10 pairs and the centre
        for (int w = 0; w < words; w++)
        {
          const int m = 4 * g + w;
          __m256i a, b;
          if (m < 10)
          {
            const int n = 2 * m;
            a = _mm256_add_epi16(load256(s + offsets[n]), load256(s - offsets[n]));
            b = _mm256_add_epi16(load256(s + offsets[n + 1]), load256(s - offsets[n + 1]));
          }
          else
          {
            a = load256(s);
            b = _mm256_setzero_si256();
          }
          sumLo = _mm256_add_epi32(sumLo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairedLanes(loA, loB, w)));
          sumHi = _mm256_add_epi32(sumHi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairedLanes(hiA, hiB, w)));
        }
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstRow + x), clipAndPack(sumLo, sumHi, range));
    }
  }
  if (fullWidth < width)
  {
    g_alfKernelsSse41.filterLuma(src + fullWidth, dst + fullWidth, stride, classMap + fullWidth, classStride,
                                 width - fullWidth, height, bank, range);
  }
}

void filterChromaAvx2(const Pel* src, Pel* dst, int stride, int width, int height, const int16_t* coeff,
                      const AlfClipRange& range)
{
  const int offsets[6] = { -2 * stride, -stride - 1, -stride, -stride + 1, -2, -1 };
  __m256i c[4];
  for (int m = 0; m < 3; m++)
  {
    c[m] = _mm256_set1_epi32(int32_t(uint16_t(coeff[2 * m])) | int32_t(uint32_t(uint16_t(coeff[2 * m + 1])) << 16));
  }
  c[3] = _mm256_set1_epi32(int32_t(uint16_t(coeff[6])));
  const int fullWidth = width & ~(kStep - 1);
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    for (int x = 0; x < fullWidth; x += kStep)
    {
      const Pel* s = srcRow + x;
      __m256i sumLo = _mm256_setzero_si256();
      __m256i sumHi = _mm256_setzero_si256();
      for (int m = 0; m < 4; m++)
      {
        __m256i a, b;
        if (m < 3)
        {
          a = _mm256_add_epi16(load256(s + offsets[2 * m]), load256(s - offsets[2 * m]));
          b = _mm256_add_epi16(load256(s + offsets[2 * m + 1]), load256(s - offsets[2 * m + 1]));
        }
        else
        {
          a = load256(s);
          b = _mm256_setzero_si256();
        }
        sumLo = _mm256_add_epi32(sumLo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), c[m]));
        sumHi = _mm256_add_epi32(sumHi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), c[m]));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstRow + x), clipAndPack(sumLo, sumHi, range));
    }
  }
  if (fullWidth < width)
  {
    g_alfKernelsSse41.filterChroma(src + fullWidth, dst + fullWidth, stride, width - fullWidth, height, coeff, range);
  }
}
}  // namespace

void overlayAlfKernelsAvx2(AlfKernels& k)
{
  k.classifyBlock = classifyBlockAvx2;
  k.filterLuma = filterLumaAvx2;
  k.filterChroma = filterChromaAvx2;
}

#pragma GCC pop_options
