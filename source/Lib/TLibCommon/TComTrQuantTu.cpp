// TComTrQuant: the transform-unit paths on the TU iterator. They gather the record of
// one TU component from its CU, slice and parameter sets, run the record paths and
// write their outputs back into the CU.

#include "TComTrQuant.h"

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComRom.h"
#include "TComTU.h"
#include "TComYuv.h"

namespace
{
// The intra direction the residual DPCM reads: the channel's direction, 4:2:2 chroma
// through the 4:2:2 mapping (directions from 67 on, the cross-component modes, are kept).
int dpcmIntraDirection(const TComDataCU& cu, uint32_t partIdx, ComponentID compID, ChromaFormat format)
{
  const int dir = cu.getIntraDir(toChannelType(compID), partIdx);
  if (isChroma(compID) && format == CHROMA_422 && dir < NUM_CHROMA_422_MAPPED_MODES)
  {
    return g_chroma422IntraAngleMappingTable[dir];
  }
  return dir;
}

// Intra and inter have separate SPS switches, and the prediction mode of the partition decides
// which one counts.
bool emtEnabledForPredMode(const TComDataCU& cu, uint32_t partIdx)
{
  const TComSPS& sps = *cu.getSlice()->getSPS();
  return (cu.isIntra(partIdx) ? sps.getUseIntraEMT() : sps.getUseInterEMT()) != 0;
}

// Whether the TU takes the inter template KLT: a square luma TU of 4 to 32 samples with its
// KLT flag set, in an SPS with the inter KLT on.
bool interKltRequested(const TComTU& tu, ComponentID compID)
{
  const TComDataCU& cu = *tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  // The KLT flag is read last, only for luma with the tool enabled.
  if (!isLuma(compID) || !cu.getSlice()->getSPS()->getUseInterKLT() ||
      !cu.getKltFlag(tu.GetAbsPartIdxTU(), compID))
  {
    return false;
  }
  // A set flag on a non-square luma TU is an error, whereas a square one outside the size range
  // merely falls back to the ordinary transform.
  assert(rect.width == rect.height && "tuWidth == tuHeight");
  return rect.width >= 4 && rect.width <= uint32_t(KLT_MAX_BLOCK_SIZE);
}
}  // namespace

// Takes a snapshot: later changes to the CU do not reach the record, and what the record paths
// change in it reaches the CU only where a caller below writes it back. The prediction pointer and
// stride are not filled in here.
TrQuantTuParams TComTrQuant::getTuParams(const TComTU& tu, ComponentID compID)
{
  const TComDataCU& cu = *tu.getCU();
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  const TComSlice& slice = *cu.getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  const ChannelType chType = toChannelType(compID);
  const TComRectangle& rect = tu.getRect(compID);

  TrQuantTuParams p;
  p.compID = compID;
  p.width = int(rect.width);
  p.height = int(rect.height);
  p.bitDepth = sps.getBitDepth(chType);
  p.extendedPrecision = sps.getExtendedPrecisionProcessingFlag();
  p.isIntra = cu.isIntra(partIdx);
  p.isISlice = slice.isIntra();
  p.transquantBypass = cu.getCUTransquantBypass(partIdx) != 0;
  p.transformSkip = cu.getTransformSkip(partIdx, compID) != 0;
  p.rotationEnabled = sps.getTransformSkipRotationEnabledFlag();
  p.implicitRdpcmEnabled = sps.getRdpcmEnabledFlag(false);
  p.explicitRdpcmEnabled = sps.getRdpcmEnabledFlag(true);
  p.intraDir = dpcmIntraDirection(cu, partIdx, compID, tu.GetChromaFormat());
  p.signDataHiding = pps.getSignDataHidingEnabledFlag();
  p.transformIndex = getTransformIndex(tu, compID);
  p.ctuSize = int(sps.getCTUSize());
  CoefScanParams scan;
  getCoefScanParams(scan, tu, compID);
  p.scan = scan.scan;
  p.scanType = scan.scanType;

  p.codedBlockFlag = cu.getCbf(partIdx, compID, 0) != 0;
  // A mode not decided yet reads as off.
  const int rdpcm = cu.getExplicitRdpcmMode(compID, partIdx);
  p.rdpcmMode = rdpcm <= RDPCM_VER ? rdpcm : RDPCM_OFF;

  p.persistentRiceAdaptation = sps.getPersistentRiceAdaptationEnabledFlag();
  p.secondaryTransformIdx = cu.getSecondaryTransformIdx(chType, partIdx);
  // Unlike intraDir this is the direction as stored in the CU, without the 4:2:2 mapping.
  p.secondaryTransformDir = cu.getIntraDir(chType, partIdx);
  p.bilateralFilterEnabled = sps.getUseBilateralFilter();
  p.lumaQp = cu.getQP(CHANNEL_TYPE_LUMA, partIdx);
  return p;
}

// Fills a record, runs the record overload on it and stores the two decisions that come back in
// it. The levels and absSum go straight to the caller's arguments.
void TComTrQuant::forwardTransformAndQuantise(TComTU& tu, ComponentID compID, const Pel* residual,
                                              int residualStride, TCoeff* levels, TCoeff* fineLevels,
                                              TCoeff& absSum, const QuantParams& qp, bool useKlt)
{
  TrQuantTuParams p = getTuParams(tu, compID);
  forwardTransformAndQuantise(p, residual, residualStride, levels, fineLevels, absSum, qp, useKlt);
  assert(tu.GetTransformDepthRel(compID) == 0 && "uiOrgTrDepth==0");
  TComDataCU& cu = *tu.getCU();
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  // Both values have to be in the CU before the TU is dequantised, because getTuParams reads them
  // from there again.
  cu.setExplicitRdpcmModeSubParts(uint8_t(p.rdpcmMode), compID, partIdx);
  cu.setCbfSubParts(p.codedBlockFlag ? 1 : 0, compID, partIdx);
}

void TComTrQuant::dequantiseAndInverseTransform(TComTU& tu, ComponentID compID, Pel* residual, int residualStride,
                                                const TCoeff* levels, const QuantParams& qp, bool useKlt)
{
  TrQuantTuParams p = getTuParams(tu, compID);
  dequantiseAndInverseTransform(p, residual, residualStride, levels, qp, useKlt);
  // The margins are known only after the call above has filled them into the record. They are
  // stored as 8-bit values.
  tu.getCU()->setZeroCoefficientMargins(compID, tu.GetAbsPartIdxTU(), uint8_t(p.zeroRows), uint8_t(p.zeroCols));
}

// Dequantises a KLT block whose levels come in raster order. It trains no basis itself, so the one
// to be used must have been prepared beforehand for this block size.
void TComTrQuant::dequantiseAndInverseKlt(TComTU& tu, ComponentID compID, Pel* residual, int residualStride,
                                          const TCoeff* levels, const QuantParams& qp)
{
  const TComRectangle& rect = tu.getRect(compID);
  // Also guards the fixed-size stack buffer below.
  assert(rect.width == rect.height && rect.width <= uint32_t(KLT_MAX_BLOCK_SIZE));
  const int n = int(rect.width * rect.height);
  TCoeff kltLevels[KLT_MAX_BLOCK_SIZE * KLT_MAX_BLOCK_SIZE];
  // The reordering works in place, so it is done on a copy and the caller's levels keep their
  // raster order.
  std::copy(levels, levels + n, kltLevels);
  CoefScanParams scan;
  getCoefScanParams(scan, tu, compID);
  reorderRasterToScan(kltLevels, scan.scan, int(rect.width), int(rect.height));
  dequantiseAndInverseTransform(tu, compID, residual, residualStride, kltLevels, qp, true);
}

// Reconstructs the residual of one component of an inter TU: it reads the levels from the CU,
// tries to prepare a KLT basis where one is requested, and hands everything to the record
// overload, which writes into the residual picture buffer.
void TComTrQuant::invTransformInterTu(TComTU& tu, ComponentID compID, TComYuv* residual, const TComYuv* prediction)
{
  TComDataCU& cu = *tu.getCU();
  assert(tu.GetTransformDepthRel(compID) == 0 && "uiTrMode==0");
  const TComRectangle& rect = tu.getRect(compID);
  // A component without a block of its own in this TU has nothing to reconstruct.
  if (rect.width == 0)
  {
    return;
  }
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  // The absolute index addresses the data of the CU, the relative one the sample buffers; they are
  // not interchangeable.
  const uint32_t relPartIdx = tu.GetRelPartIdxTU();
  const TComSPS& sps = *cu.getSlice()->getSPS();
  TrQuantTuParams p = getTuParams(tu, compID);
  Pel* res = residual->getPartSampleAddr(compID, relPartIdx);
  const int resStride = int(residual->getWidth(compID));
  // getTuParams leaves the prediction out, so it must be set before the record is used.
  p.prediction = prediction->getPartSampleAddr(compID, relPartIdx);
  p.predictionStride = int(prediction->getWidth(compID));
  const TCoeff* levels = cu.getCoeff(compID) + tu.getCoefficientOffset(compID);

  // The inter template KLT: the basis trained on the candidates of the search; with too
  // few candidates the TU keeps the ordinary transform.
  bool useKlt = false;
  // Declared outside the branch because levels may point into it until the record overload has
  // returned.
  TCoeff kltLevels[KLT_MAX_BLOCK_SIZE * KLT_MAX_BLOCK_SIZE];
  // Testing the coded flag first spares an uncoded TU the candidate search.
  if (p.codedBlockFlag && interKltRequested(tu, compID))
  {
    const int N = p.width;
    const int T = g_kltInterTemplateSize[kltSizeIndex(N)];
    // These three steps depend on each other: the patch is built from the prediction, the search
    // looks for candidates for it, and the basis is trained on what was found. useKlt and the
    // reordered levels must change together, as the ordinary transform expects raster order.
    buildInterKltPatch(&cu, partIdx, prediction, N, T);
    searchInterKltCandidates(&cu, partIdx, N, T);
    if (prepareInterKlt(N, T))
    {
      // The inverse KLT reads coefficient k from scan position k.
      std::copy(levels, levels + N * N, kltLevels);
      reorderRasterToScan(kltLevels, p.scan, N, N);
      levels = kltLevels;
      useKlt = true;
    }
  }

  const int alpha = isChroma(compID) ? cu.getCrossComponentPredictionAlpha(partIdx, compID) : 0;
  // Chroma with a non-zero alpha is predicted from this residual, so the luma of the TU has to be
  // reconstructed into the same buffer before its chroma components.
  const Pel* lumaResidual = residual->getPartSampleAddr(COMPONENT_Y, relPartIdx);
  const QuantParams qp(cu, compID);
  // Called for uncoded TUs as well, with useKlt then false.
  invTransformInterTu(p, res, resStride, levels, qp, alpha, lumaResidual, int(residual->getWidth(COMPONENT_Y)),
                      sps.getBitDepth(CHANNEL_TYPE_LUMA), useKlt);
  // An uncoded TU has no levels to describe, so the margins stored in the CU stay as they are.
  if (p.codedBlockFlag)
  {
    cu.setZeroCoefficientMargins(compID, partIdx, uint8_t(p.zeroRows), uint8_t(p.zeroCols));
  }
}

// Gathers the switch for the prediction mode, the CU flag and the TU index, and leaves the choice
// to the overload that works on plain values.
int TComTrQuant::getTransformIndex(const TComTU& tu, ComponentID compID)
{
  const TComDataCU& cu = *tu.getCU();
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  return getTransformIndex(compID, emtEnabledForPredMode(cu, partIdx), cu.getEmtCuFlag(partIdx) != 0,
                           cu.getEmtTuIdx(partIdx, compID));
}

// Looks up alpha and both bit depths for the overload on plain values; the two depths are passed
// separately because luma and chroma may differ. Luma is rejected by the assert, as it has no
// alpha.
void TComTrQuant::predictChromaResidualFromLuma(const TComTU& tu, ComponentID compID, const Pel* lumaResidual,
                                                int lumaStride, const Pel* chromaResidual, int chromaStride,
                                                Pel* target, int targetStride, int width, int height, bool reverse)
{
  assert(isChroma(compID));
  const TComDataCU& cu = *tu.getCU();
  const int alpha = cu.getCrossComponentPredictionAlpha(tu.GetAbsPartIdxTU(), compID);
  const TComSPS& sps = *cu.getSlice()->getSPS();
  predictChromaResidualFromLuma(alpha, sps.getBitDepth(CHANNEL_TYPE_LUMA), sps.getBitDepth(CHANNEL_TYPE_CHROMA),
                                lumaResidual, lumaStride, chromaResidual, chromaStride, target, targetStride, width,
                                height, reverse);
}
