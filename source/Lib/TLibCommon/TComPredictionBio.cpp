// Bi-directional optical flow: the luma of a bi-predicted block is refined sample by
// sample from the gradients of its two list predictions. For every 4x4 block a motion
// offset (vx, vy) is fitted over an 8x8 window, and the correction it implies is added to
// the average of the two predictions. Chroma is averaged as usual.

#include <algorithm>

#include "TComBioKernels.h"
#include "TComDataCU.h"
#include "TComInterpolationFilter.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int BIO_INTEGER_PASS_SHIFT = 4;   // gradient of whole-sample rows and columns
const int BIO_RECIPROCAL_PRECISION = 15;
const int BIO_RECIPROCAL_TABLE_BITS = 6;   // the table covers divisors below 64
const int BIO_NUMERATOR_KEEP_BITS = 18;

// Rounding offset of a pass: half the shift's unit, 0 for no shift.
int halfOf(int shift)
{
  return shift > 0 ? 1 << (shift - 1) : 0;
}

// The bit length of v, at least 1.
int significantBits(uint64_t v)
{
  return v == 0 ? 1 : 64 - __builtin_clzll(v);
}


// Multiplies a gradient block by a POC distance in place, keeping the low 16 bits.
void scaleGradients(Pel* gradient, int count, int factor)
{
  for (int i = 0; i < count; i++)
  {
    gradient[i] = Pel(int16_t(uint16_t(uint32_t(int32_t(gradient[i]) * factor))));
  }
}
}  // namespace

void TComPrediction::bioFilterPass(BioPass pass, const Pel* src, int srcStride, int width, int height, int dstStride,
                                   Pel* dst, int phase, int bitDepth)
{
  assert(phase >= 0 && phase < BIO_NUM_PHASES);
  const int firstShift = bitDepth - 8;
  const int secondShift = 18 - bitDepth;
  assert(firstShift >= 0 && secondShift >= 0);
  bool vertical = false;
  bool gradientTaps = true;
  int shift = BIO_INTEGER_PASS_SHIFT;
  int offset = halfOf(BIO_INTEGER_PASS_SHIFT);
  switch (pass)
  {
  case BIO_PASS_GRADIENT_X_INTEGER_ROW: break;
  case BIO_PASS_GRADIENT_Y_INTEGER_COLUMN: vertical = true; break;
  case BIO_PASS_GRADIENT_X_FIRST:
    // The intermediate offset is removed inside the magnitude, so a negative sum s gives
    // 8192 - ((|s| + round) >> shift).
    vertical = true;
    gradientTaps = false;
    shift = firstShift;
    offset = firstShift > 0 ? halfOf(firstShift) - (INTERP_INTERMEDIATE_OFFSET << firstShift)
                            : -INTERP_INTERMEDIATE_OFFSET;
    break;
  case BIO_PASS_GRADIENT_X_SECOND:
    shift = secondShift;
    offset = halfOf(secondShift);
    break;
  case BIO_PASS_GRADIENT_Y_FIRST:
    vertical = true;
    shift = firstShift;
    offset = halfOf(firstShift);
    break;
  case BIO_PASS_GRADIENT_Y_SECOND:
    gradientTaps = false;
    shift = secondShift;
    offset = halfOf(secondShift);
    break;
  }
  const int16_t* taps = gradientTaps ? g_bioGradientTaps[phase] : g_bioInterpolationTaps[phase];
  bioKernelsForBitDepth(bitDepth).filter(src, srcStride, vertical ? srcStride : 1, dst, dstStride, width, height,
                                         taps, shift, offset);
}

void TComPrediction::computeBioGradientX(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                         int height, int fracY, int fracX, int bitDepth)
{
  computeBioGradient(fracY == 0, BIO_PASS_GRADIENT_X_INTEGER_ROW, fracX, BIO_PASS_GRADIENT_X_FIRST,
                     BIO_PASS_GRADIENT_X_SECOND, src, srcStride, dst, dstStride, width, height, fracY, fracX,
                     bitDepth);
}

void TComPrediction::computeBioGradientY(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                         int height, int fracY, int fracX, int bitDepth)
{
  computeBioGradient(fracX == 0, BIO_PASS_GRADIENT_Y_INTEGER_COLUMN, fracY, BIO_PASS_GRADIENT_Y_FIRST,
                     BIO_PASS_GRADIENT_Y_SECOND, src, srcStride, dst, dstStride, width, height, fracY, fracX,
                     bitDepth);
}

void TComPrediction::computeBioGradient(bool onePass, BioPass integerPass, int integerPhase, BioPass firstPass,
                                        BioPass secondPass, const Pel* src, int srcStride, Pel* dst, int dstStride,
                                        int width, int height, int fracY, int fracX, int bitDepth)
{
  if (onePass)
  {
    bioFilterPass(integerPass, src, srcStride, width, height, dstStride, dst, integerPhase, bitDepth);
    return;
  }
  // The first pass runs down the columns at the vertical phase over the block and the
  // columns the second pass reads on either side; the second along the rows.
  Pel* tmp = m_intermediateBlock[0].getPlane(COMPONENT_Y);
  const int tmpStride = int(m_intermediateBlock[0].getWidth(COMPONENT_Y));
  const int columns = width + BIO_TAPS_BEFORE + BIO_TAPS_AFTER;
  assert(tmp != nullptr && columns <= tmpStride);
  bioFilterPass(firstPass, src - BIO_TAPS_BEFORE, srcStride, columns, height, tmpStride, tmp, fracY, bitDepth);
  bioFilterPass(secondPass, tmp + BIO_TAPS_BEFORE, tmpStride, width, height, dstStride, dst, fracX, bitDepth);
}

int64_t TComPrediction::divideByReciprocalTable(int64_t a, int64_t b) const
{
  if (b == 0)
  {
    return 0;
  }
  const uint64_t absA = uint64_t(a < 0 ? -a : a);
  const uint64_t absB = uint64_t(b < 0 ? -b : b);
  const int n = significantBits(absB);
  const int high = std::max(0, n - BIO_RECIPROCAL_TABLE_BITS);
  const int low = std::max(0, n - BIO_NUMERATOR_KEEP_BITS);
  const uint64_t k = std::min<uint64_t>(absB >> high, PRED_RECIPROCAL_TABLE_SIZE - 1);
  const int64_t magnitude =
    int64_t(((absA >> low) * uint64_t(m_bioReciprocalTable[k])) >> (high - low + BIO_RECIPROCAL_PRECISION));
  return (a < 0) != (b < 0) ? -magnitude : magnitude;
}

bool TComPrediction::isBioApplicable(const TComDataCU* cu, uint32_t partIdx, bool neighbourMotion) const
{
  const TComSlice* slice = cu->getSlice();
  if (!slice->getSPS()->getUseBIO() || cu->getICFlag(partIdx) || cu->isAffine(partIdx)
      || cu->getMergeComplexFlag(partIdx) || neighbourMotion)
  {
    return false;
  }
  if (cu->isProportionalSameSideBiMotion(partIdx))
  {
    return true;
  }
  const int refIdx0 = cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(partIdx);
  const int refIdx1 = cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(partIdx);
  if (refIdx0 < 0 || refIdx1 < 0)
  {
    return false;
  }
  const int poc = slice->getPOC();
  const int64_t sides =
    int64_t(slice->getRefPOC(REF_PIC_LIST_1, refIdx1) - poc) * (poc - slice->getRefPOC(REF_PIC_LIST_0, refIdx0));
  const bool weighted = (slice->getPPS()->getWPBiPred() && slice->isInterB())
                        || (slice->getPPS()->getUseWP() && slice->isInterP());
  return sides > 0 && !weighted;
}

void TComPrediction::applyBioToLuma(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                    const TComYuv* pred0, const TComYuv* pred1, TComYuv* dst, int bitDepth)
{
  assert(width % BIO_BLOCK == 0 && height % BIO_BLOCK == 0);
  const int w = int(width);
  const int h = int(height);
  const TComSlice* slice = cu->getSlice();
  const int poc = slice->getPOC();
  const int poc0 = slice->getRefPOC(REF_PIC_LIST_0, cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(partIdx));
  const int poc1 = slice->getRefPOC(REF_PIC_LIST_1, cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(partIdx));
  Pel* gx0 = m_bioGradient[0][0];
  Pel* gy0 = m_bioGradient[0][1];
  Pel* gx1 = m_bioGradient[1][0];
  Pel* gy1 = m_bioGradient[1][1];
  // References on the same side: the gradients are scaled by the signed POC distances.
  if (int64_t(poc - poc1) * (poc0 - poc) < 0)
  {
    scaleGradients(gx0, w * h, poc0 - poc);
    scaleGradients(gy0, w * h, poc0 - poc);
    scaleGradients(gx1, w * h, poc - poc1);
    scaleGradients(gy1, w * h, poc - poc1);
  }

  const uint32_t bufferPartIdx = cu->getBufferPartIdx(partIdx);
  const BioBlock block = { { gx0, gx1 },
                           { gy0, gy1 },
                           w,
                           { pred0->getPartSampleAddr(COMPONENT_Y, bufferPartIdx),
                             pred1->getPartSampleAddr(COMPONENT_Y, bufferPartIdx) },
                           { int(pred0->getWidth(COMPONENT_Y)), int(pred1->getWidth(COMPONENT_Y)) },
                           w,
                           h };
  const BioKernels& kernels = getBioKernels(KERNEL_ISA_ACTIVE);
  int64_t* sums = m_bioWindowSums.data();
  kernels.windowSums(block, sums);

  const int depthScale = 2 * (bitDepth - 8);
  const int64_t regulariser = int64_t(500) << depthScale;
  const int64_t minimumEnergy = int64_t(700) << depthScale;
  const bool halveThreshold = slice->getCheckLDC() && cu->isProportionalSameSideBiMotion(partIdx);
  const int thresholdExponent = 14 - bitDepth - (halveThreshold ? 1 : 0);
  const int64_t threshold = thresholdExponent >= 0 ? int64_t(12) << thresholdExponent : 12 >> -thresholdExponent;
  assert(threshold <= BIO_MAX_OFFSET);
  const int numBlocks = (w / BIO_BLOCK) * (h / BIO_BLOCK);
  int* vx = m_bioOffsets[0].data();
  int* vy = m_bioOffsets[1].data();
  for (int b = 0; b < numBlocks; b++)
  {
    const int64_t* blockSums = sums + size_t(b) * BIO_NUM_SUMS;
    const int64_t s1 = (blockSums[BIO_SUM_GX_GX] >> 4) + regulariser;
    const int64_t s5 = ((2 * blockSums[BIO_SUM_GY_GY]) >> 4) + 2 * regulariser;
    const int64_t s2 = blockSums[BIO_SUM_GX_GY] >> 4;
    const int64_t s3 = (-32 * blockSums[BIO_SUM_GX_DI]) >> 4;
    const int64_t s6 = (-64 * blockSums[BIO_SUM_GY_DI]) >> 4;
    vx[b] = int(s1 > minimumEnergy ? Clip3(-threshold, threshold, divideByReciprocalTable(s3, s1)) : 0);
    vy[b] = int(s5 > 2 * minimumEnergy ? Clip3(-threshold, threshold, divideByReciprocalTable(s6 - vx[b] * s2, s5))
                                       : 0);
  }

  // The output rounding of the average of two intermediate predictions (15 - bit depth
  // up to 12 bits), so that a zero offset gives exactly the plain average.
  const int headroom = TComInterpolationFilter::getIntermediateHeadroom(bitDepth);
  kernels.correct(block, vx, vy, dst->getPartSampleAddr(COMPONENT_Y, bufferPartIdx), int(dst->getWidth(COMPONENT_Y)),
                  (1 << headroom) + 2 * INTERP_INTERMEDIATE_OFFSET, headroom + 1, Pel(g_ClipParam.min(COMPONENT_Y)),
                  Pel(g_ClipParam.max(COMPONENT_Y)));
}
