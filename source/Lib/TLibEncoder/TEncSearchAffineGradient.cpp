// The iterative estimation of an affine CU's control points against one reference:
// the prediction error is modelled by the prediction's Sobel gradients times the motion
// change of the affine model, the least-squares normal equations of the model's
// parameters are solved, and the rounded change is applied, for a fixed number of
// iterations. The best triple seen is the result.

#include <algorithm>
#include <cmath>

#include "TEncCfg.h"
#include "TEncSearch.h"
#include "TEncSearchAffineKernels.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// Takes plain ints so that a vector plus its delta can be formed without wrapping. The picture
// bounds apply first, then the 16-bit range that a MotionVector is built from.
MotionVector clipToBounds(const TComDataCU::MvClipBounds& b, int hor, int ver)
{
  return MotionVector(Clip3(INT16_MIN, int(INT16_MAX), b.clipHor(hor)), Clip3(INT16_MIN, int(INT16_MAX), b.clipVer(ver)));
}

// Whether the four-parameter model of a W x H CU codes CP2 rather than CP1.
bool codesBottomLeft(int width, int height) { return height / width >= 2; }
}  // namespace

// Rounds a change in samples to whole quarter samples and returns it in sixteenths, so the result
// is a multiple of 4. For example 0.3 samples is 1.2 quarters, rounds to 1 and returns 4, while
// 0.1 samples is 0.4 quarters and returns 0. Halves round away from zero.
int TEncSearch::affineDeltaToSixteenths(double samples)
{
  // 2^20 quarter samples lie beyond every control-point bound.
  const double quarterLimit = double(1 << 20);
  // The clamp has to come before lround, whose result is unspecified when the value does not fit.
  // At the limit the returned value is 2^22, which still leaves room in an int for adding a
  // vector.
  const double quarters = std::max(-quarterLimit, std::min(quarterLimit, 4.0 * samples));
  return int(std::lround(quarters)) * 4;
}

// Single-direction entry that calls the plain loop directly. The search below takes both
// directions at once from the active kernel table instead.
void TEncSearch::xHorizontalGradients(const Pel* pred, int predStride, int32_t* gradient, int gradientStride,
                                      int width, int height)
{
  assert(!(height % 2) && "!(iHeight % 2)");
  assert(!(width % 4) && "!(iWidth % 4)");
  affineSobelHorizontalPlain(pred, predStride, gradient, gradientStride, width, height);
}

void TEncSearch::xVerticalGradients(const Pel* pred, int predStride, int32_t* gradient, int gradientStride,
                                    int width, int height)
{
  assert(!(height % 2) && "!(iHeight % 2)");
  assert(!(width % 4) && "!(iWidth % 4)");
  affineSobelVerticalPlain(pred, predStride, gradient, gradientStride, width, height);
}

// Fills rows 1..n of the matrix, with the right-hand side in column n. Type 1 selects six
// parameters, other values four.
void TEncSearch::xAffineEquations(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                                  int64_t matrix[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE], int width, int height,
                                  int affineType)
{
  const int n = affineType == 1 ? 6 : 4;
  for (int i = 0; i <= n; i++)
  {
    // The kernels only add to the matrix, so sums of the previous iteration would leak in without
    // this clearing.
    std::fill(matrix[i], matrix[i] + AFFINE_MATRIX_SIDE, 0);
  }
  const AffineSearchKernels& k = activeAffineSearchKernels();
  (n == 6 ? k.equations6 : k.equations4)(error, gradientX, gradientY, stride, matrix, width, height);
}

// Gaussian elimination with partial pivoting, then back substitution. Equation i sits in row i
// counted from 1, its coefficients in columns 0..n-1 and its right side in column n, so the pivot
// of step i is matrix[i][i - 1]. The matrix is destroyed. On failure the parameters are all zero
// and the result is false.
bool TEncSearch::xSolveLinearSystem(double matrix[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE], int n, double* params)
{
  auto fail = [&]() {
    std::fill(params, params + n, 0.0);
    return false;
  };
  for (int i = 1; i < n; i++)
  {
    int pivotRow = i;
    // Taking the largest magnitude in the column as pivot keeps the elimination factors at or
    // below 1 in magnitude, which limits the growth of rounding errors.
    double largest = std::fabs(matrix[i][i - 1]);
    for (int row = i + 1; row <= n; row++)
    {
      if (std::fabs(matrix[row][i - 1]) > largest)
      {
        largest = std::fabs(matrix[row][i - 1]);
        pivotRow = row;
      }
    }
    if (pivotRow != i)
    {
      // Row 0 holds no equation and serves as the swap buffer, which is why the matrix has one row
      // more than the largest system.
      std::copy(matrix[i], matrix[i] + n + 1, matrix[0]);
      std::copy(matrix[pivotRow], matrix[pivotRow] + n + 1, matrix[i]);
      std::copy(matrix[0], matrix[0] + n + 1, matrix[pivotRow]);
    }
    if (matrix[i][i - 1] == 0.0)
    {
      return fail();
    }
    for (int j = i + 1; j <= n; j++)
    {
      const double factor = matrix[j][i - 1] / matrix[i][i - 1];
      // Starts at column i, so the entries below the pivot in column i - 1 keep stale values. Back
      // substitution reads row r only from column r - 1 onward and never uses them.
      for (int k = i; k <= n; k++)
      {
        matrix[j][k] -= matrix[i][k] * factor;
      }
    }
  }
  // The elimination loop ends at row n - 1, so the last pivot is tested here before it divides.
  if (matrix[n][n - 1] == 0.0)
  {
    return fail();
  }
  params[n - 1] = matrix[n][n] / matrix[n][n - 1];
  // Parameter i comes from row i + 1, using the parameters above i that are already solved.
  for (int i = n - 2; i >= 0; i--)
  {
    if (matrix[i + 1][i] == 0.0)
    {
      return fail();
    }
    double sum = 0;
    for (int j = i + 1; j < n; j++)
    {
      sum += matrix[i + 1][j] * params[j];
    }
    params[i] = (matrix[i + 1][n] - sum) / matrix[i + 1][i];
  }
  // A tiny but nonzero pivot passes the tests above and can still overflow to infinity or produce
  // NaN, which must not reach the rounding of the deltas.
  for (int i = 0; i < n; i++)
  {
    if (!std::isfinite(params[i]))
    {
      return fail();
    }
  }
  return true;
}

uint32_t TEncSearch::xAffineControlPointBits(const TComDataCU* cu, uint32_t partIdx, const AffineTriple triple,
                                             const AffineTriple predictor, int affineType) const
{
  const int w = cu->getWidth(partIdx);
  const int h = cu->getHeight(partIdx);
  // The division in codesBottomLeft is an integer one: 16x32 gives 2 and codes CP0 and CP2, while
  // 16x16 gives 1 and 32x16 gives 0, so both code CP0 and CP1. The derived third point costs no
  // bits.
  const bool coded[3] = { true, affineType == 1 || !codesBottomLeft(w, h), affineType == 1 || codesBottomLeft(w, h) };
  uint32_t bits = 0;
  for (int k = 0; k < 3; k++)
  {
    if (coded[k])
    {
      bits += mvComponentBitCost(cu, partIdx, triple[k].getHor() - predictor[k].getHor());
      bits += mvComponentBitCost(cu, partIdx, triple[k].getVer() - predictor[k].getVer());
    }
  }
  return bits;
}

// On entry triple is the start and bits the amount already spent; on return they hold the best
// triple and its total bits, and cost its cost. With bi set, m_listPrediction[1 - list] must
// already hold the other list's prediction, and m_tempPrediction is overwritten.
void TEncSearch::xAffineGradientSearch(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list,
                                       const AffineTriple predictor, int refIdx, AffineTriple triple, uint32_t& bits,
                                       uint32_t& cost, int affineType, bool bi)
{
  const int w = cu->getWidth(partIdx);
  const int h = cu->getHeight(partIdx);
  const bool sixParameter = affineType == 1;
  const int n = sixParameter ? 6 : 4;
  const bool bottomLeft = codesBottomLeft(w, h);
  const TComSPS* sps = cu->getSlice()->getSPS();
  const int bitDepth = sps->getBitDepth(CHANNEL_TYPE_LUMA);
  m_affineCounters.gradientSearches++;

  const Pel* target = org->getPartSampleAddr(COMPONENT_Y, partIdx);
  int targetStride = int(org->getWidth(COMPONENT_Y));
  double weight = 1.0;
  if (bi)
  {
    org->copyPartBlockTo(&m_tempPrediction, partIdx, uint32_t(w), uint32_t(h));
    m_tempPrediction.doubleAndSubtract(&m_listPrediction[1 - int(list)], partIdx, uint32_t(w), uint32_t(h),
                                       m_pcEncCfg->getClipForBiPredMeEnabled());
    target = m_tempPrediction.getPartSampleAddr(COMPONENT_Y, partIdx);
    targetStride = int(m_tempPrediction.getWidth(COMPONENT_Y));
    // Scales the distortion only, not the motion cost: a distortion of 101 counts as floor(50.5) =
    // 50.
    weight = 0.5;
  }

  const TComDataCU::MvClipBounds bounds =
    TComDataCU::getMvClipBounds(sps->getPicWidthInLumaSamples(), sps->getPicHeightInLumaSamples(),
                                int(sps->getCTUSize()), int(cu->getCUPelX()), int(cu->getCUPelY()));
  auto clip = [&](MotionVector& mv) { mv = clipToBounds(bounds, mv.getHor(), mv.getVer()); };
  // The coded points clipped, the four-parameter model's third point derived and clipped.
  auto settle = [&](AffineTriple cp) {
    clip(cp[0]);
    if (sixParameter)
    {
      clip(cp[1]);
      clip(cp[2]);
      return;
    }
    clip(cp[bottomLeft ? 2 : 1]);
    // Must follow the clipping of the coded points, so that the third point is derived from the
    // values that are actually kept.
    TComDataCU::completeFourParameterModel(cp, w, h);
    clip(cp[bottomLeft ? 1 : 2]);
  };

  TComYuv& predBuffer = m_affineBuffers.prediction;
  const Pel* pred = predBuffer.getPartSampleAddr(COMPONENT_Y, partIdx);
  const int predStride = int(predBuffer.getWidth(COMPONENT_Y));
  const uint32_t incomingBits = bits;
  auto evaluate = [&](const AffineTriple cp, uint32_t& outBits) {
    // Leaves the prediction of cp in the buffer that pred points into. The next iteration takes
    // its error and gradients from there, so the latest evaluate call must be the one for current.
    xPredictAffine(cu, partIdx, list, refIdx, cp, &predBuffer, affineType);
    const Distortion distortion =
      m_pcRdCost->getBlockDistortion(bitDepth, pred, predStride, target, targetStride, w, h, COMPONENT_Y,
                                     DIST_HADAMARD, nullptr, 0, cu->getPic()->getChromaFormat());
    // Counts from the bits saved at entry, so candidates do not accumulate each other's bits.
    outBits = incomingBits + xAffineControlPointBits(cu, partIdx, cp, predictor, affineType);
    return uint32_t(std::floor(double(distortion) * weight)) + m_pcRdCost->getMotionCost(outBits);
  };

  m_pcRdCost->setCostScale(0);
  m_pcRdCost->setSearchPrecisionShift(0);
  AffineTriple current = { triple[0], triple[1], triple[2] };
  settle(current);
  uint32_t bestBits = 0;
  uint32_t bestCost = evaluate(current, bestBits);
  AffineTriple best = { current[0], current[1], current[2] };

  // Upper limits: the loop ends earlier when the system is singular or the rounded change is zero.
  const int iterations = sixParameter ? (bi ? 3 : 5) : (bi ? 5 : 7);
  Pel* error = m_affineBuffers.error.data();
  int32_t* gradientX = m_affineBuffers.gradientX.data();
  int32_t* gradientY = m_affineBuffers.gradientY.data();
  int64_t equations[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE];
  double system[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE];
  for (int iteration = 0; iteration < iterations; iteration++)
  {
    m_affineCounters.gradientIterations++;
    // Error and gradients of the current prediction, stride w.
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++)
      {
        // Target minus prediction, so the solved change is added to the current vectors, not
        // subtracted.
        error[y * w + x] = Pel(target[y * targetStride + x] - pred[y * predStride + x]);
      }
    }
    assert(!(h % 2) && "!(iHeight % 2)");
    assert(!(w % 4) && "!(iWidth % 4)");
    activeAffineSearchKernels().sobelPair(pred, predStride, gradientX, gradientY, w, w, h);
    xAffineEquations(error, gradientX, gradientY, w, equations, w, h, affineType);
    for (int i = 0; i <= n; i++)
    {
      // The solver divides and works in place, hence a floating-point copy of the integer sums.
      std::copy(equations[i], equations[i] + n + 1, system[i]);
    }
    double p[AFFINE_MAX_PARAMS] = {};
    if (!xSolveLinearSystem(system, n, p))
    {
      break;  // a singular system moves nothing
    }

    // p[0] and p[2] are the horizontal and vertical change at the block's top-left corner, in
    // samples. The points not set below stay zero through the initializer.
    int delta[3][2] = { { affineDeltaToSixteenths(p[0]), affineDeltaToSixteenths(p[2]) } };
    if (sixParameter)
    {
      // The six-parameter change at (x, y) is (p0 + x p1 + y p4, p2 + x p3 + y p5), taken at (w,
      // 0) and (0, h). With w = 16, p0 = 0.5 and p1 = 0.03125, CP1 moves by 1 sample, which is 16
      // sixteenths.
      delta[1][0] = affineDeltaToSixteenths(p[0] + w * p[1]);
      delta[1][1] = affineDeltaToSixteenths(p[2] + w * p[3]);
      delta[2][0] = affineDeltaToSixteenths(p[0] + h * p[4]);
      delta[2][1] = affineDeltaToSixteenths(p[2] + h * p[5]);
    }
    else if (!bottomLeft)
    {
      // The four-parameter change at (x, y) is (p0 + x p1 + y p3, p2 + y p1 - x p3). This is its
      // value at (w, 0); the other branch takes it at (0, h).
      delta[1][0] = affineDeltaToSixteenths(p[0] + w * p[1]);
      delta[1][1] = affineDeltaToSixteenths(p[2] - w * p[3]);
    }
    else
    {
      delta[2][0] = affineDeltaToSixteenths(p[0] + h * p[3]);
      delta[2][1] = affineDeltaToSixteenths(p[2] + h * p[1]);
    }
    bool moves = false;
    for (const int* d : delta)
    {
      moves = moves || d[0] != 0 || d[1] != 0;
    }
    // With nothing moved, another round would evaluate the same triple again.
    if (!moves)
    {
      break;
    }
    for (int k = 0; k < 3; k++)
    {
      current[k] = clipToBounds(bounds, current[k].getHor() + delta[k][0], current[k].getVer() + delta[k][1]);
    }
    // Rederives the uncoded point of the four-parameter model, whose delta was zero, from the
    // moved ones.
    settle(current);
    uint32_t currentBits = 0;
    const uint32_t currentCost = evaluate(current, currentBits);
    // A worse triple is kept as the next start; only a cheaper one becomes the best.
    if (currentCost < bestCost)
    {
      bestCost = currentCost;
      bestBits = currentBits;
      std::copy(current, current + 3, best);
    }
  }
  // The start triple was evaluated before the loop, so these outputs are valid even when the first
  // iteration breaks off.
  std::copy(best, best + 3, triple);
  bits = bestBits;
  cost = bestCost;
}
