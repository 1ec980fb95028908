// TEncSbac: SAO parameters of a CTU, the CNN loop-filter CTU flags and the ALF value
// codes.

#include "TEncSbac.h"

#include "TLibCommon/SaoCtuParams.h"
#include "TLibCommon/TComDataCU.h"


// Turns SAO parameters, CNN filter flags and ALF values into bins, sent through m_pcBinIf either
// with an adaptive context from m_contexts or as bypass bins. For a CTU, the merge flags go first,
// and the components follow only when neither merge is taken and the caller wants more than merge
// information. The ALF methods are small independent codes that the caller strings together. Two
// of them depend on m_iAlfCtrlDepth, which has to be set before either is called.
void TEncSbac::codeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth,
                                const bool* sliceEnabled, bool leftMergeAvail, bool aboveMergeAvail, bool onlyMergeInfo)
{
  const SaoComponentParams& luma = ctuParams[COMPONENT_Y];
  bool merged = false;
  if (leftMergeAvail)
  {
    merged = luma.modeIdc == SAO_MODE_MERGE && luma.typeIdc == SAO_MERGE_LEFT;
    m_pcBinIf->codeContextBin(merged ? 1 : 0, m_contexts.get(CTX_SAO_MERGE, 0));
  }
  // The above flag is sent only when left was not taken, so a left merge costs one bin and a CTU
  // without merging up to two. Both flags adapt the same context.
  if (aboveMergeAvail && !merged)
  {
    merged = luma.modeIdc == SAO_MODE_MERGE && luma.typeIdc == SAO_MERGE_ABOVE;
    m_pcBinIf->codeContextBin(merged ? 1 : 0, m_contexts.get(CTX_SAO_MERGE, 0));
  }
  if (onlyMergeInfo || merged)
  {
    return;
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    codeSaoComponentOffsets(compID, ctuParams[compID], sliceEnabled[c], c == 0 ? lumaBitDepth : chromaBitDepth);
  }
}

// Bin order is type, magnitudes, then either band signs and band position or the edge class. Cr
// sends neither its type nor its edge class, so these have to agree with what was sent for Cb.
void TEncSbac::codeSaoComponentOffsets(ComponentID compIdx, const SaoComponentParams& ctbParam, bool sliceEnabled,
                                       int bitDepth)
{
  if (!sliceEnabled)
  {
    // Nothing is sent for a disabled component, so any other mode would be lost silently.
    assert(ctbParam.modeIdc == SAO_MODE_OFF);
    return;
  }
  const bool isCr = compIdx == COMPONENT_Cr;
  if (!isCr)
  {
    if (ctbParam.modeIdc == SAO_MODE_OFF)
    {
      m_pcBinIf->codeContextBin(0, m_contexts.get(CTX_SAO_TYPE, 0));
    }
    else if (ctbParam.modeIdc == SAO_MODE_NEW)
    {
      m_pcBinIf->codeContextBin(1, m_contexts.get(CTX_SAO_TYPE, 0));
      if (ctbParam.typeIdc == SAO_TYPE_START_BO)
      {
        m_pcBinIf->codeBypassBin(0);
      }
      else
      {
        assert(ctbParam.typeIdc < SAO_TYPE_START_BO);
        m_pcBinIf->codeBypassBin(1);
      }
    }
  }
  if (ctbParam.modeIdc != SAO_MODE_NEW)
  {
    return;
  }
  const bool band = ctbParam.typeIdc == SAO_TYPE_START_BO;
  int offsets[SAO_NUM_OFFSETS];
  for (int i = 0; i < SAO_NUM_OFFSETS; i++)
  {
    // Band offsets are read from consecutive classes starting at typeAuxInfo, wrapping from the
    // last class to class 0.
    offsets[i] = ctbParam.offset[band ? (ctbParam.typeAuxInfo + i) % MAX_NUM_SAO_CLASSES : saoEdgeOffsetSlot(i)];
  }
  const uint32_t maxMagnitude = maxSaoOffsetMagnitude(bitDepth);
  for (int i = 0; i < SAO_NUM_OFFSETS; i++)
  {
    const uint32_t magnitude = uint32_t(std::abs(offsets[i]));
    assert(magnitude <= maxMagnitude);
    // Truncated unary: magnitude ones, then a zero below the maximum.
    if (maxMagnitude != 0)
    {
      // With a maximum of 7, magnitude 3 gives 4 bins, 1110, while magnitude 7 gives seven ones
      // and no closing zero.
      const uint32_t numBins = magnitude + (magnitude < maxMagnitude ? 1 : 0);
      m_pcBinIf->codeBypassBins(((1u << magnitude) - 1) << (numBins - magnitude), numBins);
    }
  }
  if (band)
  {
    // Signs follow all the magnitudes and are skipped for zero offsets. Edge offsets send no sign
    // at all.
    for (int i = 0; i < SAO_NUM_OFFSETS; i++)
    {
      if (offsets[i] != 0)
      {
        m_pcBinIf->codeBypassBin(offsets[i] < 0 ? 1 : 0);
      }
    }
    assert(ctbParam.typeAuxInfo >= 0 && ctbParam.typeAuxInfo < MAX_NUM_SAO_CLASSES);
    m_pcBinIf->codeBypassBins(uint32_t(ctbParam.typeAuxInfo), SAO_BAND_POSITION_BITS);
  }
  else if (!isCr)
  {
    assert(ctbParam.typeIdc - SAO_TYPE_START_EO >= 0);
    m_pcBinIf->codeBypassBins(uint32_t(ctbParam.typeIdc - SAO_TYPE_START_EO), SAO_EDGE_CLASS_BITS);
  }
}

// The flags array holds three entries per CTU, indexed by component, so Cb of CTU 5 is entry 16.
// Cr returns without sending a bin.
void TEncSbac::codeCabacOnlyPartFlag(ComponentID compID, const uint8_t* flags, TComDataCU* pcCtu)
{
  if (compID > COMPONENT_Cb)
  {
    return;
  }
  // Contexts 304 + 0..2 in the flat numbering: the CNN flag context, then the SAO merge
  // and SAO type contexts that follow it.
  const uint32_t ctx = CabacContextSetFirst[CTX_CNN_LOOP_FILTER_FLAG] + pcCtu->deriveCnnLoopFilterFlagContext(compID, flags);
  m_pcBinIf->codeContextBin(flags[3 * pcCtu->getCtuRsAddr() + compID] != 0 ? 1 : 0, m_contexts.at(ctx));
}

// ---- ALF value codes: bypass bins unless a context is named ----

void TEncSbac::codeAlfTruncatedValue(uint32_t uiValue, uint32_t uiMaxSymbol)
{
  xCodeTruncatedBinary(uiValue, uiMaxSymbol);
}

void TEncSbac::codeAlfGolombValue(uint32_t uiValue)
{
  xCodeExpGolombBypass(uiValue, 0);
}

void TEncSbac::codeAlfFlag(uint32_t uiValue)
{
  m_pcBinIf->codeBypassBin(uiValue > 0 ? 1 : 0);
}

void TEncSbac::codeAlfBit(uint32_t uiValue)
{
  m_pcBinIf->codeBypassBin(uiValue != 0 ? 1 : 0);
}

void TEncSbac::codeAlfUnsignedValue(uint32_t uiValue)
{
  // uiValue ones and a zero, in runs of at most 32 bins.
  uint32_t ones = uiValue;
  // Leaves at most 31 ones, which keeps the shift below defined and the last call within 32 bins.
  // For 35, this sends 32 ones, then 1110.
  while (ones >= 32)
  {
    m_pcBinIf->codeBypassBins(0xFFFFFFFFu, 32);
    ones -= 32;
  }
  m_pcBinIf->codeBypassBins(((1u << ones) - 1) << 1, ones + 1);
}

// Sends a non-zero flag, the sign, then the magnitude less one, as zero is already excluded: -3
// becomes 1, 1, 110.
void TEncSbac::codeAlfSignedValue(int iValue)
{
  if (iValue == 0)
  {
    m_pcBinIf->codeBypassBin(0);
    return;
  }
  m_pcBinIf->codeBypassBin(1);
  m_pcBinIf->codeBypassBin(iValue < 0 ? 1 : 0);
  codeAlfUnsignedValue(uint32_t(std::abs(iValue)) - 1);
}

// Fixed-length code of the distance from the minimum. With minimum 4 and depth 1 the maximum is 16
// and the range 12, so 4 bits are used and value 9 is sent as 0101.
void TEncSbac::codeAlfRangedValue(uint32_t uiValue, uint32_t uiMinValue)
{
  const uint32_t maxValue = uiMinValue << (2 * m_iAlfCtrlDepth);
  assert((uiValue >= uiMinValue) && (uiValue <= maxValue));
  const uint32_t range = maxValue - uiMinValue;
  // __builtin_clz is undefined for 0, hence the separate case; a minimum of 0 or a depth of 0
  // leaves one possible value and sends nothing.
  const uint32_t numBits = range == 0 ? 0 : 32 - uint32_t(__builtin_clz(range));
  if (numBits > 0)
  {
    m_pcBinIf->codeBypassBins(uiValue - uiMinValue, numBits);
  }
}

// The coded value is the member m_iAlfCtrlDepth; the argument only sets the truncation limit, so 4
// depths give a largest symbol of 3.
void TEncSbac::codeAlfCtrlDepth(uint32_t uiMaxTotalCUDepth)
{
  // Depths 0 .. uiMaxTotalCUDepth - 1; nothing to code with a single (or no) depth.
  xCodeTruncatedUnary(uint32_t(m_iAlfCtrlDepth), &m_contexts.get(CTX_ALF_CTRL_DEPTH, 0), 1,
                      uiMaxTotalCUDepth > 0 ? uiMaxTotalCUDepth - 1 : 0);
}

void TEncSbac::codeAlfCtrlFlag(uint32_t uiFlag)
{
  m_pcBinIf->codeContextBin(uiFlag != 0 ? 1 : 0, m_contexts.get(CTX_ALF_CTRL_FLAG, 0));
}
