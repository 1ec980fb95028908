// Seeded mutations of the seed corpus (testdata/corpus, written by tools/make_corpus.sh)
// decoded in this process through the decoder program's own path (VexDecTop::decodeBytes).
// Every mutated stream must end with exit code 0 or 1: no crash, no sanitizer report, no
// hang (a watchdog bounds each stream) and no heap use beyond a bound derived from the
// largest picture the corpus stream's level allows. A failure names the stream and case;
// VEX_MUTATION_CASE=<stream>:<case> replays that one case with the decoder's output shown
// (and VEX_MUTATION_DUMP=<file> writes its stream).

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HeapPeak.h"
#include "NalSpans.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "VexDecRun.h"
#include "VexDecTop.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
const char* const CORPUS_DIR = VEX_PROJECT_DIR "/testdata/corpus/";

struct CorpusStream
{
  const char* name;
  int lumaSamples;  // of one picture
  int mutations;    // cases per CI run
};

void PrintTo(const CorpusStream& stream, std::ostream* os) { *os << stream.name; }

// The corpus streams (see tools/make_corpus.sh), all coded at level 1. The networks of
// the CNN loop filter make its stream slower to decode, so it gets fewer cases.
const CorpusStream CORPUS[] = {
  { "intra_64x64", 4096, 800 },        { "lowdelay_64x64", 4096, 800 },   { "randomaccess_64x64", 4096, 850 },
  { "lowdelay_72x40", 2880, 800 },     { "slices_72x40", 2880, 800 },     { "chroma400_64x64", 4096, 700 },
  { "chroma422_72x40", 2880, 700 },    { "chroma444_64x64", 4096, 700 },  { "bitdepth10_72x40", 2880, 700 },
  { "alltools_64x64", 4096, 850 },     { "cnnlf_64x64", 4096, 200 },      { "barc_64x64", 4096, 300 },
  { "field_64x64", 2048, 700 },        { "checksum_72x40", 2880, 700 },
};

// Under the sanitizers every fourth case runs, so that the run stays within minutes.
#if defined(__SANITIZE_ADDRESS__)
const int CASE_STEP = 4;
#else
const int CASE_STEP = 1;
#endif

// Seconds one stream may take before the watchdog ends the program.
#if defined(__SANITIZE_ADDRESS__)
const int WATCHDOG_SECONDS = 120;
#else
const int WATCHDOG_SECONDS = 20;
#endif
// Heap bytes one picture buffer of the decoder may take per luma sample, with all its
// planes, margins, CU records and motion fields: about 200 on the corpus (each further
// 64x64 picture adds some 800 KB), doubled.
const int64_t HEAP_BYTES_PER_LUMA_SAMPLE = 400;
// Picture buffers the decoder may hold: the largest DPB plus the picture in progress
// and the filters' work picture.
const int64_t MAX_PICTURE_BUFFERS = 18;

// ---- byte-stream surgery ----

using vextest::NalSpan;
using vextest::nalType;
using vextest::splitNalUnits;
using vextest::unitBytes;

enum Mutation
{
  BIT_FLIPS,
  BYTES_00,
  BYTES_FF,
  BYTES_RANDOM,
  TRUNCATE_AT_NAL,
  TRUNCATE_INSIDE_NAL,
  DROP_NAL,
  DUPLICATE_NAL,
  SWAP_PARAMETER_SET,
  HEADER_BYTE,
  CABAC_BYTE,
  SWAP_ADJACENT_NALS,
  NUM_MUTATIONS
};

const char* const MUTATION_NAMES[NUM_MUTATIONS] = { "bit flips",         "bytes 0x00",     "bytes 0xff",
                                                    "random bytes",      "cut at a NAL",   "cut inside a NAL",
                                                    "dropped NAL",       "duplicated NAL", "swapped parameter set",
                                                    "header byte",       "CABAC byte",     "swapped NALs" };

// Case c of a stream: mutation c % NUM_MUTATIONS from a generator seeded by the stream
// and c. others are the other corpus streams (their parameter sets replace ours).
std::string mutate(const std::string& s, int c, uint32_t streamSeed, const std::vector<std::string>& others)
{
  std::mt19937 rng(streamSeed * 2654435761u + uint32_t(c));
  auto pick = [&rng](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  const std::vector<NalSpan> units = splitNalUnits(s);
  std::string m = s;
  const NalSpan& unit = units[pick(units.size())];
  const size_t unitSize = unit.end - unit.payload;
  switch (Mutation(c % NUM_MUTATIONS))
  {
  case BIT_FLIPS:
    for (size_t k = 0, n = 1 + pick(4); k < n; k++)
    {
      m[pick(m.size())] ^= char(1 << pick(8));
    }
    break;
  case BYTES_00:
  case BYTES_FF:
  case BYTES_RANDOM:
    for (size_t k = 0, n = 1 + pick(3); k < n; k++)
    {
      const int value = c % NUM_MUTATIONS == BYTES_00 ? 0 : c % NUM_MUTATIONS == BYTES_FF ? 0xff : int(rng() & 0xff);
      m[pick(m.size())] = char(value);
    }
    break;
  case TRUNCATE_AT_NAL:
    // Every boundary in turn.
    m = s.substr(0, units[size_t(c / NUM_MUTATIONS) % units.size()].begin);
    break;
  case TRUNCATE_INSIDE_NAL:
    m = s.substr(0, unit.payload + pick(unitSize));
    break;
  case DROP_NAL:
    m = s.substr(0, unit.begin) + s.substr(unit.end);
    break;
  case DUPLICATE_NAL:
  {
    const NalSpan& at = units[pick(units.size())];
    m = s.substr(0, at.end) + unitBytes(s, unit) + s.substr(at.end);
    break;
  }
  case SWAP_PARAMETER_SET:
  {
    // A parameter set of the same type from another stream, or (without one) the
    // parameter sets in reverse order.
    std::vector<size_t> sets;
    for (size_t i = 0; i < units.size(); i++)
    {
      const int type = nalType(s, units[i]);
      if (type >= 32 && type <= 34)
      {
        sets.push_back(i);
      }
    }
    if (sets.empty())
    {
      break;
    }
    const NalSpan& ours = units[sets[pick(sets.size())]];
    const std::string& other = others[pick(others.size())];
    const std::vector<NalSpan> theirs = splitNalUnits(other);
    std::string replacement;
    for (const NalSpan& t : theirs)
    {
      if (nalType(other, t) == nalType(s, ours))
      {
        replacement = unitBytes(other, t);
        break;
      }
    }
    m = s.substr(0, ours.begin) + replacement + s.substr(ours.end);
    break;
  }
  case HEADER_BYTE:
    // Exp-Golomb fields of parameter sets and slice headers sit right after the header.
    if (unitSize > 2)
    {
      m[unit.payload + 2 + pick(std::min<size_t>(unitSize - 2, 8))] = char(rng() & 0xff);
    }
    break;
  case CABAC_BYTE:
  {
    std::vector<size_t> slices;
    for (size_t i = 0; i < units.size(); i++)
    {
      if (nalType(s, units[i]) < 32 && units[i].end - units[i].payload > 8)
      {
        slices.push_back(i);
      }
    }
    if (!slices.empty())
    {
      const NalSpan& sl = units[slices[pick(slices.size())]];
      const size_t half = (sl.end - sl.payload) / 2;
      m[sl.payload + half + pick(sl.end - sl.payload - half)] = char(rng() & 0xff);
    }
    break;
  }
  case SWAP_ADJACENT_NALS:
    if (units.size() > 1)
    {
      const size_t i = pick(units.size() - 1);
      m = s.substr(0, units[i].begin) + unitBytes(s, units[i + 1]) + unitBytes(s, units[i]) +
          s.substr(units[i + 1].end);
    }
    break;
  default:
    break;
  }
  return m;
}

// ---- the run ----

// What the watchdog and the crash handler print: the case being decoded.
char g_currentCase[256];
std::atomic<int64_t> g_caseStartMs{ 0 };
std::atomic<bool> g_watching{ false };
int g_savedStderr = -1;

int64_t nowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
    .count();
}

void writeCaseToStderr(const char* what)
{
  const int fd = g_savedStderr >= 0 ? g_savedStderr : STDERR_FILENO;
  const ssize_t a = write(fd, what, std::strlen(what));
  const ssize_t b = write(fd, g_currentCase, std::strlen(g_currentCase));
  const ssize_t c = write(fd, "\n", 1);
  (void)a, (void)b, (void)c;
}

void onCrash(int signal)
{
  writeCaseToStderr("mutation test: crashed decoding ");
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The decoder's own output goes to a scratch file, emptied before every case, so that
// the log holds only failures; the watchdog and crash reports go to the real stderr.
class QuietOutput
{
public:
  QuietOutput()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    m_scratch = open(vextest::tempPath("mutation-output.txt").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    m_stdout = dup(STDOUT_FILENO);
    g_savedStderr = dup(STDERR_FILENO);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(g_savedStderr)));
#endif
    dup2(m_scratch, STDOUT_FILENO);
    dup2(m_scratch, STDERR_FILENO);
  }
  void rewind()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    if (ftruncate(m_scratch, 0) != 0 || lseek(m_scratch, 0, SEEK_SET) != 0)
    {
      writeCaseToStderr("mutation test: cannot empty the scratch output before ");
    }
  }
  ~QuietOutput()
  {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(m_stdout, STDOUT_FILENO);
    dup2(g_savedStderr, STDERR_FILENO);
    close(m_stdout);
    close(m_scratch);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(STDERR_FILENO)));
#endif
    close(g_savedStderr);
    g_savedStderr = -1;
  }

private:
  int m_scratch = -1;
  int m_stdout = -1;
};

class Watchdog
{
public:
  Watchdog()
  {
    g_watching = true;
    m_thread = std::thread([] {
      while (g_watching)
      {
        const int64_t start = g_caseStartMs.load();
        if (start != 0 && nowMs() - start > WATCHDOG_SECONDS * 1000)
        {
          writeCaseToStderr("mutation test: watchdog, no end after the time limit decoding ");
          std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~Watchdog()
  {
    g_watching = false;
    m_thread.join();
  }

private:
  std::thread m_thread;
};

uint32_t seedOf(const std::string& name)
{
  uint32_t h = 2166136261u;
  for (char ch : name)
  {
    h = (h ^ uint8_t(ch)) * 16777619u;
  }
  return h;
}

std::string corpusBytes(const char* name) { return dectest::readWholeFile(std::string(CORPUS_DIR) + name + ".bin"); }

struct Outcome
{
  int exitCode;
  int64_t peakBytes;
};

Outcome decodeInProcess(const std::string& bytes)
{
  vextest::resetHeapPeak();
  const int64_t before = vextest::liveHeapBytes();
  const int exitCode =
    VexDecTop::decodeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), { "--SEIDecodedPictureHash=1" });
  return { exitCode, vextest::peakHeapBytes() - before };
}

class VexDecoderMutation : public ::testing::TestWithParam<CorpusStream>
{
};

TEST_P(VexDecoderMutation, EveryMutatedStreamEndsWithSuccessOrAClearError)
{
  const CorpusStream& stream = GetParam();
  const std::string original = corpusBytes(stream.name);
  ASSERT_FALSE(original.empty()) << "missing corpus stream " << stream.name << " (run tools/make_corpus.sh)";
  std::vector<std::string> others;
  for (const CorpusStream& other : CORPUS)
  {
    if (std::strcmp(other.name, stream.name) != 0)
    {
      others.push_back(corpusBytes(other.name));
    }
  }

  // Replay of one case, with the decoder's output shown.
  const char* replay = std::getenv("VEX_MUTATION_CASE");
  if (replay != nullptr)
  {
    const std::string spec(replay);
    const size_t colon = spec.find(':');
    if (spec.substr(0, colon) != stream.name)
    {
      GTEST_SKIP() << "VEX_MUTATION_CASE names another stream";
    }
    const int c = std::atoi(spec.c_str() + colon + 1);
    const std::string mutated = mutate(original, c, seedOf(stream.name), others);
    // VEX_MUTATION_DUMP=<file> also writes the mutated stream, for the program or a fuzz target.
    if (const char* dump = std::getenv("VEX_MUTATION_DUMP"))
    {
      dectest::writeWholeFile(dump, mutated);
    }
    const Outcome outcome = decodeInProcess(mutated);
    std::printf("case %d (%s): exit code %d, heap peak %lld bytes\n", c, MUTATION_NAMES[c % NUM_MUTATIONS],
                outcome.exitCode, (long long)outcome.peakBytes);
    return;
  }

  const int64_t clean = decodeInProcess(original).peakBytes;
  const int64_t bound =
    clean + MAX_PICTURE_BUFFERS * int64_t(getMaxLumaPictureSize(Level::LEVEL1)) * HEAP_BYTES_PER_LUMA_SAMPLE;

  std::vector<std::string> failures;
  int64_t largestPeak = 0;
  int decoded = 0;
  {
    std::signal(SIGSEGV, onCrash);
    std::signal(SIGBUS, onCrash);
    std::signal(SIGFPE, onCrash);
    std::signal(SIGILL, onCrash);
    std::signal(SIGABRT, onCrash);
    QuietOutput quiet;
    Watchdog watchdog;
    for (int c = 0; c < stream.mutations; c += CASE_STEP)
    {
      decoded++;
      std::snprintf(g_currentCase, sizeof(g_currentCase), "VEX_MUTATION_CASE=%s:%d (%s)", stream.name, c,
                    MUTATION_NAMES[c % NUM_MUTATIONS]);
      const std::string mutated = mutate(original, c, seedOf(stream.name), others);
      quiet.rewind();
      g_caseStartMs = nowMs();
      const Outcome outcome = decodeInProcess(mutated);
      g_caseStartMs = 0;
      largestPeak = std::max(largestPeak, outcome.peakBytes);
      if (outcome.exitCode != 0 && outcome.exitCode != 1)
      {
        failures.push_back(std::string(g_currentCase) + ": exit code " + std::to_string(outcome.exitCode));
      }
      if (outcome.peakBytes > bound)
      {
        failures.push_back(std::string(g_currentCase) + ": heap peak " + std::to_string(outcome.peakBytes) +
                           " bytes above the bound of " + std::to_string(bound));
      }
    }
    std::signal(SIGSEGV, SIG_DFL);
    std::signal(SIGBUS, SIG_DFL);
    std::signal(SIGFPE, SIG_DFL);
    std::signal(SIGILL, SIG_DFL);
    std::signal(SIGABRT, SIG_DFL);
  }
  RecordProperty("mutated_streams", decoded);
  std::printf("%d mutated streams; heap peak %lld bytes (clean stream %lld, bound %lld)\n",
              decoded, (long long)largestPeak, (long long)clean, (long long)bound);
  for (const std::string& failure : failures)
  {
    ADD_FAILURE() << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(SeedCorpus, VexDecoderMutation, ::testing::ValuesIn(CORPUS),
                         [](const ::testing::TestParamInfo<CorpusStream>& info) { return std::string(info.param.name); });
}  // namespace
