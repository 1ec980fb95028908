#pragma once
// The CNN loop filter shared by both programs: the CTU block grid, the work picture that
// receives the network output, the network run over a picture in sub-images of at most
// 140 x 140 samples, and the decoder's copy of the flagged blocks. The encoder's block
// decision is TEncCNNLoopFilter.
//
// The network reads samples / 1023 and writes filtered samples / 1023, whatever the bit
// depth; its output replaces the input sample (it is not added to it).

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "CommonDef.h"
#include "TComConvNet.h"

class TComPic;
class TComPicYuv;

// One sub-image of a plane: its top-left sample, its size, and a view of that rectangle
// of the plane image (no copy).
struct SubImg
{
  int x;
  int y;
  int height;
  int width;
  cv::Mat block;
};

// The sub-image grid of one plane. A fresh object serves each picture run.
class TComSplitImg
{
public:
  // Appends the sub-images of plane to subImg in raster order: full 140 x 140 sub-images,
  // the last column and row narrower where the plane size is not a multiple of 140. The
  // counts are computed again for every plane (single-precision ceiling).
  void splitPlane(const cv::Mat& plane, std::vector<SubImg>& subImg);

  int m_subImgWidth = 140;
  int m_subImgHeight = 140;
  int m_numSubImgCols = 1;
  int m_numSubImgRows = 1;
};

// A rectangle of one component in samples of that component.
struct CnnBlockRect
{
  int x;
  int y;
  int width;
  int height;
};

// Model files and QP classes of the loop-filter network.
static const int CNN_LF_NUM_QP_CLASSES = 4;
extern const int CNN_LF_QP_CLASSES[CNN_LF_NUM_QP_CLASSES];  // 28, 34, 40, 46
extern const char* const CNN_LF_OUTPUT_BLOB;                // "res"
// Index (0..3) of the class nearest to the slice QP; on equal distances the lower class.
int cnnLoopFilterQpClassIndex(int qp);
inline int cnnLoopFilterQpClass(int qp) { return CNN_LF_QP_CLASSES[cnnLoopFilterQpClassIndex(qp)]; }
// prefix + "deploy.prototxt": the prefix is joined as it stands, no separator added.
std::string cnnLoopFilterDefinitionFile(const std::string& prefix);
// prefix + "QP" + class + ".caffemodel".
std::string cnnLoopFilterWeightsFile(const std::string& prefix, int qpClass);
// True for the frameworks that run the loop-filter network ("Caffe", "Opencv").
bool cnnLoopFilterRunsNetwork(const std::string& framework);
// Ends the program with a message naming the first of the five model files (definition and
// the weights of every class) that cannot be read.
void checkCnnLoopFilterModelFiles(const std::string& prefix);

// Where the time of the network runs went, summed over the object's life (wall time of the
// monotonic clock).
struct CnnRunStats
{
  int networkLoads = 0;    // network definitions and weights read from the files
  int forwardPasses = 0;   // sub-images run through the network
  double copySeconds = 0;  // planes into and out of the 16-bit images
  double forwardSeconds = 0;
  double writeBackSeconds = 0;  // network output into the plane images
};

class TComCNNLoopFilter
{
public:
  TComCNNLoopFilter() {}
  virtual ~TComCNNLoopFilter();
  TComCNNLoopFilter(const TComCNNLoopFilter&) = delete;
  TComCNNLoopFilter& operator=(const TComCNNLoopFilter&) = delete;

  // Sets up the block grid (blocks of blockWidth x blockHeight luma samples, the CTU size)
  // and allocates the work picture of the picture's size and format (margins on), after
  // releasing an earlier one. The networks already loaded are kept.
  void create(int picWidth, int picHeight, ChromaFormat chromaFormat, int blockWidth, int blockHeight,
              uint32_t maxCUDepth);

  // Copies height rows of width samples; strides in samples.
  static void copySampleRows(Pel* dst, const Pel* src, int dstStride, int srcStride, int width, int height);

  // Runs the network of the current slice's QP class over every component of buffer (the
  // picture's reconstruction when null) and leaves its output in place of the samples.
  // framework is "Caffe" or "Opencv". With runFlags (the picture's CNN flag array) only the
  // sub-images that overlap a block flagged for their component run; the others keep
  // their samples. The network of each class is loaded at its first use and kept.
  // (runSubImages with buffer as source and target.)
  void applyCnnBySubImages(TComSplitImg& splitImg, TComPic* pic, TComPicYuv* buffer, std::string framework,
                           const uint8_t* runFlags = nullptr);
  // The component of buffer into plane (an unsigned 16-bit image of the plane's size),
  // values unchanged (negative ones, which samples never are, become 0).
  void planeToMat(TComPic* pic, ComponentID compID, cv::Mat& plane, TComPicYuv* buffer) const;
  // plane (values of at most 32767, as the filter writes them) back into the component of
  // buffer, each value limited to the picture's adaptive-clipping bounds of the component.
  void matToPlane(TComPic* pic, ComponentID compID, const cv::Mat& plane, TComPicYuv* buffer) const;
  // Fills plane from the component with planeToMat and appends its sub-images, views of
  // plane, to subImg. (The network run converts only the sub-images it runs.)
  void splitIntoSubImages(TComSplitImg& splitImg, TComPic* pic, std::vector<SubImg>& subImg, ComponentID compID,
                          TComPicYuv* buffer, cv::Mat& plane) const;
  // One sub-image's network output (sample / 1023, row-major, width x height values) into
  // plane: trunc(v * 1023) in single precision, limited to [minValue, maxValue] (and to
  // [0, 32767]).
  static void writeSubImageOutput(cv::Mat& plane, const SubImg& subImg, const std::vector<float>& output,
                                  int minValue, int maxValue);

  // Decoder: the network over a copy of the deblocked reconstruction, then each flagged
  // block and component copied into the reconstruction. Only the sub-images that a flag
  // needs are run, unless runAllSubImages asks for the whole picture (the result is the same).
  void filterDecodedPicture(TComPic* pic, bool runAllSubImages = false);
  // Copies, for block b, each component whose flag byte is nonzero from work into rec.
  void copyFlaggedBlock(int b, TComPicYuv* rec, const TComPicYuv* work, const uint8_t* flags, const TComPic* pic) const;

  // Rectangle of block b in component compID of a picture of chromaFormat, clipped to the
  // picture.
  CnnBlockRect getBlockRect(int b, ComponentID compID, ChromaFormat chromaFormat) const;
  int getNumBlocks() const { return m_numBlocks; }
  int getNumBlocksInRow() const { return m_numBlocksInRow; }
  int getNumBlocksInCol() const { return m_numBlocksInCol; }
  TComPicYuv* getWorkPicture() const { return m_pcPicYuvCnn; }
  const CnnRunStats& getRunStats() const { return m_stats; }

protected:
  // Runs the network over the reconstruction into the work picture when the framework
  // runs one (with runFlags as for applyCnnBySubImages: the work picture then holds the
  // network output in the flagged blocks, elsewhere its earlier samples); for another
  // framework it warns once, and without runFlags the work picture becomes an unfiltered copy.
  void runNetworkOnWorkPicture(TComPic* pic, const uint8_t* runFlags);

  TComPicYuv* m_pcPicYuvCnn = nullptr;
  int m_picWidth = 0;
  int m_picHeight = 0;
  int m_blockWidth = 0;
  int m_blockHeight = 0;
  int m_numBlocksInRow = 0;
  int m_numBlocksInCol = 0;
  int m_numBlocks = 0;
  ChromaFormat m_chromaFormat = CHROMA_420;

private:
  void releaseWorkPicture();
  // applyCnnBySubImages from the samples of source into target (both of the picture's
  // size and format; they may be the same picture). Sub-images read only their own
  // samples, so target may be written while later sub-images still read source.
  void runSubImages(TComSplitImg& splitImg, TComPic* pic, const TComPicYuv* source, TComPicYuv* target,
                    const std::string& framework, const uint8_t* runFlags);
  // planeToMat and matToPlane over one rectangle of the component (component samples);
  // the second limits to [max(0, minValue), min(32767, maxValue)].
  static void copyToPlaneImage(const TComPicYuv* buffer, ComponentID compID, cv::Mat& plane, const CnnBlockRect& r);
  static void copyFromPlaneImage(const cv::Mat& plane, const CnnBlockRect& r, ComponentID compID, TComPicYuv* buffer,
                                 int minValue, int maxValue);
  // writeSubImageOutput into any samples (dst at the sub-image's top-left, stride in
  // samples), limited to [minValue, maxValue] and to [0, 32767].
  static void writeSubImageSamples(Pel* dst, int dstStride, const SubImg& subImg, const std::vector<float>& output,
                                   int minValue, int maxValue);
  // The network of a QP class, loaded from the files when it is not loaded with them yet.
  TComConvNet& networkFor(int classIdx, const std::string& definition, const std::string& weights,
                          const std::string& framework, const std::string& mode, int deviceId);

  TComConvNet m_networks[CNN_LF_NUM_QP_CLASSES];
  CnnRunStats m_stats;
  bool m_warnedNoNetwork = false;
  // The plane image of each component and the sub-images of the plane being run, kept
  // between pictures so that a run allocates nothing while the picture size stays.
  cv::Mat m_planeImages[MAX_NUM_COMPONENT];
  std::vector<SubImg> m_subImages;
};
