#pragma once
// The adaptive loop filter parameters of one picture, as the encoder decides them, the
// syntax writer codes them, the parser reads them and the decoder applies them. The
// owned arrays are made and freed by TComAdaptiveLoopFilter::allocateAlfParams and
// releaseAlfParams; copyAlfParams copies records by content.

#include <cstdint>

static const int ALF_NUM_CLASSES = 25;         // luma classes (and at most as many filters)
static const int ALF_NUM_FIXED_FILTERS = 16;   // fixed filters per class
static const int ALF_MAX_NUM_COEF = 21;        // coefficients of the 9x9 diamond, centre last
static const int ALF_NUM_POSITIONS = 41;       // half of the 9x9 square up to its centre
static const int ALF_COEF_ROW = 42;            // row length of coeff_final and coeff_coded
static const int ALF_CHROMA_COEF_ROW = 14;     // length of coeff_chroma and coeff_chroma_final
static const int ALF_NUM_GOLOMB_ORDERS = 42;   // entries of golomb_order

struct AlfPictureParams
{
  int alf_flag = 0;                    // luma ALF on for the picture
  int cu_control_flag = 0;             // CU-level on/off flags in use
  int chroma_idc = 0;                  // chroma ALF: bit 1 Cb, bit 0 Cr
  int tap = 0;                         // luma shape taps 9, 7 or 5
  int tap_v = 0;                       // set with tap, not used for filtering
  int num_coeff = 0;                   // luma shape coefficients 21, 13 or 7
  int tap_chroma = 5;                  // chroma shape taps, always 5
  int num_coeff_chroma = 7;            // (tap_chroma^2 >> 2) + 1
  int* coeff_chroma = nullptr;         // [ALF_CHROMA_COEF_ROW], 5x5 order, centre last
  int filter_shape = 0;                // luma shape index: 0 9x9, 1 7x7, 2 5x5
  int filter_mode = 0;                 // non-negative when luma filters are present
  int class_filter_idx[ALF_NUM_CLASSES] = {};
  int8_t fixed_filter_idx[ALF_NUM_CLASSES] = {};  // 0 none, else 1 + fixed filter index
  uint8_t num_fixed_filters = ALF_NUM_FIXED_FILTERS;
  uint8_t iPredPattern = 0;            // 0 no class, 1 every class, 2 per-class flags
  int num_filters = 0;                 // luma filters as written (1..25)
  int class_filter_idx_copy[ALF_NUM_CLASSES] = {};  // read by the coefficient reconstruction
  bool temproalPredFlag = false;       // the filters come from the temporal store
  int prev_idx = -1;                   // store entry to reuse
  int** coeff_final = nullptr;         // [25][ALF_COEF_ROW] per class, 9x9 order, centre at 20
  int* coeff_chroma_final = nullptr;   // [ALF_CHROMA_COEF_ROW] with the derived centre
  int filters_per_group_diff = 0;      // luma filters actually coded
  int filters_per_group = 0;           // luma filters
  bool zero_filters_flag = false;      // some luma filters are forced to zero
  bool filter_coded[ALF_NUM_CLASSES] = { true, true, true, true, true, true, true, true, true,
                                         true, true, true, true, true, true, true, true, true,
                                         true, true, true, true, true, true, true };
  int pred_from_previous = 0;          // filter i > 0 coded as difference from filter i - 1
  int** coeff_coded = nullptr;         // [25][ALF_COEF_ROW] coded rows, num_coeff - 1 used
  int golomb_order_start = 0;          // first Golomb order of the coefficient code
  int golomb_order[ALF_NUM_GOLOMB_ORDERS] = {};  // group g at index g - 1
  int num_cu_flags = 0;                // flags in cu_flags
  int num_ctus = 0;                    // CTUs of the picture when the arrays were made
  int cu_control_depth = 0;            // deepest CU depth that carries its own flag
  unsigned int* cu_flags = nullptr;    // ALF on/off per controlled CU, in coding order
  // Entries of cu_flags: num_ctus << (2 x max CU depth - 2), fixed when the arrays are
  // made. A parser refuses more flags than this.
  int cu_flags_capacity = 0;
};
