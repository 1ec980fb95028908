// The quality accumulator: combined YUV values, the summary blocks of every chroma
// format, the summary-file line and the precise block, and their failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TestSupport.h"
#include "TLibEncoder/TEncAnalyze.h"

namespace
{
const int kDepths8[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };

// One picture with PSNR 40/42/43 dB, MSE 4/1/1, MS-SSIM 0.9/0.8/0.7 and 8000 bits, at
// 30 pictures per second: 240 kbit/s.
TEncAnalyze onePicture()
{
  TEncAnalyze analyze;
  // PSNR and MSE are chosen not to agree: an MSE of 4 means 10 log10(255^2 / 4) = 42.1102 dB, not
  // 40. Averaged PSNR values and those derived from the MSE can thus be told apart in the expected
  // texts.
  const double psnr[MAX_NUM_COMPONENT] = { 40.0, 42.0, 43.0 };
  const double mse[MAX_NUM_COMPONENT] = { 4.0, 1.0, 1.0 };
  const double msssim[MAX_NUM_COMPONENT] = { 0.9, 0.8, 0.7 };
  analyze.accumulatePicture(psnr, 8000.0, mse, msssim);
  analyze.setFrameRate(30.0);
  return analyze;
}

// Catches what printAverages writes to stdout. Googletest allows one stdout capture at a time, so
// each start must be matched by the fetch that ends it.
std::string printed(const TEncAnalyze& analyze, char type, ChromaFormat format, bool mseBased, bool sequenceMse,
                    bool msssim)
{
  testing::internal::CaptureStdout();
  analyze.printAverages(type, format, mseBased, sequenceMse, msssim, false, kDepths8);
  return testing::internal::GetCapturedStdout();
}

std::string readText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(TEncAnalyze, CombinedYuvWeighsLumaFourTimesAndScalesToTheLargerBitDepth)
{
  const TEncAnalyze analyze = onePicture();
  double psnr = 0.0;
  double mse = 0.0;
  int maxVal = 0;
  // 4:2:0: (4 x 4 + 1 + 1) / 6 = 3, 10 log10(255^2 / 3).
  analyze.combinedYuvPsnr(CHROMA_420, psnr, mse, false, kDepths8, &maxVal);
  EXPECT_NEAR(psnr, 43.3596, 5e-5);
  EXPECT_DOUBLE_EQ(mse, 3.0);
  EXPECT_EQ(maxVal, 255);
  // 4:4:4 weighs every component 4: (4 + 1 + 1) / 3.
  analyze.combinedYuvPsnr(CHROMA_444, psnr, mse, false, kDepths8);
  EXPECT_DOUBLE_EQ(mse, 2.0);
  // Luma at 10 bits: the 8-bit chroma MSE counts 16 times; the peak is 255 << 2, or
  // 1023 with true-bit-depth PSNR.
  const int depths[MAX_NUM_CHANNEL_TYPE] = { 10, 8 };
  analyze.combinedYuvPsnr(CHROMA_420, psnr, mse, false, depths, &maxVal);
  // Two bits of extra depth scale a sample by 4 and its squared error by 16, so the combined value
  // is (16 + 16 + 16) / 6 = 8. The PSNR below is then 10 log10(1020^2 / 8) = 51.1411, or 51.1666
  // with a peak of 1023.
  EXPECT_DOUBLE_EQ(mse, (4.0 * 4.0 + 16.0 + 16.0) / 6.0);
  EXPECT_NEAR(psnr, 51.1411, 5e-5);
  EXPECT_EQ(maxVal, 1020);
  analyze.combinedYuvPsnr(CHROMA_420, psnr, mse, true, depths, &maxVal);
  EXPECT_NEAR(psnr, 51.1666, 5e-5);
  EXPECT_EQ(maxVal, 1023);
  // 4:0:0: luma alone.
  analyze.combinedYuvPsnr(CHROMA_400, psnr, mse, false, kDepths8);
  EXPECT_DOUBLE_EQ(mse, 4.0);
}

TEST(TEncAnalyze, SummaryBlocksOfEveryFormAsFormatted)
{
  const TEncAnalyze analyze = onePicture();
  struct Case
  {
    ChromaFormat format;
    bool mseBased, sequenceMse, msssim;
    const char* expected;
  };
  // mseBased adds the row labels and the second row, whose PSNR values come from the mean MSE:
  // 48.1308 for an MSE of 1. The YUV-PSNR is the same in both rows because it is computed from the
  // weighted MSE of 3 either way. For 4:0:0 the chroma and YUV columns are left out.
  const Case cases[] = {
    { CHROMA_420, true, true, true,
      "         \tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR "
      "   Y-MS-SSIM    U-MS-SSIM    V-MS-SSIM  Y-MSE     U-MSE     V-MSE    YUV-MSE \n"
      "Average: \t        1    a     240.0000   40.0000   42.0000   43.0000   43.3596"
      "    0.900000     0.800000     0.700000 "
      "    4.0000    1.0000    1.0000    3.0000\n"
      "From MSE:\t        1    a     240.0000   42.1102   48.1308   48.1308   43.3596\n" },
    { CHROMA_420, false, false, false,
      "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
      "\t        1    a     240.0000   40.0000   42.0000   43.0000   43.3596\n" },
    { CHROMA_400, true, true, true,
      "         \tTotal Frames |   Bitrate     Y-PSNR    Y-MS-SSIM    Y-MSE\n"
      "Average: \t        1    a     240.0000   40.0000    0.900000    4.0000\n"
      "From MSE:\t        1    a     240.0000   42.1102\n" },
    { CHROMA_400, false, true, true,
      "\tTotal Frames |   Bitrate     Y-PSNRY-MS-SSIM    Y-MSE\n"
      "\t        1    a     240.0000   40.00000.900000    4.0000\n" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(printed(analyze, 'a', c.format, c.mseBased, c.sequenceMse, c.msssim), c.expected);
  }
}

// Without pictures an average would be 0 / 0 and the PSNR of a zero MSE infinite; the expected
// block shows 0.0000 in these places instead.
TEST(TEncAnalyze, AClassWithoutPicturesPrintsZeros)
{
  TEncAnalyze empty;
  empty.setFrameRate(30.0);
  EXPECT_EQ(printed(empty, 'p', CHROMA_420, true, true, false),
            "         \tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR "
            " Y-MSE     U-MSE     V-MSE    YUV-MSE \n"
            "Average: \t        0    p       0.0000    0.0000    0.0000    0.0000    0.0000"
            "    0.0000    0.0000    0.0000    0.0000\n"
            "From MSE:\t        0    p       0.0000    0.0000    0.0000    0.0000    0.0000\n");
  // A cleared accumulator is empty again.
  TEncAnalyze analyze = onePicture();
  analyze.reset();
  EXPECT_EQ(analyze.getNumPic(), 0u);
  EXPECT_EQ(printed(analyze, 'p', CHROMA_420, false, false, false), printed(empty, 'p', CHROMA_420, false, false, false));
}

TEST(TEncAnalyze, SummaryLinesAppendAndThePreciseBlockHoldsBitPatterns)
{
  const TEncAnalyze analyze = onePicture();
  const std::string path = vextest::tempPath("summary-line.txt");
  // Lines are appended, so a file left by an earlier run would put its lines in front of the
  // expected ones.
  std::remove(path.c_str());
  analyze.writeSummaryLine(CHROMA_420, true, false, kDepths8, path);
  analyze.writeSummaryLine(CHROMA_420, false, false, kDepths8, path);
  // 4:0:0 ends the line after the luma PSNR, even with the MSE columns switched on.
  analyze.writeSummaryLine(CHROMA_400, true, false, kDepths8, path);
  EXPECT_EQ(readText(path), "240.000000\t 40.000000\t 42.000000\t 43.000000\t 43.359591"
                            "\t 4.000000\t 1.000000\t 1.000000\t 3.000000\n"
                            "240.000000\t 40.000000\t 42.000000\t 43.000000\t 43.359591\n"
                            "240.000000\t 40.000000\n");

  const std::string precise = vextest::tempPath("precise-block.txt");
  FILE* file = std::fopen(precise.c_str(), "w");
  ASSERT_NE(file, nullptr);
  analyze.printHexTotals(file, CHROMA_420, false, kDepths8);
  std::fclose(file);
  const std::string text = readText(precise);
  const std::string header = "\tTotal Frames |          Bitrate           Y-PSNR           U-PSNR           V-PSNR"
                             "          YUV-MSE MAXVAL\n";
  // A fatal check, since the scan below starts at header.size() and would read past the end of a
  // shorter text.
  ASSERT_EQ(text.substr(0, header.size()), header);
  unsigned long long rate = 0, y = 0, u = 0, v = 0, mse = 0;
  int numPics = 0, maxVal = 0;
  char type = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + header.size(), "\t%9d    %c %llx %llx %llx %llx %llx %d", &numPics, &type,
                        &rate, &y, &u, &v, &mse, &maxVal),
            8);
  // The block prints doubles as the hex of their 64 bits, such as 406e000000000000 for 240.0.
  // Copying the bits back lets the values be compared exactly instead of within a rounding
  // tolerance.
  auto asDouble = [](unsigned long long bits) {
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  };
  EXPECT_EQ(numPics, 1);
  EXPECT_EQ(type, 'x');
  EXPECT_EQ(asDouble(rate), 240.0);
  EXPECT_EQ(asDouble(y), 40.0);
  EXPECT_EQ(asDouble(u), 42.0);
  EXPECT_EQ(asDouble(v), 43.0);
  EXPECT_EQ(asDouble(mse), 3.0);
  EXPECT_EQ(maxVal, 255);
  // The block ends without a line break, so a caller that writes more has to end the line itself.
  EXPECT_NE(text.back(), '\n');
}

TEST(TEncAnalyzeDeathTest, UnwritableSummaryFileAndUnknownFormatEndWithExitCode1)
{
  // The threadsafe style runs the test binary again for each death statement instead of continuing
  // in a forked copy, which matters if other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TEncAnalyze analyze = onePicture();
  // The open fails because the folder does not exist; no test may create it.
  const std::string missing = vextest::tempPath("no-such-folder/summary.txt");
  EXPECT_EXIT(analyze.writeSummaryLine(CHROMA_420, false, false, kDepths8, missing), testing::ExitedWithCode(1),
              "cannot open the summary file \".*no-such-folder/summary.txt\"");
  // NUM_CHROMA_FORMAT is the number of formats and so is none of them itself. The text is matched
  // against stderr.
  EXPECT_EXIT(analyze.printAverages('a', NUM_CHROMA_FORMAT, false, false, false, false, kDepths8),
              testing::ExitedWithCode(1), "Unknown format during print out");
}
