/*
 * Runs tile layouts of one picture size through TEncCfg and compares the message tileLayoutError
 * returns with the one each table row expects. hdConfig turns a row into a configuration, so a new
 * layout needs only a new row. checkTileLayout ends the process when it refuses a layout, so that
 * path runs as a death test. The last test reads the values of a newly constructed TEncCfg.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TLibEncoder/TEncCfg.h"

namespace
{
struct TileCase
{
  const char* name;
  int columnsMinus1;
  int rowsMinus1;
  bool uniform;
  std::vector<unsigned> widths;   // in CTUs
  std::vector<unsigned> heights;
  const char* error;              // null: accepted
};

// 1920x1080 with 128-sample CTUs: 15 CTU columns, 9 CTU rows.
TEncCfg hdConfig(const TileCase& c)
{
  TEncCfg cfg;
  cfg.setSourceWidth(1920);
  // 1080 / 128 is 8.44, so the ninth CTU row is only 56 samples high and still counts as a row for
  // the limits.
  cfg.setSourceHeight(1080);
  cfg.setMaxCUWidth(128);
  cfg.setMaxCUHeight(128);
  cfg.setNumColumnsMinus1(c.columnsMinus1);
  cfg.setNumRowsMinus1(c.rowsMinus1);
  cfg.setTileUniformSpacingFlag(c.uniform);
  cfg.setColumnWidth(c.widths);
  cfg.setRowHeight(c.heights);
  return cfg;
}

TEST(TEncCfgTileLayout, ColumnsAndRowsAgainstPictureAndLimits)
{
  // Explicit lists leave out the last tile, which takes the remainder: widths 7 + 7 leave 1 of 15
  // CTU columns, 7 + 8 leave none and are refused. 256 splits also exceed the picture, yet the
  // message expected is that of the fixed maximum, so that check has to come first.
  const TileCase cases[] = {
    { "one tile", 0, 0, true, {}, {}, nullptr },
    { "14 column splits fit 15 CTUs", 14, 0, true, {}, {}, nullptr },
    { "15 column splits", 15, 0, true, {}, {}, "The current picture can not have so many columns.\n" },
    { "256 column splits", 256, 0, true, {}, {},
      "The number of columns is larger than the maximum allowed number of columns.\n" },
    { "8 row splits fit 9 CTUs", 0, 8, true, {}, {}, nullptr },
    { "9 row splits", 0, 9, true, {}, {}, "The current picture can not have so many rows.\n" },
    { "256 row splits", 0, 256, true, {}, {}, "The number of rows is larger than the maximum allowed number of rows.\n" },
    { "explicit widths leave a last column", 2, 0, false, { 7, 7 }, {}, nullptr },
    { "explicit widths fill the picture", 2, 0, false, { 7, 8 }, {}, "The width of the column is too large.\n" },
    { "explicit heights leave a last row", 0, 1, false, {}, { 8 }, nullptr },
    { "explicit heights fill the picture", 0, 1, false, {}, { 9 }, "The height of the row is too large.\n" },
    { "uniform spacing ignores the lists", 2, 1, true, { 15, 15 }, { 9 }, nullptr },
    { "columns are checked before rows", 15, 9, true, {}, {}, "The current picture can not have so many columns.\n" },
  };
  for (const TileCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const char* error = hdConfig(c).tileLayoutError();
    if (c.error == nullptr)
    {
      EXPECT_EQ(error, nullptr) << error;
    }
    else
    {
      // A null here leaves the whole test, so the rows after it are not run.
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.error);
    }
  }
}

TEST(TEncCfgTileLayout, RefusedLayoutEndsWithExitCode1)
{
  const TileCase c = { "", 15, 0, true, {}, {}, nullptr };
  const TEncCfg cfg = hdConfig(c);
  EXPECT_EXIT(cfg.checkTileLayout(), ::testing::ExitedWithCode(1), "");
  // 15 columns by 9 rows, one CTU per tile, is the finest layout this picture takes.
  hdConfig({ "", 14, 8, true, {}, {}, nullptr }).checkTileLayout();  // returns
}

TEST(TEncCfg, ConstructedDefaults)
{
  TEncCfg cfg;
  for (int i = 0; i < TEncCfg::MAX_GOP; i++)
  {
    EXPECT_EQ(cfg.getGOPEntry(i).m_POC, -1);
    EXPECT_EQ(cfg.getGOPEntry(i).m_sliceType, 'P');
  }
  EXPECT_EQ(cfg.getPCMBitDepth(CHANNEL_TYPE_LUMA), 8);
  EXPECT_EQ(cfg.getPCMBitDepth(CHANNEL_TYPE_CHROMA), 8);
  EXPECT_FALSE(cfg.getConformanceWindow().getWindowEnabledFlag());
  EXPECT_FALSE(cfg.getDefaultDisplayWindow().getWindowEnabledFlag());
  EXPECT_EQ(cfg.getdQPs(), nullptr);

  // A negative id reads back as 0, a positive one unchanged.
  cfg.setGPUId(-3);
  EXPECT_EQ(cfg.getGPUId(), 0);
  cfg.setGPUId(2);
  EXPECT_EQ(cfg.getGPUId(), 2);
}
}  // namespace
