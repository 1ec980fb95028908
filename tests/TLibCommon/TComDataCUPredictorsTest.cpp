// Most probable intra modes and chroma mode lists, CU-level context indices, the
// neighbour depth range and allowed splits, and the motion-vector scaling, averaging
// and rounding of the CU data.

#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;
using vextest::noMotion;

const int NONE = -1;  // no intra neighbour: an inter block stands there

// 64 x 64 picture of 32 x 32 CTUs; the CU under test is 8 x 8 at (40, 8) in CTU 1.
struct MpmCase
{
  int left, above, belowLeft, aboveRight, aboveLeft;
  std::array<int, NUM_MOST_PROBABLE_MODES> expected;
  int count;
};

// The rows show the order of the list: left, above, planar (0), DC (1), below-left, above-right,
// above-left, with repeats dropped. Places still free go to the modes one below and one above the
// directional entries, then to fixed defaults.
TEST(CuIntraModeLists, LumaMostProbableModes)
{
  // In the second row mode 2 wraps at the end of the angular range: one below it is 66, one above
  // is 3, and 50 comes from the defaults. In the fifth row one above 66 wraps to 2, which is
  // already listed, so 3, next to 2, takes the last place.
  const MpmCase cases[] = {
    { NONE, NONE, NONE, NONE, NONE, { 0, 1, 50, 18, 2, 34 }, 1 },
    { 2, 2, NONE, NONE, NONE, { 2, 0, 1, 66, 3, 50 }, 1 },
    { 10, 66, NONE, NONE, NONE, { 10, 66, 0, 1, 9, 11 }, 2 },
    { PLANAR_IDX, NONE, 30, 30, 40, { 0, 1, 30, 40, 29, 31 }, 1 },
    { 66, NONE, 2, NONE, NONE, { 66, 0, 1, 2, 65, 3 }, 1 },
    { 10, 20, 30, 40, 50, { 10, 20, 0, 1, 30, 40 }, 2 },  // full before the above-left
  };
  for (const MpmCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.left << " " << c.above << " " << c.belowLeft << " " << c.aboveRight << " "
                                      << c.aboveLeft);
    CuNeighbourhood nb(64, 64, 32, I_SLICE);
    auto put = [&](int x, int y, int mode) {
      if (mode == NONE)
      {
        nb.placeInter(x, y, 4, 4, mvRef(4, 4, 0));
      }
      else
      {
        nb.placeIntra(x, y, 4, 4, uint8_t(mode));
      }
    };
    // The CU spans x 40 to 47 and y 8 to 15, so left is taken at its bottom row and above at its
    // right end.
    put(36, 12, c.left);
    put(44, 4, c.above);
    put(36, 16, c.belowLeft);
    put(48, 4, c.aboveRight);
    put(36, 4, c.aboveLeft);
    // Below-left and above-right come after the CU in z-order (units 33 and 18 of the CTU against
    // 12 to 15), so they are marked as coded to make them usable as neighbours.
    nb.markCoded(36, 16, 4, 4);
    nb.markCoded(48, 4, 4, 4);
    TComDataCU* cu = nb.squareCu(40, 8, 8);
    std::array<int, NUM_MOST_PROBABLE_MODES> modes{};
    int count = 0;
    cu->buildLumaMPMList(0, modes.data(), false, &count);
    EXPECT_EQ(modes, c.expected);
    EXPECT_EQ(count, c.count);
  }
}

// The chroma candidates come from the luma modes at five places of the area: centre, top-left,
// top-right, bottom-left, bottom-right. With 30 at all five, one entry is left, planar and DC
// follow, and 30 - 1 and 30 + 1 complete the list.
TEST(CuIntraModeLists, ChromaDerivedModesFromTheLumaAreaInISlices)
{
  struct Case
  {
    int centre, topLeft, topRight, bottomLeft, bottomRight;
    std::array<int, NUM_CHROMA_DM_CANDIDATES> expected;
  };
  const Case cases[] = {
    { 30, 30, 10, 20, 10, { 30, 10, 20, 0, 1 } },  // duplicates dropped, completed by planar and DC
    { 30, 30, 30, 30, 30, { 30, 0, 1, 29, 31 } },
    { 2, 3, 4, 5, 6, { 2, 3, 4, 5, 6 } },
  };
  for (const Case& c : cases)
  {
    CuNeighbourhood nb(64, 64, 32, I_SLICE);
    nb.placeIntra(4, 4, 4, 4, uint8_t(c.centre));  // up and left of the centre of the 16 x 16 area
    nb.placeIntra(0, 0, 4, 4, uint8_t(c.topLeft));
    nb.placeIntra(12, 0, 4, 4, uint8_t(c.topRight));
    nb.placeIntra(0, 12, 4, 4, uint8_t(c.bottomLeft));
    nb.placeIntra(12, 12, 4, 4, uint8_t(c.bottomRight));
    nb.slice()->setTextType(CHANNEL_TYPE_CHROMA);
    TComDataCU* cu = nb.squareCu(0, 0, 16);
    std::array<int, NUM_CHROMA_DM_CANDIDATES> modes{};
    int count = 0;
    EXPECT_EQ(cu->getChromaDMCandidates(0, modes.data(), count), c.centre);
    EXPECT_EQ(count, NUM_CHROMA_DM_CANDIDATES);
    EXPECT_EQ(modes, c.expected);
  }
}

// The list begins with the CU's own luma mode 50, then takes the chroma modes of the neighbours:
// 18 from the left and nothing from above. Planar, DC and 50 - 1 = 49 fill the rest.
TEST(CuIntraModeLists, ChromaListsOfInterSlicesStartFromTheCusLumaMode)
{
  CuNeighbourhood nb(64, 64, 32, P_SLICE);
  nb.placeIntra(12, 28, 4, 4, 20, HOR_IDX);       // left neighbour: its chroma mode counts
  nb.placeIntra(28, 12, 4, 4, 20, LM_CHROMA_IDX);  // above: linear-model modes never enter
  TComDataCU* cu = nb.squareCu(16, 16, 16);
  cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, VER_IDX, 0);
  std::array<int, NUM_CHROMA_DM_CANDIDATES> dm{};
  int count = 0;
  cu->getChromaDMCandidates(0, dm.data(), count);
  EXPECT_EQ(dm, (std::array<int, NUM_CHROMA_DM_CANDIDATES>{ 50, 18, 0, 1, 49 }));

  std::array<int, NUM_CHROMA_MODE> all{};
  cu->getChromaIntraCandidates(0, all.data());
  EXPECT_EQ(all, (std::array<int, NUM_CHROMA_MODE>{ 67, 68, 69, 70, 71, 72, 50, 18, 0, 1, 49 }));
}

// ---- context indices ----

TEST(CuContexts, FlagContextsCountTheLeftAndAboveNeighbours)
{
  // One row per flag: array gives the per-partition bytes to write, value the byte put into a
  // neighbour, and derive the context to check.
  struct Flag
  {
    const char* name;
    std::function<uint8_t*(TComDataCU*)> array;
    uint8_t value;
    std::function<uint32_t(const TComDataCU*)> derive;
  };
  const Flag flags[] = {
    { "skip", [](TComDataCU* c) { return c->getSkipFlag(); }, 1,
      [](const TComDataCU* c) { return c->deriveSkipFlagContext(0); } },
    { "mv precision", [](TComDataCU* c) { return c->getiMVFlag(); }, 2,
      [](const TComDataCU* c) { return c->deriveMvPrecisionFlagContext(0); } },
    { "fruc mode", [](TComDataCU* c) { return c->getFRUCMgrMode(); }, 2,
      [](const TComDataCU* c) { return c->deriveFrucMergeModeContext(0); } },
    { "fruc kind", [](TComDataCU* c) { return c->getFRUCMgrMode(); }, 1,
      [](const TComDataCU* c) { return c->deriveFrucModeKindContext(0); } },
  };
  for (const Flag& f : flags)
  {
    SCOPED_TRACE(f.name);
    CuNeighbourhood nb(64, 64, 32);
    TComDataCU* ctu = nb.ctu(1);
    TComDataCU* cu = nb.squareCu(40, 8, 8);
    EXPECT_EQ(f.derive(cu), 0u);
    ctu->fillPartRectByte(f.value, f.array(ctu), nb.partAt(36, 8), 4, 4);  // left of the top-left unit
    EXPECT_EQ(f.derive(cu), 1u);
    ctu->fillPartRectByte(f.value, f.array(ctu), nb.partAt(40, 4), 4, 4);  // above it
    EXPECT_EQ(f.derive(cu), 2u);
  }
  // A FRUC mode 2 neighbour counts for the mode but not for the kind context.
  CuNeighbourhood nb(64, 64, 32);
  nb.ctu(1)->fillPartRectByte(2, nb.ctu(1)->getFRUCMgrMode(), nb.partAt(36, 8), 4, 4);
  EXPECT_EQ(nb.squareCu(40, 8, 8)->deriveFrucModeKindContext(0), 0u);
}

TEST(CuContexts, CnnFlagContexts)
{
  CuNeighbourhood nb(64, 64, 32);
  // Three flags per CTU, stored CTU by CTU, so the Cb flag of CTU 2 is at 3 * 2 + COMPONENT_Cb. In
  // the 2 x 2 grid CTU 3 has CTU 2 on its left and CTU 1 above.
  uint8_t flags[3 * 4] = {};
  flags[3 * 1 + COMPONENT_Cb] = 1;  // above CTU of CTU 3
  flags[3 * 2 + COMPONENT_Cb] = 1;  // left CTU
  flags[3 * 2 + COMPONENT_Y] = 1;
  EXPECT_EQ(nb.ctu(3)->deriveCnnLoopFilterFlagContext(COMPONENT_Cb, flags), 2u);
  EXPECT_EQ(nb.ctu(3)->deriveCnnLoopFilterFlagContext(COMPONENT_Y, flags), 1u);
  EXPECT_EQ(nb.ctu(3)->deriveCnnLoopFilterFlagContext(COMPONENT_Cr, flags), 0u);
  EXPECT_EQ(nb.ctu(2)->deriveCnnLoopFilterFlagContext(COMPONENT_Cb, flags), 0u);  // above CTU 0 has none

  // Up-sampling: a neighbour counts only when it is reduced and has the flag.
  nb.ctu(2)->setupReducedResolutionCtu(&nb.pic);
  // Both neighbours of CTU 3 carry the flag, but CTU 2 alone was set to reduced resolution, so the
  // context is 1 and not 2.
  nb.ctu(1)->setCnnUpsampleFlag(1);
  nb.ctu(2)->setCnnUpsampleFlag(1);
  EXPECT_EQ(nb.ctu(3)->deriveCnnUpsampleFlagContext(0), 1u);
}

TEST(CuContexts, SplitFlagContextAndNeighbourDepthRange)
{
  // Minimum QT size 8 in a 32 x 32 CTU: depths 0..2.
  CuNeighbourhood nb(64, 64, 32);
  uint32_t lo = 9;
  uint32_t hi = 9;
  nb.ctu(0)->getNeighbourDepthRange(lo, hi, 0);  // picture corner: no neighbour
  EXPECT_EQ(lo, 0u);
  EXPECT_EQ(hi, 2u);

  // The left, below-left, above and above-right neighbours of the CU at (40, 8) are
  // 8 x 8 blocks at depth 2.
  nb.placeInter(32, 8, 8, 8, mvRef(0, 0, 0));
  nb.placeInter(40, 0, 8, 8, mvRef(0, 0, 0));
  nb.markCoded(32, 0, 32, 16);
  TComDataCU* cu = nb.squareCu(40, 8, 8);
  cu->getNeighbourDepthRange(lo, hi, 0);
  // Neighbours at depth 2 give 2 - 1 = 1 as the lower end; the upper end stays at 2, the deepest
  // level.
  EXPECT_EQ(lo, 1u);
  EXPECT_EQ(hi, 2u);
  EXPECT_EQ(cu->deriveSplitFlagContext(0, 0), 3u);  // below the range
  EXPECT_EQ(cu->deriveSplitFlagContext(0, 1), 2u);  // both deeper
  EXPECT_EQ(cu->deriveSplitFlagContext(0, 2), 0u);

  // Binary split: the 8 x 8 block is 4 halvings below the CTU; a neighbour counts when
  // its depth and split code say it is smaller.
  EXPECT_EQ(cu->deriveBinarySplitContext(0, 8, 8), 0u);
  // One binary split in its code puts the left neighbour at 5 halvings, more than the 4 of an 8 x
  // 8 block, while the one above stays at 4.
  nb.ctu(1)->fillPartRectByte(uint8_t(SPLIT_CODE_HOR_BT), nb.ctu(1)->getBTSplitCodeBytes(0), nb.partAt(36, 8), 4, 4);
  EXPECT_EQ(cu->deriveBinarySplitContext(0, 8, 8), 1u);
  // 16 x 16 is 2 halvings below 32 x 32, so the neighbours at 5 and 4 both count as smaller.
  EXPECT_EQ(cu->deriveBinarySplitContext(0, 16, 16), 2u);
}

TEST(CuContexts, AllowedSplitModes)
{
  struct Case
  {
    // parentNibble is the code of level 0, which a block at level 1 consults as its parent.
    uint32_t width, height, level, parentNibble;
    // 1 removes the horizontal binary split from the mask and 2 the vertical one.
    int restriction;
    uint32_t expected;
  };
  const uint32_t all = SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_HOR_TT | SPLIT_ALLOW_VER_TT;
  // A side of 4 cannot be divided, so 4 x 16 keeps the horizontal splits. A triple split needs a
  // side of 16: on 8 its outer parts would be 8 / 4 = 2. A triple part, centre or side, may not be
  // split three ways again in the same direction, but its other splits remain.
  const Case cases[] = {
    { 32, 32, 0, 0, 0, all },
    { 4, 16, 0, 0, 0, SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_HOR_TT },
    { 8, 8, 0, 0, 0, SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_VER_BT },
    { 16, 4, 0, 0, 0, SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_VER_TT },
    { 32, 4, 0, 0, 0, SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_VER_TT },
    { 64, 8, 0, 0, 0, SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_VER_TT },  // 8:1 may not get flatter
    { 8, 64, 0, 0, 0, SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_HOR_TT },
    { 32, 16, 1, SPLIT_CODE_HOR_TT, 0, all & ~SPLIT_ALLOW_HOR_TT },
    { 32, 16, 1, SPLIT_CODE_HOR_TT | 1, 0, all & ~SPLIT_ALLOW_HOR_TT },
    { 16, 32, 1, SPLIT_CODE_VER_TT | 1, 0, all & ~SPLIT_ALLOW_VER_TT },
    { 16, 32, 1, SPLIT_CODE_VER_TT, 0, all & ~SPLIT_ALLOW_VER_TT },
    { 32, 32, 0, 0, 1, all & ~SPLIT_ALLOW_HOR_BT },
    { 32, 32, 0, 0, 2, all & ~SPLIT_ALLOW_VER_BT },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " level " << c.level);
    CuNeighbourhood nb(64, 64, 32);
    TComDataCU* cu = nb.squareCu(0, 0, 32);
    cu->fillPartRectByte(uint8_t(c.parentNibble), cu->getBTSplitCodeBytes(0), 0, 32, 32);
    cu->setSplitRestriction(c.restriction);
    EXPECT_EQ(cu->getAllowedSplitModes(0, c.width, c.height, c.level), c.expected);
  }
}

// ---- motion-vector scaling and rounding ----

TEST(CuMotionScaling, ScaleTableFactorsAndRounding)
{
  CuNeighbourhood nb(16, 16, 16);  // its slice fills the table
  auto entry = [](int tb, int td) { return MvScaleTable[tb + 128][td + 128]; };
  // 256 stands for a factor of 1: 1 / 2 gives 128 and 1 / 3 gives 85. The ratio 127 / 1 is held at
  // 4095 and a zero td gives 0.
  EXPECT_EQ(entry(1, 1), 256);
  EXPECT_EQ(entry(2, 1), 512);
  EXPECT_EQ(entry(-1, 1), -256);
  EXPECT_EQ(entry(1, 2), 128);
  EXPECT_EQ(entry(1, 3), 85);
  EXPECT_EQ(entry(4, -1), -1024);
  EXPECT_EQ(entry(127, 1), 4095);
  EXPECT_EQ(entry(5, 0), 0);
  // 4096, one above the clipped maximum of 4095, reports that 8 - 4 and 12 - 8 are the same
  // distance. The next call has distances 8 and 4, a ratio of 2, hence 512.
  EXPECT_EQ(getMvScaleFactor(8, 4, 12, 8), 4096);  // equal distances
  EXPECT_EQ(getMvScaleFactor(8, 0, 12, 8), 512);
  EXPECT_EQ(getMvScaleFactor(300, 0, 1, 0), 4095);  // distances clipped to 127

  struct Scale
  {
    // out is in * factor / 256, rounded to the nearest integer with exact halves going toward
    // zero: 3 * 128 / 256 = 1.5 becomes 1 and -1.5 becomes -1. Results beyond 16 bits are held at
    // 32767 and -32768.
    int factor, in, out;
  };
  for (const Scale& s : { Scale{ 128, 1, 0 }, Scale{ 128, 3, 1 }, Scale{ 128, -3, -1 }, Scale{ 256, -1, -1 },
                          Scale{ 512, -5, -10 }, Scale{ 4095, 32767, 32767 }, Scale{ -4096, 32767, -32768 } })
  {
    EXPECT_EQ(MotionVector(s.in, 0).scaleByFactor(s.factor).getHor(), s.out) << s.factor << " " << s.in;
  }
  MotionVector out;
  scaleMvByPocDistance(out, MotionVector(6, -6), 8, 4, 8, 0);
  EXPECT_EQ(out, MotionVector(3, -3));
  scaleMvByPocDistance(out, MotionVector(6, -6), 8, 4, 12, 8);
  EXPECT_EQ(out, MotionVector(6, -6));

  // Component-wise arithmetic: arithmetic shifts, 16-bit results.
  EXPECT_EQ(MotionVector(-5, 7) >> 1, MotionVector(-3, 3));
  EXPECT_EQ(MotionVector(-5, 7) << 2, MotionVector(-20, 28));
  EXPECT_EQ(MotionVector(32767, -3) + MotionVector(1, 1), MotionVector(-32768, -2));
  EXPECT_EQ(MotionVector(-32768, 5).getAbsHor(), 32768);
  // Rounds to multiples of 4, halves away from zero: 2 becomes 4, and -6, halfway between -4 and
  // -8, becomes -8.
  for (auto [in, out4] : { std::pair{ 2, 4 }, { -2, -4 }, { 5, 4 }, { -6, -8 }, { 1, 0 }, { -1, 0 } })
  {
    EXPECT_EQ(MotionVector(in, in).roundToQuarterPel(), MotionVector(out4, out4)) << in;
  }
  TComDataCU* cu = nb.squareCu(0, 0, 8);
  struct Imv
  {
    // Flag 1 rounds to multiples of 16 and flag 2 to multiples of 64. Halves go upward here,
    // unlike in the quarter rounding: 8 becomes 16 but -8 becomes 0.
    uint8_t flag;
    int in, out;
  };
  for (const Imv& r : { Imv{ 1, 5, 0 }, Imv{ 1, -8, 0 }, Imv{ 1, -9, -16 }, Imv{ 1, 8, 16 }, Imv{ 2, 31, 0 },
                        Imv{ 2, 32, 64 }, Imv{ 2, -33, -64 } })
  {
    cu->setiMVFlagSubParts(r.flag);
    MotionVector mv(r.in, r.in);
    cu->roundMvToIMVPrecision(mv, 0);
    EXPECT_EQ(mv, MotionVector(r.out, r.out)) << int(r.flag) << " " << r.in;
  }
}

TEST(CuMotionScaling, AverageOfCandidatesPerList)
{
  for (SliceType type : { P_SLICE, B_SLICE })
  {
    CuNeighbourhood nb(16, 16, 16, type);
    TComDataCU* cu = nb.squareCu(0, 0, 8);
    // Two entries per candidate, list 0 then list 1; bits 0 and 1 of its dirs entry say which are
    // used. The second candidate has no list 1 motion, so list 1 is averaged over two vectors.
    const MvRefPair candidates[6] = { mvRef(10, -10, 0), mvRef(7, 1, 0), mvRef(20, -20, 0),
                                      noMotion(),        mvRef(30, -31, 0), mvRef(-3, 0, 0) };
    const uint8_t dirs[3] = { 3, 1, 3 };
    MvRefPair out[2];
    uint8_t dir = 0;
    cu->averageCandidateMotion(candidates, dirs, 3, out, dir);
    EXPECT_EQ(dir, 3);
    // 43 / 128 approximates 1 / 3: 60 * 43 / 128 = 20.16 gives 20 and -61 * 43 / 128 = -20.49
    // gives -20.
    EXPECT_EQ(out[0], mvRef(20, -20, 0));  // (60, -61) * 43 / 128, truncated toward zero
    EXPECT_EQ(out[1], mvRef(2, 0, 0));     // (4, 1) / 2
    // Skips the first candidate: two vector entries but one direction entry. out still holds the
    // earlier result, so list 1 has to be reset to no motion.
    cu->averageCandidateMotion(candidates + 2, dirs + 1, 1, out, dir);
    EXPECT_EQ(dir, 1);
    EXPECT_EQ(out[0], mvRef(20, -20, 0));
    EXPECT_EQ(out[1], noMotion());
    // Without candidates the result is zero motion on reference 0 in the lists the slice type has:
    // list 0 for P, both for B.
    cu->averageCandidateMotion(candidates, dirs, 0, out, dir);
    EXPECT_EQ(out[0], mvRef(0, 0, 0));
    EXPECT_EQ(out[1], type == P_SLICE ? noMotion() : mvRef(0, 0, 0));
    EXPECT_EQ(dir, type == P_SLICE ? 1 : 3);
  }
}

TEST(CuMotionScaling, NeighbourMotionToReferenceZeroAndMirroring)
{
  // POC 8 with list 0 {4, 0} and list 1 {12, 16}.
  CuNeighbourhood r4(32, 16, 16, P_SLICE, 4), r0(32, 16, 16, P_SLICE, 0), r12(32, 16, 16, P_SLICE, 12),
      r16(32, 16, 16, P_SLICE, 16);
  CuNeighbourhood nb(32, 16, 16, B_SLICE, 8);
  nb.addReference(REF_PIC_LIST_0, 0, r4);
  nb.addReference(REF_PIC_LIST_0, 1, r0);
  nb.addReference(REF_PIC_LIST_1, 0, r12);
  nb.addReference(REF_PIC_LIST_1, 1, r16);
  nb.placeInter(0, 0, 8, 8, mvRef(32, -16, 1), mvRef(-8, 8, 0));
  nb.placeInter(8, 0, 8, 8, noMotion(), mvRef(40, 0, 1));
  TComDataCU* cu = nb.squareCu(16, 0, 8);
  MvRefPair out[2];
  uint8_t dir = 0;
  cu->scaleNeighbourMotionToRefZero(nb.ctu(0), nb.partAt(0, 0), out, dir);
  EXPECT_EQ(dir, 3);
  EXPECT_EQ(out[0], mvRef(16, -8, 0));  // distance 8 to 4
  EXPECT_EQ(out[1], mvRef(-8, 8, 0));   // already reference 0
  cu->scaleNeighbourMotionToRefZero(nb.ctu(0), nb.partAt(8, 0), out, dir);
  EXPECT_EQ(dir, 2);
  EXPECT_EQ(out[0], noMotion());
  EXPECT_EQ(out[1], mvRef(20, 0, 0));  // distance -8 to -4

  // Mirroring into the other list at twice the current POC minus the reference's.
  MvRefPair mirrored;
  // Reference 0 of list 0 is POC 4, and 2 * 8 - 4 = 12 is reference 0 of list 1, so the vector
  // changes sign and keeps its length.
  ASSERT_TRUE(cu->deriveMirroredMv(REF_PIC_LIST_0, mvRef(8, -4, 0), mirrored));
  EXPECT_EQ(mirrored, mvRef(-8, 4, 0));
  ASSERT_TRUE(cu->deriveMirroredMv(REF_PIC_LIST_1, mvRef(8, -4, 1), mirrored));  // POC 16 mirrors to 0
  EXPECT_EQ(mirrored, mvRef(-8, 4, 1));
  nb.slice()->setRefPOC(20, REF_PIC_LIST_1, 1);  // nothing at POC -4 now, and no low-delay fallback
  nb.slice()->setCheckLDC(false);
  // Reference 1 of list 0 is POC 0, whose mirror would be POC 16, and list 1 now has 12 and 20.
  EXPECT_FALSE(cu->deriveMirroredMv(REF_PIC_LIST_0, mvRef(8, -4, 1), mirrored));
}

TEST(CuPredicates, BlockSizeClassAndIcFlagCoding)
{
  CuNeighbourhood nb(128, 128, 128);
  struct Size
  {
    uint32_t w, h;
    // The class follows the area: 64 x 16 has the 1024 samples of 32 x 32 and shares its class 2.
    int sizeClass;
  };
  for (const Size& s : { Size{ 4, 4, 3 }, Size{ 16, 16, 3 }, Size{ 32, 32, 2 }, Size{ 64, 64, 1 },
                         Size{ 128, 128, 0 }, Size{ 64, 16, 2 } })
  {
    TComDataCU* cu = nb.squareCu(0, 0, 128);
    cu->fillPartRectByte(uint8_t(s.w), cu->getWidth(), 0, 128, 128);
    cu->fillPartRectByte(uint8_t(s.h), cu->getHeight(), 0, 128, 128);
    EXPECT_EQ(cu->getBlockSizeClass(0), s.sizeClass) << s.w << "x" << s.h;
    EXPECT_EQ(cu->isSmallBlock(0), s.w < 9 || s.h < 9);
  }

  TComDataCU* cu = nb.squareCu(0, 0, 16);
  cu->setPredModeSubParts(MODE_INTER);
  EXPECT_FALSE(cu->isICFlagCoded(0));  // the slice does not enable IC
  nb.slice()->setApplyIC(true);
  EXPECT_TRUE(cu->isICFlagCoded(0));
  cu->setMergeFlagSubParts(1, 0);
  EXPECT_FALSE(cu->isICFlagCoded(0));  // merge without FRUC inherits it
  cu->setFRUCMgrModeSubParts(1);
  EXPECT_TRUE(cu->isICFlagCoded(0));
  cu->fillPartRectByte(1, cu->getMergeComplexFlag(), 0, 16, 16);
  EXPECT_FALSE(cu->isICFlagCoded(0));
  EXPECT_FALSE(cu->isObmcFlagCodedSize(0));  // merge
  // Clearing the merge flag is the one change since the last check, so it was that flag and not
  // the size that blocked the coding.
  cu->setMergeFlagSubParts(0, 0);
  EXPECT_TRUE(cu->isObmcFlagCodedSize(0));  // 16 x 16 = 256 samples
}
}  // namespace
