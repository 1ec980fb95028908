// I-slice CTUs written with the encoder's syntax writers over hand-set CU records and
// decoded by the CU decoder: the parse gives back the records (quadtree, PCM, intra
// directions of both trees, coefficients) and the reconstruction equals what the
// prediction and the inverse transform give for them. Each 32 x 32 picture has one CTU;
// without neighbours a DC or angular block predicts the mid value, and so do the DC
// CUs next to it.

#include "IntraCtuScene.h"

namespace
{
using namespace cutest;

TEST(TDecCuRoundTrip, IntraAndPcmCtuParsesAndReconstructs)
{
  CuNeighbourhood enc(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
  TComDataCU* e = enc.ctu(0);
  TComSlice* encSlice = enc.slice();
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  e->fillPartRectByte(1, e->getDepth(), 0, CTU, CTU);
  e->fillPartRectByte(16, e->getWidth(), 0, CTU, CTU);
  e->fillPartRectByte(16, e->getHeight(), 0, CTU, CTU);
  e->fillPartRectByte(MODE_INTRA, e->getPredictionMode(), 0, CTU, CTU);
  e->fillPartRectByte(DC_IDX, e->getIntraDir(CHANNEL_TYPE_LUMA), 0, CTU, CTU);
  {
    // The writer reads the PCM flag and samples through a view of the CU.
    TComDataCU pcm;
    bindView(pcm, e, 3 * QUARTER_PARTS);
    pcm.setPCMFlagSubParts(0, 1);
    for (uint32_t i = 0; i < 16 * 16; i++)
    {
      pcm.getPCMSample(COMPONENT_Y)[i] = pcmSample(i);
    }
    pcm.destroy();
  }
  encSlice->setTextType(CHANNEL_TYPE_CHROMA);
  e->fillPartRectByte(0, e->getDepth(), 0, CTU, CTU);
  e->fillPartRectByte(uint8_t(CTU), e->getWidth(), 0, CTU, CTU);
  e->fillPartRectByte(uint8_t(CTU), e->getHeight(), 0, CTU, CTU);
  int chromaModes[NUM_CHROMA_MODE];
  e->getChromaIntraCandidates(0, chromaModes);
  const uint8_t chromaMode = uint8_t(chromaModes[NUM_CHROMA_MODE - 1]);  // a derived, not a linear-model mode
  e->fillPartRectByte(chromaMode, e->getIntraDir(CHANNEL_TYPE_CHROMA), 0, CTU, CTU);

  WriterScene w(encSlice);
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  w.writer.codeChannelNeighbourFlag(e, CHANNEL_TYPE_LUMA);
  w.writer.codeQtSplitFlag(e, 0, 0);
  for (uint32_t q = 0; q < 4; q++)
  {
    writeLeaf(w.writer, w.front, e, q * QUARTER_PARTS, 1, 16);
  }
  encSlice->setTextType(CHANNEL_TYPE_CHROMA);
  writeLeaf(w.writer, w.front, e, 0, 0, CTU);
  encSlice->setTextType(CHANNEL_TYPE_LUMA);

  DecoderScene scene(w.finish());
  TComDataCU* d = scene.decode();
  ASSERT_FALSE(HasFailure());
  CuNeighbourhood& dec = scene.pic;
  dec.slice()->setTextType(CHANNEL_TYPE_LUMA);
  for (uint32_t q = 0; q < 4; q++)
  {
    SCOPED_TRACE(q);
    const uint32_t part = q * QUARTER_PARTS;
    EXPECT_EQ(d->getDepth(part), 1);
    EXPECT_EQ(d->getWidth(part), 16);
    EXPECT_EQ(d->getPCMFlag(part), q == 3 ? 1 : 0);
    if (q < 3)
    {
      EXPECT_EQ(d->getIntraDir(CHANNEL_TYPE_LUMA, part), DC_IDX);
    }
  }
  EXPECT_EQ(d->getIntraDir(CHANNEL_TYPE_CHROMA, 0), chromaMode);
  dec.slice()->setTextType(CHANNEL_TYPE_CHROMA);
  EXPECT_EQ(d->getWidth(0), CTU);
  dec.slice()->setTextType(CHANNEL_TYPE_LUMA);

  const TComPicYuv* reco = dec.pic.getPicYuvRec();
  const Pel* y = reco->getPlaneOrigin(COMPONENT_Y);
  const int stride = reco->getStride(COMPONENT_Y);
  for (uint32_t row = 0; row < CTU; row++)
  {
    for (uint32_t col = 0; col < CTU; col++)
    {
      const bool inPcm = row >= 16 && col >= 16;
      const Pel expected = inPcm ? Pel(pcmSample((row - 16) * 16 + col - 16) << PCM_SHIFT) : Pel(128);
      ASSERT_EQ(y[row * stride + col], expected) << "luma (" << col << ", " << row << ")";
    }
  }
  for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
  {
    const Pel* p = reco->getPlaneOrigin(c);
    for (uint32_t row = 0; row < CTU / 2; row++)
    {
      for (uint32_t col = 0; col < CTU / 2; col++)
      {
        ASSERT_EQ(p[row * reco->getStride(c) + col], 128) << "chroma (" << col << ", " << row << ")";
      }
    }
  }
}

// One 32 x 32 DC luma CU with three coefficients (DC, a first-row and a first-column
// one) and a chroma tree of one CU without residual: the luma reconstruction is the mid
// value plus the inverse transform of the coefficients.
TEST(TDecCuRoundTrip, IntraResidualIsDequantisedAndAdded)
{
  CuNeighbourhood enc(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
  TComDataCU* e = enc.ctu(0);
  TComSlice* encSlice = enc.slice();
  placeWholeCtuIntraCus(e);
  placeLumaCoefficients(e);
  const TCoeff* coeff = e->getCoeff(COMPONENT_Y);

  WriterScene w(encSlice);
  writeWholeCtuCus(w, e);

  DecoderScene dec(w.finish());
  TComDataCU* d = dec.decode();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(d->getCbf(0, COMPONENT_Y), 1);
  EXPECT_TRUE(std::equal(coeff, coeff + CTU * CTU, d->getCoeff(COMPONENT_Y)));

  // The expectation from the writer's record through the shared dequantiser.
  const std::vector<Pel> residual = wholeCtuLumaResidual(e);
  const TComPicYuv* reco = dec.pic.pic.getPicYuvRec();
  const Pel* y = reco->getPlaneOrigin(COMPONENT_Y);
  bool nonFlat = false;
  for (uint32_t row = 0; row < CTU; row++)
  {
    for (uint32_t col = 0; col < CTU; col++)
    {
      const Pel expected = Pel(std::min(255, std::max(0, 128 + residual[row * CTU + col])));
      nonFlat = nonFlat || expected != 128;
      ASSERT_EQ(y[row * reco->getStride(COMPONENT_Y) + col], expected) << "luma (" << col << ", " << row << ")";
    }
  }
  EXPECT_TRUE(nonFlat);
}

// A P picture of four 16 x 16 AMVP CUs without residual, each moving by a fractional
// vector into the inside of its reference: the parse gives back the vectors (predictor
// plus the written difference) and each CU is the motion-compensated prediction the
// shared predictor makes for the writer's record.
TEST(TDecCuRoundTrip, InterAmvpCusAreMotionCompensated)
{
  CuNeighbourhood ref(CTU, CTU, CTU, P_SLICE, 4, CHROMA_420, configure);
  TComPicYuv* refPicture = ref.pic.getPicYuvRec();
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < refPicture->getHeight(comp); y++)
    {
      for (int x = 0; x < refPicture->getWidth(comp); x++)
      {
        refPicture->getPlaneOrigin(comp)[y * refPicture->getStride(comp) + x] = Pel((x * 9 + y * y * 3 + c * 40) & 255);
      }
    }
  }
  CuNeighbourhood enc(CTU, CTU, CTU, P_SLICE, 8, CHROMA_420, configure);
  DecoderScene::referTo(enc, ref);
  TComDataCU* e = enc.ctu(0);
  TComSlice* encSlice = enc.slice();
  e->fillPartRectByte(1, e->getDepth(), 0, CTU, CTU);
  e->fillPartRectByte(16, e->getWidth(), 0, CTU, CTU);
  e->fillPartRectByte(16, e->getHeight(), 0, CTU, CTU);
  e->fillPartRectByte(MODE_INTER, e->getPredictionMode(), 0, CTU, CTU);
  const MotionVector vectors[4] = { MotionVector(84, 56), MotionVector(-84, 56), MotionVector(84, -56),
                                    MotionVector(-84, -56) };

  WriterScene w(encSlice);
  w.writer.codeQtSplitFlag(e, 0, 0);
  enc.pic.setCodedMapRect(0, 0, 0, CTU / 4, CTU / 4);
  for (uint32_t q = 0; q < 4; q++)
  {
    const uint32_t part = q * QUARTER_PARTS;
    TComDataCU view;
    bindView(view, e, part);
    view.setInterDirSubParts(1, 0);
    CuMotionField* field = view.getCUMvField(REF_PIC_LIST_0);
    field->fillMvRefPair(MvRefPair(vectors[q], 0), view.getPartitionLayout(), 0, 16, 16);
    // The difference to candidate 0 of the list the decoder builds at this point.
    MvpCandidateList candidates;
    view.buildAmvpCandidates(0, part, REF_PIC_LIST_0, 0, candidates);
    ASSERT_GT(candidates.iN, 0);
    field->setMvd(0, MotionVector(vectors[q].getHor() - candidates.m_acMvCand[0].getHor(),
                                  vectors[q].getVer() - candidates.m_acMvCand[0].getVer()));
    view.setMVPIdxSubParts(0, REF_PIC_LIST_0, 0);
    view.setMVPNumSubParts(candidates.iN, REF_PIC_LIST_0, 0);
    w.writer.codeQtSplitFlag(e, part, 1);
    w.writer.codeBTSplitMode(&view, 0, 16, 16);
    w.front.encodeCuSkipFlag(&view, 0);
    w.front.encodePredModeFlag(&view, 0);
    w.front.encodeCuPrediction(&view, 0);
    w.front.encodeObmcFlag(&view, 0);
    w.front.encodeIllumCompFlag(&view, 0);
    bool dqp = false;
    bool chromaQpAdj = false;
    int numNonZero = 0;
    int numNonZeroNotTs = 0;
    w.front.encodeCuResidual(&view, 0, 1, dqp, chromaQpAdj, numNonZero, numNonZeroNotTs);
    view.destroy();
    enc.markCoded(int(q % 2) * 16, int(q / 2) * 16, 16, 16);
  }

  DecoderScene dec(w.finish(), &ref);
  TComDataCU* d = dec.decode();
  ASSERT_FALSE(HasFailure());

  TComPrediction prediction;
  prediction.allocateWorkBuffers(CHROMA_420, 8, false, int(CTU), int(CTU), CTU, CTU, 3);
  const TComPicYuv* reco = dec.pic.pic.getPicYuvRec();
  for (uint32_t q = 0; q < 4; q++)
  {
    SCOPED_TRACE(q);
    const uint32_t part = q * QUARTER_PARTS;
    EXPECT_EQ(d->getCUMvField(REF_PIC_LIST_0)->getMv(part), vectors[q]);
    EXPECT_EQ(d->getCUMvField(REF_PIC_LIST_0)->getRefIdx(part), 0);
    TComDataCU view;
    bindView(view, e, part);
    TComYuv expected;
    expected.create(16, 16, CHROMA_420);
    prediction.predictInterPartition(&view, &expected, true);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      const Pel* got = reco->getSampleAddr(comp, 0, int(part));
      for (uint32_t y = 0; y < expected.getHeight(comp); y++)
      {
        for (uint32_t x = 0; x < expected.getWidth(comp); x++)
        {
          ASSERT_EQ(got[y * reco->getStride(comp) + x], expected.getSampleAddrXY(comp, int(x), int(y))[0])
              << "component " << c << " (" << x << ", " << y << ")";
        }
      }
    }
    expected.destroy();
    view.destroy();
  }
  prediction.releaseWorkBuffers();
}

// A stream can signal a FRUC merge CU whose derivation finds nothing: a template-matching
// skip CU at the top-left of a P picture has neither template. Reconstruction stops with
// a message (the slice loop then stops the slice) instead of predicting from no motion.
TEST(TDecCuRoundTrip, FrucMergeCuWithoutCandidatesStopsWithAMessage)
{
  const CuNeighbourhood::Configure withFruc = [](TComSPS& sps, TComPPS& pps) {
    configure(sps, pps);
    sps.setUseFRUCMgrMode(1);
    sps.setFRUCRefineRange(8 * 16);
  };
  CuNeighbourhood ref(CTU, CTU, CTU, P_SLICE, 4, CHROMA_420, withFruc);
  CuNeighbourhood enc(CTU, CTU, CTU, P_SLICE, 8, CHROMA_420, withFruc);
  DecoderScene::referTo(enc, ref);
  TComDataCU* e = enc.ctu(0);
  e->fillPartRectByte(0, e->getDepth(), 0, CTU, CTU);
  e->fillPartRectByte(uint8_t(CTU), e->getWidth(), 0, CTU, CTU);
  e->fillPartRectByte(uint8_t(CTU), e->getHeight(), 0, CTU, CTU);
  e->fillPartRectByte(MODE_INTER, e->getPredictionMode(), 0, CTU, CTU);
  e->setSkipFlagSubParts(1);
  e->setMergeFlagSubParts(1, 0);
  e->setFRUCMgrModeSubParts(FRUC_MERGE_TEMPLATE);

  WriterScene w(enc.slice());
  w.writer.codeQtSplitFlag(e, 0, 0);
  TComDataCU view;
  bindView(view, e, 0);
  w.writer.codeBTSplitMode(&view, 0, CTU, CTU);
  w.front.encodeCuSkipFlag(&view, 0);
  w.front.encodeMergeData(&view, 0);
  w.front.encodeIllumCompFlag(&view, 0);
  view.destroy();

  DecoderScene dec(w.finish(), &ref, withFruc);
  TComDataCU* d = dec.parse();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(d->getFRUCMgrMode(0), FRUC_MERGE_TEMPLATE);
  dec.cu.reconstructCtuSamples(d);
  ASSERT_TRUE(dec.cu.hasStreamError());
  EXPECT_STREQ(dec.cu.getStreamError(), "a FRUC merge CU without any motion candidate");
}

// A stream can mark a template-KLT block that has no template candidate: the luma CU at
// the picture's top-left has no reconstructed samples around it. Reconstruction stops with
// a message (the slice loop then stops the slice) instead of predicting from no candidate.
TEST(TDecCuRoundTrip, TemplateKltBlockWithoutCandidatesStopsWithAMessage)
{
  const CuNeighbourhood::Configure withIntraKlt = [](TComSPS& sps, TComPPS& pps) {
    configure(sps, pps);
    sps.setUseKLT(1);
    sps.setUseIntraKLT(1);
  };
  CuNeighbourhood enc(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, withIntraKlt);
  TComDataCU* e = enc.ctu(0);
  placeWholeCtuIntraCus(e);
  placeLumaCoefficients(e);
  e->setKltFlagSubParts(1, COMPONENT_Y, 0);
  WriterScene w(enc.slice());
  writeWholeCtuCus(w, e);

  DecoderScene dec(w.finish(), nullptr, withIntraKlt);
  dec.trQuant.configure(int(CTU), 1);
  TComDataCU* d = dec.parse();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(d->getKltFlag(0, COMPONENT_Y), 1);
  dec.cu.reconstructCtuSamples(d);
  ASSERT_TRUE(dec.cu.hasStreamError());
  EXPECT_STREQ(dec.cu.getStreamError(), "a template-KLT intra block without any template candidate");
}

// The slice loop over the scene's picture from one substream of bytes; what it reports
// on standard error goes to messages.
bool decodeSliceOfScene(DecoderScene& dec, const std::vector<uint8_t>& bytes, std::string& messages)
{
  TComInputBitstream substream;
  substream.getFifo() = bytes;
  TDecSlice loop;
  loop.init(&dec.entropy, &dec.cu);
  TComInputBitstream* substreams[1] = { &substream };
  testing::internal::CaptureStderr();
  const bool decoded = loop.decodeSliceCtus(substreams, 1, &dec.pic.pic, &dec.parser, nullptr);
  messages = testing::internal::GetCapturedStderr();
  return decoded;
}

// The slice loop over a one-CTU picture: the CTU's end-of-slice-segment flag ends the
// segment; without it the segment would run past the last CTU, which stops the slice
// with a message instead of reading beyond the picture.
TEST(TDecSliceLoop, EndsAtTheLastCtuFlagAndStopsWithoutIt)
{
  for (uint32_t lastCtuFlag : { 1u, 0u })
  {
    SCOPED_TRACE(lastCtuFlag);
    CuNeighbourhood enc(CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
    TComDataCU* e = enc.ctu(0);
    TComSlice* encSlice = enc.slice();
    placeWholeCtuIntraCus(e);
    WriterScene w(encSlice);
    writeWholeCtuCus(w, e);

    const std::vector<uint8_t> bytes = w.finish(lastCtuFlag);
    DecoderScene dec(bytes);
    std::string messages;
    const bool decoded = decodeSliceOfScene(dec, bytes, messages);
    EXPECT_EQ(decoded, lastCtuFlag == 1);
    EXPECT_EQ(messages.empty(), lastCtuFlag == 1) << messages;
    if (decoded)
    {
      EXPECT_EQ(dec.pic.slice()->getSliceSegmentCurEndCtuTsAddr(), 1u);
    }
  }
}

// Reduced-resolution CTUs exist with CTUs of 128 only: one in a picture of 32 x 32 CTUs
// stops the slice with its message, and the CTUs the slice leaves undecoded get records
// of the picture (not those of an earlier one), which the loop filters then read.
TEST(TDecSliceLoop, ReducedCtuOfAnotherSizeStopsTheSliceAndLeavesDefinedRecords)
{
  CuNeighbourhood enc(2 * CTU, CTU, CTU, I_SLICE, 0, CHROMA_420, configure);
  TComDataCU* e = enc.ctu(0);
  TComSlice* encSlice = enc.slice();
  placeWholeCtuIntraCus(e);
  e->setupReducedResolutionCtu(&enc.pic);
  WriterScene w(encSlice);
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  w.writer.codeChannelNeighbourFlag(e, CHANNEL_TYPE_LUMA);
  writeLeaf(w.writer, w.front, e, 0, 1, CTU / 2);
  encSlice->setTextType(CHANNEL_TYPE_CHROMA);
  writeLeaf(w.writer, w.front, e, 0, 0, CTU);
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  const std::vector<uint8_t> bytes = w.finish(0);

  DecoderScene dec(bytes, nullptr, configure, int(2 * CTU));
  TComDataCU* second = dec.pic.ctu(1);
  second->setReducedResolution(CHANNEL_TYPE_LUMA, true);  // left from an earlier picture
  std::string messages;
  EXPECT_FALSE(decodeSliceOfScene(dec, bytes, messages));
  EXPECT_NE(messages.find("reduced-resolution CTUs need a CTU size of 128"), std::string::npos) << messages;
  EXPECT_EQ(second->getSlice(), dec.pic.slice());
  EXPECT_FALSE(second->isReducedResolution(CHANNEL_TYPE_LUMA));
}
}  // namespace
