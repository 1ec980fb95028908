// TEncSearch: the luma intra mode search (first pass by Hadamard cost and mode bits,
// odd-neighbour refinement, full RD of the survivors) and the bit estimates of the intra
// syntax of a CU that the intra searches share.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "TEncSearch.h"

#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComHlsSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"

namespace
{
// [log2 width - 2][log2 height - 2], sides 4..128.
const uint8_t IntraFullRdModeCounts[6][6] = {
  { 3, 3, 3, 3, 2, 2 }, { 3, 3, 3, 3, 3, 2 }, { 3, 3, 3, 3, 3, 2 },
  { 3, 3, 3, 3, 3, 2 }, { 2, 3, 3, 3, 3, 2 }, { 2, 2, 2, 2, 2, 3 },
};
// Planar 0, DC 1 and the angular modes 2..66.
const int NUM_LUMA_MODES = 67;

// The three smallest first-pass distortions; a new value displaces an equal one only
// when strictly smaller.
void updateSmallestDistortions(double value, double smallest[3])
{
  // The array stays in ascending order. With { 10, 20, 30 } a value of 15 gives { 10, 15, 20 },
  // and 30 or more changes nothing.
  for (int i = 0; i < 3; i++)
  {
    if (value < smallest[i])
    {
      for (int j = 2; j > i; j--)
      {
        smallest[j] = smallest[j - 1];
      }
      smallest[i] = value;
      return;
    }
  }
}
}  // namespace

// Indices 0 and 1 admit every mode. From index 2 on, planar, DC and the LM modes 67..72 are left
// out and the angular modes remain. The luma and the chroma search share this test.
bool TEncSearch::isModeSearchedWithSecondaryIndex(uint32_t mode, int secondaryIdx)
{
  const bool planarLike = mode <= uint32_t(DC_IDX) || (mode >= uint32_t(LM_CHROMA_IDX) && mode <= uint32_t(MAX_LM_CHROMA_IDX));
  return !planarLike || secondaryIdx < 2;
}

// The table is indexed by width first: 64x4 reads row 4, column 0 and gives 2, while 128x128 gives
// 3. Sides must lie in 4..128, as there is no range check.
uint32_t TEncSearch::intraFullRdModeCount(uint32_t width, uint32_t height)
{
  return IntraFullRdModeCounts[hls::floorLog2(width) - MIN_CU_LOG2][hls::floorLog2(height) - MIN_CU_LOG2];
}

// Inserts into a list kept in ascending cost order and drops the last entry. Unused entries must
// hold MAX_DOUBLE so that real costs displace them. An equal cost goes behind the existing one: 20
// into { 10, 20, 30 } lands at position 2 and pushes out the 30. It returns false, with the list
// unchanged, when the cost beats no entry.
bool TEncSearch::insertCandidateByCost(uint32_t mode, double cost, uint32_t capacity, uint32_t* modes, double* costs)
{
  uint32_t numGreater = 0;
  // The count is tested before the access; at numGreater == capacity the unsigned index would
  // wrap.
  while (numGreater < capacity && costs[capacity - 1 - numGreater] > cost)
  {
    numGreater++;
  }
  if (numGreater == 0)
  {
    return false;
  }
  const uint32_t pos = capacity - numGreater;
  // Shifting runs from the back so that an entry is copied before it is overwritten.
  for (uint32_t i = capacity - 1; i > pos; i--)
  {
    modes[i] = modes[i - 1];
    costs[i] = costs[i - 1];
  }
  modes[pos] = mode;
  costs[pos] = cost;
  return true;
}

TEncSbac* TEncSearch::xRdCoder(const TComDataCU* cu, int slot) const
{
  // The size of the tree being coded: a CU of the separate chroma tree of an I slice
  // carries its size (in luma samples) in the chroma entries only.
  const ChannelType tree = cu->getSlice()->getTextType();
  const int w = g_aucConvertToBit[cu->getWidth(tree, 0)];
  const int h = g_aucConvertToBit[cu->getHeight(tree, 0)];
  assert(w >= 0 && h >= 0 && "the CU has a size in the tree being coded");
  return m_ppppcRDSbacCoder[w][h][slot];
}

// Counts the bits of one luma mode from the CU start state and leaves the CU's direction as it
// found it. The order in which modes are tried therefore does not change their bits.
uint32_t TEncSearch::xLumaModeBits(TComDataCU* cu, uint32_t mode, uint32_t partIdx, const int* mpmList)
{
  TEncSbac* start = xRdCoder(cu, RD_SLOT_CU_START);
  // Just the contexts of the luma mode syntax are reloaded, which is enough here because nothing
  // else is coded before the count is read.
  m_pcRDGoOnSbacCoder->loadIntraDirModeLuma(start);
  // The mode syntax reads the direction of partIdx alone (the MPM list comes from the
  // neighbours), so only that entry takes the mode for the count; the CU's partitions all
  // hold the same direction before and after.
  uint8_t& dir = cu->getIntraDir(CHANNEL_TYPE_LUMA)[partIdx];
  const uint8_t oldMode = dir;
  dir = uint8_t(mode);
  m_pcEntropyCoder->resetBits();
  m_pcEntropyCoder->encodeLumaIntraMode(cu, partIdx, false, mpmList);
  const uint32_t bits = m_pcEntropyCoder->getNumberOfWrittenBits();
  dir = oldMode;
  return bits;
}

// Returns the MPM list of the CU from a member that is built once per search call; a negative
// count marks it as not built. Outside a call it is rebuilt each time, since the neighbours may
// differ. The pointer refers to that member, so a later rebuild changes what it shows.
const int* TEncSearch::xIntraLumaMpmList(const TComDataCU* cu, int* numNeighbourMpms)
{
  static_assert(INTRA_MPM_CAPACITY == NUM_MOST_PROBABLE_MODES, "the stored MPM list holds the whole list");
  if (!m_intraInCall || m_intraLumaMpmCount < 0)
  {
    cu->buildLumaMPMList(0, m_intraLumaMpm, false, &m_intraLumaMpmCount);
  }
  if (numNeighbourMpms != nullptr)
  {
    *numNeighbourMpms = m_intraLumaMpmCount;
  }
  return m_intraLumaMpm;
}

// Writes the CU-level intra syntax into the entropy coder for counting. It neither resets the bit
// counter nor loads a coder state; both are the caller's task.
void TEncSearch::xCodeIntraCuHeader(TComDataCU* cu, uint32_t partIdx, bool luma, bool chroma, const int* mpmList)
{
  if (luma && partIdx == 0)
  {
    if (!cu->getSlice()->isIntra())
    {
      if (cu->getSlice()->getPPS()->getTransquantBypassEnabledFlag())
      {
        m_pcEntropyCoder->encodeTransquantBypassFlag(cu, 0, true);
      }
      m_pcEntropyCoder->encodeCuSkipFlag(cu, 0, true);
      m_pcEntropyCoder->encodePredModeFlag(cu, 0, true);
    }
    // The PCM flag (and the samples when set) where the SPS allows PCM at this width.
    m_pcEntropyCoder->encodePcmSamples(cu, 0, true);
    // A PCM CU carries its samples instead of prediction modes, so the return skips the chroma
    // mode as well.
    if (cu->getPCMFlag(0))
    {
      return;
    }
    m_pcEntropyCoder->encodeLumaIntraMode(cu, 0, false, mpmList);
  }
  if (chroma && partIdx == 0 && cu->getChromaFormat() != CHROMA_400)
  {
    m_pcEntropyCoder->encodeChromaIntraMode(cu, 0);
  }
}

// Writes the chroma cbfs first and the luma cbf last, with the EMT flag just before it. The
// adaptive contexts make the count depend on this order, so keep it in step with the coded syntax.
void TEncSearch::xCodeIntraCbfs(TComTU& tu, bool luma, bool chroma)
{
  assert(tu.GetTransformDepthRel() == 0 && "uiTrDepth == 0");
  TComDataCU* cu = tu.getCU();
  if (chroma && cu->getChromaFormat() != CHROMA_400)
  {
    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      if (tu.ProcessComponentSection(c) && tu.getRect(c).width > 0)
      {
        m_pcEntropyCoder->encodeCodedBlockFlag(tu, c);
      }
    }
  }
  if (luma)
  {
    const uint32_t partIdx = tu.GetAbsPartIdxTU();
    // The EMT flag call is told whether luma has coefficients, so the luma cbf in the CU must
    // already be that of the trial.
    m_pcEntropyCoder->encodeEmtCuFlag(cu, partIdx, 0, cu->getCbf(partIdx, COMPONENT_Y, 0) != 0);
    m_pcEntropyCoder->encodeCodedBlockFlag(tu, COMPONENT_Y);
  }
}

// Takes the levels from the temporary buffers, not from the CU. It is therefore valid only while
// those buffers still hold the trial being costed.
void TEncSearch::xCodeIntraCoefficients(TComTU& tu, ComponentID compID)
{
  assert(tu.GetAbsPartIdxTU() == 0 && "uiAbsPartIdx == 0");
  assert(tu.GetTransformDepthRel() == 0 && "uiTrDepth == 0");
  TComDataCU* cu = tu.getCU();
  if (!tu.ProcessComponentSection(compID) || tu.getRect(compID).width == 0)
  {
    return;
  }
  // The weight is written ahead of the chroma levels and depends on the luma cbf, the same
  // condition under which xSearchChromaTuTree tries a weight.
  if (isChroma(compID) && cu->getCbf(0, COMPONENT_Y, 0) &&
      cu->getSlice()->getPPS()->getCrossComponentPredictionEnabledFlag())
  {
    m_pcEntropyCoder->encodeCrossComponentWeight(tu, compID);
  }
  m_pcEntropyCoder->encodeCoeffNxN(tu, xIntraTmpCoeff(compID, cu), compID);
}

// Counts the bits of the CU for the chosen channels in syntax order: header, cbfs, then the
// coefficients of Y, Cb and Cr. The count starts from whatever state the coder is in, so callers
// load the CU start state first when they need it.
uint32_t TEncSearch::xIntraCuBits(TComTU& tu, bool luma, bool chroma)
{
  TComDataCU* cu = tu.getCU();
  m_pcEntropyCoder->resetBits();
  xCodeIntraCuHeader(cu, 0, luma, chroma);
  xCodeIntraCbfs(tu, luma, chroma);
  if (luma)
  {
    xCodeIntraCoefficients(tu, COMPONENT_Y);
  }
  if (chroma && cu->getChromaFormat() != CHROMA_400)
  {
    xCodeIntraCoefficients(tu, COMPONENT_Cb);
    xCodeIntraCoefficients(tu, COMPONENT_Cr);
  }
  return m_pcEntropyCoder->getNumberOfWrittenBits();
}

// Counts the cross-component weight and the coefficients of one component, without mode or cbf
// bits. It serves to compare alternatives of the same block.
uint32_t TEncSearch::xIntraChannelBits(TComTU& tu, ComponentID compID)
{
  m_pcEntropyCoder->resetBits();
  xCodeIntraCoefficients(tu, compID);
  return m_pcEntropyCoder->getNumberOfWrittenBits();
}

// Predicts the block in the given mode and measures it against the original, without transform or
// reconstruction. The reference samples must have been gathered before. The prediction overwrites
// the luma plane of pred, so that plane holds just the latest mode.
Distortion TEncSearch::xFirstPassDistortion(TComDataCU* cu, TComTU& tu, const TComYuv* org, TComYuv* pred,
                                            uint32_t mode)
{
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const int width = int(cu->getWidth(CHANNEL_TYPE_LUMA, 0));
  const int height = int(cu->getHeight(CHANNEL_TYPE_LUMA, 0));
  const bool smooth = isReferenceSmoothingApplied(CHANNEL_TYPE_LUMA, mode, uint32_t(width), uint32_t(height),
                                                  cu->getChromaFormat(), sps.getIntraSmoothingDisabledFlag());
  const bool dpcm = usesLosslessDpcm(tu, mode);
  Pel* dst = pred->getPlane(COMPONENT_Y);
  const int stride = int(pred->getWidth(COMPONENT_Y));
  const Pel* orgY = org->getPlane(COMPONENT_Y);
  const int orgStride = int(org->getWidth(COMPONENT_Y));
  predictIntraBlock(COMPONENT_Y, mode, orgY, orgStride, dst, stride, tu, smooth, dpcm);
  m_intraCounters.firstPassPredictions++;
  DistortionParams params;
  // The last argument selects the Hadamard measure and is switched off for a transquant-bypass CU,
  // whose residual is not transformed.
  m_pcRdCost->setBlockDistParams(params, sps.getBitDepth(CHANNEL_TYPE_LUMA), orgY, orgStride, dst, stride, width,
                                 height, !cu->getCUTransquantBypass(0));
  return params.pfnDistortion(&params);
}

// Finds the luma mode in two stages: a cheap first pass ranks the modes, then the survivors get
// full RD. Calls for one block depend on each other through member stores. Secondary index 0 must
// run before the indices that reuse its lists, and EMT flag 0 before flag 1, which takes its
// candidates from that pass.
void TEncSearch::searchLumaIntraModes(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon,
                                      LumaResidualPair lumaResidual)
{
  TComSlice* slice = cu->getSlice();
  const TComSPS& sps = *slice->getSPS();
  const TComPPS& pps = *slice->getPPS();
  assert((slice->isIntra() || slice->getTextType() == CHANNEL_TYPE_LUMA) && "getTextType() == CHANNEL_TYPE_LUMA");
  const uint32_t width = cu->getWidth(CHANNEL_TYPE_LUMA, 0);
  const uint32_t height = cu->getHeight(CHANNEL_TYPE_LUMA, 0);
  const int secondaryIdx = cu->getSecondaryTransformIdx(CHANNEL_TYPE_LUMA, 0);
  const bool emtCuFlag = cu->getEmtCuFlag(0) != 0;
  const bool bypass = cu->getCUTransquantBypass(0) != 0;
  const bool fastIntraEmt = m_pcEncCfg->getIntraEMT() && m_pcEncCfg->getFastIntraEMT();
  const bool allIntra = m_pcEncCfg->getIntraPeriod() == 1;
  const bool reducedResolution = cu->isReducedResolution(CHANNEL_TYPE_LUMA);
  const IntraCallScope callScope(*this);
  // The template-matching block is searched afresh for every call: the neighbourhood of
  // the CU may have changed since the last one.
  m_templateKlt.state = TemplateKltBlock::UNKNOWN;

  // 1. Lambda of the mode bits.
  double sqrtLambda = m_pcRdCost->getSqrtLambda();
  if (bypass && m_pcRdCost->getCostMode() == COST_MIXED_LOSSLESS_LOSSY_CODING)
  {
    const int bitDepth = sps.getBitDepth(CHANNEL_TYPE_LUMA);
    // A bypass CU in this cost mode gets a lambda from the bit depth instead of the QP. For 8 bits
    // it is 0.57 x 2^(-8/3), about 0.09, and its square root about 0.30.
    sqrtLambda = std::sqrt(0.57 * std::pow(2.0, double(40 - 6 * bitDepth) / 3.0));
  }
  // 2. The QP at partition 0 over the whole CU.
  {
    int8_t* qp = cu->getQP();
    std::fill(qp, qp + cu->getTotalNumPart(), int8_t(cu->getQP(0)));
  }

  // 3. Pass kind: 0 plain, 1 EMT flag 0 (fills the EMT store), 2 EMT flag 1 (reads it).
  // A decision stored for this block on an earlier route settles the pass kind and the
  // first pass: the search runs plain and in full.
  const bool savedIntraRoute = hasSavedRouteDecision(cu);
  int passKind = (width > 64 || height > 64) ? 0 : (emtCuFlag ? 2 : 1);
  // Blocks under 64 samples, such as 4x4 and 4x8, run plain unless the configuration is all intra.
  // They neither fill nor read the EMT store; 4x16 has exactly 64 samples and is not affected.
  if ((width * height < 64 && !allIntra) || savedIntraRoute)
  {
    passKind = 0;
  }
  // Index 0 runs the first pass and later indices reuse it. A side above 64 or a stored decision
  // makes the call rank the modes itself, whatever the index.
  const bool runFirstPass = secondaryIdx == 0 || width > 64 || height > 64 || savedIntraRoute;
  // The first pass of the CU (index 0 with EMT flag 0, or the one pass a stored decision
  // leaves for that index) starts a new set of TU trials.
  if (secondaryIdx == 0 && (!emtCuFlag || savedIntraRoute))
  {
    m_intraTuCache.clear();
  }

  TComTU tu(cu);
  assert(tu.ProcessComponentSection(COMPONENT_Y) && "tuRecurseWithPU.ProcessComponentSection(COMPONENT_Y)");

  uint32_t numFullRd = intraFullRdModeCount(width, height);
  assert(numFullRd < uint32_t(NUM_LUMA_MODES) && "numModesForFullRD < numModesAvailable");
  uint32_t candModes[INTRA_LIST_CAPACITY];
  double candCosts[INTRA_LIST_CAPACITY];
  uint32_t satdModes[INTRA_LIST_CAPACITY];
  double satdCosts[INTRA_LIST_CAPACITY];
  // insertCandidateByCost relies on MAX_DOUBLE in the unfilled entries.
  std::fill(candCosts, candCosts + INTRA_LIST_CAPACITY, MAX_DOUBLE);
  std::fill(satdCosts, satdCosts + INTRA_LIST_CAPACITY, MAX_DOUBLE);
  std::fill(candModes, candModes + INTRA_LIST_CAPACITY, 0u);
  std::fill(satdModes, satdModes + INTRA_LIST_CAPACITY, 0u);
  double smallest[3] = { MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE };
  // Stale marks would hide modes from the refinement of a later call.
  std::fill(m_intraModeTested, m_intraModeTested + NUM_INTRA_MODE, false);

  if (passKind == 2)
  {
    // 5. The candidates of the EMT flag 0 search, thinned by their full-RD cost.
    numFullRd = 0;
    // The tolerance shrinks as the block grows: an 8x8 block keeps candidates within 17.5 percent
    // of the best cost, a 16x16 block within 8.75 percent.
    const double limit = (1.0 + 1.4 / std::sqrt(double(width * height))) * m_intraEmtPass.bestCost;
    for (uint32_t i = 0; i < m_intraEmtPass.numCandidates; i++)
    {
      // The costs are recorded only with the fast EMT setting, so without it the stored values
      // must not be compared. Every candidate is then kept.
      if (!(allIntra && fastIntraEmt) || m_intraEmtPass.costs[i] <= limit)
      {
        candModes[numFullRd++] = m_intraEmtPass.modes[i];
      }
    }
  }
  else
  {
    // 6. Reference samples, plain and filtered.
    xGatherIntraReferences(tu, COMPONENT_Y, true, reducedResolution);
    // 7. MPMs.
    int numNeighbourMpms = -1;
    const int* mpmList = xIntraLumaMpmList(cu, &numNeighbourMpms);
    assert(numNeighbourMpms >= 0 && "iMode >= 0");
    // The list is tried one entry beyond the neighbour count: a count of 2 adds the first three
    // MPMs, and a count of 0 still adds one.
    const int numMpmsToAdd = numNeighbourMpms + 1;

    // The two spare entries make up for planar and DC, which indices 2 and 3 remove from the
    // stored list. With 3 modes for full RD, 5 are kept, and 3 remain even if both are dropped.
    const uint32_t firstCapacity = numFullRd + 2;
    // Index 0 records what it evaluates; a later index takes a mode's distortion and bits
    // from that record (the same block, references and coder state), as it takes the list.
    IntraFirstPassStore& store = m_intraFirstPass;
    if (runFirstPass && secondaryIdx == 0)
    {
      // Marks from an earlier block would otherwise pass its distortions off as those of this one.
      std::fill(store.evaluated, store.evaluated + NUM_INTRA_MODE, false);
    }
    const bool recordEvaluations = runFirstPass && secondaryIdx == 0;
    const bool useRecord = !runFirstPass;
    // Rates one mode of the refinement step, from the record when possible, and ranks it by
    // distortion plus weighted mode bits. It also updates the three smallest distortions, which
    // the comparison with inter uses later.
    auto evaluate = [&](uint32_t mode, uint32_t capacity, bool intoSatdList) {
      m_intraModeTested[mode] = true;
      Distortion dist = 0;
      uint32_t bits = 0;
      // The record can lack a mode. When planar and DC drop out, other angular modes move up as
      // parents and their neighbours may be new, so these are computed here.
      if (useRecord && store.evaluated[mode])
      {
        dist = store.distortions[mode];
        bits = store.modeBits[mode];
        m_intraCounters.firstPassEvaluationsReused++;
      }
      else
      {
        dist = xFirstPassDistortion(cu, tu, org, pred, mode);
        bits = xLumaModeBits(cu, mode, 0, mpmList);
      }
      if (recordEvaluations)
      {
        store.evaluated[mode] = true;
        store.distortions[mode] = dist;
        store.modeBits[mode] = bits;
      }
      const double cost = double(dist) + double(bits) * sqrtLambda;
      insertCandidateByCost(mode, cost, capacity, candModes, candCosts);
      if (intoSatdList)
      {
        insertCandidateByCost(mode, double(dist), capacity, satdModes, satdCosts);
      }
      updateSmallestDistortions(double(dist), smallest);
    };

    if (runFirstPass)
    {
      // 8. Planar, DC and the even angular modes.
      for (uint32_t mode = 0; mode < uint32_t(NUM_LUMA_MODES); mode++)
      {
        // Odd angular modes wait for the refinement, which looks just around the best candidates.
        // At index 0 this leaves 35 predictions: planar, DC and the 33 even modes 2..66.
        if ((mode > DC_IDX && (mode & 1)) || !isModeSearchedWithSecondaryIndex(mode, secondaryIdx))
        {
          continue;
        }
        m_intraModeTested[mode] = true;
        const Distortion dist = xFirstPassDistortion(cu, tu, org, pred, mode);
        const uint32_t bits = xLumaModeBits(cu, mode, 0, mpmList);
        const double cost = double(dist) + double(bits) * sqrtLambda;
        insertCandidateByCost(mode, cost, firstCapacity, candModes, candCosts);
        // The second list ranks by distortion without mode bits, because the inter value it is
        // compared with later is a distortion too.
        insertCandidateByCost(mode, double(dist), firstCapacity, satdModes, satdCosts);
      }
      // The lists are saved before refinement, so a later index refines them again under its own
      // mode restriction.
      if (secondaryIdx == 0)
      {
        m_intraFirstPass.numFullRd = numFullRd;
        std::copy(candModes, candModes + firstCapacity, m_intraFirstPass.modes);
        std::copy(candCosts, candCosts + firstCapacity, m_intraFirstPass.costs);
        std::copy(satdModes, satdModes + firstCapacity, m_intraFirstPass.satdModes);
        std::copy(satdCosts, satdCosts + firstCapacity, m_intraFirstPass.satdCosts);
      }
    }
    else
    {
      // 9. Reuse of the index 0 pass; indices 2 and 3 drop planar and DC.
      numFullRd = m_intraFirstPass.numFullRd;
      const uint32_t take = numFullRd + 2;
      uint32_t n = 0;
      uint32_t ns = 0;
      for (uint32_t i = 0; i < take; i++)
      {
        if (secondaryIdx >= 2 && m_intraFirstPass.modes[i] <= DC_IDX)
        {
          continue;
        }
        candModes[n] = m_intraFirstPass.modes[i];
        candCosts[n++] = m_intraFirstPass.costs[i];
      }
      // A separate loop is needed because the two lists can hold different modes in a different
      // order.
      for (uint32_t i = 0; i < take; i++)
      {
        if (secondaryIdx >= 2 && m_intraFirstPass.satdModes[i] <= DC_IDX)
        {
          continue;
        }
        satdModes[ns] = m_intraFirstPass.satdModes[i];
        satdCosts[ns++] = m_intraFirstPass.satdCosts[i];
      }
      // Entries past the full-RD count are voided, so the surplus of the stored list does not
      // compete with refined modes.
      std::fill(candCosts + std::min(n, numFullRd), candCosts + INTRA_LIST_CAPACITY, MAX_DOUBLE);
      std::fill(satdCosts + std::min(ns, numFullRd), satdCosts + INTRA_LIST_CAPACITY, MAX_DOUBLE);
      for (uint32_t i = 0; i < std::min(n, numFullRd); i++)
      {
        m_intraModeTested[candModes[i]] = true;
      }
    }
    for (int i = 0; i < 3; i++)
    {
      // The refinement below continues from the three best first-pass distortions.
      smallest[i] = satdCosts[i];
    }

    // 10. Odd neighbours of the best angular candidates.
    uint32_t parents[INTRA_LIST_CAPACITY];
    // evaluate reorders candModes while the loop runs, so the parents are taken from a copy.
    std::copy(candModes, candModes + numFullRd, parents);
    for (uint32_t i = 0; i < numFullRd; i++)
    {
      const uint32_t parent = parents[i];
      // Modes 0 to 2 and 66 have no pair of odd angular neighbours: next to 2 lies DC, and next to
      // 66 lies mode 67, which is an LM mode. Parent 18 leads to 17 and 19.
      if (parent < 3 || parent > 65)
      {
        continue;
      }
      for (uint32_t mode : { parent - 1, parent + 1 })
      {
        // Neighbouring parents share a mode, as 18 and 20 share 19. The mark prevents it from
        // being rated and inserted twice.
        if (isModeSearchedWithSecondaryIndex(mode, secondaryIdx) && !m_intraModeTested[mode])
        {
          evaluate(mode, numFullRd, false);
        }
      }
    }

    // 11. MPMs not yet among the candidates.
    if (m_pcEncCfg->getFastUDIUseMPMEnabled())
    {
      for (int j = 0; j < numMpmsToAdd; j++)
      {
        const uint32_t mode = uint32_t(mpmList[j]);
        if (!isModeSearchedWithSecondaryIndex(mode, secondaryIdx))
        {
          continue;
        }
        // A missing MPM is appended without a cost, behind the ranked modes, so it displaces none
        // of them. The list capacity bounds the growth.
        if (std::find(candModes, candModes + numFullRd, mode) == candModes + numFullRd &&
            numFullRd < uint32_t(INTRA_LIST_CAPACITY))
        {
          candModes[numFullRd++] = mode;
        }
      }
    }
    // 12.
    if (passKind == 1)
    {
      // The list is saved before the reduction against inter, so the EMT flag 1 pass receives it
      // at full length.
      m_intraEmtPass.numCandidates = numFullRd;
      std::copy(candModes, candModes + numFullRd, m_intraEmtPass.modes);
    }

    // Early exit and reduction against the inter cost.
    const uint32_t interSatd = cu->getInterSatd();
    // UINT32_MAX means that there is no inter value to compare with.
    if (!slice->isIntra() && interSatd != UINT32_MAX)
    {
      const double threshold = 1.1 * double(interSatd);
      // With an inter value of 1000 the threshold is 1100. If even the best intra distortion is
      // above that, the search ends without full RD. The caller must recognize this from the total
      // distortion of UINT32_MAX, as no mode, levels or reconstruction are stored.
      if (threshold < smallest[0])
      {
        cu->setTotalDistortion(UINT32_MAX);
        cu->setInterSatd(0);
        return;
      }
      // With distortions { 900, 1150, 1300 } and a threshold of 1100 one candidate is kept, with {
      // 900, 1000, 1300 } two. The cut takes the tail of the list, so the appended MPMs go first.
      if (threshold < smallest[1])
      {
        numFullRd = std::min(numFullRd, 1u);
      }
      else if (threshold < smallest[2])
      {
        numFullRd = std::min(numFullRd, 2u);
      }
    }
  }

  // 13..15. Full RD.
  const ComponentID comps[3] = { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr };
  const int numComps = getNumberValidComponents(cu->getChromaFormat());
  const uint32_t numParts = cu->getTotalNumPart();
  double bestCost = MAX_DOUBLE;
  Distortion bestDist = 0;
  uint32_t bestMode = 0;
  bool haveBest = false;
  const bool crossComponent = pps.getCrossComponentPredictionEnabledFlag();
  for (uint32_t i = 0; i < numFullRd; i++)
  {
    const uint32_t mode = candModes[i];
    cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, uint8_t(mode), 0);
    // Each candidate is coded from the same state, so the costs do not depend on the order of
    // trials.
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    m_intraCounters.fullRdCandidates++;
    Distortion dist = 0;
    double cost = 0;
    LumaResidualPair modeResidual = { m_intraBuffers.lumaResidual[0].data(), m_intraBuffers.lumaResidual[1].data() };
    xSearchLumaTuTree(org, pred, resi, modeResidual, tu, dist, cost);
    if (passKind == 1 && fastIntraEmt)
    {
      // The index matches that of m_intraEmtPass.modes, so the flag 1 pass can pair each mode with
      // its cost.
      m_intraEmtPass.costs[i] = cost;
    }
    if (cost < bestCost)
    {
      haveBest = true;
      bestCost = cost;
      bestDist = dist;
      bestMode = mode;
      if (passKind == 1 && fastIntraEmt)
      {
        m_intraEmtPass.bestCost = cost;
      }
      // The result is saved at once because the next candidate reuses the working buffers.
      xSaveLumaTuResult(tu, recon);
      // The winner's luma residual is handed to the caller for the cross-component prediction of
      // chroma. The second buffer is copied only when the estimate does not work on the
      // reconstruction.
      if (crossComponent)
      {
        const size_t n = size_t(INTRA_RESIDUAL_STRIDE) * height;
        std::copy(modeResidual[0], modeResidual[0] + n, lumaResidual[0]);
        if (!m_pcEncCfg->getUseReconBasedCrossCPredictionEstimate())
        {
          std::copy(modeResidual[1], modeResidual[1] + n, lumaResidual[1]);
        }
      }
      std::copy(cu->getEmtTuIdx(COMPONENT_Y), cu->getEmtTuIdx(COMPONENT_Y) + numParts,
                m_intraBuffers.saveEmtTuIdx.begin());
      for (int c = 0; c < numComps; c++)
      {
        const ComponentID compID = comps[c];
        std::copy(cu->getCbf(compID), cu->getCbf(compID) + numParts, m_intraBuffers.saveFlags[c][0].begin());
        std::copy(cu->getTransformSkip(compID), cu->getTransformSkip(compID) + numParts,
                  m_intraBuffers.saveFlags[c][1].begin());
        for (uint32_t p = 0; p < numParts; p++)
        {
          m_intraBuffers.saveFlags[c][2][p] = cu->getKltFlag(p, compID);
        }
      }
    }
  }

  // 16. The best mode's flags back into the CU.
  if (haveBest)
  {
    std::copy(m_intraBuffers.saveEmtTuIdx.begin(), m_intraBuffers.saveEmtTuIdx.begin() + numParts,
              cu->getEmtTuIdx(COMPONENT_Y));
    for (int c = 0; c < numComps; c++)
    {
      const ComponentID compID = comps[c];
      std::copy(m_intraBuffers.saveFlags[c][0].begin(), m_intraBuffers.saveFlags[c][0].begin() + numParts,
                cu->getCbf(compID));
      std::copy(m_intraBuffers.saveFlags[c][1].begin(), m_intraBuffers.saveFlags[c][1].begin() + numParts,
                cu->getTransformSkip(compID));
      // The KLT flag of the first partition is spread over the CU, unlike the cbfs and transform
      // skip flags, which return partition by partition.
      cu->setKltFlagSubParts(m_intraBuffers.saveFlags[c][2][0], compID, 0);
    }
  }
  cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, uint8_t(bestMode), 0);
  m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
  // This replaces the CU's total, capped at 32 bits, whereas the chroma search adds to it. Running
  // chroma first would lose its share.
  cu->setTotalDistortion(uint32_t(std::min<Distortion>(bestDist, UINT32_MAX)));
  (void)resi;
}
