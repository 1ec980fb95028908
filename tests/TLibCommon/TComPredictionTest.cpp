// Prediction object: the work buffers across allocation, re-allocation for another
// chroma format or picture size, and release; the tables it fills.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComPrediction.h"

namespace
{
// Opens the buffers of the prediction object to the tests.
class PredictionProbe : public TComPrediction
{
public:
  using TComPrediction::m_bioGradient;
  using TComPrediction::m_currentRefList;
  using TComPrediction::m_halfSampleBlocks;
  using TComPrediction::m_icReciprocalTable;
  using TComPrediction::m_bioReciprocalTable;
  using TComPrediction::m_intermediateBlock;
  using TComPrediction::m_intraRef;
  using TComPrediction::m_iYuvExtSize;
  using TComPrediction::m_listPrediction;
  using TComPrediction::m_lmDivisionTable;
  using TComPrediction::m_lmLumaAltBuffer;
  using TComPrediction::m_lmLumaBuffer;
  using TComPrediction::m_lmLumaStride;
  using TComPrediction::m_planarRefLine;
  using TComPrediction::m_planarRefLineFiltered;
  using TComPrediction::m_refFilterLine;
  using TComPrediction::m_subPuInterDir;
  using TComPrediction::m_subPuMotion;
  using TComPrediction::m_subSampleWorkPicture;
  using TComPrediction::m_tempPrediction;
  using TComPrediction::m_frucTemplate;
  using TComPrediction::m_templateRdCost;

  // The same arguments as the decoder passes for a 64x48 picture of 32x32 CTUs.
  void allocate(ChromaFormat fmt, int bitDepth, bool pictureBuffer, int picWidth = 64, int picHeight = 48,
                uint32_t ctuSize = 32)
  {
    // The CTU size goes in twice, as width and as height, so these tests cover square CTUs only.
    allocateWorkBuffers(fmt, bitDepth, pictureBuffer, picWidth, picHeight, ctuSize, ctuSize, 3);
  }

  // Every buffer that allocateWorkBuffers makes, in a fixed order.
  std::vector<const void*> workBuffers() const
  {
    // The order matters because SameFormatKeepsBuffersAndAnotherFormatRecreatesThem compares two
    // of these lists pointer by pointer.
    std::vector<const void*> out;
    for (const auto& row : m_halfSampleBlocks)
    {
      for (const TComYuv& block : row)
      {
        out.push_back(block.getPlane(COMPONENT_Y));
      }
    }
    // One plane stands for each block buffer. The choice varies between Y, Cb and Cr, so the null
    // checks reach chroma planes as well as luma.
    for (const TComYuv& block : m_intermediateBlock)
    {
      out.push_back(block.getPlane(COMPONENT_Cb));
    }
    for (const auto& component : m_intraRef)
    {
      out.push_back(component[0]);
      out.push_back(component[1]);
    }
    out.push_back(m_listPrediction[0].getPlane(COMPONENT_Y));
    out.push_back(m_listPrediction[1].getPlane(COMPONENT_Cr));
    out.push_back(m_tempPrediction.getPlane(COMPONENT_Y));
    out.push_back(m_frucTemplate[0].getPlane(COMPONENT_Y));
    out.push_back(m_frucTemplate[1].getPlane(COMPONENT_Y));
    out.push_back(m_lmLumaBuffer);
    for (Pel* buffer : m_lmLumaAltBuffer)
    {
      out.push_back(buffer);
    }
    for (int i = 0; i < PRED_NUM_SUB_PU_MOTION_SETS; i++)
    {
      out.push_back(m_subPuMotion[i]);
      out.push_back(m_subPuInterDir[i]);
    }
    return out;
  }

  // The counterpart of workBuffers(): pointers that exist as soon as the object is constructed,
  // and that must stay the same through re-allocation and stay non-null after a release.
  std::vector<const void*> constructorBuffers() const
  {
    return { m_bioGradient[0][0], m_bioGradient[0][1], m_bioGradient[1][0], m_bioGradient[1][1],
             m_planarRefLine,     m_planarRefLineFiltered, m_refFilterLine };
  }
};

// An empty list counts as true.
bool allNonNull(const std::vector<const void*>& buffers)
{
  for (const void* p : buffers)
  {
    if (!p)
    {
      return false;
    }
  }
  return true;
}

// Not the negation of allNonNull: a list with both null and set pointers fails both, so a partial
// allocation or a partial release is caught either way.
bool allNull(const std::vector<const void*>& buffers)
{
  for (const void* p : buffers)
  {
    if (p)
    {
      return false;
    }
  }
  return true;
}

TEST(PredictionBuffersTest, ConstructionMakesOnlyTheFormatIndependentBuffers)
{
  PredictionProbe pred;
  EXPECT_TRUE(allNonNull(pred.constructorBuffers()));
  EXPECT_TRUE(allNull(pred.workBuffers()));
  EXPECT_EQ(pred.m_currentRefList, -1);
  EXPECT_EQ(pred.m_subSampleWorkPicture, nullptr);
  // Stride 0 goes with the null luma buffers; releaseWorkBuffers() has to bring back this same
  // state.
  EXPECT_EQ(pred.m_lmLumaStride, 0);
  // The cost object must hand out its functions, here for widths 8 and 16, before any allocation
  // has taken place.
  EXPECT_NE(pred.m_templateRdCost.getDistortionFunction(DIST_SAD, 8), nullptr);
  EXPECT_NE(pred.m_templateRdCost.getDistortionFunction(DIST_SSE, 16), nullptr);
}

TEST(PredictionBuffersTest, AllocationSizesEveryBufferForTheFormat)
{
  PredictionProbe pred;
  pred.allocate(CHROMA_420, 8, false);
  EXPECT_TRUE(allNonNull(pred.workBuffers()));
  // The length of one intra reference buffer, 66049 samples, for a square of side 257.
  EXPECT_EQ(pred.m_iYuvExtSize, 257 * 257);
  EXPECT_EQ(pred.m_lmLumaStride, 66);
  EXPECT_EQ(pred.m_subSampleWorkPicture, nullptr);
  EXPECT_EQ(pred.m_tempPrediction.getChromaFormat(), CHROMA_420);
  // Chroma planes of the 4:2:0 block buffers: half the luma width and height.
  EXPECT_EQ(pred.m_listPrediction[1].getWidth(COMPONENT_Y), 132u);
  // Chroma follows from luma by halving: 132 / 2 = 66 here. The Cb height 70 below is half of a
  // luma height of 140.
  EXPECT_EQ(pred.m_listPrediction[1].getWidth(COMPONENT_Cb), 66u);
  EXPECT_EQ(pred.m_tempPrediction.getHeight(COMPONENT_Cr), 65u);
  EXPECT_EQ(pred.m_halfSampleBlocks[3][3].getWidth(COMPONENT_Y), 144u);
  EXPECT_EQ(pred.m_halfSampleBlocks[3][3].getHeight(COMPONENT_Y), 129u);
  EXPECT_EQ(pred.m_intermediateBlock[3].getWidth(COMPONENT_Y), 148u);
  EXPECT_EQ(pred.m_intermediateBlock[3].getHeight(COMPONENT_Cb), 70u);
  EXPECT_EQ(pred.m_frucTemplate[1].getWidth(COMPONENT_Y), 128u);
  // Sub-PU motion starts as MV (0, 0) with no reference.
  for (int i = 0; i < PRED_NUM_SUB_PU_MOTION_SETS; i++)
  {
    // Three spread indices stand for the whole array; reading index 2047 needs at least 2048
    // entries per set.
    for (int k : { 0, 1023, 2047 })
    {
      EXPECT_EQ(pred.m_subPuMotion[i][k].getMv(), MotionVector(0, 0));
      EXPECT_EQ(pred.m_subPuMotion[i][k].getRefIdx(), -1);
    }
  }
}

TEST(PredictionBuffersTest, TablesFollowTheBitDepth)
{
  PredictionProbe pred;
  pred.allocate(CHROMA_420, 8, false);
  // Entry i is 2^(bitDepth + 4) divided by d = 32 + i, with d / 2 added first for rounding. At 8
  // bits and i = 31, d is 63 and 4127 / 63 truncates to 65.
  EXPECT_EQ(pred.m_lmDivisionTable[0], 128);  // (4096 + 16) / 32
  EXPECT_EQ(pred.m_lmDivisionTable[31], 65);  // (4096 + 31) / 63
  // Entry k is 32768 / k rounded to nearest, e.g. 32768 / 3 = 10922.67 gives 10923. Zero has no
  // reciprocal, so its entry holds 0.
  EXPECT_EQ(pred.m_icReciprocalTable[0], 0);
  EXPECT_EQ(pred.m_icReciprocalTable[1], 32768);
  EXPECT_EQ(pred.m_icReciprocalTable[3], 10923);
  EXPECT_EQ(pred.m_icReciprocalTable[63], 520);
  for (int k = 0; k < PRED_RECIPROCAL_TABLE_SIZE; k++)
  {
    EXPECT_EQ(pred.m_bioReciprocalTable[k], pred.m_icReciprocalTable[k]);
  }
  // Only the bit depth changes, so the block buffers are kept, yet the table must be refilled: two
  // more bits make the numerator four times as large.
  pred.allocate(CHROMA_420, 10, false);
  EXPECT_EQ(pred.m_lmDivisionTable[0], 512);  // (16384 + 16) / 32
  EXPECT_EQ(pred.m_lmDivisionTable[31], 260);  // (16384 + 31) / 63
}

TEST(PredictionBuffersTest, SameFormatKeepsBuffersAndAnotherFormatRecreatesThem)
{
  PredictionProbe pred;
  const std::vector<const void*> constructed = pred.constructorBuffers();
  pred.allocate(CHROMA_420, 8, false);
  const std::vector<const void*> first = pred.workBuffers();
  pred.allocate(CHROMA_420, 10, false);
  // Equal pointers show that a new bit depth alone does not re-create the buffers.
  EXPECT_EQ(pred.workBuffers(), first);

  // The new pointers are not compared with the old ones, since the allocator may hand out a freed
  // address again. The chroma format and plane sizes prove the re-creation instead.
  pred.allocate(CHROMA_444, 10, false);
  EXPECT_TRUE(allNonNull(pred.workBuffers()));
  EXPECT_EQ(pred.m_tempPrediction.getChromaFormat(), CHROMA_444);
  EXPECT_EQ(pred.m_listPrediction[0].getWidth(COMPONENT_Cb), 132u);
  EXPECT_EQ(pred.m_intermediateBlock[0].getHeight(COMPONENT_Cr), 140u);
  EXPECT_EQ(pred.m_halfSampleBlocks[1][2].getWidth(COMPONENT_Cr), 144u);
  EXPECT_EQ(pred.constructorBuffers(), constructed);

  // 4:2:2 halves the chroma width but not the height, hence 66x132. The bit depth also drops back
  // to 8, so the first division entry must return from 512 to 128.
  pred.allocate(CHROMA_422, 8, false);
  EXPECT_EQ(pred.m_listPrediction[0].getWidth(COMPONENT_Cb), 66u);
  EXPECT_EQ(pred.m_listPrediction[0].getHeight(COMPONENT_Cb), 132u);
  EXPECT_EQ(pred.m_lmDivisionTable[0], 128);
  // Every buffer is usable over its whole extent (the sanitizer build checks the bounds).
  for (TComYuv& block : pred.m_intermediateBlock)
  {
    // The plane is written as one run of width x height samples, in 4:2:2 74 x 140 = 10360.
    const int size = int(block.getWidth(COMPONENT_Cr) * block.getHeight(COMPONENT_Cr));
    std::fill(block.getPlane(COMPONENT_Cr), block.getPlane(COMPONENT_Cr) + size, Pel(7));
  }
  // Chroma reference buffers have the full m_iYuvExtSize length too, whatever the chroma format.
  std::fill(pred.m_intraRef[2][1], pred.m_intraRef[2][1] + pred.m_iYuvExtSize, Pel(3));
  // This buffer dates from the constructor, so the write also shows that it is still usable after
  // three allocations.
  std::fill(pred.m_bioGradient[1][1], pred.m_bioGradient[1][1] + PRED_BIO_GRADIENT_SIZE, Pel(1));
}

TEST(PredictionBuffersTest, PictureWorkBufferIsKeptPerSize)
{
  PredictionProbe pred;
  pred.allocate(CHROMA_420, 8, true, 64, 48, 32);
  TComPicYuv* first = pred.m_subSampleWorkPicture;
  // Fatal on failure, because the next lines dereference the pointer.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getWidth(COMPONENT_Y), 64);
  EXPECT_EQ(first->getHeight(COMPONENT_Y), 48);
  // The margin is the CTU size plus 16 on each axis; the loop below checks the vertical one, up to
  // 64 + 16 = 80.
  EXPECT_EQ(first->getHorizontalMargin(COMPONENT_Y), 32 + 16);

  // The decoder's call at the next picture keeps it.
  pred.allocate(CHROMA_420, 8, true, 64, 48, 32);
  EXPECT_EQ(pred.m_subSampleWorkPicture, first);
  // Without the flag the buffer stays as it is.
  pred.allocate(CHROMA_420, 8, false, 64, 48, 32);
  EXPECT_EQ(pred.m_subSampleWorkPicture, first);

  struct Change
  {
    int width, height;
    uint32_t ctuSize;
  };
  // Each step changes one value from the step before: width 64 to 80, height 48 to 40, then CTU
  // size 32 to 64. A re-creation check that overlooks one of them fails at its own step.
  for (const Change& c : { Change{ 80, 48, 32 }, Change{ 80, 40, 32 }, Change{ 80, 40, 64 } })
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << ", CTU " << c.ctuSize);
    pred.allocate(CHROMA_420, 8, true, c.width, c.height, c.ctuSize);
    ASSERT_NE(pred.m_subSampleWorkPicture, nullptr);
    EXPECT_EQ(pred.m_subSampleWorkPicture->getWidth(COMPONENT_Y), c.width);
    EXPECT_EQ(pred.m_subSampleWorkPicture->getHeight(COMPONENT_Y), c.height);
    EXPECT_EQ(pred.m_subSampleWorkPicture->getVerticalMargin(COMPONENT_Y), int(c.ctuSize) + 16);
  }
  // Size and CTU stay as in the last step, so only the chroma format can trigger the new picture
  // buffer.
  pred.allocate(CHROMA_444, 8, true, 80, 40, 64);
  EXPECT_EQ(pred.m_subSampleWorkPicture->getChromaFormat(), CHROMA_444);
}

TEST(PredictionBuffersTest, ReleaseFreesTheWorkBuffersOnly)
{
  PredictionProbe pred;
  // The picture buffer is requested as well, so that the release has one to free.
  pred.allocate(CHROMA_420, 8, true);
  pred.releaseWorkBuffers();
  EXPECT_TRUE(allNull(pred.workBuffers()));
  EXPECT_EQ(pred.m_subSampleWorkPicture, nullptr);
  EXPECT_EQ(pred.m_lmLumaStride, 0);
  EXPECT_TRUE(allNonNull(pred.constructorBuffers()));
  pred.releaseWorkBuffers();  // twice is harmless

  // Allocation after a release starts afresh.
  pred.allocate(CHROMA_400, 12, true);
  // Even 4:0:0 must yield non-null Cb and Cr planes, because workBuffers() reads both.
  EXPECT_TRUE(allNonNull(pred.workBuffers()));
  EXPECT_EQ(pred.m_tempPrediction.getChromaFormat(), CHROMA_400);
  EXPECT_NE(pred.m_subSampleWorkPicture, nullptr);
  // The destructor releases the rest; the sanitizer build reports any leak.
}
}  // namespace
