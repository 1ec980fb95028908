// Block-adaptive resolution end to end: VexEncoder with BarcIntraLuma and the stand-in
// networks codes a 256 x 64 window of the shipped clip (two CTUs of 128; at high QPs both
// up-sampling kinds win some of them), VexDecoder
// decodes it, and the decoded video must equal the reconstruction with every hash "(OK)".
// An in-process decoder counts the CTUs coded at reduced resolution. Both programs read
// the networks from ./CaffeModel/, so every run starts in a folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VexRoundTrip.h"
#include "VexDecRun.h"
#include "VexDecodeInProcess.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"
#include "common/StandInModelFolder.h"
#include "common/TestSupport.h"

namespace
{
const int WIDTH = 256;
const int HEIGHT = 64;

// The decoder top that counts, per finished picture, the I-slice CTUs coded at reduced
// resolution with fixed-filter and with network up-sampling.
class ReducedCtuCounter : public dectest::FinishedPictureVisitor
{
public:
  int fixed = 0;
  int network = 0;

protected:
  void visitPicture(TComPic& pic) override
  {
    for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      const TComDataCU* ctu = pic.getCtu(addr);
      if (ctu->getSlice() != nullptr && ctu->getSlice()->isIntra() && ctu->isReducedResolution(CHANNEL_TYPE_LUMA))
      {
        (ctu->getCnnUpsampleFlag() != 0 ? network : fixed)++;
      }
    }
  }
};

// Decodes the stream in this process with counter; false when the run failed.
bool countReducedCtus(const std::string& stream, ReducedCtuCounter& counter)
{
  return dectest::decodeInProcess({ "-b", stream, "-o", vextest::tempPath("barc-counted.yuv") }, counter).ok;
}

struct BarcRun
{
  dectest::ProgramOutcome encoder;
  dectest::ProgramOutcome decoder;
  std::string recon;
  std::string decoded;
  std::string stream;
  size_t okHashes = 0;
};

// VexEncoder with cfg and the options (after the fast settings), then VexDecoder, both in
// the current folder.
BarcRun encodeAndDecode(const std::string& name, const std::string& cfg, int frames,
                        const std::vector<std::string>& options)
{
  BarcRun run;
  run.stream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + "-rec.yuv");
  const std::string decoded = vextest::tempPath(name + "-dec.yuv");
  std::vector<std::string> args = { "-c", std::string(VEX_PROJECT_DIR "/cfg/") + cfg,
                                    "-i", roundtrip::testClip({ WIDTH, HEIGHT, 420, 8, roundtrip::ChromaSource::CLIP, 32, 96 }),
                                    "-wdt", std::to_string(WIDTH), "-hgt", std::to_string(HEIGHT),
                                    "-f", std::to_string(frames), "-b", run.stream, "-o", recon,
                                    "--MaxBTDepth=1", "--MaxBTDepthISliceL=1", "--MaxBTDepthISliceC=1" };
  args.insert(args.end(), options.begin(), options.end());
  run.encoder = dectest::runProgram(VEX_ENCODER_PROGRAM, name + "-encoder", args);
  run.recon = dectest::readWholeFile(recon);
  run.decoder = dectest::runDecoderProgram({ "-b", run.stream, "-o", decoded });
  run.decoded = dectest::readWholeFile(decoded);
  for (size_t pos = run.decoder.out.find("(OK)"); pos != std::string::npos; pos = run.decoder.out.find("(OK)", pos + 1))
  {
    run.okHashes++;
  }
  return run;
}

void expectRoundTrip(const BarcRun& run, int frames, int bitDepth)
{
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  EXPECT_EQ(run.recon.size(), size_t(frames) * WIDTH * HEIGHT * 3 / 2 * (bitDepth > 8 ? 2 : 1));
  EXPECT_EQ(run.decoder.exitCode, 0) << run.decoder.out << run.decoder.err;
  EXPECT_TRUE(run.decoded == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(run.okHashes, size_t(frames)) << run.decoder.out;
  EXPECT_EQ(run.decoder.out.find("ERROR"), std::string::npos) << run.decoder.out;
}

struct BarcRow
{
  const char* name;
  const char* cfg;
  int frames;
  int bitDepth;
  std::vector<std::string> options;
  bool holdsReducedCtus;  // the I picture codes CTUs at reduced resolution
};

class VexBarcRoundTrip : public ::testing::TestWithParam<BarcRow>
{
};

TEST_P(VexBarcRoundTrip, DecodedVideoEqualsTheReconstruction)
{
  const BarcRow& row = GetParam();
  vextest::StandInModelFolder models(vextest::tempPath(std::string("barc-") + row.name));
  ASSERT_TRUE(models.ready());
  std::vector<std::string> options = { "--BarcIntraLuma=1" };
  if (row.bitDepth > 8)
  {
    options.insert(options.end(), { "--InternalBitDepth=" + std::to_string(row.bitDepth), "--Profile=main10" });
  }
  options.insert(options.end(), row.options.begin(), row.options.end());
  const BarcRun run = encodeAndDecode(row.name, row.cfg, row.frames, options);
  expectRoundTrip(run, row.frames, row.bitDepth);
  EXPECT_NE(run.encoder.out.find("POC 0 enc downScaleOrgCRCNN done! Time: "), std::string::npos);

  ReducedCtuCounter counter;
  EXPECT_TRUE(countReducedCtus(run.stream, counter));
  std::printf("%s: %d fixed-filter and %d network CTUs at reduced resolution\n", row.name, counter.fixed,
              counter.network);
  if (row.holdsReducedCtus)
  {
    EXPECT_GT(counter.fixed + counter.network, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Configurations, VexBarcRoundTrip,
  ::testing::Values(BarcRow{ "intra-8bit-qp46-caffe", "encoder_intra.cfg", 1, 8, { "--QP=46" }, true },
                    BarcRow{ "randomaccess-8bit-qp46-opencv-slices",
                             "encoder_randomaccess.cfg",
                             2,
                             8,
                             { "--QP=46", "--DLframework=Opencv", "--SliceMode=1", "--SliceArgument=1" },
                             true },
                    BarcRow{ "intra-10bit-qp44-tensorflow-cuqpdeltas",
                             "encoder_intra.cfg",
                             1,
                             10,
                             { "--QP=44", "--DLframework=Tensorflow", "--AdaptiveQP=1", "--MaxCuDQPDepth=1" },
                             true },
                    BarcRow{ "intra-8bit-qp3-cuqpdeltas",
                             "encoder_intra.cfg",
                             1,
                             8,
                             { "--QP=3", "--AdaptiveQP=1", "--MaxCuDQPDepth=1" },
                             false }),
  [](const ::testing::TestParamInfo<BarcRow>& info) {
    std::string name = info.param.name;
    for (char& c : name)
    {
      c = c == '-' ? '_' : c;
    }
    return name;
  });

// Without the tool, or with CTUs of another size than 128, no network is loaded (the runs
// have no model files), no CTU is reduced, and the stream decodes.
TEST(VexBarcPrograms, NoNetworkWithoutTheToolOrWithOtherCtuSizes)
{
  const struct
  {
    const char* name;
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
    { "barc-off", { "--BarcIntraLuma=0", "--QP=37" }, nullptr },
    { "barc-ctu64",
      { "--BarcIntraLuma=1", "--CTUSize=64", "--QP=37" },
      "Warning: BarcIntraLuma codes CTUs at reduced resolution only with a CTU size of 128; with 64x64 CTUs "
      "every CTU keeps full resolution\n" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string folder = vextest::tempPath(c.name);
    std::filesystem::create_directories(folder);
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const BarcRun run = encodeAndDecode(c.name, "encoder_intra.cfg", 1, c.options);
    expectRoundTrip(run, 1, 8);
    EXPECT_EQ(run.encoder.out.find("downScaleOrgCRCNN"), std::string::npos);
    if (c.message != nullptr)
    {
      EXPECT_NE(run.encoder.out.find(c.message), std::string::npos) << run.encoder.out;
    }
    ReducedCtuCounter counter;
    EXPECT_TRUE(countReducedCtus(run.stream, counter));
    EXPECT_EQ(counter.fixed + counter.network, 0);
    std::filesystem::current_path(saved);
  }
}

// A missing model file ends either program with exit code 1 and a message naming it.
TEST(VexBarcPrograms, MissingModelFileIsNamed)
{
  std::string stream;
  {
    vextest::StandInModelFolder models(vextest::tempPath("barc-models-for-missing"));
    const BarcRun run = encodeAndDecode("barc-models", "encoder_intra.cfg", 1, { "--BarcIntraLuma=1", "--QP=37" });
    ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.err;
    stream = run.stream;
  }
  const std::string folder = vextest::tempPath("barc-no-models");
  std::filesystem::create_directories(folder);
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const std::string missing = "\"./CaffeModel/net_edsr_baseline.prototxt\"";
  const BarcRun run = encodeAndDecode("barc-missing", "encoder_intra.cfg", 1, { "--BarcIntraLuma=1" });
  EXPECT_EQ(run.encoder.exitCode, 1);
  EXPECT_NE((run.encoder.out + run.encoder.err).find(missing), std::string::npos) << run.encoder.out << run.encoder.err;
  const dectest::ProgramOutcome decoder =
    dectest::runDecoderProgram({ "-b", stream, "-o", vextest::tempPath("barc-missing-dec.yuv") });
  EXPECT_EQ(decoder.exitCode, 1);
  EXPECT_NE((decoder.out + decoder.err).find(missing), std::string::npos) << decoder.out << decoder.err;
  std::filesystem::current_path(saved);
}
}  // namespace
