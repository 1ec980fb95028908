/*
 * Runs the application's configuration step on command-line options, transfers the result into the
 * encoder top and reads it back there. The checks cover values that arrive unchanged as well as
 * those that are forced, converted or dropped on the way. ProbeTop opens the inherited members to
 * the tests, and its configureAndTransfer has to run before the encoder's getters say anything
 * about the options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexEncCfgProbe.h"
#include "VexEncCfgRun.h"
#include "VexEncTop.h"

namespace
{
// The application with its configuration step and the transfer into the encoder top.
class ProbeTop : public VexEncTop
{
public:
  // Configures withBase(extra) (output captured) and transfers it.
  void configureAndTransfer(const std::vector<std::string>& extra)
  {
    // Kept in a variable of its own because argv holds plain character pointers, which do not own
    // the text they point to.
    const std::vector<std::string> args = cfgtest::withBase(extra);
    const std::vector<const char*> argv = cfgtest::ProbeCfg::makeArgv(args);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool accepted = parseConfiguration(int(argv.size()), argv.data());
    // Both captures end before the assertion, which may leave the function; a capture still open
    // would make the next one abort. The text itself is not needed.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // A refused configuration leaves the function here, so configureEncoder runs only on accepted
    // settings.
    ASSERT_TRUE(accepted);
    configureEncoder();
  }

  const TEncTop& encoder() const { return m_encTop; }
  // The application's own copy of the flag, read beside the encoder's to show that a forced value
  // is written back and not just passed on.
  bool appLFCrossSlice() const { return m_lfCrossSliceBoundaryFlag; }
  bool appLFCrossTile() const { return m_lfCrossTileBoundaryFlag; }
};

TEST(ConfigureEncoder, ForcedAndConvertedValues)
{
  struct Case
  {
    std::vector<std::string> args;
    // A plain function pointer is enough because the lambdas capture nothing; whatever they check
    // comes from the probe.
    void (*check)(const ProbeTop&);
  };
  // Some rows check arithmetic: Log2ParallelMergeLevel=2 arrives as 2 - 2 = 0 and FRUCR=8 as 8 *
  // 16 = 128. Others check dependencies: DeltaQpRD=2 becomes 0 under lossless coding but is kept
  // otherwise, and a column width list is dropped when the tiles are spaced uniformly.
  const Case cases[] = {
    { { "--SliceMode=0", "--LFCrossSliceBoundaryFlag=0" },
      [](const ProbeTop& p) {
        // Without slices the requested 0 is overridden with true. The next case turns slices on,
        // and there the 0 is kept.
        EXPECT_TRUE(p.encoder().getLFCrossSliceBoundaryFlag());
        EXPECT_TRUE(p.appLFCrossSlice());
      } },
    { { "--SliceMode=1", "--SliceArgument=4", "--LFCrossSliceBoundaryFlag=0" },
      [](const ProbeTop& p) { EXPECT_FALSE(p.encoder().getLFCrossSliceBoundaryFlag()); } },
    { { "--LFCrossTileBoundaryFlag=0" },
      [](const ProbeTop& p) {
        // The same rule for tiles: a single tile forces the flag to true, while two columns in the
        // next case let the 0 through.
        EXPECT_TRUE(p.encoder().getLFCrossTileBoundaryFlag());
        EXPECT_TRUE(p.appLFCrossTile());
      } },
    { { "--NumTileColumnsMinus1=1", "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=0" },
      [](const ProbeTop& p) { EXPECT_FALSE(p.encoder().getLFCrossTileBoundaryFlag()); } },
    { { "--EMT=2", "--EMTFAST=3" },
      [](const ProbeTop& p) {
        // The number is split into an intra and an inter flag, and 2 selects inter alone. Fast
        // intra stays off along with intra even though EMTFAST is 3.
        EXPECT_FALSE(p.encoder().getIntraEMT());
        EXPECT_TRUE(p.encoder().getInterEMT());
        EXPECT_FALSE(p.encoder().getFastIntraEMT());
        EXPECT_TRUE(p.encoder().getFastInterEMT());
      } },
    { { "--KLT=2" },
      [](const ProbeTop& p) {
        EXPECT_FALSE(p.encoder().getIntraKLT());
        EXPECT_TRUE(p.encoder().getInterKLT());
        EXPECT_EQ(p.encoder().getKLT(), 2);
      } },
    { { "--CostMode=lossless", "--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1", "--DeltaQpRD=2" },
      [](const ProbeTop& p) { EXPECT_EQ(p.encoder().getDeltaQpRD(), 0); } },
    { { "--DeltaQpRD=2" }, [](const ProbeTop& p) { EXPECT_EQ(p.encoder().getDeltaQpRD(), 2); } },
    { { "--Log2ParallelMergeLevel=2" },
      [](const ProbeTop& p) { EXPECT_EQ(p.encoder().getLog2ParallelMergeLevelMinus2(), 0u); } },
    { { "--FRUCR=8" }, [](const ProbeTop& p) { EXPECT_EQ(p.encoder().getFRUCRefineRange(), 128); } },
    { { "--NumTileColumnsMinus1=1", "--TileUniformSpacing=1", "--ColumnWidthArray=2" },
      [](const ProbeTop& p) { EXPECT_TRUE(p.encoder().getColumnWidth().empty()); } },
    { { "--NumTileColumnsMinus1=1", "--ColumnWidthArray=2" },
      [](const ProbeTop& p) { EXPECT_EQ(p.encoder().getColumnWidth(), std::vector<unsigned>{ 2 }); } },
    { { "--GPUid=-2", "--DLframework=Opencv" },
      [](const ProbeTop& p) {
        // A negative GPU number arrives as 0.
        EXPECT_EQ(p.encoder().getGPUId(), 0);
        EXPECT_EQ(p.encoder().getDLFramework(), "Opencv");
      } },
    { { "--ConfWinRight=8", "--ConformanceWindowMode=2" },
      [](const ProbeTop& p) {
        // Only the conformance window is given, yet the default display window is enabled as well.
        EXPECT_TRUE(p.encoder().getConformanceWindow().getWindowEnabledFlag());
        EXPECT_TRUE(p.encoder().getDefaultDisplayWindow().getWindowEnabledFlag());
      } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.args.front());
    // A new application for each case, so that flags forced by one case cannot affect the next.
    ProbeTop probe;
    probe.configureAndTransfer(c.args);
    c.check(probe);
  }
}

TEST(ConfigureEncoder, VpsGopAndSizesArriveWhole)
{
  ProbeTop probe;
  probe.configureAndTransfer({ "--QP=27", "--CTUSize=64" });
  const TEncTop& enc = probe.encoder();
  EXPECT_EQ(enc.getSourceWidth(), 416);
  EXPECT_EQ(enc.getSourceHeight(), 240);
  EXPECT_EQ(enc.getQP(), 27);
  EXPECT_EQ(enc.getMaxCUWidth(), 64u);
  EXPECT_EQ(enc.getMaxCUHeight(), 64u);
  EXPECT_EQ(enc.getMaxTotalCUDepth(), 4u);
  EXPECT_EQ(enc.getGOPSize(), 1);
  // The base configuration has no GOP lines; the single entry of its all-intra GOP must still
  // arrive, with POC 1.
  EXPECT_EQ(enc.getGOPEntry(0).m_POC, 1);
  EXPECT_EQ(enc.getVPS()->getMaxTLayers(), 1u);
  EXPECT_TRUE(enc.getVPS()->getTemporalNestingFlag());
  EXPECT_EQ(enc.getVPS()->getMaxLayers(), 1u);
  EXPECT_EQ(enc.getBitDepth(CHANNEL_TYPE_LUMA), 8);
  EXPECT_EQ(enc.getPCMBitDepth(CHANNEL_TYPE_CHROMA), 8);
}
}  // namespace
