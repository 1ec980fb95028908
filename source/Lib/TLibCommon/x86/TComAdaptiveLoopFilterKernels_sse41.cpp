// SSE4.1 forms of the adaptive loop filter kernels. Match TComAdaptiveLoopFilterKernels.cpp
// bit for bit.
//
// Classification: the four Laplacians of eight samples a step in 16 bits (|2s - a - b| of
// 10-bit samples stays below 2^12), two rows added before a multiply-add by ones folds
// each column pair into the 32-bit gradient of a 2x2 block; the window sums and the
// per-block decisions run on four blocks a step (the last blocks of a row by the plain
// decision).
//
// Luma filter: eight samples (four 2x2 blocks, so up to four filters) a step. The pair sums
// of the 20 diamond offsets and the centre are interleaved two by two and multiplied with
// the paired coefficients of each lane's filter by a multiply-add, so every product and
// the wrapping 32-bit sum are those of the plain form. The columns beyond the last full
// step take the plain rule.

#include "TLibCommon/TComAdaptiveLoopFilterKernels.h"

#include <smmintrin.h>

namespace
{
const int kMaxSide = 32;
const int kGradSide = kMaxSide / 2 + 2;
// Gradient rows padded to a whole number of 4-block steps beyond the widest row.
const int kGradStride = 24;

inline __m128i loadu(const Pel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The class codes of four 2x2 blocks from their window sums, as alfClassCodeFromSums
// forms them. The sums stay below 2^18, so the dominance products (below 2^36) are exact
// in double precision, and every other product fits 32 bits.
inline __m128i classCodes(__m128i v, __m128i h, __m128i d0, __m128i d1, int bitIncrement)
{
  const __m128i one = _mm_set1_epi32(1);
  const __m128i activitySum =
    _mm_sra_epi32(_mm_mullo_epi32(_mm_add_epi32(v, h), _mm_set1_epi32(24)), _mm_cvtsi32_si128(11 + bitIncrement));
  // Activity {0, 1, 2 x 5, 3 x 8, 4} over 0..15 as the count of the steps 1, 2, 7, 15 reached.
  __m128i activity = _mm_setzero_si128();
  for (int step : { 0, 1, 6, 14 })
  {
    activity = _mm_sub_epi32(activity, _mm_cmpgt_epi32(activitySum, _mm_set1_epi32(step)));
  }
  const __m128i hGeV = _mm_andnot_si128(_mm_cmplt_epi32(h, v), one);       // hvDir = 1 + 2 hGeV
  const __m128i d1GeD0 = _mm_andnot_si128(_mm_cmplt_epi32(d1, d0), one);  // dDir = 2 d1GeD0
  const __m128i hvMax = _mm_max_epi32(v, h), hvMin = _mm_min_epi32(v, h);
  const __m128i dMax = _mm_max_epi32(d0, d1), dMin = _mm_min_epi32(d0, d1);
  const __m128d lhsLo = _mm_mul_pd(_mm_cvtepi32_pd(dMax), _mm_cvtepi32_pd(hvMin));
  const __m128d rhsLo = _mm_mul_pd(_mm_cvtepi32_pd(dMin), _mm_cvtepi32_pd(hvMax));
  const __m128d lhsHi =
    _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(dMax, dMax)), _mm_cvtepi32_pd(_mm_unpackhi_epi64(hvMin, hvMin)));
  const __m128d rhsHi =
    _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(dMin, dMin)), _mm_cvtepi32_pd(_mm_unpackhi_epi64(hvMax, hvMax)));
  const __m128i domLo = _mm_castpd_si128(_mm_cmpgt_pd(lhsLo, rhsLo));
  const __m128i domHi = _mm_castpd_si128(_mm_cmpgt_pd(lhsHi, rhsHi));
  // 64-bit masks to 32-bit lanes.
  const __m128i diagonal = _mm_castps_si128(
    _mm_shuffle_ps(_mm_castsi128_ps(domLo), _mm_castsi128_ps(domHi), _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i maxSum = _mm_blendv_epi8(hvMax, dMax, diagonal);
  const __m128i minSum = _mm_blendv_epi8(hvMin, dMin, diagonal);
  const __m128i hvDir = _mm_add_epi32(one, _mm_slli_epi32(hGeV, 1));
  const __m128i dDir = _mm_slli_epi32(d1GeD0, 1);
  const __m128i primary = _mm_blendv_epi8(hvDir, dDir, diagonal);
  const __m128i secondaryHigh = _mm_blendv_epi8(d1GeD0, hGeV, diagonal);
  const __m128i strength =
    _mm_sub_epi32(_mm_setzero_si128(),
                  _mm_add_epi32(_mm_cmpgt_epi32(maxSum, _mm_slli_epi32(minSum, 1)),
                                _mm_cmpgt_epi32(_mm_slli_epi32(maxSum, 1), _mm_mullo_epi32(minSum, _mm_set1_epi32(9)))));
  return _mm_add_epi32(_mm_add_epi32(activity, _mm_slli_epi32(primary, 4)),
                       _mm_add_epi32(_mm_slli_epi32(secondaryHigh, 3), _mm_slli_epi32(strength, 6)));
}

void classifyBlockSse41(const Pel* src, int srcStride, int16_t* classMap, int classStride, int width, int height,
                        int bitIncrement)
{
  assert(width % 2 == 0 && height % 2 == 0 && width <= kMaxSide && height <= kMaxSide);
  if (width < 4)
  {
    g_alfKernelsPlain.classifyBlock(src, srcStride, classMap, classStride, width, height, bitIncrement);
    return;
  }
  alignas(16) int32_t grad[4][kGradSide][kGradStride];
  const int rows = height / 2 + 2;  // 2x2 blocks from row -2 to height
  const int cols = width / 2 + 2;  // 2x2 blocks from column -2 to width
  const __m128i ones = _mm_set1_epi16(1);
  for (int i = 0; i < rows; i++)
  {
    const Pel* s0 = src + (2 * i - 2) * srcStride;
    // Eight columns a step from column -2; the last step is moved back so that it ends at
    // column width + 1 (it overlaps the one before, which writes the same values).
    for (int c = -2;; c += 8)
    {
      const int start = std::min(c, width - 6);
      __m128i acc[4];
      for (int r = 0; r < 2; r++)
      {
        const Pel* s = s0 + r * srcStride + start;
        const __m128i centre = _mm_slli_epi16(loadu(s), 1);
        const __m128i up = loadu(s - srcStride);
        const __m128i down = loadu(s + srcStride);
        const __m128i lv = _mm_abs_epi16(_mm_sub_epi16(centre, _mm_add_epi16(up, down)));
        const __m128i lh = _mm_abs_epi16(_mm_sub_epi16(centre, _mm_add_epi16(loadu(s - 1), loadu(s + 1))));
        const __m128i ld0 =
          _mm_abs_epi16(_mm_sub_epi16(centre, _mm_add_epi16(loadu(s - srcStride - 1), loadu(s + srcStride + 1))));
        const __m128i ld1 =
          _mm_abs_epi16(_mm_sub_epi16(centre, _mm_add_epi16(loadu(s - srcStride + 1), loadu(s + srcStride - 1))));
        if (r == 0)
        {
          acc[0] = lv, acc[1] = lh, acc[2] = ld0, acc[3] = ld1;
        }
        else
        {
          acc[0] = _mm_add_epi16(acc[0], lv);
          acc[1] = _mm_add_epi16(acc[1], lh);
          acc[2] = _mm_add_epi16(acc[2], ld0);
          acc[3] = _mm_add_epi16(acc[3], ld1);
        }
      }
      const int j = (start + 2) / 2;
      for (int d = 0; d < 4; d++)
      {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&grad[d][i][j]), _mm_madd_epi16(acc[d], ones));
      }
      if (start + 8 >= width + 2)
      {
        break;
      }
    }
  }
  // Sums of three blocks along each row, four a step; the entries beyond cols - 2 are
  // never read.
  for (int d = 0; d < 4; d++)
  {
    for (int i = 0; i < rows; i++)
    {
      int32_t* g = grad[d][i];
      for (int j = 0; j < cols - 2; j += 4)
      {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + j + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + j + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + j), _mm_add_epi32(a, _mm_add_epi32(b, c)));
      }
    }
  }
  alignas(16) int32_t window[4][4];
  for (int a = 0; a < height / 2; a++)
  {
    for (int b = 0; b < width / 2; b += 4)
    {
      __m128i sums[4];
      for (int d = 0; d < 4; d++)
      {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&grad[d][a][b]));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&grad[d][a + 1][b]));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&grad[d][a + 2][b]));
        sums[d] = _mm_add_epi32(r0, _mm_add_epi32(r1, r2));
      }
      int16_t* out = classMap + 2 * a * classStride + 2 * b;
      if (width / 2 - b >= 4)
      {
        // Four codes, each written to its 2x2 block in both rows.
        const __m128i codes = _mm_packs_epi32(classCodes(sums[0], sums[1], sums[2], sums[3], bitIncrement),
                                              _mm_setzero_si128());
        const __m128i pairs = _mm_unpacklo_epi16(codes, codes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pairs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + classStride), pairs);
        continue;
      }
      for (int d = 0; d < 4; d++)
      {
        _mm_store_si128(reinterpret_cast<__m128i*>(window[d]), sums[d]);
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

// Lanes 0-1 from word m of filter fa, lanes 2-3 from word m of filter fb.
inline __m128i pairedLanes(const __m128i& rowA, const __m128i& rowB, int lane)
{
  switch (lane)
  {
  case 0: return _mm_unpacklo_epi64(_mm_shuffle_epi32(rowA, 0x00), _mm_shuffle_epi32(rowB, 0x00));
  case 1: return _mm_unpacklo_epi64(_mm_shuffle_epi32(rowA, 0x55), _mm_shuffle_epi32(rowB, 0x55));
  case 2: return _mm_unpacklo_epi64(_mm_shuffle_epi32(rowA, 0xaa), _mm_shuffle_epi32(rowB, 0xaa));
  default: return _mm_unpacklo_epi64(_mm_shuffle_epi32(rowA, 0xff), _mm_shuffle_epi32(rowB, 0xff));
  }
}

inline __m128i clipAndPack(__m128i lo, __m128i hi, const AlfClipRange& range)
{
  const __m128i round = _mm_set1_epi32(256);
  lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 9);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 9);
  const __m128i zero = _mm_setzero_si128();
  const __m128i maxValue = _mm_set1_epi32(range.maxValue);
  const __m128i clipMin = _mm_set1_epi32(range.clipMin);
  const __m128i clipMax = _mm_set1_epi32(range.clipMax);
  lo = _mm_min_epi32(_mm_max_epi32(_mm_min_epi32(_mm_max_epi32(lo, zero), maxValue), clipMin), clipMax);
  hi = _mm_min_epi32(_mm_max_epi32(_mm_min_epi32(_mm_max_epi32(hi, zero), maxValue), clipMin), clipMax);
  return _mm_packs_epi32(lo, hi);
}

void filterLumaSse41(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride, int width,
                     int height, const AlfLumaFilterBank& bank, const AlfClipRange& range)
{
  int offsets[ALF_DIAMOND_PAIRS];
  for (int n = 0; n < ALF_DIAMOND_PAIRS; n++)
  {
    offsets[n] = g_alfDiamondOffsets[n][0] * stride + g_alfDiamondOffsets[n][1];
  }
  const int fullWidth = width & ~7;
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    const int16_t* codes = classMap + y * classStride;
    for (int x = 0; x < fullWidth; x += 8)
    {
      const int32_t* f0 = bank.paired[bank.filterOfCode[codes[x] & 0xff]];
      const int32_t* f1 = bank.paired[bank.filterOfCode[codes[x + 2] & 0xff]];
      const int32_t* f2 = bank.paired[bank.filterOfCode[codes[x + 4] & 0xff]];
      const int32_t* f3 = bank.paired[bank.filterOfCode[codes[x + 6] & 0xff]];
      const Pel* s = srcRow + x;
      __m128i sumLo = _mm_setzero_si128();
      __m128i sumHi = _mm_setzero_si128();
      for (int g = 0; g < 3; g++)
      {
        const __m128i r0 = _mm_load_si128(reinterpret_cast<const __m128i*>(f0 + 4 * g));
        const __m128i r1 = _mm_load_si128(reinterpret_cast<const __m128i*>(f1 + 4 * g));
        const __m128i r2 = _mm_load_si128(reinterpret_cast<const __m128i*>(f2 + 4 * g));
        const __m128i r3 = _mm_load_si128(reinterpret_cast<const __m128i*>(f3 + 4 * g));
        const int words = g < 2 ? 4 : 3;  // 11 words: 10 pairs and the centre
        for (int w = 0; w < words; w++)
        {
          const int m = 4 * g + w;
          __m128i a, b;
          if (m < 10)
          {
            const int n = 2 * m;
            a = _mm_add_epi16(loadu(s + offsets[n]), loadu(s - offsets[n]));
            b = _mm_add_epi16(loadu(s + offsets[n + 1]), loadu(s - offsets[n + 1]));
          }
          else
          {
            a = loadu(s);
            b = _mm_setzero_si128();
          }
          sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairedLanes(r0, r1, w)));
          sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairedLanes(r2, r3, w)));
        }
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + x), clipAndPack(sumLo, sumHi, range));
    }
  }
  if (fullWidth < width)
  {
    alfFilterLumaColumnsPlain(src, dst, stride, classMap, classStride, fullWidth, width, height, bank, range);
  }
}

void filterChromaSse41(const Pel* src, Pel* dst, int stride, int width, int height, const int16_t* coeff,
                       const AlfClipRange& range)
{
  const int offsets[6] = { -2 * stride, -stride - 1, -stride, -stride + 1, -2, -1 };
  __m128i c[4];
  for (int m = 0; m < 3; m++)
  {
    c[m] = _mm_set1_epi32(int32_t(uint16_t(coeff[2 * m])) | int32_t(uint32_t(uint16_t(coeff[2 * m + 1])) << 16));
  }
  c[3] = _mm_set1_epi32(int32_t(uint16_t(coeff[6])));
  const int fullWidth = width & ~7;
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    for (int x = 0; x < fullWidth; x += 8)
    {
      const Pel* s = srcRow + x;
      __m128i sumLo = _mm_setzero_si128();
      __m128i sumHi = _mm_setzero_si128();
      for (int m = 0; m < 4; m++)
      {
        __m128i a, b;
        if (m < 3)
        {
          a = _mm_add_epi16(loadu(s + offsets[2 * m]), loadu(s - offsets[2 * m]));
          b = _mm_add_epi16(loadu(s + offsets[2 * m + 1]), loadu(s - offsets[2 * m + 1]));
        }
        else
        {
          a = loadu(s);
          b = _mm_setzero_si128();
        }
        sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), c[m]));
        sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), c[m]));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + x), clipAndPack(sumLo, sumHi, range));
    }
  }
  if (fullWidth < width)
  {
    alfFilterChromaColumnsPlain(src, dst, stride, fullWidth, width, height, coeff, range);
  }
}
}  // namespace

const AlfKernels g_alfKernelsSse41 = { classifyBlockSse41, filterLumaSse41, filterChromaSse41 };
