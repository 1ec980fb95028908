// TComTrQuant: the object, its configuration and the transform-unit paths.

#include "TComTrQuant.h"

#include <algorithm>
#include <cstring>

#include "TComReconBilateralFilter.h"
#include "TComRom.h"
#include "TComTrQuantKernels.h"
#include "TComUtils.h"

namespace
{

template <typename T> void freeArray(T*& p)
{
  // Deleting null does nothing and the pointer is cleared afterwards, so a repeated release does
  // no harm.
  delete[] p;
  p = nullptr;
}

}  // namespace

TComTrQuant::TComTrQuant()
  : m_tempCoeff(new TCoeff[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE]), m_componentLambdas{ 0, 0, 0 }, m_lambda(0),
    m_uiMaxTrSize(MAX_TRANSFORM_SIZE), m_isEncoder(false), m_useRdoq(false), m_useRdoqTs(false), m_kltMode(0),
    m_useSelectiveRdoq(false), m_useAdaptiveQpSelection(false), m_fastTransformSkip(false),
    m_scalingListEnabled(false), m_flatTablesCurrent(false), m_flatTablesRange{}, m_flatTablesBitDepths{},
    m_quantScaleStorage(nullptr), m_dequantScaleStorage(nullptr),
    m_rdoqErrorScaleStorage(nullptr), m_kltCandidateBlocks{}, m_kltBasis{}, m_kltBasis16{}, m_kltCovariance{},
    m_kltPatches{}, m_kltGramEigenvectors(nullptr)
{
  // Quantisation tables and RDOQ buffers exist for the object's whole life, while the KLT buffers
  // wait until configure turns a KLT mode on.
  allocateQuantTables();
  allocateRdoqBuffers();
}

TComTrQuant::~TComTrQuant()
{
  freeArray(m_tempCoeff);
  releaseQuantTables();
  // This also runs when no KLT mode was ever on, and then meets the null pointers set by the
  // constructor.
  releaseKltBuffers();
  releaseRdoqBuffers();
}

void TComTrQuant::configure(int maxTrSize, int kltMode, bool useRdoq, bool useRdoqTs, bool useSelectiveRdoq,
                            bool isEncoder, bool fastTransformSkip, bool useAdaptiveQpSelection)
{
  m_uiMaxTrSize = maxTrSize;
  m_kltMode = kltMode;
  m_useRdoq = useRdoq;
  m_useRdoqTs = useRdoqTs;
  m_useSelectiveRdoq = useSelectiveRdoq;
  m_isEncoder = isEncoder;
  m_fastTransformSkip = fastTransformSkip;
  m_useAdaptiveQpSelection = useAdaptiveQpSelection;
  if (m_kltMode != 0)
  {
    allocateKltBuffers();
  }
  else
  {
    releaseKltBuffers();
  }
}

int TComTrQuant::getTransformIndex(ComponentID compID, bool emtEnabledForPredMode, bool emtCuFlag, int emtTuIdx)
{
  if (!emtEnabledForPredMode)
  {
    return TRANSFORM_INDEX_DEFAULT;
  }
  // Chroma gets DCT-II even when the CU's flag is set, because the TU index 0..3 chooses
  // transforms for luma alone.
  if (isChroma(compID) || !emtCuFlag)
  {
    return TRANSFORM_INDEX_EMT_DCT2;
  }
  return emtTuIdx;
}

// Residual DPCM is tried first, and if it picks a direction its levels are final. Otherwise the
// residual is either copied losslessly or passes through primary transform, secondary transform,
// KLT reordering and quantisation, with m_tempCoeff as the shared work block. One object therefore
// cannot run two of these calls at the same time.
void TComTrQuant::forwardTransformAndQuantise(TrQuantTuParams& tu, const Pel* residual, int residualStride,
                                              TCoeff* levels, TCoeff* fineLevels, TCoeff& absSum,
                                              const QuantParams& qp, bool useKlt)
{
  const int width = tu.width;
  const int height = tu.height;
  const bool kltBlock = useKlt && isLuma(tu.compID);
  absSum = 0;
  if (forwardResidualDpcm(tu, residual, residualStride, levels, absSum, qp) == RDPCM_OFF)
  {
    // The DPCM trials may have left a sum behind although off won, and the paths below accumulate
    // from zero.
    absSum = 0;
    if (tu.transquantBypass)
    {
      const bool rotate = tu.isRotated();
      for (int y = 0; y < height; y++)
      {
        for (int x = 0; x < width; x++)
        {
          const int k = y * width + x;
          const Pel r = residual[y * residualStride + x];
          // Rotation mirrors the raster index: in a 4x4 block, sample 1 is stored at 16 - 1 - 1 =
          // 14.
          levels[rotate ? width * height - 1 - k : k] = r;
          absSum += std::abs(int(r));
        }
      }
    }
    else
    {
      assert(tu.ctuSize >= width && "(pcCU->getSlice()->getSPS()->getCTUSize() >= uiWidth)");
      if (m_primaryReuse != nullptr && m_primaryReuse->source != nullptr)
      {
        // The residual is not read here, so the source must hold width x height coefficients made
        // from this same residual and transform choice.
        std::copy(m_primaryReuse->source, m_primaryReuse->source + width * height, m_tempCoeff);
      }
      else if (tu.transformSkip)
      {
        forwardTransformSkip(tu, residual, residualStride, m_tempCoeff);
      }
      else
      {
        TCoeff block[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
        for (int y = 0; y < height; y++)
        {
          for (int x = 0; x < width; x++)
          {
            // Packs the strided residual into a contiguous raster block of the wider coefficient
            // type, the layout the 2-D transforms take.
            block[y * width + x] = residual[y * residualStride + x];
          }
        }
        const int D = tu.maxLog2TrDynamicRange();
        // A KLT block goes this way whatever its transform index, since the multiple-transform
        // call has no KLT argument.
        if (tu.transformIndex == TRANSFORM_INDEX_DEFAULT || kltBlock)
        {
          forwardTransform2D(tu.bitDepth, block, m_tempCoeff, width, height, isLuma(tu.compID) && tu.isIntra, D,
                             kltBlock);
        }
        else
        {
          forwardEmtTransform2D(tu.bitDepth, block, m_tempCoeff, width, height, D, tu.transformIndex);
        }
      }
      if (m_primaryReuse != nullptr)
      {
        if (m_primaryReuse->source == nullptr && m_primaryReuse->sink != nullptr)
        {
          // The copy must precede the secondary transform, which changes m_tempCoeff in place; a
          // later call with another secondary index needs the untouched primary output.
          std::copy(m_tempCoeff, m_tempCoeff + width * height, m_primaryReuse->sink);
        }
        m_primaryReuse->reached = true;
      }
      if (secondaryTransformApplies(tu))
      {
        applyForwardSecondaryTransform(tu, m_tempCoeff);
      }
      if (kltBlock)
      {
        // KLT coefficients come in decreasing eigenvalue order: the strongest take the
        // first scan positions.
        reorderScanToRaster(m_tempCoeff, tu.scan, width, height);
      }
      quantiseCoefficients(tu, m_tempCoeff, levels, fineLevels, absSum, qp);
    }
  }
  // Set on every path, DPCM and lossless included, so a TU whose levels are all zero ends with the
  // flag cleared.
  tu.codedBlockFlag = absSum > 0;
}

// Mirrors the forward path in reverse order: dequantisation, inverse secondary transform, inverse
// primary transform or transform skip, then DPCM. It overwrites m_tempCoeff, so coefficients left
// there by a forward call are lost.
void TComTrQuant::dequantiseAndInverseTransform(TrQuantTuParams& tu, Pel* residual, int residualStride,
                                                const TCoeff* levels, const QuantParams& qp, bool useKlt)
{
  const int width = tu.width;
  const int height = tu.height;
  const bool kltBlock = useKlt && isLuma(tu.compID);
  // Counted before dequantisation, which uses the margins to limit its work. An 8x8 block with
  // levels only in its top-left 4x4 corner gives 4 columns and 4 rows.
  findZeroCoefficientMargins(width, height, levels, width, tu.zeroCols, tu.zeroRows);
  if (tu.transquantBypass)
  {
    const bool rotate = tu.isRotated();
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        const int k = y * width + x;
        // The mirrored index is its own inverse, so this undoes the forward rotation: level 14 of
        // a 4x4 block returns to sample 1.
        residual[y * residualStride + x] = Pel(levels[rotate ? width * height - 1 - k : k]);
      }
    }
  }
  else
  {
    dequantiseCoefficients(tu, levels, m_tempCoeff, qp);
    // The zero margins of the coefficients the inverse transform reads; tu keeps those of
    // the levels.
    int zeroCols = tu.zeroCols;
    int zeroRows = tu.zeroRows;
    if (secondaryTransformApplies(tu))
    {
      applyInverseSecondaryTransform(tu, m_tempCoeff);
      // The inverse secondary transform can fill positions that held zero levels. Keeping the old
      // margins would make the primary transform drop those coefficients.
      findZeroCoefficientMargins(width, height, m_tempCoeff, width, zeroCols, zeroRows);
    }
    if (tu.transformSkip)
    {
      inverseTransformSkip(tu, m_tempCoeff, residual, residualStride);
    }
    else
    {
      TCoeff block[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
      const int D = tu.maxLog2TrDynamicRange();
      // The same test as in the forward path, so both directions choose the same transform family.
      if (tu.transformIndex == TRANSFORM_INDEX_DEFAULT || kltBlock)
      {
        inverseTransform2D(tu.bitDepth, m_tempCoeff, block, width, height, zeroCols, zeroRows,
                           isLuma(tu.compID) && tu.isIntra, D, kltBlock);
      }
      else
      {
        inverseEmtTransform2D(tu.bitDepth, m_tempCoeff, block, width, height, zeroCols, zeroRows, D,
                              tu.transformIndex);
      }
      for (int y = 0; y < height; y++)
      {
        for (int x = 0; x < width; x++)
        {
          residual[y * residualStride + x] = Pel(block[y * width + x]);
        }
      }
    }
  }
  // Runs last and for lossless blocks too, because DPCM was applied to the samples before any
  // other step; it works in place on the finished residual.
  inverseResidualDpcm(tu, residual, residualStride);
}

// The order matters: the chroma prediction adds to the decoded residual, and the bilateral filter
// needs the complete residual to form the reconstruction.
void TComTrQuant::invTransformInterTu(TrQuantTuParams& tu, Pel* residual, int residualStride, const TCoeff* levels,
                                      const QuantParams& qp, int crossComponentAlpha, const Pel* lumaResidual,
                                      int lumaResidualStride, int lumaBitDepth, bool useKlt)
{
  assert(!tu.isIntra);
  if (tu.codedBlockFlag)
  {
    dequantiseAndInverseTransform(tu, residual, residualStride, levels, qp, useKlt);
  }
  else
  {
    for (int y = 0; y < tu.height; y++)
    {
      // Clears only the TU's width in each row, so neighbouring samples within the stride survive.
      std::memset(residual + y * residualStride, 0, tu.width * sizeof(Pel));
    }
  }
  // Applies even without coded chroma levels, when the luma share is the whole residual. At equal
  // bit depths, weight 4 turns a luma residual of 40 into 4 * 40 / 8 = 20. The luma residual must
  // already be complete.
  if (isChroma(tu.compID) && crossComponentAlpha != 0)
  {
    predictChromaResidualFromLuma(crossComponentAlpha, lumaBitDepth, tu.bitDepth, lumaResidual, lumaResidualStride,
                                  residual, residualStride, residual, residualStride, tu.width, tu.height, true);
  }
  if (interBilateralFilterApplies(tu))
  {
    assert(tu.prediction && "the bilateral filter of an inter TU needs its prediction");
    // Input and output are the same residual block, so the unfiltered residual is gone afterwards.
    TComReconBilateralFilter::instance().filterInterBlock(tu.width, tu.height, residual, residualStride,
                                                          tu.prediction, tu.predictionStride, residual,
                                                          residualStride, tu.lumaQp);
  }
}

bool TComTrQuant::interBilateralFilterApplies(const TrQuantTuParams& tu)
{
  // The smaller side decides: 32x8 is filtered, 16x16 is not.
  return isLuma(tu.compID) && tu.bilateralFilterEnabled && tu.codedBlockFlag && tu.lumaQp >= BILATERAL_MIN_QP &&
         std::min(tu.width, tu.height) < 16;
}
