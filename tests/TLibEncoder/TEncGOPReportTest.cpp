// The GOP coder's quality reports: the picture and interlaced lines, access-unit bits,
// MS-SSIM, the rate variation measure, the sequence summary, the summary files and the
// precise log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "TEncTopTestSupport.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TestPictureSet.h"
#include "common/TestSupport.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
// A GOP coder whose reported bit sequence and GOP size a test can set.
class ReportingGop : public TEncGOP
{
public:
  // Replaces the per-access-unit bit list that each report appends to and that
  // computeRateVariation reads, so a test can feed it a sequence without coding any picture.
  void setReportedBits(const std::vector<int>& bits) { m_accessUnitBits = bits; }
  // Stands in for what the coding loop would have set: the field-pair test calls reportGopQuality
  // directly, without coding a GOP first.
  void setGopSize(int size) { m_iGopSize = size; }
};

// Builds a unit of known size: the 0x5a payload holds no zero bytes, so no emulation prevention
// bytes are inserted and the data is the two header bytes plus payloadBytes (20 gives 22). The
// object is allocated with new and handed to the caller; the tests push it straight into an
// AccessUnitList.
NALUnitEBSP* naluOf(NalUnitType type, int payloadBytes)
{
  OutputNALUnit nalu(type);
  for (int i = 0; i < payloadBytes; i++)
  {
    nalu.m_Bitstream.write(0x5a, 8);
  }
  return new NALUnitEBSP(nalu);
}

// Gives the stored bytes of one unit without its start code. The index counts every unit of the
// list, SEI units included, and must be below the list's size because nothing checks it.
size_t sizeOf(const AccessUnitList& au, size_t index)
{
  auto it = au.begin();
  std::advance(it, index);
  return (*it)->m_nalUnitData.str().size();
}

// The format must take exactly three doubles, since all three are passed whatever it says. Text
// beyond 255 characters would be cut off by snprintf.
std::string format(const char* fmt, double a, double b, double c)
{
  char text[256];
  std::snprintf(text, sizeof(text), fmt, a, b, c);
  return text;
}

// A file that cannot be opened yields an empty string, so a comparison with "" also tells whether
// the file exists.
std::string readText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fills every plane of a picture with a smooth pattern of 8-bit samples.
void fillPattern(TComPicYuv& pic)
{
  // Loops over the valid components, so a 4:0:0 picture has just its luma plane filled.
  for (int c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    Pel* plane = pic.getPlaneOrigin(comp);
    for (int y = 0; y < pic.getHeight(comp); y++)
    {
      for (int x = 0; x < pic.getWidth(comp); x++)
      {
        // The values stay within 8 bits at the sizes used here: the last sample of the 16 x 16
        // luma plane is 40 + 105 + 75 = 220, and that of an 8 x 8 Cr plane is 40 + 49 + 35 + 60 =
        // 184.
        plane[y * pic.getStride(comp) + x] = Pel(40 + 7 * x + 5 * y + 30 * c);
      }
    }
  }
}

// Binds a reporting coder to a small encoder configuration and a set of pictures. The coder is
// given the address of top, which is declared first and therefore destroyed after it. Statistics
// and the bit list add up over all reports of one fixture, so each test makes its own.
struct ReportFixture
{
  TEncTop top;
  ReportingGop gop;
  vextest::TestPictureSet pictures;

  explicit ReportFixture(ChromaFormat format = CHROMA_420)
  {
    // The second argument is the GOP size; the rate variation test depends on it being 1, as any
    // other size gives 0.
    enctoptest::configureSmallEncoder(top, 1);
    top.setChromaFormatIdc(format);
    // The encoder and the SPS of the picture set must agree on the chroma format, and both have to
    // be set before coded() adds the first picture.
    pictures.sps.setChromaFormatIdc(format);
    gop.init(&top);
  }

  // A coded picture whose reconstruction equals its original.
  TComPic* coded(int poc, SliceType type, bool referenced = true)
  {
    TComPic* pic = pictures.add(poc, referenced);
    pic->getSlice(0)->setSliceType(type);
    fillPattern(*pic->getPicYuvOrg());
    // Starting from an exact copy means that each error a test later adds to the reconstruction is
    // the whole distortion, so the expected SSD can be worked out by hand.
    pic->getPicYuvOrg()->copyTo(pic->getPicYuvRec(), MAX_NUM_COMPONENT, false);
    return pic;
  }

  // The report line of pic with a slice-only access unit; returns the printed text.
  std::string report(TComPic* pic, bool printFrameMSE = false, bool printMSSSIM = false, int sliceBytes = 20)
  {
    // The unit type is TRAIL_R whatever the slice type of pic. As the first unit it takes a 4-byte
    // start code, so the default 20 payload bytes count as 8 x (2 + 20 + 4) = 208 bits.
    AccessUnitList au;
    au.push_back(naluOf(NAL_UNIT_CODED_SLICE_TRAIL_R, sliceBytes));
    testing::internal::CaptureStdout();
    // The 2.4 is the encoding time in seconds; the line shows it without decimals, as "[ET     2
    // ]".
    gop.reportPictureQuality(pic, pic->getPicYuvRec(), au, 2.4, IPCOLOURSPACE_UNCHANGED, printFrameMSE,
                             printMSSSIM);
    return testing::internal::GetCapturedStdout();
  }
};
}  // namespace

TEST(TEncGOPReport, PictureLineAsFormattedWithMeasuredPsnrAndReferences)
{
  ReportFixture f;
  TComPic* pic = f.coded(3, P_SLICE);
  TComSlice* slice = pic->getSlice(0);
  slice->setTLayer(1);
  // The base QP and the slice QP differ so that the line shows which is which: the base is printed
  // as nQP 30, the slice QP as QP 32.
  slice->setSliceQpBase(30);
  slice->setSliceQp(32);
  // Reference POCs are printed relative to the last IDR picture: with the IDR at POC 1, the
  // references at POCs 2 and 1 appear as "[L0 1 0 ]".
  slice->setLastIDR(1);
  slice->setNumRefIdx(REF_PIC_LIST_0, 2);
  slice->setRefPOC(2, REF_PIC_LIST_0, 0);
  slice->setRefPOC(1, REF_PIC_LIST_0, 1);
  slice->setNumRefIdx(REF_PIC_LIST_1, 0);
  // Luma: 8 samples off by 2 (SSD 32 over 256); Cb exact; Cr one sample off by 3 (SSD 9
  // over 64).
  TComPicYuv* rec = pic->getPicYuvRec();
  for (int x = 0; x < 8; x++)
  {
    rec->getPlaneOrigin(COMPONENT_Y)[5 * rec->getStride(COMPONENT_Y) + x] += 2;
  }
  rec->getPlaneOrigin(COMPONENT_Cr)[3] -= 3;

  const std::string line = f.report(pic, true);
  // PSNR is the squared 8-bit peak times the number of samples over the SSD: 65025 x 256 / 32
  // gives about 57.16 dB for luma, and 65025 x 64 / 9 about 56.65 dB for Cr.
  const double psnrY = 10.0 * std::log10(255.0 * 255.0 * 256.0 / 32.0);
  const double psnrV = 10.0 * std::log10(255.0 * 255.0 * 64.0 / 9.0);
  const size_t sliceBytes = 22;  // two header bytes and 20 payload bytes
  char bits[32];
  std::snprintf(bits, sizeof(bits), "%10d", int(8 * (sliceBytes + 4)));
  // Cb has no error, so its PSNR would be infinite; the report prints 999.99 in its place.
  EXPECT_EQ(line, std::string("POC    3 TId: 1 ( P-SLICE, nQP 30 QP 32 ) ") + bits + " bits" +
                    format(" [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]", psnrY, 999.99, psnrV) +
                    format(" [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]", 32.0 / 256.0, 0.0, 9.0 / 64.0) +
                    " [ET     2 ] [L0 1 0 ] [L1 ]");

  // One report feeds several accumulators: the overall one, the one of its slice type and, because
  // the POC is not 0, the one that excludes the first picture.
  EXPECT_EQ(f.gop.getAnalyzeAll().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeP().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeExcludingFirst().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeI().getNumPic() + f.gop.getAnalyzeB().getNumPic(), 0u);
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeAll().getPsnr(COMPONENT_Y), psnrY);
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeAll().getMse(COMPONENT_Cr), 9.0 / 64.0);
  EXPECT_EQ(f.gop.getAccessUnitBits(), std::vector<int>{ int(8 * (sliceBytes + 4)) });
}

TEST(TEncGOPReport, SliceTypeLetterClassAndPerfectPictures)
{
  ReportFixture f;
  // POC 0 is left out of the excluding-first class; a non-referenced slice prints its
  // letter in lower case; a perfect reconstruction prints 999.99 everywhere, and the
  // 8 x 8 chroma planes are too small for MS-SSIM.
  EXPECT_NE(f.report(f.coded(0, I_SLICE)).find("( I-SLICE,"), std::string::npos);
  // MS-SSIM is requested here without the frame MSE, so its columns must follow the PSNR columns
  // directly and come right before the encoding time.
  const std::string bLine = f.report(f.coded(2, B_SLICE, false), false, true);
  EXPECT_NE(bLine.find("( b-SLICE,"), std::string::npos);
  EXPECT_NE(bLine.find(" [Y 999.9900 dB    U 999.9900 dB    V 999.9900 dB]"
                       " [MS-SSIM Y 1.000000    U 0.000000    V 0.000000] [ET"),
            std::string::npos)
    << bLine;
  EXPECT_EQ(f.gop.getAnalyzeI().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeB().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeExcludingFirst().getNumPic(), 1u);
  EXPECT_EQ(f.gop.getAnalyzeAll().getNumPic(), 2u);
}

TEST(TEncGOPReport, MonochromePicturesMeasureLumaOnly)
{
  ReportFixture f(CHROMA_400);
  TComPic* pic = f.coded(1, P_SLICE);
  // A single error of 16 gives an SSD of 256 over 256 samples, an MSE of 1 and so about 48.13 dB.
  // The absent chroma planes print 0, not the 999.99 of a perfect plane.
  pic->getPicYuvRec()->getPlaneOrigin(COMPONENT_Y)[0] += 16;
  const std::string line = f.report(pic);
  EXPECT_NE(line.find(format(" [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]",
                             10.0 * std::log10(255.0 * 255.0 * 256.0 / 256.0), 0.0, 0.0)),
            std::string::npos)
    << line;
}

TEST(TEncGOPReport, SourcePaddingIsLeftOutOfTheMeasuredArea)
{
  ReportFixture f;
  f.top.setPad(8, 4);
  TComPic* pic = f.coded(1, P_SLICE);
  // Errors inside the padding (right 8 columns, bottom 4 rows) do not count.
  TComPicYuv* rec = pic->getPicYuvRec();
  // These are luma (15, 0) and (0, 15) and Cb (7, 0), all in the padding. If the two luma errors
  // counted, the luma MSE would be 5001 / 256 instead of 1 / 96.
  rec->getPlaneOrigin(COMPONENT_Y)[15] += 50;
  rec->getPlaneOrigin(COMPONENT_Y)[15 * rec->getStride(COMPONENT_Y)] += 50;
  rec->getPlaneOrigin(COMPONENT_Cb)[7] += 50;
  // One error inside the measured area shows that the area is still compared and that the divisor
  // is 8 x 12 = 96 samples, not 256.
  rec->getPlaneOrigin(COMPONENT_Y)[0] += 1;
  f.report(pic, true);
  // Luma 8 x 12 samples measured, chroma 4 x 6.
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeAll().getMse(COMPONENT_Y), 1.0 / 96.0);
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeAll().getMse(COMPONENT_Cb), 0.0);
}

// With the luma-level delta QP on, every squared error is weighted by the level of the
// co-located original luma sample; the line and the weighted accumulator carry WPSNR.
TEST(TEncGOPReport, LumaWeightedPsnrUsesTheColocatedOriginalLuma)
{
  ReportFixture f;
  LumaLevelToDeltaQPMapping mapping;
  mapping.mode = LUMALVL_TO_DQP_AVG_METHOD;
  // The mapping mode and the weight table both have to be in place before the report, which
  // weights its errors as it measures them.
  f.top.setLumaLevelToDeltaQPMapping(mapping);
  TComRdCost::buildLumaLevelWeightTable(true);
  TComPic* pic = f.coded(1, P_SLICE);
  TComPicYuv& org = *pic->getPicYuvOrg();
  TComPicYuv* rec = pic->getPicYuvRec();
  // Bright luma at (3, 2) and (2, 2), where the weights differ from 1 and from each other.
  for (int x : { 2, 3 })
  {
    const Pel level = Pel(x == 3 ? 200 : 250);
    // The same level goes into original and reconstruction, so the bright samples add no error of
    // their own.
    org.getPlaneOrigin(COMPONENT_Y)[2 * org.getStride(COMPONENT_Y) + x] = level;
    rec->getPlaneOrigin(COMPONENT_Y)[2 * rec->getStride(COMPONENT_Y) + x] = level;
  }
  // Luma (3, 2) off by 4; Cb (1, 1) off by 2, weighted by the original luma at (2, 2).
  rec->getPlaneOrigin(COMPONENT_Y)[2 * rec->getStride(COMPONENT_Y) + 3] += 4;
  // In 4:2:0 the chroma sample (1, 1) lies over luma (2, 2), whose level is 250, while the luma
  // error sits on level 200.
  rec->getPlaneOrigin(COMPONENT_Cb)[rec->getStride(COMPONENT_Cb) + 1] += 2;
  const double wY = g_lumaLevelWeights[org.getPlaneOrigin(COMPONENT_Y)[2 * org.getStride(COMPONENT_Y) + 3]];
  const double wCb = g_lumaLevelWeights[org.getPlaneOrigin(COMPONENT_Y)[2 * org.getStride(COMPONENT_Y) + 2]];
  // The weights divide in the expected values, so they must not be zero. They must also differ, or
  // a report that took the level from the wrong luma position would still pass.
  ASSERT_GT(wY, 0.0);
  ASSERT_NE(wY, wCb);

  const std::string line = f.report(pic);
  const double wpsnrY = 10.0 * std::log10(255.0 * 255.0 * 256.0 / (16.0 * wY));
  // The error of 2 is squared to 4 and then scaled by the weight; the number of samples in the
  // divisor stays the plain 64, without weighting.
  const double wpsnrU = 10.0 * std::log10(255.0 * 255.0 * 64.0 / (4.0 * wCb));
  EXPECT_NE(line.find(format(" [WY %6.4lf dB    WU %6.4lf dB    WV %6.4lf dB] [ET", wpsnrY, wpsnrU, 999.99)),
            std::string::npos)
    << line;
  EXPECT_EQ(f.gop.getAnalyzeWeighted().getNumPic(), 1u);
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeWeighted().getPsnr(COMPONENT_Y), wpsnrY);
  EXPECT_DOUBLE_EQ(f.gop.getAnalyzeWeighted().getMse(COMPONENT_Cb), 4.0 * wCb / 64.0);

  const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  testing::internal::CaptureStdout();
  f.gop.printSequenceSummary(1, false, false, true, true, false, depths);
  const std::string summary = testing::internal::GetCapturedStdout();
  const size_t weighted = summary.find("\n\nWPSNR SUMMARY---------------------------------------------------\n");
  // The searches below start at this position, so it must be valid before they mean anything.
  ASSERT_NE(weighted, std::string::npos);
  // Without the MS-SSIM and MSE columns, whatever the other blocks print.
  EXPECT_EQ(summary.find("MS-SSIM", weighted), std::string::npos);
  EXPECT_NE(summary.find("\t        1    w ", weighted), std::string::npos);
}

TEST(TEncGOPReport, AccessUnitBitsLeaveSeiOutAndCountStartCodes)
{
  // Parameter sets and the first unit take 4-byte start codes, other units 3; SEI units
  // never count, also when they start the access unit.
  AccessUnitList withParameterSets;
  // With two header bytes per unit, the parameter sets count (7 + 4) + (11 + 4) + (5 + 4) = 35
  // bytes and the slices (42 + 3) + (32 + 3) = 80, together 115 bytes or 920 bits.
  withParameterSets.push_back(naluOf(NAL_UNIT_VPS, 5));
  withParameterSets.push_back(naluOf(NAL_UNIT_SPS, 9));
  withParameterSets.push_back(naluOf(NAL_UNIT_PPS, 3));
  withParameterSets.push_back(naluOf(NAL_UNIT_PREFIX_SEI, 7));
  withParameterSets.push_back(naluOf(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 40));
  withParameterSets.push_back(naluOf(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 30));
  withParameterSets.push_back(naluOf(NAL_UNIT_SUFFIX_SEI, 19));
  size_t expected = 0;
  for (size_t i : { 0, 1, 2 })
  {
    expected += sizeOf(withParameterSets, i) + 4;
  }
  // Indices 4 and 5 are the slices; index 3 is the prefix SEI and index 6 the suffix SEI, which
  // add nothing.
  expected += sizeOf(withParameterSets, 4) + 3 + sizeOf(withParameterSets, 5) + 3;
  EXPECT_EQ(TEncGOP::accessUnitBits(withParameterSets, 0), 8 * expected);

  AccessUnitList seiFirst;
  seiFirst.push_back(naluOf(NAL_UNIT_PREFIX_SEI, 7));
  seiFirst.push_back(naluOf(NAL_UNIT_CODED_SLICE_TRAIL_R, 12));
  testing::internal::CaptureStdout();
  // The slice is the second unit, so it takes a 3-byte start code although the SEI before it is
  // not counted: 8 x (14 + 3) = 136 bits. The second argument of 1 turns on the per-unit lines,
  // which do list the SEI and give sizes without start codes.
  EXPECT_EQ(TEncGOP::accessUnitBits(seiFirst, 1), 8 * (sizeOf(seiFirst, 1) + 3));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Prefix SEI numBytesInNALunit: " + std::to_string(sizeOf(seiFirst, 0)) +
              "\n*** TRAIL_R numBytesInNALunit: " + std::to_string(sizeOf(seiFirst, 1)) + "\n");
}

TEST(TEncGOPReport, MsSsimOfKnownPlanes)
{
  const int stride = 200;
  std::vector<Pel> org(size_t(stride) * 200, 100);
  std::vector<Pel> rec(org.size(), 110);
  // Flat planes: every contrast-structure term is 1, so the result is the luminance term
  // of the last scale to the power of its weight.
  const double c1 = (0.01 * 255) * (0.01 * 255);
  const double luminance = (2.0 * 100 * 110 + c1) / (100.0 * 100 + 110.0 * 110 + c1);
  // An 11 x 11 plane just fits the window and has a single scale, so the result is the luminance
  // term itself, about 0.9955.
  EXPECT_NEAR(TEncGOP::computeMsSsim(org.data(), stride, rec.data(), stride, 11, 11, 8), luminance, 1e-12);
  // Halving 176 four times gives 11, so all five scales fit and the last one has the weight
  // 0.1333.
  EXPECT_NEAR(TEncGOP::computeMsSsim(org.data(), stride, rec.data(), stride, 176, 176, 8),
              std::pow(luminance, 0.1333), 1e-12);
  // 50 x 30 halves to 25 x 15, which still fits the window, but 12 x 7 does not. Two scales
  // remain, and the last has the weight 0.8644.
  EXPECT_NEAR(TEncGOP::computeMsSsim(org.data(), stride, rec.data(), stride, 50, 30, 8), std::pow(luminance, 0.8644),
              1e-12);
  // Planes below the 11 x 11 window give 0.
  EXPECT_EQ(TEncGOP::computeMsSsim(org.data(), stride, rec.data(), stride, 10, 40, 8), 0.0);
  EXPECT_EQ(TEncGOP::computeMsSsim(org.data(), stride, rec.data(), stride, 40, 10, 8), 0.0);

  // Structured content: identical planes give 1, noise lowers the value, more noise more.
  std::mt19937 random(7);
  for (Pel& s : org)
  {
    // The fixed seed and the sequence that the C++ standard prescribes for mt19937 make the planes
    // the same in every run.
    s = Pel(random() % 256);
  }
  std::vector<Pel> light = org;
  std::vector<Pel> heavy = org;
  for (size_t i = 0; i < org.size(); i++)
  {
    // The noise lies between -4 and 4. The heavy plane takes six times the same value, up to 24
    // either way, so the two planes differ in the strength of the noise and not in its pattern,
    // apart from clipping.
    const int noise = int(random() % 9) - 4;
    light[i] = Pel(Clip3(0, 255, org[i] + noise));
    heavy[i] = Pel(Clip3(0, 255, org[i] + 6 * noise));
  }
  EXPECT_EQ(TEncGOP::computeMsSsim(org.data(), stride, org.data(), stride, 96, 64, 8), 1.0);
  const double lightValue = TEncGOP::computeMsSsim(org.data(), stride, light.data(), stride, 96, 64, 8);
  const double heavyValue = TEncGOP::computeMsSsim(org.data(), stride, heavy.data(), stride, 96, 64, 8);
  EXPECT_LT(lightValue, 1.0);
  EXPECT_LT(heavyValue, lightValue);
  EXPECT_GT(heavyValue, 0.0);
}

TEST(TEncGOPReport, RateVariationOfASyntheticSequence)
{
  ReportFixture f;
  // The sizes rise by 600 within each group of three pictures, and each group starts 300 above the
  // one before, so there is both a short ripple and a slow climb to measure.
  const std::vector<int> bits = { 1000, 1600, 2200, 1300, 1900, 2500, 1600,
                                  2200, 2800, 1900, 2500, 3100, 2200, 2800 };
  f.gop.setReportedBits(bits);
  EXPECT_NEAR(f.gop.computeRateVariation(), 0.244949, 1e-6);
  // A constant rate does not vary.
  f.gop.setReportedBits(std::vector<int>(12, 5000));
  EXPECT_EQ(f.gop.computeRateVariation(), 0.0);

  // Each case breaks one condition and keeps the others valid, and every round sets all the values
  // again, so nothing carries over from the case before.
  struct Case
  {
    int gopSize, intraPeriod, frames;
    size_t numReported;
  };
  // GOP size other than 1, intra period 1, 8 frames or fewer, or no more than 8 access
  // units reported: 0.
  const Case zeroCases[] = { { 8, -1, 17, 14 }, { 1, 1, 17, 14 }, { 1, -1, 8, 14 }, { 1, -1, 17, 8 },
                             { 1, -1, 17, 3 } };
  for (const Case& c : zeroCases)
  {
    f.top.setGOPSize(c.gopSize);
    f.top.setIntraPeriod(c.intraPeriod);
    f.top.setFramesToBeEncoded(c.frames);
    // A prefix of the varying sequence is used because a constant one would give 0 anyway and
    // prove nothing about the conditions.
    f.gop.setReportedBits(std::vector<int>(bits.begin(), bits.begin() + long(c.numReported)));
    EXPECT_EQ(f.gop.computeRateVariation(), 0.0) << c.gopSize << " " << c.intraPeriod << " " << c.frames;
  }
}

TEST(TEncGOPReport, SequenceSummaryBlocksAndFiles)
{
  ReportFixture f;
  const std::string base = vextest::tempPath("summary-");
  const std::string summaryFile = base + "all.txt";
  for (const std::string& name : { summaryFile, base + "I.txt", base + "P.txt", base + "B.txt" })
  {
    // A file left by an earlier run could satisfy the checks below or put old text before the
    // expected line. Removing a file that does not exist just returns an error, which is ignored.
    std::remove(name.c_str());
  }
  f.top.setSummaryOutFilename(summaryFile);
  f.top.setSummaryPicFilenameBase(base);
  f.top.setFrameRate(50);
  // Half of the 50 frames per second are coded, so the rates below are computed with 25.
  f.top.setTemporalSubsampleRatio(2);
  f.report(f.coded(0, I_SLICE), false, false, 100);
  f.report(f.coded(1, P_SLICE), false, false, 20);

  const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  testing::internal::CaptureStdout();
  f.gop.printSequenceSummary(2, false, false, false, false, false, depths);
  const std::string text = testing::internal::GetCapturedStdout();
  const size_t all = text.find("\n\nSUMMARY --------------------------------------------------------\n");
  const size_t iSlices = text.find("\n\nI Slices--------------------------------------------------------\n");
  const size_t pSlices = text.find("\n\nP Slices--------------------------------------------------------\n");
  const size_t bSlices = text.find("\n\nB Slices--------------------------------------------------------\n");
  ASSERT_EQ(all, 0u);
  EXPECT_LT(all, iSlices);
  EXPECT_LT(iSlices, pSlices);
  EXPECT_LT(pSlices, bSlices);
  EXPECT_EQ(text.find("WPSNR"), std::string::npos);
  EXPECT_EQ(text.find("INTERLACED"), std::string::npos);
  // 25 pictures per second, 8 x (102 + 4) and 8 x (22 + 4) bits.
  const double rate = (8.0 * (102 + 4) + 8.0 * (22 + 4)) * 25.0 / 1000.0 / 2.0;
  char allLine[128];
  std::snprintf(allLine, sizeof(allLine), "\t %8d    %c %12.4lf", 2, 'a', rate);
  EXPECT_NE(text.find(allLine), std::string::npos) << text;
  // No B picture was reported, so the averages of that block have nothing to divide by; the row
  // must still appear, with zeros.
  EXPECT_NE(text.find("\t        0    b       0.0000"), std::string::npos);
  // Two access units are too few for a rate variation, so the closing line shows 0.
  const std::string rvm = "\nRVM: 0.000\n";
  EXPECT_EQ(text.substr(text.size() - rvm.size()), rvm);

  char line[128];
  std::snprintf(line, sizeof(line), "%f\t ", rate);
  // rfind with position 0 matches at the start of the text and nowhere else, so this is a prefix
  // test.
  EXPECT_EQ(readText(summaryFile).rfind(line, 0), 0u) << readText(summaryFile);
  // The B file is written even though there was no B picture, with zero in all five columns.
  EXPECT_EQ(readText(base + "B.txt"), "0.000000\t 0.000000\t 0.000000\t 0.000000\t 0.000000\n");
  EXPECT_NE(readText(base + "I.txt"), "");
  EXPECT_NE(readText(base + "P.txt"), "");
}

TEST(TEncGOPReport, PreciseLogHoldsBothBlocks)
{
  ReportFixture f;
  f.report(f.coded(0, I_SLICE));
  f.report(f.coded(1, P_SLICE));
  const std::string path = vextest::tempPath("precise.log");
  const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  f.gop.writePreciseSummary(path, false, false, depths);
  const std::string text = readText(path);
  const std::string allHeader = "\n\nPrecise All --------------------------------------------------------\n";
  const std::string firstHeader =
    "\n\nPrecise Excluding First --------------------------------------------------------\n";
  ASSERT_EQ(text.rfind(allHeader, 0), 0u);
  const size_t excluding = text.find(firstHeader);
  ASSERT_NE(excluding, std::string::npos);
  // Both pictures count in the first block, while the second leaves out POC 0 and counts one. Each
  // search starts behind its own header, so the row of the first block cannot satisfy the check
  // for the second.
  EXPECT_NE(text.find("\t        2    x ", allHeader.size()), std::string::npos);
  EXPECT_NE(text.find("\t        1    x ", excluding), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST(TEncGOPReport, FieldPairsReportTheirInterlacedFrame)
{
  ReportFixture f;
  f.gop.setGopSize(1);
  // The two fields have neighbouring POCs, 0 and 1, and both sit in the picture list given to
  // reportGopQuality, where the second call finds its partner.
  TComPic* top = f.coded(0, I_SLICE);
  top->setField(true);
  top->setTopField(true);
  TComPic* bottom = f.coded(1, P_SLICE);
  bottom->setField(true);
  bottom->setTopField(false);
  // One luma error in each field: SSD 4 + 9 over twice 256 samples.
  top->getPicYuvRec()->getPlaneOrigin(COMPONENT_Y)[0] += 2;
  bottom->getPicYuvRec()->getPlaneOrigin(COMPONENT_Y)[bottom->getPicYuvRec()->getStride(COMPONENT_Y) + 1] -= 3;

  AccessUnitList au;
  au.push_back(naluOf(NAL_UNIT_CODED_SLICE_TRAIL_R, 10));
  testing::internal::CaptureStdout();
  // After the first field the pair is incomplete, so its own line is all that may be printed.
  f.gop.reportGopQuality(true, true, 0, top, au, f.pictures.list, 0.0, IPCOLOURSPACE_UNCHANGED, true, false);
  const std::string first = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first.find("Interlaced"), std::string::npos);
  testing::internal::CaptureStdout();
  f.gop.reportGopQuality(true, true, 0, bottom, au, f.pictures.list, 0.0, IPCOLOURSPACE_UNCHANGED, true, false);
  const std::string second = testing::internal::GetCapturedStdout();
  // The frame's SSD is the sum over both fields, 13 over 512 samples, or about 64.08 dB. This
  // differs from averaging the two field PSNRs.
  const double psnrY = 10.0 * std::log10(255.0 * 255.0 * 512.0 / 13.0);
  const std::string expected =
    format("\n                                      Interlaced frame 0: [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]",
           psnrY, 999.99, 999.99) +
    format(" [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]", 13.0 / 512.0, 0.0, 0.0);
  ASSERT_GE(second.size(), expected.size());
  // The output starts with the second field's own line, so just the tail is compared.
  EXPECT_EQ(second.substr(second.size() - expected.size()), expected);
  EXPECT_EQ(f.gop.getAnalyzeInterlaced().getNumPic(), 1u);
  // The interlaced statistics carry quality alone; the 0 here shows that the access-unit bits are
  // not added to them.
  EXPECT_EQ(f.gop.getAnalyzeInterlaced().getBits(), 0.0);
}

TEST(TEncGOPReportDeathTest, UnwritablePreciseLogAndSummaryFileEndWithExitCode1)
{
  // In this style googletest starts the test program anew for each death test and runs this test
  // up to the statement concerned, so the child also makes the report below. The flag is restored
  // when the test ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ReportFixture f;
  f.report(f.coded(0, I_SLICE));
  const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // Opening a file for writing does not create its folder, so the open fails.
  const std::string missing = vextest::tempPath("no-such-folder/out.txt");
  EXPECT_EXIT(f.gop.writePreciseSummary(missing, false, false, depths), testing::ExitedWithCode(1),
              "cannot open the precise log \".*no-such-folder/out.txt\"");
  // The exit above took place in a child process, so this one goes on with its fixture intact and
  // can try the second file.
  f.top.setSummaryOutFilename(missing);
  EXPECT_EXIT(f.gop.printSequenceSummary(1, false, false, false, false, false, depths), testing::ExitedWithCode(1),
              "cannot open the summary file \".*no-such-folder/out.txt\"");
}

TEST(TEncGOPReport, ProgressLineGoesToStandardError)
{
  ReportFixture f;
  f.top.setFramesToBeEncoded(5);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f.gop.printCodingProgress(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  int coded = 0, total = 0;
  double seconds = -1.0;
  char end = 0;
  // The elapsed time varies from run to run, so the line is parsed rather than compared. Unlike
  // the number conversions, %c does not skip white space, so it picks up the newline itself.
  ASSERT_EQ(std::sscanf(err.c_str(), "Coded picture %d of %d (%lf sec.)%c", &coded, &total, &seconds, &end), 4) << err;
  EXPECT_EQ(coded, 3);
  EXPECT_EQ(total, 5);
  EXPECT_GE(seconds, 0.0);
  EXPECT_EQ(end, '\n');
}
