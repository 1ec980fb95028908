// Timing of context-coded bins through the CABAC syntax writer and parser (the
// innermost work of the decoder and of every rate estimate), and of the writer-state
// copy that the mode decision makes around each trial.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"

namespace
{
const int NUM_SYNTAX_BINS = 1000000;

// Bins of the four caller-indexed contexts and the fixed-context flag, each context
// leaning toward 0 or 1 by its own amount.
struct SyntaxBins
{
  std::vector<uint8_t> bins;
  std::vector<uint8_t> contexts;  // 4: the fixed-context flag
  SyntaxBins()
  {
    std::mt19937 rng(4321);
    bins.resize(NUM_SYNTAX_BINS);
    contexts.resize(NUM_SYNTAX_BINS);
    const uint32_t oneInSixteen[] = { 1, 4, 9, 14, 8 };
    for (int i = 0; i < NUM_SYNTAX_BINS; i++)
    {
      contexts[i] = uint8_t(rng() % 5);
      bins[i] = uint8_t(rng() % 16 < oneInSixteen[contexts[i]]);
    }
  }
};

const SyntaxBins& syntaxBins()
{
  static const SyntaxBins seq;
  return seq;
}

// Through the interface, as the front end calls the writer.
void writeBins(TEncEntropyIf& writer)
{
  const SyntaxBins& seq = syntaxBins();
  for (int i = 0; i < NUM_SYNTAX_BINS; i++)
  {
    if (seq.contexts[i] == 4)
    {
      writer.codeContextFlag(seq.bins[i]);
    }
    else
    {
      writer.codeIndexedContextBin(seq.bins[i], seq.contexts[i]);
    }
  }
}

// The whole sequence as one slice segment.
void writeSlice(TEncBinIf& coder, TComBitIf& sink)
{
  TEncSbac writer;
  writer.init(&coder);
  writer.setOutputBitstream(&sink);
  writer.getContexts().initFromTables(B_SLICE, 32);
  coder.startCoding();
  writeBins(writer);
  writer.codeTerminatingBin(1);
  writer.finishSliceData();
}

template <typename Coder, typename Sink> void BM_SbacEncodeContextBins(benchmark::State& state)
{
  for (auto _ : state)
  {
    Sink sink;
    Coder coder;
    writeSlice(coder, sink);
    benchmark::DoNotOptimize(sink.getWrittenBitCount());
  }
  state.SetItemsProcessed(state.iterations() * NUM_SYNTAX_BINS);
}
BENCHMARK_TEMPLATE(BM_SbacEncodeContextBins, TEncBinCABAC, TComOutputBitstream)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SbacEncodeContextBins, TEncBinCABACCounter, TComBitCounter)->Unit(benchmark::kMillisecond);

void BM_SbacDecodeContextBins(benchmark::State& state)
{
  TComOutputBitstream out;
  TEncBinCABAC coder;
  writeSlice(coder, out);
  out.writeOneThenAlign();
  const SyntaxBins& seq = syntaxBins();
  for (auto _ : state)
  {
    TComInputBitstream in;
    in.getFifo() = out.getByteVector();
    TDecBinCABAC decoder;
    TDecSbac parser;
    parser.init(&decoder);
    parser.setInputBitstream(&in);
    parser.getContexts().initFromTables(B_SLICE, 32);
    decoder.startDecoding();
    TDecEntropyIf& reader = parser;
    uint32_t sum = 0;
    for (int i = 0; i < NUM_SYNTAX_BINS; i++)
    {
      uint32_t bin = 0;
      if (seq.contexts[i] == 4)
      {
        bin = reader.parseContextFlag();
      }
      else
      {
        reader.parseIndexedContextBin(bin, seq.contexts[i]);
      }
      sum += bin;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * NUM_SYNTAX_BINS);
}
BENCHMARK(BM_SbacDecodeContextBins)->Unit(benchmark::kMillisecond);

// One complete writer-state copy (coder registers, the 359 contexts, the Rice counters).
void BM_SbacStateCopy(benchmark::State& state)
{
  TComBitCounter sinkA, sinkB;
  TEncBinCABACCounter coderA, coderB;
  TEncSbac a, b;
  a.init(&coderA);
  a.setOutputBitstream(&sinkA);
  b.init(&coderB);
  b.setOutputBitstream(&sinkB);
  a.getContexts().initFromTables(B_SLICE, 32);
  for (auto _ : state)
  {
    b.load(&a);
    benchmark::DoNotOptimize(b.getContexts().at(358).getProb0());
    a.load(&b);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SbacStateCopy);
}  // namespace
