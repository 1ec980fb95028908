/*
 * Prepares a slice for encoding by choosing its type, hierarchy depth, QP and lambdas, and can
 * then try several QPs and keep the cheapest. create and init must run before prepareSlice, which
 * fills the trial tables that optimiseSliceQp later walks. Lambdas reach the RD cost, the
 * quantiser and the slice through setupLambdas, so these stay in step whenever the QP changes. The
 * remaining code supports this with per-reference search ranges, a Hadamard estimate of intra cost
 * for rate control, and a filter that halves a luma picture.
 */
#include "TEncSlice.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRdCostKernels.h"
#include "TEncTop.h"

// Existing pictures are kept even if the arguments differ, so a change of size needs destroy
// first.
void TEncSlice::create(int width, int height, ChromaFormat chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
                       uint8_t maxDepth)
{
  if (m_apcPicYuvPred == nullptr)
  {
    m_apcPicYuvPred = new TComPicYuv;
    m_apcPicYuvPred->create(width, height, chromaFormat, maxCUWidth, maxCUHeight, maxDepth, true);
  }
  if (m_apcPicYuvResi == nullptr)
  {
    m_apcPicYuvResi = new TComPicYuv;
    m_apcPicYuvResi->create(width, height, chromaFormat, maxCUWidth, maxCUHeight, maxDepth, true);
  }
}

void TEncSlice::destroy()
{
  // The loop takes the addresses of the members so that it can null them; a second call then finds
  // nothing to free, and create can allocate again.
  for (TComPicYuv** pic : { &m_apcPicYuvPred, &m_apcPicYuvResi })
  {
    if (*pic != nullptr)
    {
      (*pic)->destroy();
      delete *pic;
      *pic = nullptr;
    }
  }
  m_trialLambda.clear();
  m_trialQp.clear();
  m_trialIntQp.clear();
}

void TEncSlice::init(TEncTop* top)
{
  m_encTop = top;
  m_pcCfg = top;
  m_pcListPic = top->getListPic();
  m_pcGOPEncoder = top->getGOPEncoder();
  m_pcCuEncoder = top->getCuEncoder();
  m_pcPredSearch = top->getPredSearch();
  m_pcEntropyCoder = top->getEntropyCoder();
  m_pcSbacCoder = top->getSbacCoder();
  m_pcBinCABAC = top->getBinCABAC();
  m_pcTrQuant = top->getTrQuant();
  m_pcRdCost = top->getRdCost();
  m_ppppcRDSbacCoder = top->getRDSbacCoders();
  m_pcRDGoOnSbacCoder = top->getRDGoOnSbacCoder();
  m_pcRateCtrl = top->getRateCtrl();

  // One base QP plus the same number of steps on either side: a delta of 2 gives 5 trials. A
  // negative delta counts as 0, so trial 0 exists in every case.
  const size_t numTrials = size_t(2 * std::max(0, m_pcCfg->getDeltaQpRD()) + 1);
  m_trialLambda.assign(numTrials, 0.0);
  m_trialQp.assign(numTrials, 0.0);
  m_trialIntQp.assign(numTrials, 0);
}

int TEncSlice::hierarchyDepthOf(int pocCurr, bool isField) const
{
  const int gopSize = m_pcCfg->getGOPSize();
  // The two fields of a frame share one position: with a GOP of 8, field POCs 6 and 7 both give 3.
  const int pocInGop = isField ? (pocCurr / 2) % std::max(1, gopSize / 2) : pocCurr % gopSize;
  int depth = 0;
  if (pocInGop != 0)
  {
    int step = gopSize;
    bool found = false;
    // Each pass visits one level of the dyadic hierarchy. For a GOP of 8 the levels hold 4, then 2
    // and 6, then the odd positions, so position 6 gets depth 2. Position 0 skips the search and
    // keeps depth 0.
    for (int i = gopSize / 2; i >= 1 && !found; i /= 2)
    {
      for (int j = i; j < gopSize; j += step)
      {
        found = found || j == pocInGop;
      }
      step /= 2;
      depth++;
    }
    if (m_pcCfg->getHarmonizeGopFirstFieldCoupleEnabled() && isField && pocCurr % 2 == 1)
    {
      depth++;
    }
  }
  return depth;
}

SliceType TEncSlice::sliceTypeOf(int pocLast, int pocCurr, bool isField) const
{
  if (isField && pocLast == 1 && m_pcCfg->getEfficientFieldIRAPEnabled())
  {
    return B_SLICE;
  }
  const int x = m_pcCfg->getDecodingRefreshType() == 3 ? pocCurr : pocCurr - (isField ? 1 : 0);
  // The unsigned conversion turns a period of -1 into the largest 32-bit value, so in frame coding
  // only POC 0 counts as periodic. A period of 32 hits 0, 32, 64 and so on.
  const uint32_t intraPeriod = uint32_t(m_pcCfg->getIntraPeriod());
  // An intra period of 0 is refused by the configuration checks; it never divides here.
  const bool periodic = intraPeriod != 0 && uint32_t(x) % intraPeriod == 0;
  if (pocLast == 0 || periodic || m_pcGOPEncoder->getGopSize() == 0)
  {
    return I_SLICE;
  }
  return B_SLICE;
}

// qp sets the exponential term, while depthQp only steers the extra factor for deeper pictures.
// They are separate so that lambdaForQp can vary the first and hold the second at the slice QP.
// m_gopID must already name the current GOP entry.
double TEncSlice::baseLambda(SliceType sliceType, int depth, bool isField, double qp, double depthQp) const
{
  const GOPEntry& entry = m_pcCfg->getGOPEntry(m_gopID);
  const int numBFrames = isField ? (m_pcCfg->getGOPSize() - 1) / 2 : m_pcCfg->getGOPSize() - 1;
  // Each B picture takes off 5%, up to half: a GOP of 8 has 7 and gives 0.65, while a GOP of 16
  // reaches the cap and gives 0.5.
  const double scale = 1.0 - Clip3(0.0, 0.5, 0.05 * double(numBFrames));
  const bool fromQp = m_pcCfg->getLambdaFromQpEnable();
  double factor = entry.m_QPFactor;
  if (sliceType == I_SLICE)
  {
    // The configured intra factor needs a non-negative value and a GOP entry not itself marked
    // 'I'; otherwise the 0.57 rule applies.
    if (m_pcCfg->getIQPFactor() >= 0.0 && entry.m_sliceType != 'I')
    {
      factor = m_pcCfg->getIQPFactor();
    }
    else
    {
      factor = fromQp ? 0.57 : 0.57 * scale;
    }
  }
  else if (fromQp)
  {
    factor *= 0.57;
  }
  // Lambda doubles every 3 QP steps: the power is 1 at QP 12 and 128 at QP 33.
  double lambda = factor * std::pow(2.0, (qp - 12.0) / 3.0);
  if (!fromQp && depth > 0)
  {
    // Deeper pictures get 2 to 4 times the lambda: QP 32 gives 20 / 6, about 3.33, and QP 37 would
    // give 4.17 but is held at 4.
    lambda *= Clip3(2.0, 4.0, (depthQp - 12.0) / 6.0);
  }
  if (!m_pcCfg->getUseHADME() && sliceType != I_SLICE)
  {
    lambda *= 0.95;
  }
  return lambda;
}

double TEncSlice::lambdaModifier(SliceType sliceType) const
{
  const GOPEntry& entry = m_pcCfg->getGOPEntry(m_gopID);
  const std::vector<double>& intraModifiers = m_pcCfg->getIntraLambdaModifier();
  if (sliceType == I_SLICE && !intraModifiers.empty())
  {
    // A temporal layer beyond the end of the list uses the last intra modifier.
    return intraModifiers[std::min(size_t(entry.m_temporalId), intraModifiers.size() - 1)];
  }
  return m_pcCfg->getLambdaModifier(entry.m_temporalId);
}

int TEncSlice::clipQp(double qp, const TComSlice* slice) const
{
  const int qpBdOffset = slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA);
  // Rounds to nearest with halves going up, also below zero: 32.5 gives 33 and -0.5 gives 0. The
  // lower limit goes negative by the bit-depth offset.
  return Clip3(-qpBdOffset, 51, int(std::floor(qp + 0.5)));
}

void TEncSlice::prepareSlice(TComPic* pic, int pocLast, int pocCurr, int gopId, TComSlice*& slice, bool isField)
{
  slice = pic->getSlice(0);
  slice->reset();
  slice->setPic(pic);
  slice->setPicOutputFlag(true);
  slice->setPOC(pocCurr);
  slice->setSliceBits(0);
  slice->setApplyIC(false);
  slice->clearBoundaryHalvings();
  // baseLambda and lambdaModifier read this member, so it must be set before the trial loop.
  m_gopID = gopId;
  const GOPEntry& entry = m_pcCfg->getGOPEntry(gopId);

  const int depth = hierarchyDepthOf(pocCurr, isField);

  SliceType sliceType = sliceTypeOf(pocLast, pocCurr, isField);
  // The type is stored before computeSliceQp is called, since that call receives the slice.
  slice->setSliceType(sliceType);
  // The first picture is never flagged as non-reference, whatever its GOP entry says.
  slice->setTemporalLayerNonReferenceFlag(pocLast == 0 ? false : !entry.m_refPic);
  slice->setReferenced(true);

  const int baseQp = m_encTop->computeSliceQp(gopId, slice);
  const int numTrials = getNumTrialQps();
  assert(numTrials > 0);
  for (int idx = 0; idx < numTrials; idx++)
  {
    // Order base, base + 1, base - 1, base + 2, ...
    const int sign = (idx % 2 == 1) ? 1 : -1;
    // For a base of 32 the trials are 32, 33, 31, 34, 30. The integer division makes the offset of
    // trial 0 zero, so its sign does not matter.
    const double qp = double(baseQp + sign * ((idx + 1) / 2));
    const double lambda = baseLambda(sliceType, depth, isField, qp, qp);
    m_trialLambda[size_t(idx)] = lambda * lambdaModifier(sliceType);
    m_trialQp[size_t(idx)] = qp;
    m_trialIntQp[size_t(idx)] = clipQp(qp, slice);
  }

  // Trial 0 is the unmodified base QP and stays in force unless optimiseSliceQp picks another.
  double lambda = m_trialLambda[0];
  int qp = m_trialIntQp[0];
  setupLambdas(slice, lambda, qp);
  m_pcRdCost->resetLambda();
  m_pcRdCost->setPictureLambda(m_pcRdCost->getLambda());
  if (m_pcCfg->getFastMEForGenBLowDelayEnabled())
  {
    sliceType = sliceTypeOf(pocLast, pocCurr, isField);
    slice->setSliceType(sliceType);
  }

  if (m_pcCfg->getRecalculateQPAccordingToLambda())
  {
    // Inverts the usual QP-to-lambda relation: a lambda of 100 gives 33.06, so QP 33. The lambdas
    // already set are kept; only the QP follows them.
    qp = clipQp(4.2005 * std::log(lambda) + 13.7122, slice);
  }

  slice->setSliceQp(qp);
  slice->setSliceQpBase(qp);
  slice->setSliceBgQp(qp);
  slice->setSliceQpDelta(0);
  slice->setSliceChromaQpDelta(COMPONENT_Cb, 0);
  slice->setSliceChromaQpDelta(COMPONENT_Cr, 0);
  const TComPPS* pps = slice->getPPS();
  slice->setUseChromaQpAdj(pps->getChromaQpOffsetListLen() > 0);
  slice->setNumRefIdx(REF_PIC_LIST_0, entry.m_numRefPicsActive);
  slice->setNumRefIdx(REF_PIC_LIST_1, entry.m_numRefPicsActive);

  if (m_pcCfg->getDeblockingFilterMetric())
  {
    slice->setDeblockingFilterOverrideFlag(true);
    slice->setDeblockingFilterDisable(false);
    slice->setDeblockingFilterBetaOffsetDiv2(0);
    slice->setDeblockingFilterTcOffsetDiv2(0);
  }
  else if (pps->getDeblockingFilterControlPresentFlag())
  {
    slice->setDeblockingFilterOverrideFlag(pps->getDeblockingFilterOverrideEnabledFlag());
    slice->setDeblockingFilterDisable(pps->getPPSDeblockingFilterDisabledFlag());
    if (!slice->getDeblockingFilterDisable())
    {
      int beta = m_pcCfg->getLoopFilterBetaOffset();
      int tc = m_pcCfg->getLoopFilterTcOffset();
      // The GOP entry's offsets are added only when the slice may override the PPS and is not
      // intra; otherwise the configured offsets stand alone.
      if (slice->getDeblockingFilterOverrideFlag() && sliceType != I_SLICE)
      {
        beta += entry.m_betaOffsetDiv2;
        tc += entry.m_tcOffsetDiv2;
      }
      slice->setDeblockingFilterBetaOffsetDiv2(beta);
      slice->setDeblockingFilterTcOffsetDiv2(tc);
    }
  }
  else
  {
    slice->setDeblockingFilterOverrideFlag(false);
    slice->setDeblockingFilterDisable(false);
    slice->setDeblockingFilterBetaOffsetDiv2(0);
    slice->setDeblockingFilterTcOffsetDiv2(0);
  }

  slice->setHierarchyDepth(depth);
  const uint32_t tLayer = sliceType == I_SLICE ? 0 : uint32_t(entry.m_temporalId);
  pic->setTLayer(tLayer);
  slice->setTLayer(tLayer);
  assert(m_apcPicYuvPred != nullptr);
  assert(m_apcPicYuvResi != nullptr);
  // Both pictures belong to this object and are shared by the pictures it prepares, so they must
  // outlive their use and hold no lasting data.
  pic->setPicYuvPred(m_apcPicYuvPred);
  pic->setPicYuvResi(m_apcPicYuvResi);

  slice->setSliceMode(m_pcCfg->getSliceMode());
  slice->setSliceArgument(uint32_t(m_pcCfg->getSliceArgument()));
  slice->setSliceSegmentMode(m_pcCfg->getSliceSegmentMode());
  slice->setSliceSegmentArgument(uint32_t(m_pcCfg->getSliceSegmentArgument()));
  slice->setMaxNumMergeCand(m_pcCfg->getMaxNumMergeCand() + (m_pcCfg->getATMVP() ? 2 : 0));
  slice->setMaxBTSize(sliceType == I_SLICE ? 32 : 128);
}

// Besides returning the lambda, this installs it through setupLambdas. The lambda comes from the
// QP as given, while the chroma weights use the clipped one.
double TEncSlice::lambdaForQp(TComSlice* slice, int qp)
{
  const SliceType sliceType = slice->getSliceType();
  const bool isField = slice->getPic() != nullptr && slice->getPic()->isField();
  const double lambda = baseLambda(sliceType, slice->getHierarchyDepth(), isField, double(qp),
                                   double(slice->getSliceQp())) *
                        lambdaModifier(sliceType);
  setupLambdas(slice, lambda, clipQp(double(qp), slice));
  return lambda;
}

void TEncSlice::setupLambdas(TComSlice* slice, double lambda, int qp)
{
  m_pcRdCost->setLambdaAndMotionCost(lambda);
  double lambdas[MAX_NUM_COMPONENT] = { lambda, lambda, lambda };
  const ChromaFormat format = m_pcCfg->getChromaFormatIdc();
  // Without chroma planes the two chroma entries simply keep the luma lambda.
  if (format != CHROMA_400)
  {
    for (ComponentID comp : { COMPONENT_Cb, COMPONENT_Cr })
    {
      const int offset = slice->getPPS()->getQpOffset(comp) + slice->getSliceChromaQpDelta(comp);
      const int qpc = qp + offset;
      // A negative chroma QP is not looked up in the table: the mean stays equal to qp, which
      // makes the weight 1.
      double mean = qp;
      if (qpc >= 0)
      {
        const int last = CHROMA_QP_MAPPING_TABLE_SIZE - 1;
        // The mean of two neighbouring mapped values: half steps count.
        mean = (g_chromaQpMappingTable[format][std::min(qpc, last)] +
                g_chromaQpMappingTable[format][std::min(qpc + 1, last)]) /
               2.0;
      }
      // If luma QP 37 maps to a chroma mean of 34, the weight is 2: chroma distortion counts
      // double and the chroma lambda is halved, which keeps the two trade-offs consistent.
      const double weight = std::pow(2.0, (qp - mean) / 3.0);
      m_pcRdCost->setComponentDistortionWeight(comp, weight);
      lambdas[comp] = lambda / weight;
    }
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_pcTrQuant->setComponentLambda(ComponentID(c), lambdas[c]);
  }
  m_pcTrQuant->setLambda(lambda);
  slice->setLambdas(lambdas);
}

// Takes the QP as given, without clipQp, so the caller must pass one in range. Only slice 0 is
// changed.
void TEncSlice::resetQpAndLambda(TComPic* pic, int qp, double lambda)
{
  TComSlice* slice = pic->getSlice(0);
  slice->setSliceQp(qp);
  slice->setSliceQpBase(qp);
  setupLambdas(slice, lambda, qp);
}

void TEncSlice::setupSearchRange(TComSlice* slice)
{
  const int gopSize = m_pcCfg->getGOPSize();
  assert(gopSize > 0);
  const int searchRange = m_pcCfg->getSearchRange();
  const int numLists = slice->isInterP() ? 1 : 2;
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    for (int i = 0; i < slice->getNumRefIdx(list); i++)
    {
      const int distance = std::abs(slice->getPOC() - slice->getRefPOC(list, i));
      // The range grows with the POC distance, rounded to nearest: a GOP of 8, a search range of
      // 64 and a distance of 2 give (4 + 128) / 8 = 16. The clip then keeps it between the minimum
      // window and the full range.
      const int range = (gopSize / 2 + searchRange * distance) / gopSize;
      m_pcPredSearch->setAdaptiveSearchRange(l, i, Clip3(m_pcCfg->getMinSearchWindow(), searchRange, range));
    }
  }
}

// Needs the trial tables from prepareSlice. With a QP delta of 0 it returns at once and the base
// QP set there remains.
void TEncSlice::optimiseSliceQp(TComPic* pic)
{
  if (m_pcCfg->getDeltaQpRD() == 0)
  {
    return;
  }
  if (m_pcCfg->getRateControl())
  {
    std::printf("\nMultiple QP optimization is not allowed when rate control is enabled.");
    std::fflush(stdout);
    std::exit(1);
  }
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  if (slice->getDependentSliceSegmentFlag())
  {
    return;
  }
  if (slice->getSliceMode() == 2)
  {
    std::printf("\nUnable to optimise Slice-level QP if Slice Mode is set to FIXED_NUMBER_OF_BYTES\n");
    std::fflush(stdout);
    std::exit(1);
  }

  // The picture lambda comes from the base QP and stays fixed during the loop. If it moved with
  // each trial, the costs would be on different scales and could not be compared.
  double pictureLambda = 0.68 * std::pow(2.0, (m_trialIntQp[0] - 12.0) / 3.0);
  if (slice->isInterB() && m_pcCfg->getGOPSize() > 1)
  {
    pictureLambda *= 2.0;
  }
  m_pcRdCost->setPictureLambda(pictureLambda);

  int best = 0;
  double bestCost = 0.0;
  for (int idx = 0; idx < getNumTrialQps(); idx++)
  {
    slice->setSliceQp(m_trialIntQp[size_t(idx)]);
    slice->setSliceQpBase(m_trialIntQp[size_t(idx)]);
    setupLambdas(slice, m_trialLambda[size_t(idx)], m_trialIntQp[size_t(idx)]);
    // Runs the CTU decisions for the whole slice with this trial's QP; the picture totals read
    // next give its cost, so nothing should change them in between.
    decideSliceCtus(pic, true, m_pcCfg->getFastDeltaQP());
    const double cost = m_pcRdCost->computePictureRdCost(m_uiPicTotalBits, m_uiPicDist);
    // Strictly lower wins, so ties keep the earlier trial.
    if (idx == 0 || cost < bestCost)
    {
      best = idx;
      bestCost = cost;
    }
  }
  // The loop leaves the last trial's settings in place, so the winner's QP and lambdas have to be
  // installed again.
  slice->setSliceQp(m_trialIntQp[size_t(best)]);
  slice->setSliceQpBase(m_trialIntQp[size_t(best)]);
  setupLambdas(slice, m_trialLambda[size_t(best)], m_trialIntQp[size_t(best)]);
}

int hadamard8x8Cost(const Pel* block, int stride)
{
  int32_t coefficients[64];
  int32_t dc = 0;
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      coefficients[y * 8 + x] = block[y * stride + x];
      dc += block[y * stride + x];
    }
  }
  // The DC coefficient of the unnormalised transform is the sum of the samples.
  const uint32_t sum = hadamardAbsSum(coefficients, 8, 8) - uint32_t(std::abs(dc));
  // Quarters the sum with rounding, so 10 becomes 3. A flat block costs 0, because its only
  // non-zero coefficient was the DC just removed.
  return int((sum + 2) >> 2);
}

// Only whole 8x8 blocks count. A 20x20 area is measured over its top-left 16x16, and an area
// narrower or lower than 8 costs 0.
int64_t areaIntraHadamardCost(const Pel* org, int stride, int width, int height)
{
  int64_t cost = 0;
  for (int y = 0; y + 8 <= height; y += 8)
  {
    for (int x = 0; x + 8 <= width; x += 8)
    {
      cost += hadamard8x8Cost(org + y * stride + x, stride);
    }
  }
  return cost;
}

// ctuCosts is sized for the whole frame and indexed by raster address; CTUs outside the slice keep
// 0. The return value is the sum over the slice.
int64_t TEncSlice::estimateIntraCostForRc(TComPic* pic, std::vector<int>& ctuCosts) const
{
  const TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComPicSym* picSym = pic->getPicSym();
  const TComPicYuv* org = pic->getPicYuvOrg();
  const int ctuSize = int(slice->getSPS()->getCTUSize());
  const int width = org->getWidth(COMPONENT_Y);
  const int height = org->getHeight(COMPONENT_Y);
  const int stride = org->getStride(COMPONENT_Y);
  const int bitDepth = slice->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
  const int shift = std::max(0, bitDepth - 8);
  // Scales costs back to an 8-bit level, rounding to nearest: 10-bit video has a shift of 2 and a
  // rounding term of 2. At 8 bits or less both are 0.
  const int64_t rounding = bitDepth > 8 ? int64_t(1) << (bitDepth - 9) : 0;
  ctuCosts.assign(picSym->getNumberOfCtusInFrame(), 0);
  // Rate control asks before the decision pass has set the slice's end: the range follows
  // from the slice mode, as the decision pass will find it.
  const uint32_t startTs = slice->getSliceCurStartCtuTsAddr();
  uint32_t endTs = 0;
  bool reachedTile = false;
  ctuRangeForSliceMode(startTs, endTs, reachedTile, pic, slice->getSliceMode(), slice->getSliceArgument());
  int64_t total = 0;
  for (uint32_t ts = startTs; ts < endTs; ts++)
  {
    // The slice runs in tile-scan order, but position and cost slot need the raster address. In a
    // frame 10 CTUs wide, address 23 is column 3, row 2.
    const uint32_t rs = picSym->getCtuTsToRsAddrMap(ts);
    const int x = int(rs % picSym->getFrameWidthInCtus()) * ctuSize;
    const int y = int(rs / picSym->getFrameWidthInCtus()) * ctuSize;
    // CTUs at the right and bottom edges are cut to the picture, so no sample outside it enters
    // the cost.
    const int64_t cost = areaIntraHadamardCost(org->getPlaneOrigin(COMPONENT_Y) + y * stride + x, stride,
                                               std::min(ctuSize, width - x), std::min(ctuSize, height - y));
    ctuCosts[rs] = int((cost + rounding) >> shift);
    total += ctuCosts[rs];
  }
  return total;
}

namespace
{
const int NUM_SIDE_TAPS = 5;
const int CENTRE_WEIGHT = 64;
// With both sides counted the weights add up to 64 + 2 * (40 - 12 + 4) = 128, the divisor in
// normalise, so a flat area keeps its value.
const int SIDE_WEIGHTS[NUM_SIDE_TAPS] = { 40, 0, -12, 0, 4 };  // distances 1..5

// Truncating division: a negative sum rounds toward zero.
inline Pel normalise(int sum, int minVal, int maxVal)
{
  return Pel(Clip3(minVal, maxVal, (sum + 64) / 128));
}
}  // namespace

// Filters vertically into a work row, then horizontally into the output. It reads up to 5 samples
// beyond the source on the left, top and right, so the borders must be padded beforehand.
void downsamplePlane2to1(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height)
{
  const int minVal = g_ClipParam.min(COMPONENT_Y);
  const int maxVal = g_ClipParam.max(COMPONENT_Y);
  const int outWidth = width / 2;
  const int outHeight = height / 2;
  // The work row carries 5 extra columns at each end, so the horizontal taps need no edge
  // handling.
  const int workWidth = width + 2 * NUM_SIDE_TAPS;
  std::vector<Pel> work(static_cast<size_t>(workWidth));
  for (int r = 0; r < outHeight; r++)
  {
    // Output row r is centred on source row 2r + 1, so row 0 comes from row 1. Columns follow the
    // same odd phase.
    const Pel* centre = src + (2 * r + 1) * srcStride;
    for (int x = -NUM_SIDE_TAPS; x < width + NUM_SIDE_TAPS; x++)
    {
      int sum = CENTRE_WEIGHT * centre[x];
      for (int k = 1; k <= NUM_SIDE_TAPS; k++)
      {
        sum += SIDE_WEIGHTS[k - 1] * (centre[x + k * srcStride] + centre[x - k * srcStride]);
      }
      // The vertical result is rounded and clipped before the horizontal pass, so merging the two
      // passes into one would change the output.
      work[size_t(x + NUM_SIDE_TAPS)] = normalise(sum, minVal, maxVal);
    }
    const Pel* row = work.data() + NUM_SIDE_TAPS;
    Pel* out = dst + r * dstStride;
    for (int c = 0; c < outWidth; c++)
    {
      const int x = 2 * c + 1;
      int sum = CENTRE_WEIGHT * row[x];
      for (int k = 1; k <= NUM_SIDE_TAPS; k++)
      {
        sum += SIDE_WEIGHTS[k - 1] * (row[x + k] + row[x - k]);
      }
      out[c] = normalise(sum, minVal, maxVal);
    }
    // Zeroes the rest of the row up to the source width, so each destination row needs room for
    // width samples, not just half. Rows from outHeight on are not written.
    std::fill(out + outWidth, out + width, Pel(0));
  }
}

void downsampleLumaPicture2to1(TComPicYuv* src, TComPicYuv* dst)
{
  // Must come before the filter, whose taps reach outside the picture.
  src->padBorders();
  downsamplePlane2to1(src->getPlaneOrigin(COMPONENT_Y), dst->getPlaneOrigin(COMPONENT_Y), src->getStride(COMPONENT_Y),
                      dst->getStride(COMPONENT_Y), src->getWidth(COMPONENT_Y), src->getHeight(COMPONENT_Y));
  // The new samples make any earlier border stale, so the flag is cleared before the border is
  // padded again.
  dst->setBorderExtension(false);
  dst->padBorders();
}
