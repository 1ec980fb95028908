// SSE4.1 form of the optical-flow kernels. The gradient passes: eight outputs a step,
// then four, then single samples. Tap pairs are applied with 16 x 16 ->
// 32-bit multiply-adds on interleaved inputs; results keep their low 16 bits as in the
// plain form. Reads stay inside the pass's footprint. The window sums in 32-bit lanes
// where the block's magnitudes allow it (else the plain form), and the correction four
// samples a step.

#include "TLibCommon/TComBioKernels.h"

#include "SampleSteps_sse41.h"

#include <algorithm>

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

// ---- window sums ----

// Products a x b of two inputs whose magnitudes are at most maxA and maxB: the window
// sums stay exact in 32-bit lanes while 20 weighted products fit (the weights of a window
// column sum to 20); the sums across a row are formed in 64 bits.
bool windowSumsFit32Bits(int64_t maxA, int64_t maxB)
{
  return 20 * maxA * maxB <= INT32_MAX;
}

// The largest |gx|, |gy| (of the summed gradients) and |dI| of the block.
void blockMagnitudes(const BioBlock& b, int64_t& maxGradient, int64_t& maxDifference)
{
  __m128i g = _mm_setzero_si128();
  __m128i d = _mm_setzero_si128();
  for (int y = 0; y < b.height; y++)
  {
    const int gOff = y * b.gradientStride;
    for (int x = 0; x < b.width; x += 4)
    {
      const __m128i gx = _mm_add_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[0] + gOff + x)),
                                       _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[1] + gOff + x)));
      const __m128i gy = _mm_add_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[0] + gOff + x)),
                                       _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[1] + gOff + x)));
      const __m128i dI = _mm_sub_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.pred[0] + y * b.predStride[0] + x)),
                                       _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.pred[1] + y * b.predStride[1] + x)));
      g = _mm_max_epi32(g, _mm_max_epi32(_mm_abs_epi32(gx), _mm_abs_epi32(gy)));
      d = _mm_max_epi32(d, _mm_abs_epi32(dI));
    }
  }
  g = _mm_max_epi32(g, _mm_shuffle_epi32(g, 0x4E));
  g = _mm_max_epi32(g, _mm_shuffle_epi32(g, 0xB1));
  d = _mm_max_epi32(d, _mm_shuffle_epi32(d, 0x4E));
  d = _mm_max_epi32(d, _mm_shuffle_epi32(d, 0xB1));
  maxGradient = _mm_cvtsi128_si32(g);
  maxDifference = _mm_cvtsi128_si32(d);
}

// Block row by: the window rows weighted down each column (32 bits, four columns a step)
// into cols[k][2 + x], padded by the edge columns, then each block's window along them
// (64 bits).
void windowSumsOfBlockRow(const BioBlock& b, int by, int32_t (*cols)[BIO_MAX_WIDTH + 4], int64_t* sums)
{
  const int w = b.width;
  const int h = b.height;
  int rows[BIO_WINDOW_SIDE];
  for (int j = 0; j < BIO_WINDOW_SIDE; j++)
  {
    rows[j] = std::min(h - 1, std::max(0, by * BIO_BLOCK - BIO_TAPS_BEFORE + j));
  }
  for (int x = 0; x < w; x += 4)
  {
    __m128i acc[BIO_NUM_SUMS];
    for (__m128i& a : acc)
    {
      a = _mm_setzero_si128();
    }
    for (int j = 0; j < BIO_WINDOW_SIDE; j++)
    {
      const int gOff = rows[j] * b.gradientStride + x;
      const __m128i u = _mm_set1_epi32(g_bioWindowWeights[0][j]);
      const __m128i gx = _mm_add_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[0] + gOff)),
                                       _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[1] + gOff)));
      const __m128i gy = _mm_add_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[0] + gOff)),
                                       _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[1] + gOff)));
      const __m128i dI =
        _mm_sub_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.pred[0] + rows[j] * b.predStride[0] + x)),
                      _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.pred[1] + rows[j] * b.predStride[1] + x)));
      const __m128i ugx = _mm_mullo_epi32(u, gx);
      const __m128i ugy = _mm_mullo_epi32(u, gy);
      acc[BIO_SUM_GX_GX] = _mm_add_epi32(acc[BIO_SUM_GX_GX], _mm_mullo_epi32(ugx, gx));
      acc[BIO_SUM_GX_GY] = _mm_add_epi32(acc[BIO_SUM_GX_GY], _mm_mullo_epi32(ugx, gy));
      acc[BIO_SUM_GX_DI] = _mm_add_epi32(acc[BIO_SUM_GX_DI], _mm_mullo_epi32(ugx, dI));
      acc[BIO_SUM_GY_GY] = _mm_add_epi32(acc[BIO_SUM_GY_GY], _mm_mullo_epi32(ugy, gy));
      acc[BIO_SUM_GY_DI] = _mm_add_epi32(acc[BIO_SUM_GY_DI], _mm_mullo_epi32(ugy, dI));
    }
    for (int k = 0; k < BIO_NUM_SUMS; k++)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&cols[k][2 + x]), acc[k]);
    }
  }
  int64_t* out = sums + size_t(by) * (w / BIO_BLOCK) * BIO_NUM_SUMS;
  for (int k = 0; k < BIO_NUM_SUMS; k++)
  {
    int32_t* c = cols[k];
    c[0] = c[1] = c[2];
    c[w + 2] = c[w + 3] = c[w + 1];
    for (int bx = 0; bx < w / BIO_BLOCK; bx++)
    {
      const int32_t* v = c + bx * BIO_BLOCK;
      out[bx * BIO_NUM_SUMS + k] = int64_t(v[0]) + v[7] + 2 * (int64_t(v[1]) + v[6]) + 3 * (int64_t(v[2]) + v[5])
                                   + 4 * (int64_t(v[3]) + v[4]);
    }
  }
}

void windowSumsSse41(const BioBlock& b, int64_t* sums)
{
  int64_t maxGradient = 0;
  int64_t maxDifference = 0;
  blockMagnitudes(b, maxGradient, maxDifference);
  if (!windowSumsFit32Bits(maxGradient, std::max(maxGradient, maxDifference)))
  {
    g_bioKernelsPlain.windowSums(b, sums);
    return;
  }
  int32_t cols[BIO_NUM_SUMS][BIO_MAX_WIDTH + 4];
  for (int by = 0; by < b.height / BIO_BLOCK; by++)
  {
    windowSumsOfBlockRow(b, by, cols, sums);
  }
}

// ---- correction ----

void correctSse41(const BioBlock& b, const int* vx, const int* vy, Pel* dst, int dstStride, int offset, int shift,
                  Pel lo, Pel hi)
{
  const __m128i vOffset = _mm_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const __m128i round = _mm_set1_epi32(32);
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
    for (int x = 0; x < b.width; x += 4)
    {
      const __m128i dgx = _mm_sub_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[0] + gOff + x)),
                                        _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gx[1] + gOff + x)));
      const __m128i dgy = _mm_sub_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[0] + gOff + x)),
                                        _mm_cvtepi16_epi32(sse41::loadSamples<4>(b.gy[1] + gOff + x)));
      const __m128i t = _mm_add_epi32(_mm_mullo_epi32(dgx, _mm_set1_epi32(rowVx[x / BIO_BLOCK])),
                                      _mm_mullo_epi32(dgy, _mm_set1_epi32(rowVy[x / BIO_BLOCK])));
      const __m128i correction = _mm_sign_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_abs_epi32(t), round), 6), t);
      const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_cvtepi16_epi32(sse41::loadSamples<4>(p0 + x)),
                                                      _mm_cvtepi16_epi32(sse41::loadSamples<4>(p1 + x))),
                                        _mm_add_epi32(correction, vOffset));
      const __m128i v = _mm_packs_epi32(_mm_sra_epi32(sum, vShift), _mm_setzero_si128());
      sse41::storeSamples<4>(dst + x, _mm_min_epi16(_mm_max_epi16(v, vLo), vHi));
    }
    dst += dstStride;
  }
}
}  // namespace

const BioKernels g_bioKernelsSse41 = {
  filterSse41,
  windowSumsSse41,
  correctSse41,
};
