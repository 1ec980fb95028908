// The parameter-set NAL units of the GOP coder, as the encoder top fills the sets from
// its configuration, parse back to the same sets.

#include <gtest/gtest.h>

#include "TLibDecoder/HlsTestSupport.h"
#include "TLibDecoder/NALread.h"
#include "TLibDecoder/TDecCavlc.h"
#include "TLibEncoder/TEncTop.h"
#include "TLibEncoder/TEncTopTestSupport.h"

namespace
{
InputNALUnit readBack(const NALUnitEBSP* unit)
{
  InputNALUnit nalu;
  const std::string bytes = unit->m_nalUnitData.str();
  nalu.m_Bitstream.getFifo().assign(bytes.begin(), bytes.end());
  readInputNalUnit(nalu);
  return nalu;
}

TEST(GopParameterSetRoundTrip, VpsSpsPpsOfTheEncoderTopParseBack)
{
  // QP and active references of the GOP entry: an all-intra GOP has none, which the PPS
  // still codes as one default reference.
  const int cases[][2] = { { 22, 1 }, { 32, 0 }, { 45, 3 } };
  for (const auto& tc : cases)
  {
    const int qp = tc[0];
    SCOPED_TRACE(qp);
    TEncTop top;
    enctoptest::configureSmallEncoder(top, 1);
    top.setQP(qp);
    top.getGOPEntry(0).m_numRefPicsActive = tc[1];
    top.getVPS()->setMaxTLayers(1);
    top.getVPS()->setTemporalNestingFlag(true);
    top.create();
    top.init(false);
    TComPic pic;
    pic.create(*top.getSPS(), *top.getPPS(), nullptr, nullptr);
    pic.getSlice(0)->setSPS(top.getSPS());
    pic.getSlice(0)->setPPS(top.getPPS());

    AccessUnitList au;
    top.getGOPEncoder()->writeParameterSetNalUnits(au, pic.getSlice(0));
    ASSERT_EQ(au.size(), 3u);
    auto unit = au.begin();
    TDecCavlc parser;
    TComVPS vps;
    TComSPS sps;
    TComPPS pps;
    InputNALUnit vpsUnit = readBack(*unit++);
    parser.setInputBitstream(&vpsUnit.m_Bitstream);
    parser.parseVpsSyntax(&vps);
    EXPECT_FALSE(parser.hasError()) << parser.getLastError();
    InputNALUnit spsUnit = readBack(*unit++);
    parser.setInputBitstream(&spsUnit.m_Bitstream);
    parser.parseSpsSyntax(&sps);
    EXPECT_FALSE(parser.hasError()) << parser.getLastError();
    InputNALUnit ppsUnit = readBack(*unit++);
    parser.setInputBitstream(&ppsUnit.m_Bitstream);
    parser.parsePpsSyntax(&pps);
    EXPECT_FALSE(parser.hasError()) << parser.getLastError();
    EXPECT_EQ(ppsUnit.m_Bitstream.getNumBitsLeft(), 0u);

    EXPECT_EQ(sps.getPicWidthInLumaSamples(), 64);
    EXPECT_EQ(sps.getCTUSize(), top.getSPS()->getCTUSize());
    EXPECT_FALSE(sps.getUseCNNLoopFilter());  // the option is off
    EXPECT_EQ(pps.getPicInitQPMinus26(), top.getPPS()->getPicInitQPMinus26());
    EXPECT_EQ(int(pps.getNumRefIdxL0DefaultActive()), std::max(1, tc[1]));
    EXPECT_EQ(pps.getQpOffset(COMPONENT_Cr), top.getPPS()->getQpOffset(COMPONENT_Cr));
    EXPECT_EQ(pps.getUseClipQuant(), top.getPPS()->getUseClipQuant());
    pic.destroy();
    top.destroy();
  }
}
}  // namespace
