// TComDataCU: most probable intra modes and the chroma mode lists, motion-vector
// scaling by POC distance, mirroring, averaging and rounding, and small predicates on
// the CU's data.

#include <cstring>

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Derives motion vectors and intra mode candidate lists from a CU and its neighbours, and answers
// yes/no questions about the CU's data. The motion helpers share one scaling path: two POC
// distances are compared, and when they differ a factor is read from MvScaleTable and applied to
// the vector. averageCandidateMotion writes reference index 0, so it expects candidates that
// already point there, as scaleNeighbourMotionToRefZero produces them. For chroma, the co-located
// luma modes are collected first and buildLumaMPMList then extends that list until it is full.
// Results go to the caller's variables; the CU is left unchanged.
int clipPocDistance(int d) { return Clip3(-128, 127, d); }

// Clipping to -128..127 and adding 128 keeps both indices within 0 to 255; distances tb = -4 and
// td = 4 read entry [124][132].
int scaleTableEntry(int tb, int td) { return MvScaleTable[clipPocDistance(tb) + 128][clipPocDistance(td) + 128]; }

// Equal POC distances: the vector needs no scaling.
const int MV_SCALE_UNCHANGED = 4096;

int log2Minus2(uint32_t side)
{
  // The bound is tested before the table is read, and a negative entry, a side without a class, is
  // refused as well.
  assert(side <= uint32_t(MAX_CU_SIZE) && g_aucConvertToBit[side] >= 0);
  return g_aucConvertToBit[side];
}
}  // namespace

// ---- POC-distance scaling ----

int getMvScaleFactor(int curPOC, int curRefPOC, int colPOC, int colRefPOC)
{
  const int tb = curPOC - curRefPOC;
  const int td = colPOC - colRefPOC;
  // The unclipped distances are compared, so 200 against 300 still goes to the table although both
  // clip to 127.
  return tb == td ? MV_SCALE_UNCHANGED : scaleTableEntry(tb, td);
}

void scaleMvByPocDistance(MotionVector& out, const MotionVector& in, int a, int b, int c, int d)
{
  const int factor = getMvScaleFactor(a, b, c, d);
  out = factor == MV_SCALE_UNCHANGED ? in : in.scaleByFactor(factor);
}

// Returns false and leaves out untouched when the slice has no mirrored reference for this index.
// Otherwise out refers to the other list: with the current POC 8, a reference at 4 and its mirror
// at 12, the vector is scaled for the distances tb = -4 and td = 4.
bool TComDataCU::deriveMirroredMv(RefPicList list, const MvRefPair& motion, MvRefPair& out) const
{
  const RefPicList other = RefPicList(1 - list);
  const int mirrored = m_pcSlice->getMirroredRefIdx(list, motion.getRefIdx());
  if (mirrored < 0)
  {
    return false;
  }
  const int cur = m_pcSlice->getPOC();
  const int poc0 = m_pcSlice->getRefPOC(list, motion.getRefIdx());
  const int poc1 = m_pcSlice->getRefPOC(other, mirrored);
  const MotionVector mv =
      cur - poc0 == cur - poc1 ? motion.getMv() : motion.getMv().scaleByFactor(scaleTableEntry(cur - poc1, cur - poc0));
  out.setMvRefPair(mv, mirrored);
  return true;
}

// Brings both lists of the neighbour's motion to reference index 0 of the current slice. Bit l of
// the direction tells whether list l is used; an unused list gets a zero vector and index -1, so
// out always holds two valid entries.
void TComDataCU::scaleNeighbourMotionToRefZero(const TComDataCU* neighbour, uint32_t neighbourIdx, MvRefPair* out,
                                               uint8_t& outInterDir) const
{
  const int cur = m_pcSlice->getPOC();
  outInterDir = neighbour->getInterDir(neighbourIdx);
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const RefPicList list = RefPicList(l);
    if ((outInterDir & (1 << l)) == 0)
    {
      out[l].setMvRefPair(MotionVector(), -1);
      continue;
    }
    const MvRefPair motion = neighbour->getCUMvField(list)->getMvRefPair(neighbourIdx);
    MotionVector mv = motion.getMv();
    // The neighbour's index is looked up in this slice's reference lists. Index 0 already is the
    // target, and another index with the same POC as reference 0 keeps its vector too.
    if (motion.getRefIdx() != 0)
    {
      const int factor = getMvScaleFactor(cur, m_pcSlice->getRefPOC(list, 0), cur,
                                          m_pcSlice->getRefPOC(list, motion.getRefIdx()));
      if (factor != MV_SCALE_UNCHANGED)
      {
        mv = mv.scaleByFactor(factor);
      }
    }
    out[l].setMvRefPair(mv, 0);
  }
}

// Averages up to three candidates list by list. Candidate i occupies entries 2 * i and 2 * i + 1
// of the array, one per list, and interDirs[i] tells which of them count.
void TComDataCU::averageCandidateMotion(const MvRefPair* candidates, const uint8_t* interDirs, uint32_t count,
                                        MvRefPair* out, uint8_t& outInterDir) const
{
  assert(count <= 3);
  if (count == 0)
  {
    // Without candidates the result is zero motion: list 0 only (direction 1) in a P slice, both
    // lists (direction 3) otherwise.
    out[REF_PIC_LIST_0].setMvRefPair(MotionVector(), 0);
    const bool pSlice = m_pcSlice->isInterP();
    out[REF_PIC_LIST_1].setMvRefPair(MotionVector(), pSlice ? -1 : 0);
    outInterDir = pSlice ? 1 : 3;
    return;
  }
  outInterDir = 0;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    // Sums in 32 bits: three 16-bit components may not fit 16 bits.
    int sumHor = 0;
    int sumVer = 0;
    int used = 0;
    for (uint32_t i = 0; i < count; i++)
    {
      // The divisor is counted per list, so with three candidates of which two use list 1, the
      // list 1 sum is halved and not divided by three.
      if (interDirs[i] & (1 << l))
      {
        sumHor += candidates[2 * i + l].getMv().getHor();
        sumVer += candidates[2 * i + l].getMv().getVer();
        used++;
      }
    }
    if (used == 0)
    {
      out[l].setMvRefPair(MotionVector(), -1);
      continue;
    }
    // Divisions truncate toward zero; 43 / 128 approximates one third.
    auto mean = [used](int sum) { return used == 3 ? sum * 43 / 128 : (used == 2 ? sum / 2 : sum); };
    // A sum of 30 over three vectors gives 30 * 43 / 128 = 10, and a sum of -3 over two gives -1.
    out[l].setMvRefPair(MotionVector(mean(sumHor), mean(sumVer)), 0);
    outInterDir |= uint8_t(1 << l);
  }
}

void TComDataCU::roundMvToIMVPrecision(MotionVector& mv, uint32_t partIdx) const
{
  // Vectors have 16 units a sample, so a shift of 4 rounds to whole samples and a shift of 6 to
  // multiples of four samples.
  const int shift = getiMVFlag(partIdx) == 2 ? 6 : 4;
  // Half a step is added before the arithmetic shift, so ties go towards the larger value: with
  // shift 4, 24 becomes 32 and -24 becomes -16.
  auto round = [shift](int v) { return ((v + (1 << (shift - 1))) >> shift) * (1 << shift); };
  mv = MotionVector(round(mv.getHor()), round(mv.getVer()));
}

// ---- intra mode lists ----

void TComDataCU::buildLumaMPMList(uint32_t partIdx, int* modeList, bool isChroma, int* outCount) const
{
  const ChannelType ch = isChroma ? CHANNEL_TYPE_CHROMA : CHANNEL_TYPE_LUMA;
  const int maxModes = isChroma ? NUM_CHROMA_DM_CANDIDATES : NUM_MOST_PROBABLE_MODES;
  bool used[NUM_INTRA_MODE] = {};
  int modeIdx = 0;
  // The chroma list arrives partly filled and ended by the marker. Its entries are kept and marked
  // as used, so that later additions cannot repeat them.
  if (isChroma)
  {
    while (modeIdx < maxModes && modeList[modeIdx] != CHROMA_CANDIDATE_END_MARKER)
    {
      assert(modeList[modeIdx] >= 0 && modeList[modeIdx] < NUM_INTRA_MODE);
      used[modeList[modeIdx]] = true;
      modeIdx++;
    }
    // A chroma neighbour may carry a linear-model mode. Marking these as used keeps them out of
    // the list, which the angular step and the final check rely on.
    for (int m = LM_CHROMA_IDX; m <= MAX_LM_CHROMA_IDX; m++)
    {
      used[m] = true;
    }
  }
  // A mode enters once, while the list has room.
  auto add = [&](int mode) {
    assert(mode >= 0 && mode < NUM_INTRA_MODE);
    if (modeIdx < maxModes && !used[mode])
    {
      modeList[modeIdx++] = mode;
    }
    used[mode] = true;
  };
  auto addNeighbour = [&](const TComDataCU* cu, uint32_t idx) {
    if (cu != nullptr && cu->isIntra(idx))
    {
      add(cu->getIntraDir(ch, idx));
    }
  };

  uint32_t topLeft = 0;
  uint32_t topRight = 0;
  uint32_t bottomLeft = 0;
  // Left and below-left are looked up from the bottom-left unit, above and above-right from the
  // top-right unit, and above-left from the top-left unit.
  getTopRightPart(partIdx, topLeft, topRight);
  getBottomLeftPart(partIdx, bottomLeft);
  uint32_t idx = 0;
  const TComDataCU* left = getLeftNeighbour(idx, bottomLeft);
  // The index is copied after each lookup because the next one overwrites idx.
  const uint32_t leftIdx = idx;
  const TComDataCU* above = getAboveNeighbour(idx, topRight);
  const uint32_t aboveIdx = idx;
  const TComDataCU* belowLeft = getBelowLeftNeighbour(idx, bottomLeft, 1);
  const uint32_t belowLeftIdx = idx;
  const TComDataCU* aboveRight = getAboveRightNeighbour(idx, topRight, 1);
  const uint32_t aboveRightIdx = idx;
  const TComDataCU* aboveLeft = getAboveLeftNeighbour(idx, topLeft);
  const uint32_t aboveLeftIdx = idx;

  addNeighbour(left, leftIdx);
  addNeighbour(above, aboveIdx);
  if (isChroma)
  {
    addNeighbour(belowLeft, belowLeftIdx);
    addNeighbour(aboveRight, aboveRightIdx);
    addNeighbour(aboveLeft, aboveLeftIdx);
    add(PLANAR_IDX);
    add(DC_IDX);
  }
  else
  {
    // Must run before planar and DC are added: the count is 2 only when left and above contributed
    // two different modes, and 1 when they gave one mode or none.
    if (outCount != nullptr)
    {
      *outCount = modeIdx == 2 ? 2 : 1;
    }
    add(PLANAR_IDX);
    add(DC_IDX);
    addNeighbour(belowLeft, belowLeftIdx);
    addNeighbour(aboveRight, aboveRightIdx);
    if (modeIdx < maxModes)
    {
      addNeighbour(aboveLeft, aboveLeftIdx);
    }
  }

  // The angular neighbours of every angular entry so far: one step counter-clockwise
  // (2 wraps to 66), then one step clockwise (66 wraps to 2).
  const int numDirect = modeIdx;
  // numDirect is fixed beforehand, so derived modes do not spawn further ones. From the entries
  // 66, planar and DC, only 66 is angular and adds 65 and then 2.
  for (int i = 0; i < numDirect && modeIdx < maxModes; i++)
  {
    const int mode = modeList[i];
    if (mode > DC_IDX)
    {
      assert(mode <= VDIA_IDX);
      add(((mode + 62) % 65) + 2);
      add(((mode - 1) % 65) + 2);
    }
  }

  assert(modeIdx > 1);
  static const int defaults[] = { VER_IDX, HOR_IDX, 2, DIA_IDX };
  const int numDefaults = isChroma ? 3 : 4;
  // Defaults already in the list are skipped, and add ignores the rest once the list is full.
  for (int i = 0; i < numDefaults; i++)
  {
    add(defaults[i]);
  }
  assert(modeIdx == maxModes);
  for (int i = 0; i < maxModes; i++)
  {
    assert(modeList[i] < (NUM_INTRA_MODE - 1));
  }
}

// Fills modeList with NUM_CHROMA_DM_CANDIDATES modes and returns the first. The marker written to
// every slot lets the later steps see where the collected modes end.
int TComDataCU::getChromaDMCandidates(uint32_t partIdx, int* modeList, int& outCount) const
{
  std::fill_n(modeList, NUM_CHROMA_DM_CANDIDATES, CHROMA_CANDIDATE_END_MARKER);
  if (m_pcSlice->isIntra())
  {
    // Separate trees: the luma modes of the CTU record over the co-located luma area,
    // centre first (the unit up and left of the centre), then the four corners.
    const uint32_t W = m_pcPic->getNumPartInCtuWidth();
    const uint32_t widthUnits = getWidth(partIdx) / m_pcPic->getMinCUWidth();
    const uint32_t heightUnits = getHeight(partIdx) / m_pcPic->getMinCUHeight();
    const uint32_t topLeft = ZscanToRasterTable[addZorderIdx(m_absZIdxInCtu, partIdx)];
    // A block of 8 by 4 units has its centre unit at column 3, row 1; a side of one unit uses
    // offset 0.
    const uint32_t centreCol = widthUnits > 1 ? widthUnits / 2 - 1 : 0;
    const uint32_t centreRow = heightUnits > 1 ? heightUnits / 2 - 1 : 0;
    const uint32_t positions[NUM_CHROMA_DM_CANDIDATES] = {
      topLeft + centreRow * W + centreCol,
      topLeft,
      topLeft + widthUnits - 1,
      topLeft + (heightUnits - 1) * W,
      topLeft + (heightUnits - 1) * W + widthUnits - 1,
    };
    const TComDataCU* ctu = ctuRecord();
    int candidates[NUM_CHROMA_DM_CANDIDATES];
    int count = 0;
    for (int k = 0; k < NUM_CHROMA_DM_CANDIDATES; k++)
    {
      candidates[k] = ctu->getIntraDir(CHANNEL_TYPE_LUMA, g_auiRasterToZscan[positions[k]]);
      // A mode is kept only at its first occurrence, so modes 50, 50, 18, 50, 1 leave 50, 18, 1
      // and two slots for the neighbours.
      if (std::find(candidates, candidates + k, candidates[k]) == candidates + k)
      {
        modeList[count++] = candidates[k];
      }
    }
  }
  else
  {
    modeList[0] = getIntraDir(CHANNEL_TYPE_LUMA, partIdx);
  }
  // An empty last slot means that the list is not full yet.
  if (modeList[NUM_CHROMA_DM_CANDIDATES - 1] == CHROMA_CANDIDATE_END_MARKER)
  {
    buildLumaMPMList(partIdx, modeList, true);
  }
  outCount = NUM_CHROMA_DM_CANDIDATES;
  return modeList[0];
}

// The linear-model modes come first and the other candidates follow, so modeList needs room for
// NUM_CHROMA_MODE entries.
void TComDataCU::getChromaIntraCandidates(uint32_t partIdx, int* modeList) const
{
  int iStartIdx = 0;
  for (int mode = LM_CHROMA_IDX; mode <= MAX_LM_CHROMA_IDX; mode++)
  {
    modeList[iStartIdx++] = mode;
  }
  int count = 0;
  getChromaDMCandidates(partIdx, modeList + iStartIdx, count);
  iStartIdx += count;
  assert(iStartIdx == NUM_CHROMA_MODE);
}

// ---- predicates ----

bool TComDataCU::hasAnyCbf(uint32_t partIdx) const
{
  if (getCbf(partIdx, COMPONENT_Y) & 1)
  {
    return true;
  }
  return m_chromaFormat != CHROMA_400 && ((getCbf(partIdx, COMPONENT_Cb) & 1) || (getCbf(partIdx, COMPONENT_Cr) & 1));
}

// Only partition 0 is examined, and a list with a negative reference index is ignored whatever its
// stored difference is.
bool TComDataCU::hasNonZeroMvd() const
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const CuMotionField* field = getCUMvField(RefPicList(l));
    if (field->getRefIdx(0) >= 0 && field->getMvd(0) != MotionVector())
    {
      return true;
    }
  }
  return false;
}

// Only lists in use are compared, so stale data in an unused list does not matter. Two partitions
// with direction 0 count as equal.
bool TComDataCU::hasEqualMotion(uint32_t partIdx, const TComDataCU* other, uint32_t otherIdx) const
{
  const uint8_t interDir = getInterDir(partIdx);
  if (interDir != other->getInterDir(otherIdx))
  {
    return false;
  }
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    if (interDir & (1 << l))
    {
      const RefPicList list = RefPicList(l);
      if (getCUMvField(list)->getMv(partIdx) != other->getCUMvField(list)->getMv(otherIdx) ||
          getCUMvField(list)->getRefIdx(partIdx) != other->getCUMvField(list)->getRefIdx(otherIdx))
      {
        return false;
      }
    }
  }
  return true;
}

bool TComDataCU::isSmallBlock(uint32_t partIdx) const
{
  return getWidth(partIdx) < 9 || getHeight(partIdx) < 9;
}

int TComDataCU::getBlockSizeClass(uint32_t partIdx) const
{
  // The mean of the two size logarithms is rounded up: 16x32 gives (2 + 3 + 1) >> 1 = 3 and class
  // 2. Sides of 128 give class 0, and 16x16 and smaller blocks class 3.
  const int halvings = (log2Minus2(getWidth(partIdx)) + log2Minus2(getHeight(partIdx)) + 1) >> 1;
  return Clip3(0, 3, 5 - halvings);
}

bool TComDataCU::isICFlagCoded(uint32_t partIdx) const
{
  if (isIntra(partIdx) || !m_pcSlice->getApplyIC())
  {
    return false;
  }
  // Plain merge, without a FRUC mode, and affine blocks carry no flag; a merge block with a FRUC
  // mode goes on to the last test.
  if ((getMergeFlag(partIdx) && getFRUCMgrMode(partIdx) == 0) || isAffine(partIdx))
  {
    return false;
  }
  return getMergeComplexFlag(partIdx) == 0;
}

bool TComDataCU::isObmcFlagCodedSize(uint32_t partIdx) const
{
  if (isIntra(partIdx) || getMergeFlag(partIdx))
  {
    return false;
  }
  // The limit is on the area, so 16x16 and 32x8 qualify while 16x32 does not.
  return uint32_t(getWidth(partIdx)) * getHeight(partIdx) <= 256;
}
