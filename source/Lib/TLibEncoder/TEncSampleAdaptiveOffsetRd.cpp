// TEncSampleAdaptiveOffset: the saved coders and the rate-distortion decision of each
// CTU (new offsets against a merge), with the picture-level off test and the off-rate
// history.

#include "TEncSampleAdaptiveOffset.h"

#include <vector>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"

// Chooses the SAO parameters of a picture CTU by CTU and filters each CTU as soon as it is
// decided. processPicture needs initRdCoder and allocateEncoderData first; it freezes the
// deblocked samples in a copy, gathers statistics and enables, and hands over to decideCtuParams.
// There new offsets compete with merging, both costed in bits by coding trial syntax on the shared
// go-on coder. Because each trial changes that coder's state, the numbered saved coders carry the
// right starting point from step to step and from CTU to CTU.
void TEncSampleAdaptiveOffset::loadCoder(int k)
{
  m_pcRdGoOnCoder->load(m_rdCoders[k]);
}

void TEncSampleAdaptiveOffset::storeCoder(int k)
{
  m_pcRdGoOnCoder->store(m_rdCoders[k]);
}

uint32_t TEncSampleAdaptiveOffset::writtenBits()
{
  return m_pcRdGoOnCoder->getWrittenBitCount();
}

void TEncSampleAdaptiveOffset::initRdCoder(TEncSbac* goOnCoder, TComSlice* slice)
{
  m_pcRdGoOnCoder = goOnCoder;
  m_pcRdGoOnCoder->setAuxPointer(m_pcEntropyCoder != nullptr ? m_pcEntropyCoder->getEntropyCoder() : nullptr);
  m_pcRdGoOnCoder->initSliceContexts(slice);
  m_pcRdGoOnCoder->resetBitCount();
  // decideCtuParams loads this state at its start and again when it drops SAO for the whole
  // picture.
  storeCoder(0);
}

void TEncSampleAdaptiveOffset::processPicture(TComPic* pic, bool sliceEnabled[MAX_NUM_COMPONENT],
                                              const double lambdas[MAX_NUM_COMPONENT],
                                              bool testSaoDisableAtPictureLevel, double saoEncodingRate,
                                              double saoEncodingRateChroma, bool preDeblockStatistics)
{
  assert(m_pcRdGoOnCoder != nullptr && m_ctuStatistics != nullptr);
  // The costs divide by these values, so the lambda of every coded component must be positive.
  std::copy_n(lambdas, int(MAX_NUM_COMPONENT), m_lambda);
  TComPicYuv* rec = pic->getPicYuvRec();
  // Filtering writes into rec while it reads this copy, so a CTU is classified from unfiltered
  // samples even after its neighbours have been filtered.
  rec->copyTo(m_pcPicYuvSaoSrc, MAX_NUM_COMPONENT, true);
  m_pcPicYuvSaoSrc->setBorderExtension(false);
  m_pcPicYuvSaoSrc->padBorders();

  collectStatistics(m_ctuStatistics, pic->getPicYuvOrg(), m_pcPicYuvSaoSrc, pic, false);
  if (preDeblockStatistics)
  {
    // Has to follow collectStatistics, which clears the sums it fills.
    addPreDeblockStatistics(m_ctuStatistics);
  }
  decidePictureEnables(pic, sliceEnabled, saoEncodingRate, saoEncodingRateChroma);

  // The applied parameters of the CTUs decided so far; records start reset.
  std::vector<SaoCtuParams> applied(static_cast<size_t>(m_numCtusInPic));
  decideCtuParams(pic, sliceEnabled, m_ctuStatistics, m_pcPicYuvSaoSrc, rec, applied.data(),
                  pic->getPicSym()->getSAOCtuParams(), testSaoDisableAtPictureLevel, saoEncodingRate,
                  saoEncodingRateChroma);
}

void TEncSampleAdaptiveOffset::decideCtuParams(TComPic* pic, bool enables[MAX_NUM_COMPONENT],
                                               const SaoCtuStatistics* statistics, const TComPicYuv* src,
                                               TComPicYuv* rec, SaoCtuParams* appliedParams,
                                               SaoCtuParams* codedParams, bool testSaoDisableAtPictureLevel,
                                               double saoEncodingRate, double saoEncodingRateChroma)
{
  const TComSPS& sps = pic->getPicSym()->getSPS();
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { sps.getBitDepth(CHANNEL_TYPE_LUMA),
                                                sps.getBitDepth(CHANNEL_TYPE_CHROMA) };
  bool anyEnabled = false;
  for (int c = 0; c < numValidComponents(); c++)
  {
    anyEnabled = anyEnabled || enables[c];
  }
  loadCoder(0);
  double totalCost = 0;
  if (!anyEnabled)
  {
    for (int addr = 0; addr < m_numCtusInPic; addr++)
    {
      codedParams[addr].reset();
    }
  }
  else
  {
    for (int addr = 0; addr < m_numCtusInPic; addr++)
    {
      // Both mode decisions start from this state, so their bit counts are comparable.
      storeCoder(1);
      SaoCtuParams* candidates[2];
      // Candidates come from the applied parameters, so merging with a CTU that was itself merged
      // still yields real offsets.
      collectMergeCandidates(pic, addr, appliedParams, candidates);
      double bestCost = MAX_DOUBLE;
      SaoCtuParams modeParams;
      double modeCost = 0;
      decideNewParams(bitDepths, candidates, enables, statistics[addr], modeParams, modeCost);
      // The new mode goes first against MAX_DOUBLE, which fills the record and coder 2 before
      // merging is tried. The later strict comparison lets new offsets win a tie.
      if (modeCost < bestCost)
      {
        bestCost = modeCost;
        codedParams[addr] = modeParams;
        // Works because decideNewParams leaves the go-on coder in the state after its final
        // choice; decideMergeParams does the same for its own.
        storeCoder(2);
      }
      decideMergeParams(bitDepths, candidates, enables, statistics[addr], modeParams, modeCost);
      if (modeCost < bestCost)
      {
        bestCost = modeCost;
        codedParams[addr] = modeParams;
        storeCoder(2);
      }
      // The merge trials may have moved the coder on, so the state of the winner is restored for
      // the next CTU.
      loadCoder(2);
      // The coded record keeps a merge as a merge for the bitstream, while the copy is resolved
      // against the candidates for filtering and for later CTUs.
      appliedParams[addr] = codedParams[addr];
      resolveCtuParams(appliedParams[addr], candidates);
      applyToCtu(addr, src, rec, appliedParams[addr], pic);
      totalCost += bestCost;
    }
    // The total is in bits relative to leaving the picture unfiltered, which counts as 0. CTU
    // costs of 3, 3 and -5 add up to 1, so SAO is dropped although one CTU gained.
    if (totalCost >= 0 && testSaoDisableAtPictureLevel)
    {
      // SAO does not pay for this picture: no records, no filtered samples.
      for (int addr = 0; addr < m_numCtusInPic; addr++)
      {
        codedParams[addr].reset();
      }
      // This array belongs to the caller, who thereby learns that the picture ends up without SAO.
      std::fill_n(enables, int(MAX_NUM_COMPONENT), false);
      loadCoder(0);
      for (int c = 0; c < numValidComponents(); c++)
      {
        // The CTUs were filtered before the total was known, so the unfiltered samples are put
        // back. appliedParams is left alone, and the off rates below still reflect the CTU
        // decisions.
        src->copyTo(rec, c, false);
      }
    }
  }

  if (saoEncodingRate > 0.0)
  {
    int offCount[MAX_NUM_COMPONENT] = { 0, 0, 0 };
    for (int addr = 0; addr < m_numCtusInPic; addr++)
    {
      for (int c = 0; c < numValidComponents(); c++)
      {
        // If no component was enabled, the records are still in their initial state and count as
        // off.
        offCount[c] += appliedParams[addr][ComponentID(c)].modeIdc == SAO_MODE_OFF ? 1 : 0;
      }
    }
    // Uses the same last entry for very deep pictures as decidePictureEnables reads.
    const int depth = std::min(pic->getSlice(0)->getHierarchyDepth(), NUM_SAO_OFF_RATE_DEPTHS - 1);
    if (saoEncodingRateChroma > 0.0)
    {
      for (int c = 0; c < numValidComponents(); c++)
      {
        // With 30 of 120 CTUs off the rate is 0.25; a later picture one level deeper compares it
        // with its limit.
        m_saoOffRate[c][depth] = double(offCount[c]) / double(m_numCtusInPic);
      }
    }
    else if (depth == 0)
    {
      // Divided by three CTU counts whatever the number of components.
      m_saoOffRate[COMPONENT_Y][0] =
        double(offCount[0] + offCount[1] + offCount[2]) / double(MAX_NUM_COMPONENT * m_numCtusInPic);
    }
  }
}

// Searches luma first and then the chroma pair, each by distortion plus lambda times bits, and
// finally codes the complete result once more for its true cost. The candidates matter here just
// for the merge flags, which cost bits even when no merge is used.
void TEncSampleAdaptiveOffset::decideNewParams(const int bitDepths[MAX_NUM_CHANNEL_TYPE], SaoCtuParams* candidates[2],
                                               const bool enables[MAX_NUM_COMPONENT],
                                               const SaoCtuStatistics& statistics, SaoCtuParams& result, double& cost)
{
  result.reset();
  int64_t distortion[MAX_NUM_COMPONENT] = { 0, 0, 0 };
  const bool leftAvail = candidates[SAO_MERGE_LEFT] != nullptr;
  const bool aboveAvail = candidates[SAO_MERGE_ABOVE] != nullptr;
  const int lumaBitDepth = bitDepths[CHANNEL_TYPE_LUMA];
  const int chromaBitDepth = bitDepths[CHANNEL_TYPE_CHROMA];
  int applied[MAX_NUM_SAO_CLASSES];

  loadCoder(1);
  m_pcRdGoOnCoder->codeSaoCtuParams(result, lumaBitDepth, chromaBitDepth, enables, leftAvail, aboveAvail, true);
  // The part coded before the luma offsets is the same for each luma trial, so it is coded once
  // and reloaded.
  storeCoder(3);

  // Luma: off, then each type.
  m_pcRdGoOnCoder->resetBitCount();
  m_pcRdGoOnCoder->codeSaoComponentOffsets(COMPONENT_Y, result[COMPONENT_Y], enables[COMPONENT_Y], lumaBitDepth);
  // Switching luma off changes no distortion, so its cost is the bits alone.
  double bestLumaCost = m_lambda[COMPONENT_Y] * writtenBits();
  storeCoder(4);
  if (enables[COMPONENT_Y])
  {
    for (int type = 0; type < NUM_SAO_TYPES; type++)
    {
      SaoComponentParams trial;
      trial.modeIdc = SAO_MODE_NEW;
      trial.typeIdc = type;
      deriveTypeOffsets(COMPONENT_Y, lumaBitDepth, type, statistics.s[COMPONENT_Y][type], trial.offset,
                        trial.typeAuxInfo);
      // Distortion needs the offsets as they are added to samples, whereas trial keeps the coded
      // form for the syntax.
      convertOffsets(COMPONENT_Y, type, trial.typeAuxInfo, applied, trial.offset);
      const int64_t dist =
        estimateOffsetDistortion(lumaBitDepth, type, trial.typeAuxInfo, applied, statistics.s[COMPONENT_Y][type]);
      // Each trial starts from the same contexts; otherwise its bit count would depend on the
      // types tried before it.
      loadCoder(3);
      m_pcRdGoOnCoder->resetBitCount();
      m_pcRdGoOnCoder->codeSaoComponentOffsets(COMPONENT_Y, trial, true, lumaBitDepth);
      const double trialCost = double(dist) + m_lambda[COMPONENT_Y] * writtenBits();
      if (trialCost < bestLumaCost)
      {
        bestLumaCost = trialCost;
        result[COMPONENT_Y] = trial;
        distortion[COMPONENT_Y] = dist;
        storeCoder(4);
      }
    }
  }
  loadCoder(4);
  // Chroma is coded after luma, so its trials must start from the contexts that the chosen luma
  // parameters leave behind.
  storeCoder(3);

  // Chroma: both off, then each type shared by Cb and Cr.
  m_pcRdGoOnCoder->resetBitCount();
  double bestChromaCost = 0;
  for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
  {
    const uint32_t before = writtenBits();
    m_pcRdGoOnCoder->codeSaoComponentOffsets(c, result[c], enables[c], chromaBitDepth);
    // The counter runs on through Cb and Cr, and the difference isolates the bits of one component
    // so that they are weighted with its own lambda.
    bestChromaCost += m_lambda[c] * (writtenBits() - before);
  }
  for (int type = 0; type < NUM_SAO_TYPES; type++)
  {
    loadCoder(3);
    m_pcRdGoOnCoder->resetBitCount();
    SaoComponentParams trial[MAX_NUM_COMPONENT];
    int64_t trialDist[MAX_NUM_COMPONENT] = { 0, 0, 0 };
    double trialCost = 0;
    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      if (!enables[c])
      {
        // A disabled component adds neither bits nor distortion, and its trial keeps the default
        // parameters.
        continue;
      }
      trial[c].modeIdc = SAO_MODE_NEW;
      trial[c].typeIdc = type;
      deriveTypeOffsets(c, chromaBitDepth, type, statistics.s[c][type], trial[c].offset, trial[c].typeAuxInfo);
      convertOffsets(c, type, trial[c].typeAuxInfo, applied, trial[c].offset);
      trialDist[c] = estimateOffsetDistortion(chromaBitDepth, type, trial[c].typeAuxInfo, applied, statistics.s[c][type]);
      const uint32_t before = writtenBits();
      m_pcRdGoOnCoder->codeSaoComponentOffsets(c, trial[c], true, chromaBitDepth);
      trialCost += double(trialDist[c]) + m_lambda[c] * (writtenBits() - before);
    }
    // The sum over both components decides, so a type that harms Cr a little can still win through
    // its gain in Cb.
    if (trialCost < bestChromaCost)
    {
      bestChromaCost = trialCost;
      for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
      {
        // Both components are replaced together, because they share the type. No coder is stored
        // here, since the whole CTU is coded again below.
        result[c] = trial[c];
        distortion[c] = trialDist[c];
      }
    }
  }

  cost = 0;
  for (int c = 0; c < numValidComponents(); c++)
  {
    // Each component has its own lambda, so distortions are turned into bits before they are
    // added: -600 with lambda 40 becomes -15, and with 12 bits of syntax the cost is -3.
    cost += double(distortion[c]) / m_lambda[c];
  }
  // Coding again from the start of the CTU counts the merge flags too and leaves the coder in the
  // state that the caller saves.
  loadCoder(1);
  m_pcRdGoOnCoder->resetBitCount();
  m_pcRdGoOnCoder->codeSaoCtuParams(result, lumaBitDepth, chromaBitDepth, enables, leftAvail, aboveAvail, false);
  cost += writtenBits();
}

void TEncSampleAdaptiveOffset::decideMergeParams(const int bitDepths[MAX_NUM_CHANNEL_TYPE],
                                                 SaoCtuParams* candidates[2], const bool enables[MAX_NUM_COMPONENT],
                                                 const SaoCtuStatistics& statistics, SaoCtuParams& result,
                                                 double& cost)
{
  // Stays at this value when there is no candidate, so the caller's strict comparison then rejects
  // the merge and leaves result unused.
  cost = MAX_DOUBLE;
  const bool leftAvail = candidates[SAO_MERGE_LEFT] != nullptr;
  const bool aboveAvail = candidates[SAO_MERGE_ABOVE] != nullptr;
  for (int direction : { SAO_MERGE_LEFT, SAO_MERGE_ABOVE })
  {
    const SaoCtuParams* candidate = candidates[direction];
    if (candidate == nullptr)
    {
      continue;
    }
    SaoCtuParams trial = *candidate;
    double normalisedDistortion = 0;
    for (int c = 0; c < numValidComponents(); c++)
    {
      const ComponentID compID = ComponentID(c);
      // For a merge the type field carries the direction, so the real type and offsets are read
      // from the candidate and not from trial.
      trial[compID].modeIdc = SAO_MODE_MERGE;
      trial[compID].typeIdc = direction;
      const SaoComponentParams& cand = (*candidate)[compID];
      if (cand.modeIdc != SAO_MODE_OFF)
      {
        // The neighbour's offsets are weighed against this CTU's statistics. They are already in
        // applied form, so no conversion takes place. A component that is off contributes no
        // distortion.
        normalisedDistortion +=
          double(estimateOffsetDistortion(bitDepths[toChannelType(compID)], cand.typeIdc, cand.typeAuxInfo,
                                          cand.offset, statistics.s[compID][cand.typeIdc])) /
          m_lambda[compID];
      }
    }
    loadCoder(1);
    m_pcRdGoOnCoder->resetBitCount();
    m_pcRdGoOnCoder->codeSaoCtuParams(trial, bitDepths[CHANNEL_TYPE_LUMA], bitDepths[CHANNEL_TYPE_CHROMA], enables,
                                      leftAvail, aboveAvail, false);
    const double trialCost = writtenBits() + normalisedDistortion;
    // Left is tried first, so it wins when both directions cost the same.
    if (trialCost < cost)
    {
      cost = trialCost;
      result = trial;
      // Coder 4 is free again here, as the new-mode search that used it has finished.
      storeCoder(4);
    }
  }
  // Brings back the state of the cheaper direction after the other trial. Without candidates it
  // loads a leftover state, which the caller replaces with coder 2.
  loadCoder(4);
}
