// TComTrQuant: residual DPCM of transform-skipped and bypassed TUs.
//
// Each sample is coded as the difference to the reconstruction of its predecessor along
// the row (horizontal) or column (vertical), so the quantiser runs sample by sample and
// the encoder reconstructs each sample exactly as the decoder will.

#include "TComTrQuant.h"

#include "TComTrQuantSetup.h"

using namespace trquant;

namespace
{
// The per-TU flag alone is not enough: a TU that goes through the transform never uses DPCM, even
// with rdpcmEnabled() true.
bool dpcmApplies(const TrQuantTuParams& tu) { return tu.rdpcmEnabled() && (tu.transformSkip || tu.transquantBypass); }

// Only the exactly horizontal and exactly vertical intra modes map to a direction; any other mode
// yields RDPCM_OFF.
int intraRdpcmDirection(int intraDir)
{
  return intraDir == HOR_IDX ? RDPCM_HOR : (intraDir == VER_IDX ? RDPCM_VER : RDPCM_OFF);
}
}  // namespace

// Intra TUs derive the direction from the prediction mode and ignore tu.rdpcmMode. Other TUs read
// tu.rdpcmMode, so it must be set before this call; forwardResidualDpcm sets it on the encoder
// side.
int TComTrQuant::getRdpcmDirection(const TrQuantTuParams& tu)
{
  if (!dpcmApplies(tu))
  {
    return RDPCM_OFF;
  }
  return tu.isIntra ? intraRdpcmDirection(tu.intraDir) : tu.rdpcmMode;
}

// Returns the chosen direction and also stores it in tu.rdpcmMode. On RDPCM_OFF, levels is left
// unwritten, and absSum is written only if the inter search ran, so a caller must not read levels
// as a coded block in that case.
int TComTrQuant::forwardResidualDpcm(TrQuantTuParams& tu, const Pel* residual, int residualStride, TCoeff* levels,
                                     TCoeff& absSum, const QuantParams& qp)
{
  int direction = RDPCM_OFF;
  if (dpcmApplies(tu))
  {
    if (tu.isIntra)
    {
      direction = intraRdpcmDirection(tu.intraDir);
      if (direction != RDPCM_OFF)
      {
        absSum = applyForwardResidualDpcm(tu, residual, residualStride, levels, qp, direction);
      }
    }
    else
    {
      // Off, horizontal, vertical: a later direction wins only with a strictly smaller sum.
      const int numCoeff = tu.width * tu.height;
      // Each mode is tried here so that a losing pass cannot overwrite the best levels so far.
      // Sums of 12, 9 and 9 pick horizontal, as the vertical tie does not replace it.
      TCoeff trial[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
      TCoeff bestSum = 0;
      for (int mode = RDPCM_OFF; mode <= RDPCM_VER; mode++)
      {
        const TCoeff sum = applyForwardResidualDpcm(tu, residual, residualStride, trial, qp, mode);
        if (mode == RDPCM_OFF || sum < bestSum)
        {
          bestSum = sum;
          direction = mode;
          if (mode != RDPCM_OFF)
          {
            std::copy(trial, trial + numCoeff, levels);
          }
        }
      }
      absSum = bestSum;
    }
  }
  tu.rdpcmMode = direction;
  return direction;
}

// Codes the block in one direction and returns the sum of absolute levels. RDPCM_OFF walks rows
// with the accumulator held at 0, which gives the plain cost the other modes must beat.
TCoeff TComTrQuant::applyForwardResidualDpcm(const TrQuantTuParams& tu, const Pel* residual, int residualStride,
                                             TCoeff* levels, const QuantParams& qp, int direction)
{
  const int width = tu.width;
  const int height = tu.height;
  const bool rotate = tu.isRotated();
  const bool vertical = direction == RDPCM_VER;
  const int numLines = vertical ? width : height;
  const int lineLength = vertical ? height : width;
  TCoeff absSum = 0;
  for (int line = 0; line < numLines; line++)
  {
    // Prediction restarts on each line, so its first sample is coded as is. In bypass, residuals
    // 5, 7, 8 become levels 5, 2, 1.
    int32_t accumulator = 0;
    for (int i = 0; i < lineLength; i++)
    {
      const int x = vertical ? line : i;
      const int y = vertical ? i : line;
      const int k = y * width + x;
      // Rotation reverses the level order only: in a 4x4 block sample 0 goes to position 15.
      // Residual reads and prediction keep the unrotated order.
      const int pos = rotate ? width * height - 1 - k : k;
      const int delta = residual[y * residualStride + x] - accumulator;
      Pel reconstructed;
      if (tu.transquantBypass)
      {
        levels[pos] = delta;
        reconstructed = Pel(delta);
      }
      else
      {
        quantiseDpcmSample(tu, delta, levels, pos, qp, direction != RDPCM_OFF);
        reconstructed = dequantiseDpcmSample(tu, levels[pos], qp, pos);
      }
      absSum += std::abs(levels[pos]);
      if (direction != RDPCM_OFF)
      {
        // Adding the reconstruction, not the delta, keeps quantisation error from building up
        // along the line.
        accumulator += reconstructed;
      }
    }
  }
  return absSum;
}

void TComTrQuant::quantiseDpcmSample(const TrQuantTuParams& tu, int sample, TCoeff* levels, int pos,
                                     const QuantParams& qp, bool halfRounding) const
{
  const int listType = tu.scalingListType();
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  // Must match the condition in dequantiseDpcmSample, or levels would be scaled back with a
  // different table.
  const bool scalingList = m_scalingListEnabled && tu.width == 4 && tu.height == 4;
  const int D = tu.maxLog2TrDynamicRange();
  const int shift = tu.transformShift();
  // A negative shift divides with rounding: at shift -2, sample 5 gives (5 + 2) >> 2 = 1.
  const int64_t scaled = shift >= 0 ? int64_t(sample) * (int64_t(1) << shift)
                                    : (int64_t(sample) + (int64_t(1) << (-shift - 1))) >> -shift;
  const int qBits = 14 + qp.per + shift;
  // Out of 512, 256 rounds by a half, 171 by about a third and 85 by about a sixth.
  const int64_t offset = scaleByPowerOfTwo(halfRounding ? 256 : (tu.isISlice ? 171 : 85), qBits - 9);
  const int32_t q = scalingList ? m_quantScaleTable[1][1][listType][qp.rem][pos] : g_quantScales[qp.rem];
  // Working on the magnitude and restoring the sign afterwards makes rounding symmetric around
  // zero; the 64-bit product avoids overflow.
  const int64_t magnitude = (std::abs(scaled) * q + offset) >> qBits;
  const int64_t level = scaled < 0 ? -magnitude : magnitude;
  levels[pos] = TCoeff(Clip3<int64_t>(entropyCodingMinimum(D), entropyCodingMaximum(D), level));
}

// The residual the decoder reconstructs from this level: its block dequantiser followed
// by its inverse transform skip, sample for sample.
Pel TComTrQuant::dequantiseDpcmSample(const TrQuantTuParams& tu, TCoeff level, const QuantParams& qp, int pos) const
{
  const int listType = tu.scalingListType();
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  const bool scalingList = m_scalingListEnabled && tu.width == 4 && tu.height == 4;
  const DequantSetup dequant(tu, qp, scalingList);
  const int32_t scale = scalingList ? m_dequantScaleTable[1][1][listType][qp.rem][pos] : g_invQuantScales[qp.rem];
  return inverseTransformSkipValue(tu, dequant(level, scale));
}

// Works in place, turning differences into running sums along each line.
void TComTrQuant::inverseResidualDpcm(const TrQuantTuParams& tu, Pel* residual, int residualStride)
{
  const int direction = getRdpcmDirection(tu);
  if (direction == RDPCM_OFF)
  {
    return;
  }
  const bool vertical = direction == RDPCM_VER;
  const int numLines = vertical ? tu.width : tu.height;
  const int lineLength = vertical ? tu.height : tu.width;
  const int lineStep = vertical ? 1 : residualStride;
  const int sampleStep = vertical ? residualStride : 1;
  for (int line = 0; line < numLines; line++)
  {
    Pel* p = residual + line * lineStep;
    int32_t accumulator = p[0];
    for (int i = 1; i < lineLength; i++)
    {
      accumulator += p[i * sampleStep];
      // Only the stored sample is clipped, not the running sum: 32000, 1000, -500 gives 32000,
      // 32767, 32500.
      p[i * sampleStep] = Pel(Clip3(-32768, 32767, accumulator));
    }
  }
}
