// Timing of the coefficient syntax: one 16x16 luma TU of a typical level distribution
// written by TEncSbac::codeCoeffNxN (real coder and bit counter) and read back by
// TDecSbac::parseCoeffNxN.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"

namespace
{
const int TU_SIDE = 16;
const int NUM_TUS = 64;  // distinct blocks cycled through

// One intra CTU of 16x16 holding a 16x16 CU, in a picture of its own.
struct Scene
{
  // Holds everything the coefficient coder needs around a block: parameter sets, picture, slice
  // and CU. The slice and CU point into these members, so they must live as long as the scene.
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  TComDataCU* cu;
  std::vector<std::vector<TCoeff>> blocks;

  Scene()
  {
    initGlobalTables();
    // The unit maps are built before the picture is created. The depth argument is one more than
    // the SPS's total CU depth, 3 against 2.
    buildCtuUnitMaps(TU_SIDE, TU_SIDE, 3);
    sps.setPicWidthInLumaSamples(TU_SIDE);
    sps.setPicHeightInLumaSamples(TU_SIDE);
    sps.setCTUSize(TU_SIDE);
    sps.setMaxTotalCUDepth(2);
    sps.setChromaFormatIdc(CHROMA_420);
    // With sign hiding on, a sign can be inferred from the parity of the levels, which these
    // random levels do not respect. Off, each sign is coded explicitly.
    pps.setSignDataHidingEnabledFlag(false);
    pic.create(sps, pps, nullptr, nullptr);
    pic.getSlice(0)->setSliceType(B_SLICE);
    pic.getSlice(0)->setSliceQp(32);
    pic.getSlice(0)->setSPS(&sps);
    pic.getSlice(0)->setPPS(&pps);
    cu = pic.getCtu(0);
    cu->startCtu(&pic, 0);
    // Depth 0 makes the whole 16x16 CTU a single CU, which the TU of the benchmarks then covers.
    cu->setSizeSubParts(TU_SIDE, TU_SIDE, 0);
    cu->setPredModeSubParts(MODE_INTER);

    // Levels of a mid-rate inter residual: thinning out with frequency, mostly 1 and 2.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int b = 0; b < NUM_TUS; b++)
    {
      std::vector<TCoeff> levels(TU_SIDE * TU_SIDE, 0);
      for (int y = 0; y < TU_SIDE; y++)
      {
        for (int x = 0; x < TU_SIDE; x++)
        {
          // The chance of a nonzero level falls with x + y: 0.6 at (0, 0), 0.24 at x + y = 5 and
          // 0.06 at (15, 15).
          if (u(rng) < 0.6 / (1.0 + 0.3 * (x + y)))
          {
            const double r = u(rng);
            // Of the nonzero levels 60 % are 1, 25 % are 2 and the remaining 15 % lie between 3
            // and 14.
            const int magnitude = r < 0.6 ? 1 : (r < 0.85 ? 2 : 3 + int(rng() % 12));
            levels[size_t(y * TU_SIDE + x)] = (rng() & 1) ? -magnitude : magnitude;
          }
        }
      }
      // Forces a nonzero DC level, so no block is empty and each call has coefficients to code.
      levels[0] = levels[0] == 0 ? 5 : levels[0];
      blocks.push_back(levels);
    }
  }
  ~Scene() { pic.destroy(); }
};

Scene& scene()
{
  // Built on first use and shared by the three benchmarks, so all of them work on the same blocks.
  static Scene s;
  return s;
}

// Binds coder and sink to the writer, sets up the slice contexts and then writes all blocks. The
// contexts are not reset between blocks, so they go on adapting and the reader has to parse the
// blocks in the same order.
template <typename BinCoder> void writeAll(BinCoder& binCoder, TComBitIf& sink, TEncSbac& sbac, Scene& s)
{
  sbac.init(&binCoder);
  sbac.setOutputBitstream(&sink);
  sbac.initSliceContexts(s.pic.getSlice(0));
  TComTU tu(s.cu, 0, 0);
  uint32_t absSum = 0;
  int numNonZero = 0;
  for (std::vector<TCoeff>& block : s.blocks)
  {
    sbac.codeCoeffNxN(tu, block.data(), COMPONENT_Y, absSum, numNonZero);
  }
  benchmark::DoNotOptimize(absSum);
}

void BM_CodeCoeffNxN_16x16(benchmark::State& state)
{
  Scene& s = scene();
  for (auto _ : state)
  {
    TComOutputBitstream bs;
    TEncBinCABAC binCoder;
    TEncSbac sbac;
    writeAll(binCoder, bs, sbac, s);
    // Flushes the coder before the bytes are looked at; without it the last bits could still sit
    // in its registers.
    sbac.finishSliceData();
    benchmark::DoNotOptimize(bs.getByteVector().data());
  }
  state.SetItemsProcessed(state.iterations() * NUM_TUS);
}
BENCHMARK(BM_CodeCoeffNxN_16x16);

void BM_CountCoeffNxN_16x16(benchmark::State& state)
{
  Scene& s = scene();
  for (auto _ : state)
  {
    TComOutputBitstream bs;
    // The same syntax path with the counting coder. The result is read as a bit count through the
    // writer, so there is no flush.
    TEncBinCABACCounter binCoder;
    TEncSbac sbac;
    writeAll(binCoder, bs, sbac, s);
    benchmark::DoNotOptimize(sbac.getWrittenBitCount());
  }
  state.SetItemsProcessed(state.iterations() * NUM_TUS);
}
BENCHMARK(BM_CountCoeffNxN_16x16);

void BM_ParseCoeffNxN_16x16(benchmark::State& state)
{
  Scene& s = scene();
  TComOutputBitstream bs;
  TEncBinCABAC binCoder;
  TEncSbac writer;
  writeAll(binCoder, bs, writer, s);
  // This stream is parsed again, so it is closed in full: terminating bin, flush, a 1 bit and
  // zeros up to the byte boundary.
  writer.codeTerminatingBin(1);
  writer.finishSliceData();
  bs.write(1, 1);
  bs.padWithZeros();
  const std::vector<uint8_t> bytes = bs.getByteVector();
  for (auto _ : state)
  {
    TComInputBitstream in;
    // Each iteration refills the input from the saved bytes, because parsing uses the stream up.
    in.getFifo() = bytes;
    TDecBinCABAC binDecoder;
    TDecSbac parser;
    parser.init(&binDecoder);
    parser.setInputBitstream(&in);
    // The same slice as in writeAll, so the contexts start from the writer's states. A different
    // slice type or QP here would put the parser out of step with the stream.
    parser.initSliceContexts(s.pic.getSlice(0));
    TComTU tu(s.cu, 0, 0);
    uint8_t coded = 0;
    int32_t numNonZero = 0;
    for (int b = 0; b < NUM_TUS; b++)
    {
      // One call per written block, in writing order; the TU is reused because all blocks share
      // its position and size.
      parser.parseCoeffNxN(tu, COMPONENT_Y, &coded, &numNonZero);
    }
    benchmark::DoNotOptimize(numNonZero);
  }
  state.SetItemsProcessed(state.iterations() * NUM_TUS);
}
BENCHMARK(BM_ParseCoeffNxN_16x16);
}  // namespace
