#pragma once
// Readers of the encoder options whose values are not plain numbers or text: the
// GOP-entry lines, the named enumerations and chroma formats given as numbers. Every
// reader works on the stream the option parser builds from the value text and refuses
// a value by setting the stream's fail state; none of them prints anything.

#include <istream>

#include "TLibCommon/TypeDef.h"

// The values of the option "Profile". 0 to 5 are the profiles themselves; from 1000 on a
// value names a range-extensions profile with its constraints: the last two digits are
// the bit depth, the hundreds digit the chroma format (0 4:0:0, 1 4:2:0, 2 4:2:2, 3 4:4:4),
// the thousands digit 2 marks an intra profile and the ten-thousands digit one picture only.
enum ExtendedProfileName
{
  EXT_PROFILE_NONE = 0,
  EXT_PROFILE_MAIN = 1,
  EXT_PROFILE_MAIN10 = 2,
  EXT_PROFILE_MAINSTILLPICTURE = 3,
  EXT_PROFILE_MAINREXT = 4,
  EXT_PROFILE_HIGHTHROUGHPUTREXT = 5,
  EXT_PROFILE_MONOCHROME_8 = 1008,
  EXT_PROFILE_MONOCHROME_12 = 1012,
  EXT_PROFILE_MONOCHROME_16 = 1016,
  EXT_PROFILE_MAIN_12 = 1112,
  EXT_PROFILE_MAIN_422_10 = 1210,
  EXT_PROFILE_MAIN_422_12 = 1212,
  EXT_PROFILE_MAIN_444 = 1308,
  EXT_PROFILE_MAIN_444_10 = 1310,
  EXT_PROFILE_MAIN_444_12 = 1312,
  EXT_PROFILE_MAIN_444_16 = 1316,
  EXT_PROFILE_MAIN_INTRA = 2108,
  EXT_PROFILE_MAIN_10_INTRA = 2110,
  EXT_PROFILE_MAIN_12_INTRA = 2112,
  EXT_PROFILE_MAIN_422_10_INTRA = 2210,
  EXT_PROFILE_MAIN_422_12_INTRA = 2212,
  EXT_PROFILE_MAIN_444_INTRA = 2308,
  EXT_PROFILE_MAIN_444_10_INTRA = 2310,
  EXT_PROFILE_MAIN_444_12_INTRA = 2312,
  EXT_PROFILE_MAIN_444_16_INTRA = 2316,
  EXT_PROFILE_MAIN_444_STILL_PICTURE = 11308,
  EXT_PROFILE_MAIN_444_16_STILL_PICTURE = 12316
};

// One row of a table of enumeration names.
template <typename E>
struct EnumName
{
  const char* name;
  E value;
};

// The profile names in their table order (several names per profile for 3, 4 and 5);
// a value-to-name lookup takes the first row with the value.
extern const EnumName<ExtendedProfileName> g_extendedProfileNames[];
extern const int NUM_EXTENDED_PROFILE_NAMES;

// The first name of the profile value in the table, or an empty text when none has it.
const char* extendedProfileToString(ExtendedProfileName profile);

// One GOP-entry line: slice type, POC, QP offset, QP-offset model offset and scale, QP
// factor, tc and beta offsets (div 2), temporal id, active references, references, the
// reference POC deltas, the inter-RPS mode, then for mode 1 the delta RPS, the idc count
// and the idc values, for mode 2 the delta RPS alone. Counts beyond the entry's arrays
// are refused.
std::istream& readGopEntry(std::istream& in, GOPEntry& entry);

// 400, 420, 422 and 444 give their format; any other number gives NUM_CHROMA_FORMAT.
ChromaFormat chromaFormatFromNumber(int number);

// Enumerations by exact, case-sensitive name; an unknown name leaves the value unchanged.
std::istream& operator>>(std::istream& in, ExtendedProfileName& profile);
std::istream& operator>>(std::istream& in, CostMode& mode);
std::istream& operator>>(std::istream& in, ScalingListMode& mode);
namespace Level
{
std::istream& operator>>(std::istream& in, Level::Name& level);
std::istream& operator>>(std::istream& in, Level::Tier& tier);
}  // namespace Level

inline std::istream& operator>>(std::istream& in, GOPEntry& entry)
{
  return readGopEntry(in, entry);
}
