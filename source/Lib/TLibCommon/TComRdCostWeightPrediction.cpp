/*
 * Measures SAD, SSE and Hadamard distortion between an original block and a candidate that is
 * first put through the weighted-prediction formula of its component. Each measure takes its
 * weights from the record's pWeights by compIdx and weights samples as it reads them, so neither
 * block is written. SAD and SSE run their own loops, while the Hadamard measure splits the block
 * into square tiles and leaves transform and scaling to the shared plain kernels. SAD and SSE
 * finish by setting compIdx to MAX_NUM_COMPONENT, so a caller must set it again before reusing the
 * record.
 */
#include "TComRdCostWeightPrediction.h"

#include <cstdlib>

#include "TComRdCostKernels.h"

namespace
{
// The weighted candidate value: 32-bit product and sum, arithmetic shift, kept as a
// 16-bit sample.
inline int weightedSample(const WeightedPredictionParams& wp, int cand)
{
  // With w 48, round 32, shift 6 and offset 5, a candidate of 100 gives (4832 >> 6) + 5 = 80. The
  // result is not clipped to the range of the bit depth.
  return Pel(((wp.w * cand + wp.round) >> wp.shift) + wp.offset);
}

// TILE must name the SIZE x SIZE shape, since it picks the scaling. `step` spaces the candidate's
// columns only; the original is read sample by sample.
template <int SIZE, HadamardTile TILE>
uint32_t hadamardWeighted(const WeightedPredictionParams& wp, const Pel* org, const Pel* cand, int orgStride,
                          int candStride, int step)
{
  int32_t diff[SIZE * SIZE];
  for (int y = 0; y < SIZE; y++)
  {
    for (int x = 0; x < SIZE; x++)
    {
      diff[y * SIZE + x] = org[x] - weightedSample(wp, cand[x * step]);
    }
    org += orgStride;
    cand += candStride;
  }
  return hadamardTileValue(TILE, hadamardAbsSum(diff, SIZE, SIZE));
}
}  // namespace

Distortion TComRdCostWeightPrediction::distSadWeighted(DistortionParams* params)
{
  assert(params->compIdx < MAX_NUM_COMPONENT && "compID<MAX_NUM_COMPONENT");
  const WeightedPredictionParams& wp = params->pWeights[params->compIdx];
  const Pel* org = params->pOrgBlock;
  const Pel* cand = params->pCandBlock;
  uint32_t sum = 0;
  for (int y = 0; y < params->iRows; y++)
  {
    for (int x = 0; x < params->iCols; x++)
    {
      sum += uint32_t(std::abs(org[x] - weightedSample(wp, cand[x])));
    }
    org += params->iOrgStride;
    cand += params->iCandStride;
  }
  params->compIdx = MAX_NUM_COMPONENT;
  // A depth below 8 would make the shift count negative, which is undefined. The shift is applied
  // once to the whole sum: at 10 bits, 1023 becomes 255.
  assert(params->iBitDepth >= 8);
  return Distortion(sum >> (params->iBitDepth - 8));
}

Distortion TComRdCostWeightPrediction::distSseWeighted(DistortionParams* params)
{
  assert(params->compIdx < MAX_NUM_COMPONENT && "compIdx<MAX_NUM_COMPONENT");
  // Every row is measured and nothing is scaled up afterwards, so row sub-sampling must be off.
  assert(params->iSubShift == 0);
  assert(params->iBitDepth >= 8);
  const WeightedPredictionParams& wp = params->pWeights[params->compIdx];
  const int shift = 2 * (params->iBitDepth - 8);
  const Pel* org = params->pOrgBlock;
  const Pel* cand = params->pCandBlock;
  uint32_t sum = 0;
  for (int y = 0; y < params->iRows; y++)
  {
    for (int x = 0; x < params->iCols; x++)
    {
      // The difference is narrowed to 16 bits before its absolute value is taken, so e is at most
      // 32768 and its square fits 32 bits.
      const uint32_t e = uint32_t(std::abs(Pel(org[x] - weightedSample(wp, cand[x]))));
      sum += (e * e) >> shift;
    }
    org += params->iOrgStride;
    cand += params->iCandStride;
  }
  params->compIdx = MAX_NUM_COMPONENT;
  return Distortion(sum);
}

Distortion TComRdCostWeightPrediction::distHadamardWeighted(DistortionParams* params)
{
  assert(params->compIdx < MAX_NUM_COMPONENT && "compIdx<MAX_NUM_COMPONENT");
  assert(params->iBitDepth >= 8);
  const WeightedPredictionParams& wp = params->pWeights[params->compIdx];
  const int rows = params->iRows;
  const int cols = params->iCols;
  const int step = params->iStep;
  assert(!(rows & 1) && !(cols & 1));
  int size = 2;
  uint32_t (*tile)(const WeightedPredictionParams&, const Pel*, const Pel*, int, int, int) = hadamard2x2Weighted;
  // One tile size serves the whole block, the largest of 8, 4 and 2 that divides both sides. A
  // block 12 wide and 8 tall fails the test for 8 and is covered by six 4x4 tiles.
  if (rows % 8 == 0 && cols % 8 == 0)
  {
    size = 8;
    tile = hadamard8x8Weighted;
  }
  else if (rows % 4 == 0 && cols % 4 == 0)
  {
    size = 4;
    tile = hadamard4x4Weighted;
  }
  Distortion sum = 0;
  for (int y = 0; y + size <= rows; y += size)
  {
    const Pel* org = params->pOrgBlock + y * params->iOrgStride;
    const Pel* cand = params->pCandBlock + y * params->iCandStride;
    for (int x = 0; x + size <= cols; x += size)
    {
      sum += tile(wp, org + x, cand + x * step, params->iOrgStride, params->iCandStride, step);
    }
  }
  // The tiles are already scaled for their size; this shift removes only the bit-depth gain, after
  // summing, so truncation happens once.
  return sum >> (params->iBitDepth - 8);
}

// The three tile functions share one signature so that distHadamardWeighted can call whichever it
// chose through a single pointer.
uint32_t TComRdCostWeightPrediction::hadamard8x8Weighted(const WeightedPredictionParams& wp, const Pel* org,
                                                         const Pel* cand, int orgStride, int candStride, int step)
{
  return hadamardWeighted<8, HADAMARD_8x8>(wp, org, cand, orgStride, candStride, step);
}

uint32_t TComRdCostWeightPrediction::hadamard4x4Weighted(const WeightedPredictionParams& wp, const Pel* org,
                                                         const Pel* cand, int orgStride, int candStride, int step)
{
  return hadamardWeighted<4, HADAMARD_4x4>(wp, org, cand, orgStride, candStride, step);
}

uint32_t TComRdCostWeightPrediction::hadamard2x2Weighted(const WeightedPredictionParams& wp, const Pel* org,
                                                         const Pel* cand, int orgStride, int candStride, int step)
{
  return hadamardWeighted<2, HADAMARD_2x2>(wp, org, cand, orgStride, candStride, step);
}
