// TEncAdaptiveLoopFilter: the refinements after the first luma design, each kept only
// when it lowers the picture's best cost: CU on/off control at the control depths, the
// 7x7 and 5x5 shapes, and the reuse of stored parameter sets. When a search returns, the
// best record, the best picture and the coder's ALF-control state describe the best
// choice.

#include <cstring>

#include "TEncAdaptiveLoopFilter.h"
#include "TEncEntropy.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"


// Each trial here fills m_pcTrialParams, gets a filtered picture and is taken only at a strictly
// lower cost; under CU control, squared errors decide a flag per CU first. One such decision lives
// in three places that must agree: the CTU flags, the record's flag list and m_cuOnMap, which
// marks the samples for the next design. Later trials overwrite them, so a winning set is saved at
// once and put back at the end. dist is added to and not reset, so the caller starts it at zero.
void TEncAdaptiveLoopFilter::xDecideCuFlags(TComDataCU* ctu, int controlDepth, const TComPicYuv* org,
                                            const TComPicYuv* unfiltered, const TComPicYuv* filtered,
                                            uint64_t& dist, AlfPictureParams* params)
{
  const int stride = org->getStride(COMPONENT_Y);
  const Pel* src = org->getPlaneOrigin(COMPONENT_Y);
  const Pel* unf = unfiltered->getPlaneOrigin(COMPONENT_Y);
  const Pel* flt = filtered->getPlaneOrigin(COMPONENT_Y);
  const uint32_t partsInCtu = m_pcPic->getNumPartitionsInCtu();
  visitCuFlagLeaves(ctu, controlDepth, [&](uint32_t partIdx, uint32_t depth, int x, int y, int endX, int endY) {
    const int offset = y * stride + x;
    const uint64_t distOff = planeSsd(src + offset, unf + offset, endX - x, endY - y, stride);
    const uint64_t distOn = planeSsd(src + offset, flt + offset, endX - x, endY - y, stride);
    // Equal distortions switch the CU off.
    const bool on = distOn < distOff;
    dist += on ? distOn : distOff;
    // A leaf covers a quarter of its parent's partitions: with 256 in a CTU, a leaf at depth 2
    // sets 256 >> 4 = 16.
    ctu->setAlfCtrlFlagRun(uint8_t(on ? 1 : 0), partIdx, partsInCtu >> (2 * depth));
    assert(params->num_cu_flags < params->cu_flags_capacity);
    params->cu_flags[params->num_cu_flags++] = on ? 1u : 0u;
    for (int row = y; row < endY; row++)
    {
      std::fill(m_cuOnMap[row] + x, m_cuOnMap[row] + endX, int16_t(on ? 1 : 0));
    }
  });
}

void TEncAdaptiveLoopFilter::xDecideCuFlagsPicture(int controlDepth, const TComPicYuv* org,
                                                   const TComPicYuv* unfiltered, const TComPicYuv* filtered,
                                                   uint64_t& dist, AlfPictureParams* params)
{
  // The list is refilled from the start for every trial; otherwise flags of an earlier trial would
  // stay in front.
  params->num_cu_flags = 0;
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    xDecideCuFlags(m_pcPic->getCtu(addr), controlDepth, org, unfiltered, filtered, dist, params);
  }
}

// Prices CU control at one depth for the picture in m_pcWorkPicture. A win updates cost, bits,
// dist and m_pcBestPicture but not m_pcBestParams or the saved flags; the caller must store those
// before the next trial. The copied picture is still filtered in its switched-off CUs.
bool TEncAdaptiveLoopFilter::xCuControlTrial(int controlDepth, const TComPicYuv* org, const TComPicYuv* unfiltered,
                                             uint64_t& bits, uint64_t& dist, double& cost, TComSlice* slice)
{
  uint64_t trialDist = 0;
  xDecideCuFlagsPicture(controlDepth, org, unfiltered, m_pcWorkPicture, trialDist, &m_pcTrialParams);
  uint64_t trialBits = 0;
  double trialCost = 0;
  xCalcParamsRdCost(&m_pcTrialParams, trialBits, trialDist, trialCost, slice);
  if (!(trialCost < cost))
  {
    return false;
  }
  cost = trialCost;
  bits = trialBits;
  dist = trialDist;
  copyLuma(m_pcWorkPicture, m_pcBestPicture);
  return true;
}

// Tries each allowed control depth twice, first with the given filters, then with filters
// redesigned on the samples that were switched on. If the best record ends without CU control, rec
// is left as it came and the coder's control goes back to 0.
void TEncAdaptiveLoopFilter::xSearchCuControl(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec,
                                              uint64_t& bits, uint64_t& dist, double& cost, TComSlice* slice)
{
  TEncEntropyIf* coder = m_pcEntropyCoder->getEntropyCoder();
  coder->setAlfCtrl(1);
  AlfPictureParams local;
  allocateAlfParams(&local);
  // m_pcBestParams changes with every win, so the depths start from this copy of the input set and
  // not from each other's result.
  copyAlfParams(&local, &m_pcBestParams);

  const int stride = org->getStride(COMPONENT_Y);
  const int64_t ctuSize = int64_t(m_pcPic->getCtuSize());
  const int maxDepth = int(m_pcPic->getPicSym()->getSPS().getMaxTotalCUDepth());
  int bestDepth = 0;
  for (int depth = 0; depth < maxDepth; depth++)
  {
    // A depth is tried only if the picture has the area of at least 16 CUs of that size: with
    // 64x64 CTUs, 176x144 = 25344 samples fails 65536 at depth 0 but passes 16384 at depth 1.
    if (int64_t(m_iEncPicWidth) * m_iEncPicHeight < ((ctuSize * ctuSize) >> (2 * depth)) * 16)
    {
      continue;
    }
    coder->setAlfCtrlDepth(depth);
    // The second pass of the previous depth has filtered into m_pcWorkPicture, so the first pass
    // needs the input result again.
    copyLuma(rec, m_pcWorkPicture);
    m_pcTrialParams.temproalPredFlag = false;
    copyAlfParams(&m_pcTrialParams, &local);
    m_pcTrialParams.cu_control_flag = 1;
    for (int pass = 0; pass < 2; pass++)
    {
      if (pass == 1)
      {
        // Redesign on the samples the first pass switched on.
        xCollectLumaStatistics(org->getPlaneOrigin(COMPONENT_Y), unfilteredPadded->getPlaneOrigin(COMPONENT_Y),
                               m_pcTrialParams.tap, stride);
        xDesignForShape(org->getPlaneOrigin(COMPONENT_Y), unfilteredPadded->getPlaneOrigin(COMPONENT_Y),
                        m_pcWorkPicture->getPlaneOrigin(COMPONENT_Y), &m_pcTrialParams, m_pcTrialParams.tap, stride,
                        slice);
      }
      if (xCuControlTrial(depth, org, unfilteredPadded, bits, dist, cost, slice))
      {
        bestDepth = depth;
        copyAlfParams(&m_pcBestParams, &m_pcTrialParams);
        m_pcBestParams.cu_control_depth = depth;
        saveCuFlags();
        for (int y = 0; y < m_iEncPicHeight; y++)
        {
          // The sample map is kept beside the flags because losing trials go on overwriting
          // m_cuOnMap.
          std::memcpy(m_cuOnMapSaved[y], m_cuOnMap[y], sizeof(int16_t) * size_t(m_iEncPicWidth));
        }
      }
    }
  }
  if (m_pcBestParams.cu_control_flag)
  {
    coder->setAlfCtrl(1);
    coder->setAlfCtrlDepth(bestDepth);
    m_bestControlDepth = bestDepth;
    restoreCuFlags();
    // m_pcBestPicture is filtered throughout, so the switched-off CUs are put back afterwards,
    // once the winning flags are in place again.
    copyLuma(m_pcBestPicture, rec);
    restoreUnfilteredCus(unfilteredPadded, rec);
    for (int y = 0; y < m_iEncPicHeight; y++)
    {
      std::memcpy(m_cuOnMap[y], m_cuOnMapSaved[y], sizeof(int16_t) * size_t(m_iEncPicWidth));
    }
  }
  else
  {
    coder->setAlfCtrl(0);
    coder->setAlfCtrlDepth(0);
  }
  releaseAlfParams(&local);
}

// Tries further shapes against the best choice so far, keeping its CU control mode and depth. With
// CU control the flags are decided again after each design; without it the whole picture is used.
// An unreferenced B picture is skipped altogether.
void TEncAdaptiveLoopFilter::xSearchFilterShape(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec,
                                                uint64_t& bits, uint64_t& dist, double& cost, TComSlice* slice)
{
  if (m_iSliceType == B_SLICE && !m_bPicReferenced)
  {
    return;
  }
  TEncEntropyIf* coder = m_pcEntropyCoder->getEntropyCoder();
  if (m_pcBestParams.cu_control_flag)
  {
    // Trials rewrite the CTU flags, so the current best ones are saved first; if no shape wins,
    // the restore at the end brings these back.
    saveCuFlags();
  }
  const int stride = org->getStride(COMPONENT_Y);
  const Pel* src = org->getPlaneOrigin(COMPONENT_Y);
  const Pel* unf = unfilteredPadded->getPlaneOrigin(COMPONENT_Y);
  Pel* work = m_pcWorkPicture->getPlaneOrigin(COMPONENT_Y);
  bool improved = false;
  static const int kTaps[3] = { 9, 7, 5 };
  for (int tap : kTaps)
  {
    if (tap == 9 && m_iSliceType == I_SLICE)
    {
      continue;
    }
    if (tap != 9 && !m_pcTrialParams.cu_control_flag)
    {
      m_bFullStatistics = false;  // same samples: derive from the 9x9 statistics
    }
    m_pcTrialParams.temproalPredFlag = false;
    copyAlfParams(&m_pcTrialParams, &m_pcBestParams);
    // The copy brings in the best record's own tap, so the shape under trial is set after it.
    m_pcTrialParams.tap = m_pcTrialParams.tap_v = tap;
    m_pcTrialParams.num_coeff = numCoeffForTap(tap);
    uint64_t trialBits = 0;
    uint64_t trialDist = 0;
    double trialCost = 0;
    if (m_pcTrialParams.cu_control_flag)
    {
      xCollectLumaStatistics(src, unf, tap, stride);
      xDesignForShape(src, unf, work, &m_pcTrialParams, tap, stride, slice);
      // Decided at the depth the coder already holds, so the shape search does not reopen the
      // choice of depth.
      xDecideCuFlagsPicture(coder->getAlfCtrlDepth(), org, unfilteredPadded, m_pcWorkPicture, trialDist,
                            &m_pcTrialParams);
      xCalcParamsRdCost(&m_pcTrialParams, trialBits, trialDist, trialCost, slice);
    }
    else
    {
      for (int y = 0; y < m_iEncPicHeight; y++)
      {
        std::fill(m_cuOnMap[y], m_cuOnMap[y] + m_iEncPicWidth, int16_t(1));
      }
      xCollectLumaStatistics(src, unf, tap, stride);
      xDesignForShape(src, unf, work, &m_pcTrialParams, tap, stride, slice);
      xParamsRdCost(org, m_pcWorkPicture, &m_pcTrialParams, trialBits, trialDist, trialCost, slice);
    }
    if (trialCost < cost)
    {
      cost = trialCost;
      dist = trialDist;
      bits = trialBits;
      copyLuma(m_pcWorkPicture, m_pcBestPicture);
      copyAlfParams(&m_pcBestParams, &m_pcTrialParams);
      if (m_pcTrialParams.cu_control_flag)
      {
        saveCuFlags();
      }
      improved = true;
    }
  }
  if (m_pcBestParams.cu_control_flag)
  {
    restoreCuFlags();
    if (improved)
    {
      copyLuma(m_pcBestPicture, rec);
      restoreUnfilteredCus(unfilteredPadded, rec);
    }
  }
  else if (improved)
  {
    copyLuma(m_pcBestPicture, rec);
  }
  m_pcTrialParams.temproalPredFlag = false;
  copyAlfParams(&m_pcTrialParams, &m_pcBestParams);
}

// Expands packed coefficients, numbered from 1 in the shape table, to filter positions; number 0
// gives 0. The values are taken as complete: no fixed filter is added and the centre is not
// derived.
void TEncAdaptiveLoopFilter::xUnpackClassCoeffs(int shape, int** packed)
{
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int p = 0; p < ALF_NUM_POSITIONS; p++)
    {
      const int k = s_shapeCoeffNumber[shape][p];
      m_classCoeff[c][p] = k > 0 ? packed[c][k - 1] : 0;
    }
  }
}

// Tests a stored set on this picture, first on the whole of it, then with CU control at every
// depth, against the caller's cost. Returns true when the set became the best choice, with chroma
// then settled as well. The luma of rec is overwritten whatever the result.
bool TEncAdaptiveLoopFilter::xTryStoredParams(AlfPictureParams* stored, TComPicYuv* org,
                                              TComPicYuv* unfilteredPadded, TComPicYuv* rec, uint64_t& bits,
                                              uint64_t& dist, double& cost, int storeIdx, TComSlice* slice)
{
  TEncEntropyIf* coder = m_pcEntropyCoder->getEntropyCoder();
  const int savedCtrl = coder->getAlfCtrl();
  const int savedDepth = coder->getAlfCtrlDepth();
  const int stride = org->getStride(COMPONENT_Y);
  const Pel* unf = unfilteredPadded->getPlaneOrigin(COMPONENT_Y);

  m_pcTrialParams.temproalPredFlag = true;
  copyAlfParams(&m_pcTrialParams, stored);
  xUnpackClassCoeffs(m_pcTrialParams.filter_mode, m_pcTrialParams.coeff_final);
  m_pcTrialParams.cu_control_flag = 0;
  m_pcTrialParams.prev_idx = storeIdx;
  m_pcTrialParams.alf_flag = 1;
  m_pcTrialParams.chroma_idc = 0;
  // Cleared here and set again only by takeTrial, so at the end it tells whether this set won.
  m_pcBestParams.temproalPredFlag = false;
  m_curClassCodeImage = m_classCodeImage;

  // The best choice as a temporally predicted copy of the trial.
  auto takeTrial = [&]() {
    m_pcBestParams.temproalPredFlag = false;
    copyAlfParams(&m_pcBestParams, &m_pcTrialParams);
    m_pcBestParams.temproalPredFlag = true;
    m_pcBestParams.prev_idx = storeIdx;
    m_pcBestParams.alf_flag = 1;
  };

  xFilterLumaPictureEnc(unf, rec->getPlaneOrigin(COMPONENT_Y), stride);
  const uint64_t wholeDist = planeSsd(org, rec, COMPONENT_Y);
  uint64_t trialBits = 0;
  double trialCost = 0;
  xCalcParamsRdCost(&m_pcTrialParams, trialBits, wholeDist, trialCost, slice);
  bool wholeWon = false;
  if (trialCost < cost)
  {
    cost = trialCost;
    dist = wholeDist;
    bits = trialBits;
    takeTrial();
    m_pcBestParams.cu_control_flag = 0;
    copyLuma(rec, m_pcBestPicture);
    coder->setAlfCtrl(0);
    coder->setAlfCtrlDepth(0);
    wholeWon = true;
  }

  // CU control at every depth: stored sets have no area condition.
  coder->setAlfCtrl(1);
  m_pcTrialParams.cu_control_flag = 1;
  const int maxDepth = int(m_pcPic->getPicSym()->getSPS().getMaxTotalCUDepth());
  int bestDepth = -1;
  for (int depth = 0; depth < maxDepth; depth++)
  {
    coder->setAlfCtrlDepth(depth);
    copyLuma(rec, m_pcWorkPicture);
    // cost may already hold the win without CU control, so a depth has to beat that too.
    if (xCuControlTrial(depth, org, unfilteredPadded, bits, dist, cost, slice))
    {
      bestDepth = depth;
      takeTrial();
      saveCuFlags();
    }
  }
  if (bestDepth >= 0)
  {
    m_pcBestParams.cu_control_flag = 1;
    m_pcBestParams.cu_control_depth = bestDepth;
    coder->setAlfCtrlDepth(bestDepth);
    restoreCuFlags();
    // rec has kept the fully filtered luma until now. The switched-off CUs are put back before the
    // copy, so m_pcBestPicture gets the final luma.
    restoreUnfilteredCus(unfilteredPadded, rec);
    copyLuma(rec, m_pcBestPicture);
  }
  else
  {
    // The coder state and the CTU flags go back to the best choice: this set without CU
    // control when it won above, else what held before.
    coder->setAlfCtrl(wholeWon ? 0 : savedCtrl);
    coder->setAlfCtrlDepth(wholeWon ? 0 : savedDepth);
    if (!wholeWon && m_pcBestParams.cu_control_flag)
    {
      restoreCuFlags();
    }
  }

  if (!m_pcBestParams.temproalPredFlag)
  {
    return false;
  }
  m_pcBestParams.chroma_idc = 0;
  if (rec->getChromaFormat() == CHROMA_400)
  {
    return true;
  }
  if (stored->chroma_idc == 0)
  {
    // The stored set leaves chroma unfiltered, and chroma of an earlier trial must not remain in
    // the best picture.
    copyPlane(unfilteredPadded, m_pcBestPicture, COMPONENT_Cb);
    copyPlane(unfilteredPadded, m_pcBestPicture, COMPONENT_Cr);
    return true;
  }
  std::memcpy(m_pcBestParams.coeff_chroma, stored->coeff_chroma_final, sizeof(int) * ALF_CHROMA_COEF_ROW);
  prepareFiltering(&m_pcBestParams);
  for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
  {
    const ComponentID comp = ComponentID(c);
    filterPlane(rec->getPlaneOrigin(comp), unfilteredPadded->getPlaneOrigin(comp), &m_pcBestParams,
                rec->getHeight(comp), rec->getWidth(comp), rec->getStride(comp), c);
    const bool gains = planeSsd(org, rec, comp) < planeSsd(org, unfilteredPadded, comp);
    // 2 stands for Cb and 1 for Cr, so 3 means both gain. A plane with an equal error stays
    // unfiltered.
    m_pcBestParams.chroma_idc |= gains ? (c == COMPONENT_Cb ? 2 : 1) : 0;
    copyPlane(gains ? rec : unfilteredPadded, m_pcBestPicture, comp);
  }
  return true;
}
