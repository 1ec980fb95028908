/*
 * Turns the text of encoder options into typed values. The enumeration operators all end in one
 * search of a name table, so a new spelling is accepted by adding a row. A GOP entry is read field
 * by field, with counts and a mode taken from the text deciding how many fields follow. The stream
 * readers report success or failure through the stream's state, which callers must test before
 * using the result, since a refused GOP entry may already be partly filled.
 */
#include "VexEncOptionReaders.h"

#include <string>

#include "VexEncCfg.h"

const EnumName<ExtendedProfileName> g_extendedProfileNames[] = {
  { "none", EXT_PROFILE_NONE },
  { "main", EXT_PROFILE_MAIN },
  { "main10", EXT_PROFILE_MAIN10 },
  { "main_still_picture", EXT_PROFILE_MAINSTILLPICTURE },
  { "main-still-picture", EXT_PROFILE_MAINSTILLPICTURE },
  { "main_RExt", EXT_PROFILE_MAINREXT },
  { "main-RExt", EXT_PROFILE_MAINREXT },
  { "main_rext", EXT_PROFILE_MAINREXT },
  { "main-rext", EXT_PROFILE_MAINREXT },
  { "high_throughput_RExt", EXT_PROFILE_HIGHTHROUGHPUTREXT },
  { "high-throughput-RExt", EXT_PROFILE_HIGHTHROUGHPUTREXT },
  { "high_throughput_rext", EXT_PROFILE_HIGHTHROUGHPUTREXT },
  { "high-throughput-rext", EXT_PROFILE_HIGHTHROUGHPUTREXT },
  { "monochrome", EXT_PROFILE_MONOCHROME_8 },
  { "monochrome12", EXT_PROFILE_MONOCHROME_12 },
  { "monochrome16", EXT_PROFILE_MONOCHROME_16 },
  { "main12", EXT_PROFILE_MAIN_12 },
  { "main_422_10", EXT_PROFILE_MAIN_422_10 },
  { "main_422_12", EXT_PROFILE_MAIN_422_12 },
  { "main_444", EXT_PROFILE_MAIN_444 },
  { "main_444_10", EXT_PROFILE_MAIN_444_10 },
  { "main_444_12", EXT_PROFILE_MAIN_444_12 },
  { "main_444_16", EXT_PROFILE_MAIN_444_16 },
  { "main_intra", EXT_PROFILE_MAIN_INTRA },
  { "main_10_intra", EXT_PROFILE_MAIN_10_INTRA },
  { "main_12_intra", EXT_PROFILE_MAIN_12_INTRA },
  { "main_422_10_intra", EXT_PROFILE_MAIN_422_10_INTRA },
  { "main_422_12_intra", EXT_PROFILE_MAIN_422_12_INTRA },
  { "main_444_intra", EXT_PROFILE_MAIN_444_INTRA },
  { "main_444_still_picture", EXT_PROFILE_MAIN_444_STILL_PICTURE },
  { "main_444_10_intra", EXT_PROFILE_MAIN_444_10_INTRA },
  { "main_444_12_intra", EXT_PROFILE_MAIN_444_12_INTRA },
  { "main_444_16_intra", EXT_PROFILE_MAIN_444_16_INTRA },
  { "main_444_16_still_picture", EXT_PROFILE_MAIN_444_16_STILL_PICTURE },
};
// The header declares the array without a size, so the row count is taken here, where the
// initialiser is visible.
const int NUM_EXTENDED_PROFILE_NAMES = sizeof(g_extendedProfileNames) / sizeof(g_extendedProfileNames[0]);

const char* extendedProfileToString(ExtendedProfileName profile)
{
  // The search runs from the top, so row order decides which spelling comes back:
  // EXT_PROFILE_MAINREXT gives "main_RExt", not "main-rext".
  for (int i = 0; i < NUM_EXTENDED_PROFILE_NAMES; i++)
  {
    if (g_extendedProfileNames[i].value == profile)
    {
      return g_extendedProfileNames[i].name;
    }
  }
  return "";
}

namespace
{
// Names are compared as text and not as numbers, so "4" is found but "4.0" is refused.
const EnumName<Level::Name> LEVEL_NAMES[] = {
  { "none", Level::NONE },     { "1", Level::LEVEL1 },      { "2", Level::LEVEL2 },     { "2.1", Level::LEVEL2_1 },
  { "3", Level::LEVEL3 },      { "3.1", Level::LEVEL3_1 },  { "4", Level::LEVEL4 },     { "4.1", Level::LEVEL4_1 },
  { "5", Level::LEVEL5 },      { "5.1", Level::LEVEL5_1 },  { "5.2", Level::LEVEL5_2 }, { "6", Level::LEVEL6 },
  { "6.1", Level::LEVEL6_1 },  { "6.2", Level::LEVEL6_2 },  { "8.5", Level::LEVEL8_5 },
};

const EnumName<Level::Tier> TIER_NAMES[] = {
  { "main", Level::MAIN },
  { "high", Level::HIGH },
};

const EnumName<CostMode> COST_MODE_NAMES[] = {
  { "lossy", COST_STANDARD_LOSSY },
  { "sequence_level_lossless", COST_SEQUENCE_LEVEL_LOSSLESS },
  { "lossless", COST_LOSSLESS_CODING },
  { "mixed_lossless_lossy", COST_MIXED_LOSSLESS_LOSSY_CODING },
};

// The digit and the word are equal spellings: "1" and "default" both give SCALING_LIST_DEFAULT.
const EnumName<ScalingListMode> SCALING_LIST_MODE_NAMES[] = {
  { "0", SCALING_LIST_OFF },    { "1", SCALING_LIST_DEFAULT },     { "2", SCALING_LIST_FILE_READ },
  { "off", SCALING_LIST_OFF },  { "default", SCALING_LIST_DEFAULT }, { "file", SCALING_LIST_FILE_READ },
};

// Reads one whitespace-delimited token and stores the value of the first row with that name.
template <typename E>
std::istream& readEnumByName(std::istream& in, E& value, const EnumName<E>* table, int numRows)
{
  // Empty input leaves the token empty, which matches no row and so ends in the fail state.
  std::string token;
  in >> token;
  for (int i = 0; i < numRows; i++)
  {
    if (token == table[i].name)
    {
      value = table[i].value;
      return in;
    }
  }
  in.setstate(std::ios::failbit);
  return in;
}

// N is deduced from the array, so the row count passed on cannot drift from the table.
template <typename E, int N>
std::istream& readEnumByName(std::istream& in, E& value, const EnumName<E> (&table)[N])
{
  return readEnumByName(in, value, table, N);
}
}  // namespace

std::istream& operator>>(std::istream& in, ExtendedProfileName& profile)
{
  return readEnumByName(in, profile, g_extendedProfileNames, NUM_EXTENDED_PROFILE_NAMES);
}

std::istream& operator>>(std::istream& in, CostMode& mode)
{
  return readEnumByName(in, mode, COST_MODE_NAMES);
}

std::istream& operator>>(std::istream& in, ScalingListMode& mode)
{
  return readEnumByName(in, mode, SCALING_LIST_MODE_NAMES);
}

namespace Level
{
// Declared inside namespace Level so that argument-dependent lookup finds it wherever a
// Level::Name is read from a stream.
std::istream& operator>>(std::istream& in, Level::Name& level)
{
  return readEnumByName(in, level, LEVEL_NAMES);
}

std::istream& operator>>(std::istream& in, Level::Tier& tier)
{
  return readEnumByName(in, tier, TIER_NAMES);
}
}  // namespace Level

// For example, "P 4 1 0 0 1 0 0 0 1 2 -1 -4 0" gives slice type P, POC 4, one active reference out
// of 2, the reference deltas -1 and -4, and inter-RPS mode 0, after which nothing more is read.
std::istream& readGopEntry(std::istream& in, GOPEntry& entry)
{
  in >> entry.m_sliceType;
  in >> entry.m_POC >> entry.m_QPOffset >> entry.m_QPOffsetModelOffset >> entry.m_QPOffsetModelScale >>
    entry.m_QPFactor >> entry.m_tcOffsetDiv2 >> entry.m_betaOffsetDiv2 >> entry.m_temporalId >>
    entry.m_numRefPicsActive >> entry.m_numRefPics;
  // The reference count is about to bound a loop, so it must have been read successfully first.
  if (in.fail())
  {
    return in;
  }
  // The entry holds at most MAX_REF_PICS references; a longer list is refused rather
  // than written past the array.
  if (entry.m_numRefPics > GOPEntry::MAX_REF_PICS)
  {
    in.setstate(std::ios::failbit);
    return in;
  }
  // No check is needed per element: once one extraction fails, the later ones store nothing, and a
  // line that is too short still ends in the fail state.
  for (int i = 0; i < entry.m_numRefPics; i++)
  {
    in >> entry.m_referencePics[i];
  }
  in >> entry.m_interRPSPrediction;
  if (entry.m_interRPSPrediction == 1)
  {
    in >> entry.m_deltaRPS >> entry.m_numRefIdc;
    // Tested before the loop below, which would otherwise write past m_refIdc.
    if (entry.m_numRefIdc > GOPEntry::MAX_REF_IDC)
    {
      in.setstate(std::ios::failbit);
      return in;
    }
    for (int i = 0; i < entry.m_numRefIdc; i++)
    {
      in >> entry.m_refIdc[i];
    }
  }
  else if (entry.m_interRPSPrediction == 2)
  {
    in >> entry.m_deltaRPS;
  }
  return in;
}

ChromaFormat chromaFormatFromNumber(int number)
{
  switch (number)
  {
  case 400: return CHROMA_400;
  case 420: return CHROMA_420;
  case 422: return CHROMA_422;
  case 444: return CHROMA_444;
  // No error is raised here: 411, for instance, comes back as NUM_CHROMA_FORMAT, and the caller
  // has to tell that from a real format.
  default: return NUM_CHROMA_FORMAT;
  }
}

std::istream& readOptionalValue(std::istream& in, VexEncCfg::OptionalValue<unsigned int>& value)
{
  in >> std::ws;
  // Skipping whitespace to the end sets only the end-of-file state, so an empty or blank value is
  // accepted and means "not given".
  if (in.eof())
  {
    value.bPresent = false;
    return in;
  }
  in >> value.value;
  // Text that is not a number leaves the value marked absent and the stream failed, which tells it
  // apart from the empty case.
  value.bPresent = !in.fail();
  return in;
}
