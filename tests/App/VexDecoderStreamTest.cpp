// A one-CTU IDR picture written with the encoder's writers (parameter sets, slice header,
// CABAC CU data, a decoded-picture-hash suffix SEI) and decoded by the real VexDecoder
// program: the output must equal the picture the prediction gives for the CU records.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "TLibCommon/TComPictureHash.h"
#include "TLibCommon/TComStats.h"
#include "TLibDecoder/HlsTestSupport.h"
#include "TLibDecoder/IntraCtuScene.h"
#include "TLibEncoder/AnnexBwrite.h"
#include "TLibEncoder/SEIwrite.h"
#include "VexDecRun.h"

namespace
{
using namespace cutest;

void appendUnit(AccessUnitList& au, NalUnitType type, const std::vector<uint8_t>& rbsp)
{
  OutputNALUnit nalu(type);
  for (uint8_t b : rbsp)
  {
    nalu.m_Bitstream.write(b, 8);
  }
  au.push_back(new NALUnitEBSP(nalu));
}

struct CodedPicture
{
  std::string stream;
  std::vector<uint8_t> expectedYuv;  // 8-bit planes of the expected reconstruction
  size_t sliceDataEnd = 0;           // stream offset just past the slice unit
};

// DC intra CUs over the whole CTU in both trees with a few coded luma coefficients.
// deblocking: the PPS leaves the deblocking filter on.
CodedPicture codePicture(bool deblocking)
{
  CuNeighbourhood enc(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
  TComSPS& sps = enc.sps;
  TComPPS& pps = enc.pps;
  TComVPS vps;
  vps.setVPSId(sps.getVPSId());
  vps.setMaxOpSets(1);
  vps.setTemporalNestingFlag(true);
  sps.setTemporalIdNestingFlag(true);
  sps.setQuadtreeTULog2MinSize(2);
  sps.setQuadtreeTULog2MaxSize(5);
  sps.setQuadtreeTUMaxDepthInter(1);
  sps.setQuadtreeTUMaxDepthIntra(1);
  sps.setMaxDecPicBuffering(1, 0);
  vextest::setInferredConstraints(vps.getPTL()->getGeneralPTL());
  vextest::setInferredConstraints(sps.getPTL()->getGeneralPTL());
  pps.setDeblockingFilterControlPresentFlag(!deblocking);
  pps.setPPSDeblockingFilterDisabledFlag(!deblocking);
  TComSlice* slice = enc.slice();
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice->setDeblockingFilterDisable(!deblocking);
  slice->setSliceCurEndCtuTsAddr(1);
  slice->setSliceSegmentCurEndCtuTsAddr(1);
  TComStats stats;
  slice->setStats(&stats);

  TComDataCU* e = enc.ctu(0);
  placeWholeCtuIntraCus(e);
  placeLumaCoefficients(e);
  WriterScene w(slice);
  writeWholeCtuCus(w, e);
  const std::vector<uint8_t> ctuData = w.finish();

  // The expected picture: without neighbours every block predicts the mid value; luma
  // adds the residual of the shared dequantiser and inverse transform.
  const std::vector<Pel> residual = wholeCtuLumaResidual(e);
  TComPicYuv expected;
  expected.create(int(CTU), int(CTU), CHROMA_420, CTU, CTU, 3, false);
  CodedPicture coded;
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = ComponentID(c);
    Pel* plane = expected.getPlaneOrigin(comp);
    for (int y = 0; y < expected.getHeight(comp); y++)
    {
      for (int x = 0; x < expected.getWidth(comp); x++)
      {
        const int r = comp == COMPONENT_Y ? residual[size_t(y) * CTU + size_t(x)] : 0;
        plane[y * expected.getStride(comp) + x] = Pel(std::min(255, std::max(0, 128 + r)));
        coded.expectedYuv.push_back(uint8_t(plane[y * expected.getStride(comp) + x]));
      }
    }
  }

  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  SEIMessages suffix;
  SEIDecodedPictureHash* hash = new SEIDecodedPictureHash;
  hash->m_method = HASHTYPE_MD5;
  computePictureMd5(expected, hash->m_pictureHash, bitDepths);
  suffix.push_back(hash);
  TComOutputBitstream seiBits;
  SEIWriter seiWriter;
  seiWriter.writeSeiMessageList(seiBits, suffix, &sps, false);
  clearSeiMessageList(suffix);

  expected.destroy();

  std::vector<uint8_t> sliceRbsp = vextest::writeRbsp([&](TEncCavlc& cavlc) {
    cavlc.codeSliceHeaderSyntax(slice);
    cavlc.codeStoredContextTable(slice, &stats);
  });
  sliceRbsp.insert(sliceRbsp.end(), ctuData.begin(), ctuData.end());

  AccessUnitList au;
  appendUnit(au, NAL_UNIT_VPS, vextest::writeRbsp([&](TEncCavlc& cavlc) { cavlc.codeVpsSyntax(&vps); }));
  appendUnit(au, NAL_UNIT_SPS, vextest::writeRbsp([&](TEncCavlc& cavlc) { cavlc.codeSpsSyntax(&sps); }));
  appendUnit(au, NAL_UNIT_PPS, vextest::writeRbsp([&](TEncCavlc& cavlc) { cavlc.codePpsSyntax(&pps); }));
  appendUnit(au, NAL_UNIT_CODED_SLICE_IDR_W_RADL, sliceRbsp);
  appendUnit(au, NAL_UNIT_SUFFIX_SEI, seiBits.getByteVector());
  std::ostringstream out;
  const std::vector<uint32_t> sizes = writeByteStreamUnits(out, au);
  coded.stream = out.str();
  coded.sliceDataEnd = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  return coded;
}

dectest::ProgramOutcome decode(const std::string& stream, const std::string& name)
{
  const std::string bitstream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + ".yuv");
  dectest::writeWholeFile(bitstream, stream);
  std::remove(recon.c_str());
  return dectest::runDecoderProgram({ "-b", bitstream, "-o", recon, "-d", "8" });
}

TEST(VexDecoderStream, DecodesTheWrittenPictureAndChecksItsHash)
{
  for (bool deblocking : { false, true })
  {
    SCOPED_TRACE(deblocking ? "deblocking on" : "deblocking off");
    const CodedPicture coded = codePicture(deblocking);
    const std::string name = deblocking ? "stream-deblocked" : "stream-plain";
    const dectest::ProgramOutcome outcome = decode(coded.stream, name);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("(OK)"), std::string::npos) << outcome.out;
    const std::string yuv = dectest::readWholeFile(vextest::tempPath(name + ".yuv"));
    EXPECT_EQ(yuv, std::string(coded.expectedYuv.begin(), coded.expectedYuv.end()));
  }
}

TEST(VexDecoderStream, FlippedHashByteAndTruncatedSliceEndWithExitCode1)
{
  const CodedPicture coded = codePicture(false);
  std::string flipped = coded.stream;
  flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x01);  // inside the digest
  const dectest::ProgramOutcome mismatch = decode(flipped, "stream-flipped");
  EXPECT_EQ(mismatch.exitCode, 1) << mismatch.out << mismatch.err;
  EXPECT_NE(mismatch.out.find("(***ERROR***)"), std::string::npos) << mismatch.out;

  // Cut inside the CABAC data of the slice.
  const std::string truncated = coded.stream.substr(0, coded.sliceDataEnd - 2);
  const dectest::ProgramOutcome cut = decode(truncated, "stream-truncated");
  EXPECT_EQ(cut.exitCode, 1) << cut.out << cut.err;
  EXPECT_NE((cut.out + cut.err).find("the arithmetic-coded data ends early"), std::string::npos) << cut.out << cut.err;
}
}  // namespace
