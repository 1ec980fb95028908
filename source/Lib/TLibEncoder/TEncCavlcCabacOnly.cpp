// What the CAVLC writer does with the operations of the CABAC slice data: the delta QP
// and the ALF value codes are written; every other CU-level operation is an internal
// error, since only TEncSbac is ever given CU data.

#include <cstdio>
#include <cstdlib>

#include "TEncCavlc.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComHlsSyntax.h"

namespace
{
// The message is flushed before the assert because abort does not flush standard output, so the
// text could otherwise be lost. Where assertions are compiled out, exit ends the program instead,
// which keeps the noreturn promise in both kinds of build.
[[noreturn]] void cabacOnly()
{
  std::printf("only supported in CABAC");
  std::fflush(stdout);
  assert(0);
  std::exit(-1);
}
// Unlike cabacOnly this can return: with assertions compiled out the caller carries on after the
// message and has written no bits.
void notSupported()
{
  std::printf("Not supported\n");
  assert(0);
}
}  // namespace

// The return value is there only to complete the function where the assert is compiled out; the
// slice is never looked at.
SliceType TEncCavlc::chooseCabacInitTable(TComSlice*)
{
  assert(0);
  return I_SLICE;
}

void TEncCavlc::codeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // A chroma pass may reach this point only in an intra slice; in other slices the text type has
  // to be luma. The luma QP offset is used below in both cases.
  assert(pcCU->getSlice()->isIntra() || pcCU->getSlice()->getTextType() == CHANNEL_TYPE_LUMA);
  const int qpBdOffset = pcCU->getSlice()->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA);
  const int delta = pcCU->getQP(uiAbsPartIdx) - pcCU->getPredictedQP(uiAbsPartIdx);
  // Wraps the delta into one period of 52 + qpBdOffset values, centred on zero. With offset 0 a
  // delta of 30 gives (30 + 78) % 52 - 26 = -22, which is the same QP modulo 52 in fewer bits; a
  // delta of 5 stays 5. The 78 is one whole period plus the 26 taken off again, and it keeps the
  // left operand of % from going negative, where C++ would return a negative remainder.
  svlc(((delta + 78 + qpBdOffset + qpBdOffset / 2) % (52 + qpBdOffset)) - 26 - qpBdOffset / 2);
}

// Writes m_alfCtrlDepth in truncated unary: one 1 bit per depth step, then a 0 unless the largest
// depth was reached. With uiMaxTotalCUDepth 4 the largest symbol is 3, so depth 2 becomes 110 and
// depth 3 becomes 111.
void TEncCavlc::codeAlfCtrlDepth(uint32_t uiMaxTotalCUDepth)
{
  // The subtraction is unsigned, so uiMaxTotalCUDepth has to be at least 1.
  const uint32_t maxSymbol = uiMaxTotalCUDepth - 1;
  const uint32_t depth = uint32_t(m_alfCtrlDepth);
  // With a single possible depth there is nothing to tell the reader, so no bit is spent.
  if (maxSymbol == 0)
  {
    return;
  }
  for (uint32_t i = 0; i < depth; i++)
  {
    code(1, 1);
  }
  // At the largest symbol the reader stops by count, so a closing 0 would be taken for the next
  // syntax element.
  if (depth < maxSymbol)
  {
    code(0, 1);
  }
}

// Writes the distance of uiValue from its minimum in a fixed number of bits. The range depends on
// m_alfCtrlDepth, the same member codeAlfCtrlDepth writes, so the reader needs that depth before
// it can find the length. With minimum 4 and depth 1 the maximum is 16, the length is
// floorLog2(12) + 1 = 4, and the value 9 is written as 5 in 4 bits.
void TEncCavlc::codeAlfRangedValue(uint32_t uiValue, uint32_t uiMinValue)
{
  const uint32_t maxValue = uiMinValue << (2 * m_alfCtrlDepth);
  assert((uiValue >= uiMinValue) && (uiValue <= maxValue));
  // At depth 0 the maximum equals the minimum; the test keeps floorLog2 from being called with 0,
  // and no bits are written.
  const uint32_t length = maxValue > uiMinValue ? hls::floorLog2(maxValue - uiMinValue) + 1 : 0;
  if (length > 0)
  {
    code(uiValue - uiMinValue, length);
  }
}

// The operations that go through cabacOnly end the program in every build, so a stream cannot
// continue with this data left out.
void TEncCavlc::codeCabacOnlyPartFlag(ComponentID, const uint8_t*, TComDataCU*) { cabacOnly(); }
void TEncCavlc::codeSaoCtuParams(const SaoCtuParams&, int, int, const bool*, bool, bool, bool) { cabacOnly(); }

void TEncCavlc::codeTwoBypassBits(uint32_t) { notSupported(); }
void TEncCavlc::codeContextFlag(uint32_t) { notSupported(); }
void TEncCavlc::codeBypassBin(uint32_t) { notSupported(); }
void TEncCavlc::codeBypassBinAlt(uint32_t) { notSupported(); }

// From here on the assert is the whole body: a build without assertions returns normally and adds
// nothing to the stream.
void TEncCavlc::codeAlfTruncatedValue(uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeAlfGolombValue(uint32_t) { assert(0); }
void TEncCavlc::codeAlfFlag(uint32_t) { assert(0); }

void TEncCavlc::codeMvpIndex(TComDataCU*, uint32_t, RefPicList) { assert(0); }
void TEncCavlc::codeTransquantBypassFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeCuSkipFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeInterSliceCuFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeChannelNeighbourFlag(TComDataCU*, ChannelType) { assert(0); }
void TEncCavlc::codeCuNeighbourFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeLumaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeChromaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeiMVFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeObmcFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeIllumCompFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeMergeFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeMergeIndex(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeFRUCMgrMode(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeQtSplitFlag(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeBTSplitMode(TComDataCU*, uint32_t, uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codePredModeFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codePcmSamples(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeIndexedContextBin(uint32_t, uint32_t) { assert(0); }
void TEncCavlc::codeCodedBlockFlag(TComTU&, ComponentID, bool) { assert(0); }
void TEncCavlc::codeRootCodedBlockFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeZeroCodedBlockFlag(TComTU&, ChannelType) { assert(0); }
void TEncCavlc::codeZeroRootCodedBlockFlag() { assert(0); }
void TEncCavlc::codeLumaIntraMode(TComDataCU*, uint32_t, bool, const int*) { assert(0); }
void TEncCavlc::codeChromaIntraMode(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeInterDirection(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeRefIndex(TComDataCU*, uint32_t, RefPicList) { assert(0); }
void TEncCavlc::codeMvd(TComDataCU*, uint32_t, RefPicList) { assert(0); }
void TEncCavlc::codeCrossComponentWeight(TComTU&, ComponentID) { assert(0); }
void TEncCavlc::codeChromaQpAdjustment(TComDataCU*, uint32_t) { assert(0); }
// The two reference arguments are left as the caller set them, since nothing here assigns to them.
void TEncCavlc::codeCoeffNxN(TComTU&, TCoeff*, ComponentID, uint32_t&, int&) { assert(0); }
void TEncCavlc::codeTransformSkipFlag(TComTU&, ComponentID) { assert(0); }
void TEncCavlc::codeLumaTuFlag(TComTU&, ComponentID) { assert(0); }
void TEncCavlc::codeTuTernaryIndex(TComTU&, ComponentID) { assert(0); }
void TEncCavlc::codeCuTernaryIndex(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeEmtCuFlag(TComDataCU*, uint32_t, uint32_t, bool) { assert(0); }
void TEncCavlc::codeAffineFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeMergeComplexFlag(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeMergeComplexIndex(TComDataCU*, uint32_t) { assert(0); }
void TEncCavlc::codeAffineTypeFlag(TComDataCU*, uint32_t) { assert(0); }
