/*
 * Measures the distortion between an original and a candidate block and weighs it against bits to
 * give a rate-distortion cost. The set...Params methods fill a DistortionParams and store in it a
 * function chosen from m_apfnDistortion by type and width, which the caller then runs on those
 * params. Weighted blocks, and mean-removed ones where supported, branch off first; the rest go
 * through the kernels of the bit depth, and results are scaled to 8-bit terms. The lambdas start
 * at 0, so they have to be set before a cost is computed.
 */
#include "TComRdCost.h"

#include <cmath>

#include "TComPattern.h"
#include "TComRdCostKernels.h"
#include "TComRdCostWeightPrediction.h"
#include "TComRom.h"

// Shared by every TComRdCost object, so rebuilding it changes the weights for all of them. Until
// buildLumaLevelWeightTable runs, the entries are 0 and each weighted square comes out as 0.
double g_lumaLevelWeights[LUMA_LEVEL_WEIGHT_TABLE_SIZE];

namespace
{
// Brings a sum of absolute differences to the 8-bit scale: at 10 bits, 1200 >> 2 = 300. A depth
// below 8 would make the shift count negative.
int sadShift(int bitDepth)
{
  assert(bitDepth >= 8);
  return bitDepth - 8;
}

// Squares grow by twice the extra bits, hence the doubled shift: an error of 4 at 10 bits gives 16
// >> 4 = 1, the same as an error of 1 at 8 bits.
int sseShift(int bitDepth)
{
  assert(bitDepth >= 8);
  return 2 * (bitDepth - 8);
}

// Width rule of a member: a fixed width, 0 for any width, -16 for a multiple of 16.
const int ANY_WIDTH = 0;
const int MULTIPLE_OF_16 = -16;

[[maybe_unused]] bool widthMatches(int cols, int rule)
{
  return rule == ANY_WIDTH || (rule == MULTIPLE_OF_16 ? (cols % 16) == 0 : cols == rule);
}

// Mean-removed SAD over the measured rows: every (1 << iSubShift)-th row when
// rowStepped, else all rows with no scaling.
Distortion sadMeanRemoved(DistortionParams* p, bool rowStepped)
{
  const int n = rowStepped ? p->iSubShift : 0;
  const int rows = p->iRows >> n;
  const int cols = p->iCols;
  const int orgStride = p->iOrgStride << n;
  const int candStride = p->iCandStride << n;
  const RdCostKernels& k = rdCostKernelsForBitDepth(p->iBitDepth);
  int offset = 0;
  // Mode 0 sums both blocks and stores the sums in p. Mode 1 sums only the candidate and takes
  // iOrgSum from p, so that value must already be there for the same original and the same
  // measured rows. Any other mode leaves the offset at 0, which gives a plain SAD.
  if (p->iMeanMode == 0 || p->iMeanMode == 1)
  {
    const int candSum = k.sumSamples(p->pCandBlock, candStride, cols, rows);
    int orgSum = p->iOrgSum;
    if (p->iMeanMode == 0)
    {
      orgSum = k.sumSamples(p->pOrgBlock, orgStride, cols, rows);
      p->iOrgSum = orgSum;
      p->iCandSum = candSum;
    }
    if (rows > 0 && cols > 0)
    {
      // The mean difference is truncated to an integer: for an 8x8 block with sums 1000 and 200,
      // 800 / 8 / 8 = 12.
      offset = (orgSum - candSum) / rows / cols;
    }
  }
  const uint32_t sum = k.sadWithOffset(p->pOrgBlock, orgStride, p->pCandBlock, candStride, cols, rows, offset);
  // Scaling up for the skipped rows comes before the shift down, so fewer low bits are lost: with
  // n = 1 at 10 bits, 603 gives 1206 >> 2 = 301, where the other order would give 300.
  return (Distortion(sum) << n) >> sadShift(p->iBitDepth);
}

// CLASS picks the kernel and W is only asserted. The two must agree, because the kernel is passed
// no width. Mean removal is tested first, so it wins when bWeighted is set as well.
template <int W, SadWidthClass CLASS>
Distortion sadFixedWidth(DistortionParams* p)
{
  if (p->bMeanRemoved)
  {
    return sadMeanRemoved(p, true);
  }
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::distSadWeighted(p);
  }
  assert(p->iCols == W);
  const int n = p->iSubShift;
  assert(p->iRows % (1 << n) == 0);
  const uint32_t sum = rdCostKernelsForBitDepth(p->iBitDepth)
                         .sad[CLASS](p->pOrgBlock, p->iOrgStride << n, p->pCandBlock, p->iCandStride << n, p->iRows >> n);
  return (Distortion(sum) << n) >> sadShift(p->iBitDepth);
}

Distortion sse(DistortionParams* p, int widthRule)
{
  assert(widthMatches(p->iCols, widthRule));
  (void)widthRule;
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::distSseWeighted(p);
  }
  return rdCostKernelsForBitDepth(p->iBitDepth)
    .sse(p->pOrgBlock, p->iOrgStride, p->pCandBlock, p->iCandStride, p->iCols, p->iRows, sseShift(p->iBitDepth));
}

Distortion sseLumaWeighted(DistortionParams* p, int widthRule)
{
  assert(widthMatches(p->iCols, widthRule));
  (void)widthRule;
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::distSseWeighted(p);
  }
  const ComponentID compID = p->compIdx;
  const int shift = sseShift(p->iBitDepth);
  const int scaleX = isLuma(compID) ? 0 : getComponentScaleX(compID, p->chromaFormat);
  const int scaleY = isLuma(compID) ? 0 : getComponentScaleY(compID, p->chromaFormat);
  const Pel* org = p->pOrgBlock;
  const Pel* cand = p->pCandBlock;
  Distortion sum = 0;
  for (int y = 0; y < p->iRows; y++)
  {
    // Chroma positions are scaled up to the matching luma sample: in 4:2:0 the chroma sample at x
    // 3, y 2 takes its weight from luma x 6, y 4.
    const Pel* lumaRow = isLuma(compID) ? org : p->pOrgLuma + (y << scaleY) * p->iOrgLumaStride;
    for (int x = 0; x < p->iCols; x++)
    {
      const int luma = isLuma(compID) ? org[x] : lumaRow[x << scaleX];
      sum += Distortion(TComRdCost::lumaWeightedSquare(compID, org[x], cand[x], shift, luma));
    }
    org += p->iOrgStride;
    cand += p->iCandStride;
  }
  return sum;
}

// Sum of the tile values of a block. The tile is the first of these that covers the
// block exactly: 16x8 (wide blocks of height 8 or more), 8x16 (tall blocks of width 8
// or more), 8x4 (wide 4-row blocks), 4x8 (tall 4-column blocks), 8x8, 4x4, 2x2.
// Tiles never reach past the block.
Distortion sumHadamardTiles(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows, int cols,
                            const HadamardTileFunc* tiles)
{
  // These two tables and the tiles argument are all indexed by HadamardTile, so their order has to
  // follow that enum.
  static const int tileWidth[NUM_HADAMARD_TILES] = { 2, 4, 8, 16, 8, 8, 4 };
  static const int tileHeight[NUM_HADAMARD_TILES] = { 2, 4, 8, 8, 16, 4, 8 };
  HadamardTile tile;
  // Oblong tiles are tested before square ones, since a block 32 wide and 16 high would also pass
  // the 8x8 test; here it gets four 16x8 tiles. A block 24 wide and 32 high gets six 8x16 tiles,
  // and one 12 wide and 16 high falls through to twelve 4x4 tiles.
  if (cols > rows && rows >= 8 && rows % 8 == 0 && cols % 16 == 0)
  {
    tile = HADAMARD_16x8;
  }
  else if (cols < rows && cols >= 8 && cols % 8 == 0 && rows % 16 == 0)
  {
    tile = HADAMARD_8x16;
  }
  else if (cols > rows && rows == 4 && cols % 8 == 0)
  {
    tile = HADAMARD_8x4;
  }
  else if (cols < rows && cols == 4 && rows % 8 == 0)
  {
    tile = HADAMARD_4x8;
  }
  else if (rows % 8 == 0 && cols % 8 == 0)
  {
    tile = HADAMARD_8x8;
  }
  else if (rows % 4 == 0 && cols % 4 == 0)
  {
    tile = HADAMARD_4x4;
  }
  else
  {
    assert(!(rows & 1) && !(cols & 1) && "false");
    tile = HADAMARD_2x2;
  }
  const int tw = tileWidth[tile];
  const int th = tileHeight[tile];
  const HadamardTileFunc kernel = tiles[tile];
  Distortion sum = 0;
  for (int y = 0; y + th <= rows; y += th)
  {
    for (int x = 0; x + tw <= cols; x += tw)
    {
      sum += kernel(org + y * orgStride + x, orgStride, cand + y * candStride + x, candStride);
    }
  }
  return sum;
}
}  // namespace

TComRdCost::TComRdCost()
  : m_costMode(COST_STANDARD_LOSSY)
  , m_dChromaWeight{ 1.0, 1.0, 1.0 }
  , m_dLambdaBase(0.0)
  , m_dLambdaInUse(0.0)
  , m_dSqrtLambda(0.0)
  , m_uiMotionLambdaSad(0)
  , m_dPictureLambda(0.0)
{
  initDistortionFunctions();
}

TComRdCost::~TComRdCost() {}

// Each family fills seven consecutive slots in the order any width, 4, 8, 16, 32, 64, multiple of
// 16. getDistortionFunction computes a slot from the width by this order, so the arrays cannot be
// reordered on their own. Hadamard uses one function for all seven because it chooses its tiles
// from the block size at run time.
void TComRdCost::initDistortionFunctions()
{
  static const FpDistFunc sseFamily[7] = { distSse, distSse4, distSse8, distSse16, distSse32, distSse64, distSse16N };
  static const FpDistFunc sadFamily[7] = { distSad, distSad4, distSad8, distSad16, distSad32, distSad64, distSad16N };
  static const FpDistFunc lumaWeightedFamily[7] = { distSseLumaWeighted,   distSseLumaWeighted4,
                                                    distSseLumaWeighted8,  distSseLumaWeighted16,
                                                    distSseLumaWeighted32, distSseLumaWeighted64,
                                                    distSseLumaWeighted16N };
  // Slots that nothing below fills stay null, which getBlockDistortion asserts against.
  for (FpDistFunc& f : m_apfnDistortion)
  {
    f = nullptr;
  }
  for (int i = 0; i < 7; i++)
  {
    m_apfnDistortion[DIST_SSE + i] = sseFamily[i];
    m_apfnDistortion[DIST_SAD + i] = sadFamily[i];
    m_apfnDistortion[DIST_SAD_SUBPEL + i] = sadFamily[i];
    m_apfnDistortion[DIST_HADAMARD + i] = distHadamard;
    m_apfnDistortion[DIST_SSE_LUMA_WEIGHTED + i] = lumaWeightedFamily[i];
  }
  // These widths have slots outside the seven of a family, so setMotionSearchDistParams and
  // setSubPelDistParams select them explicitly.
  m_apfnDistortion[DIST_SAD12] = m_apfnDistortion[DIST_SAD_SUBPEL12] = distSad12;
  m_apfnDistortion[DIST_SAD24] = m_apfnDistortion[DIST_SAD_SUBPEL24] = distSad24;
  m_apfnDistortion[DIST_SAD48] = m_apfnDistortion[DIST_SAD_SUBPEL48] = distSad48;
  m_costMode = COST_STANDARD_LOSSY;
}

// The assumed depth of 8 bits affects only m_uiMotionLambdaLossless.
void TComRdCost::setLambdaAndMotionCost(double lambda)
{
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  setLambdaAndMotionCost(lambda, bitDepths);
}

// Motion costs weigh bits against absolute, not squared, differences, so their factor is the
// square root of lambda in 16.16 fixed point: lambda 4 gives 131072, that is 2.0. m_dLambdaInUse
// and m_dPictureLambda are not changed, so DIST_DEFAULT and DIST_PICTURE costs do not follow this
// call.
void TComRdCost::setLambdaAndMotionCost(double lambda, const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  m_dLambdaBase = lambda;
  m_dSqrtLambda = std::sqrt(lambda);
  m_uiMotionLambdaSad = uint32_t(std::floor(65536.0 * m_dSqrtLambda));
  // The lambda of the lowest lossy QP (4) at the luma bit depth.
  const double exponent = double(4 - 12 - 6 * (bitDepths[CHANNEL_TYPE_LUMA] - 8)) / 3.0;
  // Each extra bit of depth lowers the exponent by 2 and so halves the factor: before the scaling
  // by 65536 it is about 0.30 at 8 bits and 0.075 at 10 bits.
  m_uiMotionLambdaLossless = uint32_t(std::floor(65536.0 * std::sqrt(0.57 * std::pow(2.0, exponent))));
  m_uiMotionLambdaInUse = m_uiMotionLambdaSad;
}

// In COST_STANDARD_LOSSY the bits are converted to distortion units and the cost is made whole; in
// the other modes the distortion is converted to bits and keeps its fraction. Costs can therefore
// be compared only within one mode.
double TComRdCost::computeRdCost(uint32_t bits, Distortion distortion, DistFuncType type) const
{
  const double b = double(bits);
  const double d = double(distortion);
  const bool lossy = m_costMode == COST_STANDARD_LOSSY;
  if (type == DIST_SAD)
  {
    const double factor = double(m_uiMotionLambdaSad);  // 16.16 fixed point
    // With factor 131072, 10 bits and distortion 100, the lossy cost is 100 + 20 = 120 and the
    // other one 50 + 10 = 60.
    return lossy ? std::floor(d + std::floor(b * factor + 0.5) / 65536.0) : d * 65536.0 / factor + b;
  }
  double lambda = m_dLambdaInUse;
  switch (type)
  {
  case DIST_DEFAULT:
    break;
  case DIST_PICTURE:
    lambda = m_dPictureLambda;
    break;
  case DIST_DEFAULT_BASE:
    lambda = m_dLambdaBase;
    break;
  default:
    assert(0);
    break;
  }
  return lossy ? std::floor(b * lambda + d + 0.5) : d / lambda + b;
}

// Takes 64-bit totals and, unlike computeRdCost, does not round the lossy cost.
double TComRdCost::computePictureRdCost(uint64_t bits, uint64_t distortion) const
{
  const double b = double(bits);
  const double d = double(distortion);
  return m_costMode == COST_STANDARD_LOSSY ? b * m_dPictureLambda + d : d / m_dPictureLambda + b;
}

// Widths above 64 get the any-width slot before g_aucConvertToBit is read. For the others the
// width class plus 1 is the slot within the family: width 16 has class 2 and gets slot 3.
FpDistFunc TComRdCost::getDistortionFunction(DistFuncType type, int width) const
{
  assert(width >= 0);
  if (width > 64)
  {
    return m_apfnDistortion[type];
  }
  // Width 1 (class -2) also takes the any-width function of its type, not the slot
  // before it.
  return m_apfnDistortion[type + std::max<int>(-1, g_aucConvertToBit[width]) + 1];
}

// iMeanMode 0 makes a mean-removed SAD sum the original itself, so no earlier sum is needed. A
// null weights pointer selects the unweighted path. iStep is not set here, though distHadamard
// asserts it to be 1; setSubPelDistParams adds it.
void TComRdCost::setMotionSearchDistParams(const TComPattern& pattern, const Pel* cand, int candStride,
                                           DistortionParams& params, int subShift,
                                           const WeightedPredictionParams* weights) const
{
  params.iBitDepth = pattern.getBitDepth();
  params.bMeanRemoved = pattern.isMeanRemoved();
  params.iMeanMode = 0;
  params.bWeighted = weights != nullptr;
  params.pWeights = weights;
  params.compIdx = COMPONENT_Y;
  const int width = pattern.getROIYWidth();
  params.pOrgBlock = pattern.getROIY();
  params.iOrgStride = pattern.getPatternLStride();
  params.iCols = width;
  params.iRows = pattern.getROIYHeight();
  params.pCandBlock = cand;
  params.iCandStride = candStride;
  params.pfnDistortion = getDistortionFunction(DIST_SAD, width);
  // The choice affects the result when rows are skipped: with subShift 1, distSad measures the
  // upper half of the block, while the fixed-width functions measure every second row.
  if (width == 12 || width == 24 || width == 48)
  {
    params.pfnDistortion = m_apfnDistortion[width == 12 ? DIST_SAD12 : (width == 24 ? DIST_SAD24 : DIST_SAD48)];
  }
  params.iSubShift = subShift;
}

void TComRdCost::setSubPelDistParams(const TComPattern& pattern, const Pel* cand, int candStride, int /*step*/,
                                     DistortionParams& params, bool useHadamard,
                                     const WeightedPredictionParams* weights) const
{
  setMotionSearchDistParams(pattern, cand, candStride, params, 0, weights);
  params.iStep = 1;
  if (useHadamard)
  {
    // The first slot serves any width, since the whole Hadamard family holds the same function.
    params.pfnDistortion = m_apfnDistortion[DIST_HADAMARD];
    return;
  }
  const int width = params.iCols;
  params.pfnDistortion = getDistortionFunction(DIST_SAD_SUBPEL, width);
  if (width == 12 || width == 24 || width == 48)
  {
    params.pfnDistortion =
      m_apfnDistortion[width == 12 ? DIST_SAD_SUBPEL12 : (width == 24 ? DIST_SAD_SUBPEL24 : DIST_SAD_SUBPEL48)];
  }
}

// bMeanRemoved, bWeighted, pWeights and compIdx are left as they are in params, so a reused
// structure carries its earlier settings into this measurement.
void TComRdCost::setBlockDistParams(DistortionParams& params, int bitDepth, const Pel* org, int orgStride,
                                    const Pel* cand, int candStride, int width, int height, bool useHadamard) const
{
  params.pOrgBlock = org;
  params.iOrgStride = orgStride;
  params.pCandBlock = cand;
  params.iCandStride = candStride;
  params.iCols = width;
  params.iRows = height;
  params.iBitDepth = bitDepth;
  params.iStep = 1;
  params.iSubShift = 0;
  params.pfnDistortion = getDistortionFunction(useHadamard ? DIST_HADAMARD : DIST_SAD_SUBPEL, width);
}

// The blocks, strides and bit depth are left to the caller and must be in place before the chosen
// function runs.
void TComRdCost::setSizeDistParams(int width, int height, DistFuncType type, DistortionParams& params) const
{
  params.iCols = width;
  params.iRows = height;
  params.pfnDistortion = getDistortionFunction(type, width);
  params.iSubShift = 0;
}

Distortion TComRdCost::getBlockDistortion(int bitDepth, const Pel* cand, int candStride, const Pel* org,
                                          int orgStride, int width, int height, ComponentID compID, DistFuncType type,
                                          const Pel* orgLuma, int orgLumaStride, ChromaFormat chromaFormat) const
{
  DistortionParams params;
  params.pOrgBlock = org;
  params.iOrgStride = orgStride;
  params.pCandBlock = cand;
  params.iCandStride = candStride;
  params.iCols = width;
  params.iRows = height;
  params.iBitDepth = bitDepth;
  params.compIdx = compID;
  params.chromaFormat = chromaFormat;
  params.pfnDistortion = getDistortionFunction(type, width);
  assert(params.pfnDistortion != nullptr);
  if (isLuma(compID))
  {
    params.pOrgLuma = org;
    params.iOrgLumaStride = orgStride;
    return params.pfnDistortion(&params);
  }
  // The luma-weighted SSE reads this plane to weight chroma samples, so those types need a valid
  // orgLuma here.
  params.pOrgLuma = orgLuma;
  params.iOrgLumaStride = orgLumaStride;
  // The weight is applied to the finished sum and the fraction is dropped: a sum of 101 with
  // weight 1.5 gives 151.
  return Distortion(double(params.pfnDistortion(&params)) * m_dChromaWeight[compID]);
}

// Each step of 3 in d doubles the weight. For SDR the weight is 1 up to level 100 and 16 from
// level 500 on; otherwise it is 0.5 up to level 300, 1 at level 500 and 4 from level 900 on.
void TComRdCost::buildLumaLevelWeightTable(bool isSDR)
{
  for (int i = 0; i < LUMA_LEVEL_WEIGHT_TABLE_SIZE; i++)
  {
    const double lower = isSDR ? 0.0 : -3.0;
    const double upper = isSDR ? 12.0 : 6.0;
    double d = isSDR ? 0.03 * i - 3.0 : (0.015 * i - 1.5) - 6.0;
    d = d < lower ? lower : std::min(upper, d);
    g_lumaLevelWeights[i] = std::pow(2.0, d / 3.0);
  }
}

// The weighted square is rounded to the nearest integer, then shifted for each sample and not once
// for the block, so small errors vanish: at 10 bits an error of 3 with weight 1 gives 9 >> 4 = 0.
int64_t TComRdCost::lumaWeightedSquare(ComponentID compID, int org, int cand, int shift, int luma)
{
  assert(org >= 0);
  assert(compID != COMPONENT_Y || org == luma);
  (void)compID;
  const double weight = g_lumaLevelWeights[Clip3(0, LUMA_LEVEL_WEIGHT_TABLE_SIZE - 1, luma)];
  const int e = org - cand;
  return int64_t(double(e) * weight * double(e) + 0.5) >> shift;
}

// This function and its six variants give the same result for the same block; the width in a name
// is only asserted.
Distortion TComRdCost::distSse(DistortionParams* params)
{
  return sse(params, ANY_WIDTH);
}
Distortion TComRdCost::distSse4(DistortionParams* params)
{
  return sse(params, 4);
}
Distortion TComRdCost::distSse8(DistortionParams* params)
{
  return sse(params, 8);
}
Distortion TComRdCost::distSse16(DistortionParams* params)
{
  return sse(params, 16);
}
Distortion TComRdCost::distSse32(DistortionParams* params)
{
  return sse(params, 32);
}
Distortion TComRdCost::distSse64(DistortionParams* params)
{
  return sse(params, 64);
}
Distortion TComRdCost::distSse16N(DistortionParams* params)
{
  return sse(params, MULTIPLE_OF_16);
}

Distortion TComRdCost::distSseLumaWeighted(DistortionParams* params)
{
  return sseLumaWeighted(params, ANY_WIDTH);
}
Distortion TComRdCost::distSseLumaWeighted4(DistortionParams* params)
{
  return sseLumaWeighted(params, 4);
}
Distortion TComRdCost::distSseLumaWeighted8(DistortionParams* params)
{
  return sseLumaWeighted(params, 8);
}
Distortion TComRdCost::distSseLumaWeighted16(DistortionParams* params)
{
  return sseLumaWeighted(params, 16);
}
Distortion TComRdCost::distSseLumaWeighted32(DistortionParams* params)
{
  return sseLumaWeighted(params, 32);
}
Distortion TComRdCost::distSseLumaWeighted64(DistortionParams* params)
{
  return sseLumaWeighted(params, 64);
}
Distortion TComRdCost::distSseLumaWeighted16N(DistortionParams* params)
{
  return sseLumaWeighted(params, MULTIPLE_OF_16);
}

// Any width: the first iRows >> iSubShift rows are measured (with iSubShift 1 the upper
// half of the block) and the sum is scaled back.
Distortion TComRdCost::distSad(DistortionParams* params)
{
  if (params->bMeanRemoved)
  {
    return distSadMeanRemoved(params);
  }
  if (params->bWeighted)
  {
    return TComRdCostWeightPrediction::distSadWeighted(params);
  }
  const int n = params->iSubShift;
  assert(params->iBitDepth <= 14);
  assert(params->iCols >= 4);
  assert(params->iRows >= 4);
  assert(!(params->iCols & 1));
  assert(!(params->iRows & 1));
  assert((n == 0) || (n == 1));
  assert(!(params->iCols & 3));
  const uint32_t sum = rdCostKernelsForBitDepth(params->iBitDepth)
                         .sadAnyWidth(params->pOrgBlock, params->iOrgStride, params->pCandBlock, params->iCandStride,
                                      params->iCols, params->iRows >> n);
  return (Distortion(sum) << n) >> sadShift(params->iBitDepth);
}

// Measures all rows even when iSubShift is set, so nothing is scaled back. distSad takes this path
// for mean-removed blocks, whereas the fixed-width functions keep their row skipping.
Distortion TComRdCost::distSadMeanRemoved(DistortionParams* params)
{
  return sadMeanRemoved(params, false);
}

// From here to distSad64, iSubShift spreads the measured rows over the whole block: a shift of 1
// takes rows 0, 2, 4 and so on.
Distortion TComRdCost::distSad4(DistortionParams* params)
{
  return sadFixedWidth<4, SAD_WIDTH_4>(params);
}
Distortion TComRdCost::distSad8(DistortionParams* params)
{
  return sadFixedWidth<8, SAD_WIDTH_8>(params);
}
Distortion TComRdCost::distSad12(DistortionParams* params)
{
  return sadFixedWidth<12, SAD_WIDTH_12>(params);
}
Distortion TComRdCost::distSad16(DistortionParams* params)
{
  return sadFixedWidth<16, SAD_WIDTH_16>(params);
}
Distortion TComRdCost::distSad24(DistortionParams* params)
{
  return sadFixedWidth<24, SAD_WIDTH_24>(params);
}
Distortion TComRdCost::distSad32(DistortionParams* params)
{
  return sadFixedWidth<32, SAD_WIDTH_32>(params);
}
Distortion TComRdCost::distSad48(DistortionParams* params)
{
  return sadFixedWidth<48, SAD_WIDTH_48>(params);
}
Distortion TComRdCost::distSad64(DistortionParams* params)
{
  return sadFixedWidth<64, SAD_WIDTH_64>(params);
}

// Widths that are multiples of 16, row by row through the row kernel.
Distortion TComRdCost::distSad16N(DistortionParams* params)
{
  if (params->bMeanRemoved)
  {
    return sadMeanRemoved(params, true);
  }
  if (params->bWeighted)
  {
    return TComRdCostWeightPrediction::distSadWeighted(params);
  }
  assert(params->iCols % 16 == 0);
  const int n = params->iSubShift;
  assert(params->iRows % (1 << n) == 0);
  const SadRowFunc sadRow = rdCostKernelsForBitDepth(params->iBitDepth).sadLine8N;
  const Pel* org = params->pOrgBlock;
  const Pel* cand = params->pCandBlock;
  uint32_t sum = 0;
  // y counts rows of the full block while the pointers advance by 1 << n strides: 16 rows with n =
  // 2 read rows 0, 4, 8 and 12, and the sum is multiplied by 4 at the end.
  for (int y = 0; y < params->iRows; y += 1 << n)
  {
    sum += sadRow(org, cand, params->iCols);
    org += params->iOrgStride << n;
    cand += params->iCandStride << n;
  }
  return (Distortion(sum) << n) >> sadShift(params->iBitDepth);
}

Distortion TComRdCost::distHadamard(DistortionParams* params)
{
  if (params->bMeanRemoved)
  {
    return distHadamardMeanRemoved(params);
  }
  if (params->bWeighted)
  {
    return TComRdCostWeightPrediction::distHadamardWeighted(params);
  }
  assert(params->iStep == 1);
  const Distortion sum = sumHadamardTiles(params->pOrgBlock, params->iOrgStride, params->pCandBlock,
                                          params->iCandStride, params->iRows, params->iCols,
                                          rdCostKernelsForBitDepth(params->iBitDepth).hadamard);
  // The shift is applied once to the total of all tiles, so truncation costs less than one unit
  // per block. iSubShift plays no part; every row is measured.
  return sum >> sadShift(params->iBitDepth);
}

// The offset original is built in a local buffer instead of in the caller's block.
// Mean removal widens the differences by one bit (up to 2 x (2^bitDepth - 1)): the 8-bit
// vector tiles hold that (up to 511), the 10-bit ones do not, so deeper blocks take the
// plain tiles.
Distortion TComRdCost::distHadamardMeanRemoved(DistortionParams* params)
{
  assert(params->iStep == 1);
  const int rows = params->iRows;
  const int cols = params->iCols;
  // The buffer is packed without gaps between rows, so the area has to fit and not each side
  // separately.
  assert(rows * cols <= MAX_CU_SIZE * MAX_CU_SIZE);
  // Has to come before the divisions by rows and cols below.
  if (rows <= 0 || cols <= 0)
  {
    return 0;
  }
  const SumSamplesFunc sumSamples = rdCostKernelsForBitDepth(params->iBitDepth).sumSamples;
  const int orgSum = sumSamples(params->pOrgBlock, params->iOrgStride, cols, rows);
  const int candSum = sumSamples(params->pCandBlock, params->iCandStride, cols, rows);
  // Both sums are taken afresh in each call; iMeanMode and iOrgSum are not consulted. Over an 8x8
  // block, sums of 7680 and 6400 give an offset of 20, so a uniform brightness difference of 20
  // adds no distortion.
  const Pel offset = Pel((orgSum - candSum) / rows / cols);
  Pel shifted[MAX_CU_SIZE * MAX_CU_SIZE];
  for (int y = 0; y < rows; y++)
  {
    const Pel* org = params->pOrgBlock + y * params->iOrgStride;
    for (int x = 0; x < cols; x++)
    {
      shifted[y * cols + x] = Pel(org[x] - offset);
    }
  }
  const HadamardTileFunc* tiles =
    params->iBitDepth == 8 ? rdCostKernelsForBitDepth(8).hadamard : g_rdCostKernelsPlain.hadamard;
  // The shifted original is passed with stride cols, because the local buffer does not keep the
  // row spacing of the caller's block.
  const Distortion sum =
    sumHadamardTiles(shifted, cols, params->pCandBlock, params->iCandStride, rows, cols, tiles);
  return sum >> sadShift(params->iBitDepth);
}
