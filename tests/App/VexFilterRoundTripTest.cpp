// The picture-level filter tools end to end: VexEncoder codes short clips with SAO, ALF,
// the noise suppressor, adaptive clipping, the deblocking metric and the CNN loop filter
// (stand-in networks) all on, in random access and in low delay with the background
// reference picture; VexDecoder must reproduce the encoder's reconstruction with every
// picture hash "(OK)".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StandInModels.h"
#include "VexRoundTrip.h"
#include "common/TestSupport.h"

namespace
{
// A folder with the stand-in networks of the CNN loop filter, as a model prefix.
std::string standInModelPrefix()
{
  const std::string folder = vextest::tempPath("filter-models");
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(vexmodel::writeStandInModels(folder));
  return folder + "/";
}

// Every picture-level filter on; the deblocking metric needs the offsets out of the PPS.
std::vector<std::string> everyFilter(const std::string& modelPrefix)
{
  return { "--SAO=1",
           "--ALF=1",
           "--RRCNS=1",
           "--AClip=1",
           "--DeblockingFilterMetric=1",
           "--LoopFilterOffsetInPPS=0",
           "--CNNLoopFilterFlag=1",
           "--CaffeModelPrefix=" + modelPrefix,
           "--MaxBTDepth=1",
           "--MaxBTDepthISliceL=1",
           "--MaxBTDepthISliceC=1" };
}

// A static textured picture (the clip's first frame) with a bright square that moves by
// 4 samples a frame through the left CTU: the background reference has still blocks to
// take and a moving one to refuse.
std::string movingSquareClip(int width, int height, int frames)
{
  const std::string path = vextest::tempPath("moving-square.yuv");
  const std::string first = dectest::readWholeFile(roundtrip::testClip({ width, height, 420, 8 }))
                              .substr(0, size_t(width) * height * 3 / 2);
  std::string clip;
  for (int f = 0; f < frames; f++)
  {
    std::string frame = first;
    for (int y = 40; y < 64; y++)
    {
      for (int x = 8 + 4 * f; x < 32 + 4 * f; x++)
      {
        frame[size_t(y) * width + x] = char(235);
      }
    }
    clip += frame;
  }
  dectest::writeWholeFile(path, clip);
  return path;
}

struct Row
{
  const char* name;
  const char* cfg;
  int width;
  int height;
  int framesInFile;
  int framesToEncode;  // more than the file holds lets the background reference run
  std::vector<std::string> options;
};

class VexFilterRoundTrip : public ::testing::TestWithParam<Row>
{
};

TEST_P(VexFilterRoundTrip, DecodedVideoEqualsTheReconstructionWithEveryHashOk)
{
  const Row& row = GetParam();
  const std::string models = standInModelPrefix();
  std::vector<std::string> options = everyFilter(models);
  options.insert(options.end(), row.options.begin(), row.options.end());
  const std::string input = row.framesToEncode > row.framesInFile
                              ? movingSquareClip(row.width, row.height, row.framesInFile)
                              : roundtrip::testClip({ row.width, row.height, 420, 8 });
  const roundtrip::EncoderRun run = roundtrip::encodeFile(row.name, row.cfg, input, { row.width, row.height, 420, 8 },
                                                          row.framesToEncode, options);
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  const size_t frameBytes = size_t(row.width) * row.height * 3 / 2;
  ASSERT_EQ(run.recon.size(), size_t(row.framesInFile) * frameBytes);
  // The CNN lines of every picture.
  EXPECT_EQ(roundtrip::countOf(run.encoder.out, " cnn loop filter start.\n"), size_t(row.framesInFile));
  EXPECT_EQ(roundtrip::countOf(run.encoder.out, " enc cnn done! Time: "), size_t(row.framesInFile));

  const std::string decoded = vextest::tempPath(std::string(row.name) + "-dec.yuv");
  const dectest::ProgramOutcome dec = dectest::runDecoderProgram(
    { "-b", vextest::tempPath(std::string(row.name) + ".bin"), "-o", decoded, "--CaffeModelPrefix=" + models });
  EXPECT_EQ(dec.exitCode, 0) << dec.out << dec.err;
  EXPECT_TRUE(dectest::readWholeFile(decoded) == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(roundtrip::countOf(dec.out, "(OK)"), size_t(row.framesInFile)) << dec.out;
  EXPECT_EQ(dec.out.find("ERROR"), std::string::npos) << dec.out;
  if (row.framesToEncode > row.framesInFile)
  {
    // The background picture is the last reference of the lists, shown as POC -1.
    EXPECT_NE(dec.out.find(" -1 ] [L1"), std::string::npos) << dec.out;
  }
}

// Low delay with the background reference needs 128 x 128 CTUs (so a picture of at least
// 256 samples across) and 50 frames to encode; three frames of input let the background
// start at POC 1 and take blocks at POC 1 and 2 (refreshed at POC 2 and at POC 3, which
// the file no longer holds).
INSTANTIATE_TEST_SUITE_P(
  EveryFilter, VexFilterRoundTrip,
  ::testing::Values(Row{ "filters-randomaccess", "encoder_randomaccess.cfg", 136, 72, 3, 3, { "--CTUSize=64" } },
                    Row{ "filters-lowdelay-bbr", "encoder_lowdelay.cfg", 256, 128, 3, 51, { "--BBR=1" } }),
  [](const ::testing::TestParamInfo<Row>& info) {
    std::string name = info.param.name;
    for (char& c : name)
    {
      c = c == '-' ? '_' : c;
    }
    return name;
  });
}  // namespace
