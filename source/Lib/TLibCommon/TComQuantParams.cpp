// The QP record of a transform-unit component and the chroma QP mapping.

#include "TComQuantParams.h"

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComSlice.h"

namespace
{
// The three ranges join without a jump: 29 and 30 both give 29, 43 gives 37, 44 gives 38, and the
// last index, 57, gives 51.
constexpr uint8_t chromaQp420(int i)
{
  constexpr uint8_t kMiddle[14] = { 29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37 };
  return uint8_t(i < 30 ? i : (i < 44 ? kMiddle[i - 30] : i - 6));
}

// The array is wrapped in a struct because a function cannot return a bare array.
struct ChromaQpTable
{
  uint8_t m[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_TABLE_SIZE];
};

constexpr ChromaQpTable makeChromaQpTable()
{
  ChromaQpTable t{};
  for (int i = 0; i < CHROMA_QP_MAPPING_TABLE_SIZE; i++)
  {
    t.m[CHROMA_400][i] = 0;
    t.m[CHROMA_420][i] = chromaQp420(i);
    t.m[CHROMA_422][i] = uint8_t(std::min(i, 51));
    t.m[CHROMA_444][i] = uint8_t(std::min(i, 51));
  }
  return t;
}

// Computed at compile time, so the table is ready before any dynamic initialiser can read it.
constexpr ChromaQpTable kChromaQpTable = makeChromaQpTable();
}  // namespace

const uint8_t (&g_chromaQpMappingTable)[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_TABLE_SIZE] = kChromaQpTable.m;

QuantParams::QuantParams(int qpy, ChannelType channelType, int qpBdOffset, int chromaOffset, ChromaFormat chromaFormat)
{
  if (channelType == CHANNEL_TYPE_LUMA)
  {
    Qp = qpy + qpBdOffset;
  }
  else
  {
    // The upper clip keeps the index inside the table, the lower one keeps Qp from going below 0.
    // For 4:2:0 with qpy 37, chromaOffset 0 and qpBdOffset 12, index 37 maps to 34, so Qp is 46,
    // per 7 and rem 4.
    const int index = Clip3(-qpBdOffset, CHROMA_QP_MAPPING_TABLE_SIZE - 1, qpy + chromaOffset);
    Qp = (index < 0 ? index : int(g_chromaQpMappingTable[chromaFormat][index])) + qpBdOffset;
  }
  per = Qp / 6;
  rem = Qp % 6;
}

namespace
{
// Also called for luma by the delegating constructor; the early return then avoids reading the
// chroma adjustment list.
int cuChromaQpOffset(const TComDataCU& cu, ComponentID compID)
{
  if (isLuma(compID))
  {
    return 0;
  }
  const TComSlice& slice = *cu.getSlice();
  const TComPPS& pps = *slice.getPPS();
  const ChromaQpAdj& adjustment = pps.getChromaQpOffsetListEntry(cu.getChromaQpAdj(0));
  const bool cb = compID == COMPONENT_Cb;
  const ComponentID chroma = cb ? COMPONENT_Cb : COMPONENT_Cr;
  return pps.getQpOffset(chroma) + slice.getSliceChromaQpDelta(chroma) + (cb ? adjustment.CbOffset : adjustment.CrOffset);
}
}  // namespace

QuantParams::QuantParams(const TComDataCU& cu, ComponentID compID)
  : QuantParams(cu.getQP(0), toChannelType(compID), cu.getSlice()->getSPS()->getQpBDOffset(toChannelType(compID)),
                cuChromaQpOffset(cu, compID), cu.getPic()->getChromaFormat())
{
}
