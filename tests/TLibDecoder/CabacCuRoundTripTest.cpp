// Random CU syntax written with the real CABAC coder and parsed back element for
// element: every CTU of a B picture holds one random 32 x 32 CU (intra, PCM, skipped,
// merged, FRUC, merge-complex, affine or with motion data in one or both lists), its
// neighbours being the CTUs decoded before it.

#include <gtest/gtest.h>

#include <random>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "common/TestSupport.h"

namespace
{
using namespace vextest;

// Side of the one CU that fills each CTU, in luma samples; it is also the size given to the calls
// that fill a whole CU.
const uint32_t CU = 32;
const uint32_t NUM_LUMA = CU * CU;
// In 4:2:0 each chroma component has a quarter of the luma samples: 1024 / 4 = 256.
const uint32_t NUM_CHROMA = NUM_LUMA / 4;
// Indexed by the CU's precision, 0 to 2. An MVD has to be a multiple of its step, or the division
// into coded units would lose the remainder.
const int MVD_STEP[] = { 4, 16, 64 };  // 1/16-sample storage of one coded unit per precision

// Run for the encoder's and the decoder's picture alike; the two must enable the same tools, or
// they would disagree on which elements are in the stream.
void configureTools(TComSPS& sps, TComPPS&)
{
  sps.setUseLMChroma(true);
  sps.setUseFRUCMgrMode(1);
  sps.setIMV(true);
  sps.setUseAffine(true);
  sps.setUseMRGComplex(true);
  sps.setUseOBMC(true);
  sps.setUsePCM(true);
  sps.setPCMLog2MinSize(3);
  // The PCM sizes run from 8 to 32, so the 32 x 32 CU is still within them. The bit depths below
  // bound the samples randomCu draws: 0 to 255 for luma, 0 to 127 for chroma.
  sps.setPCMLog2MaxSize(5);
  sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, 8);
  sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 7);
  sps.setMaxBTDepth(3);
}

// A picture of 8 x 4 CTUs of 32 x 32 with two list-0 and three list-1 references.
struct Picture
{
  // The limits set here bound the random indices: merge index 0 to 5, reference index 0 or 1 in
  // list 0 and 0 to 2 in list 1.
  Picture() : nb(256, 128, CU, B_SLICE, 8, CHROMA_420, configureTools)
  {
    nb.slice()->setMaxNumMergeCand(6);
    nb.slice()->setNumRefIdx(REF_PIC_LIST_0, 2);
    nb.slice()->setNumRefIdx(REF_PIC_LIST_1, 3);
  }
  TComDataCU* cu(uint32_t addr) { return nb.ctu(addr); }
  // Writes one value to every unit of the CU. The array must belong to the CU at the same address.
  void set(uint32_t addr, uint8_t* array, uint8_t value) { cu(addr)->fillPartRectByte(value, array, 0, CU, CU); }
  // The CU geometry, as the coding tree leaves it before the CU's own syntax.
  void placeGeometry(uint32_t addr)
  {
    TComDataCU* c = cu(addr);
    set(addr, c->getWidth(), uint8_t(CU));
    set(addr, c->getHeight(), uint8_t(CU));
    set(addr, c->getDepth(), 0);
  }
  CuNeighbourhood nb;
};

// Fills the encoder's CU with random syntax values.
void randomCu(std::mt19937& rng, Picture& pic, uint32_t addr)
{
  // Fields that the chosen kind does not code may hold leftover random values; expectSameCu looks
  // only at those the syntax carries. The mode, skip and merge flags have to agree with each
  // other, since writeCu takes its branches from them.
  TComDataCU* c = pic.cu(addr);
  pic.placeGeometry(addr);
  c->setInterSliceFlag(uint8_t(rng() % 2));
  c->setReducedResolution(CHANNEL_TYPE_LUMA, rng() % 4 == 0);
  pic.set(addr, c->getCUTransquantBypass(), uint8_t(rng() % 8 == 0));
  const uint32_t kind = rng() % 8;  // 0 intra, 1 PCM, 2 skip, 3 merge, 4..7 motion data
  pic.set(addr, c->getPredictionMode(), uint8_t(kind <= 1 ? MODE_INTRA : MODE_INTER));
  pic.set(addr, c->getSkipFlag(), uint8_t(kind == 2));
  pic.set(addr, c->getMergeFlag(), uint8_t(kind == 2 || kind == 3));
  pic.set(addr, c->getOBMCFlag(), 1);
  if (kind <= 1)
  {
    pic.set(addr, c->getIntraDir(CHANNEL_TYPE_LUMA), uint8_t(rng() % 67));
    int candidates[NUM_CHROMA_MODE];
    // The chroma mode can only be sent if it is one of the CU's candidates, so it is drawn from
    // that list, and only after the luma direction has been set.
    c->getChromaIntraCandidates(0, candidates);
    pic.set(addr, c->getIntraDir(CHANNEL_TYPE_CHROMA), uint8_t(candidates[rng() % NUM_CHROMA_MODE]));
    if (kind == 1)
    {
      // A PCM CU carries no direction; DC on both sides for the neighbours' MPMs.
      pic.set(addr, c->getIntraDir(CHANNEL_TYPE_LUMA), DC_IDX);
      pic.set(addr, c->getIntraDir(CHANNEL_TYPE_CHROMA), DC_IDX);
      c->setPCMFlagSubParts(0, 0);
      for (uint32_t i = 0; i < NUM_LUMA; i++)
      {
        c->getPCMSample(COMPONENT_Y)[i] = Pel(rng() % 256);
      }
      for (uint32_t i = 0; i < NUM_CHROMA; i++)
      {
        c->getPCMSample(COMPONENT_Cb)[i] = Pel(rng() % 128);
        c->getPCMSample(COMPONENT_Cr)[i] = Pel(rng() % 128);
      }
    }
    return;
  }
  if (kind <= 3)
  {
    const uint32_t style = rng() % 3;  // 0 merge index, 1 FRUC, 2 merge-complex
    // A mode of 1 to 3 selects FRUC and 0 leaves it off. Both indices are filled whatever the
    // style, but at most one of them is written.
    pic.set(addr, c->getFRUCMgrMode(), uint8_t(style == 1 ? 1 + rng() % 3 : 0));
    pic.set(addr, c->getMergeComplexFlag(), uint8_t(style == 2));
    pic.set(addr, c->getMergeComplexIndex(), uint8_t(rng() % 8));
    pic.set(addr, c->getMergeIndex(), uint8_t(rng() % 6));
    return;
  }
  // Bit 0 stands for list 0 and bit 1 for list 1, so 1 and 2 use a single list and 3 uses both.
  const uint8_t dir = uint8_t(1 + rng() % 3);
  pic.set(addr, c->getInterDir(), dir);
  pic.set(addr, c->getAffineFlag(), uint8_t(rng() % 3 == 0));
  pic.set(addr, c->getAffineParamFlag(), uint8_t(rng() % 2));
  // Read back after the affine flag was filled in, as an affine CU must keep precision 0: writeCu
  // sends no precision for it.
  const bool affine = c->isAffine(0);
  const uint8_t precision = affine ? 0 : uint8_t(rng() % 3);
  pic.set(addr, c->getiMVFlag(), precision);
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    CuMotionField* field = c->getCUMvField(list);
    const bool used = (dir >> l) & 1;
    // An unused list gets reference index -1 here, and below MVP index -1 and zero MVDs, so that
    // it cannot count as a non-zero MVD when the precision is decided.
    field->fillMvRefPair(MvRefPair(MotionVector(), used ? int(rng() % c->getSlice()->getNumRefIdx(list)) : -1),
                         c->getPartitionLayout(), 0, CU, CU);
    c->setMVPIdxSubParts(used ? int(rng() % 2) : -1, list, 0);
    // Corner units of an affine CU carry the control-point MVDs.
    for (uint32_t part : { 0u, CabacSyntax::partAtOffset(c, 0, CU - 4, 0), CabacSyntax::partAtOffset(c, 0, 0, CU - 4) })
    {
      auto component = [&]() {
        const uint32_t r = rng() % 4;
        // Zero, one, below 20 and below 2000 are equally likely, so that short and long codes are
        // both met often. The magnitude counts coded units; the step turns it into storage units,
        // for example 3 at precision 1 into 48.
        const int magnitude = r == 0 ? 0 : r == 1 ? 1 : r == 2 ? int(rng() % 20) : int(rng() % 2000);
        return (rng() % 2 ? -magnitude : magnitude) * MVD_STEP[precision];
      };
      const MotionVector mvd(component(), component());
      field->setMvd(part, used ? mvd : MotionVector());
    }
  }
  // Without a non-zero MVD the precision is not coded and stays 0.
  if (c->getCUMvField(REF_PIC_LIST_0)->getMvd(0) == MotionVector() &&
      c->getCUMvField(REF_PIC_LIST_1)->getMvd(0) == MotionVector())
  {
    pic.set(addr, c->getiMVFlag(), 0);
  }
  pic.set(addr, c->getICFlag(), uint8_t(rng() % 2));
}

// The writer's side of one CU, in coding order.
void writeCu(TEncSbac& enc, TEncEntropy& front, TComDataCU* c)
{
  // The order of calls is the syntax itself: parseCu has to make the matching calls in the same
  // order, because a bin read with another meaning puts everything after it out of step.
  enc.codeInterSliceCuFlag(c, 0);
  enc.codeChannelNeighbourFlag(c, CHANNEL_TYPE_LUMA);
  enc.codeQtSplitFlag(c, 0, 0);
  enc.codeBTSplitMode(c, 0, CU, CU);
  enc.codeTransquantBypassFlag(c, 0);
  enc.codeCuSkipFlag(c, 0);
  // A skipped CU is inter and merged by definition, so neither its prediction mode nor, further
  // down, its merge flag is written.
  if (!c->getSkipFlag(0))
  {
    enc.codePredModeFlag(c, 0);
  }
  if (c->isIntra(0))
  {
    enc.codePcmSamples(c, 0);
    if (!c->getPCMFlag(0))
    {
      enc.codeLumaIntraMode(c, 0, false, nullptr);
      enc.codeChromaIntraMode(c, 0);
    }
    return;
  }
  if (!c->getSkipFlag(0))
  {
    enc.codeMergeFlag(c, 0);
  }
  if (c->getMergeFlag(0))
  {
    enc.codeFRUCMgrMode(c, 0, 0);
    // A FRUC mode other than 0 ends the merge syntax; only with mode 0 does the complex flag
    // follow, which selects one of the two indices.
    if (c->getFRUCMgrMode(0) == 0)
    {
      enc.codeMergeComplexFlag(c, 0);
      if (c->getMergeComplexFlag(0))
      {
        enc.codeMergeComplexIndex(c, 0);
      }
      else
      {
        enc.codeMergeIndex(c, 0);
      }
    }
  }
  else
  {
    enc.codeInterDirection(c, 0);
    enc.codeAffineFlag(c, 0);
    if (c->isAffine(0))
    {
      enc.codeAffineTypeFlag(c, 0);
    }
    bool nonZero = false;
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      if (c->getInterDir(0) & (1 << l))
      {
        enc.codeRefIndex(c, 0, list);
        // Goes through the entropy front end for affine and plain CUs alike, while parseCu has to
        // choose between two parse calls.
        front.encodeMvd(c, 0, list);
        enc.codeMvpIndex(c, 0, list);
        // Looks at the first unit only, the same one randomCu checks before it resets the
        // precision.
        nonZero = nonZero || c->getCUMvField(list)->getMvd(0) != MotionVector();
      }
    }
    if (nonZero && !c->isAffine(0))
    {
      enc.codeiMVFlag(c, 0);
    }
  }
  // Merged and motion-data CUs both come through here; intra CUs have already returned.
  front.encodeObmcFlag(c, 0);
  enc.codeIllumCompFlag(c, 0);
}

// The parser's side, deciding its branches from what it has parsed.
void parseCu(TDecSbac& dec, TComDataCU* c)
{
  // Nothing from the encoder's CU is visible here, so a wrongly parsed flag also sends the parser
  // down a wrong branch. Some calls store their result in the CU, others hand it back and leave
  // storing it to this function.
  dec.parseInterSliceCuFlag(c, 0, 0);
  dec.parseChannelNeighbourFlag(c, CHANNEL_TYPE_LUMA);
  dec.parseQtSplitFlag(c, 0, 0);
  dec.parseBTSplitMode(c, 0, CU, CU, 0);
  dec.parseTransquantBypassFlag(c, 0, 0);
  dec.parseCuSkipFlag(c, 0);
  if (!c->getSkipFlag(0))
  {
    dec.parsePredModeFlag(c, 0);
  }
  if (c->isIntra(0))
  {
    dec.parsePcmSamples(c, 0, 0);
    if (!c->getPCMFlag(0))
    {
      dec.parseLumaIntraMode(c, 0);
      dec.parseChromaIntraMode(c, 0);
    }
    else
    {
      // No direction was in the stream, so the parser puts in the same DC that randomCu gave the
      // encoder's CU; otherwise the modes of later neighbours would be predicted differently.
      c->fillPartRectByte(DC_IDX, c->getIntraDir(CHANNEL_TYPE_LUMA), 0, CU, CU);
      c->fillPartRectByte(DC_IDX, c->getIntraDir(CHANNEL_TYPE_CHROMA), 0, CU, CU);
    }
    return;
  }
  if (!c->getSkipFlag(0))
  {
    dec.parseMergeFlag(c, 0);
  }
  // For a skipped CU no merge flag was read, so this branch counts on the flag being set already
  // once the skip flag has been parsed.
  if (c->getMergeFlag(0))
  {
    dec.parseFRUCMgrMode(c, 0);
    if (c->getFRUCMgrMode(0) == 0)
    {
      dec.parseMergeComplexFlag(c, 0);
      uint32_t index = 0;
      if (c->getMergeComplexFlag(0))
      {
        dec.parseMergeComplexIndex(c, 0, index);
        c->fillPartRectByte(uint8_t(index), c->getMergeComplexIndex(), 0, CU, CU);
      }
      else
      {
        dec.parseMergeIndex(c, index);
        c->setMergeIndexSubParts(uint8_t(index), 0);
      }
    }
  }
  else
  {
    uint32_t dir = 0;
    dec.parseInterDirection(c, dir, 0);
    c->setInterDirSubParts(uint8_t(dir), 0);
    dec.parseAffineFlag(c, 0);
    if (c->isAffine(0))
    {
      dec.parseAffineTypeFlag(c, 0);
    }
    bool nonZero = false;
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      if (dir & (1 << l))
      {
        int refIdx = 0;
        dec.parseRefIndex(c, refIdx, list);
        // The reference index is filled in for the whole CU with a zero vector before the MVD is
        // parsed.
        c->getCUMvField(list)->fillMvRefPair(MvRefPair(MotionVector(), refIdx), c->getPartitionLayout(), 0, CU, CU);
        if (c->isAffine(0))
        {
          dec.parseAffineMvd(c, 0, 0, 0, list);
        }
        else
        {
          dec.parseMvd(c, 0, 0, 0, list);
        }
        int mvpIdx = 0;
        dec.parseMvpIndex(mvpIdx);
        c->setMVPIdxSubParts(mvpIdx, list, 0);
        nonZero = nonZero || c->getCUMvField(list)->getMvd(0) != MotionVector();
      }
    }
    if (nonZero)
    {
      dec.parseiMVFlag(c, 0);
    }
  }
  dec.parseObmcFlag(c, 0);
  dec.parseIllumCompFlag(c, 0);
}

// e is the encoder's CU and d the parsed one. Values that decide which fields come next are
// checked with ASSERT, since after a difference there the remaining comparisons would mean
// nothing.
void expectSameCu(TComDataCU* e, TComDataCU* d)
{
  EXPECT_EQ(d->getInterSliceFlag(), e->getInterSliceFlag());
  EXPECT_EQ(d->isReducedResolution(CHANNEL_TYPE_LUMA), e->isReducedResolution(CHANNEL_TYPE_LUMA));
  EXPECT_EQ(d->getCUTransquantBypass(0), e->getCUTransquantBypass(0));
  EXPECT_EQ(d->getSkipFlag(0), e->getSkipFlag(0));
  ASSERT_EQ(d->getPredictionMode(0), e->getPredictionMode(0));
  if (e->isIntra(0))
  {
    ASSERT_EQ(d->getPCMFlag(0), e->getPCMFlag(0));
    if (e->getPCMFlag(0))
    {
      EXPECT_TRUE(std::equal(e->getPCMSample(COMPONENT_Y), e->getPCMSample(COMPONENT_Y) + NUM_LUMA,
                             d->getPCMSample(COMPONENT_Y)));
      EXPECT_TRUE(std::equal(e->getPCMSample(COMPONENT_Cr), e->getPCMSample(COMPONENT_Cr) + NUM_CHROMA,
                             d->getPCMSample(COMPONENT_Cr)));
      return;
    }
    // Unit 63 is the last of the 8 x 8 units of 4 x 4 samples, so this also shows that the parser
    // filled the whole CU and not just its first unit.
    EXPECT_EQ(d->getIntraDir(CHANNEL_TYPE_LUMA, 63), e->getIntraDir(CHANNEL_TYPE_LUMA, 0));
    EXPECT_EQ(d->getIntraDir(CHANNEL_TYPE_CHROMA, 63), e->getIntraDir(CHANNEL_TYPE_CHROMA, 0));
    return;
  }
  ASSERT_EQ(d->getMergeFlag(0), e->getMergeFlag(0));
  if (e->getMergeFlag(0))
  {
    ASSERT_EQ(d->getFRUCMgrMode(63), e->getFRUCMgrMode(0));
    if (e->getFRUCMgrMode(0) == 0)
    {
      ASSERT_EQ(d->getMergeComplexFlag(0), e->getMergeComplexFlag(0));
      if (e->getMergeComplexFlag(0))
      {
        EXPECT_EQ(d->getMergeComplexIndex(0), e->getMergeComplexIndex(0));
      }
      else
      {
        EXPECT_EQ(d->getMergeIndex(0), e->getMergeIndex(0));
      }
    }
  }
  else
  {
    ASSERT_EQ(d->getInterDir(0), e->getInterDir(0));
    ASSERT_EQ(d->isAffine(0), e->isAffine(0));
    if (e->isAffine(0))
    {
      EXPECT_EQ(d->getAffineParamFlag(0), e->getAffineParamFlag(0));
    }
    const int step = MVD_STEP[e->getiMVFlag(0)];
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      if (!(e->getInterDir(0) & (1 << l)))
      {
        continue;
      }
      EXPECT_EQ(d->getCUMvField(list)->getRefIdx(0), e->getCUMvField(list)->getRefIdx(0));
      EXPECT_EQ(d->getMVPIdx(list, 0), e->getMVPIdx(list, 0));
      const MotionVector mvd = e->getCUMvField(list)->getMvd(0);
      // The parser leaves the MVD in units of the finest step, 4, without applying the precision.
      // A stored 128 at precision 2 is 128 / 64 = 2 coded units, which the parser holds as 8 = 128
      // * 4 / 64.
      EXPECT_EQ(d->getCUMvField(list)->getMvd(0), MotionVector(mvd.getHor() * 4 / step, mvd.getVer() * 4 / step));
    }
    const bool nonZero = e->getCUMvField(REF_PIC_LIST_0)->getMvd(0) != MotionVector() ||
                         e->getCUMvField(REF_PIC_LIST_1)->getMvd(0) != MotionVector();
    // The precision is in the stream only under these conditions, so it is not compared otherwise.
    if (nonZero && !e->isAffine(0))
    {
      EXPECT_EQ(d->getiMVFlag(0), e->getiMVFlag(0));
    }
  }
  EXPECT_EQ(d->getOBMCFlag(0), e->getOBMCFlag(0));
  EXPECT_EQ(d->getICFlag(0), e->getICFlag(0));
}

TEST(CabacCuRoundTrip, RandomCusThroughTheArithmeticCoder)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 8; round++)
  {
    // Two separate pictures: the parser's neighbours are the CUs it has parsed itself, so an error
    // in one CU can also show in the contexts of later ones.
    Picture enc;
    Picture dec;
    const uint32_t numCtus = enc.nb.pic.getNumberOfCtusInFrame();

    TComOutputBitstream out;
    TEncBinCABAC binEncoder;
    TEncSbac writer;
    writer.init(&binEncoder);
    writer.setOutputBitstream(&out);
    writer.initSliceContexts(enc.nb.slice());
    TEncEntropy front;
    front.setEntropyCoder(&writer);
    // The same CUs priced by the counter.
    TComBitCounter counted;
    TEncBinCABACCounter binCounter;
    TEncSbac pricer;
    pricer.init(&binCounter);
    pricer.setOutputBitstream(&counted);
    pricer.initSliceContexts(enc.nb.slice());
    TEncEntropy pricingFront;
    pricingFront.setEntropyCoder(&pricer);

    // CUs are made and written one at a time in address order, so each is coded with its earlier
    // neighbours complete. Both writers get the same CU, which makes their bit counts comparable.
    for (uint32_t addr = 0; addr < numCtus; addr++)
    {
      randomCu(rng, enc, addr);
      writeCu(writer, front, enc.cu(addr));
      writeCu(pricer, pricingFront, enc.cu(addr));
    }
    writer.codeTerminatingBin(1);
    writer.finishSliceData();
    // Taken after the coder has been flushed but before the closing alignment, so the alignment
    // bits do not enter the comparison.
    const uint32_t writtenBits = writer.getWrittenBitCount();
    pricer.codeTerminatingBin(1);
    // The counter's estimate of the same bins stays close to the arithmetic coder's
    // actual length: PCM samples are exact in both, the final flush and each PCM
    // alignment may add up to two bytes, and the fractional costs stay within 1 %.
    int numPcm = 0;
    for (uint32_t addr = 0; addr < numCtus; addr++)
    {
      numPcm += enc.cu(addr)->getPCMFlag(0) ? 1 : 0;
    }
    // For 20000 written bits and no PCM CU the tolerance is 16 + 200 = 216 bits.
    EXPECT_NEAR(double(pricer.getWrittenBitCount()), double(writtenBits), 16.0 * (1 + numPcm) + 0.01 * writtenBits);
    // Fills up the last byte, as the parser is given whole bytes.
    out.writeOneThenAlign();

    TComInputBitstream in;
    in.getFifo() = out.getByteVector();
    TDecBinCABAC binDecoder;
    TDecSbac parser;
    parser.init(&binDecoder);
    parser.setInputBitstream(&in);
    parser.initSliceContexts(dec.nb.slice());
    for (uint32_t addr = 0; addr < numCtus; addr++)
    {
      SCOPED_TRACE(testing::Message() << "round " << round << " CTU " << addr);
      // The parse calls need the CU's size and depth, which the stream does not carry at this
      // level.
      dec.placeGeometry(addr);
      parseCu(parser, dec.cu(addr));
      expectSameCu(enc.cu(addr), dec.cu(addr));
      // Once a CU differs, the parser may be out of step with the stream, so the test stops
      // instead of reporting follow-up errors.
      if (HasFatalFailure())
      {
        return;
      }
    }
    uint32_t last = 0;
    // Reading the terminating bin as 1 shows that the parser used up exactly the bins that were
    // written before it.
    binDecoder.decodeTerminatingBin(last);
    EXPECT_EQ(last, 1u);
    EXPECT_FALSE(parser.hasDecodingError());
  }
}
}  // namespace
