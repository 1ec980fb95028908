// The CU encoder's CTU writer on hand-built decided CTUs: the bins it records are fed to
// the CU parser, which must ask for the same bins with the same contexts, consume them
// all and rebuild the same coding tree, modes, QPs and PCM samples. Each case also
// checks what its syntax must (or must not) contain: implied splits at picture edges,
// the split restrictions, triple splits, quantisation-group starts, the background flag,
// chroma QP adjustment groups, the CTU-level resolution bins and the terminating bin.
// Then the same on CTUs the CU decision made of real content, whose written bits must
// match what the decision counted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../TLibEncoder/CuTreeScene.h"
#include "TLibCommon/CuNeighbourhood.h"
#include "common/RecordingBinCoder.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComCodingTreeWalk.h"
#include "TLibDecoder/TDecCu.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/AdaptiveMaxBtSize.h"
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
  bool backgroundReference = false;  // SPS BBR; the slice's background QP is BACKGROUND_QP
  int chromaQpAdjDepth = -1;         // with 0 or more: CU chroma QP adjustment, two list entries
};

const int BACKGROUND_QP = 24;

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
    sps.setUseBBR(o.backgroundReference);
    if (o.chromaQpAdjDepth >= 0)
    {
      pps.setDiffCuChromaQpOffsetDepth(uint32_t(o.chromaQpAdjDepth));
      pps.setChromaQpOffsetListEntry(1, -2, 1);
      pps.setChromaQpOffsetListEntry(2, 3, -3);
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
  slice->setSliceBgQp(BACKGROUND_QP);
  slice->setUseChromaQpAdj(o.chromaQpAdjDepth >= 0);
  nb->startAll();
  return nb;
}

// Fills the decided coding tree of the slice's current channel into a CTU record from a
// description in coding order: Q (four quadtree parts), H / V (horizontal / vertical
// binary halves), T / U (horizontal / vertical triple split), leaves I (intra, no
// residual), R (intra with one luma coefficient, taking the next QP of the list), S
// (skip, merge candidate 0), P (PCM), C (intra with one Cb coefficient, taking the next
// chroma QP adjustment index of its list) and X (a part outside the picture). Leaves
// other than R take the QP of the last R (the slice QP before any), leaves other than C
// the chroma QP adjustment index 0.
class TreeBuilder
{
public:
  TreeBuilder(TComDataCU* ctu, std::vector<int> qps = {}, std::vector<int> chromaQpAdj = {})
    : m_ctu(ctu), m_qps(std::move(qps)), m_qp(SLICE_QP), m_chromaQpAdjs(std::move(chromaQpAdj))
  {
  }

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
    int chromaQpAdj = 0;
    if (kind == 'C')
    {
      EXPECT_FALSE(m_chromaQpAdjs.empty());
      chromaQpAdj = m_chromaQpAdjs.front();
      m_chromaQpAdjs.erase(m_chromaQpAdjs.begin());
    }
    fill(uint8_t(chromaQpAdj), cu->getChromaQpAdj());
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
    if (kind == 'C')
    {
      fill(1, cu->getCbf(COMPONENT_Cb));
      cu->getCoeff(COMPONENT_Cb)[m_codedArea >> (getComponentScaleX(COMPONENT_Cb, cu->getChromaFormat()) +
                                                 getComponentScaleY(COMPONENT_Cb, cu->getChromaFormat()))] = 1;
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
  std::vector<int> m_chromaQpAdjs;
  std::string m_text;
  size_t m_pos = 0;
  uint32_t m_codedArea = 0;
};

// The luma (or joint) tree and, in I slices, the chroma tree of CTU ctu from their
// descriptions; the luma tree of a reduced-resolution CTU starts at depth 1.
void buildTrees(TComDataCU* ctu, const std::string& luma, const std::string& chroma, std::vector<int> qps = {})
{
  TComSlice* slice = ctu->getSlice();
  const uint32_t size = slice->getSPS()->getCTUSize();
  const bool reduced = ctu->isReducedResolution(CHANNEL_TYPE_LUMA);
  slice->setTextType(CHANNEL_TYPE_LUMA);
  TreeBuilder(ctu, std::move(qps)).build(luma, reduced ? 1 : 0, reduced ? size / 2 : size);
  if (slice->isIntra())
  {
    slice->setTextType(CHANNEL_TYPE_CHROMA);
    TreeBuilder(ctu).build(chroma, 0, size);
    slice->setTextType(CHANNEL_TYPE_LUMA);
  }
}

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
  buildTrees(ctu, c.luma, c.chroma);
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
  buildTrees(ctu, "V(IP)", "I");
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
  buildTrees(ctu, "Q(RQ(RIII)H(RI)R)", "I", { 34, 27, 31, 36 });
  WriterSide w(*enc);
  w.cu.writeCtu(ctu);

  // One delta QP per group: its first bin is coded with context 0 of the set.
  EXPECT_EQ(countBins(w.bins.bins, w, CTX_DELTA_QP, 1), 4) << w.bins.text();
  std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
  expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, true);
}

// With the background reference, every CTU of a P slice starts with its background
// flag, and a quantisation group codes no delta QP: the parser takes the slice's
// background QP for a flagged CTU and the slice QP otherwise.
TEST(TEncCuWrite, BackgroundFlagOpensTheCtuAndReplacesTheDeltaQp)
{
  for (uint8_t flag : { 0, 1 })
  {
    SCOPED_TRACE(int(flag));
    SceneOptions o = sized(64, 64, P_SLICE, CHROMA_420);
    o.deltaQp = true;
    o.backgroundReference = true;
    std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
    TComDataCU* ctu = enc->ctu(0);
    ctu->setInterSliceFlag(flag);
    const int qp = flag ? BACKGROUND_QP : SLICE_QP;
    buildTrees(ctu, "Q(RRV(RR)R)", "", { qp, qp, qp, qp, qp });
    WriterSide w(*enc);
    w.cu.writeCtu(ctu);

    ASSERT_FALSE(w.bins.bins.empty());
    EXPECT_EQ(w.bins.bins.front().kind, 'C');
    EXPECT_EQ(w.bins.bins.front().context, w.context(CTX_INTER_SLICE_FLAG, 0));
    EXPECT_EQ(w.bins.bins.front().value, flag);
    EXPECT_EQ(countBins(w.bins.bins, w, CTX_INTER_SLICE_FLAG, 1), 1);
    EXPECT_EQ(countBins(w.bins.bins, w, CTX_DELTA_QP, 1), 0) << w.bins.text();
    std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
    EXPECT_EQ(dec->ctu(0)->getInterSliceFlag(), flag);
    expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, true);
  }
}

// CU chroma QP adjustment: a group starts at the CTU, at every quadtree node of the PPS
// depth and at every CU of that depth or above (so each binary or triple part of a node
// at the depth); its first CU with a chroma residual codes the index (a flag, then the
// rest of the index for a list of two), the later CUs of the group take it, and CUs
// before it keep index 0. The parser rebuilds every CU's index.
TEST(TEncCuWrite, ChromaQpAdjustmentIsCodedOncePerGroup)
{
  struct Case
  {
    const char* name;
    int depth;
    const char* tree;
    std::vector<int> indices;  // of the C leaves, in coding order
    int flagBins;
  };
  const Case cases[] = {
    { "a group per 32 x 32 quadrant", 1, "Q(CCCC)", { 1, 0, 2, 1 }, 4 },
    { "one group for the CTU", 0, "Q(ICV(CC)C)", { 2, 2, 2, 2 }, 1 },
    { "binary parts at the group depth", 1, "Q(V(IC)H(CC)CI)", { 2, 1, 0, 1 }, 4 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SceneOptions o = sized(64, 64, P_SLICE, CHROMA_420);
    o.chromaQpAdjDepth = c.depth;
    std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
    TComDataCU* ctu = enc->ctu(0);
    TreeBuilder(ctu, {}, c.indices).build(c.tree, 0, 64);
    WriterSide w(*enc);
    w.cu.writeCtu(ctu);

    EXPECT_EQ(countBins(w.bins.bins, w, CTX_CHROMA_QP_ADJ_FLAG, 1), c.flagBins) << w.bins.text();
    std::unique_ptr<CuNeighbourhood> dec = parseBack(o, w.bins.bins);
    expectSameTree(ctu, dec->ctu(0), CHANNEL_TYPE_LUMA, false);
    walkCodingTreeLeaves(ctu, 0, 0, 64, 64, [&](uint32_t z, uint32_t, uint32_t) {
      EXPECT_EQ(dec->ctu(0)->getChromaQpAdj(z), ctu->getChromaQpAdj(z)) << "leaf at " << z;
    });
  }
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
  if (c.reduced)
  {
    ctu->setupReducedResolutionCtu(&enc->pic);
    ctu->setReducedResolution(CHANNEL_TYPE_LUMA, true);
  }
  buildTrees(ctu, "Q(IIII)", "I");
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
// its slice segment, whose end slice coding writes. Every CU written in a P slice counts
// into the block-size statistics of the slice's hierarchy depth.
TEST(TEncCuWrite, TerminatingBinOnlyBeforeTheSegmentEnd)
{
  SceneOptions o = sized(128, 64, P_SLICE);
  std::unique_ptr<CuNeighbourhood> enc = makePicture(o);
  enc->slice()->setHierarchyDepth(2);
  AdaptiveMaxBtSize& stats = AdaptiveMaxBtSize::instance();
  stats.reset();
  for (uint32_t addr = 0; addr < 2; addr++)
  {
    TComDataCU* ctu = enc->ctu(addr);
    TreeBuilder(ctu).build(addr == 0 ? "S" : "Q(SSSS)", 0, 64);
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
  EXPECT_EQ(stats.getCuCount(2), 5);
  EXPECT_EQ(stats.getAreaSum(2), 2u * 64 * 64);
  EXPECT_EQ(stats.getCuCount(0), 0);
  stats.reset();
}

// ---- CTUs decided on real content ----

struct DecidedCase
{
  const char* name;
  int width, height;
  ChromaFormat format;
  int bitDepth;
  bool pcm;
  SliceType sliceType = I_SLICE;
  double bitTolerance = 0.03;  // of the decided bits
};

class TEncCuWriteDecided : public ::testing::TestWithParam<DecidedCase>
{
};

// Decides every CTU of a picture, writes it as the slice's decision pass does (right
// after its decision, one coder for the slice) and parses the whole slice back. A P
// picture refers to a picture holding its original moved by (3, 1) samples.
TEST_P(TEncCuWriteDecided, ParserRebuildsEveryDecidedCtu)
{
  const DecidedCase& c = GetParam();
  cutreetest::SceneOptions o;
  o.width = c.width;
  o.height = c.height;
  o.format = c.format;
  o.bitDepth = c.bitDepth;
  o.sliceType = c.sliceType;
  o.configure = [&c](TEncTop& top) {
    top.setUsePCM(c.pcm);
    top.setPCMLog2MinSize(3);
    top.setPCMLog2MaxSize(5);
    top.setPCMBitDepth(CHANNEL_TYPE_LUMA, c.bitDepth);
    top.setPCMBitDepth(CHANNEL_TYPE_CHROMA, c.bitDepth);
  };
  cutreetest::CuTreeScene scene(o);
  TComSlice* slice = scene.slice;
  slice->setSliceSegmentCurEndCtuTsAddr(scene.numCtus());
  TComPic ref;
  const bool inter = c.sliceType != I_SLICE;
  if (inter)
  {
    ref.create(*scene.top.getSPS(), *scene.top.getPPS(), nullptr, nullptr);
    ref.getSlice(0)->setPOC(0);
    const SampleGen texture = cutreetest::sceneTexture(c.bitDepth, o.seed);
    fillPicture(ref.getPicYuvRec(), [&](ComponentID comp, int x, int y) { return texture(comp, x + 3, y + 1); });
    for (uint32_t addr = 0; addr < ref.getNumberOfCtusInFrame(); addr++)
    {
      ref.getCtu(addr)->startCtu(&ref, addr);
    }
    slice->setPOC(1);
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    slice->setRefPic(&ref, REF_PIC_LIST_0, 0);
    slice->setRefPOC(0, REF_PIC_LIST_0, 0);
    slice->setEnableTMVPFlag(false);
    slice->setMaxNumMergeCand(5);
    scene.top.getSliceEncoder()->setupSearchRange(slice);
  }

  RecordingBinEncoder recorder;
  TEncSbac writer;
  writer.init(&recorder);
  writer.initSliceContexts(slice);
  uint64_t decidedBits = 0;
  uint64_t writtenBits = 0;
  std::vector<size_t> ctuEnds;
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    TComDataCU* ctu = scene.decide(addr);
    decidedBits += ctu->getTotalBits();
    // The CTU's bits on the CTU's RD coder, which holds the state the CTU started from.
    TEncSbac* counter = scene.ctuRdCoder();
    scene.top.getEntropyCoder()->setEntropyCoder(counter);
    counter->resetBitCount();
    scene.cu.writeCtu(ctu);
    writtenBits += counter->getWrittenBitCount();
    scene.top.getEntropyCoder()->setEntropyCoder(&writer);
    scene.cu.writeCtu(ctu);
    ctuEnds.push_back(recorder.bins.size());
    // The next CTU starts from the state after this one.
    counter->loadContexts(&writer);
  }
  // The writer's count differs from the decision's by the bins the decision leaves out
  // (CTU flags, terminating bins) and by the decision rounding every coded part (a CU, a
  // split) up to whole bits: on these small pictures with many CUs that is 2 to 4 %.
  EXPECT_NEAR(double(writtenBits), double(decidedBits), c.bitTolerance * double(decidedBits));

  // The parser, fed the bins and the segment's final terminating 1.
  TComPic dec;
  dec.create(*scene.top.getSPS(), *scene.top.getPPS(), nullptr, nullptr);
  TComSlice* decSlice = dec.getSlice(0);
  decSlice->setSliceType(c.sliceType);
  if (inter)
  {
    decSlice->setPOC(1);
    decSlice->setNumRefIdx(REF_PIC_LIST_0, 1);
    decSlice->setRefPic(&ref, REF_PIC_LIST_0, 0);
    decSlice->setRefPOC(0, REF_PIC_LIST_0, 0);
    decSlice->setEnableTMVPFlag(false);
    decSlice->setMaxNumMergeCand(5);
  }
  decSlice->setSliceQp(slice->getSliceQp());
  decSlice->setMaxBTSize(slice->getMaxBTSize());
  decSlice->setSliceSegmentCurEndCtuTsAddr(scene.numCtus());
  decSlice->deriveBoundaryHalvings();
  std::vector<RecordedBin> script = recorder.bins;
  script.push_back({ 'T', 1, -1 });
  ScriptedBinDecoder bins(script);
  TDecSbac parser;
  parser.init(&bins);
  TComInputBitstream empty;
  parser.setInputBitstream(&empty);
  parser.initSliceContexts(decSlice);
  TDecEntropy entropy;
  entropy.setEntropyDecoder(&parser);
  TDecCu cu;
  cu.init(&entropy, nullptr, nullptr);
  cu.create(uint8_t(log2Of(o.ctuSize) - 2), o.ctuSize, o.ctuSize, o.format);
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    SCOPED_TRACE("CTU " + std::to_string(addr));
    TComDataCU* ctu = dec.getCtu(addr);
    ctu->startCtu(&dec, addr);
    bool last = false;
    cu.parseCtuSyntax(ctu, last);
    EXPECT_EQ(last, addr + 1 == scene.numCtus());
    EXPECT_FALSE(entropy.hasDecodingError());
    expectSameTree(scene.pic->getCtu(addr), ctu, CHANNEL_TYPE_LUMA, true);
    if (!inter)
    {
      expectSameTree(scene.pic->getCtu(addr), ctu, CHANNEL_TYPE_CHROMA, true);
    }
  }
  EXPECT_TRUE(bins.allConsumed());
  EXPECT_FALSE(bins.overrun);
  script.pop_back();
  EXPECT_EQ(describe(bins.requests), describe(script) + " T:1");
  dec.destroy();
  if (inter)
  {
    ref.destroy();
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TEncCuWriteDecided,
                         ::testing::Values(DecidedCase{ "Crop72x40", 72, 40, CHROMA_420, 8, false },
                                           DecidedCase{ "Gray64x64", 64, 64, CHROMA_400, 8, false },
                                           DecidedCase{ "TenBit444", 64, 64, CHROMA_444, 10, false },
                                           DecidedCase{ "WithPcm", 64, 64, CHROMA_420, 8, true },
                                           DecidedCase{ "PPicture", 64, 64, CHROMA_420, 8, false, P_SLICE, 0.05 },
                                           DecidedCase{ "PCrop72x40", 72, 40, CHROMA_420, 8, false, P_SLICE, 0.05 }),
                         [](const ::testing::TestParamInfo<DecidedCase>& info) {
                           return std::string(info.param.name);
                         });
}  // namespace
