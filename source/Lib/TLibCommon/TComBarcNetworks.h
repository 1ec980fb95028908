#pragma once
// Fixed model files, QP classes, tiling and sample conversions of the networks of
// block-adaptive resolution coding (the TComPic operations that run them are in
// TComPicBarc.cpp).

#include <string>
#include <vector>

#include "CommonDef.h"

// Model files: fixed paths, independent of the CNN loop filter's model folder.
extern const char* const BARC_UPSAMPLER_DEFINITION;   // "./CaffeModel/net_edsr_baseline.prototxt"
extern const char* const BARC_UPSAMPLER_WEIGHTS;      // "??" is the QP class
extern const char* const BARC_UPSAMPLER_BLOB;         // "conv18"
extern const char* const BARC_DOWNSCALER_DEFINITION;  // "./CaffeModel/net_crcnn.prototxt"
extern const char* const BARC_DOWNSCALER_WEIGHTS;
// Output of the down-scaler: a blob of Caffe is the output of the layer that writes it
// last, which OpenCV names.
extern const char* const BARC_DOWNSCALER_BLOB_OPENCV;  // "sum_ds_global"
extern const char* const BARC_DOWNSCALER_BLOB_CAFFE;   // "ds_conv10_global"

// Input tile sides of the network passes over a picture.
static const int BARC_DOWNSCALE_TILE = 512;
static const int BARC_UPSAMPLE_TILE = 128;

// The up-sampler's QP class (27, 32, 37 or 42) nearest to the slice QP; on equal
// distances the lower class.
int barcQpClass(int qp);

// The up-sampler's weights file of a QP class: the two characters from the first '?' of
// the path replaced by the class.
std::string barcUpsamplerWeightsFile(int qpClass);

// The framework the networks run on: "Tensorflow" is served by "Caffe". Another name than
// "Caffe", "Opencv" and "Tensorflow" is a fatal error.
std::string barcFramework(const std::string& spsFramework);

// One network run over a rectangle of a picture plane, in samples of the network input.
struct BarcTile
{
  int x;
  int y;
  int width;
  int height;
};

// Covers width x height with tiles of tileSize: the full tiles row by row, then the right
// remainder of each full tile row, then the bottom remainder of each full tile column and
// the corner. A remainder narrower than minRemainder is left out.
std::vector<BarcTile> barcTiles(int width, int height, int tileSize, int minRemainder);

// A network output value (sample / 1023) as a luma sample: trunc(1023 v + 0.5), clipped
// to the luma bounds of g_ClipParam (also for values out of any range).
Pel barcNetworkValueToLuma(double v);
