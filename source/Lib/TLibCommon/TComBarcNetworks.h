#pragma once
// Fixed model files, QP classes, tiling and sample conversions of the networks of
// block-adaptive resolution coding (the TComPic operations that run them are in
// TComPicBarc.cpp).

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CommonDef.h"

class TComPicYuv;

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

// The luma QP of a CU in a CTU coded at reduced resolution: 7 below qp, and not below
// -qpBdOffset, the lowest QP the quantiser tables serve. The encoder decides with it and
// the decoder derives it, so both use this one rule.
static const int BARC_REDUCED_QP_OFFSET = 7;
inline int reducedResolutionQp(int qp, int qpBdOffset) { return std::max(qp - BARC_REDUCED_QP_OFFSET, -qpBdOffset); }

// How a CTU's luma reaches full resolution after an I picture is coded.
enum BarcCtuUpsampling : uint8_t
{
  BARC_CTU_FULL_RESOLUTION = 0,  // coded at full resolution: kept as it is
  BARC_CTU_FIXED_FILTER = 1,     // reduced, brought back by upsampleBlock2x
  BARC_CTU_NETWORK = 2           // reduced, brought back by the up-sampling network
};

// One up-sampler run (cnnUpsampleTile): a width x height block in, 2 width x 2 height
// values of sample / 1023 out (strides in samples and values).
typedef std::function<void(const Pel* src, double* dst, int srcStride, int dstStride, int width, int height)>
  BarcUpsampleTileFn;

// Writes the full-resolution luma of every reduced CTU into rec from the half-size picture
// in the top-left quarter of reduced: the network over that picture in tiles of 128 x 128
// (when a CTU uses it), the fixed filter over the whole half-size picture (when a CTU uses
// it), then per CTU (raster order, ctuSize samples, clipped to the picture) the samples of
// its choice. ctuModes holds one entry per CTU; CTUs at full resolution keep their samples.
void upsampleReducedLuma(const TComPicYuv& reduced, TComPicYuv& rec, int ctuSize,
                         const std::vector<BarcCtuUpsampling>& ctuModes, const BarcUpsampleTileFn& upsampleTile);
