// The slice-data operations the CAVLC writer and reader serve: the delta QP, the ALF
// value codes, the end of a substream and the RBSP end test.

#include <sys/wait.h>

#include <csignal>
#include <tuple>

#include "TLibCommon/CuTestPicture.h"
#include "TLibDecoder/HlsTestSupport.h"

using namespace vextest;

namespace
{
// Writes slice-data elements with TEncCavlc and reads them back with TDecCavlc, comparing exact
// bits where the code itself matters. The delta QP goes through a CU of a test picture, and the
// ALF codes through a bare bitstream. Small hand-made payloads test how the reader recognises the
// end of the data, and a death test covers an operation that the CAVLC writer does not serve.
TEST(CavlcSliceDataOps, DeltaQpWrapsIntoTheQpRange)
{
  const struct
  {
    int bitDepth;
    int sliceQp;
    // The QP difference counts modulo the size of the range. From a predicted 40 to 0 at 8 bits,
    // -40 equals +12 among 52 values; from 40 to -12 at 10 bits, -52 equals +12 among 64.
    int qp;
  } cases[] = { { 8, 30, 30 }, { 8, 30, 51 }, { 8, 40, 0 }, { 10, 40, -12 }, { 10, -12, 51 } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "bit depth " << c.bitDepth << ", QP " << c.sliceQp << " -> " << c.qp);
    CuTestPicture picture(64, 64, 64, CHROMA_420, P_SLICE, c.sliceQp, [&](TComSPS& sps, TComPPS& pps) {
      sps.setBitDepth(CHANNEL_TYPE_LUMA, c.bitDepth);
      // Each bit above 8 extends the QP range downwards by 6, so 10 bits give an offset of 12 and
      // a lowest QP of -12.
      sps.setQpBDOffset(CHANNEL_TYPE_LUMA, 6 * (c.bitDepth - 8));
      pps.setUseDQP(true);
    });
    picture.startAll();
    TComDataCU* cu = picture.ctu(0);
    const int predicted = cu->getPredictedQP(0);
    cu->getQP()[0] = int8_t(c.qp);
    const std::vector<uint8_t> bytes = writeRbsp([&](TEncCavlc& w) {
      w.codeDeltaQp(cu, 0);
      w.writeStopBitAndAlign();
    });
    // The predicted QP is put back before parsing, so the target value can only come from the
    // bits.
    cu->getQP()[0] = int8_t(predicted);
    TComInputBitstream in = readerOfBytes(bytes);
    TDecCavlc parser;
    parser.setInputBitstream(&in);
    parser.parseDeltaQp(cu, 0);
    EXPECT_FALSE(parser.hasError()) << parser.getLastError();
    EXPECT_EQ(cu->getQP(0), c.qp);
    EXPECT_EQ(cu->getCodedQP(), c.qp);
  }
}

TEST(CavlcSliceDataOps, AlfValueCodes)
{
  // Control depth d of maximum m - 1 as truncated unary; ranged values in the bits of
  // (min << 2 x depth) - min.
  const struct
  {
    int depth;
    uint32_t maxDepth;
    const char* depthBits;
    uint32_t minValue;
    uint32_t value;
    // For depth 2 and minimum 2 the span is 32 - 2 = 30, which takes 5 bits, and 20 is sent as 18,
    // or 10010. At depth 0 the span is 0 and nothing is sent.
    const char* rangedBits;
  } cases[] = {
    { 0, 1, "", 1, 1, "" },
    { 0, 3, "0", 3, 3, "" },
    { 1, 3, "10", 1, 4, "11" },
    { 2, 3, "11", 2, 20, "10010" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.depthBits);
    TComOutputBitstream bs;
    TEncCavlc w;
    w.setOutputBitstream(&bs);
    // The writer remembers the depth for codeAlfRangedValue(), while the reader is handed the
    // depth it has just parsed.
    w.setAlfCtrlDepth(c.depth);
    w.codeAlfCtrlDepth(c.maxDepth);
    w.codeAlfRangedValue(c.value, c.minValue);
    w.codeAlfSignedValue(-3);
    w.codeAlfUnsignedValue(6);
    w.codeAlfBit(1);
    w.codeAlfCtrlFlag(0);
    // Signed -3 maps to code number 6, so it has the same bits as unsigned 6.
    EXPECT_EQ(bitString(bs), std::string(c.depthBits) + c.rangedBits + "00111" + "00111" + "1" + "0");
    w.writeStopBitAndAlign();

    TComInputBitstream in = readerOfBytes(bs.getByteVector());
    TDecCavlc parser;
    parser.setInputBitstream(&in);
    uint32_t depth, ranged, unsignedValue, bit, ctrlFlag;
    int signedValue;
    parser.parseAlfCtrlDepth(depth, c.maxDepth);
    parser.parseAlfRangedValue(ranged, c.minValue, depth);
    parser.parseAlfSignedValue(signedValue);
    parser.parseAlfUnsignedValue(unsignedValue);
    parser.parseAlfBit(bit);
    parser.parseAlfCtrlFlag(ctrlFlag);
    EXPECT_FALSE(parser.hasError());
    EXPECT_EQ(depth, uint32_t(c.depth));
    EXPECT_EQ(ranged, c.value);
    EXPECT_EQ(signedValue, -3);
    EXPECT_EQ(unsignedValue, 6u);
    EXPECT_EQ(bit, 1u);
    EXPECT_EQ(ctrlFlag, 0u);
  }
}

TEST(CavlcSliceDataOps, EndOfDataTests)
{
  const struct
  {
    std::vector<uint8_t> bytes;
    uint32_t skipBits;
    bool moreData;
    uint32_t terminating;
  } cases[] = {
    { { 0x80 }, 0, false, 1 },
    { { 0xC0 }, 0, true, 0 },
    { { 0x12, 0x80 }, 0, true, 0 },
    { { 0x12, 0x80 }, 8, false, 1 },
    { { 0x12, 0x40 }, 9, false, 1 },  // the last seven bits: 1 then zeros
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, " << c.skipBits << " bits read");
    TComInputBitstream in = readerOfBytes(c.bytes);
    in.readBits(c.skipBits);
    TDecCavlc parser;
    parser.setInputBitstream(&in);
    EXPECT_EQ(parser.moreRbspData(), c.moreData);
    // Neither possible result, so a bin left unwritten would be noticed.
    uint32_t bin = 2;
    parser.parseTerminatingBin(bin);
    EXPECT_EQ(bin, c.terminating);
  }

  // Trailing bytes after the slice data must be zero; a substream must end exactly.
  for (const auto& [bytes, endOfSubstream, ok] :
       { std::tuple<std::vector<uint8_t>, bool, bool>{ { 0, 0 }, false, true }, { { 0, 7 }, false, false },
         { {}, true, true }, { { 0 }, true, false } })
  {
    TComInputBitstream in = readerOfBytes(bytes);
    TDecCavlc parser;
    parser.setInputBitstream(&in);
    // The trailing byte message goes to standard output, so it is captured around the call and
    // compared below.
    testing::internal::CaptureStdout();
    parser.finishSliceData(endOfSubstream);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parser.hasError(), !ok) << parser.getLastError();
    EXPECT_EQ(printed, !ok && !endOfSubstream ? "Trailing byte should be 0, but has value 07\n" : "");
  }
}

// An internal error: the assertion fires where assertions are on, else exit code -1.
TEST(CavlcSliceDataOpsDeathTest, CabacOnlyOperationsEndTheProgram)
{
  auto endedAsAnInternalError = [](int status) {
    // An exit code of -1 reaches the parent as its low eight bits, 255; a failed assertion shows
    // up as SIGABRT.
    return (WIFEXITED(status) && WEXITSTATUS(status) == 255) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  };
  TEncCavlc w;
  uint8_t flags[3] = {};
  EXPECT_EXIT(w.codeCabacOnlyPartFlag(COMPONENT_Y, flags, nullptr), endedAsAnInternalError, "");
}
}  // namespace
