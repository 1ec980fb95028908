// The ALF kernels and picture process, each timed in its plain, SSE4.1 and AVX2 forms, named
// "<kernel>/<form>/<size>": classification and the luma and chroma filters over whole
// 416x240 and 1920x1080 planes at 8 and 10 bits, and the decoder's runDecoderAlf on a
// 1080p 4:2:0 10-bit picture with and without CU control.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "KernelBenchSupport.h"

namespace
{
const KernelIsa kForms[] = { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 };
// The ALF kernels and picture process are timed in the AVX2 form too.
const std::vector<KernelIsa> kAlfForms = vexbench::formsOf(getAlfKernels);

// A textured picture: a ramp, a few edges and noise, so every class occurs.
Pel textureSample(std::mt19937& rng, int x, int y, int bitDepth)
{
  // The ramp gives 0 to 199, the checkerboard of 37x23 cells adds 0 or 40 and the noise up to 12
  // either way, so base lies between -12 and 251. At 10 bits 251 becomes 1004, still below 1023,
  // so only the low end is clipped.
  std::uniform_int_distribution<int> noise(-12, 12);
  const int base = ((x * 7 + y * 3) % 200) + ((x / 37 + y / 23) % 2) * 40 + noise(rng);
  return Pel(Clip3(0, (1 << bitDepth) - 1, base << (bitDepth - 8)));
}

// An ALF object with a textured padded plane, its class map and random filters.
struct AlfPlaneSetup
{
  // Everything a kernel benchmark needs, ready before its timed loop. The constructor's order
  // matters: samples, then borders, then filters, then the class map computed from the finished
  // plane.
  int width, height, bitDepth;
  TComAdaptiveLoopFilter alf;
  TComPicYuv src, dst;
  AlfPictureParams params;

  AlfPlaneSetup(int w, int h, int bd) : width(w), height(h), bitDepth(bd)
  {
    alf.create(w, h, CHROMA_420, 64, 64, 4, bd, bd);
    src.create(w, h, CHROMA_420, 64, 64, 4, true);
    dst.create(w, h, CHROMA_420, 64, 64, 4, true);
    std::mt19937 rng(5);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < src.getHeight(comp); y++)
      {
        for (int x = 0; x < src.getWidth(comp); x++)
        {
          src.getPlaneOrigin(comp)[y * src.getStride(comp) + x] = textureSample(rng, x, y, bd);
        }
      }
    }
    // The filter taps reach past the picture edge, so the borders are filled once the samples are
    // in place. Changing samples later would leave the borders stale.
    src.padBorders(ALF_PADDING);
    std::uniform_int_distribution<int> coeff(-20, 20);
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      int sum = 0;
      for (int k = 0; k < ALF_CENTRE_POS; k++)
      {
        // Only positions that filter shape 0 uses get a random coefficient; the others stay zero.
        const int v = TComAdaptiveLoopFilter::s_shapeCoeffNumber[0][k] != 0 ? coeff(rng) : 0;
        alf.getClassCoeff16()[c][k] = int16_t(v);
        sum += v;
      }
      // Each off-centre coefficient applies to two mirrored samples, so the centre takes what is
      // left of a total of 512. With a sum of 10 the centre is 492, and a flat area keeps its
      // level.
      alf.getClassCoeff16()[c][ALF_CENTRE_POS] = int16_t(512 - 2 * sum);
    }
    // The parameters own allocated storage: allocate, then clear, then fill. The destructor
    // releases it.
    alf.allocateAlfParams(&params);
    TComAdaptiveLoopFilter::clearAlfParams(&params);
    for (int i = 0; i < 6; i++)
    {
      params.coeff_chroma[i] = coeff(rng);
    }
    params.coeff_chroma[6] = 400;
    // Leaves a valid class map behind, so the luma filter benchmark can run without classifying in
    // its timed loop. The height is passed before the width.
    alf.classifyPicture(alf.getClassCodeImage(), src.getPlaneOrigin(COMPONENT_Y), h, w, src.getStride(COMPONENT_Y));
  }
  ~AlfPlaneSetup()
  {
    TComAdaptiveLoopFilter::releaseAlfParams(&params);
    alf.destroy();
    src.destroy();
    dst.destroy();
  }
};

std::string sizeName(int w, int h, int bd)
{
  return std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(bd) + "bit";
}

// Registers three benchmarks for each size, bit depth and form. The bodies run after this function
// has returned, so they capture their settings by value.
void registerPlaneBenches()
{
  const int sizes[2][2] = { { 416, 240 }, { 1920, 1080 } };
  for (const auto& size : sizes)
  {
    for (int bd : { 8, 10 })
    {
      for (KernelIsa isa : kAlfForms)
      {
        const int w = size[0], h = size[1];
        const std::string suffix = std::string("/") + kernelIsaName(isa) + "/" + sizeName(w, h, bd);
        benchmark::RegisterBenchmark(("alfClassify" + suffix).c_str(), [=](benchmark::State& state) {
          // The setup is built before the loop and is not timed. It is rebuilt whenever the
          // library calls the body again.
          AlfPlaneSetup s(w, h, bd);
          // Selects the form under test. It comes after construction, so the setup's own
          // classification does not use this choice.
          s.alf.setKernels(getAlfKernels(isa));
          for (auto _ : state)
          {
            s.alf.classifyPicture(s.alf.getClassCodeImage(), s.src.getPlaneOrigin(COMPONENT_Y), h, w,
                                  s.src.getStride(COMPONENT_Y));
            benchmark::ClobberMemory();
          }
        });
        benchmark::RegisterBenchmark(("alfFilterLuma" + suffix).c_str(), [=](benchmark::State& state) {
          AlfPlaneSetup s(w, h, bd);
          s.alf.setKernels(getAlfKernels(isa));
          for (auto _ : state)
          {
            // Filters with the class map and the class coefficients that the constructor left in
            // the ALF object. Source and destination are separate planes, so each iteration sees
            // the same input.
            s.alf.filterPlane(s.dst.getPlaneOrigin(COMPONENT_Y), s.src.getPlaneOrigin(COMPONENT_Y), &s.params, h, w,
                              s.src.getStride(COMPONENT_Y), COMPONENT_Y);
            benchmark::ClobberMemory();
          }
        });
        benchmark::RegisterBenchmark(("alfFilterChroma" + suffix).c_str(), [=](benchmark::State& state) {
          AlfPlaneSetup s(w, h, bd);
          s.alf.setKernels(getAlfKernels(isa));
          // Run once ahead of the loop, since the parameters do not change between iterations.
          s.alf.prepareFiltering(&s.params);
          for (auto _ : state)
          {
            // The two calls differ only in the last argument, and one iteration covers both.
            s.alf.filterChromaComponent(&s.params, &s.src, &s.dst, false);
            s.alf.filterChromaComponent(&s.params, &s.src, &s.dst, true);
            benchmark::ClobberMemory();
          }
        });
      }
    }
  }
}

// runDecoderAlf on a 1080p 4:2:0 10-bit picture with 64x64 CTUs: 16 filters over every
// class with fixed-filter prediction, both chroma planes, and with CU control 32x32 CUs
// of which every other one is filtered.
struct DecoderPicture
{
  // A complete decoder-side picture with its ALF parameters. The unfiltered copy is the master
  // from which the reconstruction is restored before each run.
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  TComAdaptiveLoopFilter alf;
  AlfPictureParams params;
  TComPicYuv unfiltered;

  explicit DecoderPicture(bool cuControl)
  {
    const int w = 1920, h = 1080, bd = 10;
    initGlobalTables();
    // Tables and unit maps are set up before the picture is created. As the SPS allows a total
    // depth of 4, the maps are built for 5 levels.
    buildCtuUnitMaps(64, 64, 5);
    sps.setPicWidthInLumaSamples(w);
    sps.setPicHeightInLumaSamples(h);
    sps.setCTUSize(64);
    sps.setMaxTotalCUDepth(4);
    sps.setChromaFormatIdc(CHROMA_420);
    sps.setBitDepth(CHANNEL_TYPE_LUMA, bd);
    sps.setBitDepth(CHANNEL_TYPE_CHROMA, bd);
    sps.setUseALF(true);
    pic.create(sps, pps, nullptr, nullptr);
    for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      TComDataCU* ctu = pic.getCtu(addr);
      ctu->startCtu(&pic, addr);
      // Depth 1 in every partition splits each 64x64 CTU into four 32x32 CUs, the size at which
      // the CU flags below apply.
      std::fill(ctu->getDepth(), ctu->getDepth() + pic.getNumPartitionsInCtu(), uint8_t(1));
    }
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      // The clipping range is global state, not part of the picture. For 10 bits it is 0 to 1023.
      g_ClipParam.setRange(ComponentID(c), 0, (1 << bd) - 1);
    }
    alf.create(w, h, CHROMA_420, 64, 64, 4, bd, bd);
    alf.allocateAlfParams(&params);
    TComAdaptiveLoopFilter::clearAlfParams(&params);
    std::mt19937 rng(9);
    TComPicYuv* rec = pic.getPicYuvRec();
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = textureSample(rng, x, y, bd);
        }
      }
    }
    unfiltered.create(w, h, CHROMA_420, 64, 64, 4, true);
    // Must be taken after the planes are filled, since it is what each iteration starts from.
    rec->copyTo(&unfiltered, MAX_NUM_COMPONENT, false);
    std::uniform_int_distribution<int> coeff(-15, 15);
    params.alf_flag = 1;
    params.filter_shape = 0;
    params.tap = 9;
    params.num_coeff = 21;
    params.filters_per_group = params.filters_per_group_diff = params.num_filters = 16;
    params.iPredPattern = 1;
    // Spreads the classes over the 16 filters: class 3 uses filter 3, and an index of 16 or more
    // wraps round, so 16 would use filter 0 again. The fixed filter index runs from 1 to 16 and is
    // never 0 here.
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      params.class_filter_idx_copy[c] = c % 16;
      params.fixed_filter_idx[c] = int8_t(1 + c % 16);
    }
    for (int i = 0; i < 16; i++)
    {
      // Sets the first 20 of the 21 coefficients of each filter; the last one is not written here.
      for (int j = 0; j < 20; j++)
      {
        params.coeff_coded[i][j] = coeff(rng);
      }
    }
    params.chroma_idc = 3;
    for (int i = 0; i < 6; i++)
    {
      params.coeff_chroma[i] = coeff(rng);
    }
    if (cuControl)
    {
      params.cu_control_flag = 1;
      params.cu_control_depth = 1;
      // 30 x 17 CTUs; the bottom row's CTUs hold two CUs (1080 = 16 x 64 + 56).
      int flags = 0;
      for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
      {
        // Counts four CUs when the CTU's second row of CUs starts inside the picture. The lowest
        // CTU row starts at 1024, and 1056 < 1080, so it gets four as well: 30 x 17 x 4 = 2040
        // flags.
        const int cus = pic.getCtu(addr)->getCUPelY() + 32 < 1080 ? 4 : 2;
        for (int i = 0; i < cus; i++, flags++)
        {
          // The running index alternates 0 and 1, so the four CUs of a CTU get 0, 1, 0, 1.
          params.cu_flags[flags] = unsigned(flags % 2);
        }
      }
      params.num_cu_flags = flags;
    }
  }
  ~DecoderPicture()
  {
    // The parameters and buffers are released explicitly, mirroring the create and allocate calls.
    TComAdaptiveLoopFilter::releaseAlfParams(&params);
    unfiltered.destroy();
    pic.destroy();
    alf.destroy();
  }
};

void registerDecoderBenches()
{
  for (bool cuControl : { false, true })
  {
    for (KernelIsa isa : kAlfForms)
    {
      const std::string name =
        std::string("runDecoderAlf/") + kernelIsaName(isa) + "/1920x1080_10bit" + (cuControl ? "_cu" : "");
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        DecoderPicture d(cuControl);
        d.alf.setKernels(getAlfKernels(isa));
        for (auto _ : state)
        {
          // The filter changes the reconstruction in place, so the unfiltered samples are put back
          // first. The pause keeps this copy out of the measured time.
          state.PauseTiming();
          d.unfiltered.copyTo(d.pic.getPicYuvRec(), MAX_NUM_COMPONENT, false);
          state.ResumeTiming();
          d.alf.runDecoderAlf(&d.pic, &d.params);
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMillisecond);
    }
  }
}

// The comma expression runs both registrations during static initialisation, before main.
// kAlfForms must stay defined above it, as objects of one source file are initialised in order.
const bool kRegistered = (registerPlaneBenches(), registerDecoderBenches(), true);
}  // namespace
