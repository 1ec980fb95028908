/*
 * Builds the text that programs print about themselves: platform tags fixed at compile time, and
 * the kernel set found at run time.
 */
#include "TComBuildInfo.h"

#include <cstdio>

#include "CommonDef.h"

std::string buildPlatformTags()
{
#if defined(__linux__)
  std::string tags = "[Linux]";
#elif defined(__APPLE__)
  std::string tags = "[Mac OS X]";
#elif defined(_WIN32)
  std::string tags = "[Windows]";
#else
  std::string tags = "[Unix]";
#endif
  char text[64];
#if defined(__clang__)
  // Clang also defines __GNUC__, so it must be tested first or it would be reported as GCC.
  std::snprintf(text, sizeof(text), "[clang %d.%d.%d]", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  std::snprintf(text, sizeof(text), "[GCC %d.%d.%d]", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  std::snprintf(text, sizeof(text), "[Unknown compiler]");
#endif
  tags += text;
  // Pointer size gives the width of the build: 8 bytes print as 64.
  std::snprintf(text, sizeof(text), "[%d bit] ", int(sizeof(void*) * 8));
  tags += text;
  return tags;
}

std::string kernelSetReport()
{
  return std::string("Kernel set (VEX_KERNEL_ISA): ") + kernelIsaName(KERNEL_ISA_ACTIVE) + "\n";
}
