// AVX2 form of the optical-flow gradient passes: the SSE4.1 method (inputs of taps 2j
// and 2j + 1 interleaved and multiplied-and-added with the tap pair, exact 32-bit sums,
// the magnitude rounded and shifted, the low 16 bits kept) sixteen outputs a vector:
// sixteen columns of one row, or eight columns of two rows where fewer than sixteen
// columns are left (the 8-sample blocks and the last columns of the first pass); the
// last columns (fewer than eight) as the eight ending at the block's edge. Blocks
// narrower than eight and an odd last row of the two-row step go to the SSE4.1 form.
// Every load stays inside the pass's footprint; dst must not overlap src. The correction eight
// samples a step; the window sums keep their SSE4.1 form.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComBioKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
#define VEX_INLINE inline __attribute__((always_inline))

struct PassConstants
{
  explicit PassConstants(const int16_t* taps, int shift, int offset)
    : offset(_mm256_set1_epi32(offset)), shift(_mm_cvtsi32_si128(shift)), low16(_mm256_set1_epi32(0xFFFF))
  {
    for (int p = 0; p < 3; p++)
    {
      pair[p] =
        _mm256_set1_epi32(int32_t(uint32_t(uint16_t(taps[2 * p])) | (uint32_t(uint16_t(taps[2 * p + 1])) << 16)));
    }
  }
  __m256i pair[3];  // tap pairs (c0, c1), (c2, c3), (c4, c5)
  __m256i offset;
  __m128i shift;
  __m256i low16;
};

// sign(s) x ((|s| + offset) >> shift) per 32-bit lane, sign(0) = +1, low 16 bits kept.
VEX_INLINE __m256i roundSums(__m256i sum, const PassConstants& c)
{
  const __m256i magnitude = _mm256_sra_epi32(_mm256_add_epi32(_mm256_abs_epi32(sum), c.offset), c.shift);
  const __m256i negative = _mm256_srai_epi32(sum, 31);
  return _mm256_and_si256(_mm256_sub_epi32(_mm256_xor_si256(magnitude, negative), negative), c.low16);
}

// Sixteen outputs from in[k] (lane i of in[k] feeds output i through tap k). The in-lane
// interleave gives the sums of outputs 0-3 and 8-11 in lo, 4-7 and 12-15 in hi; the
// in-lane pack (exact on values below 65536) puts them back in order.
VEX_INLINE __m256i filter16(const __m256i (&in)[BIO_FILTER_TAPS], const PassConstants& c)
{
  __m256i lo = _mm256_setzero_si256();
  __m256i hi = _mm256_setzero_si256();
  for (int p = 0; p < 3; p++)
  {
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(in[2 * p], in[2 * p + 1]), c.pair[p]));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(in[2 * p], in[2 * p + 1]), c.pair[p]));
  }
  return _mm256_packus_epi32(roundSums(lo, c), roundSums(hi, c));
}

VEX_INLINE __m128i load8(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Columns [0, width16) of every row, sixteen a step; in points 2 inputs before the output.
__attribute__((noinline)) void filterColumns16(const Pel* in, int srcStride, int step, Pel* dst, int dstStride,
                                               int width16, int height, const PassConstants& c)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width16; x += 16)
    {
      __m256i v[BIO_FILTER_TAPS];
      for (int k = 0; k < BIO_FILTER_TAPS; k++)
      {
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + k * step));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), filter16(v, c));
    }
    in += srcStride;
    dst += dstStride;
  }
}

// Eight columns of rows 2i and 2i + 1 a step, for the first height & ~1 rows.
__attribute__((noinline)) void filterColumns8RowPairs(const Pel* in, int srcStride, int step, Pel* dst,
                                                      int dstStride, int height, const PassConstants& c)
{
  for (int y = 0; y + 2 <= height; y += 2)
  {
    __m256i v[BIO_FILTER_TAPS];
    for (int k = 0; k < BIO_FILTER_TAPS; k++)
    {
      const Pel* p = in + k * step;
      v[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(load8(p)), load8(p + srcStride), 1);
    }
    const __m256i out = filter16(v, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + dstStride), _mm256_extracti128_si256(out, 1));
    in += 2 * srcStride;
    dst += 2 * dstStride;
  }
}

void filterAvx2(const Pel* src, int srcStride, int step, Pel* dst, int dstStride, int width, int height,
                const int16_t* taps, int shift, int offset)
{
  if (width < 8)
  {
    g_bioKernelsSse41.filter(src, srcStride, step, dst, dstStride, width, height, taps, shift, offset);
    return;
  }
  const PassConstants c(taps, shift, offset);
  // Eight columns from x0 on: two rows a step, an odd last row by the SSE4.1 form.
  auto columns8 = [&](int x0) {
    filterColumns8RowPairs(src + x0 - BIO_TAPS_BEFORE * step, srcStride, step, dst + x0, dstStride, height, c);
    if (height & 1)
    {
      const int last = height - 1;
      g_bioKernelsSse41.filter(src + last * srcStride + x0, srcStride, step, dst + last * dstStride + x0, dstStride,
                               8, 1, taps, shift, offset);
    }
  };
  const int width16 = width & ~15;
  if (width16 > 0)
  {
    filterColumns16(src - BIO_TAPS_BEFORE * step, srcStride, step, dst, dstStride, width16, height, c);
  }
  int done = width16;
  if (width - done >= 8)
  {
    columns8(done);
    done += 8;
  }
  // The last columns (fewer than eight) as the eight ending at the block's edge: the
  // columns written twice get the same values, as the output never feeds the input.
  if (done < width)
  {
    columns8(width - 8);
  }
}

// ---- correction ----

VEX_INLINE __m256i widen8(const Pel* p)
{
  return _mm256_cvtepi16_epi32(load8(p));
}

// Eight samples a step (two 4 x 4 blocks, whose offsets fill the two 128-bit lanes); a
// block width of 4 goes to the SSE4.1 form.
void correctAvx2(const BioBlock& b, const int* vx, const int* vy, Pel* dst, int dstStride, int offset, int shift,
                 Pel lo, Pel hi)
{
  if (b.width % 8 != 0)
  {
    g_bioKernelsSse41.correct(b, vx, vy, dst, dstStride, offset, shift, lo, hi);
    return;
  }
  const __m256i vOffset = _mm256_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const __m256i round = _mm256_set1_epi32(32);
  const __m128i vLo = _mm_set1_epi16(lo);
  const __m128i vHi = _mm_set1_epi16(hi);
  const int blocksPerRow = b.width / BIO_BLOCK;
  for (int y = 0; y < b.height; y++)
  {
    const int gOff = y * b.gradientStride;
    const Pel* p0 = b.pred[0] + y * b.predStride[0];
    const Pel* p1 = b.pred[1] + y * b.predStride[1];
    const int* rowVx = vx + (y / BIO_BLOCK) * blocksPerRow;
    const int* rowVy = vy + (y / BIO_BLOCK) * blocksPerRow;
    for (int x = 0; x < b.width; x += 8)
    {
      const int bx = x / BIO_BLOCK;
      const __m256i dgx = _mm256_sub_epi32(widen8(b.gx[0] + gOff + x), widen8(b.gx[1] + gOff + x));
      const __m256i dgy = _mm256_sub_epi32(widen8(b.gy[0] + gOff + x), widen8(b.gy[1] + gOff + x));
      const __m256i offX = _mm256_set_m128i(_mm_set1_epi32(rowVx[bx + 1]), _mm_set1_epi32(rowVx[bx]));
      const __m256i offY = _mm256_set_m128i(_mm_set1_epi32(rowVy[bx + 1]), _mm_set1_epi32(rowVy[bx]));
      const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(dgx, offX), _mm256_mullo_epi32(dgy, offY));
      const __m256i correction =
        _mm256_sign_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_abs_epi32(t), round), 6), t);
      const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(widen8(p0 + x), widen8(p1 + x)),
                                           _mm256_add_epi32(correction, vOffset));
      const __m256i v = _mm256_sra_epi32(sum, vShift);
      const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_min_epi16(_mm_max_epi16(packed, vLo), vHi));
    }
    dst += dstStride;
  }
}
}  // namespace

#pragma GCC pop_options

// Outside the AVX2 target: it only fills the table, on any processor.
void overlayBioKernelsAvx2(BioKernels& k)
{
  k.filter = filterAvx2;
  k.correct = correctAvx2;
}
