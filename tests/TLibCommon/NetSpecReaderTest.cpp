// The network description reader of VexModelGenerator --net, through which trained
// networks reach the model writer: a description gives the same network (and so the same
// weights file) as the description built in code, and damaged descriptions are refused
// with the file, the line and what was wrong.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "NetSpecReader.h"
#include "common/TestSupport.h"

namespace
{
// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed to the reader.
std::string writeSpec(const std::string& name, const std::string& text)
{
  const std::string path = vextest::tempPath(name);
  std::ofstream(path) << text;
  return path;
}

const char* const GOOD_SPEC = "vexnet 1\n"
                              "name tiny\n"
                              "input data 1 1 8 8\n"
                              "layer conv1 Convolution\n"
                              "bottom data\n"
                              "top conv1\n"
                              "params convolution_param { num_output: 1 kernel_size: 1 stride: 1 pad: 0 }\n"
                              "blob 4 1 1 1 1\n"
                              "0.333333343\n"
                              "blob 1 1\n"
                              "-0.5\n"
                              "layer res Eltwise\n"
                              "bottom data\n"
                              "bottom conv1\n"
                              "top res\n"
                              "params eltwise_param { operation: SUM }\n";

TEST(NetSpecReader, ReadsTheNetworkThatTheWriterWouldBuild)
{
  vexmodel::NetDescription read;
  std::string error;
  ASSERT_TRUE(vexmodel::readNetSpec(writeSpec("good.vexnet", GOOD_SPEC), read, error)) << error;

  vexmodel::NetDescription built;
  built.name = "tiny";
  built.inputShape = { 1, 1, 8, 8 };
  built.layers.push_back(vexmodel::convolutionLayer("conv1", "data", "conv1", 1, 1, 1, 0, { 1.0f / 3.0f }, -0.5f));
  // Replaces whatever text the helper made with the wording of the description, since the
  // parameter string takes part in the comparison of the written models.
  built.layers[0].params = "convolution_param { num_output: 1 kernel_size: 1 stride: 1 pad: 0 }";
  vexmodel::NetLayer sum;
  sum.name = "res";
  sum.type = "Eltwise";
  sum.bottoms = { "data", "conv1" };
  sum.tops = { "res" };
  sum.params = "eltwise_param { operation: SUM }";
  built.layers.push_back(sum);

  // Comparing the serialised forms covers weights, shapes, names and layer order at once, without
  // a field-by-field comparison of the two descriptions.
  EXPECT_EQ(vexmodel::toCaffemodel(read), vexmodel::toCaffemodel(built));
  EXPECT_EQ(vexmodel::toPrototxt(read), vexmodel::toPrototxt(built));
}

TEST(NetSpecReader, RefusesDamagedDescriptionsNamingTheLine)
{
  const std::string good = GOOD_SPEC;
  const struct
  {
    // Serves both as the trace label and as the file name, so it must be unique among the cases
    // and usable in a path.
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
    { "header", "vexnet 2\n" + good.substr(good.find('\n') + 1), "line 1: expected \"vexnet 1\"" },
    { "short-blob", [&] { std::string t = good; t.replace(t.find("0.333333343"), 11, ""); return t; }(),
      "line 9: blob holds 0 values, its shape needs 1" },
    { "long-blob", [&] { std::string t = good; t.replace(t.find("-0.5"), 4, "-0.5 2"); return t; }(),
      "line 11: blob holds more values than its shape" },
    { "no-dims", [&] { std::string t = good; t.replace(t.find("blob 1 1"), 8, "blob 0"); return t; }(),
      "line 10: blob needs 1 to 4 dimensions" },
    { "huge", [&] { std::string t = good; t.replace(t.find("blob 1 1"), 8, "blob 2 100000 100000"); return t; }(),
      "line 10: blob dimension missing, not positive or too large" },
    { "orphan", "vexnet 1\ninput data 1 1 8 8\ntop x\n", "line 3: \"top\" before the first layer" },
    { "unknown", good + "weights 3\n", "line 17: unknown item \"weights\"" },
    { "no-layers", "vexnet 1\nname x\ninput data 1 1 8 8\n", "is not a complete network description" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    vexmodel::NetDescription net;
    std::string error;
    const std::string path = writeSpec(std::string(c.name) + ".vexnet", c.text);
    EXPECT_FALSE(vexmodel::readNetSpec(path, net, error));
    // A substring search, because the full message also carries the path, which depends on the
    // test folder.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // A file that cannot be opened has no line to name, so this case stands outside the table and
  // checks just the general message.
  vexmodel::NetDescription net;
  std::string error;
  EXPECT_FALSE(vexmodel::readNetSpec(vextest::tempPath("no-such.vexnet"), net, error));
  EXPECT_NE(error.find("Cannot read the network description"), std::string::npos) << error;
}
}  // namespace
