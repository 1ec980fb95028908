/*
 * Keeps the quantisation weights of every block size and list, each with a separate DC value, and
 * fills them from built-in defaults or from a text file. A new object holds zeros, and a DC of 0
 * marks a list as not yet set. For a file, readFromFile opens it and parseFile walks the lists,
 * using findLine to locate each name and readWeight to take the numbers after it. Once the lists
 * are set, findPredictorList records whether a list equals its default or an earlier list of the
 * same size. The reading functions return true on failure, not on success.
 */
#include "TComScalingList.h"

#include <cstring>

namespace
{
// Default for the size ids outside 8x8 to 32x32, 4x4 among them: every position gets the same
// weight.
const int g_flatMatrix[MAX_MATRIX_COEF_NUM] = {
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
};

// Default 8x8 weights of intra and inter blocks, raster order.
const int g_defaultIntra8x8[MAX_MATRIX_COEF_NUM] = {
  16, 16, 16, 16, 17, 18, 21, 24,
  16, 16, 16, 16, 17, 19, 22, 25,
  16, 16, 17, 18, 20, 22, 25, 29,
  16, 16, 18, 21, 24, 27, 31, 36,
  17, 17, 20, 24, 30, 35, 41, 47,
  18, 19, 22, 27, 35, 44, 54, 65,
  21, 22, 25, 31, 41, 54, 70, 88,
  24, 25, 29, 36, 47, 65, 88, 115,
};

const int g_defaultInter8x8[MAX_MATRIX_COEF_NUM] = {
  16, 16, 16, 16, 17, 18, 20, 24,
  16, 16, 16, 17, 18, 20, 24, 25,
  16, 16, 17, 18, 20, 24, 25, 28,
  16, 17, 18, 20, 24, 25, 28, 33,
  17, 18, 20, 24, 25, 28, 33, 41,
  18, 20, 24, 25, 28, 33, 41, 54,
  20, 24, 25, 28, 33, 41, 54, 71,
  24, 25, 28, 33, 41, 54, 71, 91,
};

// Indexed by size id - 1 (4x4 .. 32x32).
const char* const g_matrixNames[4][SCALING_LIST_NUM] = {
  { "INTRA4X4_LUMA", "INTRA4X4_CHROMAU", "INTRA4X4_CHROMAV", "INTER4X4_LUMA", "INTER4X4_CHROMAU", "INTER4X4_CHROMAV" },
  { "INTRA8X8_LUMA", "INTRA8X8_CHROMAU", "INTRA8X8_CHROMAV", "INTER8X8_LUMA", "INTER8X8_CHROMAU", "INTER8X8_CHROMAV" },
  { "INTRA16X16_LUMA", "INTRA16X16_CHROMAU", "INTRA16X16_CHROMAV", "INTER16X16_LUMA", "INTER16X16_CHROMAU",
    "INTER16X16_CHROMAV" },
  { "INTRA32X32_LUMA", "INTRA32X32_CHROMAU_FROM16x16_CHROMAU", "INTRA32X32_CHROMAV_FROM16x16_CHROMAV", "INTER32X32_LUMA",
    "INTER32X32_CHROMAU_FROM16x16_CHROMAU", "INTER32X32_CHROMAV_FROM16x16_CHROMAV" },
};

// Indexed by size id - 3 (16x16, 32x32).
const char* const g_dcNames[2][SCALING_LIST_NUM] = {
  { "INTRA16X16_LUMA_DC", "INTRA16X16_CHROMAU_DC", "INTRA16X16_CHROMAV_DC", "INTER16X16_LUMA_DC", "INTER16X16_CHROMAU_DC",
    "INTER16X16_CHROMAV_DC" },
  { "INTRA32X32_LUMA_DC", "INTRA32X32_CHROMAU_DC_FROM16x16_CHROMAU", "INTRA32X32_CHROMAV_DC_FROM16x16_CHROMAV",
    "INTER32X32_LUMA_DC", "INTER32X32_CHROMAU_DC_FROM16x16_CHROMAU", "INTER32X32_CHROMAV_DC_FROM16x16_CHROMAV" },
};

// Buffer size for fgets, terminator included: a line longer than 1023 characters is searched in
// pieces.
const int LINE_SIZE = 1024;

// Rewinds the file and reads lines until one contains name and, when excluded is
// given, does not contain excluded. False at the end of the file.
bool findLine(FILE* fp, const char* name, const char* excluded)
{
  char line[LINE_SIZE];
  // Starting from the top for every name is what lets the file list its matrices in any order.
  std::rewind(fp);
  while (std::fgets(line, LINE_SIZE, fp) != nullptr)
  {
    // The match is a plain substring test. INTRA16X16_LUMA also occurs in INTRA16X16_LUMA_DC, so a
    // search for the matrix passes the DC name as excluded; otherwise a DC entry placed first in
    // the file would be taken for the matrix.
    if (std::strstr(line, name) != nullptr && (excluded == nullptr || std::strstr(line, excluded) == nullptr))
    {
      // The whole line has been consumed, so the caller's next read starts on the line below the
      // name. Values written on the name's own line are not seen.
      return true;
    }
  }
  return false;
}
}  // namespace

// DC 0 is the "not set" mark that fillMissingWithDefaults looks for. A reference equal to the
// list's own id stands for its default, the same convention matchesList uses.
TComScalingList::TComScalingList()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      m_scalingListCoef[sizeId][listId].assign(getStoredCount(sizeId), 0);
      m_scalingListDC[sizeId][listId] = 0;
      m_scalingListPredModeFlagIsDPCM[sizeId][listId] = false;
      m_refMatrixId[sizeId][listId] = listId;
    }
  }
}

// Lists 0 to 2 are intra and 3 to 5 inter, in the order of the name tables. 16x16 and 32x32 share
// the 8x8 tables because they keep a coarse matrix plus a DC value; size 16x16, list 4, for
// example, gets the inter table.
const int* TComScalingList::getDefaultCoefs(uint32_t sizeId, uint32_t listId)
{
  assert(sizeId < SCALING_LIST_SIZE_NUM && listId < SCALING_LIST_NUM);
  if (sizeId >= SCALING_LIST_8x8 && sizeId <= SCALING_LIST_32x32)
  {
    return listId < 3 ? g_defaultIntra8x8 : g_defaultInter8x8;
  }
  return g_flatMatrix;
}

const char* TComScalingList::getMatrixName(uint32_t sizeId, uint32_t listId)
{
  // The lower bound must be tested before indexing: sizeId is unsigned, so sizeId - 1 would wrap
  // for 0.
  if (sizeId < SCALING_LIST_4x4 || sizeId > SCALING_LIST_32x32 || listId >= SCALING_LIST_NUM)
  {
    return nullptr;
  }
  return g_matrixNames[sizeId - 1][listId];
}

// A null result tells callers that the size has no separate DC value. parseFile relies on this
// both to search without an exclusion and to skip the DC step for 4x4 and 8x8.
const char* TComScalingList::getDCName(uint32_t sizeId, uint32_t listId)
{
  if (sizeId < SCALING_LIST_16x16 || sizeId > SCALING_LIST_32x32 || listId >= SCALING_LIST_NUM)
  {
    return nullptr;
  }
  return g_dcNames[sizeId - 3][listId];
}

// Tells which lists appear in a file. At 32x32 only lists 0 and 3, the luma ones, pass the test;
// parseFile derives the others from 16x16.
bool TComScalingList::isReadableList(uint32_t sizeId, uint32_t listId)
{
  if (sizeId < SCALING_LIST_4x4 || sizeId > SCALING_LIST_32x32)
  {
    return false;
  }
  return sizeId != SCALING_LIST_32x32 || listId % 3 == 0;
}

void TComScalingList::setDefaultList(uint32_t sizeId, uint32_t listId)
{
  const int* src = getDefaultCoefs(sizeId, listId);
  std::vector<int>& dst = m_scalingListCoef[sizeId][listId];
  // Copies as many entries as the list stores, so that count must not exceed the length of the
  // default table.
  std::copy(src, src + dst.size(), dst.begin());
  m_scalingListDC[sizeId][listId] = SCALING_LIST_DC;
}

void TComScalingList::resetToDefaults()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      setDefaultList(sizeId, listId);
    }
  }
}

// Replaces only lists whose DC is still 0. A list whose coefficients were filled in without
// setting a DC counts as missing and is overwritten, so whoever sets a list must also set its DC.
void TComScalingList::fillMissingWithDefaults()
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (m_scalingListDC[sizeId][listId] == 0)
      {
        setDefaultList(sizeId, listId);
      }
    }
  }
}

bool TComScalingList::differsFromDefault() const
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // Passing the same id twice selects the comparison with the default.
      if (!matchesList(sizeId, listId, listId))
      {
        return true;
      }
    }
  }
  return false;
}

// With refListId == listId the list is compared with its default, DC value included
// from 16x16 up: a list predicted from its default is rebuilt with the default DC.
bool TComScalingList::matchesList(uint32_t sizeId, uint32_t listId, uint32_t refListId) const
{
  const std::vector<int>& list = m_scalingListCoef[sizeId][listId];
  const int* ref = refListId == listId ? getDefaultCoefs(sizeId, listId) : &m_scalingListCoef[sizeId][refListId][0];
  // Both sides have the same length, since every list of one size id is allocated with the same
  // stored count.
  if (!std::equal(list.begin(), list.end(), ref))
  {
    return false;
  }
  // Below 16x16 the recorded DC is ignored. parseFile stores the first coefficient there, so it
  // carries nothing that the comparison above has not covered.
  if (sizeId >= SCALING_LIST_16x16)
  {
    const int refDC = refListId == listId ? SCALING_LIST_DC : m_scalingListDC[sizeId][refListId];
    return m_scalingListDC[sizeId][listId] == refDC;
  }
  return true;
}

// The default is tried first, then earlier lists from nearest to farthest. A 16x16 list 3 that
// equals list 1 but neither its default nor list 2 tries 3, 2, 1 and records 1. Only ids up to
// listId are tried, so a reference never points forward.
void TComScalingList::findPredictorList(uint32_t sizeId, uint32_t listId)
{
  // The 32x32 chroma lists are never coded, so 32x32 lists predict only from luma.
  const int step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
  // candidate is signed so that the loop can end below zero: at 32x32, list 3 tries 3 and 0, then
  // stops at -3.
  for (int candidate = int(listId); candidate >= 0; candidate -= step)
  {
    if (matchesList(sizeId, listId, uint32_t(candidate)))
    {
      m_refMatrixId[sizeId][listId] = uint32_t(candidate);
      m_scalingListPredModeFlagIsDPCM[sizeId][listId] = false;
      return;
    }
  }
  // Nothing matched, so the list needs its own coefficients. m_refMatrixId keeps its earlier value
  // and has no meaning while this flag is true.
  m_scalingListPredModeFlagIsDPCM[sizeId][listId] = true;
}

void TComScalingList::printFileHelp(FILE* fp)
{
  std::fprintf(fp,
               "The scaling list file specifies all matrices and their DC values; none can be missing,\n"
               "but their order is arbitrary.\n\n"
               "The matrices are specified by:\n"
               "<matrix name><unchecked data>\n"
               "  <value>,<value>,<value>,....\n\n"
               "  Line-feeds can be added arbitrarily between values, and the number of values needs to be\n"
               "  at least the number of entries for the matrix (superfluous entries are ignored).\n"
               "  The <unchecked data> is text on the same line as the matrix that is not checked\n"
               "  except to ensure that the matrix name token is unique. It is recommended that it is ' ='\n"
               "  The values in the matrices are the absolute values (0-255), not the delta values as\n"
               "  exchanged between the encoder and decoder\n\n"
               "The DC values (for matrix sizes larger than 8x8) are specified by:\n"
               "<matrix name>_DC<unchecked data>\n"
               "  <value>\n");
  std::fprintf(fp, "The permitted matrix names are:\n");
  for (uint32_t sizeId = SCALING_LIST_4x4; sizeId <= SCALING_LIST_32x32; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // Leaves out the 32x32 chroma names, which parseFile does not look up.
      if (isReadableList(sizeId, listId))
      {
        std::fprintf(fp, "  %s\n", getMatrixName(sizeId, listId));
      }
    }
  }
}

// Writes the layout parseFile accepts: the name on a line of its own, comma-separated values below
// it, then the DC entry where the size has one. The output can therefore serve as an input file.
void TComScalingList::printList(FILE* fp) const
{
  for (uint32_t sizeId = SCALING_LIST_4x4; sizeId <= SCALING_LIST_32x32; sizeId++)
  {
    // Sizes above 8x8 also store an 8x8 matrix, so side is the stored size rather than the block
    // size.
    const int side = sizeId == SCALING_LIST_4x4 ? 4 : 8;
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (!isReadableList(sizeId, listId))
      {
        continue;
      }
      const int* coef = getScalingListAddress(sizeId, listId);
      std::fprintf(fp, "%s =\n  ", getMatrixName(sizeId, listId));
      for (int y = 0; y < side; y++)
      {
        for (int x = 0; x < side; x++)
        {
          std::fprintf(fp, "%3d, ", coef[y * side + x]);
        }
        std::fprintf(fp, y + 1 < side ? "\n  " : "\n");
      }
      if (sizeId >= SCALING_LIST_16x16)
      {
        std::fprintf(fp, "%s = \n  %3d\n", getDCName(sizeId, listId), getScalingListDC(sizeId, listId));
      }
      std::fprintf(fp, "\n");
    }
  }
}

// Returns true on failure. A null or empty name does not return at all: the help and an example go
// to standard output and the process exits with status 1.
bool TComScalingList::readFromFile(const char* fileName)
{
  if (fileName == nullptr || fileName[0] == '\0')
  {
    std::fprintf(stderr, "Error: no scaling list file specified. Help on scaling lists being output\n");
    printFileHelp(stdout);
    std::fprintf(stdout, "\n\nExample scaling list file using default values:\n\n");
    // Prints the lists the object holds at this moment, so they show the defaults only if those
    // were loaded before the call.
    printList(stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(1);
  }

  FILE* fp = std::fopen(fileName, "r");
  if (fp == nullptr)
  {
    std::fprintf(stderr, "Error: cannot open scaling list file %s for reading\n", fileName);
    return true;
  }
  const bool failed = parseFile(fp, fileName);
  // Reached for both outcomes, because parseFile reports errors by returning and leaves the file
  // open.
  std::fclose(fp);
  return failed;
}

namespace
{
enum WeightReadResult
{
  WEIGHT_OK,
  WEIGHT_UNREADABLE,
  WEIGHT_OUT_OF_RANGE,
  WEIGHT_ZERO  // a zero weight would divide by zero in the quantiser
};

// Reads one decimal value, optionally followed by a comma. Read as a 64-bit value so
// that a huge number is refused rather than wrapped into range.
WeightReadResult readWeight(FILE* fp, long long& value)
{
  // The comma is optional: the count is 1 as soon as a number is converted, so the last value of a
  // matrix may end without one. Leading spaces and line breaks are skipped by the number
  // conversion.
  if (std::fscanf(fp, "%lld,", &value) != 1)
  {
    return WEIGHT_UNREADABLE;
  }
  // 255 is accepted, while 256 and -1 are refused. Zero passes this test and gets its own result
  // below, so that the caller can print a distinct message.
  if (value < 0 || value > 255)
  {
    return WEIGHT_OUT_OF_RANGE;
  }
  return value == 0 ? WEIGHT_ZERO : WEIGHT_OK;
}
}  // namespace

// Fills the lists in place and stops at the first error with true. Lists read before the error
// keep their new values, so after a failure the object may hold a mix of old and new.
bool TComScalingList::parseFile(FILE* fp, const char* fileName)
{
  // Ascending size order matters: the 32x32 chroma lists are copied from 16x16 lists that must
  // already have been read.
  for (uint32_t sizeId = SCALING_LIST_4x4; sizeId <= SCALING_LIST_32x32; sizeId++)
  {
    const uint32_t count = getStoredCount(sizeId);
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      int* coef = getScalingListAddress(sizeId, listId);
      if (!isReadableList(sizeId, listId))
      {
        // 32x32 chroma: the 16x16 list of the same kind.
        const int* src = getScalingListAddress(SCALING_LIST_16x16, listId);
        std::copy(src, src + count, coef);
        setScalingListDC(sizeId, listId, getScalingListDC(SCALING_LIST_16x16, listId));
        // These lists have no entry in the file, so searching for their names would fail the whole
        // read.
        continue;
      }

      const char* name = getMatrixName(sizeId, listId);
      const char* dcName = getDCName(sizeId, listId);
      if (!findLine(fp, name, dcName))
      {
        std::fprintf(stderr, "Error: cannot find Matrix %s from scaling list file %s\n", name, fileName);
        return true;
      }
      // Exactly count values are taken. Extra ones are ignored, because the next search starts
      // again from the top of the file.
      for (uint32_t i = 0; i < count; i++)
      {
        long long data = 0;
        switch (readWeight(fp, data))
        {
        case WEIGHT_UNREADABLE:
          std::fprintf(stderr, "Error: cannot read value #%d for Matrix %s from scaling list file %s at file position %ld\n",
                       int(i), name, fileName, std::ftell(fp));
          return true;
        case WEIGHT_OUT_OF_RANGE:
          std::fprintf(stderr,
                       "Error: QMatrix entry #%d of value %lld for Matrix %s from scaling list file %s at file position "
                       "%ld is out of range (0 to 255)\n",
                       int(i), data, name, fileName, std::ftell(fp));
          return true;
        case WEIGHT_ZERO:
          std::fprintf(stderr,
                       "Error: QMatrix entry #%d of value %lld for Matrix %s from scaling list file %s at file position "
                       "%ld is zero; scaling list values must be 1 to 255\n",
                       int(i), data, name, fileName, std::ftell(fp));
          return true;
        case WEIGHT_OK:
          break;
        }
        coef[i] = int(data);
      }
      // For 4x4 and 8x8 this is the final DC; from 16x16 up it is replaced below. As weights of
      // zero are refused, it also marks the list as set for fillMissingWithDefaults.
      setScalingListDC(sizeId, listId, coef[0]);

      if (dcName == nullptr)
      {
        continue;
      }
      // No exclusion is needed here, as no DC name read from the file is contained in another one.
      if (!findLine(fp, dcName, nullptr))
      {
        std::fprintf(stderr, "Error: cannot find DC Matrix %s from scaling list file %s\n", dcName, fileName);
        return true;
      }
      long long data = 0;
      switch (readWeight(fp, data))
      {
      case WEIGHT_UNREADABLE:
        std::fprintf(stderr, "Error: cannot read DC %s from scaling list file %s at file position %ld\n", dcName, fileName,
                     std::ftell(fp));
        return true;
      case WEIGHT_OUT_OF_RANGE:
        std::fprintf(stderr,
                     "Error: DC value %lld for Matrix %s from scaling list file %s at file position %ld is out of range "
                     "(0 to 255)\n",
                     data, name, fileName, std::ftell(fp));
        return true;
      case WEIGHT_ZERO:
        std::fprintf(stderr,
                     "Error: DC value %lld for Matrix %s from scaling list file %s at file position %ld is zero; scaling "
                     "list values must be 1 to 255\n",
                     data, name, fileName, std::ftell(fp));
        return true;
      case WEIGHT_OK:
        break;
      }
      // Replaces the provisional value taken from the first coefficient. With a matrix starting at
      // 16 and a DC entry of 20, the list ends with coef[0] = 16 and DC 20.
      setScalingListDC(sizeId, listId, int(data));
    }
  }
  return false;
}
