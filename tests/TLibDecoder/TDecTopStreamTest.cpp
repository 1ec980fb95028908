/*
 * Runs the real parameter set, SEI and slice header parsers of the decoder top on bytes produced
 * by the encoder's writers, with only picture decoding replaced by a recorder. The units go in as
 * VPS, SPS, PPS, prefix SEI and slice, since the slice activates the parameter sets and the SEI
 * message is interpreted with the SPS so activated. The recorded slice, the resulting picture and
 * the SEI text stream are then compared with what was written.
 */
#include <gtest/gtest.h>

#include "DecTopTestSupport.h"
#include "HlsTestSupport.h"
#include "TLibEncoder/SEIwrite.h"

#include <sstream>

namespace
{
// The decoder top with its own parsers; only picture decoding is recorded.
class RecordingDecTop : public TDecTop
{
public:
  // The recorder is attached before init() so that the decoder top is set up with it in place of a
  // real picture decoder.
  RecordingDecTop()
  {
    useGopDecoder(&gop);
    createSlicePilot();
    init();
  }
  // The picture buffers are released before the decoder top is torn down. The recorder is a
  // member, so it outlives both calls in this body.
  ~RecordingDecTop() override
  {
    deletePictureBuffers();
    destroy();
  }
  dectest::RecordingGop gop;
};

// A NAL unit of the type around an RBSP, as the NAL reader leaves it.
InputNALUnit nalUnit(NalUnitType type, const std::vector<uint8_t>& rbsp)
{
  InputNALUnit nalu;
  std::vector<uint8_t>& bytes = nalu.m_Bitstream.getFifo();
  // The two header bytes: the type sits above the lowest bit of the first byte, so type 19 gives
  // 38, and the second byte 1 means layer 0 and temporal id 0.
  bytes = { uint8_t(uint32_t(type) << 1), 1 };
  bytes.insert(bytes.end(), rbsp.begin(), rbsp.end());
  // The bytes were placed straight into the FIFO, so the read position is reset before the header
  // is parsed. Parsing consumes the header and leaves the stream at the RBSP.
  nalu.m_Bitstream.resetToStart();
  parseNalUnitHeader(nalu);
  return nalu;
}

TEST(DecoderTopStream, ParameterSetsSeiAndSliceHeadersFromTheWriters)
{
  vextest::ClipGlobalsScope clipGlobals;
  TComVPS vps;
  vps.setVPSId(3);
  vps.setTemporalNestingFlag(true);
  vps.setMaxOpSets(1);
  vextest::setInferredConstraints(vps.getPTL()->getGeneralPTL());
  TComSPS sps = vextest::richSps();
  TComPPS pps = vextest::richPps();

  // The writer reads the CTU layout of the slice's picture.
  vextest::ensureGlobalTables();
  // The header writer takes its slice from a real picture built with the same parameter sets,
  // because slice addresses depend on that picture's CTU layout.
  TComPic encoderPicture;
  encoderPicture.create(sps, pps, nullptr, nullptr);
  TComSlice& slice = *encoderPicture.getSlice(0);
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice.setSliceType(I_SLICE);
  slice.setPOC(0);
  slice.setSliceQp(30);
  // The slice and its only segment both end at the last CTU, so one NAL unit covers the whole
  // picture.
  slice.setSliceCurEndCtuTsAddr(encoderPicture.getNumberOfCtusInFrame());
  slice.setSliceSegmentCurEndCtuTsAddr(encoderPicture.getNumberOfCtusInFrame());
  TComStats encoderStats;
  slice.setStats(&encoderStats);
  TComStats stats;

  // A bottom field by its picture timing, read with the SPS that the slice activates.
  SEIMessages prefixMessages;
  SEIPictureTiming* timing = new SEIPictureTiming;
  timing->m_picStruct = 10;
  timing->m_auCpbRemovalDelay = 1;  // coded minus 1
  prefixMessages.push_back(timing);
  // The message is written with the same SPS that the decoder will later activate; both sides must
  // agree on it for the timing fields to be read back.
  const std::vector<uint8_t> seiRbsp = [&] {
    TComOutputBitstream bs;
    SEIWriter writer;
    writer.writeSeiMessageList(bs, prefixMessages, &sps, false);
    return bs.getByteVector();
  }();
  clearSeiMessageList(prefixMessages);

  RecordingDecTop dec;
  std::ostringstream seiText;
  dec.setDecodedSeiTextStream(&seiText);
  int skip = 0;
  testing::internal::CaptureStdout();
  for (const InputNALUnit& unit :
       { nalUnit(NAL_UNIT_VPS, vextest::writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&vps); })),
         nalUnit(NAL_UNIT_SPS, vextest::writeRbsp([&](TEncCavlc& w) { w.codeSpsSyntax(&sps); })),
         nalUnit(NAL_UNIT_PPS, vextest::writeRbsp([&](TEncCavlc& w) { w.codePpsSyntax(&pps); })),
         nalUnit(NAL_UNIT_PREFIX_SEI, seiRbsp),
         nalUnit(NAL_UNIT_CODED_SLICE_IDR_W_RADL, vextest::writeRbsp([&](TEncCavlc& w) {
                   w.codeSliceHeaderSyntax(&slice);
                   w.codeStoredContextTable(&slice, &encoderStats);
                 })) })
  {
    // The elements of an initializer list are const while decode() takes a unit it can modify, so
    // each is copied first.
    InputNALUnit nalu(unit);
    // The single slice opens the first picture, so no call may report that a new picture was
    // detected.
    EXPECT_FALSE(dec.decode(nalu, skip, &stats));
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // A refused unit is only counted and noted on the output, so the captured text is attached to
  // explain a failure.
  EXPECT_EQ(dec.getRefusedUnitCount(), 0) << out;
  ASSERT_EQ(dec.gop.slices.size(), 1u) << out;
  const TComPic* pic = dec.getPictureList().front();
  EXPECT_EQ(pic->getSlice(0)->getSliceQp(), 30);
  EXPECT_EQ(pic->getPicSym()->getSPS().getPicWidthInLumaSamples(), 416);
  EXPECT_EQ(pic->getPicSym()->getSPS().getDLframework(), "");
  // Structure 10 means a field that is not the top one. Seeing it on the picture proves that the
  // message was parsed before the picture was set up.
  EXPECT_TRUE(pic->isField());
  EXPECT_FALSE(pic->isTopField());
  ASSERT_EQ(pic->getSEIs().size(), 1u);
  EXPECT_EQ(pic->getSEIs().front()->payloadType(), SEI::PICTURE_TIMING);
  EXPECT_NE(seiText.str().find(getSeiMessageName(SEI::PICTURE_TIMING)), std::string::npos) << seiText.str();
  encoderPicture.destroy();
}
}  // namespace
