// FRUC motion derivation: the templates and the two matching costs, the candidate lists
// of the CU and of its sub-blocks, the CU-level bilateral and template searches with the
// stored template result, the sub-block stage and the AMVP candidate. Encoder and
// decoder run the same searches, so every order, pruning step and tie-break here decides
// decoded motion. Vectors are in 1/16 luma sample; partition indices are relative to
// the CU.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"
#include "TComRdCostKernels.h"
#include "TComYuvKernels.h"

namespace
{
// Four samples is the depth of both templates: a 16x8 block gets a 16x4 strip above and a 4x8
// strip to its left.
const int TEMPLATE_THICKNESS = 4;                  // rows above, columns left, in luma samples
// Comes to 64. Adding -64 to the vertical component of a block's vector makes the prediction start
// four rows higher, on the strip above the block; the horizontal component does the same for the
// left strip.
const int TEMPLATE_OFFSET = 16 * TEMPLATE_THICKNESS;  // the template displacement in 1/16 sample
const int ABOVE = 0;
const int LEFT = 1;
const int MIN_UNIT = 4;  // side of a minimum partition in luma samples

// Template mode 2 prefers bi-prediction when 2 biCost <= 5 min(c0, c1).
const uint32_t FRUC_BI_COST_FACTOR = 2;
// The bi-prediction cost is measured against a doubled target, so it runs at twice the scale of a
// single-list cost. A ratio of 5/2 instead of 2 therefore lets bi-prediction win even when its
// averaged error is up to a quarter larger.
const uint32_t FRUC_UNI_COST_FACTOR = 5;

// Compares vector and reference index but not the list, so callers must compare entries of the
// same list.
bool sameMotion(const MvRefPair& a, const MvRefPair& b)
{
  return a.getMv() == b.getMv() && a.getRefIdx() == b.getRefIdx();
}

// The partition of the luma sample (x, y) of the CU, in its index space.
uint32_t cuPartAt(const TComDataCU* cu, uint32_t partIdx, uint32_t x, uint32_t y)
{
  const CuPartitionLayout layout = cu->getPartitionLayout();
  // Goes through raster order because z-order indices cannot be stepped by rows and columns. For x
  // = 12, y = 8 it moves two unit rows down and three units right of partIdx, then converts back.
  return layout.partOfRaster(layout.rasterOfPart(partIdx) + (y / MIN_UNIT) * layout.unitsPerCtuRow + x / MIN_UNIT);
}

// z-order index in the CTU of a partition of the CU. A trial CU numbers its partitions as
// if it sat at the CTU origin, so its index is added by raster position: the plain sum of
// z-order indices is wrong for a CU off the grid of its own size (the centre part of a
// triple split) and can point past the CTU.
uint32_t absolutePart(const TComDataCU* cu, uint32_t partIdx)
{
  return cu->addZorderIdx(cu->getZorderIdxInCtu(), partIdx);
}

// A neighbour record that lies in an earlier CU: an earlier CTU, or an earlier z-order
// start in the same CTU.
bool isEarlierRecord(const TComDataCU* record, const TComDataCU* cu)
{
  // A block inside the CU can have the CU itself as its neighbour. Those samples are not
  // reconstructed yet, so they cannot serve as a template.
  if (record == nullptr || record == cu)
  {
    return false;
  }
  if (record->getCtuRsAddr() != cu->getCtuRsAddr())
  {
    return record->getCtuRsAddr() < cu->getCtuRsAddr();
  }
  // The comparison is strict, so a different record object that starts at the CU's own position is
  // rejected too.
  return record->getZorderIdxInCtu() < cu->getZorderIdxInCtu();
}

// The index is not checked here. Callers rely on the candidate lists, which admit entries with a
// reference index of zero or more.
const TComPicYuv* frucReference(const TComDataCU* cu, RefPicList list, int refIdx)
{
  return cu->getSlice()->getRefPic(list, refIdx)->getPicYuvRec();
}
}  // namespace

// Static, so one result is shared by every TComPrediction object. deriveFrucTemplateMotion fills
// it with the answer for the opposite template mode, and deriveFrucMergeMotion can take it for
// mode 3 instead of searching again.
MvRefPair TComPrediction::s_frucStoredTemplateResult[NUM_REF_PIC_LIST_01];
// Set when a template search succeeds and cleared when the result is taken, so one search serves
// at most one reuse.
bool TComPrediction::s_frucStoredTemplateValid = false;

// With single-list costs 100 and 140 the limit is 5 * 100 = 500, so a biCost of 250 still passes
// and 251 does not.
bool TComPrediction::isFrucBiPredictionGood(uint32_t biCost, uint32_t cost0, uint32_t cost1)
{
  return FRUC_BI_COST_FACTOR * biCost <= FRUC_UNI_COST_FACTOR * std::min(cost0, cost1);
}

// A template search that fails leaves the previous stored result and its flag untouched. Callers
// that reuse results must therefore reset between CUs, or motion of an earlier CU could be taken
// for the current one.
void TComPrediction::resetFrucStoredTemplateResult()
{
  for (MvRefPair& m : s_frucStoredTemplateResult)
  {
    m = MvRefPair();
  }
  s_frucStoredTemplateValid = false;
}

void TComPrediction::predictFrucLuma(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx,
                                     MotionVector mv, uint32_t width, uint32_t height, Pel* dst, int dstStride)
{
  // The vector is a by-value copy, so clipping does not reach the caller's candidate. It has to
  // come first, because both the sample position and the fractions below are taken from the
  // clipped vector.
  cu->clipMvToPicture(mv);
  const TComSPS* sps = cu->getSlice()->getSPS();
  // Keeps the low four bits, the 1/16 fraction. A component of 37 is two samples and 5/16; -5
  // gives 11, which is one sample back plus 11/16.
  const int fractionMask = 15;
  interpolateBlock(COMPONENT_Y, referenceSamples(refPic, COMPONENT_Y, cu, partIdx, mv),
                   refPic->getStride(COMPONENT_Y), dst, dstStride, int(width), int(height), mv.getHor() & fractionMask,
                   mv.getVer() & fractionMask, true, cu->getPic()->getChromaFormat(),
                   sps->getBitDepth(CHANNEL_TYPE_LUMA), sps->getFRUCRefineFilter());
}

uint32_t TComPrediction::frucSad(const TComDataCU* cu, bool meanRemoved, const Pel* org, int orgStride,
                                 const Pel* cand, int candStride, uint32_t width, uint32_t height,
                                 const int* orgSum)
{
  DistortionParams params;
  params.pOrgBlock = org;
  params.iOrgStride = orgStride;
  params.pCandBlock = cand;
  params.iCandStride = candStride;
  params.iBitDepth = cu->getSlice()->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
  params.bMeanRemoved = meanRemoved;
  // A caller that already knows the sum of the org block passes it, and the mean-removed measure
  // is told so through the mode. With a null orgSum the mode is 0 and the sum field is just a
  // filler.
  params.iMeanMode = orgSum != nullptr ? 1 : 0;
  params.iOrgSum = orgSum != nullptr ? *orgSum : 0;
  m_templateRdCost.setSizeDistParams(int(width), int(height), DIST_SAD, params);
  // Clamped while still in the wide Distortion type, so a large sum saturates at FRUC_COST_INVALID
  // instead of wrapping to a small, attractive cost.
  return uint32_t(std::min<Distortion>(params.pfnDistortion(&params), FRUC_COST_INVALID));
}

TComPrediction::FrucCostKey TComPrediction::frucCostKey(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                                        uint32_t height, bool bilateral, RefPicList list,
                                                        const MvRefPair& candidate)
{
  // Positions and sizes fit 16 bits, partitions of a CTU 16 bits, a reference index 8.
  FrucCostKey key;
  // The placement word says where the block lies: CU position, CU size and partition. It is kept
  // apart from the search word because buildFrucCandidateList uses it alone to recognise a merge
  // list it has already built.
  key.placement = uint64_t(cu->getCUPelX() & 0xFFFF) | (uint64_t(cu->getCUPelY() & 0xFFFF) << 16)
                  | (uint64_t(cu->getWidth(0)) << 32) | (uint64_t(cu->getHeight(0)) << 40)
                  | (uint64_t(partIdx & 0xFFFF) << 48);
  const MotionVector mv = candidate.getMv();
  // Bits 0-31 hold the vector, 32-55 the block size, 56-60 the reference index, 61 the list and 62
  // the kind of matching. Mean removal is not part of the key; it selects the slot in the entry's
  // sad array.
  key.search = uint64_t(uint16_t(mv.getHor())) | (uint64_t(uint16_t(mv.getVer())) << 16)
               | (uint64_t(width & 0xFFF) << 32) | (uint64_t(height & 0xFFF) << 44)
               | (uint64_t(uint8_t(candidate.getRefIdx()) & 0x1F) << 56) | (uint64_t(list) << 61)
               | (uint64_t(bilateral ? 1 : 0) << 62);
  // A negative reference index passes this check. The merge-list lookup depends on that, since it
  // builds a key from an empty candidate and reads just the placement.
  assert(width <= 0xFFF && height <= 0xFFF && partIdx <= 0xFFFF && candidate.getRefIdx() < 32);
  return key;
}

uint64_t TComPrediction::frucStamp(const TComDataCU* cu)
{
  // Epoch 0 turns reuse off: frucCostEntry then returns null and the merge list is rebuilt on each
  // call.
  if (m_neighbourhoodEpoch == 0)
  {
    return 0;
  }
  const int poc = cu->getSlice()->getPOC();
  // The POC is compared as well as the picture pointer, because the same picture object can come
  // back holding another picture.
  if (m_frucCostStamp == 0 || m_frucCostEpoch != m_neighbourhoodEpoch || m_frucCostPic != cu->getPic()
      || m_frucCostPoc != poc)
  {
    // Raising the stamp outdates the stored costs and the merge list in one step, without walking
    // the table: an entry counts only while its stamp equals the current one.
    m_frucCostStamp++;
    m_frucCostEpoch = m_neighbourhoodEpoch;
    m_frucCostPic = cu->getPic();
    m_frucCostPoc = poc;
  }
  return m_frucCostStamp;
}

// Looks up a direct-mapped table with one entry per slot. A key that lands on an occupied slot
// evicts the old entry, which costs a recomputation but cannot change a result. The caller tells a
// hit from a fresh entry by FRUC_SAD_UNKNOWN in the slot it needs.
TComPrediction::FrucCostEntry* TComPrediction::frucCostEntry(const TComDataCU* cu, const FrucCostKey& key)
{
  // This call also brings m_frucCostStamp up to date, so it must come before the comparison with
  // e.stamp below.
  if (frucStamp(cu) == 0)
  {
    return nullptr;
  }
  if (m_frucCosts.empty())
  {
    m_frucCosts.resize(FRUC_COST_ENTRIES);
  }
  const uint64_t hash = (key.placement * 0x9E3779B97F4A7C15ull) ^ (key.search * 0xC2B2AE3D27D4EB4Full);
  // The shift keeps the top 11 bits of the hash, 0 to 2047. Masking with the count minus one acts
  // as a modulo only when the number of entries is a power of two.
  FrucCostEntry& e = m_frucCosts[size_t(hash >> 53) & (FRUC_COST_ENTRIES - 1)];
  // Different keys can share a slot, so both key words are compared in full; trusting the hash
  // alone could return the cost of another vector.
  if (e.stamp != m_frucCostStamp || e.key.placement != key.placement || e.key.search != key.search)
  {
    e.stamp = m_frucCostStamp;
    e.key = key;
    // Both slots are emptied together, as a value left from the old key would otherwise look like
    // a measured one. Slot 0 is the plain SAD and slot 1 the mean-removed one.
    e.sad[0] = FRUC_SAD_UNKNOWN;
    e.sad[1] = FRUC_SAD_UNKNOWN;
  }
  return &e;
}

// Must run for a block before its template costs are computed, since the templates, their sums and
// the availability flags live in members that computeFrucTemplateCost reads. Returns false when
// neither side exists, and callers then give up on template matching for that block.
bool TComPrediction::prepareFrucTemplate(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height)
{
  // Ends the state left by updateFrucTemplatesForSecondList; without this the new block's costs
  // would bypass the cost table and the sums prepared below.
  m_frucTemplateForSecondList = false;
  const uint32_t abs = absolutePart(cu, partIdx);
  uint32_t idx = 0;
  // The neighbour's own partition index, returned in idx, is not needed here: what matters is
  // whether the record precedes the CU.
  m_frucTemplateAvailable[ABOVE] = isEarlierRecord(cu->getAboveNeighbour(idx, abs), cu);
  m_frucTemplateAvailable[LEFT] = isEarlierRecord(cu->getLeftNeighbour(idx, abs), cu);
  if (!m_frucTemplateAvailable[ABOVE] && !m_frucTemplateAvailable[LEFT])
  {
    return false;
  }
  const TComPicYuv* rec = cu->getPic()->getPicYuvRec();
  const RdCostKernels& k = rdCostKernelsForBitDepth(cu->getSlice()->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA));
  for (int side = ABOVE; side <= LEFT; side++)
  {
    if (!m_frucTemplateAvailable[side])
    {
      continue;
    }
    const uint32_t w = side == ABOVE ? width : TEMPLATE_THICKNESS;
    const uint32_t h = side == ABOVE ? TEMPLATE_THICKNESS : height;
    const MotionVector offset = side == ABOVE ? MotionVector(0, -TEMPLATE_OFFSET) : MotionVector(-TEMPLATE_OFFSET, 0);
    TComYuv& t = m_frucTemplate[side];
    // Fetches the templates from the current picture's own reconstruction. The displacement of 64
    // is a whole number of samples, so the fraction is zero.
    predictFrucLuma(cu, rec, partIdx, offset, w, h, t.getPlane(COMPONENT_Y), int(t.getWidth(COMPONENT_Y)));
    // The target stays the same for all candidates of the block, so its sum is taken once here
    // instead of in each mean-removed SAD.
    m_frucTemplateSum[side] = k.sumSamples(t.getPlane(COMPONENT_Y), int(t.getWidth(COMPONENT_Y)), int(w), int(h));
  }
  return true;
}

// Adds the SADs of the available sides to startCost, which carries the motion vector cost or zero.
// Each side is predicted with the candidate's vector shifted by the template offset, so it
// compares what the reference has around the matched block with what surrounds the current one.
uint32_t TComPrediction::computeFrucTemplateCost(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                                 uint32_t height, RefPicList list, const MvRefPair& candidate,
                                                 uint32_t startCost)
{
  // The templates of the second list's bi-prediction cost are not the block's own.
  const int meanRemoved = cu->getICFlag(partIdx) != 0 ? 1 : 0;
  // The key has no field that tells replaced templates from the block's own. Going through the
  // table here would return, or store, a cost for the wrong target.
  FrucCostEntry* entry = m_frucTemplateForSecondList
                           ? nullptr
                           : frucCostEntry(cu, frucCostKey(cu, partIdx, width, height, false, list, candidate));
  // The table holds the SAD without startCost, so one entry serves searches that weigh the vector
  // differently. A SAD of 300 gives 300 with start cost 0 and 312 with start cost 12.
  if (entry != nullptr && entry->sad[meanRemoved] != FRUC_SAD_UNKNOWN)
  {
    m_numFrucCostsReused++;
    return uint32_t(std::min<uint64_t>(uint64_t(startCost) + entry->sad[meanRemoved], FRUC_COST_INVALID));
  }
  // A slice with IC runs every trial of the node with IC off and on: the other pass
  // asks for the other measure of the same prediction.
  const bool both = entry != nullptr && cu->getSlice()->getApplyIC();
  const TComPicYuv* refPic = frucReference(cu, list, candidate.getRefIdx());
  const MotionVector mv = candidate.getMv();
  uint64_t sad[2] = { 0, 0 };
  for (int side = ABOVE; side <= LEFT; side++)
  {
    if (!m_frucTemplateAvailable[side])
    {
      continue;
    }
    const uint32_t w = side == ABOVE ? width : TEMPLATE_THICKNESS;
    const uint32_t h = side == ABOVE ? TEMPLATE_THICKNESS : height;
    const MotionVector displaced = side == ABOVE ? MotionVector(mv.getHor(), mv.getVer() - TEMPLATE_OFFSET)
                                                 : MotionVector(mv.getHor() - TEMPLATE_OFFSET, mv.getVer());
    TComYuv& pred = m_listPrediction[side];
    predictFrucLuma(cu, refPic, partIdx, displaced, w, h, pred.getPlane(COMPONENT_Y),
                    int(pred.getWidth(COMPONENT_Y)));
    const TComYuv& t = m_frucTemplate[side];
    for (int m = 0; m < 2; m++)
    {
      if (m == meanRemoved || both)
      {
        // After the second-list update the stored sums no longer describe the templates, so null
        // is passed and the sum is not taken as known.
        sad[m] += frucSad(cu, m != 0, t.getPlane(COMPONENT_Y), int(t.getWidth(COMPONENT_Y)),
                          pred.getPlane(COMPONENT_Y), int(pred.getWidth(COMPONENT_Y)), w, h,
                          m_frucTemplateForSecondList ? nullptr : &m_frucTemplateSum[side]);
      }
    }
  }
  if (entry != nullptr)
  {
    keepFrucSad(entry, meanRemoved, sad[meanRemoved]);
    if (both)
    {
      keepFrucSad(entry, 1 - meanRemoved, sad[1 - meanRemoved]);
    }
  }
  return uint32_t(std::min<uint64_t>(startCost + sad[meanRemoved], FRUC_COST_INVALID));
}

// Predicts the block from the candidate and from its mirror in the other list and compares the two
// predictions, so it needs no reconstructed neighbours. FRUC_COST_INVALID is returned when the
// candidate has no mirror.
uint32_t TComPrediction::computeFrucBilateralCost(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                                  uint32_t height, RefPicList list, const MvRefPair& candidate,
                                                  MvRefPair& mirrored, uint32_t startCost)
{
  // Derived into a local, so a failure leaves the caller's mirrored entry as it was. On success it
  // is handed out even if the cost comes from the table, because the caller stores the pair.
  MvRefPair mirror;
  if (!cu->deriveMirroredMv(list, candidate, mirror))
  {
    return FRUC_COST_INVALID;
  }
  mirrored = mirror;
  // The mirror follows from the candidate, so the candidate alone keys the cost.
  const int meanRemoved = cu->getICFlag(partIdx) != 0 ? 1 : 0;
  FrucCostEntry* entry = frucCostEntry(cu, frucCostKey(cu, partIdx, width, height, true, list, candidate));
  if (entry != nullptr && entry->sad[meanRemoved] != FRUC_SAD_UNKNOWN)
  {
    m_numFrucCostsReused++;
    return uint32_t(std::min<uint64_t>(uint64_t(startCost) + entry->sad[meanRemoved], FRUC_COST_INVALID));
  }
  const bool both = entry != nullptr && cu->getSlice()->getApplyIC();
  const RefPicList other = RefPicList(1 - list);
  // p0 holds the candidate's side and p1 the mirror's, whichever list the candidate belongs to.
  TComYuv& p0 = m_listPrediction[0];
  TComYuv& p1 = m_listPrediction[1];
  predictFrucLuma(cu, frucReference(cu, list, candidate.getRefIdx()), partIdx, candidate.getMv(), width, height,
                  p0.getPlane(COMPONENT_Y), int(p0.getWidth(COMPONENT_Y)));
  predictFrucLuma(cu, frucReference(cu, other, mirror.getRefIdx()), partIdx, mirror.getMv(), width, height,
                  p1.getPlane(COMPONENT_Y), int(p1.getWidth(COMPONENT_Y)));
  uint64_t sad[2] = { 0, 0 };
  for (int m = 0; m < 2; m++)
  {
    if (m == meanRemoved || both)
    {
      // No precomputed sum is passed: the first block is itself a prediction and changes with the
      // candidate.
      sad[m] = frucSad(cu, m != 0, p0.getPlane(COMPONENT_Y), int(p0.getWidth(COMPONENT_Y)),
                       p1.getPlane(COMPONENT_Y), int(p1.getWidth(COMPONENT_Y)), width, height);
    }
  }
  if (entry != nullptr)
  {
    keepFrucSad(entry, meanRemoved, sad[meanRemoved]);
    if (both)
    {
      keepFrucSad(entry, 1 - meanRemoved, sad[1 - meanRemoved]);
    }
  }
  return uint32_t(std::min<uint64_t>(uint64_t(startCost) + sad[meanRemoved], FRUC_COST_INVALID));
}

// Replaces each template T by 2T - P0, where P0 is the list 0 prediction of that strip. Comparing
// this with the list 1 prediction P1 gives 2T - P0 - P1, twice the error of their average. With T
// = 100 and P0 = 96 the target is 104, and P1 = 104 then costs nothing.
void TComPrediction::updateFrucTemplatesForSecondList(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                                      uint32_t height, const MvRefPair& list0Motion)
{
  // Stays set until the next prepareFrucTemplate. The block's own templates are overwritten below,
  // so its single-list costs must be finished before this call.
  m_frucTemplateForSecondList = true;
  const TComPicYuv* refPic = frucReference(cu, REF_PIC_LIST_0, list0Motion.getRefIdx());
  const MotionVector mv = list0Motion.getMv();
  for (int side = ABOVE; side <= LEFT; side++)
  {
    if (!m_frucTemplateAvailable[side])
    {
      continue;
    }
    const int w = side == ABOVE ? int(width) : TEMPLATE_THICKNESS;
    const int h = side == ABOVE ? TEMPLATE_THICKNESS : int(height);
    const MotionVector displaced = side == ABOVE ? MotionVector(mv.getHor(), mv.getVer() - TEMPLATE_OFFSET)
                                                 : MotionVector(mv.getHor() - TEMPLATE_OFFSET, mv.getVer());
    TComYuv& pred = m_listPrediction[side];
    Pel* p = pred.getPlane(COMPONENT_Y);
    const int pStride = int(pred.getWidth(COMPONENT_Y));
    predictFrucLuma(cu, refPic, partIdx, displaced, uint32_t(w), uint32_t(h), p, pStride);
    Pel* t = m_frucTemplate[side].getPlane(COMPONENT_Y);
    const int tStride = int(m_frucTemplate[side].getWidth(COMPONENT_Y));
    // Not clipped: the templates hold the doubled target of the second list.
    activeYuvKernels().doubleAndSubtractBlocks(t, tStride, p, pStride, w, h, false, 0, 0);
  }
}

bool TComPrediction::isFrucCandidateListed(const MvRefPair& candidate, RefPicList list) const
{
  for (const MvRefPair& c : m_frucCandidates[list])
  {
    if (sameMotion(c, candidate))
    {
      return true;
    }
  }
  return false;
}

// Keeps the first occurrence and appends at the end. The order matters because the searches
// replace their best on a strictly lower cost, so the earlier of two equal candidates wins.
void TComPrediction::addFrucCandidateUnique(const MvRefPair& candidate, RefPicList list)
{
  if (!isFrucCandidateListed(candidate, list))
  {
    m_frucCandidates[list].push_back(candidate);
  }
}

// Collects starting points in a fixed order: AMVP vectors, merge candidates, projected motion at
// up to four positions, then the above and left neighbours. With refIdx -1 both lists are filled;
// otherwise just the given list and reference index are kept, as the AMVP candidate requires.
void TComPrediction::buildFrucCandidateList(const TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                            const std::vector<MotionVector>* amvpCandidates)
{
  m_frucCandidates[0].clear();
  m_frucCandidates[1].clear();
  auto offer = [&](const MvRefPair& motion, int x) {
    // Drops unused entries, whose reference index is negative. For list 1 and refIdx 0, list 0
    // motion and list 1 motion with index 1 are dropped too; nothing is scaled to fit.
    if (motion.getRefIdx() >= 0 && (refIdx == -1 || (motion.getRefIdx() == refIdx && x == int(list))))
    {
      addFrucCandidateUnique(motion, RefPicList(x));
    }
  };

  if (refIdx >= 0 && amvpCandidates != nullptr)
  {
    for (const MotionVector& mv : *amvpCandidates)
    {
      addFrucCandidateUnique(MvRefPair(mv, refIdx), list);
    }
  }

  // The merge list depends on the CU's placement and neighbourhood only, so one build
  // serves every list of the CU under one stamp (both FRUC modes, IC off and on, AMVP).
  const uint64_t stamp = frucStamp(cu);
  // Size, list and candidate are dummies, since just the placement word of this key is used.
  const uint64_t placement = frucCostKey(cu, partIdx, 0, 0, false, REF_PIC_LIST_0, MvRefPair()).placement;
  // A zero stamp means that reuse is off, so it must not match a stored zero; hence the separate
  // test.
  if (stamp == 0 || stamp != m_frucMergeStamp || placement != m_frucMergePlacement)
  {
    uint8_t interDirs[PRED_NUM_FRUC_MERGE_CANDS] = {};
    bool icFlags[PRED_NUM_FRUC_MERGE_CANDS] = {};
    // Besides the merge motion this fills m_subPuMotion, which buildFrucSubBlockCandidateList
    // reads later. On a reused list those entries still belong to this placement.
    cu->buildMergeCandidates(partIdx, 0, m_frucMergeMotion, interDirs, m_frucMergeCount, icFlags,
                             m_frucMergeCandTypes, m_subPuMotion, m_subPuInterDir);
    m_frucMergeStamp = stamp;
    m_frucMergePlacement = placement;
  }
  for (int i = 0; i < m_frucMergeCount; i++)
  {
    // Only candidates of type 0 are taken here; sub-PU motion enters later, in the sub-block list.
    if (m_frucMergeCandTypes[i] != 0)
    {
      continue;
    }
    // List 0 and list 1 motion of candidate i are stored side by side, at 2i and 2i + 1.
    offer(m_frucMergeMotion[2 * i], 0);
    offer(m_frucMergeMotion[2 * i + 1], 1);
  }

  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  const TComDataCU* ctu = cu->getPic()->getCtu(cu->getCtuRsAddr());
  // Zero doubles as the mark for a missing half position. Width 8 gives 4, while width 4 gives 2,
  // which is off the grid and becomes 0.
  const uint32_t halfX = (width / 2) % MIN_UNIT == 0 ? width / 2 : 0;
  const uint32_t halfY = (height / 2) % MIN_UNIT == 0 ? height / 2 : 0;
  const uint32_t positions[4][2] = { { 0, 0 }, { halfX, 0 }, { 0, halfY }, { halfX, halfY } };
  for (int i = 0; i < 4; i++)
  {
    // A half position off the 4-sample grid does not exist.
    if ((i & 1) && halfX == 0)
    {
      continue;
    }
    if ((i & 2) && halfY == 0)
    {
      continue;
    }
    // Bit 0 of i selects the half column and bit 1 the half row. The projected field belongs to
    // the CTU, so the position is converted from the CU's numbering to the CTU's.
    const uint32_t abs = absolutePart(cu, cuPartAt(cu, partIdx, positions[i][0], positions[i][1]));
    for (int x = 0; x < NUM_REF_PIC_LIST_01; x++)
    {
      const CuMotionField* projected = ctu->getProjectedMvField(RefPicList(x));
      offer(MvRefPair(projected->getMv(abs), projected->getRefIdx(abs)), x);
    }
  }

  const uint32_t first = absolutePart(cu, partIdx);
  uint32_t idx = 0;
  const TComDataCU* neighbours[2] = { cu->getAboveNeighbour(idx, first), nullptr };
  // Saved before the left lookup, which writes its own partition index into the same variable.
  const uint32_t aboveIdx = idx;
  neighbours[1] = cu->getLeftNeighbour(idx, first);
  const uint32_t neighbourIdx[2] = { aboveIdx, idx };
  for (int n = 0; n < 2; n++)
  {
    if (neighbours[n] == nullptr)
    {
      continue;
    }
    for (int x = 0; x < NUM_REF_PIC_LIST_01; x++)
    {
      const CuMotionField* field = neighbours[n]->getCUMvField(RefPicList(x));
      offer(MvRefPair(field->getMv(neighbourIdx[n]), field->getRefIdx(neighbourIdx[n])), x);
    }
  }
}

// Clears and fills just the seed's list, and each entry gets the seed's reference index. The seed
// goes in first, so the CU's motion is kept when another candidate merely equals its cost.
void TComPrediction::buildFrucSubBlockCandidateList(const TComDataCU* cu, uint32_t partIdx, RefPicList list,
                                                    const MvRefPair& seed, int subBlockTerm, int subBlockArea)
{
  const TComSlice* slice = cu->getSlice();
  const int seedRef = seed.getRefIdx();
  m_frucCandidates[list].clear();
  addFrucCandidateUnique(seed, list);

  // Spatial: above, left, above-left of the sub-block, and above-right of the CU.
  const uint32_t abs = absolutePart(cu, partIdx);
  // The above-right neighbour is looked up from the last 4-sample column of the CU's top row, x =
  // 28 for a width of 32, and so is the same for all its sub-blocks.
  const uint32_t topRight = absolutePart(cu, cuPartAt(cu, 0, cu->getWidth(0) - MIN_UNIT, 0));
  uint32_t idx[4] = {};
  const TComDataCU* records[4] = { cu->getAboveNeighbour(idx[0], abs), cu->getLeftNeighbour(idx[1], abs),
                                   cu->getAboveLeftNeighbour(idx[2], abs),
                                   cu->getAboveRightNeighbour(idx[3], topRight) };
  for (int n = 0; n < 4; n++)
  {
    // A spatial neighbour counts only if it uses the seed's reference index; unlike the temporal
    // motion below, its vector is not scaled.
    if (records[n] != nullptr && records[n]->getCUMvField(list)->getRefIdx(idx[n]) == seedRef)
    {
      addFrucCandidateUnique(MvRefPair(records[n]->getCUMvField(list)->getMv(idx[n]), seedRef), list);
    }
  }

  // Temporal: the motion each reference stored at this position, scaled to the seed's
  // reference.
  const int poc = slice->getPOC();
  const int seedPoc = slice->getRefPOC(list, seedRef);
  // Runs from the highest reference index down to 0. The direction fixes the list order and with
  // it the outcome of ties.
  for (int r = slice->getNumRefIdx(list) - 1; r >= 0; r--)
  {
    const TComPic* ref = slice->getRefPic(list, r);
    const TComDataCU* refCtu = ref->getCtu(cu->getCtuRsAddr());
    const TComSlice* refSlice = ref->getSlice();
    const int refPoc = refSlice->getPOC();
    if (refPoc < 0)
    {
      continue;
    }
    for (int x = 0; x < NUM_REF_PIC_LIST_01; x++)
    {
      const CuMotionField* field = refCtu->getCUMvField(RefPicList(x));
      const int storedRef = field->getRefIdx(abs);
      if (storedRef < 0)
      {
        continue;
      }
      MotionVector scaled;
      // With current POC 8 and seed reference POC 4 the wanted distance is 4. Motion stored in POC
      // 6 that points to POC 4 spans 2, so its vector has to be doubled.
      scaleMvByPocDistance(scaled, field->getMv(abs), poc, seedPoc, refPoc,
                           refSlice->getRefPOC(RefPicList(x), storedRef));
      addFrucCandidateUnique(MvRefPair(scaled, seedRef), list);
    }
  }

  // Sub-PU merge motion the merge-candidate builder left for this sub-block.
  if (slice->getSPS()->getUseATMVP())
  {
    // subBlockTerm is the number of 4x4 units in the sub-blocks before this one. The second 8x8
    // sub-block has term 4 and reads units 4 to 7; a larger sub-block reads just its first four
    // units.
    for (int j = 0; j < std::min(subBlockArea, 4); j++)
    {
      for (int type = 1; type <= 2; type++)
      {
        const MvRefPair& m = m_subPuMotion[type][2 * (subBlockTerm + j) + int(list)];
        if (m.getRefIdx() == seedRef)
        {
          addFrucCandidateUnique(m, list);
        }
      }
    }
  }
}

// Returns the lowest cost, vector cost included, and writes the winner into best. If no candidate
// beats FRUC_COST_INVALID, best and list keep their incoming values. In bilateral matching list is
// also an output, naming the side the winner came from.
uint32_t TComPrediction::selectFrucSubBlockCandidate(MvRefPair best[NUM_REF_PIC_LIST_01], RefPicList& list,
                                                     const TComDataCU* cu, uint32_t partIdx, const MotionVector& start,
                                                     uint32_t width, uint32_t height, bool templateMatching,
                                                     bool mvCost)
{
  const bool oneList = templateMatching || mvCost;
  const int firstList = oneList ? int(list) : 0;
  const int lastList = oneList ? int(list) : 1;
  const bool lowDelay = cu->getSlice()->getCheckLDC();
  uint32_t bestCost = FRUC_COST_INVALID;
  for (int l = firstList; l <= lastList; l++)
  {
    const RefPicList current = RefPicList(l);
    for (const MvRefPair& candidate : m_frucCandidates[l])
    {
      // A list 1 candidate whose mirror is already in list 0 would compare the same pair of blocks
      // again, so it is skipped. One with no mirror has no bilateral cost at all.
      if (!templateMatching && l == 1 && !lowDelay)
      {
        MvRefPair mirror;
        if (!cu->deriveMirroredMv(current, candidate, mirror) || isFrucCandidateListed(mirror, REF_PIC_LIST_0))
        {
          continue;
        }
      }
      uint32_t m = 0;
      if (mvCost)
      {
        // The vector cost is the sum of both absolute differences in 1/16 samples: start (32, 0)
        // and candidate (40, -4) give 8 + 4 = 12. The cast brings each difference back into 16
        // bits.
        m = uint32_t(std::abs(int(int16_t(start.getHor() - candidate.getMv().getHor())))
                     + std::abs(int(int16_t(start.getVer() - candidate.getMv().getVer()))));
        // The SAD can only add to m, so such a candidate cannot win and its interpolation is
        // saved.
        if (m > bestCost)
        {
          continue;
        }
      }
      MvRefPair mirrored;
      const uint32_t cost = templateMatching
                              ? computeFrucTemplateCost(cu, partIdx, width, height, current, candidate, m)
                              : computeFrucBilateralCost(cu, partIdx, width, height, current, candidate, mirrored, m);
      if (cost < bestCost)
      {
        bestCost = cost;
        best[l] = candidate;
        if (!templateMatching)
        {
          list = current;
          // A bilateral winner sets both lists, as the mirror belongs to the candidate. Template
          // matching treats the lists separately and leaves the other entry alone.
          best[1 - l] = mirrored;
        }
      }
    }
  }
  return bestCost;
}

uint32_t TComPrediction::refineFrucCuLevel(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list,
                                           const TComDataCU* cu, uint32_t width, uint32_t height, uint32_t cost,
                                           bool templateMatching, bool noMvCost)
{
  // Copied, because the passes below change work while they all need the same starting vector.
  // Each pass receives the cost returned by the one before it.
  const MotionVector start = work[list].getMv();
  cost = refineFrucMvDiamond(work, list, cu, 0, start, width, height, cost, templateMatching, noMvCost);
  cost = refineFrucMvCross(work, list, cu, 0, start, width, height, cost, templateMatching, 2, 1, noMvCost);
  return refineFrucMvCross(work, list, cu, 0, start, width, height, cost, templateMatching, 1, 1, noMvCost);
}

// Writes both lists over the whole CU, including an empty entry for an unused list, so that no
// older motion remains. searchFrucSubBlockMotion later reads its seeds from these fields.
void TComPrediction::storeFrucCuMotion(TComDataCU* cu, const MvRefPair motion[NUM_REF_PIC_LIST_01])
{
  if (cu->getUseAbsoluteZIdxToCtu())
  {
    const TComDataCU* ctu = cu->getPic()->getCtu(cu->getCtuRsAddr());
    assert(ctu != nullptr && "pCU->getCtu()!=NULL");
    (void)ctu;
  }
  const CuPartitionLayout layout = cu->getPartitionLayout();
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    cu->getCUMvField(RefPicList(l))->fillMvRefPair(motion[l], layout, 0, cu->getWidth(0), cu->getHeight(0));
  }
  // Bit 0 stands for list 0 and bit 1 for list 1: motion in list 1 alone gives 2, in both lists 3.
  cu->setInterDirSubParts(uint8_t((motion[0].getRefIdx() >= 0 ? 1 : 0) + (motion[1].getRefIdx() >= 0 ? 2 : 0)), 0);
}

bool TComPrediction::deriveFrucBilateralMotion(TComDataCU* cu, uint32_t partIdx)
{
  const TComSlice* slice = cu->getSlice();
  // Bilateral matching needs a reference in each list, which a P slice does not have.
  if (slice->isInterP())
  {
    return false;
  }
  buildFrucCandidateList(cu, partIdx, REF_PIC_LIST_0, -1, nullptr);
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  uint32_t bestCost = FRUC_COST_INVALID;
  MvRefPair best[NUM_REF_PIC_LIST_01];
  int bestList = 0;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (const MvRefPair& candidate : m_frucCandidates[l])
    {
      // Same pruning as in selectFrucSubBlockCandidate; it relies on list 0 being complete before
      // list 1 is searched.
      if (l == 1 && !slice->getCheckLDC())
      {
        MvRefPair mirror;
        if (!cu->deriveMirroredMv(REF_PIC_LIST_1, candidate, mirror) || isFrucCandidateListed(mirror, REF_PIC_LIST_0))
        {
          continue;
        }
      }
      MvRefPair mirrored;
      const uint32_t cost =
        computeFrucBilateralCost(cu, partIdx, width, height, RefPicList(l), candidate, mirrored, 0);
      if (cost < bestCost)
      {
        bestCost = cost;
        best[l] = candidate;
        best[1 - l] = mirrored;
        bestList = l;
      }
    }
  }
  // best starts empty, so a negative index means that no candidate had a usable cost. Nothing has
  // been written to the CU at this point.
  if (best[bestList].getRefIdx() < 0)
  {
    return false;
  }
  refineFrucCuLevel(best, RefPicList(bestList), cu, width, height, bestCost, false, false);
  // Tells the sub-block stage which list to take its seed from, so it has to be set before that
  // stage runs.
  m_frucLastBilateralList = bestList;
  storeFrucCuMotion(cu, best);
  return true;
}

// Searches and refines each list by itself, then decides between one list and both. The mode picks
// which outcome goes to the CU; the other outcome is stored for a later mode 3 call.
bool TComPrediction::deriveFrucTemplateMotion(TComDataCU* cu, uint32_t partIdx, int mode)
{
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  if (!prepareFrucTemplate(cu, partIdx, width, height))
  {
    return false;
  }
  buildFrucCandidateList(cu, partIdx, REF_PIC_LIST_0, -1, nullptr);
  MvRefPair best[NUM_REF_PIC_LIST_01];
  uint32_t cost[NUM_REF_PIC_LIST_01] = { FRUC_COST_INVALID, FRUC_COST_INVALID };
  bool success = false;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    // Fresh for each list, so an entry found for list 0 cannot influence the refinement of list 1.
    MvRefPair work[NUM_REF_PIC_LIST_01];
    for (const MvRefPair& candidate : m_frucCandidates[l])
    {
      const uint32_t c = computeFrucTemplateCost(cu, partIdx, width, height, RefPicList(l), candidate, 0);
      if (c < cost[l])
      {
        cost[l] = c;
        work[l] = candidate;
      }
    }
    if (work[l].getRefIdx() >= 0)
    {
      // Each list alone: the other entry stays empty during its refinement.
      cost[l] = refineFrucCuLevel(work, RefPicList(l), cu, width, height, cost[l], true, true);
      best[l] = work[l];
      success = true;
    }
  }
  if (!success)
  {
    return false;
  }
  MvRefPair result[NUM_REF_PIC_LIST_01] = { best[0], best[1] };
  if (best[0].getRefIdx() >= 0 && best[1].getRefIdx() >= 0)
  {
    // Has to follow both single-list searches, because it overwrites the templates their costs
    // were measured on.
    updateFrucTemplatesForSecondList(cu, partIdx, width, height, best[0]);
    const uint32_t biCost = computeFrucTemplateCost(cu, partIdx, width, height, REF_PIC_LIST_1, best[1], 0);
    s_frucStoredTemplateResult[0] = best[0];
    s_frucStoredTemplateResult[1] = best[1];
    const bool good = isFrucBiPredictionGood(biCost, cost[0], cost[1]);
    // On equal costs list 1 is treated as the worse one, so list 0 survives.
    const int worse = cost[0] > cost[1] ? 0 : 1;
    // Mode 2 takes the preferred outcome and mode 3 the opposite. With costs 100 and 140 and
    // biCost 240, 480 <= 500 holds: mode 2 keeps both lists and stores list 0 alone, while mode 3
    // uses list 0 alone and stores both. If the test fails, the roles swap.
    if (good == (mode == 2))
    {
      s_frucStoredTemplateResult[worse].setRefIdx(-1);
    }
    else
    {
      result[worse].setRefIdx(-1);
    }
  }
  else
  {
    // With motion in a single list there is nothing to choose, so both modes share the same
    // result.
    s_frucStoredTemplateResult[0] = result[0];
    s_frucStoredTemplateResult[1] = result[1];
  }
  s_frucStoredTemplateValid = true;
  storeFrucCuMotion(cu, result);
  return true;
}

bool TComPrediction::deriveFrucMergeMotion(TComDataCU* cu, uint32_t partIdx, bool reuseStored)
{
  const int mode = cu->getFRUCMgrMode(partIdx);
  if (mode == 3 && reuseStored)
  {
    // Nothing here ties the stored result to a CU, so reuseStored requires that mode 2 was derived
    // for this same CU just before. The flag is read and then cleared, so a second request without
    // a new search fails.
    const bool success = s_frucStoredTemplateValid;
    s_frucStoredTemplateValid = false;
    if (success)
    {
      storeFrucCuMotion(cu, s_frucStoredTemplateResult);
    }
    return success;
  }
  if (cu->getSlice()->getSPS()->getUseFRUCMgrMode() == 0)
  {
    return false;
  }
  if (mode == 1)
  {
    return deriveFrucBilateralMotion(cu, partIdx);
  }
  if (mode == 2 || mode == 3)
  {
    return deriveFrucTemplateMotion(cu, partIdx, mode);
  }
  return false;
}

// Refines the CU's stored motion block by block, in raster order. A sub-block for which nothing
// better is found keeps the CU motion, so this stage has no failure and returns true.
bool TComPrediction::searchFrucSubBlockMotion(TComDataCU* cu, bool templateMatching)
{
  const uint32_t width = cu->getWidth(0);
  const uint32_t height = cu->getHeight(0);
  const int size = getFrucSubBlockSize(cu, 0, width, height);
  // Counts the 4x4 units of a sub-block: size 8 gives 4, size 16 gives 16.
  const int area = (size / MIN_UNIT) * (size / MIN_UNIT);
  const uint32_t s = uint32_t(size);
  const uint32_t noLimit = FRUC_COST_INVALID;
  int term = 0;
  for (uint32_t y = 0; y < height; y += s)
  {
    for (uint32_t x = 0; x < width; x += s)
    {
      const uint32_t p = cuPartAt(cu, 0, x, y);
      MvRefPair a[NUM_REF_PIC_LIST_01];
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        const CuMotionField* field = cu->getCUMvField(RefPicList(l));
        a[l] = MvRefPair(field->getMv(p), field->getRefIdx(p));
      }
      // Starts as the seed, so a list that is not searched, or finds nothing, stays as it was.
      MvRefPair b[NUM_REF_PIC_LIST_01] = { a[0], a[1] };
      // The selection's cost (with its MV cost) is the one the refinement must beat.
      auto refine = [&](RefPicList l, bool tm, uint32_t cost) {
        // If the selection kept the seed, it is not refined further. Otherwise the vector cost is
        // still counted from the seed a[l] and not from the chosen candidate.
        if (sameMotion(b[l], a[l]))
        {
          return;
        }
        cost = refineFrucMvCross(b, l, cu, p, a[l].getMv(), s, s, cost, tm, 2, noLimit, false);
        refineFrucMvCross(b, l, cu, p, a[l].getMv(), s, s, cost, tm, 1, 1, false);
      };
      if (templateMatching)
      {
        // A sub-block whose above and left neighbours are both this CU has no template, so it
        // keeps the CU motion.
        if (prepareFrucTemplate(cu, p, s, s))
        {
          for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
          {
            if (a[l].getRefIdx() < 0)
            {
              continue;
            }
            RefPicList list = RefPicList(l);
            buildFrucSubBlockCandidateList(cu, p, list, a[l], term, area);
            const uint32_t cost = selectFrucSubBlockCandidate(b, list, cu, p, a[l].getMv(), s, s, true, true);
            refine(list, true, cost);
          }
        }
      }
      else if (a[m_frucLastBilateralList].getRefIdx() >= 0)
      {
        // The CU-level bilateral result uses both lists; a CU whose motion lacks the
        // last bilateral list has no seed and keeps its motion.
        RefPicList list = RefPicList(m_frucLastBilateralList);
        buildFrucSubBlockCandidateList(cu, p, list, a[list], term, area);
        const uint32_t cost = selectFrucSubBlockCandidate(b, list, cu, p, a[list].getMv(), s, s, false, true);
        refine(list, false, cost);
      }
      // Written before the next sub-block is handled, so neighbour lookups that fall inside this
      // CU see refined motion. Postponing the writes would change the later candidate lists.
      if (!sameMotion(a[0], b[0]) || !sameMotion(a[1], b[1]))
      {
        // Written as a rectangle: in a decoder view of a CU off its own size's grid the
        // sub-block's partitions are not one z-order run.
        const CuPartitionLayout layout = cu->getPartitionLayout();
        for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
        {
          cu->getCUMvField(RefPicList(l))->fillMvRefPair(b[l], layout, p, s, s);
        }
        cu->fillPartRectByte(uint8_t((b[0].getRefIdx() >= 0 ? 1 : 0) + (b[1].getRefIdx() >= 0 ? 2 : 0)),
                             cu->getInterDir(), p, s, s);
      }
      // Advances for unchanged sub-blocks too; otherwise the following ones would read sub-PU
      // motion of the wrong position.
      term += area;
    }
  }
  return true;
}

bool TComPrediction::deriveFrucAmvpCandidate(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                             const std::vector<MotionVector>& amvpCandidates)
{
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  // The second operand also prepares the templates that the costs below are measured on, so it
  // must stay ahead of the search.
  if (cu->getSlice()->getSPS()->getUseFRUCMgrMode() == 0 || !prepareFrucTemplate(cu, partIdx, width, height))
  {
    return false;
  }
  // The AMVP vectors enter the list first, so a vector from another source has to be strictly
  // cheaper to replace them.
  buildFrucCandidateList(cu, partIdx, list, refIdx, &amvpCandidates);
  MvRefPair work[NUM_REF_PIC_LIST_01];
  uint32_t cost = FRUC_COST_INVALID;
  for (const MvRefPair& candidate : m_frucCandidates[list])
  {
    const uint32_t c = computeFrucTemplateCost(cu, partIdx, width, height, list, candidate, 0);
    if (c < cost)
    {
      cost = c;
      work[list] = candidate;
    }
  }
  if (work[list].getRefIdx() < 0)
  {
    return false;
  }
  // Unlike the template merge search, this refinement includes the vector cost. The returned cost
  // is not needed, as the result is in work.
  refineFrucCuLevel(work, list, cu, width, height, cost, true, false);
  if (cu->getUseAbsoluteZIdxToCtu())
  {
    assert(cu->getPic()->getCtu(cu->getCtuRsAddr()) != nullptr && "pCU->getCtu()!=NULL");
  }
  // Writes the vector alone, over the whole CU; the reference index and the prediction direction
  // are left as the caller set them.
  cu->getCUMvField(list)->fillMv(work[list].getMv(), cu->getPartitionLayout(), 0, cu->getWidth(0), cu->getHeight(0));
  return true;
}

// For a merge CU the CU-level search runs first and the sub-block stage follows only if it
// succeeded, since it takes its seeds from the stored motion. list, refIdx and amvpCandidates
// matter just for the AMVP path.
bool TComPrediction::deriveFrucMotion(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                      const std::vector<MotionVector>& amvpCandidates, bool reuseStored)
{
  if (cu->getMergeFlag(partIdx))
  {
    if (!deriveFrucMergeMotion(cu, partIdx, reuseStored))
    {
      return false;
    }
    const uint8_t mode = cu->getFRUCMgrMode(partIdx);
    // Modes 2 and 3 differ in the CU-level choice but share template matching here; mode 1
    // continues with bilateral matching.
    return searchFrucSubBlockMotion(cu, mode == 2 || mode == 3);
  }
  return deriveFrucAmvpCandidate(cu, partIdx, list, refIdx, amvpCandidates);
}
