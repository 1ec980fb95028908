// Linear-model chroma prediction: the luma of a chroma block down-sampled to the chroma
// grid, one or two linear models fitted by least squares to the neighbouring luma and
// chroma samples, and the Cr prediction corrected from the Cb residual. The fits avoid
// divisions: the slope uses the 32-entry division table after normalising the variance
// to 32..63, the means the 512-entry reciprocal tables.

#include "TComPrediction.h"

#include <cstdlib>

#include "TComPattern.h"
#include "TComPic.h"
#include "TComTU.h"
#include "TComUtils.h"

namespace
{
// floor(2^32 / n) for n = 1..512, split into its high and low 16 bits, indexed by n - 1.
struct ReciprocalTables
{
  // For n = 1 the high part is 65536, which no longer fits 16 bits, hence the wider type. For n =
  // 3 both halves are 21845.
  int32_t high[TComPrediction::LM_MAX_PAIRS];
  int32_t low[TComPrediction::LM_MAX_PAIRS];

  ReciprocalTables()
  {
    for (int n = 1; n <= TComPrediction::LM_MAX_PAIRS; n++)
    {
      const uint64_t reciprocal = (uint64_t(1) << 32) / uint64_t(n);
      high[n - 1] = int32_t(reciprocal >> 16);
      low[n - 1] = int32_t(reciprocal & 65535);
    }
  }
};

const ReciprocalTables& reciprocalTables()
{
  // Built once, on the first call, and shared by all later ones.
  static const ReciprocalTables tables;
  return tables;
}

// sum / n through the reciprocal tables; roundUp adds the final rounding term.
int64_t meanByReciprocal(int64_t sum, int n, bool roundUp)
{
  // n must lie in 1..512. Rounding the low product makes up for the truncated reciprocal: 9 / 3
  // gives 196605 + 3 = 196608, exactly 3 << 16. For 11 / 3 the result is 3, or 4 with roundUp.
  const ReciprocalTables& r = reciprocalTables();
  const int64_t high = r.high[n - 1];
  const int64_t low = r.low[n - 1];
  return (sum * high + ((sum * low + 32768) >> 16) + (roundUp ? 32768 : 0)) >> 16;
}

int floorLog2(int64_t v)
{
  // Zero has no leading one bit and __builtin_clzll is undefined for it, so callers test for zero
  // first. An input of 40 gives 5.
  assert(v > 0);
  return 63 - __builtin_clzll(uint64_t(v));
}

// Down-sampling filters over two luma rows a (upper) and b at chroma column x.
inline int filterMain(const Pel* a, const Pel* b, int x)
{
  const int c = 2 * x;
  // The weights 1-2-1 over two rows add up to 8. Column x = 0 reads luma column -1, so it needs an
  // available left neighbour.
  return (a[c - 1] + 2 * a[c] + a[c + 1] + b[c - 1] + 2 * b[c] + b[c + 1] + 4) >> 3;
}
// The first column when the left neighbour is not available.
inline int filterMainFirstColumn(const Pel* a, const Pel* b)
{
  return (a[0] + b[0] + 1) >> 1;
}
// The outer left column (luma columns -4 and -3).
inline int filterMainOuterColumn(const Pel* a, const Pel* b)
{
  // The regular filter centred on luma column -4 would also read column -5; its weight is added to
  // column -4 instead, giving 3 and 1 per row.
  return (3 * a[-4] + a[-3] + 3 * b[-4] + b[-3] + 4) >> 3;
}
inline int filterAlternative(int filter, const Pel* a, const Pel* b, int x)
{
  // None of these filters reads left of column 2x, so chroma column 0 needs no special case when
  // the left side is missing.
  const int c = 2 * x;
  switch (filter)
  {
  case 0: return (a[c + 1] + b[c + 1] + 1) >> 1;
  case 1: return (b[c] + b[c + 1] + 1) >> 1;
  case 2: return (a[c] + a[c + 1] + b[c] + b[c + 1] + 2) >> 2;
  default: return (a[c] + a[c + 1] + 1) >> 1;
  }
}
}  // namespace

void TComPrediction::checkLMChromaSupport(ChromaFormat chromaFormat, bool lmChromaEnabled)
{
  // The format matters only while the tool is enabled. The down-sampling filters turn two luma
  // rows and two luma columns into one chroma sample, which fits 4:2:0.
  VEX_CHECK(!lmChromaEnabled || chromaFormat == CHROMA_420,
            "LMChroma (linear-model chroma prediction) is enabled for chroma format %d; it needs 4:2:0 (format %d)",
            int(chromaFormat), int(CHROMA_420));
}

// A side counts as available only when all of its units are; a partly available side is dropped,
// not padded. Above-right and below-left units are not looked at.
TComPrediction::LMNeighbours TComPrediction::findLMNeighbours(const TComTU& tu, ComponentID compID)
{
  const TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  const IntraReferenceUnitCounts counts = countIntraReferenceUnits(
    int(rect.width), int(rect.height), intraUnitWidth(cu, compID), intraUnitHeight(cu, compID));
  uint32_t partIdxLT = 0;
  uint32_t partIdxRT = 0;
  uint32_t partIdxLB = 0;
  getIntraReferenceCorners(tu, counts.above, counts.left, partIdxLT, partIdxRT, partIdxLB);
  bool flags[MAX_INTRA_REFERENCE_UNITS];
  LMNeighbours n;
  n.aboveAvailable = markAboveUnitsAvailable(cu, partIdxLT, partIdxRT, flags) == counts.above;
  // The flags are scratch space here and only the counts matter, so the left side may overwrite
  // what the above side wrote.
  n.leftAvailable = markLeftUnitsAvailable(cu, partIdxLT, partIdxLB, flags + counts.left - 1) == counts.left;
  TComPicYuv* rec = cu->getPic()->getPicYuvRec();
  // Points at the top-left sample of the block itself; fitTwoModelsOnLuma reaches the neighbours
  // through negative offsets from it.
  n.chromaRec = rec->getSampleAddr(compID, int(cu->getCtuRsAddr()), int(partIdxLT));
  n.chromaRecStride = rec->getStride(compID);
  n.bitDepth = cu->getSlice()->getSPS()->getBitDepth(toChannelType(compID));
  return n;
}

// Has to run before predictChromaFromLuma for the same block, which reads the buffers filled here.
// Width and height are chroma sizes, and availability is taken from Cb.
void TComPrediction::buildLumaReferenceForLM(const TComTU& tu, int width, int height)
{
  const TComDataCU* cu = tu.getCU();
  checkLMChromaSupport(cu->getPic()->getChromaFormat(), true);
  assert(cu->getPic()->getMinCUWidth() == (1u << MIN_CU_LOG2) && "iBaseUnitSize == (1<<MIN_CU_LOG2)");
  const LMNeighbours n = findLMNeighbours(tu, COMPONENT_Cb);
  const TComPicYuv* rec = cu->getPic()->getPicYuvRec();
  const Pel* luma = rec->getSampleAddr(COMPONENT_Y, int(cu->getCtuRsAddr()), int(cu->getZorderIdxInCtu() + tu.GetAbsPartIdxTU()));
  buildLumaReferenceForLM(luma, rec->getStride(COMPONENT_Y), width, height, n.leftAvailable, n.aboveAvailable);
}

void TComPrediction::predictChromaFromLuma(const TComTU& tu, ComponentID compID, Pel* dst, int dstStride, int width,
                                           int height, uint32_t mode)
{
  assert(tu.getRect(compID).width == uint32_t(width) && tu.getRect(compID).height == uint32_t(height) &&
         "uiTuWidth==uiWidth && uiTuHeight==uiHeight");
  checkLMChromaSupport(tu.getCU()->getPic()->getChromaFormat(), true);
  predictChromaFromLuma(compID, dst, dstStride, width, height, mode, findLMNeighbours(tu, compID));
}

// Changes crPred in place, so the Cr prediction must already be there, and the unfiltered
// references of both Cb and Cr must have been gathered for this block size.
void TComPrediction::predictCrFromCbResidual(const TComTU& tu, ComponentID compID, Pel* crPred, int crPredStride,
                                             int width, int height, const Pel* cbResi, int cbResiStride)
{
  assert(compID == COMPONENT_Cr && "compID == COMPONENT_Cr");
  assert(tu.getRect(compID).width == uint32_t(width) && tu.getRect(compID).height == uint32_t(height) &&
         "uiTuWidth==uiWidth && uiTuHeight==uiHeight");
  predictCrFromCbResidual(crPred, crPredStride, width, height, cbResi, cbResiStride, findLMNeighbours(tu, compID));
}

// Each buffer holds the block from row 2, column 2 on, with the above neighbours in rows 0 and 1
// and the left ones in columns 0 and 1. Rows or columns of an unavailable side are not written and
// keep old content, so readers must check availability. The 2x2 corner is never filled.
void TComPrediction::buildLumaReferenceForLM(const Pel* lumaRec, int lumaStride, int width, int height,
                                             bool leftAvailable, bool aboveAvailable)
{
  const int stride = m_lmLumaStride;
  assert(stride == PRED_LM_LUMA_STRIDE && width + 2 <= stride && height + 2 <= stride);
  Pel* const buffers[1 + PRED_NUM_LM_ALT_FILTERS] = { m_lmLumaBuffer, m_lmLumaAltBuffer[0], m_lmLumaAltBuffer[1],
                                                      m_lmLumaAltBuffer[2], m_lmLumaAltBuffer[3] };

  // One buffer row from the luma row pair (a, b) for chroma columns 0..W-1.
  auto filterRow = [&](const Pel* a, const Pel* b, int bufferRow) {
    Pel* main = buffers[0] + bufferRow * stride + 2;
    for (int x = 0; x < width; x++)
    {
      main[x] = Pel(x == 0 && !leftAvailable ? filterMainFirstColumn(a, b) : filterMain(a, b, x));
    }
    for (int k = 0; k < PRED_NUM_LM_ALT_FILTERS; k++)
    {
      Pel* alt = buffers[1 + k] + bufferRow * stride + 2;
      for (int x = 0; x < width; x++)
      {
        alt[x] = Pel(filterAlternative(k, a, b, x));
      }
    }
  };

  if (aboveAvailable)
  {
    filterRow(lumaRec - 2 * lumaStride, lumaRec - lumaStride, 1);
    // The rows keep their picture order: luma rows -4 and -3 go to buffer row 0, and the pair next
    // to the block to row 1.
    filterRow(lumaRec - 4 * lumaStride, lumaRec - 3 * lumaStride, 0);
  }
  for (int y = 0; y < height; y++)
  {
    const Pel* a = lumaRec + 2 * y * lumaStride;
    const Pel* b = a + lumaStride;
    // Chroma row 3, for example, is made from luma rows 6 and 7 and lands in buffer row 5.
    filterRow(a, b, y + 2);
    if (leftAvailable)
    {
      Pel* main = buffers[0] + (y + 2) * stride;
      main[1] = Pel(filterMain(a, b, -1));
      main[0] = Pel(filterMainOuterColumn(a, b));
      for (int k = 0; k < PRED_NUM_LM_ALT_FILTERS; k++)
      {
        Pel* alt = buffers[1 + k] + (y + 2) * stride;
        alt[1] = Pel(filterAlternative(k, a, b, -1));
        alt[0] = Pel(filterAlternative(k, a, b, -2));
      }
    }
  }
}

void TComPrediction::predictChromaFromLuma(ComponentID compID, Pel* dst, int dstStride, int width, int height,
                                           uint32_t mode, const LMNeighbours& neighbours)
{
  assert(isChroma(compID) && isLMChromaMode(mode));
  const int stride = m_lmLumaStride;
  const int lo = g_ClipParam.min(compID);
  const int hi = g_ClipParam.max(compID);

  if (mode == uint32_t(LM_CHROMA_IDX))
  {
    int alpha = 0;
    int beta = 0;
    int shift = 0;
    // This mode fits one model on the nearest neighbour line, so the references of this component
    // must have been gathered beforehand.
    deriveLMParams(compID, width, height, false, neighbours, alpha, beta, shift);
    for (int y = 0; y < height; y++)
    {
      const Pel* luma = m_lmLumaBuffer + (y + 2) * stride + 2;
      for (int x = 0; x < width; x++)
      {
        dst[y * dstStride + x] = Pel(Clip3(lo, hi, ((alpha * luma[x]) >> shift) + beta));
      }
    }
    return;
  }

  // Later modes all use two models and differ in the luma filter: LM_CHROMA_IDX + 1 takes the main
  // buffer, + 2 the first alternative one. Fit and prediction must read the same buffer, or the
  // model would not match its input.
  const Pel* lmLuma = mode == uint32_t(LM_CHROMA_IDX + 1) ? m_lmLumaBuffer : m_lmLumaAltBuffer[mode - (LM_CHROMA_IDX + 2)];
  LMModelSet models;
  fitTwoModelsOnLuma(lmLuma, width, height, models, neighbours);
  for (int y = 0; y < height; y++)
  {
    const Pel* luma = lmLuma + (y + 2) * stride + 2;
    for (int x = 0; x < width; x++)
    {
      // The class is chosen per sample from the limit set by classifyLMSamples. If too few pairs
      // were found, that limit is the largest sample value, so class 0 covers everything and
      // predicts mid-grey.
      const LMClassModel& m = models.classes[luma[x] > models.classes[0].high ? 1 : 0];
      dst[y * dstStride + x] = Pel(Clip3(lo, hi, ((m.alpha * luma[x]) >> m.shift) + m.beta));
    }
  }
}

void TComPrediction::predictCrFromCbResidual(Pel* crPred, int crPredStride, int width, int height, const Pel* cbResi,
                                             int cbResiStride, const LMNeighbours& neighbours)
{
  int alpha = 0;
  int beta = 0;
  int shift = 0;
  deriveLMParams(COMPONENT_Cr, width, height, true, neighbours, alpha, beta, shift);
  // Only a negative slope is applied; otherwise crPred stays as it is. The exit also protects the
  // rounding term below: a shift of 0 comes only with alpha 0, while a negative alpha has a shift
  // of 4 to 12.
  if (alpha >= 0)
  {
    return;
  }
  const int lo = g_ClipParam.min(COMPONENT_Cr);
  const int hi = g_ClipParam.max(COMPONENT_Cr);
  const int round = 1 << (shift - 1);
  for (int y = 0; y < height; y++)
  {
    Pel* p = crPred + y * crPredStride;
    const Pel* r = cbResi + y * cbResiStride;
    for (int x = 0; x < width; x++)
    {
      // Beta is left out because a residual carries no mean level. With alpha -64 and shift 7, a
      // slope of -1/2, a Cb residual of 10 gives (-640 + 64) >> 7 = -5.
      p[x] = Pel(Clip3(lo, hi, p[x] + ((alpha * r[x] + round) >> shift)));
    }
  }
}

void TComPrediction::deriveLMParams(ComponentID compID, int width, int height, bool cbToCr,
                                    const LMNeighbours& neighbours, int& alpha, int& beta, int& shift) const
{
  assert((!cbToCr || compID == COMPONENT_Cr) && "compID == COMPONENT_Cr");
  const int bitDepth = neighbours.bitDepth;
  const bool left = neighbours.leftAvailable;
  const bool above = neighbours.aboveAvailable;
  if (!left && !above)
  {
    alpha = 0;
    shift = 0;
    // Without neighbours the model is a constant: mid-grey for a prediction, or 0 for the Cr
    // correction, which then does nothing.
    beta = cbToCr ? 0 : 1 << (bitDepth - 1);
    return;
  }

  // Chroma neighbours from the gathered references (stride W + H + 1); luma neighbours
  // from row 1 and column 1 of the down-sampled luma, or for Cb-to-Cr the Cb references.
  const int refStride = width + height + 1;
  const Pel* chromaRef = m_intraRef[compID][0];
  const Pel* cbRef = m_intraRef[COMPONENT_Cb][0];
  const int lmStride = m_lmLumaStride;
  auto chromaAbove = [&](int x) { return int(chromaRef[1 + x]); };
  auto chromaLeft = [&](int y) { return int(chromaRef[(1 + y) * refStride]); };
  auto lumaAbove = [&](int x) { return int(cbToCr ? cbRef[1 + x] : m_lmLumaBuffer[lmStride + 2 + x]); };
  auto lumaLeft = [&](int y) { return int(cbToCr ? cbRef[(1 + y) * refStride] : m_lmLumaBuffer[(y + 2) * lmStride + 1]); };

  // With both sides the longer one is subsampled so that each gives min(W, H) pairs.
  const int minSide = std::min(width, height);
  // A 16x4 block with both sides takes every fourth sample above and every sample on the left, 4 +
  // 4 pairs. The count thus stays a power of two, which the shifts in computeLMModel rely on.
  const int aboveStep = left && above ? width / minSide : 1;
  const int leftStep = left && above ? height / minSide : 1;
  int64_t sumL = 0;
  int64_t sumC = 0;
  int64_t sumLL = 0;
  int64_t sumLC = 0;
  auto accumulate = [&](int l, int c) {
    sumL += l;
    sumC += c;
    sumLL += int64_t(l) * l;
    sumLC += int64_t(l) * c;
  };
  if (above)
  {
    for (int x = 0; x < width; x += aboveStep)
    {
      accumulate(lumaAbove(x), chromaAbove(x));
    }
  }
  if (left)
  {
    for (int y = 0; y < height; y += leftStep)
    {
      accumulate(lumaLeft(y), chromaLeft(y));
    }
  }

  const int log2MinSide = g_aucConvertToBit[minSide] + MIN_CU_LOG2;
  int log2Count = left && above ? log2MinSide + 1
                                : (left ? g_aucConvertToBit[height] + MIN_CU_LOG2 : g_aucConvertToBit[width] + MIN_CU_LOG2);
  // Scales the four sums and the pair count by the same power of two, which keeps the means while
  // limiting the size of the sums. With 10 bits and 64 pairs, 10 + 6 exceeds 15 by 1, so the sums
  // are halved and the count becomes 32.
  if (bitDepth + log2Count > 15)
  {
    const int g = bitDepth + log2Count - 15;
    const int64_t round = int64_t(1) << (g - 1);
    sumL = (sumL + round) >> g;
    sumC = (sumC + round) >> g;
    sumLL = (sumLL + round) >> g;
    sumLC = (sumLC + round) >> g;
    log2Count = 15 - bitDepth;
  }
  computeLMModel(sumL, sumC, sumLL, sumLC, log2Count, cbToCr, bitDepth, alpha, beta, shift);
}

void TComPrediction::computeLMModel(int64_t sumL, int64_t sumC, int64_t sumLL, int64_t sumLC, int log2Count,
                                    bool cbToCr, int bitDepth, int& alpha, int& beta, int& shift) const
{
  // Reached when the bit depth leaves no room for pairs after the scaling in deriveLMParams, for
  // example 15 - 15 = 0.
  if (log2Count <= 0)
  {
    alpha = 0;
    shift = 0;
    beta = 1 << (bitDepth - 1);
    return;
  }
  const int c = log2Count;
  const int64_t mask = (int64_t(1) << c) - 1;
  const int64_t meanL = sumL >> c;
  const int64_t restL = sumL & mask;
  const int64_t meanC = sumC >> c;
  const int64_t restC = sumC & mask;
  // The sums are centred without a division by splitting each into mean and remainder; only the
  // product of the remainders over the count is dropped. Luma 1, 2, 3, 4 has mean 2 and remainder
  // 2, so 30 - 8 - 16 = 6, where the exact value is 5.
  int64_t eLL = sumLL - 2 * meanL * restL - meanL * meanL * (int64_t(1) << c);
  int64_t eLC = sumLC - meanL * restC - meanL * meanC * (int64_t(1) << c) - meanC * restL;
  if (cbToCr)
  {
    // Pulls the slope towards -1/2: the Cr residual is predicted from a Cb residual
    // whose neighbours only estimate the relation.
    eLL += sumLL >> 9;
    eLC -= sumLL >> 10;
  }
  solveLMModel(eLL, eLC, int(meanL), int(meanC), bitDepth, alpha, beta, shift);
}

void TComPrediction::solveLMModel(int64_t eLL, int64_t eLC, int meanL, int meanC, int bitDepth, int& alpha,
                                  int& beta, int& shift) const
{
  const int shiftLC = std::max(0, eLC == 0 ? 0 : floorLog2(std::llabs(eLC)) - (bitDepth - 2));
  // Brings the variance to 32..63 for the table: 1000 has its top bit at 9, so it is shifted by 4
  // to 62 and uses entry 30.
  const int shiftLL = std::max(0, eLL == 0 ? 0 : floorLog2(std::llabs(eLL)) - 5);
  eLL >>= shiftLL;
  // A variance still below 32 was too small from the start, or negative; the slope becomes 0,
  // which also keeps the table index from going negative.
  int64_t a = eLL < 32 ? 0 : (eLC >> shiftLC) * m_lmDivisionTable[eLL - 32];
  const int k = bitDepth - 2 + shiftLL - shiftLC;
  // Undoes both normalisations. A negative k multiplies instead, since shifting by a negative
  // amount is undefined.
  a = k < 0 ? a * (int64_t(1) << -k) : a >> k;
  // Here a is the slope in 1/64 units, so the clip limits it to -4 up to just under 4; the factor
  // 128 moves it to 1/8192 units, matching the 13 in the shift.
  int a32 = int(Clip3<int64_t>(-256, 255, a)) * 128;
  int t = 0;
  if (a32 != 0)
  {
    // Shortens alpha to the range -64..63 and moves the lost scale into the shift. The exclusive
    // or makes negative values non-negative for the logarithm. A slope of 1 is a = 64, a32 = 8192,
    // t = 8, giving alpha 32 and shift 5.
    t = floorLog2(a32 ^ (a32 >> 31)) - 5;
    a32 >>= t;
  }
  alpha = a32;
  shift = 13 - t;
  // Uses the same truncating shift as the prediction, so a luma sample equal to meanL predicts
  // exactly meanC. With a slope of 0 the model is just the chroma mean.
  beta = meanC - ((meanL * alpha) >> shift);
}

int TComPrediction::deriveTwoModelLMParams(ComponentID compID, int width, int height, int& numClasses,
                                           LMModelSet& models, const LMNeighbours& neighbours) const
{
  assert(isChroma(compID));
  (void)compID;
  numClasses = LM_NUM_CLASSES;
  // Fits on the main down-sampled luma only, so buildLumaReferenceForLM must have run; no samples
  // are predicted.
  fitTwoModelsOnLuma(m_lmLumaBuffer, width, height, models, neighbours);
  return LM_NUM_CLASSES;
}

void TComPrediction::fitTwoModelsOnLuma(const Pel* lmLuma, int width, int height, LMModelSet& models,
                                        const LMNeighbours& neighbours) const
{
  // Pairs in collection order: chroma row -1 with buffer row 1, row -2 with row 0, then
  // chroma column -1 with buffer column 1, column -2 with column 0.
  int luma[LM_MAX_PAIRS];
  int chroma[LM_MAX_PAIRS];
  int count = 0;
  const int lmStride = m_lmLumaStride;
  // Chroma is read from the reconstruction because two neighbouring lines are used. No side is
  // subsampled: a 16x8 block with both sides gives 32 + 16 = 48 pairs, and the total must not
  // exceed LM_MAX_PAIRS.
  const Pel* rec = neighbours.chromaRec;
  const int recStride = neighbours.chromaRecStride;
  if (neighbours.aboveAvailable)
  {
    for (int row = 1; row <= 2; row++)
    {
      for (int x = 0; x < width; x++)
      {
        luma[count] = lmLuma[(2 - row) * lmStride + 2 + x];
        chroma[count] = rec[x - row * recStride];
        count++;
      }
    }
  }
  if (neighbours.leftAvailable)
  {
    for (int column = 1; column <= 2; column++)
    {
      for (int y = 0; y < height; y++)
      {
        luma[count] = lmLuma[(y + 2) * lmStride + 2 - column];
        chroma[count] = rec[y * recStride - column];
        count++;
      }
    }
  }
  classifyLMSamples(count, luma, chroma, LM_NUM_CLASSES, neighbours.bitDepth, models);
}

int TComPrediction::classifyLMSamples(int count, const int* luma, const int* chroma, int numClasses, int bitDepth,
                                      LMModelSet& models) const
{
  assert(count <= LM_MAX_PAIRS && "count <= 512");
  assert(numClasses == LM_NUM_CLASSES && "0");
  (void)numClasses;
  const int maxValue = (1 << bitDepth) - 1;
  // These defaults are what the caller gets with fewer than four pairs, including none at all:
  // fitTwoModelsOnLuma ignores the return value and simply uses the models.
  for (LMClassModel& m : models.classes)
  {
    m.low = 0;
    m.high = maxValue;
    m.alpha = 0;
    m.beta = 1 << (bitDepth - 1);
    m.shift = 0;
  }
  if (count < 4)
  {
    return -1;
  }

  int64_t sumL = 0;
  int64_t sumC = 0;
  for (int i = 0; i < count; i++)
  {
    sumL += luma[i];
    sumC += chroma[i];
  }
  const int meanL = int(meanByReciprocal(sumL, count, true));
  const int meanC = int(meanByReciprocal(sumC, count, true));

  // The lower bound of 1 keeps the upper limit of class 0 from going negative when all luma is 0.
  // Luma 10, 20, 30, 40 has mean 25, so class 0 ends at 24 and class 1 starts at 25.
  const int threshold = std::max(meanL, 1);
  models.classes[0].high = threshold - 1;
  models.classes[1].low = threshold;
  uint8_t classOf[LM_MAX_PAIRS];
  int classCount[LM_NUM_CLASSES] = { 0, 0 };
  for (int i = 0; i < count; i++)
  {
    classOf[i] = luma[i] < threshold ? 0 : 1;
    classCount[classOf[i]]++;
  }

  // A class of a single pair cannot be fitted: it takes over the nearest pair of the
  // largest class, looking after, then before its pair at growing distances.
  const int largest = classCount[1] > classCount[0] ? 1 : 0;
  for (int c = 0; c < LM_NUM_CLASSES; c++)
  {
    if (classCount[c] != 1)
    {
      continue;
    }
    int first = 0;
    while (classOf[first] != c)
    {
      first++;
    }
    for (int distance = 1; distance < count; distance++)
    {
      // Nearness is distance in collection order, not in luma value, so the order set by
      // fitTwoModelsOnLuma affects the result. A lone pair at index 5 tries 6, 4, 7, 3. The
      // threshold does not move with the pair.
      const int candidates[2] = { first + distance, first - distance };
      bool moved = false;
      for (int i : candidates)
      {
        if (i >= 0 && i < count && classOf[i] == largest)
        {
          classOf[i] = uint8_t(c);
          classCount[c]++;
          classCount[largest]--;
          moved = true;
          break;
        }
      }
      if (moved)
      {
        break;
      }
    }
  }

  for (int c = 0; c < LM_NUM_CLASSES; c++)
  {
    LMClassModel& m = models.classes[c];
    // After the takeover only an empty class gets here, for example class 0 when all luma values
    // are equal and non-zero.
    if (classCount[c] < 2)
    {
      // No pair to fit: the class predicts the mean chroma of all neighbours.
      m.alpha = 0;
      m.shift = 0;
      m.beta = meanC;
      continue;
    }
    int64_t sL = 0;
    int64_t sC = 0;
    int64_t sLL = 0;
    int64_t sLC = 0;
    for (int i = 0; i < count; i++)
    {
      if (classOf[i] == c)
      {
        sL += luma[i];
        sC += chroma[i];
        sLL += int64_t(luma[i]) * luma[i];
        sLC += int64_t(luma[i]) * chroma[i];
      }
    }
    fitLMClass(sL, sC, sLL, sLC, classCount[c], bitDepth, m.alpha, m.beta, m.shift);
  }
  return 0;
}

int TComPrediction::fitLMClass(int64_t sumL, int64_t sumC, int64_t sumLL, int64_t sumLC, int count, int bitDepth,
                               int& alpha, int& beta, int& shift) const
{
  assert(count <= LM_MAX_PAIRS && "count <= 512");
  if (count <= 0)
  {
    alpha = 0;
    shift = 0;
    beta = 1 << (bitDepth - 1);
    return -1;
  }
  const int64_t meanL = meanByReciprocal(sumL, count, false);
  const int64_t meanC = meanByReciprocal(sumC, count, false);
  // Both formulas give the exact sum of products around the truncated means, so no remainder is
  // lost. Luma 10 and 13 has mean 11, and 269 - 11 * (46 - 22) = 5, the same as 1 + 4.
  const int64_t eLC = sumLC - meanL * (sumC - count * meanC) - sumL * meanC;
  const int64_t eLL = sumLL - meanL * (2 * sumL - count * meanL);
  solveLMModel(eLL, eLC, int(meanL), int(meanC), bitDepth, alpha, beta, shift);
  return 0;
}
