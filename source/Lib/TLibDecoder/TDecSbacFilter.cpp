// TDecSbac: SAO parameters of a CTU, the CNN loop-filter CTU flags, the ALF value codes
// and the end of a slice segment or substream.

#include <cstdio>

#include "TDecSbac.h"

#include "TLibCommon/SaoCtuParams.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComInputBitstream.h"

void TDecSbac::parseSaoBlkParam(SaoCtuParams& saoBlkParam, const bool* sliceEnabled, bool leftMergeAvail,
                                bool aboveMergeAvail, const int* bitDepths)
{
  // Left is asked first, and the above bin is absent once left is chosen. Both bins use the same
  // context. An unavailable neighbour has no bin, so the caller's availability must match the one
  // used when the stream was written.
  uint32_t mergeLeft = 0;
  uint32_t mergeAbove = 0;
  if (leftMergeAvail)
  {
    m_pcTDecBinIf->decodeContextBin(mergeLeft, m_contexts.get(CTX_SAO_MERGE, 0));
  }
  if (aboveMergeAvail && !mergeLeft)
  {
    m_pcTDecBinIf->decodeContextBin(mergeAbove, m_contexts.get(CTX_SAO_MERGE, 0));
  }
  if (mergeLeft || mergeAbove)
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      SaoComponentParams& params = saoBlkParam.params[c];
      // One merge decision covers all components, yet a component disabled for the slice stays
      // off. No offsets are filled in here; the entry just records which neighbour to take them
      // from.
      params.modeIdc = sliceEnabled[c] ? SAO_MODE_MERGE : SAO_MODE_OFF;
      params.typeIdc = mergeLeft ? SAO_MERGE_LEFT : SAO_MERGE_ABOVE;
    }
    return;
  }

  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    SaoComponentParams& params = saoBlkParam.params[c];
    if (!sliceEnabled[c])
    {
      params.modeIdc = SAO_MODE_OFF;
      continue;
    }
    if (compID == COMPONENT_Cr)
    {
      // Cr has no type bins of its own and follows Cb, so Cb must be handled earlier in the loop.
      // For an edge type, the copied typeIdc already includes the class that was added for Cb.
      params.modeIdc = saoBlkParam.params[COMPONENT_Cb].modeIdc;
      params.typeIdc = saoBlkParam.params[COMPONENT_Cb].typeIdc;
    }
    else
    {
      uint32_t on = 0;
      m_pcTDecBinIf->decodeContextBin(on, m_contexts.get(CTX_SAO_TYPE, 0));
      params.modeIdc = SAO_MODE_OFF;
      if (on)
      {
        uint32_t edge = 0;
        m_pcTDecBinIf->decodeBypassBin(edge);
        params.modeIdc = SAO_MODE_NEW;
        params.typeIdc = edge ? SAO_TYPE_START_EO : SAO_TYPE_START_BO;
      }
    }
    if (params.modeIdc != SAO_MODE_NEW)
    {
      continue;
    }

    const uint32_t maxMagnitude = maxSaoOffsetMagnitude(bitDepths[toChannelType(compID)]);
    int offsets[SAO_NUM_OFFSETS];
    for (int i = 0; i < SAO_NUM_OFFSETS; i++)
    {
      uint32_t magnitude = 0;
      uint32_t bin = 1;
      // Each magnitude is truncated unary in bypass bins. With a maximum of 7, bins 1, 1, 0 give
      // 2, and seven ones give 7 with no closing 0.
      while (magnitude < maxMagnitude && bin)
      {
        m_pcTDecBinIf->decodeBypassBin(bin);
        magnitude += bin;
      }
      offsets[i] = int(magnitude);
    }
    // The code below sets just a few slots, so the others must be cleared of values from an
    // earlier use of the structure.
    std::fill_n(params.offset, MAX_NUM_SAO_CLASSES, 0);
    if (params.typeIdc == SAO_TYPE_START_BO)
    {
      for (int i = 0; i < SAO_NUM_OFFSETS; i++)
      {
        // Band signs follow after all the magnitudes, and a zero offset has no sign bin. Reading
        // one for it would shift every later bin.
        if (offsets[i] != 0)
        {
          uint32_t negative = 0;
          m_pcTDecBinIf->decodeBypassBin(negative);
          offsets[i] = negative ? -offsets[i] : offsets[i];
        }
      }
      uint32_t bandPosition = 0;
      m_pcTDecBinIf->decodeBypassBins(bandPosition, SAO_BAND_POSITION_BITS);
      // Five bits cannot leave 0..31; the check keeps the offset slots safe all the same.
      if (bandPosition >= uint32_t(MAX_NUM_SAO_CLASSES))
      {
        setDecodingError("SAO band position outside 0..31");
        bandPosition = 0;
      }
      params.typeAuxInfo = int(bandPosition);
      for (int i = 0; i < SAO_NUM_OFFSETS; i++)
      {
        // The bands are consecutive and wrap around: position 30 with 32 classes puts the four
        // offsets in bands 30, 31, 0 and 1.
        params.offset[(bandPosition + uint32_t(i)) % MAX_NUM_SAO_CLASSES] = offsets[i];
      }
    }
    else
    {
      params.typeAuxInfo = 0;
      // Cr shares the edge class of Cb and reads no bins for it, although its four magnitudes were
      // read separately above.
      if (compID != COMPONENT_Cr)
      {
        uint32_t edgeClass = 0;
        m_pcTDecBinIf->decodeBypassBins(edgeClass, SAO_EDGE_CLASS_BITS);
        params.typeIdc += int(edgeClass);
      }
      else
      {
        params.typeIdc = saoBlkParam.params[COMPONENT_Cb].typeIdc;
      }
      // Edge offsets 0 and 1 are positive, 3 and 4 negative; the flat class has none.
      params.offset[0] = offsets[0];
      params.offset[1] = offsets[1];
      // The flat class takes slot 2, so the last two magnitudes move up by one. Magnitudes 3, 1,
      // 2, 4 become 3, 1, 0, -2, -4; the signs follow from the slot and are not in the stream.
      params.offset[2] = 0;
      params.offset[3] = -offsets[2];
      params.offset[4] = -offsets[3];
    }
  }
}

void TDecSbac::parseCnnLoopFilterCtuFlags(uint8_t* flags, TComDataCU* pcCtu)
{
  // The array holds three flags per CTU, so CTU 5 owns entries 15 to 17. Cr has no bin and repeats
  // the Cb flag, which must be parsed before the copy.
  uint8_t flag = 0;
  parseCnnLoopFilterCtuFlag(flags, pcCtu, flag, COMPONENT_Y);
  parseCnnLoopFilterCtuFlag(flags, pcCtu, flag, COMPONENT_Cb);
  flags[3 * pcCtu->getCtuRsAddr() + COMPONENT_Cr] = flags[3 * pcCtu->getCtuRsAddr() + COMPONENT_Cb];
}

void TDecSbac::parseCnnLoopFilterCtuFlag(uint8_t* flags, TComDataCU* pcCtu, uint8_t& ruiFlag, ComponentID compID)
{
  // Contexts 304 + 0..2 in the flat numbering: the CNN flag context, then the SAO merge
  // and SAO type contexts that follow it (as the writer does).
  const uint32_t ctx = CabacContextSetFirst[CTX_CNN_LOOP_FILTER_FLAG] + pcCtu->deriveCnnLoopFilterFlagContext(compID, flags);
  uint32_t bin = 0;
  // at() takes the flat index over all context sets, while get() takes an index inside one set.
  // The flat form is needed because the derived offset can run past the CNN flag's own set.
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.at(ctx));
  ruiFlag = uint8_t(bin);
  flags[3 * pcCtu->getCtuRsAddr() + compID] = ruiFlag;
}

// ---- ALF value codes: bypass bins unless a context is named ----

void TDecSbac::parseAlfBit(uint32_t& ruiValue)
{
  m_pcTDecBinIf->decodeBypassBin(ruiValue);
}

void TDecSbac::parseAlfFlag(uint32_t& ruiValue)
{
  m_pcTDecBinIf->decodeBypassBin(ruiValue);
}

void TDecSbac::parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t uiNumSymbols)
{
  parseTruncatedBinary(ruiValue, uiNumSymbols);
}

void TDecSbac::parseAlfGolombValue(uint32_t& ruiValue)
{
  parseExpGolombBypass(ruiValue, 0, "ALF Exp-Golomb value of more than 32 bins");
}

void TDecSbac::parseAlfUnsignedValue(uint32_t& ruiValue)
{
  // No writer's value comes near the limit; a longer run is a damaged stream.
  static const uint32_t MAX_UNARY_RUN = 1u << 16;
  uint32_t value = 0;
  uint32_t bin = 1;
  // The value is the number of ones before the closing 0, so 1, 1, 1, 0 gives 3. The cap bounds
  // the loop on endless ones; the value then becomes 0 and the error is flagged.
  while (bin)
  {
    m_pcTDecBinIf->decodeBypassBin(bin);
    value += bin;
    if (value > MAX_UNARY_RUN)
    {
      setDecodingError("ALF unary value of more than 65536 bins");
      value = 0;
      break;
    }
  }
  ruiValue = value;
}

void TDecSbac::parseAlfSignedValue(int& riValue)
{
  // Zero has its own one-bin code, so the unary part holds the magnitude minus 1. Bins 1, 1, then
  // 1, 1, 0 mean non-zero, negative and 2, which gives -3. The cap on the unary run keeps the
  // conversion to int in range.
  uint32_t nonZero = 0;
  m_pcTDecBinIf->decodeBypassBin(nonZero);
  if (!nonZero)
  {
    riValue = 0;
    return;
  }
  uint32_t negative = 0;
  m_pcTDecBinIf->decodeBypassBin(negative);
  uint32_t magnitude = 0;
  parseAlfUnsignedValue(magnitude);
  riValue = negative ? -int(magnitude + 1) : int(magnitude + 1);
}

// The test for zero keeps the unsigned uiMaxDepth - 1 from wrapping to a huge limit.
void TDecSbac::parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t uiMaxDepth)
{
  // Depths 0 .. uiMaxDepth - 1; nothing to read with a single (or no) depth.
  parseTruncatedUnaryContexts(ruiDepth, &m_contexts.get(CTX_ALF_CTRL_DEPTH, 0), 1, uiMaxDepth > 0 ? uiMaxDepth - 1 : 0);
}

void TDecSbac::parseAlfRangedValue(uint32_t& ruiValue, uint32_t uiMinValue, uint32_t uiDepth)
{
  // The bit count is the length of the distance from uiMinValue to its value scaled up by uiDepth.
  // For 8 and depth 3 that is 512 - 8 = 504, so 9 bits are read and added to 8.
  const uint32_t range = (uiMinValue << (2 * uiDepth)) - uiMinValue;
  // At depth 0 the range is 0 and no bits are read. The test is needed because __builtin_clz is
  // undefined for 0.
  const int numBits = range == 0 ? 0 : 32 - __builtin_clz(range);
  uint32_t bits = 0;
  if (numBits > 0)
  {
    m_pcTDecBinIf->decodeBypassBins(bits, numBits);
  }
  ruiValue = uiMinValue + bits;
}

void TDecSbac::parseAlfCtrlFlag(uint32_t& ruiFlag)
{
  m_pcTDecBinIf->decodeContextBin(ruiFlag, m_contexts.get(CTX_ALF_CTRL_FLAG, 0));
}

// ---- end of slice segment and substream ----

void TDecSbac::parseTerminatingBin(uint32_t& ruiBit)
{
  m_pcTDecBinIf->decodeTerminatingBin(ruiBit);
  if (ruiBit == 1)
  {
    // A 1 ends the arithmetic code. The decoder is closed first, then the rest of the current byte
    // is dropped so that reading can resume on a byte boundary. The loop also stops if the stream
    // runs out. After a 0, decoding continues and the bitstream is not touched here.
    m_pcTDecBinIf->finishDecoding();
    while (m_pcBitstream->getNumBitsLeft() > 0 && m_pcBitstream->getNumBitsUntilByteAligned() != 0)
    {
      m_pcBitstream->readBits(1);
    }
  }
}

void TDecSbac::finishSliceData(bool endOfSubstream)
{
  // This check expects parseTerminatingBin to have closed the arithmetic code and moved to the
  // byte boundary; otherwise leftover alignment bits would count as data.
  if (endOfSubstream)
  {
    // Inside a slice segment a substream must end where its arithmetic code ends.
    if (m_pcBitstream->getNumBitsLeft() != 0)
    {
      setDecodingError("Bitstream error: data left at the end of a substream (numberOfRemainingSubstreamBytes == 0)");
    }
    return;
  }
  // At the end of a slice segment, zero bytes may follow the data and are read away. A non-zero
  // byte is printed but does not raise a decoding error, and fewer than 8 remaining bits are left
  // unread.
  while (m_pcBitstream->getNumBitsLeft() >= 8)
  {
    const uint32_t trailingByte = m_pcBitstream->readBits(8);
    if (trailingByte != 0)
    {
      std::printf("Trailing byte should be 0, but has value %02x\n", trailingByte);
    }
  }
}
