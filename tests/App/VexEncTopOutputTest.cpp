// The output half of the frame loop: access units to the byte stream with their byte
// counts, reconstructions to the reconstruction file, and the rate summary.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "VexEncTopProbe.h"
#include "common/TestSupport.h"

namespace
{
using cfgtest::ProbeTop;

// Builds a unit of known size on the heap and hands it to the caller, here always to be placed in
// an access unit. The payload byte 0x55 is not zero, so no emulation prevention bytes are inserted
// and the payload keeps its length.
NALUnitEBSP* makeUnit(NalUnitType type, uint32_t payloadBytes)
{
  OutputNALUnit nalu(type);
  for (uint32_t i = 0; i < payloadBytes; i++)
  {
    nalu.m_Bitstream.write(0x55, 8);
  }
  return new NALUnitEBSP(nalu);
}

TEST(EncoderOutput, AccessUnitsAreWrittenInOrderAndCounted)
{
  ProbeTop probe;
  ASSERT_TRUE(probe.configure({}));
  std::list<AccessUnitList> accessUnits;
  accessUnits.emplace_back();
  accessUnits.back().push_back(makeUnit(NAL_UNIT_VPS, 3));
  accessUnits.back().push_back(makeUnit(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 5));
  accessUnits.back().push_back(makeUnit(NAL_UNIT_SUFFIX_SEI, 4));
  accessUnits.emplace_back();
  accessUnits.back().push_back(makeUnit(NAL_UNIT_CODED_SLICE_TRAIL_R, 2));

  // GOPSize 1 gives a pool of one buffer for the two pictures: both access units are
  // still written.
  TComPicYuv* buffer = nullptr;
  probe.obtainReconstructionBuffer(buffer);
  std::ostringstream stream;
  probe.writeEncodedOutput(stream, 2, accessUnits);

  // Units: 2-byte header + payload; start codes 4 (first of the unit and the VPS) or 3.
  const uint32_t vps = 4 + 2 + 3;
  // The four units take 9, 10, 9 and 8 bytes, 36 in total.
  const uint32_t idr = 3 + 2 + 5;
  const uint32_t sei = 3 + 2 + 4;
  const uint32_t trail = 4 + 2 + 2;
  EXPECT_EQ(stream.str().size(), size_t(vps + idr + sei + trail));
  EXPECT_EQ(probe.m_bytesWritten, vps + idr + sei + trail);
  // The SEI unit is left out of this count: 9 + 10 + 8 = 27 of the 36 bytes.
  EXPECT_EQ(probe.m_spsPpsSliceBytes, vps + idr + trail);
  // The length is given explicitly because a string built from the literal alone would end at its
  // first zero byte.
  EXPECT_EQ(stream.str().substr(0, 4), std::string("\0\0\0\1", 4));
}

TEST(EncoderOutput, ReconstructionsOfTheCallGoToTheReconstructionFile)
{
  const std::string reconPath = vextest::tempPath("output-recon.yuv");
  ProbeTop probe;
  ASSERT_TRUE(probe.configure({ "--ReconFile=" + reconPath }));
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // The file, internal and output depths are all 8 bits, so each sample takes one byte in the file
  // and its size can be worked out from the picture size.
  probe.m_reconYuvFile.open(reconPath, true, bitDepths, bitDepths, bitDepths);
  // GOPSize 1: the pool holds one buffer, reused.
  TComPicYuv* buffer = nullptr;
  probe.obtainReconstructionBuffer(buffer);
  TComPicYuv* again = nullptr;
  // The pool is already full with one buffer, so a second request has to return that buffer
  // instead of adding another.
  probe.obtainReconstructionBuffer(again);
  EXPECT_EQ(buffer, again);
  EXPECT_EQ(probe.m_reconBufferList.size(), 1u);
  // Gives the samples defined values before they are written; the test looks only at the size of
  // the file.
  buffer->clearPlanes();

  std::list<AccessUnitList> accessUnits;
  accessUnits.emplace_back();
  accessUnits.back().push_back(makeUnit(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 1));
  std::ostringstream stream;
  probe.writeEncodedOutput(stream, 1, accessUnits);
  // Closing flushes what is still buffered, so the size read next is the final one.
  probe.m_reconYuvFile.close();
  // One 4:2:0 frame: 416 * 240 = 99840 luma bytes and half as many for chroma, 149760 together.
  EXPECT_EQ(cfgtest::readWholeFile(reconPath).size(), size_t(416 * 240 * 3 / 2));
}

TEST(EncoderOutput, RateSummaryWithoutFramesReportsZeroRate)
{
  ProbeTop probe;
  ASSERT_TRUE(probe.configure({ "--SummaryVerboseness=1" }));
  testing::internal::CaptureStdout();
  // No frames means a duration of zero, and the summary must then print a rate of 0.000 instead of
  // dividing by it.
  probe.printRateSummary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Bytes written to file: 0 (0.000 kbps)\nBytes for SPS/PPS/Slice (Incl. Annex B): 0 (0.000 kbps)\n");

  // 30 frames at 30 Hz: one second; 1000 bytes are 8 kbps.
  probe.m_framesReceived = 30;
  probe.m_bytesWritten = 1000;
  // Over the same second, 500 bytes are 4000 bits, or 4 kbps.
  probe.m_spsPpsSliceBytes = 500;
  testing::internal::CaptureStdout();
  probe.printRateSummary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Bytes written to file: 1000 (8.000 kbps)\nBytes for SPS/PPS/Slice (Incl. Annex B): 500 (4.000 kbps)\n");
}
TEST(EncoderOutput, FieldPairsAreWrittenAsFramesEachFollowedByItsTwoAccessUnits)
{
  const std::string reconPath = vextest::tempPath("output-field-recon.yuv");
  ProbeTop probe;
  ASSERT_TRUE(probe.configure({ "--FieldCoding=1", "--ReconFile=" + reconPath }));
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  probe.m_reconYuvFile.open(reconPath, true, bitDepths, bitDepths, bitDepths);
  // Two field buffers (the encoder top adds the second field's own).
  TComPicYuv* buffer = nullptr;
  probe.obtainReconstructionBuffer(buffer);
  buffer->clearPlanes();
  TComPicYuv* second = new TComPicYuv();
  // A field has the full width and half the height of the 240-line frame.
  second->create(416, 120, CHROMA_420, 128, 128, 5, true);
  second->clearPlanes();
  // Appended behind the first buffer, so the pool holds the two fields of the pair in order when
  // the output is written.
  probe.m_reconBufferList.push_back(second);

  std::list<AccessUnitList> accessUnits;
  // Different payload sizes make the two access units distinguishable in the total length.
  for (uint32_t payload : { 1u, 2u })
  {
    accessUnits.emplace_back();
    accessUnits.back().push_back(makeUnit(NAL_UNIT_CODED_SLICE_TRAIL_R, payload));
  }
  std::ostringstream stream;
  probe.writeEncodedOutput(stream, 2, accessUnits);
  probe.m_reconYuvFile.close();
  // Two fields of 120 lines are woven into one frame of 240 lines, so the file holds one frame of
  // 149760 bytes.
  EXPECT_EQ(cfgtest::readWholeFile(reconPath).size(), size_t(416 * 240 * 3 / 2));
  // Each access unit begins with a 4-byte start code, which gives 7 + 8 = 15 bytes.
  EXPECT_EQ(stream.str().size(), size_t((4 + 2 + 1) + (4 + 2 + 2)));
}

TEST(EncoderOutput, ChromaFormatsAreRightAlignedInTheirColumn)
{
  ProbeTop probe;
  ASSERT_TRUE(probe.configure({ "--InputChromaFormat=420", "--ChromaFormatIDC=420" }));
  probe.configureEncoder();
  testing::internal::CaptureStdout();
  probe.printChromaFormats();
  // Both labels, counted up to the space after the equals sign, end at column 43: the first has 24
  // characters and gets 19 spaces, the second has 36 and gets 7.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(43 - 24, ' ') + "Input ChromaFormatIDC =   4:2:0\n" + std::string(43 - 36, ' ') +
              "Output (internal) ChromaFormatIDC =   4:2:0\n\n");
}
}  // namespace
