// Reference picture set handling of TComSlice: random-access marking, the ordering
// rules of leading pictures, marking the picture list by a set, checking that the
// set's pictures are present and building the slice's own set of those that are.

#include "TComSlice.h"

namespace
{
// Conditions that a conforming bitstream (and so the encoder) always meets. A stream
// that breaks one is reported on standard error and processing goes on: nothing in
// this file indexes by the result, so the rest stays safe.
void reportIfViolated(bool holds, const char* condition)
{
  if (!holds)
  {
    std::fprintf(stderr, "Warning: non-conforming picture order, \"%s\" does not hold\n", condition);
  }
}
#define CHECK_PICTURE_ORDER(cond) reportIfViolated(cond, #cond)

bool isRASL(NalUnitType t)
{
  return t == NAL_UNIT_CODED_SLICE_RASL_N || t == NAL_UNIT_CODED_SLICE_RASL_R;
}
bool isRADL(NalUnitType t)
{
  return t == NAL_UNIT_CODED_SLICE_RADL_N || t == NAL_UNIT_CODED_SLICE_RADL_R;
}
bool isBLA(NalUnitType t)
{
  return t >= NAL_UNIT_CODED_SLICE_BLA_W_LP && t <= NAL_UNIT_CODED_SLICE_BLA_N_LP;
}
bool isIDR(NalUnitType t)
{
  return t == NAL_UNIT_CODED_SLICE_IDR_W_RADL || t == NAL_UNIT_CODED_SLICE_IDR_N_LP;
}

// The POC LSB mask of a picture's own SPS, or of the fallback when it has none.
int pocLsbMaskOf(const TComPic* pic, const TComSPS* fallback)
{
  const TComSPS* sps = pic->getSlice(0)->getSPS() != nullptr ? pic->getSlice(0)->getSPS() : fallback;
  // With 8 LSB bits the mask is 255, so POC 260 and POC 4 compare as equal.
  return (1 << sps->getBitsForPOC()) - 1;
}

// Whether a picture's POC names a long-term entry: in full with the MSB flag, else by LSBs.
bool matchesLongTermPoc(const TComPic* pic, int entryPoc, bool checkMsb, const TComSPS* fallback)
{
  if (checkMsb)
  {
    return pic->getPOC() == entryPoc;
  }
  const int mask = pocLsbMaskOf(pic, fallback);
  // Both sides are masked, so the entry may hold a full POC or only its LSBs.
  return (pic->getPOC() & mask) == (entryPoc & mask);
}

// Takes two POCs to spare because the deferred refresh keeps both the current picture and the IRAP
// picture that caused it.
void unmarkAllBut(const TComPicList& rcListPic, int keepPoc1, int keepPoc2)
{
  for (TComPic* pic : rcListPic)
  {
    if (pic->getPOC() != keepPoc1 && pic->getPOC() != keepPoc2)
    {
      pic->getSlice(0)->setReferenced(false);
    }
  }
}
}  // namespace

// An IDR or BLA picture drops the older references at once. A CRA picture only notes its POC and
// leaves refreshPending set, because its leading pictures may still refer to pictures before it;
// the first picture with a higher POC then does the unmarking. With a CRA at POC 32, pictures 28
// to 31 leave the marks alone, and picture 33 unmarks all but 33 and 32. The caller must keep
// pocCRA and refreshPending from one picture to the next.
void TComSlice::applyRefreshMarking(int& pocCRA, bool& refreshPending, const TComPicList& rcListPic,
                                    bool bEfficientFieldIRAPEnabled)
{
  if (isBLA(m_eNalUnitType) || isIDR(m_eNalUnitType))
  {
    for (TComPic* pic : rcListPic)
    {
      pic->setCurrSliceIdx(0);
      if (pic->getPOC() != m_iPOC)
      {
        pic->getSlice(0)->setReferenced(false);
      }
    }
    if (isBLA(m_eNalUnitType))
    {
      pocCRA = m_iPOC;
    }
    if (bEfficientFieldIRAPEnabled)
    {
      // In this mode the pictures after an IDR or BLA run a second unmarking, which catches
      // pictures marked since then, apart from the IRAP picture itself.
      refreshPending = true;
    }
    return;
  }

  // After an IDR the limit is m_iLastIDR, since pocCRA is set by BLA and CRA pictures only.
  if (bEfficientFieldIRAPEnabled && isIDR(getAssociatedIRAPType()))
  {
    if (refreshPending && m_iLastIDR < m_iPOC)
    {
      unmarkAllBut(rcListPic, m_iPOC, m_iLastIDR);
      refreshPending = false;
    }
  }
  else if (refreshPending && pocCRA < m_iPOC)
  {
    unmarkAllBut(rcListPic, m_iPOC, pocCRA);
    refreshPending = false;
  }
  // This comes after the pending test, so a CRA first completes the refresh of an earlier one.
  // With pocCRA 32 pending, a CRA at POC 64 unmarks all but 64 and 32, and only then makes itself
  // the pending one.
  if (m_eNalUnitType == NAL_UNIT_CODED_SLICE_CRA)
  {
    refreshPending = true;
    pocCRA = m_iPOC;
  }
}

// True when no other referenced picture lies in the current temporal layer or a higher one; an
// empty list gives true.
bool TComSlice::isTemporalSwitchPoint(const TComPicList& rcListPic) const
{
  for (const TComPic* pic : rcListPic)
  {
    if (pic->getSlice(0)->isReferenced() && pic->getPOC() != m_iPOC && pic->getTLayer() >= m_uiTLayer)
    {
      return false;
    }
  }
  return true;
}

// Looser than isTemporalSwitchPoint: a picture of the same or a higher layer blocks the switch
// only if the current picture uses it. It reads the flag that markPicsByRPS sets, so that marking
// has to come first.
bool TComSlice::isStepwiseTemporalSwitchCandidate(const TComPicList& rcListPic) const
{
  for (const TComPic* pic : rcListPic)
  {
    if (pic->getSlice(0)->isReferenced() && pic->getUsedByCurr() && pic->getPOC() != m_iPOC &&
        pic->getTLayer() >= m_uiTLayer)
    {
      return false;
    }
  }
  return true;
}

// Compares the slice with its IRAP picture and then with each reconstructed picture in the list.
// It changes no marks; a broken rule only yields a warning.
void TComSlice::checkLeadingPictureRules(const TComPicList& rcListPic) const
{
  const NalUnitType nalUnitType = m_eNalUnitType;
  const NalUnitType irapType = m_iAssociatedIRAPType;

  // A picture that is output before its IRAP picture but decoded after it is a leading picture, so
  // it has to be RASL or RADL; the next test is the converse for trailing pictures.
  if (this->getPOC() < this->getAssociatedIRAPPOC() && !isIRAP(nalUnitType))
  {
    CHECK_PICTURE_ORDER(nalUnitType == NAL_UNIT_CODED_SLICE_RASL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RASL_R ||
                        nalUnitType == NAL_UNIT_CODED_SLICE_RADL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RADL_R);
  }
  if (this->getPOC() > this->getAssociatedIRAPPOC())
  {
    CHECK_PICTURE_ORDER(nalUnitType != NAL_UNIT_CODED_SLICE_RASL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RASL_R &&
                        nalUnitType != NAL_UNIT_CODED_SLICE_RADL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RADL_R);
  }
  if (isRASL(nalUnitType))
  {
    // RASL pictures may refer to pictures before the IRAP, which these IRAP types do not allow
    // for.
    CHECK_PICTURE_ORDER(irapType != NAL_UNIT_CODED_SLICE_BLA_W_RADL && irapType != NAL_UNIT_CODED_SLICE_BLA_N_LP &&
                        irapType != NAL_UNIT_CODED_SLICE_IDR_W_RADL && irapType != NAL_UNIT_CODED_SLICE_IDR_N_LP);
  }
  if (isRADL(nalUnitType))
  {
    CHECK_PICTURE_ORDER(irapType != NAL_UNIT_CODED_SLICE_BLA_N_LP && irapType != NAL_UNIT_CODED_SLICE_IDR_N_LP);
  }

  const bool isLeading = isRASL(nalUnitType) || isRADL(nalUnitType);
  for (const TComPic* rpcPic : rcListPic)
  {
    // Pictures not yet reconstructed say nothing about decoding order, and the current picture is
    // not compared with itself.
    if (!rpcPic->getReconMark() || rpcPic->getPOC() == m_iPOC)
    {
      continue;
    }
    const TComSlice* other = rpcPic->getSlice(0);
    const bool sameIrap = other->getAssociatedIRAPPOC() == this->getAssociatedIRAPPOC();
    if (other->getPicOutputFlag())
    {
      // Pictures before an IRAP picture in decoding order precede it in output order.
      if (isCodedIRAP(nalUnitType) && !m_noOutputPriorPicsFlag)
      {
        CHECK_PICTURE_ORDER(rpcPic->getPOC() < this->getPOC());
      }
      // ... and precede its RADL pictures.
      if (isRADL(nalUnitType) && !sameIrap && rpcPic->getPOC() != this->getAssociatedIRAPPOC())
      {
        CHECK_PICTURE_ORDER(rpcPic->getPOC() < this->getPOC());
      }
    }
    // Leading pictures precede the trailing pictures of their IRAP in decoding order.
    if (isLeading && sameIrap)
    {
      // The other picture is already reconstructed, so it was decoded earlier. With the IRAP at
      // POC 16, finding picture 17 of the same IRAP while decoding leading picture 14 breaks the
      // rule; the IRAP itself, at equality, does not.
      CHECK_PICTURE_ORDER(rpcPic->getPOC() <= this->getAssociatedIRAPPOC());
    }
    // RASL pictures precede the RADL pictures of their IRAP in output order.
    if (isRASL(nalUnitType) && (isBLA(irapType) || irapType == NAL_UNIT_CODED_SLICE_CRA) &&
        isRADL(other->getNalUnitType()) && sameIrap)
    {
      CHECK_PICTURE_ORDER(rpcPic->getPOC() > this->getPOC());
    }
    // RASL pictures of a CRA follow the IRAP pictures that precede the CRA.
    if (isRASL(nalUnitType) && irapType == NAL_UNIT_CODED_SLICE_CRA && isIRAP(other->getNalUnitType()) &&
        rpcPic->getPOC() < this->getAssociatedIRAPPOC())
    {
      CHECK_PICTURE_ORDER(this->getPOC() > rpcPic->getSlice(0)->getPOC());
    }
  }
}

// Decides for each referenced picture in the list whether the set still names it, and unmarks it
// otherwise. Short-term entries match by full POC and long-term ones through matchesLongTermPoc,
// so the long-term flags must be up to date; checkRefPicsAvailable is what turns a short-term
// picture into a long-term one.
void TComSlice::markPicsByRPS(const TComPicList& rcListPic, const TComReferencePictureSet* rps)
{
  checkLeadingPictureRules(rcListPic);

  const int numShortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
  for (TComPic* rpcPic : rcListPic)
  {
    // A set can keep a reference but not revive one, so pictures already unmarked are passed over.
    if (!rpcPic->getSlice(0)->isReferenced())
    {
      continue;
    }
    bool isReference = false;
    for (int i = 0; i < numShortTerm; i++)
    {
      // At POC 20 a delta of -4 keeps the short-term picture with POC 16.
      if (!rpcPic->getIsLongTerm() && rpcPic->getPOC() == m_iPOC + rps->getDeltaPOC(i))
      {
        isReference = true;
        // An entry that is not used by the current picture still keeps its picture referenced, for
        // the sake of later pictures.
        rpcPic->setUsedByCurr(rps->getUsed(i));
      }
    }
    // The set stores its short-term entries first, so the long-term ones start at numShortTerm.
    for (int i = numShortTerm; i < rps->getNumberOfPictures(); i++)
    {
      if (rpcPic->getIsLongTerm() && matchesLongTermPoc(rpcPic, rps->getPOC(i), rps->getCheckLTMSBPresent(i), m_pcSPS))
      {
        isReference = true;
        rpcPic->setUsedByCurr(rps->getUsed(i));
      }
    }
    if (!isReference && rpcPic->getPOC() != m_iPOC)
    {
      rpcPic->getSlice(0)->setReferenced(false);
      rpcPic->setUsedByCurr(false);
      rpcPic->setIsLongTerm(false);
    }
    if (rpcPic->getPOC() == m_iPOC || !rpcPic->getSlice(0)->isReferenced())
    {
      continue;
    }
    // Temporal-layer constraints on the pictures that stay referenced.
    if (rpcPic->getUsedByCurr())
    {
      CHECK_PICTURE_ORDER(rpcPic->getTLayer() <= this->getTLayer());
    }
    if (m_eNalUnitType == NAL_UNIT_CODED_SLICE_TSA_N || m_eNalUnitType == NAL_UNIT_CODED_SLICE_TSA_R)
    {
      // Stricter than the test above: for a TSA picture, even a reference from its own layer that
      // is merely kept breaks the rule.
      CHECK_PICTURE_ORDER(rpcPic->getTLayer() < this->getTLayer());
    }
    if (rpcPic->getTLayer() == this->getTLayer() && rpcPic->getUsedByCurr())
    {
      CHECK_PICTURE_ORDER(!rpcPic->getSlice(0)->getTemporalLayerNonReferenceFlag());
    }
  }
}

// Returns 0 when nothing counts as missing, -1 when entries fall before the random-access point,
// the lost POC plus one when a used picture is missing, and -2 when only unused ones are. Although
// const, it can change the list, since it may mark pictures as long-term.
int TComSlice::checkRefPicsAvailable(const TComPicList& rcListPic, const TComReferencePictureSet* rps, bool printErrors,
                                     int pocRandomAccess, bool bUseRecoveryPoint) const
{
  bool atLeastOneLost = false;
  bool atLeastOneRemoved = false;
  bool atLeastOneUnabledByRecoveryPoint = false;
  bool atLeastOneFlushedByPreviousIDR = false;
  int iPocLost = 0;

  // Pictures before the recovery point do not count once the current one is past it.
  auto excludedByRecoveryPoint = [&](int entryPoc) {
    // With a recovery point at POC 32, picture 40 may not count picture 24 as available even if it
    // is in the list, whereas picture 30 may.
    return bUseRecoveryPoint && m_iPOC > pocRandomAccess && entryPoc < pocRandomAccess;
  };
  auto reportMissing = [&](int i, bool longTerm) {
    const int entryPoc = m_iPOC + rps->getDeltaPOC(i);
    const char* kind = longTerm ? "Long-term" : "Short-term";
    // An entry before the random-access point is expected to be absent, so it is never reported as
    // lost. Without bUseRecoveryPoint it is ignored altogether.
    if (entryPoc >= pocRandomAccess)
    {
      if (!rps->getUsed(i))
      {
        if (printErrors)
        {
          std::printf("\n%s reference picture with POC = %3d seems to have been removed or not correctly decoded.", kind,
                      entryPoc);
        }
        atLeastOneRemoved = true;
      }
      else
      {
        if (printErrors)
        {
          std::printf("\n%s reference picture with POC = %3d is lost or not correctly decoded!", kind, entryPoc);
        }
        atLeastOneLost = true;
        // With several lost pictures the last one found is kept, and short-term entries are
        // examined after long-term ones.
        iPocLost = entryPoc;
      }
    }
    else if (bUseRecoveryPoint && m_iPOC > pocRandomAccess)
    {
      atLeastOneUnabledByRecoveryPoint = true;
    }
    else if (bUseRecoveryPoint && isIDR(m_iAssociatedIRAPType))
    {
      atLeastOneFlushedByPreviousIDR = true;
    }
  };

  const int numShortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
  // Long-term entries go first because they can turn a short-term picture into a long-term one,
  // which the short-term search below must then no longer accept.
  for (int i = numShortTerm; i < rps->getNumberOfPictures(); i++)
  {
    const bool checkMsb = rps->getCheckLTMSBPresent(i);
    const bool excluded = excludedByRecoveryPoint(m_iPOC + rps->getDeltaPOC(i));
    bool isAvailable = false;
    for (const TComPic* pic : rcListPic)
    {
      // A picture already marked long-term is preferred; only if none matches does the second
      // search accept any referenced picture. This matters when several pictures share the same
      // LSBs.
      if (pic->getIsLongTerm() && pic->getSlice(0)->isReferenced() &&
          matchesLongTermPoc(pic, rps->getPOC(i), checkMsb, m_pcSPS) && !excluded)
      {
        isAvailable = true;
        break;
      }
    }
    if (!isAvailable)
    {
      // A short-term picture of that POC becomes the long-term reference.
      for (TComPic* pic : rcListPic)
      {
        if (pic->getSlice(0)->isReferenced() && matchesLongTermPoc(pic, rps->getPOC(i), checkMsb, m_pcSPS) && !excluded)
        {
          pic->setIsLongTerm(true);
          isAvailable = true;
          break;
        }
      }
    }
    if (!isAvailable)
    {
      reportMissing(i, true);
    }
  }

  for (int i = 0; i < numShortTerm; i++)
  {
    const int entryPoc = m_iPOC + rps->getDeltaPOC(i);
    const bool excluded = excludedByRecoveryPoint(entryPoc);
    bool isAvailable = false;
    for (const TComPic* pic : rcListPic)
    {
      if (!pic->getIsLongTerm() && pic->getSlice(0)->isReferenced() && pic->getPOC() == entryPoc && !excluded)
      {
        isAvailable = true;
        break;
      }
    }
    if (!isAvailable)
    {
      reportMissing(i, false);
    }
  }

  // The random-access cases outrank a loss, and a loss outranks a removed picture that the current
  // one does not use.
  if (atLeastOneUnabledByRecoveryPoint || atLeastOneFlushedByPreviousIDR)
  {
    return -1;
  }
  if (atLeastOneLost)
  {
    // The added one lets a lost POC 0 come back as 1, apart from the 0 that means nothing is
    // missing.
    return iPocLost + 1;
  }
  if (atLeastOneRemoved)
  {
    return -2;
  }
  return 0;
}

// Copies into m_localRPS those entries whose pictures are in the list and still referenced, then
// makes that the slice's set. The marking of the list therefore has to be finished before the
// call.
void TComSlice::buildExplicitRPS(const TComPicList& rcListPic, const TComReferencePictureSet* rps, bool isRAP,
                                 int pocRandomAccess, bool bUseRecoveryPoint, bool bEfficientFieldIRAPEnabled)
{
  // The given set may be the slice's own, which is rebuilt here.
  const TComReferencePictureSet source = *rps;
  TComReferencePictureSet& local = m_localRPS;
  local = TComReferencePictureSet();

  int k = 0;
  int nrOfNegativePictures = 0;
  int nrOfPositivePictures = 0;
  bool irapIsInRPS = false;
  for (int i = 0; i < source.getNumberOfPictures(); i++)
  {
    const int deltaPOC = source.getDeltaPOC(i);
    const int entryPoc = m_iPOC + deltaPOC;
    for (const TComPic* pic : rcListPic)
    {
      // The limit on k keeps writes within the set's capacity; further matches are dropped.
      if (pic->getPOC() != entryPoc || !pic->getSlice(0)->isReferenced() || k >= MAX_NUM_REF_PICS)
      {
        continue;
      }
      // A random-access picture uses no references itself, but its entries stay so that the
      // pictures remain available to later ones.
      bool used = source.getUsed(i) && !isRAP;
      if (bEfficientFieldIRAPEnabled)
      {
        used = used && !(bUseRecoveryPoint && m_iPOC > pocRandomAccess && entryPoc < pocRandomAccess);
      }
      local.setDeltaPOC(k, deltaPOC);
      local.setUsed(k, used);
      if (deltaPOC < 0)
      {
        nrOfNegativePictures++;
      }
      else
      {
        if (bEfficientFieldIRAPEnabled && pic->getPOC() == m_iAssociatedIRAP && m_iAssociatedIRAP == m_iPOC + 1)
        {
          irapIsInRPS = true;
        }
        nrOfPositivePictures++;
      }
      k++;
    }
  }

  // A field coded before its IRAP field keeps that field as reference.
  bool useNewRPS = false;
  // For a field at POC 8 whose IRAP field has POC 9, this appends an entry with delta 1, unless
  // the loop above has already copied it.
  if (bEfficientFieldIRAPEnabled && m_pcPic != nullptr && m_pcPic->isField() && !irapIsInRPS)
  {
    for (const TComPic* pic : rcListPic)
    {
      if (pic->getPOC() == m_iAssociatedIRAP && m_iAssociatedIRAP == m_iPOC + 1 && k < MAX_NUM_REF_PICS)
      {
        local.setDeltaPOC(k, 1);
        local.setUsed(k, true);
        nrOfPositivePictures++;
        k++;
        useNewRPS = true;
      }
    }
  }

  local.setNumberOfNegativePictures(nrOfNegativePictures);
  local.setNumberOfPositivePictures(nrOfPositivePictures);
  local.setNumberOfPictures(nrOfNegativePictures + nrOfPositivePictures);
  local.setNumberOfLongtermPictures(0);

  // A set with the appended entry is coded explicitly, without prediction from another set.
  if (!source.getInterRPSPrediction() || useNewRPS)
  {
    local.setInterRPSPrediction(false);
    local.setNumRefIdc(0);
  }
  else
  {
    // Predicted from the same set of the SPS list that the given set predicts from. A
    // set of the slice's own (index -1) stands after the SPS sets, as it does when
    // coded in the slice header.
    const TComRPSList* rpsList = m_pcSPS->getRPSList();
    const int numSets = rpsList->getNumberOfReferencePictureSets();
    // With 5 sets in the SPS, index -1 is treated as 5, and a deltaRIdxMinus1 of 0 then selects
    // set 4.
    const int rpsIdx = m_rpsIdx >= 0 ? m_rpsIdx : numSets;
    const int rIdx = rpsIdx - source.getDeltaRIdxMinus1() - 1;
    assert(rIdx >= 0 && rIdx < numSets);
    const TComReferencePictureSet* refRPS = rpsList->getReferencePictureSet(rIdx);
    const int deltaRPS = source.getDeltaRPS();
    const int numRefPics = refRPS->getNumberOfPictures();
    // The extra last pass, with delta 0, stands for the picture that the reference set belongs to,
    // hence numRefPics + 1 codes.
    for (int i = 0; i <= numRefPics; i++)
    {
      const int refDeltaPOC = i != numRefPics ? refRPS->getDeltaPOC(i) : 0;
      int refIdc = 0;
      for (int j = 0; j < local.getNumberOfPictures(); j++)
      {
        if (local.getDeltaPOC(j) == refDeltaPOC + deltaRPS)
        {
          // 1 means present and used, 2 present but unused, and 0 not in the new set. A reference
          // delta of -4 with a deltaRPS of -2 looks for a local entry of -6.
          refIdc = local.getUsed(j) ? 1 : 2;
        }
      }
      local.setRefIdc(i, refIdc);
    }
    local.setInterRPSPrediction(true);
    local.setNumRefIdc(numRefPics + 1);
    local.setDeltaRPS(deltaRPS);
    // The new set counts back from position numSets, so the distance grows to reach the same
    // reference. With 5 sets, index 3 and a value of 0, set 2 was the reference; the new value 2
    // gives 5 - 2 - 1 = 2 again.
    local.setDeltaRIdxMinus1(source.getDeltaRIdxMinus1() + numSets - rpsIdx);
  }

  m_pRPS = &local;
  // Index -1 marks the set as the slice's own, which a later call relies on when it works out
  // rpsIdx.
  m_rpsIdx = -1;
}
