/*
 * Builds small networks whose weights are worked out by hand, then writes them under the file
 * names of each QP class. Small helpers fill in one layer each, and the network builders chain
 * them by blob name: a layer's top is the bottom of a later one, so layers are added in the order
 * they must run. The QP classes of a network differ only in file name, since all are written from
 * the same description.
 */
#include "StandInModels.h"

namespace vexmodel
{
namespace
{
const int BARC_UPSAMPLER_QP_CLASSES[] = { 27, 32, 37, 42 };
const int LOOP_FILTER_QP_CLASSES[] = { 28, 34, 40, 46 };

// Caffe's Power layer computes (shift + scale * x) ^ power for each value, so one helper serves
// for both a constant and a reciprocal.
NetLayer powerLayer(const std::string& name, const std::string& bottom, const std::string& top, float power,
                    float scale, float shift)
{
  NetLayer layer;
  layer.name = name;
  layer.type = "Power";
  layer.bottoms = { bottom };
  layer.tops = { top };
  layer.params = "power_param { power: " + floatText(power) + " scale: " + floatText(scale) +
                 " shift: " + floatText(shift) + " }";
  return layer;
}

NetLayer eltwiseLayer(const std::string& name, const std::vector<std::string>& bottoms, const std::string& top,
                      const char* operation)
{
  NetLayer layer;
  layer.name = name;
  layer.type = "Eltwise";
  layer.bottoms = bottoms;
  layer.tops = { top };
  layer.params = std::string("eltwise_param { operation: ") + operation + " }";
  return layer;
}

// Transposed convolution with the 4x4 bilinear kernel of a 2x up-sampling, stride 2 and
// padding 1: along each axis input i adds 3/4 of itself to outputs 2i and 2i + 1 and 1/4
// to outputs 2i - 1 and 2i + 2.
NetLayer bilinearDeconvolutionLayer(const std::string& name, const std::string& bottom, const std::string& top)
{
  const float taps[4] = { 0.25f, 0.75f, 0.75f, 0.25f };
  NetLayer layer;
  layer.name = name;
  layer.type = "Deconvolution";
  layer.bottoms = { bottom };
  layer.tops = { top };
  layer.params = "convolution_param { num_output: 1 kernel_size: 4 stride: 2 pad: 1 bias_term: false }";
  NetBlob weights;
  weights.shape = { 1, 1, 4, 4 };
  for (float v : taps)
  {
    for (float h : taps)
    {
      // The 2-D kernel is the product of the two 1-D ones: corners 1/16, centre 9/16. Away from
      // the borders an output collects 1/4 + 3/4 = 1 along each axis, so flat areas keep their
      // level.
      weights.data.push_back(v * h);
    }
  }
  layer.blobs.push_back(weights);
  return layer;
}

// An empty folder gives the bare name; adding "/" would point at the file system root.
std::string path(const std::string& folder, const std::string& name)
{
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}
}  // namespace

NetDescription barcDownscalerNet()
{
  NetDescription net;
  net.name = "barc_downscaler_standin";
  const std::vector<float> mean(4, 0.25f);
  net.layers.push_back(convolutionLayer("ds_global", "data", "ds_global", 2, 2, 2, 0, mean, 0.0f));
  net.layers.push_back(
    convolutionLayer("ds_conv10_global", "data", "ds_conv10_global", 2, 2, 2, 0, std::vector<float>(4, 0.0f), 0.0f));
  // Must follow both branches, as it overwrites one of them. Caffe accepts a top that reuses a
  // blob name only if the bottom at the same position has that name, so "ds_conv10_global" has to
  // come first.
  net.layers.push_back(
    eltwiseLayer("sum_ds_global", { "ds_conv10_global", "ds_global" }, "ds_conv10_global", "SUM"));
  return net;
}

NetDescription barcUpsamplerNet()
{
  // Zero padding darkens the edges of a plain transposed convolution; dividing by the
  // same up-sampling of an all-ones picture renormalises the border weights, which gives
  // exactly bilinear interpolation with repeated edges.
  NetDescription net;
  net.name = "barc_upsampler_standin";
  // Scale 0 and shift 1 turn any input into 1, giving a blob of ones that follows the size of
  // "data" without a second network input.
  net.layers.push_back(powerLayer("ones", "data", "ones", 1.0f, 0.0f, 1.0f));
  net.layers.push_back(bilinearDeconvolutionLayer("up_data", "data", "up_data"));
  net.layers.push_back(bilinearDeconvolutionLayer("up_ones", "ones", "up_ones"));
  // "up_ones" is 1 inside, 3/4 along an edge and 9/16 in a corner, so the reciprocal never divides
  // by zero. In a corner of a flat 0.8 picture, "up_data" is 0.45, and 0.45 * 16/9 gives 0.8
  // again.
  net.layers.push_back(powerLayer("inv_ones", "up_ones", "inv_ones", -1.0f, 1.0f, 0.0f));
  net.layers.push_back(eltwiseLayer("up_norm", { "up_data", "inv_ones" }, "up_norm", "PROD"));
  net.layers.push_back(convolutionLayer("conv18", "up_norm", "conv18", 1, 1, 1, 0, { 1.0f }, -0.5f));
  return net;
}

NetDescription identityFilterNet(const std::string& outputName)
{
  NetDescription net;
  net.name = "identity_filter_standin";
  // Sample 512 comes out as 512.5 / 1023. Without the half step, float rounding could leave the
  // product just below 512 and truncation would give 511.
  net.layers.push_back(convolutionLayer(outputName, "data", outputName, 1, 1, 1, 0, { 1.0f }, 0.5f / 1023.0f));
  return net;
}

bool writeStandInModels(const std::string& folder)
{
  const NetDescription upsampler = barcUpsamplerNet();
  bool ok = true;
  for (int qp : BARC_UPSAMPLER_QP_CLASSES)
  {
    // The definition is rewritten with the same content on each pass; only the weights file name
    // changes, for example "Barc_EDSR_Baseline_27_3.caffemodel". Once ok is false, the && skips
    // all later writes, but files already written stay in the folder.
    ok = ok && writeNetFiles(upsampler, path(folder, "net_edsr_baseline.prototxt"),
                             path(folder, "Barc_EDSR_Baseline_" + std::to_string(qp) + "_3.caffemodel"));
  }
  ok = ok && writeNetFiles(barcDownscalerNet(), path(folder, "net_crcnn.prototxt"),
                           path(folder, "test54_params_iter_80000.caffemodel"));
  const NetDescription loopFilter = identityFilterNet("res");
  for (int qp : LOOP_FILTER_QP_CLASSES)
  {
    ok = ok && writeNetFiles(loopFilter, path(folder, "deploy.prototxt"),
                             path(folder, "QP" + std::to_string(qp) + ".caffemodel"));
  }
  return ok;
}
}  // namespace vexmodel
