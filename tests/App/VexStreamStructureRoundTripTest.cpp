// The round-trip matrix of the stream structures: the real VexEncoder codes a few frames
// of a small window of the shipped clip (sizes that are not CTU multiples) in several
// slices, slice segments, tiles or wavefront substreams, with the loop filters kept
// inside slices and tiles, as field pairs, or with weighted prediction on a fade; the
// real VexDecoder must then give back the encoder's reconstruction byte for byte with
// every picture hash "(OK)", and each picture must come in the expected number of slice
// NAL units. Field rows run over several GOPs and check that each decoded frame is the
// input frame it was read from; the fade rows check that slices carry non-neutral
// weights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "NalSpans.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "VexDecodeInProcess.h"
#include "VexRoundTrip.h"

namespace
{
using roundtrip::ClipFormat;

// 3 x 2 CTUs of 64, the right column 8 samples wide and the bottom row 8 high.
const ClipFormat CROP_136 = { 136, 72, 420, 8 };
// 4 x 2 CTUs of 64.
const ClipFormat CROP_200 = { 200, 120, 420, 8 };

// Tools that cost time and do not touch the stream structures stay off.
const std::vector<std::string> LEAN = { "--ATMVP=0", "--OBMC=0", "--FRUC=0", "--AFFINE=0", "--MRGCOMPLEX=0",
                                        "--NSST=0", "--KLT=0", "--EMT=0", "--EMTFAST=0", "--BIO=0",
                                        "--DMVR=0", "--ALF=0", "--RRCNS=0", "--BBR=0" };

// Marks the rows whose input is the synthetic fade instead of the clip window.
const char* const FADE = "fade";

struct StructureRow
{
  const char* name;
  const char* cfg;
  ClipFormat clip;
  int frames;                        // input frames; field rows code two pictures per frame
  std::vector<std::string> options;  // after FAST and LEAN
  int slicesPerPicture;              // slice segment NAL units of each picture; 0: not fixed
  bool fields = false;
  const char* input = nullptr;       // FADE for the synthetic fade
  const char* skip = nullptr;        // why the row cannot pass yet
  int firstInputFrame = 0;           // field rows: the input frame of the first coded frame
  int inputFrameStep = 1;            // and the input frames from one coded frame to the next
};

// A field row over frames frames of the clip window; the options follow the field and
// picture-timing settings.
StructureRow fieldRow(const char* name, const char* cfg, int frames, std::vector<std::string> options,
                      int firstInputFrame = 0, int inputFrameStep = 1)
{
  StructureRow row{ name, cfg, CROP_136, frames, std::move(options), 1, true };
  row.firstInputFrame = firstInputFrame;
  row.inputFrameStep = inputFrameStep;
  return row;
}

void PrintTo(const StructureRow& row, std::ostream* os) { *os << row.name; }

std::string rowName(const ::testing::TestParamInfo<StructureRow>& info) { return info.param.name; }

// The clip window of format f with every frame n darker than the one before, luma by
// 12 % of its value and chroma towards grey by the same factor: a fade that weighted
// prediction follows with non-neutral weights.
std::string fadeClip(const ClipFormat& f)
{
  const std::string window = dectest::readWholeFile(roundtrip::testClip(f));
  const size_t frameBytes = roundtrip::frameBytes(f);
  const size_t lumaBytes = size_t(f.width) * f.height;
  std::string out = window;
  for (size_t n = 0; (n + 1) * frameBytes <= out.size(); n++)
  {
    const double gain = 1.0 - 0.12 * double(n);
    for (size_t i = 0; i < frameBytes; i++)
    {
      const int sample = uint8_t(out[n * frameBytes + i]);
      const int faded = i < lumaBytes ? int(sample * gain + 0.5) : int(128 + (sample - 128) * gain + 0.5);
      out[n * frameBytes + i] = char(std::min(255, std::max(0, faded)));
    }
  }
  const std::string path = vextest::tempPath("structure-fade-" + std::to_string(f.width) + "x" +
                                             std::to_string(f.height) + ".yuv");
  dectest::writeWholeFile(path, out);
  return path;
}

// Slice segment NAL units (types 0..31) of a stream.
size_t countSliceUnits(const std::string& stream)
{
  size_t count = 0;
  for (const vextest::NalSpan& unit : vextest::splitNalUnits(stream))
  {
    const int type = vextest::nalType(stream, unit);
    count += type >= 0 && type < 32;
  }
  return count;
}

// Luma PSNR of frame k of a against frame n of b (both of format f).
double lumaPsnr(const std::string& a, size_t k, const std::string& b, size_t n, const ClipFormat& f)
{
  const size_t frame = roundtrip::frameBytes(f);
  const size_t luma = size_t(f.width) * f.height;
  double sse = 0;
  for (size_t i = 0; i < luma; i++)
  {
    const double d = double(uint8_t(a[k * frame + i])) - double(uint8_t(b[n * frame + i]));
    sse += d * d;
  }
  return sse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(luma) / sse);
}

// The decoder top that counts the slices of the finished pictures whose weight table
// gives some active reference a weight or offset other than the default.
class WeightedSliceCounter : public dectest::FinishedPictureVisitor
{
public:
  int weightedSlices = 0;

protected:
  void visitPicture(TComPic& pic) override
  {
    for (uint32_t s = 0; s < pic.getNumAllocatedSlice(); s++)
    {
      const TComSlice* slice = pic.getSlice(s);
      bool weighted = false;
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        for (int r = 0; r < slice->getNumRefIdx(RefPicList(l)); r++)
        {
          const WeightedPredictionParams* wp = slice->getWeightParams(RefPicList(l), r);
          for (int c = 0; c < MAX_NUM_COMPONENT; c++)
          {
            weighted |= wp[c].bPresentFlag &&
                        (wp[c].iWeight != (1 << wp[c].uiLog2WeightDenom) || wp[c].iOffset != 0);
          }
        }
      }
      weightedSlices += weighted;
    }
  }
};

// Field coding decodes as interleaved frames only with the picture-timing SEI, which
// needs the VUI frame-field information and a bit rate for its HRD.
const std::vector<std::string> FIELD_TIMING = { "--FieldCoding=1", "--SEIPictureTiming=1",
                                                "--VuiParametersPresent=1", "--FrameFieldInfoPresentFlag=1",
                                                "--TargetBitrate=200000" };

std::vector<std::string> rowOptions(const StructureRow& row)
{
  std::vector<std::string> options = roundtrip::FAST;
  options.insert(options.end(), LEAN.begin(), LEAN.end());
  if (row.fields)
  {
    options.insert(options.end(), FIELD_TIMING.begin(), FIELD_TIMING.end());
  }
  options.insert(options.end(), row.options.begin(), row.options.end());
  return options;
}

class VexStreamStructureRoundTrip : public ::testing::TestWithParam<StructureRow>
{
};

TEST_P(VexStreamStructureRoundTrip, DecodedVideoEqualsTheReconstructionWithEveryHashOk)
{
  const StructureRow& row = GetParam();
  if (row.skip != nullptr)
  {
    GTEST_SKIP() << row.skip;
  }
  const std::string input = row.input == FADE ? fadeClip(row.clip) : roundtrip::testClip(row.clip);
  const roundtrip::EncoderRun run = roundtrip::encodeFile(row.name, row.cfg, input, row.clip, row.frames, rowOptions(row));
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  ASSERT_EQ(run.recon.size(), size_t(row.frames) * roundtrip::frameBytes(row.clip));
  const size_t pictures = size_t(row.frames) * (row.fields ? 2 : 1);
  if (row.fields)
  {
    EXPECT_NE(run.encoder.out.find("SUMMARY INTERLACED"), std::string::npos) << run.encoder.out;
    EXPECT_EQ(roundtrip::countOf(run.encoder.out, "Interlaced frame "), size_t(row.frames)) << run.encoder.out;
    // Each reconstructed frame holds the two fields of its own input frame: input read
    // half a frame off (skipped by the field size) gives about 15 dB here.
    const std::string source = dectest::readWholeFile(input);
    for (int k = 0; k < row.frames; k++)
    {
      const size_t n = size_t(row.firstInputFrame + k * row.inputFrameStep);
      EXPECT_GT(lumaPsnr(run.recon, size_t(k), source, n, row.clip), 22.0) << "frame " << k << " from input frame " << n;
    }
  }

  const roundtrip::DecoderRun dec =
    roundtrip::decode(run.streamPath, vextest::tempPath(std::string(row.name) + "-dec.yuv"));
  EXPECT_EQ(dec.decoder.exitCode, 0) << dec.decoder.out << dec.decoder.err;
  EXPECT_TRUE(dec.output == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(dec.okCount, pictures) << dec.decoder.out;
  EXPECT_EQ(dec.decoder.out.find("ERROR"), std::string::npos) << dec.decoder.out;
  if (row.slicesPerPicture > 0)
  {
    EXPECT_EQ(countSliceUnits(run.stream), pictures * size_t(row.slicesPerPicture));
  }
  else
  {
    EXPECT_GT(countSliceUnits(run.stream), pictures) << "the picture was not cut";
  }
  if (row.input == FADE)
  {
    WeightedSliceCounter counter;
    const dectest::InProcessDecode again = dectest::decodeInProcess({ "-b", run.streamPath }, counter);
    EXPECT_TRUE(again.ok) << again.out;
    EXPECT_EQ(counter.numVisitedPictures(), pictures);
    EXPECT_GT(counter.weightedSlices, 0) << "no slice of the fade carries a non-neutral weight";
  }
}

const char* const RA = "encoder_randomaccess.cfg";
const char* const LD = "encoder_lowdelay.cfg";

INSTANTIATE_TEST_SUITE_P(
  Structures, VexStreamStructureRoundTrip,
  ::testing::Values(
    StructureRow{ "SlicesOfThreeCtus", RA, CROP_136, 2, { "--SliceMode=1", "--SliceArgument=3" }, 2 },
    StructureRow{ "SlicesOf200Bytes", RA, CROP_136, 2, { "--SliceMode=2", "--SliceArgument=200", "--QP=27" }, 0 },
    // Uniform columns of 1 and 2 CTUs, a slice each.
    StructureRow{ "SlicePerTile", RA, CROP_136, 2,
                  { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--SliceMode=3", "--SliceArgument=1" }, 2 },
    // Slices of 4 CTUs (4 and 2) in segments of 2: 2 + 1 segments.
    StructureRow{ "SegmentsOfTwoCtusInSlices", RA, CROP_136, 2,
                  { "--SliceMode=1", "--SliceArgument=4", "--SliceSegmentMode=1", "--SliceSegmentArgument=2" }, 3 },
    StructureRow{ "SegmentsOf100BytesInSlices", RA, CROP_136, 2,
                  { "--SliceMode=1", "--SliceArgument=4", "--SliceSegmentMode=2", "--SliceSegmentArgument=100",
                    "--QP=27" },
                  0 },
    StructureRow{ "TilesTwoByTwoUniform", RA, CROP_136, 2,
                  { "--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1", "--TileUniformSpacing" }, 1 },
    // Columns of 1, 2 and 1 CTUs, rows of 1 and 1.
    StructureRow{ "TilesThreeByTwoExplicit", LD, CROP_200, 2,
                  { "--NumTileColumnsMinus1=2", "--NumTileRowsMinus1=1", "--TileUniformSpacing=0",
                    "--TileColumnWidthArray=1 2", "--TileRowHeightArray=1" },
                  1 },
    StructureRow{ "Wavefronts", RA, CROP_136, 2, { "--WaveFrontSynchro=1" }, 1 },
    // Slices of 3 CTUs in rows of 4: one starting inside a row ends with it (0-3, 3-4, 4-7, 7-8).
    StructureRow{ "WavefrontsInSlices", LD, CROP_200, 2, { "--WaveFrontSynchro=1", "--SliceMode=1", "--SliceArgument=3" },
                  4 },
    // Tiles and wavefronts together only in the high-throughput intra profile.
    StructureRow{ "WavefrontsWithTilesAndSlices", "encoder_intra.cfg", CROP_200, 2,
                  { "--Profile=high-throughput-RExt", "--IntraConstraintFlag=1", "--WaveFrontSynchro=1", "--NumTileColumnsMinus1=1",
                    "--TileUniformSpacing", "--SliceMode=3", "--SliceArgument=1" },
                  2, false, nullptr,
                  "tiles with wavefronts need the high-throughput intra profile, whose intra constraint flag the "
                  "configuration checks refuse for configurations with GOP lines (every shipped one has them)" },
    StructureRow{ "LoopFiltersInsideSlicesAndTiles", RA, CROP_136, 2,
                  { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--SliceMode=1", "--SliceArgument=2",
                    "--LFCrossSliceBoundaryFlag=0", "--LFCrossTileBoundaryFlag=0", "--SAO=1" },
                  3 },
    // The first two fields are coded alone, then GOPs of fields; "EfficientFieldIRAPEnabled"
    // is on by default. Low delay: POCs 2..5 in one GOP of 4, read from input frames 1..3.
    fieldRow("FieldsTopFirstLowDelay", LD, 3, { "--TopFieldFirst=1", "--EfficientFieldIRAPEnabled=0", "--FrameSkip=1" },
             1),
    // POC 5 is a CRA field coded before its partner POC 4; input frames 0, 2 and 4 (the
    // frame count is divided by the subsample ratio).
    fieldRow("FieldsBottomFirstLowDelayEfficientIrap", LD, 3,
             { "--TopFieldFirst=0", "--IntraPeriod=4", "--DecodingRefreshType=1", "--TemporalSubsampleRatio=2",
               "--FramesToBeEncoded=6" },
             0, 2),
    // Random access: POCs 2..9 in one GOP of 8, with a CRA field at POC 9 whose leading
    // fields 2..8 are output after the pictures before it.
    fieldRow("FieldsTopFirstRandomAccessIrap", RA, 5, { "--TopFieldFirst=1", "--IntraPeriod=8" }),
    fieldRow("FieldsBottomFirstRandomAccess", RA, 5, { "--TopFieldFirst=0", "--EfficientFieldIRAPEnabled=0" }),
    // The shipped low-delay GOP codes B slices; a GOP of one P entry gives P slices.
    StructureRow{ "WeightedPredictionP", LD, CROP_136, 3,
                  { "--WeightedPredP=1", "--GOPSize=1", "--Frame1=P 1 1 0.0 0.0 0.4624 0 0 0 2 2 -1 -2 0" }, 1, false,
                  FADE },
    StructureRow{ "WeightedPredictionB", RA, CROP_136, 3, { "--WeightedPredB=1" }, 1, false, FADE }),
  rowName);
}  // namespace
