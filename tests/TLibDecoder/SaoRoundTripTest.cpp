// The SAO decision end to end on the library: the encoder decides and filters a
// deblocked picture, its parameters go through the CABAC writer and parser, and the
// decoder's path (resolve, apply) on the same deblocked picture must give the encoder's
// output sample for sample, over bit depths, chroma formats, slices and tiles. Also the
// picture-level off test and the rules the decision keeps (first CTU new, legal
// coded offsets).

#include <random>

#include <gtest/gtest.h>

#include "TLibCommon/FilterTestScene.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"
#include "TLibEncoder/TEncSbac.h"

using namespace vextest;

namespace
{
// One configuration of a scene. makeScene reads crossSlices only when secondSliceCtu is above 0,
// so in a one-slice layout its value has no effect.
struct Layout
{
  const char* name;
  ChromaFormat format;
  int bitDepth;
  int secondSliceCtu;  // 0: one slice
  bool tiles;
  bool crossSlices;
};

std::unique_ptr<FilterScene> makeScene(const Layout& l)
{
  // 96 x 64 luma samples in CTUs of 32 give 3 columns and 2 rows, addresses 0 to 5. A
  // secondSliceCtu of 4 therefore starts the slice in row 1, column 1, so a slice edge runs both
  // beside and above CTUs.
  auto scene = std::make_unique<FilterScene>(96, 64, 32, I_SLICE, l.format, l.bitDepth, [&](TComSPS&, TComPPS& pps) {
    if (l.tiles)
    {
      pps.setTilesEnabledFlag(true);
      pps.setNumTileColumnsMinus1(1);
      pps.setTileUniformSpacingFlag(true);
      pps.setLoopFilterAcrossTilesEnabledFlag(false);
    }
  });
  if (l.secondSliceCtu > 0)
  {
    scene->addSliceFrom(uint32_t(l.secondSliceCtu))->setLFCrossSliceBoundaryFlag(l.crossSlices);
  }
  return scene;
}

// A deblocked picture (smooth gradients with texture) and an original that differs from
// it by band- and edge-dependent amounts, so that every SAO type has something to gain.
void fillPictures(FilterScene& scene, uint32_t seed)
{
  // The generator is seeded per call and the samples are drawn in a fixed order, so two scenes of
  // the same layout and seed hold identical pictures. The round trip depends on this, since
  // encoder and decoder each get their own scene.
  std::mt19937 gen(seed);
  const int maxValue = (1 << scene.sps.getBitDepth(CHANNEL_TYPE_LUMA)) - 1;
  // Sample steps are given in 8-bit units and scaled up: at 10 bits scale is 4, so the texture of
  // -4 to 4 steps becomes -16 to 16. A luma depth below 8 would make the shift count negative.
  const int scale = 1 << (scene.sps.getBitDepth(CHANNEL_TYPE_LUMA) - 8);
  scene.fill([&](ComponentID c, int x, int y) {
    const int base = (c == COMPONENT_Y ? 60 + x + y : 128 + (x - y) / 2) * scale;
    return Clip3(0, maxValue, base + int(gen() % 9) * scale - 4 * scale);
  });
  TComPicYuv* org = scene.pic.getPicYuvOrg();
  for (int c = 0; c < scene.numComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < org->getHeight(comp); y++)
    {
      for (int x = 0; x < org->getWidth(comp); x++)
      {
        const int r = scene.sample(comp, x, y);
        // Neighbours are clamped to the picture, so in the first and last column one neighbour is
        // the sample itself. Neither strict comparison can then hold, and those columns get only
        // the brightness term.
        const int left = scene.sample(comp, std::max(0, x - 1), y);
        const int right = scene.sample(comp, std::min(org->getWidth(comp) - 1, x + 1), y);
        // Local minima were pulled down, local maxima up; bright areas darkened.
        int d = (r < left && r < right) ? 3 : (r > left && r > right) ? -3 : 0;
        // At 8 bits a local minimum of 100 gets 3 + 1 = 4 and its original becomes 104; a local
        // maximum of 200 gets -3 - 2 = -5 and becomes 195. The first term rewards edge offsets,
        // the second band offsets.
        d += (r > maxValue / 2) ? -2 : 1;
        org->getPlaneOrigin(comp)[y * org->getStride(comp) + x] = Pel(Clip3(0, maxValue, r + d * scale));
      }
    }
  }
  // Squared error grows with the square of the sample scale, so lambda does too: luma 40 at 8 bits
  // becomes 640 at 10 bits. This keeps the balance of distortion and rate the same at both depths.
  const double lambdas[MAX_NUM_COMPONENT] = { 40.0 * scale * scale, 30.0 * scale * scale, 30.0 * scale * scale };
  for (uint32_t i = 0; i < scene.pic.getNumAllocatedSlice(); i++)
  {
    scene.pic.getSlice(i)->setLambdas(lambdas);
  }
}

// The encoder's decision on the scene with its go-on coder over a bit counter.
struct EncoderSao
{
  TEncSampleAdaptiveOffset sao;
  TComBitCounter bitCounter;
  TEncBinCABACCounter goOnBins;
  TEncSbac goOn;
  // Written by processPicture. The round trip hands the same flags to the CABAC writer and the
  // parser, which must agree on the components that have SAO syntax.
  bool enables[MAX_NUM_COMPONENT] = { false, false, false };

  explicit EncoderSao(FilterScene& scene, KernelIsa isa = KERNEL_ISA_SSE41)
  {
    const TComSPS& sps = scene.sps;
    sao.create(sps.getPicWidthInLumaSamples(), sps.getPicHeightInLumaSamples(), sps.getChromaFormatIdc(),
               sps.getCTUSize(), sps.getCTUSize(), sps.getMaxTotalCUDepth(), 0, 0, getSaoKernels(isa));
    sao.allocateEncoderData(false);
    // goOn works through goOnBins into bitCounter, so the decision measures its rate without
    // storing any bytes. Both are members here so that they live as long as the coder that is
    // pointed at them.
    goOn.init(&goOnBins);
    goOn.setOutputBitstream(&bitCounter);
  }
  void run(FilterScene& scene, bool testPictureOff = false)
  {
    // The coder has to be set up for the slice before the decision uses it. processPicture then
    // leaves the coded parameters in the picture's symbol data and filters the reconstruction in
    // place, so a scene can't be run twice from the same input.
    sao.initRdCoder(&goOn, scene.slice());
    sao.processPicture(&scene.pic, enables, scene.slice()->getLambdas(), testPictureOff, 0.0, 0.0, false);
  }
};

// Any direction other than SAO_MERGE_LEFT is taken as above. With 3 CTUs in a row, address 3 has
// no left candidate (3 % 3 is 0) and address 0 is its candidate above. The test of inside must
// come first: at address 0 both candidates are negative and would turn into huge unsigned
// addresses.
bool mergeAvailable(const TComPic& pic, int addr, int direction)
{
  const int w = int(pic.getFrameWidthInCtus());
  const int cand = direction == SAO_MERGE_LEFT ? addr - 1 : addr - w;
  const bool inside = direction == SAO_MERGE_LEFT ? addr % w != 0 : addr >= w;
  return inside && pic.isSaoMergeAvailable(uint32_t(addr), uint32_t(cand));
}
}  // namespace

TEST(SaoRoundTrip, DecoderPathReproducesTheEncodersOutput)
{
  const Layout layouts[] = {
    { "4:2:0 8 bits", CHROMA_420, 8, 0, false, true },
    { "4:2:0 10 bits, two slices", CHROMA_420, 10, 4, false, false },
    { "4:2:2 10 bits, two tiles", CHROMA_422, 10, 0, true, true },
    { "4:4:4 8 bits, slices across", CHROMA_444, 8, 2, false, true },
    { "4:0:0 10 bits", CHROMA_400, 10, 0, false, true },
  };
  uint32_t seed = 11;
  for (const Layout& l : layouts)
  {
    SCOPED_TRACE(l.name);
    auto enc = makeScene(l);
    auto dec = makeScene(l);
    fillPictures(*enc, seed);
    // Both scenes get the same seed; it moves on only after the second call. dec keeps the
    // deblocked samples while enc is filtered.
    fillPictures(*dec, seed++);
    EncoderSao sao(*enc);
    sao.run(*enc);
    const int numCtus = int(enc->pic.getNumberOfCtusInFrame());
    const SaoCtuParams* coded = enc->pic.getPicSym()->getSAOCtuParams();
    // If all CTUs were off, the plane comparison at the end would hold without any filtering being
    // tested.
    int used = 0;
    for (int addr = 0; addr < numCtus; addr++)
    {
      for (int c = 0; c < enc->numComponents(); c++)
      {
        used += coded[addr][ComponentID(c)].modeIdc != SAO_MODE_OFF ? 1 : 0;
      }
    }
    EXPECT_GT(used, 0) << "the scene should make SAO worth using";
    // CTU 0 has no neighbour on the left or above, so there is nothing it could merge with.
    EXPECT_NE(coded[0][COMPONENT_Y].modeIdc, SAO_MODE_MERGE);

    // Write every CTU's parameters and parse them back.
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { l.bitDepth, l.bitDepth };
    TComOutputBitstream bitstream;
    TEncBinCABAC binCoder;
    TEncSbac writer;
    writer.init(&binCoder);
    writer.setOutputBitstream(&bitstream);
    // Contexts are initialised once and all CTUs go into one CABAC run, also in layouts with two
    // slices. The parser below does the same, which is what keeps the context states of both sides
    // in step.
    writer.initSliceContexts(enc->slice());
    for (int addr = 0; addr < numCtus; addr++)
    {
      writer.codeSaoCtuParams(coded[addr], l.bitDepth, l.bitDepth, sao.enables, mergeAvailable(enc->pic, addr, 0),
                              mergeAvailable(enc->pic, addr, 1), false);
    }
    // The terminating bin has to precede the flush of the arithmetic coder. The 1 bit and the
    // zeros after it fill up the last byte, as getByteVector hands over whole bytes.
    writer.codeTerminatingBin(1);
    writer.finishSliceData();
    bitstream.write(1, 1);
    bitstream.padWithZeros();

    TComInputBitstream input;
    input.getFifo() = bitstream.getByteVector();
    TDecBinCABAC binDecoder;
    TDecSbac parser;
    parser.init(&binDecoder);
    parser.setInputBitstream(&input);
    parser.initSliceContexts(dec->slice());
    // This is the decoder picture's own array, so parsing fills the state that is resolved and
    // applied below.
    SaoCtuParams* parsed = dec->pic.getPicSym()->getSAOCtuParams();
    for (int addr = 0; addr < numCtus; addr++)
    {
      parser.parseSaoBlkParam(parsed[addr], sao.enables, mergeAvailable(dec->pic, addr, 0),
                              mergeAvailable(dec->pic, addr, 1), bitDepths);
    }
    // Reading the end bin as 1 checks that the parser is still in step with the writer after the
    // last CTU.
    uint32_t last = 0;
    parser.parseTerminatingBin(last);
    EXPECT_EQ(last, 1u);

    TComSampleAdaptiveOffset decoderSao;
    decoderSao.create(96, 64, l.format, 32, 32, 3, 0, 0);
    // Parsed merge entries only name a direction. They have to be resolved to their neighbour's
    // parameters before the filter can use them.
    decoderSao.resolvePictureParams(&dec->pic, parsed);
    decoderSao.applyToPicture(&dec->pic);
    for (int c = 0; c < enc->numComponents(); c++)
    {
      EXPECT_EQ(dec->plane(ComponentID(c)), enc->plane(ComponentID(c))) << "component " << c;
    }
  }
}

TEST(SaoRoundTrip, BothKernelFormsMakeTheSameDecision)
{
  const Layout l{ "4:2:0 10 bits, two slices", CHROMA_420, 10, 3, false, false };
  std::vector<Pel> planes[NUM_KERNEL_ISAS];
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
  {
    // Each kernel set needs a fresh scene, because the run overwrites the reconstruction it
    // decides on.
    auto scene = makeScene(l);
    fillPictures(*scene, 5);
    EncoderSao sao(*scene, isa);
    sao.run(*scene);
    planes[isa] = scene->plane(COMPONENT_Y);
    const std::vector<Pel> cb = scene->plane(COMPONENT_Cb);
    planes[isa].insert(planes[isa].end(), cb.begin(), cb.end());
  }
  EXPECT_EQ(planes[KERNEL_ISA_PLAIN], planes[KERNEL_ISA_SSE41]);
}

TEST(SaoDecision, PictureLevelOffTestRestoresThePictureExactly)
{
  // An original equal to the deblocked picture: no offset can pay, the total cost is
  // not negative, and with the test on the picture ends without SAO.
  const Layout l{ "4:2:0 8 bits", CHROMA_420, 8, 0, false, true };
  auto scene = makeScene(l);
  fillPictures(*scene, 3);
  // This replaces the original that fillPictures made, but keeps the lambdas it set on the slices,
  // which the run needs.
  scene->pic.getPicYuvRec()->copyTo(scene->pic.getPicYuvOrg(), MAX_NUM_COMPONENT, true);
  const std::vector<Pel> before = scene->plane(COMPONENT_Y);
  const std::vector<Pel> beforeCb = scene->plane(COMPONENT_Cb);
  EncoderSao sao(*scene);
  sao.run(*scene, true);
  EXPECT_FALSE(sao.enables[0] || sao.enables[1] || sao.enables[2]);
  const SaoCtuParams* coded = scene->pic.getPicSym()->getSAOCtuParams();
  for (uint32_t addr = 0; addr < scene->pic.getNumberOfCtusInFrame(); addr++)
  {
    for (int c = 0; c < 3; c++)
    {
      EXPECT_EQ(coded[addr][ComponentID(c)].modeIdc, SAO_MODE_OFF);
    }
  }
  EXPECT_EQ(scene->plane(COMPONENT_Y), before);
  EXPECT_EQ(scene->plane(COMPONENT_Cb), beforeCb);
}

TEST(SaoDecision, CodedOffsetsKeepTheirSignsAndRange)
{
  const Layout l{ "4:2:0 10 bits", CHROMA_420, 10, 0, false, true };
  auto scene = makeScene(l);
  fillPictures(*scene, 9);
  EncoderSao sao(*scene);
  sao.run(*scene);
  const SaoCtuParams* coded = scene->pic.getPicSym()->getSAOCtuParams();
  const int maxMagnitude = TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(10);
  for (uint32_t addr = 0; addr < scene->pic.getNumberOfCtusInFrame(); addr++)
  {
    for (int c = 0; c < 3; c++)
    {
      const SaoComponentParams& p = coded[addr][ComponentID(c)];
      // Merge entries use typeIdc for the direction and not for an SAO type, so the checks below
      // would misread them.
      if (p.modeIdc != SAO_MODE_NEW)
      {
        continue;
      }
      for (int k = 0; k < MAX_NUM_SAO_CLASSES; k++)
      {
        EXPECT_LE(std::abs(p.offset[k]), maxMagnitude);
      }
      if (p.typeIdc == SAO_TYPE_START_BO)
      {
        EXPECT_LE(p.typeAuxInfo, 28);
      }
      else
      {
        // Edge offsets travel as magnitudes and their signs follow from the class: 0 and 1 raise
        // the sample, 3 and 4 lower it, 2 leaves it alone. An offset of the other sign could not
        // reach the decoder.
        EXPECT_GE(p.offset[0], 0);
        EXPECT_GE(p.offset[1], 0);
        EXPECT_EQ(p.offset[2], 0);
        EXPECT_LE(p.offset[3], 0);
        EXPECT_LE(p.offset[4], 0);
      }
    }
  }
}
