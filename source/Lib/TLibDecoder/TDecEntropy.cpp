// TDecEntropy: presence and inference rules of the CU syntax, and where each value read
// goes in the CTU record.

#include "TDecEntropy.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComTU.h"

namespace
{
// Used for CU arrays that are filled by pointer rather than through a SubParts setter. Width and
// height are taken from the record at partIdx, so the CU size must be stored there before the
// call.
void fillOverCu(TComDataCU* cu, uint8_t* entries, uint8_t value, uint32_t partIdx)
{
  cu->fillPartRect(value, entries, partIdx, cu->getWidth(partIdx), cu->getHeight(partIdx));
}

// With CHROMA_400 no chroma mode, coded block flag, coefficient or cross-component weight is read.
bool hasChroma(const TComDataCU* cu) { return cu->getChromaFormat() != CHROMA_400; }

// Non-zero coefficients of a component's TU rectangle.
int countNonZero(TComDataCU* cu, const TComTU& tu, ComponentID compID)
{
  // The levels of a TU lie in one contiguous run from its offset, so a single index covers the
  // rectangle: a 16x8 block is scanned as 128 entries.
  const TComRectangle& rect = tu.getRect(compID);
  const TCoeff* coeff = cu->getCoeff(compID) + tu.getCoefficientOffset(compID);
  int count = 0;
  for (uint32_t i = 0; i < rect.width * rect.height; i++)
  {
    count += coeff[i] != 0 ? 1 : 0;
  }
  return count;
}
}  // namespace

// The reader starts as null and the decode methods call through it without a test, so
// setEntropyDecoder() has to run before the first of them.
TDecEntropy::TDecEntropy()
  : m_pcEntropyDecoderIf(nullptr), m_pcPrediction(nullptr), m_pcStats(nullptr), m_decodingError(nullptr)
{
  // The object owns these three pairs of arrays. The destructor frees them, and the deleted copy
  // operations in the header keep two objects from freeing the same memory.
  for (int i = 0; i < 3; i++)
  {
    m_pMvFieldSP[i] = new MvRefPair[SUB_PU_FIELD_SIZE];
    m_phInterDirSP[i] = new uint8_t[SUB_PU_DIR_SIZE];
    assert(m_pMvFieldSP[i] != NULL && m_phInterDirSP[i] != NULL);
  }
}

TDecEntropy::~TDecEntropy()
{
  for (int i = 0; i < 3; i++)
  {
    delete[] m_pMvFieldSP[i];
    delete[] m_phInterDirSP[i];
    m_pMvFieldSP[i] = nullptr;
    m_phInterDirSP[i] = nullptr;
  }
}

// ---- plain forwarders ----

void TDecEntropy::decodeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyDecoderIf->parseQtSplitFlag(pcCU, uiAbsPartIdx, uiDepth);
}

void TDecEntropy::decodeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                                    uint32_t uiBTDepth)
{
  m_pcEntropyDecoderIf->parseBTSplitMode(pcCU, uiAbsPartIdx, uiWidth, uiHeight, uiBTDepth);
}

void TDecEntropy::decodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyDecoderIf->parseTransquantBypassFlag(pcCU, uiAbsPartIdx, uiDepth);
}

// The flag belongs to the whole CTU, so it is parsed at partition 0 and depth 0 and the caller
// passes no position.
void TDecEntropy::decodeInterSliceCuFlag(TComDataCU* pcCtu) { m_pcEntropyDecoderIf->parseInterSliceCuFlag(pcCtu, 0, 0); }

void TDecEntropy::decodeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parseMergeFlag(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parseFRUCMgrMode(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parsePredModeFlag(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parseLumaIntraMode(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parseChromaIntraMode(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyDecoderIf->parseObmcFlag(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyDecoderIf->parseChromaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
}

// With affine motion off in the SPS nothing is read and nothing is written, so the record keeps
// the flag it had. decodePuInfo does not come through here: it makes its own SPS and size or
// neighbour tests and calls the parser directly.
void TDecEntropy::decodeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getSPS()->getUseAffine())
  {
    m_pcEntropyDecoderIf->parseAffineFlag(pcCU, uiAbsPartIdx);
  }
}

void TDecEntropy::decodeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getSPS()->getUseAffine())
  {
    m_pcEntropyDecoderIf->parseAffineTypeFlag(pcCU, uiAbsPartIdx);
  }
}

// decodePuInfo tests the stored flag straight after this call, even when the SPS turns the tool
// off. The record must therefore already hold 0 for the CU, or an index that is not in the stream
// would be read.
void TDecEntropy::decodeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getSPS()->getUseMRGComplex())
  {
    m_pcEntropyDecoderIf->parseMergeComplexFlag(pcCU, uiAbsPartIdx);
  }
}

// ---- CU prediction ----

void TDecEntropy::decodeCuPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, TComDataCU* cuView)
{
  // The prediction mode must already be in the record, because it selects between the inter syntax
  // and the intra directions.
  if (!pcCU->isIntra(uiAbsPartIdx))
  {
    decodePuInfo(pcCU, uiAbsPartIdx, uiDepth, cuView);
    return;
  }
  const TComSlice* slice = pcCU->getSlice();
  if (slice->getTextType() == CHANNEL_TYPE_LUMA)
  {
    decodeLumaIntraMode(pcCU, uiAbsPartIdx);
  }
  // An intra slice codes luma and chroma in separate passes, so the chroma mode waits for the
  // chroma pass. In other slices one pass carries both: an intra CU there reads its luma mode and
  // then its chroma mode.
  if (hasChroma(pcCU) && (slice->getTextType() == CHANNEL_TYPE_CHROMA || !slice->isIntra()))
  {
    decodeChromaIntraMode(pcCU, uiAbsPartIdx);
  }
}

void TDecEntropy::decodePuInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, TComDataCU* cuView)
{
  const TComSlice* slice = pcCU->getSlice();
  const TComSPS& sps = *slice->getSPS();
  // This limit is tested before any syntax is read, because the affine merge derivation below
  // writes into buffers of fixed size. On failure the CU's motion stays unread, and the caller
  // learns of it only through hasDecodingError().
  if (slice->getMaxNumMergeCand() > uint32_t(MAX_MERGE_CANDIDATES))
  {
    setDecodingError("more than 7 merge candidates in the slice");
    return;
  }
  // Both lists of the view have to be attached before the neighbour test, the affine merge
  // derivation and the AMVP construction, which all work on cuView rather than on pcCU.
  cuView->initSubCUViewForChannel(pcCU, uiAbsPartIdx, REF_PIC_LIST_0);
  cuView->initSubCUViewForChannel(pcCU, uiAbsPartIdx, REF_PIC_LIST_1);
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  const uint32_t height = pcCU->getHeight(uiAbsPartIdx);

  m_pcEntropyDecoderIf->parseMergeFlag(pcCU, uiAbsPartIdx);
  if (pcCU->getMergeFlag(uiAbsPartIdx))
  {
    m_pcEntropyDecoderIf->parseFRUCMgrMode(pcCU, uiAbsPartIdx);
    // A non-zero mode completes the merge syntax: no complex flag, affine flag or merge index
    // follows.
    if (pcCU->getFRUCMgrMode(uiAbsPartIdx) != 0)
    {
      return;
    }
    // One long side is enough: a 16x8 CU can carry the complex flag, an 8x8 CU cannot.
    if (width >= 16 || height >= 16)
    {
      decodeMergeComplexFlag(pcCU, uiAbsPartIdx);
      if (pcCU->getMergeComplexFlag(uiAbsPartIdx))
      {
        decodeMergeComplexIndex(pcCU, 0, uiAbsPartIdx);
        return;
      }
    }
    // For a merge CU the affine flag depends on an affine neighbour, not on the CU size. When it
    // is not read, the isAffine() test below sees what the record already held.
    if (sps.getUseAffine() && cuView->hasAffineNeighbour(0))
    {
      m_pcEntropyDecoderIf->parseAffineFlag(pcCU, uiAbsPartIdx);
    }
    if (pcCU->isAffine(uiAbsPartIdx))
    {
      // An affine merge CU codes no index: the type follows the neighbour that supplies
      // the candidate.
      MvRefPair controlPoints[2 * 3];
      uint8_t interDir = 0;
      int found = 0;
      int paramType = 0;
      cuView->deriveAffineMergeCandidate(controlPoints, interDir, found, paramType);
      // The derived type is reduced to 0 or 1 and stored over the whole CU. The control points and
      // direction derived with it are dropped here; only the type is kept.
      fillOverCu(pcCU, pcCU->getAffineParamFlag(), paramType != 0 ? 1 : 0, uiAbsPartIdx);
      pcCU->setMergeIndexSubParts(0, uiAbsPartIdx);
      return;
    }
    decodeMergeIndex(pcCU, 0, uiAbsPartIdx);
    return;
  }

  // The direction comes first because decodeRefIndex, decodeMvd and decodeMvpIndex each test its
  // bits to see whether their list is used.
  decodeInterDirection(pcCU, uiAbsPartIdx);
  // Without merge both sides must exceed 8, so 16x16 qualifies and 16x8 does not. The flag has to
  // be known before the loop, since decodeMvd chooses between the affine and the plain syntax by
  // it.
  if (width > 8 && height > 8 && sps.getUseAffine())
  {
    m_pcEntropyDecoderIf->parseAffineFlag(pcCU, uiAbsPartIdx);
    if (pcCU->isAffine(uiAbsPartIdx))
    {
      m_pcEntropyDecoderIf->parseAffineTypeFlag(pcCU, uiAbsPartIdx);
    }
  }
  bool nonZeroMvd = false;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const RefPicList list = RefPicList(l);
    // A list without reference pictures has no syntax at all, and its motion field is left
    // untouched.
    if (slice->getNumRefIdx(list) <= 0)
    {
      continue;
    }
    // The order of these three calls is fixed by the stream and by the data: decodeMvpIndex uses
    // both the reference index and the vector difference stored by the two calls before it.
    decodeRefIndex(pcCU, uiAbsPartIdx, uiDepth, 0, list);
    decodeMvd(pcCU, uiAbsPartIdx, uiDepth, 0, list);
    const MotionVector& mvd = pcCU->getCUMvField(list)->getMvd(uiAbsPartIdx);
    // The differences of both lists are gathered, so one non-zero component in either list is
    // enough. For a list the direction leaves out, decodeMvd has written nothing and the value
    // seen is the one already in the record.
    nonZeroMvd |= mvd.getHor() != 0 || mvd.getVer() != 0;
    decodeMvpIndex(pcCU, uiAbsPartIdx, uiDepth, 0, list, cuView);
  }
  // The flag is coded once for the CU, after both lists. When all differences are zero it is
  // absent and the record is not changed.
  if (nonZeroMvd && sps.getIMV())
  {
    decodeiMVFlag(pcCU, uiAbsPartIdx, uiDepth);
  }
}

void TDecEntropy::decodeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The direction is a bit mask: 1 is list 0, 2 is list 1 and 3 is both. Outside B slices nothing
  // is coded and list 0 is implied.
  uint32_t interDir = 1;
  if (pcCU->getSlice()->getSliceType() == B_SLICE)
  {
    m_pcEntropyDecoderIf->parseInterDirection(pcCU, interDir, uiAbsPartIdx);
  }
  pcCU->setInterDirSubParts(uint8_t(interDir), uiAbsPartIdx);
}

void TDecEntropy::decodeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t, uint32_t, RefPicList list)
{
  const bool used = (pcCU->getInterDir(uiAbsPartIdx) & (1 << list)) != 0;
  // An unused list is marked with -1, which decodeMvpIndex later takes as "no vector". With
  // direction 2, list 0 gives 2 & 1 = 0 and stores -1.
  int refIdx = -1;
  if (used)
  {
    // With a single reference picture the index can only be 0, so the stream does not carry it.
    refIdx = 0;
    if (pcCU->getSlice()->getNumRefIdx(list) > 1)
    {
      m_pcEntropyDecoderIf->parseRefIndex(pcCU, refIdx, list);
    }
  }
  CuMotionField* field = pcCU->getCUMvField(list);
  field->fillRefIdxRect(field->getRefIdxArray(), int8_t(refIdx), uiAbsPartIdx);
}

void TDecEntropy::decodeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiPUIdx, RefPicList list)
{
  // The direction must be stored before this call. For an unused list the stored difference is not
  // reset here.
  if ((pcCU->getInterDir(uiAbsPartIdx) & (1 << list)) == 0)
  {
    return;
  }
  if (pcCU->isAffine(uiAbsPartIdx))
  {
    m_pcEntropyDecoderIf->parseAffineMvd(pcCU, uiAbsPartIdx, uiPUIdx, uiDepth, list);
  }
  else
  {
    m_pcEntropyDecoderIf->parseMvd(pcCU, uiAbsPartIdx, uiPUIdx, uiDepth, list);
  }
}

void TDecEntropy::decodeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t, uint32_t uiPUIdx,
                                 RefPicList list, TComDataCU* cuView)
{
  int mvpIdx = -1;
  if ((pcCU->getInterDir(uiAbsPartIdx) & (1 << list)) != 0)
  {
    m_pcEntropyDecoderIf->parseMvpIndex(mvpIdx);
  }
  static const int NUM_AMVP_CANDIDATES = 2;
  // The index is stored before the candidates are built because fetchAmvpPredictorByIndex receives
  // no index argument. For an unused list the stored index is -1.
  pcCU->setMVPIdxSubParts(mvpIdx, list, uiAbsPartIdx);
  pcCU->setMVPNumSubParts(NUM_AMVP_CANDIDATES, list, uiAbsPartIdx);

  CuMotionField* field = pcCU->getCUMvField(list);
  const int refIdx = field->getRefIdx(uiAbsPartIdx);
  MotionVector mv;
  if (refIdx >= 0)
  {
    MvpCandidateList& candidates = *cuView->getCUMvField(list)->getMvpCandidateList();
    cuView->buildAmvpCandidates(uiPUIdx, uiAbsPartIdx, list, refIdx, candidates);
    TComPrediction::fetchAmvpPredictorByIndex(cuView, 0, list, mv);
    // The final vector is predictor plus difference: a predictor of (4, -2) and a difference of
    // (3, 1) give (7, -1).
    mv += field->getMvd(uiAbsPartIdx);
  }
  // The write happens in both cases, so an unused list receives the default vector instead of one
  // left from an earlier CU.
  field->fillMv(mv, uiAbsPartIdx);
}

void TDecEntropy::decodeMergeIndex(TComDataCU* pcCU, uint32_t, uint32_t uiAbsPartIdx)
{
  uint32_t mergeIndex = 0;
  m_pcEntropyDecoderIf->parseMergeIndex(pcCU, mergeIndex);
  pcCU->setMergeIndexSubParts(uint8_t(mergeIndex), uiAbsPartIdx);
}

void TDecEntropy::decodeMergeComplexIndex(TComDataCU* pcCU, uint32_t, uint32_t uiAbsPartIdx)
{
  uint32_t index = 0;
  m_pcEntropyDecoderIf->parseMergeComplexIndex(pcCU, uiAbsPartIdx, index);
  fillOverCu(pcCU, pcCU->getMergeComplexIndex(), uint8_t(index), uiAbsPartIdx);
}

// Only a CU with explicitly coded motion or a FRUC merge CU reads the flag, so decodePuInfo must
// have run first. On each early return the record is left as it was.
void TDecEntropy::decodeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  if (pcCU->isIntra(uiAbsPartIdx) || !pcCU->getSlice()->getApplyIC())
  {
    return;
  }
  // A plain merge CU is excluded while a FRUC one goes on: merge with mode 0 returns here, merge
  // with mode 1 reaches the next test.
  if (pcCU->getMergeFlag(uiAbsPartIdx) && pcCU->getFRUCMgrMode(uiAbsPartIdx) == 0)
  {
    return;
  }
  if (pcCU->isAffine(uiAbsPartIdx) || pcCU->getMergeComplexFlag(uiAbsPartIdx))
  {
    return;
  }
  m_pcEntropyDecoderIf->parseIllumCompFlag(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  // The caller has to test the SPS first, as decodePuInfo does; this function does not skip the
  // flag by itself.
  assert(pcCU->getSlice()->getSPS()->getIMV());
  m_pcEntropyDecoderIf->parseiMVFlag(pcCU, uiAbsPartIdx);
}

void TDecEntropy::decodeIPCMInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  // The CU width decides, with both limits included: log2 sizes of 3 and 5 admit widths from 8 to
  // 32. Outside that range nothing is read.
  if (sps.getUsePCM() && width >= (1u << sps.getPCMLog2MinSize()) && width <= (1u << sps.getPCMLog2MaxSize()))
  {
    m_pcEntropyDecoderIf->parsePcmSamples(pcCU, uiAbsPartIdx, uiDepth);
  }
}

// ---- residual ----

void TDecEntropy::decodeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyDecoderIf->parseLumaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
  // Outside intra slices luma and chroma share one CU and one coded index, so the luma value is
  // copied to chroma. In an intra slice the chroma pass reads its own.
  if (!pcCU->getSlice()->isIntra())
  {
    fillOverCu(pcCU, pcCU->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA),
               pcCU->getSecondaryTransformIdx(CHANNEL_TYPE_LUMA, uiAbsPartIdx), uiAbsPartIdx);
  }
}

void TDecEntropy::decodeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getUseChromaQpAdj())
  {
    m_pcEntropyDecoderIf->parseChromaQpAdjustment(pcCU, uiAbsPartIdx, pcCU->getDepth(uiAbsPartIdx));
  }
}

void TDecEntropy::decodeTransformUnit(TComTU& rTu, ComponentID compID)
{
  // The TU has to be the CU itself, since this syntax has no transform split below the CU.
  assert(0 == rTu.GetTransformDepthRel());
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  uint8_t codedGroup = 0;
  int32_t numNonZeroNotTs = 0;
  if (isLuma(compID))
  {
    // For luma the chroma flags are taken from the record, so Cb and Cr must be decoded before Y;
    // otherwise the luma flag could be inferred from stale values.
    const bool chromaCbfSet =
        hasChroma(cu) && (cu->getCbf(absPartIdx, COMPONENT_Cb) != 0 || cu->getCbf(absPartIdx, COMPONENT_Cr) != 0);
    decodeLumaResidual(rTu, chromaCbfSet, codedGroup, numNonZeroNotTs);
    return;
  }
  m_pcEntropyDecoderIf->parseCodedBlockFlag(rTu, compID);
  if (cu->getCbf(absPartIdx, compID, 0))
  {
    m_pcEntropyDecoderIf->parseCoeffNxN(rTu, compID, &codedGroup, &numNonZeroNotTs);
  }
}

void TDecEntropy::decodeLumaResidual(TComTU& rTu, bool chromaCbfSet, uint8_t& codedGroup, int32_t& numNonZeroNotTs)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  // An inter CU with a coded Cb or Cr block still leaves luma open, so its flag is read. With both
  // chroma flags 0, reading it would be redundant. An intra CU has no such inference and reads it
  // regardless.
  if (cu->isIntra(absPartIdx) || chromaCbfSet)
  {
    m_pcEntropyDecoderIf->parseCodedBlockFlag(rTu, COMPONENT_Y);
  }
  else
  {
    // A non-intra CU that gets here carries a residual; without a chroma one it is luma.
    cu->setCbfSubParts(1, COMPONENT_Y, absPartIdx);
  }
  if (cu->getCbf(absPartIdx, COMPONENT_Y, 0))
  {
    // The EMT flag precedes the coefficients in the stream and exists only when luma has some.
    m_pcEntropyDecoderIf->parseEmtCuFlag(cu, absPartIdx, rTu.GetTransformDepthTotal(), true);
    m_pcEntropyDecoderIf->parseCoeffNxN(rTu, COMPONENT_Y, &codedGroup, &numNonZeroNotTs);
  }
}

void TDecEntropy::decodeCoeff(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& bCodeDQP,
                              bool& isChromaQpAdjCoded)
{
  TComSlice* slice = pcCU->getSlice();
  // A merge CU reads no root flag and is taken to have a residual. If both its chroma flags are 0,
  // luma is then inferred as coded, so a merge CU without residual must not be passed in.
  if (!pcCU->isIntra(uiAbsPartIdx) && !pcCU->getMergeFlag(uiAbsPartIdx))
  {
    uint32_t rootCbf = 1;
    m_pcEntropyDecoderIf->parseRootCodedBlockFlag(pcCU, rootCbf);
    if (!rootCbf)
    {
      // The TU flags are cleared so that none remain from earlier data. Both pending QP flags stay
      // set, which leaves the QP syntax to a later CU with a residual.
      pcCU->clearTuFlagsSubParts(uiAbsPartIdx);
      return;
    }
  }

  TComTU tu(pcCU, uiAbsPartIdx, uiDepth);
  assert(0 == tu.GetTransformDepthRel());
  const ChannelType textType = slice->getTextType();
  const bool chroma = hasChroma(pcCU);
  bool chromaResidual = false;
  if (chroma && (textType == CHANNEL_TYPE_CHROMA || !slice->isIntra()))
  {
    // Chroma is read ahead of luma because the luma coded block flag may be inferred from the two
    // chroma flags.
    decodeTransformUnit(tu, COMPONENT_Cb);
    decodeTransformUnit(tu, COMPONENT_Cr);
    chromaResidual = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cb) != 0 || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cr) != 0;
  }
  bool residual = chromaResidual;
  if (textType == CHANNEL_TYPE_LUMA)
  {
    uint8_t codedGroup = 0;
    int32_t numNonZeroNotTs = 0;
    const bool chromaCbfSet = chroma && chromaResidual;
    decodeLumaResidual(tu, chromaCbfSet, codedGroup, numNonZeroNotTs);
    residual |= pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y) != 0;
  }
  // The cross-component weights follow a luma residual of a pass with both channels;
  // without one they are 0.
  if (chroma && textType == CHANNEL_TYPE_LUMA && !slice->isIntra() &&
      slice->getPPS()->getCrossComponentPredictionEnabledFlag())
  {
    for (ComponentID compID : { COMPONENT_Cb, COMPONENT_Cr })
    {
      // The zero is written before the luma test, so the weight is defined whether or not one is
      // parsed.
      pcCU->setCrossComponentPredictionAlphaSubParts(0, compID, uiAbsPartIdx);
      if (pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y) != 0)
      {
        m_pcEntropyDecoderIf->parseCrossComponentWeight(tu, compID);
      }
    }
  }

  const TComSPS& sps = *slice->getSPS();
  // The QP syntax is tied to the first CU with a residual while the flag is pending. In an intra
  // slice's chroma pass only the chroma residual counts.
  if (slice->getPPS()->getUseDQP() && residual && bCodeDQP)
  {
    if (!sps.getUseBBR())
    {
      m_pcEntropyDecoderIf->parseDeltaQp(pcCU, uiAbsPartIdx);
    }
    else
    {
      // With BBR no delta is in the stream: the QP is one of two slice values, chosen by a flag of
      // the CTU. It is also set as the coded QP, besides being filled over the CU.
      TComDataCU* ctu = pcCU->getPic()->getCtu(pcCU->getCtuRsAddr());
      const int qp = ctu->getInterSliceFlag() ? slice->getSliceBgQp() : slice->getSliceQp();
      pcCU->fillQPInRect(qp, uiAbsPartIdx, pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx));
      pcCU->setCodedQP(qp);
    }
    // Cleared on both branches, so no further CU takes a QP until the CU decoder sets the flag
    // again.
    bCodeDQP = false;
  }
  // A luma residual alone does not trigger the adjustment, and a CU that bypasses transform and
  // quantisation leaves it pending.
  if (slice->getUseChromaQpAdj() && chromaResidual && isChromaQpAdjCoded && !pcCU->getCUTransquantBypass(uiAbsPartIdx))
  {
    m_pcEntropyDecoderIf->parseChromaQpAdjustment(pcCU, uiAbsPartIdx, pcCU->getDepth(uiAbsPartIdx));
    isChromaQpAdjCoded = false;
  }

  // Secondary-transform index: counted over the pass's components without transform skip.
  // A component without coded block flag has no levels: its block of the CTU record is
  // not read (the record's coefficients are not cleared at the CTU start; only coded
  // blocks are written).
  int count = 0;
  auto countComponent = [&](ComponentID compID) {
    if (pcCU->getCbf(uiAbsPartIdx, compID, 0) != 0 && !pcCU->getTransformSkip(uiAbsPartIdx, compID))
    {
      count += countNonZero(pcCU, tu, compID);
    }
  };
  const bool lumaTree = slice->isIntra() && textType == CHANNEL_TYPE_LUMA;
  const bool chromaTree = slice->isIntra() && textType == CHANNEL_TYPE_CHROMA;
  // An intra slice counts only the components of its current pass, while other slices sum luma and
  // both chroma blocks.
  if (!chromaTree)
  {
    countComponent(COMPONENT_Y);
  }
  if (!lumaTree && chroma)
  {
    countComponent(COMPONENT_Cb);
    countComponent(COMPONENT_Cr);
  }
  // The index needs more levels than the threshold: two are enough in an intra slice, three are
  // needed elsewhere. With fewer, the function returns without reading or writing an index.
  const int threshold = slice->isIntra() ? 1 : 2;
  if (count <= threshold)
  {
    return;
  }
  if (!chromaTree)
  {
    decodeLumaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
  }
  else if (pcCU->getWidth(CHANNEL_TYPE_CHROMA, uiAbsPartIdx) >= 8 && pcCU->getHeight(CHANNEL_TYPE_CHROMA, uiAbsPartIdx) >= 8)
  {
    assert(pcCU->getSlice()->isIntra());
    m_pcEntropyDecoderIf->parseChromaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
  }
}
