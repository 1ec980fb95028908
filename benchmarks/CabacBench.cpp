// Timing of the CABAC engine: one million bins coded, counted and decoded.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"

namespace
{
// Bins per iteration. It also scales SetItemsProcessed, so the reported rate is bins per second.
const int NUM_BINS = 1000000;
const int NUM_CONTEXTS = 16;

// A slice-like mix: nine in ten bins context-coded on skewed contexts, the rest bypass.
struct BinSequence
{
  std::vector<uint8_t> bins;
  std::vector<uint8_t> contexts;  // NUM_CONTEXTS marks a bypass bin
  BinSequence()
  {
    // The fixed seed gives the same bins in every run, so timings of different runs cover
    // identical work.
    std::mt19937 rng(1234);
    bins.resize(NUM_BINS);
    contexts.resize(NUM_BINS);
    for (int i = 0; i < NUM_BINS; i++)
    {
      const bool bypass = rng() % 10 == 0;
      contexts[i] = uint8_t(bypass ? NUM_CONTEXTS : rng() % NUM_CONTEXTS);
      // Chance of a 1 in sixteenths. Bypass bins get 8, an even split. Context c gets 1 + c % 15:
      // context 0 gives 1/16, context 14 gives 15/16, and context 15 wraps round to 1/16.
      const uint32_t oneInSixteen = bypass ? 8 : 1 + contexts[i] % 15;
      bins[i] = uint8_t(rng() % 16 < oneInSixteen);
    }
  }
};

const BinSequence& sequence()
{
  // Built on the first call and then shared, so the decoder walks the same context order that the
  // encoder wrote.
  static const BinSequence seq;
  return seq;
}

// Encoder and decoder must both start from these states, or the decoded bins diverge. The second
// argument runs from 7 to 247 over the 16 contexts.
void initContexts(ContextModel* ctx)
{
  for (int c = 0; c < NUM_CONTEXTS; c++)
  {
    ctx[c].init(32, 16 * c + 7);
  }
}

// Codes the whole sequence as one terminated stream. The sink is attached before coding starts,
// and the contexts are local, so each call adapts from the same initial states.
template <typename Coder, typename Sink> void encodeBins(Coder& coder, Sink& sink)
{
  const BinSequence& seq = sequence();
  ContextModel ctx[NUM_CONTEXTS];
  initContexts(ctx);
  coder.attachBitstream(&sink);
  coder.startCoding();
  for (int i = 0; i < NUM_BINS; i++)
  {
    if (seq.contexts[i] == NUM_CONTEXTS)
    {
      coder.codeBypassBin(seq.bins[i]);
    }
    else
    {
      coder.codeContextBin(seq.bins[i], ctx[seq.contexts[i]]);
    }
  }
  // The terminating bin with value 1 marks the end of the data; finishCoding must come after it to
  // flush what the coder still holds.
  coder.codeTerminatingBin(1);
  coder.finishCoding();
}

// The real coder into an output bitstream, or the counter into a bit counter.
template <typename Coder, typename Sink> void BM_CabacEncodeMillionBins(benchmark::State& state)
{
  for (auto _ : state)
  {
    // A new sink and coder for each iteration, so that bits do not pile up from one to the next.
    Sink sink;
    Coder coder;
    encodeBins(coder, sink);
    benchmark::DoNotOptimize(sink.getWrittenBitCount());
  }
  state.SetItemsProcessed(state.iterations() * NUM_BINS);
}
BENCHMARK_TEMPLATE(BM_CabacEncodeMillionBins, TEncBinCABAC, TComOutputBitstream)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CabacEncodeMillionBins, TEncBinCABACCounter, TComBitCounter)->Unit(benchmark::kMillisecond);

void BM_CabacDecodeMillionBins(benchmark::State& state)
{
  TComOutputBitstream out;
  TEncBinCABAC coder;
  encodeBins(coder, out);
  // Closes the stream with a 1 bit and fills up to a byte boundary, so that the byte vector holds
  // the complete stream.
  out.write(1, 1);
  out.padWithZeros();
  const BinSequence& seq = sequence();
  for (auto _ : state)
  {
    // Decoding consumes the input and adapts the contexts, so both are rebuilt in each iteration,
    // inside the timed part.
    TComInputBitstream in;
    in.getFifo() = out.getByteVector();
    ContextModel ctx[NUM_CONTEXTS];
    initContexts(ctx);
    TDecBinCABAC decoder;
    decoder.attachBitstream(&in);
    decoder.startDecoding();
    uint32_t sum = 0;
    for (int i = 0; i < NUM_BINS; i++)
    {
      uint32_t bin;
      if (seq.contexts[i] == NUM_CONTEXTS)
      {
        decoder.decodeBypassBin(bin);
      }
      else
      {
        decoder.decodeContextBin(bin, ctx[seq.contexts[i]]);
      }
      // The sum uses each decoded bin, which keeps the compiler from dropping the decoding.
      sum += bin;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * NUM_BINS);
}
BENCHMARK(BM_CabacDecodeMillionBins)->Unit(benchmark::kMillisecond);
}  // namespace
