// The slice decision and writing passes on real content: an I picture cut from the tree
// clip, coded by the encoder library in slices of CTU counts, bytes and tiles, in
// dependent segments and with wavefronts, decodes in VexDecoder to the encoder's
// reconstruction with a matching picture hash; byte-limited slices and segments stay
// within their limit unless they hold a single CTU, and each segment has one entry point
// per substream after its first.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <list>
#include <string>
#include <vector>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/AnnexBwrite.h"
#include "VexDecRun.h"
#include "VexEncTopProbe.h"
#include "VexRoundTrip.h"
#include "common/TestSupport.h"

namespace
{
// Six 64 x 64 CTUs, three per row, the right column and the bottom row cut by the edges.
const roundtrip::ClipFormat WINDOW = { 136, 72, 420, 8 };
const int WIDTH = WINDOW.width;
const int HEIGHT = WINDOW.height;

// The first frame of the window, 8-bit 4:2:0.
std::string croppedFrame()
{
  return dectest::readWholeFile(roundtrip::testClip(WINDOW)).substr(0, roundtrip::frameBytes(WINDOW));
}

void fillPicture(TComPicYuv& pic, const std::string& samples)
{
  size_t i = 0;
  for (int c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    Pel* row = pic.getPlaneOrigin(comp);
    for (int y = 0; y < pic.getHeight(comp); y++, row += pic.getStride(comp))
    {
      for (int x = 0; x < pic.getWidth(comp); x++)
      {
        row[x] = Pel(uint8_t(samples[i++]));
      }
    }
  }
}

std::string pictureBytes(const TComPicYuv& pic)
{
  std::string bytes;
  for (int c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    const Pel* row = pic.getPlaneOrigin(comp);
    for (int y = 0; y < pic.getHeight(comp); y++, row += pic.getStride(comp))
    {
      for (int x = 0; x < pic.getWidth(comp); x++)
      {
        bytes.push_back(char(uint8_t(row[x])));
      }
    }
  }
  return bytes;
}

struct SliceExtent
{
  uint32_t start, end, bits;
  uint32_t entryPoints;
};

struct CodedPicture
{
  std::string stream;
  std::string reconstruction;
  std::vector<SliceExtent> slices;  // one per slice segment
};

// Codes the crop as one IDR picture with the options given after the base ones.
CodedPicture encode(const std::vector<std::string>& options)
{
  const std::string input = vextest::tempPath("slice-passes-input.yuv");
  dectest::writeWholeFile(input, croppedFrame());
  std::vector<std::string> args = { "-i", input, "--SourceWidth=" + std::to_string(WIDTH),
                                    "--SourceHeight=" + std::to_string(HEIGHT), "-f", "1", "--CTUSize=64",
                                    "--QP=32", "--Profile=none", "--CNNLoopFilterFlag=0", "--BarcIntraLuma=0", "--RRCNS=0",
                                    "--MaxBTDepth=1", "--MaxBTDepthISliceL=1", "--MaxBTDepthISliceC=1" };
  args.insert(args.end(), options.begin(), options.end());

  CodedPicture coded;
  cfgtest::ProbeTop top;
  EXPECT_TRUE(top.configure(args));
  top.startEncoder();

  TEncTop& encoder = top.encoderTop();
  TComPicYuv org;
  org.create(WIDTH, HEIGHT, CHROMA_420, 64, 64, 4, true);
  fillPicture(org, croppedFrame());
  TComPicYuv* recon = new TComPicYuv();
  recon->create(WIDTH, HEIGHT, CHROMA_420, 64, 64, 4, true);
  std::list<TComPicYuv*> recList = { recon };
  std::list<AccessUnitList> accessUnits;
  int numEncoded = 0;
  testing::internal::CaptureStdout();
  encoder.encodeFrame(true, &org, &org, IPCOLOURSPACE_UNCHANGED, recList, accessUnits, numEncoded,
                      top.statistics());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(numEncoded, 1);

  std::ostringstream stream;
  for (const AccessUnitList& au : accessUnits)
  {
    writeByteStreamUnits(stream, au);
  }
  coded.stream = stream.str();
  coded.reconstruction = pictureBytes(*recon);
  const TComPic* pic = encoder.getListPic()->front();
  for (uint32_t s = 0; s < pic->getNumAllocatedSlice(); s++)
  {
    const TComSlice* slice = pic->getSlice(s);
    coded.slices.push_back({ slice->getSliceSegmentCurStartCtuTsAddr(), slice->getSliceSegmentCurEndCtuTsAddr(),
                             slice->getSliceSegmentBits(), slice->getNumberOfSubstreamSizes() });
  }

  // The access units delete their NAL units with the list.
  recon->destroy();
  delete recon;
  org.destroy();
  encoder.deletePictureBuffers();
  top.releaseCodingResources();
  return coded;
}

TEST(SlicePassesRoundTrip, SliceStructuresDecodeToTheReconstruction)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::pair<uint32_t, uint32_t>> segments;  // expected [start, end); empty: not fixed
    uint32_t byteLimit;                                    // of the segments; 0: none
    std::vector<uint32_t> entryPoints;                     // per segment; empty: not fixed
  };
  const Case cases[] = {
    // One tile and no wavefronts: one substream, no entry points.
    { "one slice", {}, { { 0, 6 } }, 0, { 0 } },
    { "slices of four CTUs", { "--SliceMode=1", "--SliceArgument=4" }, { { 0, 4 }, { 4, 6 } }, 0, { 0, 0 } },
    { "slices of 100 bytes", { "--SliceMode=2", "--SliceArgument=100" }, {}, 100, {} },
    { "segments of 100 bytes", { "--SliceSegmentMode=2", "--SliceSegmentArgument=100" }, {}, 100, {} },
    { "segments of two CTUs in slices of five",
      { "--SliceMode=1", "--SliceArgument=5", "--SliceSegmentMode=1", "--SliceSegmentArgument=2" },
      { { 0, 2 }, { 2, 4 }, { 4, 5 }, { 5, 6 } },
      0,
      { 0, 0, 0, 0 } },
    // Uniform columns of 1 and 2 CTUs: tiles of 1 x 2 and 2 x 2 CTUs, one slice each.
    { "a slice per tile",
      { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--SliceMode=3", "--SliceArgument=1" },
      { { 0, 2 }, { 2, 6 } },
      0,
      { 0, 0 } },
    // The same tiles in one slice: one entry point, to the second tile.
    { "two tiles in one slice", { "--NumTileColumnsMinus1=1", "--TileUniformSpacing" }, { { 0, 6 } }, 0, { 1 } },
    // Dependent segments of one CTU over the tile edge and the rows of both tiles.
    { "segments of one CTU over tiles",
      { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--SliceSegmentMode=1", "--SliceSegmentArgument=1" },
      { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 } },
      0,
      { 0, 0, 0, 0, 0, 0 } },
    // A slice starting at a row start runs on into the next row (one entry point there);
    // one starting inside a row ends with it.
    { "wavefronts", { "--WaveFrontSynchro=1", "--SliceMode=1", "--SliceArgument=4" }, { { 0, 4 }, { 4, 6 } }, 0,
      { 1, 0 } },
    { "wavefront slices of two", { "--WaveFrontSynchro=1", "--SliceMode=1", "--SliceArgument=2" },
      { { 0, 2 }, { 2, 3 }, { 3, 5 }, { 5, 6 } }, 0, { 0, 0, 0, 0 } },
    { "wavefronts in one slice", { "--WaveFrontSynchro=1" }, { { 0, 6 } }, 0, { 1 } },
    // Dependent segments at row starts take the wavefront store of the row above.
    { "wavefront segments of three",
      { "--WaveFrontSynchro=1", "--SliceSegmentMode=1", "--SliceSegmentArgument=3" },
      { { 0, 3 }, { 3, 6 } },
      0,
      { 0, 0 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const CodedPicture coded = encode(c.options);
    ASSERT_FALSE(coded.slices.empty());

    // The segments cover the picture in order.
    uint32_t next = 0;
    for (const SliceExtent& s : coded.slices)
    {
      EXPECT_EQ(s.start, next);
      EXPECT_GT(s.end, s.start);
      next = s.end;
      if (c.byteLimit > 0 && s.end - s.start > 1)
      {
        EXPECT_LE(s.bits, 8 * c.byteLimit) << "segment " << s.start << ".." << s.end;
      }
    }
    EXPECT_EQ(next, 6u);
    if (!c.segments.empty())
    {
      ASSERT_EQ(coded.slices.size(), c.segments.size());
      for (size_t i = 0; i < c.segments.size(); i++)
      {
        EXPECT_EQ(coded.slices[i].start, c.segments[i].first) << i;
        EXPECT_EQ(coded.slices[i].end, c.segments[i].second) << i;
      }
    }
    if (!c.entryPoints.empty())
    {
      ASSERT_EQ(coded.slices.size(), c.entryPoints.size());
      for (size_t i = 0; i < c.entryPoints.size(); i++)
      {
        EXPECT_EQ(coded.slices[i].entryPoints, c.entryPoints[i]) << "segment " << i;
      }
    }
    if (c.byteLimit > 0)
    {
      // The limit splits the picture: some segment ends before the CTU that overflowed.
      EXPECT_GT(coded.slices.size(), 1u);
    }

    const std::string bitstream = vextest::tempPath("slice-passes.bin");
    const std::string decoded = vextest::tempPath("slice-passes-decoded.yuv");
    dectest::writeWholeFile(bitstream, coded.stream);
    const dectest::ProgramOutcome outcome = dectest::runDecoderProgram({ "-b", bitstream, "-o", decoded });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("(OK)"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("(***ERROR***)"), std::string::npos) << outcome.out;
    EXPECT_TRUE(dectest::readWholeFile(decoded) == coded.reconstruction) << "decoded picture differs";
  }
}
}  // namespace
