#pragma once
// The motion-search pattern: the block of the original luma picture that the encoder's
// motion search is matching (its region of interest). The distortion set-ups of
// TComRdCost read the block from here.

#include "CommonDef.h"

class TComDataCU;
class MotionVector;

class TComPattern
{
public:
  // stride in samples, not bytes
  void setROIY(const Pel* roiOrigin, int width, int height, int stride)
  {
    m_piROIY = roiOrigin;
    m_iROIWidth = width;
    m_iROIHeight = height;
    m_iPatternStride = stride;
  }

  const Pel* getROIY() const { return m_piROIY; }
  int getROIYWidth() const { return m_iROIWidth; }
  int getROIYHeight() const { return m_iROIHeight; }
  int getPatternLStride() const { return m_iPatternStride; }

  // What the motion search measures and costs the block with: the luma bit depth,
  // mean-removed distortion (illumination-compensated CUs), the CU and partition whose
  // MV-precision flag the MV rate reads, and the MV predictor (1/16 sample).
  void setSearchContext(int bitDepth, bool meanRemoved, const TComDataCU* cu, uint32_t partIdx,
                        const MotionVector* predictor)
  {
    m_bitDepth = bitDepth;
    m_meanRemoved = meanRemoved;
    m_cu = cu;
    m_partIdx = partIdx;
    m_predictor = predictor;
  }
  int getBitDepth() const { return m_bitDepth; }
  bool isMeanRemoved() const { return m_meanRemoved; }
  const TComDataCU* getCU() const { return m_cu; }
  uint32_t getPartIdx() const { return m_partIdx; }
  const MotionVector* getPredictor() const { return m_predictor; }

private:
  const Pel* m_piROIY = nullptr;
  int m_iROIWidth = 0;
  int m_iROIHeight = 0;
  int m_iPatternStride = 0;
  int m_bitDepth = 8;
  bool m_meanRemoved = false;
  const TComDataCU* m_cu = nullptr;
  uint32_t m_partIdx = 0;
  const MotionVector* m_predictor = nullptr;
};

// ---- Intra reference samples ----
//
// Before a transform unit of one component is intra predicted, the reconstructed samples
// that border it are gathered into a reference array of the prediction object
// (TComPrediction::gatherIntraReferenceSamples). For a W x H block the array is a square
// of S x S samples, S = W + H + 1, stride S, of which only the first row and the first
// column are used:
//   (0, 0)              the corner, above and left of the block's top-left sample;
//   (0, 1) .. (0, W+H)  the W samples above the block, then H above and to the right;
//   (1, 0) .. (W+H, 0)  the H samples left of the block, then W below and to the left.
// The block itself starts at (1, 1), where the sample predictions address the array.
//
// Availability is decided per unit, the minimum partition of the CU data, which is
// unitWidth samples wide along the top and unitHeight samples high along the left side
// (the luma unit, halved for chroma where the format subsamples). The unit flags of a
// block form one list that follows the reference line from the far end of the left side,
// past the corner, to the far end of the top:
//   below-left units, the lowest first; left units, the lowest first; the corner;
//   above units, left to right; above-right units, left to right.
// Each side spans exactly W + H samples, the left side counted in units of unitHeight and
// the top in units of unitWidth (they differ for 4:2:2 chroma, 2 wide and 4 high). The
// last below-left unit may be cut short: the single below-left unit of a 2 x 4 chroma
// block of 4:2:2 covers just the 2 rows the line needs.

class TComDataCU;

// The number of units along each stretch of the reference line.
struct IntraReferenceUnitCounts
{
  int belowLeft;
  int left;
  int above;
  int aboveRight;

  int corner() const { return belowLeft + left; }  // position of the corner flag
  int total() const { return belowLeft + left + 1 + above + aboveRight; }
};

// Enough unit flags for every block up to 128 x 128 in every chroma format.
static const int MAX_INTRA_REFERENCE_UNITS = 4 * MAX_CU_SIZE + 1;

IntraReferenceUnitCounts countIntraReferenceUnits(int width, int height, int unitWidth, int unitHeight);

// Copies the reference samples of a width x height block from the picture and
// substitutes the unavailable ones. src is the block's top-left sample in the picture,
// srcStride its stride; dst the S x S reference array. unitFlags holds one flag per unit
// in the order above, numAvailableUnits how many are set.
//   - None available: the first row and column are 1 << (bitDepth - 1).
//   - All available: both are copied from the picture.
//   - Otherwise the available units are copied along the line from the lowest
//     below-left sample to the far end of the top (the corner as a unit of unitWidth
//     copies of the corner sample); samples before the first available unit take that
//     unit's first sample, and every later unavailable unit takes the sample just before
//     it.
void substituteReferenceSamples(int bitDepth, const Pel* src, int srcStride, Pel* dst, const bool* unitFlags,
                                int numAvailableUnits, int unitWidth, int unitHeight, int width, int height);

// The smoothed reference array of a width x height block (first row and column of dst,
// stride W + H + 1) from the gathered array ref. Strong smoothing replaces each side by
// the straight ramp from the corner to its end sample; it is taken when allowStrong
// (luma with the SPS strong-intra-smoothing flag), the block is square and at least 32
// wide, and both sides are flat: |end + corner - 2 * middle| below 1 << (bitDepth - 5),
// the middle sample being the last one beside the block. Otherwise each sample becomes
// (previous + 2 * current + next + 2) >> 2 along the line through the corner; both end
// samples are kept. Strong smoothing is limited to squares because the ramp's
// normalisation assumes both sides are 2N long.
void smoothReferenceSamples(const Pel* ref, Pel* dst, int width, int height, bool allowStrong, int bitDepth);

static const int MAX_INTRA_FILTER_DEPTHS = 7;
// Per channel type and size index ((log2 W - 2 + log2 H - 2) >> 1) + 1: the smoothed
// references are used when min(|mode - 50|, |mode - 18|) is above the threshold
// (planar counts as 18).
extern const uint8_t IntraSmoothingThresholds[MAX_NUM_CHANNEL_TYPE][MAX_INTRA_FILTER_DEPTHS];

// ---- Availability of the reference units ----
// For one CU, with z-order partition indices in the CTU: each function looks up the
// neighbours of the CU data (above, left and above-left limited to the same slice and
// tile) and writes 1 per available unit into flags, in the order of the reference line
// (forward for the above and above-right units; backward, the flags pointer
// decreasing, for the left and below-left units, which the line holds lowest first). A
// unit is available when a neighbour is found and, under constrained intra prediction,
// it is intra coded. Each returns the number of available units.
bool isAboveLeftUnitAvailable(const TComDataCU* cu, uint32_t partIdxLT);
// Every unit above, from the top-left to the top-right partition.
int markAboveUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxRT, bool* flags);
// Every unit left, from the top-left down to the bottom-left partition.
int markLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxLB, bool* flags);
// The units 1..numUnits beyond the top-right (below the bottom-left) partition.
int markAboveRightUnitsAvailable(const TComDataCU* cu, uint32_t partIdxRT, int numUnits, bool* flags);
int markBelowLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLB, int numUnits, bool* flags);
