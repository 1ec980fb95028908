// The ALF encoder's hot loop and its whole picture decision, named
// "<operation>/<form>/<width>x<height>": the 9x9 luma statistics (21 x 21 products per
// sample) and one processPicture of a P picture, each with the plain and the SSE4.1
// statistics kernels, on 8-bit pictures whose reconstruction is the source plus noise.

#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncAdaptiveLoopFilter.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"

namespace
{
const uint32_t kCtuSize = 64;
const uint32_t kMaxDepth = 4;

struct AlfScene
{
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  TComBitCounter bitstream;
  TEncBinCABACCounter counter;
  TEncSbac sbac;
  TEncEntropy entropy;
  TEncAdaptiveLoopFilter alf;
  std::unique_ptr<TComPicYuv> unfiltered;

  AlfScene(int width, int height)
  {
    initGlobalTables();
    buildCtuUnitMaps(int(kCtuSize), int(kCtuSize), int(kMaxDepth) + 1);
    sps.setPicWidthInLumaSamples(width);
    sps.setPicHeightInLumaSamples(height);
    sps.setCTUSize(kCtuSize);
    sps.setMaxTotalCUDepth(kMaxDepth);
    sps.setChromaFormatIdc(CHROMA_420);
    sps.setUseALF(true);
    pic.create(sps, pps, nullptr, nullptr);
    TComSlice* slice = pic.getSlice(0);
    slice->setSliceType(P_SLICE);
    slice->setSliceQp(32);
    slice->setSPS(&pic.getPicSym()->getSPS());
    slice->setPPS(&pps);
    slice->setReferenced(true);
    for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      pic.getCtu(addr)->startCtu(&pic, addr);
    }
    std::mt19937 rng(11);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      TComPicYuv* org = pic.getPicYuvOrg();
      TComPicYuv* rec = pic.getPicYuvRec();
      for (int y = 0; y < org->getHeight(comp); y++)
      {
        for (int x = 0; x < org->getWidth(comp); x++)
        {
          const int v = 64 + (x * 3 + y * 2) % 128;
          org->getPlaneOrigin(comp)[y * org->getStride(comp) + x] = Pel(v);
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Pel(v + int(rng() % 13) - 6);
        }
      }
    }
    unfiltered.reset(new TComPicYuv);
    unfiltered->create(width, height, CHROMA_420, kCtuSize, kCtuSize, kMaxDepth, true);
    pic.getPicYuvRec()->copyTo(unfiltered.get(), MAX_NUM_COMPONENT, true);
    sbac.init(&counter);
    sbac.setOutputBitstream(&bitstream);
    entropy.setEntropyCoder(&sbac);
    alf.create(width, height, CHROMA_420, int(kCtuSize), int(kCtuSize), int(kMaxDepth), 8, 8);
    alf.allocateEncoderBuffers(&pic, &entropy);
  }
  ~AlfScene()
  {
    alf.releaseEncoderBuffers();
    alf.destroy();
    unfiltered->destroy();
    pic.destroy();
  }
};

void registerAll()
{
  const int sizes[2][2] = { { 416, 240 }, { 1920, 1080 } };
  for (const auto& size : sizes)
  {
    for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
    {
      const int w = size[0], h = size[1];
      const std::string suffix = std::string("/") + kernelIsaName(isa) + "/" + std::to_string(w) + "x" +
                                 std::to_string(h);
      benchmark::RegisterBenchmark(("xCollectLumaStatistics" + suffix).c_str(), [=](benchmark::State& state) {
        AlfScene scene(w, h);
        TEncAdaptiveLoopFilter& alf = scene.alf;
        alf.setStatisticsKernels(getAlfStatisticsKernels(isa));
        TComPicYuv* rec = scene.pic.getPicYuvRec();
        rec->padBorders(ALF_PADDING);
        const int stride = rec->getStride(COMPONENT_Y);
        alf.classifyPicture(alf.getClassCodeImage(), rec->getPlaneOrigin(COMPONENT_Y), h, w, stride);
        alf.setCurClassCodeImage(alf.getClassCodeImage());
        alf.setFullStatistics(true);
        for (auto _ : state)
        {
          alf.xCollectLumaStatistics(scene.pic.getPicYuvOrg()->getPlaneOrigin(COMPONENT_Y),
                                     rec->getPlaneOrigin(COMPONENT_Y), 9, stride);
          benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("processPicture" + suffix).c_str(), [=](benchmark::State& state) {
        AlfScene scene(w, h);
        scene.alf.setStatisticsKernels(getAlfStatisticsKernels(isa));
        AlfPictureParams out;
        scene.alf.allocateAlfParams(&out);
        for (auto _ : state)
        {
          state.PauseTiming();
          scene.unfiltered->copyTo(scene.pic.getPicYuvRec(), MAX_NUM_COMPONENT, true);
          TComAdaptiveLoopFilter::clearAlfParams(&out);
          state.ResumeTiming();
          scene.alf.processPicture(&out, 60.0, 60.0, nullptr, 0);
          benchmark::ClobberMemory();
        }
        TComAdaptiveLoopFilter::releaseAlfParams(&out);
        state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
      })->Unit(benchmark::kMillisecond);
    }
  }
}

const bool kRegistered = (registerAll(), true);
}  // namespace
