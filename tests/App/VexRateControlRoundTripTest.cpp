// Rate control end to end: the real VexEncoder codes the shipped configurations with
// "RateControl" on; the stream is decoded in this process so that, beside the decoded
// video equal to the reconstruction and every hash "(OK)", the CTU QPs the decoder read
// can be checked against their slice QP.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComRom.h"
#include "VexDecRun.h"
#include "VexDecTop.h"
#include "VexRoundTrip.h"
#include "common/ClipParamScope.h"
#include "common/TestSupport.h"

namespace
{
// The 136 x 72 window of the shipped clip that the other round trips code.
const roundtrip::ClipFormat RC_CLIP = { 136, 72, 420, 8 };
// The real decoder top; every finished picture's CTU QPs are compared with its slice QP.
class QpProbeDecTop : public TDecTop
{
public:
  void finishPicture(int& poc, TComPicList*& picList) override
  {
    TDecTop::finishPicture(poc, picList);
    if (picList == nullptr)
    {
      return;
    }
    for (TComPic* pic : *picList)
    {
      if (pic->getPOC() != poc || recorded.count(poc) != 0)
      {
        continue;
      }
      Picture& p = recorded[poc];
      p.sliceQp = pic->getSlice(0)->getSliceQp();
      const TComSPS& sps = *pic->getSlice(0)->getSPS();
      for (uint32_t rs = 0; rs < pic->getNumberOfCtusInFrame(); rs++)
      {
        const TComDataCU* ctu = pic->getCtu(rs);
        for (uint32_t idx = 0; idx < pic->getNumPartitionsInCtu(); idx++)
        {
          const uint32_t raster = ZscanToRasterTable[idx];
          const uint32_t x = ctu->getCUPelX() + RasterToPelTables[0][raster];
          const uint32_t y = ctu->getCUPelY() + RasterToPelTables[1][raster];
          if (x >= uint32_t(sps.getPicWidthInLumaSamples()) || y >= uint32_t(sps.getPicHeightInLumaSamples()))
          {
            continue;
          }
          const int qp = ctu->getQP(CHANNEL_TYPE_LUMA, idx);
          p.maxDistance = std::max(p.maxDistance, std::abs(qp - p.sliceQp));
          p.differentQps = p.differentQps || qp != p.sliceQp;
        }
      }
    }
  }

  struct Picture
  {
    int sliceQp = 0;
    int maxDistance = 0;
    bool differentQps = false;
  };
  std::map<int, Picture> recorded;
};

class ProbeDecoderApp : public VexDecTop
{
public:
  bool parse(const std::vector<std::string>& args) { return dectest::parseDecoderArguments(*this, args); }
  using VexDecTop::useDecoderTop;
};

struct Row
{
  const char* name;
  const char* cfg;
  int frames;
  std::vector<std::string> options;
};

class VexRateControlRoundTrip : public ::testing::TestWithParam<Row>
{
};

TEST_P(VexRateControlRoundTrip, DecodesToTheReconstructionWithCtuQpsNearTheSliceQp)
{
  const Row& row = GetParam();
  std::vector<std::string> options = roundtrip::FAST;
  options.push_back("--RateControl=1");
  options.insert(options.end(), row.options.begin(), row.options.end());
  const roundtrip::EncoderRun run =
    roundtrip::encode(std::string("rc-") + row.name, row.cfg, RC_CLIP, row.frames, options);
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  ASSERT_EQ(run.recon.size(), size_t(row.frames) * roundtrip::frameBytes(RC_CLIP));
  EXPECT_NE(run.encoder.out.find("RateControl                            : 1\n"), std::string::npos);

  vextest::ClipParamScope clip;
  const std::string decoded = vextest::tempPath(std::string("rc-") + row.name + "-dec.yuv");
  QpProbeDecTop probe;
  std::string decoderOut;
  {
    ProbeDecoderApp app;
    ASSERT_TRUE(app.parse({ "-b", vextest::tempPath(std::string("rc-") + row.name + ".bin"), "-o", decoded }));
    app.useDecoderTop(&probe);
    testing::internal::CaptureStdout();
    const bool ran = app.runDecoding();
    decoderOut = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_EQ(app.getHashMismatchCount(), 0);
    EXPECT_EQ(app.getRefusedUnitCount(), 0);
    EXPECT_EQ(app.getSliceErrorCount(), 0);
  }
  EXPECT_TRUE(dectest::readWholeFile(decoded) == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(roundtrip::countOf(decoderOut, "(OK)"), size_t(row.frames)) << decoderOut;

  ASSERT_EQ(probe.recorded.size(), size_t(row.frames));
  bool anyDifferent = false;
  for (const auto& entry : probe.recorded)
  {
    EXPECT_LE(entry.second.maxDistance, 2) << "POC " << entry.first << " slice QP " << entry.second.sliceQp;
    anyDifferent = anyDifferent || entry.second.differentQps;
  }
  // Per-CTU control moves some CTU off the slice QP; picture-level control never does.
  const bool ctuLevel =
    std::find(row.options.begin(), row.options.end(), "--LCULevelRateControl=0") == row.options.end();
  EXPECT_EQ(anyDifferent, ctuLevel);
}

// Targets near the rate of the fixed-QP 32 encodes of the same window.
INSTANTIATE_TEST_SUITE_P(
  ShippedConfigurations, VexRateControlRoundTrip,
  ::testing::Values(Row{ "intra", "encoder_intra.cfg", 2, { "--TargetBitrate=300000" } },
                    Row{ "randomaccess", "encoder_randomaccess.cfg", 3,
                         { "--TargetBitrate=150000", "--KeepHierarchicalBit=2" } },
                    Row{ "lowdelay", "encoder_lowdelay.cfg", 3,
                         { "--TargetBitrate=150000", "--KeepHierarchicalBit=1" } },
                    Row{ "lowdelay_picture_level", "encoder_lowdelay.cfg", 2,
                         { "--TargetBitrate=150000", "--LCULevelRateControl=0" } }),
  [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
}  // namespace

namespace
{
// Intra pictures at a forced QP are coded as the fixed-QP encode at that QP codes them:
// the decisions use the lambda rate control gives the picture, not the lambda of the
// configured QP. A CU-QP-delta depth of 1 gives the fixed-QP encode the same CU QP deltas
// as rate control while every QP stays the slice QP.
TEST(VexRateControlLambda, ForcedIntraQpCodesThePicturesOfTheFixedQpEncode)
{
  const roundtrip::ClipFormat clip = { 64, 64, 420, 8 };
  std::vector<std::string> common = roundtrip::FAST;
  common.push_back("--MaxCuDQPDepth=1");
  std::vector<std::string> fixedOptions = common;
  fixedOptions.push_back("--QP=37");
  std::vector<std::string> rcOptions = common;
  rcOptions.insert(rcOptions.end(), { "--QP=22", "--RateControl=1", "--TargetBitrate=100000", "--InitialQP=37",
                                      "--RCForceIntraQP=1" });
  const roundtrip::EncoderRun fixed = roundtrip::encode("rc-fixed-qp37", "encoder_intra.cfg", clip, 2, fixedOptions);
  const roundtrip::EncoderRun rc = roundtrip::encode("rc-forced-qp37", "encoder_intra.cfg", clip, 2, rcOptions);
  ASSERT_EQ(fixed.encoder.exitCode, 0) << fixed.encoder.out << fixed.encoder.err;
  ASSERT_EQ(rc.encoder.exitCode, 0) << rc.encoder.out << rc.encoder.err;
  ASSERT_EQ(rc.recon.size(), 2 * roundtrip::frameBytes(clip));
  EXPECT_TRUE(rc.recon == fixed.recon) << "rate control at QP 37 coded other pictures than the fixed QP 37";
}
}  // namespace
