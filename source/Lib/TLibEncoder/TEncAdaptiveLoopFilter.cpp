// TEncAdaptiveLoopFilter: the picture-level decision (luma designs, CU control, shapes,
// ALF off, chroma, stored sets), the chroma design, the rate-distortion measures, the
// restoration of unfiltered CUs and the encoder buffers.

#include <climits>
#include <cstring>

#include "TEncAdaptiveLoopFilter.h"
#include "TEncEntropy.h"

#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"

// Start cost of a picture decision, close to the largest double, so that a real cost compares
// below it.
const double TEncAdaptiveLoopFilter::NO_COST = 1.7e308;

TEncAdaptiveLoopFilter::TEncAdaptiveLoopFilter() {}

TEncAdaptiveLoopFilter::~TEncAdaptiveLoopFilter()
{
  releaseEncoderBuffers();
}

void TEncAdaptiveLoopFilter::copyPlane(const TComPicYuv* src, TComPicYuv* dst, ComponentID c)
{
  // One memcpy covers the rows together with their margins, which works only with equal strides.
  // The row count comes from src alone, so dst must have the same height and margins.
  assert(src->getStride(c) == dst->getStride(c));
  const size_t samples = size_t(src->getStride(c)) * src->getPlaneHeightWithMargin(c);
  std::memcpy(dst->getPlaneBuffer(c), src->getPlaneBuffer(c), samples * sizeof(Pel));
}

// Binds the encoder side to one picture and must run before processPicture, which asserts on
// m_buffersAllocated. The base class must already be set up for the same picture size: the size is
// asserted against its members, and its m_pcTempPicYuv supplies the stride of the fixed-filter
// planes.
void TEncAdaptiveLoopFilter::allocateEncoderBuffers(TComPic* pic, TEncEntropy* entropyCoder)
{
  // Comes before m_pcPic is replaced, because the CU flag backups of the previous picture are
  // freed through the old pointer.
  releaseEncoderBuffers();
  m_pcPic = pic;
  m_pcEntropyCoder = m_pcCostEntropyCoder = entropyCoder;
  const TComSlice* slice = pic->getSlice(0);
  m_iSliceType = int(slice->getSliceType());
  m_bPicReferenced = slice->isReferenced();
  m_uiNumPartitions = pic->getNumPartitionsInCtu();
  allocateCuFlagBackups();

  const TComPicYuv* rec = pic->getPicYuvRec();
  m_iEncPicWidth = rec->getWidth(COMPONENT_Y);
  m_iEncPicHeight = rec->getHeight(COMPONENT_Y);
  assert(m_iEncPicWidth == m_picWidth && m_iEncPicHeight == m_picHeight);
  m_pcWorkPicture = new TComPicYuv;
  m_pcWorkPicture->create(m_iEncPicWidth, m_iEncPicHeight, rec->getChromaFormat(), uint32_t(m_maxCuWidth),
                          uint32_t(m_maxCuHeight), uint32_t(m_maxCuDepth), true);
  m_pcBestPicture = pic->getPicYuvWork();

  m_pcBestParams = AlfPictureParams();
  m_pcTrialParams = AlfPictureParams();
  m_pcMergeParams = AlfPictureParams();
  allocateAlfParams(&m_pcBestParams);
  allocateAlfParams(&m_pcTrialParams);
  allocateAlfParams(&m_pcMergeParams);

  initMatrix4D_double(&m_statMatrix, ALF_NUM_SHAPES, ALF_NUM_CLASSES, ALF_NUM_POSITIONS, ALF_NUM_POSITIONS);
  initMatrix3D_double(&m_statVector, ALF_NUM_SHAPES, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_codedCoeff, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_cuOnMap, m_iEncPicHeight, m_iEncPicWidth);
  initMatrix_int(&m_cuOnMapSaved, m_iEncPicHeight, m_iEncPicWidth);
  initMatrix3D_double(&m_workMatrix, ALF_NUM_CLASSES, ALF_NUM_POSITIONS, ALF_NUM_POSITIONS);
  initMatrix_double(&m_adjustedVector, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_double(&m_savedAdjustedVector, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix3D_double(&m_mergeMatrix, ALF_NUM_CLASSES, ALF_NUM_POSITIONS, ALF_NUM_POSITIONS);
  initMatrix_double(&m_mergeVector, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_double(&m_groupMatrix, ALF_NUM_POSITIONS, ALF_NUM_POSITIONS);
  m_fixedStride = m_pcTempPicYuv->getStride(COMPONENT_Y);
  m_fixedFilteredImage.assign(size_t(m_fixedStride) * m_iEncPicHeight, 0);
  m_fixedScratch.assign(size_t(m_fixedStride) * m_iEncPicHeight, 0);
  m_buffersAllocated = true;
}

// Called from the destructor and at the start of each allocation, so a call with nothing allocated
// returns at once. The picture bound earlier must still exist, since its CTUs are visited to free
// their flag backups. Pointers are nulled afterwards; the picture and the best-picture buffer are
// only forgotten, as they belong to others.
void TEncAdaptiveLoopFilter::releaseEncoderBuffers()
{
  if (!m_buffersAllocated)
  {
    return;
  }
  releaseCuFlagBackups();
  if (m_pcWorkPicture != nullptr)
  {
    m_pcWorkPicture->destroy();
    delete m_pcWorkPicture;
    m_pcWorkPicture = nullptr;
  }
  releaseAlfParams(&m_pcBestParams);
  releaseAlfParams(&m_pcTrialParams);
  releaseAlfParams(&m_pcMergeParams);
  destroyMatrix4D_double(m_statMatrix, ALF_NUM_SHAPES, ALF_NUM_CLASSES);
  destroyMatrix3D_double(m_statVector, ALF_NUM_SHAPES);
  destroyMatrix_int(m_codedCoeff);
  destroyMatrix_int(m_cuOnMap);
  destroyMatrix_int(m_cuOnMapSaved);
  destroyMatrix3D_double(m_workMatrix, ALF_NUM_CLASSES);
  destroyMatrix_double(m_adjustedVector);
  destroyMatrix_double(m_savedAdjustedVector);
  destroyMatrix3D_double(m_mergeMatrix, ALF_NUM_CLASSES);
  destroyMatrix_double(m_mergeVector);
  destroyMatrix_double(m_groupMatrix);
  m_statMatrix = nullptr;
  m_statVector = nullptr;
  m_codedCoeff = nullptr;
  m_cuOnMap = m_cuOnMapSaved = nullptr;
  m_workMatrix = m_mergeMatrix = nullptr;
  m_adjustedVector = m_savedAdjustedVector = m_mergeVector = m_groupMatrix = nullptr;
  m_fixedFilteredImage.clear();
  m_fixedScratch.clear();
  m_pcPic = nullptr;
  m_pcBestPicture = nullptr;
  m_buffersAllocated = false;
}

// Luma is searched first, with bits, dist and cost carried by reference from the filter design
// through CU control to the shapes. The result is then compared with no filtering, chroma is
// decided if luma stays on, and finally the stored sets compete with that outcome. Afterwards rec
// holds the samples of the choice, and out its record.
AlfPictureDecision TEncAdaptiveLoopFilter::processPicture(AlfPictureParams* out, double lambdaLuma,
                                                          double lambdaChroma, AlfPictureParams* storedSets,
                                                          int numWritten)
{
  assert(m_buffersAllocated);
  TComSlice* slice = m_pcPic->getSlice(0);
  TEncEntropyIf* coder = m_pcEntropyCoder->getEntropyCoder();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  clearAlfParams(&m_pcBestParams);
  clearAlfParams(&m_pcTrialParams);
  initFixedFilters();
  m_dLambda = lambdaLuma;
  m_dLambdaChroma = lambdaChroma;

  TComPicYuv* org = m_pcPic->getPicYuvOrg();
  TComPicYuv* rec = m_pcPic->getPicYuvRec();
  // The unfiltered picture is saved before anything writes to rec: the designs read from this
  // copy, and rejected results are undone from it. The padding gives filter taps near the picture
  // edge samples to read.
  rec->copyTo(m_pcTempPicYuv, MAX_NUM_COMPONENT, true);
  m_pcTempPicYuv->setBorderExtension(false);
  m_pcTempPicYuv->padBorders(ALF_PADDING);
  copyLuma(rec, m_pcWorkPicture);

  uint64_t bits = NO_RESULT;
  uint64_t dist = NO_RESULT;
  double cost = NO_COST;
  const uint64_t distOff = planeSsd(org, rec, COMPONENT_Y);
  // Switching ALF off costs one bit, the same rate that xAlfParamBits returns for a null record.
  const double costOff = m_dLambda * 1 + double(distOff);

  m_pcBestParams.alf_flag = 0;
  m_pcBestParams.cu_control_flag = 0;
  m_numClasses = m_numFilterRows = ALF_NUM_CLASSES;
  m_pcTrialParams.alf_flag = 1;
  // The search opens with the 9-tap shape and its full coefficient count; xSearchFilterShape comes
  // later, once CU control is settled.
  m_pcTrialParams.tap = m_pcTrialParams.tap_v = 9;
  m_pcTrialParams.num_coeff = ALF_NUM_POSITIONS;
  m_pcTrialParams.chroma_idc = 0;
  m_pcTrialParams.cu_control_flag = 0;
  m_bestControlDepth = 0;

  xDesignLumaFilters(org, m_pcTempPicYuv, rec, bits, dist, cost, slice);
  if (m_iSliceType != I_SLICE)
  {
    xSearchCuControl(org, m_pcTempPicYuv, rec, bits, dist, cost, slice);
  }
  else
  {
    coder->setAlfCtrl(0);
    coder->setAlfCtrlDepth(0);
  }
  xSearchFilterShape(org, m_pcTempPicYuv, rec, bits, dist, cost, slice);

  AlfPictureDecision decision;
  uint64_t rateOn = 0;
  uint64_t distOn = 0;
  double costOn = 0;
  // Rate and distortion are measured anew from the best record and the samples now in rec, not
  // taken from the running values. A tie goes to off: with lambda 50 and distOff 10000, costOff is
  // 10050, so a filter with distortion 6000 wins at 80 bits (10000) but loses at 81 (10050).
  xParamsRdCost(org, rec, &m_pcBestParams, rateOn, distOn, costOn, slice);
  if (costOff <= costOn)
  {
    m_pcBestParams.alf_flag = 0;
    m_pcBestParams.cu_control_flag = 0;
    coder->setAlfCtrl(0);
    coder->setAlfCtrlDepth(0);
    copyLuma(m_pcTempPicYuv, rec);
    decision.distortion = distOff;
    decision.bits = 1;
  }
  else
  {
    m_pcBestParams.alf_flag = 1;
    // Chroma is tried only when luma filtering is on. The luma rate serves as the base rate of the
    // comparison.
    decideChroma(rateOn, org, m_pcTempPicYuv, rec, slice);
    decision.distortion = distOn;
    decision.bits = rateOn;
  }
  copyAlfParams(out, &m_pcBestParams);
  // The depth is read from the entropy coder's state, so nothing may change that state between the
  // searches and this point.
  if (out->cu_control_flag)
  {
    out->cu_control_depth = coder->getAlfCtrlDepth();
  }

  // Pictures of temporal layer 5 or more are never stored, so they reuse nothing.
  const bool storeUsable = storedSets != nullptr && m_iSliceType != I_SLICE && numWritten > 0 &&
                           slice->getTLayer() < uint32_t(ALF_STORE_LAYERS);
  if (storeUsable && m_pcBestParams.alf_flag)
  {
    // The stored sets compete with the decision so far, whose cost is the on-cost.
    cost = costOn;
    bits = rateOn;
    dist = distOn;
  }
  else if (storeUsable)
  {
    cost = costOff;
    bits = 1;
    dist = distOff;
  }
  if (storeUsable)
  {
    // The trials below overwrite rec, so the decision so far is parked in m_pcBestPicture, which
    // is copied back into rec after the loop.
    rec->copyTo(m_pcBestPicture, MAX_NUM_COMPONENT, true);
    // numWritten counts the sets written since the last reset and can exceed the size of the
    // store, hence the cap.
    const int entries = std::min(numWritten, ALF_STORE_ENTRIES);
    for (int i = 0; i < entries; i++)
    {
      // Each trial starts again from the unfiltered samples, not from the output of the entry
      // tried before.
      m_pcTempPicYuv->copyTo(rec, MAX_NUM_COMPONENT, true);
      AlfPictureParams stored = storedSets[i];  // shallow: the store keeps its arrays
      // bits, dist and cost go in as the values to beat and come back as the winner's, so a later
      // entry competes with the best earlier one, and the decision can be taken from them
      // directly.
      if (xTryStoredParams(&stored, org, m_pcTempPicYuv, rec, bits, dist, cost, i, slice))
      {
        out->temproalPredFlag = false;
        copyAlfParams(out, &m_pcBestParams);
        out->temproalPredFlag = true;
        out->prev_idx = i;
        if (m_pcBestParams.cu_control_flag)
        {
          out->cu_control_depth = m_pcBestParams.cu_control_depth;
        }
        decision.distortion = dist;
        decision.bits = bits;
      }
    }
    m_pcBestPicture->copyTo(rec, MAX_NUM_COMPONENT, true);
  }
  decision.controlDepth = out->cu_control_flag ? coder->getAlfCtrlDepth() : 0;
  return decision;
}

// Compares chroma off with a filter designed from the original, and leaves the cheaper result in
// rec and m_pcBestParams. In chroma_idc, 2 stands for Cb and 1 for Cr, so 3 enables both. B
// pictures that are not referenced skip chroma as well.
void TEncAdaptiveLoopFilter::decideChroma(uint64_t lumaRate, TComPicYuv* org, TComPicYuv* unfiltered,
                                          TComPicYuv* rec, TComSlice* slice)
{
  // 4:0:0 has no chroma to design; chroma_idc stays 0.
  if (rec->getChromaFormat() == CHROMA_400 || (m_iSliceType == B_SLICE && !m_bPicReferenced))
  {
    return;
  }
  m_pcTrialParams.temproalPredFlag = false;
  copyAlfParams(&m_pcTrialParams, &m_pcBestParams);
  uint64_t rate = lumaRate;
  uint64_t dist = 0;
  double costOff = 0;
  // The off-cost has to be taken now, because the design below overwrites the chroma planes of
  // rec.
  xChromaRdCost(org, rec, &m_pcTrialParams, rate, dist, costOff, slice);

  m_pcTrialParams.chroma_idc = 3;
  m_pcTrialParams.tap_chroma = 5;
  m_pcTrialParams.num_coeff_chroma = 7;
  xDesignAndFilterChroma(org, unfiltered, rec);
  // Each plane is judged alone by distortion, and an equal distortion counts as no gain. If only
  // Cb improves, chromaIdc is 2 * 1 + 0 = 2; if only Cr does, it is 1.
  const bool cbGains = planeSsd(org, rec, COMPONENT_Cb) < planeSsd(org, unfiltered, COMPONENT_Cb);
  const bool crGains = planeSsd(org, rec, COMPONENT_Cr) < planeSsd(org, unfiltered, COMPONENT_Cr);
  const int chromaIdc = 2 * (cbGains ? 1 : 0) + (crGains ? 1 : 0);
  if (chromaIdc == 0)
  {
    m_pcBestParams.chroma_idc = 0;
    copyPlane(unfiltered, rec, COMPONENT_Cb);
    copyPlane(unfiltered, rec, COMPONENT_Cr);
    return;
  }
  if (chromaIdc != 3)
  {
    // One plane gains: the filter is designed again from that plane alone.
    m_pcTrialParams.chroma_idc = chromaIdc;
    // This call also puts the plane that did not gain back to its unfiltered samples, so the
    // distortion measured next matches the new chroma_idc.
    xDesignAndFilterChroma(org, unfiltered, rec);
  }
  rate = lumaRate;
  double costOn = 0;
  xChromaRdCost(org, rec, &m_pcTrialParams, rate, dist, costOn, slice);
  // Here the rate counts too, so planes that gained in distortion can still be rejected; equal
  // costs leave chroma off.
  if (costOff > costOn)
  {
    copyAlfParams(&m_pcBestParams, &m_pcTrialParams);
  }
  else
  {
    m_pcBestParams.chroma_idc = 0;
    // Only planes named in chromaIdc still hold filtered samples; the other one was already
    // restored by the second design.
    if ((chromaIdc & 2) != 0)
    {
      copyPlane(unfiltered, rec, COMPONENT_Cb);
    }
    if ((chromaIdc & 1) != 0)
    {
      copyPlane(unfiltered, rec, COMPONENT_Cr);
    }
  }
}

// Works on the trial record only; the caller decides whether it becomes the best one. The
// chroma_idc, tap and coefficient count must be set beforehand.
void TEncAdaptiveLoopFilter::xDesignAndFilterChroma(TComPicYuv* org, TComPicYuv* unfiltered, TComPicYuv* rec)
{
  AlfPictureParams* p = &m_pcTrialParams;
  if (p->chroma_idc == 0)
  {
    return;
  }
  xCollectChromaStatistics(org, unfiltered, p->tap_chroma, p->chroma_idc);
  const int shape = shapeOfTap(p->tap_chroma);
  const int n = s_shapeNumCoeff[shape];
  double coeff[ALF_MAX_NUM_COEF];
  int quantised[ALF_MAX_NUM_COEF];
  // The enabled chroma planes share a single filter, which is solved from class slot 0 of the
  // statistics.
  xSearchQuantizedCoeffs(coeff, quantised, m_statMatrix[shape][0], m_statVector[shape][0], n, coeffWeights(shape),
                         true);
  for (int i = 0; i < n; i++)
  {
    p->coeff_chroma[i] = p->coeff_chroma_final[i] = quantised[i];
  }
  prepareFiltering(p);
  for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
  {
    const ComponentID comp = ComponentID(c);
    const bool enabled = c == COMPONENT_Cb ? (p->chroma_idc & 2) != 0 : (p->chroma_idc & 1) != 0;
    if (enabled)
    {
      filterPlane(rec->getPlaneOrigin(comp), unfiltered->getPlaneOrigin(comp), p, rec->getHeight(comp),
                  rec->getWidth(comp), rec->getStride(comp), c);
    }
    else
    {
      // A disabled plane may still carry the output of an earlier trial, so it is overwritten
      // rather than skipped.
      copyPlane(unfiltered, rec, comp);
    }
  }
}

uint64_t TEncAdaptiveLoopFilter::planeSsd(const Pel* a, const Pel* b, int width, int height, int stride) const
{
  // The shift is applied to each squared difference before summing, so small errors vanish at
  // higher bit depths. With an increment of 2 the shift is 4: a difference of 6 gives 36 >> 4 = 2,
  // and a difference of 3 gives 9 >> 4 = 0.
  const int shift = 2 * m_nBitIncrement;
  uint64_t sum = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int64_t d = int64_t(a[y * stride + x]) - b[y * stride + x];
      sum += uint64_t(d * d) >> shift;
    }
  }
  return sum;
}

// The origins lie inside the margins, so only picture samples count; one stride serves both
// planes, which is why they must agree.
uint64_t TEncAdaptiveLoopFilter::planeSsd(const TComPicYuv* a, const TComPicYuv* b, ComponentID c) const
{
  assert(a->getStride(c) == b->getStride(c));
  return planeSsd(a->getPlaneOrigin(c), b->getPlaneOrigin(c), a->getWidth(c), a->getHeight(c), a->getStride(c));
}

uint64_t TEncAdaptiveLoopFilter::xAlfParamBits(AlfPictureParams* params, TComSlice* slice)
{
  if (params == nullptr)
  {
    return 1;
  }
  uint32_t rate = 0;
  m_pcEntropyCoder->estimateAlfParamBits(params, m_pcPic->getPicSym()->getSPS().getMaxTotalCUDepth(), rate, slice);
  return rate;
}

// For callers that already know the distortion: it is taken as given, whereas xParamsRdCost
// measures it from the two pictures.
void TEncAdaptiveLoopFilter::xCalcParamsRdCost(AlfPictureParams* params, uint64_t& rate, uint64_t dist,
                                               double& cost, TComSlice* slice)
{
  rate = xAlfParamBits(params, slice);
  cost = double(rate) * m_dLambda + double(dist);
}

void TEncAdaptiveLoopFilter::xParamsRdCost(TComPicYuv* org, TComPicYuv* rec, AlfPictureParams* params,
                                           uint64_t& rate, uint64_t& dist, double& cost, TComSlice* slice)
{
  rate = xAlfParamBits(params, slice);
  dist = planeSsd(org, rec, COMPONENT_Y);
  cost = double(rate) * m_dLambda + double(dist);
}

// rate is both input and output. With chroma off or a null record it keeps the caller's value, so
// it must be set before the call; otherwise the bits of the whole record replace it. The cost uses
// the chroma lambda.
void TEncAdaptiveLoopFilter::xChromaRdCost(TComPicYuv* org, TComPicYuv* rec, AlfPictureParams* params,
                                           uint64_t& rate, uint64_t& dist, double& cost, TComSlice* slice)
{
  if (params != nullptr && params->chroma_idc != 0)
  {
    rate = xAlfParamBits(params, slice);
  }
  dist = planeSsd(org, rec, COMPONENT_Cb) + planeSsd(org, rec, COMPONENT_Cr);
  cost = double(rate) * m_dLambdaChroma + double(dist);
}

// Undoes luma filtering where a CU's flag is 0, after the picture has been filtered as a whole.
// The flags must be final for this trial before the call.
void TEncAdaptiveLoopFilter::restoreUnfilteredCus(TComPicYuv* unfiltered, TComPicYuv* rec)
{
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    restoreUnfilteredCu(m_pcPic->getCtu(addr), unfiltered, rec);
  }
}

void TEncAdaptiveLoopFilter::restoreUnfilteredCu(TComDataCU* ctu, TComPicYuv* unfiltered, TComPicYuv* rec)
{
  const int stride = rec->getStride(COMPONENT_Y);
  const Pel* src = unfiltered->getPlaneOrigin(COMPONENT_Y);
  Pel* dst = rec->getPlaneOrigin(COMPONENT_Y);
  // The flag is constant over a controlled block, so the coded leaves serve at any depth.
  visitCuFlagLeaves(ctu, INT_MAX, [&](uint32_t partIdx, uint32_t, int x, int y, int endX, int endY) {
    if (ctu->getAlfCtrlFlag(partIdx) != 0)
    {
      return;
    }
    // The end coordinates are exclusive: x = 16 and endX = 24 copy 8 samples per row. The stride
    // of rec addresses both pictures, so they must share one layout.
    for (int row = y; row < endY; row++)
    {
      std::memcpy(dst + row * stride + x, src + row * stride + x, sizeof(Pel) * size_t(endX - x));
    }
  });
}

// The backups live in the CTUs and must exist before saveCuFlags or restoreCuFlags is used.
// m_pcPic has to be set already.
void TEncAdaptiveLoopFilter::allocateCuFlagBackups()
{
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    m_pcPic->getCtu(addr)->createAlfFlagBackup();
  }
}

void TEncAdaptiveLoopFilter::releaseCuFlagBackups()
{
  if (m_pcPic == nullptr)
  {
    return;
  }
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    m_pcPic->getCtu(addr)->destroyAlfFlagBackup();
  }
}

// Together with restoreCuFlags this lets a search overwrite the CU flags of the whole picture and
// then return to the saved ones.
void TEncAdaptiveLoopFilter::saveCuFlags()
{
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    m_pcPic->getCtu(addr)->saveAlfFlags();
  }
}

void TEncAdaptiveLoopFilter::restoreCuFlags()
{
  for (uint32_t addr = 0; addr < m_pcPic->getNumberOfCtusInFrame(); addr++)
  {
    m_pcPic->getCtu(addr)->restoreAlfFlags();
  }
}

// Fills the floating-point bank from the integer tables. Rows are grouped by class: with 16
// candidates per class, row 35 is candidate 3 of class 2.
void TEncAdaptiveLoopFilter::initFixedFilters()
{
  for (int f = 0; f < ALF_NUM_CLASSES * ALF_NUM_FIXED_FILTERS; f++)
  {
    const int* filter = fixedFilter(f / ALF_NUM_FIXED_FILTERS, f % ALF_NUM_FIXED_FILTERS);
    for (int j = 0; j < ALF_MAX_NUM_COEF; j++)
    {
      // The factor is 1/512, so an integer coefficient of 512 becomes 1.0 and 128 becomes 0.25.
      m_fixedFilterBank[f][j] = filter[j] * 0.001953125;
    }
  }
  // The extra row after the filters of all classes has only its last coefficient, the centre, set
  // to 1, so filtering with it returns the sample unchanged.
  double* identity = m_fixedFilterBank[ALF_NUM_CLASSES * ALF_NUM_FIXED_FILTERS];
  std::fill(identity, identity + ALF_MAX_NUM_COEF, 0.0);
  identity[ALF_MAX_NUM_COEF - 1] = 1.0;
}
