#pragma once
// One-CTU I pictures of 32 x 32 samples whose CU records are set by hand and written
// with the encoder's CABAC writers, and the CU decoder set up to read them back.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecCu.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibDecoder/TDecSlice.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibCommon/TComYuv.h"

namespace cutest
{
using namespace vextest;

inline const uint32_t CTU = 32;
inline const uint32_t QUARTER_PARTS = 16;  // partitions of a 16 x 16 quadrant
inline const int PCM_SHIFT = 1;            // 8-bit samples from 7-bit PCM

inline void configure(TComSPS& sps, TComPPS&)
{
  sps.setUsePCM(true);
  sps.setPCMLog2MinSize(3);
  sps.setPCMLog2MaxSize(5);
  sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, 8 - PCM_SHIFT);
  sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 8 - PCM_SHIFT);
  sps.setMaxBTDepthISliceL(2);
  sps.setMaxBTDepthISliceC(2);
  sps.setMaxBTDepth(2);
}

inline Pel pcmSample(uint32_t i) { return Pel((i * 37 + 11) % 128); }

// A view of the block at part of record ctu, bound while the slice codes luma so that
// it covers the arrays of both trees.
inline void bindView(TComDataCU& view, TComDataCU* ctu, uint32_t part)
{
  TComSlice* slice = ctu->getSlice();
  const ChannelType textType = slice->getTextType();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  view.initSubCUView(ctu, part);
  slice->setTextType(textType);
}

// The CU syntax of one leaf of an I slice in coding order, written from a view of the
// CU as the encoder's CU records are.
inline void writeLeaf(TEncSbac& sbac, TEncEntropy& front, TComDataCU* ctu, uint32_t part, uint32_t depth, uint32_t size)
{
  sbac.codeQtSplitFlag(ctu, part, depth);
  TComDataCU view;
  bindView(view, ctu, part);
  sbac.codeBTSplitMode(&view, 0, size, size);
  front.encodePcmSamples(&view, 0);
  if (!view.getPCMFlag(0))
  {
    front.encodeCuPrediction(&view, 0);
    front.encodeObmcFlag(&view, 0);
    front.encodeIllumCompFlag(&view, 0);
    bool dqp = false;
    bool chromaQpAdj = false;
    int numNonZero = 0;
    int numNonZeroNotTs = 0;
    front.encodeCuResidual(&view, 0, depth, dqp, chromaQpAdj, numNonZero, numNonZeroNotTs);
  }
  view.destroy();
}

// The decoder side of a test: a picture like the writer's, the CABAC parser on the
// written bytes, and a CU decoder with its prediction and dequantiser.
struct DecoderScene
{
  // An I picture, or a P picture at POC 8 whose one reference is ref; sets is the
  // parameter-set configuration of the writer's picture; width samples wide (CTUs in a row).
  explicit DecoderScene(const std::vector<uint8_t>& bytes, CuNeighbourhood* ref = nullptr,
                        const CuNeighbourhood::Configure& sets = configure, int width = int(CTU))
    : pic(width, CTU, CTU, ref ? P_SLICE : I_SLICE, ref ? 8 : 0, CHROMA_420, sets)
  {
    if (ref != nullptr)
    {
      referTo(pic, *ref);
    }
    in.getFifo() = bytes;
    parser.init(&binDecoder);
    parser.setInputBitstream(&in);
    parser.initSliceContexts(pic.slice());
    entropy.setEntropyDecoder(&parser);
    prediction.allocateWorkBuffers(CHROMA_420, 8, false, int(CTU), int(CTU), CTU, CTU, 3);
    configureDequantiser(trQuant);
    cu.init(&entropy, &trQuant, &prediction);
    cu.create(3, CTU, CTU, CHROMA_420);
  }
  ~DecoderScene() { prediction.releaseWorkBuffers(); }
  static void referTo(CuNeighbourhood& cur, CuNeighbourhood& ref)
  {
    cur.addReference(REF_PIC_LIST_0, 0, ref);
    cur.slice()->setEnableTMVPFlag(false);
    cur.slice()->setMaxNumMergeCand(5);
  }
  static void configureDequantiser(TComTrQuant& trQuant)
  {
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
    const int ranges[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    trQuant.configure(int(CTU), 0);
    trQuant.fillFlatQuantTables(ranges, bitDepths);
    trQuant.setScalingListEnabled(false);
  }
  // Parses CTU 0, which must end the slice without a parse fault.
  TComDataCU* parse()
  {
    TComDataCU* d = pic.ctu(0);
    d->startCtu(&pic.pic, 0);
    bool last = false;
    cu.parseCtuSyntax(d, last);
    EXPECT_TRUE(last);
    EXPECT_FALSE(entropy.hasDecodingError());
    return d;
  }
  // Parses and reconstructs CTU 0; false on a parse or reconstruction fault.
  TComDataCU* decode()
  {
    TComDataCU* d = parse();
    cu.reconstructCtuSamples(d);
    EXPECT_FALSE(cu.hasStreamError()) << (cu.hasStreamError() ? cu.getStreamError() : "");
    return d;
  }
  CuNeighbourhood pic;
  TComInputBitstream in;
  TDecBinCABAC binDecoder;
  TDecSbac parser;
  TDecEntropy entropy;
  TComPrediction prediction;
  TComTrQuant trQuant;
  TDecCu cu;
};

// The writer's side: the CABAC coder over a growing stream.
struct WriterScene
{
  explicit WriterScene(TComSlice* slice)
  {
    writer.init(&binEncoder);
    writer.setOutputBitstream(&out);
    writer.initSliceContexts(slice);
    front.setEntropyCoder(&writer);
  }
  // lastCtuFlag 0: the segment goes on, and the substream ends here with its end bit.
  std::vector<uint8_t> finish(uint32_t lastCtuFlag = 1)
  {
    writer.codeTerminatingBin(lastCtuFlag);
    if (lastCtuFlag == 0)
    {
      writer.codeTerminatingBin(1);
    }
    writer.finishSliceData();
    out.writeOneThenAlign();
    return out.getByteVector();
  }
  TComOutputBitstream out;
  TEncBinCABAC binEncoder;
  TEncSbac writer;
  TEncEntropy front;
};

// One intra CU over the whole CTU in each tree: DC luma, a derived chroma mode.
inline void placeWholeCtuIntraCus(TComDataCU* e)
{
  TComSlice* encSlice = e->getSlice();
  e->fillPartRectByte(MODE_INTRA, e->getPredictionMode(), 0, CTU, CTU);
  for (ChannelType ch : { CHANNEL_TYPE_LUMA, CHANNEL_TYPE_CHROMA })
  {
    encSlice->setTextType(ch);
    e->fillPartRectByte(0, e->getDepth(), 0, CTU, CTU);
    e->fillPartRectByte(uint8_t(CTU), e->getWidth(), 0, CTU, CTU);
    e->fillPartRectByte(uint8_t(CTU), e->getHeight(), 0, CTU, CTU);
    e->fillPartRectByte(DC_IDX, e->getIntraDir(ch), 0, CTU, CTU);
  }
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  int chromaModes[NUM_CHROMA_MODE];
  e->getChromaIntraCandidates(0, chromaModes);
  e->fillPartRectByte(uint8_t(chromaModes[NUM_CHROMA_MODE - 1]), e->getIntraDir(CHANNEL_TYPE_CHROMA), 0, CTU, CTU);
}

// The syntax of the CTU that placeWholeCtuIntraCus sets up.
inline void writeWholeCtuCus(WriterScene& w, TComDataCU* e)
{
  TComSlice* encSlice = e->getSlice();
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
  w.writer.codeChannelNeighbourFlag(e, CHANNEL_TYPE_LUMA);
  writeLeaf(w.writer, w.front, e, 0, 0, CTU);
  encSlice->setTextType(CHANNEL_TYPE_CHROMA);
  writeLeaf(w.writer, w.front, e, 0, 0, CTU);
  encSlice->setTextType(CHANNEL_TYPE_LUMA);
}
// Three coded luma coefficients in the whole-CTU luma CU that placeWholeCtuIntraCus set.
inline void placeLumaCoefficients(TComDataCU* e)
{
  TCoeff* coeff = e->getCoeff(COMPONENT_Y);
  std::fill(coeff, coeff + CTU * CTU, TCoeff(0));
  coeff[0] = 7;
  coeff[1] = -3;
  coeff[CTU] = 2;
  e->setCbfSubParts(1, COMPONENT_Y, 0);
}

// The luma residual of the writer's record through the shared dequantiser and inverse
// transform (CTU x CTU, row by row).
inline std::vector<Pel> wholeCtuLumaResidual(TComDataCU* e)
{
  TComTrQuant trQuant;
  DecoderScene::configureDequantiser(trQuant);
  std::vector<Pel> residual(CTU * CTU);
  TComTU tu(e);
  trQuant.dequantiseAndInverseTransform(tu, COMPONENT_Y, residual.data(), int(CTU), e->getCoeff(COMPONENT_Y),
                                        QuantParams(*e, COMPONENT_Y));
  return residual;
}
}  // namespace cutest
