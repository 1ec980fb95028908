/*
 * Constructs an SPS with every temporal layer's picture buffering set to 1.
 */
#include "TComSPS.h"

TComSPS::TComSPS()
{
  std::fill(m_uiMaxDecPicBuffering, m_uiMaxDecPicBuffering + MAX_TLAYER, 1u);
}
