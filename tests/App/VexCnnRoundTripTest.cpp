// The CNN loop filter end to end: the real VexEncoder codes two frames of a noisy window
// of the shipped clip with CNNLoopFilterFlag=1, the "Opencv" back end and the 3x3 box
// network; the real VexDecoder must give back the encoder's reconstruction with every
// picture hash "(OK)", and the "Caffe" back end must decode the same stream to the same
// pictures and digests. An in-process decoder counts the CTU flags, so that every row
// shows blocks that take the network output and blocks that keep the deblocked samples.
// Then the model faults of both programs: a missing model folder and a network with the
// wrong number of outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TLibCommon/CnnLoopFilterTestSupport.h"
#include "TLibCommon/TComPic.h"
#include "VexDecRun.h"
#include "VexDecodeInProcess.h"
#include "VexRoundTrip.h"

namespace
{
using roundtrip::ChromaSource;
using roundtrip::ClipFormat;
using roundtrip::FAST;

// The model folder of the box network (written once per run), as a prefix.
const std::string& boxModels()
{
  static const std::string prefix = vextest::writeLoopFilterModels("roundtrip-box", vextest::boxLayer());
  return prefix;
}

// The test clip of format f with seeded uniform noise of up to +-amplitude (8-bit units,
// scaled to the bit depth) on every sample, limited to the sample range.
std::string noisyClip(const ClipFormat& f, int amplitude, uint32_t seed)
{
  const std::string clean = dectest::readWholeFile(roundtrip::testClip(f));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-amplitude, amplitude);
  const int shift = f.bitDepth - 8;
  const int maxValue = (1 << f.bitDepth) - 1;
  std::string noisy = clean;
  const bool twoBytes = roundtrip::bytesPerSample(f) == 2;
  for (size_t i = 0; i + (twoBytes ? 1 : 0) < noisy.size(); i += twoBytes ? 2 : 1)
  {
    int sample = uint8_t(noisy[i]) | (twoBytes ? uint8_t(noisy[i + 1]) << 8 : 0);
    sample = std::clamp(sample + noise(rng) * (1 << shift), 0, maxValue);
    noisy[i] = char(sample & 0xff);
    if (twoBytes)
    {
      noisy[i + 1] = char(sample >> 8);
    }
  }
  const std::string path = vextest::tempPath("cnn-noisy-" + std::to_string(f.width) + "x" + std::to_string(f.height) +
                                             "-" + std::to_string(f.chromaFormat) + "-" + std::to_string(f.bitDepth) +
                                             "-" + std::to_string(seed) + ".yuv");
  dectest::writeWholeFile(path, noisy);
  return path;
}

// The digests of the decoder's picture lines ("[MD5:<digest>,(OK)]"), in decoding order.
std::vector<std::string> pictureDigests(const std::string& out)
{
  std::vector<std::string> digests;
  const std::string tag = "[MD5:";
  for (size_t pos = out.find(tag); pos != std::string::npos; pos = out.find(tag, pos + 1))
  {
    const size_t start = pos + tag.size();
    digests.push_back(out.substr(start, out.find(',', start) - start));
  }
  return digests;
}

// The decoder top that counts, over the finished pictures, the CTU components whose CNN
// flag is set and those whose flag is clear (luma, and chroma by its Cb byte).
class CnnFlagCounter : public dectest::FinishedPictureVisitor
{
public:
  int lumaOn = 0;
  int lumaOff = 0;
  int chromaOn = 0;
  int chromaOff = 0;

protected:
  void visitPicture(TComPic& pic) override
  {
    const uint8_t* flags = pic.getPicSym()->getCnnLoopFilterFlags();
    const bool hasChroma = pic.getChromaFormat() != CHROMA_400;
    for (uint32_t ctu = 0; ctu < pic.getNumberOfCtusInFrame(); ctu++)
    {
      (flags[3 * ctu] != 0 ? lumaOn : lumaOff)++;
      if (hasChroma)
      {
        (flags[3 * ctu + 1] != 0 ? chromaOn : chromaOff)++;
        EXPECT_EQ(flags[3 * ctu + 1], flags[3 * ctu + 2]) << "POC " << pic.getPOC() << " CTU " << ctu;
      }
    }
  }
};

struct CnnRow
{
  const char* name;
  const char* cfg;
  ClipFormat clip;
  std::vector<std::string> options;  // after the fast settings and the CNN settings
};

void PrintTo(const CnnRow& row, std::ostream* os) { *os << row.name; }
std::string rowName(const ::testing::TestParamInfo<CnnRow>& info) { return info.param.name; }

const int FRAMES = 2;
const int NOISE = 6;
const uint32_t NOISE_SEED = 40;

// The windows start at the flat sky right of the tree and are 200 x 120 luma samples, so
// that luma splits into two sub-images across.
const int WINDOW_X = 112;
const int WINDOW_Y = 32;

// The fast settings with CTUs of 32 and QP 45, so that blocks inside the picture and away
// from the sub-image borders exist (the box network pads each sub-image with zeros, so a
// block on a border loses) and the coarse reconstruction leaves the box something to
// smooth; the reduced-resolution tools stay off (their networks live elsewhere).
std::vector<std::string> withFast(const std::vector<std::string>& options)
{
  std::vector<std::string> all = FAST;
  for (const char* option : { "--CTUSize=32", "--QP=45", "--BarcIntraLuma=0" })
  {
    all.push_back(option);
  }
  all.insert(all.end(), options.begin(), options.end());
  return all;
}

// Every row: the fast settings, the CNN loop filter with the box network on "Opencv", then
// the row's own.
std::vector<std::string> rowOptions(const CnnRow& row)
{
  std::vector<std::string> options =
    withFast({ "--CNNLoopFilterFlag=1", "--CaffeModelPrefix=" + boxModels(), "-dl", "Opencv" });
  if (row.clip.chromaFormat != 420 || row.clip.bitDepth > 8)
  {
    options.push_back("--Profile=main-RExt");
  }
  if (row.clip.chromaFormat != 420)
  {
    // The noise suppressor and the background reference work on 4:2:0 video only.
    options.push_back("--RRCNS=0");
    options.push_back("--BBR=0");
  }
  options.insert(options.end(), row.options.begin(), row.options.end());
  return options;
}

class VexCnnRoundTrip : public ::testing::TestWithParam<CnnRow>
{
};

TEST_P(VexCnnRoundTrip, BothBackEndsDecodeTheReconstructionWithSomeBlocksFiltered)
{
  const CnnRow& row = GetParam();
  const std::string input = noisyClip(row.clip, NOISE, NOISE_SEED);
  const roundtrip::EncoderRun run =
    roundtrip::encodeFile(row.name, row.cfg, input, row.clip, FRAMES, rowOptions(row));
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  ASSERT_EQ(run.recon.size(), size_t(FRAMES) * roundtrip::frameBytes(row.clip));
  EXPECT_EQ(roundtrip::countOf(run.encoder.out, "enc cnn done! Time: "), size_t(FRAMES)) << run.encoder.out;

  const std::vector<std::string> models = { "--CaffeModelPrefix=" + boxModels() };
  std::vector<std::string> opencv = models;
  opencv.insert(opencv.end(), { "-dl", "Opencv" });
  const roundtrip::DecoderRun dec =
    roundtrip::decode(run.streamPath, vextest::tempPath(std::string(row.name) + "-dec.yuv"), "", opencv);
  EXPECT_EQ(dec.decoder.exitCode, 0) << dec.decoder.out << dec.decoder.err;
  EXPECT_TRUE(dec.output == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(dec.okCount, size_t(FRAMES)) << dec.decoder.out;
  EXPECT_EQ(dec.decoder.out.find("ERROR"), std::string::npos) << dec.decoder.out;
  EXPECT_EQ(roundtrip::countOf(dec.decoder.out, "Total dec cnn done! Time: "), size_t(FRAMES)) << dec.decoder.out;

  std::vector<std::string> caffe = models;
  caffe.insert(caffe.end(), { "-dl", "Caffe" });
  const std::string caffeOutput = vextest::tempPath(std::string(row.name) + "-dec-caffe.yuv");
  std::vector<std::string> args = { "-b", run.streamPath, "-o", caffeOutput };
  args.insert(args.end(), caffe.begin(), caffe.end());
  CnnFlagCounter counter;
  const dectest::InProcessDecode second = dectest::decodeInProcess(args, counter);
  EXPECT_TRUE(second.ok) << second.out;
  EXPECT_TRUE(dectest::readWholeFile(caffeOutput) == dec.output) << "the Caffe back end decodes other pictures";
  EXPECT_EQ(pictureDigests(second.out), pictureDigests(dec.decoder.out));
  EXPECT_EQ(pictureDigests(second.out).size(), size_t(FRAMES));

  EXPECT_EQ(counter.numVisitedPictures(), size_t(FRAMES));
  EXPECT_GT(counter.lumaOn, 0) << "no luma block takes the network output";
  EXPECT_GT(counter.lumaOff, 0) << "every luma block takes the network output";
  if (row.clip.chromaFormat != 400)
  {
    EXPECT_GT(counter.chromaOn, 0) << "no chroma block takes the network output";
    EXPECT_GT(counter.chromaOff, 0) << "every chroma block takes the network output";
  }
}

INSTANTIATE_TEST_SUITE_P(
  Formats, VexCnnRoundTrip,
  ::testing::Values(
    CnnRow{ "Cnn420", "encoder_randomaccess.cfg", { 200, 120, 420, 8, ChromaSource::CLIP, WINDOW_X, WINDOW_Y }, {} },
    CnnRow{ "Cnn420TenBit", "encoder_randomaccess.cfg", { 200, 120, 420, 10, ChromaSource::CLIP, WINDOW_X, WINDOW_Y },
            {} },
    CnnRow{ "Cnn400", "encoder_randomaccess.cfg", { 200, 120, 400, 8, ChromaSource::CLIP, WINDOW_X, WINDOW_Y }, {} },
    CnnRow{ "Cnn422", "encoder_randomaccess.cfg", { 200, 120, 422, 8, ChromaSource::CLIP, WINDOW_X, WINDOW_Y }, {} }),
  rowName);

// Model faults end either program with a message naming the file and exit code 1: the
// decoder meets a missing model folder at the first picture that the CNN loop filter
// filters, after writing the pictures before it; a network that gives fewer values than
// samples stops the decoder on either back end and the encoder without a bitstream.
TEST(VexCnnFailures, ModelFaultsEndBothProgramsWithOne)
{
  // One intra picture of the round-trip window; with the box network some of its blocks
  // are flagged, so that the decoder runs the network.
  const ClipFormat clip = { 200, 120, 420, 8, ChromaSource::CLIP, WINDOW_X, WINDOW_Y };
  const std::string input = noisyClip(clip, NOISE, NOISE_SEED);
  const roundtrip::EncoderRun off = roundtrip::encodeFile("cnn-fault-off", "encoder_intra.cfg", input, clip, 1,
                                                          withFast({ "--CNNLoopFilterFlag=0" }));
  const roundtrip::EncoderRun on =
    roundtrip::encodeFile("cnn-fault-on", "encoder_intra.cfg", input, clip, 1,
                          withFast({ "--CNNLoopFilterFlag=1", "--CaffeModelPrefix=" + boxModels(), "-dl", "Opencv" }));
  ASSERT_EQ(off.encoder.exitCode, 0) << off.encoder.err;
  ASSERT_EQ(on.encoder.exitCode, 0) << on.encoder.err;

  // The stream without the filter, then one with it (an IDR with its own parameter sets).
  const std::string joined = vextest::tempPath("cnn-fault-joined.bin");
  dectest::writeWholeFile(joined, off.stream + on.stream);
  const std::string missing = vextest::tempPath("no-such-cnn-folder") + "/";
  const roundtrip::DecoderRun late =
    roundtrip::decode(joined, vextest::tempPath("cnn-fault-late.yuv"), "", { "--CaffeModelPrefix=" + missing });
  EXPECT_EQ(late.decoder.exitCode, 1) << late.decoder.out << late.decoder.err;
  EXPECT_NE(late.decoder.err.find("\"" + missing + "deploy.prototxt\""), std::string::npos) << late.decoder.err;
  EXPECT_EQ(late.okCount, 1u) << late.decoder.out;
  EXPECT_TRUE(late.output == off.recon) << "the picture before the CNN picture is not written";

  // A 3x3 convolution without padding: 138 x 118 values for the first 140 x 120 luma
  // sub-image, which the encoder runs first; the decoder runs only flagged sub-images.
  const std::string unpadded = vextest::writeLoopFilterModels("roundtrip-unpadded", [](int) {
    return vexmodel::convolutionLayer("res", "data", "res", 3, 3, 1, 0, std::vector<float>(9, 0.1f), 0.0f);
  });
  for (const char* framework : { "Caffe", "Opencv" })
  {
    SCOPED_TRACE(framework);
    const roundtrip::DecoderRun dec = roundtrip::decode(on.streamPath, vextest::tempPath("cnn-fault-count.yuv"), "",
                                                        { "--CaffeModelPrefix=" + unpadded, "-dl", framework });
    EXPECT_EQ(dec.decoder.exitCode, 1) << dec.decoder.out << dec.decoder.err;
    // "Caffe" names the weights of the picture's QP class, "Opencv" the network definition.
    bool named = dec.decoder.err.find("\"" + cnnLoopFilterDefinitionFile(unpadded) + "\" gives ") != std::string::npos;
    for (int qpClass : CNN_LF_QP_CLASSES)
    {
      named = named ||
              dec.decoder.err.find("\"" + cnnLoopFilterWeightsFile(unpadded, qpClass) + "\" gives ") != std::string::npos;
    }
    EXPECT_TRUE(named) << dec.decoder.err;
    EXPECT_EQ(dec.okCount, 0u);
  }
  const roundtrip::EncoderRun refused =
    roundtrip::encodeFile("cnn-fault-count", "encoder_intra.cfg", input, clip, 1,
                          withFast({ "--CNNLoopFilterFlag=1", "--CaffeModelPrefix=" + unpadded, "-dl", "Opencv" }));
  EXPECT_EQ(refused.encoder.exitCode, 1);
  EXPECT_NE(refused.encoder.err.find("\"" + cnnLoopFilterDefinitionFile(unpadded) + "\" gives 16284 "),
            std::string::npos)
    << refused.encoder.err;
  EXPECT_FALSE(std::filesystem::exists(refused.streamPath));
}
}  // namespace
