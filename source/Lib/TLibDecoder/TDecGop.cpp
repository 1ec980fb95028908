#include "TDecGop.h"

#include <cstdio>
#include <cstdlib>

// Picture decoding itself is not built yet: these definitions let the decoder program
// run up to the first slice, which ends it with a message and exit code 1.

TDecGop::TDecGop()
{
}

TDecGop::~TDecGop()
{
}

void TDecGop::init(TDecEntropy* entropyDecoder, TDecSbac* sbacDecoder, TDecBinCABAC* binCabac,
                   TDecCavlc* cavlcDecoder, TDecSlice* sliceDecoder, TComLoopFilter* loopFilter,
                   TComAdaptiveLoopFilter* alf, TComSampleAdaptiveOffset* sao, TComCNNLoopFilter* cnnLoopFilter)
{
  m_pcEntropyDecoder = entropyDecoder;
  m_pcSbacDecoder = sbacDecoder;
  m_pcBinCabac = binCabac;
  m_pcCavlcDecoder = cavlcDecoder;
  m_pcSliceDecoder = sliceDecoder;
  m_pcLoopFilter = loopFilter;
  m_pcAlf = alf;
  m_pcSao = sao;
  m_pcCnnLoopFilter = cnnLoopFilter;
  m_iHashMismatchCount = 0;
}

void TDecGop::destroy()
{
}

void TDecGop::decodeSliceOfPicture(TComInputBitstream*, TComPic*, TComStats*)
{
  std::fflush(stdout);
  std::fprintf(stderr, "Error: picture decoding is not available yet\n");
  std::exit(1);
}

void TDecGop::runPictureLoopFilters(TComPic*)
{
}
