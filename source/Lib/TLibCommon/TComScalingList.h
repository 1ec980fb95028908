#pragma once
// Quantisation weighting matrices of one parameter set: six lists (intra and inter,
// each for Y, Cb and Cr) for each block size from 2x2 to 128x128. Lists of 16x16 and
// larger store their 8x8 base matrix plus a DC value. Values are stored in raster
// order of the (base) matrix.

#include <cstdio>
#include <vector>

#include "CommonDef.h"

class TComScalingList
{
public:
  TComScalingList();
  virtual ~TComScalingList() {}

  // Coefficients of a block of the size id (4 << (2 * sizeId) ... ) and the number of
  // values stored for it (at most MAX_MATRIX_COEF_NUM).
  static uint32_t getCoefficientCount(uint32_t sizeId) { return 4u << (2 * sizeId); }
  static uint32_t getStoredCount(uint32_t sizeId) { return std::min<uint32_t>(getCoefficientCount(sizeId), MAX_MATRIX_COEF_NUM); }
  // log2 of the side of the square scan that places the stored values of a size id in
  // the bitstream: 2x2 for size id 0, 4x4 for size id 1, 8x8 for every larger size.
  static uint32_t getCodingScanLog2Side(uint32_t sizeId) { return sizeId == 0 ? 1 : (sizeId == 1 ? 2 : 3); }

  // Default matrix of a size id and list id (at least getStoredCount values). Size ids
  // 0, 1, 5 and 6 are flat (every weight 16).
  static const int* getDefaultCoefs(uint32_t sizeId, uint32_t listId);

  int* getScalingListAddress(uint32_t sizeId, uint32_t listId) { return &m_scalingListCoef[sizeId][listId][0]; }
  const int* getScalingListAddress(uint32_t sizeId, uint32_t listId) const { return &m_scalingListCoef[sizeId][listId][0]; }
  std::vector<int>& getScalingList(uint32_t sizeId, uint32_t listId) { return m_scalingListCoef[sizeId][listId]; }
  const std::vector<int>& getScalingList(uint32_t sizeId, uint32_t listId) const { return m_scalingListCoef[sizeId][listId]; }

  int getScalingListDC(uint32_t sizeId, uint32_t listId) const { return m_scalingListDC[sizeId][listId]; }
  void setScalingListDC(uint32_t sizeId, uint32_t listId, int dc) { m_scalingListDC[sizeId][listId] = dc; }
  // True when the list is coded explicitly, false when it is predicted.
  bool getScalingListPredModeFlag(uint32_t sizeId, uint32_t listId) const { return m_scalingListPredModeFlagIsDPCM[sizeId][listId]; }
  void setScalingListPredModeFlag(uint32_t sizeId, uint32_t listId, bool explicitlyCoded)
  {
    m_scalingListPredModeFlagIsDPCM[sizeId][listId] = explicitlyCoded;
  }
  // Reference list of a predicted list; its own id means the default matrix.
  uint32_t getRefMatrixId(uint32_t sizeId, uint32_t listId) const { return m_refMatrixId[sizeId][listId]; }
  void setRefMatrixId(uint32_t sizeId, uint32_t listId, uint32_t refListId) { m_refMatrixId[sizeId][listId] = refListId; }

  void setDefaultList(uint32_t sizeId, uint32_t listId);
  void resetToDefaults();
  // Defaults for every list whose DC value is still 0 (lists that were never set).
  void fillMissingWithDefaults();
  bool differsFromDefault() const;
  // Chooses how the list is coded: predicted from its default, from an earlier list
  // of the same size, or explicitly.
  void findPredictorList(uint32_t sizeId, uint32_t listId);

  // Reads every named list from a scaling-list text file. Returns true on failure
  // after printing the reason on standard error. Without a file name it prints the
  // help and an example file and ends the program with exit code 1.
  bool readFromFile(const char* fileName);
  static void printFileHelp(FILE* fp);
  void printList(FILE* fp) const;

  // Names of the lists in the file; null for lists that have none.
  static const char* getMatrixName(uint32_t sizeId, uint32_t listId);
  static const char* getDCName(uint32_t sizeId, uint32_t listId);
  // Lists read from the file (and printed): sizes 4x4 to 32x32, at 32x32 luma only.
  static bool isReadableList(uint32_t sizeId, uint32_t listId);

private:
  // Reads every readable list from the open file; true on failure, reason printed.
  bool parseFile(FILE* fp, const char* fileName);
  bool matchesList(uint32_t sizeId, uint32_t listId, uint32_t refListId) const;

  std::vector<int> m_scalingListCoef[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM];
  int m_scalingListDC[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM];
  bool m_scalingListPredModeFlagIsDPCM[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM];
  uint32_t m_refMatrixId[SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM];
};
