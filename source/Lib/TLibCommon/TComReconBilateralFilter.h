#pragma once
// The bilateral filter of reconstructed luma blocks: a plus-shaped, edge-preserving
// smoothing whose weights fall with the sample difference faster at low QP. One
// process-wide object holds the range-weight table of every QP from 18 to 51, the centre
// weights and the division table; both programs build them at start-up and only read them
// afterwards (single-threaded).

#include "CommonDef.h"

static const int BILATERAL_MIN_QP = 18;
static const int BILATERAL_NUM_QPS = 34;  // 18..51
static const int BILATERAL_NUM_CENTRE_CLASSES = 5;
static const int BILATERAL_INTRA = 0;
static const int BILATERAL_INTER = 1;

// L(q) for q = 18..51: range tables have L(q) + 1 entries, the last one 0.
extern const uint16_t g_bilateralRangeTableLengths[BILATERAL_NUM_QPS];
// Parameter of the centre weight of each class (3 * mode + size class).
extern const int32_t g_bilateralCentreWeightParams[BILATERAL_NUM_CENTRE_CLASSES];

class TComReconBilateralFilter
{
public:
  // The process-wide object, constructed on first use.
  static TComReconBilateralFilter& instance();

  // Allocates the 34 range tables, every entry 0.
  TComReconBilateralFilter();
  ~TComReconBilateralFilter();
  TComReconBilateralFilter(const TComReconBilateralFilter&) = delete;
  TComReconBilateralFilter& operator=(const TComReconBilateralFilter&) = delete;

  // Multipliers of about 2^23 / n (from above) for the weight sums n = 0..324.
  void buildDivisionTable();
  // The centre weights and the range table of QP qp (18..51).
  void buildWeightTables(int qp);

  // Filters a width x height block from src into dst (strides in samples, the blocks
  // apart). sizeClassSide: the smaller block side (4, 8, or more); mode BILATERAL_INTRA or
  // BILATERAL_INTER (inter only for a smaller side below 16); qp 18..51.
  void filterBlock(int width, int height, Pel* dst, int dstStride, int sizeClassSide, int mode, int qp,
                   const Pel* src, int srcStride) const;
  // Filters a reconstructed intra block in place.
  void filterIntraBlock(int width, int height, Pel* block, int stride, int qp) const;
  // reconstruction = clip(prediction + residual) to the luma clipping bounds, filtered
  // (inter), and residual = reconstruction - prediction. reconstruction may be the
  // residual buffer itself.
  void filterInterBlock(int width, int height, Pel* residual, int residualStride, const Pel* prediction,
                        int predictionStride, Pel* reconstruction, int reconstructionStride, int qp) const;

  // Class 3 * mode + (smaller side 4: 0, 8: 1, else 2).
  static int centreWeightClass(int mode, int sizeClassSide);
  const int16_t* getRangeWeights(int qp) const { return m_rangeWeights[qp - BILATERAL_MIN_QP]; }
  int getCentreWeight(int cls) const { return m_centreWeights[cls]; }
  int getDivisionMultiplier(int weightSum) const { return m_divisionMultipliers[weightSum]; }
  const int32_t* getDivisionMultipliers() const { return m_divisionMultipliers; }
  int getDivisionShift(int weightSum) const { return m_divisionShifts[weightSum]; }

private:
  int16_t* m_rangeWeights[BILATERAL_NUM_QPS];  // table q - 18 by absolute difference 0..L(q)
  int32_t m_centreWeights[BILATERAL_NUM_CENTRE_CLASSES];
  int32_t m_divisionMultipliers[325];
  uint8_t m_divisionShifts[325];
};
