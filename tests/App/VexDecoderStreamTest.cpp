// A one-CTU IDR picture written with the encoder's writers (parameter sets, slice header,
// CABAC CU data, a decoded-picture-hash suffix SEI) and decoded by the real VexDecoder
// program: the output must equal the picture the prediction gives for the CU records,
// after the CNN loop filter where the stream enables it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "StandInModels.h"
#include "TLibCommon/CnnLoopFilterTestSupport.h"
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

struct StreamOptions
{
  bool deblocking = false;  // the PPS leaves the deblocking filter on
  bool cnnLoopFilter = false;
  // The CTU's CNN flags of luma and chroma (the stream carries one flag for Cb and Cr).
  bool cnnLuma = false;
  bool cnnChroma = false;
  // The value a constant network gives every flagged sample; -1 for an identity network.
  int cnnOutput = -1;
  // The slice QP of the header and of the CABAC contexts (0: the scene's QP 30; the CU
  // data stays as coded for 30).
  int sliceQp = 0;
};

// DC intra CUs over the whole CTU in both trees with a few coded luma coefficients.
CodedPicture codePicture(const StreamOptions& options)
{
  const bool deblocking = options.deblocking;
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
  sps.setUseCNNLoopFilter(options.cnnLoopFilter);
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
  if (options.sliceQp != 0)
  {
    slice->setSliceQp(options.sliceQp);
  }

  TComDataCU* e = enc.ctu(0);
  placeWholeCtuIntraCus(e);
  placeLumaCoefficients(e);
  WriterScene w(slice);
  const bool cnnFlags[MAX_NUM_COMPONENT] = { options.cnnLuma, options.cnnChroma, options.cnnChroma };
  if (options.cnnLoopFilter)
  {
    const uint8_t flags[MAX_NUM_COMPONENT] = { uint8_t(cnnFlags[0]), uint8_t(cnnFlags[1]), uint8_t(cnnFlags[2]) };
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      w.writer.codeCabacOnlyPartFlag(ComponentID(c), flags, e);
    }
  }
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
        if (options.cnnLoopFilter && cnnFlags[c] && options.cnnOutput >= 0)
        {
          plane[y * expected.getStride(comp) + x] = Pel(options.cnnOutput);
        }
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

dectest::ProgramOutcome decode(const std::string& stream, const std::string& name,
                               const std::vector<std::string>& extra = {})
{
  const std::string bitstream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + ".yuv");
  dectest::writeWholeFile(bitstream, stream);
  std::remove(recon.c_str());
  std::vector<std::string> args = { "-b", bitstream, "-o", recon, "-d", "8" };
  args.insert(args.end(), extra.begin(), extra.end());
  return dectest::runDecoderProgram(args);
}

TEST(VexDecoderStream, DecodesTheWrittenPictureAndChecksItsHash)
{
  for (bool deblocking : { false, true })
  {
    SCOPED_TRACE(deblocking ? "deblocking on" : "deblocking off");
    StreamOptions options;
    options.deblocking = deblocking;
    const CodedPicture coded = codePicture(options);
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
  const CodedPicture coded = codePicture(StreamOptions());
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
// The CNN loop filter of the stream runs the network of the decoder's model folder and
// framework; the flagged components take its output, the others keep the deblocked
// samples.
TEST(VexDecoderStream, CnnLoopFilterReplacesTheFlaggedComponents)
{
  const std::string standIn = vextest::tempPath("decoder-stand-in-models");
  std::filesystem::create_directories(standIn);
  ASSERT_TRUE(vexmodel::writeStandInModels(standIn));
  CuNeighbourhood probe(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
  const int qpClass = cnnLoopFilterQpClass(probe.slice()->getSliceQp());
  const std::string constant = vextest::writeLoopFilterModels("decoder-constant", vextest::constantPerClassLayer());

  struct Case
  {
    const char* name;
    bool luma, chroma;
    std::string prefix;
    int output;
    const char* framework;
  };
  const Case cases[] = {
    { "cnn-identity", true, true, standIn + "/", -1, "Caffe" },
    { "cnn-luma", true, false, constant, qpClass, "Opencv" },
    { "cnn-chroma", false, true, constant, qpClass, "Caffe" },
    { "cnn-none", false, false, constant, qpClass, "Opencv" },
    // No network runs: the flagged blocks copy the unfiltered work picture.
    { "cnn-tensorflow", true, true, constant, -1, "Tensorflow" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    StreamOptions options;
    options.cnnLoopFilter = true;
    options.cnnLuma = c.luma;
    options.cnnChroma = c.chroma;
    options.cnnOutput = c.output;
    const CodedPicture coded = codePicture(options);
    const dectest::ProgramOutcome outcome =
      decode(coded.stream, c.name, { "--CaffeModelPrefix=" + c.prefix, std::string("--DLframework=") + c.framework });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    const size_t start = outcome.out.find("POC 0 cnn loop filter start.\n");
    EXPECT_NE(start, std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Total dec cnn done! Time: ", start), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("(OK)"), std::string::npos) << outcome.out;
    const std::string yuv = dectest::readWholeFile(vextest::tempPath(std::string(c.name) + ".yuv"));
    EXPECT_EQ(yuv, std::string(coded.expectedYuv.begin(), coded.expectedYuv.end()));
  }
}

// Missing model files end the decoding with a message naming the file; an unknown
// framework is refused with the options.
TEST(VexDecoderStream, CnnLoopFilterFailuresExitWithOne)
{
  StreamOptions options;
  options.cnnLoopFilter = true;
  options.cnnLuma = true;
  const CodedPicture coded = codePicture(options);
  const std::string missing = vextest::tempPath("no-such-cnn-models") + "/";
  const dectest::ProgramOutcome noModels = decode(coded.stream, "cnn-missing", { "--CaffeModelPrefix=" + missing });
  EXPECT_EQ(noModels.exitCode, 1) << noModels.out << noModels.err;
  EXPECT_NE((noModels.out + noModels.err).find(missing + "deploy.prototxt"), std::string::npos)
    << noModels.out << noModels.err;

  // Two IDR pictures, QP 30 (class 28) and QP 37 (class 34), with the class-34 weights
  // missing: the first picture is decoded and written before the second ends the run.
  const std::string partial = vextest::writeLoopFilterModels("decoder-partial", vextest::identityLayer());
  const std::string absentWeights = cnnLoopFilterWeightsFile(partial, 34);
  std::filesystem::remove(absentWeights);
  StreamOptions second = options;
  second.sliceQp = 37;
  const dectest::ProgramOutcome late =
    decode(coded.stream + codePicture(second).stream, "cnn-late", { "--CaffeModelPrefix=" + partial });
  EXPECT_EQ(late.exitCode, 1) << late.out << late.err;
  EXPECT_NE((late.out + late.err).find(absentWeights), std::string::npos) << late.out << late.err;
  EXPECT_EQ(dectest::readWholeFile(vextest::tempPath("cnn-late.yuv")),
            std::string(coded.expectedYuv.begin(), coded.expectedYuv.end()));

  const dectest::ProgramOutcome unknown = decode(coded.stream, "cnn-unknown", { "--DLframework=Torch" });
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.err, "DLframework \"Torch\" is not known: it must be Caffe, Opencv or Tensorflow\n");
  EXPECT_EQ(unknown.out.find("cnn loop filter start"), std::string::npos);
}
}  // namespace
