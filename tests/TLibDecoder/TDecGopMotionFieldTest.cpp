// The motion field a decoded picture leaves for the pictures that take it as their
// collocated picture: one motion per 16 x 16 area, as the encoder keeps it, except with
// ATMVP, whose sub-PU derivation reads the collocated motion at any 4 x 4 unit and
// for which the encoder keeps the field whole.

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibDecoder/TDecGop.h"

namespace
{
TEST(TDecGopMotionField, IsCompressedUnlessAtmvpReadsIt)
{
  for (bool atmvp : { false, true })
  {
    SCOPED_TRACE(atmvp ? "ATMVP on" : "ATMVP off");
    vextest::CuTestPicture p(32, 32, 32, CHROMA_420, P_SLICE, 30,
                             [atmvp](TComSPS& sps, TComPPS&) { sps.setUseATMVP(atmvp); });
    p.startAll();
    p.slice()->setDeblockingFilterDisable(true);
    TComDataCU* ctu = p.ctu(0);
    CuMotionField* field = ctu->getCUMvField(REF_PIC_LIST_0);
    // Units 16 and 17: the first two 4 x 4 units of the top-right 16 x 16 area.
    for (uint32_t part : { 16u, 17u })
    {
      ctu->getPredictionMode()[part] = MODE_INTER;
      field->setRefIdx(part, 0);
    }
    field->setMv(16, MotionVector(4, 4));
    field->setMv(17, MotionVector(9, -9));

    TComLoopFilter loopFilter;
    loopFilter.create(p.sps.getMaxTotalCUDepth());
    TDecGop gop;
    gop.init(nullptr, nullptr, nullptr, nullptr, nullptr, &loopFilter, nullptr, nullptr, nullptr);
    gop.runPictureLoopFilters(&p.pic);
    loopFilter.destroy();
    gop.destroy();

    EXPECT_EQ(field->getMv(16), MotionVector(4, 4));
    EXPECT_EQ(field->getMv(17), atmvp ? MotionVector(9, -9) : MotionVector(4, 4));
  }
}
}  // namespace
