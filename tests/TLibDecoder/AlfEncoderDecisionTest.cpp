// The ALF encoder's picture decision on small crafted pictures: ALF off on a tie, a
// chroma plane that alone gains, CU control on half-noisy content, the reuse of a
// stored set; and, over chroma formats, bit depths and slice types, the decoder applying
// the written record reproduces the encoder's reconstruction exactly.

#include <gtest/gtest.h>

#include <vector>

#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibEncoder/AlfEncoderScene.h"

namespace
{
using vextest::AlfEncoderScene;
using vextest::Noise;

// An output record of the scene's size, reset.
struct OutRecord
{
  AlfPictureParams params;
  // The arrays are allocated by the given filter object, so the scene has to be allocated before a
  // record is made from it.
  explicit OutRecord(TComAdaptiveLoopFilter& alf)
  {
    alf.allocateAlfParams(&params);
    TComAdaptiveLoopFilter::clearAlfParams(&params);
  }
  ~OutRecord() { TComAdaptiveLoopFilter::releaseAlfParams(&params); }
};

// A copy of a picture's samples.
struct Snapshot
{
  TComPicYuv yuv;
  explicit Snapshot(TComPicYuv* src)
  {
    // The copy takes size and chroma format from the source, but its CTU size is fixed at 16, the
    // size that the scenes in these tests use.
    yuv.create(src->getWidth(COMPONENT_Y), src->getHeight(COMPONENT_Y), src->getChromaFormat(), 16, 16, 2, true);
    src->copyTo(&yuv, MAX_NUM_COMPONENT, false);
  }
  ~Snapshot() { yuv.destroy(); }
};

// Source: smooth; reconstruction: the source plus noise of the given amplitude per
// component (0 = exact).
void fillNoisy(AlfEncoderScene& scene, const int (&amp)[3], uint32_t seed)
{
  Noise noise(seed);
  const int maxValue = (1 << scene.bitDepth) - 1;
  AlfEncoderScene::fill(scene.org(), [&](int c, int x, int y) { return scene.smooth(c, x, y); });
  AlfEncoderScene::fill(scene.rec(), [&](int c, int x, int y) {
    // Amplitudes are in 8-bit steps and are scaled by the bit depth, by 4 at 10 bits. A component
    // with amplitude 0 draws no number, so it does not advance the noise sequence.
    return Clip3(0, maxValue, scene.smooth(c, x, y) + (amp[c] != 0 ? noise(amp[c]) * (1 << (scene.bitDepth - 8)) : 0));
  });
}

// Writes the record as the slice writer does, parses it back and lets the decoder's ALF
// step filter the unfiltered picture; the result must equal the encoder's output.
void expectDecoderAgrees(AlfEncoderScene& scene, AlfPictureParams& written, TComPicYuv* unfiltered,
                         TComAdaptiveLoopFilter& decoder, TComAlfTemporalStore& store)
{
  const uint32_t maxDepth = scene.picture->sps.getMaxTotalCUDepth();
  vextest::CabacWriter writer(scene.slice());
  // The writer's coder keeps its own CU control flag and depth, which are set from the record
  // before anything is written.
  writer.sbac.setAlfCtrl(written.cu_control_flag);
  writer.sbac.setAlfCtrlDepth(written.cu_control_depth);
  TEncEntropy encoder;
  encoder.setEntropyCoder(&writer.sbac);
  encoder.encodeAlfPictureParams(&written, maxDepth, scene.slice());
  // The CU flags follow the picture parameters only when ALF and CU control are both on. The
  // parsing side below has no separate call for them.
  if (written.alf_flag && written.cu_control_flag)
  {
    encoder.encodeAlfCtrlFlags(&written);
  }
  vextest::CabacReader reader(writer.bytes(), scene.slice());
  TDecEntropy parser;
  parser.setEntropyDecoder(&reader.sbac);
  AlfPictureParams parsed;
  decoder.allocateAlfParams(&parsed);
  TComAdaptiveLoopFilter::clearAlfParams(&parsed);
  parser.decodeAlfPictureParams(&parsed, maxDepth, scene.slice());
  // A parse error ends the helper here, before the scene's picture is changed.
  ASSERT_FALSE(parser.hasDecodingError()) << parser.getDecodingError();
  reader.finish();

  // The encoder's output must be saved first, because the next line overwrites it with the
  // unfiltered picture that the decoder step then filters in place.
  Snapshot encoded(scene.rec());
  unfiltered->copyTo(scene.rec(), MAX_NUM_COMPONENT, false);
  store.runDecoderAlfStep(decoder, &scene.pic(), &parsed);
  // For 4:0:0 only luma is compared.
  for (int c = 0; c < scene.rec()->getNumberValidComponents(); c++)
  {
    EXPECT_TRUE(scene.planesEqual(scene.rec(), &encoded.yuv, c)) << "component " << c;
  }
}

TEST(AlfEncoderDecision, EqualOnAndOffCostsSwitchAlfOffWithTheLumaUnchanged)
{
  AlfEncoderScene scene(32, 32, 16, CHROMA_420, I_SLICE);
  fillNoisy(scene, { 0, 0, 0 }, 1);
  scene.allocate();
  OutRecord out(scene.alf);
  // A perfect reconstruction and lambda 0: the best filter is the identity, at cost 0.
  const AlfPictureDecision d = scene.alf.processPicture(&out.params, 0.0, 0.0, nullptr, 0);
  // On and off both cost 0, and the tie must go to off.
  EXPECT_EQ(out.params.alf_flag, 0);
  EXPECT_EQ(d.distortion, 0u);
  EXPECT_TRUE(scene.planesEqual(scene.rec(), scene.org(), COMPONENT_Y));
}

TEST(AlfEncoderDecision, OnlyCrGainingCodesChromaIdcOneAndRestoresCb)
{
  AlfEncoderScene scene(64, 64, 16, CHROMA_420, I_SLICE);
  // Noise goes into luma and Cr only, so filtering has nothing to gain in Cb.
  fillNoisy(scene, { 8, 0, 8 }, 2);
  Snapshot unfiltered(scene.rec());
  scene.allocate();
  OutRecord out(scene.alf);
  scene.alf.processPicture(&out.params, 10.0, 10.0, nullptr, 0);
  ASSERT_EQ(out.params.alf_flag, 1);
  EXPECT_EQ(out.params.chroma_idc, 1);
  // Cb must match the unfiltered picture sample for sample; a merely similar plane would not do.
  EXPECT_TRUE(scene.planesEqual(scene.rec(), &unfiltered.yuv, COMPONENT_Cb));
  EXPECT_FALSE(scene.planesEqual(scene.rec(), &unfiltered.yuv, COMPONENT_Cr));
  // Cr must not only change but also come closer to the source than it was before filtering.
  EXPECT_LT(scene.alf.planeSsd(scene.org(), scene.rec(), COMPONENT_Cr),
            scene.alf.planeSsd(scene.org(), &unfiltered.yuv, COMPONENT_Cr));
}

TEST(AlfEncoderDecision, HalfNoisyContentChoosesCuControlAndKeepsOffCusUnfiltered)
{
  AlfEncoderScene scene(64, 64, 16, CHROMA_420, P_SLICE);
  Noise noise(3);
  // The left half of the source luma is smooth and the right half is itself noise. The
  // reconstruction below adds error on the left only, so a filter that helps there can only harm
  // the exact right half.
  AlfEncoderScene::fill(scene.org(), [&](int c, int x, int y) {
    return x < 32 || c != 0 ? scene.smooth(c, x, y) : 60 + int(noise(50)) + 80;
  });
  Noise recNoise(4);
  AlfEncoderScene::fill(scene.rec(), [&](int c, int x, int y) {
    // Reads the source back, since drawing the noise again would give other values; the source
    // must therefore be filled first.
    const int v = scene.sample(scene.org(), c, x, y);
    return c == 0 && x < 32 ? Clip3(0, 255, v + recNoise(10)) : v;
  });
  Snapshot unfiltered(scene.rec());
  scene.allocate();
  OutRecord out(scene.alf);
  const AlfPictureDecision d = scene.alf.processPicture(&out.params, 5.0, 5.0, nullptr, 0);
  ASSERT_EQ(out.params.alf_flag, 1);
  ASSERT_EQ(out.params.cu_control_flag, 1);
  EXPECT_EQ(scene.sbac.getAlfCtrl(), 1);
  EXPECT_EQ(out.params.cu_control_depth, d.controlDepth);
  int on = 0;
  for (uint32_t addr = 0; addr < scene.pic().getNumberOfCtusInFrame(); addr++)
  {
    TComDataCU* ctu = scene.pic().getCtu(addr);
    const int x0 = int(ctu->getCUPelX());
    const int y0 = int(ctu->getCUPelY());
    // A CTU with its flag set is only counted; one with flag 0 must still hold the samples from
    // before ALF.
    if (ctu->getAlfCtrlFlag(0) != 0)
    {
      on++;
      continue;
    }
    for (int y = y0; y < y0 + 16; y++)
    {
      for (int x = x0; x < x0 + 16; x++)
      {
        ASSERT_EQ(scene.sample(scene.rec(), 0, x, y), scene.sample(&unfiltered.yuv, 0, x, y))
          << "flag-0 CU at (" << x << ", " << y << ")";
      }
    }
  }
  // Some of the 16 CTUs must be on and some off. With all of them on, the comparison in the loop
  // would never have run.
  EXPECT_GT(on, 0);
  EXPECT_LT(on, int(scene.pic().getNumberOfCtusInFrame()));
}

TEST(AlfEncoderDecision, RepeatedPictureReusesTheStoredSetAndLeavesChromaUnfiltered)
{
  AlfEncoderScene scene(64, 64, 16, CHROMA_420, P_SLICE);
  scene.slice()->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  TComAdaptiveLoopFilter decoder;
  decoder.create(64, 64, CHROMA_420, 16, 16, 2, 8, 8);
  // Encoder and decoder keep separate stores, so the decoder can know a set only from the records
  // it has parsed.
  TComAlfTemporalStore encoderStore;
  TComAlfTemporalStore decoderStore;
  encoderStore.allocate(scene.alf);

  // First picture: noisy luma, exact chroma, so the stored set carries no chroma filter.
  fillNoisy(scene, { 8, 0, 0 }, 5);
  // Taken before processPicture, which filters the reconstruction in place; the decoder needs the
  // unfiltered samples as its input.
  Snapshot first(scene.rec());
  scene.allocate();
  OutRecord out1(scene.alf);
  scene.alf.processPicture(&out1.params, 10.0, 10.0, nullptr, 0);
  ASSERT_EQ(out1.params.alf_flag, 1);
  ASSERT_EQ(out1.params.chroma_idc, 0);
  encoderStore.storeNewSet(0, out1.params);
  // Besides checking the first picture, this call gives the decoder's store the set that the
  // second record refers to. Without it the later check would have nothing to reuse.
  expectDecoderAgrees(scene, out1.params, &first.yuv, decoder, decoderStore);

  // The same luma again, now with noisy chroma that the picture's own design would filter.
  fillNoisy(scene, { 8, 8, 8 }, 5);
  Snapshot second(scene.rec());
  scene.slice()->setPOC(1);
  scene.allocate();
  OutRecord out2(scene.alf);
  scene.alf.processPicture(&out2.params, 10.0, 10.0, &encoderStore.getEntry(0, 0),
                           encoderStore.getNumValidEntries(0));
  ASSERT_TRUE(out2.params.temproalPredFlag);
  EXPECT_EQ(out2.params.prev_idx, 0);
  // Reuse takes over the stored set as a whole, including its lack of a chroma filter, even though
  // chroma is noisy now.
  EXPECT_EQ(out2.params.chroma_idc, 0);
  EXPECT_TRUE(scene.planesEqual(scene.rec(), &second.yuv, COMPONENT_Cb));
  EXPECT_TRUE(scene.planesEqual(scene.rec(), &second.yuv, COMPONENT_Cr));
  expectDecoderAgrees(scene, out2.params, &second.yuv, decoder, decoderStore);

  // Temporal layer 5 and above never reuse a set (the decoder refuses it there).
  second.yuv.copyTo(scene.rec(), MAX_NUM_COMPONENT, false);
  // The samples and the offered set are those of the second picture, so the layer is what rules
  // out reuse here.
  scene.slice()->setTLayer(5);
  scene.allocate();
  OutRecord out3(scene.alf);
  scene.alf.processPicture(&out3.params, 10.0, 10.0, &encoderStore.getEntry(0, 0),
                           encoderStore.getNumValidEntries(0));
  EXPECT_FALSE(out3.params.temproalPredFlag);
  decoder.destroy();
}

TEST(AlfEncoderDecision, DecoderReproducesTheReconstructionOverFormatsDepthsAndSliceTypes)
{
  struct Case
  {
    ChromaFormat format;
    int bitDepth;
    SliceType sliceType;
    bool halfNoisy;
  };
  const Case cases[] = {
    { CHROMA_420, 8, I_SLICE, false }, { CHROMA_420, 8, P_SLICE, true },  { CHROMA_420, 10, B_SLICE, true },
    { CHROMA_420, 10, I_SLICE, false }, { CHROMA_422, 8, B_SLICE, false }, { CHROMA_444, 8, P_SLICE, true },
    { CHROMA_400, 8, I_SLICE, false },  { CHROMA_400, 10, P_SLICE, true },
  };
  // Counts the cases that chose CU control. At least one must, or the writing and parsing of CU
  // flags would go unchecked; which one is left open.
  int cuControlled = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << ", " << c.bitDepth << " bits, slice type "
                                    << int(c.sliceType));
    AlfEncoderScene scene(64, 48, 16, c.format, c.sliceType, c.bitDepth);
    scene.slice()->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    Noise noise(7);
    const int maxValue = (1 << c.bitDepth) - 1;
    AlfEncoderScene::fill(scene.org(), [&](int comp, int x, int y) { return scene.smooth(comp, x, y); });
    AlfEncoderScene::fill(scene.rec(), [&](int comp, int x, int y) {
      // The noise ends at the middle of the plane: column 32 in luma and 4:4:4 chroma, column 16
      // where chroma has half the width.
      const int amp = c.halfNoisy && x >= 32 >> (comp != 0 && c.format != CHROMA_444 ? 1 : 0) ? 0 : 8;
      return Clip3(0, maxValue, scene.smooth(comp, x, y) + (amp ? noise(amp) * (1 << (c.bitDepth - 8)) : 0));
    });
    Snapshot unfiltered(scene.rec());
    scene.allocate();
    OutRecord out(scene.alf);
    scene.alf.processPicture(&out.params, 8.0, 8.0, nullptr, 0);
    EXPECT_EQ(out.params.alf_flag, 1);
    if (c.format == CHROMA_400)
    {
      EXPECT_EQ(out.params.chroma_idc, 0);
    }
    cuControlled += out.params.cu_control_flag;
    TComAdaptiveLoopFilter decoder;
    decoder.create(64, 48, c.format, 16, 16, 2, c.bitDepth, c.bitDepth);
    // Each case starts with an empty history on both sides: the encoder was offered no stored
    // sets, and the decoder gets a new store.
    TComAlfTemporalStore store;
    expectDecoderAgrees(scene, out.params, &unfiltered.yuv, decoder, store);
    decoder.destroy();
  }
  EXPECT_GT(cuControlled, 0);
}
}  // namespace
