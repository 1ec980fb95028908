/*
 * Applies explicit weighted prediction to blocks still in intermediate precision. The CU-level
 * drivers fetch the slice's records for the references in use, derive weight, offset and shift
 * into those same records, then run a block kernel per colour component. Because the derived
 * fields are overwritten in place and differ between one-sided and two-sided use, each derivation
 * has to be followed by its matching apply step before the same records are derived again. Block
 * sizes travel in luma samples and are scaled down per component at the kernel call.
 */
#include "TComWeightPrediction.h"

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComSlice.h"
#include "TComWeightPredictionKernels.h"
#include "TComYuv.h"

namespace
{
// The shift S of the intermediate precision of a bit depth.
int intermediateHeadroom(int bitDepth)
{
  // 8-bit video gives 6, 10-bit gives 4, and from 12 bits upwards the floor of 2 holds.
  return std::max(2, 14 - bitDepth);
}

// Offsets are coded at 8-bit precision unless high-precision offsets are on.
int offsetScale(int bitDepth, bool highPrecisionOffsets)
{
  // A coded offset of 3 becomes 12 at 10 bits (scale 4) and stays 3 at 8 bits or with
  // high-precision offsets.
  return highPrecisionOffsets || bitDepth <= 8 ? 1 : 1 << (bitDepth - 8);
}
}  // namespace

void TComWeightPrediction::deriveWeightParams(WeightedPredictionParams* wp0, WeightedPredictionParams* wp1,
                                              const int bitDepths[MAX_NUM_CHANNEL_TYPE], bool highPrecisionOffsets,
                                              bool weightedBiPred, int numValidComponents)
{
  assert(wp0 != nullptr || wp1 != nullptr);
  if (wp0 == nullptr && wp1 == nullptr)
  {
    return;
  }
  // The number of sets given selects the form; a single set may come from either list.
  const bool biDirectional = wp0 != nullptr && wp1 != nullptr;
  // Two sets without weighted bi-prediction enabled is a caller error.
  if (biDirectional && !weightedBiPred)
  {
    assert(0);
  }
  for (int c = 0; c < numValidComponents; c++)
  {
    const int scale = offsetScale(bitDepths[toChannelType(ComponentID(c))], highPrecisionOffsets);
    if (biDirectional)
    {
      WeightedPredictionParams& p0 = wp0[c];
      WeightedPredictionParams& p1 = wp1[c];
      p0.w = p0.iWeight;
      p0.o = p0.iOffset * scale;
      p1.w = p1.iWeight;
      p1.o = p1.iOffset * scale;
      // The denominator is read from set 0 and applied to both, so the two records of a component
      // must carry the same one.
      const int denom = int(p0.uiLog2WeightDenom);
      // Both records receive the same combined values. At 10 bits, coded offsets 3 and -1 become
      // 12 and -4, so offset is 8; a denominator of 6 gives shift 7 and round 64. The extra bit of
      // shift halves the sum of two predictions.
      for (WeightedPredictionParams* p : { &p0, &p1 })
      {
        p->offset = p0.o + p1.o;
        p->shift = denom + 1;
        p->round = 1 << denom;
      }
    }
    else
    {
      // The field o is not written here and may still hold a value from an earlier two-sided
      // derivation; one-sided users read offset.
      WeightedPredictionParams& p = wp0 != nullptr ? wp0[c] : wp1[c];
      const int denom = int(p.uiLog2WeightDenom);
      p.w = p.iWeight;
      p.offset = p.iOffset * scale;
      p.shift = denom;
      // A zero denominator needs no rounding, and the test avoids a shift by -1. A denominator of
      // 6 gives 32.
      p.round = denom != 0 ? 1 << (denom - 1) : 0;
    }
  }
}

void TComWeightPrediction::getWeightParams(TComSlice* slice, int numValidComponents, int iRefIdx0, int iRefIdx1,
                                           WeightedPredictionParams*& wp0, WeightedPredictionParams*& wp1)
{
  assert(iRefIdx0 >= 0 || iRefIdx1 >= 0);
  const TComSPS* sps = slice->getSPS();
  const ChannelBitDepths bitDepths(sps);
  // A negative index leaves a null set, which is how deriveWeightParams learns that the list is
  // not in use.
  wp0 = iRefIdx0 >= 0 ? slice->getWeightParams(REF_PIC_LIST_0, iRefIdx0) : nullptr;
  wp1 = iRefIdx1 >= 0 ? slice->getWeightParams(REF_PIC_LIST_1, iRefIdx1) : nullptr;
  deriveWeightParams(wp0, wp1, bitDepths, sps->getHighPrecisionOffsetsEnabledFlag(), slice->getPPS()->getWPBiPred(),
                     numValidComponents);
}

void TComWeightPrediction::applyBiWeight(const TComYuv* src0, const TComYuv* src1,
                                         const int bitDepths[MAX_NUM_CHANNEL_TYPE], uint32_t partIdx, uint32_t width,
                                         uint32_t height, const WeightedPredictionParams* wp0,
                                         const WeightedPredictionParams* wp1, TComYuv* dst)
{
  for (int comp = 0; comp < src0->getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    // The total shift removes the intermediate precision together with the weight denominator. At
    // 8 bits with denominator 6 it is 6 + 7 = 13.
    const int shift = intermediateHeadroom(bitDepths[toChannelType(c)]) + wp0[c].shift;
    // Rounding is formed anew from the total shift, since the record's round covers the
    // denominator alone. With shift 13 it is 4096, and a summed offset of 8 makes the addend 8 *
    // 4096 + 4096 = 36864, which raises the result by 4, the mean of the two offsets. The unsigned
    // cast lets a negative offset shift left with wrapping.
    const int round = shift > 0 ? 1 << (shift - 1) : 0;
    // The summed offset enters at the precision of the weighted sum, before the shift.
    const int addend = int(uint32_t(wp0[c].offset) << std::max(0, shift - 1)) + round;
    activeWeightPredictionKernels().weightBiBlock(
      src0->getPartSampleAddr(c, partIdx), int(src0->getWidth(c)), src1->getPartSampleAddr(c, partIdx),
      int(src1->getWidth(c)), dst->getPartSampleAddr(c, partIdx), int(dst->getWidth(c)),
      int(width >> src0->getComponentScaleX(c)), int(height >> src0->getComponentScaleY(c)), wp0[c].w, wp1[c].w,
      addend, shift, Pel(g_ClipParam.min(c)), Pel(g_ClipParam.max(c)));
  }
}

void TComWeightPrediction::applyUniWeight(const TComYuv* src, const int bitDepths[MAX_NUM_CHANNEL_TYPE],
                                          uint32_t partIdx, uint32_t width, uint32_t height,
                                          const WeightedPredictionParams* wp, TComYuv* dst)
{
  for (int comp = 0; comp < src->getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    // At 8 bits with denominator 6 the shift is 6 + 6 = 12 and round 2048. A sample of 100 is held
    // as 6400 once the bias is removed, so weight 96 gives (614400 + 2048) >> 12 = 150. The offset
    // is added after this shift, in final sample units, and so is passed to the kernel unscaled.
    const int shift = intermediateHeadroom(bitDepths[toChannelType(c)]) + wp[c].shift;
    const int round = shift >= 1 ? 1 << (shift - 1) : 0;
    activeWeightPredictionKernels().weightUniBlock(
      src->getPartSampleAddr(c, partIdx), int(src->getWidth(c)), dst->getPartSampleAddr(c, partIdx),
      int(dst->getWidth(c)), int(width >> src->getComponentScaleX(c)), int(height >> src->getComponentScaleY(c)),
      wp[c].w, round, shift, wp[c].offset, Pel(g_ClipParam.min(c)), Pel(g_ClipParam.max(c)));
  }
}

void TComWeightPrediction::getWeightParams(const TComDataCU* cu, int iRefIdx0, int iRefIdx1,
                                           WeightedPredictionParams*& wp0, WeightedPredictionParams*& wp1)
{
  assert(iRefIdx0 >= 0 || iRefIdx1 >= 0);
  getWeightParams(cu->getSlice(), getNumberValidComponents(cu->getPic()->getChromaFormat()), iRefIdx0, iRefIdx1, wp0,
                  wp1);
}

void TComWeightPrediction::predictWeightedBi(const TComDataCU* cu, const TComYuv* src0, const TComYuv* src1,
                                             int iRefIdx0, int iRefIdx1, uint32_t partIdx, uint32_t width,
                                             uint32_t height, TComYuv* dst)
{
  assert(cu->getSlice()->getPPS()->getWPBiPred());
  WeightedPredictionParams* wp0 = nullptr;
  WeightedPredictionParams* wp1 = nullptr;
  getWeightParams(cu, iRefIdx0, iRefIdx1, wp0, wp1);
  const ChannelBitDepths bitDepths(cu->getSlice()->getSPS());
  // Sample addresses use this translated index, while motion data is looked up with the CU's own
  // partIdx.
  const uint32_t bufferPart = cu->getBufferPartIdx(partIdx);
  // The branches follow the same sign tests that decided which sets are null, so an unused set or
  // source is never read.
  if (iRefIdx0 >= 0 && iRefIdx1 >= 0)
  {
    applyBiWeight(src0, src1, bitDepths, bufferPart, width, height, wp0, wp1, dst);
  }
  else if (iRefIdx0 >= 0)
  {
    applyUniWeight(src0, bitDepths, bufferPart, width, height, wp0, dst);
  }
  else
  {
    applyUniWeight(src1, bitDepths, bufferPart, width, height, wp1, dst);
  }
}

void TComWeightPrediction::predictWeightedUni(const TComDataCU* cu, const TComYuv* src, uint32_t partIdx,
                                              uint32_t width, uint32_t height, RefPicList list, TComYuv* dst,
                                              int iRefIdx)
{
  // The lookup takes the untranslated partIdx, before the conversion to a buffer index below.
  if (iRefIdx < 0)
  {
    iRefIdx = cu->getCUMvField(list)->getRefIdx(partIdx);
  }
  assert(iRefIdx >= 0);
  WeightedPredictionParams* wp0 = nullptr;
  WeightedPredictionParams* wp1 = nullptr;
  // Passing -1 for the other list forces the one-sided derivation, which works without weighted
  // bi-prediction in the PPS.
  if (list == REF_PIC_LIST_0)
  {
    getWeightParams(cu, iRefIdx, -1, wp0, wp1);
  }
  else
  {
    getWeightParams(cu, -1, iRefIdx, wp0, wp1);
  }
  const ChannelBitDepths bitDepths(cu->getSlice()->getSPS());
  applyUniWeight(src, bitDepths, cu->getBufferPartIdx(partIdx), width, height, list == REF_PIC_LIST_0 ? wp0 : wp1,
                 dst);
}

// The order must match the channel type values, because readers index the array with
// toChannelType().
ChannelBitDepths::ChannelBitDepths(const TComSPS* sps)
  : values{ sps->getBitDepth(CHANNEL_TYPE_LUMA), sps->getBitDepth(CHANNEL_TYPE_CHROMA) }
{
}
