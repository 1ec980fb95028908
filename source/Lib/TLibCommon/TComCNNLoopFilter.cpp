#include "TComCNNLoopFilter.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "TComPic.h"
#include "TComPicYuv.h"
#include "TComSlice.h"
#include "TComUtils.h"

const int CNN_LF_QP_CLASSES[CNN_LF_NUM_QP_CLASSES] = { 28, 34, 40, 46 };
const char* const CNN_LF_OUTPUT_BLOB = "res";

namespace
{
bool overlaps(const CnnBlockRect& a, const SubImg& s)
{
  return a.x < s.x + s.width && s.x < a.x + a.width && a.y < s.y + s.height && s.y < a.y + a.height;
}
}  // namespace

int cnnLoopFilterQpClassIndex(int qp)
{
  // Increasing order, replaced only by a strictly nearer class: ties keep the lower one.
  int best = 0;
  for (int i = 1; i < CNN_LF_NUM_QP_CLASSES; i++)
  {
    if (std::abs(qp - CNN_LF_QP_CLASSES[i]) < std::abs(qp - CNN_LF_QP_CLASSES[best]))
    {
      best = i;
    }
  }
  return best;
}

std::string cnnLoopFilterDefinitionFile(const std::string& prefix)
{
  return prefix + "deploy.prototxt";
}

std::string cnnLoopFilterWeightsFile(const std::string& prefix, int qpClass)
{
  return prefix + "QP" + std::to_string(qpClass) + ".caffemodel";
}

bool cnnLoopFilterRunsNetwork(const std::string& framework)
{
  return TComConvNet::isCaffe(framework) || TComConvNet::isOpencv(framework);
}

void checkCnnLoopFilterModelFiles(const std::string& prefix)
{
  std::vector<std::string> files = { cnnLoopFilterDefinitionFile(prefix) };
  for (int qpClass : CNN_LF_QP_CLASSES)
  {
    files.push_back(cnnLoopFilterWeightsFile(prefix, qpClass));
  }
  for (const std::string& file : files)
  {
    VEX_CHECK(std::ifstream(file, std::ios::binary).good(),
              "The CNN loop filter model file \"%s\" cannot be read (model folder \"%s\", option CaffeModelPrefix)",
              file.c_str(), prefix.c_str());
  }
}

void TComSplitImg::splitPlane(const cv::Mat& plane, std::vector<SubImg>& subImg)
{
  const int width = plane.cols;
  const int height = plane.rows;
  m_numSubImgCols = 1;
  m_numSubImgRows = 1;
  if (width > m_subImgWidth || height > m_subImgHeight)
  {
    m_numSubImgRows = int(std::ceil(float(height) / float(m_subImgHeight)));
    m_numSubImgCols = int(std::ceil(float(width) / float(m_subImgWidth)));
  }
  for (int r = 0; r < m_numSubImgRows; r++)
  {
    for (int c = 0; c < m_numSubImgCols; c++)
    {
      SubImg s;
      s.x = c * m_subImgWidth;
      s.y = r * m_subImgHeight;
      s.width = std::min(m_subImgWidth, width - s.x);
      s.height = std::min(m_subImgHeight, height - s.y);
      if (s.width > 0 && s.height > 0)
      {
        s.block = plane(cv::Rect(s.x, s.y, s.width, s.height));
      }
      subImg.push_back(s);
    }
  }
}

TComCNNLoopFilter::~TComCNNLoopFilter()
{
  releaseWorkPicture();
}

void TComCNNLoopFilter::releaseWorkPicture()
{
  if (m_pcPicYuvCnn != nullptr)
  {
    m_pcPicYuvCnn->destroy();
    delete m_pcPicYuvCnn;
    m_pcPicYuvCnn = nullptr;
  }
}

void TComCNNLoopFilter::create(int picWidth, int picHeight, ChromaFormat chromaFormat, int blockWidth,
                               int blockHeight, uint32_t maxCUDepth)
{
  assert(blockWidth > 0 && blockHeight > 0);
  releaseWorkPicture();
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_chromaFormat = chromaFormat;
  m_blockWidth = blockWidth;
  m_blockHeight = blockHeight;
  m_numBlocksInRow = (picWidth + blockWidth - 1) / blockWidth;
  m_numBlocksInCol = (picHeight + blockHeight - 1) / blockHeight;
  m_numBlocks = m_numBlocksInRow * m_numBlocksInCol;
  m_pcPicYuvCnn = new TComPicYuv;
  m_pcPicYuvCnn->create(picWidth, picHeight, chromaFormat, uint32_t(blockWidth), uint32_t(blockWidth), maxCUDepth,
                        true);
}

void TComCNNLoopFilter::copySampleRows(Pel* dst, const Pel* src, int dstStride, int srcStride, int width, int height)
{
  copyBlockBytes(dst, dstStride * int(sizeof(Pel)), src, srcStride * int(sizeof(Pel)), width * int(sizeof(Pel)),
                 height);
}

CnnBlockRect TComCNNLoopFilter::getBlockRect(int b, ComponentID compID, ChromaFormat chromaFormat) const
{
  assert(b >= 0 && b < m_numBlocks);
  const int x = (b % m_numBlocksInRow) * m_blockWidth;
  const int y = (b / m_numBlocksInRow) * m_blockHeight;
  const int sx = getComponentScaleX(compID, chromaFormat);
  const int sy = getComponentScaleY(compID, chromaFormat);
  return { x >> sx, y >> sy, std::min(m_blockWidth, m_picWidth - x) >> sx,
           std::min(m_blockHeight, m_picHeight - y) >> sy };
}

void TComCNNLoopFilter::planeToMat(TComPic* pic, ComponentID compID, cv::Mat& plane, TComPicYuv* buffer) const
{
  (void)pic;
  // A header over the component (row stride in bytes); negative samples become 0.
  const cv::Mat samples(plane.rows, plane.cols, CV_16SC1, buffer->getPlaneOrigin(compID),
                        size_t(buffer->getStride(compID)) * sizeof(Pel));
  samples.convertTo(plane, CV_16UC1);
}

void TComCNNLoopFilter::matToPlane(TComPic* pic, ComponentID compID, const cv::Mat& plane, TComPicYuv* buffer) const
{
  const ClipParam& clip = pic->getClipParam();
  cv::Mat bounded;
  cv::max(plane, cv::Scalar(std::max(0, clip.min(compID))), bounded);
  cv::min(bounded, cv::Scalar(std::min(int(INT16_MAX), clip.max(compID))), bounded);
  cv::Mat samples(plane.rows, plane.cols, CV_16SC1, buffer->getPlaneOrigin(compID),
                  size_t(buffer->getStride(compID)) * sizeof(Pel));
  bounded.convertTo(samples, CV_16SC1);
  assert(samples.data == reinterpret_cast<uchar*>(buffer->getPlaneOrigin(compID)));
}

void TComCNNLoopFilter::splitIntoSubImages(TComSplitImg& splitImg, TComPic* pic, std::vector<SubImg>& subImg,
                                           ComponentID compID, TComPicYuv* buffer, cv::Mat& plane) const
{
  planeToMat(pic, compID, plane, buffer);
  splitImg.splitPlane(plane, subImg);
}

void TComCNNLoopFilter::writeSubImageOutput(cv::Mat& plane, const SubImg& subImg, const std::vector<float>& output,
                                            int minValue, int maxValue)
{
  // The plane image holds unsigned 16-bit values.
  // Integer bounds are exact in single precision, so limiting in float and truncating
  // afterwards equals truncating and limiting; NaN takes the lower bound.
  const float lo = float(std::max(0, minValue));
  const float hi = float(std::min(0xFFFF, maxValue));
  for (int i = 0; i < subImg.height; i++)
  {
    uint16_t* row = plane.ptr<uint16_t>(subImg.y + i) + subImg.x;
    const float* out = output.data() + size_t(i) * subImg.width;
    for (int j = 0; j < subImg.width; j++)
    {
      const float v = out[j] * 1023.0f;
      const float bounded = v > lo ? (v < hi ? v : hi) : lo;
      row[j] = uint16_t(int(bounded));
    }
  }
}

TComConvNet& TComCNNLoopFilter::networkFor(int classIdx, const std::string& definition, const std::string& weights,
                                           const std::string& framework, const std::string& mode, int deviceId)
{
  TComConvNet& net = m_networks[classIdx];
  if (!net.isInitialisedWith(definition, weights, CNN_LF_OUTPUT_BLOB, framework, mode, deviceId))
  {
    net.init(definition, weights, CNN_LF_OUTPUT_BLOB, framework, mode, deviceId, cv::Size(0, 0), cv::Size(0, 0));
    m_stats.networkLoads++;
  }
  return net;
}

void TComCNNLoopFilter::applyCnnBySubImages(TComSplitImg& splitImg, TComPic* pic, TComPicYuv* buffer,
                                            std::string framework, const uint8_t* runFlags)
{
  assert(cnnLoopFilterRunsNetwork(framework));
  TComPicYuv* yuv = buffer != nullptr ? buffer : pic->getPicYuvRec();
  const TComSlice* slice = pic->getSlice();
  const TComSPS* sps = slice->getSPS();
  const int classIdx = cnnLoopFilterQpClassIndex(slice->getSliceQp());
  const std::string prefix = sps->getCaffeModelPrefix();
  const std::string weights = cnnLoopFilterWeightsFile(prefix, CNN_LF_QP_CLASSES[classIdx]);
  TComConvNet& net = networkFor(classIdx, cnnLoopFilterDefinitionFile(prefix), weights, framework,
                                sps->getWorkingMode(), sps->getGpuId());

  const ChromaFormat format = yuv->getChromaFormat();
  const ClipParam& clip = pic->getClipParam();
  for (int c = 0; c < getNumberValidComponents(format); c++)
  {
    const ComponentID compID = ComponentID(c);
    std::vector<CnnBlockRect> flagged;
    if (runFlags != nullptr)
    {
      for (int b = 0; b < m_numBlocks; b++)
      {
        if (runFlags[3 * b + c] != 0)
        {
          flagged.push_back(getBlockRect(b, compID, format));
        }
      }
      if (flagged.empty())
      {
        continue;
      }
    }
    const int width = int(sps->getPicWidthInLumaSamples()) >> getComponentScaleX(compID, format);
    const int height = int(sps->getPicHeightInLumaSamples()) >> getComponentScaleY(compID, format);

    std::clock_t start = std::clock();
    cv::Mat plane(height, width, CV_16UC1);
    std::vector<SubImg> subImg;
    splitIntoSubImages(splitImg, pic, subImg, compID, yuv, plane);
    m_stats.copySeconds += processSecondsSince(start);

    for (size_t i = 0; i < subImg.size(); i++)
    {
      const SubImg& s = subImg[i];
      VEX_CHECK(!s.block.empty(), "Check failed: !subImg[i].block.empty() Unable to reconstruct image ");
      if (runFlags != nullptr &&
          std::none_of(flagged.begin(), flagged.end(), [&s](const CnnBlockRect& r) { return overlaps(r, s); }))
      {
        continue;
      }
      start = std::clock();
      net.setInputSize(s.width, s.height);
      if (TComConvNet::isOpencv(framework))
      {
        net.setOutputSize(s.width, s.height);
      }
      net.run(s.block);
      const std::vector<float> output = net.getOutput();
      m_stats.forwardSeconds += processSecondsSince(start);
      m_stats.forwardPasses++;
      VEX_CHECK(output.size() == size_t(s.width) * size_t(s.height),
                "The CNN loop filter network \"%s\" gives %zu values for a %dx%d sub-image, not one for each sample",
                weights.c_str(), output.size(), s.width, s.height);
      start = std::clock();
      writeSubImageOutput(plane, s, output, clip.min(compID), clip.max(compID));
      m_stats.writeBackSeconds += processSecondsSince(start);
    }

    start = std::clock();
    matToPlane(pic, compID, plane, yuv);
    m_stats.copySeconds += processSecondsSince(start);
  }
}

void TComCNNLoopFilter::runNetworkOnWorkPicture(TComPic* pic, const uint8_t* runFlags)
{
  const std::string framework = pic->getSlice()->getSPS()->getDLframework();
  TComPicYuv* rec = pic->getPicYuvRec();
  assert(m_pcPicYuvCnn != nullptr && rec->getWidth(COMPONENT_Y) == m_picWidth &&
         rec->getHeight(COMPONENT_Y) == m_picHeight && rec->getChromaFormat() == m_chromaFormat);
  const std::clock_t start = std::clock();
  rec->copyTo(m_pcPicYuvCnn, MAX_NUM_COMPONENT, true);
  m_stats.copySeconds += processSecondsSince(start);

  TComSplitImg splitImg;
  if (cnnLoopFilterRunsNetwork(framework))
  {
    applyCnnBySubImages(splitImg, pic, m_pcPicYuvCnn, framework, runFlags);
  }
  else if (!m_warnedNoNetwork)
  {
    // "Tensorflow" serves the block-adaptive resolution networks but has no loop-filter network.
    std::printf("Warning: the framework \"%s\" runs no CNN loop filter network; its blocks keep the deblocked "
                "samples\n",
                framework.c_str());
    m_warnedNoNetwork = true;
  }
}

void TComCNNLoopFilter::filterDecodedPicture(TComPic* pic, bool runAllSubImages)
{
  uint8_t* flags = pic->getPicSym()->getCnnLoopFilterFlags();
  runNetworkOnWorkPicture(pic, runAllSubImages ? nullptr : flags);
  TComPicYuv* rec = pic->getPicYuvRec();
  for (int b = 0; b < m_numBlocks; b++)
  {
    copyFlaggedBlock(b, rec, m_pcPicYuvCnn, flags, pic);
  }
}

void TComCNNLoopFilter::copyFlaggedBlock(int b, TComPicYuv* rec, const TComPicYuv* work, const uint8_t* flags,
                                         const TComPic* pic) const
{
  (void)pic;
  const int numComponents = m_chromaFormat == CHROMA_400 ? 1 : 3;
  for (int c = 0; c < numComponents; c++)
  {
    if (flags[3 * b + c] == 0)
    {
      continue;
    }
    const ComponentID compID = ComponentID(c);
    const CnnBlockRect r = getBlockRect(b, compID, rec->getChromaFormat());
    const int dstStride = rec->getStride(compID);
    const int srcStride = work->getStride(compID);
    copySampleRows(rec->getPlaneOrigin(compID) + r.y * dstStride + r.x,
                   work->getPlaneOrigin(compID) + r.y * srcStride + r.x, dstStride, srcStride, r.width, r.height);
  }
}
