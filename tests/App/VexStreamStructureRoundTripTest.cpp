// The round-trip matrix of the stream structures: the real VexEncoder codes a few frames
// of a small window of the shipped clip (sizes that are not CTU multiples) in several
// slices, slice segments, tiles or wavefront substreams, with the loop filters kept
// inside slices and tiles, as field pairs, or with weighted prediction on a fade; the
// real VexDecoder must then give back the encoder's reconstruction byte for byte with
// every picture hash "(OK)", and each picture must come in the expected number of slice
// NAL units. Field rows run over several GOPs and check that each decoded frame is the
// input frame it was read from; the fade rows check that slices carry non-neutral
// weights. A stream with long-term pictures and list modification, which no option
// produces, is made by driving the encoder library with hand-made reference structures;
// it also serves the decoder's reports of lost and removed reference pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "NalSpans.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TestPictureSet.h"
#include "VexDecodeInProcess.h"
#include "VexEncTopProbe.h"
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
    // Tiles and wavefronts together are allowed only in the high-throughput 4:4:4 16 intra
    // profile, whose intra constraint flag needs an all-intra sequence without GOP lines:
    // a first entry of POC -1 says that none is given. A slice per tile (1 and 2 CTUs
    // wide) of 2 CTU rows.
    StructureRow{ "WavefrontsWithTilesAndSlices", "encoder_intra.cfg", CROP_136, 2,
                  { "--Profile=high-throughput-RExt", "--IntraConstraintFlag=1",
                    "--Frame1=I -1 0 0.0 0.0 1.0 0 0 0 0 0 0", "--WaveFrontSynchro=1", "--NumTileColumnsMinus1=1",
                    "--TileUniformSpacing", "--SliceMode=3", "--SliceArgument=1" },
                  2 },
    StructureRow{ "LoopFiltersInsideSlicesAndTiles", RA, CROP_136, 2,
                  { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--SliceMode=1", "--SliceArgument=2",
                    "--LFCrossSliceBoundaryFlag=0", "--LFCrossTileBoundaryFlag=0", "--SAO=1" },
                  3 },
    // The first two fields are coded alone, then GOPs of fields; "EfficientFieldIRAPEnabled"
    // is on by default. Low delay: POCs 2..5 in a GOP of 4 and 6..7 in the flush, read
    // from input frames 1..4.
    fieldRow("FieldsTopFirstLowDelay", LD, 4, { "--TopFieldFirst=1", "--EfficientFieldIRAPEnabled=0", "--FrameSkip=1" },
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

// ---- long-term pictures and list modification, driven from the library ----

// The hand-made reference structures of the P pictures POC 2, 3 and 4 (POC 0 is the
// IDR, POC 1 refers to it alone). Long-term entries are given by POC; the encoder marks
// the pictures long-term, arranges and signals the entries.
//   POC 2: short-term -1, long-term POC 0 (its LSB is the SPS candidate: lt_idx_sps).
//   POC 3: short-term -1 and -2, long-term POC 0 with its MSB; list 0 reordered to
//          long-term, -1, -2.
//   POC 4: short-term -1 (kept, unused) and -2, long-term POC 1 (the former short-term
//          picture, coded in the slice); list 0 reordered to long-term, -2.
void handMadeReferences(TComSlice* slice, TEncGOP::ReferenceStage stage)
{
  const int poc = slice->getPOC();
  if (poc < 2)
  {
    return;
  }
  if (stage == TEncGOP::ReferenceStage::RPS_CHOSEN)
  {
    const std::vector<int> shortTerm = poc == 2 ? std::vector<int>{ -1 } : std::vector<int>{ -1, -2 };
    const std::vector<bool> used = poc == 4 ? std::vector<bool>{ false, true } : std::vector<bool>(shortTerm.size(), true);
    *slice->getLocalRPS() = vextest::makeRPS(shortTerm, used, { poc == 4 ? 1 : 0 }, false, poc);
    slice->setRPS(slice->getLocalRPS());
    slice->setRPSidx(-1);
    return;
  }
  TComReferencePictureSet* rps = slice->getLocalRPS();
  const int longTerm = rps->getNumberOfPictures() - 1;
  TComRefPicListModification* modification = slice->getRefPicListModification();
  if (poc == 3)
  {
    // Sending the MSB is always allowed; the arrangement computed its cycle.
    rps->setDeltaPocMSBPresentFlag(longTerm, true);
    rps->setCheckLTMSBPresent(longTerm, true);
    slice->setNumRefIdx(REF_PIC_LIST_0, 3);
    modification->setRefPicListModificationFlagL0(true);
    modification->setRefPicSetIdxL0(0, 2);
    modification->setRefPicSetIdxL0(1, 0);
    modification->setRefPicSetIdxL0(2, 1);
  }
  else if (poc == 4)
  {
    modification->setRefPicListModificationFlagL0(true);
    modification->setRefPicSetIdxL0(0, 1);
    modification->setRefPicSetIdxL0(1, 0);
  }
}

struct LongTermStream
{
  std::string streamPath;
  std::string stream;
  std::string recon;
  std::string out;  // the encoder's report
};

// Five 64 x 64 frames of the clip in P slices (a GOP of one P entry referring to -1 and
// -2), coded as VexEncoder's loop codes them, with the hand-made references above, an
// SPS long-term candidate for POC LSB 0 and list modification enabled in the PPS.
LongTermStream encodeLongTermStream()
{
  const ClipFormat clip = { 64, 64, 420, 8 };
  LongTermStream coded;
  coded.streamPath = vextest::tempPath("structure-long-term.bin");
  const std::string reconPath = vextest::tempPath("structure-long-term-rec.yuv");
  std::vector<std::string> args = { "-i", roundtrip::testClip(clip), "-o", reconPath, "-b", coded.streamPath,
                                    "--SourceWidth=64", "--SourceHeight=64", "-f", "5", "--Profile=none",
                                    "--IntraPeriod=-1", "--DecodingRefreshType=0", "--GOPSize=1",
                                    "--Frame1=P 1 1 0.0 0.0 0.4624 0 0 0 2 2 -1 -2 0", "--CNNLoopFilterFlag=0",
                                    "--BarcIntraLuma=0" };
  args.insert(args.end(), roundtrip::FAST.begin(), roundtrip::FAST.end());
  args.insert(args.end(), LEAN.begin(), LEAN.end());

  cfgtest::ProbeTop top;
  EXPECT_TRUE(top.configure(args));
  top.startEncoder();
  TEncTop& encoder = top.encoderTop();
  TComSPS* sps = encoder.getSPS();
  sps->setLongTermRefsPresent(true);
  sps->setNumLongTermRefPicSPS(1);
  sps->setLtRefPicPocLsbSps(0, 0);
  sps->setUsedByCurrPicLtSPSFlag(0, true);
  encoder.getPPS()->setListsModificationPresentFlag(true);
  encoder.getGOPEncoder()->setReferenceStructureHook(handMadeReferences);

  // The encoder fits its CTUs to the picture (32 x 32 here); the input buffers follow.
  const uint32_t ctuSize = sps->getCTUSize();
  TComPicYuv org;
  TComPicYuv trueOrg;
  org.create(64, 64, CHROMA_420, ctuSize, ctuSize, sps->getMaxTotalCUDepth(), true);
  trueOrg.create(64, 64, CHROMA_420, ctuSize, ctuSize, sps->getMaxTotalCUDepth(), true);
  const int padding[2] = { 0, 0 };
  std::ofstream bitstream(coded.streamPath, std::ios::binary | std::ios::trunc);
  std::list<AccessUnitList> accessUnits;
  testing::internal::CaptureStdout();
  for (int frame = 0; frame < 5; frame++)
  {
    TComPicYuv* rec = nullptr;
    top.obtainReconstructionBuffer(rec);
    top.m_inputYuvFile.readPicture(&org, &trueOrg, IPCOLOURSPACE_UNCHANGED, padding, CHROMA_420, false);
    int numEncoded = 0;
    encoder.encodeFrame(frame == 4, &org, &trueOrg, IPCOLOURSPACE_UNCHANGED, top.m_reconBufferList, accessUnits,
                        numEncoded, top.statistics());
    if (numEncoded > 0)
    {
      top.writeEncodedOutput(bitstream, numEncoded, accessUnits);
      accessUnits.clear();
    }
  }
  coded.out = testing::internal::GetCapturedStdout();
  bitstream.close();
  org.destroy();
  trueOrg.destroy();
  encoder.deletePictureBuffers();
  top.releaseCodingResources();
  coded.stream = dectest::readWholeFile(coded.streamPath);
  coded.recon = dectest::readWholeFile(reconPath);
  return coded;
}

// The reference lists of each POC's report line ("[L0 ...] [L1 ...]"), encoder or decoder.
std::map<int, std::string> referenceListsByPoc(const std::string& out)
{
  std::map<int, std::string> lists;
  for (size_t pos = out.find("POC "); pos != std::string::npos; pos = out.find("POC ", pos + 1))
  {
    const size_t lineEnd = out.find('\n', pos);
    const std::string line = out.substr(pos, lineEnd - pos);
    const size_t l0 = line.find("[L0");
    if (l0 == std::string::npos)
    {
      continue;
    }
    const size_t l1End = line.find(']', line.find("[L1", l0));
    lists[std::atoi(line.c_str() + 4)] = line.substr(l0, l1End + 1 - l0);
  }
  return lists;
}

// What the decoder parsed: long-term entries (and those with an MSB) and modified lists.
class LongTermCounter : public dectest::FinishedPictureVisitor
{
public:
  int longTermEntries = 0;
  int withMsb = 0;
  int modifiedLists = 0;

protected:
  void visitPicture(TComPic& pic) override
  {
    const TComSlice* slice = pic.getSlice(0);
    const TComReferencePictureSet* rps = slice->getRPS();
    const int shortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
    longTermEntries += rps->getNumberOfLongtermPictures();
    for (int i = shortTerm; i < rps->getNumberOfPictures(); i++)
    {
      withMsb += rps->getDeltaPocMSBPresentFlag(i);
    }
    modifiedLists += slice->getRefPicListModification()->getRefPicListModificationFlagL0();
  }
};

// The stream without the slice (and hash) units of one picture; with GOPs of one picture
// the n-th slice unit is POC n.
std::string withoutPicture(const std::string& stream, int poc)
{
  std::string kept;
  int slices = 0;
  bool dropping = false;
  for (const vextest::NalSpan& unit : vextest::splitNalUnits(stream))
  {
    const int type = vextest::nalType(stream, unit);
    if (type >= 0 && type < 32)
    {
      dropping = slices++ == poc;
    }
    else if (type != NAL_UNIT_SUFFIX_SEI)
    {
      dropping = false;
    }
    if (!dropping)
    {
      kept += vextest::unitBytes(stream, unit);
    }
  }
  return kept;
}

TEST(VexLongTermRoundTrip, HandMadeLongTermPicturesAndListModificationDecodeToTheReconstruction)
{
  const LongTermStream coded = encodeLongTermStream();
  ASSERT_EQ(coded.recon.size(), 5 * roundtrip::frameBytes({ 64, 64, 420, 8 }));

  const roundtrip::DecoderRun dec = roundtrip::decode(coded.streamPath, vextest::tempPath("structure-long-term-dec.yuv"));
  EXPECT_EQ(dec.decoder.exitCode, 0) << dec.decoder.out << dec.decoder.err;
  EXPECT_TRUE(dec.output == coded.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(dec.okCount, 5u) << dec.decoder.out;
  // Both sides build the same lists in the same order, the long-term pictures included.
  const std::map<int, std::string> encoderLists = referenceListsByPoc(coded.out);
  EXPECT_EQ(encoderLists.size(), 5u) << coded.out;
  EXPECT_EQ(referenceListsByPoc(dec.decoder.out), encoderLists);
  EXPECT_EQ(encoderLists.at(3).substr(0, 12), "[L0 0 2 1 ] ") << encoderLists.at(3);
  EXPECT_EQ(encoderLists.at(4).substr(0, 10), "[L0 1 2 ] ") << encoderLists.at(4);

  LongTermCounter counter;
  const dectest::InProcessDecode again = dectest::decodeInProcess({ "-b", coded.streamPath }, counter);
  EXPECT_TRUE(again.ok) << again.out;
  EXPECT_EQ(counter.longTermEntries, 3);
  EXPECT_EQ(counter.withMsb, 1);
  EXPECT_EQ(counter.modifiedLists, 2);

  // POC 1 missing: POC 2 uses it, so it is reported lost and concealed.
  const std::string lostPath = vextest::tempPath("structure-long-term-lost.bin");
  dectest::writeWholeFile(lostPath, withoutPicture(coded.stream, 1));
  const roundtrip::DecoderRun lost = roundtrip::decode(lostPath, vextest::tempPath("structure-long-term-lost.yuv"));
  EXPECT_NE(lost.decoder.out.find("\nShort-term reference picture with POC =   1 is lost or not correctly decoded!"),
            std::string::npos)
    << lost.decoder.out;
  EXPECT_NE(lost.decoder.out.find("\ninserting lost poc : 1\n"), std::string::npos) << lost.decoder.out;

  // POC 3 missing: POC 4 keeps it only as an unused entry, so it is reported removed and
  // not concealed. POC 4's slice data starts from the context states POC 3 stored, so
  // the pictures before it are the ones that decode.
  const std::string removedPath = vextest::tempPath("structure-long-term-removed.bin");
  dectest::writeWholeFile(removedPath, withoutPicture(coded.stream, 3));
  const roundtrip::DecoderRun removed =
    roundtrip::decode(removedPath, vextest::tempPath("structure-long-term-removed.yuv"));
  EXPECT_NE(removed.decoder.out.find(
              "\nShort-term reference picture with POC =   3 seems to have been removed or not correctly decoded."),
            std::string::npos)
    << removed.decoder.out;
  EXPECT_EQ(removed.decoder.out.find("inserting lost poc"), std::string::npos) << removed.decoder.out;
  EXPECT_EQ(removed.okCount, 3u) << removed.decoder.out;
}
}  // namespace
