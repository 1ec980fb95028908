#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "TLibCommon/TComScalingList.h"
#include "common/TestSupport.h"

namespace
{
std::string writeFile(const std::string& name, const std::string& text)
{
  const std::string path = vextest::tempPath(name);
  std::ofstream(path) << text;
  return path;
}

// The example file that the reader prints for the given lists.
std::string printedList(const TComScalingList& list)
{
  const std::string path = vextest::tempPath("printed.txt");
  FILE* fp = std::fopen(path.c_str(), "w");
  list.printList(fp);
  std::fclose(fp);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A list whose every readable matrix and DC value is distinct: value v of list l at
// size s is 1 + (s * 37 + l * 11 + v) % 200, DC values 200 + 6 * s + l.
TComScalingList makeDistinctList()
{
  TComScalingList list;
  list.resetToDefaults();
  for (uint32_t s = SCALING_LIST_4x4; s <= SCALING_LIST_32x32; s++)
  {
    for (uint32_t l = 0; l < SCALING_LIST_NUM; l++)
    {
      std::vector<int>& coef = list.getScalingList(s, l);
      for (size_t v = 0; v < coef.size(); v++)
      {
        coef[v] = 1 + int((s * 37 + l * 11 + v) % 200);
      }
      list.setScalingListDC(s, l, int(200 + 6 * s + l));
    }
  }
  return list;
}

// Returns the message printed on standard error by a failing read.
std::string failedReadMessage(const std::string& path)
{
  TComScalingList list;
  list.resetToDefaults();
  testing::internal::CaptureStderr();
  const bool failed = list.readFromFile(path.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(failed);
  return err;
}

TEST(TComScalingListDefaults, FreshListsAndDefaultMatrices)
{
  TComScalingList list;
  EXPECT_EQ(list.getScalingList(SCALING_LIST_2x2, 0).size(), 4u);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_4x4, 0).size(), 16u);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_128x128, 5).size(), 64u);
  EXPECT_EQ(list.getScalingListDC(SCALING_LIST_16x16, 0), 0);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_8x8, 3)[7], 0);

  list.resetToDefaults();
  EXPECT_FALSE(list.differsFromDefault());
  const int* intra = TComScalingList::getDefaultCoefs(SCALING_LIST_8x8, 0);
  const int* inter = TComScalingList::getDefaultCoefs(SCALING_LIST_32x32, 4);
  EXPECT_EQ(intra[7], 24);
  EXPECT_EQ(intra[63], 115);
  EXPECT_EQ(intra[56], 24);
  EXPECT_EQ(inter[6], 20);
  EXPECT_EQ(inter[63], 91);
  // Sizes without a matrix of their own are flat, DC included, so no quantiser
  // weight is ever 0.
  for (uint32_t s : { SCALING_LIST_2x2, SCALING_LIST_4x4, SCALING_LIST_64x64, SCALING_LIST_128x128 })
  {
    for (int v : list.getScalingList(s, 2))
    {
      EXPECT_EQ(v, 16) << "size id " << s;
    }
    EXPECT_EQ(list.getScalingListDC(s, 2), 16);
  }

  list.setScalingListDC(SCALING_LIST_32x32, 0, 17);
  EXPECT_TRUE(list.differsFromDefault());
}

TEST(TComScalingListDefaults, FillMissingOnlyTouchesListsWithoutDC)
{
  TComScalingList list;
  list.getScalingList(SCALING_LIST_8x8, 1).assign(64, 30);
  list.setScalingListDC(SCALING_LIST_8x8, 1, 30);
  list.fillMissingWithDefaults();
  EXPECT_EQ(list.getScalingList(SCALING_LIST_8x8, 1)[63], 30);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_8x8, 0)[63], 115);
  EXPECT_EQ(list.getScalingListDC(SCALING_LIST_128x128, 0), 16);
}

TEST(TComScalingListPrediction, ChoosesDefaultEarlierListOrExplicit)
{
  TComScalingList list;
  list.resetToDefaults();
  // A default list is predicted from itself.
  list.findPredictorList(SCALING_LIST_8x8, 4);
  EXPECT_FALSE(list.getScalingListPredModeFlag(SCALING_LIST_8x8, 4));
  EXPECT_EQ(list.getRefMatrixId(SCALING_LIST_8x8, 4), 4u);

  // A copy of an earlier list of the same size predicts from it.
  list.getScalingList(SCALING_LIST_8x8, 1).assign(64, 40);
  list.getScalingList(SCALING_LIST_8x8, 2).assign(64, 40);
  list.findPredictorList(SCALING_LIST_8x8, 2);
  EXPECT_FALSE(list.getScalingListPredModeFlag(SCALING_LIST_8x8, 2));
  EXPECT_EQ(list.getRefMatrixId(SCALING_LIST_8x8, 2), 1u);

  // From 16x16 up the DC values must match as well.
  list.getScalingList(SCALING_LIST_16x16, 0).assign(64, 40);
  list.getScalingList(SCALING_LIST_16x16, 1).assign(64, 40);
  list.setScalingListDC(SCALING_LIST_16x16, 0, 40);
  list.setScalingListDC(SCALING_LIST_16x16, 1, 41);
  list.findPredictorList(SCALING_LIST_16x16, 1);
  EXPECT_TRUE(list.getScalingListPredModeFlag(SCALING_LIST_16x16, 1));

  // A default matrix with a DC value other than 16 cannot be predicted from the
  // default: the decoder would rebuild it with DC 16.
  list.setScalingListDC(SCALING_LIST_16x16, 3, 20);
  list.findPredictorList(SCALING_LIST_16x16, 3);
  EXPECT_TRUE(list.getScalingListPredModeFlag(SCALING_LIST_16x16, 3));
}

TEST(TComScalingListPrediction, At32x32LumaListsPredictOnlyFromLuma)
{
  TComScalingList list;
  list.resetToDefaults();
  for (uint32_t l = 0; l < 3; l++)
  {
    list.getScalingList(SCALING_LIST_32x32, l).assign(64, 50);
    list.setScalingListDC(SCALING_LIST_32x32, l, 50);
  }
  list.getScalingList(SCALING_LIST_32x32, 3).assign(64, 50);
  list.setScalingListDC(SCALING_LIST_32x32, 3, 50);
  list.findPredictorList(SCALING_LIST_32x32, 3);
  EXPECT_FALSE(list.getScalingListPredModeFlag(SCALING_LIST_32x32, 3));
  EXPECT_EQ(list.getRefMatrixId(SCALING_LIST_32x32, 3), 0u);

  // Equal to the chroma lists 1 and 2 but not to list 0: explicit, since chroma
  // lists are never candidates at this size.
  list.getScalingList(SCALING_LIST_32x32, 0).assign(64, 51);
  list.findPredictorList(SCALING_LIST_32x32, 3);
  EXPECT_TRUE(list.getScalingListPredModeFlag(SCALING_LIST_32x32, 3));
}

TEST(TComScalingListFile, PrintedListReadsBack)
{
  const TComScalingList source = makeDistinctList();
  const std::string path = writeFile("roundtrip.txt", printedList(source));

  TComScalingList list;
  list.resetToDefaults();
  ASSERT_FALSE(list.readFromFile(path.c_str()));
  for (uint32_t s = SCALING_LIST_4x4; s <= SCALING_LIST_32x32; s++)
  {
    for (uint32_t l = 0; l < SCALING_LIST_NUM; l++)
    {
      SCOPED_TRACE(testing::Message() << "size id " << s << " list " << l);
      // 32x32 chroma lists are not in the file: they copy the 16x16 list of their kind.
      const bool copied = s == SCALING_LIST_32x32 && l % 3 != 0;
      const uint32_t srcSize = copied ? uint32_t(SCALING_LIST_16x16) : s;
      EXPECT_EQ(list.getScalingList(s, l), source.getScalingList(srcSize, l));
      // 4x4 and 8x8 have no DC line: their DC is the first value.
      const int dc = s < SCALING_LIST_16x16 ? source.getScalingList(s, l)[0] : source.getScalingListDC(srcSize, l);
      EXPECT_EQ(list.getScalingListDC(s, l), dc);
    }
  }
}

TEST(TComScalingListFile, PrintedFormat)
{
  TComScalingList list;
  list.resetToDefaults();
  const std::string text = printedList(list);
  const std::string head = "INTRA4X4_LUMA =\n   16,  16,  16,  16, \n   16,  16,  16,  16, \n   16,  16,  16,  16, \n"
                           "   16,  16,  16,  16, \n\nINTRA4X4_CHROMAU =\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("INTER16X16_CHROMAV_DC = \n   16\n\n"), std::string::npos);
  EXPECT_NE(text.find("  24,  25,  29,  36,  47,  65,  88, 115, \nINTRA16X16_LUMA_DC"), std::string::npos);
  EXPECT_EQ(text.find("INTRA32X32_CHROMAU"), std::string::npos);
}

TEST(TComScalingListFile, NameSearchAndLayout)
{
  // The DC line comes first and must not be taken for the matrix; the 32x32 chroma
  // matrix in the file is ignored; values may spread over lines and carry commas.
  TComScalingList defaults;
  defaults.resetToDefaults();
  std::string text = "INTRA16X16_LUMA_DC =\n 99\n" + printedList(defaults);
  text += "INTRA32X32_CHROMAU_FROM16x16_CHROMAU =\n";
  for (int i = 0; i < 64; i++)
  {
    text += "77\n";
  }
  // Replace the 16x16 intra luma matrix by one whose values run 1..64 over ragged lines.
  const size_t at = text.find("INTRA16X16_LUMA =");
  const size_t end = text.find("INTRA16X16_LUMA_DC", at);
  std::string matrix = "INTRA16X16_LUMA = anything here\n";
  for (int i = 1; i <= 64; i++)
  {
    matrix += std::to_string(i) + (i % 5 == 0 ? ",\n" : (i % 3 == 0 ? "\t" : ",  "));
  }
  matrix += "\n";
  text.replace(at, end - at, matrix);

  const std::string path = writeFile("layout.txt", text);
  TComScalingList list;
  list.resetToDefaults();
  ASSERT_FALSE(list.readFromFile(path.c_str()));
  EXPECT_EQ(list.getScalingList(SCALING_LIST_16x16, 0)[0], 1);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_16x16, 0)[63], 64);
  // The first DC line of the file wins.
  EXPECT_EQ(list.getScalingListDC(SCALING_LIST_16x16, 0), 99);
  EXPECT_EQ(list.getScalingList(SCALING_LIST_32x32, 1), list.getScalingList(SCALING_LIST_16x16, 1));
}

TEST(TComScalingListFile, MalformedFilesAreRefused)
{
  TComScalingList defaults;
  defaults.resetToDefaults();
  const std::string good = printedList(defaults);

  struct Case
  {
    const char* what;
    std::string from, to;  // replaced text of the good file
    std::string message;   // expected start of the message, file name appended by the check
  };
  const Case cases[] = {
    { "value 256", "INTER8X8_LUMA =\n   16", "INTER8X8_LUMA =\n  256",
      "Error: QMatrix entry #0 of value 256 for Matrix INTER8X8_LUMA from scaling list file " },
    { "value -1", "INTRA4X4_CHROMAV =\n   16,  16", "INTRA4X4_CHROMAV =\n   16,  -1",
      "Error: QMatrix entry #1 of value -1 for Matrix INTRA4X4_CHROMAV from scaling list file " },
    { "value that wraps to 16 in 32 bits", "INTER8X8_CHROMAV =\n   16", "INTER8X8_CHROMAV =\n 4294967312",
      "Error: QMatrix entry #0 of value 4294967312 for Matrix INTER8X8_CHROMAV from scaling list file " },
    { "value 0", "INTRA4X4_LUMA =\n   16", "INTRA4X4_LUMA =\n    0",
      "Error: QMatrix entry #0 of value 0 for Matrix INTRA4X4_LUMA from scaling list file " },
    { "non-numeric value", "INTER4X4_LUMA =\n   16,  16,  16", "INTER4X4_LUMA =\n   16,  16,  xx",
      "Error: cannot read value #2 for Matrix INTER4X4_LUMA from scaling list file " },
    { "missing matrix", "INTER8X8_CHROMAU =", "INTER8X8_CHROMAX =",
      "Error: cannot find Matrix INTER8X8_CHROMAU from scaling list file " },
    { "missing DC", "INTRA32X32_LUMA_DC =", "INTRA32X32_LUMA_XX =",
      "Error: cannot find DC Matrix INTRA32X32_LUMA_DC from scaling list file " },
    { "DC 300", "INTER16X16_LUMA_DC = \n   16", "INTER16X16_LUMA_DC = \n  300",
      "Error: DC value 300 for Matrix INTER16X16_LUMA from scaling list file " },
    { "DC 0", "INTER16X16_LUMA_DC = \n   16", "INTER16X16_LUMA_DC = \n    0",
      "Error: DC value 0 for Matrix INTER16X16_LUMA from scaling list file " },
    { "DC unreadable", "INTER32X32_LUMA_DC = \n   16", "INTER32X32_LUMA_DC = \n   zz",
      "Error: cannot read DC INTER32X32_LUMA_DC from scaling list file " },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    std::string text = good;
    const size_t at = text.find(tc.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, tc.from.size(), tc.to);
    const std::string path = writeFile("bad.txt", text);
    const std::string err = failedReadMessage(path);
    EXPECT_EQ(err.substr(0, tc.message.size() + path.size()), tc.message + path);
  }
}

TEST(TComScalingListFile, OutOfRangeMessageText)
{
  TComScalingList defaults;
  defaults.resetToDefaults();
  std::string text = printedList(defaults);
  text.replace(text.find("INTRA4X4_LUMA =\n   16"), 21, "INTRA4X4_LUMA =\n  256");
  const std::string path = writeFile("range.txt", text);
  const std::string err = failedReadMessage(path);
  // The stream position after the failed read: just past "256,".
  const long pos = long(text.find("256") + 4);
  EXPECT_EQ(err, "Error: QMatrix entry #0 of value 256 for Matrix INTRA4X4_LUMA from scaling list file " + path +
                   " at file position " + std::to_string(pos) + " is out of range (0 to 255)\n");
}

TEST(TComScalingListFile, UnopenableFile)
{
  const std::string path = vextest::tempPath("does-not-exist.txt");
  EXPECT_EQ(failedReadMessage(path), "Error: cannot open scaling list file " + path + " for reading\n");
}

TEST(TComScalingListFileDeathTest, MissingFileNamePrintsHelpAndExits)
{
  TComScalingList list;
  list.resetToDefaults();
  EXPECT_EXIT(list.readFromFile(""), testing::ExitedWithCode(1),
              "Error: no scaling list file specified. Help on scaling lists being output");
  EXPECT_EXIT(list.readFromFile(nullptr), testing::ExitedWithCode(1), "no scaling list file specified");
}

TEST(TComScalingListFile, HelpNamesEveryReadableMatrix)
{
  const std::string path = vextest::tempPath("help.txt");
  FILE* fp = std::fopen(path.c_str(), "w");
  TComScalingList::printFileHelp(fp);
  std::fclose(fp);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string help = ss.str();
  EXPECT_EQ(help.rfind("The scaling list file specifies all matrices and their DC values; none can be missing,\n", 0), 0u);
  EXPECT_NE(help.find("The permitted matrix names are:\n  INTRA4X4_LUMA\n"), std::string::npos);
  EXPECT_NE(help.find("  INTER16X16_CHROMAV\n  INTRA32X32_LUMA\n  INTER32X32_LUMA\n"), std::string::npos);
  EXPECT_EQ(help.find("INTRA32X32_CHROMAU"), std::string::npos);
}
}  // namespace
