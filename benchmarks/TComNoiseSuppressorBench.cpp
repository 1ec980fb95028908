// The noise suppressor, timed in its plain and its SSE4.1 form, named
// "<kernel>/<form>/<size>": the whole suppressor on 416x240 and 1280x720 pictures, the
// group shrinkage for every group size on the patch sides of luma and chroma, of one plane
// and of the two chroma planes at once (64 groups a run, on overlapping positions of a
// textured plane, with the tables of a QP 32 picture),
// the patch distances of one search over the full patches and half patches it uses, the
// nearest candidates of a search, the moments of the variance test, and the denoised
// samples of a row.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComNoiseSuppressor.h"

namespace
{
// The avx2 set runs the SSE4.1 forms of this stage.
const KernelIsa kForms[] = { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 };

// A 8-bit ramp with stripes and noise: similar patches nearby, so groups of every size form.
Pel rampSample(std::mt19937& rng, int x, int y)
{
  const int noise = int(rng() % 13) - 6;
  return Pel(Clip3(0, 255, (x * 3 + y * 2) % 180 + ((x / 29 + y / 17) % 2) * 50 + noise));
}

void registerPictureBenches()
{
  const int sizes[2][2] = { { 416, 240 }, { 1280, 720 } };
  for (const auto& size : sizes)
  {
    for (KernelIsa isa : kForms)
    {
      const int w = size[0], h = size[1];
      const std::string name =
        std::string("runNoiseSuppressor/") + kernelIsaName(isa) + "/" + std::to_string(w) + "x" + std::to_string(h);
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        std::mt19937 rng(3);
        YuvPlaneBuffers input(w, h, w / 2, h / 2), output(w, h, w / 2, h / 2);
        for (int y = 0; y < h; y++)
        {
          for (int x = 0; x < w; x++)
          {
            input.luma[size_t(y) * w + x] = rampSample(rng, x, y);
          }
        }
        for (size_t i = 0; i < input.chroma1.size(); i++)
        {
          input.chroma1[i] = input.chroma2[i] = Pel(128 + int(rng() % 9));
        }
        TComNoiseSuppressor ns;
        ns.setKernels(getNoiseSuppressorKernels(isa));
        const float sigma = TComNoiseSuppressor::sigmaForSlice(32, true, 8);
        for (auto _ : state)
        {
          ns.run(sigma, input, output, 8);
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMillisecond);
    }
  }
}

void registerShrinkBenches()
{
  const int kGroups = 64;
  // pair: both chroma planes at once (chroma patch sides only).
  for (int pair = 0; pair < 2; pair++)
  for (int patchSize : { 2, 4, 8 })
  {
    for (int groupSize : { 1, 2, 4, 8 })
    {
      for (KernelIsa isa : kForms)
      {
        if (pair != 0 && patchSize == 8)
        {
          continue;
        }
        const std::string name = std::string(pair != 0 ? "shrinkGroupPair/" : "shrinkGroup/") + kernelIsaName(isa) +
                                 "/g" + std::to_string(groupSize) + "p" + std::to_string(patchSize);
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          const int stride = 96, height = 96;
          std::mt19937 rng(5);
          std::vector<Pel> plane(size_t(stride) * height);
          for (int y = 0; y < height; y++)
          {
            for (int x = 0; x < stride; x++)
            {
              plane[size_t(y) * stride + x] = rampSample(rng, x, y);
            }
          }
          std::vector<Pel> second(plane.rbegin(), plane.rend());
          std::vector<int32_t> sums(plane.size(), 0), secondSums(plane.size(), 0);
          std::vector<int16_t> weights(plane.size(), 0);
          // Groups around a grid of references, matches within 8 samples.
          std::vector<uint32_t> positions(size_t(kGroups) * NS_MAX_GROUP_SIZE);
          for (int g = 0; g < kGroups; g++)
          {
            const int rx = 12 + (g % 8) * 8, ry = 12 + (g / 8) * 8;
            for (int k = 0; k < groupSize; k++)
            {
              const int x = k == 0 ? rx : rx + int(rng() % 17) - 8, y = k == 0 ? ry : ry + int(rng() % 17) - 8;
              positions[size_t(g) * NS_MAX_GROUP_SIZE + k] = uint32_t(y * stride + x);
            }
          }
          const std::vector<int16_t> gains =
            groupSize > 1
              ? TComNoiseSuppressor::shrinkageGains(groupSize, TComNoiseSuppressor::sigmaForSlice(32, false, 8))
              : std::vector<int16_t>(1);
          const GroupShrinkKernel shrink = getNoiseSuppressorKernels(isa).shrinkGroup;
          const GroupShrinkPairKernel shrinkPair = getNoiseSuppressorKernels(isa).shrinkGroupPair;
          for (auto _ : state)
          {
            for (int g = 0; g < kGroups; g++)
            {
              const uint32_t* group = positions.data() + size_t(g) * NS_MAX_GROUP_SIZE;
              if (pair != 0)
              {
                shrinkPair(plane.data(), second.data(), sums.data(), secondSums.data(), weights.data(), group,
                           groupSize, patchSize, stride, gains.data());
              }
              else
              {
                shrink(plane.data(), sums.data(), weights.data(), group, groupSize, patchSize, stride, gains.data());
              }
            }
            benchmark::ClobberMemory();
          }
          state.SetItemsProcessed(state.iterations() * kGroups * groupSize * patchSize * patchSize * (1 + pair));
        });
      }
    }
  }
}

// One search on the textured plane with the 8-bit threshold of the patch size: the 684
// offsets of the full search, or 32 listed offsets, around a reference.
void registerPatchSsdBenches()
{
  const int shapes[4][3] = { { 4, 4, 684 }, { 4, 2, 32 }, { 8, 8, 684 }, { 8, 4, 32 } };  // width, rows, offsets
  for (const auto& shape : shapes)
  {
    for (KernelIsa isa : kForms)
    {
      const int width = shape[0], rows = shape[1], count = shape[2];
      const std::string name = std::string("patchSsd/") + kernelIsaName(isa) + "/" + std::to_string(width) + "x" +
                               std::to_string(rows) + "x" + std::to_string(count);
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const int stride = 64;
        std::mt19937 rng(4);
        std::vector<Pel> plane(size_t(stride) * stride);
        for (int y = 0; y < stride; y++)
        {
          for (int x = 0; x < stride; x++)
          {
            plane[size_t(y) * stride + x] = rampSample(rng, x, y);
          }
        }
        std::vector<int> offsets(static_cast<size_t>(count));
        for (int& o : offsets)
        {
          o = (int(rng() % 37) - 18) * stride + int(rng() % 37) - 18;
        }
        std::vector<int32_t> distances(static_cast<size_t>(count));
        const PatchSsdKernel ssd = getNoiseSuppressorKernels(isa).patchSsd;
        for (auto _ : state)
        {
          ssd(plane.data() + 20 * stride + 20, stride, offsets.data(), count, width, rows, width * 400 * width,
              distances.data());
          benchmark::DoNotOptimize(distances.data());
        }
        state.SetItemsProcessed(state.iterations() * count);
      });
    }
  }
}

// The nearest candidates of one search: the 684 distances of a full search (k 8), or the
// two half distances of 32 listed offsets added (k 10), about half of them within the
// threshold.
void registerNearestKeysBenches()
{
  for (int count : { 684, 32 })
  {
    for (KernelIsa isa : kForms)
    {
      const std::string name = std::string("nearestKeys/") + kernelIsaName(isa) + "/" + std::to_string(count);
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        std::mt19937 rng(6);
        const size_t n = static_cast<size_t>(count);
        std::vector<int32_t> a(n), b(n);
        for (size_t i = 0; i < n; i++)
        {
          a[i] = int32_t(rng() % 4000);
          b[i] = int32_t(rng() % 4000);
        }
        uint32_t keys[12];
        const NearestKeysKernel nearest = getNoiseSuppressorKernels(isa).nearestKeys;
        const bool full = count == 684;
        for (auto _ : state)
        {
          benchmark::DoNotOptimize(nearest(a.data(), full ? nullptr : b.data(), count, 4000, full ? 8 : 10, keys));
          benchmark::DoNotOptimize(keys);
        }
        state.SetItemsProcessed(state.iterations() * count);
      });
    }
  }
}

// The variance test's moments of 64 patches of a textured plane.
void registerPatchMomentsBenches()
{
  for (int patchSize : { 4, 8 })
  {
    for (KernelIsa isa : kForms)
    {
      const std::string name = std::string("patchMoments/") + kernelIsaName(isa) + "/" + std::to_string(patchSize);
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const int stride = 80;
        std::mt19937 rng(7);
        std::vector<Pel> plane(size_t(stride) * stride);
        for (int y = 0; y < stride; y++)
        {
          for (int x = 0; x < stride; x++)
          {
            plane[size_t(y) * stride + x] = rampSample(rng, x, y);
          }
        }
        const PatchMomentsKernel moments = getNoiseSuppressorKernels(isa).patchMoments;
        for (auto _ : state)
        {
          for (int g = 0; g < 64; g++)
          {
            int32_t sum, sumSquares;
            moments(plane.data() + (g / 8) * 8 * stride + (g % 8) * 8, stride, patchSize, &sum, &sumSquares);
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(sumSquares);
          }
        }
        state.SetItemsProcessed(state.iterations() * 64);
      });
    }
  }
}

// The denoised samples of a 320-sample row from sums and weights like those of a picture.
void registerResolveBenches()
{
  for (KernelIsa isa : kForms)
  {
    const std::string name = std::string("resolveEstimates/") + kernelIsaName(isa) + "/320";
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      const int count = 320;
      std::mt19937 rng(9);
      std::vector<int16_t> weights(count);
      std::vector<int32_t> sums(count);
      for (int i = 0; i < count; i++)
      {
        weights[i] = int16_t(4 + rng() % 60);
        sums[i] = int32_t(weights[i]) * 8 * int32_t(rng() % 256);
      }
      std::vector<Pel> out(count);
      const ResolveEstimatesKernel resolve = getNoiseSuppressorKernels(isa).resolveEstimates;
      for (auto _ : state)
      {
        resolve(out.data(), sums.data(), weights.data(), count, 255);
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * count);
    });
  }
}

const bool kRegistered =
  (registerPictureBenches(), registerShrinkBenches(), registerPatchSsdBenches(), registerNearestKeysBenches(),
   registerPatchMomentsBenches(), registerResolveBenches(), true);
}  // namespace
