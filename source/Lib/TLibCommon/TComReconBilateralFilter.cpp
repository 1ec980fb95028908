// TComReconBilateralFilter: tables and entry points of the bilateral filter.

#include "TComReconBilateralFilter.h"

#include <cmath>

#include "TComBilateralFilterKernels.h"
#include "TComUtils.h"

// Builds integer weight tables from floating-point formulas and hands them to the active filter
// kernel. The intra and inter entry points both go through filterBlock, which writes to a separate
// stack buffer that is then copied back over the unfiltered samples. The division table and the
// tables of a QP must be built before a block of that QP is filtered, because the constructor
// leaves them zero.
const uint16_t g_bilateralRangeTableLengths[BILATERAL_NUM_QPS] = {
  6,   12,  18,  23,  29,  35,  41,  46,  52,  58,  64,  69,  75,  81,  87,  92,  98,
  104, 110, 115, 121, 127, 133, 138, 144, 150, 156, 161, 167, 173, 179, 184, 190, 196,
};
// In class order: intra side 4, 8, larger, then inter side 4, 8. The resulting centre weights are
// 65, 81, 196, 113 and 196.
const int32_t g_bilateralCentreWeightParams[BILATERAL_NUM_CENTRE_CLASSES] = { 20, 10, -10, 0, -10 };

namespace
{
// exp(-RANGE_EXPONENT_BASE) * 65 is the weight of a difference of 0; the centre weight of
// parameter v is that weight divided by exp(-10000 / (2 (v + 62)^2)), so v = 20 gives 65.
const double RANGE_EXPONENT_BASE = 0.74360499702558;
const double WEIGHT_SCALE = 65.0;
// The loop below finds shifts of at most 8 for sums up to 324, so raising them to 9 is a left
// shift that loses nothing.
const int DIVISION_TABLE_SHIFT = 9;
const int DIVISION_PRECISION = 16384;  // the multiplier is found at 14 bits, then scaled
const int MAX_FILTERED_SIDE = MAX_TRANSFORM_SIZE;
}  // namespace

TComReconBilateralFilter& TComReconBilateralFilter::instance()
{
  static TComReconBilateralFilter filter;
  return filter;
}

TComReconBilateralFilter::TComReconBilateralFilter() : m_centreWeights{}, m_divisionMultipliers{}, m_divisionShifts{}
{
  for (int i = 0; i < BILATERAL_NUM_QPS; i++)
  {
    m_rangeWeights[i] = new int16_t[g_bilateralRangeTableLengths[i] + 1]();
  }
}

TComReconBilateralFilter::~TComReconBilateralFilter()
{
  for (int16_t*& table : m_rangeWeights)
  {
    delete[] table;
    table = nullptr;
  }
}

void TComReconBilateralFilter::buildDivisionTable()
{
  // A sum of 0 gets the multiplier of a sum of 1, 2^23, which avoids a division by zero.
  m_divisionMultipliers[0] = 1 << (14 + DIVISION_TABLE_SHIFT);
  m_divisionShifts[0] = DIVISION_TABLE_SHIFT;
  for (int n = 1; n <= BILATERAL_MAX_WEIGHT_SUM; n++)
  {
    // The largest (16384 << c) / n that stays at most 16384, rounded up unless exact.
    int multiplier = 0;
    int shift = 0;
    for (int c = 0;; c++)
    {
      // For n = 3, c = 1 gives 10922 and c = 2 gives 21845, which is too large. 10922 x 3 falls
      // short of 32768, so the multiplier becomes 10923 and is stored as 10923 << 8.
      const int q = (DIVISION_PRECISION << c) / n;
      if (q > DIVISION_PRECISION)
      {
        break;
      }
      multiplier = q;
      shift = c;
    }
    if (multiplier * n / (DIVISION_PRECISION << shift) != 1)
    {
      multiplier++;
    }
    m_divisionMultipliers[n] = multiplier << (DIVISION_TABLE_SHIFT - shift);
    m_divisionShifts[n] = DIVISION_TABLE_SHIFT;
  }
}

// The centre weights do not depend on qp; each call recomputes the same five values.
void TComReconBilateralFilter::buildWeightTables(int qp)
{
  assert(qp >= BILATERAL_MIN_QP && qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS);
  const double zeroWeight = std::exp(-RANGE_EXPONENT_BASE);
  for (int k = 0; k < BILATERAL_NUM_CENTRE_CLASSES; k++)
  {
    const double v = g_bilateralCentreWeightParams[k] + 62;
    m_centreWeights[k] = int(zeroWeight / std::exp(-10000.0 / (2 * v * v)) * WEIGHT_SCALE + 0.5);
  }
  // Runs from 50 at QP 18 to 1700 at QP 51. QP 17 would give 0 and a division by zero below.
  const int sigma = 50 * qp - 850;
  const int sigmaTerm = 2 * sigma * sigma;
  const int index = qp - BILATERAL_MIN_QP;
  int16_t* table = m_rangeWeights[index];
  for (int i = 0; i <= g_bilateralRangeTableLengths[index]; i++)
  {
    const int spread = 625 * i * i;
    // At QP 18 the divisor is 5000: difference 0 gives 31, difference 5 gives 1, and difference 6,
    // the last entry, rounds to 0.
    table[i] = int16_t(int(std::exp(-RANGE_EXPONENT_BASE - double(spread) / sigmaTerm) * WEIGHT_SCALE + 0.5));
  }
}

// Inter with side 8 gives 3 + 1 = 4, the last class; inter with side 16 would give 5, which has no
// centre weight.
int TComReconBilateralFilter::centreWeightClass(int mode, int sizeClassSide)
{
  const int sizeClass = sizeClassSide == 4 ? 0 : (sizeClassSide == 8 ? 1 : 2);
  return 3 * mode + sizeClass;
}

void TComReconBilateralFilter::filterBlock(int width, int height, Pel* dst, int dstStride, int sizeClassSide, int mode,
                                           int qp, const Pel* src, int srcStride) const
{
  assert(qp >= BILATERAL_MIN_QP && qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS);
  const int cls = centreWeightClass(mode, sizeClassSide);
  assert(cls < BILATERAL_NUM_CENTRE_CLASSES && "inter blocks are filtered below a smaller side of 16 only");
  const int index = qp - BILATERAL_MIN_QP;
  // The shifts are not passed, since every entry shares the same shift of 9.
  activeBilateralFilterKernels().filterBlock(src, srcStride, dst, dstStride, width, height, m_centreWeights[cls],
                                             m_rangeWeights[index], g_bilateralRangeTableLengths[index],
                                             m_divisionMultipliers);
}

void TComReconBilateralFilter::filterIntraBlock(int width, int height, Pel* block, int stride, int qp) const
{
  assert(width <= MAX_FILTERED_SIDE && height <= MAX_FILTERED_SIDE);
  Pel filtered[MAX_FILTERED_SIDE * MAX_FILTERED_SIDE];
  filterBlock(width, height, filtered, width, std::min(width, height), BILATERAL_INTRA, qp, block, stride);
  // The copy takes strides and width in bytes, whereas the filter takes samples.
  copyBlockBytes(block, stride * int(sizeof(Pel)), filtered, width * int(sizeof(Pel)), width * int(sizeof(Pel)),
                 height);
}

void TComReconBilateralFilter::filterInterBlock(int width, int height, Pel* residual, int residualStride,
                                                const Pel* prediction, int predictionStride, Pel* reconstruction,
                                                int reconstructionStride, int qp) const
{
  assert(width <= MAX_FILTERED_SIDE && height <= MAX_FILTERED_SIDE);
  // When reconstruction is the residual buffer, this overwrites the incoming residual, which is
  // not needed again.
  addBlocksClipped(prediction, predictionStride, residual, residualStride, reconstruction, reconstructionStride,
                   Pel(g_ClipParam.min(COMPONENT_Y)), Pel(g_ClipParam.max(COMPONENT_Y)), width, height);
  Pel filtered[MAX_FILTERED_SIDE * MAX_FILTERED_SIDE];
  filterBlock(width, height, filtered, width, std::min(width, height), BILATERAL_INTER, qp, reconstruction,
              reconstructionStride);
  copyBlockBytes(reconstruction, reconstructionStride * int(sizeof(Pel)), filtered, width * int(sizeof(Pel)),
                 width * int(sizeof(Pel)), height);
  // Must come last: it makes prediction + residual equal the filtered samples. Prediction 100 and
  // filtered 118 leave a residual of 18.
  subtractBlocks(reconstruction, reconstructionStride, prediction, predictionStride, residual, residualStride, width,
                 height);
}
