// What the CAVLC reader does with the operations of the CABAC slice data: the end of a
// substream, the delta QP and the ALF value codes are read; every other CU-level
// operation is an internal error, since only TDecSbac is ever given CU data.

#include <cstdio>

#include "TDecCavlc.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComHlsSyntax.h"

// Serves the few operations of the slice-data interface that this reader supports and asserts on
// the rest. Readers that can fail run inside guarded(), so a refused read ends as the message of
// getLastError() and the output holds a preset default or the count reached so far; a caller has
// to test hasError() as well as the value. Asserting stubs that return a value or have an output
// reference still give 0, so a build with NDEBUG gets a defined result although no bit was read.
void TDecCavlc::initSliceContexts(TComSlice*) { assert(0); }

void TDecCavlc::parseTerminatingBin(uint32_t& ruiBit)
{
  // Peeking leaves the read position alone, so the trailing bits can still be read afterwards.
  // With 3 bits left, only the pattern 100 (value 4 = 1 << 2) gives 1. The test for zero bits
  // comes first because the shift by bitsLeft - 1 needs at least one bit.
  const uint32_t bitsLeft = m_pcBitstream->getNumBitsLeft();
  ruiBit = bitsLeft > 0 && bitsLeft <= 8 && m_pcBitstream->peekBits(bitsLeft) == (1u << (bitsLeft - 1)) ? 1 : 0;
}

void TDecCavlc::finishSliceData(bool endOfSubstream)
{
  guarded([&] {
    // The division drops a partial byte: 15 bits left count as one byte, and up to 7 leftover bits
    // are accepted in both modes.
    const uint32_t remainingBytes = m_pcBitstream->getNumBitsLeft() / 8;
    if (endOfSubstream)
    {
      if (remainingBytes != 0)
      {
        refuse("%u bytes left at the end of a substream", remainingBytes);
      }
      return;
    }
    // The zero bytes are consumed, not just inspected, so a successful call leaves less than one
    // byte unread.
    for (uint32_t i = 0; i < remainingBytes; i++)
    {
      const uint32_t trailingNullByte = xReadCode(8, "trailing zero byte");
      if (trailingNullByte != 0)
      {
        std::printf("Trailing byte should be 0, but has value %02x\n", trailingNullByte);
        refuse("trailing byte 0x%02x, must be 0", trailingNullByte);
      }
    }
  });
}

void TDecCavlc::parseDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  assert(pcCU->getSlice()->isIntra() || pcCU->getSlice()->getTextType() == CHANNEL_TYPE_LUMA);
  // A refused read leaves the delta at 0, so the predicted QP is still stored below and the CU
  // stays consistent until the caller sees the error.
  int32_t delta = 0;
  // The limits work out to -50..49.
  guarded([&] { delta = xReadSvlcRange("cu_qp_delta", -(26 + 48 / 2), 25 + 48 / 2); });
  const TComSlice* slice = pcCU->getSlice();
  const int qpBdOffset = slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA);
  // The sum wraps into -qpBdOffset..51. With offset 0, a prediction of 50 and delta 5 give 107 %
  // 52 = 3; with offset 12, -10 and -5 give 61 % 64 - 12 = 49. The added 52 + 2 * qpBdOffset keeps
  // the dividend positive even for the lowest prediction and delta, which matters because % in C++
  // keeps the sign of the dividend.
  const int qp = ((pcCU->getPredictedQP(uiAbsPartIdx) + delta + 52 + 2 * qpBdOffset) % (52 + qpBdOffset)) - qpBdOffset;
  const uint32_t maxDepth = slice->getSPS()->getMaxTotalCUDepth();
  // The minimum keeps the shift count below from going negative if the PPS depth is larger than
  // the depth of the SPS.
  const uint32_t qgDepth = std::min(slice->getPPS()->getMaxCuDQPDepth(), maxDepth);
  const uint32_t qgParts = 1u << (2 * (maxDepth - qgDepth));
  // Only the first partition of the quantisation group is written. With maxDepth 5 and qgDepth 3 a
  // group has 16 partitions, so partition 37 stores its QP at entry 32.
  pcCU->getQP()[uiAbsPartIdx - uiAbsPartIdx % qgParts] = int8_t(qp);
  pcCU->setCodedQP(qp);
}

void TDecCavlc::parseAlfBit(uint32_t& ruiValue)
{
  ruiValue = 0;
  guarded([&] { ruiValue = xReadCode(1, "alf_bit"); });
}
void TDecCavlc::parseAlfCtrlFlag(uint32_t& ruiFlag)
{
  ruiFlag = 0;
  guarded([&] { ruiFlag = xReadCode(1, "alf_ctrl_flag"); });
}
void TDecCavlc::parseAlfUnsignedValue(uint32_t& ruiValue)
{
  ruiValue = 0;
  guarded([&] { ruiValue = xReadUvlc("alf_unsigned_value"); });
}
void TDecCavlc::parseAlfSignedValue(int& riValue)
{
  riValue = 0;
  guarded([&] { riValue = xReadSvlc("alf_signed_value"); });
}

void TDecCavlc::parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t uiMaxDepth)
{
  ruiDepth = 0;
  guarded([&] {
    // Truncated unary code: with uiMaxDepth 4 the strings 0, 10, 110 and 111 give depths 0 to 3,
    // the last without a closing zero. A limit of 0 or 1 reads nothing; adding 1 on the left
    // avoids the unsigned wrap that uiMaxDepth - 1 would have at 0.
    while (ruiDepth + 1 < uiMaxDepth && xReadFlag("alf_ctrl_depth"))
    {
      ruiDepth++;
    }
  });
}

void TDecCavlc::parseAlfRangedValue(uint32_t& ruiValue, uint32_t uiMinValue, uint32_t uiDepth)
{
  // For a minimum of 16 and depth 1 the range is 64 - 16 = 48, which needs 6 bits, and a coded 10
  // gives 26. Depth 0 gives range 0 and length 0, so floorLog2 is not called with zero.
  const uint32_t range = (uiMinValue << (2 * uiDepth)) - uiMinValue;
  const uint32_t length = range > 0 ? hls::floorLog2(range) + 1 : 0;
  ruiValue = uiMinValue;
  guarded([&] { ruiValue = uiMinValue + xReadCode(length, "alf_ranged_value"); });
}

void TDecCavlc::parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t)
{
  assert(0);
  ruiValue = 0;
}
void TDecCavlc::parseAlfGolombValue(uint32_t& ruiValue)
{
  assert(0);
  ruiValue = 0;
}
void TDecCavlc::parseAlfFlag(uint32_t& ruiValue)
{
  assert(0);
  ruiValue = 0;
}

uint32_t TDecCavlc::parseContextFlag()
{
  assert(0);
  return 0;
}
uint32_t TDecCavlc::parseBypassBin()
{
  assert(0);
  return 0;
}
uint32_t TDecCavlc::parseBypassBinAlt()
{
  assert(0);
  return 0;
}
uint32_t TDecCavlc::parseTwoBypassBits()
{
  assert(0);
  return 0;
}

void TDecCavlc::parseMvpIndex(int& riMVPIdx)
{
  assert(0);
  riMVPIdx = 0;
}
void TDecCavlc::parseMergeIndex(TComDataCU*, uint32_t& ruiMergeIndex)
{
  assert(0);
  ruiMergeIndex = 0;
}
void TDecCavlc::parseInterDirection(TComDataCU*, uint32_t& ruiInterDir, uint32_t)
{
  assert(0);
  ruiInterDir = 0;
}
void TDecCavlc::parseRefIndex(TComDataCU*, int& riRefFrmIdx, RefPicList)
{
  assert(0);
  riRefFrmIdx = 0;
}
void TDecCavlc::parseIndexedContextBin(uint32_t& ruiBin, uint32_t)
{
  assert(0);
  ruiBin = 0;
}
void TDecCavlc::parseRootCodedBlockFlag(TComDataCU*, uint32_t& ruiQtRootCbf)
{
  assert(0);
  ruiQtRootCbf = 0;
}
void TDecCavlc::parseMergeComplexIndex(TComDataCU*, uint32_t, uint32_t& ruiIndex)
{
  assert(0);
  ruiIndex = 0;
}

// The stubs from here on return nothing and leave the CU or TU untouched when assertions are
// compiled out.
void TDecCavlc::parseCuSkipFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseInterSliceCuFlag(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseCuNeighbourFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseChannelNeighbourFlag(TComDataCU*, ChannelType) { assert(0); }
void TDecCavlc::parseObmcFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseiMVFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseIllumCompFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseTransquantBypassFlag(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseQtSplitFlag(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseBTSplitMode(TComDataCU*, uint32_t, uint32_t, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseMergeFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseLumaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseChromaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parseFRUCMgrMode(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parsePredModeFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseLumaIntraMode(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseChromaIntraMode(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseMvd(TComDataCU*, uint32_t, uint32_t, uint32_t, RefPicList) { assert(0); }
void TDecCavlc::parseCrossComponentWeight(TComTU&, ComponentID) { assert(0); }
void TDecCavlc::parseCodedBlockFlag(TComTU&, ComponentID) { assert(0); }
void TDecCavlc::parseChromaQpAdjustment(TComDataCU*, uint32_t, uint32_t) { assert(0); }
void TDecCavlc::parsePcmSamples(TComDataCU*, uint32_t, uint32_t) { assert(0); }
// Nothing is written through the two output pointers either.
void TDecCavlc::parseCoeffNxN(TComTU&, ComponentID, uint8_t*, int32_t*) { assert(0); }
void TDecCavlc::parseTransformSkipFlag(TComTU&, ComponentID) { assert(0); }
void TDecCavlc::parseLumaTuFlag(TComTU&, ComponentID) { assert(0); }
void TDecCavlc::parseTuTernaryIndex(TComTU&, ComponentID) { assert(0); }
void TDecCavlc::parseCuTernaryIndex(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseEmtCuFlag(TComDataCU*, uint32_t, uint32_t, bool) { assert(0); }
void TDecCavlc::parseAffineFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseAffineMvd(TComDataCU*, uint32_t, uint32_t, uint32_t, RefPicList) { assert(0); }
void TDecCavlc::parseAffineTypeFlag(TComDataCU*, uint32_t) { assert(0); }
void TDecCavlc::parseMergeComplexFlag(TComDataCU*, uint32_t) { assert(0); }
