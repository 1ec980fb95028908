#pragma once
// Source blocks for the fixed up- and down-sampling tests: a w x h block with `border`
// samples of picture neighbours on every side, all from gen(x, y) with (0, 0) the
// block's top-left sample.

#include <functional>

#include "common/KernelHarness.h"

namespace vextest
{
struct ResampleSource
{
  GuardedBlock<Pel> samples;
  int border;
  ResampleSource(int w, int h, int borderSamples, const std::function<int(int, int)>& gen)
    : samples(w + 2 * borderSamples, h + 2 * borderSamples, w + 2 * borderSamples), border(borderSamples)
  {
    samples.fill([&](int x, int y) { return gen(x - border, y - border); });
  }
  const Pel* block() const { return samples.data() + border * samples.stride() + border; }
  int stride() const { return samples.stride(); }
};
}  // namespace vextest
