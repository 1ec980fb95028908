// SSE4.1 forms of the noise suppressor's kernels. Both match TComNoiseSuppressorKernels.cpp
// bit for bit.
//
// Patch distances: the reference rows loaded once per search, differences in 16 bits
// (samples of at most 10 bits), squared and paired by a multiply-add; 4-wide patches two
// rows a step. Sums of at most 8 x 8 x 1023^2 stay below 2^31.
//
// Group shrinkage: one step holds the samples of a patch row of 8, two rows of 4 or two
// rows of 2, the same lanes of every patch of the group, so the transform across the group
// is a butterfly between registers: the forward transform in 16 bits (at most 8 x 1023 in
// magnitude), the gain look-up lane by lane at the coefficient's magnitude with its sign
// put back, the inverse transform in 16 bits as well (its partial sums are bounded by the
// sum of the coefficient magnitudes, below 2^15), the estimates scaled to eighths of a
// sample in 16 bits and widened to the 32-bit sums one patch after the other, so that
// overlapping patches add up as in the plain form.

#include "TLibCommon/TComNoiseSuppressorKernels.h"

#include <algorithm>
#include <cstring>

#include <smmintrin.h>

namespace
{
inline int32_t horizontalSum(__m128i v)
{
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4e));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xb1));
  return _mm_cvtsi128_si32(v);
}

inline __m128i load4x2(const Pel* p, int stride)
{
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)));
}

inline __m128i squaredPairs(__m128i a, __m128i b)
{
  const __m128i d = _mm_sub_epi16(a, b);
  return _mm_madd_epi16(d, d);
}

// The pair sums of one candidate, rows x W samples, against the reference rows held in
// refRows (one register per step: two rows of 4 samples or one row of 8).
template <int W, int rows> inline __m128i candidatePairs(const __m128i* refRows, const Pel* cand, int stride)
{
  __m128i acc = _mm_setzero_si128();
  if (W == 8)
  {
    for (int y = 0; y < rows; y++)
    {
      acc = _mm_add_epi32(acc, squaredPairs(refRows[y], _mm_loadu_si128(reinterpret_cast<const __m128i*>(cand))));
      cand += stride;
    }
  }
  else
  {
    int y = 0;
    for (; y + 1 < rows; y += 2)
    {
      acc = _mm_add_epi32(acc, squaredPairs(refRows[y / 2], load4x2(cand, stride)));
      cand += 2 * stride;
    }
    if (y < rows)
    {
      acc = _mm_add_epi32(acc, squaredPairs(refRows[y / 2], _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cand))));
    }
  }
  return acc;
}

inline __m128i clampToThreshold(__m128i sums, __m128i threshold)
{
  const __m128i above = _mm_cmpgt_epi32(sums, threshold);
  return _mm_blendv_epi8(sums, _mm_add_epi32(threshold, _mm_set1_epi32(1)), above);
}

// Every distance is computed whole (the rows of a patch are few, an early stop would not
// pay) and then replaced by threshold + 1 when above it; four candidates share one
// horizontal reduction.
template <int W, int rows>
void patchSsdSse41Of(const Pel* ref, int stride, const int* offsets, int count, int32_t threshold, int32_t* distances)
{
  __m128i refRows[8];
  for (int y = 0; y < rows; y += (W == 8 ? 1 : 2))
  {
    refRows[W == 8 ? y : y / 2] = W == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + y * stride))
                                         : (y + 1 < rows ? load4x2(ref + y * stride, stride)
                                                         : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref + y * stride)));
  }
  const __m128i limit = _mm_set1_epi32(threshold);
  int i = 0;
  for (; i + 3 < count; i += 4)
  {
    const __m128i a0 = candidatePairs<W, rows>(refRows, ref + offsets[i], stride);
    const __m128i a1 = candidatePairs<W, rows>(refRows, ref + offsets[i + 1], stride);
    const __m128i a2 = candidatePairs<W, rows>(refRows, ref + offsets[i + 2], stride);
    const __m128i a3 = candidatePairs<W, rows>(refRows, ref + offsets[i + 3], stride);
    const __m128i sums = _mm_hadd_epi32(_mm_hadd_epi32(a0, a1), _mm_hadd_epi32(a2, a3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(distances + i), clampToThreshold(sums, limit));
  }
  for (; i < count; i++)
  {
    const int32_t sum = horizontalSum(candidatePairs<W, rows>(refRows, ref + offsets[i], stride));
    distances[i] = sum > threshold ? threshold + 1 : sum;
  }
}

typedef void (*SsdForm)(const Pel*, int, const int*, int, int32_t, int32_t*);

// [width 4, 8][rows - 1]
const SsdForm kSsdForms[2][8] = {
  { patchSsdSse41Of<4, 1>, patchSsdSse41Of<4, 2>, patchSsdSse41Of<4, 3>, patchSsdSse41Of<4, 4>, patchSsdSse41Of<4, 5>,
    patchSsdSse41Of<4, 6>, patchSsdSse41Of<4, 7>, patchSsdSse41Of<4, 8> },
  { patchSsdSse41Of<8, 1>, patchSsdSse41Of<8, 2>, patchSsdSse41Of<8, 3>, patchSsdSse41Of<8, 4>, patchSsdSse41Of<8, 5>,
    patchSsdSse41Of<8, 6>, patchSsdSse41Of<8, 7>, patchSsdSse41Of<8, 8> },
};

void patchSsdSse41(const Pel* ref, int stride, const int* offsets, int count, int width, int rows, int32_t threshold,
                   int32_t* distances)
{
  assert((width == 4 || width == 8) && rows >= 1 && rows <= 8);
  kSsdForms[width == 8 ? 1 : 0][rows - 1](ref, stride, offsets, count, threshold, distances);
}

// Nearest candidates: the keys kept so far lie sorted in R registers (4R lanes, the
// empty ones all ones), and a key x enters by one shift of the lanes: lane j becomes
// min(max(lane j - 1, x), lane j), which keeps lanes below x, puts x at its place and moves
// the larger ones up, the largest out (a key above every lane changes nothing). Sixteen
// candidates are screened at once against the distance of the k-th key (a later candidate
// of equal distance has a larger key, so it cannot enter either) and only those below it
// are inserted.
// Patch moments: the sums by a multiply-add with ones, the squares by a multiply-add of the
// samples with themselves (at most 64 x 1023^2 in all, below 2^31).
void patchMomentsSse41(const Pel* patch, int stride, int patchSize, int32_t* sum, int32_t* sumSquares)
{
  assert(patchSize == 4 || patchSize == 8);
  const __m128i ones = _mm_set1_epi16(1);
  __m128i sums = _mm_setzero_si128(), squares = _mm_setzero_si128();
  const int rowsPerStep = patchSize == 8 ? 1 : 2;
  for (int y = 0; y < patchSize; y += rowsPerStep)
  {
    const __m128i v = patchSize == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(patch + y * stride))
                                     : load4x2(patch + y * stride, stride);
    sums = _mm_add_epi32(sums, _mm_madd_epi16(v, ones));
    squares = _mm_add_epi32(squares, _mm_madd_epi16(v, v));
  }
  *sum = horizontalSum(sums);
  *sumSquares = horizontalSum(squares);
}

// Lanes j - 1 of the register pair (hi, lo): lo's lane 3, then hi's lanes 0-2.
inline __m128i lanesBelow(__m128i hi, __m128i lo)
{
  return _mm_alignr_epi8(hi, lo, 12);
}

// Inserts key into the sorted lanes k0, k1 (and k2 when R is 3).
template <int R> inline void insertKey(__m128i& k0, __m128i& k1, __m128i& k2, uint32_t key)
{
  const __m128i x = _mm_set1_epi32(int32_t(key));
  const __m128i b0 = _mm_slli_si128(k0, 4);  // lane -1 is 0: below every key
  const __m128i b1 = lanesBelow(k1, k0);
  if (R == 3)
  {
    const __m128i b2 = lanesBelow(k2, k1);
    k2 = _mm_min_epu32(_mm_max_epu32(b2, x), k2);
  }
  k1 = _mm_min_epu32(_mm_max_epu32(b1, x), k1);
  k0 = _mm_min_epu32(_mm_max_epu32(b0, x), k0);
}

// The distance below which a candidate can still enter: the k-th key's (lane kth).
template <int R> inline int32_t entryBound(__m128i k0, __m128i k1, __m128i k2, int kth, int32_t threshold)
{
  alignas(16) uint32_t lanes[12];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), k0);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes) + 1, k1);
  if (R == 3)
  {
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes) + 2, k2);
  }
  return std::min(threshold + 1, int32_t(lanes[kth] >> 10));
}

template <int R>
int nearestKeysSse41Of(const int32_t* a, const int32_t* b, int count, int32_t threshold, int k, uint32_t* keys)
{
  __m128i k0 = _mm_set1_epi32(-1), k1 = k0, k2 = k0;
  const int kth = k - 1;
  int32_t bound = threshold + 1;
  int i = 0;
  for (; i + 16 <= count; i += 16)
  {
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 4));
    __m128i d2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 8));
    __m128i d3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 12));
    if (b != nullptr)
    {
      d0 = _mm_add_epi32(d0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
      d1 = _mm_add_epi32(d1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 4)));
      d2 = _mm_add_epi32(d2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 8)));
      d3 = _mm_add_epi32(d3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 12)));
    }
    const __m128i limit = _mm_set1_epi32(bound);
    uint32_t bits = uint32_t(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(_mm_cmpgt_epi32(limit, d0), _mm_cmpgt_epi32(limit, d1)),
                      _mm_packs_epi32(_mm_cmpgt_epi32(limit, d2), _mm_cmpgt_epi32(limit, d3)))));
    if (bits == 0)
    {
      continue;
    }
    alignas(16) int32_t values[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), d0);
    _mm_store_si128(reinterpret_cast<__m128i*>(values) + 1, d1);
    _mm_store_si128(reinterpret_cast<__m128i*>(values) + 2, d2);
    _mm_store_si128(reinterpret_cast<__m128i*>(values) + 3, d3);
    for (; bits != 0; bits &= bits - 1)
    {
      const int j = __builtin_ctz(bits);
      insertKey<R>(k0, k1, k2, uint32_t(values[j]) * 1024 + uint32_t(i + j));
    }
    bound = entryBound<R>(k0, k1, k2, kth, threshold);
  }
  for (; i < count; i++)
  {
    const int32_t v = b != nullptr ? a[i] + b[i] : a[i];
    if (v < bound)
    {
      insertKey<R>(k0, k1, k2, uint32_t(v) * 1024 + uint32_t(i));
      bound = entryBound<R>(k0, k1, k2, kth, threshold);
    }
  }
  alignas(16) uint32_t lanes[12];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), k0);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes) + 1, k1);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes) + 2, k2);
  int n = 0;
  while (n < k && lanes[n] != UINT32_MAX)
  {
    keys[n] = lanes[n];
    n++;
  }
  return n;
}

int nearestKeysSse41(const int32_t* a, const int32_t* b, int count, int32_t threshold, int k, uint32_t* keys)
{
  assert(k >= 1 && k <= 12 && count <= 1024 && threshold < (1 << 22));
  return k <= 8 ? nearestKeysSse41Of<2>(a, b, count, threshold, k, keys)
                : nearestKeysSse41Of<3>(a, b, count, threshold, k, keys);
}

// ---- group shrinkage ----
//
// Every loop over the group or the patch is unrolled, so that the registers of a step
// never go through memory.

// One step of a patch of side P: 8 lanes (a row of 8, or two rows of 4), or 4 lanes (two
// rows of 2), lanes in row order.
template <int P> inline __m128i loadStep(const Pel* p, int stride)
{
  if (P == 8)
  {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  if (P == 4)
  {
    return load4x2(p, stride);
  }
  int32_t top, bottom;
  std::memcpy(&top, p, sizeof(top));
  std::memcpy(&bottom, p + stride, sizeof(bottom));
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(top), _mm_cvtsi32_si128(bottom));
}

// Adds the four 16-bit estimates in the low lanes of e to four 32-bit sums.
inline void addFour(int32_t* sums, __m128i e)
{
  __m128i* p = reinterpret_cast<__m128i*>(sums);
  _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm_cvtepi16_epi32(e)));
}

// The same for two.
inline void addTwo(int32_t* sums, __m128i e)
{
  __m128i* p = reinterpret_cast<__m128i*>(sums);
  _mm_storel_epi64(p, _mm_add_epi32(_mm_loadl_epi64(p), _mm_cvtepi16_epi32(e)));
}

inline void addWeights4(int16_t* weights, __m128i ones)
{
  __m128i* p = reinterpret_cast<__m128i*>(weights);
  _mm_storel_epi64(p, _mm_add_epi16(_mm_loadl_epi64(p), ones));
}

inline void addWeights2(int16_t* weights, __m128i ones)
{
  int32_t w;
  std::memcpy(&w, weights, sizeof(w));
  w = _mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(w), ones));
  std::memcpy(weights, &w, sizeof(w));
}

// Adds the 16-bit estimates of one step (8 lanes, or 4 for P = 2) at the patch's samples.
// The weights gain 1 at those samples when Weighted.
template <int P, bool Weighted> inline void addStep(int32_t* sums, int16_t* weights, int stride, __m128i e)
{
  const __m128i ones = _mm_set1_epi16(1);
  if (P == 8)
  {
    addFour(sums, e);
    addFour(sums + 4, _mm_srli_si128(e, 8));
    if (Weighted)
    {
      __m128i* w = reinterpret_cast<__m128i*>(weights);
      _mm_storeu_si128(w, _mm_add_epi16(_mm_loadu_si128(w), ones));
    }
  }
  else if (P == 4)
  {
    addFour(sums, e);
    addFour(sums + stride, _mm_srli_si128(e, 8));
    if (Weighted)
    {
      addWeights4(weights, ones);
      addWeights4(weights + stride, ones);
    }
  }
  else
  {
    addTwo(sums, e);
    addTwo(sums + stride, _mm_srli_si128(e, 4));
    if (Weighted)
    {
      addWeights2(weights, ones);
      addWeights2(weights + stride, ones);
    }
  }
}

// The butterflies of the Walsh-Hadamard transform across N registers, in 16-bit or
// 32-bit lanes.
template <int N, int laneBits> inline void hadamard(__m128i* v)
{
#pragma GCC unroll 8
  for (int len = 1; len < N; len <<= 1)
  {
#pragma GCC unroll 8
    for (int i = 0; i < N; i += 2 * len)
    {
#pragma GCC unroll 8
      for (int j = i; j < i + len; j++)
      {
        const __m128i a = v[j], b = v[j + len];
        v[j] = laneBits == 16 ? _mm_add_epi16(a, b) : _mm_add_epi32(a, b);
        v[j + len] = laneBits == 16 ? _mm_sub_epi16(a, b) : _mm_sub_epi32(a, b);
      }
    }
  }
}

// The shrunk coefficients sign(c) x gains[|c|] of the 16-bit coefficients in the lowest
// Lanes lanes (4 or 8; the others become 0).
template <int Lanes> inline __m128i shrunk(const int16_t* gains, __m128i c)
{
  alignas(16) uint16_t a[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(a), _mm_abs_epi16(c));
  const __m128i g = Lanes == 8 ? _mm_setr_epi16(gains[a[0]], gains[a[1]], gains[a[2]], gains[a[3]], gains[a[4]],
                                                gains[a[5]], gains[a[6]], gains[a[7]])
                               : _mm_setr_epi16(gains[a[0]], gains[a[1]], gains[a[2]], gains[a[3]], 0, 0, 0, 0);
  return _mm_sign_epi16(g, c);
}

// The estimates of one step from the co-located samples of the group's patches, c[k] (8
// lanes when Wide, else 4), in place, in units of 1/8 sample: every one is a whole
// number of eighths below 2^15 in magnitude. A group of one gives its samples x 8.
// Inlined, so that the registers of a step never go through memory.
template <int N, bool Wide> __attribute__((always_inline)) inline void stepEstimates(__m128i* c, const int16_t* gains)
{
  if (N == 1)
  {
    c[0] = _mm_slli_epi16(c[0], 3);
    return;
  }
  constexpr int scaleShift = N == 2 ? 2 : (N == 4 ? 1 : 0);  // 8 / N
  hadamard<N, 16>(c);
#pragma GCC unroll 8
  for (int j = 0; j < N; j++)
  {
    c[j] = shrunk<Wide ? 8 : 4>(gains, c[j]);
  }
  hadamard<N, 16>(c);
#pragma GCC unroll 8
  for (int k = 0; k < N; k++)
  {
    c[k] = _mm_slli_epi16(c[k], scaleShift);
  }
}

template <int N, int P, bool Weighted = true>
void shrinkGroupSse41Of(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions, int stride,
                        const int16_t* gains)
{
  constexpr int rowsPerStep = P == 8 ? 1 : 2;
  for (int y = 0; y < P; y += rowsPerStep)
  {
    const size_t offset = size_t(y) * size_t(stride);
    __m128i c[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; k++)
    {
      c[k] = loadStep<P>(plane + positions[k] + offset, stride);
    }
    stepEstimates<N, P != 2>(c, gains);
#pragma GCC unroll 8
    for (int k = 0; k < N; k++)
    {
      addStep<P, Weighted>(sums + positions[k] + offset, weights + positions[k] + offset, stride, c[k]);
    }
  }
}

// Both chroma planes of a group of 2 x 2 patches in one step: lanes 0-3 hold the two rows
// of plane A, lanes 4-7 those of plane B, so one transform, one look-up of eight lanes and
// one inverse transform serve both; the weights are added once.
template <int N>
void shrinkGroupPairSse41Of(const Pel* planeA, const Pel* planeB, int32_t* sumsA, int32_t* sumsB, int16_t* weights,
                            const uint32_t* positions, int stride, const int16_t* gains)
{
  __m128i c[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; k++)
  {
    c[k] = _mm_unpacklo_epi64(loadStep<2>(planeA + positions[k], stride), loadStep<2>(planeB + positions[k], stride));
  }
  stepEstimates<N, true>(c, gains);
#pragma GCC unroll 8
  for (int k = 0; k < N; k++)
  {
    addStep<2, true>(sumsA + positions[k], weights + positions[k], stride, c[k]);
    addStep<2, false>(sumsB + positions[k], nullptr, stride, _mm_srli_si128(c[k], 8));
  }
}

typedef void (*ShrinkForm)(const Pel*, int32_t*, int16_t*, const uint32_t*, int, const int16_t*);

// [log2 patch size - 1][log2 group size]
const ShrinkForm kShrinkForms[3][4] = {
  { shrinkGroupSse41Of<1, 2>, shrinkGroupSse41Of<2, 2>, shrinkGroupSse41Of<4, 2>, shrinkGroupSse41Of<8, 2> },
  { shrinkGroupSse41Of<1, 4>, shrinkGroupSse41Of<2, 4>, shrinkGroupSse41Of<4, 4>, shrinkGroupSse41Of<8, 4> },
  { shrinkGroupSse41Of<1, 8>, shrinkGroupSse41Of<2, 8>, shrinkGroupSse41Of<4, 8>, shrinkGroupSse41Of<8, 8> },
};

inline int log2Of248(int v)
{
  return v == 1 ? 0 : (v == 2 ? 1 : (v == 4 ? 2 : 3));
}

void shrinkGroupSse41(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions, int groupSize,
                      int patchSize, int stride, const int16_t* gains)
{
  assert(groupSize == 1 || groupSize == 2 || groupSize == 4 || groupSize == 8);
  assert(patchSize == 2 || patchSize == 4 || patchSize == 8);
  kShrinkForms[log2Of248(patchSize) - 1][log2Of248(groupSize)](plane, sums, weights, positions, stride, gains);
}
typedef void (*ShrinkPairForm)(const Pel*, const Pel*, int32_t*, int32_t*, int16_t*, const uint32_t*, int,
                               const int16_t*);

// [log2 group size]
const ShrinkPairForm kShrinkPairForms[4] = { shrinkGroupPairSse41Of<1>, shrinkGroupPairSse41Of<2>,
                                             shrinkGroupPairSse41Of<4>, shrinkGroupPairSse41Of<8> };
// Wider patches: plane B by the single form without the weights. [log2 patch size - 2][log2 group size]
const ShrinkForm kShrinkUnweightedForms[2][4] = {
  { shrinkGroupSse41Of<1, 4, false>, shrinkGroupSse41Of<2, 4, false>, shrinkGroupSse41Of<4, 4, false>,
    shrinkGroupSse41Of<8, 4, false> },
  { shrinkGroupSse41Of<1, 8, false>, shrinkGroupSse41Of<2, 8, false>, shrinkGroupSse41Of<4, 8, false>,
    shrinkGroupSse41Of<8, 8, false> },
};

void shrinkGroupPairSse41(const Pel* planeA, const Pel* planeB, int32_t* sumsA, int32_t* sumsB, int16_t* weights,
                          const uint32_t* positions, int groupSize, int patchSize, int stride, const int16_t* gains)
{
  assert(groupSize == 1 || groupSize == 2 || groupSize == 4 || groupSize == 8);
  assert(patchSize == 2 || patchSize == 4 || patchSize == 8);
  const int g = log2Of248(groupSize);
  if (patchSize == 2)
  {
    kShrinkPairForms[g](planeA, planeB, sumsA, sumsB, weights, positions, stride, gains);
    return;
  }
  kShrinkForms[log2Of248(patchSize) - 1][g](planeA, sumsA, weights, positions, stride, gains);
  kShrinkUnweightedForms[log2Of248(patchSize) - 2][g](planeB, sumsB, weights, positions, stride, gains);
}

// ---- the denoised samples ----
//
// Four samples a step: the divisions in double precision two lanes at a time, exact as in
// the plain form, truncated to 32 bits (the quotients lie below 2^22).
inline __m128i quotientsOfFour(const int32_t* sums, const int16_t* weights)
{
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
  __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights));
  w = _mm_max_epi32(_mm_cvtepi16_epi32(w), _mm_set1_epi32(1));
  const __m128d scale = _mm_set1_pd(128.0);
  const __m128d q0 = _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(s), scale), _mm_cvtepi32_pd(w));
  const __m128d q1 =
    _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(s, 8)), scale), _mm_cvtepi32_pd(_mm_srli_si128(w, 8)));
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(q0), _mm_cvttpd_epi32(q1));
}

void resolveEstimatesSse41(Pel* out, const int32_t* sums, const int16_t* weights, int count, int maxValue)
{
  const __m128i rounding = _mm_set1_epi32(512);
  const __m128i top = _mm_set1_epi32(maxValue);
  int i = 0;
  for (; i + 8 <= count; i += 8)
  {
    __m128i lo = _mm_srai_epi32(_mm_add_epi32(quotientsOfFour(sums + i, weights + i), rounding), 10);
    __m128i hi = _mm_srai_epi32(_mm_add_epi32(quotientsOfFour(sums + i + 4, weights + i + 4), rounding), 10);
    lo = _mm_min_epi32(_mm_max_epi32(lo, _mm_setzero_si128()), top);
    hi = _mm_min_epi32(_mm_max_epi32(hi, _mm_setzero_si128()), top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
  }
  g_noiseSuppressorKernelsPlain.resolveEstimates(out + i, sums + i, weights + i, count - i, maxValue);
}
}  // namespace

const NoiseSuppressorKernels g_noiseSuppressorKernelsSse41 = { patchSsdSse41,     shrinkGroupSse41,     nearestKeysSse41,
                                                                patchMomentsSse41, shrinkGroupPairSse41, resolveEstimatesSse41 };
