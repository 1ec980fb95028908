#pragma once
// The start-up settings of the encoder program: its debug settings, taken from the
// environment before main runs, and the report of the compile-time switches.

#include "EnvOption.h"

// The debug settings, built in this order with the heading "-- Debugging" before them.
// The coding paths do not read them; they are held for diagnostic code.
extern const EnvOption g_debugSbac;       // DEBUG_SBAC, default 0
extern const EnvOption g_debugRqt;        // DEBUG_RQT, default 0
extern const EnvOption g_debugPred;       // DEBUG_PRED, default 0
extern const EnvOption g_forceLumaMode;   // FORCE_LUMA_MODE, default 0
extern const EnvOption g_forceChromaMode; // FORCE_CHROMA_MODE, default 0
extern const EnvOption g_statPath;        // STAT_PATH, default empty

// Prints the values of the compile-time switches and the kernel set on standard output
// (ending the program when VEX_KERNEL_ISA names no kernel set). Called by main once
// the configuration is accepted; calling it also links the debug settings into the
// program, so that they are built before main.
void printMacroSettings();
