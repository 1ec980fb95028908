// The in-loop filters on a synthetic 1920 x 1080 4:2:0 P picture at 8 and 10 bits, in
// their plain and SSE4.1 kernel forms (and AVX2 where the stage has AVX2 forms): deblockPicture, the decoder's SAO applyToPicture
// (every CTU on, the types cycling over CTUs and components) and the encoder's SAO
// collectStatistics. Named "<operation>/<form>/<bits>bit", in milliseconds per picture.
//
// The picture: 64 x 64 CTUs split into leaves of 4 to 64 samples (quadtree, then a
// vertical binary split of some 8 x 8 leaves into 4 x 8), a third of them intra, the
// inter ones with motion that differs by at least one sample between neighbours and
// mostly coded coefficients, so that most edges have bS 1 or 2; QP 37; samples a noisy
// gradient with block steps.

#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSampleAdaptiveOffset.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"
#include "KernelBenchSupport.h"

namespace
{
// 1920 x 1080 in CTUs of 64 is 30 columns and 17 rows. The height is no multiple of 64: the last
// row starts at 1024 and has 56 rows inside the picture.
const int kWidth = 1920;
const int kHeight = 1080;
const uint32_t kCtuSize = 64;
// Four halvings take the CTU of 64 down to units of 4, so a CTU has 16 x 16 of them.
const uint32_t kDepth = 4;  // 4 x 4 units

struct FilterPicture
{
  // Members are destroyed in reverse order, so the parameter sets declared first outlive the two
  // pictures created from them.
  TComSPS sps;
  TComPPS pps;
  TComPic ref;
  TComPic pic;
  // The unfiltered reconstruction, each plane packed at its width without stride or margins.
  std::vector<Pel> savedPlanes[MAX_NUM_COMPONENT];

  explicit FilterPicture(int bitDepth)
  {
    // The tables come before any CTU is filled, because placeLeaf and placeTree look up
    // g_auiRasterToZscan and g_aucConvertToBit.
    initGlobalTables();
    buildCtuUnitMaps(int(kCtuSize), int(kCtuSize), int(kDepth) + 1);
    sps.setPicWidthInLumaSamples(kWidth);
    sps.setPicHeightInLumaSamples(kHeight);
    sps.setCTUSize(kCtuSize);
    sps.setMaxTotalCUDepth(kDepth);
    sps.setChromaFormatIdc(CHROMA_420);
    sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
    sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
    // ref gets no samples here. It is the picture that index 0 of list 0 refers to, which the
    // inter leaves use.
    ref.create(sps, pps, nullptr, nullptr);
    pic.create(sps, pps, nullptr, nullptr);
    TComSlice* slice = pic.getSlice(0);
    slice->setSliceType(P_SLICE);
    slice->setSliceQp(37);
    slice->setMaxBTSize(kCtuSize / 2);
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    slice->setRefPic(&ref, REF_PIC_LIST_0, 0);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      pic.getClipParam().setRange(ComponentID(c), 0, (1 << bitDepth) - 1);
    }
    // One generator feeds the trees and then the samples, so an added, removed or moved draw
    // changes everything after it and makes times incomparable with earlier runs.
    std::mt19937 rng(2024);
    for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      TComDataCU* ctu = pic.getCtu(addr);
      ctu->startCtu(&pic, addr);
      // The CTU row at 960 ends at 1024 and takes a free quadtree. The one at 1024 would end at
      // 1088, beyond 1080, and needs the forced splits.
      if (ctu->getCUPelY() + kCtuSize <= uint32_t(kHeight))
      {
        placeTree(ctu, rng, 0, 0, kCtuSize);
      }
      else
      {
        placeBottomCtu(ctu, rng);
      }
    }
    fillSamples(rng, bitDepth);
  }
  ~FilterPicture()
  {
    pic.destroy();
    ref.destroy();
  }

  // Fills one leaf's data for all its 4 x 4 units. x and y are samples relative to the CTU. qtSize
  // is the side of the quadtree node the leaf was cut from, which differs from w or h after a
  // binary split.
  void placeLeaf(TComDataCU* ctu, std::mt19937& rng, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t qtSize)
  {
    // Raster index of the leaf's first unit turned into its z-scan index: x 4, y 8 is row 2,
    // column 1, so raster 2 * 16 + 1 = 33.
    const uint32_t z = g_auiRasterToZscan[(y / 4) * (kCtuSize / 4) + x / 4];
    const bool intra = rng() % 3 == 0;
    ctu->fillPartRectByte(uint8_t(intra ? MODE_INTRA : MODE_INTER), ctu->getPredictionMode(), z, w, h);
    ctu->fillPartRectByte(uint8_t(w), ctu->getWidth(), z, w, h);
    ctu->fillPartRectByte(uint8_t(h), ctu->getHeight(), z, w, h);
    // The depth counts quadtree levels only: a node of 8 in a CTU of 64 is at depth 3, and so are
    // the two 4 x 8 leaves split from it.
    ctu->fillPartRectByte(uint8_t(g_aucConvertToBit[kCtuSize] - g_aucConvertToBit[qtSize]), ctu->getDepth(), z, w, h);
    ctu->fillPartRectByte(uint8_t(rng() % 4 != 0 ? 1 : 0), ctu->getCbf(COMPONENT_Y), z, w, h);
    if (!intra)
    {
      // Components are multiples of 16 from -64 to 64, so two vectors that differ do so by at
      // least 16 units. The 0 is the reference index, and the direction 1 set below selects list 0
      // alone.
      const MvRefPair motion(MotionVector(int(rng() % 9) * 16 - 64, int(rng() % 9) * 16 - 64), 0);
      ctu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(motion, ctu->getPartitionLayout(), z, w, h);
      ctu->fillPartRectByte(1, ctu->getInterDir(), z, w, h);
    }
  }

  // Splits a node above 8 with a chance of 3 in 4, visiting the quadrants in z order (bit 0 of k
  // is the column, bit 1 the row). A node of 8 becomes two 4 x 8 leaves half of the time,
  // otherwise the node is one leaf.
  void placeTree(TComDataCU* ctu, std::mt19937& rng, uint32_t x, uint32_t y, uint32_t size)
  {
    if (size > 8 && rng() % 4 != 0)
    {
      for (uint32_t k = 0; k < 4; k++)
      {
        placeTree(ctu, rng, x + (k & 1) * size / 2, y + (k >> 1) * size / 2, size / 2);
      }
      return;
    }
    if (size == 8 && rng() % 2 == 0)
    {
      placeLeaf(ctu, rng, x, y, 4, 8, 8);
      placeLeaf(ctu, rng, x + 4, y, 4, 8, 8);
      const uint32_t z = g_auiRasterToZscan[(y / 4) * (kCtuSize / 4) + x / 4];
      // The split code covers the whole 8 x 8 node, both halves, since it describes how the node
      // was divided.
      ctu->fillPartRectByte(uint8_t(SPLIT_CODE_VER_BT), ctu->getBTSplitCodeBytes(0), z, 8, 8);
      return;
    }
    placeLeaf(ctu, rng, x, y, size, size, size);
  }

  // A CTU of the last row, 56 rows inside the picture: 32 x 32 quadrants, the lower ones
  // split horizontally twice as the picture edge forces (32 x 16, 32 x 8, the last 32 x 8
  // outside).
  void placeBottomCtu(TComDataCU* ctu, std::mt19937& rng)
  {
    for (uint32_t x = 0; x < kCtuSize; x += 32)
    {
      // Starting at 32 rather than 64 keeps the upper quadrants wholly inside the picture, so the
      // free tree can be used for them.
      placeTree(ctu, rng, x, 0, 32);
      placeLeaf(ctu, rng, x, 32, 32, 16, 32);
      placeLeaf(ctu, rng, x, 48, 32, 8, 32);
      placeLeaf(ctu, rng, x, 56, 32, 8, 32);
      const auto z = [&](uint32_t y) { return g_auiRasterToZscan[(y / 4) * (kCtuSize / 4) + x / 4]; };
      // Each split level takes four bits, the first split in the low ones. Rows 32 to 47 were
      // split once and carry one code; rows 48 to 63 were split again into 32 x 8 and carry two.
      ctu->fillPartRectByte(uint8_t(SPLIT_CODE_HOR_BT), ctu->getBTSplitCodeBytes(0), z(32), 32, 16);
      ctu->fillPartRectByte(uint8_t(SPLIT_CODE_HOR_BT | (SPLIT_CODE_HOR_BT << 4)), ctu->getBTSplitCodeBytes(0), z(48),
                            32, 16);
    }
  }

  // Writes the reconstruction, a slightly different original for the SAO statistics, and the saved
  // copy. At 8 bits the values lie between 40 and 203 (40 + 187 + 12 + 4 at most), scaled by 4 at
  // 10 bits, so the clipping leaves them as they are.
  void fillSamples(std::mt19937& rng, int bitDepth)
  {
    TComPicYuv* rec = pic.getPicYuvRec();
    TComPicYuv* org = pic.getPicYuvOrg();
    const int scale = 1 << (bitDepth - 8);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      const ComponentID comp = ComponentID(c);
      savedPlanes[c].clear();
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          // Steps of 0, 6 or 12 that change at every multiple of 8 in both directions, giving
          // block edges for the filter to work on.
          const int step = ((x / 8 + y / 8) % 3) * 6;
          const int v = Clip3(0, (1 << bitDepth) - 1, (40 + (x + y) / 16 + step + int(rng() % 5)) * scale);
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Pel(v);
          org->getPlaneOrigin(comp)[y * org->getStride(comp) + x] = Pel(Clip3(0, (1 << bitDepth) - 1, v + int(rng() % 7) - 3));
          // Appended in raster order, so sample (x, y) is at y * width + x, the index
          // restoreReconstruction relies on.
          savedPlanes[c].push_back(Pel(v));
        }
      }
    }
  }

  // Puts the unfiltered samples back, since deblocking overwrites the reconstruction. It copies
  // row by row because the picture has a stride and the saved planes have none.
  void restoreReconstruction()
  {
    TComPicYuv* rec = pic.getPicYuvRec();
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      const ComponentID comp = ComponentID(c);
      const int w = rec->getWidth(comp);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        std::copy_n(&savedPlanes[c][size_t(y) * w], w, rec->getPlaneOrigin(comp) + y * rec->getStride(comp));
      }
    }
  }
};

// Builds a picture on first use and keeps it, so the costly set-up is done once per bit depth and
// is skipped for depths that aren't run. Slot 0 is for 8 bits and slot 1 for any other depth, so a
// third depth would need a slot of its own.
FilterPicture& pictureOf(int bitDepth)
{
  static std::unique_ptr<FilterPicture> pictures[2];
  std::unique_ptr<FilterPicture>& p = pictures[bitDepth == 8 ? 0 : 1];
  if (!p)
  {
    p = std::make_unique<FilterPicture>(bitDepth);
  }
  return *p;
}

void benchDeblock(benchmark::State& state, KernelIsa isa, int bitDepth)
{
  FilterPicture& fp = pictureOf(bitDepth);
  TComLoopFilter filter;
  filter.create(kDepth, getDeblockingKernels(isa));
  for (auto _ : state)
  {
    // The copy is kept out of the measured time. Without it, the second iteration would filter
    // edges that are already smooth and take other decisions.
    state.PauseTiming();
    fp.restoreReconstruction();
    state.ResumeTiming();
    filter.deblockPicture(&fp.pic);
    benchmark::ClobberMemory();
  }
  filter.destroy();
}

void benchSaoApply(benchmark::State& state, KernelIsa isa, int bitDepth)
{
  FilterPicture& fp = pictureOf(bitDepth);
  TComSampleAdaptiveOffset sao;
  sao.create(kWidth, kHeight, CHROMA_420, kCtuSize, kCtuSize, kDepth, 0, 0, getSaoKernels(isa));
  std::vector<SaoCtuParams> params(fp.pic.getNumberOfCtusInFrame());
  const int maxOffset = TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(bitDepth);
  for (size_t addr = 0; addr < params.size(); addr++)
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      SaoComponentParams& p = params[addr][ComponentID(c)];
      p.modeIdc = SAO_MODE_NEW;
      // Consecutive CTUs, and the components of one CTU, get consecutive types, so a single pass
      // runs the different edge classes and the band offset.
      p.typeIdc = int(addr + size_t(c)) % NUM_SAO_TYPES;
      // The first of four consecutive bands. The remainder keeps it at 28 or below, so the last
      // band is at most 31, the end of the 32 bands.
      p.typeAuxInfo = p.typeIdc == SAO_TYPE_START_BO ? int(addr % 29) : 0;
      const int o[4] = { 1 % (maxOffset + 1), 2, -1, -2 };
      for (int i = 0; i < 4; i++)
      {
        if (p.typeIdc == SAO_TYPE_START_BO)
        {
          p.offset[p.typeAuxInfo + i] = o[i];
        }
        else
        {
          // Edge offsets have their sign fixed by category: the first two are positive and the
          // last two negative, here 1, 2, -1 and -2.
          p.offset[saoEdgeOffsetSlot(i)] = i < 2 ? std::abs(o[i]) : -std::abs(o[i]);
        }
      }
    }
  }
  // applyToPicture is given only the picture, so the parameters have to be resolved and then
  // copied into the picture's own array before the loop.
  sao.resolvePictureParams(&fp.pic, params.data());
  std::copy(params.begin(), params.end(), fp.pic.getPicSym()->getSAOCtuParams());
  for (auto _ : state)
  {
    sao.applyToPicture(&fp.pic);
    benchmark::ClobberMemory();
  }
}

void benchSaoStatistics(benchmark::State& state, KernelIsa isa, int bitDepth)
{
  FilterPicture& fp = pictureOf(bitDepth);
  TEncSampleAdaptiveOffset sao;
  sao.create(kWidth, kHeight, CHROMA_420, kCtuSize, kCtuSize, kDepth, 0, 0, getSaoKernels(isa));
  sao.allocateEncoderData(false);
  // One entry per CTU, 30 * 17 = 510, allocated outside the loop so that its cost isn't timed.
  std::vector<SaoCtuStatistics> stats(fp.pic.getNumberOfCtusInFrame());
  for (auto _ : state)
  {
    sao.collectStatistics(stats.data(), fp.pic.getPicYuvOrg(), fp.pic.getPicYuvRec(), &fp.pic, false);
    benchmark::ClobberMemory();
  }
}

bool registerBenches()
{
  struct Op
  {
    const char* name;
    void (*body)(benchmark::State&, KernelIsa, int);
    // Kept per operation because the stages don't all have the same kernel forms.
    std::vector<KernelIsa> forms;
  };
  const Op ops[] = { { "deblockPicture", benchDeblock, vexbench::formsOf(getDeblockingKernels) },
                     { "saoApplyToPicture", benchSaoApply, vexbench::formsOf(getSaoKernels) },
                     { "saoCollectStatistics", benchSaoStatistics, vexbench::formsOf(getSaoKernels) } };
  for (const Op& op : ops)
  {
    for (int bitDepth : { 8, 10 })
    {
      for (KernelIsa isa : op.forms)
      {
        const std::string name = std::string(op.name) + "/" + kernelIsaName(isa) + "/" + std::to_string(bitDepth) + "bit";
        // The registered lambda runs after this function has returned and ops is gone, so it
        // captures by value. The local copy means that only the function pointer is captured, not
        // the whole Op with its vector.
        const auto body = op.body;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { body(s, isa, bitDepth); })
          ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}

// Initializing this constant is what runs the registration, before main starts.
const bool kRegistered = registerBenches();
}  // namespace
