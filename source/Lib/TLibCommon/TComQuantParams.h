#pragma once
// The quantisation parameter of one transform-unit component and the chroma QP
// mapping of each chroma format.

#include "CommonDef.h"

class TComDataCU;

static const int CHROMA_QP_MAPPING_TABLE_SIZE = 58;  // QP indices 0..57

// [chroma format][QP index]: 4:0:0 all 0; 4:2:0 the chroma QP table of H.265 (the index
// below 30, then 29..37 for 30..43, the index - 6 from 44 on); 4:2:2 and 4:4:4 the
// index clipped to 51.
extern const uint8_t (&g_chromaQpMappingTable)[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_TABLE_SIZE];

struct QuantParams
{
  int Qp;   // including the QP-BD offset of the channel type
  int per;  // Qp / 6
  int rem;  // Qp % 6

  // Luma: Qp = qpy + qpBdOffset. Chroma: the index qpy + chromaOffset clipped to
  // [-qpBdOffset, 57]; a negative index gives index + qpBdOffset, any other the mapped
  // QP of the chroma format plus qpBdOffset.
  QuantParams(int qpy, ChannelType channelType, int qpBdOffset, int chromaOffset, ChromaFormat chromaFormat);
  // The QP of a component of the CU: the CU's QP at partition 0 for the channel tree the
  // slice is coding; for chroma the offset is the PPS offset of the component plus the
  // slice's chroma QP delta plus the entry of the CU's chroma QP adjustment index in the
  // PPS offset list (entry 0: no adjustment).
  QuantParams(const TComDataCU& cu, ComponentID compID);
};
