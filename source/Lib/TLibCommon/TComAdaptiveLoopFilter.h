#pragma once
// The adaptive loop filter's working data, shared by the encoder (which derives from
// this class) and the decoder: the parameter record's allocation and copying, the
// diamond shape tables, the fixed filters, the sample classification, the clip table and
// the filtering of planes. Coefficients are fixed point with 9 fractional bits
// (512 = 1.0); a filtered value is (sum + 256) >> 9.

#include <cstdint>
#include <functional>

#include "AlfPictureParams.h"
#include "CommonDef.h"
#include "TComAdaptiveLoopFilterKernels.h"

class TComDataCU;
class TComPic;
class TComPicYuv;

static const int ALF_NUM_SHAPES = 3;     // filter_shape 0 9x9, 1 7x7, 2 5x5 diamond
static const int ALF_CENTRE_POS = 40;    // centre position of the 41-entry layout
static const int ALF_REGION_SIZE = 32;   // classification block and filtering region side
static const int ALF_PADDING = 4;        // samples the classification and kernel read beyond a plane

class TComAdaptiveLoopFilter
{
public:
  // Coefficient number (1-based, 0 = not in the shape) of each of the 41 positions, per
  // filter_shape. Position k stands for the offset (k / 9 - 4, k % 9 - 4) and its mirror.
  static const int s_shapeCoeffNumber[ALF_NUM_SHAPES][ALF_NUM_POSITIONS];
  // Golomb group of each coefficient of a shape (the centre's entry is never used).
  static const int s_golombGroup[ALF_NUM_SHAPES][ALF_MAX_NUM_COEF];
  static const int s_shapeTaps[ALF_NUM_SHAPES];       // 9, 7, 5
  static const int s_shapeNumCoeff[ALF_NUM_SHAPES];   // 21, 13, 7
  // The largest Golomb group among the non-centre coefficients: 4, 3, 2.
  static const int s_shapeMaxGolombGroup[ALF_NUM_SHAPES];

  TComAdaptiveLoopFilter();
  // Frees what create made (destroy may be called before; it is safe twice).
  virtual ~TComAdaptiveLoopFilter();
  TComAdaptiveLoopFilter(const TComAdaptiveLoopFilter&) = delete;
  TComAdaptiveLoopFilter& operator=(const TComAdaptiveLoopFilter&) = delete;

  // Rebuilt only when the picture size, chroma format, CU geometry or a bit depth
  // changes; otherwise only the work picture's border-extended flag is cleared. Luma and
  // chroma bit depths must be equal and at least 8.
  void create(int picWidth, int picHeight, ChromaFormat chromaFormat, int maxCUWidth, int maxCUHeight,
              int maxCUDepth, int lumaBitDepth, int chromaBitDepth);
  void destroy();

  // The number of CTUs the next allocated records are sized for (create sets it from the
  // picture and CTU sizes).
  void setNumCtusInPic(int numCtus) { m_numCtusInPic = numCtus; }
  int getNumCtusInPic() const { return m_numCtusInPic; }

  // Makes the owned arrays of a record, zero-filled, and resets its control fields;
  // cu_flags has room for m_numCtusInPic << (2 x m_maxCuDepth - 2) flags.
  void allocateAlfParams(AlfPictureParams* params) const;
  static void releaseAlfParams(AlfPictureParams* params);
  // Resets every field but num_coeff_chroma, golomb_order_start, num_ctus,
  // cu_control_depth and the cu_flags content; the arrays must exist.
  static void clearAlfParams(AlfPictureParams* params);
  // Copies field by field, arrays by content. A temporally predicted destination keeps
  // its own alf_flag, cu_control_flag, chroma_idc, num_cu_flags and cu_flags;
  // temproalPredFlag, prev_idx, num_ctus and cu_control_depth are never copied.
  static void copyAlfParams(AlfPictureParams* dst, const AlfPictureParams* src);

  static int numCoeffForTap(int tap) { return tap * tap / 4 + 1; }

  // Fixed filter filterIdx (0..15) of class classIdx: 21 coefficients in 9x9 diamond
  // order, centre last. Not trained filters (TComAdaptiveLoopFilterFixedFilters.cpp).
  static const int* fixedFilter(int classIdx, int filterIdx);

  // ---- common filtering (TComAdaptiveLoopFilterFiltering.cpp) ----
  // Rebuilds the clip table and fills row 0 of m_classCoeff16 from coeff_chroma by the
  // shape of tap_chroma; the luma filtering of a picture must come first, since it uses
  // row 0 for class 0.
  void prepareFiltering(const AlfPictureParams* params);
  void buildClipTable();
  // Entry (offset + value) of the clip table, the index clamped to the table: value
  // clipped to [0, m_maxSampleValue].
  int clipLookup(int value) const;
  // Class codes of a picture or of one block (at most 32 x 32, even sides) into the rows
  // of classMap (m_picWidth codes a row). src is the plane origin and needs 4 valid
  // samples beyond every edge.
  void classifyPicture(int16_t** classMap, const Pel* src, int picHeight, int picWidth, int stride);
  void classifyBlock(int16_t** classMap, const Pel* src, int blockHeight, int blockWidth, int stride, int x, int y);
  static void decodeClassCode(int code, int& classIdx, int& transformIdx);
  // Whole-plane filtering: component 0 with the class map m_classCodeRows and the 25 rows
  // of m_classCoeff16, component 1 or 2 with row 0. dst and src are plane origins.
  void filterPlane(Pel* dst, const Pel* src, const AlfPictureParams* params, int height, int width, int stride,
                   int component);
  void filterChromaComponent(const AlfPictureParams* params, const TComPicYuv* src, TComPicYuv* dst, bool cr);
  // The same kernel on the rectangle [yStart, yEnd) x [xStart, xEnd) (xStart even for
  // luma); luma uses the filters last laid out by buildLumaFilterBank.
  void filterRegion(Pel* dst, const Pel* src, const AlfPictureParams* params, int yStart, int yEnd, int xStart,
                    int xEnd, int stride, int component);
  // Lays the 25 rows of m_classCoeff16 out for the luma kernel, one filter per class and
  // transform.
  void buildLumaFilterBank();

  // ---- decoder picture process (TComAdaptiveLoopFilterDecoder.cpp) ----
  // Filters the picture's reconstruction with the record; nothing when alf_flag is 0. A
  // record that cannot be applied (CU-flag count, chroma_idc, indices, coefficients
  // beyond 16 bits, bit depths) ends the program with a message naming the POC.
  void runDecoderAlf(TComPic* pic, AlfPictureParams* params);
  void prepareDecoderChroma(AlfPictureParams* params, bool temporal);
  void filterDecoderLuma(TComPic* pic, AlfPictureParams* params, const TComPicYuv* src, TComPicYuv* dst);
  void reconstructLumaCoeffs(AlfPictureParams* params);
  void buildClassFilters(int** decodedRows, AlfPictureParams* params);
  void decodeFilterRows(AlfPictureParams* params, int** decodedRows);
  void classifyRegion(int16_t** classMap, const Pel* src, int height, int width, int stride, int x, int y);
  void filterLumaRegions(Pel* dst, const Pel* src, const AlfPictureParams* params, int stride);
  void filterLumaByCuFlags(TComPic* pic, const AlfPictureParams* params, Pel* dst, const Pel* src, int stride);
  void filterCuTree(TComDataCU* ctu, const AlfPictureParams* params, Pel* dst, const Pel* src, int stride,
                    uint32_t partIdx, uint32_t depth, int width, int height);
  void assignCuFlags(const AlfPictureParams* params, TComDataCU* ctu, uint32_t partIdx, uint32_t depth, int width,
                     int height, int& flagCounter);
  void filterDecoderChroma(const AlfPictureParams* params, const TComPicYuv* src, TComPicYuv* dst);

  // ---- access for the encoder, tests and benchmarks ----
  void setKernels(const AlfKernels& kernels) { m_kernels = &kernels; }
  int16_t** getClassCodeImage() { return m_classCodeImage; }
  int** getClassCoeff() { return m_classCoeff; }
  int16_t** getClassCoeff16() { return m_classCoeff16; }
  int** getGroupCoeff() { return m_groupCoeffInt; }
  TComPicYuv* getTempPicYuv() { return m_pcTempPicYuv; }
  const AlfLumaFilterBank& getLumaFilterBank() const { return m_lumaBank; }

  // Matrices: one contiguous zero-filled block with a table of row pointers. Allocation
  // and free failures end the program.
  static void initMatrix_int(int*** m2D, int d1, int d2);
  static void initMatrix_int(int16_t*** m2D, int d1, int d2);
  static void destroyMatrix_int(int** m2D);
  static void destroyMatrix_int(int16_t** m2D);
  static void get_mem2Dpel(Pel*** array2D, int rows, int columns);
  static void free_mem2Dpel(Pel** array2D);
  static void initMatrix_double(double*** m2D, int d1, int d2);
  static void initMatrix3D_double(double**** m3D, int d1, int d2, int d3);
  static void initMatrix4D_double(double***** m4D, int d1, int d2, int d3, int d4);
  static void destroyMatrix_double(double** m2D);
  static void destroyMatrix3D_double(double*** m3D, int d1);
  static void destroyMatrix4D_double(double**** m4D, int d1, int d2);

protected:
  TComPicYuv* m_pcTempPicYuv = nullptr;  // work picture of the picture size
  int m_numClasses = 0;
  int m_numFilterRows = 0;
  int m_picHeight = 0;                   // luma
  int m_picWidth = 0;
  int m_lumaBitDepth = 0;
  int m_chromaBitDepth = 0;
  int m_nBitIncrement = 0;               // bit depth - 8
  int m_maxSampleValue = 0;
  int m_maxCuDepth = 0;
  ChromaFormat m_chromaFormat = CHROMA_420;
  int m_maxCuWidth = 0;
  int m_maxCuHeight = 0;
  int16_t** m_classCodeRows = nullptr;   // class code per luma sample read by the kernel
  int** m_gradV = nullptr;               // [39][39] gradient sums of the block being classified
  int** m_gradH = nullptr;
  int** m_gradD0 = nullptr;
  int** m_gradD1 = nullptr;
  int16_t** m_classCodeImage = nullptr;  // [height][width]
  int** m_groupCoeffInt = nullptr;       // [25][41] decoded filter rows
  int** m_fixedCoeffInt = nullptr;       // [25][21] fixed or identity prediction per class
  int** m_classCoeff = nullptr;          // [25][41] final per-class coefficients
  int16_t** m_classCoeff16 = nullptr;    // [25][41]; row 0 also holds the chroma filter
  uint16_t* m_clipTable = nullptr;       // 1024 << m_nBitIncrement entries
  int m_clipTableOffset = 0;             // 384 << m_nBitIncrement
  int** m_parsedCoeff = nullptr;         // [25][41]
  int** m_predictedCoeff = nullptr;      // [25][41]
  int m_numCtusInPic = 0;

  const AlfKernels* m_kernels = &activeAlfKernels();
  AlfLumaFilterBank m_lumaBank;
  int m_decodingPoc = 0;  // POC named by the messages of runDecoderAlf

protected:
  // Signature of the leaves visited by visitCuFlagLeaves: partition index, depth, the
  // leaf's top-left sample (x, y) and its end (endX, endY) cut at the picture edge.
  using CuFlagLeaf = std::function<void(uint32_t, uint32_t, int, int, int, int)>;
  // The leaves of a CTU's coding tree that carry one ALF CU flag when the flags are
  // controlled down to controlDepth, in z-order (the traversal of the decoder's flags).
  void visitCuFlagLeaves(const TComDataCU* ctu, int controlDepth, const CuFlagLeaf& leaf);

private:
  // Calls leaf(partIdx, depth, x, y, endX, endY) for the leaves of the CU-flag traversal
  // below a partition of a CTU, in z-order. (x, y) is the leaf's top-left sample; the
  // leaf's block ends at (endX, endY), cut at the picture edge as the reduced-resolution
  // factor says, and never before (x, y).
  template <typename Leaf>
  void forEachCuFlagLeaf(const TComDataCU* ctu, const AlfPictureParams* params, uint32_t partIdx, uint32_t depth,
                         int width, int height, Leaf&& leaf);
};
