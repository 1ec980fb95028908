// SSE4.1 form of the OBMC blend kernels. Rows (above and below edges) take eight samples
// of one line a step with that line's shift; columns (left and right edges) of two or
// four lines take the line samples of one row (two rows for two lines) a step, each lane
// with its own weight: the shift by j + 2 is a multiplication by 2^(3 - j) and one shift
// by 5, exact in 32 bits. Other line counts take the plain form. Matches the plain form
// in TComObmcKernels.cpp bit for bit.

#include "TLibCommon/TComObmcKernels.h"

#include "SampleSteps_sse41.h"

namespace
{
// The low 16 bits of each 32-bit lane, packed into eight lanes (no saturation).
inline __m128i truncatePack(__m128i lanes0to3, __m128i lanes4to7)
{
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lanes0to3, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(lanes4to7, 16), 16));
}

// p + ((d + round) >> shift) for four lanes, d = n - p (blend) or p - n (remove).
inline __m128i blendLanes(__m128i p, __m128i n, __m128i round, __m128i shift, bool remove)
{
  const __m128i d = remove ? _mm_sub_epi32(p, n) : _mm_sub_epi32(n, p);
  return _mm_add_epi32(p, _mm_sra_epi32(_mm_add_epi32(d, round), shift));
}

void blendRows(Pel* block, const Pel* neighbour, int lineStep, int neighbourLineStep, int length, int numLines,
               bool remove)
{
  for (int j = 0; j < numLines; j++)
  {
    Pel* b = block + j * lineStep;
    const Pel* n = neighbour + j * neighbourLineStep;
    const __m128i round = _mm_set1_epi32(1 << (j + 1));
    const __m128i shift = _mm_cvtsi32_si128(j + 2);
    sse41::walkBlock(
      length, 1,
      [&](auto count, int x, int) {
        constexpr int N = decltype(count)::value;
        const __m128i vp = sse41::loadSamples<N>(b + x);
        const __m128i vn = sse41::loadSamples<N>(n + x);
        const __m128i lo = blendLanes(sse41::widenLow(vp), sse41::widenLow(vn), round, shift, remove);
        const __m128i hi = N == 8 ? blendLanes(sse41::widenHigh(vp), sse41::widenHigh(vn), round, shift, remove)
                                  : _mm_setzero_si128();
        sse41::storeSamples<N>(b + x, truncatePack(lo, hi));
      },
      [&](int x, int) { b[x] = obmcBlendSample(b[x], n[x], j, remove); });
  }
}

// The lines of one row of a left (lineStep 1) or right (lineStep -1) edge, NumLines 2 or
// 4, lane k holding the sample at address line 0 + (lineStep > 0 ? k : k - NumLines + 1).
template <int NumLines>
void blendColumns(Pel* block, const Pel* neighbour, int lineStep, int sampleStep, int neighbourSampleStep,
                  int length, bool remove)
{
  // Line j: round 2^(j+1), factor 2^(3-j), then >> 5. Two lines fill half a vector, so
  // then a pair of rows is taken a step (lanes 0-1 the first row, 2-3 the second).
  const bool reversed = lineStep < 0;
  const __m128i vRound = NumLines == 4 ? (reversed ? _mm_setr_epi32(16, 8, 4, 2) : _mm_setr_epi32(2, 4, 8, 16))
                                       : (reversed ? _mm_setr_epi32(4, 2, 4, 2) : _mm_setr_epi32(2, 4, 2, 4));
  const __m128i vFactor = NumLines == 4 ? (reversed ? _mm_setr_epi32(1, 2, 4, 8) : _mm_setr_epi32(8, 4, 2, 1))
                                        : (reversed ? _mm_setr_epi32(4, 8, 4, 8) : _mm_setr_epi32(8, 4, 8, 4));
  auto blend = [&](__m128i vp, __m128i vn) {
    const __m128i d = remove ? _mm_sub_epi32(vp, vn) : _mm_sub_epi32(vn, vp);
    const __m128i v = _mm_add_epi32(vp, _mm_srai_epi32(_mm_mullo_epi32(_mm_add_epi32(d, vRound), vFactor), 5));
    return truncatePack(v, v);
  };
  const int first = reversed ? 1 - NumLines : 0;
  Pel* b = block + first;
  const Pel* n = neighbour + first;
  int i = 0;
  if (NumLines == 2)
  {
    for (; i + 2 <= length; i += 2, b += 2 * sampleStep, n += 2 * neighbourSampleStep)
    {
      const __m128i vp = _mm_unpacklo_epi32(sse41::loadSamples<2>(b), sse41::loadSamples<2>(b + sampleStep));
      const __m128i vn =
        _mm_unpacklo_epi32(sse41::loadSamples<2>(n), sse41::loadSamples<2>(n + neighbourSampleStep));
      const __m128i v = blend(sse41::widenLow(vp), sse41::widenLow(vn));
      sse41::storeSamples<2>(b, v);
      sse41::storeSamples<2>(b + sampleStep, _mm_srli_si128(v, 4));
    }
  }
  for (; i < length; i++, b += sampleStep, n += neighbourSampleStep)
  {
    const __m128i vp = sse41::widenLow(sse41::loadSamples<NumLines>(b));
    const __m128i vn = sse41::widenLow(sse41::loadSamples<NumLines>(n));
    sse41::storeSamples<NumLines>(b, blend(vp, vn));
  }
}

void blendLinesSse41(Pel* block, int blockStride, const Pel* neighbour, int neighbourStride, int width, int height,
                     bool rows, bool fromEnd, int numLines, bool remove)
{
  if (rows)
  {
    const int y0 = fromEnd ? height - 1 : 0;
    const int sign = fromEnd ? -1 : 1;
    blendRows(block + y0 * blockStride, neighbour + y0 * neighbourStride, sign * blockStride,
              sign * neighbourStride, width, numLines, remove);
    return;
  }
  const int x0 = fromEnd ? width - 1 : 0;
  const int lineStep = fromEnd ? -1 : 1;
  switch (numLines)
  {
  case 4:
    blendColumns<4>(block + x0, neighbour + x0, lineStep, blockStride, neighbourStride, height, remove);
    break;
  case 2:
    blendColumns<2>(block + x0, neighbour + x0, lineStep, blockStride, neighbourStride, height, remove);
    break;
  default:
    g_obmcKernelsPlain.blendLines(block, blockStride, neighbour, neighbourStride, width, height, rows, fromEnd,
                                  numLines, remove);
    break;
  }
}
}  // namespace

const ObmcKernels g_obmcKernelsSse41 = {
  blendLinesSse41,
};
