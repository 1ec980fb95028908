// The decoder's activation of parameter sets and its check of the references of the
// pictures that follow an IRAP picture.

#include <gtest/gtest.h>

#include "TLibCommon/ParameterSetManager.h"
#include "TLibCommon/TestPictureSet.h"

using namespace vextest;

namespace
{
void storeVps(ParameterSetManager& m, int id)
{
  TComVPS* vps = new TComVPS;
  vps->setVPSId(id);
  m.storeVPS(vps, {});
}
void storeSps(ParameterSetManager& m, int id, int vpsId)
{
  TComSPS* sps = new TComSPS;
  sps->setSPSId(id);
  sps->setVPSId(vpsId);
  m.storeSPS(sps, { uint8_t(id), uint8_t(vpsId) });
}
void storePps(ParameterSetManager& m, int id, int spsId)
{
  TComPPS* pps = new TComPPS;
  pps->setPPSId(id);
  pps->setSPSId(spsId);
  m.storePPS(pps, {});
}

TEST(ParameterSetActivation, ActivatesAndWarnsOnEveryMissingOrInactiveSet)
{
  ParameterSetManager m;
  EXPECT_EQ(m.getActiveSPS(), nullptr);
  storeVps(m, 0);
  storeVps(m, 1);
  storeSps(m, 0, 0);
  storeSps(m, 2, 0);
  storeSps(m, 3, 1);
  storeSps(m, 4, 5);  // its VPS never arrives
  storePps(m, 0, 0);
  storePps(m, 1, 2);
  storePps(m, 3, 3);
  storePps(m, 4, 4);
  storePps(m, 6, 9);  // its SPS never arrives

  auto activate = [&](int ppsId, bool irap, bool expected, const std::string& warning) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.activatePPS(ppsId, irap), expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), warning);
  };
  activate(0, true, true, "");
  EXPECT_EQ(m.getActiveSPSId(), 0);
  EXPECT_EQ(m.getActiveVPSId(), 0);
  EXPECT_EQ(m.getActiveSPS(), m.getSPS(0));
  activate(0, false, true, "");

  // Another SPS only at an IRAP picture; a failure clears both active ids.
  activate(1, false, false, "Warning: tried to activate PPS referring to a inactive SPS at non-IDR.");
  EXPECT_EQ(m.getActiveSPSId(), -1);
  EXPECT_EQ(m.getActiveVPSId(), -1);
  EXPECT_EQ(m.getActiveSPS(), nullptr);
  activate(1, true, true, "");
  EXPECT_EQ(m.getActiveSPSId(), 2);

  activate(2, true, false, "Warning: tried to activate non-existing PPS.");
  activate(6, true, false, "Warning: tried to activate a PPS that refers to a non-existing SPS.");
  activate(4, true, false, "Warning: tried to activate PPS that refers to a non-existing VPS.");

  // SPS 3 is active with VPS 1; re-sent with VPS 0 it may not be used before an IRAP picture.
  activate(3, true, true, "");
  EXPECT_EQ(m.getActiveVPSId(), 1);
  storeSps(m, 3, 0);
  activate(3, false, false, "Warning: tried to activate PPS referring to a inactive VPS at non-IDR.");
  EXPECT_TRUE(m.getSPSChangedFlag(3));
}

TEST(ParameterSetActivation, CraReferencesMustFollowTheIrapPicture)
{
  TestPictureSet set;
  set.sps.setBitsForPOC(4);
  set.add(12);
  set.add(18);
  const struct
  {
    const char* what;
    std::vector<int> deltas;
    std::vector<int> longTerm;
    bool msb;
    bool valid;
    const char* printed;
  } cases[] = {
    { "short-term after the CRA", { -2 }, {}, true, true, "" },
    { "short-term before the CRA", { -8, -2 }, {}, true, false,
      "\nWarning: picture POC 20 refers to POC 12, which precedes its IRAP picture POC 16\n" },
    { "long-term with MSB before the CRA", {}, { 10 }, true, false,
      "\nWarning: picture POC 20 refers to POC 10, which precedes its IRAP picture POC 16\n" },
    // POC LSB 12 names the picture at POC 12 (4 LSB bits).
    { "long-term by LSB before the CRA", {}, { 12 }, false, false,
      "\nWarning: picture POC 20 refers to POC 12, which precedes its IRAP picture POC 16\n" },
    { "long-term by LSB after the CRA", {}, { 2 }, false, true, "" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TComSlice* slice = set.current(20, P_SLICE, makeRPS(c.deltas, std::vector<bool>(c.deltas.size(), true), c.longTerm, c.msb, 20));
    int pocCRA = 16;
    NalUnitType irapType = NAL_UNIT_CODED_SLICE_CRA;
    testing::internal::CaptureStdout();
    EXPECT_EQ(slice->checkCraReferences(slice->getRPS(), pocCRA, irapType, set.list), c.valid);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(pocCRA, 16);
    set.list.pop_back();
  }

  // Before any IRAP picture nothing is checked; an IRAP picture records itself.
  TComSlice* idr = set.current(32, I_SLICE, makeRPS({ -30 }, { false }));
  idr->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_N_LP);
  int pocCRA = -1;
  NalUnitType irapType = NAL_UNIT_CODED_SLICE_TRAIL_R;
  EXPECT_TRUE(idr->checkCraReferences(idr->getRPS(), pocCRA, irapType, set.list));
  EXPECT_EQ(pocCRA, 32);
  EXPECT_EQ(irapType, NAL_UNIT_CODED_SLICE_IDR_N_LP);
}
}  // namespace
