// The decoder's ALF picture process: coefficient reconstruction, the refusals of records
// that cannot be applied, and whole-picture, chroma and CU-controlled filtering against
// the plane filter with the same filters.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibCommon/TComPicYuv.h"
#include "CuTestPicture.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"

namespace
{
// A picture with random reconstructed samples, an ALF object created for it and an
// allocated, reset record.
class AlfDecoderTest : public ::testing::Test
{
protected:
  // Builds everything a test needs, in a fixed order: the bit depths are set before the picture is
  // made, and m_alf is created before freshRecord() uses it to allocate the arrays. To call it
  // again within a test, call TearDown() first.
  void setUpPicture(int width, int height, uint32_t ctuSize, ChromaFormat format = CHROMA_420, int bitDepth = 8)
  {
    m_pic.reset(new vextest::CuTestPicture(width, height, ctuSize, format, I_SLICE, 30, [&](TComSPS& sps, TComPPS&) {
      sps.setUseALF(true);
      sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
      sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
    }));
    m_pic->startAll();
    m_clip.setBitDepthRange(bitDepth);
    // The depth that splits a CTU into 4 x 4 units: 32 gives 5 - 2 = 3.
    const uint32_t depth = vextest::log2Of(ctuSize) - 2;
    m_alf.create(width, height, format, int(ctuSize), int(ctuSize), int(depth), bitDepth, bitDepth);
    freshRecord();
    TComPicYuv* rec = m_pic->pic.getPicYuvRec();
    for (int c = 0; c < rec->getNumberValidComponents(); c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Pel(m_rng.uniform(0, (1 << bitDepth) - 1));
        }
      }
    }
    // Keeps a copy of the input, because the filter changes the picture's reconstruction. The
    // borders are padded since the filter reads beyond the picture edge.
    m_unfiltered.create(width, height, format, ctuSize, ctuSize, depth, true);
    rec->copyTo(&m_unfiltered, MAX_NUM_COMPONENT, false);
    m_unfiltered.padBorders(ALF_PADDING);
  }
  // m_params anew: arrays made, every field reset.
  void freshRecord()
  {
    // Overwrites the array pointers, so the old arrays must have been released before, by
    // TearDown() or by the decoder step.
    m_params = AlfPictureParams();
    m_alf.allocateAlfParams(&m_params);
    TComAdaptiveLoopFilter::clearAlfParams(&m_params);
  }
  void TearDown() override
  {
    // Tests also call this by hand between rounds, and the temporal step releases the record
    // itself, so the arrays may already be gone or may never have been made.
    if (m_params.coeff_chroma != nullptr)
    {
      TComAdaptiveLoopFilter::releaseAlfParams(&m_params);
    }
    m_unfiltered.destroy();
    m_alf.destroy();
  }

  // Two 5x5 luma filters with random coded coefficients, classes mapped alternately,
  // fixed-filter prediction for every third class.
  void setLumaFilters()
  {
    // Describes a 5x5 diamond with 7 coefficients, of which 6 are coded and the centre is derived.
    // The filter count is written to three fields that have to agree.
    m_params.alf_flag = 1;
    m_params.filter_shape = 2;
    m_params.tap = 5;
    m_params.num_coeff = 7;
    m_params.filter_mode = 2;
    m_params.filters_per_group = m_params.filters_per_group_diff = m_params.num_filters = 2;
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      m_params.class_filter_idx[c] = m_params.class_filter_idx_copy[c] = c % 2;
      // The index is 1-based and 0 means no fixed filter: class 3 gets 4, class 15 gets 16, the
      // highest value used here.
      m_params.fixed_filter_idx[c] = int8_t(c % 3 == 0 ? 1 + c % 16 : 0);
    }
    m_params.iPredPattern = 2;
    for (int i = 0; i < 2; i++)
    {
      // Six values per filter; the seventh, the centre, follows from them during reconstruction.
      for (int j = 0; j < 6; j++)
      {
        m_params.coeff_coded[i][j] = m_rng.uniform(-20, 20);
      }
    }
  }
  // Sets the six outer coefficients of the chroma filter. In chromaIdc the value 2 selects Cb and
  // 1 selects Cr.
  void setChromaFilter(int chromaIdc)
  {
    m_params.chroma_idc = chromaIdc;
    for (int i = 0; i < 6; i++)
    {
      m_params.coeff_chroma[i] = m_rng.uniform(-30, 30);
    }
  }

  // The reconstruction after runDecoderAlf must equal the plane filter run on the
  // unfiltered picture with the final filters the record now holds.
  TComPicYuv* expectedPicture()
  {
    // Call this after the decoder has run, since it reads coeff_final, which the decoder fills in.
    // The result lives in m_reference and is replaced by the next call.
    TComAdaptiveLoopFilter& ref = m_reference;
    ref.create(m_alf.getTempPicYuv()->getWidth(COMPONENT_Y), m_alf.getTempPicYuv()->getHeight(COMPONENT_Y),
               m_unfiltered.getChromaFormat(), int(m_pic->pic.getCtuSize()), int(m_pic->pic.getCtuSize()),
               int(vextest::log2Of(m_pic->pic.getCtuSize()) - 2), m_pic->sps.getBitDepth(CHANNEL_TYPE_LUMA),
               m_pic->sps.getBitDepth(CHANNEL_TYPE_LUMA));
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      for (int k = 0; k < ALF_NUM_POSITIONS; k++)
      {
        // The table gives the 1-based coefficient number for a position of the 9x9 shape, with 0
        // for positions the diamond does not use. Position 22, for example, holds number 7, which
        // is coeff_final[c][6].
        const int n = TComAdaptiveLoopFilter::s_shapeCoeffNumber[0][k];
        ref.getClassCoeff16()[c][k] = int16_t(n != 0 ? m_params.coeff_final[c][n - 1] : 0);
      }
    }
    TComPicYuv* out = ref.getTempPicYuv();
    // Starts from the unfiltered samples, so a chroma plane that is not filtered below already has
    // its expected content.
    m_unfiltered.copyTo(out, MAX_NUM_COMPONENT, false);
    const int stride = m_unfiltered.getStride(COMPONENT_Y);
    const int w = m_unfiltered.getWidth(COMPONENT_Y), h = m_unfiltered.getHeight(COMPONENT_Y);
    // Classes are taken from the unfiltered luma, the same input the filter reads, and must be in
    // place before filterPlane() picks a filter by class.
    ref.classifyPicture(ref.getClassCodeImage(), m_unfiltered.getPlaneOrigin(COMPONENT_Y), h, w, stride);
    ref.filterPlane(out->getPlaneOrigin(COMPONENT_Y), m_unfiltered.getPlaneOrigin(COMPONENT_Y), &m_params, h, w,
                    stride, COMPONENT_Y);
    if (m_params.chroma_idc != 0)
    {
      // Must come before the chroma calls, which work with what it prepares from the record.
      ref.prepareFiltering(&m_params);
      for (bool cr : { false, true })
      {
        if ((m_params.chroma_idc & (cr ? 1 : 2)) != 0)
        {
          ref.filterChromaComponent(&m_params, &m_unfiltered, out, cr);
        }
      }
    }
    return out;
  }

  ::testing::AssertionResult samePlane(const TComPicYuv& a, const TComPicYuv& b, ComponentID c, int x0 = 0,
                                       int y0 = 0, int x1 = -1, int y1 = -1)
  {
    // A negative end stands for the full width or height, so callers can leave the range out to
    // compare the whole plane.
    x1 = x1 < 0 ? a.getWidth(c) : x1;
    y1 = y1 < 0 ? a.getHeight(c) : y1;
    for (int y = y0; y < y1; y++)
    {
      for (int x = x0; x < x1; x++)
      {
        const Pel va = a.getPlaneOrigin(c)[y * a.getStride(c) + x];
        const Pel vb = b.getPlaneOrigin(c)[y * b.getStride(c) + x];
        if (va != vb)
        {
          // Stops at the first difference and names its position, which says more than a list of
          // every differing sample.
          return ::testing::AssertionFailure() << "component " << c << " sample (" << x << ", " << y << "): " << va
                                               << " against " << vb;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  vextest::KernelRng m_rng;
  vextest::ClipParamScope m_clip;
  std::unique_ptr<vextest::CuTestPicture> m_pic;
  TComAdaptiveLoopFilter m_alf;
  TComAdaptiveLoopFilter m_reference;
  AlfPictureParams m_params;
  TComPicYuv m_unfiltered;
};

// With prediction on, a row is the sum of its own and all earlier coded rows: row 2 is 10 + 20 +
// 30 plus 3 * j. With prediction off and zero filters allowed, a row not marked as coded becomes
// zero and the rows after it keep their own values.
TEST_F(AlfDecoderTest, PredictedRowsAccumulateAndForcedZeroRowsStayZero)
{
  setUpPicture(64, 64, 32);
  m_params.num_coeff = 7;
  m_params.filters_per_group = m_params.filters_per_group_diff = 3;
  m_params.pred_from_previous = 1;
  for (int i = 0; i < 3; i++)
  {
    for (int j = 0; j < 6; j++)
    {
      m_params.coeff_coded[i][j] = (i + 1) * 10 + j;
    }
  }
  m_alf.decodeFilterRows(&m_params, m_alf.getGroupCoeff());
  for (int j = 0; j < 6; j++)
  {
    EXPECT_EQ(10 + j, m_alf.getGroupCoeff()[0][j]);
    EXPECT_EQ(60 + 3 * j, m_alf.getGroupCoeff()[2][j]);
  }

  m_params.pred_from_previous = 0;
  m_params.zero_filters_flag = true;
  // Just filter 1 is marked as not coded; the other entries keep what the reset left in them.
  m_params.filter_coded[1] = false;
  m_alf.decodeFilterRows(&m_params, m_alf.getGroupCoeff());
  for (int j = 0; j < 6; j++)
  {
    EXPECT_EQ(0, m_alf.getGroupCoeff()[1][j]);
    EXPECT_EQ(30 + j, m_alf.getGroupCoeff()[2][j]);
  }
  // Decoding also updates this field to the number of rows really coded, here 2 of 3.
  EXPECT_EQ(2, m_params.filters_per_group_diff);
}

TEST_F(AlfDecoderTest, ClassFiltersAddFixedOrIdentityPredictionAndDeriveTheCentre)
{
  setUpPicture(64, 64, 32);
  setLumaFilters();
  m_alf.reconstructLumaCoeffs(&m_params);
  // These four classes cover the combinations of both coded filters, chosen by c % 2, with and
  // without a fixed filter, chosen by c % 3.
  for (int c : { 0, 1, 3, 4 })
  {
    SCOPED_TRACE(c);
    // Class 3 carries the index 4 in the record, which is fixed filter 3 when counted from 0.
    const int* fixed = c % 3 == 0 ? TComAdaptiveLoopFilter::fixedFilter(c, c % 16) : nullptr;
    const int* coded = m_params.coeff_coded[c % 2];
    int sum = 0;
    // Walks the 20 coefficients around the centre. The coded 5x5 values touch six of them; the
    // rest come from the fixed filter alone or are zero.
    for (int n = 0; n < 20; n++)
    {
      // 0-based 9x9 coefficients 6 (position 22), 11..13 (positions 30..32) and 18, 19
      // (positions 38, 39) are the 5x5 diamond's coded coefficients 0, 1..3 and 4, 5.
      int codedValue = 0;
      if (n == 6)
      {
        codedValue = coded[0];
      }
      else if (n >= 11 && n <= 13)
      {
        codedValue = coded[n - 10];
      }
      else if (n >= 18)
      {
        codedValue = coded[n - 14];
      }
      const int expected = codedValue + (fixed != nullptr ? fixed[n] : 0);
      EXPECT_EQ(expected, m_params.coeff_final[c][n]) << "coefficient " << n;
      sum += expected;
    }
    // The outer coefficients apply to two mirrored samples each, so twice their sum plus the
    // centre must be 512, which leaves flat areas unchanged. An outer sum of 10 gives a centre of
    // 492.
    EXPECT_EQ(512 - 2 * sum, m_params.coeff_final[c][20]);
    EXPECT_EQ(512 - 2 * sum, m_alf.getClassCoeff()[c][ALF_CENTRE_POS]);
  }
}

TEST_F(AlfDecoderTest, DisabledRecordLeavesThePictureAlone)
{
  setUpPicture(64, 32, 32);
  TComPicYuv* before = m_pic->pic.getPicYuvRec();
  m_alf.runDecoderAlf(&m_pic->pic, &m_params);
  // Compares the buffer's address as well as its samples: a disabled record must not even exchange
  // the reconstruction picture.
  EXPECT_EQ(before, m_pic->pic.getPicYuvRec());
  EXPECT_TRUE(samePlane(*before, m_unfiltered, COMPONENT_Y));
}

// Whole-picture luma in 32 x 32 regions equals the plane filter; chroma_idc selects the
// filtered chroma planes and the other is copied.
TEST_F(AlfDecoderTest, WholePictureMatchesThePlaneFilterForEachChromaChoice)
{
  for (int chromaIdc : { 0, 1, 2, 3 })
  {
    SCOPED_TRACE(chromaIdc);
    // Releases the previous round's arrays before setUpPicture() makes new ones; in the first
    // round the check in TearDown() skips the record.
    TearDown();
    // Neither 72 nor 40 is a multiple of 32, so partial regions at the right and bottom are
    // covered, here with 10-bit samples.
    setUpPicture(72, 40, 32, CHROMA_420, 10);
    setLumaFilters();
    setChromaFilter(chromaIdc);
    m_alf.runDecoderAlf(&m_pic->pic, &m_params);
    TComPicYuv* expected = expectedPicture();
    // The reconstruction is fetched again after the run instead of keeping an earlier pointer.
    const TComPicYuv* rec = m_pic->pic.getPicYuvRec();
    EXPECT_TRUE(samePlane(*expected, *rec, COMPONENT_Y));
    EXPECT_TRUE(samePlane(*expected, *rec, COMPONENT_Cb));
    EXPECT_TRUE(samePlane(*expected, *rec, COMPONENT_Cr));
    // The plane a chroma bit leaves off is the unfiltered one.
    if ((chromaIdc & 2) == 0)
    {
      // Compares with the saved input directly, so the check does not rest on the reference
      // filter.
      EXPECT_TRUE(samePlane(m_unfiltered, *rec, COMPONENT_Cb));
    }
    if ((chromaIdc & 1) == 0)
    {
      EXPECT_TRUE(samePlane(m_unfiltered, *rec, COMPONENT_Cr));
    }
  }
}

// 72 x 40 with 32 x 32 CTUs: the right and bottom CTUs cross the picture edge. Depth-1
// CUs everywhere, control at depth 1, flags alternating: flag-1 CUs equal the plane
// filter, flag-0 CUs keep their samples bit for bit, edge CUs only up to the edge.
TEST_F(AlfDecoderTest, CuControlFiltersFlaggedCusAndKeepsTheOthers)
{
  setUpPicture(72, 40, 32);
  setLumaFilters();
  const uint32_t parts = m_pic->pic.getNumPartitionsInCtu();
  for (uint32_t addr = 0; addr < m_pic->pic.getNumberOfCtusInFrame(); addr++)
  {
    // Depth 1 in a 32 x 32 CTU means CUs of 16 x 16, the size at which the control flags apply
    // below.
    std::fill(m_pic->ctu(addr)->getDepth(), m_pic->ctu(addr)->getDepth() + parts, uint8_t(1));
  }
  m_params.cu_control_flag = 1;
  m_params.cu_control_depth = 1;
  // Leaves inside the picture: CTUs 0, 1 four each, CTU 2 (x 64..71) two, CTUs 3, 4 two
  // (y 32..39), CTU 5 one.
  const int leaves = 4 + 4 + 2 + 2 + 2 + 1;
  // The count must match the CUs that lie inside the picture, here 15; the decoder refuses records
  // with more or fewer.
  m_params.num_cu_flags = leaves;
  for (int i = 0; i < leaves; i++)
  {
    m_params.cu_flags[i] = unsigned(i % 2);
  }
  m_alf.runDecoderAlf(&m_pic->pic, &m_params);
  TComPicYuv* expected = expectedPicture();
  const TComPicYuv* rec = m_pic->pic.getPicYuvRec();
  // Advances for CUs inside the picture only, in the order in which the decoder consumes the
  // flags.
  int flagIdx = 0;
  for (int ctuY = 0; ctuY < 40; ctuY += 32)
  {
    for (int ctuX = 0; ctuX < 72; ctuX += 32)
    {
      for (int q = 0; q < 4; q++)
      {
        // Bit 0 of q selects the right half and bit 1 the lower half, which visits the four CUs in
        // z-order.
        const int x = ctuX + (q & 1) * 16, y = ctuY + (q >> 1) * 16;
        if (x >= 72 || y >= 40)
        {
          // A CU that starts outside has no flag: in the CTU at x = 64 the right half would start
          // at 80, so flagIdx must not move.
          continue;
        }
        SCOPED_TRACE(::testing::Message() << "CU at " << x << ", " << y);
        const bool on = m_params.cu_flags[flagIdx++] != 0;
        const int x1 = std::min(72, x + 16), y1 = std::min(40, y + 16);
        // The plane filter reads unfiltered neighbours, so a flagged CU must match it even next to
        // CUs that were left alone.
        EXPECT_TRUE(samePlane(on ? *expected : m_unfiltered, *rec, COMPONENT_Y, x, y, x1, y1));
      }
    }
  }
  // Confirms that the walk used up every flag, so the comparison did not drift against the list.
  EXPECT_EQ(leaves, flagIdx);
}

// A reduced-resolution CTU counts its offsets twice against the picture edge: CTU 0 of a
// 64 x 64 picture is filtered whole, CTU 1 at the right edge lies beyond the limit and
// keeps its unfiltered samples; the bottom CTUs are not reduced.
TEST_F(AlfDecoderTest, ReducedResolutionCtusUseTheDoubledEdgeLimit)
{
  setUpPicture(64, 64, 32);
  setLumaFilters();
  m_pic->ctu(0)->setReducedResolution(CHANNEL_TYPE_LUMA, true);
  m_pic->ctu(1)->setReducedResolution(CHANNEL_TYPE_LUMA, true);
  m_params.cu_control_flag = 1;
  // Depth 0 puts one flag on a whole CTU, so the 64 x 64 picture needs four.
  m_params.cu_control_depth = 0;
  m_params.num_cu_flags = 4;
  // Every flag is on, so the unfiltered samples expected in CTU 1 can only come from its reduced
  // resolution.
  std::fill(m_params.cu_flags, m_params.cu_flags + 4, 1u);
  m_alf.runDecoderAlf(&m_pic->pic, &m_params);
  TComPicYuv* expected = expectedPicture();
  const TComPicYuv* rec = m_pic->pic.getPicYuvRec();
  EXPECT_TRUE(samePlane(*expected, *rec, COMPONENT_Y, 0, 0, 32, 32));
  EXPECT_TRUE(samePlane(m_unfiltered, *rec, COMPONENT_Y, 32, 0, 64, 32));
  // Covers CTUs 2 and 3 together, which are at full resolution and filtered as usual.
  EXPECT_TRUE(samePlane(*expected, *rec, COMPONENT_Y, 0, 32, 64, 64));
}

// One way to spoil a valid record. damage is a plain function pointer, so its lambdas cannot
// capture anything. message is a regular expression, not literal text.
struct RefusalCase
{
  const char* name;
  void (*damage)(AlfPictureParams& p);
  const char* message;
};

// The 64 x 32 picture has two CTUs, and with control depth 0 that makes two controlled CUs: 3
// flags are too many and 1 is too few. The coefficient 40000 exceeds 32767, the largest 16-bit
// value.
TEST_F(AlfDecoderTest, UnusableRecordsAreRefusedNamingThePoc)
{
  const RefusalCase cases[] = {
    { "chroma_idc 4", [](AlfPictureParams& p) { p.chroma_idc = 4; }, "chroma_idc 4 above 3" },
    { "filter index", [](AlfPictureParams& p) { p.class_filter_idx_copy[7] = 25; }, "filter index 25 of class 7" },
    { "fixed index", [](AlfPictureParams& p) { p.fixed_filter_idx[3] = 17; }, "fixed filter index 17" },
    { "17-bit coefficient", [](AlfPictureParams& p) { p.coeff_coded[1][2] = 40000; }, "beyond 16 bits" },
    { "huge chroma coefficient",
      [](AlfPictureParams& p) {
        // Chroma is switched on so that its coefficients are used at all; the reset record has
        // chroma off.
        p.chroma_idc = 2;
        p.coeff_chroma[0] = 1 << 30;
      },
      "chroma coefficient .* beyond 16 bits" },
    { "shape", [](AlfPictureParams& p) { p.filter_shape = 3; }, "filter shape 3" },
    { "filter count", [](AlfPictureParams& p) { p.filters_per_group = 26; }, "26 ALF filters" },
    { "too many CU flags",
      [](AlfPictureParams& p) {
        // The flag count matters only when CU control is on, so both fields are set.
        p.cu_control_flag = 1;
        p.num_cu_flags = 3;
      },
      "3 ALF CU flags for 2 controlled CUs" },
    { "too few CU flags",
      [](AlfPictureParams& p) {
        p.cu_control_flag = 1;
        p.num_cu_flags = 1;
      },
      "too few" },
  };
  for (const RefusalCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts every case from a fresh picture and record, so the damage of one case does not reach
    // the next.
    TearDown();
    setUpPicture(64, 32, 32);
    m_pic->slice()->setPOC(17);
    setLumaFilters();
    c.damage(m_params);
    // The filter runs in a child process that has to end with exit code 1 and print the message
    // followed by the POC; this process and its picture stay as they were.
    EXPECT_EXIT(m_alf.runDecoderAlf(&m_pic->pic, &m_params), ::testing::ExitedWithCode(1),
                std::string(c.message) + ".*POC 17");
  }
}

TEST_F(AlfDecoderTest, ChromaIsRefusedIn400AndUnequalBitDepthsAreRefused)
{
  setUpPicture(64, 32, 32, CHROMA_400);
  m_pic->slice()->setPOC(3);
  setLumaFilters();
  m_params.chroma_idc = 1;
  // The parentheses are escaped because the text is matched as a regular expression.
  EXPECT_EXIT(m_alf.runDecoderAlf(&m_pic->pic, &m_params), ::testing::ExitedWithCode(1), "4:0:0 picture \\(POC 3\\)");
  // The same record without chroma is accepted, so the refusal above was due to chroma and not to
  // the 4:0:0 format itself.
  m_params.chroma_idc = 0;
  m_alf.runDecoderAlf(&m_pic->pic, &m_params);
  EXPECT_TRUE(samePlane(*expectedPicture(), *m_pic->pic.getPicYuvRec(), COMPONENT_Y));

  TearDown();
  setUpPicture(64, 32, 32);
  m_pic->sps.setBitDepth(CHANNEL_TYPE_CHROMA, 10);
  // The picture is created again so that it takes over the changed chroma bit depth; the POC is
  // set after that.
  m_pic->pic.create(m_pic->sps, m_pic->pps, nullptr, nullptr);
  m_pic->slice()->setPOC(5);
  setLumaFilters();
  EXPECT_EXIT(m_alf.runDecoderAlf(&m_pic->pic, &m_params), ::testing::ExitedWithCode(1),
              "equal luma and chroma bit depths.*POC 5");
}
}  // namespace

namespace
{
// ---- the temporal store ----

class AlfStoreTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // m_alf has to be created first, because both the store and the record are allocated through
    // it.
    m_alf.create(64, 64, CHROMA_420, 32, 32, 3, 8, 8);
    m_store.allocate(m_alf);
    m_alf.allocateAlfParams(&m_set);
    TComAdaptiveLoopFilter::clearAlfParams(&m_set);
  }
  void TearDown() override
  {
    TComAdaptiveLoopFilter::releaseAlfParams(&m_set);
    m_alf.destroy();
  }
  // A new set whose coeff_final[0][0] carries a tag.
  const AlfPictureParams& setTagged(int tag)
  {
    // Returns a reference to the one shared m_set, which the next call changes. That works because
    // the store keeps copies.
    m_set.alf_flag = 1;
    m_set.filter_shape = 2;
    m_set.tap = 5;
    m_set.num_coeff = 7;
    m_set.coeff_final[0][0] = tag;
    return m_set;
  }

  TComAdaptiveLoopFilter m_alf;
  TComAlfTemporalStore m_store;
  AlfPictureParams m_set;
};

// An IDR clears the store at once and again at the first later POC, here 8. A CRA keeps it for
// itself and for its leading pictures: POC 24 lies below the CRA's 32 and does not clear, POC 40
// does. A BLA clears at once.
TEST_F(AlfStoreTest, IdrResetsAgainAtTheNextPocAndCraOnlyAfterItsLeadingPictures)
{
  struct Step
  {
    NalUnitType type;
    int poc;
    bool reset;
  };
  const Step steps[] = {
    { NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, true },
    { NAL_UNIT_CODED_SLICE_TRAIL_R, 8, true },   // first POC above the IDR's
    { NAL_UNIT_CODED_SLICE_TRAIL_R, 16, false },
    { NAL_UNIT_CODED_SLICE_CRA, 32, false },     // the CRA itself keeps the store
    { NAL_UNIT_CODED_SLICE_RASL_R, 24, false },  // so do its leading pictures
    { NAL_UNIT_CODED_SLICE_TRAIL_R, 40, true },
    { NAL_UNIT_CODED_SLICE_BLA_N_LP, 48, true },
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.poc);
    EXPECT_EQ(s.reset, m_store.startPicture(s.type, s.poc));
    if (s.reset)
    {
      EXPECT_EQ(0, m_store.getWriteCount(0));
    }
    // Puts a set into the store after every step, so the zero count checked after a reset means
    // that something was really cleared.
    m_store.storeNewSet(0, setTagged(s.poc));
  }
}

TEST_F(AlfStoreTest, SetsGoToTheirLayerAndAboveAsARingOfSix)
{
  m_store.storeNewSet(2, setTagged(1));
  EXPECT_EQ(0, m_store.getWriteCount(0));
  EXPECT_EQ(0, m_store.getWriteCount(1));
  // A set of layer 2 is written to layer 2 and to every layer above it, while layers 0 and 1 stay
  // empty: a picture may only reuse sets from its own or a lower layer.
  for (int layer = 2; layer < ALF_STORE_LAYERS; layer++)
  {
    EXPECT_EQ(1, m_store.getWriteCount(layer));
    const AlfPictureParams& e = m_store.getEntry(layer, 0);
    EXPECT_EQ(1, e.coeff_final[0][0]);
    // Stored as the 9x9 diamond that holds the final coefficients.
    EXPECT_EQ(0, e.filter_shape);
    EXPECT_EQ(9, e.tap);
    EXPECT_EQ(21, e.num_coeff);
  }
  m_store.storeNewSet(5, setTagged(99));  // layer 5 has no ring
  for (int tag = 2; tag <= 7; tag++)
  {
    m_store.storeNewSet(4, setTagged(tag));
  }
  // The count is the total number of writes and is not limited to the six slots. Write number 7
  // lands in slot 6 % 6 = 0, and slot 1 still holds tag 2.
  EXPECT_EQ(7, m_store.getWriteCount(4));
  EXPECT_EQ(7, m_store.getEntry(4, 0).coeff_final[0][0]);  // the seventh overwrote the first
  EXPECT_EQ(2, m_store.getEntry(4, 1).coeff_final[0][0]);
  // Writes to layer 4 do not reach down, so layer 3 still has its single set with tag 1.
  EXPECT_EQ(1, m_store.getEntry(3, 0).coeff_final[0][0]);
}

TEST_F(AlfStoreTest, ReuseKeepsThePicturesOwnFlagsAndRefusesBadReferences)
{
  m_store.startPicture(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0);
  // The cast is valid because the reference points to m_set, which is not const itself.
  AlfPictureParams& stored = const_cast<AlfPictureParams&>(setTagged(5));
  stored.cu_control_flag = 1;
  stored.chroma_idc = 3;
  stored.num_cu_flags = 9;
  // Stored after startPicture(), since the reset of the IDR would otherwise remove the set.
  m_store.storeNewSet(1, stored);

  AlfPictureParams picture;
  m_alf.allocateAlfParams(&picture);
  TComAdaptiveLoopFilter::clearAlfParams(&picture);
  picture.alf_flag = 1;
  picture.temproalPredFlag = true;
  picture.prev_idx = 0;
  picture.chroma_idc = 1;
  picture.num_cu_flags = 2;
  // Takes the filters from the store but leaves the picture's own choices alone: chroma_idc stays
  // 1 instead of 3, num_cu_flags stays 2 instead of 9, and CU control stays off. The third
  // argument says whether this picture resets the store.
  m_store.fetch(1, &picture, false, 4);
  EXPECT_EQ(5, picture.coeff_final[0][0]);
  EXPECT_EQ(0, picture.filter_shape);
  EXPECT_EQ(0, picture.cu_control_flag);
  EXPECT_EQ(1, picture.chroma_idc);
  EXPECT_EQ(2, picture.num_cu_flags);
  EXPECT_TRUE(picture.temproalPredFlag);

  picture.prev_idx = 1;  // never written
  EXPECT_EXIT(m_store.fetch(1, &picture, false, 4), ::testing::ExitedWithCode(1), "store entry 1.*POC 4");
  picture.prev_idx = 0;
  // The set went to layer 1 and above, so layer 0 has nothing in entry 0.
  EXPECT_EXIT(m_store.fetch(0, &picture, false, 4), ::testing::ExitedWithCode(1), "store entry 0.*POC 4");
  EXPECT_EXIT(m_store.fetch(5, &picture, false, 4), ::testing::ExitedWithCode(1), "POC 4 of temporal layer 5");
  // A picture that resets the store cannot refer to a set in it, even if the index is valid.
  EXPECT_EXIT(m_store.fetch(1, &picture, true, 4), ::testing::ExitedWithCode(1), "POC 4, which resets");
  TComAdaptiveLoopFilter::releaseAlfParams(&picture);
}

// The whole decoder step: a set sent by POC 1 is stored; POC 2 reuses it with its own
// (disabled) CU control and chroma, and filters exactly as POC 1 did.
TEST_F(AlfDecoderTest, TemporalReuseFiltersWithTheStoredFinalCoefficients)
{
  TComAlfTemporalStore store;
  setUpPicture(64, 32, 32);
  m_pic->slice()->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  m_pic->slice()->setPOC(0);
  store.runDecoderAlfStep(m_alf, &m_pic->pic, &m_params);  // disabled record
  // The step releases the record's arrays when it is done, so freshRecord() must run before the
  // next picture.
  EXPECT_EQ(nullptr, m_params.coeff_final);

  freshRecord();
  setLumaFilters();
  m_pic->slice()->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  // The set is sent at POC 1 and not with the IDR because the first POC after an IDR clears the
  // store again; POC 2 then finds it.
  m_pic->slice()->setPOC(1);
  store.runDecoderAlfStep(m_alf, &m_pic->pic, &m_params);
  const TComPicYuv* firstRec = m_pic->pic.getPicYuvRec();
  TComPicYuv firstOut;
  firstOut.create(64, 32, CHROMA_420, 32, 32, 3, true);
  // Takes a copy, because the picture's reconstruction is overwritten for POC 2.
  firstRec->copyTo(&firstOut, MAX_NUM_COMPONENT, false);
  EXPECT_EQ(1, store.getWriteCount(0));

  // POC 2: the same unfiltered samples, a temporally predicted record whose own header
  // names another shape.
  m_unfiltered.copyTo(m_pic->pic.getPicYuvRec(), MAX_NUM_COMPONENT, false);
  freshRecord();
  m_params.alf_flag = 1;
  m_params.temproalPredFlag = true;
  m_params.prev_idx = 0;
  // Differs from the shape that was sent with the set, and must have no effect, since the shape
  // comes from the store along with the coefficients.
  m_params.filter_shape = 1;
  m_pic->slice()->setPOC(2);
  store.runDecoderAlfStep(m_alf, &m_pic->pic, &m_params);
  EXPECT_TRUE(samePlane(firstOut, *m_pic->pic.getPicYuvRec(), COMPONENT_Y));
  EXPECT_EQ(1, store.getWriteCount(0));  // a reused set is not stored again
  firstOut.destroy();
}
}  // namespace

namespace
{
// The clip table clamps its index: values far outside it clip to 0 or the maximum.
TEST(AlfClipTable, LookupIsTheClippedValueEverywhere)
{
  for (int bitDepth : { 8, 10 })
  {
    TComAdaptiveLoopFilter alf;
    alf.create(16, 16, CHROMA_420, 16, 16, 2, bitDepth, bitDepth);
    // The table has to be built for the bit depth before clipLookup() is used.
    alf.buildClipTable();
    const int maxValue = (1 << bitDepth) - 1;
    // The two scaled values grow with the bit depth: -385 and 640 at 8 bits, -1540 and 2560 at 10.
    // The values of one million lie far beyond any such range and test the clamping of the index.
    for (int v : { -1000000, -385 * (1 << (bitDepth - 8)), -1, 0, 7, maxValue, maxValue + 1, 640 << (bitDepth - 8),
                   1000000 })
    {
      EXPECT_EQ(Clip3(0, maxValue, v), alf.clipLookup(v)) << v;
    }
    alf.destroy();
  }
}

// The chroma planes of every format are filtered whole and nothing beyond them is written:
// with the identity filter the destination plane equals the source exactly.
TEST(AlfChromaComponent, FiltersTheWholeChromaPlaneOfEveryFormat)
{
  vextest::KernelRng rng;
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(8);
  for (ChromaFormat format : { CHROMA_420, CHROMA_422, CHROMA_444 })
  {
    SCOPED_TRACE(int(format));
    TComAdaptiveLoopFilter alf;
    alf.create(48, 32, format, 16, 16, 2, 8, 8);
    AlfPictureParams params;
    alf.allocateAlfParams(&params);
    TComAdaptiveLoopFilter::clearAlfParams(&params);
    // A centre of 512 with zeros around it returns the sample unchanged, so the output can be
    // compared with the source directly.
    params.coeff_chroma[6] = 512;
    // Called after the coefficient is set, because the filter works from what is prepared here.
    alf.prepareFiltering(&params);
    TComPicYuv src, dst;
    src.create(48, 32, format, 16, 16, 2, true);
    dst.create(48, 32, format, 16, 16, 2, true);
    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      // Fills the margins too, with a single random value, so that whatever the filter reads
      // outside the plane is defined.
      std::fill(src.getPlaneBuffer(c), src.getPlaneBuffer(c) + src.getStride(c) * src.getPlaneHeightWithMargin(c),
                Pel(rng.uniform(0, 255)));
      // -1 cannot be an 8-bit sample, so a position that was never written stays recognisable.
      std::fill(dst.getPlaneBuffer(c), dst.getPlaneBuffer(c) + dst.getStride(c) * dst.getPlaneHeightWithMargin(c),
                Pel(-1));
      for (int y = 0; y < src.getHeight(c); y++)
      {
        for (int x = 0; x < src.getWidth(c); x++)
        {
          src.getPlaneOrigin(c)[y * src.getStride(c) + x] = Pel(rng.uniform(0, 255));
        }
      }
      alf.filterChromaComponent(&params, &src, &dst, c == COMPONENT_Cr);
      // From 48 x 32 luma, 4:2:0 gives 24 x 16, 4:2:2 gives 24 x 32 and 4:4:4 keeps the full size.
      const int expectedWidth = format == CHROMA_444 ? 48 : 24;
      const int expectedHeight = format == CHROMA_420 ? 16 : 32;
      ASSERT_EQ(expectedWidth, src.getWidth(c));
      ASSERT_EQ(expectedHeight, src.getHeight(c));
      // Goes one sample past the plane on all sides: inside, the source is expected, and on the
      // surrounding ring the -1 must still be there.
      for (int y = -1; y <= src.getHeight(c); y++)
      {
        for (int x = -1; x <= src.getWidth(c); x++)
        {
          const bool inside = x >= 0 && y >= 0 && x < src.getWidth(c) && y < src.getHeight(c);
          ASSERT_EQ(inside ? src.getPlaneOrigin(c)[y * src.getStride(c) + x] : Pel(-1),
                    dst.getPlaneOrigin(c)[y * dst.getStride(c) + x])
            << "component " << c << " at " << x << ", " << y;
        }
      }
    }
    TComAdaptiveLoopFilter::releaseAlfParams(&params);
    src.destroy();
    dst.destroy();
    alf.destroy();
  }
}
}  // namespace
