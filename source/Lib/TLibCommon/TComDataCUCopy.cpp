// TComDataCU: copies between records: a trial CU from another, a coded child into its
// parent, and a coded CU into its CTU record.

#include <cstring>

#include "TComByteRuns.h"
#include "TComDataCU.h"
#include "TComPic.h"

// Moves coding data between CU records at three levels. Per-partition bytes lie in one matrix with
// a row per array, so a run of partitions is copied row by row at the same column range; motion
// fields and coefficients are copied separately. copyAllFrom duplicates a record,
// copyFromQuadSubCU merges a child into its parent, and storeToCtu writes a finished CU into the
// CTU record. The last two map the block's rectangle to runs with forEachNestedRun, then place the
// coefficients by coding order, not by position.
void TComDataCU::copyPartitionRun(TComDataCU& dst, uint32_t dstIdx, const TComDataCU& src, uint32_t srcIdx,
                                  uint32_t count, ChannelType chType)
{
  assert(dstIdx + count <= dst.m_uiNumPartsAllocated && srcIdx + count <= src.m_uiNumPartsAllocated);
  assert(dst.m_byteRows != nullptr && src.m_byteRows != nullptr);
  uint8_t* const dstBase = dst.m_byteRows + dstIdx;
  const uint8_t* const srcBase = src.m_byteRows + srcIdx;
  const int numChannels = dst.m_chromaFormat == CHROMA_400 ? 1 : MAX_NUM_CHANNEL_TYPE;
  withByteRun(count, [&](auto run) {
    auto copyRows = [&](int from, int to) {
      for (int r = from; r < to; r++)
      {
        run.copy(dstBase + r * dst.m_byteRowStride, srcBase + r * src.m_byteRowStride, count);
      }
    };
    copyRows(0, NUM_PART_BYTE_ARRAYS);
    // Of the channel-level rows, only those of the tree being coded are copied in full.
    copyRows(rowOfChannel(chType, 0), rowOfChannel(chType, NUM_TREE_BYTE_ARRAYS));
    for (int ch = 0; ch < numChannels; ch++)
    {
      // The intra direction and the secondary-transform index of both channels.
      copyRows(rowOfChannel(ch, CH_INTRA_DIR), rowOfChannel(ch, CH_SECONDARY_TRANSFORM_IDX) + 1);
    }
    copyRows(rowOfComponent(0, 0), rowOfComponent(int(dst.numComponents()), 0));
    copyRows(ROW_MVP_FIRST, NUM_BYTE_ROWS);
  });
  // Motion is not part of the byte matrix. Note the argument order: the source index comes before
  // the destination index.
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    dst.m_acCUMvField[list].copyPartsFrom(src.m_acCUMvField[list], count, srcIdx, dstIdx);
  }
  std::copy_n(src.m_mergeComplexCand + srcIdx, count, dst.m_mergeComplexCand + dstIdx);
}

// Copies only chroma rows, so the luma data and the motion already in the destination survive. The
// prediction mode row is shared by both trees and is written only on request.
void TComDataCU::copyChromaTreeRun(TComDataCU& dst, uint32_t dstIdx, const TComDataCU& src, uint32_t srcIdx,
                                   uint32_t count, bool withPredMode)
{
  assert(dstIdx + count <= dst.m_uiNumPartsAllocated && srcIdx + count <= src.m_uiNumPartsAllocated);
  assert(dst.m_byteRows != nullptr && src.m_byteRows != nullptr);
  uint8_t* const dstBase = dst.m_byteRows + dstIdx;
  const uint8_t* const srcBase = src.m_byteRows + srcIdx;
  withByteRun(count, [&](auto run) {
    auto copyRows = [&](int from, int to) {
      for (int r = from; r < to; r++)
      {
        run.copy(dstBase + r * dst.m_byteRowStride, srcBase + r * src.m_byteRowStride, count);
      }
    };
    if (withPredMode)
    {
      copyRows(rowOfPart(PB_PRED_MODE), rowOfPart(PB_PRED_MODE) + 1);
    }
    copyRows(rowOfChannel(CHANNEL_TYPE_CHROMA, 0), rowOfChannel(CHANNEL_TYPE_CHROMA, NUM_CHANNEL_BYTE_ARRAYS));
    copyRows(rowOfComponent(COMPONENT_Cb, 0), rowOfComponent(MAX_NUM_COMPONENT, 0));
  });
}

// Offsets and count are given in luma samples and converted per component: in 4:2:0, 4096 luma
// samples become 1024 for Cb. The component range is inclusive and ends early for formats without
// chroma.
void TComDataCU::copySampleBuffers(TComDataCU& dst, uint32_t dstLumaOffset, const TComDataCU& src,
                                   uint32_t srcLumaOffset, uint32_t lumaCount, ComponentID firstComp,
                                   ComponentID lastComp)
{
  for (int c = firstComp; c <= lastComp && c < int(dst.numComponents()); c++)
  {
    const ComponentID compID = ComponentID(c);
    const uint32_t dstOffset = dst.componentSamples(compID, dstLumaOffset);
    const uint32_t srcOffset = src.componentSamples(compID, srcLumaOffset);
    const uint32_t dstRoom = dst.componentSamples(compID, dst.m_sampleCapacity);
    const uint32_t srcRoom = src.componentSamples(compID, src.m_sampleCapacity);
    // An offset at or past the end leaves nothing to copy. Skipping here also keeps the unsigned
    // subtractions below from wrapping.
    if (dstOffset >= dstRoom || srcOffset >= srcRoom)
    {
      continue;
    }
    // The count is cut to the room left in both buffers, so a block reaching past the end is
    // copied in part.
    const uint32_t count =
        std::min({ dst.componentSamples(compID, lumaCount), dstRoom - dstOffset, srcRoom - srcOffset });
    // CTU records share one QP-selection buffer, so source and destination may meet.
    std::memmove(dst.m_pcTrCoeff[c] + dstOffset, src.m_pcTrCoeff[c] + srcOffset, sizeof(TCoeff) * count);
    std::memmove(dst.m_pcArlCoeff[c] + dstOffset, src.m_pcArlCoeff[c] + srcOffset, sizeof(TCoeff) * count);
    std::memmove(dst.m_pcIPCMSample[c] + dstOffset, src.m_pcIPCMSample[c] + srcOffset, sizeof(Pel) * count);
  }
}

void TComDataCU::copyAllFrom(const TComDataCU* src, uint32_t /*partUnitIdx*/, uint32_t depth)
{
  // Cost, distortion and bits start again from zero for the new trial, while the bin count carries
  // on from the source.
  m_dTotalCost = 0;
  m_uiTotalDistortion = 0;
  m_uiTotalBits = 0;
  m_uiTotalBins = src->m_uiTotalBins;
  std::copy_n(src->m_reducedResolution, int(MAX_NUM_CHANNEL_TYPE), m_reducedResolution);
  m_cnnUpsampleFlag = src->m_cnnUpsampleFlag;

  copyPartitionRun(*this, 0, *src, 0, src->m_uiNumPartition, src->getTextType());
  linkNeighbourCtusFrom(src);
  // The block is taken as square: depth 1 in a 128 CTU gives 64, so 4096 luma samples.
  const uint32_t size = src->ctuSize() >> depth;
  copySampleBuffers(*this, 0, *src, 0, size * size, COMPONENT_Y, COMPONENT_Cr);
}

// Adds the child's totals to the parent's, so the parent must start from initialised totals and
// take each child once. The resolution and upsampling flags are overwritten, so those of the last
// child remain.
void TComDataCU::copyFromQuadSubCU(const TComDataCU* sub, uint32_t partUnitIdx, uint32_t /*depth*/,
                                   uint32_t width, uint32_t height, bool triple)
{
  assert(partUnitIdx<4);
  m_dTotalCost += sub->m_dTotalCost;
  m_uiTotalDistortion += sub->m_uiTotalDistortion;
  m_uiTotalBits += sub->m_uiTotalBits;
  std::copy_n(sub->m_reducedResolution, int(MAX_NUM_CHANNEL_TYPE), m_reducedResolution);
  m_cnnUpsampleFlag = sub->m_cnnUpsampleFlag;

  const uint32_t uiRasterSrc = ZscanToRasterTable[sub->m_absZIdxInCtu];
  const uint32_t uiRasterDst = ZscanToRasterTable[m_absZIdxInCtu];
  // The child must not start before the parent in raster order, or the unsigned difference passed
  // on below would wrap.
  assert(uiRasterSrc>=uiRasterDst);
  const ChannelType ch = getTextType();
  // The difference is the child's place inside the parent: with 32 partitions per CTU row, a child
  // 8 to the right and 4 down starts at 4 * 32 + 8 = 136.
  forEachNestedRun(numPartsInCtuWidth(), uiRasterSrc - uiRasterDst, width, height,
                   [&](uint32_t inner, uint32_t outer, uint32_t count) {
                     copyPartitionRun(*this, outer, *sub, inner, count, ch);
                   });
  linkNeighbourCtusFrom(sub);

  // The parts' coefficients follow each other in coding order.
  const uint32_t area = width * height;
  // Here area is that of the current part, and triple parts have sizes 1:2:1. For parts of 256,
  // 512 and 256 samples the offsets are 0, 512 / 2 = 256 and 3 * 256 = 768.
  const uint32_t offset = !triple ? partUnitIdx * area : (partUnitIdx == 0 ? 0 : partUnitIdx == 1 ? area / 2 : 3 * area);
  copySampleBuffers(*this, offset, *sub, 0, area, COMPONENT_Y, COMPONENT_Cr);
  m_uiTotalBins += sub->m_uiTotalBins;
}

// Totals replace those of the CTU record and are not added. With separate trees luma has to be
// stored first, because its store also writes the Cb and Cr data that the chroma store then
// replaces.
void TComDataCU::storeToCtu(uint32_t /*depth*/, uint32_t width, uint32_t height) const
{
  const ChannelType ch = getTextType();
  TComDataCU* ctu = m_pcPic->getCtu(m_ctuRsAddr);
  ctu->m_dTotalCost = m_dTotalCost;
  ctu->m_uiTotalDistortion = m_uiTotalDistortion;
  ctu->m_uiTotalBits = m_uiTotalBits;
  ctu->m_reducedResolution[ch] = m_reducedResolution[ch];

  const uint32_t originRaster = ZscanToRasterTable[m_absZIdxInCtu];
  // Coefficients go behind those already stored, so the picture's coded area must not yet include
  // this CU when this runs.
  const uint32_t codedArea = uint32_t(m_pcPic->getCodedAreaInCTU());
  if (ch == CHANNEL_TYPE_LUMA)
  {
    ctu->m_cnnUpsampleFlag = m_cnnUpsampleFlag;
    forEachNestedRun(numPartsInCtuWidth(), originRaster, width, height,
                     [&](uint32_t inner, uint32_t outer, uint32_t count) {
                       copyPartitionRun(*ctu, outer, *this, inner, count, ch);
                     });
    copySampleBuffers(*ctu, codedArea, *this, 0, width * height, COMPONENT_Y, COMPONENT_Cr);
  }
  else
  {
    // Reads the flag that the luma store left in the CTU record; for a luma tree at reduced
    // resolution the prediction mode is taken from the chroma CU as well.
    const bool withPredMode = ctu->isReducedResolution(CHANNEL_TYPE_LUMA);
    forEachNestedRun(numPartsInCtuWidth(), originRaster, width, height,
                     [&](uint32_t inner, uint32_t outer, uint32_t count) {
                       copyChromaTreeRun(*ctu, outer, *this, inner, count, withPredMode);
                     });
    copySampleBuffers(*ctu, codedArea, *this, 0, width * height, COMPONENT_Cb, COMPONENT_Cr);
  }
  ctu->m_uiTotalBins = m_uiTotalBins;
}
