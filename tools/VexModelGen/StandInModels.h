#pragma once
// The analytic stand-in networks that take the place of trained ones: fixed, untrained
// networks with the file, layer and blob names the codec loads, so that every tool runs
// end to end. All of them read samples scaled by 1/1023 from the blob "data".

#include "CaffeNetWriter.h"

namespace vexmodel
{
// 2:1 down-scaler: each output is the mean of a 2x2 block. The final layer
// "sum_ds_global" adds a residual branch (zero weights here) to the mean and writes its
// sum in place into the blob "ds_conv10_global", so the output is that blob (by blob name)
// and the output of the layer "sum_ds_global" (by layer name).
NetDescription barcDownscalerNet();

// 2x up-sampler: bilinear interpolation with sample centres at half-sample offsets
// (output 2i lies a quarter input sample before input i), edges repeated. The output blob
// "conv18" holds sample / 1023 - 0.5: the codec adds 0.5 back.
NetDescription barcUpsamplerNet();

// One value per input sample: input + 0.5 / 1023, so that truncation of the output times
// 1023 gives back the input sample. Output blob and layer outputName.
NetDescription identityFilterNet(const std::string& outputName);

// Writes every stand-in model file into folder (which must exist): the up-sampler
// definition and one weights file per QP class, the down-scaler, and the CNN loop
// filter's definition with one identity weights file per QP class. False on a write
// failure (reported on standard error).
bool writeStandInModels(const std::string& folder);
}  // namespace vexmodel
