#pragma once
// What the programs report about their build and run-time settings: the platform tags
// of the banners and the kernel set in use.

#include <string>

// "[OS][compiler version][N bit] ".
std::string buildPlatformTags();
// "Kernel set (VEX_KERNEL_ISA): <name>\n" for the process's kernel set; reading it ends
// the program when VEX_KERNEL_ISA names no form.
std::string kernelSetReport();
