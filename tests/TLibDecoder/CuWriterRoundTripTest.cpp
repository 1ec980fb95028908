// The CU encoder's CTU writer on hand-built decided CTUs: the bins it records are fed to
// the CU parser, which must ask for the same bins with the same contexts, consume them
// all and rebuild the same coding tree, modes, QPs and PCM samples. Each case also
// checks what its syntax must (or must not) contain: implied splits at picture edges,
// the split restrictions, triple splits, quantisation-group starts, the CTU-level
// resolution bins and the terminating bin.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TLibCommon/CuNeighbourhood.h"
#include "common/RecordingBinCoder.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComCodingTreeWalk.h"
#include "TLibDecoder/TDecCu.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncCu.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
using namespace vextest;

const int SLICE_QP = 30;

struct SceneOptions
{
  int width = 64;
  int height = 64;
  uint32_t ctuSize = 64;
  SliceType sliceType = I_SLICE;
  ChromaFormat format = CHROMA_400;
  bool deltaQp = false;
  bool pcm = false;
  bool barcIntraLuma = false;
  uint32_t maxBTSize = 0;  // 0: the CTU size
};

CuNeighbourhood::Configure configureFor(const SceneOptions& o)
{
  return [o](TComSPS& sps, TComPPS& pps) {
    sps.setMaxBTDepth(3);
    sps.setMaxBTDepthISliceL(3);
    sps.setMaxBTDepthISliceC(3);
    sps.setUseBarcIntraLuma(o.barcIntraLuma);
    if (o.pcm)
    {
      sps.setUsePCM(true);
      sps.setPCMLog2MinSize(3);
      sps.setPCMLog2MaxSize(5);
      sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, 8);
      sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 8);
    }
    if (o.deltaQp)
    {
      pps.setUseDQP(true);
      pps.setMaxCuDQPDepth(1);
    }
  };
}

// A picture of the scene's geometry with its slice set up as slice coding leaves it.
std::unique_ptr<CuNeighbourhood> makePicture(const SceneOptions& o)
{
  auto nb = std::make_unique<CuNeighbourhood>(o.width, o.height, o.ctuSize, o.sliceType, 8, o.format, configureFor(o));
  TComSlice* slice = nb->slice();
  slice->setMaxBTSize(o.maxBTSize ? o.maxBTSize : o.ctuSize);
  slice->setMaxNumMergeCand(5);
  slice->deriveBoundaryHalvings();
  slice->setSliceSegmentCurEndCtuTsAddr(nb->pic.getNumberOfCtusInFrame());
  nb->startAll();
  return nb;
}

// Fills the decided coding tree of the slice's current channel into a CTU record from a
// description in coding order: Q (four quadtree parts), H / V (horizontal / vertical
// binary halves), T / U (horizontal / vertical triple split), leaves I (intra, no
// residual), R (intra with one luma coefficient, taking the next QP of the list), S
// (skip, merge candidate 0), P (PCM) and X (a part outside the picture). Leaves other
// than R take the QP of the last R (the slice QP before any).
class TreeBuilder
{
public:
  TreeBuilder(TComDataCU* ctu, std::vector<int> qps = {}) : m_ctu(ctu), m_qps(std::move(qps)), m_qp(SLICE_QP) {}

  void build(const std::string& description, uint32_t depth, uint32_t size)
  {
    m_text = description;
    m_pos = 0;
    m_codedArea = 0;
    node(0, depth, size, size, 0, 0);
    while (m_pos < m_text.size() && m_text[m_pos] == ')')
    {
      m_pos++;
    }
    EXPECT_EQ(m_pos, m_text.size()) << "unused description: " << m_text;
  }

private:
  void node(uint32_t part, uint32_t depth, uint32_t width, uint32_t height, uint32_t code, uint32_t level)
  {
    while (m_text.at(m_pos) == '(' || m_text.at(m_pos) == ')')
    {
      m_pos++;
    }
    const char c = m_text.at(m_pos++);
    if (c == 'Q')
    {
      const uint32_t step = (m_ctu->getPic()->getNumPartitionsInCtu() >> (2 * depth)) >> 2;
      for (uint32_t q = 0; q < 4; q++)
      {
        node(part + q * step, depth + 1, width / 2, height / 2, 0, 0);
      }
      return;
    }
    static const std::string splits = "HVTU";
    if (splits.find(c) != std::string::npos)
    {
      const uint32_t nibble = c == 'H' ? SPLIT_CODE_HOR_BT : c == 'V' ? SPLIT_CODE_VER_BT : c == 'T' ? SPLIT_CODE_HOR_TT : SPLIT_CODE_VER_TT;
      CabacSyntax::SplitPart parts[3];
      const uint32_t n = CabacSyntax::getSplitParts(nibble, width, height, parts);
      for (uint32_t i = 0; i < n; i++)
      {
        const uint32_t own = n == 3 && i != 1 ? (nibble | SPLIT_CODE_QUARTER_BIT) : nibble;
        node(CabacSyntax::partAtOffset(m_ctu, part, parts[i].dx, parts[i].dy), depth, parts[i].w, parts[i].h,
             code | (own << (4 * level)), level + 1);
      }
      return;
    }
    if (c == 'X')
    {
      m_codedArea += width * height;
      return;
    }
    leaf(c, part, depth, width, height, code);
    m_codedArea += width * height;
  }

  void leaf(char kind, uint32_t part, uint32_t depth, uint32_t width, uint32_t height, uint32_t code)
  {
    TComDataCU* cu = m_ctu;
    TComSlice* slice = cu->getSlice();
    const ChannelType ch = slice->getTextType();
    auto fill = [&](uint8_t value, uint8_t* array) { cu->fillPartRectByte(value, array, part, width, height); };
    fill(uint8_t(depth), cu->getDepth());
    fill(uint8_t(width), cu->getWidth());
    fill(uint8_t(height), cu->getHeight());
    for (uint32_t b = 0; b < 4; b++)
    {
      fill(uint8_t(code >> (8 * b)), cu->getBTSplitCodeBytes(b));
    }
    if (kind == 'R')
    {
      EXPECT_FALSE(m_qps.empty());
      m_qp = m_qps.front();
      m_qps.erase(m_qps.begin());
    }
    fill(uint8_t(int8_t(m_qp)), reinterpret_cast<uint8_t*>(cu->getQP()));
    if (ch == CHANNEL_TYPE_CHROMA)
    {
      setChromaDirection(part, width, height);
      return;
    }
    const bool skip = kind == 'S';
    fill(uint8_t(skip ? MODE_INTER : MODE_INTRA), cu->getPredictionMode());
    fill(skip ? 1 : 0, cu->getSkipFlag());
    fill(skip ? 1 : 0, cu->getMergeFlag());
    fill(0, cu->getMergeIndex());
    fill(skip ? 1 : 0, cu->getInterDir());
    fill(kind == 'P' ? 1 : 0, cu->getPCMFlag());
    fill(DC_IDX, cu->getIntraDir(CHANNEL_TYPE_LUMA));
    if (!skip && cu->getChromaFormat() != CHROMA_400 && !slice->isIntra())
    {
      setChromaDirection(part, width, height);
    }
    if (kind == 'R')
    {
      fill(1, cu->getCbf(COMPONENT_Y));
      cu->getCoeff(COMPONENT_Y)[m_codedArea] = 1;
    }
    if (kind == 'P')
    {
      Pel* samples = cu->getPCMSample(COMPONENT_Y) + m_codedArea;
      for (uint32_t i = 0; i < width * height; i++)
      {
        samples[i] = Pel((i * 7 + m_codedArea / 16 + 3) % 256);
      }
    }
  }

  // The derived chroma mode, coded from the candidates of the channel in use.
  void setChromaDirection(uint32_t part, uint32_t width, uint32_t height)
  {
    int modes[NUM_CHROMA_MODE];
    m_ctu->getChromaIntraCandidates(part, modes);
    m_ctu->fillPartRectByte(uint8_t(modes[NUM_CHROMA_MODE - 1]), m_ctu->getIntraDir(CHANNEL_TYPE_CHROMA), part, width,
                            height);
  }

  TComDataCU* m_ctu;
  std::vector<int> m_qps;
  int m_qp;
  std::string m_text;
  size_t m_pos = 0;
  uint32_t m_codedArea = 0;
};

// The writer side: a CU encoder whose entropy front end codes onto a recording bin coder.
struct WriterSide
{
  explicit WriterSide(CuNeighbourhood& nb) : top(std::make_unique<TEncTop>())
  {
    top->setMaxCUWidth(nb.ctuSize());
    top->setMaxCUHeight(nb.ctuSize());
    cu.init(top.get());
    sbac.init(&bins);
    sbac.initSliceContexts(nb.slice());
    top->getEntropyCoder()->setEntropyCoder(&sbac);
  }
  int context(CabacContextSetId set, int k) { return sbac.getContexts().get(set, k).getIndex(); }

  std::unique_ptr<TEncTop> top;
  TEncCu cu;
  RecordingBinEncoder bins;
  TEncSbac sbac;
};

// Counts the context-coded bins of a context set (contexts first .. first + n - 1).
int countBins(const std::vector<RecordedBin>& bins, WriterSide& w, CabacContextSetId set, int n)
{
  int count = 0;
  for (const RecordedBin& b : bins)
  {
    for (int k = 0; k < n; k++)
    {
      count += b.kind == 'C' && b.context == w.context(set, k) ? 1 : 0;
    }
  }
  return count;
}

// Parses the recorded bins, followed by the terminating 1 slice coding writes, with a
// picture like the writer's; expects the same requests, all bins used and the parse
// to end the segment.
std::unique_ptr<CuNeighbourhood> parseBack(const SceneOptions& o, const std::vector<RecordedBin>& written,
                                           uint32_t ctuAddr = 0)
{
  std::unique_ptr<CuNeighbourhood> dec = makePicture(o);
  std::vector<RecordedBin> script = written;
  script.push_back({ 'T', 1, -1 });
  ScriptedBinDecoder bins(script);
  TDecSbac parser;
  parser.init(&bins);
  TComInputBitstream empty;
  parser.setInputBitstream(&empty);
  parser.initSliceContexts(dec->slice());
  TDecEntropy entropy;
  entropy.setEntropyDecoder(&parser);
  TDecCu cu;
  cu.init(&entropy, nullptr, nullptr);
  cu.create(uint8_t(log2Of(o.ctuSize) - 2), o.ctuSize, o.ctuSize, o.format);
  TComDataCU* ctu = dec->ctu(ctuAddr);
  ctu->startCtu(&dec->pic, ctuAddr);
  bool last = false;
  cu.parseCtuSyntax(ctu, last);
  EXPECT_TRUE(last);
  EXPECT_FALSE(bins.overrun);
  EXPECT_TRUE(bins.allConsumed());
  EXPECT_FALSE(entropy.hasDecodingError());
  script.pop_back();
  std::vector<RecordedBin> requests = bins.requests;
  if (!requests.empty())
  {
    requests.pop_back();
  }
  EXPECT_EQ(describe(requests), describe(script));
  return dec;
}

// The leaves of both records' trees of a channel agree.
void expectSameTree(TComDataCU* enc, TComDataCU* dec, ChannelType ch, bool compareQp)
{
  enc->getSlice()->setTextType(ch);
  dec->getSlice()->setTextType(ch);
  const bool reduced = ch == CHANNEL_TYPE_LUMA && enc->isReducedResolution(CHANNEL_TYPE_LUMA);
  EXPECT_EQ(dec->isReducedResolution(CHANNEL_TYPE_LUMA), enc->isReducedResolution(CHANNEL_TYPE_LUMA));
  const uint32_t size = enc->getSlice()->getSPS()->getCTUSize();
  int leaves = 0;
  walkCodingTreeLeaves(enc, 0, reduced ? 1 : 0, reduced ? size / 2 : size, reduced ? size / 2 : size,
                       [&](uint32_t z, uint32_t w, uint32_t h) {
                         SCOPED_TRACE("leaf at " + std::to_string(z));
                         leaves++;
                         EXPECT_EQ(dec->getWidth(ch, z), w);
                         EXPECT_EQ(dec->getHeight(ch, z), h);
                         EXPECT_EQ(dec->getDepth(ch, z), enc->getDepth(ch, z));
                         EXPECT_EQ(dec->getBTSplitCode(ch, z), enc->getBTSplitCode(ch, z));
                         EXPECT_EQ(dec->getPredictionMode(z), enc->getPredictionMode(z));
                         EXPECT_EQ(dec->getSkipFlag(z), enc->getSkipFlag(z));
                         EXPECT_EQ(dec->getPCMFlag(z), enc->getPCMFlag(z));
                         if (compareQp)
                         {
                           EXPECT_EQ(dec->getQP(ch, z), enc->getQP(ch, z));
                         }
                       });
  EXPECT_GT(leaves, 0);
  enc->getSlice()->setTextType(CHANNEL_TYPE_LUMA);
  dec->getSlice()->setTextType(CHANNEL_TYPE_LUMA);
}

struct TreeCase
{
  const char* name;
  SceneOptions options;
  const char* luma;
  const char* chroma;     // I slices
  int qtSplitBins;        // expected quadtree split-flag bins of both trees (-1: not checked)
};

class TEncCuWriteTree : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(TEncCuWriteTree, ParserRebuildsTheWrittenTree)
{
  const TreeCase& c = GetParam();
  std::unique_ptr<CuNeighbourhood> enc = makePicture(c.options);
  TComDataCU* ctu = enc->ctu(0);
  TComSlice* slice = enc->slice();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  TreeBuilder(ctu).build(c.luma, 0, c.options.ctuSize);
  if (slice->isIntra())
  {
    slice->setTextType(CHANNEL_TYPE_CHROMA);
    TreeBuilder(ctu).build(c.chroma, 0, c.options.ctuSize);
    slice->setTextType(CHANNEL_TYPE_LUMA);
  }
  WriterSide w(*enc);
  w.cu.writeCtu(ctu);

  EXPECT_EQ(enc->pic.getCodedAreaInCTU(), int(c.options.ctuSize * c.options.ctuSize));
  if (c.qtSplitBins >= 0)
  {
    EXPECT_EQ(countBins(w.bins.bins, w, CTX_SPLIT_FLAG, 5), c.qtSplitBins) << w.bins.text();
  }
  std::unique_ptr<CuNeighbourhood> dec = parseBack(c.options, w.bins.bins);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, false);
  if (slice->isIntra())
  {
    expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_CHROMA, false);
  }
}

SceneOptions sized(int width, int height, SliceType type = I_SLICE, ChromaFormat format = CHROMA_400,
                   uint32_t maxBTSize = 0)
{
  SceneOptions o;
  o.width = width;
  o.height = height;
  o.sliceType = type;
  o.format = format;
  o.maxBTSize = maxBTSize;
  return o;
}

// Quadtree split flags: one per quadtree node inside the picture above the minimum QT
// size (8 for luma, 4 for the chroma tree).
INSTANTIATE_TEST_SUITE_P(
    Trees, TEncCuWriteTree,
    ::testing::Values(
        TreeCase{ "WholeCtu", sized(64, 64), "I", "I", 2 },
        TreeCase{ "QuadtreeAndBinary", sized(64, 64), "Q(Q(IIII)H(II)V(H(II)I)I)", "Q(Q(IIII)IIQ(IIII))", 22 },
        TreeCase{ "TripleSplits", sized(64, 64, I_SLICE, CHROMA_420), "Q(T(IIU(III))IU(IH(II)I)I)", "T(III)", 6 },
        // A CTU cut at the middle by the bottom edge: the horizontal halving is implied.
        TreeCase{ "BottomEdgeAtHalf", sized(64, 32), "H(V(II)X)", "H(IX)", 0 },
        // Cut at three quarters: the implied split is the horizontal triple split.
        TreeCase{ "BottomEdgeAtThreeQuarters", sized(64, 48), "T(IH(II)X)", "T(IIX)", 0 },
        TreeCase{ "RightEdgeAtQuarter", sized(16, 64), "U(IXX)", "U(IXX)", 0 },
        // With a maximum luma BT size of 32 the edge CTU must split by the quadtree first
        // (no flag); the lower quadrants are cut at their middle and halved implicitly.
        // The chroma tree, whose maximum BT size is 64, takes the triple split at once.
        TreeCase{ "BottomEdgeBelowMaxBtSize", sized(64, 48, I_SLICE, CHROMA_400, 32), "Q(IIH(IX)H(IX))", "T(IIX)", 2 },
        // Both edges: the CTU and the corner quadrant split by the quadtree without a
        // flag, the edge quadrants by implied binary splits.
        TreeCase{ "BothEdges", sized(48, 48), "Q(IV(IX)H(IX)Q(IXXX))", "Q(IV(IX)H(IX)Q(IXXX))", 4 },
        // P slice: after a vertical split of a quadtree node whose left half is split
        // horizontally, the right half may not take the horizontal binary split, so its
        // horizontal triple split codes no mode bin; after a horizontal split whose upper
        // half is split vertically, likewise for the lower half's vertical triple split.
        // A vertical split below the quadtree node restricts nothing.
        TreeCase{ "RestrictionsInPSlice", sized(64, 64, P_SLICE, CHROMA_420),
                  "Q(V(H(SS)T(SSS))H(V(SS)U(SSS))H(V(H(SS)H(SS))S)Q(SIIS))", "", 9 },
        // I slice: only a horizontal split repeated in the lower half is restricted.
        TreeCase{ "RestrictionsInISlice", sized(64, 64), "Q(H(H(II)T(III))V(H(II)H(II))H(V(II)V(II))I)", "I", 6 }),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// A PCM CU whose samples do not start at its z-order position: the right half of a
// vertical split starts at z-order 64 (1024 samples) but at coded area 2048.
TEST(TEncCuWrite, PcmSamplesComeFromTheAreaCodedBeforeTheCu)
{
  SceneOptions o;
  o.pcm = true;
  std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
  TComDataCU* ctu = enc->ctu(0);
  enc->slice()->setTextType(CHANNEL_TYPE_LUMA);
  TreeBuilder(ctu).build("V(IP)", 0, 64);
  enc->slice()->setTextType(CHANNEL_TYPE_CHROMA);
  TreeBuilder(ctu).build("I", 0, 64);
  enc->slice()->setTextType(CHANNEL_TYPE_LUMA);
  WriterSide w(*enc);
  w.cu.writeCtu(ctu);

  std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, false);
  const Pel* written = ctu->getPCMSample(COMPONENT_Y) + 32 * 64;
  const Pel* parsed = dec->ctu(0)->getPCMSample(COMPONENT_Y) + 32 * 64;
  EXPECT_EQ(std::vector<Pel>(parsed, parsed + 32 * 64), std::vector<Pel>(written, written + 32 * 64));
}

// Quantisation groups of 32 x 32: each starts from its own QP, coded once at its first
// residual; the parser rebuilds every CU's QP.
TEST(TEncCuWrite, EachQuantisationGroupCodesItsDeltaQpOnce)
{
  SceneOptions o;
  o.deltaQp = true;
  std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
  TComDataCU* ctu = enc->ctu(0);
  enc->slice()->setTextType(CHANNEL_TYPE_LUMA);
  TreeBuilder(ctu, { 34, 27, 31, 36 }).build("Q(RQ(RIII)H(RI)R)", 0, 64);
  enc->slice()->setTextType(CHANNEL_TYPE_CHROMA);
  TreeBuilder(ctu).build("I", 0, 64);
  enc->slice()->setTextType(CHANNEL_TYPE_LUMA);
  WriterSide w(*enc);
  w.cu.writeCtu(ctu);

  // One delta QP per group: its first bin is coded with context 0 of the set.
  EXPECT_EQ(countBins(w.bins.bins, w, CTX_DELTA_QP, 1), 4) << w.bins.text();
  std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, true);
}

// The CTU-level bins of an I slice: the reduced-resolution flag always; the CNN
// up-sampling flag only for a reduced CTU of an SPS with block-adaptive resolution.
struct ResolutionCase
{
  bool reduced;
  bool barcIntraLuma;
};

class TEncCuWriteResolution : public ::testing::TestWithParam<ResolutionCase>
{
};

TEST_P(TEncCuWriteResolution, CodesTheResolutionBinsTheParserReads)
{
  const ResolutionCase& c = GetParam();
  SceneOptions o;
  o.barcIntraLuma = c.barcIntraLuma;
  std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
  TComDataCU* ctu = enc->ctu(0);
  TComSlice* slice = enc->slice();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  if (c.reduced)
  {
    ctu->setupReducedResolutionCtu(&enc->pic);
    ctu->setReducedResolution(CHANNEL_TYPE_LUMA, true);
    TreeBuilder(ctu).build("Q(IIII)", 1, 32);
  }
  else
  {
    TreeBuilder(ctu).build("Q(IIII)", 0, 64);
  }
  slice->setTextType(CHANNEL_TYPE_CHROMA);
  TreeBuilder(ctu).build("I", 0, 64);
  slice->setTextType(CHANNEL_TYPE_LUMA);
  WriterSide w(*enc);
  w.cu.writeCtu(ctu);

  const std::string resolutionBin =
      "C" + std::to_string(w.context(CTX_CHANNEL_NEIGHBOUR_FLAG, 0)) + (c.reduced ? ":1" : ":0");
  const std::string cnnBin = "C" + std::to_string(w.context(CTX_CNN_UPSAMPLE_FLAG, 0)) + ":0";
  const std::string text = w.bins.text();
  EXPECT_EQ(text.rfind(resolutionBin, 0), 0u) << text;
  EXPECT_EQ(text.find(cnnBin) == resolutionBin.size() + 1, c.reduced && c.barcIntraLuma) << text;

  std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, false);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_CHROMA, false);
}

INSTANTIATE_TEST_SUITE_P(Ctus, TEncCuWriteResolution,
                         ::testing::Values(ResolutionCase{ false, false }, ResolutionCase{ false, true },
                                           ResolutionCase{ true, false }, ResolutionCase{ true, true }),
                         [](const ::testing::TestParamInfo<ResolutionCase>& info) {
                           return std::string(info.param.reduced ? "Reduced" : "Full") +
                                  (info.param.barcIntraLuma ? "WithBarc" : "WithoutBarc");
                         });

// P slices code no resolution bin; the terminating bin 0 ends every CTU but the last of
// its slice segment, whose end slice coding writes.
TEST(TEncCuWrite, TerminatingBinOnlyBeforeTheSegmentEnd)
{
  SceneOptions o = sized(128, 64, P_SLICE);
  std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
  for (uint32_t addr = 0; addr < 2; addr++)
  {
    TComDataCU* ctu = enc->ctu(addr);
    TreeBuilder(ctu).build("S", 0, 64);
    WriterSide w(*enc);
    w.cu.writeCtu(ctu);
    const std::vector<RecordedBin>& bins = w.bins.bins;
    ASSERT_FALSE(bins.empty());
    EXPECT_EQ(bins.front().kind, 'C');
    EXPECT_NE(bins.front().context, w.context(CTX_CHANNEL_NEIGHBOUR_FLAG, 0));
    const bool terminated = bins.back().kind == 'T';
    EXPECT_EQ(terminated, addr == 0) << w.bins.text();
    if (terminated)
    {
      EXPECT_EQ(bins.back().value, 0u);
    }
  }
}
}  // namespace
