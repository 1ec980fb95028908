// SSE4.1 form of the intra prediction kernels: four columns a step in 32-bit lanes. Each
// kernel matches its plain form in TComIntraKernels.cpp bit for bit.

#include "TLibCommon/TComIntraKernels.h"

#include <smmintrin.h>

#include <cstring>

#include "TLibCommon/TComRom.h"

namespace
{
// Blocks narrower than four columns take the plain loop.
void predictPlanarSse41(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height)
{
  if (width < 4)
  {
    predictPlanarPlain(blockOrigin, refStride, dst, dstStride, width, height);
    return;
  }
  const int log2Width = g_aucConvertToBit[width] + MIN_CU_LOG2;
  const int log2Height = g_aucConvertToBit[height] + MIN_CU_LOG2;
  const Pel* top = blockOrigin - refStride;
  const __m128i vTopRight = _mm_set1_epi32(top[width]);
  const int bottomLeft = blockOrigin[height * refStride - 1];
  const __m128i vRound = _mm_set1_epi32(width * height);
  const __m128i vShiftW = _mm_cvtsi32_si128(log2Width);
  const __m128i vShiftH = _mm_cvtsi32_si128(log2Height);
  const __m128i vShift = _mm_cvtsi32_si128(log2Width + log2Height + 1);
  const __m128i vWidthMinus1 = _mm_set1_epi32(width - 1);
  const __m128i vOne = _mm_set1_epi32(1);

  for (int y = 0; y < height; y++, dst += dstStride)
  {
    const __m128i vLeft = _mm_set1_epi32(blockOrigin[y * refStride - 1]);
    const __m128i vTopWeight = _mm_set1_epi32(height - 1 - y);
    const __m128i vBottomLeftTerm = _mm_set1_epi32((y + 1) * bottomLeft);
    __m128i vX = _mm_setr_epi32(0, 1, 2, 3);
    for (int x = 0; x < width; x += 4)
    {
      const __m128i vTop = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + x)));
      const __m128i vertical =
        _mm_sll_epi32(_mm_add_epi32(_mm_mullo_epi32(vTopWeight, vTop), vBottomLeftTerm), vShiftW);
      const __m128i leftWeight = _mm_sub_epi32(vWidthMinus1, vX);
      const __m128i rightWeight = _mm_add_epi32(vX, vOne);
      const __m128i horizontal = _mm_sll_epi32(
        _mm_add_epi32(_mm_mullo_epi32(leftWeight, vLeft), _mm_mullo_epi32(rightWeight, vTopRight)), vShiftH);
      const __m128i sum = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(vertical, horizontal), vRound), vShift);
      // A planar sample is a weighted mean of 16-bit references, so the saturating pack
      // never saturates and equals the plain form's 16-bit store.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packs_epi32(sum, sum));
      vX = _mm_add_epi32(vX, _mm_set1_epi32(4));
    }
  }
}

// Eight samples a step: the tap pairs (p0, p1) and (p2, p3) interleaved and multiplied
// with _mm_madd_epi16 (exact: 16-bit samples and taps), the low 16 bits of each 32-bit
// result kept. The four-tap rows blend the edge neighbours in (p0 = p1 at x = 0,
// p3 = p2 at x = width - 1).
inline __m128i low16Of32(__m128i lo, __m128i hi)
{
  const __m128i pick = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, pick), _mm_shuffle_epi8(hi, pick));
}

inline __m128i loadPel8(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i tapPair(int a, int b)
{
  return _mm_set1_epi32(int32_t((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

// Rows of 2 and 4 samples: the neighbours p0 .. p3 of every sample in one vector each,
// read exactly m[0] .. m[width + 2], with the edge values blended in (p0 = p1 in lane 0,
// p3 = p2 in the last lane).
template <int width>
inline void angularNarrowRowFourTap(const Pel* m, Pel* row, __m128i c01, __m128i c23, bool clip, __m128i vLo,
                                    __m128i vHi)
{
  auto load = [](const Pel* p) {
    if constexpr (width == 4)
    {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
    else
    {
      int32_t v;
      std::memcpy(&v, p, sizeof(v));
      return _mm_cvtsi32_si128(v);
    }
  };
  const __m128i p1 = load(m + 1);
  const __m128i p2 = load(m + 2);
  const __m128i p0 = _mm_blend_epi16(load(m), p1, 0x01);
  const __m128i p3 = _mm_blend_epi16(load(m + 3), p2, 1 << (width - 1));
  __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), c01),
                              _mm_madd_epi16(_mm_unpacklo_epi16(p2, p3), c23));
  sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(128)), 8);
  if (clip)
  {
    sum = _mm_min_epi32(_mm_max_epi32(sum, vLo), vHi);
  }
  const __m128i packed = low16Of32(sum, sum);
  if constexpr (width == 4)
  {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), packed);
  }
  else
  {
    const int32_t v = _mm_cvtsi128_si32(packed);
    std::memcpy(row, &v, sizeof(v));
  }
}

void angularRowFourTapSse41(const Pel* m, Pel* row, int width, const int32_t* taps, bool clip, int lo, int hi)
{
  const __m128i c01 = tapPair(taps[0], taps[1]);
  const __m128i c23 = tapPair(taps[2], taps[3]);
  const __m128i vLo = _mm_set1_epi32(lo);
  const __m128i vHi = _mm_set1_epi32(hi);
  if (width == 4)
  {
    angularNarrowRowFourTap<4>(m, row, c01, c23, clip, vLo, vHi);
    return;
  }
  if (width == 2)
  {
    angularNarrowRowFourTap<2>(m, row, c01, c23, clip, vLo, vHi);
    return;
  }
  const __m128i round = _mm_set1_epi32(128);
  for (int x = 0; x < width; x += 8)
  {
    const __m128i p1 = loadPel8(m + x + 1);
    const __m128i p2 = loadPel8(m + x + 2);
    __m128i p0 = loadPel8(m + x);
    __m128i p3 = loadPel8(m + x + 3);
    if (x == 0)
    {
      p0 = _mm_blend_epi16(p0, p1, 0x01);
    }
    if (x + 8 == width)
    {
      p3 = _mm_blend_epi16(p3, p2, 0x80);
    }
    __m128i sumLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), c01),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(p2, p3), c23));
    __m128i sumHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p0, p1), c01),
                                  _mm_madd_epi16(_mm_unpackhi_epi16(p2, p3), c23));
    sumLo = _mm_srai_epi32(_mm_add_epi32(sumLo, round), 8);
    sumHi = _mm_srai_epi32(_mm_add_epi32(sumHi, round), 8);
    if (clip)
    {
      sumLo = _mm_min_epi32(_mm_max_epi32(sumLo, vLo), vHi);
      sumHi = _mm_min_epi32(_mm_max_epi32(sumHi, vLo), vHi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), low16Of32(sumLo, sumHi));
  }
}

void angularRowTwoTapSse41(const Pel* m, Pel* row, int width, int f)
{
  if (width < 8)
  {
    angularRowTwoTapPlain(m, row, width, f);
    return;
  }
  const __m128i c = tapPair(32 - f, f);
  const __m128i round = _mm_set1_epi32(16);
  for (int x = 0; x < width; x += 8)
  {
    const __m128i p1 = loadPel8(m + x + 1);
    const __m128i p2 = loadPel8(m + x + 2);
    const __m128i sumLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p1, p2), c), round), 5);
    const __m128i sumHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p1, p2), c), round), 5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), low16Of32(sumLo, sumHi));
  }
}
// The transpose in 8 x 8 tiles (both sides multiples of 8) or 4 x 4 tiles of 16-bit
// unpacks; a side of 2 takes the plain loop.
inline void transpose8x8(const Pel* src, int srcStride, Pel* dst, int dstStride)
{
  __m128i r[8];
  for (int i = 0; i < 8; i++)
  {
    r[i] = loadPel8(src + i * srcStride);
  }
  __m128i a[8], b[8];
  for (int i = 0; i < 4; i++)
  {
    a[2 * i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
  }
  for (int i = 0; i < 2; i++)
  {
    b[4 * i] = _mm_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 1] = _mm_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
    b[4 * i + 2] = _mm_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
    b[4 * i + 3] = _mm_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
  }
  for (int i = 0; i < 4; i++)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * i) * dstStride), _mm_unpacklo_epi64(b[i], b[i + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * i + 1) * dstStride), _mm_unpackhi_epi64(b[i], b[i + 4]));
  }
}

inline void transpose4x4(const Pel* src, int srcStride, Pel* dst, int dstStride)
{
  auto load = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i * srcStride)); };
  const __m128i a = _mm_unpacklo_epi16(load(0), load(1));
  const __m128i b = _mm_unpacklo_epi16(load(2), load(3));
  const __m128i rows01 = _mm_unpacklo_epi32(a, b);
  const __m128i rows23 = _mm_unpackhi_epi32(a, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), rows01);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dstStride), _mm_unpackhi_epi64(rows01, rows01));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * dstStride), rows23);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * dstStride), _mm_unpackhi_epi64(rows23, rows23));
}

void transposeBlockSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height)
{
  if (width < 4 || height < 4)
  {
    transposeBlockPlain(src, srcStride, dst, dstStride, width, height);
    return;
  }
  const int tile = (width % 8 == 0 && height % 8 == 0) ? 8 : 4;
  for (int y = 0; y < height; y += tile)
  {
    for (int x = 0; x < width; x += tile)
    {
      // Output tile (x, y) is the transpose of the source tile at row x, column y.
      const Pel* s = src + x * srcStride + y;
      Pel* d = dst + y * dstStride + x;
      if (tile == 8)
      {
        transpose8x8(s, srcStride, d, dstStride);
      }
      else
      {
        transpose4x4(s, srcStride, d, dstStride);
      }
    }
  }
}
}  // namespace

const IntraKernels g_intraKernelsSse41 = { predictPlanarSse41, angularRowFourTapSse41, angularRowTwoTapSse41,
                                           transposeBlockSse41 };
