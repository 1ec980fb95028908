// The GOP coder's set-up and the units of its loop: parameter-set NAL units, slice data
// attached to its NAL unit, cabac_zero_words padding and the statistics-store entry of
// a slice.

#include <cassert>
#include <cstdio>

#include "TLibCommon/TComRdCost.h"
#include "TEncCavlc.h"
#include "TEncGOP.h"
#include "TEncTop.h"

void TEncGOP::init(TEncTop* top)
{
  m_encTop = top;
  m_pcSliceEncoder = top->getSliceEncoder();
  m_pcListPic = top->getListPic();
  m_pcEntropyCoder = top->getEntropyCoder();
  m_pcCavlcCoder = top->getCavlcCoder();
  m_pcSbacCoder = top->getSbacCoder();
  m_pcBinCABAC = top->getBinCABAC();
  m_pcLoopFilter = top->getLoopFilter();
  m_pcCNNLoopFilter = top->getCNNLoopFilter();
  m_pcSAO = top->getSAO();
  m_pcRateCtrl = top->getRateCtrl();
  m_pcSAO->setEntropyCoder(m_pcEntropyCoder);

  // The callback captures this, so the object must stay at its address for as long as the callback
  // may be called.
  initSei([this](int poc, int lastIdr, bool isField) { return chooseNalUnitType(poc, lastIdr, isField); });
  m_lastBPSEI = 0;
  m_totalCoded = 0;

  if (top->getALF())
  {
    m_pcALF = top->getAdaptiveLoopFilter();
    const int ctuSize = int(top->getMaxCUWidth());
    // Partial CTUs at the right and bottom edges count as whole ones: 1920x1080 with CTUs of 128
    // gives 15 x 9 = 135.
    const int widthInCtus = (top->getSourceWidth() + ctuSize - 1) / ctuSize;
    const int heightInCtus = (top->getSourceHeight() + ctuSize - 1) / ctuSize;
    m_pcALF->setNumCtusInPic(widthInCtus * heightInCtus);
    m_alfStore.allocate(*m_pcALF);
  }
  if (top->getLumaLevelToDeltaQPMapping().isEnabled())
  {
    TComRdCost::buildLumaLevelWeightTable(top->getIsSDR());
  }
}

void TEncGOP::releaseAlfParamSets()
{
  m_alfStore.release();
  if (m_alfParamsAllocated)
  {
    TComAdaptiveLoopFilter::releaseAlfParams(&m_alfParams);
    m_alfParamsAllocated = false;
  }
}

namespace
{
// One parameter-set NAL unit (temporal id 0) written by write through the front end,
// escaped at the end of accessUnit; its size in bits.
template <class Write>
uint32_t writeParameterSetUnit(TEncEntropy* entropyCoder, AccessUnitList& accessUnit, NalUnitType type, Write write)
{
  // nalu is local, so the entropy coder must be given another bitstream before anything more is
  // written after the return. What lives on is the NALUnitEBSP, whose raw pointer goes to
  // accessUnit.
  OutputNALUnit nalu(type);
  entropyCoder->setBitstream(&nalu.m_Bitstream);
  write();
  NALUnitEBSP* ebsp = new NALUnitEBSP(nalu);
  accessUnit.push_back(ebsp);
  return uint32_t(ebsp->m_nalUnitData.str().size()) * 8;
}
}  // namespace

uint32_t TEncGOP::writeVpsNalUnit(AccessUnitList& accessUnit, const TComVPS* vps)
{
  return writeParameterSetUnit(m_pcEntropyCoder, accessUnit, NAL_UNIT_VPS,
                               [&] { m_pcEntropyCoder->encodeVpsSyntax(vps); });
}

uint32_t TEncGOP::writeSpsNalUnit(AccessUnitList& accessUnit, const TComSPS* sps)
{
  return writeParameterSetUnit(m_pcEntropyCoder, accessUnit, NAL_UNIT_SPS,
                               [&] { m_pcEntropyCoder->encodeSpsSyntax(sps); });
}

uint32_t TEncGOP::writePpsNalUnit(AccessUnitList& accessUnit, const TComPPS* pps)
{
  return writeParameterSetUnit(m_pcEntropyCoder, accessUnit, NAL_UNIT_PPS,
                               [&] { m_pcEntropyCoder->encodePpsSyntax(pps); });
}

uint32_t TEncGOP::writeParameterSetNalUnits(AccessUnitList& accessUnit, const TComSlice* slice)
{
  // The single-unit writers use whichever coder is selected, so the CAVLC coder is chosen here for
  // all three. The VPS comes before the SPS that refers to it, and the SPS before its PPS.
  m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
  uint32_t bits = writeVpsNalUnit(accessUnit, m_encTop->getVPS());
  bits += writeSpsNalUnit(accessUnit, slice->getSPS());
  bits += writePpsNalUnit(accessUnit, slice->getPPS());
  return bits;
}

void TEncGOP::attachSliceDataToNalUnit(OutputNALUnit& nalu, TComOutputBitstream* sliceData)
{
  // The stored-context table that closes the header already wrote the trailing bits the
  // parser reads before the slice data; a second stop bit would shift the data by a byte.
  assert(nalu.m_Bitstream.getNumBitsUntilByteAligned() == 0 && "the slice header ends byte-aligned");
  if (sliceData->getWrittenBitCount() > 0)
  {
    nalu.m_Bitstream.appendBitstream(sliceData);
  }
  // Later writes go to the NAL unit's own stream. The slice buffer may be reset only after the
  // append above, or its bits would be lost; it is then empty for its next use.
  m_pcEntropyCoder->setBitstream(&nalu.m_Bitstream);
  sliceData->reset();
}

void TEncGOP::insertPaddingBytes(const TComSlice* slice, const TComPic* pic, uint32_t binCount, uint32_t vclBytes,
                                 std::ostringstream& nalUnitData, bool enabled)
{
  const TComSPS& sps = *slice->getSPS();
  const ChromaFormat format = sps.getChromaFormatIdc();
  const int64_t minCuWidth = int64_t(pic->getMinCUWidth());
  const int64_t minCuHeight = int64_t(pic->getMinCUHeight());
  const int64_t width = sps.getPicWidthInLumaSamples();
  const int64_t height = sps.getPicHeightInLumaSamples();
  // 4:0:0 counts like 4:2:2 here: the Cb shifts give 1.
  const int chromaShift = format == CHROMA_400 ? 1 : getComponentScaleX(COMPONENT_Cb, format) +
                                                      getComponentScaleY(COMPONENT_Cb, format);
  // The second term covers both chroma planes: 8-bit 4:2:0 has a shift of 2 and gives 8 + 2 * (8
  // >> 2) = 12 bits per luma sample.
  const int64_t bitsPerSample = sps.getBitDepth(CHANNEL_TYPE_LUMA) + 2 * (sps.getBitDepth(CHANNEL_TYPE_CHROMA) >> chromaShift);
  const int64_t rawBits = ((width + minCuWidth - 1) / minCuWidth) * minCuWidth *
                          ((height + minCuHeight - 1) / minCuHeight) * minCuHeight * bitsPerSample;
  // A coarse gate at 10 bins per byte, just below the 32/3 used for the target, so it turns away
  // no case that needs padding; the comparison of target and vclBytes decides.
  const int64_t threshold = 10 * int64_t(vclBytes) + rawBits / 32;
  if (int64_t(binCount) < threshold)
  {
    return;
  }
  // For 8-bit 4:2:0 at 1920x1080 with 8x8 minimum CUs, rawBits / 32 is 777600. With 1000000 bins
  // in 10000 bytes the target is 20850 bytes; the missing 10850 round up to 3617 words, or 10851
  // bytes.
  const int64_t target = ((int64_t(binCount) - rawBits / 32) * 3 + 31) / 32;
  if (target <= int64_t(vclBytes))
  {
    return;
  }
  const int64_t words = (target - int64_t(vclBytes) + 2) / 3;
  const int numBytes = int(words * 3);
  if (enabled)
  {
    for (int64_t i = 0; i < words; i++)
    {
      // Each zero word carries its own emulation prevention byte 0x03, as nothing here escapes the
      // stream afterwards.
      nalUnitData.put(char(0x00));
      nalUnitData.put(char(0x00));
      nalUnitData.put(char(0x03));
    }
    std::printf("Adding %d bytes of padding\n", numBytes);
  }
  else
  {
    std::printf("Standard would normally require adding %d bytes of padding\n", numBytes);
  }
}

// Returns the slot index only on the first use of a QP for the slice type, and -1 when the QP is
// already known or every slot holds another one. Starting from empty slots, QPs 32, 37, 32 give 0,
// 1, -1 if there is room.
int TEncGOP::reserveStatsEntry(int sliceType, int sliceQp, TComStats* stats)
{
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    TComStatsSlot& slot = stats->getSlot(sliceType, i);
    // Slots are taken from the front and none is freed here, so a stored QP is met before the
    // first free slot.
    if (slot.inUse && slot.qp == sliceQp)
    {
      slot.isNew = 0;
      break;
    }
    if (!slot.inUse)
    {
      slot.inUse = 1;
      slot.qp = sliceQp;
      slot.isNew = 1;
      std::fill_n(stats->getWindowSignalFlags(sliceType, i), MAX_NUM_CTX_MOD, uint8_t(0));
      std::fill_n(stats->getWindowSizes(sliceType, i), MAX_NUM_CTX_MOD, TComStats::DEFAULT_WINDOW_SIZE);
      break;
    }
  }
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    const TComStatsSlot& slot = stats->getSlot(sliceType, i);
    if (slot.inUse && slot.qp == sliceQp)
    {
      return slot.isNew ? i : -1;
    }
  }
  return -1;
}
