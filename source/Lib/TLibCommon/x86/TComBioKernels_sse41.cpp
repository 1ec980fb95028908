// SSE4.1 form of the optical-flow gradient passes: eight outputs a step, then four,
// then single samples. Tap pairs are applied with 16 x 16 -> 32-bit multiply-adds on
// interleaved inputs; results keep their low 16 bits as in the plain form. Reads stay
// inside the pass's footprint.

#include "TLibCommon/TComBioKernels.h"

#include "SampleSteps_sse41.h"

namespace
{
// The low 16 bits of the four 32-bit lanes of lo and of hi, as eight 16-bit lanes.
inline __m128i truncatePack(__m128i lo, __m128i hi)
{
  const __m128i pick = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, pick), _mm_shuffle_epi8(hi, pick));
}

// sign(s) x ((|s| + offset) >> shift) per 32-bit lane, sign(0) = +1.
inline __m128i roundSums(__m128i sum, __m128i vOffset, __m128i vShift)
{
  const __m128i magnitude = _mm_sra_epi32(_mm_add_epi32(_mm_abs_epi32(sum), vOffset), vShift);
  const __m128i negative = _mm_srai_epi32(sum, 31);
  return _mm_sub_epi32(_mm_xor_si128(magnitude, negative), negative);
}

// The three tap pairs (c0, c1), (c2, c3), (c4, c5), each repeated over the register.
struct TapPairs
{
  explicit TapPairs(const int16_t* taps)
  {
    for (int p = 0; p < 3; p++)
    {
      pair[p] = _mm_set1_epi32(int32_t(uint32_t(uint16_t(taps[2 * p])) | (uint32_t(uint16_t(taps[2 * p + 1])) << 16)));
    }
  }
  __m128i pair[3];
};

// Filter sums of eight outputs whose six inputs are in[0..5] (lane i of in[k] feeds
// output i through tap k): lanes 0-3 in lo, 4-7 in hi.
inline void filterSums8(const __m128i in[BIO_FILTER_TAPS], const TapPairs& taps, __m128i& lo, __m128i& hi)
{
  lo = _mm_setzero_si128();
  hi = _mm_setzero_si128();
  for (int p = 0; p < 3; p++)
  {
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(in[2 * p], in[2 * p + 1]), taps.pair[p]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(in[2 * p], in[2 * p + 1]), taps.pair[p]));
  }
}

// N = 8 or 4 outputs whose inputs start at in (2 before the first output position).
template <int N>
inline void filterStep(const Pel* in, int step, Pel* dst, const TapPairs& pairs, __m128i vOffset, __m128i vShift)
{
  __m128i inputs[BIO_FILTER_TAPS];
  for (int k = 0; k < BIO_FILTER_TAPS; k++)
  {
    inputs[k] = sse41::loadSamples<N>(in + k * step);
  }
  __m128i lo;
  __m128i hi;
  filterSums8(inputs, pairs, lo, hi);
  sse41::storeSamples<N>(dst, truncatePack(roundSums(lo, vOffset, vShift), roundSums(hi, vOffset, vShift)));
}

void filterSse41(const Pel* src, int srcStride, int step, Pel* dst, int dstStride, int width, int height,
                 const int16_t* taps, int shift, int offset)
{
  const TapPairs pairs(taps);
  const __m128i vOffset = _mm_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  for (int y = 0; y < height; y++)
  {
    const Pel* row = src - BIO_TAPS_BEFORE * step;
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
      filterStep<8>(row + x, step, dst + x, pairs, vOffset, vShift);
    }
    for (; x + 4 <= width; x += 4)
    {
      filterStep<4>(row + x, step, dst + x, pairs, vOffset, vShift);
    }
    for (; x < width; x++)
    {
      dst[x] = bioFilterSample(row + x, step, taps, shift, offset);
    }
    src += srcStride;
    dst += dstStride;
  }
}
}  // namespace

const BioKernels g_bioKernelsSse41 = {
  filterSse41,
};
