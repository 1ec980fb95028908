// The long-term entries the GOP coder arranges in a slice's own RPS, written by the
// slice header writer and read back by the parser, name the same pictures.

#include <memory>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TestPictureSet.h"
#include "TLibDecoder/HlsTestSupport.h"
#include "TLibEncoder/TEncGOP.h"

using namespace vextest;

namespace
{
TEST(LongTermArrangementRoundTrip, ArrangedSetIsParsedWithTheSamePictures)
{
  ensureGlobalTables();
  TComSPS sps = richSps();
  sps.setNumLongTermRefPicSPS(0);  // every long-term entry in the slice header
  TComPPS pps = richPps();
  ClipGlobalsScope clipGlobals;
  ClipParam::nbBitsY = sps.getBitDepth(CHANNEL_TYPE_LUMA);
  ClipParam::nbBitsUV = sps.getBitDepth(CHANNEL_TYPE_CHROMA);
  ParameterSetManager manager;
  TComVPS* vps = new TComVPS;
  vps->setVPSId(sps.getVPSId());
  manager.storeVPS(vps, {});
  manager.storeSPS(new TComSPS(sps), {});
  manager.storePPS(new TComPPS(pps), {});

  // Referenced pictures: 276 shares LSB 20 with 20; 291 and 34 have LSBs of their own.
  TestPictureSet list;
  for (int poc : { 20, 34, 276, 291, 299 })
  {
    list.add(poc);
  }

  TComPic pic;
  pic.create(sps, pps, nullptr, nullptr);
  TComSlice* slice = pic.getSlice(0);
  slice->setSPS(&sps);
  slice->setPPS(&pps);
  slice->setPic(&pic);
  slice->setPPSId(pps.getPPSId());
  slice->setSliceQp(30);
  slice->setMaxNumMergeCand(5);
  slice->setMaxBTSize(sps.getCTUSize());
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  slice->setEncCABACTableIdx(P_SLICE);
  slice->setStatsEntryIdx(-1);
  slice->setSliceType(P_SLICE);
  slice->setPOC(300);
  slice->setDeblockingFilterDisable(pps.getPPSDeblockingFilterDisabledFlag());
  slice->setDeblockingFilterBetaOffsetDiv2(pps.getDeblockingFilterBetaOffsetDiv2());
  slice->setDeblockingFilterTcOffsetDiv2(pps.getDeblockingFilterTcOffsetDiv2());
  // Short-term -1, long-term 34, 291, 20 in that index order (MSBs 0, 256, 0).
  *slice->getLocalRPS() = makeRPS({ -1 }, { true }, { 34, 291, 20 }, false, 300);
  slice->getLocalRPS()->setUsed(1, false);
  slice->setRPS(slice->getLocalRPS());
  slice->setRPSidx(-1);
  slice->setNumRefIdx(REF_PIC_LIST_0, 3);

  TEncGOP gop;
  gop.arrangeLongTermPictures(slice, list.list);
  const TComReferencePictureSet* rps = slice->getRPS();
  ASSERT_EQ(rps->getPOC(3), 291);
  ASSERT_EQ(rps->getPOC(2), 20);
  ASSERT_EQ(rps->getPOC(1), 34);
  // Only POC 20 shares its LSB with another referenced picture.
  EXPECT_FALSE(rps->getDeltaPocMSBPresentFlag(3));
  EXPECT_TRUE(rps->getDeltaPocMSBPresentFlag(2));
  EXPECT_FALSE(rps->getDeltaPocMSBPresentFlag(1));

  TComStats encStats;
  const std::vector<uint8_t> bytes = writeRbsp([&](TEncCavlc& w) {
    w.codeSliceHeaderSyntax(slice);
    w.codeStoredContextTable(slice, &encStats);
  });
  TComSlice decoded;
  decoded.setNalUnitType(slice->getNalUnitType());
  TComInputBitstream in = readerOfBytes(bytes);
  TDecCavlc parser;
  parser.setInputBitstream(&in);
  parser.parseSliceHeaderSyntax(&decoded, &manager, 299);
  ASSERT_FALSE(parser.hasError()) << parser.getLastError();

  const TComReferencePictureSet* parsed = decoded.getRPS();
  ASSERT_EQ(parsed->getNumberOfLongtermPictures(), 3);
  for (int i = 1; i < 4; i++)
  {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(parsed->getUsed(i), rps->getUsed(i));
    EXPECT_EQ(parsed->getCheckLTMSBPresent(i), rps->getDeltaPocMSBPresentFlag(i));
    // Entries without an MSB are identified by their LSB alone.
    const int expected = rps->getDeltaPocMSBPresentFlag(i) ? rps->getPOC(i) : pocLsb(rps->getPOC(i), 256);
    EXPECT_EQ(parsed->getPOC(i), expected);
  }
  pic.destroy();
}
}  // namespace
