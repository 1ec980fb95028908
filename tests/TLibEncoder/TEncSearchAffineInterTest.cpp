// The affine branch of the inter search: on content warped by an affine model the CU
// becomes affine with the model's type; on translated content the HEVC decision stays,
// field for field as the search without affine leaves it.

#include <gtest/gtest.h>

#include "InterSearchScene.h"

namespace
{
using namespace vextest;

// Width and height of the CU under test; in 4x4 units it spans 8 x 8, so 64 partitions are
// compared.
const uint32_t CU_SIZE = 32;

IntraSceneOptions affineOptions(bool affine, SliceType type = P_SLICE)
{
  IntraSceneOptions o = interSceneOptions(type, CU_SIZE);
  // The flag is captured by value because the lambda is returned inside the options and outlives
  // this call. It is the one setting that differs between two scenes of the same slice type.
  o.configure = [affine](TComSPS& sps, TComPPS&) { sps.setUseAffine(affine); };
  return o;
}

// Everything the inter search decides for the CU, at every partition.
::testing::AssertionResult sameDecision(TComDataCU* a, TComDataCU* b)
{
  const uint32_t n = (CU_SIZE / 4) * (CU_SIZE / 4);
  const CuPartitionLayout layout = a->getPartitionLayout();
  for (uint32_t raster = 0; raster < n; raster++)
  {
    // Splits the CU raster index into column and row, then rebuilds it with the row length of the
    // CTU: raster 10 is column 2, row 1, hence 2 + unitsPerCtuRow.
    const uint32_t p = layout.partOfRaster(raster % (CU_SIZE / 4) + raster / (CU_SIZE / 4) * layout.unitsPerCtuRow);
    bool same = a->getInterDir(p) == b->getInterDir(p) && a->getMergeFlag(p) == b->getMergeFlag(p) &&
                a->getMergeIndex(p) == b->getMergeIndex(p) && a->isAffine(p) == b->isAffine(p);
    for (RefPicList l : { REF_PIC_LIST_0, REF_PIC_LIST_1 })
    {
      // The MVD and predictor fields are compared too, since the same final vector can be coded
      // from different predictors.
      same = same && a->getCUMvField(l)->getMvRefPair(p) == b->getCUMvField(l)->getMvRefPair(p) &&
             a->getCUMvField(l)->getMvd(p) == b->getCUMvField(l)->getMvd(p) &&
             a->getMVPIdx(l, p) == b->getMVPIdx(l, p) && a->getMVPNum(l, p) == b->getMVPNum(l, p);
    }
    if (!same)
    {
      return ::testing::AssertionFailure() << "partition " << p << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(AffineInterSearch, TranslatedContentKeepsTheHevcDecision)
{
  for (SliceType type : { P_SLICE, B_SLICE })
  {
    SCOPED_TRACE(type == P_SLICE ? "P" : "B");
    InterSearchScene withAffine(affineOptions(true, type));
    InterSearchScene without(affineOptions(false, type));
    for (InterSearchScene* s : { &withAffine, &without })
    {
      s->addShiftedReference(REF_PIC_LIST_0, 0, 4, -2);
      if (type == B_SLICE)
      {
        s->addShiftedReference(REF_PIC_LIST_1, 16, -6, 2);
      }
      s->searchInter();
    }
    EXPECT_FALSE(withAffine.cu()->isAffine(0));
    EXPECT_TRUE(sameDecision(withAffine.cu(), without.cu()));
    // Equal CU fields do not prove equal samples, so the prediction left by each search is
    // compared as well.
    EXPECT_TRUE(sameBlock(withAffine.pred, without.pred, CU_SIZE, CU_SIZE));
  }
}

TEST(AffineInterSearch, WarpedContentMakesTheCuAffineOfTheModelsType)
{
  struct Case
  {
    const char* name;
    bool sixParameter;
    MotionVector cp[3];
  };
  // The first case leaves its third vector at zero, to be completed below. In the shear, the top
  // right differs from the top left by (0, 16); a four-parameter model would then need (-16, 0) at
  // the bottom left, but the case has (20, 0), so it takes six parameters.
  const Case cases[] = {
    { "rotation and zoom", false, { MotionVector(8, -4), MotionVector(24, 8), MotionVector() } },
    { "shear", true, { MotionVector(8, -4), MotionVector(8, 12), MotionVector(28, -4) } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterSearchScene s(affineOptions(true));
    const int ref = s.addShiftedReference(REF_PIC_LIST_0, 0, 0, 0);
    MotionVector model[3] = { c.cp[0], c.cp[1], c.cp[2] };
    if (!c.sixParameter)
    {
      TComDataCU::completeFourParameterModel(model, int(CU_SIZE), int(CU_SIZE));
    }
    // The warped reference becomes the original block, so this must run after the reference is
    // added and before the search.
    s.search.predictAffineLuma(s.cu(), s.scene.reference(REF_PIC_LIST_0, ref), 0, model, CU_SIZE, CU_SIZE, &s.org,
                               false, 8, c.sixParameter);
    s.searchInter();
    TComDataCU* cu = s.cu();
    ASSERT_TRUE(cu->isAffine(0));
    EXPECT_EQ(cu->getAffineParamFlag(0), c.sixParameter ? 1 : 0);
    EXPECT_EQ(cu->getInterDir(0), 1);
    EXPECT_EQ(cu->getMergeFlag(0), 0);
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(0), ref);
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(0), -1);
    // The corner MVDs are the coded control points minus the predictor of the MVP index.
    const MotionVector mvdTopRight = cu->getCUMvField(REF_PIC_LIST_0)->getMvd(cu->getPartitionLayout().partOfRaster(7));
    // Raster 7 is the last unit of the CU's top row (32 / 4 - 1). The mask also works for negative
    // values: -8 & 3 is 0, while -6 & 3 is 2.
    EXPECT_EQ(mvdTopRight.getHor() & 3, 0);
  }
}
}  // namespace
